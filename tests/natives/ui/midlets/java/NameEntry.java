import javax.microedition.lcdui.Canvas;
import javax.microedition.lcdui.Command;
import javax.microedition.lcdui.CommandListener;
import javax.microedition.lcdui.Display;
import javax.microedition.lcdui.Displayable;
import javax.microedition.lcdui.Graphics;
import javax.microedition.lcdui.TextBox;
import javax.microedition.midlet.MIDlet;

/**
 * A game's name entry: a text box whose Ok makes the game's canvas current. The canvas
 * acts on releases, as games that open their menu on the release of a soft key do; every
 * key call it gets is printed, and the release of 5 ends.
 */
public class NameEntry extends MIDlet implements CommandListener {
    static final Command OK = new Command("Ok", Command.OK, 1);

    private Display display;
    private TextBox name;

    protected void startApp() {
        if (display != null) {
            return;
        }
        display = Display.getDisplay(this);
        name = new TextBox("Your name", "", 12, 0);
        name.addCommand(OK);
        name.setCommandListener(this);
        display.setCurrent(name);
    }

    public void commandAction(Command c, Displayable d) {
        System.out.println("name " + name.getString());
        display.setCurrent(new Game());
    }

    protected void pauseApp() {
    }

    protected void destroyApp(boolean unconditional) {
    }

    class Game extends Canvas {
        Game() {
            setFullScreenMode(true);
        }

        protected void showNotify() {
            System.out.println("game shown");
        }

        protected void paint(Graphics g) {
            g.setColor(0x204060);
            g.fillRect(0, 0, getWidth(), getHeight());
        }

        protected void keyPressed(int keyCode) {
            System.out.println("keyPressed " + getKeyName(keyCode));
        }

        protected void keyRepeated(int keyCode) {
            System.out.println("keyRepeated " + getKeyName(keyCode));
        }

        protected void keyReleased(int keyCode) {
            System.out.println("keyReleased " + getKeyName(keyCode));
            if (keyCode == KEY_NUM5) {
                notifyDestroyed();
            }
        }
    }
}
