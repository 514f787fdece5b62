package javax.microedition.lcdui;

import com.movane.kiv.KivComponent;
import com.movane.kiv.KivMIDP;
import com.movane.kiv.KivTicker;
import com.movane.kiv.KivTitle;

/**
 * The ticker and title lines a screen stacks above the one component that fills the rest
 * (a list box, a text box), laid out, shown, painted and hidden with it.
 */
final class ScreenStrip {
    private final Screen screen;
    private final KivComponent body;
    private KivTicker ticker;
    private KivTitle titleLine;
    private boolean shown;
    private boolean laying;

    ScreenStrip(Screen screen, KivComponent body) {
        this.screen = screen;
        this.body = body;
    }

    boolean isShown() {
        return shown;
    }

    void attachTicker(KivTicker t) {
        KivTicker old = ticker;
        ticker = t;
        if (old != null && old != t && shown) {
            old.hide();
        }
        if (shown && !laying) {
            Display.screenLayoutChanged(screen);
        }
    }

    void titleChanged(String title) {
        if (title == null) {
            if (titleLine != null && shown) {
                titleLine.hide();
            }
            titleLine = null;
        } else {
            if (titleLine == null) {
                titleLine = new KivTitle(KivMIDP.DISPLAYABLE_TITLE);
            }
            titleLine.setText(title);
        }
        Display.screenLayoutChanged(screen);
    }

    /** The ticker, then the title; the body takes the rest and is active. */
    void showOn(int graphics, int width, int height) {
        laying = true;
        try {
            screen.syncTicker();
        } finally {
            laying = false;
        }
        int top = place(ticker, 0, width, graphics);
        top = place(titleLine, top, width, graphics);
        body.setLocation(0, top);
        body.setSize(width, height - top);
        body.show(graphics);
        body.setState(KivComponent.ACTIVE);
        shown = true;
    }

    /** Shows c at its preferred height across the screen at y; the y below it. */
    static int place(KivComponent c, int y, int width, int graphics) {
        if (c == null) {
            return y;
        }
        int h = c.getPreferredHeight();
        c.setLocation(0, y);
        c.setSize(width, h);
        c.show(graphics);
        return y + h;
    }

    void hide() {
        if (ticker != null) {
            ticker.hide();
        }
        if (titleLine != null) {
            titleLine.hide();
        }
        body.hide();
        shown = false;
    }

    void paint(int graphics) {
        // each part starts on a fresh context: a paint leaves the clip narrowed
        int g = graphics;
        if (ticker != null) {
            ticker.paint(g);
            KivComponent.nativeUIGraphicsInit();
            g = KivComponent.getGraphics();
        }
        if (titleLine != null) {
            titleLine.paint(g);
            KivComponent.nativeUIGraphicsInit();
            g = KivComponent.getGraphics();
        }
        body.paint(g);
    }
}
