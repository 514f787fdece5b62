package javax.microedition.lcdui;

import com.movane.kiv.AbstractKivGUIEvent;
import com.movane.kiv.KivComponent;
import com.movane.kiv.KivGUIEvent;
import com.movane.kiv.KivMIDP;
import com.movane.kiv.KivTextBox;
import com.movane.kiv.KivTextInput;
import com.movane.kiv.KivTicker;
import com.movane.kiv.KivTitle;

/**
 * A screen that edits one text: the ticker and the title above a toolkit text box that
 * takes the rest of the screen and is active while shown. The text's rules (constraints,
 * maximum size, what insert and delete accept) are those of its TextComponent.
 */
public class TextBox extends Screen {
    static {
        nativeInit();
    }

    private final KivTextBox peer;
    private final TextComponent textComponent;
    private KivTicker ticker;
    private KivTitle titleLine;
    private boolean shown;
    private boolean laying;

    public TextBox(String title, String text, int maxSize, int constraints) {
        TextComponent.checkNew(text, maxSize, constraints);
        peer = new KivTextBox(KivMIDP.TEXT_BOX);
        textComponent = new TextComponent(peer, text, maxSize, constraints);
        setTitle(title);
    }

    public String getString() {
        synchronized (Display.calloutLock) {
            return textComponent.getString();
        }
    }

    public void setString(String text) {
        synchronized (Display.calloutLock) {
            textComponent.setString(text);
        }
    }

    public int getChars(char[] data) {
        synchronized (Display.calloutLock) {
            return textComponent.getChars(data);
        }
    }

    public void setChars(char[] data, int offset, int length) {
        synchronized (Display.calloutLock) {
            textComponent.setChars(data, offset, length);
        }
    }

    public void insert(String src, int position) {
        synchronized (Display.calloutLock) {
            textComponent.insert(src, position);
        }
    }

    public void insert(char[] data, int offset, int length, int position) {
        synchronized (Display.calloutLock) {
            textComponent.insert(data, offset, length, position);
        }
    }

    public void delete(int offset, int length) {
        synchronized (Display.calloutLock) {
            textComponent.delete(offset, length);
        }
    }

    public int getMaxSize() {
        return textComponent.getMaxSize();
    }

    public int setMaxSize(int maxSize) {
        synchronized (Display.calloutLock) {
            return textComponent.setMaxSize(maxSize);
        }
    }

    public int size() {
        synchronized (Display.calloutLock) {
            return textComponent.size();
        }
    }

    public int getCaretPosition() {
        synchronized (Display.calloutLock) {
            return textComponent.getCaretPosition();
        }
    }

    public void setConstraints(int constraints) {
        synchronized (Display.calloutLock) {
            textComponent.setConstraints(constraints);
        }
    }

    public int getConstraints() {
        return textComponent.getConstraints();
    }

    public void setInitialInputMode(String characterSubset) {
        textComponent.setInitialInputMode(characterSubset);
    }

    // ---- the display's side ------------------------------------------------------

    KivComponent root() {
        return peer;
    }

    void attachTicker(KivTicker t) {
        KivTicker old = ticker;
        ticker = t;
        if (old != null && old != t && shown) {
            old.hide();
        }
        if (shown && !laying) {
            Display.screenLayoutChanged(this);
        }
    }

    void titleChanged() {
        peer.setTitle(title);
        if (title == null) {
            if (titleLine != null && shown) {
                titleLine.hide();
            }
            titleLine = null;
        } else {
            if (titleLine == null) {
                titleLine = new KivTitle(KivMIDP.DISPLAYABLE_TITLE);
            }
            titleLine.setText(title);
        }
        Display.screenLayoutChanged(this);
    }

    /** The ticker, then the title; the text box takes the rest and is active. */
    void showOn(int graphics, int width, int height) {
        laying = true;
        try {
            syncTicker();
        } finally {
            laying = false;
        }
        int top = place(ticker, 0, width, graphics);
        top = place(titleLine, top, width, graphics);
        peer.setLocation(0, top);
        peer.setSize(width, height - top);
        peer.show(graphics);
        peer.setState(KivComponent.ACTIVE);
        shown = true;
    }

    private static int place(KivComponent c, int y, int width, int graphics) {
        if (c == null) {
            return y;
        }
        int h = c.getPreferredHeight();
        c.setLocation(0, y);
        c.setSize(width, h);
        c.show(graphics);
        return y + h;
    }

    /** Editing ends with the screen, so that the editor hands its text back first. */
    void hideScreen() {
        peer.setState(KivComponent.FOCUSED);
        if (ticker != null) {
            ticker.hide();
        }
        if (titleLine != null) {
            titleLine.hide();
        }
        peer.hide();
        shown = false;
    }

    void paintScreen(int graphics) {
        // each part starts on a fresh context: a paint leaves the clip narrowed
        int g = graphics;
        if (ticker != null) {
            ticker.paint(g);
            KivComponent.nativeUIGraphicsInit();
            g = KivComponent.getGraphics();
        }
        if (titleLine != null) {
            titleLine.paint(g);
            KivComponent.nativeUIGraphicsInit();
            g = KivComponent.getGraphics();
        }
        peer.paint(g);
    }

    /** When editing ends, or the editor changed the text, the text is taken back into MIDP's form. */
    Command guiEvent(KivGUIEvent e) {
        if (e.getComponentHandle() == peer.handle()) {
            int type = e.getType();
            if (type == AbstractKivGUIEvent.REPAINT_SCREEN || type == KivTextInput.TEXT_CHANGED) {
                synchronized (Display.calloutLock) {
                    textComponent.editingEnded();
                }
            }
        }
        return null;
    }

    private static native boolean nativeInit();
}
