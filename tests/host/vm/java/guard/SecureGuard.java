package guard;

import com.movane.util.Secure;

/** Guarded methods: each lets only the callers the check admits go on. */
public class SecureGuard {
    public static void guarded(String pkg) {
        Secure.checkPackage(pkg);
    }

    public static void guardedAny(String[] pkgs) {
        Secure.checkPackage(pkgs);
    }

    public static void guardedSystem() {
        Secure.checkPackage();
    }
}
