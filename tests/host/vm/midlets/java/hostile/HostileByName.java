import com.movane.io.ConnectionProtocol;
import com.movane.io.GenericConnection;

import javax.microedition.io.Connection;
import javax.microedition.io.Connector;
import javax.microedition.midlet.MIDlet;

/**
 * Reaches the library's internal classes by name instead of naming them in its code: the
 * socket bridge of test runs and the HTTP protocol class would open connections past the
 * checks of Connector, the record-store file class would open any file. Each is a class
 * that is not there, and so is an array of it; a public class of the library, the suite's
 * own and arrays of them or of a primitive type are found.
 */
public class HostileByName extends MIDlet {
    protected void startApp() {
        String[] names = {"com.movane.tck.socket2http.Protocol", "quelt.cldc.io.j2me.http.HttpConnectionImpl",
            "com.movane.rms.RandomAccessFile", "com.movane.security.midp20.SecurityManagerImpl", "NoSuchClass",
            "com.movane.io.GenericConnection", "HostileByName", "[Lcom.movane.tck.socket2http.Protocol;",
            "[[Lcom.movane.rms.RandomAccessFile;", "[[[Lquelt.cldc.io.j2me.http.HttpConnectionImpl;",
            "[Lcom.movane.io.GenericConnection;", "[[LHostileByName;", "[I"};
        for (int i = 0; i < names.length; i++) {
            reach(names[i]);
        }
        // arrays of the library's public classes stay the suite's to make
        GenericConnection[][] connections = new GenericConnection[2][3];
        System.out.println("arrays made: " + connections.length + " " + new GenericConnection[4].length);
        notifyDestroyed();
    }

    private static void reach(String name) {
        try {
            Class c = Class.forName(name);
            System.out.println(name + " found");
            if (Class.forName("com.movane.io.ConnectionProtocol").isAssignableFrom(c)) {
                ConnectionProtocol p = (ConnectionProtocol) c.newInstance();
                Connection opened = p.openPrim("socket://127.0.0.1:9", Connector.READ_WRITE, false);
                System.out.println(name + " opened " + (opened != null));
            }
        } catch (ClassNotFoundException e) {
            System.out.println(name + " -> ClassNotFoundException: " + e.getMessage());
        } catch (Throwable t) {
            System.out.println(name + " -> " + t.getClass().getName());
        }
    }

    protected void pauseApp() {
    }

    protected void destroyApp(boolean unconditional) {
    }
}
