import java.util.Helper;
import javax.microedition.midlet.MIDlet;

/** Calls a class of its own in java/util: the VM refuses to load it. */
public class SystemClass extends MIDlet {
    protected void startApp() {
        System.out.println("calling");
        System.out.println(Helper.name());
        notifyDestroyed();
    }

    protected void pauseApp() {}

    protected void destroyApp(boolean unconditional) {}
}
