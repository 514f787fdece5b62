import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import javax.microedition.io.ConnectionNotFoundException;
import javax.microedition.io.Connector;
import javax.microedition.io.HttpConnection;
import javax.microedition.io.HttpsConnection;
import javax.microedition.io.SecurityInfo;
import javax.microedition.lcdui.Canvas;
import javax.microedition.lcdui.Display;
import javax.microedition.lcdui.Graphics;
import javax.microedition.midlet.MIDlet;
import javax.microedition.pki.Certificate;

import com.movane.security.SecurityManager;

/**
 * Talks to the test's local servers (their base URLs are the JAD attributes Net-Base and
 * Net-Secure-Base) and prints what it saw, one fact a line, then ends. The test's script
 * answers each permission prompt with the OK soft key.
 */
public class NetProbe extends MIDlet implements Runnable {
    private String base;
    private String secure;
    private boolean started;
    private boolean paused;
    private boolean resumed;

    protected void startApp() {
        synchronized (this) {
            if (started) {
                resumed = true;
                notifyAll();
                return;
            }
            started = true;
        }
        base = getAppProperty("Net-Base");
        secure = getAppProperty("Net-Secure-Base");
        // the network permission is asked on the screen, over this canvas
        Display.getDisplay(this).setCurrent(new Canvas() {
            protected void paint(Graphics g) {
                g.setColor(0xFFFFFF);
                g.fillRect(0, 0, getWidth(), getHeight());
            }
        });
        new Thread(this).start();
    }

    protected synchronized void pauseApp() {
        paused = true;
        notifyAll();
    }

    // the script pauses and resumes the MIDlet; a run that misses either says so
    private synchronized void awaitPauseAndResume() {
        long until = System.currentTimeMillis() + 10000;
        while (!(paused && resumed) && System.currentTimeMillis() < until) {
            try {
                wait(until - System.currentTimeMillis());
            } catch (InterruptedException e) {
                return;
            }
        }
        if (!(paused && resumed)) {
            System.out.println("suspend: paused=" + paused + " resumed=" + resumed);
        }
    }

    protected void destroyApp(boolean unconditional) {
    }

    public void run() {
        String[] steps = {"get", "pieces", "post fixed", "post chunked", "head", "statuses", "redirect", "framing", "https",
            "schemes", "closed", "unicode"};
        // a run can name its own steps
        String only = getAppProperty("Net-Steps");
        if (only != null) {
            steps = new String[] {only};
        }
        for (int i = 0; i < steps.length; i++) {
            try {
                step(steps[i]);
            } catch (Throwable t) {
                System.out.println(steps[i] + ": " + t);
            }
        }
        System.out.println("done");
        notifyDestroyed();
    }

    private static String readAll(InputStream in, int piece) throws IOException {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        byte[] b = new byte[piece];
        int n;
        while ((n = in.read(b, 0, b.length)) > 0) {
            out.write(b, 0, n);
        }
        return new String(out.toByteArray());
    }

    // the connection stays busy until its stream is closed too
    private static String body(HttpConnection c, int piece) throws IOException {
        InputStream in = c.openInputStream();
        try {
            return readAll(in, piece);
        } finally {
            in.close();
        }
    }

    private static String line(String s) {
        return s.replace('\n', '|').replace('\r', ' ');
    }

