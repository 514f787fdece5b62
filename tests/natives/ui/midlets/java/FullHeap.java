import java.util.TimeZone;
import javax.microedition.media.Manager;
import javax.microedition.midlet.MIDlet;

/**
 * Fills the heap to the last bytes but for room for the array a call answers, then makes
 * the call: the native that makes each String of the array must throw OutOfMemoryError,
 * which the MIDlet catches and lives on. One case a row: the zone names, and the
 * protocols a MIDI player can be fetched over (made by the media library's natives).
 */
public class FullHeap extends MIDlet {
    private static final String[] CASES = {"the zone names", "the protocols of audio/midi"};
    private Object[] held;
    private byte[] reserve;

    protected void startApp() {
        for (int c = 0; c < CASES.length; c++) {
            // the array of the answer and its header, no more
            reserve = new byte[ask(c).length * 4 + 8];
            fill();
            reserve = null;
            boolean thrown = false;
            try {
                ask(c);
            } catch (OutOfMemoryError e) {
                thrown = true;
            }
            held = null;
            System.out.println(CASES[c] + " on a full heap threw OutOfMemoryError: " + thrown);
            System.out.println("after the heap is freed: " + ask(c)[0]);
        }
        notifyDestroyed();
    }

    private static String[] ask(int c) {
        return c == 0 ? TimeZone.getAvailableIDs() : Manager.getSupportedProtocols("audio/midi");
    }

    /** Takes blocks of halving size until not even an empty one is left. */
    private void fill() {
        int size = 1 << 16;
        for (;;) {
            try {
                Object[] node = new Object[2];
                node[1] = held;
                held = node;
                node[0] = new byte[size];
            } catch (OutOfMemoryError e) {
                if (size == 0) {
                    return;
                }
                size /= 2;
            }
        }
    }

    protected void pauseApp() {
    }

    protected void destroyApp(boolean unconditional) {
    }
}
