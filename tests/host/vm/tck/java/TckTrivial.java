import javax.microedition.midlet.MIDlet;

/** The least a test can do: end at once. */
public class TckTrivial extends MIDlet {
    protected void startApp() {
        notifyDestroyed();
    }

    protected void pauseApp() {}

    protected void destroyApp(boolean unconditional) {}
}
