// MIDlet suites from Java sources started through mvVmStartMIDP with a start record:
// their output, their end report through the EventHandler, the same on a second and a
// third run in one process; suspend, resume and stop from host threads.
#include <gtest/gtest.h>
#include <valgrind/valgrind.h>

#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <thread>
#include <vector>

#include "midlet_fixture.h"
#include "natives/lib/midlet_natives.h"
#include "natives/lib/push_natives.h"
#include "platform/bitmap_font.h"
#include "platform/font.h"
#include "platform/trace.h"
#include "vm/loader/classpath.h"
#include "vm/services/events.h"
#include "vm/services/keymap.h"
#include "vm/services/runhooks.h"
#include "vm/services/tckagent.h"

using namespace midlettest;

namespace {

// Each case runs one JAR three times in one process, each with a fresh Host, and the result, the
// captured output and the code string must match every time; the cases whose startApp refuses,
// throws or destroys lack the code 20 of the one-MIDlet case.
TEST(MidletSuites, RunAsTheSystemRunsThem) {
    struct Case {
        const char* name;
        std::string manifest;
        std::string jad;
        const char* output;
        const char* events;
        int32_t result;
    };
    // In the properties case the JAD's Both wins over the manifest's, the continued manifest line
    // is joined with one blank, the 5000-character JAD value comes back whole, and a missing key
    // gives null.
    const Case cases[] = {
        {"one MIDlet", manifestWith("MIDlet-1: Hello, /h.png, suites.Hello\n"), "",
         "Hello constructed\nHello startApp\nHello thread\n", "1 10 20 23 4(0)", 0},
        // a suite of several MIDlets waits in the selector for the user's choice: the
        // headless MIDlet tests drive it (midlet.selector_*)
        {"startApp refuses", manifestWith("MIDlet-1: R,,suites.Refuser\n"), "",
         "Refuser startApp\nRefuser destroyApp true\n", "1 10 23 4(0)", 0},
        {"startApp throws", manifestWith("MIDlet-1: C,,suites.Crasher\n"), "",
         "Crasher startApp\nCrasher destroyApp true\n", "1 10 23 4(0)", 0},
        {"notifyDestroyed in startApp", manifestWith("MIDlet-1: D,,suites.Destroyer\n"), "", "Destroyer startApp\n",
         "1 10 23 4(0)", 0},
        {"application properties",
         manifestWith("MIDlet-1: P,,suites.Properties\nOnly-Manifest: from the manifest\nBoth: manifest\n"
                      "Continued: one\n  two\nGreeting: \xE3\x81\x93\n"),
         "MIDlet-Name: Suite\r\nMIDlet-Vendor: Movane\r\nMIDlet-Version: 1.0\r\nMIDlet-Jar-URL: s.jar\r\n"
         "MIDlet-Jar-Size: 1\r\nOnly-Jad: from the JAD\r\nBoth: jad\r\nLong: " +
             std::string(5000, 'x') + "\r\n",
         "MIDlet-Name=Suite\nMIDlet-Version=1.0\nOnly-Manifest=from the manifest\nOnly-Jad=from the JAD\nBoth=jad\n"
         "Continued=one two\nGreeting=\xE3\x81\x93\nMissing=null\nLong length=5000\nnull key: NullPointerException\n",
         "1 10 23 4(0)", 0},
        {"no manifest: the selector finds no MIDlet", "", "", "", "1 10 23 4(0)", 0},
        {"no socket scheme outside a test run", manifestWith("MIDlet-1: N,,suites.NoSocket\n"), "",
         "NoSocket socket: javax.microedition.io.ConnectionNotFoundException\n", "1 10 23 4(0)", 0},
    };
    for (const Case& c : cases) {
        // Built once per case, since the three runs must see the same bytes.
        std::vector<uint8_t> jar = suiteJar(c.manifest);
        for (int run = 1; run <= 3; run++) {
            Host host;
            RunOutcome r = runSuite(host, jar, c.jad);
            EXPECT_EQ(c.result, r.result) << c.name << " run " << run;
            EXPECT_EQ(c.output, r.output) << c.name << " run " << run;
            EXPECT_EQ(c.events, host.codes()) << c.name << " run " << run;
        }
    }
}

// The suite read through the start record's callbacks instead of from memory.
const std::vector<uint8_t>* CallbackJar;
const std::string* CallbackJad;
int32_t readFrom(const uint8_t* data, int32_t size, uint8_t* buffer, int32_t offset, int32_t count) {
    // A negative offset, an offset past the end or a negative count gives -1; an offset equal to
    // the size gives 0.
    if (offset < 0 || offset > size || count < 0) return -1;
    int32_t n = std::min(count, size - offset);
    // Example: size 1000, offset 700, count 500 gives min(500, 300) = 300, then min(300, 700) =
    // 300; a count of 2000 at offset 0 gives only 700.
    n = std::min(n, 700);  // short reads: every reader must ask again
    memcpy(buffer, data + offset, (size_t)n);
    return n;
}
// Reads from CallbackJar, which the test must set before the run starts.
int32_t readJar(uint8_t* buffer, int32_t offset, int32_t count) {
    return readFrom(CallbackJar->data(), (int32_t)CallbackJar->size(), buffer, offset, count);
}
// Reads from CallbackJad, set by the test before the run like CallbackJar.
int32_t readJad(uint8_t* buffer, int32_t offset, int32_t count) {
    return readFrom((const uint8_t*)CallbackJad->data(), (int32_t)CallbackJad->size(), buffer, offset, count);
}

// The JAD has no Continued, Greeting or Long, so those print null and a length of -1, while its
// Both still wins over the manifest's.
TEST(MidletSuites, SuiteReadThroughCallbacks) {
    std::vector<uint8_t> jar =
        suiteJar(manifestWith("MIDlet-1: P,,suites.Properties\nOnly-Manifest: m\nBoth: manifest\n"));
    std::string jad = "MIDlet-Name: Suite\nMIDlet-Vendor: Movane\nMIDlet-Version: 1.0\nOnly-Jad: j\nBoth: jad\n";
    CallbackJar = &jar;
    CallbackJad = &jad;
    SysTimerInit();
    mvVm_setRunHooks(&LoaderRunHooks);
    MKT_MIDP_Application app = {};
    app.jarSize = (int32_t)jar.size();
    app.jarRead = readJar;
    app.jadSize = (int32_t)jad.size();
    app.jadRead = readJad;
    Host host;
    Host::current = &host;
    StdoutCapture capture;
    // No VM parameters: a count of 0 with null arrays.
    int32_t result = mvVmStartMIDP(1, RUN_HEAP, runHeap(), &app, Host::handler, 0, nullptr, nullptr);
    std::string output = capture.finish();
    Host::current = nullptr;
    EXPECT_EQ(0, result);
    EXPECT_EQ(
        "MIDlet-Name=Suite\nMIDlet-Version=1.0\nOnly-Manifest=m\nOnly-Jad=j\nBoth=jad\nContinued=null\n"
        "Greeting=null\nMissing=null\nLong length=-1\nnull key: NullPointerException\n",
        output);
    EXPECT_EQ("1 10 23 4(0)", host.codes());
}

// Entry 3 of the host's map gets code 777, and after each of two runs both lookups must still give
// that mapping.
TEST(MidletSuites, TheHostsKeyMapSurvivesTheRunReset) {
    std::vector<uint8_t> jar = suiteJar(manifestWith("MIDlet-1: D,,suites.Destroyer\n"));
    KeyEntry saved[KEY_STANDARD_ENTRIES];
    const KeyExtendedList* savedList = nullptr;
    // The extended list pointer is saved too, so the restore at the end puts back the whole map.
    mvKey_getKeyMap(saved, &savedList);
    KeyEntry map[KEY_STANDARD_ENTRIES];
    // A copy, so every other entry keeps the host's values.
    memcpy(map, saved, sizeof map);
    map[3] = {777, "FIRE", 4};
    mvKey_setKeyMap(map, nullptr);
    for (int run = 1; run <= 2; run++) {
        Host host;
        EXPECT_EQ(0, runSuite(host, jar, "").result);
        EXPECT_EQ(777, mvKey_getKeyCode(3)) << "run " << run;
        EXPECT_EQ(3, mvKey_getKeyIndex(777)) << "run " << run;
    }
    // Restores the saved map so later tests see the host's own keys.
    mvKey_setKeyMap(saved, savedList);
}

// Each case edits an otherwise valid record; the heap size is passed on its own, apart from the
// 4096-byte block, so the size cases need no other block.
TEST(MidletSuites, StartRecordRefusals) {
    // the JAR's and the heap block's addresses go into words: low blocks
    LowBlock jar(suiteJar(manifestWith("MIDlet-1: Hello,,suites.Hello\n")));
    LowBlock heap(4096);
    struct Case {
        const char* name;
        int32_t vmId, heapSize;
        std::function<void(MKT_MIDP_Application&)> edit;
        int32_t result;
    };
    const Case cases[] = {
        {"vmId 0", 0, 4096, [](MKT_MIDP_Application&) {}, -1},
        {"no JAR", 1, 4096, [](MKT_MIDP_Application& a) { a.jarAddr = nullptr; }, -1},
        {"JAD address without size", 1, 4096, [](MKT_MIDP_Application& a) { a.jadAddr = (const uint8_t*)"x"; }, -1},
        {"class name of length 0", 1, 4096, [](MKT_MIDP_Application& a) { a.className = "x"; }, -1},
        {"class name as long as the heap", 1, 8,
         [](MKT_MIDP_Application& a) {
             // Eight bytes of name in a heap of eight leave no room, which gives -10, not the -1
             // of a malformed record.
             a.className = "abcdefgh";
             a.classNameLen = 8;
         },
         -10},
        {"heap of 1024 bytes without a class name", 1, 1024, [](MKT_MIDP_Application&) {}, -10},
    };
    // 28 VM parameters leave no room in kvm_main's 32 arguments
    std::vector<const char*> params(28, "-x");
    // Each of the 28 parameters is "-x", two characters.
    std::vector<int32_t> lengths(28, 2);
    for (const Case& c : cases) {
        MKT_MIDP_Application app = {};
        app.jarSize = jar.size();
        app.jarAddr = jar.data();
        c.edit(app);
        // The hooks are set again before every call, so each case starts from the loader's hooks.
        mvVm_setRunHooks(&LoaderRunHooks);
        EXPECT_EQ(c.result, mvVmStartMIDP(c.vmId, c.heapSize, heap.data(), &app, nullptr, 0, nullptr, nullptr))
            << c.name;
    }
    // Valid in every field but the parameter count, so the -1 below comes from the 28 parameters
    // alone.
    MKT_MIDP_Application app = {};
    app.jarSize = jar.size();
    app.jarAddr = jar.data();
    app.className = "suites.Hello";
    app.classNameLen = 12;
    EXPECT_EQ(-1, mvVmStartMIDP(1, 4096, heap.data(), &app, nullptr, 28, params.data(), lengths.data()))
        << "28 VM parameters";
    // The refused start must not leave the VM marked as running.
    EXPECT_EQ(0, VmState.vmRunning) << "the refused run is over";
}

// The strings of the start record lie from the bottom of the heap block in four-byte
// steps, each with its zero: a length of 4n takes 4n + 4 bytes, 4n + 3 takes 4n + 4 too.
namespace layout {
std::vector<const char*> Argv;
// Stands in for kvm_main: keeps the argv pointers themselves, not copies, so the test can compute
// where each string lies in the heap block.
int32_t keepArguments(int argc, char** argv) {
    Argv.assign(argv, argv + argc);
    return 0;
}
}  // namespace layout

// Worked offsets: "a.Seven" (7) takes 8 bytes, the two-word table 8 more, so "-ab" lies at 16 and,
// at 4 bytes, puts "-c" at 20; "ab.Eight" (8) takes 12, so "-abc" is at 20 and, taking 8, puts
// "-c" at 28; "abc.Eleven1" (11) takes 12; "abcd.Twelve1" (12) takes 16, and "-abcd" (5) takes 8.
TEST(MidletSuites, StringsOfTheStartRecordInFourByteSteps) {
    LowBlock jar(suiteJar(manifestWith("MIDlet-1: Hello,,suites.Hello\n")));
    LowBlock heap(4096);
    struct Case {
        const char* name;
        const char* className;
        const char* first;   // VM parameter 1
        const char* second;  // VM parameter 2
        int32_t firstAt;     // offsets in the heap block
        int32_t secondAt;
    };
    const Case cases[] = {
        // name, then a table of two words, then the parameters
        {"7 and 3 characters", "a.Seven", "-ab", "-c", 8 + 8, 8 + 8 + 4},
        {"8 and 4 characters", "ab.Eight", "-abc", "-c", 12 + 8, 12 + 8 + 8},
        {"11 and 1 characters", "abc.Eleven1", "-", "-c", 12 + 8, 12 + 8 + 4},
        {"12 and 5 characters", "abcd.Twelve1", "-abcd", "-c", 16 + 8, 16 + 8 + 8},
    };
    VmRunHooks hooks = LoaderRunHooks;
    hooks.kvmMain = layout::keepArguments;
    for (const Case& c : cases) {
        MKT_MIDP_Application app = {};
        app.jarSize = jar.size();
        app.jarAddr = jar.data();
        app.className = c.className;
        app.classNameLen = (int32_t)strlen(c.className);
        const char* params[2] = {c.first, c.second};
        int32_t lengths[2] = {(int32_t)strlen(c.first), (int32_t)strlen(c.second)};
        layout::Argv.clear();
        mvVm_setRunHooks(&hooks);
        // The result is not checked: only the arguments kvm_main received matter here.
        mvVmStartMIDP(1, 4096, heap.data(), &app, nullptr, 2, params, lengths);
        // Back to the loader's hooks, so a failed assertion below leaves later tests unaffected.
        mvVm_setRunHooks(&LoaderRunHooks);
        // "kvm", "-classpath", the class path, the two parameters, the class name
        ASSERT_GE(layout::Argv.size(), 5u) << c.name;
        const char* base = (const char*)heap.data();
        EXPECT_STREQ(c.first, layout::Argv[3]) << c.name;
        EXPECT_STREQ(c.second, layout::Argv[4]) << c.name;
        // The pointer difference from the block's start gives the offset the layout rule predicts.
        EXPECT_EQ(c.firstAt, layout::Argv[3] - base) << c.name;
        EXPECT_EQ(c.secondAt, layout::Argv[4] - base) << c.name;
    }
}

// A test run with the start record's own JAR as the test JAR: read whole into the heap
// block through its callback, registered as "/tck.jar" before "/app.jar" on the class
// path, and the run's status 2 however kvm_main ended; and the test runs the start
// refuses.
namespace testrun {
std::vector<std::string> Argv;
std::vector<std::string> Files;  // "name size" of each memory file registered
std::vector<std::string> Schemes;
std::vector<uint8_t> TckJar;  // the bytes of "/tck.jar" as registered
int32_t KvmResult;
// Stands in for kvm_main: records the arguments as strings and returns KvmResult, so each case
// chooses how kvm_main ended.
int32_t kvm(int argc, char** argv) {
    Argv.assign(argv, argv + argc);
    return KvmResult;
}
// Records "name size", copies the bytes registered as "/tck.jar" when they come in memory, then
// hands on to the loader's own registration so the run can still open the file.
int32_t registerFile(const char* name, const uint8_t* data, int32_t (*read)(uint8_t*, int32_t, int32_t), int32_t size) {
    Files.push_back(std::string(name) + " " + std::to_string(size));
    if (strcmp(name, "/tck.jar") == 0 && data != nullptr) TckJar.assign(data, data + size);
    return LoaderRunHooks.registerMemoryFile(name, data, read, size);
}
// Only records "scheme=class"; nothing is registered, and 0 is returned.
int32_t registerScheme(const char* scheme, const char* className) {
    Schemes.push_back(std::string(scheme) + "=" + className);
    return 0;
}
const std::vector<uint8_t>* Jar;
// Counts readNothing calls; the test wants more than 10000 of them in the case that uses it.
int32_t ZeroReads;
int32_t readJar(uint8_t* buffer, int32_t offset, int32_t count) {
    return readFrom(Jar->data(), (int32_t)Jar->size(), buffer, offset, count);
}
int32_t readNothing(uint8_t*, int32_t, int32_t) {
    ZeroReads++;
    return 0;
}
// One byte at offset 0, then -1 for any later offset: a read that fails after a partial success.
int32_t readFailing(uint8_t*, int32_t offset, int32_t) { return offset == 0 ? 1 : -1; }
}  // namespace testrun

// Each case runs with the test hooks, then checks the status, the tracing, whether kvm_main was
// reached and, when it was, its arguments, the memory files and the schemes.
TEST(MidletSuites, TestRunOfTheStartRecordsJar) {
    std::vector<uint8_t> bytes = suiteJar(manifestWith("MIDlet-1: Hello,,suites.Hello\n"));
    testrun::Jar = &bytes;
    LowBlock heap(RUN_HEAP);
    // Allocated with lowCalloc like the other blocks whose addresses the start record keeps, and
    // freed after the last case.
    MvTckParams* params = (MvTckParams*)lowCalloc(1, sizeof(MvTckParams));
    ASSERT_NE(nullptr, params);
    struct Case {
        const char* name;
        const char* className;
        int32_t fetch;
        int32_t (*read)(uint8_t*, int32_t, int32_t);
        int32_t heapSize;
        int32_t kvmResult;
        std::vector<const char*> vmParams;
        int32_t result;
        bool reachesKvm;
        const char* traced = nullptr;  // a line the run traces
    } cases[] = {
        {"a test run", "quelt.midp.tck.TCK", 0, testrun::readJar, RUN_HEAP, 0, {}, 2, true},
        {"a test run whose kvm_main failed", "quelt.cldc.tck.TCK", 0, testrun::readJar, RUN_HEAP, 127, {}, 2, true},
        {"a test run with the server given",
         "quelt.midp.tck.TCK",
         0,
         testrun::readJar,
         RUN_HEAP,
         1,
         {"-tck_host", "127.0.0.1:9", "-Dx"},
         2,
         true},
        {"no harness class", "suites.Hello", 0, testrun::readJar, RUN_HEAP, 0, {}, -1, false},
        {"a server text too long",
         "quelt.midp.tck.TCK",
         0,
         testrun::readJar,
         RUN_HEAP,
         0,
         {"-tck_host", "hhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhh"},
         -9,
         false},
        {"a JAR larger than the heap left",
         "quelt.midp.tck.TCK",
         0,
         testrun::readJar,
         (int32_t)bytes.size(),
         0,
         {},
         -10,
         false},
        {"a JAR read that brings nothing", "quelt.midp.tck.TCK", 0, testrun::readNothing, RUN_HEAP, 0, {}, -1, false},
        {"a JAR read that fails", "quelt.midp.tck.TCK", 0, testrun::readFailing, RUN_HEAP, 0, {}, -1, false},
        // the agent's HTTP client is not there: the fetch fails
        {"a test that cannot be fetched",
         "quelt.midp.tck.TCK",
         1,
         testrun::readJar,
         RUN_HEAP,
         0,
         {},
         0,
         false,
         "The test could not be fetched (-2): the descriptor could not be fetched.\n"},
    };
    VmRunHooks hooks = LoaderRunHooks;
    hooks.kvmMain = testrun::kvm;
    hooks.registerMemoryFile = testrun::registerFile;
    hooks.registerScheme = testrun::registerScheme;
    for (const Case& c : cases) {
        MKT_MIDP_Application app = {};
        app.jarSize = (int32_t)bytes.size();
        app.jarRead = c.read;
        app.className = c.className;
        app.classNameLen = (int32_t)strlen(c.className);
        *params = MvTckParams();
        params->fetch = c.fetch;
        app.tckParams = params;
        testrun::Argv.clear();
        testrun::Files.clear();
        testrun::Schemes.clear();
        testrun::TckJar.clear();
        testrun::KvmResult = c.kvmResult;
        testrun::ZeroReads = 0;
        std::vector<int32_t> lengths;
        // With no parameters lengths stays empty, and a count of 0 goes with its data.
        for (const char* p : c.vmParams) lengths.push_back((int32_t)strlen(p));
        mvVm_setRunHooks(&hooks);
        std::string traced;
        // Every traced character is appended to traced; the capture is taken off right after the
        // call.
        TraceSetCapture([](int ch, void* text) { ((std::string*)text)->push_back((char)ch); }, &traced);
        int32_t result = mvVmStartMIDP(1, c.heapSize, heap.data(), &app, nullptr, (int32_t)c.vmParams.size(),
                                       c.vmParams.data(), lengths.data());
        TraceSetCapture(nullptr, nullptr);
        mvVm_setRunHooks(&LoaderRunHooks);
        EXPECT_EQ(c.result, result) << c.name;
        if (c.traced != nullptr) {
            EXPECT_NE(std::string::npos, traced.find(c.traced)) << c.name << ":\n" << traced;
        }
        // No case, refused or not, leaves the VM running.
        EXPECT_EQ(0, VmState.vmRunning) << c.name;
        EXPECT_EQ(c.reachesKvm, !testrun::Argv.empty()) << c.name;
        if (c.read == testrun::readNothing) {
            // A read of zero bytes is asked again and again before the run gives up with -1.
            EXPECT_GT(testrun::ZeroReads, 10000) << c.name;
        }
        // The argument, file and scheme checks only apply to runs that reached kvm_main.
        if (!c.reachesKvm) continue;
        // Only a prefix is compared: "kvm", "-classpath", the two memory files, any parameter
        // kept, the MIDlet class, then the harness class; Argv may hold more.
        std::vector<std::string> want = {"kvm", "-classpath", "/tck.jar;/app.jar"};
        if (!c.vmParams.empty()) want.push_back("-Dx");  // the server's two arguments taken out
        want.push_back("javax.microedition.midlet.MIDlet");
        want.push_back(c.className);
        ASSERT_LE(want.size(), testrun::Argv.size()) << c.name;
        EXPECT_EQ(want, std::vector<std::string>(testrun::Argv.begin(), testrun::Argv.begin() + (long)want.size()))
            << c.name;
        // "/app.jar" is registered before "/tck.jar", both of the JAR's size, and the registered
        // test JAR has the same bytes as the one read through the callback.
        std::vector<std::string> files = {"/app.jar " + std::to_string(bytes.size()),
                                          "/tck.jar " + std::to_string(bytes.size())};
        EXPECT_EQ(files, testrun::Files) << c.name;
        EXPECT_EQ(bytes, testrun::TckJar) << c.name;
        // the socket scheme only for an agent that fetches its tests
        EXPECT_EQ(std::vector<std::string>(), testrun::Schemes) << c.name;
    }
    lowFree(params);
}

// StringItems wrap their text at the last blank that fits, else inside the word, and
// measure only what each line needs: the lines of a table of texts, then how many
// character widths texts of n, 2n and 4n ideographs take to wrap (the bitmap face
// gives every ideograph 12 pixels; ten go on a line of 120).
std::string wrapperJad(const std::string& extra) {
    // The JAD attributes the wrapper suite needs, followed by the extra lines; empty extra gives
    // just those three.
    return "MIDlet-Name: Suite\nMIDlet-Vendor: Movane\nMIDlet-Version: 1.0\n" + extra;
}

// The bitmap face is started before the run and stopped after it; each output line names a case
// and the number of lines its text wrapped into.
TEST(StringItemWrap, LinesOfATableOfTexts) {
    ASSERT_EQ(0, FontLayerStart(bitmap_font::renderer()));
    std::vector<uint8_t> jar = suiteJar(manifestWith("MIDlet-1: W,,suites.Wrapper\n"));
    Host host;
    RunOutcome r = runSuite(host, jar, wrapperJad(""));
    EXPECT_EQ(0, r.result);
    EXPECT_EQ(
        "fits: 1\n"
        "breaks at the last blank that fits: 2\n"
        "fills the width exactly: 1\n"
        "one pixel short: 2\n"
        "a blank just past the width: 2\n"
        "blanks at a break are dropped: 2\n"
        "leading blanks are kept: 1\n"
        "a word wider than the line is cut: 4\n"
        "line feeds: 3\n"
        "a final line feed: 2\n"
        "a wrapped paragraph, then another: 4\n"
        "ideographs: 4\n"
        "ideographs filling the width: 3\n"
        "ideographs after a word: 4\n"
        "blanks only: 1\n",
        r.output);
    FontLayerStop();
}

// Runs of 2000, 4000 and 8000 ideographs, and the width lookups each one makes; differences
// between runs cancel the lookups every run makes whatever its length.
TEST(StringItemWrap, LongTextsAreMeasuredOnceOver) {
    ASSERT_EQ(0, FontLayerStart(bitmap_font::renderer()));
    std::vector<uint8_t> jar = suiteJar(manifestWith("MIDlet-1: W,,suites.Wrapper\n"));
    const int n = 2000;
    uint64_t lookups[3];
    for (int k = 0; k < 3; k++) {
        // n << k is 2000, 4000, then 8000.
        int chars = n << k;
        Host host;
        uint64_t before = FontWidthLookups();
        RunOutcome r = runSuite(host, jar, wrapperJad("Wrap-Ideographs: " + std::to_string(chars) + "\n"));
        lookups[k] = FontWidthLookups() - before;
        ASSERT_EQ(0, r.result) << chars;
        // At ten ideographs a line, 2000 characters give "200 lines".
        ASSERT_EQ(std::to_string(chars / 10) + " lines\n", r.output) << chars;
    }
    // first covers 2000 more ideographs and must stay within 6000 lookups; a cost growing in step
    // with the length makes second about twice first, one growing with the square of the length
    // about four times, so 5/2 tells them apart.
    uint64_t first = lookups[1] - lookups[0], second = lookups[2] - lookups[1];
    EXPECT_LE(first, 3u * n) << "widths looked up for " << n << " more ideographs";
    EXPECT_LE(second, first * 5 / 2) << "twice the text, twice the measuring: " << first << " then " << second;
    FontLayerStop();
}

// mvVm_chooseClassName writes the chosen class name into the memory block and returns its length;
// the JAD's MIDlet-1 wins over the manifest's, a MIDlet-2 in either one gives the selector, and so
// do no manifest and a JAD line without a colon.
TEST(MidletSuites, ClassNameFromTheDescriptor) {
    struct Case {
        const char* name;
        std::string manifest;
        std::string jad;
        const char* chosen;
    };
    const Case cases[] = {
        {"MIDlet-1 only", manifestWith("MIDlet-1: A, icon, a.Main\n"), "", "a.Main"},
        {"MIDlet-2 in the manifest", manifestWith("MIDlet-1: A,,a.Main\nMIDlet-2: B,,b.Main\n"), "",
         "javax.microedition.midlet.MidletSelector"},
        {"MIDlet-2 in the JAD only", manifestWith("MIDlet-1: A,,a.Main\n"), "MIDlet-2: B,,b.Main\n",
         "javax.microedition.midlet.MidletSelector"},
        {"the JAD's MIDlet-1 wins", manifestWith("MIDlet-1: A,,a.Main\n"), "MIDlet-1: J,,j.Main\n", "j.Main"},
        {"no manifest", "", "", "javax.microedition.midlet.MidletSelector"},
        {"broken JAD", manifestWith("MIDlet-1: A,,a.Main\n"), "no colon\n", "javax.microedition.midlet.MidletSelector"},
    };
    for (const Case& c : cases) {
        // the JAR, the JAD and the memory behind the name (the descriptors' environment)
        // are kept in words: low blocks
        LowBlock jar(suiteJar(c.manifest)), jad(c.jad), memory(128 * 1024);
        MKT_MIDP_Application app = {};
        app.jarSize = jar.size();
        app.jarAddr = jar.data();
        if (!c.jad.empty()) {
            app.jadSize = jad.size();
            app.jadAddr = jad.data();
        }
        char* name = (char*)memory.data();
        int32_t length = mvVm_chooseClassName(&app, name, memory.size() - CLASS_NAME_AREA);
        EXPECT_EQ(c.chosen, std::string(name)) << c.name;
        // The returned length leaves out the terminating zero.
        EXPECT_EQ((int32_t)strlen(c.chosen), length) << c.name;
    }
}

// The push registry: what the host lists of the running suite, and new registrations
// refused as a device without inbound connections refuses them.
struct FakePush {
    // Each entry holds three strings, in the order pushField's which selects them: the connection,
    // the class and the filter.
    std::vector<std::vector<std::string>> entries;
};
FakePush* Push;
int32_t pushCount() { return (int32_t)Push->entries.size(); }
int32_t pushField(int32_t index, int32_t which, char* out, int32_t size) {
    // An index or field out of range gives -1; the text is cut to fit size, with its zero.
    if (index < 0 || index >= (int32_t)Push->entries.size() || which < 0 || which > 2) return -1;
    snprintf(out, (size_t)size, "%s", Push->entries[(size_t)index][(size_t)which].c_str());
    return 0;
}
int32_t pushRemove(int32_t index) {
    // An unknown index gives 0; a removal gives 1 and moves every later entry down by one.
    if (index < 0 || index >= (int32_t)Push->entries.size()) return 0;
    Push->entries.erase(Push->entries.begin() + index);
    return 1;
}

TEST(MidletSuites, PushRegistryListsAndRefuses) {
    std::vector<uint8_t> jar = suiteJar(manifestWith("MIDlet-1: P,,suites.Pusher\n"));
    const std::string refusals =
        "register socket://:5000: ConnectionNotFoundException\n"
        "register socket://:5000: ClassNotFoundException\n"
        "register nothing: IllegalArgumentException\n"
        "register socket://:5000: NullPointerException\n";
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> entries;
        std::string output;
        size_t left;
    };
    const Case cases[] = {
        {"none",
         {},
         "registered 0\navailable 0\nunknown null null\n" + refusals +
             "alarm: ConnectionNotFoundException\nunregister unknown false\n",
         0},
        {"two of the suite",
         {{"datagram://:6000", "suites.Pusher", "*"}, {"sms://:7000", "suites.Pusher", "+81*"}},
         "registered 2\ndatagram://:6000 suites.Pusher *\nsms://:7000 suites.Pusher +81*\navailable 0\n"
         "unknown null null\n" +
             refusals +
             "register datagram://:6000: IOException\nalarm: ConnectionNotFoundException\n"
             "unregister unknown false\nunregister datagram://:6000 true\nregistered 1\n",
         1},
    };
    for (const Case& c : cases) {
        // A copy, so the suite's removals leave the case table as it was.
        FakePush fake{c.entries};
        Push = &fake;
        PushRegistryHooks hooks = {pushCount, pushField, pushRemove};
        push_setRegistryHooks(&hooks);
        Host host;
        RunOutcome r = runSuite(host, jar, "");
        push_setRegistryHooks(nullptr);
        EXPECT_EQ(0, r.result) << c.name;
        EXPECT_EQ(c.output, r.output) << c.name;
        EXPECT_EQ(c.left, fake.entries.size()) << c.name;
    }
}

