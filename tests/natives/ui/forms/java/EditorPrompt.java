import com.movane.security.SecurityManager;

import javax.microedition.lcdui.Command;
import javax.microedition.lcdui.CommandListener;
import javax.microedition.lcdui.Display;
import javax.microedition.lcdui.Displayable;
import javax.microedition.lcdui.Form;
import javax.microedition.lcdui.Item;
import javax.microedition.lcdui.ItemStateListener;
import javax.microedition.lcdui.TextBox;
import javax.microedition.lcdui.TextField;
import javax.microedition.midlet.MIDlet;

/**
 * A permission asked while text is typed: first into a form's text field, edited in
 * place, then into a text box. On each screen a thread of the MIDlet's own asks once
 * the text is "ab", and Send, in the command menu with Read, asks on the event thread;
 * every answer is printed with the text. Each command and each change the form's
 * ItemStateListener hears of prints the text; Next leaves the form for the box, Exit
 * ends.
 */
public class EditorPrompt extends MIDlet implements CommandListener, ItemStateListener {
    static final String PERMISSION = "com.movane.test.Protected";
    static final Command NEXT = new Command("Next", Command.EXIT, 1);
    static final Command EXIT = new Command("Exit", Command.EXIT, 1);
    static final Command READ = new Command("Read", Command.SCREEN, 1);
    static final Command SEND = new Command("Send", Command.SCREEN, 2);

    private Form form;
    private TextField field;
    private TextBox box;

    protected void startApp() {
        if (form != null) {
            return;
        }
        form = new Form("Note");
        field = new TextField("Text", "", 40, TextField.ANY);
        form.append(field);
        form.setItemStateListener(this);
        show(form, NEXT);
    }

    private void show(Displayable d, Command leave) {
        d.addCommand(leave);
        d.addCommand(READ);
        d.addCommand(SEND);
        d.setCommandListener(this);
        Display.getDisplay(this).setCurrent(d);
        new Thread() {
            public void run() {
                while (!text().equals("\"ab\"")) {
                    try {
                        Thread.sleep(20);
                    } catch (InterruptedException e) {
                    }
                }
                ask();
            }
        }.start();
    }

    private void ask() {
        String answer;
        try {
            SecurityManager.getInstance().checkPermission(PERMISSION, "editor");
            answer = "granted";
        } catch (SecurityException e) {
            answer = "refused";
        }
        System.out.println(answer + " " + text());
    }

    /** The text of the screen shown, quoted, a line break as \n. */
    private String text() {
        String t = box != null ? box.getString() : field.getString();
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
        if (c == SEND) {
            ask();
        } else if (c == NEXT) {
            box = new TextBox("Box", "", 40, TextField.ANY);
            show(box, EXIT);
        } else if (c == EXIT) {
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
