// Double arithmetic in the shapes the interpreter runs as one step (y[j] += a * x[j],
// p.v -= d * q.m * k, dx = p.x - q.x, dx * dx + dy * dy, s + dx * dy - t * dy), with
// locals in short and long forms, special values among the operands, and a null object
// or a short array met in the middle of a loop: every result, bit for bit, and every
// exception as Java SE's.
public class FusedDoubleSteps {
    static final class Body {
        double x, y, vx, vy, mass;
        Body next;
    }

    static long state = 12345;

    // a spread of magnitudes and signs, and now and then a special value
    static double value() {
        state = state * 6364136223846793005L + 1442695040888963407L;
        int pick = (int) (state >>> 58);
        switch (pick) {
            case 0:
                return Double.NaN;
            case 1:
                return -0.0;
            case 2:
                return Double.POSITIVE_INFINITY;
            case 3:
                return Double.MIN_VALUE * (1 + (state & 7));
            case 4:
                return Double.MAX_VALUE / (1 + (state & 3));
            default:
                double d = (double) ((state >>> 11) & 0xFFFFFFFFFL) / 0x1000000000L - 0.5;
                return (pick & 1) == 0 ? d * 1e-3 : d * (pick - 4);
        }
    }

    static long hash = 0;

    static void mix(double d) {
        hash = hash * 31 + Double.doubleToLongBits(d);
    }

    static void report(String what) {
        System.out.println(what + ": " + Long.toString(hash, 16));
        hash = 0;
    }

    // short forms: y, a and x in locals 0 to 3
    static void axpyShort(double[] y, double a, double[] x) {
        for (int j = 0; j < y.length; j++) y[j] += a * x[j];
    }

    // long forms: every local from 4 up
    static void axpyLong(int unused0, int unused1, int unused2, int unused3, double[] y, double a, double[] x, int n) {
        for (int j = 0; j < n; j++) y[j] += a * x[j];
    }

    // long forms for the update's locals; p and q from the array
    static void updates(Body[] bodies, double dt) {
        for (int i = 0; i < bodies.length; i++) {
            Body p = bodies[i];
            for (int j = i + 1; j < bodies.length; j++) {
                Body q = bodies[j];
                double dx = p.x - q.x;
                double dy = p.y - q.y;
                double d2 = dx * dx + dy * dy;
                double mag = dt / (d2 * Math.sqrt(d2) + 1e-9);
                p.vx -= dx * q.mass * mag;
                p.vy -= dy * q.mass * mag;
                q.vx += dx * p.mass * mag;
                q.vy += dy * p.mass * mag;
            }
        }
    }

    // short forms: p, q, d and m in locals 0 to 3 and beyond
    static void updateShort(Body p, Body q, double d) {
        double m = d * 0.5;
        p.vx -= d * q.mass * m;
        p.vy += d * q.mass * m;
    }

    static double sumOfSquares(Body p, Body q) {
        double dx = p.x - q.x, dy = p.y - q.y;
        double s = dx * dx + dy * dy;
        double t = dx * dx - dy * dy;
        return s + dx * dy - t * dy + p.x * t;
    }

    static Body[] bodies(int n) {
        Body[] b = new Body[n];
        for (int i = 0; i < n; i++) {
            b[i] = new Body();
            b[i].x = value();
            b[i].y = value();
            b[i].vx = value();
            b[i].vy = value();
            b[i].mass = value();
        }
        return b;
    }

    public static void main(String[] args) {
        for (int round = 0; round < 40; round++) {
            int n = 1 + round % 9;
            double[] y = new double[n], x = new double[n];
            for (int i = 0; i < n; i++) {
                y[i] = value();
                x[i] = value();
            }
            double a = value();
            axpyShort(y, a, x);
            axpyLong(0, 0, 0, 0, y, a, x, n);
            for (int i = 0; i < n; i++) mix(y[i]);
        }
        report("element updates");

        // a short second array: the elements before the end are updated, then it raises
        double[] y = {1.5, 2.5, 3.5, 4.5};
        double[] shortX = {0.25, 0.5};
        try {
            axpyLong(0, 0, 0, 0, y, 3.0, shortX, 4);
        } catch (ArrayIndexOutOfBoundsException e) {
            System.out.println("short array raised");
        }
        for (int i = 0; i < y.length; i++) mix(y[i]);
        report("element updates up to the end");
        try {
            axpyShort(y, 2.0, null);
        } catch (NullPointerException e) {
            System.out.println("null array raised");
        }
        for (int i = 0; i < y.length; i++) mix(y[i]);
        report("after a null array");

        for (int round = 0; round < 30; round++) {
            Body[] b = bodies(2 + round % 5);
            for (int step = 0; step < 20; step++) updates(b, 0.01);
            for (int i = 0; i < b.length; i++) {
                mix(b[i].vx);
                mix(b[i].vy);
                updateShort(b[i], b[(i + 1) % b.length], value());
                mix(b[i].vx);
                mix(b[i].vy);
                mix(sumOfSquares(b[i], b[b.length - 1 - i]));
            }
        }
        report("field updates");

        // a null second object in the middle of the pairs: the first update of the pair
        // raises at its read, nothing of the pair is changed
        Body[] b = bodies(4);
        b[2] = null;
        try {
            updates(b, 0.01);
        } catch (NullPointerException e) {
            System.out.println("null body raised");
        }
        for (int i = 0; i < b.length; i++) {
            if (b[i] == null) continue;
            mix(b[i].vx);
            mix(b[i].vy);
        }
        report("field updates up to the null body");
        try {
            updateShort(b[0], null, 1.0);
        } catch (NullPointerException e) {
            System.out.println("null body raised again");
        }
        mix(b[0].vx);
        report("after a null body");
        try {
            sumOfSquares(b[0], null);
        } catch (NullPointerException e) {
            System.out.println("null body in a difference raised");
        }
    }
}
