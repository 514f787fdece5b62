package javax.microedition.lcdui;

import com.movane.kiv.KivComponent;

import java.util.Vector;

/**
 * Choices inside a form: exclusive (one chosen), multiple, or a pop-up that shows the
 * chosen element and opens its elements in place. The arrow keys move a highlight
 * through the elements while the group has the focus; select chooses.
 */
public class ChoiceGroup extends Item implements Choice {
    private static final int MARK = 10;
    private static final int ROW_PAD = 2;

    private final int type;
    private final Vector strings = new Vector();
    private final Vector images = new Vector();
    private final Vector fonts = new Vector();
    private boolean[] selected = new boolean[4];
    private int fitPolicy = TEXT_WRAP_DEFAULT;
    /** The highlighted element while the group has the focus, or -1. */
    private int highlight = -1;
    private boolean open;

    public ChoiceGroup(String label, int choiceType) {
        this(label, choiceType, new String[0], null);
    }

    public ChoiceGroup(String label, int choiceType, String[] stringElements, Image[] imageElements) {
        super(label);
        if (choiceType != EXCLUSIVE && choiceType != MULTIPLE && choiceType != POPUP) {
            throw new IllegalArgumentException("choice type " + choiceType);
        }
        if (stringElements == null) {
            throw new NullPointerException();
        }
        if (imageElements != null && imageElements.length != stringElements.length) {
            throw new IllegalArgumentException("the image array is not as long as the string array");
        }
        for (int i = 0; i < stringElements.length; i++) {
            if (stringElements[i] == null) {
                throw new NullPointerException();
            }
        }
        type = choiceType;
        for (int i = 0; i < stringElements.length; i++) {
            insertAt(i, stringElements[i], imageElements == null ? null : imageElements[i]);
        }
    }

    public int size() {
        return strings.size();
    }

    public String getString(int elementNum) {
        check(elementNum, size());
        return (String) strings.elementAt(elementNum);
    }

    public Image getImage(int elementNum) {
        check(elementNum, size());
        return (Image) images.elementAt(elementNum);
    }

    public int append(String stringPart, Image imagePart) {
        synchronized (Display.calloutLock) {
            int n = size();
            insertAt(n, stringPart, imagePart);
            changed();
            return n;
        }
    }

    public void insert(int elementNum, String stringPart, Image imagePart) {
        synchronized (Display.calloutLock) {
            if (stringPart == null) {
                throw new NullPointerException();
            }
            check(elementNum, size() + 1);
            insertAt(elementNum, stringPart, imagePart);
            changed();
        }
    }

    public void delete(int elementNum) {
        synchronized (Display.calloutLock) {
            check(elementNum, size());
            boolean wasChosen = selected[elementNum];
            strings.removeElementAt(elementNum);
            images.removeElementAt(elementNum);
            fonts.removeElementAt(elementNum);
            int n = size();
            System.arraycopy(selected, elementNum + 1, selected, elementNum, n - elementNum);
            selected[n] = false;
            // a single-choice group keeps one choice while it has elements
            if (wasChosen && type != MULTIPLE && n > 0) {
                selected[elementNum < n ? elementNum : n - 1] = true;
            }
            if (highlight >= n) {
                highlight = n - 1;
            }
            changed();
        }
    }

    public void deleteAll() {
        synchronized (Display.calloutLock) {
            strings.removeAllElements();
            images.removeAllElements();
            fonts.removeAllElements();
            selected = new boolean[4];
            highlight = -1;
            open = false;
            changed();
        }
    }

    public void set(int elementNum, String stringPart, Image imagePart) {
        if (stringPart == null) {
            throw new NullPointerException();
        }
        synchronized (Display.calloutLock) {
            check(elementNum, size());
            strings.setElementAt(stringPart, elementNum);
            images.setElementAt(copied(imagePart), elementNum);
            changed();
        }
    }

    public boolean isSelected(int elementNum) {
        check(elementNum, size());
        return selected[elementNum];
    }

    public int getSelectedIndex() {
        if (type == MULTIPLE) {
            return -1;
        }
        int n = size();
        for (int i = 0; i < n; i++) {
            if (selected[i]) {
                return i;
            }
        }
        return -1;
    }

    public int getSelectedFlags(boolean[] selectedArray_return) {
        if (selectedArray_return == null) {
            throw new NullPointerException();
        }
        int n = size();
        if (selectedArray_return.length < n) {
            throw new IllegalArgumentException("the array is shorter than the group");
        }
        int count = 0;
        for (int i = 0; i < selectedArray_return.length; i++) {
            boolean on = i < n && selected[i];
            selectedArray_return[i] = on;
            if (on) {
                count++;
            }
        }
        return count;
    }

    public void setSelectedIndex(int elementNum, boolean select) {
        synchronized (Display.calloutLock) {
            check(elementNum, size());
            if (type == MULTIPLE) {
                selected[elementNum] = select;
            } else if (select) {
                // unselecting the choice of a single-choice group changes nothing
                chooseOnly(elementNum);
            }
            repaintItem();
        }
    }

