package javax.microedition.lcdui;

import com.movane.kiv.KivComponent;
import com.movane.kiv.KivGUIEvent;
import com.movane.kiv.KivMIDP;
import com.movane.kiv.KivTicker;
import com.movane.kiv.KivTitle;
import com.movane.micro.lcdui.FormLayout;

/**
 * A screen of items. The ticker and title are toolkit components as on a list; the items
 * are laid out here (FormLayout) and painted through Graphics below them, scrolled so
 * that the focused item shows. The arrow keys go to the focused item first, then move
 * the focus; the focused item's commands join the form's on the soft keys.
 */
public class Form extends Screen {
    static final int BACKGROUND = 0xFFFFFF;
    static final int FOREGROUND = 0x000000;
    static final int HIGHLIGHT = 0x3060C0;
    static final int HIGHLIGHT_TEXT = 0xFFFFFF;
    private static final int GAP = 2;
    private static final int MARGIN = 2;
    private static final int SCROLLBAR = 4;

    private Item[] items = new Item[4];
    private int count;
    private ItemStateListener stateListener;
    private CommandListener appListener;

    private final KivTitle titleLine = new KivTitle(KivMIDP.DISPLAYABLE_TITLE);
    private KivTicker ticker;
    private boolean shown;
    private boolean laying;
    private int headerHeight;

    // the last layout: per item its place in content coordinates and its row
    private int[] x = new int[4];
    private int[] y = new int[4];
    private int[] w = new int[4];
    private int[] h = new int[4];
    private int[] row = new int[4];
    private boolean[] focusable = new boolean[4];
    private boolean laidOut;
    private int laidOutWidth = -1;
    private int contentHeight;
    private int scroll;
    private int focus = -1;
    /** Whether the focused item keeps the arrow keys for moving inside itself. */
    private boolean focusInside;
    /** An item setCurrentItem asked for before the form was laid out. */
    private Item pendingFocus;
    private final int[] visible = new int[4];
    private Graphics graphics;

    public Form(String title) {
        this(title, null);
    }

    public Form(String title, Item[] items) {
        if (items != null) {
            for (int i = 0; i < items.length; i++) {
                checkFree(items[i]);
                for (int j = 0; j < i; j++) {
                    if (items[j] == items[i]) {
                        throw new IllegalStateException("an item is given twice");
                    }
                }
            }
        }
        listener = new CommandListener() {
            public void commandAction(Command c, Displayable d) {
                routeCommand(c, d);
            }
        };
        setTitle(title);
        if (items != null) {
            for (int i = 0; i < items.length; i++) {
                insertAt(count, items[i]);
            }
        }
    }

    public int append(Item item) {
        synchronized (Display.calloutLock) {
            checkFree(item);
            int n = count;
            insertAt(n, item);
            return n;
        }
    }

    public int append(String str) {
        if (str == null) {
            throw new NullPointerException();
        }
        return append(new StringItem(null, str));
    }

    public int append(Image img) {
        if (img == null) {
            throw new NullPointerException();
        }
        return append(new ImageItem(null, img, Item.LAYOUT_DEFAULT, null));
    }

    public void insert(int itemNum, Item item) {
        synchronized (Display.calloutLock) {
            checkFree(item);
            checkIndex(itemNum, count + 1);
            insertAt(itemNum, item);
        }
    }

    public void set(int itemNum, Item item) {
        synchronized (Display.calloutLock) {
            checkFree(item);
            checkIndex(itemNum, count);
            Item old = items[itemNum];
            if (itemNum == focus) {
                leaveFocus();
                focus = -1;
            }
            old.owner = null;
            item.owner = this;
            items[itemNum] = item;
            relayout();
        }
    }

    public void delete(int itemNum) {
        synchronized (Display.calloutLock) {
            checkIndex(itemNum, count);
            if (itemNum == focus) {
                leaveFocus();
                focus = -1;
            } else if (itemNum < focus) {
                focus--;
            }
            items[itemNum].owner = null;
            System.arraycopy(items, itemNum + 1, items, itemNum, count - itemNum - 1);
            items[--count] = null;
            relayout();
        }
    }

