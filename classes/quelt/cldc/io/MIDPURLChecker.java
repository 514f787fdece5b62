package quelt.cldc.io;

import com.movane.io.URLChecker;

/** The MIDP checker: no URL is restricted. */
public class MIDPURLChecker extends URLChecker {
    protected boolean isRestricted(String url) {
        return !nativeIsTrusted() && nativeIsRestricted(url);
    }

    private static native boolean nativeIsTrusted();

    private static native boolean nativeIsRestricted(String url);
}
