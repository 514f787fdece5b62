// The install requests against a table of suites: each status they report, the callback
// steps, updates with and without the old data, and a store left as it was after every
// failure, compared file by file.
#include "install_fixture.h"
#include "storage/qmms_ams.h"
#include "storage/qmms_permission.h"

#include <gtest/gtest.h>

namespace {

// The expected callbacks of a successful install: {total, s, -1} for each step s from 0 to
// total-1, then {total, total, id}. For example, total 3 and id 5 give {3,0,-1}, {3,1,-1},
// {3,2,-1}, {3,3,5}.
std::vector<std::vector<int>> installSteps(int total, int id) {
    std::vector<std::vector<int>> steps;
    for (int s = 0; s < total; s++) steps.push_back({total, s, -1});
    steps.push_back({total, total, id});
    return steps;
}

// A default suite with an icon, checked end to end: the callback steps, the suite record, the
// stored JAR, each entry of the resource file, and the security file.
TEST_F(InstallTest, GoodPairInstallsWithEveryStepAndItsFiles) {
    TestSuite s;
    s.icon = "/icons/game.png";
    std::vector<uint8_t> jar = s.jar();
    ASSERT_EQ(install(s), QMMS_OTA_SUCCESS);
    int id = installedId();
    ASSERT_GE(id, 0);
    // Ten steps plus one per whole 4096 bytes of JAR, using integer division. A 2000-byte JAR
    // gives 10 steps; a 13000-byte JAR gives 13.
    int total = (int)jar.size() / 4096 + 10;
    EXPECT_EQ(calls_.steps, installSteps(total, id));
    QmmsSuiteInfo info;
    ASSERT_EQ(qmms_getSuiteInfo(id, &info), 0);
    EXPECT_STREQ(info.name, "Game");
    EXPECT_STREQ(info.vendor, "Acme");
    EXPECT_STREQ(info.version, "1.0.0");
    EXPECT_EQ(info.jarSize, jar.size());
    EXPECT_EQ(info.midletCount, 1u);
    // The descriptor carries no signature, and domain 0 is what an unsigned suite is expected to
    // get.
    EXPECT_EQ(info.domain, 0u);
    ASSERT_EQ(qmms_openSuite(id), 0);
    QmmsSuiteData data;
    QmmsMidletInfo m;
    ASSERT_EQ(qmms_getSuiteData(&data), 0);
    ASSERT_EQ(qmms_getMidletEntry(0, &m), 0);
    qmms_closeSuite(0);
    EXPECT_EQ(std::string(data.jarLocation), "gfs://java/" + std::to_string(id) + ".jar");
    EXPECT_STREQ(data.sourceUrl, "http://example.com/apps/game.jad");
    // memcmp compares only the first four bytes of tag.
    EXPECT_EQ(memcmp(data.tag, "Unkn", 4), 0);
    // 1.0.0 becomes 1*100 + 0*10 + 0 = 100. The sum tells versions apart only while each part
    // stays below 10.
    EXPECT_EQ(data.versionMajor * 100 + data.versionMinor * 10 + data.versionMicro, 100u);
    EXPECT_STREQ(m.name, "Game");
    EXPECT_STREQ(m.icon, "/icons/game.png");
    EXPECT_STREQ(m.className, "Main");
    EXPECT_EQ(tree_.read(tree_.javaFile(std::to_string(id) + ".jar")), jar);
    // the resource file: manifest, descriptor, no suite icon, the MIDlet's icon once
    std::string manifest = s.manifest();
    // Entry 0 is read at exactly the manifest's length and compared byte for byte with the text
    // the suite was built from.
    std::vector<uint8_t> buffer(manifest.size());
    ASSERT_EQ(qmms_readSuiteFile(id, 0, buffer.data(), (int)buffer.size()), 0);
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), manifest);
    std::string jad = s.jad(jar.size());
    buffer.assign(jad.size(), 0);
    ASSERT_EQ(qmms_readSuiteFile(id, 1, buffer.data(), (int)buffer.size()), 0);
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), jad);
    // Entry 2 exists but holds zero bytes.
    ASSERT_EQ(qmms_readRawEntry(id, 2), 0);
    EXPECT_EQ(qmms_getRawEntrySize(), 0);
    buffer.assign(7, 0);
    // Entry 3 holds the MIDlet's icon bytes as stored in the JAR, even though the JAR entry had no
    // leading slash.
    ASSERT_EQ(qmms_readSuiteFile(id, 3, buffer.data(), 7), 0);
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "PNGDATA");
    // A single MIDlet gives entries 0 to 3 only, so reading entry 4 fails.
    EXPECT_EQ(qmms_readRawEntry(id, 4), -1);
    // the security file: domain 0 with its default states
    uint32_t domain = 99, count = 0;
    ASSERT_EQ(qmms_loadSecurity(id), 0);
    ASSERT_EQ(qmms_getSecurityHeader(&domain, &count), 0);
    EXPECT_EQ(domain, 0u);
    ASSERT_EQ(qmms_loadPermissionDomain(0, 0), 0);
    // The header's permission count must match the count of domain 0 once that domain is loaded.
    EXPECT_EQ((int)count, qmms_getPermissionCount());
    qmms_unloadPermissionDomain();
    // No file named after the id with "_4.tmp" is left beside the suite once the install returns.
    EXPECT_FALSE(tree_.exists(tree_.javaFile(std::to_string(id) + "_4.tmp")));
}

TEST_F(InstallTest, BareJarIsCheckedThenInstalledWithoutDescriptor) {
    TestSuite s;
    std::vector<uint8_t> jar = s.jar();
    LowBytes jarBytes(jar);
    QmmsSource none = noSource(), jarSource = jarBytes.source();
    // Category 3 and no descriptor: only the JAR is checked and then installed, and the category
    // must reach the suite record.
    qmms_setDownloadInfo(3, &none, "", &jarSource, 0, &result_, recordCall, recordCall);
    ASSERT_EQ(qmms_ota_checkJar(), QMMS_OTA_SUCCESS);
    // The JAR check reports seven callbacks, steps 0 through 6 against a total of 6, each with 0
    // as its third value.
    std::vector<std::vector<int>> checkSteps = {{6, 0, 0}, {6, 1, 0}, {6, 2, 0}, {6, 3, 0},
                                                {6, 4, 0}, {6, 5, 0}, {6, 6, 0}};
    EXPECT_EQ(calls_.steps, checkSteps);
    // The check passes result_ to its callbacks, and lastResult shows that it did.
    EXPECT_EQ(calls_.lastResult, &result_);
    EXPECT_STREQ(result_.name, "Game");
    EXPECT_EQ(std::string(result_.jarSize), std::to_string(jar.size()));
    // With no icon, MIDlet-1 keeps its empty middle field.
    EXPECT_STREQ(result_.midlet1, "Game, , Main");
    EXPECT_EQ(result_.installed, 0u);
    calls_.steps.clear();
    // qmms_parseManifest installs from the download info that was set before the check, with no
    // second qmms_setDownloadInfo.
    ASSERT_EQ(qmms_parseManifest(), QMMS_OTA_SUCCESS);
    int id = installedId();
    QmmsSuiteInfo info;
    ASSERT_EQ(qmms_getSuiteInfo(id, &info), 0);
    EXPECT_EQ(info.category, 3u);
    // Entry 1 is stored but empty, because no descriptor was given.
    ASSERT_EQ(qmms_readRawEntry(id, 1), 0);
    EXPECT_EQ(qmms_getRawEntrySize(), 0);
    // a second check sees it installed, same version, update allowed
    calls_.steps.clear();
    ASSERT_EQ(qmms_ota_checkJar(), QMMS_OTA_SUCCESS);
    EXPECT_EQ(result_.installed, 1u);
    // The same version compares as 0, and the update is still allowed.
    EXPECT_EQ(result_.versionCompare, 0);
    EXPECT_EQ(result_.updateAllowed, 1u);
}

