// The protection domain of a run: loaded before the MIDlet starts (the suite's own, or
// the one the launch names), released when the run ends however it ends; and a start
// from files whose descriptor asks for a permission its domain cannot grant.
#include <atomic>

#include "glue_fixture.h"
#include "host/vm/permissions.h"
#include "natives/lib/permission_natives.h"
#include "storage/qmms_permission.h"

using namespace gluetest;

namespace {

// Starts at -2, which none of the cases expects and which differs from the -1 read after a
// release, so a value left unchanged shows that the hook never ran. It is atomic so that a write
// made by the hook is seen by the test thread that reads it after the run.
std::atomic<int> DomainDuringRun{-2};
std::atomic<int> CountDuringRun{-2};

// Installed as the shell's beforeRun hook, so it samples the loaded domain and permission count at
// the point where the domain has been loaded and the MIDlet has not yet started; both arguments
// are ignored.
void noteDomain(int32_t, int32_t) {
    DomainDuringRun = qmms_getLoadedDomain();
    CountDuringRun = qmms_getPermissionCount();
}

using GlueDomain = GlueTest;

TEST_F(GlueDomain, TheDomainHoldsForTheRunAlone) {
    // mssDomain -1 means no .mss file is written; the cases show that such a suite runs in domain
    // 0.
    struct Case {
        const char* name;
        const char* midlet;
        int mssDomain;  // -1: no security file
        int domainDuringRun;
        const char* output;
    } cases[] = {
        {"a run that ends normally, without a security file", "suites.Hello", -1, 0,
         "Hello constructed\nHello startApp\nHello thread\n"},
        {"an uncaught exception in startApp", "suites.Crasher", -1, 0, "Crasher startApp\nCrasher destroyApp true\n"},
        {"the domain the security file names", "suites.Hello", 1, 1,
         "Hello constructed\nHello startApp\nHello thread\n"},
        {"an uncaught exception in a trusted domain", "suites.Crasher", 3, 3,
         "Crasher startApp\nCrasher destroyApp true\n"},
    };
    for (const Case& c : cases) {
        // The fixture has already run SetUp before the body, so TearDown first closes that state
        // and each case then starts from a fresh one.
        TearDown();
        SetUp();
        // Copying the current shell and changing one hook keeps every other hook as the fixture
        // set it.
        MweShell shell = *mwe_getShell();
        shell.beforeRun = noteDomain;
        mwe_setShell(&shell);
        // Reset for each case so that values left by an earlier case cannot satisfy this case's
        // checks.
        DomainDuringRun = -2;
        CountDuringRun = -2;
        std::string line = std::string("MIDlet-1: M,,") + c.midlet + "\n";
        std::vector<uint8_t> jar = midlettest::suiteJar(manifestWith(line));
        // MIDlet-Jar-Size is taken from the built JAR's byte count so that the descriptor agrees
        // with the archive.
        std::string jad =
            SuiteHeader + line + "MIDlet-Jar-URL: s.jar\nMIDlet-Jar-Size: " + std::to_string(jar.size()) + "\n";
        int id = install("M", c.midlet, jad, jar);
        // Writes a 12-byte zeroed file named after the suite number with the domain in byte 10;
        // for example, the case with domain 3 writes 3 there and expects 3 during the run.
        if (c.mssDomain >= 0) {
            std::vector<uint8_t> mss(12, 0);
            mss[10] = (uint8_t)c.mssDomain;
            tree_.write(tree_.javaFile(std::to_string(id) + ".mss"), mss);
        }
        midlettest::StdoutCapture capture;
        // ASSERT ends the test when the start is refused, since the waits that follow would find
        // no run.
        ASSERT_EQ(0, mwe_requestStartBySuite(id, 0)) << c.name;
        EXPECT_TRUE(window_.waitFor(VM_NOTIFY_STOP_MIDLET)) << c.name;
        EXPECT_EQ(2, mwe_onRunEnded()) << c.name;
        EXPECT_EQ(c.output, capture.finish()) << c.name;
        EXPECT_EQ(DomainDuringRun.load(), c.domainDuringRun) << c.name;
        // The count sampled during the run is 27 in every case, whatever the domain.
        EXPECT_EQ(CountDuringRun.load(), 27) << c.name;
        // Both getters read -1 after the run, including the Crasher cases whose startApp throws.
        EXPECT_EQ(qmms_getLoadedDomain(), -1) << c.name << ": released after the run";
        EXPECT_EQ(qmms_getPermissionCount(), -1) << c.name;
    }
}

TEST_F(GlueDomain, AStartFromFilesNeedsPermissionsItsDomainGrants) {
    const std::string hello = "MIDlet-1: Hello,,suites.Hello\n";
    const std::vector<uint8_t> jar = midlettest::suiteJar(manifestWith(hello));
    struct Case {
        const char* name;
        const char* permissions;
        int32_t result;
        const char* traced;
    } cases[] = {
        {"a permission of the unsigned suites' domain",
         "javax.microedition.io.Connector.http, com.movane.test.Protected", 0, ""},
        {"an unknown permission", "javax.microedition.io.Connector.http, com.example.Unknown", -1,
         "is refused (910): \"MIDlet-Permissions\" names com.example.Unknown, which the suite's protection domain "
         "does not grant"},
    };
    for (const Case& c : cases) {
        TearDown();
        // The trace is cleared before SetUp so that the search below sees only this case's output;
        // the empty string of the first case matches any trace.
        trace_.clear();
        SetUp();
        std::string jad = SuiteHeader + hello + "MIDlet-Permissions: " + c.permissions +
                          "\nMIDlet-Jar-URL: h.jar\nMIDlet-Jar-Size: " + std::to_string(jar.size()) + "\n";
        std::string jadPath = tree_.root() + "/h.jad", jarPath = tree_.root() + "/h.jar";
        tree_.write(jadPath, std::vector<uint8_t>(jad.begin(), jad.end()));
        tree_.write(jarPath, jar);
        midlettest::StdoutCapture capture;
        // Result 0 means a run started; -1 means the start was refused before any run began.
        int32_t result = mwe_requestStartFromFiles(jadPath.c_str(), jarPath.c_str(), 0);
        EXPECT_EQ(c.result, result) << c.name;
        // Only a started run produces a stop notice and an end report to wait for.
        if (result == 0) {
            EXPECT_TRUE(window_.waitFor(VM_NOTIFY_STOP_MIDLET)) << c.name;
            EXPECT_EQ(2, mwe_onRunEnded()) << c.name;
        }
        // The captured output is not checked; finishing the capture is still needed.
        capture.finish();
        EXPECT_NE(std::string::npos, trace().find(c.traced)) << c.name << ": " << trace();
        EXPECT_FALSE(mwe_isRunInProgress()) << c.name;
        // The permission count is released in both outcomes, refused or run.
        EXPECT_EQ(qmms_getPermissionCount(), -1) << c.name;
    }
}

}  // namespace

