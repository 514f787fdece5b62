package javax.microedition.lcdui;

import com.movane.kiv.KivTextBox;
import com.movane.kiv.KivTextInput;

/**
 * The text of a TextBox or a TextField and the rules it keeps: the constraint and its
 * modifiers, the maximum size (as the toolkit clamped it, which every check uses), and
 * the contents each constraint allows. Every argument is checked here before the
 * toolkit is told anything, so that a refused call changes nothing.
 *
 * The toolkit holds the text, since the platform's editor changes it there; what the
 * editor leaves is put back into MIDP's form (a line break is one LF) when editing ends.
 * What the application stores is kept as it is given.
 */
final class TextComponent {
    // TextField's constants, here as well so that this class needs no TextField
    static final int ANY = 0;
    static final int EMAILADDR = 1;
    static final int NUMERIC = 2;
    static final int PHONENUMBER = 3;
    static final int URL = 4;
    static final int DECIMAL = 5;
    static final int PASSWORD = 0x10000;
    static final int UNEDITABLE = 0x20000;
    static final int SENSITIVE = 0x40000;
    static final int NON_PREDICTIVE = 0x80000;
    static final int INITIAL_CAPS_WORD = 0x100000;
    static final int INITIAL_CAPS_SENTENCE = 0x200000;
    static final int CONSTRAINT_MASK = 0xFFFF;

    private static final String PHONE_CHARS = "0123456789+*#()- ";

    static {
        nativeInit();
    }

    /** A native check by index (0: none); no component names one. */
    int extraChkFunc;
    final KivTextBox kivTextBox;
    private int maxSize;
    private int constraints;
    private String initialInputMode;

    /**
     * The text, its requested maximum and constraints checked as the constructors of
     * TextBox and TextField check them. The text must also fit the maximum the toolkit
     * grants: a text longer than that is refused rather than cut.
     */
    TextComponent(KivTextBox peer, String text, int maxSize, int constraints) {
        if (text == null) {
            text = "";
        }
        kivTextBox = peer;
        checkNew(text, maxSize, constraints);
        checkContents(text, constraints);
        this.maxSize = peer.setMaximumSize(maxSize);
        if (text.length() > this.maxSize) {
            throw new IllegalArgumentException("the text is longer than the maximum size " + this.maxSize);
        }
        applyConstraints(constraints);
        peer.setText(text);
    }

    // ---- what TextBox and TextField pass on ------------------------------------------

    String getString() {
        String t = kivTextBox.getText();
        return t == null ? "" : t;
    }

    int size() {
        return getString().length();
    }

    int getMaxSize() {
        return maxSize;
    }

    int getConstraints() {
        return constraints;
    }

    int getCaretPosition() {
        return kivTextBox.getCaretPosition();
    }

    String getInitialInputMode() {
        return initialInputMode;
    }

    void setString(String text) {
        if (text == null) {
            text = "";
        }
        checkFits(text.length());
        checkContents(text, constraints);
        kivTextBox.setText(text);
    }

    /** null data empties the text. */
    void setChars(char[] data, int offset, int length) {
        if (data == null) {
            setString("");
            return;
        }
        checkRange(data.length, offset, length);
        setString(new String(data, offset, length));
    }

    int getChars(char[] data) {
        if (data == null) {
            throw new NullPointerException();
        }
        String t = getString();
        int n = t.length();
        if (data.length < n) {
            throw new ArrayIndexOutOfBoundsException("the array holds " + data.length + " of " + n + " characters");
        }
        t.getChars(0, n, data, 0);
        return n;
    }

    /** A position outside the text is taken as its nearest end. */
    void insert(String src, int position) {
        if (src == null) {
            throw new NullPointerException();
        }
        String t = getString();
        int n = t.length();
        checkFits(n + src.length());
        int p = position < 0 ? 0 : position > n ? n : position;
        checkContents(t.substring(0, p) + src + t.substring(p), constraints);
        kivTextBox.insertText(src, p);
    }

    void insert(char[] data, int offset, int length, int position) {
        if (data == null) {
            throw new NullPointerException();
        }
        checkRange(data.length, offset, length);
        insert(new String(data, offset, length), position);
    }

    void delete(int offset, int length) {
        String t = getString();
        int n = t.length();
        if (offset < 0 || length < 0 || offset > n || length > n - offset) {
            throw new StringIndexOutOfBoundsException("delete " + length + " at " + offset + " of " + n);
        }
        checkContents(t.substring(0, offset) + t.substring(offset + length), constraints);
        kivTextBox.deleteText(offset, length);
    }

    /** The maximum granted: the size asked for, or less where the platform's limit is lower. */
    int setMaxSize(int size) {
        checkMaxSize(size);
        // every prefix of a valid text is valid, so cutting cannot make the text illegal
        maxSize = kivTextBox.setMaximumSize(size);
        return maxSize;
    }