TEST_F(InstallTest, FilesFromTheStoreFolderAndFromDrm) {
    TestSuite s;
    std::vector<uint8_t> jar = s.jar();
    std::string jad = s.jad(jar.size());
    // The descriptor is placed in the java folder and the JAR under drm; both are then named by
    // file name only.
    tree_.write(tree_.javaFile("game.jad"), std::vector<uint8_t>(jad.begin(), jad.end()));
    tree_.write(tree_.host("\\drm\\game.jar"), jar);
    QmmsSource jadSource = fileSource(QMMS_SOURCE_FILE, "game.jad");
    QmmsSource jarSource = fileSource(QMMS_SOURCE_DRM, "game.jar");
    qmms_setDownloadInfo(0, &jadSource, "http://h/game.jad", &jarSource, 0, &result_, recordCall, recordCall);
    ASSERT_EQ(qmms_parseManifest(), QMMS_OTA_SUCCESS);
    int id = installedId();
    ASSERT_EQ(qmms_openSuite(id), 0);
    QmmsSuiteData data;
    ASSERT_EQ(qmms_getSuiteData(&data), 0);
    qmms_closeSuite(0);
    EXPECT_EQ(std::string(data.jarLocation), "drm://java/" + std::to_string(id) + ".jar");
    EXPECT_EQ(tree_.read(tree_.host("\\drm\\" + std::to_string(id) + ".jar")), jar);
    // jadSize records the byte length of the descriptor file.
    EXPECT_EQ(data.jadSize, jad.size());
    // a JAR file that is not there
    QmmsSource missing = fileSource(QMMS_SOURCE_FILE, "none.jar");
    // A JAR file that does not exist, with a null URL, is expected to give QMMS_OTA_INTERNAL.
    qmms_setDownloadInfo(0, &jadSource, nullptr, &missing, 0, &result_, recordCall, recordCall);
    EXPECT_EQ(qmms_parseManifest(), QMMS_OTA_INTERNAL);
    // a descriptor file above 16 MB is not read into memory, even one that would parse
    TestSuite big;
    big.name = "Big";
    // 17 MB of description puts the descriptor file above the 16 MB named above, while every
    // attribute stays well formed.
    big.jadExtra = "MIDlet-Description: " + std::string(17 * 1024 * 1024, 'd') + "\n";
    std::vector<uint8_t> bigJar = big.jar();
    std::string bigJad = big.jad(bigJar.size());
    tree_.write(tree_.javaFile("big.jad"), std::vector<uint8_t>(bigJad.begin(), bigJad.end()));
    tree_.write(tree_.javaFile("big.jar"), bigJar);
    QmmsSource bigJadSource = fileSource(QMMS_SOURCE_FILE, "big.jad");
    QmmsSource bigJarSource = fileSource(QMMS_SOURCE_FILE, "big.jar");
    qmms_setDownloadInfo(0, &bigJadSource, "http://h/big.jad", &bigJarSource, 0, &result_, recordCall, recordCall);
    EXPECT_EQ(qmms_ota_checkJADInternal(), QMMS_OTA_INTERNAL);
    StoreFiles before = storeFiles(tree_);
    EXPECT_EQ(qmms_parseManifest(), QMMS_OTA_INTERNAL);
    EXPECT_EQ(storeFiles(tree_), before);
    // A negative id shows that no suite named Big by Acme was stored.
    EXPECT_LT(qmms_getSuiteId("Big", "Acme"), 0);
}

// A failure leaves every file of the store as it was.
struct FailureCase {
    const char* name;
    int status;
    std::function<void(TestSuite&)> change;
    std::function<void(QmmsHooks&)> hooks;
};

// Failing hooks: -1 from the verifier is expected to give QMMS_OTA_AUTHENTICATION, -2
// QMMS_OTA_INTERNAL, and a push start that answers 0 gives QMMS_OTA_PUSH.
int refuseSignature(const void*, int, const void*, int, char*, int) { return -1; }
int brokenVerifier(const void*, int, const void*, int, char*, int) { return -2; }
int pushRefusesStart(int, int, const char*, int, const char*) { return 0; }