    public void deleteAll() {
        synchronized (Display.calloutLock) {
            leaveFocus();
            focus = -1;
            for (int i = 0; i < count; i++) {
                items[i].owner = null;
                items[i] = null;
            }
            count = 0;
            scroll = 0;
            relayout();
        }
    }

    public Item get(int itemNum) {
        synchronized (Display.calloutLock) {
            checkIndex(itemNum, count);
            return items[itemNum];
        }
    }

    public int size() {
        return count;
    }

    public void setItemStateListener(ItemStateListener iListener) {
        stateListener = iListener;
    }

    public void setCommandListener(CommandListener l) {
        appListener = l;
    }

    /** The width items may take. */
    public int getWidth() {
        return Math.max(super.getWidth() - 2 * MARGIN - SCROLLBAR, 0);
    }

    /** The height of the part of the form that shows items, below the title and ticker. */
    public int getHeight() {
        return Math.max(super.getHeight() - headerHeightNow(), 0);
    }

    // ---- what items tell the form --------------------------------------------------

    void tellListener(Item item) {
        ItemStateListener l = stateListener;
        if (l == null) {
            return;
        }
        try {
            l.itemStateChanged(item);
        } catch (Throwable t) {
            System.err.println("Uncaught exception in itemStateChanged: " + t);
        }
    }

    void itemChanged(Item item, boolean sizeMayChange) {
        if (sizeMayChange) {
            laidOut = false;
        }
        if (shown && !laying) {
            Display.screenLayoutChanged(this);
        }
    }

    void itemCommandsChanged(Item item) {
        synchronized (Display.calloutLock) {
            if (focus >= 0 && items[focus] == item) {
                Display.commandsChanged(this);
            }
            // commands may make the item focusable or not
            relayout();
        }
    }

    /** Focuses the item (when it can take the focus) and scrolls it into view. */
    void focusItem(Item item) {
        synchronized (Display.calloutLock) {
            if (!laidOut || !shown) {
                // applied by the next layout, which this forces
                pendingFocus = item;
                laidOut = false;
                return;
            }
            int i = indexOf(item);
            if (i < 0) {
                return;
            }
            if (focusable[i]) {
                setFocus(i, 0);
            } else {
                scroll = FormLayout.scrollTo(scroll, viewHeight(), contentHeight, y[i], h[i]);
            }
            itemChanged(item, false);
        }
    }

    /** The focused item opened or closed: it keeps the arrows now or no longer. */
    void refocus(Item item, boolean inside) {
        synchronized (Display.calloutLock) {
            if (focusedItem() != item) {
                return;
            }
            focusInside = inside;
            ensureLayout();
            scroll = FormLayout.scrollTo(scroll, viewHeight(), contentHeight, y[focus], h[focus]);
            repaintForm();
        }
    }

    // ---- the command routing -------------------------------------------------------

    Command[] commandList() {
        Command[] own = super.commandList();
        Item f = focusedItem();
        if (f == null) {
            return own;
        }
        Command[] mine = new Command[f.commands.size()];
        f.commands.copyInto(mine);
        Command[] all = new Command[own.length + mine.length];
        System.arraycopy(mine, 0, all, 0, mine.length);
        System.arraycopy(own, 0, all, mine.length, own.length);
        return all;
    }

    /** An item's command goes to the item's listener, any other to the form's. */
    private void routeCommand(Command c, Displayable d) {
        Item f = focusedItem();
        if (f != null && f.commands.indexOf(c) >= 0) {
            f.runCommand(c);
            return;
        }
        CommandListener l = appListener;
        if (l != null) {
            l.commandAction(c, d);
        }
    }

    // ---- the display's side --------------------------------------------------------

    KivComponent root() {
        return titleLine;
    }

