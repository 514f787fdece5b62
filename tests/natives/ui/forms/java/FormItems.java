import java.util.Date;
import java.util.TimeZone;
import javax.microedition.lcdui.ChoiceGroup;
import javax.microedition.lcdui.Command;
import javax.microedition.lcdui.CommandListener;
import javax.microedition.lcdui.CustomItem;
import javax.microedition.lcdui.DateField;
import javax.microedition.lcdui.Display;
import javax.microedition.lcdui.Displayable;
import javax.microedition.lcdui.Form;
import javax.microedition.lcdui.Gauge;
import javax.microedition.lcdui.Graphics;
import javax.microedition.lcdui.Image;
import javax.microedition.lcdui.ImageItem;
import javax.microedition.lcdui.Item;
import javax.microedition.lcdui.ItemCommandListener;
import javax.microedition.lcdui.ItemStateListener;
import javax.microedition.lcdui.Spacer;
import javax.microedition.lcdui.StringItem;
import javax.microedition.lcdui.TextField;
import javax.microedition.midlet.MIDlet;

/**
 * A form of every item kind. startApp first prints what the
 * API refuses; then the script moves through the items, changes each one and runs the
 * item commands, and the listeners print what they are told.
 */
public class FormItems extends MIDlet implements ItemStateListener, ItemCommandListener, CommandListener {
    private final Command open = new Command("Open", Command.ITEM, 1);
    private final Command press = new Command("Press", Command.ITEM, 1);
    private final Command exit = new Command("Exit", Command.EXIT, 1);
    private Form form;
    private Gauge volume;
    private ChoiceGroup size;
    private ChoiceGroup extras;
    private ChoiceGroup colour;

    protected void startApp() {
        if (form != null) {
            return;
        }
        refusals();
        form = new Form("Every item");
        StringItem plain = new StringItem("Plain", "A text long enough to wrap onto a second line of the form");
        StringItem link = new StringItem(null, "A hyperlink", Item.HYPERLINK);
        link.setDefaultCommand(open);
        link.setItemCommandListener(this);
        StringItem button = new StringItem(null, "Button", Item.BUTTON);
        button.setDefaultCommand(press);
        button.setItemCommandListener(this);
        button.setLayout(Item.LAYOUT_2 | Item.LAYOUT_RIGHT);
        Image img = Image.createImage(24, 16);
        Graphics g = img.getGraphics();
        g.setColor(0xC03030);
        g.fillRect(0, 0, 24, 16);
        g.setColor(0xFFFF00);
        g.fillArc(6, 2, 12, 12, 0, 360);
        ImageItem picture = new ImageItem("Image", img, Item.LAYOUT_2 | Item.LAYOUT_CENTER | Item.LAYOUT_NEWLINE_BEFORE,
                "a sun");
        Spacer spacer = new Spacer(10, 6);
        // the spacer takes the alignment back to the left for the items after it
        spacer.setLayout(Item.LAYOUT_2 | Item.LAYOUT_LEFT | Item.LAYOUT_NEWLINE_BEFORE | Item.LAYOUT_NEWLINE_AFTER);
        volume = new Gauge("Volume", true, 5, 2);
        Gauge progress = new Gauge("Progress", false, 10, 7);
        size = new ChoiceGroup("Size", ChoiceGroup.EXCLUSIVE, new String[] {"Small", "Large"}, null);
        extras = new ChoiceGroup("Extras", ChoiceGroup.MULTIPLE, new String[] {"Milk", "Sugar"}, null);
        colour = new ChoiceGroup("Colour", ChoiceGroup.POPUP, new String[] {"Red", "Green", "Blue"}, null);
        Swatch swatch = new Swatch();
        form.append(plain);
        form.append(link);
        form.append(button);
        form.append(picture);
        form.append(spacer);
        form.append(volume);
        form.append(progress);
        form.append(size);
        form.append(extras);
        form.append(colour);
        form.append(swatch);
        form.append(new TextField("Note", "Hi", 20, TextField.ANY));
        DateField day = new DateField("Day", DateField.DATE, TimeZone.getTimeZone("GMT"));
        // 1 March 2024
        day.setDate(new Date(1709251200000L));
        form.append(day);
        form.setItemStateListener(this);
        form.addCommand(exit);
        form.setCommandListener(this);
        System.out.println("form of " + form.size() + " items, " + form.getWidth() + " wide");
        Display.getDisplay(this).setCurrent(form);
    }

