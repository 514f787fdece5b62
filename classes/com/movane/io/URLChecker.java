package com.movane.io;

import java.io.IOException;

/** The checker of URLs a suite may open, as the VM names it. */
public abstract class URLChecker {
    private static URLChecker checker;
    private static boolean looked;

    /** Throws SecurityException for a URL the running suite may not open. */
    public static void check(String url) throws IOException {
        URLChecker c = get();
        if (c != null && c.isRestricted(url)) {
            throw new SecurityException("restricted URL " + url);
        }
    }

    private static synchronized URLChecker get() {
        if (!looked) {
            looked = true;
            String name = nativeGetCheckerClassName();
            if (name != null) {
                try {
                    checker = (URLChecker) Class.forName(name).newInstance();
                } catch (Exception e) {
                    checker = null;
                }
            }
        }
        return checker;
    }

    protected abstract boolean isRestricted(String url);

    private static native String nativeGetCheckerClassName();
}
