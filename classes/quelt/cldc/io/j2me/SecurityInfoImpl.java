package quelt.cldc.io.j2me;

import java.io.IOException;
import javax.microedition.io.SecurityInfo;
import javax.microedition.pki.Certificate;

/** The security facts of an HTTPS connection, read whole while the connection is open. */
public final class SecurityInfoImpl implements SecurityInfo {
    private final String protocolVersion;
    private final String protocolName;
    private final String cipherSuite;
    private final Certificate certificate;

    private SecurityInfoImpl(int c) throws IOException {
        protocolVersion = nativeGetProtocolVersion(c);
        protocolName = nativeGetProtocolName(c);
        cipherSuite = nativeGetCipherSuite(c);
        certificate = ServerCertificate.read(c);
    }

    /** The facts of connection c; IOException when it is closed. */
    public static SecurityInfo read(int c) throws IOException {
        SecurityInfoImpl info = new SecurityInfoImpl(c);
        if (info.protocolName == null) {
            throw new IOException("connection closed");
        }
        return info;
    }

    public Certificate getServerCertificate() {
        return certificate;
    }

    public String getProtocolVersion() {
        return protocolVersion;
    }

    public String getProtocolName() {
        return protocolName;
    }

    public String getCipherSuite() {
        return cipherSuite;
    }

    private static native String nativeGetProtocolVersion(int c);

    private static native String nativeGetProtocolName(int c);

    private static native String nativeGetCipherSuite(int c);
}
