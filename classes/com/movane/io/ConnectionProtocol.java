package com.movane.io;

import java.io.IOException;
import javax.microedition.io.Connection;

/** What the implementation class of a connection scheme offers Connector. */
public interface ConnectionProtocol {
    /** Opens the connection of name (the whole URL) in the Connector mode. */
    Connection openPrim(String name, int mode, boolean timeouts) throws IOException;
}
