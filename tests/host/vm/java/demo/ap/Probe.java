package demo.ap;

import guard.SecureGuard;

/** Calls the guarded methods from package demo.ap. */
public class Probe {
    public static void check(String pkg) {
        SecureGuard.guarded(pkg);
    }

    public static void checkAny(String[] pkgs) {
        SecureGuard.guardedAny(pkgs);
    }

    public static void checkSystem() {
        SecureGuard.guardedSystem();
    }

    /** A Made made through Class.newInstance from here. */
    public static Object make() throws Exception {
        return Class.forName("demo.app.Made").newInstance();
    }
}
