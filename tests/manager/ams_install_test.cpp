// Installing with the real programs headless: Movane_AMS -I (and a second instance's -I)
// with the manager's script answering the install screen's questions, descriptors and
// JARs on the disk or served by a server of the test on 127.0.0.1, which also records the
// status reports. Each run has its own device folder, registry and runtime folder; the
// programs run in a process group of their own, killed and reaped however the test ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "ams_program_fixture.h"
#include "platform/lowmem.h"
#include "storage/qmms_ams.h"
#include "storage/qmms_index.h"
#include "storage/qmms_manager.h"
#include "storage/qmms_ota.h"
#include "storage/qmms_suitefiles.h"
#include "support/screen_picture.h"
#include "support/testcerts.h"
#include "support/zipwriter.h"
#include "vm/services/descriptor_store.h"

using namespace amstest;

namespace {

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The lines of the script's prints and of the test MIDlets.
std::string told(const std::string& path) {
    return linesWith(path, {"row ", "ask ", "state ", "started ", "ended ", "password "});
}

// The positions of the "progress" line the script printed.
std::vector<int> progressOf(const std::string& path) {
    std::istringstream in(readText(path));
    std::string line;
    std::vector<int> out;
    while (std::getline(in, line)) {
        if (line.rfind("progress", 0) != 0) continue;
        std::istringstream words(line.substr(8));
        int p;
        while (words >> p) out.push_back(p);
    }
    return out;
}

// A suite of the test: the JAR of the Panel MIDlets under another name and version, with
// its descriptor.
struct Suite {
    std::string name = "Tulip";
    std::string version = "1.0";
    std::string manifestVersion;  // empty: version
    std::string jarUrl = "tulip.jar";
    std::string notify;
    std::string jadExtra;       // more descriptor lines
    std::string manifestExtra;  // more manifest lines
    bool withMidlet = true;     // MIDlet-1 in the descriptor and the manifest
    long sizeDelta = 0;
    size_t padding = 0;  // bytes of a stored filler entry

    std::string jar() const {
        zipw::Archive a;
        a.add("META-INF/MANIFEST.MF",
              "Manifest-Version: 1.0\nMIDlet-Name: " + name + "\nMIDlet-Vendor: Movane\nMIDlet-Version: " +
                  (manifestVersion.empty() ? version : manifestVersion) + "\n" + midletLine() +
                  "MicroEdition-Configuration: CLDC-1.1\n"
                  "MicroEdition-Profile: MIDP-2.0\n" +
                  manifestExtra,
              zipw::DEFLATED);
        for (const auto& e : panelClasses()) a.add(e.first, e.second);
        if (padding > 0) {
            std::string filler(padding, '\0');
            uint32_t x = 12345;
            for (char& b : filler) b = (char)((x = x * 1103515245 + 12345) >> 16);
            a.add("filler.bin", filler);
        }
        std::vector<uint8_t> bytes = a.write();
        return std::string(bytes.begin(), bytes.end());
    }
    std::string jad(size_t jarSize) const {
        std::string out = "MIDlet-Name: " + name + "\nMIDlet-Vendor: Movane\nMIDlet-Version: " + version + "\n" +
                          midletLine() +
                          "MicroEdition-Configuration: CLDC-1.1\n"
                          "MicroEdition-Profile: MIDP-2.0\nMIDlet-Jar-Size: " +
                          std::to_string((long)jarSize + sizeDelta) + "\nMIDlet-Jar-URL: " + jarUrl + "\n";
        if (!notify.empty()) out += "MIDlet-Install-Notify: " + notify + "\n";
        return out + jadExtra;
    }
    std::string midletLine() const { return withMidlet ? "MIDlet-1: " + name + ", , Panel\n" : ""; }
    // The class entries of the Panel suite's JAR.
    static std::vector<std::pair<std::string, std::string>> panelClasses() {
        static std::vector<std::pair<std::string, std::string>> entries = [] {
            std::vector<std::pair<std::string, std::string>> out;
            std::string jar = readText(MOVANE_PANEL_JAR);
            // the central directory names the entries; read each stored or deflated one back
            // through the descriptor interface's JAR reader
            QmmsDescriptorOps ops = *QamsStoreOps();
            int32_t error = 0;
            QamsEnv* env = ops.envInitializeWith([](int32_t size, QamsEnv*) { return lowAlloc((uint32_t)size); },
                                                 [](void* block, QamsEnv*) { lowFree(block); }, &error);
            uint8_t* low = (uint8_t*)lowAlloc((uint32_t)jar.size());
            memcpy(low, jar.data(), jar.size());
            QamsJar* j = ops.jarOpen(env, (int32_t)jar.size(), low, nullptr, &error);
            for (const char* name : {"Panel.class", "Panel$1.class", "PanelTwo.class"}) {
                int32_t n = ops.jarGetEntrySize(env, j, name, (int32_t)strlen(name));
                if (n <= 0) continue;
                std::string bytes((size_t)n, '\0');
                ops.jarReadEntry(env, j, name, (int32_t)strlen(name), (uint8_t*)&bytes[0], n);
                out.push_back({name, bytes});
            }
            ops.jarClose(env, j);
            ops.envFinalize(env);
            lowFree(low);
            return out;
        }();
        return entries;
    }
};

class AmsInstall : public ProgramsFixture {
protected:
    void SetUp() override {
        ProgramsFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(RegistrySetDword(HKEY_CURRENT_USER, "Software\\Movane", "NetworkTimeout", 20), REG_OK);
        ASSERT_EQ(Suite::panelClasses().size(), 3u);
    }
    // The suites in the store now: "name version" each.
    std::vector<std::string> installed() {
        storeDone();
        EXPECT_EQ(QmmsList_Init(), 1);
        QmmsList_Refresh();
        std::vector<std::string> out;
        for (int32_t i = 0; i < QmmsList_Count(); i++) {
            QmmsSuiteInfo r;
            if (QmmsList_GetSuite(i, &r)) out.push_back(std::string(r.name) + " " + r.version);
        }
        return out;
    }
    // Writes the suite's descriptor and JAR into in/ (the JAR unless jarToo is false); the JAD path.
    std::string putFiles(const Suite& s, bool jarToo = true) {
        std::string jar = s.jar();
        writeText(dir_ + "/in/" + s.name + ".jad", s.jad(jar.size()));
        if (jarToo) writeText(dir_ + "/in/" + s.jarUrl, jar);
        return dir_ + "/in/" + s.name + ".jad";
    }
};

// The host path of a device or store path.
std::string hostPathOf(const char* path) {
    char device[1024], host[1024];
    const char* p = path;
    if (strncmp(path, "gfs://", 6) == 0) {
        if (GfsMapLogicalPath(path, device, (int)sizeof device) != 0) return "";
        p = device;
    }
    if (FsMapDevicePath(p, host, (int)sizeof host) != 0) return "";
    return host;
}

std::string bracketed(const std::string& path) { return "<" + path + ">"; }

const char kConfirmTulip[] =
    "ask 9 Would you like to install? |  Midlet Name: Tulip  |  Midlet Vendor: Movane  |  Jar size: ";

// Where the descriptor and JAR come from; each is installed, reported and left in the store.
TEST_F(AmsInstall, EachKindOfInputInstallsAndReports) {
    SuiteServer server;
    struct Case {
        const char* what;
        std::function<std::string(Suite&)> input;  // the -I argument
    };
    std::vector<Case> cases = {
        {"a descriptor with its JAR beside it", [&](Suite& s) { return putFiles(s); }},
        {"a descriptor whose JAR has another name beside it",
         [&](Suite& s) {
             s.jarUrl = "other.jar";
             return putFiles(s);
         }},
        {"a descriptor whose absolute JAR URL is on the server",
         [&](Suite& s) {
             s.jarUrl = server.url("/suites/tulip.jar");
             server.put("/suites/tulip.jar", s.jar());
             return putFiles(s, false);
         }},
        {"a descriptor on the server with a relative JAR URL",
         [&](Suite& s) {
             s.jarUrl = "files/tulip.jar";
             std::string jar = s.jar();
             server.put("/suites/files/tulip.jar", jar);
             server.put("/suites/tulip.jad", s.jad(jar.size()));
             return server.url("/suites/tulip.jad");
         }},
        {"a JAR alone",
         [&](Suite& s) {
             writeText(dir_ + "/in/lone.jar", s.jar());
             return dir_ + "/in/lone.jar";
         }},
        {"a JAR alone whose manifest has 300 attributes more",
         [&](Suite& s) {
             for (int n = 0; n < 300; n++)
                 s.manifestExtra += "X-Attribute-" + std::to_string(n) + ": value " + std::to_string(n) + "\n";
             writeText(dir_ + "/in/lone.jar", s.jar());
             return dir_ + "/in/lone.jar";
         }},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(installed().size(), 0u);
        Suite s;
        s.notify = server.url("/notify/" + std::to_string(&c - &cases[0]));
        std::string input = c.input(s);
        const bool alone = std::string(c.what).rfind("a JAR alone", 0) == 0;
        if (alone) s.notify = "";
        size_t postsBefore = server.posts().size();
        ASSERT_EQ(runManager("wait asking\nprint install\nkey F1\nwait asking\nprint install\nprint progress\nkey F2\n",
                             {"-I", bracketed(input)}),
                  0)
            << readText(err());
        std::string said = told(out());
        EXPECT_EQ(said.rfind(kConfirmTulip, 0), 0u) << said;
        EXPECT_NE(said.find("ask 9 Installation complete. Would you like to run Tulip?\n"), std::string::npos) << said;
        std::vector<int> progress = progressOf(out());
        EXPECT_TRUE(std::any_of(progress.begin(), progress.end(), [](int p) { return p > 0 && p < 100; }))
            << "the progress moves";
        EXPECT_NE(std::find(progress.begin(), progress.end(), 100), progress.end());
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back(), 0) << "no full bar while the question waits";
        EXPECT_EQ(installed(), std::vector<std::string>{"Tulip 1.0"});
        std::vector<std::string> posts = server.posts();
        if (!s.notify.empty()) {
            ASSERT_EQ(posts.size(), postsBefore + 1);
            EXPECT_EQ(posts.back(), "POST /notify/" + std::to_string(&c - &cases[0]) + " 900 Success");
        }
        // the input is the user's file, also when its JAR came from the server
        if (input.rfind("http", 0) != 0) {
            EXPECT_TRUE(exists(input)) << input;
        }
        if (alone) {
            // its descriptor was written to the store's folder and stays there
            EXPECT_NE(readText(hostPathOf("gfs://java/tempjad.jad")).find("\nMIDlet-Jar-URL: lone.jar\n"),
                      std::string::npos);
        }
        // the next case starts from an empty store
        int id = -1;
        QmmsSuiteInfo r;
        ASSERT_TRUE(QmmsList_GetSuite(0, &r));
        id = (int)r.suiteId;
        ASSERT_EQ(qmms_deleteSuite(id), 0);
    }
}

