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
                System.out.println("text: [" + escape(now) + "] " + now.length());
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

    private static String escape(String s) {
        StringBuffer out = new StringBuffer();
        for (int i = 0; i < s.length(); i++) {
            char c = s.charAt(i);
            if (c == '\n') {
                out.append("\\n");
            } else if (c == '\r') {
                out.append("\\r");
            } else if (c > 126) {
                out.append("\\u").append(Integer.toHexString(c));
            } else {
                out.append(c);
            }
        }
        return out.toString();
    }

    protected void pauseApp() {}

    protected void destroyApp(boolean unconditional) {}
}