    void attachTicker(KivTicker t) {
        KivTicker old = ticker;
        ticker = t;
        if (old != null && old != t && shown) {
            old.hide();
        }
        if (shown && !laying) {
            Display.screenLayoutChanged(this);
        }
    }

    void titleChanged() {
        titleLine.setText(title);
        if (title == null && shown) {
            titleLine.hide();
        }
        Display.screenLayoutChanged(this);
    }

    void showOn(int g, int width, int height) {
        laying = true;
        try {
            syncTicker();
            int top = ScreenStrip.place(ticker, 0, width, g);
            if (title != null) {
                top = ScreenStrip.place(titleLine, top, width, g);
            }
            headerHeight = top;
            shown = true;
            ensureLayout();
        } finally {
            laying = false;
        }
    }

    void hideScreen() {
        if (ticker != null) {
            ticker.hide();
        }
        titleLine.hide();
        shown = false;
        for (int i = 0; i < count; i++) {
            if (items[i].visible) {
                items[i].visible = false;
                items[i].hidden();
            }
        }
    }

    void paintScreen(int toolkitGraphics) {
        if (editorHoldsScreen()) {
            ((DateField) focusedItem()).paintEditor(toolkitGraphics);
            return;
        }
        if (width != laidOutWidth) {
            // the screen changed size since the last layout
            showOn(KivComponent.getGraphics(), width, height);
        }
        int tg = toolkitGraphics;
        if (ticker != null) {
            ticker.paint(tg);
            KivComponent.nativeUIGraphicsInit();
            tg = KivComponent.getGraphics();
        }
        if (title != null) {
            titleLine.paint(tg);
        }
        paintItems();
    }

    /** The items below the title: each in its own clip, the focused one outlined. */
    void paintItems() {
        ensureLayout();
        if (graphics == null) {
            graphics = Graphics.forScreen(width, height);
        }
        Graphics g = graphics;
        int viewH = viewHeight();
        g.reset(width, height);
        g.setBase(headerHeight);
        g.setUpperClip(0, 0, width, viewH);
        g.setClip(0, 0, width, viewH);
        g.setColor(BACKGROUND);
        g.fillRect(0, 0, width, viewH);
        for (int i = 0; i < count; i++) {
            Item it = items[i];
            int top = y[i] - scroll;
            boolean onScreen = top < viewH && top + h[i] > 0 && w[i] > 0 && h[i] > 0;
            if (onScreen != it.visible) {
                it.visible = onScreen;
                if (onScreen) {
                    it.shown();
                } else {
                    it.hidden();
                }
            }
            if (!onScreen) {
                continue;
            }
            int left = MARGIN + x[i];
            g.reset(width, height);
            g.setBase(headerHeight);
            int clipTop = Math.max(top, 0);
            int clipBottom = Math.min(top + h[i], viewH);
            g.setUpperClip(left, clipTop, w[i], clipBottom - clipTop);
            g.setClip(left, clipTop, w[i], clipBottom - clipTop);
            g.translate(left, top);
            try {
                it.paintItem(g, w[i], h[i], i == focus);
            } catch (Throwable t) {
                System.err.println("Uncaught exception in paint: " + t);
            }
            if (i == focus && it.outlinedWhenFocused()) {
                g.reset(width, height);
                g.setBase(headerHeight);
                g.setUpperClip(0, 0, width, viewH);
                g.setClip(0, 0, width, viewH);
                g.setColor(HIGHLIGHT);
                g.drawRect(left - 1, top - 1, w[i] + 1, h[i] + 1);
            }
        }
        g.reset(width, height);
        g.setBase(headerHeight);
        g.setUpperClip(0, 0, width, viewH);
        g.setClip(0, 0, width, viewH);
        if (contentHeight > viewH && viewH > 0) {
            int thumb = Math.max(viewH * viewH / contentHeight, 6);
            int at = (viewH - thumb) * scroll / (contentHeight - viewH);
            g.setColor(0xD0D0D0);
            g.fillRect(width - SCROLLBAR + 1, 0, SCROLLBAR - 1, viewH);
            g.setColor(HIGHLIGHT);
            g.fillRect(width - SCROLLBAR + 1, at, SCROLLBAR - 1, thumb);
        }
        Item f = focusedItem();
        if (f instanceof TextField) {
            ((TextField) f).paintEditor();
        }
    }

