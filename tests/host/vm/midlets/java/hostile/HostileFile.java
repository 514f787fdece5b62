import com.movane.rms.RandomAccessFile;

import javax.microedition.midlet.MIDlet;

/** Empties the list of installed suites through the library's record-store file class. */
public class HostileFile extends MIDlet {
    protected void startApp() {
        RandomAccessFile f = RandomAccessFile.open("gfs://java/suites.idx", RandomAccessFile.MODE_CREATE);
        System.out.println("suites.idx opened: " + (f != null));
        notifyDestroyed();
    }

    protected void pauseApp() {
    }

    protected void destroyApp(boolean unconditional) {
    }
}
