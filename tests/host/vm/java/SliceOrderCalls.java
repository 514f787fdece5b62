/**
 * Two threads that never block, calling methods with nothing in them but their return
 * (static, virtual and through an interface, and constructors, which all end in
 * Object's) and getters of fields the other thread keeps changing (of one word and of
 * two, with arguments besides the receiver or without), note in a shared
 * array who ran at each step. What is printed depends on exactly where the scheduler
 * switches between them: such a call and its return each count towards the time slice
 * as any other call and return do, also when a call is made without a frame of its own,
 * and a getter reads its field after a switch that falls at its call.
 */
public class SliceOrderCalls extends Thread {
    static final int STEPS = 3000;
    static final byte[] trace = new byte[2 * STEPS];
    static int at;

    interface Hook {
        void hook(int step);

        int steps();
    }

    static final class Quiet implements Hook {
        int steps;

        public void hook(int step) {}

        public int steps() {
            return steps;
        }
    }

    static SliceOrderCalls[] both = new SliceOrderCalls[2];

    static final class Mark {}

    final int me;
    int sum;
    int steps;
    Quiet quiet = new Quiet();
    long seen;
    double half;

    SliceOrderCalls(int me) {
        this.me = me;
    }

    static void nothing() {}

    static void nothingWith(long a, int b) {}

    void idle(Object o) {}

    int steps() {
        return steps;
    }

    long seen() {
        return seen;
    }

    int stepsAt(long when, Object why) {
        return steps;
    }

    double half() {
        return half;
    }

    Hook hook() {
        return quiet;
    }

    // a thread's run method runs as loaded: the work is in a method of its own, which is
    // prepared as any other
    public void run() {
        work();
    }

    void work() {
        Hook hook = new Quiet();
        SliceOrderCalls other = both[1 - me];
        for (int i = 0; i < STEPS; i++) {
            nothing();
            if (i % (me + 2) == 0) nothingWith(i, me);
            idle(this);
            hook.hook(i);
            if (i % (me + 3) != 0) new Mark();
            sum += i;
            steps++;
            quiet.steps = i;
            // what the other thread has done by now, read through getters
            seen = seen * 31 + other.steps() + other.hook().steps();
            half = half * 0.5 + other.half() + (other.seen() & 7) + other.stepsAt(seen, this);
            trace[at++] = (byte) ('a' + me);
        }
    }

    public static void main(String[] args) throws InterruptedException {
        SliceOrderCalls a = new SliceOrderCalls(0), b = new SliceOrderCalls(1);
        both[0] = a;
        both[1] = b;
        SliceTrace.runBoth(a, b);
        // the order as runs: a letter and how many steps it ran in a row
        SliceTrace.printRuns(trace, at);
        System.out.println(a.sum + " " + b.sum + " " + a.seen + " " + b.seen + " " + a.half + " " + b.half);
    }
}
