import javax.microedition.lcdui.Canvas;
import javax.microedition.lcdui.Command;
import javax.microedition.lcdui.CommandListener;
import javax.microedition.lcdui.Display;
import javax.microedition.lcdui.Displayable;
import javax.microedition.lcdui.Form;
import javax.microedition.lcdui.Graphics;
import javax.microedition.lcdui.Item;
import javax.microedition.lcdui.ItemCommandListener;
import javax.microedition.lcdui.TextBox;
import javax.microedition.lcdui.TextField;
import javax.microedition.midlet.MIDlet;

/**
 * A note the script types into, in a TextBox or a TextField of a Form (Kept-Screen: box
 * or field), read when the user gives one command (Kept-Command: add reads it in the
 * command, next shows another screen and reads it at once and there, item is the
 * field's own command). Says the text it read and ends.
 */
public class KeptText extends MIDlet implements CommandListener, ItemCommandListener {
    private TextBox box;
    private TextField field;

    protected void startApp() {
        String screen = getAppProperty("Kept-Screen");
        String command = getAppProperty("Kept-Command");
        Command c = new Command("next".equals(command) ? "Next" : "Add", Command.SCREEN, 1);
        Displayable shown;
        if ("box".equals(screen)) {
            box = new TextBox("Note", "", 40, TextField.ANY);
            shown = box;
        } else {
            field = new TextField("Note", "", 40, TextField.ANY);
            Form form = new Form("Notes");
            form.append(field);
            shown = form;
        }
        if ("item".equals(command)) {
            field.setDefaultCommand(c);
            field.setItemCommandListener(this);
        } else {
            shown.addCommand(c);
            shown.setCommandListener(this);
        }
        Display.getDisplay(this).setCurrent(shown);
        System.out.println("shown");
    }

    private String text() {
        return box != null ? box.getString() : field.getString();
    }

    private void tell(String when) {
        String t = text();
        System.out.println(when + ": [" + Shown.escape(t) + "] " + t.length());
        notifyDestroyed();
    }

    public void commandAction(Command c, Displayable d) {
        if (c.getLabel().equals("Next")) {
            Display.getDisplay(this).setCurrent(new Canvas() {
                protected void paint(Graphics g) {}

                protected void showNotify() {
                    tell("on the next screen");
                }
            });
            String t = text();
            System.out.println("as the screen changes: [" + Shown.escape(t) + "] " + t.length());
        } else {
            tell(c.getLabel());
        }
    }

    public void commandAction(Command c, Item item) {
        tell("item " + c.getLabel());
    }

    protected void pauseApp() {}

    protected void destroyApp(boolean unconditional) {}
}
