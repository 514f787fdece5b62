// The internet session against the local test server: every route the HTTP client must
// handle, the request bytes as they arrive at the server, the TLS failures by their error
// numbers, and the certificate facts read from a live connection.
#include "platform/inet.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "support/http_test_server.h"

namespace {

// Owns an InetSession opened with the given timeout in milliseconds and an optional certificate
// file to trust, with no proxy of its own and direct off.
struct Session {
    InetSession* s;
    explicit Session(uint32_t timeoutMs, const char* certFile = nullptr) {
        InetSessionOptions o = {timeoutMs, nullptr, certFile, nullptr, 0};
        s = InetSessionOpen(&o);
    }
    ~Session() { InetSessionClose(s); }
};

// What one fetch saw: endResult is -1 when the request never opened or InetEndRequest failed, and
// error then holds the reason; readError is set only when a read fails partway.
struct FetchResult {
    int endResult = 0;
    int error = 0;
    int status = 0;
    std::string headers;
    std::string body;
    int readError = 0;
};

// Opens, ends and reads one request, piece bytes at a time: 7 by default, so even short bodies
// take many reads and cross chunk edges. piece must stay within the 64-byte buffer.
FetchResult fetch(InetSession* s, const std::string& url, int verb = INET_GET, int piece = 7) {
    FetchResult r;
    int error = 0;
    InetRequest* q = InetRequestOpen(s, url.c_str(), verb, &error);
    if (q == nullptr) {
        r.endResult = -1;
        r.error = error;
        return r;
    }
    // Only when InetEndRequest returns 0 are the status, head and body read.
    r.endResult = InetEndRequest(q);
    r.error = InetLastError(q);
    if (r.endResult == 0) {
        r.status = InetStatusCode(q);
        int n = 0;
        const char* h = InetRawHeaders(q, &n);
        // The raw head is taken by its length, not as a C string.
        r.headers.assign(h, (size_t)n);
        char buffer[64];
        for (;;) {
            int got = InetRead(q, buffer, piece);
            // A negative read ends the loop with its error kept, and the bytes read before it stay
            // in body, as the /short route needs.
            if (got < 0) {
                r.readError = InetLastError(q);
                break;
            }
            // 0 marks the end of the body.
            if (got == 0) break;
            r.body.append(buffer, (size_t)got);
        }
    }
    InetRequestClose(q);
    return r;
}

std::string tempDir() {
    char path[] = "/tmp/movane-inet-XXXXXX";
    // mkdtemp fills in the Xs of path itself, so path then names the new folder; on failure /tmp
    // is used.
    return mkdtemp(path) != nullptr ? path : "/tmp";
}

TEST(Inet, PlainRoutes) {
    HttpTestServer server;
    ASSERT_TRUE(server.ok());
    Session session(5000);
    std::string base = "http://127.0.0.1:" + std::to_string(server.port());
    // Each route must end InetEndRequest with 0, even 401, 404 and 500, since an error status is
    // still a reply. /redirect is followed to the /fixed body, HEAD reads nothing, and /short
    // gives 10 bytes before the connection reset, which shows up as a read error, not an end
    // error.
    struct Case {
        const char* path;
        int verb;
        int status;
        const char* body;
        int readError;
    } cases[] = {
        {"/fixed", INET_GET, 200, "fixed body\n", 0},
        {"/chunked", INET_GET, 200, "chunk one\nchunk two\nchunk three\n", 0},
        {"/slow", INET_GET, 200, "chunk one\nchunk two\nchunk three\n", 0},
        {"/empty", INET_GET, 200, "", 0},
        {"/redirect", INET_GET, 200, "fixed body\n", 0},
        {"/missing", INET_GET, 404, "not here\n", 0},
        {"/broken", INET_GET, 500, "broken\n", 0},
        {"/auth", INET_GET, 401, "who are you\n", 0},
        {"/fixed", INET_HEAD, 200, "", 0},
        {"/short", INET_GET, 200, "0123456789", INET_ERROR_CONNECTION_RESET},
    };
    for (const Case& c : cases) {
        FetchResult r = fetch(session.s, base + c.path, c.verb);
        SCOPED_TRACE(c.path);
        EXPECT_EQ(0, r.endResult) << r.error;
        EXPECT_EQ(c.status, r.status);
        EXPECT_EQ(c.body, r.body);
        EXPECT_EQ(c.readError, r.readError);
        // The raw head starts with the status line and ends with the blank line, CR LF CR LF
        // included.
        EXPECT_EQ(0u, r.headers.find("HTTP/1.1 ")) << r.headers;
        EXPECT_EQ("\r\n\r\n", r.headers.substr(r.headers.size() - 4));
    }
    EXPECT_EQ(1, InetLiveRequests()) << "only the session is left";
}

TEST(Inet, RequestBytesAreTheCallersOwn) {
    HttpTestServer server;
    ASSERT_TRUE(server.ok());
    Session session(5000);
    std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/echo";
    struct Case {
        const char* name;
        bool fixedLength;
        const char* expectHead;
    } cases[] = {
        {"fixed length", true, "Content-Length: 11\r\n"},
        {"chunked", false, "Transfer-Encoding: chunked\r\n"},
    };
    for (const Case& c : cases) {
        int error = 0;
        InetRequest* q = InetRequestOpen(session.s, url.c_str(), INET_POST, &error);
        ASSERT_NE(nullptr, q);
        EXPECT_EQ(0, InetAddHeader(q, "X-One", 5, "a", 1));
        // A second value under the same name is joined to the first with a comma, as the later
        // search for "X-One: a, b" checks.
        EXPECT_EQ(0, InetAddHeader(q, "X-One", 5, "b", 1)) << "joins the first";
        // A value holding CR LF is refused, so no header can be slipped into the head; 14 is the
        // value's length.
        EXPECT_EQ(-1, InetAddHeader(q, "X-Bad", 5, "v\r\nInjected: 1", 14));
        if (c.fixedLength) {
            // Given a Content-Length of 11, the length of "hello world", the body goes as plain
            // bytes; without one it goes chunked.
            EXPECT_EQ(0, InetAddHeader(q, "Content-Length", 14, "11", 2));
        }
        EXPECT_EQ(5, InetWriteBody(q, "hello", 5));
        EXPECT_EQ(6, InetWriteBody(q, " world", 6));
        // The first body write sent the head, so later headers are refused.
        EXPECT_EQ(-1, InetAddHeader(q, "X-Late", 6, "x", 1)) << "the head has gone";
        ASSERT_EQ(0, InetEndRequest(q)) << InetLastError(q);
        std::string body;
        char buffer[256];
        int n;
        while ((n = InetRead(q, buffer, sizeof buffer)) > 0) body.append(buffer, (size_t)n);
        // 0 after the loop means the body ended cleanly, not with an error.
        EXPECT_EQ(0, n);
        InetRequestClose(q);
        // The trace is set after the reads, so it labels only the checks that follow.
        SCOPED_TRACE(c.name);
        EXPECT_NE(std::string::npos, body.find("X-One: a, b\r\n")) << body;
        EXPECT_NE(std::string::npos, body.find(c.expectHead)) << body;
        EXPECT_EQ(std::string::npos, body.find("Accept:")) << "no default Accept";
        EXPECT_EQ(std::string::npos, body.find("Expect:")) << "no 100-continue";
        EXPECT_EQ(std::string::npos, body.find("Injected")) << body;
        EXPECT_EQ("hello world", body.substr(body.size() - 11));
    }
}

TEST(Inet, CookiesLastForTheSession) {
    HttpTestServer server;
    ASSERT_TRUE(server.ok());
    Session session(5000);
    std::string base = "http://127.0.0.1:" + std::to_string(server.port());
    EXPECT_EQ("set\n", fetch(session.s, base + "/cookie").body);
    // The cookie set by /cookie comes back on the same session's next request.
    EXPECT_EQ("cookie=flavour=oat\n", fetch(session.s, base + "/whoami").body);
    Session fresh(5000);
    // A new session starts with no cookies, so they belong to one session, not to the process.
    EXPECT_EQ("cookie=\n", fetch(fresh.s, base + "/whoami").body);
}

TEST(Inet, FailuresAndTimeOut) {
    HttpTestServer server;
    ASSERT_TRUE(server.ok());
    // A 400 ms timeout keeps the /stall case short.
    Session session(400);
    // endResult -1 covers a failure in either InetRequestOpen or InetEndRequest; error holds the
    // reason from whichever failed.
    FetchResult refused = fetch(session.s, "http://127.0.0.1:" + std::to_string(RefusedPort()) + "/fixed");
    EXPECT_EQ(-1, refused.endResult);
    EXPECT_EQ(INET_ERROR_CANNOT_CONNECT, refused.error);
    FetchResult stalled = fetch(session.s, "http://127.0.0.1:" + std::to_string(server.port()) + "/stall");
    EXPECT_EQ(-1, stalled.endResult);
    EXPECT_EQ(INET_ERROR_TIMEOUT, stalled.error);
    // An unknown scheme and a URL with no host are both bad URLs.
    FetchResult bad = fetch(session.s, "ftp://127.0.0.1/x");
    EXPECT_EQ(INET_ERROR_BAD_URL, bad.error);
    EXPECT_EQ(INET_ERROR_BAD_URL, fetch(session.s, "http://").error);
}

TEST(Inet, TlsVerdictsAndSessionFacts) {
    std::string dir = tempDir();
    // Writes a test CA and the server keys and certificates into the folder; the CA is then given
    // as trust in DER or in PEM form.
    TestCertificates certs = MakeTestCertificates(dir);
    ASSERT_TRUE(certs.ok) << certs.error;
    // The trusted cases reach the server by name and by address; with no CA given the chain is not
    // trusted, and the other-name and expired certificates fail on the name and on the date.
    struct Case {
        const char* name;
        std::string cert, key;
        const char* host;
        const char* trust;
        int error;
    } cases[] = {
        {"trusted", certs.serverCert, certs.serverKey, "localhost", certs.caDer.c_str(), INET_OK},
        {"trusted by address", certs.serverCert, certs.serverKey, "127.0.0.1", certs.caPem.c_str(), INET_OK},
        {"unknown CA", certs.serverCert, certs.serverKey, "localhost", nullptr, INET_ERROR_INVALID_CA},
        {"other name", certs.otherNameCert, certs.otherNameKey, "localhost", certs.caDer.c_str(),
         INET_ERROR_CERT_CN_INVALID},
        {"expired", certs.expiredCert, certs.expiredKey, "localhost", certs.caDer.c_str(),
         INET_ERROR_CERT_DATE_INVALID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpTestServer server(c.cert, c.key);
        ASSERT_TRUE(server.ok());
        Session session(5000, c.trust);
        std::string url = std::string("https://") + c.host + ":" + std::to_string(server.port()) + "/fixed";
        int error = 0;
        InetRequest* q = InetRequestOpen(session.s, url.c_str(), INET_GET, &error);
        ASSERT_NE(nullptr, q);
        int end = InetEndRequest(q);
        // INET_OK comes with 0 from InetEndRequest, and each TLS failure with -1 and its own error
        // number.
        EXPECT_EQ(c.error == INET_OK ? 0 : -1, end);
        EXPECT_EQ(c.error, InetLastError(q));
        // The certificate facts are there only after a handshake that passed; a failed one leaves
        // null.
        const TlsSessionInfo* tls = InetTlsInfo(q);
        if (c.error == INET_OK) {
            ASSERT_NE(nullptr, tls);
            EXPECT_EQ(TLS_PROTOCOL_TLS13, tls->protocol);
            EXPECT_EQ(0, strncmp(tls->cipherSuite, "TLS_", 4)) << tls->cipherSuite;
            EXPECT_STREQ("X.509", tls->type);
            EXPECT_EQ(3, tls->version);
            EXPECT_STREQ("CN=localhost, O=Movane Test", tls->subject);
            EXPECT_STREQ("CN=Movane Test CA, O=Movane", tls->issuer);
            EXPECT_STREQ("SHA256withECDSA", tls->sigAlgName);
            // 15 characters ending in Z, as in the YYYYMMDDHHMMSSZ form.
            EXPECT_EQ(15u, strlen(tls->notBefore));
            EXPECT_EQ('Z', tls->notAfter[14]);
            // Three serial bytes, 01 AB 0F, as the test certificates are expected to carry.
            ASSERT_EQ(3, tls->serialLength);
            EXPECT_EQ(0x01, tls->serial[0]);
            EXPECT_EQ(0xAB, tls->serial[1]);
            EXPECT_EQ(0x0F, tls->serial[2]);
            char body[32];
            // 11 bytes, "fixed body\n", the /fixed route's body, now read over TLS.
            EXPECT_EQ(11, InetRead(q, body, sizeof body));
        } else {
            EXPECT_EQ(nullptr, tls);
        }
        InetRequestClose(q);
    }
}

TEST(Inet, EscapesUrlsAsABrowser) {
    struct Case {
        std::u16string in;
        const char* out;
    } cases[] = {
        {u"http://h/a b", "http://h/a%20b"},
        {u"http://h/caf\u00e9", "http://h/caf%C3%A9"},
        {u"http://h/\u65e5", "http://h/%E6%97%A5"},
        {u"http://h/\U0001F600", "http://h/%F0%9F%98%80"},
        {u"http://h/%41?q=1", "http://h/%41?q=1"},
        {std::u16string(u"http://h/") + (char16_t)0xD800, "http://h/%EF%BF%BD"},
    };
    // The input is UTF-16, and each character that is escaped goes out as its UTF-8 bytes in
    // percent form: é (U+00E9) as %C3%A9, the emoji's surrogate pair as four bytes, and a lone
    // surrogate as U+FFFD, %EF%BF%BD. An existing %41 is kept as it is.
    for (const Case& c : cases) {
        char out[64];
        int n = InetEscapeUrl((const uint16_t*)c.in.data(), (int)c.in.size(), out, sizeof out);
        EXPECT_STREQ(c.out, out);
        // The return value is the length of the escaped text.
        EXPECT_EQ((int)strlen(c.out), n);
    }
    char tiny[5];
    // Two é need 12 characters, %C3%A9%C3%A9; the return is that full length even though the
    // 5-byte buffer holds only %C3% and its terminator.
    EXPECT_EQ(12, InetEscapeUrl((const uint16_t*)u"\u00e9\u00e9", 2, tiny, sizeof tiny));
    EXPECT_STREQ("%C3%", tiny) << "cut and terminated";
}

// A session that goes direct takes no proxy, neither the environment's nor its own
// option's; one that does not takes the environment's. 127.0.0.2 is outside the loopback
// exception and nothing listens there: a request that went direct is refused.
TEST(Inet, ADirectSessionTakesNoProxy) {
    HttpTestServer proxy;
    ASSERT_TRUE(proxy.ok());
    const std::string proxyUrl = "http://127.0.0.1:" + std::to_string(proxy.port());
    const std::string target = "http://127.0.0.2:" + std::to_string(proxy.port()) + "/fixed";
    const char* before = getenv("http_proxy");
    // Copied before setenv, which can invalidate getenv's pointer, and put back after the cases.
    std::string saved = before ? before : "";
    setenv("http_proxy", proxyUrl.c_str(), 1);
    struct Case {
        const char* what;
        int32_t direct;
        bool ownProxy;  // the session names the proxy itself
        bool proxied;
    } cases[] = {
        {"the environment's proxy", 0, false, true},
        {"the session's proxy", 0, true, true},
        {"direct", 1, false, false},
        {"direct over the session's proxy", 1, true, false},
    };
    for (const Case& k : cases) {
        InetSessionOptions o = {2000, k.ownProxy ? proxyUrl.c_str() : nullptr, nullptr, nullptr, k.direct};
        InetSession* s = InetSessionOpen(&o);
        ASSERT_NE(nullptr, s) << k.what;
        // Only the bytes the proxy receives from here on belong to this case.
        size_t seen = proxy.received().size();
        FetchResult r = fetch(s, target);
        InetSessionClose(s);
        std::string got = proxy.received().substr(seen);
        if (k.proxied) {
            // A proxied request names the whole target URL in its request line.
            EXPECT_EQ(0u, got.find("GET " + target + " HTTP/1.1\r\n")) << k.what << got;
        } else {
            EXPECT_EQ(INET_ERROR_CANNOT_CONNECT, r.error) << k.what;
            EXPECT_EQ("", got) << k.what;
        }
    }
    if (before)
        setenv("http_proxy", saved.c_str(), 1);
    else
        unsetenv("http_proxy");
}

}  // namespace
