import java.io.ByteArrayInputStream;
import javax.microedition.media.Control;
import javax.microedition.media.Manager;
import javax.microedition.media.Player;
import javax.microedition.media.control.ToneControl;
import javax.microedition.media.control.VolumeControl;

/**
 * Content that no handler plays: AMR named by its type, and data detected as such because
 * no other handler takes them. Each player goes through its whole life cycle, silent; its
 * events are reported in order, and more of them than there are tone channels live at once
 * next to MIDI music that still plays. The players and the report are those of
 * MediaPlayback.
 */
public class MediaAmr extends MediaPlayback {
    // The AMR file header and frames of 12.2 kbit/s (one header byte and 31 bytes each).
    static byte[] amr(int frames) {
        byte[] b = new byte[6 + frames * 32];
        String magic = "#!AMR\n";
        for (int i = 0; i < magic.length(); i++) {
            b[i] = (byte) magic.charAt(i);
        }
        for (int f = 0; f < frames; f++) {
            b[6 + f * 32] = 0x3C;
            for (int i = 1; i < 32; i++) {
                b[6 + f * 32 + i] = (byte) (f * 31 + i * 7);
            }
        }
        return b;
    }

    // The whole life cycle of one player, as a game drives its effects.
    void lifeCycle(String name, Player p) throws Exception {
        StringBuffer s = new StringBuffer(name + ": " + p.getState());
        p.realize();
        s.append(' ').append(p.getState()).append(' ').append(p.getContentType());
        s.append(" duration ").append(p.getDuration());
        p.prefetch();
        s.append(' ').append(p.getState());
        Control[] controls = p.getControls();
        VolumeControl volume = (VolumeControl) p.getControl("VolumeControl");
        s.append(", controls ").append(controls.length).append(' ').append(controls[0] == volume);
        s.append(", level ").append(volume.setLevel(30)).append(' ').append(volume.getLevel());
        volume.setMute(true);
        s.append(" muted ").append(volume.isMuted());
        volume.setMute(false);
        s.append(", ToneControl ").append(p.getControl("ToneControl"));
        s.append(", MIDIControl ").append(p.getControl("javax.microedition.media.control.MIDIControl"));
        System.out.println(s.toString());

        // played once, rewound as games replay an effect, three loops, deallocated and
        // started again, closed
        p.start();
        p.stop();
        s = new StringBuffer(name + ": media time " + p.setMediaTime(0) + " " + p.getMediaTime() + " "
            + p.getState());
        p.setLoopCount(3);
        p.start();
        p.deallocate();
        s.append(", deallocated ").append(p.getState());
        p.start();
        p.close();
        s.append(", closed ").append(p.getState());
        System.out.println(s.toString());
        report(name + " events", p, CLOSED, 1);
    }

    void run() throws Exception {
        lifeCycle("named", player(amr(10), "audio/amr"));
        lifeCycle("detected", player(amr(10), null));
        lifeCycle("unknown bytes", player(new byte[] {1, 2, 3, 4, 5}, null));
        lifeCycle("nothing", player(new byte[0], null));
        // a tone sequence named as AMR is still not played
        byte[] sequence = {ToneControl.VERSION, 1, ToneControl.TEMPO, 30, ToneControl.C4, 8};
        lifeCycle("sequence named", player(sequence, "audio/amr; codec=amr"));

        // music and more effects at once than there are tone channels
        Player music = player(MediaPlayback.midi(), "audio/midi");
        music.start();
        Player[] effects = new Player[6];
        for (int i = 0; i < effects.length; i++) {
            effects[i] = player(amr(5 + i), i % 2 == 0 ? "audio/amr" : null);
            effects[i].prefetch();
        }
        for (int i = 0; i < effects.length; i++) {
            effects[i].start();
        }
        for (int i = 0; i < effects.length; i++) {
            report("effect " + i, effects[i], END_OF_MEDIA, 1);
        }
        report("music", music, END_OF_MEDIA, 1);
        for (int i = 0; i < effects.length; i++) {
            effects[i].close();
        }
        music.close();
        System.out.println("done");
    }
}
