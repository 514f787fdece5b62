import java.io.IOException;
import java.io.InputStream;
import javax.microedition.midlet.MIDlet;

/**
 * Reads the suite's own data files, some kept under java/ and javax/ as a real terminal
 * suite keeps them, and says the size and first line of each (or that it is missing).
 */
public class DataFiles extends MIDlet {
    private static final String[] NAMES = {
        "/java/bin/sh", "/java/etc/fstab", "/javax/microedition/res/note.txt", "/java/etc/absent",
    };

    protected void startApp() {
        for (int i = 0; i < NAMES.length; i++) {
            System.out.println(NAMES[i] + ": " + describe(NAMES[i]));
        }
        notifyDestroyed();
    }

    private String describe(String name) {
        InputStream in = getClass().getResourceAsStream(name);
        if (in == null) {
            return "none";
        }
        StringBuffer first = new StringBuffer();
        int size = 0;
        boolean inFirst = true;
        try {
            for (int b = in.read(); b != -1; b = in.read()) {
                size++;
                if (b == '\n') {
                    inFirst = false;
                } else if (inFirst) {
                    first.append((char) b);
                }
            }
            in.close();
        } catch (IOException e) {
            return "unreadable: " + e;
        }
        return size + " bytes, first line [" + first + "]";
    }

    protected void pauseApp() {}

    protected void destroyApp(boolean unconditional) {}
}
