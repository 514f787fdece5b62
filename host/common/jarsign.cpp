// JAR signature and certificate check on OpenSSL.
#include "host/common/jarsign.h"

#include "host/common/hosttrace.h"

#include <dirent.h>
#include <stdlib.h>
#include <string.h>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Empty means the default folder under dataFolder(); JarSignSetFolders sets these.
std::string RootOverride, PersonalOverride;
bool UseSystem = true;
// Why the last check on this thread refused; each install or launch checks on one thread.
thread_local std::string LastReason;

// Appends, joining with "; ", so one check can give several reasons, such as a signer date reason
// followed by the chain reason.
void refusal(const std::string& why) {
    if (!LastReason.empty()) LastReason += "; ";
    LastReason += why;
}

// A certificate time as the user reads it ("Jan  1 00:00:00 2001 GMT").
std::string timeText(const ASN1_TIME* t) {
    // Memory BIO data is not NUL-terminated, so its length is used. Any failure gives an empty
    // string.
    std::string out;
    BIO* b = BIO_new(BIO_s_mem());
    if (b == nullptr) return out;
    if (ASN1_TIME_print(b, t) == 1) {
        char* data = nullptr;
        long n = BIO_get_mem_data(b, &data);
        if (n > 0 && data != nullptr) out.assign(data, (size_t)n);
    }
    BIO_free(b);
    return out;
}

// The signer's own validity, which the chain check leaves to the store look-up.
void noteSignerTime(X509* cert) {
    // X509_cmp_current_time answers -1 for a time in the past, so notBefore passes only when it is
    // earlier than now and notAfter only when it is later. At most one reason is added.
    if (X509_cmp_current_time(X509_get0_notBefore(cert)) >= 0) {
        refusal("the signer's certificate is not valid before " + timeText(X509_get0_notBefore(cert)));
    } else if (X509_cmp_current_time(X509_get0_notAfter(cert)) <= 0) {
        refusal("the signer's certificate expired on " + timeText(X509_get0_notAfter(cert)));
    }
}

std::string dataFolder() {
    const char* xdg = getenv("XDG_DATA_HOME");
    // XDG_DATA_HOME counts only when it is absolute. Otherwise HOME is used, or /tmp when HOME is
    // unset or empty, followed by /.local/share/movane.
    if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/movane";
    const char* home = getenv("HOME");
    return std::string(home != nullptr && home[0] != 0 ? home : "/tmp") + "/.local/share/movane";
}

// The value of a descriptor attribute: the name where a line begins, followed by its
// colon; blanks after the colon skipped; up to the line's end. Empty when missing.
std::string attribute(const char* text, size_t length, const char* name) {
    // Matching is case-sensitive and the first match wins. Only spaces after the colon are
    // skipped, and trailing blanks are kept. A \r ends a line, and the \n after it then reads as
    // an empty line.
    size_t n = strlen(name);
    for (size_t i = 0; i < length;) {
        size_t end = i;
        while (end < length && text[end] != '\n' && text[end] != '\r') end++;
        // The test end - i > n makes sure text[i + n] lies inside the line before the colon is
        // checked.
        if (end - i > n && memcmp(text + i, name, n) == 0 && text[i + n] == ':') {
            size_t s = i + n + 1;
            while (s < end && text[s] == ' ') s++;
            return std::string(text + s, end - s);
        }
        i = end + 1;
    }
    return std::string();
}

// '=' and blanks map to -1, which both passes of Base64Decode skip.
int base64Value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

std::vector<unsigned char> decode(const std::string& text) {
    size_t length = 0;
    // The first call only sizes: a null out answers 0 and sets length. The second call decodes.
    // Empty text, or a failed second pass, leaves an empty vector, which callers treat as a
    // missing attribute.
    Base64Decode(text.data(), text.size(), nullptr, &length);
    std::vector<unsigned char> out(length);
    if (length > 0 && Base64Decode(text.data(), text.size(), out.data(), &length) != 1) out.clear();
    out.resize(length);
    return out;
}

