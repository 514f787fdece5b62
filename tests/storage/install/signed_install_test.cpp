// Signed suites installed with the OpenSSL signature check: the signer's domain and its
// permission states, and the refusals of a changed JAR, of a signer's certificate that
// expired or is not yet valid, and of expired self-signed certificates, trusted or not.
#include "host/common/jarsign.h"
#include "install_fixture.h"
#include "storage/qmms_permission.h"
#include "support/testcerts.h"

#include <gtest/gtest.h>

namespace {

class SignedInstallTest : public InstallTest {
protected:
    static void SetUpTestSuite() {
        certs_ = new TestCerts();
        TestCerts& c = *certs_;
        ready_ =
            c.makeCa("ca", "/CN=Test Root CA/O=Movane Test/C=JP") && c.trust("ca", "root") &&
            c.makeRequest("signer", "/CN=Movane Operator CA/O=Movane/C=JP") &&
            c.issue("signer", "valid", "ca", "20200101000000Z", "20991231000000Z") && c.trust("valid", "personal") &&
            c.issue("signer", "expired", "ca", "20000101000000Z", "20010101000000Z") &&
            c.trust("expired", "personal") && c.issue("signer", "future", "ca", "20900101000000Z", "20991231000000Z") &&
            c.trust("future", "personal") && c.makeRequest("self", "/CN=Old Self/C=JP") &&
            c.issue("self", "selfsigned", "", "20000101000000Z", "20010101000000Z");
    }
    static void TearDownTestSuite() {
        delete certs_;
        certs_ = nullptr;
    }
    void SetUp() override {
        InstallTest::SetUp();
        ASSERT_TRUE(ready_) << "the openssl command could not make the certificates";
        JarSignSetFolders((certs_->dir() + "/root").c_str(), (certs_->dir() + "/personal").c_str());
        JarSignUseSystemCertificates(false);
        QmmsHooks h{};
        h.verifyJarSignature = VerifyJarSignature;
        setHooks(h);
    }
    void TearDown() override {
        JarSignSetFolders(nullptr, nullptr);
        JarSignUseSystemCertificates(true);
        InstallTest::TearDown();
    }
    // The descriptor of s signed by key with cert; the JAR's bytes in jar.
    std::string signedJad(const TestSuite& s, const std::string& key, const std::string& cert,
                          const std::vector<uint8_t>& jar) {
        return s.jad(jar.size()) + "MIDlet-Certificate-1-1: " + certs_->certificateBase64(cert) +
               "\nMIDlet-Jar-RSA-SHA1: " + certs_->signBase64(key, jar) + "\n";
    }
    static TestCerts* certs_;
    static bool ready_;
};
TestCerts* SignedInstallTest::certs_;
bool SignedInstallTest::ready_;

TEST_F(SignedInstallTest, VerifiedSuiteLandsInItsSignersDomain) {
    TestSuite s;
    s.manifestExtra = "MIDlet-Permissions: javax.microedition.io.Connector.http\n";
    std::vector<uint8_t> jar = s.jar();
    std::string jad = signedJad(s, "signer", "valid", jar);
    ASSERT_EQ(installBytes(std::vector<uint8_t>(jad.begin(), jad.end()), jar), QMMS_OTA_SUCCESS);
    int id = installedId();
    QmmsSuiteInfo info;
    ASSERT_EQ(qmms_getSuiteInfo(id, &info), 0);
    ASSERT_EQ(qmms_loadPermissionDomain((int)info.domain, 0), 0);
    EXPECT_STREQ(qmms_getLoadedDomainName(), "operator");
    int count = qmms_getPermissionCount();
    std::vector<uint32_t> defaults((size_t)count);
    ASSERT_EQ(qmms_getDefaultPermissionStates(defaults.data()), 0);
    const char* httpName = "javax.microedition.io.Connector.http";
    int http = qmms_findPermission(httpName, strlen(httpName));
    std::vector<int32_t> allowed((size_t)count);
    for (int i = 0; i < count; i++) {
        int32_t entry[7] = {0};
        qmms_getPermissionEntry(i, entry, 8);
        allowed[(size_t)i] = entry[3];
    }
    qmms_unloadPermissionDomain();
    ASSERT_GE(http, 0);
    uint32_t domain = 0, states = 0;
    ASSERT_EQ(qmms_loadSecurity(id), 0);
    ASSERT_EQ(qmms_getSecurityHeader(&domain, &states), 0);
    EXPECT_EQ(domain, info.domain);
    ASSERT_EQ((int)states, count);
    std::vector<uint32_t> written((size_t)count);
    ASSERT_EQ(qmms_getSecurityStates(written.data()), 0);
    // the permission it asks for keeps its group's default state; the others in this
    // trusted domain take the first mode their group allows of no, one-shot, session, blanket
    for (int i = 0; i < count; i++) {
        uint32_t expected = defaults[(size_t)i];
        if (i != http) {
            for (uint32_t m : {8u, 4u, 2u, 1u}) {
                if ((uint32_t)allowed[(size_t)i] & m) {
                    expected = (expected & ~0xFu) | m;
                    break;
                }
            }
        }
        EXPECT_EQ(written[(size_t)i], expected) << i;
    }
}

TEST_F(SignedInstallTest, RefusedSignatures) {
    TestSuite s;
    std::vector<uint8_t> jar = s.jar();
    std::vector<uint8_t> changed = jar;
    changed[changed.size() / 2] ^= 0x01;
    struct Case {
        const char* name;
        std::string key, cert;
        const std::vector<uint8_t>* installed;
        bool trustSelf;
        int status;
    };
    std::vector<Case> cases = {
        {"one JAR byte changed", "signer", "valid", &changed, false, QMMS_OTA_AUTHENTICATION},
        // of a trusted root, but not valid now
        {"the signer's certificate expired", "signer", "expired", &jar, false, QMMS_OTA_AUTHENTICATION},
        {"the signer's certificate not yet valid", "signer", "future", &jar, false, QMMS_OTA_AUTHENTICATION},
        // a chain that does not verify is the check's internal failure
        {"expired self-signed, untrusted", "self", "selfsigned", &jar, false, QMMS_OTA_INTERNAL},
        // trusted, it verifies, but is not valid now
        {"expired self-signed, trusted", "self", "selfsigned", &jar, true, QMMS_OTA_AUTHENTICATION},
    };
    for (const Case& c : cases) {
        if (c.trustSelf) {
            ASSERT_TRUE(certs_->trust("selfsigned", "root"));
        }
        std::string jad = signedJad(s, c.key, c.cert, jar);
        StoreFiles before = storeFiles(tree_);
        EXPECT_EQ(installBytes(std::vector<uint8_t>(jad.begin(), jad.end()), *c.installed), c.status) << c.name;
        EXPECT_EQ(storeFiles(tree_), before) << c.name;
    }
}

}  // namespace
