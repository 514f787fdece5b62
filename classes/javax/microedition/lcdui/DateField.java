package javax.microedition.lcdui;

import com.movane.kiv.AbstractKivGUIEvent;
import com.movane.kiv.KivComponent;
import com.movane.kiv.KivDateField;
import com.movane.kiv.KivGUIEvent;
import com.movane.kiv.KivMIDP;
import java.util.Calendar;
import java.util.Date;
import java.util.TimeZone;

/**
 * A date, a time or both, in a form. The value is kept here as MIDP gives it (a Date in
 * the field's time zone) and handed on to the toolkit's date field, whose calendar rules
 * it must pass. The form shows it as a date line and a time line (up and down choose
 * between them); select hands the chosen part to the platform's full-screen editor, a
 * calendar or a clock, which has every key until the user saves or goes back. A saved
 * value becomes the field's and the form's ItemStateListener hears of it.
 */
public class DateField extends Item {
    public static final int DATE = 1;
    public static final int TIME = 2;
    public static final int DATE_TIME = 3;

    private final TimeZone zone;
    private final KivDateField peer;
    private int mode;
    /** The value, or null while the field has none. */
    private Date value;

    public DateField(String label, int mode) {
        this(label, mode, null);
    }

    public DateField(String label, int mode, TimeZone timeZone) {
        super(label);
        checkMode(mode);
        this.mode = mode;
        zone = timeZone != null ? timeZone : TimeZone.getDefault();
        peer = new KivDateField(KivMIDP.DATE_FIELD);
        peer.setInputMode(mode);
    }

    /** The value as the mode keeps it: null when there is none. */
    public Date getDate() {
        synchronized (Display.calloutLock) {
            return value == null ? null : new Date(value.getTime());
        }
    }

    public void setDate(Date date) {
        synchronized (Display.calloutLock) {
            value = date == null ? null : new Date(forMode(date.getTime(), mode));
            closeEditor();
            sync();
            repaintItem();
        }
    }

    public int getInputMode() {
        return mode;
    }

    /** A part the new mode does not show is dropped from the value. */
    public void setInputMode(int mode) {
        checkMode(mode);
        synchronized (Display.calloutLock) {
            if (mode == this.mode) {
                return;
            }
            this.mode = mode;
            if (value != null) {
                value = new Date(forMode(value.getTime(), mode));
            }
            closeEditor();
            peer.setInputMode(mode);
            activePart = mode == TIME ? TIME : DATE;
            sync();
            changed();
        }
    }

    private static void checkMode(int mode) {
        if (mode != DATE && mode != TIME && mode != DATE_TIME) {
            throw new IllegalArgumentException("input mode " + mode);
        }
    }

    /** A date alone is at midnight; a time alone is on 1 January 1970. */
    private long forMode(long millis, int m) {
        Calendar c = Calendar.getInstance(zone);
        c.setTime(new Date(millis));
        if (m == DATE) {
            c.set(Calendar.HOUR_OF_DAY, 0);
            c.set(Calendar.MINUTE, 0);
            c.set(Calendar.SECOND, 0);
            c.set(Calendar.MILLISECOND, 0);
        } else if (m == TIME) {
            c.set(Calendar.YEAR, 1970);
            c.set(Calendar.MONTH, Calendar.JANUARY);
            c.set(Calendar.DAY_OF_MONTH, 1);
        }
        return c.getTime().getTime();
    }

    /**
     * The toolkit gets the value when its calendar has the day: the ten days that October
     * 1582 lost there have no place in it, and it ends the run on a day it does not have.
     */
    private void sync() {
        if (value == null) {
            peer.invalidate();
            return;
        }
        int[] p = parts(value);
        if (p[0] == 1582 && p[1] == Calendar.OCTOBER && p[2] >= 5 && p[2] <= 14) {
            peer.invalidate();
            return;
        }
        peer.setTime(p[0], (byte) p[1], (byte) p[2], (byte) p[3], (byte) p[4]);
    }

