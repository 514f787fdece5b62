/** The metronome's beats as a tone sequence. */
public class MetronomeSequence extends Metronome {
    int variant() {
        return 2;
    }
}
