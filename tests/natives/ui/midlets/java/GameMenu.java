import javax.microedition.lcdui.Command;
import javax.microedition.lcdui.CommandListener;
import javax.microedition.lcdui.Display;
import javax.microedition.lcdui.Displayable;
import javax.microedition.lcdui.Graphics;
import javax.microedition.lcdui.game.GameCanvas;
import javax.microedition.midlet.MIDlet;

/**
 * A game canvas whose own thread flushes without pause, with more commands than soft
 * keys: the command menu that soft key 2 opens must stay on the screen until it closes.
 * The star key ends.
 */
public class GameMenu extends MIDlet implements CommandListener {
    private Game game;

    protected void startApp() {
        if (game != null) {
            return;
        }
        game = new Game();
        game.addCommand(new Command("Quit", Command.EXIT, 1));
        game.addCommand(new Command("Options", Command.SCREEN, 1));
        game.addCommand(new Command("Scores", Command.SCREEN, 2));
        game.addCommand(new Command("Help", Command.HELP, 3));
        game.setCommandListener(this);
        Display.getDisplay(this).setCurrent(game);
        new Thread(game).start();
    }

    public void commandAction(Command c, Displayable d) {
        System.out.println("commandAction " + c.getLabel());
    }

    protected void pauseApp() {
    }

    protected void destroyApp(boolean unconditional) {
    }

    class Game extends GameCanvas implements Runnable {
        private volatile boolean running = true;

        Game() {
            super(false);
        }

        public void run() {
            Graphics g = getGraphics();
            while (running) {
                g.setColor(0x603030);
                g.fillRect(0, 0, getWidth(), getHeight());
                g.setColor(0xFFFF00);
                g.fillRect(40, 40, 30, 30);
                flushGraphics();
                Thread.yield();
            }
        }

        protected void keyPressed(int keyCode) {
            if (keyCode == KEY_STAR) {
                running = false;
                notifyDestroyed();
            }
        }
    }
}
