package quelt.cldc.io.j2me;

/** A validity date as the certificate natives give it: its type and its text bytes. */
public final class ValidityDate {
    int timeType;
    byte[] arrayData;
}
