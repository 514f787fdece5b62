package javax.microedition.lcdui;

import com.movane.kiv.AbstractKivGUIEvent;
import com.movane.kiv.KivComponent;
import com.movane.kiv.KivGUIEvent;
import com.movane.kiv.KivMIDP;
import com.movane.kiv.KivTextBox;
import com.movane.kiv.KivTextInput;

/**
 * An editable text in a form: one framed line drawn by the form, its text kept by a
 * toolkit text box through the same TextComponent as a TextBox, so that both keep the
 * same rules. The focused field is edited in place from the keypad: the digit keys type
 * (several presses of one key step through its letters where the constraint takes
 * letters), CLEAR deletes before the caret, left and right move the caret. Select (or a
 * tap on the focused field) hands the field to the platform's text editor over its place
 * in the form, so that the desktop's keyboard and input methods type into it; it gives
 * the text back when editing ends. Every change the user makes is told to the form's
 * ItemStateListener.
 */
public class TextField extends Item {
    public static final int ANY = 0;
    public static final int EMAILADDR = 1;
    public static final int NUMERIC = 2;
    public static final int PHONENUMBER = 3;
    public static final int URL = 4;
    public static final int DECIMAL = 5;
    public static final int PASSWORD = 0x10000;
    public static final int UNEDITABLE = 0x20000;
    public static final int SENSITIVE = 0x40000;
    public static final int NON_PREDICTIVE = 0x80000;
    public static final int INITIAL_CAPS_WORD = 0x100000;
    public static final int INITIAL_CAPS_SENTENCE = 0x200000;
    public static final int CONSTRAINT_MASK = 0xFFFF;

    static {
        nativeInit();
    }

    private final KivTextBox peer;
    private final TextComponent textComponent;
    /** Whether the platform's editor holds the field (it has the keys until editing ends). */
    private boolean hostEditing;
    /** Editing was ended for a window above the form: it starts again when that closes. */
    private boolean resumeEditing;
    /** The text when the editor opened: the listener hears only of a real change. */
    private String textBeforeEditing;
    /** Where typing goes; kept here, the toolkit's caret follows only its own editor. */
    private int caret;
    /** The key whose letters the last press stepped through, or 0 once it is taken. */
    private int tapKey;
    private int tapIndex;

    public TextField(String label, String text, int maxSize, int constraints) {
        super(label);
        TextComponent.checkNew(text, maxSize, constraints);
        peer = new KivTextBox(KivMIDP.TEXT_FIELD);
        textComponent = new TextComponent(peer, text, maxSize, constraints);
        caret = textComponent.size();
    }

    public String getString() {
        synchronized (Display.calloutLock) {
            return textComponent.getString();
        }
    }

    public void setString(String text) {
        synchronized (Display.calloutLock) {
            textComponent.setString(text);
            edited(textComponent.size());
        }
    }

    public int getChars(char[] data) {
        synchronized (Display.calloutLock) {
            return textComponent.getChars(data);
        }
    }

    public void setChars(char[] data, int offset, int length) {
        synchronized (Display.calloutLock) {
            textComponent.setChars(data, offset, length);
            edited(textComponent.size());
        }
    }

    public void insert(String src, int position) {
        synchronized (Display.calloutLock) {
            int before = textComponent.size();
            textComponent.insert(src, position);
            // text inserted at or before the caret pushes it on
            int p = position < 0 ? 0 : position > before ? before : position;
            edited(p <= caret ? caret + textComponent.size() - before : caret);
        }
    }

    public void insert(char[] data, int offset, int length, int position) {
        synchronized (Display.calloutLock) {
            int before = textComponent.size();
            textComponent.insert(data, offset, length, position);
            int p = position < 0 ? 0 : position > before ? before : position;
            edited(p <= caret ? caret + textComponent.size() - before : caret);
        }
    }

