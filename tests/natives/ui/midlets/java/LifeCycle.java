import javax.microedition.lcdui.Canvas;
import javax.microedition.lcdui.Display;
import javax.microedition.lcdui.Graphics;
import javax.microedition.midlet.MIDlet;

/**
 * Logs the life-cycle calls and the canvas's show and hide notices. With the descriptor's
 * "Stuck-Destroy" set, destroyApp never returns.
 */
public class LifeCycle extends MIDlet {
    private Display display;

    protected void startApp() {
        System.out.println("startApp");
        if (display != null) {
            return;
        }
        display = Display.getDisplay(this);
        display.setCurrent(new Board());
    }

    protected void pauseApp() {
        System.out.println("pauseApp");
    }

    protected void destroyApp(boolean unconditional) {
        System.out.println("destroyApp " + unconditional);
        if ("yes".equals(getAppProperty("Stuck-Destroy"))) {
            Object never = new Object();
            synchronized (never) {
                for (;;) {
                    try {
                        never.wait();
                    } catch (InterruptedException e) {
                    }
                }
            }
        }
    }

    static class Board extends Canvas {
        protected void paint(Graphics g) {
            g.setColor(0x406020);
            g.fillRect(0, 0, getWidth(), getHeight());
        }

        protected void showNotify() {
            System.out.println("showNotify");
        }

        protected void hideNotify() {
            System.out.println("hideNotify");
        }
    }
}
