package com.movane.io;

import java.io.IOException;
import javax.microedition.io.Connection;
import javax.microedition.io.ConnectionNotFoundException;

import com.movane.util.Secure;

/** The registry of connection schemes and their implementation classes. */
public final class GenericConnection {
    private GenericConnection() {
    }

    /** Opens name through the class registered for its scheme. */
    public static Connection open(String name, int mode, boolean timeouts) throws IOException {
        int colon = name.indexOf(':');
        String scheme = name.substring(0, colon);
        String className = nativeGetProtocolName(scheme);
        if (className == null) {
            throw new ConnectionNotFoundException("The requested protocol does not exist: " + scheme);
        }
        ConnectionProtocol protocol;
        try {
            protocol = (ConnectionProtocol) Class.forName(className).newInstance();
        } catch (ClassNotFoundException e) {
            throw new ConnectionNotFoundException("The requested protocol is not available: " + scheme);
        } catch (Exception e) {
            throw new ConnectionNotFoundException("The requested protocol cannot be used: " + scheme);
        }
        URLChecker.check(name);
        return protocol.openPrim(name, mode, timeouts);
    }

    /**
     * Registers className for scheme; false when the scheme is taken or the table full.
     * Only the library registers schemes, and only for its own classes: a MIDlet's class
     * would see every connection opened through the scheme.
     */
    public static boolean register(String className, String scheme) {
        Secure.checkPackage();
        if (!className.startsWith("com.movane.") && !className.startsWith("quelt.cldc.")) {
            throw new SecurityException("not a class of the library: " + className);
        }
        return nativeSetProtocolName(className, scheme);
    }

    private static native String nativeGetProtocolName(String scheme);

    private static native boolean nativeSetProtocolName(String className, String scheme);
}