// Refusals: what the screen says, what the server hears, and a store left as it was.
TEST_F(AmsInstall, RefusalsAreShownAndReported) {
    SuiteServer server;
    // a signer the manager trusts, whose signature is then made over other bytes
    TestCerts certs;
    ASSERT_TRUE(certs.makeRequest("self", "/CN=Known Signer/C=JP") &&
                certs.issue("self", "selfsigned", "", "20200101000000Z", "20991231000000Z"));
    ASSERT_TRUE(TestCerts::run("mkdir -p '" + dir_ + "/xdg/movane/certs/root' && cp '" + certs.path("selfsigned.pem") +
                               "' '" + dir_ + "/xdg/movane/certs/root/'"));
    const std::string confirmThen = "wait asking\nkey F1\nwait asking\nprint install\nkey F1\n";
    struct Case {
        const char* what;
        std::function<std::string(Suite&)> prepare;  // the -I path
        std::string script;
        uint32_t timeoutSeconds;
        std::string said;    // the last question shown
        std::string report;  // the body POSTed to the notify URL
    };
    std::vector<Case> cases = {
        {"the JAR's size differs from the descriptor's",
         [&](Suite& s) {
             s.sizeDelta = 1;
             return putFiles(s);
         },
         confirmThen, 20, "ask 16 Installation failed, errno=904 JAR size mismatch", "904 JAR size mismatch"},
        {"the downloaded JAR's size differs from the descriptor's",
         [&](Suite& s) {
             s.sizeDelta = 1;
             s.jarUrl = server.url("/suites/sized.jar");
             server.put("/suites/sized.jar", s.jar());
             return putFiles(s, false);
         },
         confirmThen, 20, "ask 16 Installation failed, errno=904 JAR size mismatch", "904 JAR size mismatch"},
        {"the manifest names another version",
         [&](Suite& s) {
             s.manifestVersion = "1.1";
             return putFiles(s);
         },
         confirmThen, 20, "ask 16 Installation failed, errno=905 Attribute Mismatch", "905 Attribute Mismatch"},
        {"the descriptor's version is not a version",
         [&](Suite& s) {
             s.version = "one";
             return putFiles(s);
         },
         "wait asking\nprint install\nkey F1\n", 20, "ask 16 Installation failed", "906 Invalid Descriptor"},
        {"the descriptor's version is not a version, its JAR on the server",
         [&](Suite& s) {
             s.version = "one";
             s.jarUrl = server.url("/never.jar");
             return putFiles(s, false);
         },
         "wait asking\nprint install\nkey F1\n", 20, "ask 16 Installation failed", "906 Invalid Descriptor"},
        {"the JAR is not on the server",
         [&](Suite& s) {
             s.jarUrl = server.url("/missing.jar");
             return putFiles(s, false);
         },
         confirmThen, 20,
         "ask 16 Cannot connect to server (" + server.url("/missing.jar") + "): the server answered 404 Not Found\n",
         "903 Loss of Service"},
        {"the server stalls past the time-out",
         [&](Suite& s) {
             s.jarUrl = server.url("/stall");
             return putFiles(s, false);
         },
         confirmThen, 1, "ask 16 Network is too slow, WAIT_TIMEOUT(258). Please increase time-out value",
         "903 Loss of Service"},
        {"the user cancels the download",
         [&](Suite& s) {
             s.jarUrl = server.url("/stall");
             return putFiles(s, false);
         },
         "wait asking\nkey F1\nwait cancel\nkey F2\nwait asking\nprint install\nkey F1\n", 20,
         "ask 16 Cannot connect to server (" + server.url("/stall") + ")\n", "902 User Cancelled"},
        {"the user declines the install", [&](Suite& s) { return putFiles(s); }, "wait asking\nprint install\nkey F2\n",
         20, std::string(kConfirmTulip), "902 User Cancelled"},
        {"the signature does not match the JAR",
         [&](Suite& s) {
             std::string jar = s.jar();
             std::string other = jar;
             other[other.size() / 2] ^= 1;
             s.jadExtra = "MIDlet-Certificate-1-1: " + certs.certificateBase64("selfsigned") +
                          "\nMIDlet-Jar-RSA-SHA1: " +
                          certs.signBase64("self", std::vector<uint8_t>(other.begin(), other.end())) + "\n";
             return putFiles(s);
         },
         confirmThen, 20, "ask 16 Installation failed, errno=909 Application authentication failure",
         "909 Application authentication failure"},
    };
    for (size_t i = 0; i < cases.size(); i++) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        ASSERT_EQ(RegistrySetDword(HKEY_CURRENT_USER, "Software\\Movane", "NetworkTimeout", c.timeoutSeconds), REG_OK);
        Suite s;
        s.notify = server.url("/notify/" + std::to_string(i));
        std::string input = c.prepare(s);
        ASSERT_EQ(runManager(c.script, {"-I", bracketed(input)}), 0) << readText(err());
        std::string said = told(out());
        size_t last = said.rfind("ask ", said.size() - 2);
        ASSERT_NE(last, std::string::npos) << said;
        EXPECT_EQ(said.substr(last, c.said.size()), c.said) << said;
        bool reported = false;
        for (const std::string& p : server.posts())
            reported = reported || p == "POST /notify/" + std::to_string(i) + " " + c.report;
        EXPECT_TRUE(reported) << c.report;
        EXPECT_EQ(installed().size(), 0u);
        EXPECT_TRUE(exists(input)) << "the user's descriptor stays: " << input;
    }
}

