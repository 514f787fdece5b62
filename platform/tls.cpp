/*
 * Reads a live OpenSSL connection into a TlsSessionInfo. TlsReadSession zeroes the struct, sets
 * the protocol and cipher suite, then passes the peer certificate to TlsReadCertificate, which
 * fills the subject, issuer, signature algorithm, validity dates and serial. The helpers in the
 * anonymous namespace turn OpenSSL names, times and NIDs into the struct's fixed-size
 * NUL-terminated text, cutting text that is too long. TlsAddTrustFile is separate: it adds one
 * file's certificates to a context's store.
 */
#include "platform/tls.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

namespace {

// snprintf cuts the text to size - 1 characters and always terminates it; a null text becomes
// empty.
void copyText(char* out, size_t size, const char* text) { snprintf(out, size, "%s", text != nullptr ? text : ""); }

// "CN=host, O=Org, C=JP" in the certificate's order, UTF-8 kept as it is.
void nameText(X509_NAME* name, char* out, size_t size) {
    out[0] = 0;
    BIO* bio = BIO_new(BIO_s_mem());
    if (bio == nullptr) return;
    // Clearing ASN1_STRFLGS_ESC_MSB writes bytes above 0x7F as they are instead of escaping them;
    // XN_FLAG_SEP_CPLUS_SPC gives the ", " separators.
    unsigned long flags = (XN_FLAG_SEP_CPLUS_SPC | ASN1_STRFLGS_RFC2253) & ~ASN1_STRFLGS_ESC_MSB;
    if (X509_NAME_print_ex(bio, name, 0, flags) >= 0) {
        // Reads at most size - 1 bytes, so a long name is cut. A failed or empty read leaves an
        // empty string.
        int n = BIO_read(bio, out, (int)size - 1);
        out[n > 0 ? n : 0] = 0;
    }
    BIO_free(bio);
}

void dateText(const ASN1_TIME* time, char* out, size_t size) {
    struct tm t;
    memset(&t, 0, sizeof t);
    if (time == nullptr || ASN1_TIME_to_tm(time, &t) != 1) {
        out[0] = 0;
        return;
    }
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets. The 15 characters and the NUL
    // fill TLS_DATE_SIZE exactly.
    snprintf(out, size, "%04d%02d%02d%02d%02d%02dZ", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
             t.tm_sec);
}

// The Java names of the usual signature algorithms; others by OpenSSL's long name.
const char* signatureName(int nid) {
    static const struct {
        int nid;
        const char* name;
    } names[] = {
        {NID_md2WithRSAEncryption, "MD2withRSA"},
        {NID_md4WithRSAEncryption, "MD4withRSA"},
        {NID_md5WithRSAEncryption, "MD5withRSA"},
        {NID_sha1WithRSAEncryption, "SHA1withRSA"},
        {NID_sha224WithRSAEncryption, "SHA224withRSA"},
        {NID_sha256WithRSAEncryption, "SHA256withRSA"},
        {NID_sha384WithRSAEncryption, "SHA384withRSA"},
        {NID_sha512WithRSAEncryption, "SHA512withRSA"},
        {NID_ecdsa_with_SHA1, "SHA1withECDSA"},
        {NID_ecdsa_with_SHA256, "SHA256withECDSA"},
        {NID_ecdsa_with_SHA384, "SHA384withECDSA"},
        {NID_ecdsa_with_SHA512, "SHA512withECDSA"},
        {NID_rsassaPss, "RSASSA-PSS"},
        {NID_ED25519, "Ed25519"},
    };
    for (const auto& n : names) {
        if (n.nid == nid) return n.name;
    }
    const char* name = OBJ_nid2ln(nid);
    return name != nullptr ? name : "N/A";
}

int protocolCode(int version) {
    switch (version) {
        case SSL3_VERSION:
            return TLS_PROTOCOL_SSL3;
        case TLS1_VERSION:
            return TLS_PROTOCOL_TLS10;
        case TLS1_1_VERSION:
            return TLS_PROTOCOL_TLS11;
        case TLS1_2_VERSION:
            return TLS_PROTOCOL_TLS12;
        case TLS1_3_VERSION:
            return TLS_PROTOCOL_TLS13;
        default:
            // Any version outside the five listed, for example a DTLS version, is reported as -1.
            return -1;
    }
}

}  // namespace

