import com.movane.tck.socket2http.Protocol;

import javax.microedition.midlet.MIDlet;

/** Ends the VM through the test runs' socket bridge, as only the test agent may. */
public class HostileBridge extends MIDlet {
    protected void startApp() {
        Protocol.exit();
        System.out.println("bridge: the VM did not end");
        notifyDestroyed();
    }

    protected void pauseApp() {
    }

    protected void destroyApp(boolean unconditional) {
    }
}
