// Start paths of the host glue run end to end on its threads: a suite of the store by
// number, a JAD and JAR file pair, a start while a MIDlet runs; and starts that must end
// cleanly without a run and without touching the store.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <map>

#include "glue_fixture.h"

using namespace gluetest;

namespace {

// Every file of the java root and its bytes.
std::map<std::string, std::vector<uint8_t>> snapshot(const DeviceTree& tree) {
    // javaFile("") yields the java root with a trailing separator, since entry names are appended
    // to it directly; if the directory cannot be opened, the map stays empty.
    std::map<std::string, std::vector<uint8_t>> files;
    std::string dir = tree.javaFile("");
    if (DIR* d = opendir(dir.c_str())) {
        // readdir order does not matter: the map keeps names sorted, so two snapshots compare by
        // name and bytes.
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name != "." && name != "..") files[name] = tree.read(dir + name);
        }
        closedir(d);
    }
    return files;
}

using GlueStart = GlueTest;

TEST_F(GlueStart, StartPaths) {
    const std::string hello = "MIDlet-1: Hello,,suites.Hello\n";
    const std::vector<uint8_t> jar = midlettest::suiteJar(manifestWith(hello));
    const std::string jad =
        SuiteHeader + hello + "MIDlet-Jar-URL: s.jar\nMIDlet-Jar-Size: " + std::to_string(jar.size()) + "\n";
    const std::string helloOutput = "Hello constructed\nHello startApp\nHello thread\n";
    // startResult is what the start call returns; window is a set of notice words compared without
    // regard to order; traced must appear somewhere in the trace.
    struct Case {
        const char* name;
        std::function<int32_t(GlueStart&)> start;
        int32_t startResult;
        const char* window;
        std::string output;
        const char* traced;
    };
    const Case cases[] = {
        {"a suite of the store by number",
         [&](GlueStart& t) { return mwe_requestStartBySuite(t.install("Hello", "suites.Hello", jad, jar), 0); }, 0,
         "paint start destroyed stop", helloOutput, ""},
        {"a suite without a JAD",
         [&](GlueStart& t) { return mwe_requestStartBySuite(t.install("Hello", "suites.Hello", "", jar), 0); }, 0,
         "paint start destroyed stop", helloOutput, ""},
        {"a JAD and JAR file pair",
         [&](GlueStart& t) {
             std::string jadPath = t.tree_.root() + "/h.jad", jarPath = t.tree_.root() + "/h.jar";
             t.tree_.write(jadPath, std::vector<uint8_t>(jad.begin(), jad.end()));
             t.tree_.write(jarPath, jar);
             return mwe_requestStartFromFiles(jadPath.c_str(), jarPath.c_str(), 0);
         },
         0, "paint start destroyed stop", helloOutput, ""},
        {"an unknown suite number", [&](GlueStart&) { return mwe_requestStartBySuite(77, 0); }, 0, "stop", "",
         "cannot read the suite or its MIDlet (suite 77)"},
        {"a MIDlet number beyond the suite's",
         [&](GlueStart& t) { return mwe_requestStartBySuite(t.install("Hello", "suites.Hello", jad, jar), 3); }, 0,
         "stop", "", "cannot read the suite or its MIDlet"},
        {"the JAR is missing",
         [&](GlueStart& t) {
             // The suite is installed whole and its JAR removed afterwards, so the start finds the
             // suite but not its archive; the call still returns 0, and the failure shows only as
             // a stop notice and the trace.
             int id = t.install("Hello", "suites.Hello", jad, jar);
             qmfs_remove(qmms_getSuiteFileName(id, QMMS_FILE_JAR));
             return mwe_requestStartBySuite(id, 0);
         },
         0, "stop", "", "cannot open the suite's JAR, or it is not whole"},
        {"the JAR is truncated",
         [&](GlueStart& t) {
             // Keeps the first half of the bytes (a 1000-byte JAR keeps 500), so the file exists
             // but is not a whole archive.
             std::vector<uint8_t> half(jar.begin(), jar.begin() + jar.size() / 2);
             int id = t.install("Hello", "suites.Hello", jad, jar);
             qmfs_replaceFile(qmms_getSuiteFileName(id, QMMS_FILE_JAR), half.data(), (int)half.size());
             return mwe_requestStartBySuite(id, 0);
         },
         0, "stop", "", "cannot open the suite's JAR, or it is not whole"},
        {"the descriptor is missing",
         [&](GlueStart& t) {
             int id = t.install("Hello", "suites.Hello", jad, jar);
             qmfs_remove(qmms_getSuiteFileName(id, QMMS_FILE_RESOURCES));
             return mwe_requestStartBySuite(id, 0);
         },
         0, "stop", "", "cannot read the suite's descriptor"},
        {"the platform services do not start (no back buffer)",
         [&](GlueStart& t) {
             MweShell shell = *mwe_getShell();
             // Per the case name, a zero return from startServices is a failure to start.
             shell.startServices = [] { return 0; };
             mwe_setShell(&shell);
             return mwe_requestStartBySuite(t.install("Hello", "suites.Hello", jad, jar), 0);
         },
         0, "stop", "", "the platform services did not start (suite"},
        {"a JAR file that does not exist",
         [&](GlueStart& t) {
             std::string jadPath = t.tree_.root() + "/h.jad";
             t.tree_.write(jadPath, std::vector<uint8_t>(jad.begin(), jad.end()));
             return mwe_requestStartFromFiles(jadPath.c_str(), (t.tree_.root() + "/none.jar").c_str(), 0);
         },
         -1, "", "", "cannot read the JAR "},
        {"a FIFO as the JAD is not opened (nobody writes to it)",
         [&](GlueStart& t) {
             std::string jadPath = t.tree_.root() + "/fifo.jad", jarPath = t.tree_.root() + "/h.jar";
             // Opening a FIFO for reading blocks until a writer appears, so the start must decline
             // it by its file type before opening it.
             mkfifo(jadPath.c_str(), 0600);
             t.tree_.write(jarPath, jar);
             return mwe_requestStartFromFiles(jadPath.c_str(), jarPath.c_str(), 0);
         },
         -1, "", "", "fifo.jad is not a regular file"},
        {"a MIDlet-1 line without a class",
         [&](GlueStart& t) {
             std::string jadPath = t.tree_.root() + "/h.jad", jarPath = t.tree_.root() + "/h.jar";
             // The MIDlet-1 value has only two fields, so no class is named.
             std::string text = SuiteHeader + "MIDlet-1: Hello, Hello\n";
             t.tree_.write(jadPath, std::vector<uint8_t>(text.begin(), text.end()));
             t.tree_.write(jarPath, jar);
             return mwe_requestStartFromFiles(jadPath.c_str(), jarPath.c_str(), 0);
         },
         -1, "", "", "is refused (-4): line "},
        {"a JAD without MIDlets",
         [&](GlueStart& t) {
             std::string jadPath = t.tree_.root() + "/h.jad", jarPath = t.tree_.root() + "/h.jar";
             t.tree_.write(jadPath, std::vector<uint8_t>(SuiteHeader.begin(), SuiteHeader.end()));
             t.tree_.write(jarPath, jar);
             return mwe_requestStartFromFiles(jadPath.c_str(), jarPath.c_str(), 0);
         },
         -1, "", "", "it has no \"MIDlet-1\" line"},
    };
    for (const Case& c : cases) {
        TearDown();
        trace_.clear();
        SetUp();
        midlettest::StdoutCapture capture;
        // The start runs inside the fresh fixture, so each case installs its own suite.
        int32_t result = c.start(*this);
        // Taken after the start returned, so it may still hold the temporary suite's files that
        // the run removes again.
        auto before = snapshot(tree_);
        // Short-circuit: a refused start never waits for a stop notice that would not come.
        bool ended = result != 0 || window_.waitFor(VM_NOTIFY_STOP_MIDLET);
        if (result == 0) {
            // 2 means no start was remembered to follow this run.
            EXPECT_EQ(2, mwe_onRunEnded()) << c.name << ": nothing remembered";
        }
        std::string output = capture.finish();
        EXPECT_EQ(c.startResult, result) << c.name;
        EXPECT_TRUE(ended) << c.name;
        EXPECT_EQ(sortedWords(c.window), sortedWords(window_.log())) << c.name;
        if (result == 0) {
            std::string log = window_.log();
            // Sorting the words hides their order, so this checks separately that "stop" comes
            // last.
            EXPECT_TRUE(log.size() >= 4 && log.compare(log.size() - 4, 4, "stop") == 0) << c.name << ": the end last";
        }
        EXPECT_EQ(c.output, output) << c.name;
        EXPECT_NE(std::string::npos, trace().find(c.traced)) << c.name << ": " << trace();
        EXPECT_FALSE(mwe_isRunInProgress()) << c.name;
        auto after = snapshot(tree_);
        // the temporary suite's files are gone again; an installed suite is as it was
        for (auto it = before.begin(); it != before.end();) {
            // rfind with position 0 tests for the "999." prefix; erase returns the next iterator,
            // so the loop does not advance past erased entries.
            it = it->first.rfind("999.", 0) == 0 ? before.erase(it) : std::next(it);
        }
        EXPECT_TRUE(before == after) << c.name << ": the store changed";
    }
}