// A validly signed suite lands in its signer's domain whether the manager or
// movane-install installs it; movane-install refuses a JAR changed after signing as the
// manager does (909), and leaves the store as it was.
TEST_F(AmsInstall, ASignedSuiteInstallsFromTheManagerAndFromTheCommandLine) {
    TestCerts certs;
    ASSERT_TRUE(certs.makeCa("ca", "/CN=Test Root CA/O=Movane Test/C=JP") &&
                certs.makeRequest("signer", "/CN=Movane Operator CA/O=Movane/C=JP") &&
                certs.issue("signer", "valid", "ca", "20200101000000Z", "20991231000000Z"));
    const std::string trusted = dir_ + "/xdg/movane/certs";
    ASSERT_TRUE(TestCerts::run("mkdir -p '" + trusted + "/root' '" + trusted + "/personal' && cp '" +
                               certs.path("ca.pem") + "' '" + trusted + "/root/' && cp '" + certs.path("valid.pem") +
                               "' '" + trusted + "/personal/'"));
    Suite s;
    const std::string jar = s.jar();
    s.jadExtra = "MIDlet-Certificate-1-1: " + certs.certificateBase64("valid") +
                 "\nMIDlet-Jar-RSA-SHA1: " + certs.signBase64("signer", std::vector<uint8_t>(jar.begin(), jar.end())) +
                 "\n";
    const std::string jad = putFiles(s), jarPath = dir_ + "/in/tulip.jar";
    ASSERT_EQ(readText(jarPath), jar);
    // the domain the suite got; the store is emptied for the next install
    auto installedDomain = [&]() -> uint32_t {
        EXPECT_EQ(installed(), std::vector<std::string>{"Tulip 1.0"});
        QmmsSuiteInfo r, info;
        if (!QmmsList_GetSuite(0, &r) || qmms_getSuiteInfo((int)r.suiteId, &info) != 0) return 0;
        EXPECT_EQ(qmms_deleteSuite((int)r.suiteId), 0);
        return info.domain;
    };
    ASSERT_EQ(runManager("wait asking\nkey F1\nwait asking\nkey F2\n", {"-I", bracketed(jad)}), 0) << readText(err());
    const uint32_t domain = installedDomain();
    EXPECT_NE(domain, 0u) << "a signed suite is not in the unsigned domain";

    {
        Program install({MOVANE_INSTALL_PROGRAM, jad, jarPath}, env("", ""), out(), err());
        ASSERT_EQ(install.wait(), 0) << readText(err());
    }
    EXPECT_EQ(readText(err()), "");
    EXPECT_EQ(installedDomain(), domain);

    std::string changed = jar;
    changed[changed.size() / 2] ^= 1;
    writeText(dir_ + "/in/changed.jar", changed);
    {
        Program install({MOVANE_INSTALL_PROGRAM, jad, dir_ + "/in/changed.jar"}, env("", ""), out(), err());
        EXPECT_EQ(install.wait(), 1);
    }
    EXPECT_NE(readText(err()).find("was not installed: status 909"), std::string::npos) << readText(err());
    EXPECT_EQ(installed().size(), 0u);
}

// A long MIDlet-Jar-URL (download links often are) gets one answer from the three
// programs: the manager installs the suite, movane-install too, and -launch runs it; none
// says Internal Error. The JAR lies beside the descriptor under the descriptor's name.
TEST_F(AmsInstall, ALongJarUrlGetsOneAnswerFromEveryProgram) {
    const std::string accepted = "accepted";
    // what a program said of the suite: "accepted" when it installed or ran it
    auto installedOnce = [&]() {
        bool once = installed() == std::vector<std::string>{"Tulip 1.0"};
        QmmsSuiteInfo r;
        if (once && QmmsList_GetSuite(0, &r)) {
            EXPECT_EQ(qmms_deleteSuite((int)r.suiteId), 0);
        }
        return once;
    };
    struct Row {
        const char* program;
        std::function<std::string(const std::string& jad, const std::string& jar)> answer;
    };
    const Row programs[] = {
        {"Movane_AMS -I",
         [&](const std::string& jad, const std::string&) {
             EXPECT_EQ(runManager("wait asking\nkey F1\nwait asking\nprint install\nkey F2\n", {"-I", bracketed(jad)}),
                       0);
             return installedOnce() ? accepted : told(out());
         }},
        {"movane-install",
         [&](const std::string& jad, const std::string& jar) {
             Program install({MOVANE_INSTALL_PROGRAM, jad, jar}, env("", ""), out(), err());
             int status = install.wait();
             return status == 0 && installedOnce() ? accepted : readText(err());
         }},
        {"Movane_VM -launch",
         [&](const std::string& jad, const std::string& jar) {
             Program vm({MOVANE_VM_PROGRAM, "-launch", jad, jar}, env("", dir_ + "/vm.input"), out(), err());
             int status = vm.wait();
             return status == 0 && told(out()) == "started Tulip Panel\nended Tulip Panel\n" ? accepted
                                                                                             : readText(err());
         }},
    };
    const std::string server = "http://127.0.0.1:9/";
    const std::string urls[] = {
        std::string(296, 'r') + ".jar",
        server + std::string(300 - server.size() - 4, 'a') + ".jar",
        // past what the manager read of it before
        server + std::string(2000 - server.size() - 4, 'a') + ".jar",
    };
    for (const std::string& url : urls) {
        Suite s;
        s.jarUrl = url;
        const std::string jar = s.jar(), jadPath = dir_ + "/in/long.jad", jarPath = dir_ + "/in/long.jar";
        writeText(jadPath, s.jad(jar.size()));
        writeText(jarPath, jar);
        for (const Row& p : programs) {
            EXPECT_EQ(p.answer(jadPath, jarPath), accepted)
                << p.program << ", a MIDlet-Jar-URL of " << url.size() << " bytes: " << url.substr(0, 20) << "...";
        }
    }
}

// An input that cannot be installed is named in the failure shown, as the user gave it; a
// URL the server does not answer for, as it was asked for, without its password.
TEST_F(AmsInstall, AFailureNamesItsInput) {
    Suite noUrl;
    noUrl.name = "NoUrl";
    noUrl.jarUrl = "";
    Suite badVersion;
    badVersion.name = "BadVersion";
    badVersion.version = "one";
    writeText(dir_ + "/in/notes.txt", "not a suite");
    SuiteServer server;
    struct Case {
        const char* what;
        std::string input;
        std::string said;        // without the input's name
        std::string named = "";  // the name in the text, when not the input as given
        std::string why = "";    // what follows the name
    };
    const std::string missing = server.url("/missing.jad");
    const Case cases[] = {
        {"a descriptor that is not there", dir_ + "/in/missing.jad", "Error loading Jar file"},
        {"a descriptor without a JAR URL", putFiles(noUrl, false), "Missing Jar-Url property in Jad file"},
        {"a file that is no suite", dir_ + "/in/notes.txt", "Error extracting Jad file"},
        {"a descriptor the store refuses", putFiles(badVersion), "Installation failed", "",
         ": 906 Invalid Descriptor: a line is not \"key: value\", or a required value is malformed"},
        {"a descriptor the server does not have", missing, "Cannot connect to server", "",
         ": the server answered 404 Not Found"},
        {"a descriptor the server does not have, asked for with a password",
         "http://tester:secret@" + missing.substr(7), "Cannot connect to server", missing,
         ": the server answered 404 Not Found"},
    };
    storeDone();
    for (const Case& c : cases) {
        ASSERT_EQ(runManager("wait asking\nprint install\nkey F1\n", {"-I", bracketed(c.input)}), 0)
            << c.what << ": " << readText(err());
        EXPECT_EQ(told(out()), "ask 16 " + c.said + " (" + (c.named.empty() ? c.input : c.named) + ")" + c.why + "\n")
            << c.what;
    }
    EXPECT_EQ(installed().size(), 0u);
}

