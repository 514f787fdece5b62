package quelt.midp.tck;

import java.io.InputStream;
import java.io.OutputStream;
import javax.microedition.io.Connector;
import javax.microedition.io.StreamConnection;
import javax.microedition.lcdui.Display;
import javax.microedition.lcdui.Form;
import javax.microedition.midlet.MIDlet;

import com.movane.tck.socket2http.Protocol;

/**
 * A test of the harness: its check runs on a thread of its own; the verdict is printed,
 * sent to the test server through the "socket" connection its descriptor names, the
 * server's answer printed, and the test run ended. The socket bridge, internal outside
 * test runs, is at hand to the harness by name as well.
 */
public abstract class TestCase extends MIDlet implements Runnable {
    /** Null when the test passed, else why it failed. */
    protected abstract String check() throws Exception;

    protected void startApp() {
        // a screen of its own, over which the permission prompt is asked
        Display.getDisplay(this).setCurrent(new Form(getAppProperty("Tck-Case")));
        new Thread(this).start();
    }

    public void run() {
        String name = getAppProperty("Tck-Case");
        String verdict;
        try {
            String why = check();
            verdict = name + (why == null ? " passed" : " failed: " + why);
        } catch (Throwable t) {
            verdict = name + " failed: " + t;
        }
        System.out.println(verdict);
        try {
            Class.forName("com.movane.tck.socket2http.Protocol");
            StreamConnection c = (StreamConnection) Connector.open(getAppProperty("Tck-Socket-URL"));
            OutputStream out = c.openOutputStream();
            InputStream in = c.openInputStream();
            out.write(verdict.getBytes());
            out.flush();
            StringBuffer answer = new StringBuffer();
            for (int b; (b = in.read()) >= 0;) {
                answer.append((char) b);
            }
            c.close();
            System.out.println(name + " told: " + answer.toString().trim());
        } catch (Exception e) {
            System.out.println(name + " could not report: " + e);
            notifyDestroyed();
            return;
        }
        Protocol.exit();
        System.out.println(name + " still runs after the end");
    }

    protected void pauseApp() {}

    protected void destroyApp(boolean unconditional) {}
}
