import com.movane.micro.lcdui.FormLayout;

/**
 * The form's layout by tables: items of given sizes and directives against the places
 * they get at two widths, the traversal order, and the scrolling that shows an item.
 * Each case prints "ok" or what it got against what it wanted.
 */
public class FormLayoutTest {
    static final int L = FormLayout.LEFT;
    static final int R = FormLayout.RIGHT;
    static final int C = FormLayout.CENTER;
    static final int T = FormLayout.TOP;
    static final int VC = FormLayout.VCENTER;
    static final int NB = FormLayout.NEWLINE_BEFORE;
    static final int NA = FormLayout.NEWLINE_AFTER;
    static final int S = FormLayout.SHRINK;
    static final int E = FormLayout.EXPAND;
    static final int VS = FormLayout.VSHRINK;
    static final int VE = FormLayout.VEXPAND;
    static final int GAP = 2;

    /** One layout case: items as {prefW, prefH, minW, minH, layout}, the width, and per item "x,y wxh r". */
    static final class LayoutCase {
        final String name;
        final int width;
        final int[][] items;
        final String want;
        final int wantHeight;

        LayoutCase(String name, int width, int[][] items, String want, int wantHeight) {
            this.name = name;
            this.width = width;
            this.items = items;
            this.want = want;
            this.wantHeight = wantHeight;
        }
    }

    static int[] item(int w, int h, int layout) {
        return new int[] {w, h, w, h, layout};
    }

    static int[] item(int w, int h, int minW, int minH, int layout) {
        return new int[] {w, h, minW, minH, layout};
    }

    static final int[][] THREE = {item(50, 20, 0), item(50, 20, 0), item(50, 20, 0)};
    static final int[][] FOUR = {item(50, 20, 0), item(50, 20, 0), item(50, 20, 0), item(50, 20, 0)};
    static final int[][] ALIGNED = {item(60, 10, L), item(60, 10, R), item(60, 10, 0)};
    static final int[][] CENTERED = {item(100, 10, C)};
    static final int[][] NEWLINES = {item(30, 10, 0), item(30, 10, NA), item(30, 10, 0), item(30, 10, NB)};
    static final int[][] ONE_EXPANDS = {item(40, 10, E), item(40, 10, 0)};
    static final int[][] TWO_EXPAND = {item(40, 10, E), item(40, 10, E)};
    static final int[][] SHRINKS = {item(100, 10, 40, 10, S), item(100, 10, 0)};
    static final int[][] VERTICAL = {item(30, 30, 0), item(30, 10, T), item(30, 10, VC), item(30, 10, 0),
            item(30, 10, VE), item(30, 40, 30, 20, VS)};
    static final int[][] TOO_WIDE = {item(300, 10, 0), item(20, 10, 0)};
    static final int[][] RIGHT_STAYS = {item(60, 10, R), item(60, 10, NB), item(60, 10, L | NB)};

