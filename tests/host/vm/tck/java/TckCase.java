import java.io.OutputStream;
import javax.microedition.io.Connector;
import javax.microedition.io.HttpConnection;
import javax.microedition.lcdui.Display;
import javax.microedition.lcdui.Form;
import javax.microedition.midlet.MIDlet;

/**
 * A small test of the cycle: works out the square its descriptor asks for, prints the
 * verdict and posts it to the result URL the test server put in the descriptor. With
 * "Tck-Stay" in its descriptor it then stays until it is destroyed, and says so.
 */
public class TckCase extends MIDlet implements Runnable {
    protected void startApp() {
        // a screen of its own, over which the permission prompt is asked
        Display.getDisplay(this).setCurrent(new Form(getAppProperty("Tck-Case")));
        new Thread(this).start();
    }

    public void run() {
        String name = getAppProperty("Tck-Case");
        int operand = Integer.parseInt(getAppProperty("Tck-Operand"));
        int square = Integer.parseInt(getAppProperty("Tck-Square"));
        String verdict = name + (operand * operand == square ? " passed" : " failed");
        System.out.println(verdict);
        try {
            HttpConnection c = (HttpConnection) Connector.open(getAppProperty("Tck-Result-URL") + "?case=" + name);
            c.setRequestMethod(HttpConnection.POST);
            byte[] body = verdict.getBytes();
            c.setRequestProperty("Content-Length", String.valueOf(body.length));
            OutputStream out = c.openOutputStream();
            out.write(body);
            out.close();
            System.out.println(name + " posted " + c.getResponseCode());
            c.close();
        } catch (Exception e) {
            System.out.println(name + " could not post: " + e);
        }
        if (getAppProperty("Tck-Stay") == null) notifyDestroyed();
    }

    protected void pauseApp() {}

    protected void destroyApp(boolean unconditional) {
        System.out.println(getAppProperty("Tck-Case") + " destroyed");
    }
}
