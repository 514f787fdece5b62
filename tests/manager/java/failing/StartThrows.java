import javax.microedition.midlet.MIDlet;

/** Throws out of its start, as a game does whose level data is missing. */
public class StartThrows extends MIDlet {
    protected void startApp() {
        System.out.println("started StartThrows");
        throw new IllegalStateException("no level data");
    }

    protected void pauseApp() {
    }

    protected void destroyApp(boolean unconditional) {
    }
}
