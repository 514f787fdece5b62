import com.movane.rms.IndexedRecordStoreManager;

import javax.microedition.midlet.MIDlet;

/** Deletes another suite's record store through the library's store class. */
public class HostileStore extends MIDlet {
    protected void startApp() {
        try {
            IndexedRecordStoreManager.delete("Movane", "Victim", "scores");
            System.out.println("deleted");
        } catch (Exception e) {
            System.out.println("refused: " + e);
        }
        notifyDestroyed();
    }

    protected void pauseApp() {
    }

    protected void destroyApp(boolean unconditional) {
    }
}