TEST_F(InstallTest, EachFailureStatusLeavesTheStoreAsItWas) {
    // Two attributes that mark the descriptor as signed, so whatever verifier hook is set is
    // reached. With no verifier at all, the expected status is QMMS_OTA_INTERNAL.
    const char* signature = "MIDlet-Jar-RSA-SHA1: AAAA\nMIDlet-Certificate-1-1: AAAA\n";
    std::vector<FailureCase> cases = {
        {"size mismatch", QMMS_OTA_SIZE_MISMATCH, [](TestSuite& s) { s.jarSizeDelta = 1; }, nullptr},
        {"version differs", QMMS_OTA_ATTRIBUTE_MISMATCH,
         [](TestSuite& s) {
             // The version stays 1.0.0 here. The descriptor's copy is edited to 1.0.9 further
             // down, so the manifest and the descriptor disagree.
             s.jadExtra = "";
             s.version = "1.0.0";
         },
         nullptr},
        {"descriptor without vendor", QMMS_OTA_BAD_DESCRIPTOR, [](TestSuite& s) { s.jadDrop = {"MIDlet-Vendor"}; },
         nullptr},
        {"profile refused", QMMS_OTA_INCOMPATIBLE, [](TestSuite& s) { s.profile = "MIDP-3.0"; }, nullptr},
        {"signature refused", QMMS_OTA_AUTHENTICATION, [=](TestSuite& s) { s.jadExtra = signature; },
         [](QmmsHooks& h) { h.verifyJarSignature = refuseSignature; }},
        {"verifier fails", QMMS_OTA_INTERNAL, [=](TestSuite& s) { s.jadExtra = signature; },
         [](QmmsHooks& h) { h.verifyJarSignature = brokenVerifier; }},
        {"signed without a verifier", QMMS_OTA_INTERNAL, [=](TestSuite& s) { s.jadExtra = signature; }, nullptr},
        {"unknown permission", QMMS_OTA_AUTHORIZATION,
         [](TestSuite& s) { s.manifestExtra = "MIDlet-Permissions: javax.microedition.io.Connector.nothing\n"; },
         nullptr},
        {"push not available", QMMS_OTA_PUSH,
         [](TestSuite& s) { s.manifestExtra = "MIDlet-Push-1: socket://:5000, Main, *\n"; }, nullptr},
        {"push start refused", QMMS_OTA_PUSH,
         [](TestSuite& s) { s.manifestExtra = "MIDlet-Push-1: socket://:5000, Main, *\n"; },
         [](QmmsHooks& h) {
             h.pushIsAvailable = pushAvailable;
             h.pushStartConn = pushRefusesStart;
         }},
        {"push port out of range", QMMS_OTA_PUSH,
         [](TestSuite& s) { s.manifestExtra = "MIDlet-Push-1: socket://:70000, Main, *\n"; },
         [](QmmsHooks& h) { h.pushIsAvailable = pushAvailable; }},
        {"push of an unknown class", QMMS_OTA_PUSH,
         [](TestSuite& s) { s.manifestExtra = "MIDlet-Push-1: socket://:5000, Other, *\n"; },
         [](QmmsHooks& h) {
             h.pushIsAvailable = pushAvailable;
             h.pushStartConn = pushStarts;
         }},
    };
    // a suite already there, with a push registration of its own
    TestSuite other;
    // A second suite is installed first, with its own datagram registration on port 6000, apart
    // from the 5000 the failing cases ask for.
    other.name = "Other";
    other.manifestExtra = "MIDlet-Push-1: datagram://:6000, Main, *\n";
    // Push hooks are needed so that Other's registration installs; the hooks are replaced per case
    // below.
    QmmsHooks pushing{};
    pushing.pushIsAvailable = pushAvailable;
    pushing.pushStartConn = pushStarts;
    setHooks(pushing);
    ASSERT_EQ(install(other), QMMS_OTA_SUCCESS);
    for (const FailureCase& c : cases) {
        // Each case runs once as a new suite and once as an update of an installed Game 1.0.0, so
        // a failed update must also leave the old suite's files untouched.
        for (bool update : {false, true}) {
            TestSuite s;
            if (update) {
                // The suite being updated is installed with empty hooks plus the plentiful free
                // space that setHooks always adds.
                setHooks(QmmsHooks{});
                ASSERT_EQ(install(s), QMMS_OTA_SUCCESS) << c.name;
            }
            c.change(s);
            if (std::string(c.name) == "version differs") {
                // the descriptor says another version than the manifest
                std::vector<uint8_t> jar = s.jar();
                std::string jad = s.jad(jar.size());
                // Replaces the first "1.0.0" in the descriptor. Among the sorted lines, only
                // MIDlet-Version holds that text, because the size line has digits but no dots.
                jad.replace(jad.find("1.0.0"), 5, "1.0.9");
                QmmsHooks h{};
                setHooks(h);
                StoreFiles before = storeFiles(tree_);
                EXPECT_EQ(installBytes(std::vector<uint8_t>(jad.begin(), jad.end()), jar), c.status) << c.name;
                EXPECT_EQ(storeFiles(tree_), before) << c.name;
            } else {
                QmmsHooks h{};
                // Hooks start empty, so each case sees only the hooks it sets; a case with none
                // runs with no push or verifier hook at all.
                if (c.hooks) c.hooks(h);
                setHooks(h);
                StoreFiles before = storeFiles(tree_);
                EXPECT_EQ(install(s), c.status) << c.name << (update ? " (update)" : "");
                EXPECT_EQ(storeFiles(tree_), before) << c.name << (update ? " (update)" : "");
            }
            // Every failure ends with a single final callback, {-1, status, -1}.
            EXPECT_EQ(calls_.steps.back(), (std::vector<int>{-1, c.status, -1})) << c.name;
            if (update) {
                setHooks(QmmsHooks{});
                // The updated suite is looked up again by name and vendor and removed, so the next
                // case starts with only Other installed.
                int id = qmms_getSuiteId("Game", "Acme");
                ASSERT_GE(id, 0);
                ASSERT_EQ(qmms_removeSuiteFiles(id), 0);
            }
        }
    }
    // After all the failed installs, exactly one registration remains, the one Other made.
    EXPECT_EQ(qmms_readPushConnFile(QMMS_PUSH_ALL, 0, 0, nullptr, nullptr), 1);
}

TEST_F(InstallTest, BadJarsFailWith907AndLeaveNothing) {
    TestSuite s;
    std::vector<uint8_t> good = s.jar();
    std::string jad = s.jad(good.size());
    std::vector<uint8_t> jadBytes(jad.begin(), jad.end());
    zipw::Archive noManifest;
    noManifest.add("Main.class", std::string("x"));
    std::vector<uint8_t> withoutManifest = noManifest.write();
    // Bytes of 0x5A at the good JAR's length, so the descriptor's size matches but there is no zip
    // structure.
    std::vector<uint8_t> garbage(good.size(), 0x5A);
    // an icon whose declared size is far beyond any JAR's: refused, not allocated
    TestSuite withIcon;
    withIcon.icon = "i.png";
    zipw::Archive bomb;
    bomb.add("META-INF/MANIFEST.MF", withIcon.manifest(), zipw::DEFLATED);
    bomb.add("Main.class", std::string("x"));
    // The icon entry's declared unpacked size is overwritten after add, so its header claims about
    // 2 GB for 64 bytes of data.
    bomb.add("i.png", std::string(64, 'p'), zipw::DEFLATED).size = 0x7FFFFF00;
    std::vector<uint8_t> hugeIcon = bomb.write();
    std::vector<std::pair<const TestSuite*, std::vector<uint8_t>>> jars = {
        {&s, garbage}, {&s, withoutManifest}, {&withIcon, hugeIcon}};
    for (const auto& [suite, jar] : jars) {
        // Each descriptor declares its JAR's real size, so the size check passes and the refusal
        // must come from reading the JAR.
        std::string j = suite->jad(jar.size());
        StoreFiles before = storeFiles(tree_);
        EXPECT_EQ(installBytes(std::vector<uint8_t>(j.begin(), j.end()), jar), QMMS_OTA_BAD_JAR);
        EXPECT_EQ(storeFiles(tree_), before);
    }
}

TEST_F(InstallTest, CancelAtEachStep) {
    TestSuite s;
    s.padding = 3 * 4096;  // three or more copy steps
    // The 12288 filler bytes alone make size/4096 at least 3, so total is at least 13.
    int total = (int)s.jar().size() / 4096 + 10;
    StoreFiles before = storeFiles(tree_);
    for (int step = 0; step < total; step++) {
        // recordCall answers 0 at exactly this step and 1 at every other.
        calls_.cancelAt = step;
        int status = install(s);
        // during the JAR copy a cancel is a failure of the copy
        int expected = step >= 9 && step < total - 1 ? QMMS_OTA_INTERNAL : QMMS_OTA_CANCELLED;
        EXPECT_EQ(status, expected) << "step " << step;
        std::vector<std::vector<int>> steps;
        // No progress callback follows the cancelled step; only the final failure call comes after
        // it.
        for (int k = 0; k <= step; k++) steps.push_back({total, k, -1});
        steps.push_back({-1, expected, -1});
        EXPECT_EQ(calls_.steps, steps) << "step " << step;
        EXPECT_EQ(storeFiles(tree_), before) << "step " << step;
    }
    // The descriptor check has steps 0 to 5. Cancelling at step k gives k+1 progress calls plus
    // the final {-1, CANCELLED, 0}, so k+2 calls in all; step 3 gives 5.
    for (int step = 0; step <= 5; step++) {
        calls_.cancelAt = step;
        EXPECT_EQ(check(s), QMMS_OTA_CANCELLED) << "check step " << step;
        EXPECT_EQ(calls_.steps.back(), (std::vector<int>{-1, QMMS_OTA_CANCELLED, 0}));
        EXPECT_EQ(calls_.steps.size(), (size_t)step + 2);
    }
    calls_.cancelAt = -1;
    // With cancelAt back at -1 the same suite installs, so no cancelled run left anything in its
    // way.
    EXPECT_EQ(install(s), QMMS_OTA_SUCCESS);
}

