package com.movane.kiv;

/**
 * The editable text every text peer shares: the text with its maximum size, the
 * constraint word, the input flags, the caret, a title and the input-mode indicator.
 * The toolkit treats a range error as fatal, so callers check offsets and sizes first.
 */
public abstract class KivTextInput extends KivComponent {
    public static final int ANY;
    public static final int EMAILADDR;
    public static final int NUMERIC;
    public static final int PHONENUMBER;
    public static final int URL;
    public static final int DECIMAL;
    public static final int CAPS_UNDEFINE;
    public static final int CAPS_WORD;
    public static final int CAPS_SENTENCE;
    /** The event code of a text the user changed. */
    public static final int TEXT_CHANGED;

    static {
        ANY = nativeGetAny();
        EMAILADDR = nativeGetEmailaddr();
        NUMERIC = nativeGetNumeric();
        PHONENUMBER = nativeGetPhonenumber();
        URL = nativeGetUrl();
        DECIMAL = nativeGetDecimal();
        CAPS_UNDEFINE = nativeGetCapsUndefine();
        CAPS_WORD = nativeGetCapsWord();
        CAPS_SENTENCE = nativeGetCapsSentence();
        TEXT_CHANGED = nativeGetTextChanged();
    }

    /** null stores an empty text. */
    public native void setText(String text);

    /** A null text inserts nothing. */
    public native void insertText(String text, int position);

    public native void deleteText(int offset, int length);

    /** null while the input has never had a text. */
    public native String getText();

    public native int getTextLength();

    public native void setInputModeText(String text);

    /** null removes the title. */
    public native void setTitle(String title);

    public static native boolean verifyString(String text, int constraints);

    /**
     * The maximum the toolkit keeps, at most the platform's limit; -1 is unlimited.
     * Throws OutOfMemoryError when the text of the new size cannot be had.
     */
    public int setMaximumSize(int size) {
        int kept = setMaxSize(size);
        if (kept == -1 && size != -1) {
            throw new OutOfMemoryError();
        }
        return kept;
    }

    public native int setMaxSize(int size);

    public native int getMaxSize();

    public native int getCaretPosition();

    public native void setConstraints(int constraints);

    public native int getConstraints();

    public native void setPassword(boolean on);

    public native boolean isPassword();

    public native void setPredictive(boolean on);

    public native boolean isPredictive();

    public native void setSensitive(boolean on);

    public native boolean isSensitive();

    public native void setEditable(boolean on);

    public native boolean isEditable();

    /** CAPS_UNDEFINE, CAPS_WORD or CAPS_SENTENCE. */
    public native void setCapitalMode(int mode);

    public native int getCapitalMode();

    public native void setAllowedLineBreak(boolean on);

    public native boolean isAllowedLineBreak();

    private static native int nativeGetAny();

    private static native int nativeGetEmailaddr();

    private static native int nativeGetNumeric();

    private static native int nativeGetPhonenumber();

    private static native int nativeGetUrl();

    private static native int nativeGetDecimal();

    private static native int nativeGetCapsUndefine();

    private static native int nativeGetCapsWord();

    private static native int nativeGetCapsSentence();

    private static native int nativeGetTextChanged();
}