    public void delete(int offset, int length) {
        synchronized (Display.calloutLock) {
            textComponent.delete(offset, length);
            edited(caret <= offset ? caret : caret < offset + length ? offset : caret - length);
        }
    }

    public int getMaxSize() {
        return textComponent.getMaxSize();
    }

    public int setMaxSize(int maxSize) {
        synchronized (Display.calloutLock) {
            int kept = textComponent.setMaxSize(maxSize);
            edited(caret);
            return kept;
        }
    }

    public int size() {
        synchronized (Display.calloutLock) {
            return textComponent.size();
        }
    }

    public int getCaretPosition() {
        synchronized (Display.calloutLock) {
            return Math.min(caret, textComponent.size());
        }
    }

    public void setConstraints(int constraints) {
        synchronized (Display.calloutLock) {
            textComponent.setConstraints(constraints);
            edited(caret);
        }
    }

    public int getConstraints() {
        return textComponent.getConstraints();
    }

    public void setInitialInputMode(String characterSubset) {
        textComponent.setInitialInputMode(characterSubset);
    }

    /** The application changed the text: no key's letters are pending any more. */
    private void edited(int newCaret) {
        int n = textComponent.size();
        caret = newCaret < 0 ? 0 : newCaret > n ? n : newCaret;
        tapKey = 0;
        repaintItem();
    }

    // ---- in a form ---------------------------------------------------------------

    private static final int PAD = 3;
    /** The width a field asks for: the form cuts it to its own. */
    private static final int WIDE = 1000;
    private static final int MIN_WIDTH = 40;
    private static final int FRAME_FOCUSED = 0x000000;
    private static final int FRAME = 0x808080;
    private static final int READ_ONLY_FILL = 0xE8E8E8;

    /** Each key's characters for the constraints that take letters, one press per step. */
    private static final String[] LETTERS = {
        " 0", ".,@-_/:?!1", "abc2", "def3", "ghi4", "jkl5", "mno6", "pqrs7", "tuv8", "wxyz9",
    };

    int minContentWidth() {
        return MIN_WIDTH;
    }

    int minContentHeight() {
        return Font.getDefaultFont().getHeight() + 2 * PAD;
    }

    int prefContentWidth(int height) {
        return WIDE;
    }

    int prefContentHeight(int width) {
        return minContentHeight();
    }

    boolean focusable() {
        return true;
    }

    boolean outlinedWhenFocused() {
        return false;
    }

    /** What the field shows: one '*' per character of a password. */
    private String visibleText() {
        String t = textComponent.getString();
        if ((textComponent.getConstraints() & PASSWORD) == 0) {
            return t.replace('\n', ' ');
        }
        char[] stars = new char[t.length()];
        for (int i = 0; i < stars.length; i++) {
            stars[i] = '*';
        }
        return new String(stars);
    }

    private boolean editable() {
        return (textComponent.getConstraints() & UNEDITABLE) == 0;
    }

    void paintContent(Graphics g, int w, int h, boolean focused) {
        boolean editable = editable();
        g.setColor(editable ? Form.BACKGROUND : READ_ONLY_FILL);
        g.fillRect(0, 0, w, h);
        g.setColor(focused ? FRAME_FOCUSED : FRAME);
        g.drawRect(0, 0, w - 1, h - 1);
        if (focused) {
            g.drawRect(1, 1, w - 3, h - 3);
        }
        String s = visibleText();
        Font f = Font.getDefaultFont();
        int room = w - 2 * PAD;
        int at = Math.min(caret, s.length());
        // the text slides left so that the caret stays inside the frame
        int shift = Math.max(f.substringWidth(s, 0, at) - room + 2, 0);
        g.clipRect(PAD, 1, room, h - 2);
        g.setFont(f);
        g.setColor(Form.FOREGROUND);
        g.drawString(s, PAD - shift, PAD, Graphics.TOP | Graphics.LEFT);
        if (focused && editable) {
            int cx = PAD - shift + f.substringWidth(s, 0, at);
            if (tapKey != 0 && at > 0) {
                // the letter still open to another press of its key is underlined
                int lw = f.charWidth(s.charAt(at - 1));
                g.drawLine(cx - lw, PAD + f.getHeight() - 1, cx - 1, PAD + f.getHeight() - 1);
            }
            g.setColor(Form.HIGHLIGHT);
            g.drawLine(cx, PAD, cx, PAD + f.getHeight() - 1);
        }
        g.setFont(null);
    }

