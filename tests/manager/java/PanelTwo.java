/** The second MIDlet of a suite: the same panel in another colour. */
public class PanelTwo extends Panel {
    protected int color() {
        return 0x30A050;
    }
}
