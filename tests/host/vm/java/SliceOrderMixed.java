/**
 * Two threads that never block, calling through every kind of invoke, reading and
 * writing arrays of each element type and fields first met unresolved, throwing and
 * catching, note in a shared array who ran at each step, while main runs a loop of
 * its own. What is printed depends on exactly where the scheduler switches between them.
 */
public class SliceOrderMixed extends Thread {
    static final int STEPS = 2500;
    static final byte[] trace = new byte[3 * STEPS];
    static int at;

    interface Shape {
        int area(int k);
    }

    static class Square implements Shape {
        int side;

        public int area(int k) {
            return side * side + k;
        }
    }

    static class Wide extends Square {
        long extra;

        public int area(int k) {
            extra += k;
            return super.area(k) * 2;
        }
    }

    final int me;
    long sum;
    double energy;
    final int[] ints = new int[16];
    final long[] longs = new long[8];
    final double[] doubles = new double[8];
    final float[] floats = new float[8];
    final char[] chars = new char[8];
    final short[] shorts = new short[8];
    final byte[] bytes = new byte[8];
    final Object[] objects = new Object[4];
    final Shape[] shapes = {new Square(), new Wide(), new Square(), new Wide()};

    SliceOrderMixed(int me) {
        this.me = me;
    }

    static int mix(int a, long b) {
        return (int) (b >>> (a & 31)) ^ a;
    }

    // loops whose back edges land on a test of two locals
    static int spin(int n, int seed) {
        int s = seed;
        for (int j = 0; j < n; j++) s = s * 3 + j;
        for (int j = 0; j <= n; j += 2) s ^= j;
        return s;
    }

    private double step(int i, double x) {
        return x * 0.75 + doubles[i & 7] / (i + 1);
    }

    public void run() {
        for (int i = 0; i < STEPS; i++) {
            int k = i & 7;
            ints[i & 15] += i * 3;
            longs[k] = longs[k] * 31 + ints[(i + 5) & 15];
            doubles[k] = doubles[k] * 0.5 + longs[k] % 1000;
            floats[k] = floats[k] + (float) doubles[k] / 8;
            chars[k] = (char) (chars[k] + i);
            shorts[k] = (short) (shorts[k] - i);
            bytes[k] = (byte) (bytes[k] ^ i);
            Square s = (Square) shapes[i & 3];
            s.side = (s.side + i) & 255;
            int area = shapes[(i + me) & 3].area(k);
            sum += mix(area, longs[k]) + chars[k] + shorts[k] + bytes[k] + spin(k + me, i);
            energy = step(i, energy) + floats[k];
            if ((i & 63) == me) objects[i & 3] = new int[i & 15];
            try {
                if (i % (29 + me) == 0) throw new IllegalStateException("x");
                sum += ints[i % 17];
            } catch (ArrayIndexOutOfBoundsException e) {
                sum ^= 0x5a5a;
            } catch (IllegalStateException e) {
                sum -= 7;
            }
            switch (k) {
                case 1:
                    sum += 1;
                    break;
                case 5:
                    sum += ((Wide) shapes[1]).extra;
                    break;
                default:
                    break;
            }
            trace[at++] = (byte) ('a' + me);
        }
    }

    public static void main(String[] args) throws InterruptedException {
        SliceOrderMixed a = new SliceOrderMixed(0), b = new SliceOrderMixed(1);
        a.start();
        b.start();
        // main's own loop: integer locals compared, added and tested, as main is
        // rewritten before it runs
        int[] seen = new int[32];
        long mixed = 0;
        Object last = null;
        for (int i = 0, j = STEPS, n = STEPS; i < n; i++, j--) {
            int k = i & 31;
            int v = seen[k];
            if (v == 0) v = i;
            if (i < j) v += j;
            else v -= k;
            if (last != null) mixed += v ^ 1;
            seen[k] = v + k;
            mixed = mixed * 17 + seen[(k + 3) & 31];
            if (i % 97 == 0) last = seen;
            trace[at++] = (byte) 'm';
        }
        a.join();
        b.join();
        // the order as runs: a letter and how many steps it ran in a row
        SliceTrace.printRuns(trace, at);
        System.out.println("a: " + a.sum + " " + (long) (a.energy * 1000));
        System.out.println("b: " + b.sum + " " + (long) (b.energy * 1000));
        System.out.println("m: " + (mixed & 0xFFFFFFFFFFL));
    }
}