namespace {

// These adapt the permission-state calls to the shell's hook signatures, so the states exist only
// between beforeRun and afterRun.
void loadStates(int32_t, int32_t) { MkMidp20PermissionLoadStates(); }
void freeStates(void) { MkMidp20PermissionFreeStates(); }

// The Java side over the store: MIDlet.checkPermission answers from the states, a use
// that needs the user's answer goes to the prompt (no dialog yet: not granted), and a
// MIDlet cannot change a state itself.
TEST_F(GlueDomain, JavaSeesTheStatesOfItsDomain) {
    // This replaces the global PermissionPorting, which the last line of the test sets back to
    // DefaultPermissionPorting.
    installPermissionPorting();
    struct Case {
        const char* name;
        int mssDomain;
        const char* declared;  // "MIDlet-Permissions", null: none
        const char* output;
    } cases[] = {
        {"unsigned: asked at each use", -1, nullptr,
         "com.movane.test.Protected -1\njavax.microedition.io.Connector.http -1\n"
         "javax.microedition.io.Connector.sms -1\ncom.example.Unknown 0\n"
         "SecurityException com.movane.test.Protected\nnull refused\n"},
        {"manufacturer: granted without asking, what the descriptor names", 3,
         "com.movane.test.Protected, javax.microedition.io.Connector.http",
         "com.movane.test.Protected 1\njavax.microedition.io.Connector.http 1\n"
         "javax.microedition.io.Connector.sms 0\ncom.example.Unknown 0\ngranted\nnull refused\n"},
        {"identified third party: session mode until the user answers", 1, "com.movane.test.Protected",
         "com.movane.test.Protected -1\njavax.microedition.io.Connector.http 0\n"
         "javax.microedition.io.Connector.sms 0\ncom.example.Unknown 0\n"
         "SecurityException com.movane.test.Protected\nnull refused\n"},
    };
    for (const Case& c : cases) {
        TearDown();
        trace_.clear();
        SetUp();
        MweShell shell = *mwe_getShell();
        shell.beforeRun = loadStates;
        shell.afterRun = freeStates;
        mwe_setShell(&shell);
        std::string line = "MIDlet-1: G,,suites.Guarded\n";
        // A null declared field produces no MIDlet-Permissions line at all, which differs from an
        // empty one.
        std::string declared = c.declared != nullptr ? std::string("MIDlet-Permissions: ") + c.declared + "\n" : "";
        std::vector<uint8_t> jar = midlettest::suiteJar(manifestWith(line));
        std::string jad = SuiteHeader + line + declared +
                          "MIDlet-Jar-URL: s.jar\nMIDlet-Jar-Size: " + std::to_string(jar.size()) + "\n";
        int id = install("G", "suites.Guarded", jad, jar);
        // Same layout as above: byte 10 of a 12-byte file holds the domain, and -1 leaves the
        // suite without a file.
        if (c.mssDomain >= 0) {
            std::vector<uint8_t> mss(12, 0);
            mss[10] = (uint8_t)c.mssDomain;
            tree_.write(tree_.javaFile(std::to_string(id) + ".mss"), mss);
        }
        midlettest::StdoutCapture capture;
        ASSERT_EQ(0, mwe_requestStartBySuite(id, 0)) << c.name;
        EXPECT_TRUE(window_.waitFor(VM_NOTIFY_STOP_MIDLET)) << c.name;
        EXPECT_EQ(2, mwe_onRunEnded()) << c.name;
        EXPECT_EQ(c.output, capture.finish()) << c.name;
        // Zero after the run because the afterRun hook freed the states.
        EXPECT_EQ(MkMidp20PermissionGetNumPermissions(), 0) << c.name << ": the states went with the run";
    }
    PermissionPorting = DefaultPermissionPorting;
}

}  // namespace