// A refusal says what the check found, after the text the user knows: the attribute at
// fault and its limit, the certificate. A descriptor whose suite
// has no MIDlet is refused before the install question when its JAR lies beside it.
TEST_F(AmsInstall, ARefusalSaysWhatTheCheckFound) {
    SuiteServer server;
    TestCerts certs;
    ASSERT_TRUE(certs.makeRequest("old", "/CN=Old Signer/C=JP") &&
                certs.issue("old", "expired", "", "20000101000000Z", "20010101000000Z"));
    // a root the manager trusts, and a signer it issued whose certificate has expired
    const std::string trusted = dir_ + "/xdg/movane/certs";
    ASSERT_TRUE(certs.makeCa("ca", "/CN=Install Test Root") && certs.makeRequest("late", "/CN=Late Signer") &&
                certs.issue("late", "lapsed", "ca", "20000101000000Z", "20010101000000Z"));
    // and one it issued whose certificate holds, for a signer that no domain names
    ASSERT_TRUE(certs.makeRequest("stray", "/CN=Stray Signer/C=JP") &&
                certs.issue("stray", "stray", "ca", "20200101000000Z", "20991231000000Z"));
    ASSERT_TRUE(TestCerts::run("mkdir -p '" + trusted + "/root' '" + trusted + "/personal' && cp '" +
                               certs.path("ca.pem") + "' '" + trusted + "/root/' && cp '" + certs.path("lapsed.pem") +
                               "' '" + certs.path("stray.pem") + "' '" + trusted + "/personal/'"));
    auto signedBy = [&](Suite& s, const std::string& key, const std::string& cert) {
        std::string jar = s.jar();
        s.jadExtra = "MIDlet-Certificate-1-1: " + certs.certificateBase64(cert) +
                     "\nMIDlet-Jar-RSA-SHA1: " + certs.signBase64(key, std::vector<uint8_t>(jar.begin(), jar.end())) +
                     "\n";
        return putFiles(s);
    };
    const std::string confirmThen = "wait asking\nkey F1\nwait asking\nprint install\nkey F1\n";
    const std::string answer = "wait asking\nprint install\nkey F1\n";
    // a descriptor and JAR of their own names: a long suite name is no file name
    auto put = [&](const Suite& s, const std::string& file) {
        std::string jar = s.jar();
        writeText(dir_ + "/in/" + s.jarUrl, jar);
        writeText(dir_ + "/in/" + file, s.jad(jar.size()));
        return dir_ + "/in/" + file;
    };
    struct Case {
        const char* what;
        std::function<std::string(Suite&)> prepare;  // the -I path
        std::string script;
        std::string said;  // what the script printed, the input's path as "@"
    };
    const std::vector<Case> cases = {
        {"a MIDP-2.1 suite",
         [&](Suite& s) {
             s.jadExtra = "MicroEdition-Profile: MIDP-2.1\n";
             return putFiles(s);
         },
         answer,
         "ask 16 Installation failed (@): 908 Incompatible Configuration or Profile: \"MicroEdition-Profile\" "
         "\"MIDP-2.1\" is not supported (MIDP-1.0 and MIDP-2.0 are)\n"},
        {"no MIDlet-1 in the descriptor nor in the JAR beside it",
         [&](Suite& s) {
             s.withMidlet = false;
             return putFiles(s);
         },
         answer,
         "ask 16 Installation failed (@): 906 Invalid Descriptor: \"MIDlet-1\" is in neither the descriptor nor "
         "the manifest\n"},
        {"a MIDlet-Name of 64 bytes",
         [&](Suite& s) {
             s.name = std::string(64, 'n');
             return put(s, "name64.jad");
         },
         answer,
         "ask 16 Installation failed (@): 906 Invalid Descriptor: \"MIDlet-Name\" is longer than 63 bytes (it has "
         "64)\n"},
        {"a MIDlet-Name of 300 bytes",
         [&](Suite& s) {
             s.name = std::string(300, 'n');
             return put(s, "name300.jad");
         },
         answer,
         "ask 16 Installation failed (@): 906 Invalid Descriptor: \"MIDlet-Name\" is longer than 63 bytes (it has "
         "300)\n"},
        {"a signer's certificate that a trusted root issued and that expired",
         [&](Suite& s) { return signedBy(s, "late", "lapsed"); }, confirmThen,
         "ask 16 Installation failed, errno=909 Application authentication failure (@): the signer's certificate "
         "expired on Jan  1 00:00:00 2001 GMT\n"},
        {"a signer's certificate that expired and that nobody trusts",
         [&](Suite& s) { return signedBy(s, "old", "expired"); }, confirmThen,
         "ask 16 Installation failed, errno=256 Internal Error (@): the signer's certificate expired on Jan  1 "
         "00:00:00 2001 GMT; the certificate chain of \"CN=Old Signer; C=JP\" does not verify: self-signed "
         "certificate\n"},
        {"a valid signer's certificate that a trusted root issued, of a signer in no protection domain",
         [&](Suite& s) { return signedBy(s, "stray", "stray"); }, confirmThen,
         "ask 16 Installation failed, errno=909 Application authentication failure (@): the signer \"CN=Stray "
         "Signer; C=JP\" belongs to no protection domain\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Suite s;
        std::string input = c.prepare(s);
        ASSERT_EQ(runManager(c.script, {"-I", bracketed(input)}), 0) << readText(err());
        std::string said = c.said;
        size_t at = said.find('@');
        if (at != std::string::npos) said.replace(at, 1, input);
        EXPECT_EQ(told(out()), said);
        EXPECT_EQ(installed().size(), 0u);
    }
}

// A server that wants Basic credentials: the install asks the user for a name and password
// in a dialog and fetches again with them; a wrong answer is asked again, a cancel ends the
// download as a cancelled one. One answer serves the descriptor, the JAR and the report of
// the same server.
TEST_F(AmsInstall, AServerThatWantsAPasswordIsAnsweredByTheUser) {
    SuiteServer server;
    server.protect("/locked/", "dGVzdGVyOnNlY3JldA==");  // tester:secret
    const std::string login = "wait password\nprint password\ntype tester\nkey Down\ntype secret\nkey F1\n";
    const std::string prompt = "password The server 127.0.0.1:" + server.url("").substr(17) +
                               " asks for a user name and password. | Realm: Suites\n";
    struct Case {
        const char* what;
        bool descriptorOnServer;  // else a local descriptor whose JAR URL is on the server
        std::string script;
        std::vector<std::string> refused;  // the paths the server refused, in order
        int prompts;
        std::string lastAsk;
        const char* report;
    };
    const std::string runQuestion = "wait asking\nprint install\nkey F2\n";
    const Case cases[] = {
        {"the right name and password",
         false,
         "wait asking\nkey F1\n" + login + runQuestion,
         {"/locked/0/tulip.jar"},
         1,
         "ask 9 Installation complete. Would you like to run Tulip?",
         "900 Success"},
        {"a wrong password first",
         false,
         "wait asking\nkey F1\nwait password\ntype tester\nkey Down\ntype wrong\nkey F1\n" + login + runQuestion,
         {"/locked/1/tulip.jar", "/locked/1/tulip.jar"},
         1,
         "ask 9 Installation complete. Would you like to run Tulip?",
         "900 Success"},
        {"the user cancels",
         false,
         "wait asking\nkey F1\nwait password\nprint password\nkey F2\nwait asking\nprint install\nkey F1\n",
         {"/locked/2/tulip.jar"},
         1,
         "ask 16 Cannot connect to server (" + server.url("/locked/2/tulip.jar") + ")",
         "902 User Cancelled"},
        {"the descriptor, its JAR and the report behind one password",
         true,
         login + "wait asking\nkey F1\n" + runQuestion,
         {"/locked/3/tulip.jad"},
         1,
         "ask 9 Installation complete. Would you like to run Tulip?",
         "900 Success"},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::string folder = "/locked/" + std::to_string(i) + "/";
        Suite s;
        // the report goes behind the password with the descriptor on the server only
        const std::string notify = (c.descriptorOnServer ? folder : "/open/" + std::to_string(i) + "/") + "notify";
        s.notify = server.url(notify);
        std::string input;
        if (c.descriptorOnServer) {
            std::string jar = s.jar();
            server.put(folder + "tulip.jar", jar);
            server.put(folder + "tulip.jad", s.jad(jar.size()));
            input = server.url(folder + "tulip.jad");
        } else {
            s.jarUrl = server.url(folder + "tulip.jar");
            server.put(folder + "tulip.jar", s.jar());
            input = putFiles(s, false);
        }
        size_t refusedBefore = server.refused().size();
        ASSERT_EQ(runManager(c.script, {"-I", bracketed(input)}), 0) << readText(err()) << readText(out());
        std::string said = told(out());
        size_t prompts = 0;
        for (size_t at = said.find(prompt); at != std::string::npos; at = said.find(prompt, at + 1)) prompts++;
        EXPECT_EQ(prompts, (size_t)c.prompts) << said;
        size_t last = said.rfind("ask ");
        ASSERT_NE(last, std::string::npos) << said;
        EXPECT_EQ(said.substr(last), c.lastAsk + "\n") << said;
        std::vector<std::string> refused = server.refused();
        EXPECT_EQ(std::vector<std::string>(refused.begin() + (ptrdiff_t)refusedBefore, refused.end()), c.refused);
        std::vector<std::string> posts = server.posts();
        ASSERT_FALSE(posts.empty());
        EXPECT_EQ(posts.back(), "POST " + notify + " " + c.report);
        bool installs = std::string(c.report) == "900 Success";
        EXPECT_EQ(installed(), installs ? std::vector<std::string>{"Tulip 1.0"} : std::vector<std::string>{});
        QmmsSuiteInfo r;
        if (installs && QmmsList_GetSuite(0, &r)) {
            ASSERT_EQ(qmms_deleteSuite((int)r.suiteId), 0);
        }
    }
}

// A suite installed over another version: the question names which one is newer, and the
// record stores go with the update only when the user keeps them.
TEST_F(AmsInstall, AnotherVersionReplacesTheSuiteAsAnswered) {
    SuiteServer server;
    struct Case {
        const char* what;
        const char* stored;
        const char* offered;
        const char* word;     // the installed one is ...
        std::string answers;  // after the question "already installed"
        const char* left;     // the version in the store afterwards
        bool recordsKept;
        const char* report;
    };
    const Case cases[] = {
        {"newer over older, data kept", "1.0", "2.0", "older", "key F1\nwait asking\nprint install\nkey F1\n", "2.0",
         true, "900 Success"},
        {"newer over older, data dropped", "1.0", "2.0", "older", "key F1\nwait asking\nkey F2\n", "2.0", false,
         "900 Success"},
        {"older refused", "2.0", "1.0", "newer", "key F2\n", "2.0", true, "902 User Cancelled"},
        {"older accepted, data kept", "2.0", "1.0", "newer", "key F1\nwait asking\nkey F1\n", "1.0", true,
         "900 Success"},
        {"the same again, data dropped", "1.0", "1.0", "same", "key F1\nwait asking\nkey F2\n", "1.0", false,
         "900 Success"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Suite old;
        old.version = c.stored;
        ASSERT_EQ(runManager("wait asking\nkey F1\nwait asking\nkey F2\n", {"-I", bracketed(putFiles(old))}), 0)
            << readText(err());
        ASSERT_EQ(installed(), std::vector<std::string>{std::string("Tulip ") + c.stored});
        // a record store of the installed version
        QmmsSuiteInfo r;
        ASSERT_TRUE(QmmsList_GetSuite(0, &r));
        std::string store = hostPathOf(qmms_getSuiteFileName((int)r.suiteId, 7));
        writeText(store, "records");
        Suite next;
        next.version = c.offered;
        next.notify = server.url("/notify");
        bool installs = std::string(c.report) == "900 Success";
        std::string runQuestion = installs ? "wait asking\nkey F2\n" : "";
        ASSERT_EQ(
            runManager("wait asking\nprint install\n" + c.answers + runQuestion, {"-I", bracketed(putFiles(next))}), 0)
            << readText(err());
        std::string said = told(out());
        std::string expected = std::string("ask 9  There is already a MIDlet with ") + c.word +
                               " version installed in system. |  Downloaded Version: " + c.offered +
                               "  |  Stored Version: " + c.stored + "  |  MIDlet Name: Tulip  |  MIDlet Vendor: Movane";
        EXPECT_EQ(said.substr(0, expected.size()), expected) << said;
        if (c.answers.find("print install") != std::string::npos) {
            EXPECT_NE(said.find("\nask 9 Keep the data of Tulip (its record stores) for the new version?\n"),
                      std::string::npos)
                << said;
        }
        EXPECT_EQ(installed(), std::vector<std::string>{std::string("Tulip ") + c.left});
        ASSERT_TRUE(QmmsList_GetSuite(0, &r));
        EXPECT_EQ(exists(hostPathOf(qmms_getSuiteFileName((int)r.suiteId, 7))), c.recordsKept);
        std::vector<std::string> posts = server.posts();
        ASSERT_FALSE(posts.empty());
        EXPECT_EQ(posts.back(), std::string("POST /notify ") + c.report);
        ASSERT_EQ(qmms_deleteSuite((int)r.suiteId), 0);
        unlink(store.c_str());
    }
}

// An unsigned version over a signed (trusted) suite: the update question warns that the
// signer changes and the keep question says so too; the record stores go along only when
// the user keeps them there. Over an unsigned suite neither question warns.
TEST_F(AmsInstall, UnsignedUpdateOverASignedSuiteWarns) {
    const std::string warning =
        " |  Warning: the installed version is signed, this one is not. It does not get the installed version's "
        "trust.";
    struct Case {
        const char* what;
        uint32_t domain;  // of the installed version
        std::string answers;
        bool warned;
        bool recordsKept;
    };
    const Case cases[] = {
        {"signed, data kept", 2, "key F1\nwait asking\nprint install\nkey F1\n", true, true},
        {"signed, data dropped", 2, "key F1\nwait asking\nprint install\nkey F2\n", true, false},
        {"unsigned, data kept", 0, "key F1\nwait asking\nprint install\nkey F1\n", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Suite old;
        old.version = "1.0";
        ASSERT_EQ(runManager("wait asking\nkey F1\nwait asking\nkey F2\n", {"-I", bracketed(putFiles(old))}), 0)
            << readText(err());
        ASSERT_EQ(installed(), std::vector<std::string>{"Tulip 1.0"});
        QmmsSuiteInfo r;
        ASSERT_TRUE(QmmsList_GetSuite(0, &r));
        int id = (int)r.suiteId;
        QmmsSuiteInfo info;
        ASSERT_EQ(qmms_getSuiteInfo(id, &info), 0);
        info.domain = c.domain;
        ASSERT_EQ(qmms_updateSuite(&info, id), 0);
        std::string store = hostPathOf(qmms_getSuiteFileName(id, 7));
        writeText(store, "records");
        Suite next;
        next.version = "2.0";
        ASSERT_EQ(runManager("wait asking\nprint install\n" + c.answers + "wait asking\nkey F2\n",
                             {"-I", bracketed(putFiles(next))}),
                  0)
            << readText(err());
        std::string said = told(out());
        std::string question = "ask 9  There is already a MIDlet with older version installed in system.";
        size_t at = said.find(question);
        ASSERT_NE(at, std::string::npos) << said;
        std::string line = said.substr(at, said.find('\n', at) - at);
        EXPECT_EQ(
            line.size() >= warning.size() && line.compare(line.size() - warning.size(), warning.size(), warning) == 0,
            c.warned)
            << line;
        std::string keep = c.warned ? "\nask 9 The new version is not signed as the installed one is. Give it the data "
                                      "of Tulip (its record stores) all the same?\n"
                                    : "\nask 9 Keep the data of Tulip (its record stores) for the new version?\n";
        EXPECT_NE(said.find(keep), std::string::npos) << said;
        EXPECT_EQ(installed(), std::vector<std::string>{"Tulip 2.0"});
        ASSERT_TRUE(QmmsList_GetSuite(0, &r));
        EXPECT_EQ(exists(hostPathOf(qmms_getSuiteFileName((int)r.suiteId, 7))), c.recordsKept);
        ASSERT_EQ(qmms_getSuiteInfo((int)r.suiteId, &info), 0);
        EXPECT_EQ(info.domain, 0u) << "the unsigned version has no trust of its own";
        ASSERT_EQ(qmms_deleteSuite((int)r.suiteId), 0);
        unlink(store.c_str());
    }
}

// A deletion notice kept in DelNotify goes out after the next install's report went out.
TEST_F(AmsInstall, AKeptDeletionNoticeFollowsTheNextInstallReport) {
    SuiteServer server;
    std::string pending = server.url("/deleted/1") + "\t" + server.url("/deleted/2") + "\t";
    writeText(hostPathOf("\\DelNotify"), pending);
    Suite s;
    s.notify = server.url("/notify");
    ASSERT_EQ(runManager("wait asking\nkey F1\nwait asking\nkey F2\n", {"-I", bracketed(putFiles(s))}), 0)
        << readText(err());
    EXPECT_EQ(server.posts(),
              (std::vector<std::string>{"POST /notify 900 Success", "POST /deleted/1 912 Deletion Notification",
                                        "POST /deleted/2 912 Deletion Notification"}));
    EXPECT_EQ(readText(hostPathOf("\\DelNotify")), "");
}

// From the list: a second instance's -I installs, a third's waits in the queue; the user
// runs the first suite at once, the queued one is still installed before it runs.
TEST_F(AmsInstall, AQueuedInstallGoesOnAfterTheUserChoseToRun) {
    Suite tulip, rose;
    rose.name = "Rose";
    rose.jarUrl = "rose.jar";
    std::string first = putFiles(tulip), second = putFiles(rose);
    std::string tulipSize = std::to_string(tulip.jar().size()), roseSize = std::to_string(rose.jar().size());
    storeDone();
    writeText(dir_ + "/ams.script",
              "wait list\nprint state\nwait asking\nprint install\nwait queued\nkey F1\nwait asking\n"
              "print install\nkey F1\nwait asking\nprint install\nkey F1\nwait asking\nprint install\nkey F2\n"
              "wait running\nwait list\nprint rows\nexit\n");
    std::vector<std::string> e = env(dir_ + "/ams.script", dir_ + "/vm.input");
    Program ams({MOVANE_AMS_PROGRAM}, e, out(), err());
    ASSERT_TRUE(waitForText(out(), "state 2")) << readText(err());
    e[5] = "MOVANE_AMS_SCRIPT=";
    Program two({MOVANE_AMS_PROGRAM, "-I", bracketed(first)}, e, dir_ + "/out2.txt", dir_ + "/err2.txt");
    EXPECT_EQ(two.wait(), 0);
    // what the first instance asked, and what the second said, when it was not the install question
    ASSERT_TRUE(waitForText(out(), "ask 9 Would you like to install?"))
        << readText(out()) << readText(err()) << readText(dir_ + "/err2.txt");
    Program three({MOVANE_AMS_PROGRAM, "-I", bracketed(second)}, e, dir_ + "/out3.txt", dir_ + "/err3.txt");
    EXPECT_EQ(three.wait(), 0);
    ASSERT_EQ(ams.wait(), 0) << readText(err());
    std::string said = told(out());
    std::vector<std::string> lines;
    std::istringstream in(said);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"state 2", std::string(kConfirmTulip) + tulipSize + " bytes",
                                               "ask 9 Installation complete. Would you like to run Tulip?",
                                               "ask 9 Would you like to install? |  Midlet Name: Rose  |  Midlet "
                                               "Vendor: Movane  |  Jar size: " +
                                                   roseSize + " bytes",
                                               "ask 9 Installation complete. Would you like to run Rose?",
                                               "started Tulip Panel", "ended Tulip Panel", "row Rose", "row Tulip"}))
        << readText(out()) << readText(err());
}