    boolean keyEvent(int kind, int keyCode, int action) {
        if (kind == KivComponent.KEY_PRESSED && action == Canvas.FIRE) {
            if (fireDefault()) {
                return true;
            }
            if (editable()) {
                startHostEditing();
                return true;
            }
            return false;
        }
        if (kind == KivComponent.KEY_RELEASED) {
            return typingKey(keyCode) || (action == Canvas.LEFT || action == Canvas.RIGHT) && caretCanMove(action);
        }
        if (typingKey(keyCode)) {
            if (editable()) {
                synchronized (Display.calloutLock) {
                    type(keyCode, kind == KivComponent.KEY_PRESSED);
                }
            }
            return true;
        }
        if (action == Canvas.LEFT || action == Canvas.RIGHT) {
            if (action == Canvas.RIGHT && tapKey != 0) {
                // right takes the letter as it is, so that the same key types the next one
                tapKey = 0;
                repaintItem();
                return true;
            }
            if (!caretCanMove(action)) {
                return false;
            }
            caret += action == Canvas.LEFT ? -1 : 1;
            tapKey = 0;
            repaintItem();
            return true;
        }
        tapKey = 0;
        return super.keyEvent(kind, keyCode, action);
    }

    void traverseOut() {
        tapKey = 0;
        resumeEditing = false;
        // the focus taken by the pen or the program: the editor must not keep the keys
        endHostEditing();
    }

    void pointerEvent(int kind, int x, int y) {
        if (kind == 1 && editable() && !hostEditing) {
            // the release of a tap
            startHostEditing();
        }
    }

    void hidden() {
        resumeEditing = false;
        endHostEditing();
    }

    // ---- the platform's editor -------------------------------------------------------

    boolean holdsKeys() {
        return hostEditing;
    }

    /** The editor lies over the field's frame, where the field showed its text. */
    private void startHostEditing() {
        int[] area = owner instanceof Form ? ((Form) owner).contentArea(this) : null;
        if (area == null || hostEditing) {
            return;
        }
        tapKey = 0;
        hostEditing = true;
        textBeforeEditing = textComponent.getString();
        peer.setFocusPolicy(KivComponent.FOCUS_POLICY_OCCUPY);
        peer.setLocation(area[0], area[1]);
        peer.setSize(area[2], area[3]);
        peer.show(KivComponent.getGraphics());
        peer.setState(KivComponent.ACTIVE);
    }

    /**
     * A window above the form (the command menu) opened or closed. The editor is a window
     * of the platform that would keep the keys and draw over it: editing ends with the
     * typed text taken, and starts again over the field when the window is gone.
     */
    void editorCovered(boolean covered) {
        if (covered) {
            if (hostEditing) {
                endHostEditing();
                resumeEditing = true;
            }
        } else if (resumeEditing) {
            resumeEditing = false;
            if (Display.isShowing(owner)) {
                startHostEditing();
            }
        }
    }

    /** A key while the editor holds the field: the editor's; editing may end on it. */
    void editorKey(int kind, int index) {
        peer.processKeyEvent(kind, index, '\0');
        if (peer.getState() != KivComponent.ACTIVE) {
            endHostEditing();
        }
    }

    /** Takes the text back from the editor and hides it; the listener hears of a change. */
    void endHostEditing() {
        if (!hostEditing) {
            return;
        }
        hostEditing = false;
        if (peer.getState() == KivComponent.ACTIVE) {
            // the editor hands its text to the component when it stops being active
            peer.setState(KivComponent.FOCUSED);
        }
        peer.hide();
        textComponent.editingEnded();
        caret = textComponent.size();
        repaintItem();
        if (!textBeforeEditing.equals(textComponent.getString())) {
            notifyStateChanged();
        }
    }

