package com.movane.micro.lcdui;

/**
 * The form's layout as pure functions of item sizes, layout directives and the width:
 * rows, positions, traversal order and scrolling. Nothing here touches an item or the
 * screen, so tables of sizes test it; the directive bits are those of Item.
 */
public final class FormLayout {
    public static final int LEFT = 1;
    public static final int RIGHT = 2;
    public static final int CENTER = 3;
    public static final int TOP = 0x10;
    public static final int BOTTOM = 0x20;
    public static final int VCENTER = 0x30;
    public static final int NEWLINE_BEFORE = 0x100;
    public static final int NEWLINE_AFTER = 0x200;
    public static final int SHRINK = 0x400;
    public static final int EXPAND = 0x800;
    public static final int VSHRINK = 0x1000;
    public static final int VEXPAND = 0x2000;

    /** Traversal directions (the game actions). */
    public static final int UP = 1;
    public static final int DOWN = 6;
    public static final int LEFT_KEY = 2;
    public static final int RIGHT_KEY = 5;

    private FormLayout() {
    }

    /**
     * Lays out n items in rows width pixels wide, gap pixels between items and rows.
     * Inputs per item: preferred and minimum size and layout directives. Outputs per item:
     * x, y, w, h and the row number. Returns the height of the whole content.
     *
     * A row breaks before an item when the item or the one before asks for it, when the
     * item's own horizontal alignment differs from the current one (which then holds for
     * the items after it that name none), or when the item does not fit. Shrinkable items
     * count at their minimum width and grow back toward their preferred width first;
     * room still left goes to expandable items, and what is left then aligns the row.
     */
    public static int layout(int n, int[] prefW, int[] prefH, int[] minW, int[] minH, int[] layout, int width,
            int gap, int[] x, int[] y, int[] w, int[] h, int[] row) {
        if (width < 1) {
            width = 1;
        }
        int align = LEFT;
        int top = 0;
        int rowNo = 0;
        int start = 0;
        while (start < n) {
            // the first item of a row may name its alignment
            int first = layout[start] & 3;
            if (first != 0) {
                align = first;
            }
            int used = baseWidth(start, prefW, minW, layout, width);
            int end = start + 1;
            while (end < n) {
                int l = layout[end];
                if ((l & NEWLINE_BEFORE) != 0 || (layout[end - 1] & NEWLINE_AFTER) != 0) {
                    break;
                }
                int a = l & 3;
                if (a != 0 && a != align) {
                    break;
                }
                int bw = baseWidth(end, prefW, minW, layout, width);
                if (used + gap + bw > width) {
                    break;
                }
                used += gap + bw;
                end++;
            }
            placeRow(start, end, prefW, prefH, minW, minH, layout, width, gap, align, top, rowNo, x, y, w, h, row);
            top += rowHeightOf(start, end, prefH, minH, layout) + gap;
            rowNo++;
            start = end;
        }
        return n == 0 ? 0 : top - gap;
    }

    private static int baseWidth(int i, int[] prefW, int[] minW, int[] layout, int width) {
        int bw = (layout[i] & SHRINK) != 0 ? minW[i] : prefW[i];
        return Math.min(Math.max(bw, 0), width);
    }

    private static int rowHeightOf(int start, int end, int[] prefH, int[] minH, int[] layout) {
        int rh = 0;
        for (int i = start; i < end; i++) {
            rh = Math.max(rh, (layout[i] & VSHRINK) != 0 ? minH[i] : prefH[i]);
        }
        return rh;
    }

