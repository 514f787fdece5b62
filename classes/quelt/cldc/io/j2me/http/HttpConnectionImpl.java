package quelt.cldc.io.j2me.http;

import com.movane.io.ConnectionProtocol;
import com.movane.security.SecurityManager;
import java.io.ByteArrayOutputStream;
import java.io.DataInputStream;
import java.io.DataOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.util.Vector;
import javax.microedition.io.Connection;
import javax.microedition.io.Connector;
import javax.microedition.io.HttpConnection;

/**
 * http:// connections. The request is set up first (method, properties, body written to
 * the output stream); the first call that needs the response sends it. A flush before
 * that sends the head and what was written so far, and the rest follows chunked; else
 * the body goes with its Content-Length.
 */
public class HttpConnectionImpl implements HttpConnection, ConnectionProtocol {
    private static final int SETUP = 0;
    private static final int CONNECTED = 1;
    private static final int CLOSED = 2;
    private static final int PIECE = 2048;

    private String url;
    private String scheme;
    private String host;
    private int port;
    private String file;
    private String query;
    private String ref;
    private int mode;

    private int state;
    private String method = GET;
    private final Vector propertyKeys = new Vector();
    private final Vector propertyValues = new Vector();

    private HttpNativeConnection client;
    private boolean headSent;
    private ByteArrayOutputStream body;
    private boolean requestDone;
    private boolean inputOpened;
    private boolean outputOpened;
    private boolean streamsClosedByUser;
    private int openStreams;

    private int responseCode = -1;
    private String responseMessage;
    private final Vector headerKeys = new Vector();
    private final Vector headerValues = new Vector();
    private byte[] pending;
    private int pendingPos;
    private boolean bodyEnded;

    protected String defaultScheme() {
        return "http";
    }

    protected int defaultPort() {
        return 80;
    }

    public Connection openPrim(String name, int mode, boolean timeouts) throws IOException {
        parse(name);
        this.mode = mode;
        this.url = name;
        if (!HttpNativeConnection.isTrusted()) {
            SecurityManager.getInstance().checkPermission("javax.microedition.io.Connector." + defaultScheme(), name);
        }
        return this;
    }

    private void parse(String name) {
        int colon = name.indexOf(':');
        scheme = name.substring(0, colon).toLowerCase();
        if (!scheme.equals(defaultScheme()) || !name.startsWith("//", colon + 1)) {
            throw new IllegalArgumentException("bad URL " + name);
        }
        String rest = name.substring(colon + 3);
        int hash = rest.indexOf('#');
        if (hash >= 0) {
            ref = rest.substring(hash + 1);
            rest = rest.substring(0, hash);
        }
        int question = rest.indexOf('?');
        if (question >= 0) {
            query = rest.substring(question + 1);
            rest = rest.substring(0, question);
        }
        int slash = rest.indexOf('/');
        String authority = slash >= 0 ? rest.substring(0, slash) : rest;
        file = slash >= 0 ? rest.substring(slash) : "/";
        port = defaultPort();
        int portColon = authority.lastIndexOf(':');
        if (portColon >= 0 && authority.indexOf(']') < portColon) {
            String p = authority.substring(portColon + 1);
            authority = authority.substring(0, portColon);
            if (p.length() > 0) {
                try {
                    port = Integer.parseInt(p);
                } catch (NumberFormatException e) {
                    throw new IllegalArgumentException("bad port " + p);
                }
                if (port <= 0 || port > 65535) {
                    throw new IllegalArgumentException("bad port " + p);
                }
            }
        }
        if (authority.length() == 0) {
            throw new IllegalArgumentException("no host in " + name);
        }
        host = authority;
    }

    // ---- the request ----

    public String getURL() {
        return url;
    }

    public String getProtocol() {
        return scheme;
    }

    public String getHost() {
        return host;
    }

    public String getFile() {
        return file;
    }

    public String getRef() {
        return ref;
    }

    public String getQuery() {
        return query;
    }

    public int getPort() {
        return port;
    }

    public String getRequestMethod() {
        return method;
    }

    private void ensureOpen() throws IOException {
        if (state == CLOSED) {
            throw new IOException("connection closed");
        }
    }

    private void ensureSetup() throws IOException {
        ensureOpen();
        if (state != SETUP || headSent) {
            throw new IOException("already connected");
        }
    }

