package javax.microedition.lcdui;

import com.movane.kiv.AbstractKivGUIEvent;
import com.movane.kiv.KivComponent;
import com.movane.kiv.KivGUIEvent;
import com.movane.kiv.KivMIDP;
import com.movane.kiv.KivTextBox;
import com.movane.kiv.KivTextInput;
import com.movane.kiv.KivTicker;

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
    private final ScreenStrip strip;

    public TextBox(String title, String text, int maxSize, int constraints) {
        TextComponent.checkNew(text, maxSize, constraints);
        peer = new KivTextBox(KivMIDP.TEXT_BOX);
        textComponent = new TextComponent(peer, text, maxSize, constraints);
        strip = new ScreenStrip(this, peer);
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
        strip.attachTicker(t);
    }

    void titleChanged() {
        peer.setTitle(title);
        strip.titleChanged(title);
    }

    void showOn(int graphics, int width, int height) {
        strip.showOn(graphics, width, height);
    }

    /** Editing ends with the screen, so that the editor hands its text back first. */
    void hideScreen() {
        peer.setState(KivComponent.FOCUSED);
        strip.hide();
    }

    /**
     * The editor is a window of the platform that would keep the keys and draw over a
     * window above the box: it hands its text back and rests until that is gone.
     */
    void editorCovered(boolean covered) {
        if (covered) {
            peer.setState(KivComponent.FOCUSED);
            peer.hide();
        } else {
            peer.show(KivComponent.getGraphics());
            peer.setState(KivComponent.ACTIVE);
        }
    }

    void paintScreen(int graphics) {
        strip.paint(graphics);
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
