package javax.microedition.lcdui;

import java.util.Vector;

/**
 * What a screen holds: a label, a layout, its own commands and the preferred size the
 * application may lock. An item belongs to at most one screen at a time.
 */
public abstract class Item {
    public static final int LAYOUT_DEFAULT = 0;
    public static final int LAYOUT_LEFT = 1;
    public static final int LAYOUT_RIGHT = 2;
    public static final int LAYOUT_CENTER = 3;
    public static final int LAYOUT_TOP = 0x10;
    public static final int LAYOUT_BOTTOM = 0x20;
    public static final int LAYOUT_VCENTER = 0x30;
    public static final int LAYOUT_NEWLINE_BEFORE = 0x100;
    public static final int LAYOUT_NEWLINE_AFTER = 0x200;
    public static final int LAYOUT_SHRINK = 0x400;
    public static final int LAYOUT_EXPAND = 0x800;
    public static final int LAYOUT_VSHRINK = 0x1000;
    public static final int LAYOUT_VEXPAND = 0x2000;
    public static final int LAYOUT_2 = 0x4000;
    public static final int PLAIN = 0;
    public static final int HYPERLINK = 1;
    public static final int BUTTON = 2;

    private static final int LAYOUT_BITS = 0x7F33;

    private String label;
    private int layout;
    private int lockedWidth = -1;
    private int lockedHeight = -1;
    final Vector commands = new Vector();
    private ItemCommandListener itemListener;
    private Command defaultCommand;
    /** The screen that holds the item, or null. */
    Screen owner;

    Item(String label) {
        this.label = label;
    }

    public String getLabel() {
        return label;
    }

    public void setLabel(String label) {
        checkNotAlertOwned();
        this.label = label;
        changed();
    }

    public int getLayout() {
        return layout;
    }

    public void setLayout(int layout) {
        checkNotAlertOwned();
        if ((layout & ~LAYOUT_BITS) != 0) {
            throw new IllegalArgumentException("layout: " + layout);
        }
        this.layout = layout;
        changed();
    }

    public void addCommand(Command cmd) {
        checkNotAlertOwned();
        if (cmd == null) {
            throw new NullPointerException();
        }
        if (commands.indexOf(cmd) < 0) {
            commands.addElement(cmd);
            commandsChanged();
        }
    }

    public void removeCommand(Command cmd) {
        boolean removed = commands.removeElement(cmd);
        if (cmd == defaultCommand) {
            defaultCommand = null;
        }
        if (removed) {
            commandsChanged();
        }
    }

    public void setItemCommandListener(ItemCommandListener l) {
        checkNotAlertOwned();
        itemListener = l;
    }

    public void setDefaultCommand(Command cmd) {
        checkNotAlertOwned();
        defaultCommand = cmd;
        if (cmd != null) {
            addCommand(cmd);
        }
        changed();
    }

    /** A locked dimension counts for the whole item, label included, never below its minimum. */
    public int getPreferredWidth() {
        if (lockedWidth >= 0) {
            return Math.max(lockedWidth, getMinimumWidth());
        }
        int content = prefContentWidth(lockedHeight >= 0 ? Math.max(lockedHeight - labelHeight(), 0) : -1);
        return Math.max(content, labelWidth());
    }

    public int getPreferredHeight() {
        if (lockedHeight >= 0) {
            return Math.max(lockedHeight, getMinimumHeight());
        }
        return heightFor(getPreferredWidth());
    }

    public void setPreferredSize(int width, int height) {
        checkNotAlertOwned();
        if (width < -1 || height < -1) {
            throw new IllegalArgumentException();
        }
        lockedWidth = width;
        lockedHeight = height;
        changed();
    }

    public int getMinimumWidth() {
        return Math.max(minContentWidth(), Math.min(labelWidth(), MIN_LABEL_WIDTH));
    }

    public int getMinimumHeight() {
        return labelHeight() + minContentHeight();
    }

    /** Tells the form's ItemStateListener; an item in no form cannot. */
    public void notifyStateChanged() {
        Screen s = owner;
        if (!(s instanceof Form)) {
            throw new IllegalStateException("the item is not in a form");
        }
        ((Form) s).tellListener(this);
    }

    // ---- what the form asks of its items ------------------------------------------

    /** A label longer than this may wrap; the minimum width need not hold all of it. */
    private static final int MIN_LABEL_WIDTH = 40;
    static final int LABEL_GAP = 1;

    /** The content's sizes; hint is the other dimension when it is known, else -1. */
    abstract int minContentWidth();

    abstract int minContentHeight();

    abstract int prefContentWidth(int height);

    abstract int prefContentHeight(int width);

