import javax.microedition.lcdui.Command;
import javax.microedition.lcdui.CommandListener;
import javax.microedition.lcdui.Display;
import javax.microedition.lcdui.Displayable;
import javax.microedition.lcdui.TextBox;
import javax.microedition.midlet.MIDlet;

/**
 * A text box for each constraint, one after the other: Edit inserts, deletes and sets
 * characters as the constraint allows (and tries what it refuses), Next goes on to the
 * next box, and the last one's Next ends. Every edit prints the text that results, and
 * so does leaving a box: the note's CR LF is one LF by then, editing having ended.
 */
public class TextBoxes extends MIDlet implements CommandListener {
    static final Command NEXT = new Command("Next", Command.OK, 1);
    static final Command EDIT = new Command("Edit", Command.SCREEN, 1);

    // TextField's values, as MIDP gives them
    static final int ANY = 0, EMAILADDR = 1, NUMERIC = 2, PHONENUMBER = 3, URL = 4, DECIMAL = 5;
    static final int PASSWORD = 0x10000, UNEDITABLE = 0x20000, SENSITIVE = 0x40000, NON_PREDICTIVE = 0x80000;
    static final int INITIAL_CAPS_WORD = 0x100000, INITIAL_CAPS_SENTENCE = 0x200000;

    private Display display;
    private TextBox[] boxes;
    private int current;

    protected void startApp() {
        if (display != null) {
            return;
        }
        display = Display.getDisplay(this);
        StringBuffer rules = new StringBuffer();
        for (int i = 0; i < 30; i++) {
            rules.append("Rule ").append(i + 1).append(": keep the text whole.\n");
        }
        boxes = new TextBox[] {
            new TextBox("Note", "Dear Ann,\nsee you at five.", 200, ANY | INITIAL_CAPS_SENTENCE),
            new TextBox("E-mail", "ann@example.com", 64, EMAILADDR | NON_PREDICTIVE),
            new TextBox("Amount", "-1234", 8, NUMERIC),
            new TextBox("Phone", "+44 20 7946 0018", 20, PHONENUMBER),
            new TextBox("Address", "http://example.com/", 100, URL | INITIAL_CAPS_WORD),
            new TextBox("Price", "3.1415", 10, DECIMAL),
            new TextBox("PIN", "1234", 8, NUMERIC | PASSWORD | SENSITIVE),
            new TextBox("Rules", rules.toString(), 20000, ANY | UNEDITABLE),
        };
        for (int i = 0; i < boxes.length; i++) {
            boxes[i].addCommand(NEXT);
            boxes[i].addCommand(EDIT);
            boxes[i].setCommandListener(this);
            report(i, "made");
        }
        display.setCurrent(boxes[0]);
    }

    protected void pauseApp() {
    }

    protected void destroyApp(boolean unconditional) {
    }

    private void report(int i, String what) {
        TextBox b = boxes[i];
        String s = b.getString();
        String shown = s.length() > 40 ? s.substring(0, 40) + "..." : s;
        StringBuffer plain = new StringBuffer();
        for (int k = 0; k < shown.length(); k++) {
            char c = shown.charAt(k);
            plain.append(c == '\n' ? "\\n" : c == '\r' ? "\\r" : String.valueOf(c));
        }
        System.out.println(b.getTitle() + " " + what + ": \"" + plain + "\" size " + b.size() + " max " + b.getMaxSize()
                + " constraints 0x" + Integer.toHexString(b.getConstraints()));
    }

    /** Runs one edit; a refusal is printed, not thrown. */
    private void attempt(String name, Runnable edit) {
        try {
            edit.run();
        } catch (RuntimeException e) {
            System.out.println("  " + name + " refused: " + e.getClass().getName());
        }
    }

    private void edit(final TextBox b) {
        switch (current) {
        case 0:
            // a CR LF as an editor would leave it: one LF once editing has ended
            b.insert("\r\nBye!", b.size());
            b.delete(0, 5);
            b.insert("Hi ", 0);
            break;
        case 1:
            b.setChars("bob@example.org".toCharArray(), 0, 15);
            break;
        case 2:
            attempt("a letter", new Runnable() {
                public void run() {
                    b.insert("x", 0);
                }
            });
            b.insert("99", b.size());
            b.delete(0, 1);
            break;
        case 3:
            attempt("words", new Runnable() {
                public void run() {
                    b.setString("call me");
                }
            });
            b.delete(3, 3);
            break;
        case 4:
            b.insert("index.html", b.size());
            break;
        case 5:
            attempt("a second point", new Runnable() {
                public void run() {
                    b.insert(".", 1);
                }
            });
            b.delete(2, 2);
            break;
        case 6:
            b.setString("98765");
            break;
        default:
            attempt("past the maximum", new Runnable() {
                public void run() {
                    b.insert(new String(new char[b.getMaxSize()]), 0);
                }
            });
            b.delete(0, b.getString().indexOf('\n') + 1);
            break;
        }
        report(current, "edited");
    }

    public void commandAction(Command c, Displayable d) {
        if (c == EDIT) {
            edit((TextBox) d);
            return;
        }
        report(current, "left");
        current++;
        if (current == boxes.length) {
            notifyDestroyed();
            return;
        }
        display.setCurrent(boxes[current]);
    }
}
