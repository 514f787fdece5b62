package javax.microedition.io;

import java.io.IOException;

/** A stream connection over TCP, with the options of its socket. */
public interface SocketConnection extends StreamConnection {
    byte DELAY = 0;

    byte LINGER = 1;

    byte KEEPALIVE = 2;

    byte RCVBUF = 3;

    byte SNDBUF = 4;

    void setSocketOption(byte option, int value) throws IllegalArgumentException, IOException;

    int getSocketOption(byte option) throws IllegalArgumentException, IOException;

    String getLocalAddress() throws IOException;

    int getLocalPort() throws IOException;

    String getAddress() throws IOException;

    int getPort() throws IOException;
}