    public void setSelectedFlags(boolean[] selectedArray) {
        if (selectedArray == null) {
            throw new NullPointerException();
        }
        synchronized (Display.calloutLock) {
            int n = size();
            if (selectedArray.length < n) {
                throw new IllegalArgumentException("the array is shorter than the group");
            }
            if (n == 0) {
                return;
            }
            if (type == MULTIPLE) {
                for (int i = 0; i < n; i++) {
                    selected[i] = selectedArray[i];
                }
            } else {
                int first = 0;
                for (int i = 0; i < n; i++) {
                    if (selectedArray[i]) {
                        first = i;
                        break;
                    }
                }
                chooseOnly(first);
            }
            repaintItem();
        }
    }

    public void setFitPolicy(int policy) {
        if (policy < TEXT_WRAP_DEFAULT || policy > TEXT_WRAP_OFF) {
            throw new IllegalArgumentException("fit policy " + policy);
        }
        fitPolicy = policy;
        changed();
    }

    public int getFitPolicy() {
        return fitPolicy;
    }

    public void setFont(int elementNum, Font font) {
        synchronized (Display.calloutLock) {
            check(elementNum, size());
            fonts.setElementAt(font == null ? Font.getDefaultFont() : font, elementNum);
            changed();
        }
    }

    public Font getFont(int elementNum) {
        check(elementNum, size());
        return (Font) fonts.elementAt(elementNum);
    }

    // ---- in the form ---------------------------------------------------------------

    boolean focusable() {
        return true;
    }

    private int rowHeight(int i) {
        Image img = (Image) images.elementAt(i);
        int hh = Math.max(((Font) fonts.elementAt(i)).getHeight(), MARK);
        if (img != null) {
            hh = Math.max(hh, img.getHeight());
        }
        return hh + ROW_PAD;
    }

    private int rowWidth(int i) {
        Image img = (Image) images.elementAt(i);
        int rw = MARK + 4 + ((Font) fonts.elementAt(i)).stringWidth((String) strings.elementAt(i));
        return img == null ? rw : rw + img.getWidth() + 2;
    }

    /** The elements shown: all of them, or only the chosen one of a closed pop-up. */
    private int firstShown() {
        if (type != POPUP || open) {
            return 0;
        }
        return Math.max(getSelectedIndex(), 0);
    }

    private int lastShown() {
        if (type != POPUP || open) {
            return size() - 1;
        }
        return size() == 0 ? -1 : firstShown();
    }

    int minContentWidth() {
        return Math.min(prefContentWidth(-1), 4 * MARK);
    }

    int minContentHeight() {
        return prefContentHeight(-1);
    }

    int prefContentWidth(int height) {
        int widest = 2 * MARK;
        int n = size();
        for (int i = 0; i < n; i++) {
            widest = Math.max(widest, rowWidth(i));
        }
        return widest;
    }

    int prefContentHeight(int width) {
        int total = 0;
        for (int i = firstShown(), last = lastShown(); i <= last; i++) {
            total += rowHeight(i);
        }
        return Math.max(total, Font.getDefaultFont().getHeight() + ROW_PAD);
    }

    boolean outlinedWhenFocused() {
        return true;
    }

    void paintContent(Graphics g, int w, int h, boolean focused) {
        int top = 0;
        for (int i = firstShown(), last = lastShown(); i <= last; i++) {
            int rh = rowHeight(i);
            boolean lit = focused && i == highlight && (type != POPUP || open);
            if (lit) {
                g.setColor(Form.HIGHLIGHT);
                g.fillRect(0, top, w, rh);
            }
            int fg = lit ? Form.HIGHLIGHT_TEXT : Form.FOREGROUND;
            g.setColor(fg);
            int my = top + (rh - MARK) / 2;
            if (type == EXCLUSIVE) {
                g.drawArc(0, my, MARK - 1, MARK - 1, 0, 360);
                if (selected[i]) {
                    g.fillArc(2, my + 2, MARK - 4, MARK - 4, 0, 360);
                }
            } else if (type == MULTIPLE) {
                g.drawRect(0, my, MARK - 1, MARK - 1);
                if (selected[i]) {
                    g.drawLine(2, my + 5, 4, my + 7);
                    g.drawLine(4, my + 7, 7, my + 2);
                }
            } else if (!open) {
                // a closed pop-up: the arrow that says it opens
                g.fillTriangle(0, my + 2, MARK - 1, my + 2, MARK / 2, my + MARK - 2);
            } else if (selected[i]) {
                g.fillRect(2, my + 2, MARK - 4, MARK - 4);
            }
            int tx = MARK + 4;
            Image img = (Image) images.elementAt(i);
            if (img != null) {
                g.drawImage(img, tx, top + (rh - img.getHeight()) / 2, Graphics.TOP | Graphics.LEFT);
                tx += img.getWidth() + 2;
            }
            Font f = (Font) fonts.elementAt(i);
            g.setFont(f);
            g.setColor(fg);
            g.drawString((String) strings.elementAt(i), tx, top + (rh - f.getHeight()) / 2,
                    Graphics.TOP | Graphics.LEFT);
            top += rh;
        }
        if (type == POPUP && size() > 0) {
            g.setColor(Form.FOREGROUND);
            g.drawRect(0, 0, w - 1, h - 1);
        }
    }