// A path without its brackets given to a second manager: the hint goes to the second's
// standard error, where the user typed the command, as one line; the first says nothing.
TEST_F(AmsInstall, ASecondManagersHintIsTheSecondsOwn) {
    storeDone();
    writeText(dir_ + "/ams.script", "wait list\nprint state\nwait handover\nprint state\nexit\n");
    std::vector<std::string> e = env(dir_ + "/ams.script", dir_ + "/vm.input");
    Program ams({MOVANE_AMS_PROGRAM}, e, out(), err());
    ASSERT_TRUE(waitForText(out(), "state 2")) << readText(err());
    e[5] = "MOVANE_AMS_SCRIPT=";
    Program two({MOVANE_AMS_PROGRAM, "-I", dir_ + "/in/game.jad"}, e, dir_ + "/out2.txt", dir_ + "/err2.txt");
    EXPECT_EQ(two.wait(), 0);
    ASSERT_EQ(ams.wait(), 0) << readText(err());
    EXPECT_EQ(
        readText(dir_ + "/err2.txt"),
        "Movane_AMS: -I takes the path in angle brackets, quoted for the shell: -I '<" + dir_ + "/in/game.jad>'\n");
    EXPECT_EQ(readText(err()).find("angle brackets"), std::string::npos) << readText(err());
    EXPECT_EQ(told(out()), "state 2\nstate 2\n");
}