// ---------------------------------------------------------------------------------
// Host threads

TEST(MidletThreads, StopWhileThreadsSleepAndWait) {
    // 100 ms after the started report a host thread sends a stop for vmId 2, then for 1; the run
    // ends with -11, with no stopped report, and afterwards the VM is out of kvm, "/app.jar" is
    // gone and commands find no run.
    std::vector<uint8_t> jar = suiteJar(manifestWith("MIDlet-1: S,,suites.Sleeper\n"));
    for (int run = 1; run <= 3; run++) {
        Host host;
        std::thread stopper;
        std::atomic<int32_t> stale{0}, stop{1};
        host.onEvent = [&](int32_t code) {
            if (code != MV_HOST_APP_STARTED) return;
            stopper = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                // vmId 2 is not the running id 1, so this is the stale command.
                stale = mvVmStopCommand(2);
                stop = mvVmStopCommand(1);
            });
        };
        RunOutcome r = runSuite(host, jar, "");
        // stopper is only started at the started report, so it may never have been assigned.
        if (stopper.joinable()) stopper.join();
        EXPECT_EQ(-2, stale.load()) << "a command for another vmId is refused";
        EXPECT_EQ(0, stop.load());
        EXPECT_EQ(-11, r.result) << "run " << run;
        EXPECT_EQ("Sleeper started\n", r.output) << "run " << run;
        EXPECT_EQ("1 10 20", host.codes()) << "the stop leaves without a stopped report";
        EXPECT_EQ(-2, mvVmStopCommand(1)) << "no run";
        // vmId 0 gives -1, unlike the -2 of a valid id with no run.
        EXPECT_EQ(-1, mvVmSuspendCommand(0));
        EXPECT_EQ(0, VmState.inKvm) << "cleaned up after the stop";
        int32_t mode = 0, size = 0;
        // A nonzero result means the memory file is not found.
        EXPECT_NE(0, statMemoryFile("/app.jar", &mode, &size)) << "\"/app.jar\" is gone after the stop";
    }
}

