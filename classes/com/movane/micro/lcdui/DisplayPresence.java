package com.movane.micro.lcdui;

/**
 * Whether the MIDlet has a display: a question for the user (the permission prompt) needs
 * one to be shown on. The display sets it when it is made.
 */
public final class DisplayPresence {
    private static volatile boolean created;
    private static Runnable hide;
    private static Runnable dialogStart;
    private static final Object HIDE = new Object();
    private static volatile boolean menuOpen;
    private static final Object MENU = new Object();

    private DisplayPresence() {
    }

    public static void created() {
        created = true;
    }

    public static boolean isCreated() {
        return created;
    }

    /** The display's command menu opened (true) or closed. */
    public static void menuShown(boolean open) {
        synchronized (MENU) {
            menuOpen = open;
        }
    }

    /** Held by a flush from its look at the menu to its end: the menu opens before or after it. */
    public static Object menuLock() {
        return MENU;
    }

    /**
     * Whether the command menu covers the screen: a game canvas's flushes keep off it
     * until it closes, as they keep off a system dialog.
     */
    public static boolean isMenuShown() {
        return menuOpen;
    }

    /** What the display does when a system dialog is about to take the screen. */
    public static void installDialogStart(Runnable r) {
        synchronized (HIDE) {
            dialogStart = r;
        }
    }

    /** A system dialog is about to take the screen, asked on the caller's thread. */
    public static void dialogStarting() {
        runHook(true);
    }

    /** How the display hides its current displayable at once (hideNotify included). */
    public static void installHide(Runnable r) {
        synchronized (HIDE) {
            hide = r;
        }
    }

    /**
     * Hides the current displayable now, on the caller's thread: a pause that the VM's
     * suspension follows leaves the display's own thread no time to do it.
     */
    public static void hideNow() {
        runHook(false);
    }

    /** Runs the display's hook outside the lock: it takes the display's own. */
    private static void runHook(boolean dialog) {
        Runnable r;
        synchronized (HIDE) {
            r = dialog ? dialogStart : hide;
        }
        if (r != null) {
            r.run();
        }
    }
}
