import javax.microedition.lcdui.Display;
import javax.microedition.lcdui.Graphics;
import javax.microedition.lcdui.game.GameCanvas;
import javax.microedition.midlet.MIDlet;

/**
 * A game whose loop moves a ball a step each frame: it says its life-cycle calls and,
 * once its loop has drawn some frames after a second start, that the game goes on; it
 * then ends itself.
 */
public class FocusGame extends MIDlet implements Runnable {
    // frames after the second start that show the loop running again
    static final int FRAMES_ON = 10;

    private Board board;
    private int starts;
    private int framesSinceStart;
    private boolean over;

    protected void startApp() {
        int n;
        synchronized (this) {
            n = ++starts;
        }
        if (n == 1) {
            System.out.println("startApp");
            board = new Board();
            Display.getDisplay(this).setCurrent(board);
            new Thread(this).start();
            return;
        }
        System.out.println("startApp again");
        synchronized (this) {
            framesSinceStart = 0;
        }
    }

    protected void pauseApp() {
        System.out.println("pauseApp");
    }

    protected void destroyApp(boolean unconditional) {
        synchronized (this) {
            over = true;
        }
        System.out.println("destroyApp " + unconditional);
    }

    public void run() {
        int x = 0;
        while (true) {
            board.frame(x);
            x = (x + 3) % 200;
            boolean goesOn;
            synchronized (this) {
                if (over) {
                    return;
                }
                framesSinceStart++;
                goesOn = starts > 1 && framesSinceStart == FRAMES_ON;
                if (goesOn) {
                    over = true;
                }
            }
            if (goesOn) {
                System.out.println("the game goes on");
                notifyDestroyed();
                return;
            }
            try {
                Thread.sleep(20);
            } catch (InterruptedException e) {
                return;
            }
        }
    }

    static class Board extends GameCanvas {
        Board() {
            super(false);
        }

        void frame(int x) {
            Graphics g = getGraphics();
            g.setColor(0x204060);
            g.fillRect(0, 0, getWidth(), getHeight());
            g.setColor(0xFFD000);
            g.fillArc(20 + x, 100, 16, 16, 0, 360);
            flushGraphics();
        }
    }
}
