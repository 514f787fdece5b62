import javax.microedition.lcdui.Display;
import javax.microedition.lcdui.TextBox;
import javax.microedition.midlet.MIDlet;

/**
 * A text box the script types into: says when it is shown, and the text once the
 * script's last text (ending in "!") has come, and ends.
 */
public class TypedText extends MIDlet implements Runnable {
    // constraints 0: any text (TextField.ANY)
    private TextBox box;

    protected void startApp() {
        box = new TextBox("Name", "", 300, 0);
        Display.getDisplay(this).setCurrent(box);
        // a typist waits for the box
        System.out.println("shown");
        new Thread(this).start();
    }

    public void run() {
        long end = System.currentTimeMillis() + 20000;
        while (System.currentTimeMillis() < end) {
            // the text is read while it is typed: only the whole of it is told
            String now = box.getString();
            if (now.endsWith("!")) {
                System.out.println("text: [" + Shown.escape(now) + "] " + now.length());
                break;
            }
            try {
                Thread.sleep(50);
            } catch (InterruptedException e) {
                break;
            }
        }
        notifyDestroyed();
    }

    protected void pauseApp() {}

    protected void destroyApp(boolean unconditional) {}
}
