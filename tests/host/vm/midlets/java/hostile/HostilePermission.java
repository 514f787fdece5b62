import com.movane.security.DefaultPermission;
import com.movane.security.PermissionFactory;

import javax.microedition.midlet.MIDlet;

/** Grants itself the http permission for good through the library's permission classes. */
public class HostilePermission extends MIDlet {
    protected void startApp() {
        DefaultPermission p = PermissionFactory.find("javax.microedition.io.Connector.http");
        System.out.println("found: " + (p != null));
        notifyDestroyed();
    }

    protected void pauseApp() {
    }

    protected void destroyApp(boolean unconditional) {
    }
}