TEST_F(InstallTest, DescriptorCheckReportsWhatItFound) {
    // The 9-byte prefix, 242 'a' and the 4 bytes of ".jar" make a URL of exactly 255 bytes.
    const std::string url255 = "http://h/" + std::string(242, 'a') + ".jar";
    const std::string longBase = "http://h/" + std::string(241, 'd') + "/g.jad";
    struct Case {
        const char* name;
        std::function<void(TestSuite&)> change;
        const char* url;
        int status;
        const char* jarUrl;
    };
    // A relative JAR URL is resolved against the descriptor's directory, one with a leading slash
    // against its host, and an absolute one is kept. With no descriptor URL, the name stays as
    // given. An empty jarUrl expectation means the record holds no URL.
    std::vector<Case> cases = {
        {"bare file name", nullptr, "http://example.com/apps/game.jad", 900, "http://example.com/apps/game.jar"},
        {"path below", [](TestSuite& s) { s.jarUrl = "bin/game.jar"; }, "http://example.com/apps/game.jad", 900,
         "http://example.com/apps/bin/game.jar"},
        {"path from the root", [](TestSuite& s) { s.jarUrl = "/dl/game.jar"; }, "http://example.com/apps/game.jad", 900,
         "http://example.com/dl/game.jar"},
        {"absolute", [](TestSuite& s) { s.jarUrl = "https://cdn.example.org/g.jar"; },
         "http://example.com/apps/game.jad", 900, "https://cdn.example.org/g.jar"},
        {"no descriptor URL", nullptr, "", 900, "game.jar"},
        // a long URL passes; the record holds it only whole (a cut URL names another file)
        {"absolute, 255 bytes", [&](TestSuite& s) { s.jarUrl = url255; }, "http://h/g.jad", 900, url255.c_str()},
        {"absolute, 300 bytes", [](TestSuite& s) { s.jarUrl = "http://h/" + std::string(287, 'a') + ".jar"; },
         "http://h/g.jad", 900, ""},
        {"short, 256 bytes made absolute", [](TestSuite& s) { s.jarUrl = "g.jar"; }, longBase.c_str(), 900, ""},
        {"3 MB JAR", [](TestSuite& s) { s.jarSizeDelta = 3 * 1024 * 1024; }, "http://h/g.jad", 901, nullptr},
        {"profile refused", [](TestSuite& s) { s.profile = "MIDP-3.0"; }, "http://h/g.jad", 908, nullptr},
        {"no vendor", [](TestSuite& s) { s.jadDrop = {"MIDlet-Vendor"}; }, "http://h/g.jad", 906, nullptr},
        {"no JAR URL", [](TestSuite& s) { s.jadDrop = {"MIDlet-Jar-URL"}; }, "http://h/g.jad", 906, nullptr},
        {"no JAR size", [](TestSuite& s) { s.jadDrop = {"MIDlet-Jar-Size"}; }, "http://h/g.jad", 906, nullptr},
    };
    // A null jarUrl in a case skips the URL comparison. In the 3 MB case, the declared size alone
    // is expected to give 901.
    for (const Case& c : cases) {
        TestSuite s;
        if (c.change) c.change(s);
        EXPECT_EQ(check(s, c.url), c.status) << c.name;
        if (c.jarUrl != nullptr) {
            EXPECT_STREQ(result_.jarUrl, c.jarUrl) << c.name;
        }
        if (c.status == 900) {
            EXPECT_STREQ(result_.vendor, "Acme");
            EXPECT_STREQ(result_.profile, "MIDP-2.0");
            // A passing check reports seven callbacks.
            EXPECT_EQ(calls_.steps.size(), 7u);
        }
    }
}

// The answer that reportFreeBytes gives. Each case sets it before installing the hook, and it is
// read on every query.
int32_t FreeBytes;
int32_t reportFreeBytes() { return FreeBytes; }

