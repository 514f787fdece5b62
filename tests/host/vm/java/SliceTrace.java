/**
 * What the SliceOrder programs share: starting their two threads, waiting for both and
 * printing the order their steps were noted in. Each program keeps its own trace array and
 * the work it measures, so the code whose switches it records stays where it was; a
 * program whose main thread works beside the two starts and joins them itself.
 */
final class SliceTrace {
    private SliceTrace() {}

    /** Starts a and b and waits until both have ended. */
    static void runBoth(Thread a, Thread b) throws InterruptedException {
        a.start();
        b.start();
        a.join();
        b.join();
    }

    /** Prints the first at letters of trace as runs: a letter and how many in a row. */
    static void printRuns(byte[] trace, int at) {
        StringBuffer out = new StringBuffer();
        int n = 0;
        for (int i = 0; i < at; i++) {
            n++;
            if (i + 1 == at || trace[i + 1] != trace[i]) {
                out.append((char) trace[i]).append(n).append(' ');
                n = 0;
            }
        }
        System.out.println(out.toString().trim());
    }
}