    int keyEvent(int kind, int index) {
        // the display hands over more than one release of a key: only the first counts
        if (kind == KivComponent.KEY_PRESSED) {
            keysDown |= keyBit(index);
        } else if (kind == KivComponent.KEY_RELEASED) {
            if ((keysDown & keyBit(index)) == 0) {
                return 0;
            }
            keysDown &= ~keyBit(index);
        }
        ensureLayout();
        Item f = focusedItem();
        if (f instanceof TextField && ((TextField) f).holdsKeys()) {
            // the release of this press must not reach the field once editing has ended
            pressItem = null;
            ((TextField) f).editorKey(kind, index);
            return 0;
        }
        if (f instanceof DateField && ((DateField) f).editorOpen()) {
            pressItem = null;
            ((DateField) f).editorKey(kind, index);
            return 0;
        }
        int code = Displayable.translateKeyCode(index);
        int action = code == 0 ? 0 : Canvas.nativeGetGameAction(code);
        if (kind == KivComponent.KEY_PRESSED) {
            pressItem = f;
        } else if (f != pressItem) {
            // the press went to another item (or moved the focus here): not this one's
            f = null;
        }
        if (f != null) {
            boolean used;
            try {
                used = f.keyEvent(kind, code, action);
            } catch (Throwable t) {
                System.err.println("Uncaught exception in a key event: " + t);
                used = true;
            }
            if (used) {
                return 0;
            }
        }
        if (kind != KivComponent.KEY_RELEASED && isArrow(action)) {
            traverse(action);
        }
        return 0;
    }

    /** The keys pressed and not yet released, one bit per key index (the last bit for the rest). */
    private long keysDown;
    /** The item the last press went to. */
    private Item pressItem;

    private static long keyBit(int index) {
        return 1L << (index >= 0 && index < 63 ? index : 63);
    }

    int pointerEvent(int kind, int px, int py) {
        ensureLayout();
        int cx = px - MARGIN;
        int cy = py - headerHeight + scroll;
        if (py < headerHeight) {
            return 0;
        }
        for (int i = 0; i < count; i++) {
            if (cx >= x[i] && cx < x[i] + w[i] && cy >= y[i] && cy < y[i] + h[i]) {
                if (kind == 0 && focusable[i] && i != focus) {
                    setFocus(i, 0);
                }
                if (i == focus) {
                    Item it = items[i];
                    try {
                        it.pointerEvent(kind, cx - x[i], cy - y[i] - it.labelHeight());
                    } catch (Throwable t) {
                        System.err.println("Uncaught exception in a pointer event: " + t);
                    }
                }
                repaintForm();
                return 0;
            }
        }
        return 0;
    }

    /** The toolkit's events of an item's editor go to that item. */
    Command guiEvent(KivGUIEvent e) {
        for (int i = 0; i < count; i++) {
            Item it = items[i];
            if (it instanceof TextField && ((TextField) it).guiEvent(e)
                    || it instanceof DateField && ((DateField) it).guiEvent(e)) {
                break;
            }
        }
        return null;
    }

    void editorCovered(boolean covered) {
        Item f = focusedItem();
        if (f instanceof TextField) {
            ((TextField) f).editorCovered(covered);
        }
    }

    boolean editorHoldsScreen() {
        Item f = focus >= 0 && focus < count ? items[focus] : null;
        return f instanceof DateField && ((DateField) f).editorOpen();
    }

    /**
     * Where the item's content (below its label) lies on the screen: x, y, width and
     * height; null when the item is not in this form.
     */
    int[] contentArea(Item it) {
        ensureLayout();
        for (int i = 0; i < count; i++) {
            if (items[i] == it) {
                int label = it.labelHeight();
                return new int[] {MARGIN + x[i], headerHeight + y[i] - scroll + label, w[i], Math.max(h[i] - label, 1)};
            }
        }
        return null;
    }

