/**
 * Two threads that never block branch on compares with an int field of this, with an
 * array's length, on long compares and on boolean array elements (pairs that may run as
 * one step each), backwards in loops and forwards in ifs, and note in a shared array who
 * ran behind each group. What is printed depends on exactly where the scheduler switches
 * between them: a taken branch counts towards the time slice, one not taken does not.
 * Its expected output is what a build without combined steps prints.
 */
public class SliceOrderCompares extends Thread {
    static final int TURNS = 400;
    static final byte[] trace = new byte[2 * 5 * TURNS];
    static int at;

    final int me;
    int limit;
    int mark;
    long big;
    final int[] items;
    final boolean[] flags;
    int result;

    SliceOrderCompares(int me) {
        this.me = me;
        limit = me + 3;
        mark = 2;
        big = 4L + me;
        items = new int[me + 4];
        flags = new boolean[7];
        for (int i = 0; i < flags.length; i++) flags[i] = (i + me) % 3 != 0;
    }

    // a thread's run method runs as loaded: the work is in a method of its own, which is
    // prepared as any other
    public void run() {
        work();
    }

    void work() {
        int sum = 0;
        byte letter = (byte) ('a' + me);
        for (int i = 0; i < TURNS; i++) {
            // an int field of this: loop tests and forward branches both ways
            for (int j = 0; j < limit; j++) sum += j;
            int k = 0;
            while (k != limit) k++;
            if (i % 5 == mark) sum++;
            if (i % 4 >= mark) sum += 2;
            if (i % 3 > limit) sum += 3;
            if (i % 6 <= mark) sum ^= 5;
            trace[at++] = letter;
            // an array's length
            for (int j = 0; j < items.length; j++) items[j] += j;
            int[] a = items;
            for (int j = a.length - 1; j >= 0; j--) sum += a[j];
            if (i % 7 == a.length) sum++;
            if (i % 5 != a.length) sum += 2;
            trace[at++] = letter;
            // long compares
            for (long v = 0; v < big; v++) sum += (int) v;
            long w = i;
            if (w == big) sum++;
            if (w != big) sum += 2;
            if (w > big) sum += 3;
            if (w <= big) sum ^= 1;
            if (w >= 2 * big) sum += 4;
            trace[at++] = letter;
            // boolean elements
            for (int j = 0; j < flags.length; j++) {
                if (flags[j]) sum += j;
                if (!flags[(j + i) % flags.length]) sum ^= j;
            }
            trace[at++] = letter;
            int m = i % 4;
            for (int j = 0; j != m; j++) sum += limit;
            trace[at++] = letter;
        }
        result = sum;
    }

    public static void main(String[] args) throws InterruptedException {
        SliceOrderCompares a = new SliceOrderCompares(0), b = new SliceOrderCompares(1);
        SliceTrace.runBoth(a, b);
        // the order as runs: a letter and how many groups it ran in a row
        SliceTrace.printRuns(trace, at);
        System.out.println("a: " + a.result + ", b: " + b.result);
    }
}