    /** Over the form's drawing, so that the editor stays on top. */
    void paintEditor() {
        if (!hostEditing) {
            return;
        }
        // the form may have scrolled or laid out again since the editor opened
        int[] area = ((Form) owner).contentArea(this);
        peer.setLocation(area[0], area[1]);
        peer.setSize(area[2], area[3]);
        peer.paint(KivComponent.getGraphics());
    }

    /** The editor left its active state on its own (a soft key, the focus taken away). */
    boolean guiEvent(KivGUIEvent e) {
        if (!hostEditing || e.getComponentHandle() != peer.handle()) {
            return false;
        }
        int type = e.getType();
        if ((type == AbstractKivGUIEvent.REPAINT_SCREEN || type == KivTextInput.TEXT_CHANGED)
                && peer.getState() != KivComponent.ACTIVE) {
            endHostEditing();
        }
        return true;
    }

    private static final int KEY_CLEAR = -9;

    private static boolean typingKey(int code) {
        return code >= Canvas.KEY_NUM0 && code <= Canvas.KEY_NUM9 || code == Canvas.KEY_STAR
                || code == Canvas.KEY_POUND || code == KEY_CLEAR;
    }

    private boolean caretCanMove(int action) {
        int n = textComponent.size();
        return action == Canvas.LEFT ? caret > 0 : caret < n;
    }

    /** One typed key; a repeat of CLEAR goes on deleting, of any other key does nothing. */
    private void type(int code, boolean press) {
        int n = textComponent.size();
        if (caret > n) {
            caret = n;
        }
        if (code == KEY_CLEAR) {
            tapKey = 0;
            if (caret > 0) {
                change(caret - 1, 1, null);
            }
            return;
        }
        if (!press) {
            return;
        }
        int kind = textComponent.getConstraints() & CONSTRAINT_MASK;
        if (kind == ANY || kind == EMAILADDR || kind == URL) {
            String letters = code == Canvas.KEY_STAR ? "*" : code == Canvas.KEY_POUND ? "#"
                    : LETTERS[code - Canvas.KEY_NUM0];
            if (code == tapKey && caret > 0 && letters.length() > 1) {
                // the same key again: the letter just typed becomes the next of the key's
                tapIndex = (tapIndex + 1) % letters.length();
                change(caret - 1, 1, letters.substring(tapIndex, tapIndex + 1));
                tapKey = code;
                return;
            }
            tapKey = 0;
            if (change(caret, 0, letters.substring(0, 1))) {
                tapKey = code;
                tapIndex = 0;
            }
            return;
        }
        tapKey = 0;
        char ch = (char) code;
        if (code == Canvas.KEY_STAR) {
            ch = kind == DECIMAL ? '.' : kind == PHONENUMBER ? '+' : '-';
        } else if (code == Canvas.KEY_POUND) {
            ch = kind == PHONENUMBER ? '#' : '-';
        }
        change(caret, 0, String.valueOf(ch));
    }

    /**
     * Replaces count characters at the offset by the text (null: none) when the
     * constraints and the maximum size allow what results; true when it did. The caret
     * ends after what was put in.
     */
    private boolean change(int offset, int count, String text) {
        String t = textComponent.getString();
        String result = t.substring(0, offset) + (text == null ? "" : text) + t.substring(offset + count);
        if (result.length() > textComponent.getMaxSize()) {
            return false;
        }
        try {
            textComponent.setString(result);
        } catch (IllegalArgumentException e) {
            return false;
        }
        caret = offset + (text == null ? 0 : text.length());
        repaintItem();
        notifyStateChanged();
        return true;
    }

    private static native boolean nativeInit();
}
