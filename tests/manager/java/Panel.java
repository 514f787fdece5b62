import javax.microedition.lcdui.Canvas;
import javax.microedition.lcdui.Display;
import javax.microedition.lcdui.Graphics;
import javax.microedition.midlet.MIDlet;

/**
 * Fills the screen with its colour, says when it starts and first paints, and ends itself when a key is
 * released.
 */
public class Panel extends MIDlet {
    private boolean painted;

    private final Canvas canvas = new Canvas() {
        protected void paint(Graphics g) {
            if (!painted) {
                painted = true;
                System.out.println("painted " + name());
            }
            g.setColor(color());
            g.fillRect(0, 0, getWidth(), getHeight());
            g.setColor(0xFFFFFF);
            g.fillRect(20, 20, 40, 40);
        }

        // on the release: the press and the release both reach it before it ends
        protected void keyReleased(int keyCode) {
            System.out.println("ended " + name());
            notifyDestroyed();
        }
    };

    protected int color() {
        return 0x3060C0;
    }

    protected String name() {
        return getAppProperty("MIDlet-Name") + " " + getClass().getName();
    }

    protected void startApp() {
        System.out.println("started " + name());
        Display.getDisplay(this).setCurrent(canvas);
    }

    protected void pauseApp() {
    }

    protected void destroyApp(boolean unconditional) {
    }
}
