package quelt.cldc.io.j2me.http;

import java.io.IOException;
import javax.microedition.io.HttpsConnection;
import javax.microedition.io.SecurityInfo;
import quelt.cldc.io.j2me.SecurityInfoImpl;

/** https:// connections: the same requests over TLS, with their security facts. */
public class HttpsConnectionImpl extends HttpConnectionImpl implements HttpsConnection {
    private SecurityInfo info;

    protected String defaultScheme() {
        return "https";
    }

    protected int defaultPort() {
        return 443;
    }

    public SecurityInfo getSecurityInfo() throws IOException {
        if (info == null) {
            // read at once: the facts go with the connection when it closes
            info = SecurityInfoImpl.read(client().handle());
        }
        return info;
    }
}