// A suite cannot be installed over itself while it runs: the install screen comes over
// the running MIDlet, says so, installs nothing and gives the MIDlet back.
TEST_F(AmsInstall, ARunningSuiteIsNotReplaced) {
    Suite tulip;
    std::string jad = putFiles(tulip);
    ASSERT_EQ(runManager("wait asking\nkey F1\nwait asking\nkey F2\n", {"-I", bracketed(jad)}), 0) << readText(err());
    ASSERT_EQ(installed(), std::vector<std::string>{"Tulip 1.0"});
    storeDone();
    // the MIDlet runs until the test ends the programs
    writeText(dir_ + "/vm.input", "0 wait shown\n0 frame run\n");
    writeText(dir_ + "/ams.script",
              "wait list\nkey Return\nwait running\nprint state\nwait asking\nprint install\nprint state\nkey F1\n"
              "wait running\nprint state\n");
    std::vector<std::string> e = env(dir_ + "/ams.script", dir_ + "/vm.input");
    Program ams({MOVANE_AMS_PROGRAM}, e, out(), err());
    ASSERT_TRUE(waitForText(out(), "state 4")) << readText(err());
    e[5] = "MOVANE_AMS_SCRIPT=";
    Program two({MOVANE_AMS_PROGRAM, "-I", bracketed(jad)}, e, dir_ + "/out2.txt", dir_ + "/err2.txt");
    EXPECT_EQ(two.wait(), 0);
    ASSERT_TRUE(waitForText(out(), "ask 16 Tulip is still running")) << readText(out()) << readText(err());
    ASSERT_TRUE(waitForText(out(), "state 5\nstate 4\n")) << readText(out()) << readText(err());
    // the MIDlet's line comes from the VM program: its place among the manager's varies
    std::string said = told(out());
    size_t started = said.find("started Tulip Panel\n");
    ASSERT_NE(started, std::string::npos) << said;
    said.erase(started, strlen("started Tulip Panel\n"));
    EXPECT_EQ(said, "state 4\nask 16 Tulip is still running, please exit the MIDlet and try again\nstate 5\nstate 4\n");
}

// An input that fails does not stop the queue: the next one is installed after it.
TEST_F(AmsInstall, AFailedInputLeavesTheQueueGoing) {
    Suite tulip;
    std::string good = putFiles(tulip);
    writeText(dir_ + "/in/notes.txt", "not a suite");
    storeDone();
    writeText(dir_ + "/ams.script",
              "wait asking\nprint install\nwait queued\nkey F1\nwait asking\nprint install\nkey F1\nwait asking\n"
              "print install\nkey F2\n");
    std::vector<std::string> e = env(dir_ + "/ams.script", dir_ + "/vm.input");
    Program ams({MOVANE_AMS_PROGRAM, "-I", bracketed(dir_ + "/in/notes.txt")}, e, out(), err());
    ASSERT_TRUE(waitForText(out(), "ask 16 Error extracting Jad file (" + dir_ + "/in/notes.txt)\n"))
        << readText(err());
    e[5] = "MOVANE_AMS_SCRIPT=";
    Program two({MOVANE_AMS_PROGRAM, "-I", bracketed(good)}, e, dir_ + "/out2.txt", dir_ + "/err2.txt");
    EXPECT_EQ(two.wait(), 0);
    ASSERT_EQ(ams.wait(), 0) << readText(err());
    EXPECT_EQ(told(out()), "ask 16 Error extracting Jad file (" + dir_ + "/in/notes.txt)\n" +
                               std::string(kConfirmTulip) + std::to_string(tulip.jar().size()) +
                               " bytes\nask 9 Installation complete. Would you like to run Tulip?\n");
    EXPECT_EQ(installed(), std::vector<std::string>{"Tulip 1.0"});
}

