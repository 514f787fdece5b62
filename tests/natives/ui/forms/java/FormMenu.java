import javax.microedition.lcdui.Command;
import javax.microedition.lcdui.CommandListener;
import javax.microedition.lcdui.Display;
import javax.microedition.lcdui.Displayable;
import javax.microedition.lcdui.Form;
import javax.microedition.lcdui.Item;
import javax.microedition.lcdui.ItemStateListener;
import javax.microedition.lcdui.TextField;
import javax.microedition.midlet.MIDlet;

/**
 * A form with one text field and three commands: Exit on soft key 1, Read and Write in
 * the command menu. Each command prints the field's text (a line break as \n), and so
 * does each change the ItemStateListener hears of; Exit ends.
 */
public class FormMenu extends MIDlet implements CommandListener, ItemStateListener {
    static final Command EXIT = new Command("Exit", Command.EXIT, 1);
    static final Command READ = new Command("Read", Command.SCREEN, 1);
    static final Command WRITE = new Command("Write", Command.SCREEN, 2);

    private Form form;
    private TextField field;

    protected void startApp() {
        if (form != null) {
            return;
        }
        form = new Form("Note");
        field = new TextField("Text", "", 40, TextField.ANY);
        form.append(field);
        form.addCommand(EXIT);
        form.addCommand(READ);
        form.addCommand(WRITE);
        form.setCommandListener(this);
        form.setItemStateListener(this);
        Display.getDisplay(this).setCurrent(form);
    }

    private String text() {
        String t = field.getString();
        StringBuffer b = new StringBuffer("\"");
        for (int i = 0; i < t.length(); i++) {
            char c = t.charAt(i);
            if (c == '\n') {
                b.append("\\n");
            } else {
                b.append(c);
            }
        }
        return b.append('"').toString();
    }

    public void commandAction(Command c, Displayable d) {
        System.out.println(c.getLabel() + " " + text());
        if (c == EXIT) {
            notifyDestroyed();
        }
    }

    public void itemStateChanged(Item item) {
        System.out.println("changed " + text());
    }

    protected void pauseApp() {
    }

    protected void destroyApp(boolean unconditional) {
    }
}
