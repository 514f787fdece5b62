package quelt.cldc.io.j2me;

import java.io.IOException;
import javax.microedition.pki.Certificate;

/** The server certificate of an HTTPS connection, read whole while the connection is open. */
public final class ServerCertificate implements Certificate {
    private final String subject;
    private final String issuer;
    private final String type;
    private final String version;
    private final String sigAlgName;
    private final long notBefore;
    private final long notAfter;
    private final String serial;

    private ServerCertificate(int c) throws IOException {
        subject = nativeGetSubject(c);
        issuer = nativeGetIssuer(c);
        type = nativeGetType(c);
        int v = nativeGetVersion(c);
        version = v > 0 ? Integer.toString(v) : null;
        sigAlgName = nativeGetSigAlgName(c);
        ValidityDate d = new ValidityDate();
        notBefore = nativeGetNotBefore(c, d) > 0 ? toMillis(d.arrayData) : 0;
        d = new ValidityDate();
        notAfter = nativeGetNotAfter(c, d) > 0 ? toMillis(d.arrayData) : 0;
        serial = nativeGetSerialNumber(c);
    }

    /** The certificate of connection c, or null when it has none. */
    static ServerCertificate read(int c) throws IOException {
        if (nativeGetVersion(c) < 0) {
            return null;
        }
        return new ServerCertificate(c);
    }

    // "YYYYMMDDhhmmssZ" to milliseconds since 1970
    private static long toMillis(byte[] t) {
        if (t == null || t.length < 14) {
            return 0;
        }
        int y = digits(t, 0, 4);
        int m = digits(t, 4, 2);
        int d = digits(t, 6, 2);
        y -= m <= 2 ? 1 : 0;
        long era = (y >= 0 ? y : y - 399) / 400;
        long yoe = y - era * 400;
        long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        long days = era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
        return ((days * 24 + digits(t, 8, 2)) * 60 + digits(t, 10, 2)) * 60000L + digits(t, 12, 2) * 1000L;
    }

    private static int digits(byte[] t, int at, int n) {
        int v = 0;
        for (int i = 0; i < n; i++) {
            v = v * 10 + (t[at + i] - '0');
        }
        return v;
    }

    public String getSubject() {
        return subject;
    }

    public String getIssuer() {
        return issuer;
    }

    public String getType() {
        return type;
    }

    public String getVersion() {
        return version;
    }

    public String getSigAlgName() {
        return sigAlgName;
    }

    public long getNotBefore() {
        return notBefore;
    }

    public long getNotAfter() {
        return notAfter;
    }

    public String getSerialNumber() {
        return serial;
    }

    private static native String nativeGetSubject(int c);

    private static native String nativeGetIssuer(int c);

    private static native String nativeGetSigAlgName(int c);

    private static native String nativeGetType(int c);

    private static native int nativeGetVersion(int c);

    private static native int nativeGetNotBefore(int c, ValidityDate d);

    private static native int nativeGetNotAfter(int c, ValidityDate d);

    private static native String nativeGetSerialNumber(int c);
}