// The room the store's volume reports: a JAR above it is refused with 901 by both checks
// and by the install, which then leaves every file as it was; a query that fails counts as
// no room.
TEST_F(InstallTest, RoomOnTheVolume) {
    TestSuite s;
    // About 1 MB of filler, so that half the JAR and the whole JAR are far apart.
    s.padding = 1024 * 1024;
    std::vector<uint8_t> jar = s.jar();
    std::string jad = s.jad(jar.size());
    int32_t jarSize = (int32_t)jar.size();
    // the resource file (count byte, three entry records, manifest and descriptor), the
    // suite data of one MIDlet and the security file
    int32_t written = 1 + 3 * QMMS_RAW_ENTRY + (int32_t)s.manifest().size() + QMMS_SUITE_HEADER + QMMS_MIDLET_ENTRY +
                      QMMS_SECURITY_SIZE;
    struct Case {
        const char* name;
        int32_t free;
        int checks, install;
    };
    // checks is what both checks expect, and install is what the install expects. The checks weigh
    // only the JAR, while the install also needs room for the descriptor and every byte it writes.
    const Case cases[] = {
        {"half the JAR", jarSize / 2, 901, 901},
        {"the query fails", -1, 901, 901},
        {"nothing", 0, 901, 901},
        // the install stores the descriptor, the manifest and the suite's own files too
        {"exactly the JAR", jarSize, 900, 901},
        {"the JAR and its descriptor", jarSize + (int32_t)jad.size(), 900, 901},
        {"the JAR and every byte the install writes", jarSize + (int32_t)jad.size() + written, 900, 900},
        {"10 MB", 10 * 1024 * 1024, 900, 900},
    };
    // the largest JAR, with its descriptor beside it, fits; a byte more does not
    TestSuite largest;
    largest.name = "Largest";
    // The padding is set, the JAR measured, and the padding grown by the shortfall, so the JAR
    // comes out at exactly QMMS_MAX_JAR_SIZE; the assertion below confirms it.
    largest.padding = QMMS_MAX_JAR_SIZE - 1000;
    largest.padding += QMMS_MAX_JAR_SIZE - largest.jar().size();
    ASSERT_EQ(largest.jar().size(), (size_t)QMMS_MAX_JAR_SIZE);
    TestSuite above = largest;
    // One more filler byte makes the JAR one byte over the limit, and both the check and the
    // install are expected to fail with QMMS_OTA_NO_MEMORY.
    above.padding++;
    for (const TestSuite* t : {&largest, &above}) {
        int expected = t == &largest ? QMMS_OTA_SUCCESS : QMMS_OTA_NO_MEMORY;
        EXPECT_EQ(check(*t), expected) << t->jar().size();
        StoreFiles before = storeFiles(tree_);
        EXPECT_EQ(install(*t), expected) << t->jar().size();
        if (expected == QMMS_OTA_SUCCESS) {
            ASSERT_EQ(qmms_deleteSuite(installedId()), 0);
        } else {
            EXPECT_EQ(storeFiles(tree_), before);
        }
    }
    TestSuite installed = s;
    // Installed as 0.9.0 in the update pass, so installing the 1.0.0 suite is an update.
    installed.version = "0.9.0";
    for (bool update : {false, true}) {
        if (update) {
            ASSERT_EQ(install(installed), QMMS_OTA_SUCCESS);
        }
        for (const Case& c : cases) {
            std::string what = std::string(c.name) + (update ? ", an update" : ", a new suite");
            // Starts from the current hooks and swaps only the free-space answer.
            QmmsHooks hooks = *qmms_getHooks();
            FreeBytes = c.free;
            hooks.storageFreeSpace = reportFreeBytes;
            qmms_setHooks(&hooks);
            EXPECT_EQ(check(s), c.checks) << what;
            LowBytes jarBytes(jar);
            QmmsSource none = noSource(), jarSource = jarBytes.source();
            qmms_setDownloadInfo(0, &none, "", &jarSource, 0, &result_, recordCall, recordCall);
            EXPECT_EQ(qmms_ota_checkJar(), c.checks) << what;
            StoreFiles before = storeFiles(tree_);
            int status = installBytes(std::vector<uint8_t>(jad.begin(), jad.end()), jar);
            EXPECT_EQ(status, c.install) << what;
            if (status != QMMS_OTA_SUCCESS) {
                EXPECT_EQ(storeFiles(tree_), before) << what;
                // A refused install reports only its final NO_MEMORY callback and no progress
                // step, so the room is weighed before any step runs.
                EXPECT_EQ(calls_.steps, (std::vector<std::vector<int>>{{-1, QMMS_OTA_NO_MEMORY, -1}})) << what;
            }
            // Plentiful room comes back before the cleanup installs below.
            hooks.storageFreeSpace = plentyOfSpace;
            qmms_setHooks(&hooks);
            // the next case starts from the store before this one
            int id = qmms_getSuiteId("Game", "Acme");
            // A new suite that installed is deleted. An update that installed replaced 0.9.0, so
            // 0.9.0 is installed again for the next case.
            if (status == QMMS_OTA_SUCCESS && !update) {
                ASSERT_GE(id, 0);
                ASSERT_EQ(qmms_deleteSuite(id), 0);
            } else if (status == QMMS_OTA_SUCCESS) {
                ASSERT_EQ(install(installed), QMMS_OTA_SUCCESS) << what;
            }
        }
    }
}

TEST_F(InstallTest, MatchingTheKeyOnlyAtALineStart) {
    // the installer must not be pointed elsewhere by a lookalike key or a value
    const char* text =
        "X-MIDlet-Jar-URL: http://evil/x.jar\nMIDlet-Description: MIDlet-Jar-URL: http://evil/y.jar\n"
        "MIDlet-Jar-URL:   http://good/g.jar  \nMIDlet-Jar-Size: 10";
    struct Case {
        const char* key;
        int trim;
        int size;
        int result;
        const char* value;
    };
    // Only a line that starts with the key counts, so the X- line and the value that contains the
    // key are passed over. Untrimmed, the spaces after the colon are still skipped but the two
    // trailing ones stay. "MIDlet-Jar" matches no whole key, a 10-byte buffer cannot hold the
    // 17-byte URL, and MIDlet-Name is absent; each gives -1.
    Case cases[] = {
        {"MIDlet-Jar-URL", 1, 64, 0, "http://good/g.jar"},
        {"MIDlet-Jar-URL", 0, 64, 0, "http://good/g.jar  "},
        {"MIDlet-Jar-Size", 1, 64, 0, "10"},
        {"MIDlet-Jar", 1, 64, -1, ""},
        {"MIDlet-Jar-URL", 1, 10, -1, ""},
        {"MIDlet-Name", 1, 64, -1, ""},
    };
    for (const Case& c : cases) {
        char out[64] = "";
        EXPECT_EQ(qmms_getAttribute(text, (int)strlen(text), c.key, out, c.size, c.trim), c.result) << c.key;
        if (c.result == 0) {
            EXPECT_STREQ(out, c.value) << c.key;
        }
    }
    TestSuite s;
    s.jadExtra = "X-MIDlet-Jar-URL: http://evil/x.jar\n";
    // The lookalike key in a real descriptor does not change the resolved JAR URL.
    ASSERT_EQ(check(s), 900);
    EXPECT_STREQ(result_.jarUrl, "http://example.com/apps/game.jar");
}

TEST_F(InstallTest, TextFunctions) {
    struct UrlCase {
        const char* url;
        int result;
        int port;
        const char* host;
        const char* path;
    };
    // Default ports are 80 for http and 443 for https, and leading spaces are skipped. Port 0,
    // port 65536, a port with letters, a URL with no scheme, and one of only spaces are all
    // refused.
    UrlCase urls[] = {
        {"http://example.com/a/b.jad", 0, 80, "example.com", "/a/b.jad"},
        {"https://example.com", 0, 443, "example.com", ""},
        {"  socket://:5000", 0, 5000, "", ""},
        {"http://h:8080/x", 0, 8080, "h", "/x"},
        {"http://h:0/x", -1, 0, nullptr, nullptr},
        {"http://h:65536/", -1, 0, nullptr, nullptr},
        {"http://h:8a/", -1, 0, nullptr, nullptr},
        {"example.com/x", -1, 0, nullptr, nullptr},
        {"   ", -1, 0, nullptr, nullptr},
    };
    for (const UrlCase& c : urls) {
        // The test reads u[2] and u[3] as the host's offset and length, u[4] as the port, u[5] and
        // u[6] as the path's offset and length, and expects u[7] and u[8] to be 0.
        int32_t u[9];
        int n = (int)strlen(c.url);
        ASSERT_EQ(ParseUrl(c.url, n, u), c.result) << c.url;
        if (c.result != 0) continue;
        EXPECT_EQ(u[4], c.port) << c.url;
        EXPECT_EQ(std::string(c.url + u[2], (size_t)u[3]), c.host) << c.url;
        EXPECT_EQ(std::string(c.url + u[5], (size_t)u[6]), c.path) << c.url;
        EXPECT_EQ(u[7] | u[8], 0);
    }
    struct B64 {
        std::string in, out;
    };
    B64 b64[] = {{"abc", "YWJj"}, {"ab", "YWI="}, {"a", "YQ=="}, {"\xff\xfe\xfd\xfc", "//79/A=="}};
    for (const B64& c : b64) {
        char out[16];
        int n = qmms_base64Encode(c.in.data(), (int)c.in.size(), out);
        EXPECT_EQ(std::string(out, (size_t)n), c.out);
    }
    // A length of 0 writes nothing and returns 0, even with a null output.
    EXPECT_EQ(qmms_base64Encode("x", 0, nullptr), 0);
    const char* text = "# MIDlet-Name: no\nMIDlet-Name: yes";
    // The key after "# " is skipped; the match is at offset 18, just past the first newline.
    EXPECT_EQ(qmms_strFind(text, "MIDlet-Name", (int)strlen(text)), text + 18);
    // With a length of 5 the search ends before any match.
    EXPECT_EQ(qmms_strFind(text, "MIDlet-Name", 5), nullptr);
    struct Map {
        int error, status;
    };
    // The expected mapping: 0 gives 900, the listed negative codes fall into 905 to 908, and -1,
    // -3 and -17 give 256.
    Map maps[] = {{0, 900},   {-24, 908}, {-23, 908}, {-22, 906}, {-4, 906}, {-13, 906}, {-18, 905},
                  {-14, 905}, {-11, 907}, {-10, 907}, {-1, 256},  {-3, 256}, {-17, 256}};
    for (const Map& m : maps) EXPECT_EQ(qmms_ota_mapStatus(m.error), m.status) << m.error;
}