// Deleters that let unique_ptr free each OpenSSL object on every early return of
// VerifyJarSignature.
struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
struct StoreFree {
    void operator()(X509_STORE* s) const { X509_STORE_free(s); }
};
struct CtxFree {
    void operator()(X509_STORE_CTX* c) const { X509_STORE_CTX_free(c); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

// Every certificate of a folder's files (PEM, several per file, or DER).
std::vector<X509Ptr> folderCertificates(const std::string& folder) {
    // A missing folder gives no certificates, and dot-files and entries that cannot be opened are
    // skipped. A file that yields no PEM certificate is rewound and read once as a single DER
    // certificate.
    std::vector<X509Ptr> certs;
    DIR* d = opendir(folder.c_str());
    if (d == nullptr) return certs;
    for (struct dirent* e; (e = readdir(d)) != nullptr;) {
        if (e->d_name[0] == '.') continue;
        std::string path = folder + "/" + e->d_name;
        FILE* f = fopen(path.c_str(), "rb");
        if (f == nullptr) continue;
        size_t before = certs.size();
        for (X509* x; (x = PEM_read_X509(f, nullptr, nullptr, nullptr)) != nullptr;) certs.emplace_back(x);
        if (certs.size() == before) {
            rewind(f);
            X509* x = d2i_X509_fp(f, nullptr);
            if (x != nullptr) certs.emplace_back(x);
        }
        fclose(f);
    }
    closedir(d);
    return certs;
}

// The chain status messages, for the verify errors that mean the same thing.
const char* chainMessage(int error) {
    // Codes without a message give null, and the caller then traces nothing.
    switch (error) {
        case X509_V_OK:
            return "No error found for this certificate or chain.\n";
        case X509_V_ERR_CERT_NOT_YET_VALID:
        case X509_V_ERR_CERT_HAS_EXPIRED:
            return "This certificate or one of the certificates in the certificate chain is not time-valid.\n";
        case X509_V_ERR_CERT_REVOKED:
            return "Trust for this certificate or one of the certificates in the certificate chain has been "
                   "revoked.\n";
        case X509_V_ERR_CERT_SIGNATURE_FAILURE:
        case X509_V_ERR_UNABLE_TO_DECRYPT_CERT_SIGNATURE:
            return "The certificate or one of the certificates in the certificate chain does not have a valid "
                   "signature.\n";
        case X509_V_ERR_INVALID_PURPOSE:
            return "The certificate or certificate chain is not valid in its proposed usage.\n";
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        case X509_V_ERR_CERT_UNTRUSTED:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
            return "The certificate or certificate chain is based on an untrusted root.\n";
        case X509_V_ERR_UNABLE_TO_GET_CRL:
            return "The revocation status of the certificate or one of thecertificates in the certificate chain is "
                   "unknown.\n";
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
            return "The certificate chain is not complete.\n";
        default:
            return nullptr;
    }
}

// Passes a time fault of the signer's own certificate (depth 0) on to the store look-up;
// every other fault, an issuer's time included, fails the chain.
int signerTimeLeftToLookup(int ok, X509_STORE_CTX* ctx) {
    // Answering 1 at depth 0 for a not-yet-valid or expired certificate lets X509_verify_cert go
    // on. The signer's dates are then judged by inStore and noteSignerTime.
    if (ok) return 1;
    int error = X509_STORE_CTX_get_error(ctx);
    bool timeFault = error == X509_V_ERR_CERT_NOT_YET_VALID || error == X509_V_ERR_CERT_HAS_EXPIRED;
    return timeFault && X509_STORE_CTX_get_error_depth(ctx) == 0 ? 1 : 0;
}

// The subject as "CN=...; OU=...; O=...; L=...; ST=...; C=..." in the certificate's order.
std::string subjectText(X509* cert) {
    // Entries whose type has no short name, or whose value does not convert to UTF-8, are left
    // out. Example: a subject with CN then C entries gives "CN=A; C=B".
    std::string out;
    X509_NAME* name = X509_get_subject_name(cert);
    int n = X509_NAME_entry_count(name);
    for (int i = 0; i < n; i++) {
        X509_NAME_ENTRY* e = X509_NAME_get_entry(name, i);
        int nid = OBJ_obj2nid(X509_NAME_ENTRY_get_object(e));
        const char* label = OBJ_nid2sn(nid);
        unsigned char* utf8 = nullptr;
        int length = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(e));
        if (length < 0 || label == nullptr) continue;
        if (!out.empty()) out += "; ";
        out += std::string(label) + "=" + std::string((const char*)utf8, (size_t)length);
        OPENSSL_free(utf8);
    }
    return out;
}

// Whether the same certificate (issuer and serial number) lies in a folder, valid now.
bool inStore(X509* cert, const std::string& folder) {
    // Matches on issuer name and serial number rather than on the bytes. Among duplicates it keeps
    // looking until one is valid now, tracing each match that is not yet valid or has expired.
    bool found = false, valid = false;
    for (const X509Ptr& c : folderCertificates(folder)) {
        if (X509_NAME_cmp(X509_get_issuer_name(c.get()), X509_get_issuer_name(cert)) != 0 ||
            ASN1_INTEGER_cmp(X509_get0_serialNumber(c.get()), X509_get0_serialNumber(cert)) != 0)
            continue;
        found = true;
        if (X509_cmp_current_time(X509_get0_notBefore(c.get())) >= 0) {
            TraceLogA("Certificate is not valid yet.");
        } else if (X509_cmp_current_time(X509_get0_notAfter(c.get())) <= 0) {
            TraceLogA("Certificate is expired");
        } else {
            valid = true;
            break;
        }
    }
    if (!found) TraceLogA("CertFindCertificateInStore() failed.\n");
    return valid;
}

}  // namespace

