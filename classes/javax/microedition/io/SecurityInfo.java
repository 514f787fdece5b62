package javax.microedition.io;

import javax.microedition.pki.Certificate;

/** The protocol, cipher suite and server certificate of a secure connection. */
public interface SecurityInfo {
    Certificate getServerCertificate();

    String getProtocolVersion();

    String getProtocolName();

    String getCipherSuite();
}