TEST(MidletThreads, SuspendAndResumeWhileBusy) {
    std::vector<uint8_t> jar = suiteJar(manifestWith("MIDlet-1: S,,suites.Suspended\n"));
    for (int run = 1; run <= 2; run++) {
        Host host;
        // Each starts at 9, a value no command returns, so a commander that gave up on a timeout
        // leaves a failed check.
        std::atomic<int32_t> results[5] = {{9}, {9}, {9}, {9}, {9}};
        RunOutcome r = runCommanded(host, jar, [&] {
            // the suspension must fall inside the MIDlet's nap, which follows startApp
            if (!host.waitFor(MV_HOST_APP_STARTED)) return;
            results[0] = mvVmResumeCommand(1);  // not suspended yet
            results[1] = mvVmSuspendCommand(1);
            if (!host.waitFor(MV_HOST_VM_SUSPENDED)) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(3000));
            // Both commands with vmId 7 come while the run is suspended and must give -2 without
            // changing anything.
            results[2] = mvVmResumeCommand(7);
            results[3] = mvVmSuspendCommand(7);
            results[4] = mvVmResumeCommand(1);
        });
        EXPECT_EQ(-2, results[0].load()) << "resume before a suspend";
        EXPECT_EQ(0, results[1].load());
        EXPECT_EQ(-2, results[2].load()) << "stale vmId";
        EXPECT_EQ(-2, results[3].load()) << "stale vmId";
        EXPECT_EQ(0, results[4].load());
        EXPECT_EQ(0, r.result);
        EXPECT_EQ("startApp 1\npauseApp\nstartApp 2\nnap over, paused false\n", r.output) << "run " << run;
        EXPECT_EQ("1 10 20 21 2 3 22 23 4(0)", host.codes()) << "run " << run;
        // the nap of 2.5 s began before the suspension of 3 s: what was left of it is
        // still slept after the resume (not timed under the race detector, whose
        // slowdown delays the suspension itself)
        auto afterResume = host.timeOf(MV_HOST_APP_DESTROYED) - host.timeOf(MV_HOST_VM_RESUMED);
        // RUNNING_ON_VALGRIND is nonzero under a Valgrind tool, which takes the timing check out.
        if (!RUNNING_ON_VALGRIND) {
            EXPECT_GT(std::chrono::duration_cast<std::chrono::milliseconds>(afterResume).count(), 1000)
                << "run " << run;
        }
    }
}