int Base64Decode(const char* text, size_t textLength, unsigned char* out, size_t* length) {
    if (length == nullptr) return 0;
    if (text == nullptr) textLength = 0;  // no text decodes as an empty one
    size_t valid = 0;
    for (size_t i = 0; i < textLength; i++)
        if (base64Value((unsigned char)text[i]) >= 0) valid++;
    // Example: 10 valid characters give 2 * 3 + 2 * 6 / 8 = 7 bytes, while a single leftover
    // character gives none. The size is computed before anything is written, so a short buffer is
    // never touched.
    size_t size = valid / 4 * 3 + (valid % 4) * 6 / 8;
    if (out == nullptr || *length < size) {
        *length = size;
        return 0;
    }
    size_t written = 0;
    uint32_t bits = 0;
    int count = 0;
    for (size_t i = 0; i < textLength; i++) {
        int v = base64Value((unsigned char)text[i]);
        if (v < 0) continue;
        // Four characters fill 24 bits, which are written high byte first before the accumulator
        // restarts.
        bits = bits << 6 | (uint32_t)v;
        if (++count == 4) {
            out[written++] = (unsigned char)(bits >> 16);
            out[written++] = (unsigned char)(bits >> 8);
            out[written++] = (unsigned char)bits;
            bits = 0;
            count = 0;
        }
    }
    // 3 characters give 2 bytes, 2 give 1, from the top of their bits
    if (count == 3) {
        // Three leftover characters hold 18 bits: >> 10 and >> 2 take the top two bytes, and the
        // cast drops the higher bits. Two leftover characters hold 12 bits, and >> 4 takes the top
        // byte.
        out[written++] = (unsigned char)(bits >> 10);
        out[written++] = (unsigned char)(bits >> 2);
    } else if (count == 2) {
        out[written++] = (unsigned char)(bits >> 4);
    }
    *length = written;
    return 1;
}

