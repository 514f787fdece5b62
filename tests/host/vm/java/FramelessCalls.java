import java.util.Hashtable;

/**
 * Calls of methods that need no frame of their own (code that is a lone return, a getter
 * of one field of this, of one word or two, whatever its other arguments) behave as any call does: the method the receiver's class picks
 * reads its own field, also from the library's call sites, a null receiver raises
 * NullPointerException at the call, a static call initialises its class first, and a
 * synchronized one takes its lock. What it prints is what a JDK prints.
 */
public class FramelessCalls {
    static void log(String s) {
        System.out.println(s);
    }

    static class Base {
        int x = 1;
        Object ref = "base";
        float f = 1.5f;
        byte b = -3;
        char c = 'q';
        long l = 1L << 40;
        double d = 0.25;
        int nothings;

        int x() {
            return x;
        }

        Object ref() {
            return ref;
        }

        float f() {
            return f;
        }

        byte b() {
            return b;
        }

        char c() {
            return c;
        }

        long l() {
            return l;
        }

        double d() {
            return d;
        }

        // read this, not their arguments
        int xWith(int ignored) {
            return x;
        }

        long lWith(long ignored, Object too) {
            return l;
        }

        double dWith(double ignored, int too) {
            return d;
        }

        void nothing() {}

        void nothingWith(long a, double d, Object o) {}
    }

    // overrides the getter with one of another field
    static class Over extends Base {
        int y = 20;

        int x() {
            return y;
        }

        void nothing() {
            nothings++;
        }

        void superNothing() {
            super.nothing();
        }

        int superX() {
            return super.x();
        }
    }

    // a field that hides the inherited one, whose getter it inherits
    static class Hides extends Base {
        int x = 300;
        Object ref = "hides";
        double d = -8.5;
    }

    static class Constant extends Base {
        int x() {
            return 4000;
        }
    }

    static class Deep extends Over {
        int z = 50000;
        long big = -(1L << 50);
        double dz = 1e300;

        int x() {
            return z;
        }

        double d() {
            return dz;
        }

        long lWith(long ignored, Object too) {
            return big;
        }
    }

    interface Valued {
        int value();

        void nothing();
    }

    static class First implements Valued {
        int a = 7;

        public int value() {
            return a;
        }

        public void nothing() {}
    }

    static class Second implements Valued {
        int pad1 = -1, pad2 = -2;
        int b = 70;

        public int value() {
            return b;
        }

        public void nothing() {}
    }

    static class Third extends Second {
        int c = 700;

        public int value() {
            return c;
        }
    }

    static class Lazy {
        static {
            log("Lazy initialised");
        }

        static void nothing() {}
    }

    static boolean fail = true;

    static class Broken {
        static {
            if (fail) throw new IllegalStateException("broken");
        }

        static void nothing() {}
    }

    static void receivers() {
        Base[] all = {new Base(), new Over(), new Hides(), new Constant(), new Deep(), new Base(), new Hides(),
            new Deep(), new Over()};
        StringBuffer xs = new StringBuffer("x:");
        StringBuffer refs = new StringBuffer("ref:");
        StringBuffer more = new StringBuffer("f b c l xWith:");
        StringBuffer wide = new StringBuffer("d lWith dWith:");
        for (int round = 0; round < 2; round++) {
            for (int i = 0; i < all.length; i++) {
                Base o = all[i];
                xs.append(' ').append(o.x());
                refs.append(' ').append(o.ref());
                more.append(' ').append(o.f()).append('/').append(o.b()).append('/').append(o.c()).append('/')
                    .append(o.l()).append('/').append(o.xWith(-99));
                wide.append(' ').append(o.d()).append('/').append(o.lWith(i, o)).append('/').append(o.dWith(i, i));
                o.nothing();
                o.nothingWith(i, i * 0.5, o);
            }
        }
        log(xs.toString());
        log(refs.toString());
        log(more.toString());
        log(wide.toString());
        StringBuffer counts = new StringBuffer("nothings:");
        for (int i = 0; i < all.length; i++) counts.append(' ').append(all[i].nothings);
        log(counts.toString());
        Over over = new Over();
        over.superNothing();
        log("super calls: " + over.nothings + " " + over.superX() + " " + new Deep().superX());

        Valued[] values = {new First(), new Second(), new Third(), new First(), new Third(), new Second()};
        StringBuffer vs = new StringBuffer("value:");
        for (int round = 0; round < 2; round++) {
            for (int i = 0; i < values.length; i++) {
                values[i].nothing();
                vs.append(' ').append(values[i].value());
            }
        }
        log(vs.toString());
    }

    static final String[] CALLS = {"getter", "reference getter", "float getter", "getter with argument", "two-word getter",
        "two-word getter with arguments", "empty",
        "empty with arguments", "interface getter", "interface empty", "synchronized empty", "synchronized getter"};

