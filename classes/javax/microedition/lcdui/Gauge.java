package javax.microedition.lcdui;

import com.movane.kiv.KivGauge;
import com.movane.kiv.KivMIDP;

/**
 * A bar graph of a value. A non-interactive gauge may be the indicator of an alert; an
 * indefinite one shows activity instead of a value: idle, updating step by step, or
 * running on its own.
 */
public class Gauge extends Item {
    public static final int INDEFINITE = -1;
    public static final int CONTINUOUS_IDLE = 0;
    public static final int INCREMENTAL_IDLE = 1;
    public static final int CONTINUOUS_RUNNING = 2;
    public static final int INCREMENTAL_UPDATING = 3;

    private final boolean interactive;
    private int maxValue;
    private int value;
    private KivGauge peer;

    public Gauge(String label, boolean interactive, int maxValue, int initialValue) {
        super(label);
        this.interactive = interactive;
        checkMaximum(maxValue);
        this.maxValue = maxValue;
        this.value = checkValue(maxValue, initialValue);
    }

    public void setValue(int value) {
        int v = checkValue(maxValue, value);
        int old = this.value;
        this.value = v;
        if (v == INCREMENTAL_UPDATING && maxValue == INDEFINITE) {
            phase++;
        }
        repaintItem();
        if (peer == null) {
            return;
        }
        if (maxValue != INDEFINITE) {
            peer.setValue(v);
        } else if (v == INCREMENTAL_UPDATING) {
            // each update moves the bar one step
            peer.increment(KivGauge.INCREMENTAL);
        } else if (v != old) {
            peer.idle(v == CONTINUOUS_RUNNING || v == CONTINUOUS_IDLE ? KivGauge.CONTINUOUS : KivGauge.INCREMENTAL);
        }
    }

    public int getValue() {
        return value;
    }

    public void setMaxValue(int maxValue) {
        checkMaximum(maxValue);
        int old = this.maxValue;
        this.maxValue = maxValue;
        if (old == INDEFINITE && maxValue != INDEFINITE) {
            value = 0;
        } else if (old != INDEFINITE && maxValue == INDEFINITE) {
            value = CONTINUOUS_IDLE;
        } else if (maxValue != INDEFINITE && value > maxValue) {
            value = maxValue;
        }
        if (peer != null) {
            applyTo(peer);
        }
        repaintItem();
    }

    public int getMaxValue() {
        return maxValue;
    }

    public boolean isInteractive() {
        return interactive;
    }

    private void checkMaximum(int max) {
        if (max > 0 || (max == INDEFINITE && !interactive)) {
            return;
        }
        throw new IllegalArgumentException("maxValue: " + max);
    }

    /** An indefinite gauge takes one of its four states; a definite one is cut to 0..max. */
    private static int checkValue(int max, int v) {
        if (max == INDEFINITE) {
            if (v < CONTINUOUS_IDLE || v > INCREMENTAL_UPDATING) {
                throw new IllegalArgumentException("value: " + v);
            }
            return v;
        }
        return v < 0 ? 0 : v > max ? max : v;
    }

    /** The toolkit's gauge for a screen to show, made on first use. */
    KivGauge peer() {
        if (peer == null) {
            KivGauge g = new KivGauge(interactive ? KivMIDP.GAUGE_INTERACTIVE : KivMIDP.GAUGE_NON_INTERACTIVE);
            applyTo(g);
            peer = g;
        }
        return peer;
    }

    private void applyTo(KivGauge g) {
        if (maxValue == INDEFINITE) {
            g.setMode(KivGauge.INDEFINITE);
            g.idle(value == CONTINUOUS_IDLE || value == CONTINUOUS_RUNNING ? KivGauge.CONTINUOUS
                    : KivGauge.INCREMENTAL);
        } else {
            g.setMode(KivGauge.NORMAL);
            g.setMaxValue(maxValue);
            g.setValue(value);
        }
    }

    /** A running indefinite gauge moves one step at each tick of its screen. */
    boolean tick() {
        if (peer == null || maxValue != INDEFINITE || value != CONTINUOUS_RUNNING) {
            return false;
        }
        peer.increment(KivGauge.CONTINUOUS);
        return true;
    }

    // ---- in a form: drawn here, its value moved by left and right ------------------

    private static final int BAR_WIDTH = 100;
    private static final int MIN_BAR_WIDTH = 30;
    private static final int BAR_HEIGHT = 10;
    /** The steps an indefinite gauge has shown, for its moving stripes. */
    private int phase;

    int minContentWidth() {
        return MIN_BAR_WIDTH;
    }

    int minContentHeight() {
        return BAR_HEIGHT + (interactive ? 4 : 0);
    }

    int prefContentWidth(int height) {
        return BAR_WIDTH;
    }

    int prefContentHeight(int width) {
        return minContentHeight();
    }

    boolean focusable() {
        return interactive || super.focusable();
    }

    void paintContent(Graphics g, int w, int h, boolean focused) {
        int top = (h - BAR_HEIGHT) / 2;
        g.setColor(focused ? Form.HIGHLIGHT : Form.FOREGROUND);
        g.drawRect(0, top, w - 1, BAR_HEIGHT - 1);
        if (maxValue == INDEFINITE) {
            if (value == CONTINUOUS_IDLE || value == INCREMENTAL_IDLE) {
                return;
            }
            // stripes that move one step with each update or tick
            g.setColor(Form.HIGHLIGHT);
            for (int x = (phase % 4) * 2 - 8; x < w - 2; x += 8) {
                int x0 = Math.max(x, 0);
                int x1 = Math.min(x + 4, w - 2);
                if (x1 > x0) {
                    g.fillRect(1 + x0, top + 1, x1 - x0, BAR_HEIGHT - 2);
                }
            }
            return;
        }
        int fill = (int) ((long) (w - 2) * value / maxValue);
        g.setColor(Form.HIGHLIGHT);
        g.fillRect(1, top + 1, fill, BAR_HEIGHT - 2);
    }

    boolean keyEvent(int kind, int keyCode, int action) {
        if (interactive && kind != com.movane.kiv.KivComponent.KEY_RELEASED
                && (action == Canvas.LEFT || action == Canvas.RIGHT)) {
            int v = value + (action == Canvas.RIGHT ? 1 : -1);
            if (v >= 0 && v <= maxValue) {
                value = v;
                repaintItem();
                notifyStateChanged();
            }
            return true;
        }
        return super.keyEvent(kind, keyCode, action);
    }

    /** A running indefinite gauge in a form moves one step at each tick of the form. */
    boolean formTick() {
        if (maxValue != INDEFINITE || value != CONTINUOUS_RUNNING) {
            return false;
        }
        phase++;
        repaintItem();
        return true;
    }
}