    static final LayoutCase[] LAYOUTS = {
        new LayoutCase("three in a row at 176", 176, THREE, "0,0 50x20 0|52,0 50x20 0|104,0 50x20 0", 20),
        new LayoutCase("three in a row at 240", 240, THREE, "0,0 50x20 0|52,0 50x20 0|104,0 50x20 0", 20),
        new LayoutCase("the fourth wraps at 176", 176, FOUR,
                "0,0 50x20 0|52,0 50x20 0|104,0 50x20 0|0,22 50x20 1", 42),
        new LayoutCase("four fit at 240", 240, FOUR, "0,0 50x20 0|52,0 50x20 0|104,0 50x20 0|156,0 50x20 0", 20),
        new LayoutCase("a new alignment breaks the row and holds at 176", 176, ALIGNED,
                "0,0 60x10 0|54,12 60x10 1|116,12 60x10 1", 22),
        new LayoutCase("a new alignment breaks the row and holds at 240", 240, ALIGNED,
                "0,0 60x10 0|118,12 60x10 1|180,12 60x10 1", 22),
        new LayoutCase("centred at 176", 176, CENTERED, "38,0 100x10 0", 10),
        new LayoutCase("centred at 240", 240, CENTERED, "70,0 100x10 0", 10),
        new LayoutCase("newlines after and before", 240, NEWLINES,
                "0,0 30x10 0|32,0 30x10 0|0,12 30x10 1|0,24 30x10 2", 34),
        new LayoutCase("one expands at 176", 176, ONE_EXPANDS, "0,0 134x10 0|136,0 40x10 0", 10),
        new LayoutCase("one expands at 240", 240, ONE_EXPANDS, "0,0 198x10 0|200,0 40x10 0", 10),
        new LayoutCase("two share the room at 176", 176, TWO_EXPAND, "0,0 87x10 0|89,0 87x10 0", 10),
        new LayoutCase("shrunk grows back part way at 176", 176, SHRINKS, "0,0 74x10 0|76,0 100x10 0", 10),
        new LayoutCase("shrunk grows back to preferred at 240", 240, SHRINKS, "0,0 100x10 0|102,0 100x10 0", 10),
        new LayoutCase("vertical directives at 176", 176, VERTICAL,
                "0,0 30x30 0|32,0 30x10 0|64,10 30x10 0|96,20 30x10 0|128,0 30x30 0|0,32 30x20 1", 52),
        new LayoutCase("vertical directives at 240", 240, VERTICAL,
                "0,0 30x30 0|32,0 30x10 0|64,10 30x10 0|96,20 30x10 0|128,0 30x30 0|160,0 30x30 0", 30),
        new LayoutCase("wider than the form is cut to it", 176, TOO_WIDE, "0,0 176x10 0|0,12 20x10 1", 22),
        new LayoutCase("the right alignment holds until left is named", 176, RIGHT_STAYS,
                "116,0 60x10 0|116,12 60x10 1|0,24 60x10 2", 34),
        new LayoutCase("no items", 176, new int[0][], "", 0),
    };

    static String runLayout(LayoutCase c, int[] height) {
        int n = c.items.length;
        int[] pw = new int[n], ph = new int[n], mw = new int[n], mh = new int[n], lay = new int[n];
        for (int i = 0; i < n; i++) {
            pw[i] = c.items[i][0];
            ph[i] = c.items[i][1];
            mw[i] = c.items[i][2];
            mh[i] = c.items[i][3];
            lay[i] = c.items[i][4];
        }
        int[] x = new int[n], y = new int[n], w = new int[n], h = new int[n], row = new int[n];
        height[0] = FormLayout.layout(n, pw, ph, mw, mh, lay, c.width, GAP, x, y, w, h, row);
        StringBuffer sb = new StringBuffer();
        for (int i = 0; i < n; i++) {
            if (i > 0) {
                sb.append('|');
            }
            sb.append(x[i]).append(',').append(y[i]).append(' ').append(w[i]).append('x').append(h[i]).append(' ')
                    .append(row[i]);
        }
        return sb.toString();
    }

    /** Traversal: from an item (-1: none) in a direction over items F T F T T in rows 0 0 1 1 2. */
    static final boolean[] FOCUSABLE = {false, true, false, true, true};
    static final int[] ROWS = {0, 0, 1, 1, 2};
    static final int[][] TRAVERSALS = {
        // from, direction, want
        {-1, FormLayout.DOWN, 1}, {1, FormLayout.DOWN, 3}, {3, FormLayout.DOWN, 4}, {4, FormLayout.DOWN, -1},
        {4, FormLayout.UP, 3}, {3, FormLayout.UP, 1}, {1, FormLayout.UP, -1}, {-1, FormLayout.UP, 4},
        {3, FormLayout.LEFT_KEY, -1}, {1, FormLayout.RIGHT_KEY, -1}, {-1, FormLayout.RIGHT_KEY, -1},
    };
    static final boolean[] ROW_FOCUSABLE = {true, true, true, false, true};
    static final int[] ONE_ROW = {0, 0, 0, 0, 0};
    static final int[][] ROW_TRAVERSALS = {
        {0, FormLayout.RIGHT_KEY, 1}, {2, FormLayout.RIGHT_KEY, 4}, {4, FormLayout.LEFT_KEY, 2},
        {0, FormLayout.LEFT_KEY, -1},
    };

