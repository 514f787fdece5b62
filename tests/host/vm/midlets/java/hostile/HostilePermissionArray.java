import com.movane.security.midp20.SecurityManagerImpl;

import javax.microedition.midlet.MIDlet;

/** Names the library's security manager only through a two-dimensional array type. */
public class HostilePermissionArray extends MIDlet {
    protected void startApp() {
        SecurityManagerImpl[][] managers = new SecurityManagerImpl[1][1];
        System.out.println("managers: " + managers.length);
        notifyDestroyed();
    }

    protected void pauseApp() {
    }

    protected void destroyApp(boolean unconditional) {
    }
}
