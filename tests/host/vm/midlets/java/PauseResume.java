import javax.microedition.lcdui.Canvas;
import javax.microedition.lcdui.Display;
import javax.microedition.lcdui.Graphics;
import javax.microedition.media.Manager;
import javax.microedition.media.Player;
import javax.microedition.media.control.ToneControl;
import javax.microedition.midlet.MIDlet;

/**
 * Paused and resumed by the host (the script's resume comes two seconds after the VM
 * was suspended): says each life-cycle call, whether a ticking thread stood still while
 * the MIDlet was paused (the VM suspended), whether a playing tone player went silent for
 * the pause (its media time held across the ticks' longest gap) and sounds again after
 * the resume, then ends. Only the system's own clocks are compared, never the time
 * something took: a slow machine makes the gap longer, not shorter.
 */
public class PauseResume extends MIDlet implements Runnable {
    // shorter than the script's suspension, far longer than a tick
    static final long STILL_MS = 1000;
    // how long the sound is given to go on after the resume, a deadline
    static final long GO_ON_MS = 5000;

    private int starts;
    private Player player;
    private volatile boolean paused;
    private long resumedAt;
    // the ticks: the last one's time and media time, how many so far, and the longest
    // gap between two with the media time that passed over it
    private long lastTick;
    private long lastTickMedia;
    private int ticks;
    private long longestGap;
    private long gapMedia;
    private boolean done;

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
            // the first tick counts from here: a pause before the thread ran still shows
            tick();
            new Thread(this).start();
            return;
        }
        resumedAt = player.getMediaTime();
        final int ticksAtResume = ticks();
        System.out.println("startApp " + starts + ", paused before: " + paused);
        paused = false;
        System.out.println("player still started: " + (player.getState() == Player.STARTED));
        // the rest waits on a thread of its own: the event thread goes on
        new Thread() {
            public void run() {
                // until the sound has gone on a while and the ticks closed their gap
                long end = System.currentTimeMillis() + GO_ON_MS;
                boolean on = false;
                while (!(on && ticks() > ticksAtResume + 1) && System.currentTimeMillis() < end) {
                    try {
                        Thread.sleep(20);
                    } catch (InterruptedException e) {
                    }
                    on = player.getMediaTime() - resumedAt >= 200000;
                }
                synchronized (PauseResume.this) {
                    System.out.println("sound held while paused: " + (gapMedia / 1000 < longestGap / 2));
                    System.out.println("sound goes on: " + on);
                    System.out.println("thread stood still while paused: " + (longestGap >= STILL_MS));
                    done = true;
                }
                player.close();
                notifyDestroyed();
            }
        }.start();
    }

    protected void pauseApp() {
        paused = true;
        System.out.println("pauseApp");
    }

    private synchronized int ticks() {
        return ticks;
    }

    private synchronized void tick() {
        if (done) {
            return;
        }
        long now = System.currentTimeMillis();
        long media = player.getMediaTime();
        if (ticks > 0 && now - lastTick > longestGap) {
            longestGap = now - lastTick;
            gapMedia = media - lastTickMedia;
        }
        lastTick = now;
        lastTickMedia = media;
        ticks++;
    }

    protected void destroyApp(boolean unconditional) {
    }

    // Ticks every 20 ms while the VM runs: a suspended VM shows as one long gap.
    public void run() {
        while (true) {
            try {
                Thread.sleep(20);
            } catch (InterruptedException e) {
                return;
            }
            tick();
        }
    }
}