    public void setRequestMethod(String m) throws IOException {
        ensureSetup();
        if (!GET.equals(m) && !HEAD.equals(m) && !POST.equals(m)) {
            throw new IOException("unsupported method " + m);
        }
        method = m;
    }

    public String getRequestProperty(String key) {
        int i = indexOf(propertyKeys, key);
        return i >= 0 ? (String) propertyValues.elementAt(i) : null;
    }

    public void setRequestProperty(String key, String value) throws IOException {
        ensureSetup();
        if (key == null || value == null) {
            throw new NullPointerException();
        }
        int i = indexOf(propertyKeys, key);
        if (i >= 0) {
            propertyValues.setElementAt(value, i);
        } else {
            propertyKeys.addElement(key);
            propertyValues.addElement(value);
        }
    }

    private static int indexOf(Vector keys, String key) {
        if (key == null) {
            return -1;
        }
        for (int i = 0; i < keys.size(); i++) {
            if (((String) keys.elementAt(i)).equalsIgnoreCase(key)) {
                return i;
            }
        }
        return -1;
    }

    /** The URL as a browser sends it: UTF-8, every byte outside printable ASCII escaped. */
    static byte[] escapedUrl(String url) {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        String hex = "0123456789ABCDEF";
        for (int i = 0; i < url.length(); i++) {
            int c = url.charAt(i);
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < url.length() && url.charAt(i + 1) >= 0xDC00
                    && url.charAt(i + 1) <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (url.charAt(++i) - 0xDC00);
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                c = 0xFFFD;
            }
            byte[] bytes;
            if (c < 0x80) {
                bytes = new byte[] {(byte) c};
            } else if (c < 0x800) {
                bytes = new byte[] {(byte) (0xC0 | (c >> 6)), (byte) (0x80 | (c & 0x3F))};
            } else if (c < 0x10000) {
                bytes = new byte[] {(byte) (0xE0 | (c >> 12)), (byte) (0x80 | ((c >> 6) & 0x3F)),
                    (byte) (0x80 | (c & 0x3F))};
            } else {
                bytes = new byte[] {(byte) (0xF0 | (c >> 18)), (byte) (0x80 | ((c >> 12) & 0x3F)),
                    (byte) (0x80 | ((c >> 6) & 0x3F)), (byte) (0x80 | (c & 0x3F))};
            }
            for (int j = 0; j < bytes.length; j++) {
                int b = bytes[j] & 0xFF;
                if (b > 0x20 && b < 0x7F) {
                    out.write(b);
                } else {
                    out.write('%');
                    out.write(hex.charAt(b >> 4));
                    out.write(hex.charAt(b & 15));
                }
            }
        }
        return out.toByteArray();
    }

    private static byte[] ascii(String s) {
        byte[] b = new byte[s.length()];
        for (int i = 0; i < b.length; i++) {
            b[i] = (byte) s.charAt(i);
        }
        return b;
    }

    // Opens the client's connection and sends the head: the method, then every property.
    private void sendHead(boolean chunked) throws IOException {
        if (headSent) {
            return;
        }
        state = CONNECTED;
        headSent = true;
        String target = ref != null ? url.substring(0, url.lastIndexOf('#')) : url;
        int verb = POST.equals(method) ? HttpNativeConnection.POST
                : HEAD.equals(method) ? HttpNativeConnection.HEAD : HttpNativeConnection.GET;
        client = new HttpNativeConnection();
        client.open(escapedUrl(target), verb);
        int n = propertyKeys.size();
        boolean addLength = !chunked && verb == HttpNativeConnection.POST && indexOf(propertyKeys, "Content-Length") < 0;
        boolean addChunked = chunked && indexOf(propertyKeys, "Content-Length") < 0
                && indexOf(propertyKeys, "Transfer-Encoding") < 0;
        int extra = (addLength || addChunked) ? 1 : 0;
        byte[][] names = new byte[n + extra][];
        byte[][] values = new byte[n + extra][];
        for (int i = 0; i < n; i++) {
            names[i] = ascii((String) propertyKeys.elementAt(i));
            values[i] = ascii((String) propertyValues.elementAt(i));
        }
        if (addLength) {
            names[n] = ascii("Content-Length");
            values[n] = ascii(Integer.toString(body != null ? body.size() : 0));
        } else if (addChunked) {
            names[n] = ascii("Transfer-Encoding");
            values[n] = ascii("chunked");
        }
        if (names.length > 0) {
            client.writeHeaders(names, values);
        }
    }

    private void sendBuffered() throws IOException {
        if (body == null || body.size() == 0) {
            return;
        }
        byte[] bytes = body.toByteArray();
        body.reset();
        if (!POST.equals(method)) {
            return;
        }
        client.write(bytes, 0, bytes.length);
    }

    // Sends what is left of the request and reads the response head.
    private void sendRequest() throws IOException {
        ensureOpen();
        if (requestDone) {
            return;
        }
        sendHead(false);
        sendBuffered();
        client.finishRequest();
        requestDone = true;
        readResponseHead();
    }

    private void readResponseHead() throws IOException {
        ByteArrayOutputStream head = new ByteArrayOutputStream();
        byte[] piece = new byte[PIECE];
        byte[] all = null;
        int end = -1;
        while (end < 0) {
            int n = client.read(piece, 0, piece.length);
            if (n <= 0) {
                throw new IOException("no response");
            }
            head.write(piece, 0, n);
            all = head.toByteArray();
            end = find(all);
        }
        int lineStart = 0;
        boolean first = true;
        for (int i = 0; i + 1 < end + 2; i++) {
            if (all[i] != '\r' || all[i + 1] != '\n') {
                continue;
            }
            String line = new String(all, lineStart, i - lineStart, "ISO8859_1");
            lineStart = i + 2;
            if (first) {
                first = false;
                int sp = line.indexOf(' ');
                int sp2 = sp >= 0 ? line.indexOf(' ', sp + 1) : -1;
                try {
                    responseCode = Integer.parseInt(sp2 > 0 ? line.substring(sp + 1, sp2) : line.substring(sp + 1));
                } catch (Exception e) {
                    throw new IOException("bad status line " + line);
                }
                responseMessage = sp2 > 0 ? line.substring(sp2 + 1) : "";
            } else if (line.length() > 0) {
                int colon = line.indexOf(':');
                if (colon > 0) {
                    headerKeys.addElement(line.substring(0, colon).trim());
                    headerValues.addElement(line.substring(colon + 1).trim());
                }
            }
        }
        int rest = all.length - (end + 4);
        pending = new byte[rest];
        System.arraycopy(all, end + 4, pending, 0, rest);
        pendingPos = 0;
        if (HEAD.equals(method)) {
            bodyEnded = true;
        }
    }

    private static int find(byte[] b) {
        for (int i = 0; i + 3 < b.length; i++) {
            if (b[i] == '\r' && b[i + 1] == '\n' && b[i + 2] == '\r' && b[i + 3] == '\n') {
                return i;
            }
        }
        return -1;
    }

    // ---- the response ----

    public int getResponseCode() throws IOException {
        sendRequest();
        return responseCode;
    }

    public String getResponseMessage() throws IOException {
        sendRequest();
        return responseMessage;
    }

    public String getHeaderField(String name) throws IOException {
        sendRequest();
        int i = indexOf(headerKeys, name);
        return i >= 0 ? (String) headerValues.elementAt(i) : null;
    }

    public String getHeaderField(int n) throws IOException {
        sendRequest();
        return n >= 0 && n < headerValues.size() ? (String) headerValues.elementAt(n) : null;
    }

    public String getHeaderFieldKey(int n) throws IOException {
        sendRequest();
        return n >= 0 && n < headerKeys.size() ? (String) headerKeys.elementAt(n) : null;
    }

    public int getHeaderFieldInt(String name, int def) throws IOException {
        String v = getHeaderField(name);
        try {
            return v != null ? Integer.parseInt(v) : def;
        } catch (NumberFormatException e) {
            return def;
        }
    }

    public long getHeaderFieldDate(String name, long def) throws IOException {
        String v = getHeaderField(name);
        long t = v != null ? HttpDate.parse(v) : -1;
        return t >= 0 ? t : def;
    }

    public long getExpiration() throws IOException {
        return getHeaderFieldDate("Expires", 0);
    }

    public long getDate() throws IOException {
        return getHeaderFieldDate("Date", 0);
    }

    public long getLastModified() throws IOException {
        return getHeaderFieldDate("Last-Modified", 0);
    }

    public String getType() {
        try {
            return getHeaderField("Content-Type");
        } catch (IOException e) {
            return null;
        }
    }

    public String getEncoding() {
        try {
            return getHeaderField("Content-Encoding");
        } catch (IOException e) {
            return null;
        }
    }

    public long getLength() {
        try {
            String v = getHeaderField("Content-Length");
            return v != null ? Long.parseLong(v) : -1;
        } catch (Exception e) {
            return -1;
        }
    }

    // ---- streams ----

    public InputStream openInputStream() throws IOException {
        ensureOpen();
        if ((mode & Connector.READ) == 0) {
            throw new IOException("not opened for reading");
        }
        if (inputOpened) {
            throw new IOException("input stream already opened");
        }
        inputOpened = true;
        openStreams++;
        return new Input();
    }

    public DataInputStream openDataInputStream() throws IOException {
        return new DataInputStream(openInputStream());
    }

    public OutputStream openOutputStream() throws IOException {
        ensureOpen();
        if ((mode & Connector.WRITE) == 0) {
            throw new IOException("not opened for writing");
        }
        if (outputOpened) {
            throw new IOException("output stream already opened");
        }
        if (requestDone) {
            throw new IOException("request already sent");
        }
        outputOpened = true;
        openStreams++;
        if (body == null) {
            body = new ByteArrayOutputStream();
        }
        return new Output();
    }

    public DataOutputStream openDataOutputStream() throws IOException {
        return new DataOutputStream(openOutputStream());
    }

    public void close() throws IOException {
        if (state == CLOSED) {
            return;
        }
        state = CLOSED;
        if (openStreams == 0) {
            release();
        }
    }

    private void release() throws IOException {
        if (client != null) {
            HttpNativeConnection c = client;
            client = null;
            c.close();
        }
    }

    private void streamClosed() throws IOException {
        openStreams--;
        if (openStreams == 0 && state == CLOSED) {
            release();
        }
    }

    HttpNativeConnection client() throws IOException {
        sendRequest();
        return client;
    }

    private final class Input extends InputStream {
        private boolean closed;

        public int read() throws IOException {
            byte[] one = new byte[1];
            int n = read(one, 0, 1);
            return n == 1 ? one[0] & 0xFF : -1;
        }

        public int read(byte[] b, int off, int len) throws IOException {
            if (closed) {
                throw new IOException("stream closed");
            }
            if (b == null) {
                throw new NullPointerException();
            }
            if (off < 0 || len < 0 || off > b.length - len) {
                throw new IndexOutOfBoundsException();
            }
            if (len == 0) {
                return 0;
            }
            sendRequest();
            if (pendingPos < pending.length) {
                int n = Math.min(len, pending.length - pendingPos);
                System.arraycopy(pending, pendingPos, b, off, n);
                pendingPos += n;
                return n;
            }
            if (bodyEnded || client == null) {
                return -1;
            }
            int n = client.read(b, off, len);
            if (n <= 0) {
                bodyEnded = true;
                return -1;
            }
            return n;
        }

        public int available() throws IOException {
            if (closed) {
                throw new IOException("stream closed");
            }
            sendRequest();
            int n = pending.length - pendingPos;
            return bodyEnded || client == null ? n : n + client.available();
        }

        public void close() throws IOException {
            if (!closed) {
                closed = true;
                streamClosed();
            }
        }
    }

    private final class Output extends OutputStream {
        private boolean closed;

        public void write(int b) throws IOException {
            write(new byte[] {(byte) b}, 0, 1);
        }

        public void write(byte[] b, int off, int len) throws IOException {
            if (closed) {
                throw new IOException("stream closed");
            }
            if (b == null) {
                throw new NullPointerException();
            }
            if (off < 0 || len < 0 || off > b.length - len) {
                throw new IndexOutOfBoundsException();
            }
            if (requestDone) {
                throw new IOException("request already sent");
            }
            body.write(b, off, len);
        }

        // Sends the head and what was written so far; the body goes on chunked.
        public void flush() throws IOException {
            if (closed) {
                throw new IOException("stream closed");
            }
            if (requestDone || !POST.equals(method) || body.size() == 0) {
                return;
            }
            sendHead(true);
            sendBuffered();
        }

        public void close() throws IOException {
            if (!closed) {
                closed = true;
                streamClosed();
            }
        }
    }
}
