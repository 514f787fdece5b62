/** The metronome's beats as a MIDI file. */
public class MetronomeMidi extends Metronome {
    int variant() {
        return 3;
    }
}
