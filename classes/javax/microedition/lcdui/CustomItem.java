package javax.microedition.lcdui;

import com.movane.kiv.KivComponent;

/**
 * An item the application draws and that takes keys and the stylus itself. The form
 * asks it for its content sizes, paints it through paint, and offers it the arrow keys
 * through traverse before it moves the focus on.
 */
public abstract class CustomItem extends Item {
    protected static final int NONE = 0;
    protected static final int TRAVERSE_HORIZONTAL = 1;
    protected static final int TRAVERSE_VERTICAL = 2;
    protected static final int KEY_PRESS = 4;
    protected static final int KEY_RELEASE = 8;
    protected static final int KEY_REPEAT = 0x10;
    protected static final int POINTER_PRESS = 0x20;
    protected static final int POINTER_RELEASE = 0x40;
    protected static final int POINTER_DRAG = 0x80;

    /** The content size last painted at, to tell sizeChanged. */
    private int paintedW = -1;
    private int paintedH = -1;

    protected CustomItem(String label) {
        super(label);
    }

    public int getGameAction(int keyCode) {
        int action = Canvas.nativeGetGameAction(keyCode);
        if (action < 0) {
            throw new IllegalArgumentException("key code " + keyCode);
        }
        return action;
    }

    protected final int getInteractionModes() {
        return TRAVERSE_HORIZONTAL | TRAVERSE_VERTICAL | KEY_PRESS | KEY_RELEASE | KEY_REPEAT | POINTER_PRESS
                | POINTER_RELEASE | POINTER_DRAG;
    }

    protected abstract int getMinContentWidth();

    protected abstract int getMinContentHeight();

    protected abstract int getPrefContentWidth(int height);

    protected abstract int getPrefContentHeight(int width);

    protected abstract void paint(Graphics g, int w, int h);

    protected void sizeChanged(int w, int h) {
    }

    /** The sizes may have changed: the form lays itself out again. */
    protected final void invalidate() {
        changed();
    }

    protected final void repaint() {
        repaintItem();
    }

    protected final void repaint(int x, int y, int w, int h) {
        if (w > 0 && h > 0) {
            repaintItem();
        }
    }

    protected void keyPressed(int keyCode) {
    }

    protected void keyReleased(int keyCode) {
    }

    protected void keyRepeated(int keyCode) {
    }

    protected void pointerPressed(int x, int y) {
    }

    protected void pointerReleased(int x, int y) {
    }

    protected void pointerDragged(int x, int y) {
    }

    protected void showNotify() {
    }

    protected void hideNotify() {
    }

    protected boolean traverse(int dir, int viewportWidth, int viewportHeight, int[] visRect_inout) {
        return false;
    }

    protected void traverseOut() {
    }

    // ---- the form's side -----------------------------------------------------------

    int minContentWidth() {
        return Math.max(getMinContentWidth(), 0);
    }

    int minContentHeight() {
        return Math.max(getMinContentHeight(), 0);
    }

    int prefContentWidth(int height) {
        return Math.max(getPrefContentWidth(height), minContentWidth());
    }

    int prefContentHeight(int width) {
        return Math.max(getPrefContentHeight(width), minContentHeight());
    }

    boolean ownRowByDefault() {
        return false;
    }

    boolean focusable() {
        return true;
    }

    /** The item draws its own focus. */
    boolean outlinedWhenFocused() {
        return false;
    }

    void paintContent(Graphics g, int w, int h, boolean focused) {
        if (w != paintedW || h != paintedH) {
            paintedW = w;
            paintedH = h;
            sizeChanged(w, h);
        }
        paint(g, w, h);
    }

    boolean traverseIn(int dir, int viewW, int viewH, int[] visible) {
        return traverse(dir, viewW, viewH, visible);
    }

    boolean traverseKey(int dir, int viewW, int viewH, int[] visible) {
        return traverse(dir, viewW, viewH, visible);
    }

    /** Every key goes to the item; the arrows then move the focus too. */
    boolean keyEvent(int kind, int keyCode, int action) {
        if (keyCode == 0) {
            return false;
        }
        if (kind == KivComponent.KEY_PRESSED) {
            keyPressed(keyCode);
        } else if (kind == KivComponent.KEY_REPEATED) {
            keyRepeated(keyCode);
        } else if (kind == KivComponent.KEY_RELEASED) {
            keyReleased(keyCode);
        }
        return !(action == Canvas.UP || action == Canvas.DOWN || action == Canvas.LEFT || action == Canvas.RIGHT);
    }

    void pointerEvent(int kind, int x, int y) {
        if (kind == 0) {
            pointerPressed(x, y);
        } else if (kind == 1) {
            pointerReleased(x, y);
        } else {
            pointerDragged(x, y);
        }
    }

    void shown() {
        showNotify();
    }

    void hidden() {
        hideNotify();
    }
}
