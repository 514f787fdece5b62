import java.io.IOException;
import javax.microedition.io.Connector;
import javax.microedition.lcdui.Alert;
import javax.microedition.lcdui.AlertType;
import javax.microedition.lcdui.Canvas;
import javax.microedition.lcdui.Display;
import javax.microedition.lcdui.Graphics;
import javax.microedition.midlet.MIDlet;

/**
 * The message of a connection that failed, shown in an alert as a game would show it:
 * its lines break between words. Soft key 1 dismisses it to a canvas; * ends.
 */
public class AlertWords extends MIDlet {
    private Display display;

    protected void startApp() {
        if (display != null) {
            return;
        }
        display = Display.getDisplay(this);
        String why;
        try {
            Connector.open("ssl://localhost:1").close();
            why = "opened";
        } catch (IOException e) {
            why = e.getMessage();
        }
        System.out.println(why);
        // at the screen's width a break by character cut the last word: "s" and "sl"
        Alert failed = new Alert("No connection", "Your score of 12850 points was not sent. " + why, null,
                AlertType.ERROR);
        failed.setTimeout(Alert.FOREVER);
        display.setCurrent(failed, new Board());
    }

    protected void pauseApp() {
    }

    protected void destroyApp(boolean unconditional) {
    }

    class Board extends Canvas {
        protected void showNotify() {
            System.out.println("canvas shown");
        }

        protected void paint(Graphics g) {
            g.setColor(0x204080);
            g.fillRect(0, 0, getWidth(), getHeight());
        }

        protected void keyPressed(int keyCode) {
            if (keyCode == KEY_STAR) {
                notifyDestroyed();
            }
        }
    }
}
