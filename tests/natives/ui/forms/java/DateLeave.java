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
import javax.microedition.lcdui.ItemStateListener;

/**
 * The ways a date editor ends without a save: "back" keeps the value and tells the
 * listener nothing; the program setting the date while the editor is open closes it and
 * the form comes back with its own soft keys. The program sets the date once the script
 * has set the property "dateleave.set" (the editor takes every key meanwhile) and ends on
 * Exit.
 */
public class DateLeave extends javax.microedition.midlet.MIDlet implements ItemStateListener, CommandListener {
    private static final TimeZone GMT = TimeZone.getTimeZone("GMT");
    private DateField day;

    protected void startApp() {
        Form form = new Form("Trip");
        day = new DateField("Day", DateField.DATE, GMT);
        day.setDate(at(2024, Calendar.MARCH, 1));
        form.append(day);
        form.addCommand(new Command("Exit", Command.EXIT, 1));
        form.setCommandListener(this);
        form.setItemStateListener(this);
        Display.getDisplay(this).setCurrent(form);
        new Thread() {
            public void run() {
                while (System.getProperty("dateleave.set") == null) {
                    try {
                        Thread.sleep(20);
                    } catch (InterruptedException e) {
                        return;
                    }
                }
                day.setDate(at(2025, Calendar.DECEMBER, 24));
                System.out.println("set by the program: " + show(day.getDate()));
            }
        }.start();
    }

    private static Date at(int year, int month, int dayOfMonth) {
        Calendar c = Calendar.getInstance(GMT);
        c.setTime(new Date(0));
        c.set(Calendar.YEAR, year);
        c.set(Calendar.MONTH, month);
        c.set(Calendar.DAY_OF_MONTH, dayOfMonth);
        return c.getTime();
    }

    private static String show(Date d) {
        Calendar c = Calendar.getInstance(GMT);
        c.setTime(d);
        return c.get(Calendar.YEAR) + "-" + (c.get(Calendar.MONTH) + 1) + "-" + c.get(Calendar.DAY_OF_MONTH);
    }

    public void itemStateChanged(Item item) {
        System.out.println("changed " + show(day.getDate()));
    }

    public void commandAction(Command c, Displayable d) {
        System.out.println("at the end " + show(day.getDate()));
        notifyDestroyed();
    }

    protected void pauseApp() {}

    protected void destroyApp(boolean unconditional) {}
}