// Record stores and the security file of an updated suite, by version and keep-data flag.
TEST_F(InstallTest, UpdatesKeepOrDropTheOldData) {
    struct Case {
        const char* version;
        int compare;
        int keep;
    };
    // Newer, same and older versions compare as 1, 0 and -1, and each is installed with keep-data
    // on and off.
    Case cases[] = {{"1.1.0", 1, 1}, {"1.1.0", 1, 0},  {"1.0.0", 0, 1},
                    {"1.0.0", 0, 0}, {"0.9.9", -1, 1}, {"0.9.9", -1, 0}};
    for (const Case& c : cases) {
        TestSuite s;
        ASSERT_EQ(install(s), QMMS_OTA_SUCCESS);
        int id = installedId();
        std::string rs = tree_.javaFile(std::to_string(id) + ".rs1");
        std::string mss = tree_.javaFile(std::to_string(id) + ".mss");
        // A record store file is written by hand, so whether it survives shows whether the old
        // data was kept.
        tree_.write(rs, {1, 2, 3});
        std::vector<uint8_t> states = tree_.read(mss);
        std::vector<uint8_t> changed = states;
        changed.back() ^= 0x40;  // the user changed a setting
        tree_.write(mss, changed);
        qmms_forgetSuiteCaches(id);
        TestSuite next;
        next.version = c.version;
        ASSERT_EQ(check(next), 900);
        EXPECT_EQ(result_.installed, 1u);
        EXPECT_EQ(result_.versionCompare, c.compare) << c.version;
        EXPECT_STREQ(result_.installedVersion, "1.0.0");
        EXPECT_STREQ(result_.newVersion, c.version);
        // c.keep is passed as keepData. The update must reuse the same id and leave exactly one
        // suite.
        ASSERT_EQ(install(next, c.keep), QMMS_OTA_SUCCESS) << c.version;
        EXPECT_EQ(installedId(), id);
        EXPECT_EQ(qmms_getSuiteCount(-1), 1);
        QmmsSuiteInfo info;
        ASSERT_EQ(qmms_getSuiteInfo(id, &info), 0);
        EXPECT_STREQ(info.version, c.version);
        if (c.keep) {
            EXPECT_EQ(tree_.read(rs), (std::vector<uint8_t>{1, 2, 3})) << c.version;
            EXPECT_EQ(tree_.read(mss), changed) << c.version;
        } else {
            EXPECT_FALSE(tree_.exists(rs)) << c.version;
            // the domain's own states again, not a missing file
            EXPECT_EQ(tree_.read(mss), states) << c.version;
        }
        // The files are removed, so the next case installs into an empty store.
        ASSERT_EQ(qmms_removeSuiteFiles(id), 0);
    }
}

TEST_F(InstallTest, UnsignedUpdateOfATrustedSuiteIsFlagged) {
    TestSuite s;
    ASSERT_EQ(install(s), QMMS_OTA_SUCCESS);
    int id = installedId();
    QmmsSuiteInfo info;
    ASSERT_EQ(qmms_getSuiteInfo(id, &info), 0);
    // The stored record's domain is set to 1 and written back while the store lock is held.
    info.domain = 1;
    qmms_lockStore();
    ASSERT_EQ(qmms_updateSuite(&info, id), 0);
    qmms_unlockStore();
    ASSERT_EQ(check(s), 900);
    // Unsigned, the update is not allowed; adding only the signature attribute is expected to
    // allow it.
    EXPECT_EQ(result_.updateAllowed, 0u);
    s.jadExtra = "MIDlet-Jar-RSA-SHA1: AAAA\n";
    ASSERT_EQ(check(s), 900);
    EXPECT_EQ(result_.updateAllowed, 1u);
}

TEST_F(InstallTest, LargeManifestAndIconsAreKeptWhole) {
    TestSuite s;
    // A 9000-byte description makes the manifest over 9000 bytes, which must be stored and read
    // back whole.
    std::string description(9000, 'd');
    s.manifestExtra = "MIDlet-Description: " + description + "\n";
    s.icon = "big.png";
    ASSERT_EQ(install(s), QMMS_OTA_SUCCESS);
    int id = installedId();
    std::string manifest = s.manifest();
    std::vector<uint8_t> buffer(manifest.size());
    ASSERT_EQ(qmms_readRawEntry(id, 0), 0);
    EXPECT_EQ(qmms_getRawEntrySize(), (int)manifest.size());
    ASSERT_EQ(qmms_readSuiteFile(id, 0, buffer.data(), (int)buffer.size()), 0);
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), manifest);
}