int TlsReadCertificate(void* x509, TlsSessionInfo* info) {
    X509* cert = (X509*)x509;
    if (cert == nullptr || info == nullptr) return -1;
    // Only the certificate fields are written here. Called on its own, this leaves protocol and
    // cipherSuite as they were.
    info->hasCertificate = 1;
    copyText(info->type, sizeof info->type, "X.509");
    long version = X509_get_version(cert);
    // X.509 stores the version from zero (2 means v3), so 0 to 2 become 1 to 3 and anything else
    // becomes -1.
    info->version = version >= 0 && version <= 2 ? (int)version + 1 : -1;
    nameText(X509_get_subject_name(cert), info->subject, sizeof info->subject);
    nameText(X509_get_issuer_name(cert), info->issuer, sizeof info->issuer);
    copyText(info->sigAlgName, sizeof info->sigAlgName, signatureName(X509_get_signature_nid(cert)));
    dateText(X509_get0_notBefore(cert), info->notBefore, sizeof info->notBefore);
    dateText(X509_get0_notAfter(cert), info->notAfter, sizeof info->notAfter);
    info->serialLength = 0;
    // ASN1_INTEGER_to_BN allocates a new BIGNUM, which BN_free releases below.
    BIGNUM* serial = ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert), nullptr);
    if (serial != nullptr) {
        int n = BN_num_bytes(serial);
        // A zero serial has no bytes in BN_num_bytes, so it is stored as a single 0 byte.
        if (n == 0) {
            info->serial[0] = 0;
            info->serialLength = 1;
        } else if (n <= TLS_SERIAL_MAX) {
            BN_bn2bin(serial, info->serial);
            info->serialLength = n;
        }
        BN_free(serial);
    }
    return 0;
}

int TlsReadSession(void* sslPointer, TlsSessionInfo* info) {
    SSL* ssl = (SSL*)sslPointer;
    if (ssl == nullptr || info == nullptr) return -1;
    // Zeroing first means a connection without a peer certificate reports hasCertificate 0 and
    // empty texts.
    memset(info, 0, sizeof *info);
    info->protocol = protocolCode(SSL_version(ssl));
    const SSL_CIPHER* cipher = SSL_get_current_cipher(ssl);
    // The standard suite name is preferred, with OpenSSL's own name as the fallback; with no
    // cipher the field is left empty.
    const char* suite = cipher != nullptr ? SSL_CIPHER_standard_name(cipher) : nullptr;
    if (suite == nullptr && cipher != nullptr) suite = SSL_CIPHER_get_name(cipher);
    copyText(info->cipherSuite, sizeof info->cipherSuite, suite);
    // get1 returns a counted reference, hence the X509_free after reading.
    X509* peer = SSL_get1_peer_certificate(ssl);
    if (peer != nullptr) {
        TlsReadCertificate(peer, info);
        X509_free(peer);
    }
    return 0;
}

int TlsAddTrustFile(void* sslContext, const char* path) {
    SSL_CTX* context = (SSL_CTX*)sslContext;
    if (context == nullptr || path == nullptr) return -1;
    // The store belongs to the context and is not freed here.
    X509_STORE* store = SSL_CTX_get_cert_store(context);
    BIO* bio = BIO_new_file(path, "rb");
    if (bio == nullptr) return -1;
    int added = 0;
    // PEM first (any number of certificates), DER when the file is not PEM
    while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
        if (X509_STORE_add_cert(store, cert) == 1) added++;
        // The store keeps its own reference, so each parsed certificate is freed here whether or
        // not it was added.
        X509_free(cert);
    }
    if (added == 0) {
        (void)BIO_reset(bio);
        X509* cert = d2i_X509_bio(bio, nullptr);
        if (cert != nullptr) {
            if (X509_STORE_add_cert(store, cert) == 1) added++;
            X509_free(cert);
        }
    }
    BIO_free(bio);
    // the failed PEM read at the end of the file leaves an entry that must not reach
    // the next handshake's error report
    ERR_clear_error();
    // -1 covers both a file that opens but yields no certificate and one whose certificates the
    // store refused.
    return added > 0 ? added : -1;
}