// A start asked for while a MIDlet runs is remembered and made when the run has ended.
TEST_F(GlueStart, StartWhileAMidletRuns) {
    const std::vector<uint8_t> sleeper = midlettest::suiteJar(manifestWith("MIDlet-1: S,,suites.Sleeper\n"));
    const std::vector<uint8_t> hello = midlettest::suiteJar(manifestWith("MIDlet-1: H,,suites.Hello\n"));
    int first = install("Sleeper", "suites.Sleeper", "", sleeper);
    int second = install("Hello", "suites.Hello", "", hello);
    midlettest::StdoutCapture capture;
    ASSERT_EQ(0, mwe_requestStartBySuite(first, 0));
    ASSERT_TRUE(window_.waitFor(VM_NOTIFY_START_MIDLET));
    // Suite 77 does not exist, yet the request is still remembered (1); it is checked only when it
    // is made.
    EXPECT_EQ(1, mwe_requestStartBySuite(77, 0)) << "remembered";
    // A second request replaces the remembered one, so only Hello runs afterwards.
    EXPECT_EQ(1, mwe_requestStartBySuite(second, 0)) << "remembered, in place of the first";
    EXPECT_TRUE(mwe_isRunInProgress());
    ASSERT_TRUE(window_.stopRun());
    // 0 here means that the run end made the remembered start.
    EXPECT_EQ(0, mwe_onRunEnded()) << "the remembered start";
    ASSERT_TRUE(window_.waitFor(VM_NOTIFY_STOP_MIDLET));
    EXPECT_EQ(2, mwe_onRunEnded());
    std::string output = capture.finish();
    std::string log = window_.log();
    // Splits the log at the first run's stop: firstEnd - 1 drops the space before it, and firstEnd
    // + 5 skips "stop ".
    size_t firstEnd = log.find("stop");
    ASSERT_NE(std::string::npos, firstEnd);
    // the stop destroyed the first MIDlet before its run ended
    EXPECT_EQ("destroyed paint start", sortedWords(log.substr(0, firstEnd - 1))) << log;
    EXPECT_EQ("destroyed paint start stop", sortedWords(log.substr(firstEnd + 5))) << log;
    // No output from suite 77 appears, confirming that it was replaced before being made.
    EXPECT_EQ("Sleeper started\nHello constructed\nHello startApp\nHello thread\n", output);
}