    boolean traverseIn(int dir, int viewW, int viewH, int[] visible) {
        int n = size();
        if (n == 0) {
            return false;
        }
        if (highlight < 0 || highlight >= n) {
            int chosen = getSelectedIndex();
            highlight = dir == Canvas.UP ? n - 1 : dir == Canvas.DOWN || chosen < 0 ? 0 : chosen;
        } else if (dir == Canvas.UP) {
            highlight = n - 1;
        } else if (dir == Canvas.DOWN) {
            highlight = 0;
        }
        rowRect(visible);
        return type != POPUP || open;
    }

    boolean traverseKey(int dir, int viewW, int viewH, int[] visible) {
        if (type == POPUP && !open) {
            return false;
        }
        int next = highlight + (dir == Canvas.DOWN ? 1 : dir == Canvas.UP ? -1 : 0);
        if (next == highlight || next < 0 || next >= size()) {
            return false;
        }
        highlight = next;
        rowRect(visible);
        return true;
    }

    void traverseOut() {
        if (open) {
            open = false;
            changed();
        }
    }

    /** The highlighted element's row in content coordinates. */
    private void rowRect(int[] r) {
        int top = 0;
        for (int i = firstShown(); i < highlight; i++) {
            top += rowHeight(i);
        }
        r[0] = 0;
        r[1] = top;
        r[3] = highlight >= 0 && highlight < size() ? rowHeight(highlight) : 0;
    }

    boolean keyEvent(int kind, int keyCode, int action) {
        if (kind != KivComponent.KEY_PRESSED || action != Canvas.FIRE || size() == 0) {
            return super.keyEvent(kind, keyCode, action);
        }
        if (type == POPUP && !open) {
            open = true;
            highlight = Math.max(getSelectedIndex(), 0);
            changed();
            reenter();
            return true;
        }
        choose(highlight);
        if (type == POPUP) {
            open = false;
            changed();
            reenter();
        }
        return true;
    }

    /** Opening or closing a pop-up changes whether it keeps the arrows. */
    private void reenter() {
        Screen s = owner;
        if (s instanceof Form) {
            ((Form) s).refocus(this, open);
        }
    }

    void pointerEvent(int kind, int x, int y) {
        if (kind != 0 || size() == 0) {
            return;
        }
        if (type == POPUP && !open) {
            keyEvent(KivComponent.KEY_PRESSED, 0, Canvas.FIRE);
            return;
        }
        int top = 0;
        for (int i = firstShown(), last = lastShown(); i <= last; i++) {
            int rh = rowHeight(i);
            if (y >= top && y < top + rh) {
                highlight = i;
                keyEvent(KivComponent.KEY_PRESSED, 0, Canvas.FIRE);
                return;
            }
            top += rh;
        }
    }

    /** The user chose element i: a change is told to the form's listener. */
    private void choose(int i) {
        if (i < 0 || i >= size()) {
            return;
        }
        if (type == MULTIPLE) {
            selected[i] = !selected[i];
        } else if (selected[i]) {
            repaintItem();
            return;
        } else {
            chooseOnly(i);
        }
        repaintItem();
        notifyStateChanged();
    }

    private void chooseOnly(int i) {
        int n = size();
        for (int k = 0; k < n; k++) {
            selected[k] = k == i;
        }
    }

    private void insertAt(int n, String stringPart, Image imagePart) {
        if (stringPart == null) {
            throw new NullPointerException();
        }
        int size = size();
        if (size + 1 > selected.length) {
            boolean[] bigger = new boolean[selected.length * 2];
            System.arraycopy(selected, 0, bigger, 0, size);
            selected = bigger;
        }
        System.arraycopy(selected, n, selected, n + 1, size - n);
        selected[n] = false;
        strings.insertElementAt(stringPart, n);
        images.insertElementAt(copied(imagePart), n);
        fonts.insertElementAt(Font.getDefaultFont(), n);
        if (size == 0 && type != MULTIPLE) {
            // a single-choice group always has a choice while it has elements
            selected[0] = true;
        }
        if (highlight >= n) {
            highlight++;
        }
    }

    private static Image copied(Image image) {
        return image != null && image.isMutable() ? Image.createImage(image) : image;
    }

    private static void check(int index, int limit) {
        if (index < 0 || index >= limit) {
            throw new IndexOutOfBoundsException("element " + index + " of " + limit);
        }
    }
}
