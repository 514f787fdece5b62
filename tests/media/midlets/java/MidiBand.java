import java.io.ByteArrayInputStream;
import javax.microedition.media.Manager;
import javax.microedition.media.Player;
import javax.microedition.media.PlayerListener;
import javax.microedition.media.control.VolumeControl;
import javax.microedition.midlet.MIDlet;

/**
 * Music and effects as a game plays them: every MIDI file loaded at the start, then two
 * tunes at once on the same channel with different instruments. They click in turn, so
 * the mix holds the clicks of both; a held organ note, muted by its player's volume
 * control, sounds all the while and must not fill the gaps between them. "Band-Seconds"
 * in the descriptor first loops the music that long with effects and single tones over
 * it (for a look at the program's memory while a game plays).
 */
public class MidiBand extends MIDlet implements PlayerListener {
    private int ended;

    public synchronized void playerUpdate(Player player, String event, Object data) {
        if (event.equals(PlayerListener.END_OF_MEDIA)) {
            ended++;
            notifyAll();
        }
    }

    private synchronized boolean waitForEnds(int count) throws InterruptedException {
        long deadline = System.currentTimeMillis() + 20000;
        while (ended < count && System.currentTimeMillis() < deadline) {
            wait(deadline - System.currentTimeMillis());
        }
        return ended >= count;
    }

    // Division 96 at 500000 us a quarter (an eighth is 250 ms): program on channel 1, then
    // a rest of lead eighths and notes of length ticks, a quarter apart.
    static byte[] tune(int program, int key, int lead, int clicks, int length) {
        byte[] track = new byte[3 + clicks * 10 + 4];
        int at = 0;
        track[at++] = 0;
        track[at++] = (byte) 0xC0;
        track[at++] = (byte) program;
        int wait = lead * 48;
        for (int i = 0; i < clicks; i++) {
            // deltas up to 127 ticks fit one byte; longer leads take two
            if (wait > 127) {
                track[at++] = (byte) (0x80 | wait >> 7);
            }
            track[at++] = (byte) (wait & 0x7F);
            track[at++] = (byte) 0x90;
            track[at++] = (byte) key;
            track[at++] = 127;
            if (length > 127) {
                track[at++] = (byte) (0x80 | length >> 7);
            }
            track[at++] = (byte) (length & 0x7F);
            track[at++] = (byte) 0x80;
            track[at++] = (byte) key;
            track[at++] = 0;
            wait = length < 96 ? 96 - length : 0;
        }
        track[at++] = 0;
        track[at++] = (byte) 0xFF;
        track[at++] = 0x2F;
        track[at++] = 0;
        byte[] head = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0, (byte) at};
        byte[] file = new byte[head.length + at];
        System.arraycopy(head, 0, file, 0, head.length);
        System.arraycopy(track, 0, file, head.length, at);
        return file;
    }

    static Player load(byte[] midi) throws Exception {
        Player p = Manager.createPlayer(new ByteArrayInputStream(midi), "audio/midi");
        p.prefetch();
        return p;
    }

    protected void startApp() {
        try {
            String seconds = getAppProperty("Band-Seconds");
            long playFor = seconds == null ? 0 : Long.parseLong(seconds.trim()) * 1000;
            // an agogo and a high xylophone on the same channel, an eighth apart
            Player first = load(tune(113, 72, 0, 3, 24));
            Player second = load(tune(13, 96, 1, 3, 12));
            Player muted = load(tune(19, 60, 0, 1, 96 * 3));
            Player effects[] = new Player[5];
            for (int i = 0; i < effects.length; i++) {
                effects[i] = load(tune(9 + i * 16, 72 + i, 0, 1, 24));
            }
            Player music = load(tune(48, 48, 0, 4, 72));
            if (playFor > 0) {
                music.setLoopCount(-1);
                music.start();
                long end = System.currentTimeMillis() + playFor;
                for (int i = 0; System.currentTimeMillis() < end; i++) {
                    effects[i % effects.length].start();
                    Manager.playTone(84, 100, 60);
                    Thread.sleep(500);
                }
                music.stop();
                Thread.sleep(600);
            }
            ((VolumeControl) muted.getControl("VolumeControl")).setLevel(0);
            first.addPlayerListener(this);
            second.addPlayerListener(this);
            muted.start();
            first.start();
            second.start();
            System.out.println("both ended " + waitForEnds(2));
            muted.close();
            first.close();
            second.close();
            music.close();
            for (int i = 0; i < effects.length; i++) {
                effects[i].close();
            }
            // the last click dies away before the run ends
            Thread.sleep(600);
        } catch (Exception e) {
            System.out.println("failed: " + e);
        }
        notifyDestroyed();
    }

    protected void pauseApp() {
    }

    protected void destroyApp(boolean unconditional) {
    }
}
