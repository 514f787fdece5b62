/**
 * The package check: who may call a guarded method, judged by the package of the caller
 * of the method that checks.
 */
public class SecureTest {
    interface Call {
        void run() throws Exception;
    }

    static void show(String what, Call c) {
        String result;
        try {
            c.run();
            result = "passes";
        } catch (SecurityException e) {
            result = "SecurityException";
        } catch (Exception e) {
            result = e.toString();
        }
        System.out.println(what + ": " + result);
    }

    public static void main(String[] args) {
        show("demo/app asks for demo.app", new Call() {
            public void run() {
                demo.app.Probe.check("demo.app");
            }
        });
        show("demo/apps asks for demo.app", new Call() {
            public void run() {
                demo.apps.Probe.check("demo.app");
            }
        });
        show("demo/ap asks for demo.app", new Call() {
            public void run() {
                demo.ap.Probe.check("demo.app");
            }
        });
        show("demo/app asks for null", new Call() {
            public void run() {
                demo.app.Probe.check(null);
            }
        });
        show("demo/app asks for the system", new Call() {
            public void run() {
                demo.app.Probe.checkSystem();
            }
        });
        show("demo/ap asks for any of x.y, null, demo.ap", new Call() {
            public void run() {
                demo.ap.Probe.checkAny(new String[] {"x.y", null, "demo.ap"});
            }
        });
        show("demo/ap asks for any of x.y", new Call() {
            public void run() {
                demo.ap.Probe.checkAny(new String[] {"x.y"});
            }
        });
        show("demo/ap asks for any of null", new Call() {
            public void run() {
                demo.ap.Probe.checkAny(null);
            }
        });
        show("the default package asks for the system", new Call() {
            public void run() {
                guard.SecureGuard.guardedSystem();
            }
        });
        show("newInstance from demo/app", new Call() {
            public void run() throws Exception {
                demo.app.Probe.make();
            }
        });
        show("newInstance from demo/ap", new Call() {
            public void run() throws Exception {
                demo.ap.Probe.make();
            }
        });
    }
}