// Ten MIDlets each naming an icon that unpacks to far more than any icon: the install
// refuses the JAR with 907 and writes nothing, where it stored every icon whole. Icons of
// an icon's size are kept byte for byte.
TEST_F(InstallTest, IconsAreBoundedAndCountedInTheRoom) {
    struct Case {
        const char* name;
        size_t iconSize;
        int status;
    };
    // Icons of 3 MB or of QMMS_MAX_ICON_SIZE + 1 bytes refuse the JAR, while icons at the limit or
    // of 300 bytes install.
    const Case cases[] = {
        {"ten icons of 3 MB of zeros", 3 * 1024 * 1024, QMMS_OTA_BAD_JAR},
        {"ten icons just above the limit", QMMS_MAX_ICON_SIZE + 1, QMMS_OTA_BAD_JAR},
        {"ten icons at the limit", QMMS_MAX_ICON_SIZE, QMMS_OTA_SUCCESS},
        {"ten small icons", 300, QMMS_OTA_SUCCESS},
    };
    for (const Case& c : cases) {
        TestSuite s;
        std::string midlets;
        // MIDlets 2 to 10 name /i2.png to /i10.png, and MIDlet-1 names /i1.png through the icon
        // field.
        for (int n = 2; n <= 10; n++)
            midlets +=
                "MIDlet-" + std::to_string(n) + ": M" + std::to_string(n) + ", /i" + std::to_string(n) + ".png, Main\n";
        s.icon = "/i1.png";
        s.manifestExtra = midlets;
        zipw::Archive a;
        a.add("META-INF/MANIFEST.MF", s.manifest(), zipw::DEFLATED);
        a.add("Main.class", std::string("\xCA\xFE\xBA\xBE", 4));
        for (int n = 1; n <= 10; n++)
            a.add("i" + std::to_string(n) + ".png", std::string(c.iconSize, (char)n), zipw::DEFLATED);
        std::vector<uint8_t> jar = a.write();
        std::string jad = s.jad(jar.size());
        StoreFiles before = storeFiles(tree_);
        ASSERT_EQ(installBytes(std::vector<uint8_t>(jad.begin(), jad.end()), jar), c.status) << c.name;
        if (c.status != QMMS_OTA_SUCCESS) {
            EXPECT_EQ(storeFiles(tree_), before) << c.name;
            continue;
        }
        int id = installedId();
        for (int n = 1; n <= 10; n++) {
            // Icon n is entry 2+n, because entries 0 to 2 come before the MIDlet icons.
            ASSERT_EQ(qmms_readRawEntry(id, 2 + n), 0) << c.name << " icon " << n;
            ASSERT_EQ(qmms_getRawEntrySize(), (int)c.iconSize) << c.name << " icon " << n;
        }
        ASSERT_EQ(qmms_deleteSuite(id), 0) << c.name;
    }
    // the room counts what the install writes beside the JAR: a volume that holds the JAR
    // and its descriptor but not the icons refuses with 901 and keeps the store as it was
    TestSuite s;
    s.icon = "/big.png";
    zipw::Archive a;
    a.add("META-INF/MANIFEST.MF", s.manifest(), zipw::DEFLATED);
    a.add("Main.class", std::string("\xCA\xFE\xBA\xBE", 4));
    a.add("big.png", std::string(QMMS_MAX_ICON_SIZE, 'p'), zipw::DEFLATED);
    std::vector<uint8_t> jar = a.write();
    std::string jad = s.jad(jar.size());
    QmmsHooks hooks = *qmms_getHooks();
    // Room for the JAR, its descriptor and 16 KB more, but not for the QMMS_MAX_ICON_SIZE bytes
    // the icon unpacks to, which is expected to give 901.
    FreeBytes = (int32_t)(jar.size() + jad.size()) + 16 * 1024;
    hooks.storageFreeSpace = reportFreeBytes;
    qmms_setHooks(&hooks);
    StoreFiles before = storeFiles(tree_);
    EXPECT_EQ(installBytes(std::vector<uint8_t>(jad.begin(), jad.end()), jar), QMMS_OTA_NO_MEMORY);
    EXPECT_EQ(storeFiles(tree_), before);
    // With QMMS_MAX_ICON_SIZE more bytes of room, the same install succeeds.
    FreeBytes += QMMS_MAX_ICON_SIZE;
    EXPECT_EQ(installBytes(std::vector<uint8_t>(jad.begin(), jad.end()), jar), QMMS_OTA_SUCCESS);
    // Plentiful room is restored so later tests see the usual hooks.
    hooks.storageFreeSpace = plentyOfSpace;
    qmms_setHooks(&hooks);
}

// The manifest's name in any case, as the JAR reader finds it for parsing: the install
// stores that entry as the manifest.
TEST_F(InstallTest, ManifestNameInAnyCase) {
    const char* const names[] = {"META-INF/MANIFEST.MF", "meta-inf/manifest.mf", "Meta-Inf/Manifest.mf"};
    for (const char* name : names) {
        TestSuite s;
        zipw::Archive a;
        a.add(name, s.manifest(), zipw::DEFLATED);
        a.add("Main.class", std::string("\xCA\xFE\xBA\xBE", 4));
        std::vector<uint8_t> jar = a.write();
        std::string jad = s.jad(jar.size());
        ASSERT_EQ(installBytes(std::vector<uint8_t>(jad.begin(), jad.end()), jar), QMMS_OTA_SUCCESS) << name;
        int id = installedId();
        std::string manifest = s.manifest();
        std::vector<uint8_t> buffer(manifest.size());
        // Whatever case the entry name has, entry 0 holds the manifest text at its full length.
        ASSERT_EQ(qmms_readRawEntry(id, 0), 0) << name;
        ASSERT_EQ(qmms_getRawEntrySize(), (int)manifest.size()) << name;
        ASSERT_EQ(qmms_readSuiteFile(id, 0, buffer.data(), (int)buffer.size()), 0) << name;
        EXPECT_EQ(std::string(buffer.begin(), buffer.end()), manifest) << name;
        ASSERT_EQ(qmms_deleteSuite(id), 0) << name;
    }
}

// A name or vendor longer than the store keeps is refused by the checks (906 for a
// descriptor, 907 for a JAR), before the question, not by the install after it; the
// reason names the attribute and its limit, past the check record's 256 bytes too.
TEST_F(InstallTest, LongNameOrVendorRefusedAtTheCheck) {
    struct Case {
        const char* what;
        size_t nameLength, vendorLength;
        int status, jarStatus;
        const char* reason;
    };
    // 63 bytes is the longest name or vendor accepted. From 64 on, the descriptor check gives 906
    // and the JAR check 907, and the reason states the real length even past 256.
    const Case cases[] = {
        {"name of 63", 63, 4, QMMS_OTA_SUCCESS, QMMS_OTA_SUCCESS, ""},
        {"vendor of 63", 4, 63, QMMS_OTA_SUCCESS, QMMS_OTA_SUCCESS, ""},
        {"name of 64", 64, 4, QMMS_OTA_BAD_DESCRIPTOR, QMMS_OTA_BAD_JAR,
         "\"MIDlet-Name\" is longer than 63 bytes (it has 64)"},
        {"vendor of 64", 4, 64, QMMS_OTA_BAD_DESCRIPTOR, QMMS_OTA_BAD_JAR,
         "\"MIDlet-Vendor\" is longer than 63 bytes (it has 64)"},
        {"name of 255", 255, 4, QMMS_OTA_BAD_DESCRIPTOR, QMMS_OTA_BAD_JAR,
         "\"MIDlet-Name\" is longer than 63 bytes (it has 255)"},
        {"name of 256", 256, 4, QMMS_OTA_BAD_DESCRIPTOR, QMMS_OTA_BAD_JAR,
         "\"MIDlet-Name\" is longer than 63 bytes (it has 256)"},
        {"name of 300", 300, 4, QMMS_OTA_BAD_DESCRIPTOR, QMMS_OTA_BAD_JAR,
         "\"MIDlet-Name\" is longer than 63 bytes (it has 300)"},
        {"vendor of 200", 4, 200, QMMS_OTA_BAD_DESCRIPTOR, QMMS_OTA_BAD_JAR,
         "\"MIDlet-Vendor\" is longer than 63 bytes (it has 200)"},
    };
    for (const Case& c : cases) {
        TestSuite s;
        s.name = std::string(c.nameLength, 'n');
        s.vendor = std::string(c.vendorLength, 'v');
        EXPECT_EQ(check(s), c.status) << c.what;
        // The reason is read right after the check; a passing check is expected to leave it empty.
        EXPECT_STREQ(qmms_ota_lastReason(), c.reason) << c.what;
        std::vector<uint8_t> jar = s.jar();
        LowBytes jarBytes(jar);
        QmmsSource none = noSource(), jarSource = jarBytes.source();
        // The JAR check runs with no descriptor, so its refusal comes from the manifest's own name
        // and vendor.
        qmms_setDownloadInfo(0, &none, "", &jarSource, 0, &result_, recordCall, recordCall);
        EXPECT_EQ(qmms_ota_checkJar(), c.jarStatus) << c.what;
        EXPECT_STREQ(qmms_ota_lastReason(), c.reason) << c.what;
        if (c.status == QMMS_OTA_SUCCESS) {
            ASSERT_EQ(install(s), QMMS_OTA_SUCCESS) << c.what;
            ASSERT_EQ(qmms_deleteSuite(installedId()), 0) << c.what;
        }
    }
}

