package quelt.cldc.micro.event;

import com.movane.micro.event.AbstractEventThread;
import java.util.Hashtable;

/**
 * Delivers the connection events {kind, connection, event, parameter} to the listener
 * registered for the connection.
 */
public final class ConnectionEventThread extends AbstractEventThread {
    /** What receives the events of one connection. */
    public interface Listener {
        void connectionEvent(int event, int parameter);
    }

    private static final Object LOCK = new Object();
    private static ConnectionEventThread instance;
    private static int nextId = 1;
    private final Hashtable listeners = new Hashtable();

    private ConnectionEventThread() {
        super(nativeMaxSize());
        threadId = initEventQueue(0);
    }

    private static synchronized ConnectionEventThread get() {
        if (instance == null) {
            instance = new ConnectionEventThread();
            instance.start();
        }
        return instance;
    }

    /** Registers the listener and answers the non-zero id its events carry. */
    public static int register(Listener listener) {
        ConnectionEventThread t = get();
        synchronized (LOCK) {
            int id = nextId++;
            if (nextId <= 0) {
                nextId = 1;
            }
            t.listeners.put(new Integer(id), listener);
            return id;
        }
    }

    public static void unregister(int id) {
        synchronized (LOCK) {
            if (instance != null) {
                instance.listeners.remove(new Integer(id));
            }
        }
    }

    protected boolean handleEvent(int[] event, int n) {
        if (n < 4) {
            return true;
        }
        Listener l;
        synchronized (LOCK) {
            l = (Listener) listeners.get(new Integer(event[1]));
        }
        if (l != null) {
            l.connectionEvent(event[2], event[3]);
        }
        return true;
    }

    private native int initEventQueue(int n);

    private static native int nativeMaxSize();
}
