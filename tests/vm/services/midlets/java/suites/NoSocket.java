package suites;

import javax.microedition.io.Connector;
import javax.microedition.midlet.MIDlet;

import com.movane.tck.socket2http.Protocol;

/** Outside a test run: no "socket" scheme, and the bridge's end of the run is refused. */
public class NoSocket extends MIDlet {
    protected void startApp() {
        try {
            Connector.open("socket://127.0.0.1:9");
            System.out.println("NoSocket socket: opened");
        } catch (Exception e) {
            System.out.println("NoSocket socket: " + e.getClass().getName());
        }
        try {
            Protocol.exit();
            System.out.println("NoSocket exit: returned");
        } catch (Exception e) {
            System.out.println("NoSocket exit: " + e.getClass().getName());
        }
        notifyDestroyed();
    }

    protected void pauseApp() {}

    protected void destroyApp(boolean unconditional) {}
}
