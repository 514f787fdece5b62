package javax.microedition.lcdui;

/**
 * A text, wrapped to the width it gets: plain, or looking like a hyperlink or a button.
 * The looks other than plain only make sense with a command, and take the focus then.
 */
public class StringItem extends Item {
    private static final int BUTTON_PAD = 3;
    private static final int MIN_TEXT_WIDTH = 40;

    private String text;
    private final int appearance;
    private Font font;

    public StringItem(String label, String text) {
        this(label, text, PLAIN);
    }

    public StringItem(String label, String text, int appearanceMode) {
        super(label);
        if (appearanceMode != PLAIN && appearanceMode != HYPERLINK && appearanceMode != BUTTON) {
            throw new IllegalArgumentException("appearance " + appearanceMode);
        }
        this.text = text;
        this.appearance = appearanceMode;
    }

    public String getText() {
        return text;
    }

    public void setText(String text) {
        this.text = text;
        changed();
    }

    public int getAppearanceMode() {
        return appearance;
    }

    public void setFont(Font font) {
        this.font = font;
        changed();
    }

    public Font getFont() {
        return font != null ? font : Font.getDefaultFont();
    }

    private int pad() {
        return appearance == BUTTON ? BUTTON_PAD : 0;
    }

    private String shownText() {
        return text == null ? "" : text;
    }

    int minContentWidth() {
        return Math.min(prefContentWidth(-1), MIN_TEXT_WIDTH + 2 * pad());
    }

    int minContentHeight() {
        return text == null || text.length() == 0 ? 0 : getFont().getHeight() + 2 * pad();
    }

    /** The widest line as written, unwrapped. */
    int prefContentWidth(int height) {
        String s = shownText();
        if (s.length() == 0) {
            return 0;
        }
        Font f = getFont();
        int widest = 0;
        int start = 0;
        while (start <= s.length()) {
            int end = s.indexOf('\n', start);
            if (end < 0) {
                end = s.length();
            }
            widest = Math.max(widest, f.substringWidth(s, start, end - start));
            start = end + 1;
        }
        return widest + 2 * pad();
    }

    int prefContentHeight(int width) {
        String s = shownText();
        if (s.length() == 0) {
            return 0;
        }
        int lines = TextWrap.lines(s, getFont(), Math.max(width - 2 * pad(), 1), null);
        return lines * getFont().getHeight() + 2 * pad();
    }

    boolean ownRowByDefault() {
        return false;
    }

    boolean outlinedWhenFocused() {
        return appearance == PLAIN;
    }

    void paintContent(Graphics g, int w, int h, boolean focused) {
        String s = shownText();
        Font f = getFont();
        int p = pad();
        if (appearance == BUTTON) {
            g.setColor(focused ? HIGHLIGHT_BG : 0xE0E0E0);
            g.fillRect(0, 0, w - 1, h - 1);
            g.setColor(focused ? Form.HIGHLIGHT : Form.FOREGROUND);
            g.drawRect(0, 0, w - 1, h - 1);
        } else if (appearance == HYPERLINK && focused) {
            g.setColor(Form.HIGHLIGHT);
            g.fillRect(0, 0, w, h);
        }
        if (s.length() == 0) {
            return;
        }
        int[] breaks = new int[TextWrap.lines(s, f, Math.max(w - 2 * p, 1), null) * 2];
        int lines = TextWrap.lines(s, f, Math.max(w - 2 * p, 1), breaks);
        g.setFont(f);
        int color = appearance == HYPERLINK ? (focused ? Form.HIGHLIGHT_TEXT : Form.HIGHLIGHT) : Form.FOREGROUND;
        g.setColor(color);
        int lh = f.getHeight();
        for (int i = 0; i < lines; i++) {
            int from = breaks[2 * i];
            int len = breaks[2 * i + 1] - from;
            int ty = p + i * lh;
            if (appearance == BUTTON) {
                // a button's text is centred
                int tw = f.substringWidth(s, from, len);
                g.drawSubstring(s, from, len, (w - tw) / 2, ty, Graphics.TOP | Graphics.LEFT);
            } else {
                g.drawSubstring(s, from, len, p, ty, Graphics.TOP | Graphics.LEFT);
                if (appearance == HYPERLINK) {
                    int tw = f.substringWidth(s, from, len);
                    g.drawLine(p, ty + f.getBaselinePosition() + 1, p + tw - 1, ty + f.getBaselinePosition() + 1);
                }
            }
        }
    }

    private static final int HIGHLIGHT_BG = 0xC8D8F8;

    void pointerEvent(int kind, int x, int y) {
        // a tap released on a button or link is its default command
        if (kind == 1 && appearance != PLAIN) {
            fireDefault();
        }
    }
}
