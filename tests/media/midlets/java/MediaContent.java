import java.io.ByteArrayInputStream;
import javax.microedition.media.Manager;
import javax.microedition.media.MediaException;
import javax.microedition.media.Player;
import javax.microedition.media.PlayerListener;
import javax.microedition.media.control.ToneControl;
import javax.microedition.midlet.MIDlet;

/**
 * WAVE content the device refuses, and what a player says of its time: the duration of
 * a WAVE before and after prefetch, and the media time once the end was reached.
 */
public class MediaContent extends MIDlet implements PlayerListener {
    private int ends;

    public synchronized void playerUpdate(Player player, String event, Object data) {
        if (event.equals(PlayerListener.END_OF_MEDIA)) {
            ends++;
            notifyAll();
        }
    }

    private synchronized boolean waitForEnds(int count) throws InterruptedException {
        long deadline = System.currentTimeMillis() + 10000;
        while (ends < count && System.currentTimeMillis() < deadline) {
            wait(deadline - System.currentTimeMillis());
        }
        return ends >= count;
    }

    static void putLe(byte[] b, int at, int v, int bytes) {
        for (int i = 0; i < bytes; i++) {
            b[at + i] = (byte) (v >> (8 * i));
        }
    }

    // A WAVE file of the format and sample bytes given (every sample byte 0x40).
    static byte[] wave(int tag, int channels, int rate, int byteRate, int blockAlign, int bits, int samples) {
        byte[] b = new byte[44 + samples];
        String head = "RIFF....WAVEfmt ";
        for (int i = 0; i < 16; i++) {
            b[i] = (byte) head.charAt(i);
        }
        putLe(b, 4, 36 + samples, 4);
        putLe(b, 16, 16, 4);
        putLe(b, 20, tag, 2);
        putLe(b, 22, channels, 2);
        putLe(b, 24, rate, 4);
        putLe(b, 28, byteRate, 4);
        putLe(b, 32, blockAlign, 2);
        putLe(b, 34, bits, 2);
        b[36] = 'd';
        b[37] = 'a';
        b[38] = 't';
        b[39] = 'a';
        putLe(b, 40, samples, 4);
        for (int i = 0; i < samples; i++) {
            b[44 + i] = 0x40;
        }
        return b;
    }

    // Division 96 at 500000 us a quarter: C5 for 24 ticks (125 ms).
    static byte[] midi() {
        return new byte[] {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0, 12, 0,
            (byte) 0x90, 72, 100, 24, (byte) 0x80, 72, 0, 0, (byte) 0xFF, 0x2F, 0};
    }

    protected void startApp() {
        try {
            run();
        } catch (Throwable t) {
            System.out.println("failed: " + t);
        }
        notifyDestroyed();
    }

    void run() throws Exception {
        Object[][] refused = {
            {"no channels", wave(1, 0, 8000, 8000, 1, 8, 800)},
            {"rate 0", wave(1, 1, 0, 8000, 1, 8, 800)},
            {"byte rate 0", wave(1, 1, 8000, 0, 1, 8, 800)},
            {"float", wave(3, 1, 8000, 32000, 4, 32, 800)},
            {"ADPCM", wave(2, 1, 8000, 4096, 256, 4, 800)},
            {"block align 0", wave(1, 1, 8000, 8000, 0, 8, 800)},
        };
        for (int i = 0; i < refused.length; i++) {
            Player p = Manager.createPlayer(new ByteArrayInputStream((byte[]) refused[i][1]), "audio/x-wav");
            String stage = "realize";
            try {
                p.realize();
                stage = "prefetch";
                p.prefetch();
                System.out.println(refused[i][0] + ": played");
            } catch (MediaException e) {
                System.out.println(refused[i][0] + ": " + stage + ": " + e.getMessage());
            }
            p.close();
        }

        // 8-bit mono at 8000 Hz: 1200 bytes are 150 ms
        Player w = Manager.createPlayer(new ByteArrayInputStream(wave(1, 1, 8000, 8000, 1, 8, 1200)), "audio/x-wav");
        w.addPlayerListener(this);
        System.out.println("wave unrealized: " + w.getDuration());
        w.realize();
        System.out.println("wave realized: " + w.getDuration());
        w.prefetch();
        System.out.println("wave prefetched: " + w.getDuration() + ", media time " + w.getMediaTime());
        w.start();
        System.out.println("wave ended: " + waitForEnds(1) + ", media time " + w.getMediaTime());
        w.start();
        System.out.println("wave again ended: " + waitForEnds(2) + ", media time " + w.getMediaTime());
        w.setMediaTime(50000);
        System.out.println("wave set: media time " + w.getMediaTime());
        w.close();

        Player t = Manager.createPlayer(Manager.TONE_DEVICE_LOCATOR);
        t.addPlayerListener(this);
        t.realize();
        ((ToneControl) t.getControl("ToneControl")).setSequence(
            new byte[] {ToneControl.VERSION, 1, ToneControl.TEMPO, 30, ToneControl.C4, 4});
        t.start();
        System.out.println("tone ended: " + waitForEnds(3) + ", media time " + t.getMediaTime() + " of "
            + t.getDuration());
        t.close();

        // a MIDI player cannot move its time, but it goes back to the start: a game replays
        // its sound with stop, setMediaTime(0) and start, also under another type name
        Player m = Manager.createPlayer(new ByteArrayInputStream(midi()), "audio/x-midi");
        m.addPlayerListener(this);
        m.prefetch();
        System.out.println("midi rewound before the start: " + m.setMediaTime(0));
        m.start();
        System.out.println("midi ended: " + waitForEnds(4));
        m.stop();
        System.out.println("midi rewound: " + m.setMediaTime(0));
        m.start();
        System.out.println("midi replayed: " + waitForEnds(5));
        m.start();
        m.setMediaTime(0);
        System.out.println("midi rewound while playing, state " + m.getState() + ", ended: " + waitForEnds(6));
        try {
            m.setMediaTime(60000);
        } catch (MediaException e) {
            System.out.println("midi moved: " + e.getMessage());
        }
        m.close();
    }

    protected void pauseApp() {
    }

    protected void destroyApp(boolean unconditional) {
    }
}
