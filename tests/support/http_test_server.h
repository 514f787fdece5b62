// A small HTTP/1.1 server for the network tests, on 127.0.0.1 at an ephemeral port, plain
// or over TLS (OpenSSL), with fixed routes for the cases the client must handle, and a
// record of every request byte it received. Its threads end and are joined when it is
// destroyed, whatever state its connections are in. Also: a test CA and server
// certificates made with the openssl command.
#pragma once

#include <stdint.h>

#include <atomic>
#include <string>

#include "support/loopback_listener.h"

// Routes (any method unless said):
//   /fixed       200, Content-Length, "fixed body\n"
//   /chunked     200, chunked, "chunk one\n" "chunk two\n" "chunk three\n"
//   /empty       200, Content-Length: 0
//   /short       200, Content-Length: 100, then 10 bytes and the connection closes
//   /stall       reads the request and answers nothing until the server stops
//   /redirect    302 to /fixed, with a body;  /moved?<location>  302 to the location given
//   /lf          200 with LF-only line ends, Content-Length: 8, "lf only\n"
//   /two-lengths 200 with Content-Length: 5 and Content-Length: 10, then 10 bytes
//   /same-lengths  200 with Content-Length: 5 twice, then 5 bytes
//   /chunked-length  200 chunked with Content-Length: 3, "chunk one\n" "chunk two\n"
//   /missing     404 "not here\n"        /broken  500 "broken\n"
//   /auth        401 with WWW-Authenticate: Basic realm="movane", body "who are you\n"
//   /echo        200 text/plain: the method, target, each request header line and the
//                body as received; response header "X-Reply: yes"
//   /cookie      200 with Set-Cookie: flavour=oat;  /whoami  200 echoing the Cookie header
//   /big         200, Content-Length: 10485760, a repeating byte pattern
//   /slow        200, chunked, three chunks 100 ms apart
class HttpTestServer {
public:
    // certFile and keyFile (PEM) make it a TLS server; empty: plain HTTP.
    explicit HttpTestServer(const std::string& certFile = "", const std::string& keyFile = "");
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    bool ok() const { return listener_.ok(); }
    int port() const { return listener_.port(); }
    // every request byte received so far, all connections in order of arrival
    std::string received() { return listener_.received(); }
    int connectionsServed() const { return served_.load(); }
    // the byte the /big body has at offset i
    static char bigByte(int64_t i) { return (char)('a' + (i % 26)); }
    static const int64_t kBigSize = 10485760;

private:
    void serve(int fd);

    void* sslContext_ = nullptr;
    std::atomic<int> served_{0};
    LoopbackListener listener_;
};

// A test CA and three certificates it signed (localhost and 127.0.0.1; another name; one
// that expired in 2020), made with the openssl command in dir. ok is false when the
// command failed (its output is in error).
struct TestCertificates {
    bool ok = false;
    std::string error;
    std::string caPem, caDer;
    std::string serverCert, serverKey;
    std::string otherNameCert, otherNameKey;
    std::string expiredCert, expiredKey;
};
TestCertificates MakeTestCertificates(const std::string& dir);

// A port on 127.0.0.1 where nothing listens (bound and closed again).
int RefusedPort();
