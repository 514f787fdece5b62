/**
 * Two threads that never block, doing double arithmetic on local variables (groups of
 * loads, an operation and a store that may run as one step), note in a shared array who
 * ran at each step. What is printed depends on exactly where the scheduler switches
 * between them: every double instruction counts towards the time slice, also when a
 * slice ends inside such a group.
 */
public class SliceOrderLocals extends Thread {
    static final int STEPS = 3000;
    static final byte[] trace = new byte[2 * STEPS];
    static int at;

    final int me;
    double result;
    String tail;

    SliceOrderLocals(int me) {
        this.me = me;
    }

    // a thread's run method runs as loaded: the work is in a method of its own, which is
    // prepared as any other
    public void run() {
        work();
    }

    void work() {
        double x = me + 1, y = 0.5, z = 0, w = 1;
        double[] v = {1, 2, 3, 4};
        for (int i = 0; i < STEPS; i++) {
            // an element taken by an operation, and results stored into elements
            int k = i & 3, n = (i + 1) & 3;
            v[k] += x * v[n];
            v[n] = y - v[k] / 4;
            if (!(v[k] > -1000 && v[k] < 1000)) v[k] = 1;
            z = x * y;
            w = w + z / 1024;
            y = y * 0.999 + z - x / 3;
            x = x - y;
            // kept in range, NaN included, so the printed bits check the arithmetic
            if (!(x > -1000 && x < 1000)) x = 1;
            if (!(y > -1000 && y < 1000)) y = 0.5;
            // a constant times a local, two operations in a row on a value already pushed
            z = (x + 1) * y - w;
            double q = 0.5 * z + w;
            z = q * q * x;
            if (i % (me + 2) == 0) {
                double d = w;
                for (int j = 0; j < me + 1; j++) d = d / 2 + w;
                w = d - z;
                if (!(w > -1000 && w < 1000)) w = 1;
            }
            trace[at++] = (byte) ('a' + me);
        }
        if (!(w > -1000 && w < 1000)) w = 1;
        result = x + y + z + w + v[0] - v[3];
        // a product and an int stored into locals, then an allocation, which walks this
        // frame over those stores (under the collector stress modes at every allocation)
        double q = x * y;
        int m = me + 3, n = at;
        int k = m * n;
        tail = new StringBuffer().append((long) q).append(' ').append(k).toString();
    }

    public static void main(String[] args) throws InterruptedException {
        SliceOrderLocals a = new SliceOrderLocals(0), b = new SliceOrderLocals(1);
        SliceTrace.runBoth(a, b);
        // the order as runs: a letter and how many steps it ran in a row
        SliceTrace.printRuns(trace, at);
        System.out.println("a: " + Double.doubleToLongBits(a.result) + " " + a.result);
        System.out.println("b: " + Double.doubleToLongBits(b.result) + " " + b.result);
        System.out.println(a.tail + ", " + b.tail);
    }
}
