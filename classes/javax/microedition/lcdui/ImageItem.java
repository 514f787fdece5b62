package javax.microedition.lcdui;

/** An image with a text for when it cannot be shown; plain, hyperlink or button looks. */
public class ImageItem extends Item {
    private Image image;
    private String altText;
    private final int appearance;

    public ImageItem(String label, Image img, int layout, String altText) {
        this(label, img, layout, altText, PLAIN);
    }

    public ImageItem(String label, Image image, int layout, String altText, int appearanceMode) {
        super(label);
        if (appearanceMode != PLAIN && appearanceMode != HYPERLINK && appearanceMode != BUTTON) {
            throw new IllegalArgumentException("appearance " + appearanceMode);
        }
        setLayout(layout);
        this.image = copied(image);
        this.altText = altText;
        this.appearance = appearanceMode;
    }

    public Image getImage() {
        return image;
    }

    /** A mutable image is copied: later drawing into it does not change the item. */
    public void setImage(Image img) {
        image = copied(img);
        changed();
    }

    public String getAltText() {
        return altText;
    }

    public void setAltText(String text) {
        altText = text;
    }

    public int getAppearanceMode() {
        return appearance;
    }

    private static Image copied(Image img) {
        return img != null && img.isMutable() ? Image.createImage(img) : img;
    }

    private int pad() {
        return appearance == BUTTON ? 2 : 0;
    }

    int minContentWidth() {
        return prefContentWidth(-1);
    }

    int minContentHeight() {
        return prefContentHeight(-1);
    }

    int prefContentWidth(int height) {
        return image == null ? 0 : image.getWidth() + 2 * pad();
    }

    int prefContentHeight(int width) {
        return image == null ? 0 : image.getHeight() + 2 * pad();
    }

    boolean ownRowByDefault() {
        return false;
    }

    void paintContent(Graphics g, int w, int h, boolean focused) {
        if (image == null) {
            return;
        }
        int p = pad();
        if (appearance == BUTTON) {
            g.setColor(focused ? Form.HIGHLIGHT : Form.FOREGROUND);
            g.drawRect(0, 0, w - 1, h - 1);
        }
        g.drawImage(image, p, p, Graphics.TOP | Graphics.LEFT);
        if (appearance == HYPERLINK) {
            g.setColor(Form.HIGHLIGHT);
            g.drawLine(0, h - 1, w - 1, h - 1);
        }
    }

    void pointerEvent(int kind, int x, int y) {
        if (kind == 1 && appearance != PLAIN) {
            fireDefault();
        }
    }
}
