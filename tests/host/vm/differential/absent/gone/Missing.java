package gone;

/** Compiled against, never packed: a class the programs name but the run cannot find. */
public class Missing {
}