    boolean tick() {
        if (editorHoldsScreen()) {
            // nothing moves over the editor
            return false;
        }
        boolean moved = super.tick();
        for (int i = 0; i < count; i++) {
            if (items[i] instanceof Gauge && ((Gauge) items[i]).formTick()) {
                moved = true;
            }
        }
        return moved;
    }

    boolean animated() {
        if (super.animated()) {
            return true;
        }
        for (int i = 0; i < count; i++) {
            if (items[i] instanceof Gauge && ((Gauge) items[i]).getMaxValue() == Gauge.INDEFINITE) {
                return true;
            }
        }
        return false;
    }

    // ---- layout, focus and scrolling -----------------------------------------------

    /** Lays the items out for the present width, at most once per change. */
    void ensureLayout() {
        if (laidOut && laidOutWidth == width) {
            return;
        }
        int n = count;
        if (x.length < n) {
            int size = Math.max(n, x.length * 2);
            x = new int[size];
            y = new int[size];
            w = new int[size];
            h = new int[size];
            row = new int[size];
            focusable = new boolean[size];
        }
        int avail = getWidth();
        int[] prefW = new int[n];
        int[] prefH = new int[n];
        int[] minW = new int[n];
        int[] minH = new int[n];
        int[] lay = new int[n];
        for (int i = 0; i < n; i++) {
            Item it = items[i];
            prefW[i] = Math.min(it.getPreferredWidth(), avail);
            minW[i] = Math.min(it.getMinimumWidth(), prefW[i]);
            prefH[i] = it.heightFor(prefW[i]);
            minH[i] = Math.min(it.getMinimumHeight(), prefH[i]);
            lay[i] = effectiveLayout(it);
            focusable[i] = it.focusable();
        }
        contentHeight = FormLayout.layout(n, prefW, prefH, minW, minH, lay, avail, GAP, x, y, w, h, row);
        laidOut = true;
        laidOutWidth = width;
        scroll = FormLayout.clampScroll(scroll, viewHeight(), contentHeight);
        if (pendingFocus != null) {
            Item p = pendingFocus;
            pendingFocus = null;
            int i = indexOf(p);
            if (i >= 0) {
                if (focusable[i]) {
                    setFocus(i, 0);
                } else {
                    scroll = FormLayout.scrollTo(scroll, viewHeight(), contentHeight, y[i], h[i]);
                }
            }
        }
        if (focus >= 0 && !focusable[focus]) {
            leaveFocus();
            focus = -1;
        }
        if (focus < 0 && shown) {
            // the first item that can take the focus gets it when it shows at once
            int first = FormLayout.next(n, focusable, row, -1, FormLayout.DOWN);
            if (first >= 0 && y[first] < scroll + viewHeight()) {
                setFocus(first, 0);
            }
        }
    }

    /**
     * Items of the MIDP 1.0 kinds that do not flow take rows of their own unless they ask
     * for the MIDP 2.0 layout.
     */
    private static int effectiveLayout(Item it) {
        int l = it.getLayout();
        if ((l & Item.LAYOUT_2) == 0 && it.ownRowByDefault()) {
            l |= Item.LAYOUT_NEWLINE_BEFORE | Item.LAYOUT_NEWLINE_AFTER;
        }
        return l;
    }

    /** Up, down, left or right with nothing inside the item left to move to. */
    private void traverse(int dir) {
        int viewH = viewHeight();
        Item f = focusedItem();
        if (f != null && focusInside) {
            if (visibleRect(focus)
                    && f.traverseKey(dir, getWidth(), viewH, visible)) {
                showRect(focus);
                repaintForm();
                return;
            }
        }
        int step = Math.max(viewH / 4, Font.getDefaultFont().getHeight());
        int[] moved = new int[1];
        int newScroll = FormLayout.move(count, focusable, y, h, row, focus, dir, scroll, viewH, contentHeight, step,
                moved);
        if (moved[0] != focus) {
            setFocus(moved[0], dir);
        } else {
            scroll = newScroll;
        }
        repaintForm();
    }

