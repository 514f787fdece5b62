import javax.microedition.lcdui.Canvas;
import javax.microedition.lcdui.Display;
import javax.microedition.lcdui.Graphics;
import javax.microedition.media.Manager;
import javax.microedition.media.Player;
import javax.microedition.media.control.ToneControl;
import javax.microedition.midlet.MIDlet;

/**
 * Paused and resumed by the host (the script's pause and resume): says each life-cycle
 * call, and what became of a playing tone player and of a thread that counts while the
 * MIDlet runs, then ends after the resume.
 */
public class PauseResume extends MIDlet implements Runnable {
    private int starts;
    private Player player;
    private volatile boolean paused;
    private volatile int ticksWhilePaused;

    protected void startApp() {
        starts++;
        if (starts == 1) {
            System.out.println("startApp 1");
            Display.getDisplay(this).setCurrent(new Canvas() {
                protected void paint(Graphics g) {
                    g.setColor(paused ? 0xFF0000 : 0x00FF00);
                    g.fillRect(0, 0, getWidth(), getHeight());
                }
            });
            try {
                player = Manager.createPlayer(Manager.TONE_DEVICE_LOCATOR);
                player.realize();
                byte[] seq = {ToneControl.VERSION, 1, ToneControl.TEMPO, 30, ToneControl.C4, 64, ToneControl.C4 + 4,
                    64};
                ((ToneControl) player.getControl("ToneControl")).setSequence(seq);
                player.setLoopCount(-1);
                player.start();
                System.out.println("player started: " + (player.getState() == Player.STARTED));
            } catch (Exception e) {
                System.out.println("player: " + e);
            }
            new Thread(this).start();
            return;
        }
        System.out.println("startApp " + starts + ", paused before: " + paused);
        paused = false;
        System.out.println("player still started: " + (player != null && player.getState() == Player.STARTED));
        System.out.println("thread ticks while paused: " + ticksWhilePaused);
        player.close();
        notifyDestroyed();
    }

    protected void pauseApp() {
        paused = true;
        System.out.println("pauseApp");
    }

    protected void destroyApp(boolean unconditional) {
    }

    // a suspended VM runs no Java thread: this one must not count while the MIDlet is paused
    public void run() {
        while (true) {
            if (paused) {
                ticksWhilePaused++;
            }
            try {
                Thread.sleep(20);
            } catch (InterruptedException e) {
                return;
            }
        }
    }
}