    /** Arguments the API refuses, each before it changes anything. */
    private void refusals() {
        final Form f = new Form("checks");
        final StringItem s = new StringItem("s", "t");
        f.append(s);
        final Form other = new Form("other");
        expect("append of an owned item", new Attempt() {
            void run() {
                other.append(s);
            }
        });
        expect("append of null", new Attempt() {
            void run() {
                other.append((Item) null);
            }
        });
        expect("insert past the end", new Attempt() {
            void run() {
                f.insert(2, new Spacer(1, 1));
            }
        });
        expect("set of an owned item", new Attempt() {
            void run() {
                f.set(0, s);
            }
        });
        expect("delete past the end", new Attempt() {
            void run() {
                f.delete(1);
            }
        });
        expect("get of -1", new Attempt() {
            void run() {
                f.get(-1);
            }
        });
        expect("a layout with stray bits", new Attempt() {
            void run() {
                s.setLayout(0x80000);
            }
        });
        expect("a preferred width of -2", new Attempt() {
            void run() {
                s.setPreferredSize(-2, 10);
            }
        });
        expect("a command for a spacer", new Attempt() {
            void run() {
                new Spacer(1, 1).addCommand(exit);
            }
        });
        expect("a negative spacer", new Attempt() {
            void run() {
                new Spacer(-1, 1);
            }
        });
        expect("an implicit choice group", new Attempt() {
            void run() {
                new ChoiceGroup("c", ChoiceGroup.IMPLICIT);
            }
        });
        expect("a choice group element of null", new Attempt() {
            void run() {
                new ChoiceGroup("c", ChoiceGroup.EXCLUSIVE, new String[] {"a", null}, null);
            }
        });
        expect("a choice group index past the end", new Attempt() {
            void run() {
                new ChoiceGroup("c", ChoiceGroup.MULTIPLE).setSelectedIndex(0, true);
            }
        });
        expect("an interactive gauge without a maximum", new Attempt() {
            void run() {
                new Gauge("g", true, 0, 0);
            }
        });
        expect("a string item's appearance 7", new Attempt() {
            void run() {
                new StringItem("a", "b", 7);
            }
        });
        expect("notifyStateChanged outside a form", new Attempt() {
            void run() {
                new StringItem("a", "b").notifyStateChanged();
            }
        });
        expect("setCurrentItem of an item in no form", new Attempt() {
            void run() {
                Display.getDisplay(FormItems.this).setCurrentItem(new StringItem("a", "b"));
            }
        });
        expect("a new form with an owned item", new Attempt() {
            void run() {
                new Form("x", new Item[] {new Spacer(1, 1), s});
            }
        });
        System.out.println("after the refusals the form holds " + f.size() + " item: " + (f.get(0) == s));
        f.delete(0);
        other.append(s);
        System.out.println("a deleted item goes to another form: " + (other.get(0) == s));
        StringItem sized = new StringItem(null, "x");
        sized.setPreferredSize(100, -1);
        System.out.println("a locked width: " + sized.getPreferredWidth() + ", not below the minimum: "
                + (sized.getPreferredWidth() >= sized.getMinimumWidth()));
    }

    abstract static class Attempt {
        abstract void run();
    }

    private static void expect(String what, Attempt a) {
        try {
            a.run();
            System.out.println(what + ": accepted");
        } catch (RuntimeException e) {
            System.out.println(what + ": " + e.getClass().getName());
        }
    }

    public void itemStateChanged(Item item) {
        if (item == volume) {
            System.out.println("state: Volume is " + volume.getValue());
        } else if (item instanceof ChoiceGroup) {
            ChoiceGroup c = (ChoiceGroup) item;
            StringBuffer sb = new StringBuffer("state: " + c.getLabel() + " is");
            for (int i = 0; i < c.size(); i++) {
                if (c.isSelected(i)) {
                    sb.append(' ').append(c.getString(i));
                }
            }
            System.out.println(sb.toString());
        } else if (item instanceof TextField) {
            System.out.println("state: " + item.getLabel() + " is " + ((TextField) item).getString());
        } else if (item instanceof DateField) {
            System.out.println("state: " + item.getLabel() + " is " + ((DateField) item).getDate().getTime());
        } else {
            System.out.println("state: " + item.getLabel());
        }
    }

    public void commandAction(Command c, Item item) {
        System.out.println("item command " + c.getLabel() + " on " + ((StringItem) item).getText());
    }

    public void commandAction(Command c, Displayable d) {
        System.out.println("form command " + c.getLabel());
        if (c == exit) {
            notifyDestroyed();
        }
    }

    protected void pauseApp() {
    }

    protected void destroyApp(boolean unconditional) {
    }

    /** A custom item of a fixed size that shows whether it has the focus. */
    static final class Swatch extends CustomItem {
        private boolean focused;

        Swatch() {
            super("Swatch");
        }

        protected int getMinContentWidth() {
            return 40;
        }

        protected int getMinContentHeight() {
            return 20;
        }

        protected int getPrefContentWidth(int h) {
            return 80;
        }

        protected int getPrefContentHeight(int w) {
            return 24;
        }

        protected void paint(Graphics g, int w, int h) {
            g.setColor(0x30A030);
            g.fillRect(0, 0, w, h);
            if (focused) {
                g.setColor(0);
                g.drawRect(0, 0, w - 1, h - 1);
            }
        }

        protected boolean traverse(int dir, int vw, int vh, int[] vis) {
            if (!focused) {
                focused = true;
                repaint();
            }
            return false;
        }

        protected void traverseOut() {
            focused = false;
            repaint();
        }
    }
}
