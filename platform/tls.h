// What an HTTPS client can tell of its TLS connection, read through OpenSSL while the
// connection is up: the server certificate's fields in the forms the Java security
// classes show, the protocol and the cipher suite; and the trust store set-up (the
// system's certificates plus one extra file).
#pragma once

#include <stdint.h>

enum {
    TLS_TEXT_SIZE = 400,
    TLS_SERIAL_MAX = 20,
    TLS_DATE_SIZE = 16,  // "YYYYMMDDhhmmssZ" and a NUL
};

// Protocol codes: the row of the Java side's protocol table.
enum {
    TLS_PROTOCOL_SSL3 = 0,
    TLS_PROTOCOL_TLS10 = 1,
    TLS_PROTOCOL_TLS11 = 3,
    TLS_PROTOCOL_TLS12 = 4,
    TLS_PROTOCOL_TLS13 = 5
};

struct TlsSessionInfo {
    int protocol;  // TLS_PROTOCOL_*, -1 unknown
    char cipherSuite[64];
    int hasCertificate;
    char type[8];  // "X.509"
    int version;   // 1 to 3
    char subject[TLS_TEXT_SIZE];
    char issuer[TLS_TEXT_SIZE];
    char sigAlgName[32];
    char notBefore[TLS_DATE_SIZE];
    char notAfter[TLS_DATE_SIZE];
    int serialLength;
    uint8_t serial[TLS_SERIAL_MAX];
};

// Fills info from an OpenSSL connection (an SSL*); 0, or -1 when ssl is null.
int TlsReadSession(void* ssl, TlsSessionInfo* info);
// Fills the certificate part from one X.509 certificate (an X509*); 0 or -1.
int TlsReadCertificate(void* x509, TlsSessionInfo* info);
// Adds the certificates of a PEM or DER file to an OpenSSL context's store (an
// SSL_CTX*); the number added, or -1 when the file cannot be read or holds none.
int TlsAddTrustFile(void* sslContext, const char* path);
