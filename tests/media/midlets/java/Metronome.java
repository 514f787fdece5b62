import java.io.ByteArrayInputStream;
import javax.microedition.io.ConnectionNotFoundException;
import javax.microedition.io.Connector;
import javax.microedition.io.SocketConnection;
import javax.microedition.media.Control;
import javax.microedition.media.Manager;
import javax.microedition.media.Player;
import javax.microedition.media.PlayerListener;
import javax.microedition.media.control.MIDIControl;
import javax.microedition.media.control.MetaDataControl;
import javax.microedition.media.control.ToneControl;
import javax.microedition.midlet.MIDlet;

/**
 * A metronome as suites write one: four beats through Manager.playTone as the first thing
 * the MIDlet does (MIDlet 1), four beats as a tone sequence (MIDlet 2) or as a MIDI file
 * (MIDlet 3). Each run is heard through SDL's disk driver; what the MIDlet can tell is
 * printed. The controls a suite may ask for and the socket interface are reached too.
 */
public class Metronome extends MIDlet implements PlayerListener {
    private boolean ended;

    public synchronized void playerUpdate(Player player, String event, Object data) {
        if (event.equals(PlayerListener.END_OF_MEDIA) || event.equals(PlayerListener.ERROR)) {
            ended = true;
            notifyAll();
        }
    }

    private synchronized boolean waitForEnd() throws InterruptedException {
        long deadline = System.currentTimeMillis() + 20000;
        while (!ended && System.currentTimeMillis() < deadline) {
            wait(deadline - System.currentTimeMillis());
        }
        return ended;
    }

    int variant() {
        return 1;
    }

    // Four beats at 120 a minute, each an eighth-note click on C6 and an eighth-note rest.
    static byte[] sequence() {
        byte c6 = (byte) (ToneControl.C4 + 24);
        return new byte[] {ToneControl.VERSION, 1, ToneControl.TEMPO, 30, ToneControl.RESOLUTION, 16, c6, 2,
            ToneControl.SILENCE, 2, c6, 2, ToneControl.SILENCE, 2, c6, 2, ToneControl.SILENCE, 2, c6, 2,
            ToneControl.SILENCE, 2};
    }

    // Division 96 at 500000 us a quarter: four woodblock clicks (program 115) of an eighth,
    // a quarter apart.
    static byte[] midi() {
        return new byte[] {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0, 39, 0,
            (byte) 0xC0, 115, 0, (byte) 0x90, 76, 127, 48, (byte) 0x80, 76, 0, 48, (byte) 0x90, 76, 127, 48,
            (byte) 0x80, 76, 0, 48, (byte) 0x90, 76, 127, 48, (byte) 0x80, 76, 0, 48, (byte) 0x90, 76, 127, 48,
            (byte) 0x80, 76, 0, 0, (byte) 0xFF, 0x2F, 0};
    }

    static String name(Control c) {
        return c == null ? "null" : "offered";
    }

    protected void startApp() {
        try {
            int v = variant();
            if (v == 1) {
                for (int beat = 0; beat < 4; beat++) {
                    Manager.playTone(84, 100, 100);
                    Thread.sleep(400);
                }
                System.out.println("tones played");
            } else {
                Player p;
                if (v == 2) {
                    p = Manager.createPlayer(Manager.TONE_DEVICE_LOCATOR);
                    p.realize();
                    ((ToneControl) p.getControl("ToneControl")).setSequence(sequence());
                } else {
                    p = Manager.createPlayer(new ByteArrayInputStream(midi()), "audio/midi");
                    p.realize();
                }
                p.addPlayerListener(this);
                MIDIControl midi = (MIDIControl) p.getControl("MIDIControl");
                MetaDataControl meta =
                    (MetaDataControl) p.getControl("javax.microedition.media.control.MetaDataControl");
                System.out.println("MIDIControl " + name(midi) + ", MetaDataControl " + name(meta));
                p.start();
                System.out.println("ended " + waitForEnd() + ", media time " + p.getMediaTime() + " of "
                    + p.getDuration());
                p.close();
            }
            try {
                Object c = Connector.open("socket://127.0.0.1:9");
                System.out.println("socket opened: " + (c instanceof SocketConnection));
            } catch (ConnectionNotFoundException e) {
                System.out.println("socket: ConnectionNotFoundException");
            }
            // the last sound dies away before the run ends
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
