package com.movane.micro.lcdui;

/**
 * The soft-key bar at the foot of the screen, for a system screen that the display does
 * not show (the permission prompt): its height and a painting of it with given labels,
 * drawn as the display draws its own. The display installs it.
 */
public abstract class SoftKeyBar {
    private static SoftKeyBar installed;

    public static synchronized void install(SoftKeyBar bar) {
        if (installed == null) {
            installed = bar;
        }
    }

    private static synchronized SoftKeyBar installed() {
        return installed;
    }

    /** The bar's height below a screen in normal mode; 0 when the screen has no soft keys. */
    public static int height() {
        SoftKeyBar bar = installed();
        return bar != null ? bar.barHeight() : 0;
    }

    /**
     * Paints the bar with the labels of soft keys 1 (left) and 2 (right), null for none;
     * the caller draws on the screen (between its start and end of drawing).
     */
    public static void paint(String left, String right) {
        SoftKeyBar bar = installed();
        if (bar != null) {
            bar.paintBar(left, right);
        }
    }

    protected abstract int barHeight();

    protected abstract void paintBar(String left, String right);
}