    private void setFocus(int i, int dir) {
        if (i == focus) {
            return;
        }
        leaveFocus();
        focus = i;
        focusInside = false;
        if (i >= 0) {
            Item it = items[i];
            visibleRect(i);
            try {
                focusInside = it.traverseIn(dir, getWidth(), viewHeight(), visible);
            } catch (Throwable t) {
                System.err.println("Uncaught exception in traverse: " + t);
            }
            if (focusInside) {
                showRect(i);
            } else {
                scroll = FormLayout.scrollTo(scroll, viewHeight(), contentHeight, y[i], h[i]);
            }
        }
        Display.commandsChanged(this);
    }

    private void leaveFocus() {
        Item f = focusedItem();
        if (f != null) {
            try {
                f.traverseOut();
            } catch (Throwable t) {
                System.err.println("Uncaught exception in traverseOut: " + t);
            }
        }
        focusInside = false;
    }

    /** The part of item i's content on the screen now, in content coordinates. */
    private boolean visibleRect(int i) {
        int top = y[i] + items[i].labelHeight();
        int ch = h[i] - items[i].labelHeight();
        int from = Math.max(scroll, top);
        int to = Math.min(scroll + viewHeight(), top + ch);
        visible[0] = 0;
        visible[1] = from - top;
        visible[2] = w[i];
        visible[3] = Math.max(to - from, 0);
        return true;
    }

    /** Scrolls so that the rectangle the item gave (content coordinates) shows. */
    private void showRect(int i) {
        int top = y[i] + items[i].labelHeight() + visible[1];
        scroll = FormLayout.scrollTo(scroll, viewHeight(), contentHeight, top, Math.max(visible[3], 0));
    }

    private void relayout() {
        laidOut = false;
        if (shown) {
            Display.screenLayoutChanged(this);
        }
    }

    private void repaintForm() {
        if (shown) {
            Display.screenLayoutChanged(this);
        }
    }

    private int viewHeight() {
        return Math.max(height - headerHeight, 0);
    }

    private int headerHeightNow() {
        if (shown) {
            return headerHeight;
        }
        int hh = title != null ? titleLine.getPreferredHeight() : 0;
        return hh + (ticker != null ? ticker.getPreferredHeight() : 0);
    }

    private Item focusedItem() {
        return focus >= 0 && focus < count ? items[focus] : null;
    }

    /** The item of focus, for tests and the benchmark. */
    int focusIndex() {
        return focus;
    }

    int scrollPosition() {
        return scroll;
    }

    private int indexOf(Item item) {
        for (int i = 0; i < count; i++) {
            if (items[i] == item) {
                return i;
            }
        }
        return -1;
    }

    private void insertAt(int n, Item item) {
        if (count == items.length) {
            Item[] bigger = new Item[count * 2];
            System.arraycopy(items, 0, bigger, 0, count);
            items = bigger;
        }
        System.arraycopy(items, n, items, n + 1, count - n);
        items[n] = item;
        count++;
        item.owner = this;
        if (focus >= n) {
            focus++;
        }
        relayout();
    }

    private static boolean isArrow(int action) {
        return action == Canvas.UP || action == Canvas.DOWN || action == Canvas.LEFT || action == Canvas.RIGHT;
    }

    /** Null, or an item another screen (or this one) holds, may not be added. */
    private static void checkFree(Item item) {
        if (item == null) {
            throw new NullPointerException();
        }
        if (item.owner != null) {
            throw new IllegalStateException("the item is already in a screen");
        }
    }

    private static void checkIndex(int i, int limit) {
        if (i < 0 || i >= limit) {
            throw new IndexOutOfBoundsException("item " + i + " of " + limit);
        }
    }
}
