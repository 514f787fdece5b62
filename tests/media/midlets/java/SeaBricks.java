import java.io.InputStream;
import java.util.Hashtable;
import javax.microedition.lcdui.Canvas;
import javax.microedition.lcdui.Display;
import javax.microedition.lcdui.Form;
import javax.microedition.lcdui.Graphics;
import javax.microedition.media.Manager;
import javax.microedition.media.Player;
import javax.microedition.midlet.MIDlet;

/**
 * A brick game shaped as real ones are: MIDI music from its JAR started at once, sound
 * effects in .amr files next to it, each loaded on its first use and replayed by stop,
 * rewind, start, and any failure shown on its own "FATAL ERROR" screen. The level plays
 * itself, frame by frame, so that what it reports is always the same.
 */
public class SeaBricks extends MIDlet implements Runnable {
    private static final int WIDTH = 120;
    private static final int HEIGHT = 160;
    private static final int BRICK = 20;
    private static final int PADDLE_Y = 150;
    private static final int FRAMES = 1000;

    private final Hashtable effects = new Hashtable();
    private final Hashtable played = new Hashtable();
    private Player music;
    private final boolean[] bricks = new boolean[WIDTH / BRICK];
    private int ballX = 50;
    private int ballY = 100;
    private int dx = 3;
    private int dy = -4;
    private int paddleX = 40;
    private int lost;
    private Board board;

    protected void startApp() {
        if (board == null) {
            board = new Board();
            Display.getDisplay(this).setCurrent(board);
            new Thread(this).start();
        }
    }

    private Player load(String name) throws Exception {
        InputStream in = getClass().getResourceAsStream(name);
        if (in == null) {
            throw new Exception("no resource " + name);
        }
        String type = name.endsWith(".mid") ? "audio/midi" : name.endsWith(".amr") ? "audio/amr" : "audio/x-wav";
        Player p = Manager.createPlayer(in, type);
        in.close();
        p.realize();
        p.prefetch();
        return p;
    }

    private void play(String name) throws Exception {
        Player p = (Player) effects.get(name);
        if (p == null) {
            p = load("/sfx/" + name + ".amr");
            effects.put(name, p);
        }
        if (p.getState() == Player.STARTED) {
            p.stop();
        }
        p.setMediaTime(0);
        p.start();
        Integer n = (Integer) played.get(name);
        played.put(name, new Integer(n == null ? 1 : n.intValue() + 1));
    }

    private int count(String name) {
        Integer n = (Integer) played.get(name);
        return n == null ? 0 : n.intValue();
    }

    public void run() {
        try {
            music = load("/music.mid");
            music.setLoopCount(-1);
            music.start();
            System.out.println("music " + music.getContentType() + " started");
            for (int i = 0; i < bricks.length; i++) {
                bricks[i] = true;
            }
            int frame = 0;
            int left = bricks.length;
            for (; frame < FRAMES && left > 0; frame++) {
                left -= step(frame);
                board.repaint();
                board.serviceRepaints();
                Thread.sleep(3);
            }
            System.out.println("level cleared: " + (left == 0) + ", " + bricks.length + " bricks, " + lost
                + " ball lost, " + frame + " frames");
            System.out.println("effects: bounce " + count("bounce") + ", brick " + count("brick") + ", lose "
                + count("lose"));
            System.out.println("music " + music.getState());
            music.close();
            for (java.util.Enumeration e = effects.elements(); e.hasMoreElements();) {
                ((Player) e.nextElement()).close();
            }
            System.out.println("closed");
        } catch (Throwable t) {
            Form error = new Form("FATAL ERROR");
            error.append(String.valueOf(t.getMessage()));
            Display.getDisplay(this).setCurrent(error);
            System.out.println("FATAL ERROR: " + t);
        }
        notifyDestroyed();
    }

    // One frame of the level: the ball moves and bounces; the paddle follows it, but the
    // first time it comes down the paddle is late. Answers the bricks broken.
    private int step(int frame) throws Exception {
        int broken = 0;
        ballX += dx;
        ballY += dy;
        if (ballX <= 0 || ballX >= WIDTH - 4) {
            dx = -dx;
            ballX = ballX <= 0 ? 0 : WIDTH - 4;
            play("bounce");
        }
        if (ballY <= BRICK / 2) {
            int column = (ballX + 2) / BRICK;
            dy = -dy;
            ballY = BRICK / 2;
            if (column < bricks.length && bricks[column]) {
                bricks[column] = false;
                broken++;
                play("brick");
            } else {
                play("bounce");
            }
        }
        if (lost > 0 || dy < 0 || ballY < PADDLE_Y - 40) {
            paddleX = ballX - 12;
        }
        if (ballY >= PADDLE_Y - 4 && dy > 0) {
            if (ballX + 4 >= paddleX && ballX <= paddleX + 24) {
                dy = -dy;
                dx = dx > 0 ? 1 + (frame + ballX) % 4 : -1 - (frame + ballX) % 4;
                play("bounce");
            } else if (ballY >= HEIGHT) {
                lost++;
                ballX = 50;
                ballY = 100;
                dy = -4;
                play("lose");
            }
        }
        return broken;
    }

    private final class Board extends Canvas {
        protected void paint(Graphics g) {
            g.setColor(0x003366);
            g.fillRect(0, 0, getWidth(), getHeight());
            g.setColor(0xFFCC00);
            for (int i = 0; i < bricks.length; i++) {
                if (bricks[i]) {
                    g.fillRect(i * BRICK + 1, 1, BRICK - 2, BRICK / 2 - 2);
                }
            }
            g.setColor(0xFFFFFF);
            g.fillRect(ballX, ballY, 4, 4);
            g.fillRect(paddleX, PADDLE_Y, 24, 3);
        }
    }

    protected void pauseApp() {
    }

    protected void destroyApp(boolean unconditional) {
    }
}
