import javax.microedition.lcdui.Canvas;
import javax.microedition.lcdui.Display;
import javax.microedition.lcdui.Graphics;
import javax.microedition.midlet.MIDlet;

/**
 * A game built for another phone: its Level class fails its static initialiser on a
 * class the suite lacks. The canvas's key and hide callbacks use Level later; each use
 * throws NoClassDefFoundError there, and the game goes on.
 */
public class FailedLevel extends MIDlet {
    private Display display;

    static class Level {
        static int score;
        static gone.Missing[] sprites = new gone.Missing[2];

        static void start() {
        }

        static void step() {
        }
    }

    protected void startApp() {
        if (display != null) {
            System.out.println("startApp again");
            return;
        }
        try {
            Level.start();
            System.out.println("startApp: Level started");
        } catch (Throwable t) {
            System.out.println("startApp: " + t.getClass().getName());
        }
        display = Display.getDisplay(this);
        display.setCurrent(new Board());
    }

    protected void pauseApp() {
        System.out.println("pauseApp");
    }

    protected void destroyApp(boolean unconditional) {
        System.out.println("destroyApp " + unconditional);
    }

    static class Board extends Canvas {
        protected void paint(Graphics g) {
            g.setColor(0x204060);
            g.fillRect(0, 0, getWidth(), getHeight());
        }

        protected void keyPressed(int keyCode) {
            System.out.println("keyPressed " + keyCode);
            Level.step();
            System.out.println("keyPressed: Level stepped");
        }

        protected void keyReleased(int keyCode) {
            System.out.println("keyReleased " + keyCode);
        }

        protected void hideNotify() {
            System.out.println("hideNotify");
            Level.score++;
            System.out.println("hideNotify: score " + Level.score);
        }
    }
}