// The destination network of the settings chooses the way out: one with an HTTP proxy
// takes the descriptor, the JAR and the report through it, with the User-Agent; one
// without, or none, goes directly. The suite's server is 127.0.0.2 (which the loopback
// exception does not cover, and where nothing listens): only the proxy can serve it.
TEST_F(AmsInstall, TheDestinationNetworkChoosesTheProxy) {
    SuiteServer proxy;  // serves what it is asked for by absolute URL, as a proxy does
    httpProxy_ = "http://127.0.0.1:" + std::to_string(proxy.port());
    const std::string site = "http://127.0.0.2:" + std::to_string(proxy.port());
    const std::string agent = "Movane/1.0 Profile/MIDP-2.0 Configuration/CLDC-1.1";
    struct Case {
        const char* destination;  // "": the default, none
        bool proxied;
        std::string said;  // the last question
    };
    const Case cases[] = {
        {"IID_DestNetInternet", true, "ask 9 Installation complete. Would you like to run Tulip?"},
        {"IID_DestNetCorp", true, "ask 9 Installation complete. Would you like to run Tulip?"},
        {"IID_DestNetWAP", false, "ask 16 Cannot connect to server"},
        {"", false, "ask 16 Cannot connect to server"},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.destination);
        ASSERT_EQ(RegistrySetString(HKEY_CURRENT_USER, "Software\\Movane", "ConnMgr_DestNet", c.destination), REG_OK);
        const std::string folder = "/suites/" + std::to_string(i) + "/";
        Suite s;
        s.notify = site + folder + "notify";
        std::string jar = s.jar();
        proxy.put(site + folder + "tulip.jar", jar);
        proxy.put(site + folder + "tulip.jad", s.jad(jar.size()));
        size_t before = proxy.requests().size();
        ASSERT_EQ(runManager(c.proxied ? "wait asking\nkey F1\nwait asking\nprint install\nkey F2\n"
                                       : "wait asking\nprint install\nkey F1\n",
                             {"-I", bracketed(site + folder + "tulip.jad")}),
                  0)
            << readText(err());
        std::string said = told(out());
        size_t last = said.rfind("ask ");
        ASSERT_NE(last, std::string::npos) << said;
        // a descriptor that could not be fetched is named
        std::string expected = c.proxied ? c.said : c.said + " (" + site + folder + "tulip.jad)";
        EXPECT_EQ(said.substr(last), expected + "\n") << said;
        std::vector<std::string> requests = proxy.requests();
        requests.erase(requests.begin(), requests.begin() + (ptrdiff_t)before);
        if (!c.proxied) {
            // the install ended refused: a proxied request had been answered
            EXPECT_TRUE(requests.empty()) << requests.front();
            EXPECT_EQ(installed().size(), 0u);
            continue;
        }
        const char* lines[] = {"GET /suites/N/tulip.jad", "GET /suites/N/tulip.jar", "POST /suites/N/notify"};
        ASSERT_EQ(requests.size(), 3u);
        for (size_t r = 0; r < 3; r++) {
            std::string line = lines[r];
            line.replace(line.find('N'), 1, std::to_string(i));
            line.insert(line.find(' ') + 1, site);
            EXPECT_EQ(requests[r].rfind(line + " HTTP/1.1\r\n", 0), 0u) << requests[r];
            EXPECT_NE(requests[r].find("\r\nUser-Agent: " + agent + "\r\n"), std::string::npos) << requests[r];
        }
        EXPECT_EQ(proxy.posts().back(), "POST " + site + folder + "notify 900 Success");
        ASSERT_EQ(installed(), std::vector<std::string>{"Tulip 1.0"});
        QmmsSuiteInfo r;
        ASSERT_TRUE(QmmsList_GetSuite(0, &r));
        ASSERT_EQ(qmms_deleteSuite((int)r.suiteId), 0);
    }
}

// A hostile server: a body is read only to the size the descriptor declares (a JAR) or to
// the largest one (a descriptor, 1 MB), whatever its Content-Length or its end says, and
// the status MIDP gives is reported: 904 for a JAR past its declared size, 901 for a
// descriptor past the largest. The manager's trace says how many body bytes it read; the
// server sees the connection closed long before the 256 MB it would send.
TEST_F(AmsInstall, AHostileServerIsReadOnlyToTheLimit) {
    traced_ = true;
    const int64_t page = sysconf(_SC_PAGESIZE);
    const int64_t cap = (int64_t)256 << 20;
    struct Sent {
        std::mutex m;
        std::condition_variable cv;
        int endless = 0;   // endless answers that ended
        int64_t most = 0;  // the most bytes one sent
        std::vector<std::string> gets, posts;
    };
    struct Answer {
        std::string head;      // empty: the file itself, with its true length
        bool endless = false;  // bytes after the head until the peer goes
    };
    struct Case {
        const char* what;
        bool descriptorOnServer;
        long declared;  // MIDlet-Jar-Size; 0: the JAR's own
        Answer descriptor, jar;
        std::string script;
        std::string said;    // the last question
        std::string report;  // the notify body; empty: none
        int64_t mostRead;    // body bytes of the failed download; -1: no download failed
    };
    const std::string noLength = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
    const std::string confirmThen = "wait asking\nkey F1\nwait asking\nprint install\nkey F1\n";
    const std::string failed = "wait asking\nprint install\nkey F1\n";
    const Case cases[] = {
        {"an endless JAR after a descriptor declaring 983 bytes",
         false,
         983,
         {},
         {noLength, true},
         confirmThen,
         "ask 16 Installation failed, errno=904 JAR size mismatch",
         "904 JAR size mismatch",
         983 + page},
        {"a JAR whose Content-Length says 5 GB",
         false,
         0,
         {},
         {"HTTP/1.1 200 OK\r\nContent-Length: 5000000000\r\n\r\n", true},
         confirmThen,
         "ask 16 Installation failed, errno=904 JAR size mismatch",
         "904 JAR size mismatch",
         0},
        {"a JAR larger than its declared size",
         false,
         983,
         {},
         {},
         confirmThen,
         "ask 16 Installation failed, errno=904 JAR size mismatch",
         "904 JAR size mismatch",
         0},
        {"a declared size over the largest JAR",
         false,
         3000000,
         {},
         {noLength, true},
         failed,
         "ask 16 Installation failed",
         "901 Insufficient Memory",
         -1},
        {"an endless descriptor",
         true,
         0,
         {noLength, true},
         {},
         failed,
         "ask 16 Installation failed, errno=901 Insufficient Memory",
         "",
         (1 << 20) + page},
        {"a descriptor whose Content-Length is over 1 MB",
         true,
         0,
         {"HTTP/1.1 200 OK\r\nContent-Length: 1048577\r\n\r\n", true},
         {},
         failed,
         "ask 16 Installation failed, errno=901 Insufficient Memory",
         "",
         0},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        Suite s;
        std::string jar = s.jar();
        if (c.declared != 0) s.sizeDelta = c.declared - (long)jar.size();
        std::shared_ptr<Sent> sent(new Sent);
        std::string jad;
        ScriptedServer server([&, sent](ScriptedConnection& conn) {
            std::string head = conn.readHead();
            if (head.empty()) return;
            std::string path = head.substr(head.find(' ') + 1);
            path = path.substr(0, path.find(' '));
            if (head.rfind("POST ", 0) == 0) {
                size_t at = head.find("Content-Length: ");
                conn.readBody(at == std::string::npos ? 0 : (size_t)atol(head.c_str() + at + 16));
                {
                    std::lock_guard<std::mutex> g(sent->m);
                    sent->posts.push_back(conn.received().substr(head.size()));
                }
                conn.send("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                return;
            }
            {
                std::lock_guard<std::mutex> g(sent->m);
                sent->gets.push_back(path);
            }
            const Answer& a = path == "/tulip.jad" ? c.descriptor : c.jar;
            const std::string& file = path == "/tulip.jad" ? jad : jar;
            if (a.head.empty()) {
                conn.send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(file.size()) +
                          "\r\nConnection: close\r\n\r\n" + file);
                return;
            }
            bool on = conn.send(a.head);
            std::string piece(16384, '#');
            int64_t total = 0;
            while (on && a.endless && total < cap) {
                on = conn.send(piece);
                if (on) total += (int64_t)piece.size();
            }
            std::lock_guard<std::mutex> g(sent->m);
            sent->endless++;
            if (total > sent->most) sent->most = total;
            sent->cv.notify_all();
        });
        ASSERT_TRUE(server.ok());
        const std::string site = "http://127.0.0.1:" + std::to_string(server.port());
        s.notify = site + "/notify";
        s.jarUrl = site + "/tulip.jar";
        jad = s.jad(jar.size());
        std::string input = c.descriptorOnServer ? site + "/tulip.jad" : putFiles(s, false);
        unlink(trace().c_str());
        EXPECT_EQ(runManager(c.script, {"-I", bracketed(input)}), 0) << readText(err());
        std::string said = told(out());
        size_t last = said.rfind("ask ");
        ASSERT_NE(last, std::string::npos) << said;
        // the failure names the input it came from; a text with no place for the status
        // has it after the input
        std::string status = c.said == "ask 16 Installation failed" ? ": " + c.report : "";
        EXPECT_EQ(said.substr(last), c.said + " (" + input + ")" + status + "\n") << said;
        // the bytes the failed download read, as the manager traced them
        std::string traced = readText(trace());
        size_t at = traced.find(") after ");
        if (c.mostRead < 0) {
            EXPECT_EQ(at, std::string::npos) << traced;
        } else {
            ASSERT_NE(at, std::string::npos) << traced;
            int64_t read = atoll(traced.c_str() + at + 8);
            EXPECT_LE(read, c.mostRead) << traced.substr(at);
            RecordProperty(std::string("read_") + std::to_string(i), std::to_string(read));
        }
        std::unique_lock<std::mutex> g(sent->m);
        bool endless = c.descriptor.endless || (c.jar.endless && c.mostRead >= 0);
        if (endless) {
            EXPECT_TRUE(sent->cv.wait_for(g, std::chrono::seconds(30), [&] { return sent->endless > 0; }))
                << "the endless answer ended";
            EXPECT_LT(sent->most, cap) << "the manager closed the connection";
            RecordProperty(std::string("sent_") + std::to_string(i), std::to_string(sent->most));
        }
        if (c.mostRead < 0) {
            EXPECT_EQ(std::find(sent->gets.begin(), sent->gets.end(), "/tulip.jar"), sent->gets.end())
                << "the JAR is not fetched";
        }
        if (c.report.empty()) {
            EXPECT_TRUE(sent->posts.empty()) << sent->posts.front();
        } else {
            EXPECT_EQ(sent->posts, std::vector<std::string>{c.report});
        }
        g.unlock();
        EXPECT_EQ(installed().size(), 0u);
    }
}