TEST(MidletThreads, PauseTwiceThenStopWhileSuspended) {
    std::vector<uint8_t> jar = suiteJar(manifestWith("MIDlet-1: S,,suites.Suspended\n"));
    Host host;
    std::atomic<int32_t> results[5] = {{9}, {9}, {9}, {9}, {9}};
    RunOutcome r = runCommanded(host, jar, [&] {
        if (!host.waitFor(MV_HOST_APP_STARTED)) return;
        results[0] = mvVmPauseCommand(1);
        // Sent before the first pause has been reported, and refused with -2.
        results[1] = mvVmPauseCommand(1);  // the first is still being carried out
        if (!host.waitFor(MV_HOST_APP_PAUSED)) return;
        results[2] = mvVmSuspendCommand(1);
        if (!host.waitFor(MV_HOST_VM_SUSPENDED)) return;
        // The suspension came from the first pause's request, so a pause given now is accepted.
        results[3] = mvVmPauseCommand(1);  // the suspension answered the first pause
        results[4] = mvVmStopCommand(1);
    });
    EXPECT_EQ(0, results[0].load());
    EXPECT_EQ(-2, results[1].load());
    EXPECT_EQ(0, results[2].load());
    EXPECT_EQ(0, results[3].load());
    EXPECT_EQ(0, results[4].load());
    EXPECT_EQ(-11, r.result);
    EXPECT_EQ("startApp 1\npauseApp\n", r.output);
    // The stop ends the run with -11 while suspended, so nothing is reported after the
    // suspension's 2.
    EXPECT_EQ("1 10 20 21 2", host.codes()) << "the stop ends the busy wait; no stopped report";
}

