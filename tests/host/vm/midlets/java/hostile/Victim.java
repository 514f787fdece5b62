import javax.microedition.midlet.MIDlet;
import javax.microedition.rms.RecordStore;

/** Keeps a record in a store of its own, to be found whole after the hostile runs. */
public class Victim extends MIDlet {
    protected void startApp() {
        try {
            RecordStore rs = RecordStore.openRecordStore("scores", true);
            if (rs.getNumRecords() == 0) {
                rs.addRecord(new byte[] {1, 2, 3}, 0, 3);
            }
            System.out.println("victim records: " + rs.getNumRecords());
            rs.closeRecordStore();
        } catch (Exception e) {
            System.out.println("failed: " + e);
        }
        notifyDestroyed();
    }

    protected void pauseApp() {
    }

    protected void destroyApp(boolean unconditional) {
    }
}
