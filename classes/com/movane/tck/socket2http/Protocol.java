package com.movane.tck.socket2http;

import java.io.ByteArrayOutputStream;
import java.io.DataInputStream;
import java.io.DataOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import javax.microedition.io.Connection;
import javax.microedition.io.Connector;
import javax.microedition.io.HttpConnection;
import javax.microedition.io.StreamConnection;

import com.movane.io.ConnectionProtocol;

/**
 * The "socket" scheme of a test run (the run start registers it only then): a stream
 * connection to host:port carried over HTTP, since the test server speaks nothing else.
 * What is written is sent as the body of one POST to http://host:port/socket2http when
 * the output is flushed or closed, or when the input is read; the answer's body is what
 * the input reads next, and its end the end of the stream.
 */
public final class Protocol implements ConnectionProtocol, StreamConnection {
    private static final String PREFIX = "socket://";
    private static boolean openedInRun;

    private String target;
    private final ByteArrayOutputStream pending = new ByteArrayOutputStream();
    private byte[] reply = new byte[0];
    private int replyAt;
    private boolean closed;

    public Connection openPrim(String name, int mode, boolean timeouts) throws IOException {
        if (!name.startsWith(PREFIX)) {
            throw new IllegalArgumentException("not a socket URL: " + name);
        }
        String rest = name.substring(PREFIX.length());
        int colon = rest.indexOf(':');
        if (colon < 1 || colon == rest.length() - 1) {
            throw new IllegalArgumentException("a socket URL needs a host and a port: " + name);
        }
        for (int i = colon + 1; i < rest.length(); i++) {
            char c = rest.charAt(i);
            if (c < '0' || c > '9') {
                throw new IllegalArgumentException("a socket URL's port is a number: " + name);
            }
        }
        target = "http://" + rest + "/socket2http";
        openedInRun = true;
        return this;
    }

    /**
     * Ends the test run at once, as its test finished. Only a run that opened a socket
     * connection may: the scheme exists in test runs alone.
     */
    public static void exit() {
        if (!openedInRun) {
            throw new SecurityException("not a test run");
        }
        nativeExit();
    }

    private static native void nativeExit();

    private void checkOpen() throws IOException {
        if (closed) {
            throw new IOException("the connection is closed");
        }
    }

    private synchronized void exchange() throws IOException {
        checkOpen();
        byte[] body = pending.toByteArray();
        pending.reset();
        HttpConnection c = (HttpConnection) Connector.open(target);
        try {
            c.setRequestMethod(HttpConnection.POST);
            c.setRequestProperty("Content-Length", String.valueOf(body.length));
            OutputStream out = c.openOutputStream();
            out.write(body);
            out.close();
            int code = c.getResponseCode();
            if (code != HttpConnection.HTTP_OK) {
                throw new IOException("the test server's bridge answered " + code);
            }
            InputStream in = c.openInputStream();
            ByteArrayOutputStream got = new ByteArrayOutputStream();
            byte[] chunk = new byte[256];
            for (int n; (n = in.read(chunk, 0, chunk.length)) > 0;) {
                got.write(chunk, 0, n);
            }
            in.close();
            reply = got.toByteArray();
            replyAt = 0;
        } finally {
            c.close();
        }
    }

    public InputStream openInputStream() throws IOException {
        checkOpen();
        return new Input();
    }

    public DataInputStream openDataInputStream() throws IOException {
        return new DataInputStream(openInputStream());
    }

    public OutputStream openOutputStream() throws IOException {
        checkOpen();
        return new Output();
    }

    public DataOutputStream openDataOutputStream() throws IOException {
        return new DataOutputStream(openOutputStream());
    }

    public void close() throws IOException {
        closed = true;
    }

    private final class Input extends InputStream {
        public int read() throws IOException {
            byte[] one = new byte[1];
            return read(one, 0, 1) == 1 ? one[0] & 0xFF : -1;
        }

        public int read(byte[] b, int off, int len) throws IOException {
            if (off < 0 || len < 0 || off + len > b.length) {
                throw new IndexOutOfBoundsException();
            }
            if (pending.size() > 0) {
                exchange();
            }
            checkOpen();
            if (len == 0) {
                return 0;
            }
            int left = reply.length - replyAt;
            if (left == 0) {
                return -1;
            }
            int n = len < left ? len : left;
            System.arraycopy(reply, replyAt, b, off, n);
            replyAt += n;
            return n;
        }

        public int available() throws IOException {
            checkOpen();
            return reply.length - replyAt;
        }
    }

    private final class Output extends OutputStream {
        public void write(int b) throws IOException {
            checkOpen();
            pending.write(b);
        }

        public void write(byte[] b, int off, int len) throws IOException {
            checkOpen();
            pending.write(b, off, len);
        }

        public void flush() throws IOException {
            if (pending.size() > 0) {
                exchange();
            }
        }

        public void close() throws IOException {
            if (!closed) {
                flush();
            }
        }
    }
}
