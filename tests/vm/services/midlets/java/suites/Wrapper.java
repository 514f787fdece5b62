package suites;

import javax.microedition.lcdui.StringItem;
import javax.microedition.midlet.MIDlet;

/**
 * Wraps texts in StringItems of a given width and prints how many lines each takes: a
 * table of cases, or with "Wrap-Ideographs: n" one text of n ideographs.
 */
public class Wrapper extends MIDlet {
    private static final String[][] CASES = {
        // name, width, text
        {"fits", "40", "abc abc"},
        {"breaks at the last blank that fits", "40", "xxxxx xxxxx xxxxx"},
        {"fills the width exactly", "42", "xxxxxxxxxxxxxx"},
        {"one pixel short", "41", "xxxxxxxxxxxxxx"},
        {"a blank just past the width", "40", "xxxxxxxxxxxxx xxxxx"},
        {"blanks at a break are dropped", "40", "xxxxxxxxxxxxx     xxxxx"},
        {"leading blanks are kept", "40", "   xxxxx"},
        {"a word wider than the line is cut", "40", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
        {"line feeds", "40", "a\n\nb"},
        {"a final line feed", "40", "a\n"},
        {"a wrapped paragraph, then another", "40", "xxxxx xxxxx xxxxx\nxxxxx xxxxx xxxxx"},
        {"ideographs", "40", ideographs(10)},
        {"ideographs filling the width", "48", ideographs(10)},
        {"ideographs after a word", "40", "xx " + ideographs(7)},
        {"blanks only", "40", "                          "},
    };

    static String ideographs(int n) {
        StringBuffer b = new StringBuffer(n);
        for (int i = 0; i < n; i++) {
            b.append((char) (0x4E00 + i % 500));
        }
        return b.toString();
    }

    static int lines(String text, int width) {
        StringItem one = new StringItem(null, "a");
        StringItem item = new StringItem(null, text);
        one.setPreferredSize(width, -1);
        item.setPreferredSize(width, -1);
        int lineHeight = one.getFont().getHeight();
        return (item.getPreferredHeight() - one.getPreferredHeight()) / lineHeight + 1;
    }

    protected void startApp() {
        String n = getAppProperty("Wrap-Ideographs");
        if (n != null) {
            System.out.println(lines(ideographs(Integer.parseInt(n)), 120) + " lines");
        } else {
            for (int i = 0; i < CASES.length; i++) {
                System.out.println(CASES[i][0] + ": " + lines(CASES[i][2], Integer.parseInt(CASES[i][1])));
            }
        }
        notifyDestroyed();
    }

    protected void pauseApp() {
    }

    protected void destroyApp(boolean unconditional) {
    }
}
