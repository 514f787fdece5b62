import javax.microedition.lcdui.ChoiceGroup;
import javax.microedition.lcdui.Command;
import javax.microedition.lcdui.CommandListener;
import javax.microedition.lcdui.Display;
import javax.microedition.lcdui.Displayable;
import javax.microedition.lcdui.Form;
import javax.microedition.lcdui.Gauge;
import javax.microedition.lcdui.Item;
import javax.microedition.lcdui.ItemCommandListener;
import javax.microedition.lcdui.ItemStateListener;
import javax.microedition.lcdui.StringItem;
import javax.microedition.lcdui.TextField;
import javax.microedition.midlet.MIDlet;

/**
 * A settings form taller than the screen, as suites build them: interactive gauges first,
 * between text fields and choice groups, and last; gauges with item commands; a status
 * line the listener rewrites at every change. The arrows and the pen must move past
 * every gauge, Left and Right change the focused gauge only. Exit on soft key 1.
 */
public class FormGauges extends MIDlet implements ItemStateListener, ItemCommandListener, CommandListener {
    private final Command mute = new Command("Mute", Command.ITEM, 1);
    private final Command press = new Command("Press", Command.ITEM, 1);
    private final StringItem status = new StringItem(null, "no change yet");

    protected void startApp() {
        Form form = new Form("Settings");
        Gauge volume = new Gauge("Volume", true, 10, 5);
        volume.setDefaultCommand(mute);
        volume.setItemCommandListener(this);
        form.append(volume);
        form.append(new TextField("Name", "Ann", 16, TextField.ANY));
        form.append(new Gauge("Speed", true, 10, 2));
        form.append(new ChoiceGroup("Mode", ChoiceGroup.EXCLUSIVE, new String[] {"Easy", "Hard"}, null));
        form.append(new Gauge("Bass", true, 10, 1));
        form.append(new ChoiceGroup("Extras", ChoiceGroup.MULTIPLE, new String[] {"Sound", "Vibrate"}, null));
        form.append(new Gauge("Treble", true, 10, 1));
        form.append(new TextField("Note", "", 16, TextField.ANY));
        StringItem button = new StringItem(null, "Save", Item.BUTTON);
        button.setDefaultCommand(press);
        button.setItemCommandListener(this);
        form.append(button);
        form.append(status);
        Gauge delay = new Gauge("Delay", true, 10, 0);
        delay.addCommand(mute);
        delay.setItemCommandListener(this);
        form.append(delay);
        form.setItemStateListener(this);
        form.addCommand(new Command("Exit", Command.EXIT, 1));
        form.setCommandListener(this);
        Display.getDisplay(this).setCurrent(form);
    }

    public void itemStateChanged(Item item) {
        String text;
        if (item instanceof Gauge) {
            text = item.getLabel() + " is " + ((Gauge) item).getValue();
        } else if (item instanceof ChoiceGroup) {
            ChoiceGroup c = (ChoiceGroup) item;
            text = item.getLabel() + " is";
            for (int i = 0; i < c.size(); i++) {
                if (c.isSelected(i)) {
                    text += " " + c.getString(i);
                }
            }
        } else {
            text = item.getLabel() + " is " + ((TextField) item).getString();
        }
        // a status line the listener rewrites, as settings screens do
        status.setText(text);
        System.out.println(text);
    }

    public void commandAction(Command c, Item item) {
        if (item instanceof Gauge) {
            ((Gauge) item).setValue(0);
            System.out.println(c.getLabel() + " on " + item.getLabel());
        } else {
            System.out.println(c.getLabel() + " on " + ((StringItem) item).getText());
        }
    }

    public void commandAction(Command c, Displayable d) {
        notifyDestroyed();
    }

    protected void pauseApp() {
    }

    protected void destroyApp(boolean unconditional) {
    }
}
