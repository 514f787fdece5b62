// The HTTP client against servers that misbehave: redirects to another scheme, framing
// that contradicts itself, line ends of LF alone, replies dripped a byte at a time,
// interim replies without end, and a reply that comes before the request body was read.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "http_events.h"
#include "platform/fs.h"
#include "support/http_test_server.h"
#include "support/scripted_server.h"

namespace {

// The inactivity limit of the sessions opened while it lives.
struct InactivityLimit {
    explicit InactivityLimit(int ms) { setenv("MOVANE_HTTP_TIMEOUT_MS", std::to_string(ms).c_str(), 1); }
    ~InactivityLimit() { unsetenv("MOVANE_HTTP_TIMEOUT_MS"); }
};

std::string headOf(const std::string& stream) {
    size_t end = stream.find("\r\n\r\n");
    return end == std::string::npos ? stream : stream.substr(0, end + 4);
}

std::string bodyOf(const std::string& stream) {
    size_t end = stream.find("\r\n\r\n");
    return end == std::string::npos ? "" : stream.substr(end + 4);
}

// A listener that greets as an FTP server would and records who came.
ScriptedServer* ftpListener() {
    return new ScriptedServer([](ScriptedConnection& c) {
        c.send("220 ready\r\n");
        c.awaitClose();
    });
}

// A redirect to another scheme is not followed: the caller gets the redirect itself, and
// nothing reaches the other place. Within a scheme redirects are followed.
TEST(HostileReply, RedirectsStayInTheirScheme) {
    std::string dir = "/tmp/movane-hostile-" + std::to_string(getpid());
    TestCertificates certs = MakeTestCertificates(dir);
    ASSERT_TRUE(certs.ok) << certs.error;
    mkdir((dir + "/device").c_str(), 0755);
    mkdir((dir + "/device/Storage").c_str(), 0755);
    ASSERT_EQ(0, system(("cp " + certs.caDer + " " + dir + "/device/Storage/tck2.cer").c_str()));
    std::string oldRoot = FsGetDeviceRoot();
    FsSetDeviceRoot((dir + "/device").c_str());

    HttpTestServer plain;
    HttpTestServer secure(certs.serverCert, certs.serverKey);
    std::unique_ptr<ScriptedServer> ftp(ftpListener());
    // an https listener that counts who comes, for the moves from http
    ScriptedServer tlsDoor([](ScriptedConnection& c) { c.awaitClose(); });
    ASSERT_TRUE(plain.ok() && secure.ok() && ftp->ok() && tlsDoor.ok());
    std::string http = "http://127.0.0.1:" + std::to_string(plain.port());
    std::string https = "https://localhost:" + std::to_string(secure.port());
    std::string ftpUrl = "ftp://127.0.0.1:" + std::to_string(ftp->port()) + "/secret";
    std::string toTls = "https://127.0.0.1:" + std::to_string(tlsDoor.port()) + "/fixed";
    struct Case {
        const char* name;
        std::string url;
        int32_t method;
        const char* status;    // the status line handed over
        std::string location;  // its Location, "" when followed
    } cases[] = {
        {"http to ftp", http + "/moved?" + ftpUrl, MK_HTTP_GET, "HTTP/1.1 302 Found", ftpUrl},
        {"http to ftp, POST", http + "/moved?" + ftpUrl, MK_HTTP_POST, "HTTP/1.1 302 Found", ftpUrl},
        {"http to https", http + "/moved?" + toTls, MK_HTTP_GET, "HTTP/1.1 302 Found", toTls},
        {"http to HTTPS in capitals", http + "/moved?HTTPS://127.0.0.1:" + std::to_string(tlsDoor.port()) + "/x",
         MK_HTTP_HEAD, "HTTP/1.1 302 Found", "HTTPS://127.0.0.1:" + std::to_string(tlsDoor.port()) + "/x"},
        {"http to another scheme", http + "/moved?gopher://127.0.0.1:" + std::to_string(ftp->port()) + "/", MK_HTTP_GET,
         "HTTP/1.1 302 Found", "gopher://127.0.0.1:" + std::to_string(ftp->port()) + "/"},
        {"https to http", https + "/moved?" + http + "/fixed", MK_HTTP_GET, "HTTP/1.1 302 Found", http + "/fixed"},
        {"https to ftp", https + "/moved?" + ftpUrl, MK_HTTP_GET, "HTTP/1.1 302 Found", ftpUrl},
        {"http within http", http + "/moved?" + http + "/fixed", MK_HTTP_GET, "HTTP/1.1 200 OK", ""},
        {"http relative", http + "/redirect", MK_HTTP_GET, "HTTP/1.1 200 OK", ""},
        {"https within https", https + "/moved?/fixed", MK_HTTP_GET, "HTTP/1.1 200 OK", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string before = plain.received();
        Client client;
        Exchange x = exchange(c.url, c.method, {}, c.method == MK_HTTP_POST ? "form=1" : "");
        EXPECT_EQ(0, x.error) << x.step;
        std::string head = headOf(x.stream);
        EXPECT_EQ(0u, head.find(std::string(c.status) + "\r\n")) << head;
        if (!c.location.empty()) {
            EXPECT_NE(std::string::npos, head.find("Location: " + c.location + "\r\n")) << head;
            if (c.method != MK_HTTP_HEAD) {
                EXPECT_EQ("moved\n", bodyOf(x.stream)) << "the redirect's own body";
            }
        } else {
            EXPECT_EQ("fixed body\n", bodyOf(x.stream));
        }
        if (c.name == std::string("https to http")) {
            EXPECT_EQ(before, plain.received()) << "nothing went to the http server";
        }
    }
    EXPECT_EQ(0, ftp->connections()) << ftp->received();
    EXPECT_EQ(0, tlsDoor.connections());
    FsSetDeviceRoot(oldRoot.c_str());
    system(("rm -rf " + dir).c_str());
}

// Framing the client must not trust: the length handed over agrees with what is delivered,
// or the reply is refused.
TEST(HostileReply, FramingThatContradictsItself) {
    HttpTestServer server;
    ASSERT_TRUE(server.ok());
    struct Case {
        const char* path;
        int32_t error;       // 0: delivered
        std::string head;    // lines the head holds, in order
        std::string absent;  // a line it must not hold
        std::string body;
    } cases[] = {
        {"/lf", 0, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 8\r\n", "\n\n", "lf only\n"},
        {"/two-lengths", MK_HTTP_ERROR_OTHER, "", "", ""},
        {"/same-lengths", 0, "HTTP/1.1 200 OK\r\n", "", "01234"},
        {"/chunked-length", 0, "HTTP/1.1 200 OK\r\n", "Content-Length", "chunk one\nchunk two\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Client client;
        Exchange x = exchange("http://127.0.0.1:" + std::to_string(server.port()) + c.path, MK_HTTP_GET, {}, "");
        EXPECT_EQ(c.error, x.error) << x.step;
        if (c.error != 0) continue;
        std::string head = headOf(x.stream);
        EXPECT_EQ(0u, head.find(c.head)) << head;
        EXPECT_EQ(head.size() - 4, head.find("\r\n\r\n")) << "the head ends in an empty line";
        for (size_t i = 0; i < head.size(); i++) {
            if (head[i] == '\n') {
                EXPECT_EQ('\r', head[i - 1]) << "every line ends in CR LF: " << head;
            }
        }
        if (!c.absent.empty()) {
            EXPECT_EQ(std::string::npos, head.find(c.absent)) << head;
        }
        EXPECT_EQ(c.body, bodyOf(x.stream));
    }
}

// Replies that hold the connection: bytes dripped slower than whole lines are progress;
// interim replies without a final one are refused instead of waited on for ever.
TEST(HostileReply, DrippedAndEndlessInterimReplies) {
    InactivityLimit limit(1000);
    ScriptedServer drip([](ScriptedConnection& c) {
        if (c.readHead().empty()) return;
        std::string reply = "HTTP/1.1 200 OK\r\nX-Drip: 0123456789\r\nContent-Length: 4\r\n\r\ndrip";
        // the header line alone takes five times the limit
        size_t line = reply.find("X-Drip"), end = reply.find("\r\n", line) + 2;
        c.send(reply.substr(0, line));
        for (size_t i = line; i < end; i++) {
            if (!c.pause(250) || !c.send(reply.substr(i, 1))) return;
        }
        c.send(reply.substr(end));
        c.awaitClose();
    });
    ScriptedServer interim([](ScriptedConnection& c) {
        if (c.readHead().empty()) return;
        while (c.send("HTTP/1.1 100 Continue\r\n\r\n")) {
            // a short pause: progress enough to never reach the inactivity limit
            if (!c.pause(5)) return;
        }
    });
    ASSERT_TRUE(drip.ok() && interim.ok());
    {
        Client client;
        Exchange x = exchange("http://127.0.0.1:" + std::to_string(drip.port()) + "/", MK_HTTP_GET, {}, "");
        EXPECT_EQ(0, x.error) << x.step;
        EXPECT_EQ("drip", bodyOf(x.stream));
        EXPECT_NE(std::string::npos, x.stream.find("X-Drip: 0123456789\r\n"));
    }
    {
        Client client;
        Exchange x = exchange("http://127.0.0.1:" + std::to_string(interim.port()) + "/", MK_HTTP_GET, {}, "");
        EXPECT_EQ(MK_HTTP_ERROR_OTHER, x.error) << x.step;
        EXPECT_STREQ("finish", x.step);
    }
}

// A server that answers before it reads the request body: the answer is delivered as soon
// as it came, whatever is left of the body is not sent, and nothing waits for the limit.
TEST(HostileReply, AnswerBeforeTheBodyWasRead) {
    // far beyond the event waits of the test: reaching it shows as a missing event
    InactivityLimit limit(60000);
    ScriptedServer early([](ScriptedConnection& c) {
        if (c.readHead().empty()) return;
        c.send("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 6\r\n\r\nearly\n");
        c.awaitClose();
    });
    ASSERT_TRUE(early.ok());
    // larger than what the sockets between the two can hold
    std::string body(16 * 1024 * 1024, 'b');
    struct Case {
        const char* name;
        std::vector<std::string> headers;
    } cases[] = {
        {"with a length", {"Content-Length: " + std::to_string(body.size())}},
        {"chunked", {"Transfer-Encoding: chunked"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Client client;
        Exchange x = exchange("http://127.0.0.1:" + std::to_string(early.port()) + "/", MK_HTTP_POST, c.headers, body);
        EXPECT_EQ(0, x.error) << x.step;
        EXPECT_EQ(0u, x.stream.find("HTTP/1.1 200 OK\r\n"));
        EXPECT_EQ("early\n", bodyOf(x.stream));
    }
}

}  // namespace
