import javax.microedition.lcdui.Canvas;
import javax.microedition.lcdui.Command;
import javax.microedition.lcdui.CustomItem;
import javax.microedition.lcdui.Display;
import javax.microedition.lcdui.Form;
import javax.microedition.lcdui.Graphics;
import javax.microedition.lcdui.Item;
import javax.microedition.lcdui.ItemCommandListener;
import javax.microedition.lcdui.ItemStateListener;
import javax.microedition.lcdui.StringItem;
import javax.microedition.midlet.MIDlet;

/**
 * A custom item that draws a 4 x 3 grid with a cursor: the arrow keys move the cursor
 * inside it (traverse) until an edge, where the focus goes on to the items around it;
 * digits write into the cell and tell the form's listener.
 */
public class CustomGrid extends MIDlet implements ItemStateListener, ItemCommandListener {
    private Grid grid;

    protected void startApp() {
        if (grid != null) {
            return;
        }
        Form form = new Form("Grid");
        StringItem above = new StringItem(null, "Above", Item.BUTTON);
        Command go = new Command("Go", Command.ITEM, 1);
        above.setDefaultCommand(go);
        above.setItemCommandListener(this);
        above.setLayout(Item.LAYOUT_2 | Item.LAYOUT_NEWLINE_AFTER);
        grid = new Grid();
        StringItem below = new StringItem(null, "Below", Item.BUTTON);
        below.setDefaultCommand(go);
        below.setItemCommandListener(this);
        below.setLayout(Item.LAYOUT_2 | Item.LAYOUT_NEWLINE_BEFORE);
        form.append(above);
        form.append(grid);
        form.append(below);
        form.setItemStateListener(this);
        Display.getDisplay(this).setCurrent(form);
    }

    public void itemStateChanged(Item item) {
        char cell = grid.cells[grid.row * Grid.COLS + grid.col];
        System.out.println("state: cell " + grid.col + "," + grid.row + " is " + cell);
    }

    /** The button above hands the focus back to the grid through the display. */
    public void commandAction(Command c, Item item) {
        String text = ((StringItem) item).getText();
        System.out.println("command " + c.getLabel() + " on " + text);
        if (text.equals("Above")) {
            Display.getDisplay(this).setCurrentItem(grid);
        }
    }

    protected void pauseApp() {
    }

    protected void destroyApp(boolean unconditional) {
    }

    static final class Grid extends CustomItem {
        static final int COLS = 4;
        static final int ROWS = 3;
        static final int CELL = 20;
        final char[] cells = new char[COLS * ROWS];
        int col;
        int row;
        boolean inside;

        Grid() {
            super("Grid");
            for (int i = 0; i < cells.length; i++) {
                cells[i] = '.';
            }
        }

        protected int getMinContentWidth() {
            return COLS * CELL + 1;
        }

        protected int getMinContentHeight() {
            return ROWS * CELL + 1;
        }

        protected int getPrefContentWidth(int h) {
            return COLS * CELL + 1;
        }

        protected int getPrefContentHeight(int w) {
            return ROWS * CELL + 1;
        }

        protected void paint(Graphics g, int w, int h) {
            for (int r = 0; r < ROWS; r++) {
                for (int c = 0; c < COLS; c++) {
                    boolean cursor = inside && r == row && c == col;
                    g.setColor(cursor ? 0x3060C0 : 0xF0F0F0);
                    g.fillRect(c * CELL, r * CELL, CELL, CELL);
                    g.setColor(cursor ? 0xFFFFFF : 0);
                    g.drawChar(cells[r * COLS + c], c * CELL + CELL / 2, r * CELL + 2, Graphics.TOP | Graphics.HCENTER);
                }
            }
            g.setColor(inside ? 0x3060C0 : 0x808080);
            for (int r = 0; r <= ROWS; r++) {
                g.drawLine(0, r * CELL, COLS * CELL, r * CELL);
            }
            for (int c = 0; c <= COLS; c++) {
                g.drawLine(c * CELL, 0, c * CELL, ROWS * CELL);
            }
        }

        protected boolean traverse(int dir, int vw, int vh, int[] vis) {
            if (!inside) {
                // entering: the cursor starts at the side the focus came from
                inside = true;
                row = dir == Canvas.UP ? ROWS - 1 : dir == Canvas.DOWN ? 0 : row;
                System.out.println("traverse in, cursor " + col + "," + row);
            } else {
                int c = col + (dir == Canvas.RIGHT ? 1 : dir == Canvas.LEFT ? -1 : 0);
                int r = row + (dir == Canvas.DOWN ? 1 : dir == Canvas.UP ? -1 : 0);
                if (c < 0 || c >= COLS || r < 0 || r >= ROWS) {
                    System.out.println("traverse out at " + col + "," + row);
                    return false;
                }
                col = c;
                row = r;
            }
            vis[0] = col * CELL;
            vis[1] = row * CELL;
            vis[2] = CELL;
            vis[3] = CELL;
            repaint();
            return true;
        }

        protected void traverseOut() {
            inside = false;
            System.out.println("traverseOut");
            repaint();
        }

        protected void keyPressed(int keyCode) {
            System.out.println("keyPressed " + keyCode + " action " + getGameAction(keyCode));
            if (keyCode >= Canvas.KEY_NUM0 && keyCode <= Canvas.KEY_NUM9) {
                cells[row * COLS + col] = (char) keyCode;
                repaint();
                notifyStateChanged();
            }
        }

        protected void keyReleased(int keyCode) {
            System.out.println("keyReleased " + keyCode);
        }

        protected void sizeChanged(int w, int h) {
            System.out.println("sizeChanged " + w + "x" + h);
        }

        protected void showNotify() {
            System.out.println("showNotify");
        }
    }
}