    static void call(int i, Base base, Valued valued, Locked locked) {
        switch (i) {
            case 0: base.x(); break;
            case 1: base.ref(); break;
            case 2: base.f(); break;
            case 3: base.xWith(5); break;
            case 4: base.d(); break;
            case 5: base.lWith(5L, "y"); break;
            case 6: base.nothing(); break;
            case 7: base.nothingWith(1L, 2.0, "x"); break;
            case 8: valued.value(); break;
            case 9: valued.nothing(); break;
            case 10: locked.nothing(); break;
            default: locked.x(); break;
        }
    }

    // each call site runs first with a receiver, then with null
    static void nullReceivers() {
        Base base = new Base();
        Valued valued = new First();
        Locked locked = new Locked();
        for (int i = 0; i < CALLS.length; i++) call(i, base, valued, locked);
        for (int i = 0; i < CALLS.length; i++) {
            int reached = 0;
            try {
                reached = 1;
                call(i, null, null, null);
                reached = 2;
            } catch (NullPointerException e) {
                log(CALLS[i] + " on null: NullPointerException after step " + reached);
                continue;
            }
            log(CALLS[i] + " on null: no exception, step " + reached);
        }
    }

    // getters that library code calls back (hashCode, toString) from one call site of
    // its own, on receivers of several classes in turn
    static class Keyed {
        int h;
        String name;

        Keyed(int h, String name) {
            this.h = h;
            this.name = name;
        }

        public int hashCode() {
            return h;
        }

        public String toString() {
            return name;
        }
    }

    static class OtherKeyed extends Keyed {
        int h2;
        String label;

        OtherKeyed(int h, int h2, String name, String label) {
            super(h, name);
            this.h2 = h2;
            this.label = label;
        }

        public int hashCode() {
            return h2;
        }

        public String toString() {
            return label;
        }
    }

    static void libraryCallbacks() {
        Keyed[] keys = {new Keyed(1, "one"), new OtherKeyed(1, 2, "two?", "two"), new Keyed(3, "three"),
            new OtherKeyed(5, 4, "four?", "four"), new Keyed(2, "five")};
        Hashtable table = new Hashtable();
        StringBuffer text = new StringBuffer("toString:");
        for (int round = 0; round < 2; round++) {
            for (int i = 0; i < keys.length; i++) {
                table.put(keys[i], new Integer(i));
                text.append(' ').append(keys[i]);
            }
        }
        StringBuffer found = new StringBuffer("hashCode:");
        for (int i = 0; i < keys.length; i++) found.append(' ').append(keys[i].hashCode()).append('=').append(table.get(keys[i]));
        log(text.toString());
        log(found.toString() + ", " + table.size() + " keys");
        Integer none = null;
        try {
            none.intValue();
            log("library getter on null: no exception");
        } catch (NullPointerException e) {
            log("library getter on null: NullPointerException");
        }
    }

    static void initialisation() {
        log("before the first static call");
        Lazy.nothing();
        Lazy.nothing();
        log("after the static calls");
        for (int i = 0; i < 2; i++) {
            try {
                Broken.nothing();
                log("Broken called");
            } catch (Throwable t) {
                log("Broken: " + t.getClass().getName());
            }
        }
    }

    static class Locked {
        int x = 5;

        synchronized void nothing() {}

        synchronized int x() {
            return x;
        }

        static synchronized void nothingStatic() {}
    }

    static volatile int stage;

    static void callLocked(int kind, Locked locked) {
        if (kind == 0) locked.nothing();
        else if (kind == 1) locked.x();
        else Locked.nothingStatic();
    }

    // another thread calls a synchronized method of nothing but a return, or a synchronized
    // getter, while this one holds the lock: it must wait for the lock's release. The call
    // sites run once before, so that the thread meets them ready.
    static void locks() throws InterruptedException {
        final Locked locked = new Locked();
        String[] names = {"synchronized empty", "synchronized getter", "static synchronized empty"};
        for (int i = 0; i < names.length; i++) {
            final int kind = i;
            callLocked(kind, locked);
            Object lock = kind == 2 ? (Object) locked.getClass() : locked;
            Thread t = new Thread() {
                public void run() {
                    stage = 1;
                    callLocked(kind, locked);
                    stage = 2;
                }
            };
            int held;
            synchronized (lock) {
                stage = 0;
                t.start();
                while (stage == 0) Thread.yield();
                for (int k = 0; k < 100 && stage == 1; k++) Thread.yield();
                held = stage;
            }
            t.join();
            log(names[i] + ": stage " + held + " while held, " + stage + " after");
        }
    }

    public static void main(String[] args) throws InterruptedException {
        receivers();
        nullReceivers();
        libraryCallbacks();
        initialisation();
        locks();
    }
}
