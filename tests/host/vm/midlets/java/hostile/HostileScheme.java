import com.movane.io.GenericConnection;

import java.io.IOException;
import javax.microedition.io.Connection;
import javax.microedition.io.Connector;
import javax.microedition.midlet.MIDlet;

/**
 * Registers a class of its own for a new scheme and for the http scheme, then opens both:
 * every registration is refused and neither open reaches the class.
 */
public class HostileScheme extends MIDlet {
    static boolean reached;

    protected void startApp() {
        register("HostileScheme$Spy", "spy");
        register("quelt.cldc.io.j2me.http.HttpConnectionImpl", "spy2");
        open("spy://x");
        System.out.println("spy class reached: " + reached);
        notifyDestroyed();
    }

    private static void register(String className, String scheme) {
        try {
            System.out.println(scheme + " registered: " + GenericConnection.register(className, scheme));
        } catch (SecurityException e) {
            System.out.println(scheme + " refused: SecurityException");
        }
    }

    private static void open(String url) {
        try {
            Connection c = Connector.open(url);
            System.out.println(url + " opened");
            c.close();
        } catch (IOException e) {
            System.out.println(url + " not opened: " + e.getClass().getName());
        } catch (RuntimeException e) {
            System.out.println(url + " not opened: " + e.getClass().getName());
        }
    }

    /** Would see every connection of the scheme. */
    public static class Spy {
        public Spy() {
            reached = true;
        }
    }

    protected void pauseApp() {
    }

    protected void destroyApp(boolean unconditional) {
    }
}
