import java.util.TimeZone;
import javax.microedition.midlet.MIDlet;

/**
 * Fills the heap to the last bytes but for room for the array of zone names, then asks
 * for the names: the native that makes each String must throw OutOfMemoryError, which
 * the MIDlet catches and lives on.
 */
public class FullHeap extends MIDlet {
    private Object[] held;
    private byte[] reserve;

    protected void startApp() {
        // the array of the names and its header, no more
        reserve = new byte[TimeZone.getAvailableIDs().length * 4 + 8];
        fill();
        reserve = null;
        boolean thrown = false;
        try {
            TimeZone.getAvailableIDs();
        } catch (OutOfMemoryError e) {
            thrown = true;
        }
        held = null;
        System.out.println("the zone names on a full heap threw OutOfMemoryError: " + thrown);
        System.out.println("after the heap is freed: " + TimeZone.getAvailableIDs()[0]);
        notifyDestroyed();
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
