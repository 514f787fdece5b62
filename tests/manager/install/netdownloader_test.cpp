// The downloader against servers of the tests on 127.0.0.1: bodies with and without a
// length, one that ends early, a 404, a stall past the time-out, a cancel, Basic
// credentials, and the POST body as the server received it.
#include "manager/install/netdownloader.h"

#include "support/connection_settings.h"

#include <gtest/gtest.h>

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
#include "platform/inet.h"
#include "platform/registry.h"
#include "server_url.h"
#include "support/http_test_server.h"
#include "support/scripted_server.h"

namespace {

struct Progress : NetDownloader::IProgressReporter {
    int64_t lastDone = -1, lastTotal = -1;
    int calls = 0;
    void onProgress(int64_t done, int64_t total) override {
        EXPECT_GE(done, lastDone);  // never backwards
        lastDone = done;
        lastTotal = total;
        calls++;
    }
    void onStatus(uint32_t) override {}
};

// Cancels at its n-th question.
struct CancelAt : NetDownloader::IUserCancel {
    int at, asked = 0;
    explicit CancelAt(int n) : at(n) {}
    bool isCancelled() override { return ++asked >= at; }
};

struct Settings : ConnectionSettings {
    Settings() : ConnectionSettings("netdownloader") {}
};

// The environment's http_proxy for the life of the object, restored after.
struct ProxyVariable {
    const char* before = getenv("http_proxy");
    std::string saved = before ? before : "";
    explicit ProxyVariable(const std::string& value) { setenv("http_proxy", value.c_str(), 1); }
    ~ProxyVariable() {
        if (before)
            setenv("http_proxy", saved.c_str(), 1);
        else
            unsetenv("http_proxy");
    }
};

// The host trace lines while the object lives.
struct TraceLines {
    static std::mutex& lock() {
        static std::mutex m;
        return m;
    }
    static std::string& text() {
        static std::string t;
        return t;
    }
    TraceLines() {
        std::lock_guard<std::mutex> g(lock());
        text().clear();
        HostTraceSetHook([](const char* line) {
            std::lock_guard<std::mutex> hold(lock());
            text() += line;
        });
    }
    ~TraceLines() { HostTraceSetHook(nullptr); }
    std::string lines() {
        std::lock_guard<std::mutex> g(lock());
        return text();
    }
};

TEST(NetDownloaderGet, BodiesAndFailures) {
    HttpTestServer server;
    ASSERT_TRUE(server.ok());
    struct Case {
        const char* path;
        int32_t chunk;
        int32_t result;
        const char* body;
        int32_t status;
    } cases[] = {
        {"/fixed", 4, 0, "fixed body\n", 200},
        {"/fixed", 0, 0, "fixed body\n", 200},                           // chunks of the Content-Length
        {"/chunked", 4, 0, "chunk one\nchunk two\nchunk three\n", 200},  // no length: read to the end
        {"/chunked", 0, NETDL_NO_LENGTH, "", 200},
        {"/short", 4096, -1, nullptr, 200},  // 10 of 100 bytes: any error, never success
        {"/missing", 4096, NETDL_HTTP_STATUS, nullptr, 404},
        {"/broken", 4096, NETDL_HTTP_STATUS, nullptr, 500},
    };
    for (const Case& k : cases) {
        Progress progress;
        NetDownloader d(nullptr, &progress);
        MemoryOutputStream out(8);
        int32_t result = d.Download(url(server.port(), k.path).c_str(), &out, k.chunk, 5000);
        if (k.result < 0)
            EXPECT_NE(0, result) << k.path;
        else
            EXPECT_EQ(k.result, result) << k.path;
        EXPECT_EQ(k.status, d.httpStatus()) << k.path;
        if (k.result == 0) {
            EXPECT_EQ(k.body, std::string((const char*)out.data(), (size_t)out.size())) << k.path;
            EXPECT_EQ((int64_t)out.size(), progress.lastDone) << k.path;
        }
    }
    EXPECT_EQ(0, InetLiveRequests());
}

TEST(NetDownloaderGet, BadUrlsAndARefusedPort) {
    NetDownloader d;
    MemoryOutputStream out;
    EXPECT_EQ(NETDL_BAD_URL, d.Download("ftp://127.0.0.1/x.jar", &out, 4096, 1000));
    EXPECT_EQ(NETDL_BAD_URL, d.Download("not a url", &out, 4096, 1000));
    int32_t refused = d.Download(url(RefusedPort(), "/x.jar").c_str(), &out, 4096, 1000);
    EXPECT_NE(0, refused);
    EXPECT_NE(NETDL_CANCELLED, refused);
}

TEST(NetDownloaderGet, StallEndsAtTheTimeOutOrTheCancel) {
    HttpTestServer server;
    ASSERT_TRUE(server.ok());
    {
        NetDownloader d;
        MemoryOutputStream out;
        EXPECT_EQ(NETDL_WAIT_TIMEOUT, d.Download(url(server.port(), "/stall").c_str(), &out, 4096, 300));
    }
    {
        // the time-out is far; the second question cancels
        CancelAt cancel(2);
        NetDownloader d(&cancel);
        MemoryOutputStream out;
        EXPECT_EQ(NETDL_CANCELLED, d.Download(url(server.port(), "/stall").c_str(), &out, 4096, 600000));
        EXPECT_EQ(2, cancel.asked);
    }
    EXPECT_EQ(0, InetLiveRequests());
}

TEST(NetDownloaderGet, BigBodyWithProgress) {
    HttpTestServer server;
    ASSERT_TRUE(server.ok());
    Progress progress;
    NetDownloader d(nullptr, &progress);
    MemoryOutputStream out;
    ASSERT_EQ(0, d.Download(url(server.port(), "/big").c_str(), &out, 4096, 5000));
    const int64_t size = HttpTestServer::kBigSize;
    ASSERT_EQ(size, (int64_t)out.size());
    for (int64_t i : {(int64_t)0, (int64_t)4095, (int64_t)4096, size - 1})
        EXPECT_EQ(HttpTestServer::bigByte(i), (char)out.data()[i]);
    EXPECT_EQ(size, progress.lastDone);
    EXPECT_EQ(size, progress.lastTotal);
}

// Answers 401 with a Basic challenge until the request carries the expected credentials.
struct BasicServer {
    std::string expected;
    ScriptedServer server;
    explicit BasicServer(const std::string& authorization)
        : expected(authorization), server([this](ScriptedConnection& c) {
              for (;;) {
                  std::string head = c.readHead();
                  if (head.empty()) return;
                  if (head.find("\r\nAuthorization: " + expected + "\r\n") != std::string::npos) {
                      c.send("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\njar");
                  } else {
                      c.send(
                          "HTTP/1.1 401 No\r\nWWW-Authenticate: Basic realm=\"suites\"\r\n"
                          "Content-Length: 2\r\n\r\nno");
                  }
              }
          }) {}
};

struct Credentials : NetDownloader::ICredentials {
    std::vector<std::pair<std::string, std::string>> answers;
    std::vector<std::string> realms;
    std::vector<std::string> urls;
    bool askCredentials(const std::string& url, const std::string& realm, std::string* user,
                        std::string* password) override {
        realms.push_back(realm);
        urls.push_back(url);
        if (realms.size() > answers.size()) return false;
        *user = answers[realms.size() - 1].first;
        *password = answers[realms.size() - 1].second;
        return true;
    }
};

TEST(NetDownloaderAuth, BasicCredentials) {
    BasicServer server("Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");  // Aladdin:open sesame
    ASSERT_TRUE(server.server.ok());
    std::string target = url(server.server.port(), "/a.jar");
    {
        // a wrong answer, then the right one
        Credentials credentials;
        credentials.answers = {{"Aladdin", "wrong"}, {"Aladdin", "open sesame"}};
        NetDownloader d(nullptr, nullptr, &credentials);
        MemoryOutputStream out;
        EXPECT_EQ(0, d.Download(target.c_str(), &out, 4096, 5000));
        EXPECT_EQ("jar", std::string((const char*)out.data(), (size_t)out.size()));
        EXPECT_EQ(std::vector<std::string>({"suites", "suites"}), credentials.realms);
        EXPECT_EQ(std::vector<std::string>({target, target}), credentials.urls);
        // the next file of the same server goes with the answer, unasked
        EXPECT_EQ(0, d.Download(url(server.server.port(), "/c.jar").c_str(), &out, 4096, 5000));
        EXPECT_EQ(2u, credentials.realms.size());
        // another server never sees them: it asks for its own
        BasicServer other("Basic b3RoZXI6b25l");  // other:one
        ASSERT_TRUE(other.server.ok());
        credentials.answers.push_back({"other", "one"});
        std::string there = url(other.server.port(), "/d.jar");
        EXPECT_EQ(0, d.Download(there.c_str(), &out, 4096, 5000));
        EXPECT_EQ(std::string::npos, other.server.received().find("QWxhZGRpbjpvcGVuIHNlc2FtZQ==")) << "leaked";
        EXPECT_EQ(there, credentials.urls.back());
        // a copy holds them for their server only
        NetDownloader copy;
        copy.copyAuthorization(d);
        EXPECT_EQ(0, copy.Download(there.c_str(), &out, 4096, 5000));
        EXPECT_EQ(NETDL_HTTP_STATUS, copy.Download(target.c_str(), &out, 4096, 5000));
    }
    {
        Credentials declines;
        NetDownloader d(nullptr, nullptr, &declines);
        MemoryOutputStream out;
        EXPECT_EQ(NETDL_CANCELLED, d.Download(target.c_str(), &out, 4096, 5000));
        NetDownloader none;
        EXPECT_EQ(NETDL_HTTP_STATUS, none.Download(target.c_str(), &out, 4096, 5000));
        EXPECT_EQ(401, none.httpStatus());
    }
    {
        // credentials in the URL go out at once and not in the request line
        NetDownloader d;
        MemoryOutputStream out;
        std::string withUser = "http://Aladdin:open%20sesame@127.0.0.1:" + std::to_string(server.server.port()) + "/b";
        EXPECT_NE(0, d.Download(withUser.c_str(), &out, 4096, 5000));  // sent as written: %20
        std::string plain = "http://Aladdin:open sesame@127.0.0.1:" + std::to_string(server.server.port()) + "/b";
        EXPECT_EQ(0, d.Download(plain.c_str(), &out, 4096, 5000));
        EXPECT_EQ(std::string::npos, server.server.received().find("Aladdin"));
    }
}

// A proxy that keeps each request's head as it read it (a kept connection is recorded by
// the server only when it closes) and sends what answer gives for it.
class RecordingProxy {
public:
    explicit RecordingProxy(std::function<std::string(const std::string& head)> answer)
        : server_([this, answer](ScriptedConnection& c) {
              for (;;) {
                  std::string head = c.readHead();
                  if (head.empty()) return;
                  {
                      std::lock_guard<std::mutex> g(m_);
                      heads_ += head;
                  }
                  c.send(answer(head));
              }
          }) {}
    bool ok() const { return server_.ok(); }
    int port() const { return server_.port(); }
    // the heads read so far, in order
    std::string heads() {
        std::lock_guard<std::mutex> g(m_);
        return heads_;
    }

private:
    std::mutex m_;
    std::string heads_;
    ScriptedServer server_;
};

// The trace names of the status codes: the standard ones without their prefix, the
// rest in decimal; the steps the downloader reports carry the standard numbers.
// A proxy that wants Basic credentials (407) gets them as Proxy-Authorization, never as
// the server's Authorization, on this request and the next ones.
TEST(NetDownloaderAuth, ProxyCredentials) {
    std::string expected = "Basic cHJveHk6cGFzcw==";  // proxy:pass
    RecordingProxy proxy([&](const std::string& head) -> std::string {
        if (head.find("\r\nProxy-Authorization: " + expected + "\r\n") != std::string::npos)
            return "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\njar";
        return "HTTP/1.1 407 Proxy\r\nProxy-Authenticate: Basic realm=\"gate\"\r\nContent-Length: 2\r\n\r\nno";
    });
    ASSERT_TRUE(proxy.ok());
    // the destination's proxy (the environment's) holds for the downloader's session (the
    // loopback is never proxied)
    Settings settings;
    settings.destination("IID_DestNetInternet");
    std::unique_ptr<ProxyVariable> variable(new ProxyVariable("http://127.0.0.1:" + std::to_string(proxy.port())));
    Credentials credentials;
    credentials.answers = {{"proxy", "pass"}};
    {
        NetDownloader d(nullptr, nullptr, &credentials);
        MemoryOutputStream out;
        EXPECT_EQ(0, d.Download("http://suites.example/a.jar", &out, 4096, 5000));
        EXPECT_EQ("jar", std::string((const char*)out.data(), (size_t)out.size()));
        EXPECT_EQ(0, d.Download("http://other.example/b.jar", &out, 4096, 5000));
    }
    variable.reset();
    EXPECT_EQ(std::vector<std::string>({"gate"}), credentials.realms) << "asked once for both";
    std::string received = proxy.heads();
    EXPECT_NE(std::string::npos, received.find("GET http://other.example/b.jar")) << received;
    EXPECT_EQ(std::string::npos, received.find("\r\nAuthorization:")) << received;
}

TEST(NetDownloaderStatus, NamesOfTheCodes) {
    const struct {
        uint32_t code;
        const char* name;
    } cases[] = {
        {10, "RESOLVING_NAME"},
        {20, "CONNECTING_TO_SERVER"},
        {41, "RESPONSE_RECEIVED"},
        {43, "PREFETCH"},
        {100, "REQUEST_COMPLETE"},
        {140, "STATE_CHANGE"},
        {323, "PRIVACY_IMPACTED"},
        {324, "P3P_HEADER"},
        {0, "0"},
        {12, "12"},
        {322, "322"},
        {4294967295u, "4294967295"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.name, NetDownloader::statusName(c.code)) << c.code;
    EXPECT_EQ("CONNECTING_TO_SERVER", NetDownloader::statusName(NetDownloader::STATUS_CONNECTING));
    EXPECT_EQ("RESPONSE_RECEIVED", NetDownloader::statusName(NetDownloader::STATUS_RESPONSE_RECEIVED));
    EXPECT_EQ("REQUEST_COMPLETE", NetDownloader::statusName(NetDownloader::STATUS_REQUEST_COMPLETE));
}

TEST(NetDownloaderPost, BodyOnTheServerAndOnlyA2xxCounts) {
    HttpTestServer server;
    ASSERT_TRUE(server.ok());
    NetDownloader d;
    EXPECT_EQ(0, d.Post(url(server.port(), "/echo?id=7").c_str(), "900 Success", 5000));
    std::string received = server.received();
    EXPECT_EQ(0u, received.find("POST /echo?id=7 HTTP/1.1\r\n")) << received;
    EXPECT_NE(std::string::npos, received.find("\r\nContent-Length: 11\r\n")) << received;
    EXPECT_EQ(received.size() - 11, received.rfind("900 Success")) << received;
    struct Case {
        const char* path;
        int32_t result;
    } failures[] = {
        {"/missing", NETDL_HTTP_STATUS},
        {"/broken", NETDL_HTTP_STATUS},
        {"/short", -1},
    };
    for (const Case& k : failures) {
        int32_t result = d.Post(url(server.port(), k.path).c_str(), "906 Invalid Descriptor", 5000);
        if (k.result < 0)
            EXPECT_NE(0, result) << k.path;
        else
            EXPECT_EQ(k.result, result) << k.path;
    }
    EXPECT_EQ(NETDL_WAIT_TIMEOUT, d.Post(url(server.port(), "/stall").c_str(), "900 Success", 300));
    // a URL without a path posts to "/", its query kept
    for (const char* tail : {"", "?id=8"}) {
        HttpTestServer root;
        ASSERT_TRUE(root.ok());
        d.Post(("http://127.0.0.1:" + std::to_string(root.port()) + tail).c_str(), "900 Success", 5000);
        EXPECT_EQ(0u, root.received().find("POST /" + std::string(tail) + " HTTP/1.1\r\n")) << root.received();
    }
    d.Clean();
    EXPECT_EQ(0, InetLiveRequests());
}

// The session goes out over the data connection of the destination network the settings
// choose: through the destination's proxy when it has one, else directly (the
// environment's proxy is not taken behind the choice), with the system's User-Agent or
// our own. 127.0.0.2 is no name the loopback exception covers, and nothing listens there:
// a request that went direct is refused.
TEST(NetDownloaderSession, TheDestinationChoosesTheProxyAndTheAgentGoesAlong) {
    RecordingProxy proxy(
        [](const std::string&) -> std::string { return "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\njar"; });
    ASSERT_TRUE(proxy.ok());
    const std::string proxyUrl = "http://127.0.0.1:" + std::to_string(proxy.port());
    const std::string target = "http://127.0.0.2:" + std::to_string(proxy.port()) + "/a.jar";
    const std::string ownAgent = "Movane/1.0 Profile/MIDP-2.0 Configuration/CLDC-1.1";
    Settings settings;
    ProxyVariable variable(proxyUrl);
    struct Case {
        const char* destination;  // null: no setting
        const char* agent;        // the system's; null: none
        bool proxied;
        const char* status;  // the connection's status as traced
    } cases[] = {
        {"IID_DestNetInternet", "Tester/2.0 (Movane)", true, "CONNMGR_STATUS_CONNECTED"},
        {"IID_DestNetCorp", nullptr, true, "CONNMGR_STATUS_CONNECTED"},
        {"IID_DestNetInternet", "", true, "CONNMGR_STATUS_CONNECTED"},  // an empty agent is none
        {"IID_DestNetWAP", nullptr, false, "CONNMGR_STATUS_CONNECTED"},
        {"IID_DestNetSecureWAP", nullptr, false, "CONNMGR_STATUS_CONNECTED"},
        {"IID_DestNetInternet ", nullptr, false, "CONNMGR_STATUS_UNKNOWN"},  // a blank more: unknown
        {nullptr, nullptr, false, "CONNMGR_STATUS_UNKNOWN"},
    };
    for (const Case& k : cases) {
        std::string name = std::string(k.destination ? k.destination : "(none)") + " / " + (k.agent ? k.agent : "-");
        settings.destination(k.destination);
        settings.userAgent(k.agent);
        int32_t held = ConnMgrHeldConnections();
        size_t seen = proxy.heads().size();
        TraceLines trace;
        int32_t result;
        {
            NetDownloader d;
            MemoryOutputStream out;
            result = d.Download(target.c_str(), &out, 4096, 5000);
            EXPECT_EQ(held + (k.status == std::string("CONNMGR_STATUS_CONNECTED") ? 1 : 0), ConnMgrHeldConnections())
                << name << ": the connection is held while the downloader lives";
        }
        EXPECT_EQ(held, ConnMgrHeldConnections()) << name << ": and released with it";
        std::string head = proxy.heads().substr(seen);
        std::string agent = k.agent && k.agent[0] ? k.agent : ownAgent;
        std::string lines = trace.lines();
        EXPECT_NE(std::string::npos, lines.find(std::string("m_OtaConnMgr.checkStatus=") + k.status + "\n"))
            << name << lines;
        EXPECT_NE(std::string::npos, lines.find("InternetOpen(UserAgent: \"" + agent + "\") \n")) << name << lines;
        EXPECT_EQ(k.destination == nullptr || k.status != std::string("CONNMGR_STATUS_CONNECTED"),
                  lines.find("otaConnMgr not connected\n") != std::string::npos)
            << name << lines;
        if (k.proxied) {
            EXPECT_EQ(0, result) << name;
            EXPECT_EQ(0u, head.find("GET " + target + " HTTP/1.1\r\n")) << name << head;
            EXPECT_NE(std::string::npos, head.find("\r\nUser-Agent: " + agent + "\r\n")) << name << head;
            EXPECT_NE(std::string::npos, lines.find("strProxy = " + proxyUrl + "\n")) << name << lines;
            EXPECT_NE(std::string::npos, lines.find("InternetOpen(INTERNET_OPEN_TYPE_PROXY, \"" + proxyUrl + "\") \n"))
                << name << lines;
        } else {
            // the download ended, refused: had it gone through the proxy, the proxy had answered
            EXPECT_NE(0, result) << name;
            EXPECT_EQ("", head) << name;
            EXPECT_NE(std::string::npos, lines.find("strProxy = \n")) << name << lines;
            EXPECT_NE(std::string::npos, lines.find("InternetOpen(INTERNET_OPEN_TYPE_DIRECT)\n")) << name << lines;
        }
    }
}

// The names of the connection's status words, and an unknown one.
TEST(NetDownloaderSession, StatusNames) {
    struct Case {
        uint32_t status;
        const char* name;
    } cases[] = {
        {0x00, "CONNMGR_STATUS_UNKNOWN"},
        {0x10, "CONNMGR_STATUS_CONNECTED"},
        {0x20, "CONNMGR_STATUS_DISCONNECTED"},
        {0x24, "CONNMGR_STATUS_NOPATHTODESTINATION"},
        {0x81, "CONNMGR_STATUS_WAITINGCONNECTIONABORT"},
        {0x11, "CONNMGR_STATUS_UNKNOWN"},
        {0xFFFFFFFFu, "CONNMGR_STATUS_UNKNOWN"},
    };
    for (const Case& k : cases) EXPECT_STREQ(k.name, ConnMgrStatusName(k.status)) << std::hex << k.status;
}

// A hostile server's body stops at what the stream takes: an endless body (with no length
// or chunked) is read to the limit and one chunk at most, and its connection is closed; a
// Content-Length past the limit is refused before a byte of the body. A body of exactly
// the limit is whole.
TEST(NetDownloaderGet, ABodyStopsAtTheStreamLimit) {
    const int64_t limit = 10000;
    const int32_t chunk = 4096;
    struct Case {
        const char* what;
        std::string head;
        bool chunked;
        int64_t bodyBytes;  // -1: endless
        int32_t result;
        int64_t mostRead;
    } cases[] = {
        {"endless, no length", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", false, -1, NETDL_TOO_LARGE,
         limit + chunk},
        {"endless, chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", true, -1, NETDL_TOO_LARGE,
         limit + chunk},
        {"a length of 5 GB", "HTTP/1.1 200 OK\r\nContent-Length: 5000000000\r\n\r\n", false, -1, NETDL_TOO_LARGE, 0},
        {"a length one past", "HTTP/1.1 200 OK\r\nContent-Length: 10001\r\n\r\n", false, 10001, NETDL_TOO_LARGE, 0},
        {"the limit exactly", "HTTP/1.1 200 OK\r\nContent-Length: 10000\r\n\r\n", false, 10000, 0, limit},
    };
    for (const Case& k : cases) {
        // the server's sending ends when the peer goes (or at 256 MB, which fails the case)
        struct Sent {
            std::mutex m;
            std::condition_variable cv;
            int64_t bytes = 0;
            bool ended = false;
        };
        std::shared_ptr<Sent> sent(new Sent);
        const int64_t cap = (int64_t)256 << 20;
        ScriptedServer server([&, sent](ScriptedConnection& c) {
            if (c.readHead().empty()) return;
            bool on = c.send(k.head);
            std::string piece(16384, 'x');
            int64_t total = 0;
            while (on && (k.bodyBytes < 0 ? total < cap : total < k.bodyBytes)) {
                size_t n =
                    k.bodyBytes < 0 ? piece.size() : (size_t)std::min<int64_t>(piece.size(), k.bodyBytes - total);
                if (k.chunked) {
                    char size[32];
                    snprintf(size, sizeof size, "%zx\r\n", n);
                    on = c.send(size + piece.substr(0, n) + "\r\n");
                } else {
                    on = c.send(piece.substr(0, n));
                }
                if (on) total += (int64_t)n;
            }
            if (k.bodyBytes >= 0) c.awaitClose();
            std::lock_guard<std::mutex> g(sent->m);
            sent->bytes = total;
            sent->ended = true;
            sent->cv.notify_all();
        });
        ASSERT_TRUE(server.ok());
        NetDownloader d;
        MemoryOutputStream out(4096, limit);
        int32_t result = d.Download(url(server.port(), "/a.jar").c_str(), &out, chunk, 5000);
        EXPECT_EQ(k.result, result) << k.what;
        EXPECT_LE(d.bodyBytes(), k.mostRead) << k.what;
        EXPECT_LE((int64_t)out.size(), limit) << k.what;
        if (result == 0) {
            EXPECT_EQ(limit, (int64_t)out.size()) << k.what;
        }
        {
            std::unique_lock<std::mutex> g(sent->m);
            EXPECT_TRUE(sent->cv.wait_for(g, std::chrono::seconds(30), [&] { return sent->ended; }))
                << k.what << ": the connection was closed";
            EXPECT_LT(sent->bytes, cap) << k.what;
        }
    }
    EXPECT_EQ(0, InetLiveRequests());
}

// The stream's limit, and its growth: doubling, so a body of unknown length costs a
// number of copies that grows with its logarithm, not with its size.
TEST(MemoryOutputStream, LimitAndGrowth) {
    struct Case {
        const char* what;
        int64_t limit;
        int64_t expected;  // begin's
        std::vector<int32_t> writes;
        int32_t begun;
        std::vector<int32_t> taken;
        int32_t size;
    } cases[] = {
        {"no limit", 0, 0, {5, 7}, 0, {5, 7}, 12},
        {"up to the limit", 12, 0, {5, 7}, 0, {5, 7}, 12},
        {"one past the limit", 12, 0, {5, 8, 7}, 0, {5, OUTPUT_PAST_LIMIT, 7}, 12},
        {"a length past the limit", 12, 13, {}, NETDL_TOO_LARGE, {}, 0},
        {"a length of the limit", 12, 12, {12, 1}, 0, {12, OUTPUT_PAST_LIMIT}, 12},
        {"a length of 5 GB", 0, 5000000000LL, {}, NETDL_TOO_LARGE, {}, 0},
    };
    for (const Case& k : cases) {
        MemoryOutputStream out(4, k.limit);
        ASSERT_EQ(k.begun, out.begin(k.expected, "application/java-archive")) << k.what;
        if (k.begun != 0) continue;
        std::string bytes(64, 'j');
        for (size_t i = 0; i < k.writes.size(); i++)
            EXPECT_EQ(k.taken[i], out.write(bytes.data(), k.writes[i])) << k.what << " write " << i;
        out.close();
        EXPECT_EQ(k.size, out.size()) << k.what;
        EXPECT_EQ(std::string((size_t)k.size, 'j'), std::string((const char*)out.data(), (size_t)out.size())) << k.what;
    }
    // 2 MB in pages, no length known: 2 MB / 4 KB = 512 steps would each copy the buffer
    MemoryOutputStream out;
    ASSERT_EQ(0, out.begin(0, ""));
    std::string page(4096, 'p');
    int growths = 0;
    int32_t capacity = out.capacity();
    for (int i = 0; i < 512; i++) {
        ASSERT_EQ(4096, out.write(page.data(), 4096));
        if (out.capacity() != capacity) growths++;
        capacity = out.capacity();
        EXPECT_LE((int64_t)capacity, 2 * (int64_t)out.size()) << "at most twice the bytes written";
    }
    EXPECT_LE(growths, 10);
}

}  // namespace
