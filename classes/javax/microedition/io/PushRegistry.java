package javax.microedition.io;

import java.io.IOException;

import com.movane.midlet.AppProperties;

/**
 * The push registrations of the running suite: inbound connections and alarms that
 * start a MIDlet. This device receives no inbound connection and starts no MIDlet by
 * alarm, so new registrations are refused with ConnectionNotFoundException; those made
 * at install are listed and can be removed.
 */
public class PushRegistry {
    private static final int FIELD_CONNECTION = 0;
    private static final int FIELD_MIDLET = 1;
    private static final int FIELD_FILTER = 2;

    private PushRegistry() {
    }

    public static void registerConnection(String connection, String midlet, String filter)
            throws ClassNotFoundException, IOException {
        if (connection == null || midlet == null || filter == null) {
            throw new NullPointerException();
        }
        int scheme = connection.indexOf("://");
        if (scheme <= 0) {
            throw new IllegalArgumentException("connection: " + connection);
        }
        checkSuiteMidlet(midlet);
        if (find(connection) >= 0) {
            throw new IOException("already registered: " + connection);
        }
        throw new ConnectionNotFoundException("push is not supported for " + connection.substring(0, scheme));
    }

    public static boolean unregisterConnection(String connection) {
        if (connection == null) {
            return false;
        }
        int i = find(connection);
        return i >= 0 && nativeRemove(i);
    }

    public static String[] listConnections(boolean available) {
        if (available) {
            // no inbound connection ever has data waiting here
            return new String[0];
        }
        int n = nativeCount();
        String[] list = new String[n];
        int found = 0;
        for (int i = 0; i < n; i++) {
            String c = nativeField(i, FIELD_CONNECTION);
            if (c != null) {
                list[found++] = c;
            }
        }
        if (found == n) {
            return list;
        }
        String[] shorter = new String[found];
        System.arraycopy(list, 0, shorter, 0, found);
        return shorter;
    }

    public static String getMIDlet(String connection) {
        int i = connection == null ? -1 : find(connection);
        return i < 0 ? null : nativeField(i, FIELD_MIDLET);
    }

    public static String getFilter(String connection) {
        int i = connection == null ? -1 : find(connection);
        return i < 0 ? null : nativeField(i, FIELD_FILTER);
    }

    public static long registerAlarm(String midlet, long time) throws ClassNotFoundException,
            ConnectionNotFoundException {
        if (midlet == null) {
            throw new NullPointerException();
        }
        checkSuiteMidlet(midlet);
        throw new ConnectionNotFoundException("alarms do not start MIDlets on this device");
    }

    // A class named by one of the suite's "MIDlet-<n>" attributes.
    private static void checkSuiteMidlet(String midlet) throws ClassNotFoundException {
        for (int n = 1;; n++) {
            String value = AppProperties.getProperty("MIDlet-" + n);
            if (value == null) {
                break;
            }
            int last = value.lastIndexOf(',');
            if (last >= 0 && value.substring(last + 1).trim().equals(midlet)) {
                return;
            }
        }
        throw new ClassNotFoundException(midlet + " is not a MIDlet of this suite");
    }

    // The index of the registration of a connection ("scheme://:port"), or -1.
    private static int find(String connection) {
        int n = nativeCount();
        for (int i = 0; i < n; i++) {
            if (connection.equals(nativeField(i, FIELD_CONNECTION))) {
                return i;
            }
        }
        return -1;
    }

    private static native int nativeCount();

    private static native String nativeField(int index, int field);

    private static native boolean nativeRemove(int index);
}
