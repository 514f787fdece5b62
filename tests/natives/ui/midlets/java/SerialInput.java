import javax.microedition.lcdui.Canvas;
import javax.microedition.lcdui.Display;
import javax.microedition.lcdui.Graphics;
import javax.microedition.midlet.MIDlet;

/**
 * A game loop made of serial calls: each one sleeps, asks for a repaint and posts itself
 * again. Keys and the pen must still reach the canvas; each serial call must come after
 * the repaint asked before it. Ends after two keys and a tap.
 */
public class SerialInput extends MIDlet implements Runnable {
    private Display display;
    private Board board;
    private int calls;
    private int paintsAsked;
    private boolean inOrder = true;
    private int inputs;

    protected void startApp() {
        if (display != null) {
            return;
        }
        display = Display.getDisplay(this);
        board = new Board();
        display.setCurrent(board);
        display.callSerially(this);
    }

    public void run() {
        if (calls > 0 && board.paints < paintsAsked) {
            inOrder = false;
        }
        calls++;
        try {
            Thread.sleep(100);
        } catch (InterruptedException e) {
        }
        paintsAsked = board.paints + 1;
        board.repaint();
        display.callSerially(this);
    }

    void input(String what) {
        System.out.println(what);
        if (++inputs == 3) {
            System.out.println("serial calls ran between: " + (calls > 1));
            System.out.println("each after the repaint before it: " + inOrder);
            notifyDestroyed();
        }
    }

    protected void pauseApp() {
    }

    protected void destroyApp(boolean unconditional) {
    }

    class Board extends Canvas {
        int paints;

        protected void paint(Graphics g) {
            paints++;
            g.setColor(0x204060);
            g.fillRect(0, 0, getWidth(), getHeight());
        }

        protected void keyPressed(int keyCode) {
            input("keyPressed " + getKeyName(keyCode));
        }

        protected void pointerPressed(int x, int y) {
            input("pointerPressed " + x + " " + y);
        }
    }
}