// The host's pause ends in one VM suspension, and its resume starts the MIDlet again,
// wherever a suspend command meets the pause: given right after it, at the MIDlet's
// paused report (before the pause asks for its suspension) or while the VM is suspended
// for the pause (a resume and a second suspension there would report "2 3 2").
TEST(MidletThreads, HostPauseEndsInOneSuspension) {
    enum When { NONE, AFTER_THE_PAUSE, AT_THE_PAUSED_REPORT, WHILE_SUSPENDED };
    struct Case {
        const char* name;
        When suspend;
    };
    const Case cases[] = {
        {"the pause alone", NONE},
        {"a suspend command right after the pause", AFTER_THE_PAUSE},
        {"a suspend command at the paused report", AT_THE_PAUSED_REPORT},
        {"a suspend command while suspended for the pause", WHILE_SUSPENDED},
    };
    std::vector<uint8_t> jar = suiteJar(manifestWith("MIDlet-1: S,,suites.Suspended\n"));
    for (const Case& c : cases) {
        Host host;
        // suspend starts at 0 when no suspend command is sent, so the check below holds; otherwise
        // at 9 until a command gives its result.
        std::atomic<int32_t> pause{9}, suspend{c.suspend == NONE ? 0 : 9}, resume{9};
        // on the VM thread, inside the report: the exact moment, not a race
        auto atReport = [&](int32_t code) {
            bool now = (c.suspend == AT_THE_PAUSED_REPORT && code == MV_HOST_APP_PAUSED) ||
                       (c.suspend == WHILE_SUSPENDED && code == MV_HOST_VM_SUSPENDED);
            // suspend == 9 lets the command go only once, even if the report comes again.
            if (now && suspend == 9) suspend = mvVmSuspendCommand(1);
        };
        RunOutcome r = runCommanded(
            host, jar,
            [&] {
                pause = mvVmPauseCommand(1);
                if (c.suspend == AFTER_THE_PAUSE) suspend = mvVmSuspendCommand(1);
                if (!host.waitFor(MV_HOST_VM_SUSPENDED)) return;
                // The run stays suspended for 300 ms before the resume, time for a second
                // suspension to show.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                resume = mvVmResumeCommand(1);
            },
            atReport);
        EXPECT_EQ(0, pause.load()) << c.name;
        EXPECT_EQ(0, suspend.load()) << c.name;
        EXPECT_EQ(0, resume.load()) << c.name << ": the pause left the run suspended";
        EXPECT_EQ(0, r.result) << c.name;
        EXPECT_EQ("startApp 1\npauseApp\nstartApp 2\nnap over, paused false\n", r.output) << c.name;
        // One expected string for every case: a single "2 3" pair, not the "2 3 2" a second
        // suspension gives.
        EXPECT_EQ("1 10 20 21 2 3 22 23 4(0)", host.codes()) << c.name;
    }
}

