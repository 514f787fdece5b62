import javax.microedition.lcdui.Display;
import javax.microedition.lcdui.Form;
import javax.microedition.lcdui.Item;
import javax.microedition.lcdui.ItemStateListener;
import javax.microedition.lcdui.TextField;
import javax.microedition.midlet.MIDlet;

/**
 * A form of two text fields the script types into through the platform's editor: the
 * listener says each change with the field's text and caret, and the MIDlet ends once
 * the age has been given.
 */
public class TypedField extends MIDlet implements ItemStateListener {
    private TextField name;
    private TextField age;

    protected void startApp() {
        Form form = new Form("Member");
        name = new TextField("Name", "", 40, TextField.ANY);
        age = new TextField("Age", "", 3, TextField.NUMERIC);
        form.append(name);
        form.append(age);
        form.setItemStateListener(this);
        Display.getDisplay(this).setCurrent(form);
        System.out.println("shown");
    }

    public void itemStateChanged(Item item) {
        TextField f = (TextField) item;
        System.out.println(f.getLabel() + ": [" + f.getString() + "] caret " + f.getCaretPosition());
        if (f == age) {
            notifyDestroyed();
        }
    }

    protected void pauseApp() {}

    protected void destroyApp(boolean unconditional) {}
}