    /** Year, month (0..11), day, hour (0..23), minute of a moment in the field's zone. */
    private int[] parts(Date d) {
        Calendar c = Calendar.getInstance(zone);
        c.setTime(d);
        return new int[] {c.get(Calendar.YEAR), c.get(Calendar.MONTH), c.get(Calendar.DAY_OF_MONTH),
                c.get(Calendar.HOUR_OF_DAY), c.get(Calendar.MINUTE)};
    }

    // ---- text ----------------------------------------------------------------------

    private static final String[] MONTHS = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec",
    };
    private static final String[] WEEKDAYS = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

    private static String twoDigits(int v) {
        return v < 10 ? "0" + v : String.valueOf(v);
    }

    /** The hour on a 12-hour clock: noon and midnight are 12, never 00. */
    static int hourOf12(int hourOfDay) {
        int h = hourOfDay % 12;
        return h == 0 ? 12 : h;
    }

    /** The parts of the date line: weekday, day, month, year. */
    private String[] dateWords(int[] p) {
        Calendar c = Calendar.getInstance(zone);
        c.set(Calendar.YEAR, p[0]);
        c.set(Calendar.MONTH, p[1]);
        c.set(Calendar.DAY_OF_MONTH, p[2]);
        String day = WEEKDAYS[(c.get(Calendar.DAY_OF_WEEK) + 6) % 7];
        return new String[] {day + ",", twoDigits(p[2]), MONTHS[p[1]], String.valueOf(p[0])};
    }

    /** The parts of the time line: hour, minute, AM or PM. */
    private static String[] timeWords(int[] p) {
        return new String[] {twoDigits(hourOf12(p[3])) + ":", twoDigits(p[4]), p[3] < 12 ? "AM" : "PM"};
    }

    // ---- in a form ---------------------------------------------------------------

    private static final int PAD = 2;
    private static final int GAP = 4;

    /** The toolkit's keys the field hands on. */
    private static final int KEY_UP = 17;
    private static final int KEY_DOWN = 19;
    private static final int KEY_SELECT = 20;

    /** Whether the platform's editor is open (from select until it says editing ended). */
    private boolean editorOpen;
    /** The line select edits: DATE or TIME (the toolkit's active part). */
    private int activePart = DATE;

    private int lines() {
        return mode == DATE_TIME ? 2 : 1;
    }

    int minContentWidth() {
        return Font.getDefaultFont().stringWidth("Wed, 00 May 0000") / 2;
    }

    int minContentHeight() {
        return lines() * Font.getDefaultFont().getHeight() + 2 * PAD;
    }

    int prefContentWidth(int height) {
        return Font.getDefaultFont().stringWidth("Wed, 00 May 00000") + 2 * PAD;
    }

    int prefContentHeight(int width) {
        return minContentHeight();
    }

    boolean focusable() {
        return true;
    }

    void paintContent(Graphics g, int w, int h, boolean focused) {
        Font f = Font.getDefaultFont();
        g.setFont(f);
        int lh = f.getHeight();
        int y = PAD;
        int[] p = value != null ? parts(value) : null;
        if (mode != TIME) {
            markActive(g, focused && mode == DATE_TIME && activePart == DATE, w, y, lh);
            drawWords(g, f, p == null ? new String[] {"<date>"} : dateWords(p), y);
            y += lh;
        }
        if (mode != DATE) {
            markActive(g, focused && mode == DATE_TIME && activePart == TIME, w, y, lh);
            drawWords(g, f, p == null ? new String[] {"<time>"} : timeWords(p), y);
        }
        g.setFont(null);
    }

    /** The line select would edit, when there are two. */
    private static void markActive(Graphics g, boolean on, int w, int y, int lh) {
        if (on) {
            g.setColor(Form.HIGHLIGHT);
            g.fillRect(PAD - 1, y, w - 2 * PAD + 2, lh);
            g.setColor(Form.HIGHLIGHT_TEXT);
        } else {
            g.setColor(Form.FOREGROUND);
        }
    }

    /** Words with a space between them, in the colour set. */
    private static void drawWords(Graphics g, Font f, String[] words, int y) {
        int x = PAD;
        for (int i = 0; i < words.length; i++) {
            String s = words[i];
            g.drawString(s, x, y, Graphics.TOP | Graphics.LEFT);
            // the colon after the hour binds it to the minute
            x += f.stringWidth(s) + (s.endsWith(":") ? 1 : GAP);
        }
    }

    boolean keyEvent(int kind, int keyCode, int action) {
        if (kind == KivComponent.KEY_PRESSED && action == Canvas.FIRE) {
            if (fireDefault()) {
                return true;
            }
            openEditor();
            return true;
        }
        if (mode == DATE_TIME && kind != KivComponent.KEY_RELEASED
                && (action == Canvas.UP && activePart == TIME || action == Canvas.DOWN && activePart == DATE)) {
            // the toolkit moves its active part; the field shows it
            toPeer(action == Canvas.UP ? KEY_UP : KEY_DOWN);
            activePart = action == Canvas.UP ? DATE : TIME;
            repaintItem();
            return true;
        }
        return false;
    }

    void pointerEvent(int kind, int x, int y) {
        if (kind == 1 && !editorOpen) {
            // the release of a tap on a line edits that line
            if (mode == DATE_TIME) {
                int line = y < PAD + Font.getDefaultFont().getHeight() ? DATE : TIME;
                if (line != activePart) {
                    toPeer(line == DATE ? KEY_UP : KEY_DOWN);
                    activePart = line;
                }
            }
            openEditor();
        }
    }

    void hidden() {
        closeEditor();
    }

    /** A press of a toolkit key to the peer, made active first as the editor needs it. */
    private void toPeer(int key) {
        if (peer.getState() != KivComponent.ACTIVE) {
            peer.setState(KivComponent.ACTIVE);
        }
        peer.processKeyEvent(KivComponent.KEY_PRESSED, key, '\0');
    }

    private void openEditor() {
        if (editorOpen || !(owner instanceof Form)) {
            return;
        }
        editorOpen = true;
        // the toolkit opens the editor when the form answers its request
        toPeer(KEY_SELECT);
    }

    /** Leaving the field's state closes an open editor without saving. */
    private void closeEditor() {
        if (editorOpen) {
            editorOpen = false;
            peer.setState(KivComponent.ENABLED);
            if (owner instanceof Screen) {
                Display.editorClosed((Screen) owner);
            }
        }
    }

    boolean editorOpen() {
        return editorOpen;
    }

    /** Every key is the editor's while it is open, the soft keys included. */
    void editorKey(int kind, int index) {
        peer.processKeyEvent(kind, index, '\0');
        Display.editorDrew();
    }

    /** The editor draws the whole screen. */
    void paintEditor(int toolkitGraphics) {
        peer.paint(toolkitGraphics);
    }

    /**
     * The editor closed: a saved value is in the toolkit's field by then; when it differs
     * it becomes the field's and the listener hears of it.
     */
    boolean guiEvent(KivGUIEvent e) {
        if (e.getComponentHandle() != peer.handle()) {
            return false;
        }
        int type = e.getType();
        if (editorOpen && (type == AbstractKivGUIEvent.RELEASE_SCREEN || type == AbstractKivGUIEvent.REPAINT_SCREEN)) {
            editorOpen = false;
            Date saved = peer.isValid() ? fromPeer() : null;
            boolean changed = saved != null && (value == null || saved.getTime() != value.getTime());
            if (changed) {
                value = saved;
            }
            if (owner instanceof Screen) {
                Display.editorClosed((Screen) owner);
            }
            if (changed) {
                notifyStateChanged();
            }
        }
        return true;
    }

    /** The toolkit's value as a moment in the field's zone, kept as the mode keeps it. */
    private Date fromPeer() {
        Calendar c = Calendar.getInstance(zone);
        c.setTime(new Date(0));
        c.set(Calendar.YEAR, peer.getYear());
        c.set(Calendar.MONTH, peer.getMonth());
        c.set(Calendar.DAY_OF_MONTH, peer.getDay());
        c.set(Calendar.HOUR_OF_DAY, peer.getHour());
        c.set(Calendar.MINUTE, peer.getMinute());
        c.set(Calendar.SECOND, 0);
        c.set(Calendar.MILLISECOND, 0);
        return new Date(forMode(c.getTime().getTime(), mode));
    }
}
