// Uses of a class whose static initialiser failed on a class that is not there: each use
// that would initialise it (a static call, a static field read or write, new) throws
// NoClassDefFoundError, which the program catches and goes on; an object the initialiser
// made before it threw keeps its instance methods and fields. Each row runs twice, the
// second time over the rewritten instructions and the call sites' caches.
public class FailedInitialiser {
    static class Keeper {
        static Holder made;
    }

    static class Holder {
        static int count = 1;
        static int written;
        static gone.Missing[] parts;
        int value;
        int other;

        static {
            Keeper.made = new Holder();
            Keeper.made.value = 7;
            // its static accesses and calls are rewritten while the class is being initialised
            Keeper.made.bump();
            parts = new gone.Missing[2];
        }

        static int a() {
            return 1;
        }

        static int b() {
            return 2;
        }

        int value() {
            return value;
        }

        String describe() {
            return "holder " + value + " " + other;
        }

        int bump() {
            count++;
            return a() + count;
        }

        int viaStatic() {
            return b();
        }
    }

    interface Row {
        Object run();
    }

    static void row(String what, Row r) {
        try {
            System.out.println(what + ": " + r.run());
        } catch (Throwable t) {
            System.out.println(what + ": " + t.getClass().getName());
        }
    }

    public static void main(String[] args) {
        for (int round = 0; round < 2; round++) {
            System.out.println("round " + round);
            row("first static call", new Row() { public Object run() { return new Integer(Holder.a()); } });
            row("another static call", new Row() { public Object run() { return new Integer(Holder.b()); } });
            row("static field read", new Row() { public Object run() { return new Integer(Holder.count); } });
            row("static field write", new Row() {
                public Object run() {
                    Holder.written = 5;
                    return "written";
                }
            });
            row("new", new Row() { public Object run() { return new Holder(); } });
            row("instance method", new Row() { public Object run() { return new Integer(Keeper.made.value()); } });
            row("instance method, virtual", new Row() { public Object run() { return Keeper.made.describe(); } });
            row("instance field read", new Row() { public Object run() { return new Integer(Keeper.made.value); } });
            row("instance field write", new Row() {
                public Object run() {
                    Keeper.made.other += 3;
                    return new Integer(Keeper.made.other);
                }
            });
            row("instance method, its static call", new Row() {
                public Object run() { return new Integer(Keeper.made.viaStatic()); }
            });
            row("instance method, its rewritten static uses", new Row() {
                public Object run() { return new Integer(Keeper.made.bump()); }
            });
        }
        System.out.println("end");
    }
}
