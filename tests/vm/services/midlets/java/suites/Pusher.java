package suites;

import javax.microedition.io.PushRegistry;
import javax.microedition.midlet.MIDlet;

/** Asks the push registry what it holds and tries to register, printing each answer. */
public class Pusher extends MIDlet {
    private static String outcome(Throwable t) {
        String name = t.getClass().getName();
        return name.substring(name.lastIndexOf('.') + 1);
    }

    private static void register(String connection, String midlet, String filter) {
        try {
            PushRegistry.registerConnection(connection, midlet, filter);
            System.out.println("register " + connection + ": registered");
        } catch (Throwable t) {
            System.out.println("register " + connection + ": " + outcome(t));
        }
    }

    protected void startApp() {
        String[] all = PushRegistry.listConnections(false);
        System.out.println("registered " + all.length);
        for (int i = 0; i < all.length; i++) {
            System.out.println(all[i] + " " + PushRegistry.getMIDlet(all[i]) + " " + PushRegistry.getFilter(all[i]));
        }
        System.out.println("available " + PushRegistry.listConnections(true).length);
        System.out.println("unknown " + PushRegistry.getMIDlet("socket://:1") + " " + PushRegistry.getFilter(null));
        register("socket://:5000", "suites.Pusher", "*");
        register("socket://:5000", "suites.Hello", "*");
        register("nothing", "suites.Pusher", "*");
        register("socket://:5000", null, "*");
        if (all.length > 0) {
            register(all[0], "suites.Pusher", "*");
        }
        try {
            PushRegistry.registerAlarm("suites.Pusher", System.currentTimeMillis() + 60000);
            System.out.println("alarm: registered");
        } catch (Throwable t) {
            System.out.println("alarm: " + outcome(t));
        }
        System.out.println("unregister unknown " + PushRegistry.unregisterConnection("socket://:1"));
        if (all.length > 0) {
            System.out.println("unregister " + all[0] + " " + PushRegistry.unregisterConnection(all[0]));
            System.out.println("registered " + PushRegistry.listConnections(false).length);
        }
        notifyDestroyed();
    }

    protected void pauseApp() {
    }

    protected void destroyApp(boolean unconditional) {
    }
}
