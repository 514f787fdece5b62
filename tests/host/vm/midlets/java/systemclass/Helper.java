package java.util;

/** A class the suite puts into the system's own package: it must never load. */
public class Helper {
    public static String name() {
        return "replaced";
    }
}