// The test server's start: the control thread runs and the client's first step reaches
// it; the client's final answer ends the thread. Without a client nothing starts.
std::atomic<int32_t> clientSteps;
std::string clientUrl;
// Records the URL and posts one event of kind 54 to the control thread.
int32_t clientStart(const char* url) {
    clientUrl = url;
    mwe_postSimpleEvent(2, 54);
    return 0;
}
// The comma operator counts every event the client sees, then answers 2 for kind 54 and 0 for any
// other kind.
int32_t countingClientOnEvent(const MweEvent* e) { return clientSteps++, e->kind == 54 ? 2 : 0; }

TEST_F(GlueStart, TestServerStart) {
    // No testClientStart hook is set yet, so the start is refused without a run.
    EXPECT_EQ(-1, mwe_startVmWithTestServer("http://tests.example/")) << "no test client";
    EXPECT_NE(std::string::npos, trace().find("no test client")) << trace();
    EXPECT_FALSE(mwe_isRunInProgress());

    MweShell shell = *mwe_getShell();
    shell.testClientStart = clientStart;
    shell.testClientOnEvent = countingClientOnEvent;
    mwe_setShell(&shell);
    clientSteps = 0;
    ASSERT_EQ(0, mwe_init());
    ASSERT_EQ(0, mwe_startVmWithTestServer("http://tests.example/"));
    EXPECT_EQ("http://tests.example/", clientUrl);
    // Polls for up to about 2 seconds (2000 × 1 ms) for the control thread to finish.
    for (int i = 0; i < 2000 && mwe_isRunInProgress(); i++) usleep(1000);
    EXPECT_FALSE(mwe_isRunInProgress()) << "the client's answer 2 ends the control thread";
    // Exactly one event reached the client before its answer ended the thread.
    EXPECT_EQ(1, clientSteps.load());
}

// The MIDI output outlasts the runs: the end of the glue stops it, through the shell,
// once for each end.
int midiStops = 0;
TEST_F(GlueStart, FiniStopsTheMidiOutput) {
    MweShell shell = *mwe_getShell();
    shell.stopMidiOutput = [] { midiStops++; };
    mwe_setShell(&shell);
    midiStops = 0;
    ASSERT_EQ(0, mwe_init());
    mwe_fini();
    EXPECT_EQ(1, midiStops);
    // A second mwe_fini with no mwe_init between still calls the hook again.
    mwe_fini();
    EXPECT_EQ(2, midiStops);
}

}  // namespace