    private static void placeRow(int start, int end, int[] prefW, int[] prefH, int[] minW, int[] minH, int[] layout,
            int width, int gap, int align, int top, int rowNo, int[] x, int[] y, int[] w, int[] h, int[] row) {
        int used = gap * (end - start - 1);
        for (int i = start; i < end; i++) {
            w[i] = baseWidth(i, prefW, minW, layout, width);
            used += w[i];
        }
        int room = width - used;
        // shrunk items grow back toward their preferred width, sharing the room evenly
        while (room > 0) {
            int growing = 0;
            for (int i = start; i < end; i++) {
                if ((layout[i] & SHRINK) != 0 && w[i] < Math.min(prefW[i], width)) {
                    growing++;
                }
            }
            if (growing == 0) {
                break;
            }
            int share = Math.max(room / growing, 1);
            for (int i = start; i < end && room > 0; i++) {
                int limit = Math.min(prefW[i], width);
                if ((layout[i] & SHRINK) != 0 && w[i] < limit) {
                    int add = Math.min(share, Math.min(limit - w[i], room));
                    w[i] += add;
                    room -= add;
                }
            }
        }
        int expanding = 0;
        for (int i = start; i < end; i++) {
            if ((layout[i] & EXPAND) != 0) {
                expanding++;
            }
        }
        if (expanding > 0 && room > 0) {
            int share = room / expanding;
            int extra = room - share * expanding;
            for (int i = start; i < end; i++) {
                if ((layout[i] & EXPAND) != 0) {
                    w[i] += share + (extra-- > 0 ? 1 : 0);
                }
            }
            room = 0;
        }
        int left = align == RIGHT ? room : align == CENTER ? room / 2 : 0;
        int rh = rowHeightOf(start, end, prefH, minH, layout);
        for (int i = start; i < end; i++) {
            x[i] = left;
            left += w[i] + gap;
            int l = layout[i];
            int ih;
            if ((l & VEXPAND) != 0) {
                ih = rh;
            } else if ((l & VSHRINK) != 0) {
                ih = Math.max(minH[i], Math.min(prefH[i], rh));
            } else {
                ih = prefH[i];
            }
            h[i] = ih;
            int v = l & VCENTER;
            // the bottom of the row is the default
            y[i] = top + (v == TOP ? 0 : v == VCENTER ? (rh - ih) / 2 : rh - ih);
            row[i] = rowNo;
        }
    }

    /**
     * The item focus moves to from current (-1: none) in direction dir, or -1 when there
     * is none that way. Up and down move in item order; left and right stay in the row.
     */
    public static int next(int n, boolean[] focusable, int[] row, int current, int dir) {
        boolean back = dir == UP || dir == LEFT_KEY;
        boolean sameRow = dir == LEFT_KEY || dir == RIGHT_KEY;
        if (current < 0) {
            if (sameRow) {
                return -1;
            }
            current = back ? n : -1;
        }
        for (int i = back ? current - 1 : current + 1; i >= 0 && i < n; i += back ? -1 : 1) {
            if (sameRow && row[i] != row[current]) {
                return -1;
            }
            if (focusable[i]) {
                return i;
            }
        }
        return -1;
    }

    /**
     * What an arrow key does when the focused item has nothing inside to move to: the new
     * scroll position is returned and focusOut[0] gets the focused item (maybe the same).
     * Up and down first scroll through a focused item taller than the view, and scroll a
     * step toward the next focusable item while it is not on the screen at all, so that
     * what lies between can be read; with no item that way they scroll a step.
     */
    public static int move(int n, boolean[] focusable, int[] y, int[] h, int[] row, int focus, int dir, int scroll,
            int viewH, int contentH, int step, int[] focusOut) {
        focusOut[0] = focus;
        boolean vertical = dir == UP || dir == DOWN;
        if (vertical && focus >= 0) {
            if (dir == DOWN && y[focus] + h[focus] > scroll + viewH) {
                return clampScroll(Math.min(scroll + step, y[focus] + h[focus] - viewH), viewH, contentH);
            }
            if (dir == UP && y[focus] < scroll) {
                return clampScroll(Math.max(scroll - step, y[focus]), viewH, contentH);
            }
        }
        int next = next(n, focusable, row, focus, dir);
        if (next < 0) {
            if (!vertical) {
                return scroll;
            }
            return clampScroll(dir == DOWN ? scroll + step : scroll - step, viewH, contentH);
        }
        if (dir == DOWN && y[next] >= scroll + viewH) {
            return clampScroll(Math.min(scroll + step, y[next]), viewH, contentH);
        }
        if (dir == UP && y[next] + h[next] <= scroll) {
            return clampScroll(Math.max(scroll - step, y[next] + h[next] - viewH), viewH, contentH);
        }
        focusOut[0] = next;
        return scrollTo(scroll, viewH, contentH, y[next], h[next]);
    }

    /**
     * The scroll position that shows the item at itemY..itemY+itemH in a view viewH high
     * over content contentH high, moving as little as it can: its top wins when it is
     * taller than the view.
     */
    public static int scrollTo(int scroll, int viewH, int contentH, int itemY, int itemH) {
        if (itemY + itemH > scroll + viewH) {
            scroll = itemY + itemH - viewH;
        }
        if (itemY < scroll) {
            scroll = itemY;
        }
        return clampScroll(scroll, viewH, contentH);
    }

    public static int clampScroll(int scroll, int viewH, int contentH) {
        int max = Math.max(contentH - viewH, 0);
        return scroll < 0 ? 0 : scroll > max ? max : scroll;
    }
}
