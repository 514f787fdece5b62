package suites;

import javax.microedition.io.Connector;
import javax.microedition.midlet.MIDlet;

/**
 * Outside a test run: no "socket" scheme. (The bridge's own class is refused to applications
 * as they load: midlet.hostile_cases.)
 */
public class NoSocket extends MIDlet {
    protected void startApp() {
        try {
            Connector.open("socket://127.0.0.1:9");
            System.out.println("NoSocket socket: opened");
        } catch (Exception e) {
            System.out.println("NoSocket socket: " + e.getClass().getName());
        }
        notifyDestroyed();
    }

    protected void pauseApp() {}

    protected void destroyApp(boolean unconditional) {}
}