    /** Contents the new constraint does not allow are emptied, as MIDP says. */
    void setConstraints(int newConstraints) {
        checkConstraints(newConstraints);
        if (!valid(getString(), newConstraints)) {
            kivTextBox.setText("");
        }
        applyConstraints(newConstraints);
    }

    void setInitialInputMode(String characterSubset) {
        initialInputMode = characterSubset;
    }

    /** Puts what the editor left back into MIDP's form. */
    void editingEnded() {
        sync();
    }

    // ---- the rules -------------------------------------------------------------------

    /** The checks of a new text's arguments, made before its peer exists. */
    static void checkNew(String text, int maxSize, int constraints) {
        checkMaxSize(maxSize);
        checkConstraints(constraints);
        if (text != null) {
            if (text.length() > maxSize) {
                throw new IllegalArgumentException("the text is longer than the maximum size " + maxSize);
            }
            if (!valid(text, constraints)) {
                throw new IllegalArgumentException("the text is not allowed by the constraints");
            }
        }
    }

    static void checkMaxSize(int size) {
        if (size <= 0) {
            throw new IllegalArgumentException("maximum size " + size);
        }
    }

    static void checkConstraints(int c) {
        int kind = c & CONSTRAINT_MASK;
        if (kind < ANY || kind > DECIMAL) {
            throw new IllegalArgumentException("constraints " + c);
        }
    }

    /** Throws IllegalArgumentException when the text is not allowed under the constraints. */
    void checkContents(String text, int c) {
        if (!valid(text, c) || !nativeExtraCheck(c, text)) {
            throw new IllegalArgumentException("the text is not allowed by the constraints");
        }
    }

    /**
     * Whether the constraint allows the text. Every prefix of an allowed text is allowed
     * too (a lone "-" or "." is what typing a number starts with).
     */
    static boolean valid(String text, int c) {
        int n = text.length();
        switch (c & CONSTRAINT_MASK) {
        case NUMERIC:
            for (int i = 0; i < n; i++) {
                char ch = text.charAt(i);
                if (!(ch >= '0' && ch <= '9') && !(ch == '-' && i == 0)) {
                    return false;
                }
            }
            return true;
        case DECIMAL: {
            boolean point = false;
            for (int i = 0; i < n; i++) {
                char ch = text.charAt(i);
                if (ch == '.' && !point) {
                    point = true;
                } else if (!(ch >= '0' && ch <= '9') && !(ch == '-' && i == 0)) {
                    return false;
                }
            }
            return true;
        }
        case PHONENUMBER:
            for (int i = 0; i < n; i++) {
                if (PHONE_CHARS.indexOf(text.charAt(i)) < 0) {
                    return false;
                }
            }
            return true;
        default:
            // ANY, EMAILADDR and URL: no character is refused
            return true;
        }
    }

    private void checkFits(int length) {
        if (length > maxSize) {
            throw new IllegalArgumentException(length + " characters exceed the maximum size " + maxSize);
        }
    }

    static void checkRange(int arrayLength, int offset, int length) {
        if (offset < 0 || length < 0 || offset > arrayLength || length > arrayLength - offset) {
            throw new ArrayIndexOutOfBoundsException(length + " characters at " + offset + " of " + arrayLength);
        }
    }

    private void applyConstraints(int c) {
        constraints = c;
        KivTextBox p = kivTextBox;
        p.setConstraints(c);
        p.setPassword((c & PASSWORD) != 0);
        p.setEditable((c & UNEDITABLE) == 0);
        p.setSensitive((c & SENSITIVE) != 0);
        p.setPredictive((c & NON_PREDICTIVE) == 0);
        p.setCapitalMode((c & INITIAL_CAPS_SENTENCE) != 0 ? KivTextInput.CAPS_SENTENCE
                : (c & INITIAL_CAPS_WORD) != 0 ? KivTextInput.CAPS_WORD : KivTextInput.CAPS_UNDEFINE);
        // a line break belongs only in free text that is shown as it is
        p.setAllowedLineBreak((c & CONSTRAINT_MASK) == ANY && (c & PASSWORD) == 0);
    }

    /** The toolkit's text with every CR LF the editor may have stored made one LF again. */
    private void sync() {
        String t = kivTextBox.getText();
        if (t == null || t.indexOf('\r') < 0) {
            return;
        }
        StringBuffer b = new StringBuffer(t.length());
        int n = t.length();
        for (int i = 0; i < n; i++) {
            char ch = t.charAt(i);
            if (ch == '\r' && i + 1 < n && t.charAt(i + 1) == '\n') {
                continue;
            }
            b.append(ch);
        }
        if (b.length() != n) {
            kivTextBox.setText(b.toString());
        }
    }

    private static native boolean nativeInit();

    private native boolean nativeExtraCheck(int constraints, String text);
}
