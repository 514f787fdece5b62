// The HTTP client's steps and events against the local test server: what each step
// answers, the byte stream of a response (headers first), refusals, the mapped errors of
// time-outs and certificates, the security facts, and that a closed connection leaves its
// slots, its data connection and nothing else behind.
#include "host/vm/httpclient.h"

#include "support/connection_settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/common/connmgr.h"
#include "host/common/hosttrace.h"
#include "host/vm/vmshell.h"
#include "http_events.h"
#include "platform/atomicword.h"
#include "platform/fs.h"
#include "platform/inet.h"
#include "platform/registry.h"
#include "support/http_test_server.h"

namespace {

struct Settings : ConnectionSettings {
    Settings() : ConnectionSettings("httpclient") {}
};

// Runs f on a thread of its own; true when it returned before the deadline (else the
// thread is left behind, and the test has failed). What the two threads share lives on
// the heap as long as either needs it: a thread left behind outlives this frame, and the
// race detector takes a stack mutex never destroyed for one still there.
bool returnsWithin(std::function<void()> f, int ms) {
    struct Shared {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
    };
    auto shared = std::make_shared<Shared>();
    std::thread t([shared, f] {
        f();
        std::lock_guard<std::mutex> hold(shared->m);
        shared->done = true;
        shared->cv.notify_all();
    });
    std::unique_lock<std::mutex> hold(shared->m);
    bool in = shared->cv.wait_for(hold, std::chrono::milliseconds(ms), [&] { return shared->done; });
    hold.unlock();
    if (in) {
        t.join();
    } else {
        t.detach();
    }
    return in;
}

template <typename Condition>
bool becomes(Condition c, int ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!c()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

TEST(HttpClient, GetStreamsHeadersThenBody) {
    HttpTestServer server;
    Client client;
    std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/chunked";
    HoldConnected = true;
    int32_t id = MkHttpOpen(url.c_str(), (int32_t)url.size(), MK_HTTP_GET, 7);
    if (id <= 0) releaseConnected();
    ASSERT_GT(id, 0);
    EXPECT_EQ(-1, MkHttpOpen(url.c_str(), (int32_t)url.size(), MK_HTTP_GET, 8)) << "one connection at a time";
    Event e = next();
    EXPECT_EQ(7, e.id);
    EXPECT_EQ(MK_HTTP_EVENT_CONNECTED, e.event);
    EXPECT_EQ(-1, MkHttpWrite(id, "x", 1)) << "a GET has no body";
    static const char name[] = "X-Step", value[] = "headers";
    MkHttpHeader header = {(uint32_t)(uintptr_t)name, 6, (uint32_t)(uintptr_t)value, 7};
    int32_t written = MkHttpWriteHeader(id, &header, 1);
    int32_t refused = MkHttpFinishRequest(id);
    releaseConnected();
    ASSERT_EQ(0, written);
    EXPECT_EQ(-1, refused) << "the header step is still in hand";
    EXPECT_EQ(MK_HTTP_EVENT_HEADERS_WRITTEN, next().event);
    ASSERT_EQ(0, MkHttpFinishRequest(id));
    EXPECT_EQ(MK_HTTP_EVENT_REQUEST_FINISHED, next().event);
    int32_t available = MkHttpAvailable(id);
    int32_t error = 0;
    std::string stream = readAll(id, 5, &error);
    EXPECT_EQ(0, error);
    size_t split = stream.find("\r\n\r\n");
    ASSERT_NE(std::string::npos, split) << stream;
    std::string head = stream.substr(0, split + 4);
    EXPECT_EQ(0u, head.find("HTTP/1.1 200 OK\r\n"));
    EXPECT_EQ(std::string::npos, head.find("Transfer-Encoding")) << "the body comes decoded";
    EXPECT_GE(available, (int32_t)head.size());
    EXPECT_EQ("chunk one\nchunk two\nchunk three\n", stream.substr(split + 4));
    EXPECT_EQ(0, MkHttpFlush(id));
    EXPECT_EQ(MK_HTTP_EVENT_FLUSHED, next().event);
    closeAndWait(id);
    EXPECT_NE(std::string::npos, server.received().find("X-Step: headers\r\n"));
    EXPECT_EQ(-1, MkHttpRead(id, &error, 4)) << "a closed id is refused";
}

TEST(HttpClient, PostBodyInPiecesAndHeadCountsHeadersOnly) {
    HttpTestServer server;
    Client client;
    std::string echo = "http://127.0.0.1:" + std::to_string(server.port()) + "/echo";
    int32_t id = MkHttpOpen(echo.c_str(), (int32_t)echo.size(), MK_HTTP_POST, 1);
    ASSERT_GT(id, 0);
    EXPECT_EQ(MK_HTTP_EVENT_CONNECTED, next().event);
    const char* pieces[] = {"alpha ", "beta ", "gamma"};
    for (const char* p : pieces) {
        ASSERT_EQ(0, MkHttpWrite(id, p, (int32_t)strlen(p)));
        Event e = next();
        EXPECT_EQ(MK_HTTP_EVENT_BODY_WRITTEN, e.event);
        EXPECT_EQ((int32_t)strlen(p), e.parameter);
    }
    ASSERT_EQ(0, MkHttpFinishRequest(id));
    EXPECT_EQ(MK_HTTP_EVENT_REQUEST_FINISHED, next().event);
    int32_t error = 0;
    std::string stream = readAll(id, 4096, &error);
    EXPECT_NE(std::string::npos, stream.find("Transfer-Encoding: chunked\r\n")) << "as the server saw it";
    EXPECT_EQ("alpha beta gamma", stream.substr(stream.size() - 16));
    closeAndWait(id);

    std::string fixed = "http://127.0.0.1:" + std::to_string(server.port()) + "/fixed";
    id = MkHttpOpen(fixed.c_str(), (int32_t)fixed.size(), MK_HTTP_HEAD, 2);
    EXPECT_EQ(MK_HTTP_EVENT_CONNECTED, next().event);
    ASSERT_EQ(0, MkHttpFinishRequest(id));
    EXPECT_EQ(MK_HTTP_EVENT_REQUEST_FINISHED, next().event);
    int32_t available = MkHttpAvailable(id);
    stream = readAll(id, 4096, &error);
    EXPECT_EQ((int32_t)stream.size(), available);
    EXPECT_EQ(stream.size() - 4, stream.find("\r\n\r\n")) << "headers only";
    closeAndWait(id);
}

TEST(HttpClient, CloseFreesTheSlotsBeforeItsEvent) {
    HttpTestServer server;
    Client client;
    std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/fixed";
    int32_t id = MkHttpOpen(url.c_str(), (int32_t)url.size(), MK_HTTP_GET, 1);
    EXPECT_EQ(MK_HTTP_EVENT_CONNECTED, next().event);
    ReopenUrl = url;
    ReopenOnClose = true;
    ASSERT_EQ(0, MkHttpClose(id));
    EXPECT_EQ(MK_HTTP_EVENT_CLOSED, next().event);
    EXPECT_GT(ReopenResult, 0) << "an open answering CLOSED finds the slots free";
    EXPECT_EQ(MK_HTTP_EVENT_CONNECTED, next().event);
    closeAndWait(ReopenResult);
}

TEST(HttpClient, FailuresBecomeErrorEvents) {
    std::string dir = "/tmp/movane-httpclient-" + std::to_string(getpid());
    TestCertificates certs = MakeTestCertificates(dir);
    ASSERT_TRUE(certs.ok) << certs.error;
    // the device's extra certificate file holds the test CA
    mkdir((dir + "/device").c_str(), 0755);
    mkdir((dir + "/device/Storage").c_str(), 0755);
    ASSERT_EQ(0, system(("cp " + certs.caDer + " " + dir + "/device/Storage/tck2.cer").c_str()));
    std::string oldRoot = FsGetDeviceRoot();
    FsSetDeviceRoot((dir + "/device").c_str());
    // long enough for a TLS handshake on a loaded machine under a sanitizer, which 400 ms
    // was not (the name case then ended in a time-out)
    setenv("MOVANE_HTTP_TIMEOUT_MS", "2000", 1);
    struct Case {
        const char* name;
        std::string cert, key;
        const char* path;
        int32_t code;
    } cases[] = {
        {"stall", "", "", "/stall", MK_HTTP_ERROR_TIMEOUT},
        {"refused", "", "", nullptr, MK_HTTP_ERROR_OTHER},
        {"name", certs.otherNameCert, certs.otherNameKey, "/fixed", MK_HTTP_ERROR_CERT_NAME_MISMATCH},
        {"expired", certs.expiredCert, certs.expiredKey, "/fixed", MK_HTTP_ERROR_CERT_EXPIRED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpTestServer server(c.cert, c.key);
        Client client;
        int port = c.path != nullptr ? server.port() : RefusedPort();
        std::string url = std::string(c.cert.empty() ? "http" : "https") + "://localhost:" + std::to_string(port) +
                          (c.path != nullptr ? c.path : "/");
        int32_t id = MkHttpOpen(url.c_str(), (int32_t)url.size(), MK_HTTP_GET, 3);
        EXPECT_EQ(MK_HTTP_EVENT_CONNECTED, next().event) << "connecting is lazy";
        ASSERT_EQ(0, MkHttpFinishRequest(id));
        Event e = next();
        EXPECT_EQ(MK_HTTP_EVENT_ERROR, e.event);
        EXPECT_EQ(c.code, e.parameter);
        EXPECT_EQ(-1, MkSecurityInfoGetProtocol(id));
        closeAndWait(id);
    }

    HttpTestServer server(certs.serverCert, certs.serverKey);
    Client client;
    std::string url = "https://localhost:" + std::to_string(server.port()) + "/fixed";
    int32_t id = MkHttpOpen(url.c_str(), (int32_t)url.size(), MK_HTTP_GET, 4);
    EXPECT_EQ(MK_HTTP_EVENT_CONNECTED, next().event);
    ASSERT_EQ(0, MkHttpFinishRequest(id));
    EXPECT_EQ(MK_HTTP_EVENT_ESTABLISH_SSL_SESSION, next().event);
    EXPECT_EQ(MK_HTTP_EVENT_REQUEST_FINISHED, next().event);
    EXPECT_EQ(5, MkSecurityInfoGetProtocol(id)) << "TLS 1.3";
    int32_t n = MkServerCertGetSubject(id, nullptr, 0);
    ASSERT_EQ(27, n);
    std::vector<uint16_t> subject((size_t)n);
    EXPECT_EQ(-1, MkServerCertGetSubject(id, subject.data(), n - 1)) << "short buffer";
    EXPECT_EQ(0, MkServerCertGetSubject(id, subject.data(), n)) << "exactly the length";
    EXPECT_EQ(std::u16string(u"CN=localhost, O=Movane Test"), std::u16string(subject.begin(), subject.end()));
    int32_t suite = MkSecurityInfoGetCipherSuite(id, nullptr, 0);
    std::vector<uint16_t> name((size_t)suite);
    EXPECT_EQ(0, MkSecurityInfoGetCipherSuite(id, name.data(), suite)) << "no room for a NUL needed";
    uint8_t serial[8];
    ASSERT_EQ(3, MkServerCertGetSerialNumber(id, nullptr, 0));
    EXPECT_EQ(0, MkServerCertGetSerialNumber(id, serial, 3));
    EXPECT_EQ(0xAB, serial[1]);
    uint8_t date[16];
    int32_t type = 0;
    EXPECT_EQ(15, MkServerCertGetNotAfter(id, nullptr, 0, nullptr));
    EXPECT_EQ(0, MkServerCertGetNotAfter(id, date, 15, &type));
    EXPECT_EQ('Z', date[14]);
    EXPECT_EQ(3, MkServerCertGetVersion(id));
    closeAndWait(id);
    EXPECT_EQ(-1, MkServerCertGetVersion(id)) << "the facts went with the connection";
    unsetenv("MOVANE_HTTP_TIMEOUT_MS");
    FsSetDeviceRoot(oldRoot.c_str());
    system(("rm -rf " + dir).c_str());
}

TEST(ConnMgr, ReestablishReleasesTheOldHandle) {
    Settings settings;
    settings.destination("IID_DestNetInternet");
    ConnMgrConnection c = 0;
    EXPECT_EQ(1, ConnMgrRelease(&c)) << "a handle of 0 is released without a call";
    EXPECT_EQ(1, ConnMgrEstablish(&c));
    ConnMgrConnection first = c;
    EXPECT_EQ(1, ConnMgrEstablish(&c));
    EXPECT_EQ(first, c) << "establishing twice keeps the first handle";
    EXPECT_EQ(CONNMGR_STATUS_CONNECTED, ConnMgrGetStatus(c));
    for (int i = 0; i < 5; i++) EXPECT_EQ(1, ConnMgrReestablish(&c));
    EXPECT_EQ(1, ConnMgrHeldConnections()) << "re-establishing leaks nothing";
    ConnMgrRelease(&c);
    EXPECT_EQ(0, ConnMgrHeldConnections());
    EXPECT_EQ(0u, ConnMgrGetStatus(c)) << "no handle: nothing to ask";
}

}  // namespace

namespace {

// Ending the client does not wait out a stalled server, nor a worker held in an event the
// VM does not take: it waits briefly, and a worker left behind still frees what it held.
TEST(HttpClient, EndingDoesNotWaitForTheWorker) {
    // far beyond every deadline of the test
    setenv("MOVANE_HTTP_TIMEOUT_MS", "600000", 1);
    HttpTestServer server;
    for (bool heldInEvent : {false, true}) {
        SCOPED_TRACE(heldInEvent ? "held in an event" : "waiting on the network");
        Events.clear();
        HoldConnected = heldInEvent;
        LeftHold = false;
        MkHttpSetNotify(collect);
        ASSERT_EQ(1, HttpInitialize());
        std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/stall";
        int32_t id = MkHttpOpen(url.c_str(), (int32_t)url.size(), MK_HTTP_GET, 1);
        ASSERT_GT(id, 0);
        EXPECT_EQ(MK_HTTP_EVENT_CONNECTED, next().event);
        if (!heldInEvent) {
            ASSERT_EQ(0, MkHttpFinishRequest(id));
            EXPECT_TRUE(becomes([&] { return server.received().find("GET /stall") != std::string::npos; }, 20000));
        }
        EXPECT_TRUE(returnsWithin(HttpShutdown, 20000));
        EXPECT_FALSE(LeftHold) << "the end did not wait for the event to return";
        releaseConnected();
        EXPECT_TRUE(becomes([] { return MkHttpWorkerThreads() == 0 && InetLiveRequests() == 0; }, 20000))
            << "the worker left behind ends and frees its request and session";
        MkHttpSetNotify(nullptr);
    }
    unsetenv("MOVANE_HTTP_TIMEOUT_MS");
}

// A transfer given up from another thread: the wait on a server that took the request
// and never answers ends with an error event, so does a wait asked after the abort, and
// the close ends the connection as usual; an id that is not the open connection is
// refused.
TEST(HttpClient, AbortEndsTheWaitsOfTheConnection) {
    // far beyond every deadline of the test
    setenv("MOVANE_HTTP_TIMEOUT_MS", "600000", 1);
    HttpTestServer server;
    for (bool duringTheWait : {true, false}) {
        SCOPED_TRACE(duringTheWait ? "aborted during the wait" : "aborted before the wait");
        Client client;
        std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/stall";
        int32_t id = MkHttpOpen(url.c_str(), (int32_t)url.size(), MK_HTTP_GET, 1);
        ASSERT_GT(id, 0);
        EXPECT_EQ(MK_HTTP_EVENT_CONNECTED, next().event);
        EXPECT_EQ(-1, MkHttpAbort(id + 1)) << "not the open connection";
        if (!duringTheWait) {
            EXPECT_EQ(0, MkHttpAbort(id));
        }
        size_t asked = server.received().size();
        ASSERT_EQ(0, MkHttpFinishRequest(id));
        if (duringTheWait) {
            EXPECT_TRUE(
                becomes([&] { return server.received().find("GET /stall", asked) != std::string::npos; }, 20000));
            int32_t answer = -1;
            std::thread([&] { answer = MkHttpAbort(id); }).join();
            EXPECT_EQ(0, answer);
        }
        Event e = next();
        EXPECT_EQ(MK_HTTP_EVENT_ERROR, e.event);
        EXPECT_EQ(MK_HTTP_ERROR_OTHER, e.parameter);
        closeAndWait(id);
        EXPECT_EQ(-1, MkHttpAbort(id)) << "closed";
    }
    unsetenv("MOVANE_HTTP_TIMEOUT_MS");
}

std::atomic<bool> WorkerHeld{false}, WorkerGo{false};
void holdWorkerStart() {
    WorkerHeld = true;
    while (!WorkerGo) usleep(1000);
}

// A worker that has not yet come to wait for its first command when the client ends (a
// busy machine may run a new thread that late) is not given up like one held by the
// network: given up, it waited for ever for the stop the end had cleared, and the
// program's exit hung on its condition.
TEST(HttpClient, EndingWaitsForAWorkerNotRunYet) {
    WorkerHeld = false;
    WorkerGo = false;
    HttpSetWorkerStartHook(holdWorkerStart);
    ASSERT_EQ(1, HttpInitialize());
    ASSERT_TRUE(becomes([] { return WorkerHeld.load(); }, 20000));
    std::atomic<bool> ended{false};
    std::thread end([&] {
        HttpShutdown();
        ended = true;
    });
    // well past the 200 ms after which a worker in the network is given up
    becomes([&] { return ended.load(); }, 1000);
    WorkerGo = true;
    EXPECT_TRUE(becomes([&] { return ended.load(); }, 20000));
    end.join();
    EXPECT_TRUE(becomes([] { return MkHttpWorkerThreads() == 0; }, 20000)) << "the worker ended";
    HttpSetWorkerStartHook(nullptr);
}

// The data connection: a destination of the table is opened with the first connection
// while the host's suspend gate is down; a connection whose network went away is opened
// again by the next call, which is refused when that fails; with no destination the
// client goes to the network directly.
TEST(HttpClient, DataConnectionGatesTheCalls) {
    Settings settings;
    settings.destination("IID_DestNetInternet");
    HttpTestServer server;
    Client client;
    EXPECT_EQ(&HttpSuspendGate, ConnMgrSuspendGate()) << "the product lowers the host's gate";
    static std::vector<std::pair<int32_t, int32_t>> gates;
    gates.clear();
    ConnMgrSetSuspendGate([](int32_t open) {
        HttpSuspendGate(open);
        gates.push_back({open, ConnMgrHeldConnections()});
        if (open == 0) {
            EXPECT_EQ(0, atomicLoad(&hostState.suspendGate));
        }
    });
    std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/fixed";
    int32_t id = MkHttpOpen(url.c_str(), (int32_t)url.size(), MK_HTTP_GET, 1);
    ASSERT_GT(id, 0);
    EXPECT_EQ(MK_HTTP_EVENT_CONNECTED, next().event);
    // the session's start (user agent to proxy), then the data connection
    std::vector<std::pair<int32_t, int32_t>> opened = {{0, 0}, {1, 0}, {0, 0}, {1, 1}};
    EXPECT_EQ(opened, gates);
    EXPECT_EQ(1, atomicLoad(&hostState.suspendGate));
    EXPECT_EQ((uint32_t)CONNMGR_STATUS_CONNECTED, HttpConnectionStatus());

    gates.clear();
    ConnMgrDropConnections();
    ASSERT_EQ((uint32_t)CONNMGR_STATUS_DISCONNECTED, HttpConnectionStatus());
    ASSERT_EQ(0, MkHttpFinishRequest(id)) << "opened again first";
    EXPECT_EQ(MK_HTTP_EVENT_REQUEST_FINISHED, next().event);
    std::vector<std::pair<int32_t, int32_t>> reopened = {{0, 1}, {1, 1}};
    EXPECT_EQ(reopened, gates);
    EXPECT_EQ((uint32_t)CONNMGR_STATUS_CONNECTED, HttpConnectionStatus());
    EXPECT_EQ(1, ConnMgrHeldConnections()) << "the lost handle was released";

    // a destination that is a table name and a blank is unknown: opening again fails
    settings.destination("IID_DestNetInternet ");
    ConnMgrDropConnections();
    char buffer[64];
    EXPECT_EQ(-1, MkHttpRead(id, buffer, (int32_t)sizeof buffer));
    closeAndWait(id);
    ConnMgrSetSuspendGate(HttpSuspendGate);

    // none configured: no data connection, the network all the same
    settings.destination(nullptr);
    int32_t error = 0;
    id = MkHttpOpen(url.c_str(), (int32_t)url.size(), MK_HTTP_GET, 2);
    ASSERT_GT(id, 0);
    EXPECT_EQ(MK_HTTP_EVENT_CONNECTED, next().event);
    EXPECT_EQ(0, ConnMgrHeldConnections());
    ASSERT_EQ(0, MkHttpFinishRequest(id));
    EXPECT_EQ(MK_HTTP_EVENT_REQUEST_FINISHED, next().event);
    EXPECT_NE(std::string::npos, readAll(id, 4096, &error).find("fixed body"));
    closeAndWait(id);
}

// The user agent: the system's setting, a name of our own without one, the caller's own
// header over both.
TEST(HttpClient, UserAgentFromTheSystemSettings) {
    HttpTestServer server;
    struct Case {
        const char* setting;
        std::vector<std::string> headers;
        std::string sent;
    } cases[] = {
        {nullptr, {}, "User-Agent: Movane/1.0 Profile/MIDP-2.0 Configuration/CLDC-1.1\r\n"},
        {"Tester/2.0 (device)", {}, "User-Agent: Tester/2.0 (device)\r\n"},
        {"Tester/2.0 (device)", {"User-Agent: Mine/1"}, "User-Agent: Mine/1\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        Settings settings;
        if (c.setting != nullptr) settings.userAgent(c.setting);
        Client client;
        Exchange x =
            exchange("http://127.0.0.1:" + std::to_string(server.port()) + "/echo", MK_HTTP_GET, c.headers, "");
        EXPECT_EQ(0, x.error) << x.step;
        EXPECT_NE(std::string::npos, x.stream.find(c.sent)) << x.stream;
        size_t first = x.stream.find("User-Agent:");
        EXPECT_EQ(std::string::npos, x.stream.find("User-Agent:", first + 1)) << "one only";
    }
}

// The destination table: exact names only, each with its proxies.
TEST(ConnMgr, DestinationTable) {
    Settings settings;
    setenv("http_proxy", "http://proxy.example:3128", 1);
    struct Case {
        const char* name;
        int32_t made;
        const char* proxy;
    } cases[] = {
        {"IID_DestNetInternet", 1, "http://proxy.example:3128"},
        {"IID_DestNetCorp", 1, "http://proxy.example:3128"},
        {"IID_DestNetWAP", 1, ""},
        {"IID_DestNetSecureWAP", 1, ""},
        {"IID_DestNetInternet ", 0, ""},
        {"iid_destnetinternet", 0, ""},
        {"IID_DestNet", 0, ""},
        {"", 0, ""},
        {nullptr, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name != nullptr ? c.name : "(missing)");
        settings.destination(c.name);
        ConnMgrConnection handle = 0;
        EXPECT_EQ(c.made, ConnMgrEstablish(&handle));
        EXPECT_EQ(c.made != 0, handle != 0);
        EXPECT_EQ(c.made, ConnMgrFindDestination(c.name) != nullptr ? 1 : 0);
        char proxy[128] = "x";
        ConnMgrGetProxy(handle, 0, proxy, (int)sizeof proxy);
        EXPECT_STREQ(c.proxy, proxy);
        EXPECT_EQ(c.made ? (uint32_t)CONNMGR_STATUS_CONNECTED : 0u, ConnMgrGetStatus(handle));
        ConnMgrRelease(&handle);
        EXPECT_EQ(0, ConnMgrHeldConnections());
    }
    unsetenv("http_proxy");
}

}  // namespace
