/**
 * Two threads that never block, doing double arithmetic on fields of objects they share
 * (field reads as operands, o.f op= x and stores of results, which may run as steps with
 * the arithmetic around them), note in a shared array who ran at each step. What is
 * printed depends on exactly where the scheduler switches between them, and the fields'
 * last values on which side of a switch each thread read and wrote them: every double
 * instruction counts, also in front of a field access in such a group. A null object in
 * each kind of group raises where its field instruction would.
 */
public class SliceOrderFields extends Thread {
    static final int STEPS = 1500;
    static final byte[] trace = new byte[2 * STEPS];
    static int at;

    static final class Body {
        double x, y, vx, vy, mass;

        Body(double x, double y, double mass) {
            this.x = x;
            this.y = y;
            this.mass = mass;
        }
    }

    static final Body shared = new Body(1, 2, 3);
    static final Body[] bodies = {new Body(0.5, -1, 2), new Body(-2, 0.25, 5)};

    final int me;
    int caught;
    double result;

    SliceOrderFields(int me) {
        this.me = me;
    }

    public void run() {
        work();
    }

    // the null object for the groups that raise, from a call so that no compiler folds it
    static Body none(int i) {
        return i < 0 ? shared : null;
    }

    void work() {
        Body mine = bodies[me], s = shared;
        double dt = 0.001 * (me + 1), r = 0;
        for (int i = 0; i < STEPS; i++) {
            double dx = mine.x - s.x, dy = mine.y - s.y;
            double d2 = dx * dx + dy * dy + 0.5;
            double mag = dt / d2;
            s.vx += dx * mine.mass * mag;
            s.vy -= dy * mine.mass * mag;
            mine.vx -= dx * s.mass * mag;
            mine.vy = mine.vy * 0.5 + dy * mag;
            s.x += dt * s.vx;
            s.y = s.y + dt * s.vy;
            mine.x = dx * 0.5 + mine.x;
            r = r * 0.25 + s.x / mine.mass;
            if (!(s.x > -100 && s.x < 100)) s.x = 1;
            if (!(s.y > -100 && s.y < 100)) s.y = 2;
            if (i % 97 == me) {
                Body n = none(i);
                try {
                    r = r + n.x;
                } catch (NullPointerException e) {
                    caught++;
                }
                try {
                    r = dt * n.mass;
                } catch (NullPointerException e) {
                    caught++;
                }
                try {
                    n.vx += dt;
                } catch (NullPointerException e) {
                    caught++;
                }
                try {
                    n.x = dt * r + dx;
                } catch (NullPointerException e) {
                    caught++;
                }
            }
            trace[at++] = (byte) ('a' + me);
        }
        result = r;
    }

    static String bits(double d) {
        return Long.toString(Double.doubleToLongBits(d), 16);
    }

    public static void main(String[] args) throws InterruptedException {
        SliceOrderFields a = new SliceOrderFields(0), b = new SliceOrderFields(1);
        SliceTrace.runBoth(a, b);
        SliceTrace.printRuns(trace, at);
        System.out.println("a: " + bits(a.result) + " " + a.caught + ", b: " + bits(b.result) + " " + b.caught);
        System.out.println("shared: " + bits(shared.x) + " " + bits(shared.y) + " " + bits(shared.vx) + " " +
                           bits(shared.vy));
        for (int i = 0; i < bodies.length; i++) {
            Body o = bodies[i];
            System.out.println(i + ": " + bits(o.x) + " " + bits(o.y) + " " + bits(o.vx) + " " + bits(o.vy));
        }
    }
}
