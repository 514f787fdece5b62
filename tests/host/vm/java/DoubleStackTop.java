/**
 * Two-word values left on top of the operand stack by every kind of instruction that
 * leaves one (loads, constants, arithmetic, conversions, fields, statics, array elements,
 * square roots, returns, updates in place, longs as well as doubles), each taken by every kind of
 * instruction that reads it or must find it written on the stack: stores, arithmetic,
 * compares, conversions, calls, returns, dup2 and pop2, long arithmetic, allocation, and
 * array and field stores that raise. Every result is printed bit for bit; the output is
 * what the JDK prints. The work runs in methods of their own, which are prepared.
 */
public class DoubleStackTop {
    static final class Cell {
        double d;
        long l;
        Cell next;
    }

    static double sd = 1.25;
    static long sl = 0x7FF4000000000001L; // a signalling NaN's bits as a long
    static long hash;

    static void mix(long bits) {
        hash = hash * 31 + bits;
    }

    static void mix(double d) {
        mix(Double.doubleToLongBits(d));
    }

    static void report(String what) {
        System.out.println(what + ": " + Long.toString(hash, 16));
        hash = 0;
    }

    static double twice(double d) {
        return d + d;
    }

    static double field(Cell c) {
        return c.d;
    }

    static long longField(Cell c) {
        return c.l;
    }

    static double sum(double a, double b, double c) {
        return a + b + c;
    }

    static double[] values() {
        return new double[] {0.0, -0.0, 1.5, -2.75, 1e300, -1e-300, Double.MIN_VALUE, Double.MAX_VALUE,
                             Double.NaN, Double.POSITIVE_INFINITY, Double.NEGATIVE_INFINITY, 3.0, 7.0 / 3};
    }

    // producers followed by stores, arithmetic, compares and conversions
    static void arithmetic(double[] v) {
        for (int i = 0; i < v.length; i++) {
            double a = v[i];
            for (int j = 0; j < v.length; j++) {
                double b = v[j];
                double s = a + b, d = a - b, m = a * b, q = a / b, r = a % b;
                mix(s);
                mix(d);
                mix(m);
                mix(q);
                mix(r);
                mix(-(a * b));
                mix((a * 2.0) * b + 1.0);
                mix(a < b ? 1 : 0);
                mix(a > b ? 1 : 0);
                mix(a <= b ? 1 : 0);
                mix(a >= b ? 1 : 0);
                mix(a == b ? 1 : 0);
                mix(a != b ? 1 : 0);
                mix((int) (a * b));
                mix((long) (a - b));
                mix(Double.doubleToLongBits((float) (a / b)));
                mix(Math.sqrt(a * a + b));
                mix(Math.sqrt(a) * b);
                mix((double) i * b);
                mix((double) (long) j - a);
                mix((double) (float) a + b);
            }
        }
        report("arithmetic");
    }

    // fields, statics and array elements read into the top and written from it
    static void fields(double[] v) {
        Cell c = new Cell();
        c.next = new Cell();
        double[] out = new double[v.length];
        long[] longs = new long[v.length];
        for (int i = 0; i < v.length; i++) {
            c.d = v[i] * 3;
            c.next.d = c.d - v[i];
            c.l = Double.doubleToLongBits(v[i]) ^ sl;
            c.next.l = c.l + 1;
            sd = sd * 0.5 + c.next.d;
            sl = sl + c.l;
            out[i] = c.d + sd;
            longs[i] = c.l - c.next.l + sl;
            c.next.d = twice(c.next.d);
            // updates in place: the field read keeps its object for the store
            c.d -= v[i] * 2;
            c.next.d += c.d;
            c.l += 3;
            c.next.l -= c.l;
            mix(c.d);
            mix(c.next.l);
            // the updated value kept on the stack above an element's array and index
            out[i] = (c.d -= v[i]);
            longs[i] = (c.l += 5);
            mix(out[i]);
            mix(longs[i]);
            mix(out[i]);
            mix(longs[i]);
            mix(c.next.d);
            mix(sd);
            mix(sl);
            mix(field(c) * field(c.next));
            mix(longField(c) + longField(c.next));
        }
        // a long constant and a long field meet long arithmetic, compares and returns
        long k = 0x7FF0000000000001L;
        for (int i = 0; i < v.length; i++) {
            c.l = k + i;
            mix(c.l < 0x7FF0000000000005L ? c.l : -c.l);
            mix(c.l * 3 + 0x7FF8000000000000L);
        }
        report("fields");
    }

    // a value on top when a call, dup2, pop2, an allocation or a string is met
    static void calls(double[] v) {
        StringBuffer text = new StringBuffer();
        for (int i = 0; i < v.length; i++) {
            double a = v[i];
            mix(sum(a, a * 2, v[(i + 1) % v.length]));
            double[] box = new double[1];
            box[0] = a * 1.5;
            box[0] += a;
            mix(box[0]);
            double x, y;
            x = y = a / 4;
            mix(x + y);
            Object o = new Object();
            mix(a + (o.hashCode() == o.hashCode() ? 1.0 : 2.0));
            text.append(a * 2).append(' ');
        }
        System.out.println(text.toString());
        report("calls");
    }

    // stores that raise with the value on top: the handler finds the stack as it was
    static void raising(double[] v) {
        double[] small = new double[2];
        double[] none = null;
        Cell nobody = null;
        int caught = 0;
        for (int i = 0; i < v.length; i++) {
            double a = v[i];
            try {
                small[i] = a * 2;
                mix(small[i]);
            } catch (ArrayIndexOutOfBoundsException e) {
                caught++;
                mix(a);
            }
            try {
                none[0] = a + 1;
            } catch (NullPointerException e) {
                caught++;
                mix(a - 1);
            }
            try {
                nobody.d = a / 3;
            } catch (NullPointerException e) {
                caught++;
                mix(a / 5);
            }
            try {
                mix(a + small[i + 1]);
            } catch (ArrayIndexOutOfBoundsException e) {
                caught++;
            }
        }
        mix(caught);
        report("raising");
    }

    public static void main(String[] args) {
        double[] v = values();
        arithmetic(v);
        fields(v);
        calls(v);
        raising(v);
    }
}
