package gone;

/** Compiled against, never packed: a class of another phone's API that the run lacks. */
public class Missing {
}
