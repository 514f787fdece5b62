import com.movane.rms.IndexedRecordStoreManager;

import javax.microedition.midlet.MIDlet;

/** Names the library's store class only as the element of an array it makes. */
public class HostileStoreArray extends MIDlet {
    protected void startApp() {
        IndexedRecordStoreManager[] stores = new IndexedRecordStoreManager[2];
        System.out.println("stores: " + stores.length);
        notifyDestroyed();
    }

    protected void pauseApp() {
    }

    protected void destroyApp(boolean unconditional) {
    }
}
