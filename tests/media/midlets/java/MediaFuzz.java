import java.io.ByteArrayInputStream;
import java.util.Random;
import javax.microedition.media.Manager;
import javax.microedition.media.MediaException;
import javax.microedition.media.Player;
import javax.microedition.media.control.ToneControl;
import javax.microedition.media.control.VolumeControl;
import javax.microedition.midlet.MIDlet;

/**
 * Content of each type spoiled at random (a fixed seed, so every run meets the same
 * cases) and handed to Manager: each player is realized, prefetched, started, moved,
 * left to play a moment and closed. A refusal is a MediaException; any other exception,
 * a crash or a hang of the run is a fault.
 */
public class MediaFuzz extends MIDlet {
    static final int CASES = 60;

    static byte[] wave() {
        int samples = 400;
        byte[] b = new byte[44 + samples];
        String head = "RIFF....WAVEfmt ";
        for (int i = 0; i < 16; i++) {
            b[i] = (byte) head.charAt(i);
        }
        putLe(b, 4, 36 + samples);
        putLe(b, 16, 16);
        b[20] = 1;
        b[22] = 1;
        putLe(b, 24, 8000);
        putLe(b, 28, 16000);
        b[32] = 2;
        b[34] = 16;
        b[36] = 'd';
        b[37] = 'a';
        b[38] = 't';
        b[39] = 'a';
        putLe(b, 40, samples);
        for (int i = 0; i < samples; i++) {
            b[44 + i] = (byte) (i * 37);
        }
        return b;
    }

    // Format 1, two tracks: tempo, a system-exclusive message, running status, a program
    // change, notes and a controller.
    static byte[] midi() {
        return new byte[] {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0, 96,
            'M', 'T', 'r', 'k', 0, 0, 0, 17, 0, (byte) 0xFF, 0x51, 3, 0x07, (byte) 0xA1, 0x20, 0, (byte) 0xF0, 3,
            0x7E, 0x01, (byte) 0xF7, 10, (byte) 0xFF, 0x2F, 0,
            'M', 'T', 'r', 'k', 0, 0, 0, 24, 0, (byte) 0xC1, 12, 0, (byte) 0x91, 60, 100, 12, 64, 90, 12, 60, 0, 0,
            64, 0, 0, (byte) 0xB1, 7, 100, 0, (byte) 0xFF, 0x2F, 0};
    }

    static byte[] tones() {
        return new byte[] {ToneControl.VERSION, 1, ToneControl.TEMPO, 60, ToneControl.RESOLUTION, 64,
            ToneControl.BLOCK_START, 0, 72, 2, ToneControl.SILENCE, 2, ToneControl.BLOCK_END, 0,
            ToneControl.PLAY_BLOCK, 0, ToneControl.SET_VOLUME, 50, ToneControl.REPEAT, 3, 76, 1,
            ToneControl.PLAY_BLOCK, 0};
    }

    static void putLe(byte[] b, int at, int v) {
        for (int i = 0; i < 4; i++) {
            b[at + i] = (byte) (v >> (8 * i));
        }
    }

    static final int[] EXTREMES = {0, -1, 0x7FFFFFFF, 0x80000000, 1, 0xFFFF, 0x10000};

    // One of five spoilings of the seed.
    static byte[] spoil(byte[] seed, Random r) {
        byte[] b = new byte[seed.length];
        System.arraycopy(seed, 0, b, 0, seed.length);
        switch (r.nextInt(5)) {
            case 0: {
                int n = 1 + r.nextInt(4);
                for (int i = 0; i < n; i++) {
                    b[r.nextInt(b.length)] = (byte) r.nextInt(256);
                }
                return b;
            }
            case 1: {
                int at = r.nextInt(b.length - 3);
                int v = EXTREMES[r.nextInt(EXTREMES.length)];
                for (int i = 0; i < 4; i++) {
                    // big- and little-endian fields alike
                    b[at + i] = (byte) (r.nextInt(2) == 0 ? v >> (8 * i) : v >> (24 - 8 * i));
                }
                return b;
            }
            case 2: {
                byte[] cut = new byte[r.nextInt(b.length)];
                System.arraycopy(b, 0, cut, 0, cut.length);
                return cut;
            }
            case 3: {
                int at = r.nextInt(b.length);
                int n = 1 + r.nextInt(16);
                byte[] longer = new byte[b.length + n];
                System.arraycopy(b, 0, longer, 0, at);
                for (int i = 0; i < n; i++) {
                    longer[at + i] = (byte) r.nextInt(256);
                }
                System.arraycopy(b, at, longer, at + n, b.length - at);
                return longer;
            }
            default: {
                // a stretch of the content repeated in place of what follows it
                int from = r.nextInt(b.length);
                int n = 1 + r.nextInt(b.length - from);
                int to = r.nextInt(b.length);
                for (int i = 0; i < n && to + i < b.length; i++) {
                    b[to + i] = seed[from + i];
                }
                return b;
            }
        }
    }

    String unexpected;

    void play(byte[] data, String type, Random r) throws InterruptedException {
        Player p = null;
        try {
            p = Manager.createPlayer(new ByteArrayInputStream(data), type);
            p.realize();
            VolumeControl v = (VolumeControl) p.getControl("VolumeControl");
            if (v != null) {
                v.setLevel(r.nextInt(120) - 10);
            }
            p.setLoopCount(r.nextInt(3) == 0 ? -1 : 1 + r.nextInt(2));
            p.prefetch();
            p.getDuration();
            p.start();
            p.setMediaTime(r.nextInt(3) == 0 ? r.nextLong() : r.nextInt(400000));
            p.getMediaTime();
            Thread.sleep(r.nextInt(40));
            if (r.nextInt(2) == 0) {
                p.stop();
                p.start();
            }
        } catch (MediaException e) {
            // refused: as it should be
        } catch (java.io.IOException e) {
            if (unexpected == null) {
                unexpected = e.toString();
            }
        } catch (RuntimeException e) {
            if (unexpected == null) {
                unexpected = e.toString();
            }
        } finally {
            if (p != null) {
                p.close();
            }
        }
    }

    protected void startApp() {
        try {
            Object[][] seeds = {{"wave", wave(), "audio/x-wav"}, {"midi", midi(), "audio/midi"},
                {"tone sequence", tones(), "audio/x-tone-seq"}};
            for (int s = 0; s < seeds.length; s++) {
                Random r = new Random(20261212L + s);
                unexpected = null;
                byte[] seed = (byte[]) seeds[s][1];
                String type = (String) seeds[s][2];
                // the seed itself plays
                play(seed, type, r);
                for (int i = 0; i < CASES; i++) {
                    play(spoil(seed, r), type, r);
                }
                // and a few through detection, without a type
                for (int i = 0; i < 5; i++) {
                    play(spoil(seed, r), null, r);
                }
                System.out.println(seeds[s][0] + ": " + (unexpected == null ? "only refusals" : unexpected));
            }
        } catch (Throwable t) {
            System.out.println("failed: " + t);
        }
        notifyDestroyed();
    }

    protected void pauseApp() {
    }

    protected void destroyApp(boolean unconditional) {
    }
}
