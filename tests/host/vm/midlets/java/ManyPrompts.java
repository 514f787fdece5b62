import com.movane.security.SecurityManager;

import javax.microedition.lcdui.Canvas;
import javax.microedition.lcdui.Display;
import javax.microedition.lcdui.Graphics;
import javax.microedition.midlet.MIDlet;

/**
 * Asks for a protected call as often as its descriptor's "Prompt-Count" says, from a thread
 * of its own over a canvas, and prints how the answers went. With "Prompt-Mode: early" it
 * asks once from startApp before it has shown anything.
 */
public class ManyPrompts extends MIDlet implements Runnable {
    static final String PERMISSION = "com.movane.test.Protected";

    private boolean started;

    protected void startApp() {
        if (started) {
            return;
        }
        started = true;
        if ("early".equals(getAppProperty("Prompt-Mode"))) {
            System.out.println("asked before any screen: " + (ask("startApp") ? "granted" : "refused"));
            notifyDestroyed();
            return;
        }
        Display.getDisplay(this).setCurrent(new Canvas() {
            protected void paint(Graphics g) {
                g.setColor(0xFFFFFF);
                g.fillRect(0, 0, getWidth(), getHeight());
            }
        });
        new Thread(this).start();
    }

    static boolean ask(String where) {
        try {
            SecurityManager.getInstance().checkPermission(PERMISSION, where);
            return true;
        } catch (SecurityException e) {
            return false;
        }
    }

    public void run() {
        int n = Integer.parseInt(getAppProperty("Prompt-Count"));
        int granted = 0;
        for (int i = 0; i < n; i++) {
            if (ask("use " + i)) {
                granted++;
            }
        }
        System.out.println("asked " + n + " times, granted " + granted);
        notifyDestroyed();
    }

    protected void pauseApp() {
    }

    protected void destroyApp(boolean unconditional) {
    }
}
