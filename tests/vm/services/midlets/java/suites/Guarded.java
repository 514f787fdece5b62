package suites;

import com.movane.security.SecurityManager;
import javax.microedition.midlet.MIDlet;

/**
 * Asks for permissions: the status of each and a use of the test stand-in that must ask
 * the user. (A change of state that only the system may make cannot even be written: the
 * permission classes refuse a MIDlet's class as it loads.)
 */
public class Guarded extends MIDlet {
    protected void startApp() {
        String[] names = {"com.movane.test.Protected", "javax.microedition.io.Connector.http",
                "javax.microedition.io.Connector.sms", "com.example.Unknown"};
        for (int i = 0; i < names.length; i++) {
            System.out.println(names[i] + " " + checkPermission(names[i]));
        }
        try {
            SecurityManager.getInstance().checkPermission("com.movane.test.Protected", "the test");
            System.out.println("granted");
        } catch (SecurityException e) {
            System.out.println("SecurityException " + e.getMessage());
        }
        try {
            checkPermission(null);
        } catch (NullPointerException e) {
            System.out.println("null refused");
        }
        notifyDestroyed();
    }

    protected void pauseApp() {
    }

    protected void destroyApp(boolean unconditional) {
    }
}