// A JAR size longer than the check's record keeps (a size led by zeros) is the
// descriptor's fault (906), said with its limit, not an internal error; the JAR's own
// check takes its size from the JAR.
TEST_F(InstallTest, ALongJarSizeIsRefusedAtTheCheck) {
    struct Case {
        size_t length;
        int status;
        const char* reason;
    };
    const Case cases[] = {
        {255, QMMS_OTA_SUCCESS, ""},
        {256, QMMS_OTA_BAD_DESCRIPTOR, "\"MIDlet-Jar-Size\" is longer than 255 bytes (it has 256)"},
        {300, QMMS_OTA_BAD_DESCRIPTOR, "\"MIDlet-Jar-Size\" is longer than 255 bytes (it has 300)"},
    };
    for (const Case& c : cases) {
        TestSuite s;
        std::vector<uint8_t> jar = s.jar();
        std::string size = std::to_string(jar.size());
        s.jadDrop = {"MIDlet-Jar-Size"};
        // Leading zeros pad the real size to exactly c.length bytes, so a 700-byte JAR with length
        // 255 gives 252 zeros followed by 700.
        s.jadExtra = "MIDlet-Jar-Size: " + std::string(c.length - size.size(), '0') + size + "\n";
        EXPECT_EQ(check(s), c.status) << c.length;
        EXPECT_STREQ(qmms_ota_lastReason(), c.reason) << c.length;
        LowBytes jarBytes(jar);
        QmmsSource none = noSource(), jarSource = jarBytes.source();
        qmms_setDownloadInfo(0, &none, "", &jarSource, 0, &result_, recordCall, recordCall);
        // The JAR check takes its size from the JAR, so it passes whatever the descriptor
        // declared.
        EXPECT_EQ(qmms_ota_checkJar(), QMMS_OTA_SUCCESS) << c.length;
    }
}

// A refusal of the descriptor check names what it found; a descriptor without MIDlet-1
// whose JAR is given has it looked up in the manifest, which may hold it.
TEST_F(InstallTest, ACheckRefusalNamesWhatItFound) {
    struct Case {
        const char* what;
        std::string profile;
        std::vector<std::string> jadDrop;
        bool withJar;
        int status;
        const char* reason;
    };
    const Case cases[] = {
        {"a profile of no MIDP this device has",
         "MIDP-2.1",
         {},
         false,
         QMMS_OTA_INCOMPATIBLE,
         "\"MicroEdition-Profile\" \"MIDP-2.1\" is not supported (MIDP-1.0 and MIDP-2.0 are)"},
        {"no vendor", "MIDP-2.0", {"MIDlet-Vendor"}, false, QMMS_OTA_BAD_DESCRIPTOR, "there is no \"MIDlet-Vendor\""},
        {"no MIDlet-1 in the descriptor, one in the JAR given", "MIDP-2.0", {"MIDlet-1"}, true, QMMS_OTA_SUCCESS, ""},
        {"no MIDlet-1 in the descriptor, no JAR given", "MIDP-2.0", {"MIDlet-1"}, false, QMMS_OTA_SUCCESS, ""},
    };
    for (const Case& c : cases) {
        TestSuite s;
        s.profile = c.profile;
        s.jadDrop = c.jadDrop;
        std::vector<uint8_t> jar = s.jar();
        std::string jadText = s.jad(jar.size());
        LowBytes jadBytes(std::vector<uint8_t>(jadText.begin(), jadText.end())), jarBytes(jar);
        // withJar chooses between giving the JAR from memory and giving no JAR source.
        QmmsSource jadSource = jadBytes.source(), jarSource = c.withJar ? jarBytes.source() : noSource();
        qmms_setDownloadInfo(0, &jadSource, "", &jarSource, 0, &result_, recordCall, recordCall);
        EXPECT_EQ(qmms_ota_checkJADInternal(), c.status) << c.what;
        EXPECT_STREQ(qmms_ota_lastReason(), c.reason) << c.what;
    }
}

TEST_F(InstallTest, PushRegistrationsOfAnInstalledSuite) {
    QmmsHooks h{};
    h.pushIsAvailable = pushAvailable;
    h.pushStartConn = pushStarts;
    setHooks(h);
    TestSuite s;
    // Two registrations: a socket limited to one address and a datagram open to any.
    s.manifestExtra = "MIDlet-Push-1: socket://:5000, Main, 127.0.0.1\nMIDlet-Push-2: datagram://:5001, Main, *\n";
    ASSERT_EQ(install(s), QMMS_OTA_SUCCESS);
    int id = installedId();
    std::vector<QmmsPushEntry> entries(2);
    ASSERT_EQ(qmms_readPushConnFile(QMMS_PUSH_BY_SUITE, id, 0, nullptr, entries.data()), 2);
    // The stored connection keeps the text up to the colon, and the port is held in its own field.
    EXPECT_STREQ(entries[0].connection, "socket://:");
    EXPECT_EQ(entries[0].port, 5000u);
    EXPECT_STREQ(entries[0].filter, "127.0.0.1");
    EXPECT_STREQ(entries[1].connection, "datagram://:");
    // an update with one registration replaces both
    s.manifestExtra = "MIDlet-Push-1: socket://:5002, Main, *\n";
    // The same version installs over the first, so the id stays the same and only the new
    // registration is kept.
    ASSERT_EQ(install(s), QMMS_OTA_SUCCESS);
    ASSERT_EQ(qmms_readPushConnFile(QMMS_PUSH_BY_SUITE, id, 0, nullptr, entries.data()), 1);
    EXPECT_EQ(entries[0].port, 5002u);
    // a second suite cannot take the same connection
    TestSuite other;
    other.name = "Other";
    other.manifestExtra = s.manifestExtra;
    // Other asks for the socket port 5002 that Game already holds, which is expected to give
    // QMMS_OTA_PUSH.
    EXPECT_EQ(install(other), QMMS_OTA_PUSH);
    ASSERT_EQ(qmms_removeSuiteFiles(id), 0);
    // Removing the suite's files also removes its registration, leaving none.
    EXPECT_EQ(qmms_readPushConnFile(QMMS_PUSH_ALL, 0, 0, nullptr, nullptr), 0);
}

}  // namespace
