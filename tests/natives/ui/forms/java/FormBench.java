import javax.microedition.lcdui.ChoiceGroup;
import javax.microedition.lcdui.Command;
import javax.microedition.lcdui.Display;
import javax.microedition.lcdui.Form;
import javax.microedition.lcdui.Gauge;
import javax.microedition.lcdui.Item;
import javax.microedition.lcdui.Spacer;
import javax.microedition.lcdui.StringItem;
import javax.microedition.midlet.MIDlet;

/**
 * A form of 100 items: the mean time to lay it out again, to move the focus one item,
 * and to paint a frame, on standard error; standard output says only what ran.
 */
public class FormBench extends MIDlet implements Runnable {
    private static final int ITEMS = 100;
    private static final int LAYOUTS = 200;
    private static final int MOVES = 400;
    private static final int FRAMES = 200;

    private Form form;
    private Display display;
    private Item[] focusable;
    private Gauge gauge;
    private int framesLeft;
    private long frameStart;

    protected void startApp() {
        if (form != null) {
            return;
        }
        display = Display.getDisplay(this);
        form = new Form("Bench");
        Command c = new Command("Go", Command.ITEM, 1);
        focusable = new Item[ITEMS];
        int nf = 0;
        for (int i = 0; i < ITEMS; i++) {
            Item it;
            switch (i % 5) {
            case 0:
                it = new StringItem("Label " + i, "Text of item " + i + " that is long enough to wrap once");
                break;
            case 1:
                StringItem b = new StringItem(null, "Button " + i, Item.BUTTON);
                b.setDefaultCommand(c);
                it = b;
                break;
            case 2:
                it = new Gauge("Gauge " + i, true, 10, i % 10);
                break;
            case 3:
                it = new ChoiceGroup("Choice " + i, ChoiceGroup.EXCLUSIVE, new String[] {"One", "Two"}, null);
                break;
            default:
                it = new Spacer(20, 4);
                break;
            }
            if (i % 5 == 1 || i % 5 == 2) {
                focusable[nf++] = it;
            }
            form.append(it);
        }
        Item[] f = new Item[nf];
        System.arraycopy(focusable, 0, f, 0, nf);
        focusable = f;
        gauge = (Gauge) form.get(2);
        display.setCurrent(form);
        new Thread(this).start();
    }

    public void run() {
        long deadline = System.currentTimeMillis() + 10000;
        while (!form.isShown()) {
            if (System.currentTimeMillis() > deadline) {
                System.out.println("the form never showed");
                notifyDestroyed();
                return;
            }
            sleep(10);
        }
        // a label change lays the whole form out again
        Item first = form.get(0);
        long t0 = System.currentTimeMillis();
        for (int i = 0; i < LAYOUTS; i++) {
            first.setLabel(i % 2 == 0 ? "Label 0" : "Label zero");
        }
        long layout = System.currentTimeMillis() - t0;
        t0 = System.currentTimeMillis();
        for (int i = 0; i < MOVES; i++) {
            display.setCurrentItem(focusable[i % 8]);
        }
        long moves = System.currentTimeMillis() - t0;
        System.err.println("form of " + ITEMS + " items: layout " + (layout * 1000 / LAYOUTS) + " us, focus move "
                + (moves * 1000 / MOVES) + " us");
        System.out.println("laid out " + LAYOUTS + " times, moved the focus " + MOVES + " times");
        framesLeft = FRAMES;
        frameStart = System.currentTimeMillis();
        display.callSerially(new Frame());
    }

    /** Each serial call runs after the frame asked before it was painted. */
    final class Frame implements Runnable {
        public void run() {
            if (framesLeft-- == 0) {
                long t = System.currentTimeMillis() - frameStart;
                System.err.println("form of " + ITEMS + " items: frame " + (t * 1000 / FRAMES) + " us");
                System.out.println("painted " + FRAMES + " frames");
                notifyDestroyed();
                return;
            }
            gauge.setValue(framesLeft % 10);
            display.callSerially(this);
        }
    }

    private static void sleep(int ms) {
        try {
            Thread.sleep(ms);
        } catch (InterruptedException e) {
            // the deadline decides
        }
    }

    protected void pauseApp() {
    }

    protected void destroyApp(boolean unconditional) {
    }
}
