package quelt.midp.tck;

import javax.microedition.midlet.MIDlet;

/**
 * The harness's agent MIDlet. In a test run the run start puts the class of the test
 * fetched from the test server in its place; run as an ordinary MIDlet it only says so.
 */
public class TCK extends MIDlet {
    protected void startApp() {
        System.out.println("quelt.midp.tck.TCK: not a test run");
        notifyDestroyed();
    }

    protected void pauseApp() {}

    protected void destroyApp(boolean unconditional) {}
}
