package com.movane.kiv;

/**
 * A date, a time or both, shown as one or two lines and edited by the platform's date
 * and time editor. Months run from 0; without a value the getters must not be asked.
 */
public class KivDateField extends KivComponent {
    public static final int TYPE;
    public static final int DATE;
    public static final int TIME;
    public static final int DATE_TIME;
    /** The event code of a value the user changed. */
    public static final int TIME_CHANGED;

    static {
        nativeInit();
        TYPE = nativeGetDateFieldNo();
        DATE = nativeGetDate();
        TIME = nativeGetTime();
        DATE_TIME = nativeGetDateTime();
        TIME_CHANGED = nativeGetTimeChanged();
    }

    public KivDateField(int number) {
        kivHandle = nativeCreate(number);
    }

    /** DATE, TIME or DATE_TIME. */
    public native void setInputMode(int mode);

    public native int getInputMode();

    /** Clears the value. */
    public native void invalidate();

    public native boolean isValid();

    /** The toolkit refuses, fatally, a minute that is not in the calendar. */
    public native void setTime(int year, byte month, byte day, byte hour, byte minute);

    public native int getYear();

    public native byte getMonth();

    public native byte getDay();

    public native byte getHour();

    public native byte getMinute();

    /** null removes the title. */
    public native void setTitle(String title);

    private static native boolean nativeInit();

    private static native int nativeCreate(int number);

    static native void nativeDelete(int handle);

    private static native int nativeGetDateFieldNo();

    private static native int nativeGetDate();

    private static native int nativeGetTime();

    private static native int nativeGetDateTime();

    private static native int nativeGetTimeChanged();
}
