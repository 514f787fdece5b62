import javax.microedition.lcdui.Canvas;
import javax.microedition.lcdui.Display;
import javax.microedition.lcdui.Graphics;
import javax.microedition.media.Manager;
import javax.microedition.media.Player;
import javax.microedition.media.control.ToneControl;
import javax.microedition.midlet.MIDlet;

/**
 * Paused and resumed by the host (the script's pause and resume, two seconds apart):
 * says each life-cycle call, whether a counting thread stood still while the MIDlet was
 * paused (the VM suspended), whether a playing tone player went silent for the pause
 * (its media time held) and sounds again after the resume, then ends.
 */
public class PauseResume extends MIDlet implements Runnable {
    // shorter than the script's pause, far longer than a tick or the pause's own work
    static final long STILL_MS = 1000;

    private int starts;
    private Player player;
    private volatile boolean paused;
    private volatile long longestGap;
    private long pausedAt;
    private long resumedAt;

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
                // twelve whole notes at 120 beats a minute: 24 s, longer than the run
                byte[] seq = new byte[4 + 24];
                seq[0] = ToneControl.VERSION;
                seq[1] = 1;
                seq[2] = ToneControl.TEMPO;
                seq[3] = 30;
                for (int i = 0; i < 12; i++) {
                    seq[4 + 2 * i] = (byte) (ToneControl.C4 + (i % 2) * 4);
                    seq[5 + 2 * i] = 64;
                }
                ((ToneControl) player.getControl("ToneControl")).setSequence(seq);
                player.start();
                System.out.println("player started: " + (player.getState() == Player.STARTED));
            } catch (Exception e) {
                System.out.println("player: " + e);
            }
            new Thread(this).start();
            return;
        }
        resumedAt = player.getMediaTime();
        System.out.println("startApp " + starts + ", paused before: " + paused);
        paused = false;
        System.out.println("player still started: " + (player.getState() == Player.STARTED));
        System.out.println("sound held while paused: " + (resumedAt - pausedAt < STILL_MS * 1000));
        // the rest waits on a thread of its own: the event thread goes on
        new Thread() {
            public void run() {
                try {
                    Thread.sleep(500);
                } catch (InterruptedException e) {
                }
                System.out.println("sound goes on: " + (player.getMediaTime() - resumedAt >= 200000));
                System.out.println("thread stood still while paused: " + (longestGap >= STILL_MS));
                player.close();
                notifyDestroyed();
            }
        }.start();
    }

    protected void pauseApp() {
        paused = true;
        pausedAt = player.getMediaTime();
        System.out.println("pauseApp");
    }

    protected void destroyApp(boolean unconditional) {
    }

    // Ticks every 20 ms while the VM runs: a suspended VM shows as one long gap.
    public void run() {
        long last = System.currentTimeMillis();
        while (true) {
            try {
                Thread.sleep(20);
            } catch (InterruptedException e) {
                return;
            }
            long now = System.currentTimeMillis();
            if (now - last > longestGap) {
                longestGap = now - last;
            }
            last = now;
        }
    }
}
