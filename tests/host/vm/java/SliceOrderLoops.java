/**
 * Two threads that never block run counted loops (loops closed by i++ or i += j and a
 * test of i against a local, a constant or an array's length, which may run as one step;
 * an array that turns null in the loop raises in the test) and note in a shared array
 * who ran behind each loop. What is printed depends on exactly where the scheduler switches
 * between them: every back edge counts towards the time slice, and so does every exit
 * from a loop, also when a slice ends at the back edge that leaves the loop.
 */
public class SliceOrderLoops extends Thread {
    static final int TURNS = 500;
    static final byte[] trace = new byte[2 * 13 * TURNS];
    static final int[][] lengths = {{}, {1}, {2, 3}, {4, 5, 6}, {7, 8, 9, 10}, {1, 1, 1, 1, 1}, {2, 2, 2, 2, 2, 2}};
    static int at;

    final int me;
    int result;

    SliceOrderLoops(int me) {
        this.me = me;
    }

    // a thread's run method runs as loaded: the work is in a method of its own, which is
    // prepared as any other
    public void run() {
        work();
    }

    void work() {
        int sum = 0, n = TURNS, limit = me + 2;
        byte letter = (byte) ('a' + me);
        for (int i = 0; i < n; i++) {
            for (int j = 0; j < 3; j++) sum += j;
            trace[at++] = letter;
            for (int j = 0; j <= limit; j++) sum ^= j;
            trace[at++] = letter;
            for (int j = 0; j != limit; j++) sum += 3;
            trace[at++] = letter;
            for (int j = -1; j != 2; j++) sum -= j;
            trace[at++] = letter;
            for (int j = 4, k = 0; j > k; j++) k += 3;
            trace[at++] = letter;
            for (int j = 4, k = 0; j >= k; j++) k += 2;
            trace[at++] = letter;
            for (int j = limit; j == limit; j++) sum++;
            trace[at++] = letter;
            for (int j = 0; j < 20; j += limit) sum += j;
            trace[at++] = letter;
            for (int j = 1; j <= n; j += j) sum ^= j;
            trace[at++] = letter;
            int m = i % 7;
            for (int j = 0; j < m; j++) sum += j;
            trace[at++] = letter;
            int[] a = lengths[m];
            for (int j = 0; j < a.length; j++) sum += a[j];
            trace[at++] = letter;
            for (int j = 0; j <= a.length; j++) sum ^= j;
            trace[at++] = letter;
            int j = 0;
            try {
                for (; j < a.length; j++) {
                    if (j == m / 2) a = null;
                }
            } catch (NullPointerException e) {
                sum += 100 * j;
            }
            trace[at++] = letter;
        }
        result = sum;
    }

    public static void main(String[] args) throws InterruptedException {
        SliceOrderLoops a = new SliceOrderLoops(0), b = new SliceOrderLoops(1);
        SliceTrace.runBoth(a, b);
        // the order as runs: a letter and how many loops it ran in a row
        SliceTrace.printRuns(trace, at);
        System.out.println("a: " + a.result + ", b: " + b.result);
    }
}