// A run request from a second instance while the install asks (the install question in
// state 5, the run question in state 3) waits for the install: the question stays
// answerable, the install finishes, and the MIDlet runs once the list is back.
TEST_F(AmsInstall, ARunRequestDuringAnInstallWaitsForItsEnd) {
    struct Case {
        const char* what;
        const char* before;  // the script up to the question the request meets
        const char* after;   // the answers after it
        const char* state;   // the state the request meets
    };
    const Case cases[] = {
        {"at the install question", "wait asking\n", "key F1\nwait asking\nkey F2\n", "state 5\n"},
        {"at the run question", "wait asking\nkey F1\nwait asking\n", "key F2\n", "state 3\n"},
    };
    std::vector<uint8_t> panelJar = readBytes(MOVANE_PANEL_JAR);
    ASSERT_FALSE(panelJar.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SuiteSpec alpha;
        alpha.name = "Alpha";
        alpha.jar = panelJar;
        alpha.midlets.push_back({"Alpha", "", "Panel"});
        ASSERT_GE(installSuite(alpha), 0);
        storeDone();
        Suite tulip;
        std::string jad = putFiles(tulip);
        writeText(dir_ + "/ams.script", std::string(c.before) + "print state\nwait handover\nprint state\n" + c.after +
                                            "wait running\nwait list\nprint rows\nexit\n");
        std::vector<std::string> e = env(dir_ + "/ams.script", dir_ + "/vm.input");
        Program ams({MOVANE_AMS_PROGRAM, "-I", bracketed(jad)}, e, out(), err());
        ASSERT_TRUE(waitForText(out(), c.state)) << readText(err());
        e[5] = "MOVANE_AMS_SCRIPT=";
        Program two({MOVANE_AMS_PROGRAM, "-R", "0"}, e, dir_ + "/out2.txt", dir_ + "/err2.txt");
        EXPECT_EQ(two.wait(), 0);
        ASSERT_EQ(ams.wait(), 0) << readText(err());
        EXPECT_EQ(told(out()),
                  std::string(c.state) + c.state + "started Alpha Panel\nended Alpha Panel\nrow Alpha\nrow Tulip\n")
            << readText(err());
        EXPECT_EQ(installed(), (std::vector<std::string>{"Alpha 1.0", "Tulip 1.0"}));
        // the next case starts from an empty store
        for (int32_t i = QmmsList_Count() - 1; i >= 0; i--) {
            QmmsSuiteInfo r;
            ASSERT_TRUE(QmmsList_GetSuite(i, &r));
            ASSERT_EQ(qmms_deleteSuite((int)r.suiteId), 0);
        }
    }
}

// A question taller than the text area scrolls, and a mark at the area's right edge shows
// where more of it lies: below before the user scrolls, above once the end is shown. On
// the default screen the same question fits and shows no mark.
TEST_F(AmsInstall, AQuestionTallerThanTheScreenScrollsWithAMark) {
    struct Case {
        int width, height;
        bool markBelowFirst;  // before scrolling
        bool markAboveAtEnd;  // once scrolled to the end
    };
    const Case cases[] = {{128, 128, true, true}, {240, 320, false, false}};
    Suite s;
    s.name = "Tulip Garden Deluxe";
    std::string input = putFiles(s);
    for (const Case& c : cases) {
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        SCOPED_TRACE(size);
        ASSERT_EQ(RegistrySetDword(HKEY_CURRENT_USER, "Software\\Movane", "ScreenWidth", (uint32_t)c.width), REG_OK);
        ASSERT_EQ(RegistrySetDword(HKEY_CURRENT_USER, "Software\\Movane", "ScreenHeight", (uint32_t)c.height), REG_OK);
        // more presses than the end needs: the last press may still wait in the queue when
        // the frame is taken
        std::string down;
        for (int i = 0; i < 8; i++) down += "key Down\n";
        ASSERT_EQ(runManager("wait asking\nframe first" + size + "\n" + down + "frame end" + size + "\nkey F2\n",
                             {"-I", bracketed(input)}),
                  0)
            << readText(err());
        struct Marks {
            bool above = false, below = false;
        };
        // the ink in the strip at the right edge, at the top of the text area (under the
        // 24-pixel bar) and at its bottom (above the dark menu bar)
        auto marksOf = [&](const std::string& frame) {
            Marks m;
            int w = 0, h = 0, n = 0;
            uint8_t* p = stbi_load((dir_ + "/frames/" + frame + ".png").c_str(), &w, &h, &n, 1);
            EXPECT_NE(p, nullptr) << frame;
            if (p == nullptr) return m;
            auto dark = [&](int x, int y) { return p[(size_t)y * w + x] < 128; };
            int barTop = h;
            for (int y = 24; y < h && barTop == h; y++) {
                bool all = true;
                for (int x = 0; x < w && all; x++) all = dark(x, y);
                if (all) barTop = y;
            }
            // the text wraps before the strip
            for (int x = w - 9; x < w - 2; x++) {
                for (int y = 24; y < 32; y++) m.above = m.above || dark(x, y);
                for (int y = barTop - 8; y < barTop; y++) m.below = m.below || dark(x, y);
            }
            stbi_image_free(p);
            return m;
        };
        Marks first = marksOf("first" + size), end = marksOf("end" + size);
        EXPECT_FALSE(first.above);
        EXPECT_EQ(first.below, c.markBelowFirst) << "more text below";
        EXPECT_EQ(end.above, c.markAboveAtEnd) << "text scrolled above";
        EXPECT_FALSE(end.below) << "the end is not shown";
    }
}

}  // namespace
