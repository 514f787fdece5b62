import javax.microedition.lcdui.Command;
import javax.microedition.lcdui.CommandListener;
import javax.microedition.lcdui.Display;
import javax.microedition.lcdui.Displayable;
import javax.microedition.lcdui.List;
import javax.microedition.midlet.MIDlet;

/**
 * An implicit list of strings to tune, its rows over the whole screen or under a
 * title (Tuner-Strip: none or title): says the selected index at every select,
 * and ends on its Done command.
 */
public class Tuner extends MIDlet implements CommandListener {
    private static final String[] STRINGS = {"E low", "A", "D", "G", "B", "E high"};
    private final Command done = new Command("Done", Command.SCREEN, 1);
    private List list;

    protected void startApp() {
        boolean strip = "title".equals(getAppProperty("Tuner-Strip"));
        list = new List(strip ? "Strings" : null, List.IMPLICIT, STRINGS, null);
        list.addCommand(done);
        list.setCommandListener(this);
        Display.getDisplay(this).setCurrent(list);
        System.out.println("shown");
    }

    public void commandAction(Command c, Displayable d) {
        if (c == List.SELECT_COMMAND) {
            System.out.println("select " + list.getSelectedIndex());
        } else if (c == done) {
            System.out.println("done at " + list.getSelectedIndex());
            notifyDestroyed();
        }
    }

    protected void pauseApp() {}

    protected void destroyApp(boolean unconditional) {}
}
