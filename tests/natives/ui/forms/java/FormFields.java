import java.util.Calendar;
import java.util.Date;
import java.util.TimeZone;
import javax.microedition.lcdui.Command;
import javax.microedition.lcdui.CommandListener;
import javax.microedition.lcdui.DateField;
import javax.microedition.lcdui.Display;
import javax.microedition.lcdui.Displayable;
import javax.microedition.lcdui.Form;
import javax.microedition.lcdui.Item;
import javax.microedition.lcdui.ItemCommandListener;
import javax.microedition.lcdui.ItemStateListener;
import javax.microedition.lcdui.StringItem;
import javax.microedition.lcdui.TextField;
import javax.microedition.midlet.MIDlet;

/**
 * Text and date fields. startApp first runs the argument checks by table; then a login
 * form: a user name typed on the keypad, a PIN (shown masked), a button whose item
 * command prints what was typed, a meeting date edited to a given date and time in its
 * editor, and an alarm time at half past midnight. The listener prints every change.
 */
public class FormFields extends MIDlet implements ItemStateListener, ItemCommandListener, CommandListener {
    private static final TimeZone UTC = TimeZone.getTimeZone("GMT");
    private final Command logIn = new Command("Log in", Command.ITEM, 1);
    private final Command exit = new Command("Exit", Command.EXIT, 1);
    private TextField user;
    private TextField pin;
    private Form form;

    protected void startApp() {
        if (form != null) {
            return;
        }
        checks();
        user = new TextField("User", null, 16, TextField.ANY);
        pin = new TextField("PIN", "", 8, TextField.NUMERIC | TextField.PASSWORD);
        StringItem button = new StringItem(null, "Log in", Item.BUTTON);
        button.setDefaultCommand(logIn);
        button.setItemCommandListener(this);
        DateField meeting = new DateField("Meeting", DateField.DATE_TIME, UTC);
        meeting.setDate(new Date(at(2024, Calendar.FEBRUARY, 28, 11, 55)));
        DateField alarm = new DateField("Alarm", DateField.TIME, UTC);
        alarm.setDate(new Date(at(1970, Calendar.JANUARY, 1, 0, 30)));
        form = new Form("Login", new Item[] {user, pin, button, meeting, alarm});
        form.addCommand(exit);
        form.setCommandListener(this);
        form.setItemStateListener(this);
        Display.getDisplay(this).setCurrent(form);
    }

    protected void pauseApp() {
    }

    protected void destroyApp(boolean unconditional) {
    }

    public void itemStateChanged(Item item) {
        System.out.println("changed " + describe(item));
    }

    public void commandAction(Command c, Item item) {
        System.out.println(c.getLabel() + ": user \"" + user.getString() + "\" PIN \"" + pin.getString() + "\"");
    }

    public void commandAction(Command c, Displayable d) {
        if (c == exit) {
            for (int i = 0; i < form.size(); i++) {
                System.out.println("at the end " + describe(form.get(i)));
            }
            notifyDestroyed();
        }
    }

    private static String describe(Item item) {
        if (item instanceof TextField) {
            TextField t = (TextField) item;
            return t.getLabel() + " \"" + t.getString() + "\" caret " + t.getCaretPosition();
        }
        if (item instanceof DateField) {
            return item.getLabel() + " " + show(((DateField) item).getDate());
        }
        return "button " + ((StringItem) item).getText();
    }

    private static long at(int year, int month, int day, int hour, int minute) {
        Calendar c = Calendar.getInstance(UTC);
        c.setTime(new Date(0));
        c.set(Calendar.YEAR, year);
        c.set(Calendar.MONTH, month);
        c.set(Calendar.DAY_OF_MONTH, day);
        c.set(Calendar.HOUR_OF_DAY, hour);
        c.set(Calendar.MINUTE, minute);
        c.set(Calendar.SECOND, 0);
        c.set(Calendar.MILLISECOND, 0);
        return c.getTime().getTime();
    }

    private static String show(Date d) {
        if (d == null) {
            return "none";
        }
        Calendar c = Calendar.getInstance(UTC);
        c.setTime(d);
        return c.get(Calendar.YEAR) + "-" + (c.get(Calendar.MONTH) + 1) + "-" + c.get(Calendar.DAY_OF_MONTH) + " "
                + c.get(Calendar.HOUR_OF_DAY) + ":" + c.get(Calendar.MINUTE) + ":" + c.get(Calendar.SECOND) + "."
                + c.get(Calendar.MILLISECOND);
    }

    // ---- the argument checks -----------------------------------------------------