// The default is rebuilt from the environment on each call.
std::string JarSignRootFolder(void) { return !RootOverride.empty() ? RootOverride : dataFolder() + "/certs/root"; }

std::string JarSignPersonalFolder(void) {
    return !PersonalOverride.empty() ? PersonalOverride : dataFolder() + "/certs/personal";
}

void JarSignSetFolders(const char* root, const char* personal) {
    // Null or empty restores the default folder.
    RootOverride = root != nullptr ? root : "";
    PersonalOverride = personal != nullptr ? personal : "";
}

void JarSignUseSystemCertificates(bool use) { UseSystem = use; }

// Points into this thread's LastReason, so the next check on this thread replaces the text.
const char* JarSignLastReason(void) { return LastReason.c_str(); }

int VerifyJarSignature(const void* jad, int jadSize, const void* jar, int jarSize, char* dn, int dnSize) {
    // Cleared first, so reasons from an earlier check never mix in; a 0 answer leaves it empty.
    LastReason.clear();
    const char* text = (const char*)jad;
    // jad need not be NUL-terminated: attribute reads only textLength bytes, and none for a null
    // pointer or a non-positive size.
    size_t textLength = jad != nullptr && jadSize > 0 ? (size_t)jadSize : 0;
    // Both attributes must be present and decodable. If either is missing, the answer is 0 with no
    // refusal, so JarSignLastReason stays empty.
    std::vector<unsigned char> certBytes = decode(attribute(text, textLength, "MIDlet-Certificate-1-1"));
    if (certBytes.empty()) {
        TraceLogA("No MIDlet-Certificate-1-1 tag data in jad.");
        return 0;
    }
    std::vector<unsigned char> signature = decode(attribute(text, textLength, "MIDlet-Jar-RSA-SHA1"));
    if (signature.empty()) {
        TraceLogA("No MIDlet-Jar-RSA-SHA1 tag data in jad.");
        return 0;
    }
    TraceLogA("Sig len is [%d]\n", (int)signature.size());
    // d2i_X509 advances the pointer it is given, so a copy is passed instead of the vector's data.
    const unsigned char* p = certBytes.data();
    X509Ptr cert(d2i_X509(nullptr, &p, (long)certBytes.size()));
    if (!cert) {
        TraceLogA("CertCreateCertificateContext() failed.\n");
        // The answer is -2, not 0, because the attribute is present but unusable.
        refusal("\"MIDlet-Certificate-1-1\" is not a certificate");
        return -2;
    }
    // The chain, against the system's roots and ours, its issuers valid now. The signer's
    // own time is the store look-up's to judge, with its own messages.
    std::unique_ptr<X509_STORE, StoreFree> store(X509_STORE_new());
    std::unique_ptr<X509_STORE_CTX, CtxFree> ctx(X509_STORE_CTX_new());
    if (!store || !ctx) {
        refusal("there is no memory for the certificate check");
        return -2;
    }
    // The directory look-up uses the folder named by OpenSSL's certificate-directory environment
    // variable when it is set, and OpenSSL's built-in default otherwise. If the look-up cannot be
    // created, only the ROOT folder supplies anchors.
    if (UseSystem) {
        // the system's folder is looked up by subject hash when the chain needs an issuer:
        // loading the whole bundle took 30 ms per check
        X509_LOOKUP* lookup = X509_STORE_add_lookup(store.get(), X509_LOOKUP_hash_dir());
        const char* env = getenv(X509_get_default_cert_dir_env());
        if (lookup != nullptr)
            X509_LOOKUP_add_dir(lookup, env != nullptr ? env : X509_get_default_cert_dir(), X509_FILETYPE_PEM);
    }
    // ROOT certificates are trust anchors. PERSONAL ones join below only as untrusted
    // intermediates, so they can complete a chain but never end it.
    for (const X509Ptr& root : folderCertificates(JarSignRootFolder())) X509_STORE_add_cert(store.get(), root.get());
    STACK_OF(X509)* untrusted = sk_X509_new_null();
    std::vector<X509Ptr> personal = folderCertificates(JarSignPersonalFolder());
    // The stack borrows pointers owned by personal, which lives until the function ends;
    // sk_X509_free releases only the stack.
    for (const X509Ptr& c : personal) sk_X509_push(untrusted, c.get());
    // The value -1 marks a context that could not be set up. It gets no chain message, and its
    // reason is "it cannot be checked".
    int status = -1;
    if (X509_STORE_CTX_init(ctx.get(), store.get(), cert.get(), untrusted) == 1) {
        X509_STORE_CTX_set_verify_cb(ctx.get(), signerTimeLeftToLookup);
        status = X509_verify_cert(ctx.get()) == 1 ? X509_V_OK : X509_STORE_CTX_get_error(ctx.get());
    }
    sk_X509_free(untrusted);
    const char* message = status >= 0 ? chainMessage(status) : nullptr;
    if (message != nullptr) TraceLogA("%s", message);
    std::string subject = subjectText(cert.get());
    if (status != X509_V_OK) {
        // Signer date problems are added before the chain reason, because the callback let them
        // through and the status cannot name them.
        noteSignerTime(cert.get());
        std::string chain = status >= 0 ? X509_verify_cert_error_string(status) : "it cannot be checked";
        refusal("the certificate chain of \"" + subject + "\" does not verify: " + chain);
        return -2;
    }
    TraceLogA("Cert Subject=%s\n", subject.c_str());
    // A chain that verifies is not enough: the signer's own certificate must also sit, valid now,
    // in ROOT or PERSONAL. A date reason from noteSignerTime takes the place of the generic folder
    // reason.
    if (!inStore(cert.get(), JarSignRootFolder()) && !inStore(cert.get(), JarSignPersonalFolder())) {
        noteSignerTime(cert.get());
        if (LastReason.empty())
            refusal("the signer's certificate \"" + subject + "\" is in neither the ROOT nor the PERSONAL folder");
        return -1;
    }
    if (dn != nullptr && dnSize > 0) {
        // Example: dnSize 10 and a 25-character subject copy 10 bytes and no NUL. The NUL is
        // written only when room remains.
        size_t n = subject.size() < (size_t)dnSize ? subject.size() : (size_t)dnSize;
        memcpy(dn, subject.data(), n);
        if (n < (size_t)dnSize) dn[n] = 0;
    }
    // A borrowed key that is freed together with cert.
    EVP_PKEY* key = X509_get0_pubkey(cert.get());
    if (key == nullptr || EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA) {
        TraceLogA("CryptImportKey() failed.\n");
        refusal("the signer's key is not an RSA key");
        return -2;
    }
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> md(EVP_MD_CTX_new());
    // The signature is RSA over the SHA-1 of the JAR bytes taken as a whole.
    if (!md || EVP_DigestVerifyInit(md.get(), nullptr, EVP_sha1(), nullptr, key) != 1) {
        TraceLogA("CryptAcquireContext() failed.\n");
        return -2;
    }
    // A null or empty JAR feeds in no data, so the signature is checked against the digest of
    // nothing.
    if (jarSize > 0 && EVP_DigestVerifyUpdate(md.get(), jar, (size_t)jarSize) != 1) {
        TraceLogA("hash.HashData() failed.\n");
        return -2;
    }
    int verified = EVP_DigestVerifyFinal(md.get(), signature.data(), signature.size());
    // A result of 1 is a match, 0 is a mismatch (answered as -1), and anything else is an error
    // (answered as -2).
    if (verified == 1) return 1;
    if (verified == 0) {
        TraceLogA("CryptVerifySignature() failed,  NTE_BAD_SIGNATURE. \n");
        refusal("\"MIDlet-Jar-RSA-SHA1\" is not the signature of this JAR");
        return -1;
    }
    refusal("the signature cannot be checked");
    return -2;
}
