package com.movane.kiv;

/** The framed, scrolling text of a text box or a text field. */
public class KivTextBox extends KivTextInput {
    public static final int TYPE;

    static {
        nativeInit();
        TYPE = nativeGetTextBoxNo();
    }

    public KivTextBox(int number) {
        kivHandle = nativeCreate(number);
    }

    private static native boolean nativeInit();

    private static native int nativeCreate(int number);

    static native void nativeDelete(int handle);

    private static native int nativeGetTextBoxNo();
}
