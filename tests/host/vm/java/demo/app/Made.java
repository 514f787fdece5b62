package demo.app;

import com.movane.util.Secure;

/** Its constructor admits makers in package demo.app only. */
public class Made {
    public Made() {
        Secure.checkPackage("demo.app");
    }
}