    /** Paints the content at (0, 0) of g, w x h pixels; focused tells to highlight it. */
    abstract void paintContent(Graphics g, int w, int h, boolean focused);

    /** Whether the focus may rest here: items with commands, and the interactive kinds. */
    boolean focusable() {
        return !commands.isEmpty();
    }

    /**
     * The focus arrives, moved by the game action dir (0: set by the application). True
     * when the item keeps the arrow keys for moving inside it; visible gets the part of
     * the content (x, y, w, h) to keep on the screen.
     */
    boolean traverseIn(int dir, int viewW, int viewH, int[] visible) {
        return false;
    }

    /** An arrow key while the item moves inside: true when it moved there. */
    boolean traverseKey(int dir, int viewW, int viewH, int[] visible) {
        return false;
    }

    void traverseOut() {
    }

    /**
     * A key for the focused item; kind is a toolkit key kind. True when the item used it
     * (the form then does not move the focus).
     */
    boolean keyEvent(int kind, int keyCode, int action) {
        if (kind == com.movane.kiv.KivComponent.KEY_PRESSED && action == Canvas.FIRE) {
            return fireDefault();
        }
        return false;
    }

    void pointerEvent(int kind, int x, int y) {
    }

    /** Whether the item takes a row of its own when it does not ask for LAYOUT_2. */
    boolean ownRowByDefault() {
        return true;
    }

    /** Whether the form draws the focus outline (items that draw their own say no). */
    boolean outlinedWhenFocused() {
        return true;
    }

    /** The item came on the screen or left it. */
    void shown() {
    }

    void hidden() {
    }

    /** The size given by the form's last layout, content only, and whether it is on the screen. */
    int contentW;
    int contentH;
    boolean visible;

    /** Runs the default command through the item's listener; false when there is none. */
    final boolean fireDefault() {
        Command c = defaultCommand;
        if (c == null || itemListener == null) {
            return false;
        }
        runCommand(c);
        return true;
    }

    final void runCommand(Command c) {
        ItemCommandListener l = itemListener;
        if (l == null) {
            return;
        }
        try {
            l.commandAction(c, this);
        } catch (Throwable t) {
            System.err.println("Uncaught exception in commandAction: " + t);
        }
    }

    Command defaultCommand() {
        return defaultCommand;
    }

    boolean hasLabel() {
        return label != null && label.length() > 0;
    }

    static Font labelFont() {
        return Font.getFont(Font.FACE_SYSTEM, Font.STYLE_BOLD, Font.SIZE_MEDIUM);
    }

    int labelWidth() {
        return hasLabel() ? labelFont().stringWidth(label) : 0;
    }

    int labelHeight() {
        return hasLabel() ? labelFont().getHeight() + LABEL_GAP : 0;
    }

    /** The item's height when it is w pixels wide, for the form's rows. */
    int heightFor(int w) {
        if (lockedHeight >= 0) {
            return Math.max(lockedHeight, getMinimumHeight());
        }
        return labelHeight() + prefContentHeight(w);
    }

    /** The whole item: its label on a line of its own, then the content below it. */
    final void paintItem(Graphics g, int w, int h, boolean focused) {
        int top = labelHeight();
        if (top > 0) {
            g.setFont(labelFont());
            g.setColor(Form.FOREGROUND);
            g.drawString(label, 0, 0, Graphics.TOP | Graphics.LEFT);
            g.setFont(null);
        }
        g.translate(0, top);
        g.clipRect(0, 0, w, h - top);
        contentW = w;
        contentH = h - top;
        paintContent(g, w, h - top, focused);
    }

    /** The form lays itself out again and repaints. */
    final void changed() {
        Screen s = owner;
        if (s instanceof Form) {
            ((Form) s).itemChanged(this, true);
        }
    }

    /** Only a repaint: the size stays. */
    final void repaintItem() {
        Screen s = owner;
        if (s instanceof Form) {
            ((Form) s).itemChanged(this, false);
        }
    }

    private void commandsChanged() {
        Screen s = owner;
        if (s instanceof Form) {
            ((Form) s).itemCommandsChanged(this);
        }
    }

    /** An alert's indicator takes no changes that would need a label, commands or layout. */
    private void checkNotAlertOwned() {
        if (owner instanceof Alert) {
            throw new IllegalStateException("the item is the indicator of an alert");
        }
    }

    /** Whether the item is fit to be an alert's indicator besides its own kind's rules. */
    boolean plainForIndicator() {
        return label == null && commands.isEmpty() && itemListener == null && layout == LAYOUT_DEFAULT
                && lockedWidth == -1 && lockedHeight == -1;
    }
}
