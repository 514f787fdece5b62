import com.movane.security.SecurityManager;
import com.movane.security.UserPrompt;

import javax.microedition.lcdui.Alert;
import javax.microedition.lcdui.AlertType;
import javax.microedition.lcdui.Canvas;
import javax.microedition.lcdui.Display;
import javax.microedition.lcdui.Graphics;
import javax.microedition.lcdui.game.GameCanvas;
import javax.microedition.midlet.MIDlet;

/**
 * A protected call as a protected API makes it: 5 on the canvas asks on the event
 * thread, 8 asks from a thread of the MIDlet's own while another one repaints the canvas
 * without pause, 0 shows an alert and asks over it; every answer is printed with the
 * status that follows it. 7 asks the choice between two settings that may not hold
 * together. 4 shows a game canvas that a thread of its own flushes without pause; 5 on
 * it asks on the event thread. * ends.
 */
public class PermissionPrompt extends MIDlet {
    static final String PERMISSION = "com.movane.test.Protected";

    private Display display;
    private Board board;

    protected void startApp() {
        if (display != null) {
            return;
        }
        display = Display.getDisplay(this);
        board = new Board();
        display.setCurrent(board);
        System.out.println("status at start: " + checkPermission(PERMISSION));
    }

    protected void pauseApp() {
    }

    protected void destroyApp(boolean unconditional) {
    }

    void use(String where) {
        try {
            SecurityManager.getInstance().checkPermission(PERMISSION, where);
            System.out.println(where + ": granted");
        } catch (SecurityException e) {
            System.out.println(where + ": refused");
        }
        System.out.println("status: " + checkPermission(PERMISSION));
    }

    /** Paints the board as fast as it can, a square moving each time, until finished. */
    class Animator extends Thread {
        private volatile boolean running = true;

        public void run() {
            while (running) {
                board.step++;
                board.repaint();
                board.serviceRepaints();
                Thread.yield();
            }
        }

        /** Stops and leaves the board without the square. */
        void finish() {
            running = false;
            try {
                join();
            } catch (InterruptedException e) {
            }
            board.step = 0;
            board.repaint();
        }
    }

    class Board extends Canvas {
        volatile int step;

        protected void paint(Graphics g) {
            g.setColor(0x306030);
            g.fillRect(0, 0, getWidth(), getHeight());
            g.setColor(0xFFFFFF);
            g.drawString("board", 10, 10, Graphics.TOP | Graphics.LEFT);
            if (step > 0) {
                g.fillRect(step % (getWidth() - 20), 100 + step % 50, 20, 20);
            }
        }

        protected void keyPressed(int keyCode) {
            if (keyCode == KEY_NUM5) {
                use("event thread");
            } else if (keyCode == KEY_NUM8) {
                new Thread() {
                    public void run() {
                        Animator a = new Animator();
                        a.start();
                        use("own thread");
                        a.finish();
                    }
                }.start();
            } else if (keyCode == KEY_NUM7) {
                new Thread() {
                    public void run() {
                        System.out.println("exclusive: " + UserPrompt.chooseExclusive("Warning!",
                                "One of the following needs to be set to Session.", "Use Network",
                                "Auto Invocation"));
                    }
                }.start();
            } else if (keyCode == KEY_NUM0) {
                Alert a = new Alert("Note", "An alert under the prompt.", null, AlertType.INFO);
                a.setTimeout(Alert.FOREVER);
                display.setCurrent(a);
                new Thread() {
                    public void run() {
                        use("over the alert");
                    }
                }.start();
            } else if (keyCode == KEY_NUM4) {
                Game game = new Game();
                display.setCurrent(game);
                new Thread(game).start();
            } else if (keyCode == KEY_STAR) {
                notifyDestroyed();
            }
        }
    }

    class Game extends GameCanvas implements Runnable {
        private volatile boolean running = true;

        Game() {
            super(false);
        }

        public void run() {
            Graphics g = getGraphics();
            for (int step = 0; running; step++) {
                g.setColor(0x303060);
                g.fillRect(0, 0, getWidth(), getHeight());
                g.setColor(0xFFFFFF);
                g.fillRect(step % (getWidth() - 20), 100, 20, 20);
                flushGraphics();
                Thread.yield();
            }
        }

        protected void keyPressed(int keyCode) {
            if (keyCode == KEY_NUM5) {
                use("game");
            } else if (keyCode == KEY_STAR) {
                running = false;
                notifyDestroyed();
            }
        }
    }
}
