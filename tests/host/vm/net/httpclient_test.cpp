// The HTTP client's steps and events against the local test server: what each step
// answers, the byte stream of a response (headers first), refusals, the mapped errors of
// time-outs and certificates, the security facts, and that a closed connection leaves its
// slots, its data connection and nothing else behind.
#include "host/vm/httpclient.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "host/common/connmgr.h"
#include "platform/fs.h"
#include "platform/inet.h"
#include "support/http_test_server.h"

namespace {

struct Event {
    int32_t id, event, parameter;
};

std::mutex Lock;
std::condition_variable Arrived;
std::vector<Event> Events;
// an open made from inside the CLOSED event: the slots must be free by then
bool ReopenOnClose;
int32_t ReopenResult;
std::string ReopenUrl;

// the worker kept inside the CONNECTED event until released, so that a step queued
// meanwhile is certain to be still in hand
bool HoldConnected;
std::condition_variable Released;

int32_t collect(int32_t id, int32_t event, int32_t parameter) {
    if (event == MK_HTTP_EVENT_CLOSED && ReopenOnClose) {
        ReopenOnClose = false;
        ReopenResult = MkHttpOpen(ReopenUrl.c_str(), (int32_t)ReopenUrl.size(), MK_HTTP_GET, 99);
    }
    std::unique_lock<std::mutex> hold(Lock);
    Events.push_back({id, event, parameter});
    Arrived.notify_all();
    if (event == MK_HTTP_EVENT_CONNECTED)
        Released.wait_for(hold, std::chrono::seconds(10), [] { return !HoldConnected; });
    return 1;
}

void releaseConnected() {
    std::lock_guard<std::mutex> hold(Lock);
    HoldConnected = false;
    Released.notify_all();
}

// The next event, or {-1,-1,-1} after 10 s.
Event next() {
    std::unique_lock<std::mutex> hold(Lock);
    if (!Arrived.wait_for(hold, std::chrono::seconds(10), [] { return !Events.empty(); })) return {-1, -1, -1};
    Event e = Events.front();
    Events.erase(Events.begin());
    return e;
}

struct Client {
    Client() {
        Events.clear();
        HoldConnected = false;
        MkHttpSetNotify(collect);
        EXPECT_EQ(1, HttpInitialize());
    }
    ~Client() {
        HttpShutdown();
        MkHttpSetNotify(nullptr);
        EXPECT_EQ(0, MkHttpWorkerThreads());
        EXPECT_EQ(0, ConnMgrHeldConnections());
        EXPECT_EQ(0, InetLiveRequests());
    }
};

// Reads the whole response stream in pieces of size.
std::string readAll(int32_t id, int size, int32_t* lastError) {
    std::string out;
    std::vector<char> buffer((size_t)size);
    *lastError = 0;
    for (;;) {
        if (MkHttpRead(id, buffer.data(), size) != 0) {
            *lastError = -1;
            return out;
        }
        Event e = next();
        if (e.event != MK_HTTP_EVENT_READ) {
            *lastError = e.event == MK_HTTP_EVENT_ERROR ? e.parameter : -2;
            return out;
        }
        if (e.parameter == 0) return out;
        out.append(buffer.data(), (size_t)e.parameter);
    }
}

void closeAndWait(int32_t id) {
    ASSERT_EQ(0, MkHttpClose(id));
    Event e = next();
    EXPECT_EQ(MK_HTTP_EVENT_CLOSED, e.event);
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
    EXPECT_EQ(CONNMGR_STATUS_DISCONNECTED, ConnMgrGetStatus(c));
}

}  // namespace
