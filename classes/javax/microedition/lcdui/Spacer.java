package javax.microedition.lcdui;

/** Blank room of a minimum size; it has no label and no commands and never takes the focus. */
public class Spacer extends Item {
    private int minWidth;
    private int minHeight;

    public Spacer(int minWidth, int minHeight) {
        super(null);
        check(minWidth, minHeight);
        this.minWidth = minWidth;
        this.minHeight = minHeight;
    }

    public void setMinimumSize(int minWidth, int minHeight) {
        check(minWidth, minHeight);
        this.minWidth = minWidth;
        this.minHeight = minHeight;
        changed();
    }

    public void addCommand(Command cmd) {
        throw new IllegalStateException("a spacer has no commands");
    }

    public void setDefaultCommand(Command cmd) {
        throw new IllegalStateException("a spacer has no commands");
    }

    public void setLabel(String label) {
        throw new IllegalStateException("a spacer has no label");
    }

    private static void check(int w, int h) {
        if (w < 0 || h < 0) {
            throw new IllegalArgumentException("size " + w + "x" + h);
        }
    }

    int minContentWidth() {
        return minWidth;
    }

    int minContentHeight() {
        return minHeight;
    }

    int prefContentWidth(int height) {
        return minWidth;
    }

    int prefContentHeight(int width) {
        return minHeight;
    }

    boolean ownRowByDefault() {
        return false;
    }

    boolean focusable() {
        return false;
    }

    void paintContent(Graphics g, int w, int h, boolean focused) {
    }
}
