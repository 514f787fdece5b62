// The JAR signature check against certificates made at test time: verified, changed JAR,
// signers and issuing CAs not yet valid and expired, an untrusted root, undecodable certificates,
// unsigned descriptors, and the Base64 it reads.
#include "host/common/jarsign.h"
#include "host/common/hosttrace.h"
#include "support/testcerts.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

namespace {

// The fixture shares one certificate set, made once for the whole suite, and points each test's
// check at that set's root and personal folders.
class JarSignTest : public ::testing::Test {
protected:
    // A single && chain means the first failure stops the rest and leaves ready_ false. "unlisted"
    // is issued but never put in a folder. "stranger" is issued by "other", which is never trusted
    // as a root. Dates are GeneralizedTime strings of the form YYYYMMDDHHMMSSZ.
    static void SetUpTestSuite() {
        certs_ = new TestCerts();
        TestCerts& c = *certs_;
        ready_ =
            c.makeCa("ca", "/CN=Test Root CA/O=Movane Test/C=JP") && c.trust("ca", "root") &&
            c.makeCa("other", "/CN=Nobody Trusts Me/C=JP") &&
            c.makeRequest("signer", "/CN=Movane Operator CA/O=Movane/C=JP") &&
            c.issue("signer", "valid", "ca", "20200101000000Z", "20991231000000Z") && c.trust("valid", "personal") &&
            c.issue("signer", "future", "ca", "20900101000000Z", "20991231000000Z") && c.trust("future", "personal") &&
            c.issue("signer", "expired", "ca", "20000101000000Z", "20010101000000Z") &&
            c.trust("expired", "personal") &&
            c.issue("signer", "unlisted", "ca", "20200101000000Z", "20991231000000Z") &&
            c.issue("signer", "stranger", "other", "20200101000000Z", "20991231000000Z") &&
            c.trust("stranger", "personal") &&
            // signers valid now under CAs that are not: expired years ago, and not yet valid
            c.makeCaBetween("oldca", "/CN=Old Root CA/C=JP", "20000101000000Z", "20010101000000Z") &&
            c.trust("oldca", "root") && c.issue("signer", "underold", "oldca", "20200101000000Z", "20991231000000Z") &&
            c.trust("underold", "personal") &&
            c.makeCaBetween("newca", "/CN=Future Root CA/C=JP", "20900101000000Z", "20991231000000Z") &&
            c.trust("newca", "root") && c.issue("signer", "undernew", "newca", "20200101000000Z", "20991231000000Z") &&
            c.trust("undernew", "personal");
    }
    // Frees the shared certificate set once every test of the suite has run.
    static void TearDownTestSuite() {
        delete certs_;
        certs_ = nullptr;
    }
    void SetUp() override {
        // An assertion failing in SetUp stops the test body, so no case runs without certificates.
        ASSERT_TRUE(ready_) << "the openssl command could not make the certificates";
        JarSignSetFolders((certs_->dir() + "/root").c_str(), (certs_->dir() + "/personal").c_str());
        // Only the test folders count, so the results do not depend on the roots the machine
        // trusts.
        JarSignUseSystemCertificates(false);
    }
    void TearDown() override {
        // Resets both settings so later tests see the check as configured by default.
        JarSignSetFolders(nullptr, nullptr);
        JarSignUseSystemCertificates(true);
    }
    // Builds a descriptor with filler attributes around the two the check reads. An empty argument
    // drops that attribute's line, as the "no certificate" and "no signature" cases need. The last
    // line ends without a newline.
    static std::string jad(const std::string& cert, const std::string& signature) {
        std::string text = "MIDlet-Name: Game\nMIDlet-Vendor: Acme\n";
        if (!cert.empty()) text += "MIDlet-Certificate-1-1: " + cert + "\n";
        if (!signature.empty()) text += "MIDlet-Jar-RSA-SHA1: " + signature + "\n";
        return text + "MIDlet-Version: 1.0.0";
    }
    static TestCerts* certs_;
    static bool ready_;
};
TestCerts* JarSignTest::certs_;
bool JarSignTest::ready_;

// Holds the lines the check traces while the hook is set; it is cleared before each case.
std::vector<std::string> Trace;
void keepTrace(const char* line) { Trace.push_back(line); }

TEST_F(JarSignTest, SignaturesAndCertificates) {
    TestCerts& c = *certs_;
    std::vector<uint8_t> jar(5000);
    for (size_t i = 0; i < jar.size(); i++) jar[i] = (uint8_t)(i * 7);
    std::vector<uint8_t> changed = jar;
    // One flipped bit changes the SHA-1 of the whole JAR, so the RSA check over it must fail.
    changed[1234] ^= 1;
    std::string signature = c.signBase64("signer", jar);
    std::string spaced;  // blanks inside the value, as some descriptors carry it
    // Puts a blank after every tenth character (i = 9, 19, ...), so "ABCDEFGHIJKL" becomes
    // "ABCDEFGHIJ KL".
    for (size_t i = 0; i < signature.size(); i++)
        spaced += (i % 10 == 9) ? std::string(1, signature[i]) + " " : std::string(1, signature[i]);
    struct Case {
        const char* name;
        std::string jadText;
        const std::vector<uint8_t>* jarBytes;
        // The return expected: 1 when verified, -1 or -2 for the failures as listed, 0 when the
        // descriptor lacks one of the two attributes.
        int result;
        const char* trace;  // a line the check must have traced
    };
    std::vector<Case> cases = {
        {"verified", jad(c.certificateBase64("valid"), signature), &jar, 1,
         "Cert Subject=CN=Movane Operator CA; O=Movane; C=JP\n"},
        {"blanks in the Base64", jad(c.certificateBase64("valid"), spaced), &jar, 1, nullptr},
        {"a JAR byte changed", jad(c.certificateBase64("valid"), signature), &changed, -1,
         "CryptVerifySignature() failed,  NTE_BAD_SIGNATURE. \n"},
        {"signer not yet valid", jad(c.certificateBase64("future"), signature), &jar, -1,
         "Certificate is not valid yet."},
        {"signer expired", jad(c.certificateBase64("expired"), signature), &jar, -1, "Certificate is expired"},
        {"issuing CA expired", jad(c.certificateBase64("underold"), signature), &jar, -2,
         "This certificate or one of the certificates in the certificate chain is not time-valid.\n"},
        {"issuing CA not yet valid", jad(c.certificateBase64("undernew"), signature), &jar, -2,
         "This certificate or one of the certificates in the certificate chain is not time-valid.\n"},
        {"in neither store", jad(c.certificateBase64("unlisted"), signature), &jar, -1,
         "CertFindCertificateInStore() failed.\n"},
        {"untrusted root", jad(c.certificateBase64("stranger"), signature), &jar, -2,
         "The certificate or certificate chain is based on an untrusted root.\n"},
        {"certificate does not decode", jad("AAECAwQFBgcICQ==", signature), &jar, -2,
         "CertCreateCertificateContext() failed.\n"},
        {"no certificate", jad("", signature), &jar, 0, "No MIDlet-Certificate-1-1 tag data in jad."},
        {"no signature", jad(c.certificateBase64("valid"), ""), &jar, 0, "No MIDlet-Jar-RSA-SHA1 tag data in jad."},
        {"a lookalike key only",
         "X-MIDlet-Certificate-1-1: " + c.certificateBase64("valid") + "\nMIDlet-Jar-RSA-SHA1: " + signature, &jar, 0,
         nullptr},
    };
    for (const Case& k : cases) {
        Trace.clear();
        // The hook is set only around the call, so no trace from other code enters the list.
        HostTraceSetHook(keepTrace);
        char dn[128];
        memset(dn, 0, sizeof dn);
        int r = VerifyJarSignature(k.jadText.data(), (int)k.jadText.size(), k.jarBytes->data(), (int)k.jarBytes->size(),
                                   dn, (int)sizeof dn);
        HostTraceSetHook(nullptr);
        EXPECT_EQ(r, k.result) << k.name;
        // The dn buffer is checked only on success, where it must hold the subject's attributes
        // joined by "; ".
        if (k.result == 1) {
            EXPECT_STREQ(dn, "CN=Movane Operator CA; O=Movane; C=JP") << k.name;
        }
        if (k.trace != nullptr) {
            bool seen = false;
            // Any one traced line equal to the expected text is enough; other lines may come
            // before or after it.
            for (const std::string& line : Trace) seen = seen || line == k.trace;
            EXPECT_TRUE(seen) << k.name << ": " << k.trace;
        }
    }
}

// No text decodes as an empty one, with or without a buffer.
TEST(Base64, NullTextIsEmpty) {
    // Every case passes a null text. The length must come back as 0 and no byte of out may change
    // from 0xEE. The result is 1 with a buffer and 0 without one.
    struct Case {
        const char* name;
        size_t textLength, capacity;
        bool withBuffer;
        int result;
    } cases[] = {
        {"a length and a buffer", 5, 8, true, 1},
        {"a length, no buffer", 5, 8, false, 0},
        {"no length, a buffer", 0, 8, true, 1},
    };
    for (const Case& c : cases) {
        unsigned char out[8];
        memset(out, 0xEE, sizeof out);
        size_t length = c.capacity;
        // A null buffer makes the call a size query, which returns 0, as the decode test also
        // relies on.
        EXPECT_EQ(Base64Decode(nullptr, c.textLength, c.withBuffer ? out : nullptr, &length), c.result) << c.name;
        EXPECT_EQ(length, 0u) << c.name;
        for (unsigned char b : out) EXPECT_EQ(b, 0xEE) << c.name;
    }
}

TEST(Base64, DecodesAsTheCheckReadsIt) {
    struct Case {
        std::string text;
        std::string bytes;
    };
    // The pairs fix the rules: padding is optional ("YWJjZA" gives four bytes), blanks and line
    // ends are skipped, a '=' anywhere is ignored, and a lone trailing character ("Y") gives no
    // byte.
    Case cases[] = {
        {"YWJj", "abc"},
        {"YWI=", "ab"},
        {"YQ==", "a"},
        {"YWJjZA", "abcd"},
        {"Y W\r\nJ j\n", "abc"},
        {"=Y=W=J=j=", "abc"},
        {"", ""},
        {"Y", ""},
        {"//79/A==", "\xff\xfe\xfd\xfc"},
    };
    for (const Case& c : cases) {
        size_t length = 0;
        // The size query: a null buffer, a result of 0, and length set to the decoded size.
        EXPECT_EQ(Base64Decode(c.text.data(), c.text.size(), nullptr, &length), 0) << c.text;
        EXPECT_EQ(length, c.bytes.size()) << c.text;
        // One sentinel byte past the room given checks that nothing is written beyond capacity.
        std::vector<unsigned char> out(length + 1, 0xEE);
        size_t capacity = length;
        EXPECT_EQ(Base64Decode(c.text.data(), c.text.size(), out.data(), &capacity), 1) << c.text;
        EXPECT_EQ(std::string((const char*)out.data(), capacity), c.bytes) << c.text;
        EXPECT_EQ(out[length], 0xEE) << c.text;
        if (length > 0) {
            // too small a buffer: nothing written, the size told
            std::vector<unsigned char> small(length - 1 + 1, 0xEE);
            size_t room = length - 1;
            EXPECT_EQ(Base64Decode(c.text.data(), c.text.size(), small.data(), &room), 0) << c.text;
            EXPECT_EQ(room, length);
            for (unsigned char b : small) EXPECT_EQ(b, 0xEE) << c.text;
        }
    }
}

}  // namespace