    /** One call and what it leaves; case numbers name the cases of the table below. */
    private static String run(int k) {
        TextField t = new TextField("t", "abc", 5, TextField.ANY);
        DateField d = new DateField("d", DateField.DATE_TIME, UTC);
        switch (k) {
        case 0: new TextField(null, "", 0, TextField.ANY); break;
        case 1: new TextField(null, "abcdef", 5, TextField.ANY); break;
        case 2: new TextField(null, "12a", 10, TextField.NUMERIC); break;
        case 3: new TextField(null, "", 10, 6); break;
        case 4: new TextField(null, "1.5", 10, TextField.DECIMAL | TextField.PASSWORD); break;
        case 5: return "\"" + new TextField(null, null, 10, TextField.ANY).getString() + "\"";
        case 6: t.setChars(new char[3], 2, 2); break;
        case 7: t.setChars(null, 0, 0); return "\"" + t.getString() + "\"";
        case 8: t.getChars(new char[2]); break;
        case 9: t.getChars(null); break;
        case 10: t.insert((String) null, 0); break;
        case 11: t.insert("xyz", 0); break;
        case 12: t.insert("!", 99); return "\"" + t.getString() + "\" caret " + t.getCaretPosition();
        case 13: t.insert("-", -4); return "\"" + t.getString() + "\" caret " + t.getCaretPosition();
        case 14: t.insert(new char[] {'x', 'y'}, 1, 2, 0); break;
        case 15: t.delete(2, 5); break;
        case 16: t.delete(-1, 1); break;
        case 17: t.delete(1, 1); return "\"" + t.getString() + "\" caret " + t.getCaretPosition();
        case 18: t.setMaxSize(0); break;
        case 19: return t.setMaxSize(2) + " \"" + t.getString() + "\"";
        case 20: t.setConstraints(TextField.NUMERIC); return "\"" + t.getString() + "\"";
        case 21: t.setConstraints(7); break;
        case 22: t.setString("abcdef"); break;
        case 23: new TextField(null, "1", 10, TextField.PHONENUMBER).setString("+44 (0)"); return "accepted";
        case 24: new TextField(null, "1", 10, TextField.PHONENUMBER).setString("44a"); break;
        case 25: new TextField(null, "1", 10, TextField.NUMERIC).insert("-", 1); break;
        case 26: t.notifyStateChanged(); break;
        case 27: new DateField(null, 0); break;
        case 28: new DateField(null, 4); break;
        case 29: d.setInputMode(-1); break;
        case 30: return show(d.getDate());
        case 31:
            d.setDate(new Date(at(2024, Calendar.FEBRUARY, 29, 23, 59) + 1234));
            d.setInputMode(DateField.DATE);
            return show(d.getDate());
        case 32:
            d.setDate(new Date(at(2024, Calendar.FEBRUARY, 29, 23, 59)));
            d.setInputMode(DateField.TIME);
            return show(d.getDate());
        case 33:
            // a day the toolkit's calendar does not have is still the field's value
            d.setDate(new Date(at(1582, Calendar.OCTOBER, 10, 12, 0)));
            return show(d.getDate());
        case 34: d.setDate(null); return show(d.getDate());
        case 35: return "" + new TextField(null, "abc", 9, TextField.ANY).getCaretPosition();
        case 36: {
            // east of Greenwich the local time of the last instant lies past it: midnight
            // of its own day, not a day 292 million years before the epoch
            DateField tokyo = new DateField("d", DateField.DATE, TimeZone.getTimeZone("Asia/Tokyo"));
            tokyo.setDate(new Date(Long.MAX_VALUE));
            return show(tokyo.getDate());
        }
        default: return null;
        }
        return "accepted";
    }

    private static final String[] CASES = {
        "TextField maxSize 0", "TextField text longer than maxSize", "TextField NUMERIC text 12a",
        "TextField constraint 6", "TextField DECIMAL|PASSWORD 1.5", "TextField null text",
        "setChars past the array", "setChars null", "getChars into a short array", "getChars null",
        "insert null", "insert past maxSize", "insert at 99", "insert at -4", "insert chars past the array",
        "delete past the end", "delete at -1", "delete 1 at 1", "setMaxSize 0", "setMaxSize 2",
        "setConstraints NUMERIC on letters", "setConstraints 7", "setString past maxSize",
        "PHONENUMBER +44 (0)", "PHONENUMBER 44a", "NUMERIC minus after a digit",
        "notifyStateChanged outside a form", "DateField mode 0", "DateField mode 4", "setInputMode -1",
        "a new DateField", "DATE keeps midnight", "TIME keeps 1 January 1970", "1582-10-10, a day the toolkit lacks",
        "setDate null", "caret of a new text", "DATE in Tokyo at the last instant a long holds",
    };

    private static void checks() {
        for (int k = 0; k < CASES.length; k++) {
            String result;
            try {
                result = run(k);
            } catch (Throwable e) {
                result = e.getClass().getName();
            }
            System.out.println(CASES[k] + ": " + result);
        }
    }
}
