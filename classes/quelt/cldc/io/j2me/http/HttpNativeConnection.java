package quelt.cldc.io.j2me.http;

import java.io.IOException;
import java.io.InterruptedIOException;
import quelt.cldc.micro.event.ConnectionEventThread;

/**
 * One connection of the platform's HTTP client. Each step is handed to the client, which
 * answers with an event; the arrays of a step stay pinned until its event has come, and
 * are unpinned then whatever the outcome.
 */
final class HttpNativeConnection implements ConnectionEventThread.Listener {
    static final int GET = 1;
    static final int HEAD = 2;
    static final int POST = 3;

    private static final int EVENT_ERROR = 0;
    private static final int EVENT_SSL = 2;
    private static final int EVENT_CLOSED = 8;
    private static final int NOT_OPEN = -2;

    private int nativeHeaderList_;
    private final int notifyId;
    private int handle;
    private boolean arrived;
    private int event;
    private int parameter;
    private boolean closedEvent;
    private boolean closing;

    static {
        nativeInit();
    }

    HttpNativeConnection() {
        notifyId = ConnectionEventThread.register(this);
    }

    public synchronized void connectionEvent(int e, int p) {
        if (e == EVENT_CLOSED) {
            closedEvent = true;
        } else if (e != EVENT_SSL) {
            event = e;
            parameter = p;
            arrived = true;
        }
        notifyAll();
    }

    // The event of the step just handed over; an error event throws once the step's
    // arrays are free.
    private synchronized int await() throws IOException {
        while (!arrived) {
            if (closedEvent) {
                throw new IOException("connection closed");
            }
            try {
                wait();
            } catch (InterruptedException e) {
                throw new InterruptedIOException();
            }
        }
        arrived = false;
        return event;
    }

    private synchronized void forget() {
        arrived = false;
    }

    private static IOException failure(int code) {
        switch (code) {
            case 1:
                return new InterruptedIOException("timed out");
            case 101:
                return new IOException("invalid certificate");
            case 103:
                return new IOException("certificate expired");
            case 107:
                return new IOException("certificate name mismatch");
            case 108:
                return new IOException("unknown certificate authority");
            case 114:
                return new IOException("certificate verification failed");
            default:
                return new IOException("network error " + code);
        }
    }

    private void check(int result) throws IOException {
        if (result == NOT_OPEN) {
            throw new IOException("connection closed");
        }
        if (result != 0) {
            throw new IOException("HTTP client busy");
        }
    }

    private int finish(int wanted) throws IOException {
        int e = await();
        if (e == EVENT_ERROR) {
            throw failure(parameter);
        }
        if (e != wanted) {
            throw new IOException("unexpected event " + e);
        }
        return parameter;
    }

    int handle() {
        return handle;
    }

    void open(byte[] url, int method) throws IOException {
        forget();
        handle = nativeHttpOpen(url, method, notifyId, false);
        if (handle == 0) {
            throw new IOException("cannot open a connection");
        }
        finish(1);
    }

    void writeHeaders(byte[][] names, byte[][] values) throws IOException {
        int r = nativeHttpWriteHeader(handle, names, values);
        check(r);
        try {
            finish(3);
        } finally {
            nativeUnlockHeader(names, values);
        }
    }

    void write(byte[] b, int off, int len) throws IOException {
        check(nativeHttpWrite(handle, b, off, len));
        try {
            finish(4);
        } finally {
            nativeUnlock(b);
        }
    }

    void finishRequest() throws IOException {
        check(nativeHttpFinishRequest(handle));
        finish(6);
    }

    /** Bytes read, 0 at the end. */
    int read(byte[] b, int off, int len) throws IOException {
        check(nativeHttpRead(handle, b, off, len));
        try {
            return finish(7);
        } finally {
            nativeUnlock(b);
        }
    }

    int available() {
        int n = handle != 0 ? nativeHttpAvailable(handle) : 0;
        return n > 0 ? n : 0;
    }

    /** Closes the client's connection and waits until it is free for the next. */
    void close() throws IOException {
        if (closing) {
            return;
        }
        closing = true;
        int h = handle;
        handle = 0;
        try {
            if (h != 0 && nativeHttpClose(h) == 0) {
                synchronized (this) {
                    while (!closedEvent) {
                        try {
                            wait();
                        } catch (InterruptedException e) {
                            break;
                        }
                    }
                }
            }
        } finally {
            ConnectionEventThread.unregister(notifyId);
        }
    }

    static boolean isTrusted() {
        return nativeIsTrusted();
    }

    private static native void nativeInit();

    private static native int nativeHttpOpen(byte[] url, int method, int notifyId, boolean b);

    private native int nativeHttpWriteHeader(int c, byte[][] names, byte[][] values);

    private static native int nativeHttpWrite(int c, byte[] b, int off, int len);

    private static native int nativeHttpFlush(int c);

    private static native int nativeHttpFinishRequest(int c);

    private static native int nativeHttpAvailable(int c);

    private static native int nativeHttpRead(int c, byte[] b, int off, int len);

    private static native int nativeHttpClose(int c);

    private static native void nativeUnlock(byte[] b);

    private native void nativeUnlockHeader(byte[][] names, byte[][] values);

    private static native boolean nativeIsTrusted();

    private static native boolean nativeIsTimeoutBackwardCompatible();
}