std::string commandsSeen;
// Appends "kind,command,n:first word;" for each call, so the test sees the calls in order.
void recordCommand(int32_t kind, int32_t command, int32_t n, int32_t* words) {
    commandsSeen += std::to_string(kind) + "," + std::to_string(command) + "," + std::to_string(n) + ":" +
                    std::to_string(words[0]) + ";";
}

// Four events go to UI queues 8, 6, 0 and 2 in turn, each only after the one before has been
// taken; the output gives each event's words in order, and only one command reaches the callback.
TEST(MidletThreads, UiThreadWaitsOnItsGroups) {
    std::vector<uint8_t> jar = suiteJar(manifestWith("MIDlet-1: U,,suites.UiWaiter\n"));
    Host host;
    std::thread poster;
    commandsSeen.clear();
    host.onEvent = [&](int32_t code) {
        if (code != MV_HOST_APP_STARTED) return;
        // Registered on the VM thread at the started report, before the poster thread exists.
        mvK6Event_setCommandCallback(2, 1, recordCommand);
        poster = std::thread([] {
            // one event into each group in turn, each taken before the next arrives
            const struct {
                int32_t queue;
                std::vector<int32_t> words;
            } posts[] = {{8, {5}}, {6, {7, 2, 3, 4}}, {0, {0, 9, 99}}, {2, {1, 2, 7, 8}}};
            for (const auto& p : posts) {
                // the thread has taken the one before: it waits on all four groups again
                while (mvK6Event_pendingTotal() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                mvK6Event_post(p.words.data(), (int32_t)p.words.size(), mvK6Event_getUiQueueId(p.queue));
            }
        });
    };
    RunOutcome r = runSuite(host, jar, "");
    poster.join();
    EXPECT_EQ(0, r.result);
    EXPECT_EQ("event 5\nevent 7 2 3 4\nevent 0 9 99\nevent 1 2 7 8\n", r.output);
    EXPECT_EQ("1,2,2:7;", commandsSeen) << "only the request with a registered command reaches the callback";
}

// The four posters start at the started report and are joined after the run; the suite must count
// all 100000 events, which is STRESS_EVENTS, with no faults.
TEST(MidletThreads, HundredThousandEventsFromFourHostThreads) {
    std::vector<uint8_t> jar = suiteJar(manifestWith("MIDlet-1: S,,suites.Stress\n"));
    Host host;
    std::vector<std::thread> posters;
    host.onEvent = [&](int32_t code) {
        if (code == MV_HOST_APP_STARTED) startStressPosters(&posters);
    };
    RunOutcome r = runSuite(host, jar, "");
    for (std::thread& t : posters) t.join();
    EXPECT_EQ(0, r.result);
    EXPECT_EQ("events 100000 faults 0\n", r.output);
    EXPECT_EQ("1 10 20 23 4(0)", host.codes());
}

}  // namespace
