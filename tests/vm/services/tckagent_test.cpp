// The compatibility-test agent: which classes start it and where it finds its server;
// the values it takes from a fetched descriptor; and its HTTP exchange against a client
// of the test's own that answers from a script, each answer bounded by its buffer.
#include "vm/services/tckagent.h"

#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/events.h"
#include "support/hookscope.h"
#include "vm/services/events.h"
#include "vm/services/hooks.h"
#include "vm/services/vmstart.h"

namespace {

// The agent's buffers and record lie in the low window, as the run's do.
char Jad[512];
// Sized at 256 bytes: an answer of the 37-byte header that response() builds without a length plus
// a 219-byte body totals exactly 256, which the case "a JAR just filling its buffer, no length"
// expects to succeed, while a 300-byte body fails.
uint8_t Jar[256];
char JarUrl[64];
// Sized at 16 bytes: "pkg.T" fits, while "pkg.AVeryLongClassName" (22 bytes) does not and ends as
// TCK_NO_MAIN_CLASS.
char MainClass[16];
// Rebuilt by every appWith call, so each start record points at a fresh copy of the buffer sizes.
MvTckParams Params;
// Shared by every test; each test either clears it, fills it with a pattern, or has
// mvTck_agentInit set it up before use.
MvTckAgent Agent;
// Passed to mvTck_agentInit as its size and base.
uint8_t Memory[64 * 1024];

// Points every buffer field at the globals above, with each size taken from sizeof so the tests'
// byte counts match the agent's limits.
MvTckParams params() {
    MvTckParams p = {};
    p.fetch = 1;
    p.jad = Jad;
    p.jadSize = sizeof Jad;
    p.jar = Jar;
    p.jarSize = sizeof Jar;
    p.jarUrl = JarUrl;
    p.jarUrlSize = sizeof JarUrl;
    p.mainClass = MainClass;
    p.mainClassSize = sizeof MainClass;
    return p;
}

char JadText[1024];  // the start record's descriptor
// Copies the descriptor into JadText, clamped to its size, and leaves jadAddr and jadSize zero for
// an empty text, as the fixture's SetUp uses.
MKT_MIDP_Application appWith(const std::string& jad) {
    // A too-long text is reported here, but the copy below still runs, truncated by the min.
    EXPECT_LT(jad.size(), sizeof JadText);
    memcpy(JadText, jad.data(), std::min(jad.size(), sizeof JadText));
    MKT_MIDP_Application app = {};
    if (!jad.empty()) {
        app.jadAddr = (const uint8_t*)JadText;
        app.jadSize = (int32_t)std::min(jad.size(), sizeof JadText);
    }
    Params = params();
    app.tckParams = &Params;
    return app;
}

// Has no server line, so the server defaults apply unless a test appends one.
const char MinimalJad[] =
    "MIDlet-Name: Harness\nMIDlet-Vendor: Movane\nMIDlet-Version: 1.0\nMIDlet-Jar-URL: h.jar\n"
    "MIDlet-Jar-Size: 100\nMIDlet-1: Harness, , quelt.midp.tck.TCK\n";

// Each reason keeps the number callers and traces have always seen, and says why.
TEST(TckAgent, EachErrorHasItsNumberAndItsText) {
    // Pairs each named error constant with its fixed number and text; the last four rows show that
    // any other value, such as 0, 200, -9 or INT32_MIN, yields an empty text.
    struct Case {
        int32_t error, number;
        const char* text;
    } cases[] = {
        {TCK_BAD_SERVER, -1, "the server text is unusable"},
        {TCK_JAD_FAILED, -2, "the descriptor could not be fetched"},
        {TCK_JAD_NOT_OK, -3, "the descriptor's status was not 200"},
        {TCK_NO_JAR_URL, -4, "the descriptor names no JAR URL that fits its buffer"},
        {TCK_JAR_FAILED, -5, "the JAR could not be fetched"},
        {TCK_NO_MAIN_CLASS, -6, "the descriptor names no class that fits its buffer"},
        {TCK_STOPPED_BUSY, -7, "stopped while the server was busy"},
        {TCK_STOPPED, -8, "stopped during a fetch"},
        {0, 0, ""},
        {200, 200, ""},
        {-9, -9, ""},
        {INT32_MIN, INT32_MIN, ""},
    };
    // Checks both that the constant equals its number and that mvTck_errorText gives its text.
    for (const Case& c : cases) {
        EXPECT_EQ(c.number, c.error) << c.text;
        EXPECT_STREQ(c.text, mvTck_errorText(c.error)) << c.number;
    }
}

// Only the three exact class names start the agent, with the midp one of MIDP kind and the other
// two of CLDC kind; a name with a suffix added, or one cut short, does not start it.
TEST(TckAgent, StartsForHarnessClassesOnly) {
    struct Case {
        const char* name;
        int32_t result, kind;
        const char* request;
    } cases[] = {
        {"quelt.midp.tck.TCK", 1, TCK_KIND_MIDP, "getNextApp.jad"},
        {"quelt.cldc.tck.TCK", 1, TCK_KIND_CLDC, "getNextApp"},
        {"quelt.doja.tck.TCK", 1, TCK_KIND_CLDC, "getNextApp"},
        {"quelt.midp.tck.TCKX", 0, 0, nullptr},
        {"quelt.midp.tck", 0, 0, nullptr},
        {"Hello", 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        MKT_MIDP_Application app = appWith(MinimalJad);
        // The non-zero pattern makes sure any field checked below was set by the init and did not
        // pass just by being zero.
        memset(&Agent, 0x5A, sizeof Agent);
        // No arguments are passed, so there is no -tck_host to scan.
        int32_t argc = 0;
        EXPECT_EQ(c.result, mvTck_agentInit(&Agent, &app, &argc, nullptr, sizeof Memory, Memory, c.name)) << c.name;
        // The name check, given the name and its length, must agree with the init's result.
        EXPECT_EQ(c.result == 1, mvTck_isHarnessClass(c.name, (int32_t)strlen(c.name))) << c.name;
        if (c.result != 1) continue;
        EXPECT_EQ(1, Agent.active);
        EXPECT_EQ(c.kind, Agent.kind) << c.name;
        EXPECT_STREQ(c.request, mvTck_getRequestName(&Agent, 0)) << c.name;
        // After init the agent uses the start record's buffers; the descriptor length stays zero
        // until a fetch.
        EXPECT_EQ(Jad, Agent.jad.get());
        EXPECT_EQ(0, Agent.jadLength);
        EXPECT_EQ(Jar, Agent.jar.get());
        EXPECT_EQ((int32_t)sizeof Jar, Agent.jarSize);
    }
    // the key slots by kind; another index yields nothing
    MKT_MIDP_Application app = appWith(MinimalJad);
    int32_t argc = 0;
    ASSERT_EQ(1, mvTck_agentInit(&Agent, &app, &argc, nullptr, sizeof Memory, Memory, "quelt.cldc.tck.TCK"));
    EXPECT_STREQ("Main-Class", mvTck_getKey(&Agent, TCK_KEY_MAIN_CLASS));
    EXPECT_STREQ("JAR-File-URL", mvTck_getKey(&Agent, TCK_KEY_JAR_URL));
    // Index 6 is the last valid key slot; 7 and -1 below fall outside the table.
    EXPECT_STREQ("UseTelephone", mvTck_getKey(&Agent, 6));
    EXPECT_EQ(nullptr, mvTck_getKey(&Agent, 7));
    EXPECT_EQ(nullptr, mvTck_getKey(&Agent, -1));
    EXPECT_EQ(nullptr, mvTck_getRequestName(&Agent, 1));
}

// Receives the last reason passed to the start-failure hook; cleared before each case.
std::string NotedReason;
void noteReason(const char* reason) { NotedReason = reason; }

// The server: the descriptor's "microMovane-TckServer" when usable, else the loopback
// host; "-tck_host" over both, taken out of the arguments. A refusal notes why the run
// cannot start.
TEST(TckAgent, FindsItsServer) {
    // 7 + 56 + 1 = 64 bytes: a descriptor value this long is ignored and the loopback default is
    // used. Host40's host:port is 40 + 2 = 42 bytes, refused as too long.
    static const std::string Long64 = "http://" + std::string(56, 'h') + "/";
    static const std::string Host40 = "http://" + std::string(40, 'h') + ":1/";
    struct Case {
        const char* what;
        const char* jadServer;  // null: no such line
        std::vector<std::string> args;
        int32_t result;
        const char* server;
        std::vector<std::string> argsAfter;
        const char* why;  // a refusal's reason holds it
    } cases[] = {
        {"the descriptor's server", "http://10.1.2.3:9000/", {}, 1, "10.1.2.3:9000", {}, nullptr},
        {"an https server", "https://tests.example:443/", {}, 1, "tests.example:443", {}, nullptr},
        {"a server without a port", "http://tests.example/", {}, 1, "tests.example:8088", {}, nullptr},
        {"a server without a path", "http://tests.example:1", {}, 1, "localhost:8088", {}, nullptr},
        {"a server ending in //", "http://tests.example:1//", {}, 1, "localhost:8088", {}, nullptr},
        {"another scheme", "ftp://tests.example:1/", {}, 1, "localhost:8088", {}, nullptr},
        {"no server in the descriptor", nullptr, {}, 1, "localhost:8088", {}, nullptr},
        {"a value of 64 bytes", Long64.c_str(), {}, 1, "localhost:8088", {}, nullptr},
        {"-tck_host over the descriptor",
         "http://10.1.2.3:9000/",
         {"-heapsize", "100000", "-tck_host", "127.0.0.1:7000", "-Dx=1"},
         1,
         "127.0.0.1:7000",
         {"-heapsize", "100000", "-Dx=1"},
         nullptr},
        {"-tck_host of a host alone", nullptr, {"-tck_host", "tests.example"}, 1, "tests.example:8088", {}, nullptr},
        {"-tck_host of a URL", nullptr, {"-tck_host", "http://h:1/x/y"}, 1, "h:1", {}, nullptr},
        {"-tck_host as the last argument",
         "http://10.1.2.3:9000/",
         {"-x", "-tck_host"},
         1,
         "10.1.2.3:9000",
         {"-x", "-tck_host"},
         nullptr},
        {"a host of 64 bytes",
         nullptr,
         {"-tck_host", std::string(64, 'h')},
         TCK_BAD_SERVER,
         nullptr,
         {},
         ":8088\", 69 bytes; fewer than 32 are allowed"},
        {"a host too long for its port",
         nullptr,
         {"-tck_host", std::string(60, 'h')},
         TCK_BAD_SERVER,
         nullptr,
         {},
         ", 65 bytes; fewer than 32"},
        // the download's limit holds from the start: host:port shorter than 32 bytes
        {"a host:port of 31 bytes", nullptr, {"-tck_host", std::string(26, 'h') + ":7000"}, 1, nullptr, {}, nullptr},
        {"a host:port of 32 bytes",
         nullptr,
         {"-tck_host", std::string(27, 'h') + ":7000"},
         TCK_BAD_SERVER,
         nullptr,
         {},
         ":7000\", 32 bytes; fewer than 32"},
        {"a host of 27 bytes and the port added",
         nullptr,
         {"-tck_host", std::string(27, 'h')},
         TCK_BAD_SERVER,
         nullptr,
         {},
         ":8088\", 32 bytes; fewer than 32"},
        {"a port of 8 digits",
         nullptr,
         {"-tck_host", "h:12345678"},
         TCK_BAD_SERVER,
         nullptr,
         {},
         "the test server h:12345678 names a port of 8 characters; at most 7 are allowed"},
        {"the descriptor's server of 40 bytes",
         Host40.c_str(),
         {},
         TCK_BAD_SERVER,
         nullptr,
         {},
         "hhh:1\", 42 bytes; fewer than 32"},
    };
    // Installs noteReason as the start-failure hook, so each refusal's text lands in NotedReason.
    HookScope<void (*)(const char*)> noted(ServiceHooks.noteStartFailure, noteReason);
    for (const Case& c : cases) {
        std::string jad = MinimalJad;
        // The server line is appended only when the case names one; a null leaves MinimalJad as it
        // is.
        if (c.jadServer != nullptr) jad += std::string("microMovane-TckServer: ") + c.jadServer + "\n";
        MKT_MIDP_Application app = appWith(jad);
        // Static because the P32 slots keep their addresses. Eight slots of 80 bytes are enough:
        // the longest case has five arguments and its longest text is 64 bytes.
        static char argText[8][80];
        static P32<char> args[8];
        int32_t argc = (int32_t)c.args.size();
        for (int32_t i = 0; i < argc; i++) {
            snprintf(argText[i], sizeof argText[i], "%s", c.args[i].c_str());
            args[i] = argText[i];
        }
        // Cleared so that a server or length left by the previous case cannot match.
        memset(&Agent, 0, sizeof Agent);
        NotedReason.clear();
        int32_t result = mvTck_agentInit(&Agent, &app, &argc, args, sizeof Memory, Memory, "quelt.midp.tck.TCK");
        EXPECT_EQ(c.result, result) << c.what;
        // find("") always returns 0, so this check matters only when a reason is expected; the
        // next line requires no reason at all when none is expected.
        EXPECT_NE(std::string::npos, NotedReason.find(c.why != nullptr ? c.why : "")) << c.what << ": " << NotedReason;
        EXPECT_EQ(c.why == nullptr, NotedReason.empty()) << c.what << ": " << NotedReason;
        if (result != 1) continue;
        // A case without an expected server wants the last argument as given, as in the 31-byte
        // host:port "hhh...:7000".
        std::string server = c.server != nullptr ? c.server : c.args.empty() ? "" : c.args.back();
        EXPECT_EQ(server, Agent.server.get()) << c.what;
        EXPECT_EQ((int32_t)server.size(), Agent.serverLength) << c.what;
        std::vector<std::string> after;
        // argc comes back reduced: "-tck_host" and its value are removed, the others stay in
        // order; a trailing flag with no value is left in place.
        for (int32_t i = 0; i < argc; i++) after.push_back(args[i].get());
        EXPECT_EQ(c.argsAfter, after) << c.what;
    }
}

// Sets up the agent as if a descriptor had been fetched: the keys for the kind are set, the text
// is copied into Jad without a terminator, and jadLength is the text's size.
void useDescriptor(int32_t kind, const std::string& text) {
    memset(&Agent, 0, sizeof Agent);
    Agent.kind = kind;
    mvTck_setKeys(&Agent);
    memcpy(Jad, text.data(), text.size());
    Agent.jad = Jad;
    Agent.jadLength = (int32_t)text.size();
    Agent.jadSize = sizeof Jad;
}

// The size includes the terminator: the 22-byte class is refused with 22 and taken with 23. For
// MIDlet-1 the class is the part after the second comma; spaces after a colon are skipped.
TEST(TckAgent, TakesValuesWithinTheReceivedBytes) {
    struct Case {
        const char* what;
        int32_t kind, key;
        std::string text;
        int32_t size;
        const char* value;  // null: refused
    } cases[] = {
        {"the class of MIDlet-1", TCK_KIND_MIDP, TCK_KEY_MAIN_CLASS, "MIDlet-1: Name, icon, pkg.Test\r\nX: y\n", 16,
         "pkg.Test"},
        {"the JAR URL", TCK_KIND_MIDP, TCK_KEY_JAR_URL, "MIDlet-Jar-URL:   http://h:1/a.jar\nMIDlet-1: a, , b\n", 64,
         "http://h:1/a.jar"},
        {"a CLDC main class", TCK_KIND_CLDC, TCK_KEY_MAIN_CLASS, "Main-Class: pkg.Main\n", 16, "pkg.Main"},
        {"a value longer than its buffer", TCK_KIND_MIDP, TCK_KEY_MAIN_CLASS, "MIDlet-1: n, , pkg.AVeryLongClassName\n",
         22, nullptr},
        {"a value that just fits", TCK_KIND_MIDP, TCK_KEY_MAIN_CLASS, "MIDlet-1: n, , pkg.AVeryLongClassName\n", 23,
         "pkg.AVeryLongClassName"},
        {"a value at the end without a line end", TCK_KIND_MIDP, TCK_KEY_JAR_URL, "MIDlet-Jar-URL: x.jar", 64, "x.jar"},
        {"no such key", TCK_KIND_MIDP, TCK_KEY_JAR_URL, "MIDlet-1: a, , b\n", 64, nullptr},
        {"a line end before the colon", TCK_KIND_MIDP, TCK_KEY_JAR_URL, "MIDlet-Jar-URL\n: x.jar\n", 64, nullptr},
        {"MIDlet-1 with one comma", TCK_KIND_MIDP, TCK_KEY_MAIN_CLASS, "MIDlet-1: Name, pkg.Test\nX: a, b\n", 16,
         nullptr},
        {"a key whose colon lies past the received bytes", TCK_KIND_MIDP, TCK_KEY_JAR_URL, "MIDlet-Jar-URL", 64,
         nullptr},
    };
    for (const Case& c : cases) {
        useDescriptor(c.kind, c.text);
        // bytes after the received ones must not be read
        memset(Jad + c.text.size(), ':', sizeof Jad - c.text.size());
        char out[80];
        // The '#' fill shows whether a byte at or past the given size was written; the largest
        // size, 64, stays inside out's 80 bytes.
        memset(out, '#', sizeof out);
        // Returns the value's length, or -1 when the value is refused.
        int32_t n = mvTck_takeValue(&Agent, c.key, out, c.size);
        if (c.value == nullptr) {
            EXPECT_EQ(-1, n) << c.what;
            continue;
        }
        EXPECT_EQ((int32_t)strlen(c.value), n) << c.what;
        EXPECT_STREQ(c.value, out) << c.what;
        EXPECT_EQ('#', out[c.size]) << c.what << ": written past the buffer";
    }
}

// ---------------------------------------------------------------------------------
// The exchange against a scripted client: each call completes at once with its event.

struct Script {
    std::vector<std::string> responses;  // one per open, handed out in reads
    std::vector<int32_t> readSizes;      // at most this many bytes per read (0: all)
    // Index of the response the next open hands out; current is that response and at is the read
    // offset into it.
    size_t next = 0;
    std::string current;
    size_t at = 0;
    // Counted separately, so the tests can require every successful open to be matched by a close.
    int32_t opens = 0, closes = 0;
    std::vector<std::string> urls;
    // Counts reads across the whole script and indexes readSizes, so the limits apply in order
    // over all connections.
    size_t reads = 0;
    // The open returns a handle but reports its completion with 0 instead of 1; the exchange case
    // expects this to end as TCK_JAD_FAILED.
    bool failOpenEvent = false;
    int32_t stopAfterOpens = 0;  // the stop is asked once this many opens were made (0: never)
    int32_t stallOpen = 0;       // the reads of this open (from 1) get no event: never answered
    // Counted so a stall test can require exactly one abort.
    int32_t aborts = 0;
};
// Global because the client functions have no context argument; each case resets it with S =
// Script().
Script S;

// A stop from another thread: asked under the lock that counts the opens.
std::mutex StopLock;
// never destroyed: a process whose filter runs no stop case would otherwise destroy a
// condition variable the race detector never saw set up, and report it
std::condition_variable& Opened = *new std::condition_variable;
// Set by a stopper thread and read on the agent's thread through scriptStopAsked.
std::atomic<int32_t> StopAsked{0};
bool Stalled = false, Aborted = false;  // under StopLock, told through Opened

// Reports a stop either when another thread asked for one or once the number of opens reaches
// stopAfterOpens.
int32_t scriptStopAsked() { return StopAsked.load() || (S.stopAfterOpens > 0 && S.opens >= S.stopAfterOpens); }

// Records the URL, counts the open under StopLock and wakes any waiting stopper, then reports
// completion at once and returns handle 3, which the other calls check.
int32_t scriptOpen(const char* url, int32_t length, int32_t method, int32_t notifyId) {
    EXPECT_EQ(1, method);
    EXPECT_EQ(0, notifyId);
    S.urls.push_back(std::string(url, (size_t)length));
    {
        std::lock_guard<std::mutex> hold(StopLock);
        S.opens++;
        Opened.notify_all();
    }
    // With no response left, the open fails with -1 and posts no event; that open gets no close,
    // which the close count in the exchange test allows for.
    if (S.next >= S.responses.size()) return -1;
    S.current = S.responses[S.next++];
    S.at = 0;
    AmNotifyHttpEvent(0, S.failOpenEvent ? 0 : 1, 0);
    return 3;
}
// Completes at once with event 6.
int32_t scriptFinish(int32_t id) {
    EXPECT_EQ(3, id);
    AmNotifyHttpEvent(0, 6, 0);
    return 0;
}
// Hands out at most the smaller of size and this read's limit, reporting the byte count with event
// 7; at the end of a response this count is 0.
int32_t scriptRead(int32_t id, void* buffer, int32_t size) {
    EXPECT_EQ(3, id);
    // The stalled open's reads post no event: they set Stalled and wake the stopper, so the
    // agent's wait ends only through an abort or a late event.
    if (S.stallOpen == S.opens) {
        std::lock_guard<std::mutex> hold(StopLock);
        Stalled = true;
        Opened.notify_all();
        return 0;
    }
    // A limit of 0, or a read beyond the list, gives the full size; 400 ones hand out one byte per
    // read.
    int32_t limit = S.reads < S.readSizes.size() && S.readSizes[S.reads] > 0 ? S.readSizes[S.reads] : size;
    S.reads++;
    size_t n = S.current.size() - S.at;
    if ((int32_t)n > size) n = (size_t)size;
    if ((int32_t)n > limit) n = (size_t)limit;
    memcpy(buffer, S.current.data() + S.at, n);
    S.at += n;
    AmNotifyHttpEvent(0, 7, (int32_t)n);
    return 0;
}
// Ends the stalled wait as the client does, with an error event.
int32_t scriptAbort(int32_t id) {
    EXPECT_EQ(3, id);
    S.aborts++;
    std::lock_guard<std::mutex> hold(StopLock);
    Aborted = true;
    AmNotifyHttpEvent(0, 0, 10000);
    Opened.notify_all();
    return 0;
}
// Counts the close and completes at once with event 8.
int32_t scriptClose(int32_t id) {
    EXPECT_EQ(3, id);
    S.closes++;
    AmNotifyHttpEvent(0, 8, 0);
    return 0;
}

// Without a length the header is 37 bytes: a 14-byte status line, a 17-byte Connection line, three
// 2-byte line ends, and the final blank line.
std::string response(int status, const std::string& body, bool withLength = true) {
    std::string head = "HTTP/1.1 " + std::to_string(status) + " X\r\nConnection: close\r\n";
    if (withLength) head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return head + "\r\n" + body;
}

class TckAgentExchange : public ::testing::Test {
protected:
    void SetUp() override {
        S = Script();
        StopAsked = 0;
        SysTimerInit();
        TckAgentHttp = {scriptOpen, scriptFinish, scriptRead, scriptClose, scriptStopAsked, scriptAbort};
        // An empty descriptor leaves only -tck_host to name the server.
        MKT_MIDP_Application app = appWith("");
        int32_t argc = 2;
        // Static so the texts outlive SetUp, since the args slots keep their addresses.
        static char flag[] = "-tck_host", host[] = "127.0.0.1:7000";
        static P32<char> args[2];
        args[0] = flag;
        args[1] = host;
        ASSERT_EQ(1, mvTck_agentInit(&Agent, &app, &argc, args, sizeof Memory, Memory, "quelt.midp.tck.TCK"));
    }
    void TearDown() override {
        TckAgentHttp = DefaultTckAgentHttp;
        SysTimerTerm();
    }
};

// Names a JAR URL that fits JarUrl and a class that fits MainClass.
const char TestJad[] = "MIDlet-Name: T\nMIDlet-Jar-URL: http://127.0.0.1:7000/jars/0.jar\nMIDlet-1: T, , pkg.T\n";

// Each case scripts one answer per open. For example, "busy twice first" takes four opens: two 503
// answers, then the descriptor and the JAR. "the JAR refused" has no second response, so the JAR's
// open fails.
TEST_F(TckAgentExchange, FetchesTheDescriptorAndTheJar) {
    struct Case {
        const char* what;
        std::vector<std::string> responses;
        std::vector<int32_t> readSizes;
        int32_t jadOnly;
        int32_t result;
        int32_t opens;
        bool failOpenEvent = false;
    } cases[] = {
        {"descriptor and JAR", {response(200, TestJad), response(200, "PK-the-jar")}, {}, 0, 200, 2},
        {"the descriptor alone", {response(200, TestJad)}, {}, 1, 200, 1},
        {"busy twice first",
         {response(503, "busy"), response(503, "busy"), response(200, TestJad), response(200, "PK-the-jar")},
         {},
         0,
         200,
         4},
        {"one byte a read",
         {response(200, TestJad), response(200, "PK-the-jar")},
         std::vector<int32_t>(400, 1),
         0,
         200,
         2},
        {"a JAR without a length", {response(200, TestJad), response(200, "PK-the-jar", false)}, {}, 0, 200, 2},
        {"a descriptor not found", {response(404, "no")}, {}, 0, TCK_JAD_NOT_OK, 1},
        {"a descriptor without a JAR URL", {response(200, "MIDlet-1: T, , pkg.T\n")}, {}, 0, TCK_NO_JAR_URL, 1},
        {"a descriptor without a class", {response(200, "MIDlet-Jar-URL: x.jar\n")}, {}, 0, TCK_NO_MAIN_CLASS, 1},
        {"a class longer than its buffer",
         {response(200, "MIDlet-Jar-URL: x\nMIDlet-1: T, , pkg.AVeryLongClassName\n"), response(200, "PK-the-jar")},
         {},
         0,
         TCK_NO_MAIN_CLASS,
         1},
        {"a JAR URL longer than its buffer",
         {response(200, "MIDlet-Jar-URL: http://h:1/" + std::string(60, 'u') + ".jar\nMIDlet-1: T, , pkg.T\n"),
          response(200, "PK-the-jar")},
         {},
         0,
         TCK_NO_JAR_URL,
         1},
        {"an open that fails by its event", {response(200, TestJad)}, {}, 0, TCK_JAD_FAILED, 1, true},
        {"a descriptor shorter than its length", {response(200, TestJad).substr(0, 80)}, {}, 0, TCK_JAD_FAILED, 1},
        {"a descriptor larger than its buffer", {response(200, std::string(600, 'j'))}, {}, 0, TCK_JAD_FAILED, 1},
        {"a descriptor larger than its buffer, no length",
         {response(200, std::string(600, 'j'), false)},
         {},
         0,
         TCK_JAD_FAILED,
         1},
        {"a JAR larger than its buffer",
         {response(200, TestJad), response(200, std::string(300, 'J'))},
         {},
         0,
         TCK_JAR_FAILED,
         2},
        {"a JAR just filling its buffer, no length",
         {response(200, TestJad), response(200, std::string(256 - 37, 'J'), false)},
         {},
         0,
         200,
         2},
        {"an answer without a header end", {"HTTP/1.1 200 OK\r\nX: y\r\n"}, {}, 0, TCK_JAD_FAILED, 1},
        {"the JAR refused", {response(200, TestJad)}, {}, 0, TCK_JAR_FAILED, 2},
    };
    for (const Case& c : cases) {
        S = Script();
        S.responses = c.responses;
        S.readSizes = c.readSizes;
        S.failOpenEvent = c.failOpenEvent;
        // Cleared so the body check below cannot pass on a JAR left by an earlier case.
        memset(Jar, 0, sizeof Jar);
        EXPECT_EQ(c.result, mvTck_download(&Agent, c.jadOnly)) << c.what;
        EXPECT_EQ(c.opens, S.opens) << c.what;
        // every connection opened is closed, a failed one too
        EXPECT_EQ(S.opens - (S.next < (size_t)S.opens ? 1 : 0), S.closes) << c.what;
        ASSERT_FALSE(S.urls.empty()) << c.what;
        // The first request is always the descriptor, built from the -tck_host server.
        EXPECT_EQ("http://127.0.0.1:7000/test/getNextApp.jad", S.urls[0]) << c.what;
        if (c.result != 200) continue;
        if (c.jadOnly) continue;
        // The JAR is fetched from the URL taken out of the descriptor into JarUrl.
        EXPECT_EQ(S.urls.back(), std::string(JarUrl)) << c.what;
        std::string body = c.responses.back().substr(c.responses.back().find("\r\n\r\n") + 4);
        // jarLength counts only the body, the part after the blank line.
        EXPECT_EQ((int32_t)body.size(), Agent.jarLength) << c.what;
        EXPECT_EQ(body, std::string((const char*)Jar, (size_t)Agent.jarLength)) << c.what;
    }
    // the fetched descriptor's values
    S = Script();
    // Run again with a plain answer to check the values kept from the descriptor.
    S.responses = {response(200, TestJad), response(200, "PK")};
    ASSERT_EQ(200, mvTck_download(&Agent, 0));
    EXPECT_STREQ("http://127.0.0.1:7000/jars/0.jar", JarUrl);
    EXPECT_STREQ("pkg.T", MainClass);
    EXPECT_EQ((int32_t)strlen(TestJad), Agent.jadLength);
    EXPECT_EQ(0, memcmp(TestJad, Jad, strlen(TestJad)));
}

// A busy server is asked again after waits that double up to a cap; a stop ends the
// waiting, whether it came before the wait or from another thread during it.
TEST_F(TckAgentExchange, BusyServerIsAskedAgainLaterUntilAStop) {
    // Each busy answer doubles the wait from 250 ms up to a 4000 ms cap; the value 1000 shows that
    // a large count stays at the cap.
    const int32_t delays[] = {250, 500, 1000, 2000, 4000, 4000, 4000};
    for (int32_t n = 1; n <= 7; n++) EXPECT_EQ(delays[n - 1], mvTck_retryDelay(n)) << "after busy answer " << n;
    EXPECT_EQ(4000, mvTck_retryDelay(1000)) << "after busy answer 1000";
    struct Case {
        const char* what;
        int32_t stopAfterOpens;  // 0: the stop comes from another thread after the first
    } cases[] = {
        {"a stop after the first busy answer", 1},
        {"a stop after the third busy answer", 3},
        {"a stop from another thread during the first wait", 0},
    };
    for (const Case& c : cases) {
        S = Script();
        StopAsked = 0;
        // Eight busy answers are more than any case uses before its stop.
        S.responses = std::vector<std::string>(8, response(503, "busy"));
        S.stopAfterOpens = c.stopAfterOpens;
        int32_t opensAtStop = c.stopAfterOpens;
        std::thread stopper;
        // For the threaded case, the thread waits until the first open, notes the open count, asks
        // for the stop and wakes the agent's wait with MkEventSignal.
        if (c.stopAfterOpens == 0) {
            stopper = std::thread([&opensAtStop] {
                std::unique_lock<std::mutex> hold(StopLock);
                // S.opens is read under StopLock, the lock scriptOpen counts under; the 30-second
                // bound keeps a stuck agent from hanging the test.
                Opened.wait_for(hold, std::chrono::seconds(30), [] { return S.opens >= 1; });
                opensAtStop = S.opens;
                StopAsked = 1;
                MkEventSignal();
            });
        }
        // Fetches the descriptor alone, which is answered busy every time.
        int32_t result = mvTck_download(&Agent, 1);
        if (stopper.joinable()) stopper.join();
        EXPECT_EQ(TCK_STOPPED_BUSY, result) << c.what;
        // No open may follow the stop: the count must still be the one seen when the stop was
        // asked.
        EXPECT_EQ(opensAtStop, S.opens) << c.what << ": asked again after the stop";
        EXPECT_EQ(S.opens, S.closes) << c.what;
    }
}

// A stop from another thread while the server took the request and never answers: the
// transfer is given up, the connection closed, nothing more asked, and the fetch ends as
// stopped.
TEST_F(TckAgentExchange, AStopGivesUpAStalledFetch) {
    struct Case {
        const char* what;
        int32_t stallOpen;
    } cases[] = {
        {"the descriptor stalls", 1},
        {"the JAR stalls", 2},
    };
    for (const Case& c : cases) {
        S = Script();
        StopAsked = 0;
        Stalled = Aborted = false;
        S.responses = {response(200, TestJad), response(200, "PK-the-jar")};
        S.stallOpen = c.stallOpen;
        // Waits for the stalled read, asks for the stop, then waits for the abort; if none comes
        // within 30 s, it posts a late event so the agent's wait ends and the test fails instead
        // of hanging.
        std::thread stopper([] {
            std::unique_lock<std::mutex> hold(StopLock);
            Opened.wait_for(hold, std::chrono::seconds(30), [] { return Stalled; });
            StopAsked = 1;
            MkEventSignal();
            // an agent that kept waiting would wait for ever: its event, late, ends it
            if (!Opened.wait_for(hold, std::chrono::seconds(30), [] { return Aborted; })) AmNotifyHttpEvent(0, 0, 1);
        });
        int32_t result = mvTck_download(&Agent, 0);
        stopper.join();
        EXPECT_EQ(TCK_STOPPED, result) << c.what;
        EXPECT_EQ(1, S.aborts) << c.what;
        // A stall on open 1 leaves one open; a stall on open 2 means the descriptor was fetched
        // and only the JAR stalled.
        EXPECT_EQ(c.stallOpen, S.opens) << c.what << ": asked again after the stop";
        EXPECT_EQ(S.opens, S.closes) << c.what;
    }
}

// Sets Agent.server directly: an empty host gives localhost, an empty port gives 8080, and an
// 8-character port or a 33-byte host:port ("a-host-name-of-thirty-one-bytes" is 31 bytes, plus
// ":1") is refused before any open.
TEST_F(TckAgentExchange, RefusesAServerTextItCannotUse) {
    struct Case {
        const char* server;
        int32_t result;
        const char* url;
    } cases[] = {
        {"h:1", 200, "http://h:1/test/getNextApp.jad"},
        {":1", 200, "http://localhost:1/test/getNextApp.jad"},
        {"h:", 200, "http://h:8080/test/getNextApp.jad"},
        {"h:12345678", TCK_BAD_SERVER, nullptr},
        {"a-host-name-of-thirty-one-bytes:1", TCK_BAD_SERVER, nullptr},
    };
    static char text[64];
    for (const Case& c : cases) {
        S = Script();
        S.responses = {response(200, TestJad)};
        snprintf(text, sizeof text, "%s", c.server);
        Agent.server = text;
        EXPECT_EQ(c.result, mvTck_download(&Agent, 1)) << c.server;
        if (c.url == nullptr) {
            EXPECT_EQ(0, S.opens) << c.server;
            continue;
        }
        ASSERT_EQ(1u, S.urls.size()) << c.server;
        EXPECT_EQ(c.url, S.urls[0]) << c.server;
    }
}

}  // namespace