    /** scrollTo: {scroll, viewH, contentH, itemY, itemH, want}. */
    static final int[][] SCROLLS = {
        {0, 100, 300, 150, 20, 70}, // below: its bottom comes to the bottom
        {100, 100, 300, 50, 20, 50}, // above: its top comes to the top
        {0, 100, 300, 120, 150, 120}, // taller than the view: its top wins
        {0, 100, 300, 290, 10, 200}, // never past the end
        {40, 100, 300, 60, 20, 40}, // on the screen already: no move
        {0, 100, 60, 10, 20, 0}, // content shorter than the view
    };

    /** move: focus, direction, scroll -> new focus and scroll, with two items at y0 and y1 of h0 and h1. */
    static final int[][] MOVES = {
        // y0, h0, y1, h1, focus, dir, scroll, viewH, contentH, step, want focus, want scroll
        {0, 250, 252, 20, 0, FormLayout.DOWN, 0, 100, 272, 25, 0, 25}, // inside a tall item first
        {0, 250, 252, 20, 0, FormLayout.DOWN, 150, 100, 272, 25, 0, 172}, // its end shows, the next not yet
        {0, 250, 252, 20, 0, FormLayout.DOWN, 172, 100, 272, 25, 1, 172}, // the next shows: focus moves
        {0, 20, 300, 20, 0, FormLayout.DOWN, 0, 100, 320, 25, 0, 25}, // the next is far: a step toward it
        {0, 20, 60, 20, 0, FormLayout.DOWN, 0, 100, 80, 25, 1, 0}, // the next shows: focus moves
        {0, 20, 60, 20, 1, FormLayout.DOWN, 0, 100, 300, 25, 1, 25}, // nothing below: scroll a step
        {0, 20, 60, 20, 0, FormLayout.UP, 0, 100, 300, 25, 0, 0}, // nothing above at the top: stay
        {0, 20, 300, 20, 1, FormLayout.UP, 220, 100, 320, 25, 1, 195}, // the one above is far: a step back
    };

    public static void main(String[] args) {
        int failed = 0;
        for (int i = 0; i < LAYOUTS.length; i++) {
            LayoutCase c = LAYOUTS[i];
            int[] height = new int[1];
            String got = runLayout(c, height);
            failed += report(c.name, got + " height " + height[0], c.want + " height " + c.wantHeight);
        }
        for (int i = 0; i < TRAVERSALS.length; i++) {
            int[] t = TRAVERSALS[i];
            int got = FormLayout.next(5, FOCUSABLE, ROWS, t[0], t[1]);
            failed += report("next from " + t[0] + " direction " + t[1], "" + got, "" + t[2]);
        }
        for (int i = 0; i < ROW_TRAVERSALS.length; i++) {
            int[] t = ROW_TRAVERSALS[i];
            int got = FormLayout.next(5, ROW_FOCUSABLE, ONE_ROW, t[0], t[1]);
            failed += report("in the row from " + t[0] + " direction " + t[1], "" + got, "" + t[2]);
        }
        for (int i = 0; i < SCROLLS.length; i++) {
            int[] s = SCROLLS[i];
            int got = FormLayout.scrollTo(s[0], s[1], s[2], s[3], s[4]);
            failed += report("scroll case " + i, "" + got, "" + s[5]);
        }
        for (int i = 0; i < MOVES.length; i++) {
            int[] m = MOVES[i];
            int[] focus = new int[1];
            int scroll = FormLayout.move(2, new boolean[] {true, true}, new int[] {m[0], m[2]}, new int[] {m[1], m[3]},
                    new int[] {0, 1}, m[4], m[5], m[6], m[7], m[8], m[9], focus);
            failed += report("move case " + i, focus[0] + " at " + scroll, m[10] + " at " + m[11]);
        }
        System.out.println(failed == 0 ? "all cases pass" : failed + " cases fail");
    }

    static int report(String name, String got, String want) {
        if (got.equals(want)) {
            System.out.println(name + ": ok");
            return 0;
        }
        System.out.println(name + ": got " + got + ", want " + want);
        return 1;
    }
}
