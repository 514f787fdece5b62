package javax.microedition.lcdui;

import com.movane.kiv.KivComponent;
import com.movane.kiv.KivDateField;
import com.movane.kiv.KivMIDP;
import java.util.Calendar;
import java.util.Date;
import java.util.TimeZone;

/**
 * A date, a time or both, in a form. The value is kept here as MIDP gives it (a Date in
 * the field's time zone) and handed on to the toolkit's date field, whose calendar rules
 * it must pass. The form shows it as a date line and a time line; select opens the
 * editor in place: left and right choose the part, up and down change it, select saves
 * (and tells the form's ItemStateListener), leaving the field forgets the edit.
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
            editing = false;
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
            editing = false;
            peer.setInputMode(mode);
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

    /** Whether the editor is open, the value being edited and the part that has the keys. */
    private boolean editing;
    private final int[] edit = new int[5];
    private int editPart;

    /** The parts the editor visits, in order: day, month, year, then hour and minute. */
    private int[] editOrder() {
        return mode == DATE ? new int[] {2, 1, 0} : mode == TIME ? new int[] {3, 4} : new int[] {2, 1, 0, 3, 4};
    }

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
        int[] p = editing ? edit : value != null ? parts(value) : null;
        if (mode != TIME) {
            if (p == null) {
                drawWords(g, f, new String[] {"<date>"}, null, -1, y);
            } else {
                drawWords(g, f, dateWords(p), new int[] {-1, 2, 1, 0}, editing ? editPart : -1, y);
            }
            y += lh;
        }
        if (mode != DATE) {
            if (p == null) {
                drawWords(g, f, new String[] {"<time>"}, null, -1, y);
            } else {
                drawWords(g, f, timeWords(p), new int[] {3, 4, -1}, editing ? editPart : -1, y);
            }
        }
        g.setFont(null);
    }

    /** Words with a space between them; the word of the part being edited is highlighted. */
    private static void drawWords(Graphics g, Font f, String[] words, int[] partOf, int part, int y) {
        int x = PAD;
        for (int i = 0; i < words.length; i++) {
            String s = words[i];
            int sw = f.stringWidth(s);
            boolean hot = partOf != null && partOf[i] == part && part >= 0;
            if (hot) {
                g.setColor(Form.HIGHLIGHT);
                g.fillRect(x - 1, y, sw + 2, f.getHeight());
            }
            g.setColor(hot ? Form.HIGHLIGHT_TEXT : Form.FOREGROUND);
            g.drawString(s, x, y, Graphics.TOP | Graphics.LEFT);
            // the colon after the hour binds it to the minute
            x += sw + (s.endsWith(":") ? 1 : GAP);
        }
    }

    boolean keyEvent(int kind, int keyCode, int action) {
        if (!editing) {
            if (kind == KivComponent.KEY_PRESSED && action == Canvas.FIRE) {
                if (fireDefault()) {
                    return true;
                }
                openEditor();
                return true;
            }
            return false;
        }
        boolean arrow = action == Canvas.UP || action == Canvas.DOWN || action == Canvas.LEFT
                || action == Canvas.RIGHT;
        if (!arrow && action != Canvas.FIRE) {
            return false;
        }
        if (kind == KivComponent.KEY_RELEASED) {
            return true;
        }
        if (action == Canvas.FIRE) {
            if (kind == KivComponent.KEY_PRESSED) {
                save();
            }
            return true;
        }
        int[] order = editOrder();
        if (action == Canvas.LEFT || action == Canvas.RIGHT) {
            int at = 0;
            while (order[at] != editPart) {
                at++;
            }
            at = (at + (action == Canvas.RIGHT ? 1 : order.length - 1)) % order.length;
            editPart = order[at];
        } else {
            step(editPart, action == Canvas.UP ? 1 : -1);
        }
        repaintItem();
        return true;
    }

    void traverseOut() {
        if (editing) {
            editing = false;
            repaintItem();
        }
    }

    /** The editor starts from the value, or from 1 January 1970, 00:00, without one. */
    private void openEditor() {
        int[] p = value != null ? parts(value) : new int[] {1970, Calendar.JANUARY, 1, 0, 0};
        System.arraycopy(p, 0, edit, 0, 5);
        editPart = editOrder()[0];
        editing = true;
        repaintItem();
    }

    /** One step up or down of a part; each part wraps inside its range, the year stays 1..9999. */
    private void step(int part, int by) {
        switch (part) {
        case 0:
            edit[0] = Math.max(1, Math.min(9999, edit[0] + by));
            break;
        case 1:
            edit[1] = (edit[1] + by + 12) % 12;
            break;
        case 2: {
            int n = daysIn(edit[0], edit[1]);
            edit[2] = (edit[2] - 1 + by + n) % n + 1;
            break;
        }
        case 3:
            edit[3] = (edit[3] + by + 24) % 24;
            break;
        default:
            edit[4] = (edit[4] + by + 60) % 60;
            break;
        }
        edit[2] = Math.min(edit[2], daysIn(edit[0], edit[1]));
    }

    private static int daysIn(int year, int month) {
        if (month == Calendar.FEBRUARY) {
            boolean leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
            return leap ? 29 : 28;
        }
        int m = month + 1;
        return 30 + (m - m / 8) % 2;
    }

    /** The edited value becomes the field's, and the form's listener hears of it. */
    private void save() {
        Calendar c = Calendar.getInstance(zone);
        c.setTime(new Date(0));
        c.set(Calendar.YEAR, edit[0]);
        c.set(Calendar.MONTH, edit[1]);
        c.set(Calendar.DAY_OF_MONTH, edit[2]);
        c.set(Calendar.HOUR_OF_DAY, edit[3]);
        c.set(Calendar.MINUTE, edit[4]);
        c.set(Calendar.SECOND, 0);
        c.set(Calendar.MILLISECOND, 0);
        editing = false;
        value = new Date(forMode(c.getTime().getTime(), mode));
        sync();
        repaintItem();
        notifyStateChanged();
    }
}