    private void step(String name) throws IOException {
        if (name.equals("get")) {
            HttpConnection c = (HttpConnection) Connector.open(base + "/fixed");
            c.setRequestProperty("X-Probe", "one");
            System.out.println("get: " + c.getResponseCode() + " " + c.getResponseMessage());
            System.out.println("get: type=" + c.getType() + " length=" + c.getLength());
            System.out.println("get: header[0]=" + c.getHeaderFieldKey(0) + ": " + c.getHeaderField(0));
            System.out.println("get: content-length=" + c.getHeaderField("content-length"));
            System.out.println("get: host=" + c.getHost() + " file=" + c.getFile() + " protocol=" + c.getProtocol());
            InputStream in = c.openInputStream();
            System.out.println("get: body=" + line(readAll(in, 64)));
            in.close();
            c.close();
        } else if (name.equals("pieces")) {
            HttpConnection c = (HttpConnection) Connector.open(base + "/chunked");
            InputStream in = c.openInputStream();
            System.out.println("pieces: " + line(readAll(in, 3)) + " code=" + c.getResponseCode());
            c.close();
            in.close();
        } else if (name.equals("post fixed") || name.equals("post chunked")) {
            boolean chunked = name.equals("post chunked");
            HttpConnection c = (HttpConnection) Connector.open(base + "/echo");
            c.setRequestMethod(HttpConnection.POST);
            c.setRequestProperty("Content-Type", "text/plain");
            c.setRequestProperty("X-Probe", "two");
            OutputStream out = c.openOutputStream();
            out.write("first half ".getBytes());
            if (chunked) {
                out.flush();
            }
            out.write("second half".getBytes());
            InputStream in = c.openInputStream();
            String echo = readAll(in, 100);
            System.out.println(name + ": " + c.getResponseCode() + " reply=" + c.getHeaderField("X-Reply"));
            System.out.println(name + ": framing=" + (echo.indexOf("Content-Length: 22") >= 0 ? "length" : "")
                    + (echo.indexOf("Transfer-Encoding: chunked") >= 0 ? "chunked" : ""));
            System.out.println(name + ": probe=" + (echo.indexOf("X-Probe: two\r\n") >= 0) + " body="
                    + echo.substring(echo.indexOf("\r\n\r\n") + 4));
            out.close();
            in.close();
            c.close();
        } else if (name.equals("head")) {
            HttpConnection c = (HttpConnection) Connector.open(base + "/fixed");
            c.setRequestMethod(HttpConnection.HEAD);
            System.out.println("head: " + c.getResponseCode() + " length=" + c.getLength() + " body="
                    + body(c, 16).length());
            c.close();
        } else if (name.equals("statuses")) {
            String[] paths = {"/missing", "/broken", "/auth", "/empty"};
            for (int i = 0; i < paths.length; i++) {
                HttpConnection c = (HttpConnection) Connector.open(base + paths[i]);
                System.out.println("status " + paths[i] + ": " + c.getResponseCode() + " " + c.getResponseMessage()
                        + " body=" + line(body(c, 5)));
                c.close();
            }
            HttpConnection c = (HttpConnection) Connector.open(base + "/short");
            try {
                body(c, 4);
                System.out.println("short: no error");
            } catch (IOException e) {
                System.out.println("short: " + e.getMessage());
            }
            c.close();
        } else if (name.equals("redirect")) {
            HttpConnection c = (HttpConnection) Connector.open(base + "/redirect");
            System.out.println("redirect: " + c.getResponseCode() + " " + line(body(c, 64)));
            c.close();
        } else if (name.equals("framing")) {
            String[] paths = {"/lf", "/two-lengths", "/same-lengths", "/chunked-length"};
            for (int i = 0; i < paths.length; i++) {
                HttpConnection c = (HttpConnection) Connector.open(base + paths[i]);
                try {
                    int code = c.getResponseCode();
                    System.out.println("framing " + paths[i] + ": " + code + " length=" + c.getLength() + " body="
                            + line(body(c, 7)));
                } catch (IOException e) {
                    System.out.println("framing " + paths[i] + ": " + e.getMessage());
                } finally {
                    c.close();
                }
            }
        } else if (name.equals("moves")) {
            // redirects to another scheme come to the MIDlet, which asks for that scheme itself
            String[] targets = {secure + "/fixed", getAppProperty("Net-Ftp") + "/secret"};
            for (int i = 0; i < targets.length; i++) {
                HttpConnection c = (HttpConnection) Connector.open(base + "/moved?" + targets[i]);
                String location = c.getHeaderField("Location");
                System.out.println("moves: " + c.getResponseCode() + " "
                        + (targets[i].equals(location) ? "to the location" : "to " + location) + " body="
                        + line(body(c, 64)));
                c.close();
            }
        } else if (name.equals("https")) {
            HttpsConnection c = (HttpsConnection) Connector.open(secure + "/fixed");
            System.out.println("https: " + c.getResponseCode() + " port=" + (c.getPort() > 0));
            SecurityInfo info = c.getSecurityInfo();
            Certificate cert = info.getServerCertificate();
            System.out.println("https: protocol=" + info.getProtocolName() + " " + info.getProtocolVersion());
            System.out.println("https: suite=" + info.getCipherSuite().startsWith("TLS_"));
            System.out.println("https: subject=" + cert.getSubject());
            System.out.println("https: issuer=" + cert.getIssuer());
            System.out.println("https: type=" + cert.getType() + " version=" + cert.getVersion() + " alg="
                    + cert.getSigAlgName() + " serial=" + cert.getSerialNumber());
            System.out.println("https: valid now=" + (cert.getNotBefore() < System.currentTimeMillis()
                    && System.currentTimeMillis() < cert.getNotAfter()));
            System.out.println("https: body=" + line(body(c, 64)));
            c.close();
            System.out.println("https: after close=" + cert.getSubject());
        } else if (name.equals("schemes")) {
            String[] urls = {"socket://127.0.0.1:9", "datagram://:9", "comm:COM0", "sms://+1", "file:///x"};
            for (int i = 0; i < urls.length; i++) {
                try {
                    Connector.open(urls[i]);
                    System.out.println("scheme: opened " + urls[i]);
                } catch (ConnectionNotFoundException e) {
                    System.out.println("scheme: " + e.getMessage());
                }
            }
        } else if (name.equals("closed")) {
            HttpConnection c = (HttpConnection) Connector.open(base + "/fixed");
            c.close();
            try {
                c.getResponseCode();
                System.out.println("closed: answered");
            } catch (IOException e) {
                System.out.println("closed: " + e.getMessage());
            }
        } else if (name.equals("suspend")) {
            HttpConnection c = (HttpConnection) Connector.open(base + "/fixed");
            System.out.println("suspend: before " + c.getResponseCode());
            // a prompt of its own, with no connection, tells the script that this one is open
            SecurityManager.getInstance().checkPermission("javax.microedition.io.Connector.http", base);
            awaitPauseAndResume();
            try {
                System.out.println("suspend: after body=" + line(body(c, 64)));
            } catch (IOException e) {
                System.out.println("suspend: after " + e.getMessage());
            }
            c.close();
            c = (HttpConnection) Connector.open(base + "/fixed");
            System.out.println("suspend: a new one " + c.getResponseCode());
            c.close();
        } else if (name.equals("unicode")) {
            HttpConnection c = (HttpConnection) Connector.open(base + "/echo?q=caf\u00e9 \u65e5");
            String echo = body(c, 64);
            System.out.println("unicode: " + echo.substring(0, echo.indexOf("\r\n")));
            c.close();
        }
    }
}
