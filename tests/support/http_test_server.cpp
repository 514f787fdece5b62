/*
 * Serves the network tests over HTTP/1.1, plain or TLS, on connections handed out by a
 * LoopbackListener. The constructor prepares the TLS context and starts the listener, and serve
 * then runs once per connection on its own thread: handshake, read one request, record its bytes,
 * pick a route by path, write one answer, close. Every read waits through Conn, so stopping the
 * listener ends a blocked connection. MakeTestCertificates builds a CA and certificates by running
 * the openssl command, and RefusedPort finds a loopback port with nothing listening.
 */
#include "support/http_test_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

namespace {

// One connection, plain or TLS; every wait also watches the server's stop pipe.
struct Conn {
    int fd;
    SSL* ssl;
    int stopFd;

    bool waitReadable() {
        // Decrypted bytes already buffered inside OpenSSL do not show on the socket, so polling
        // first would block while data is ready.
        if (ssl != nullptr && SSL_pending(ssl) > 0) return true;
        pollfd p[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        for (;;) {
            int n = poll(p, 2, -1);
            if (n < 0) return false;
            // The stop pipe is checked before the socket, so a stop wins even when data is also
            // ready.
            if (p[1].revents != 0) return false;
            if (p[0].revents != 0) return true;
        }
    }
    int readSome(char* buffer, int size) {
        for (;;) {
            if (!waitReadable()) return -1;
            // Plain recv gives 0 when the peer closes and -1 on error, the same meaning as the TLS
            // branch below.
            if (ssl == nullptr) return (int)recv(fd, buffer, (size_t)size, 0);
            int n = SSL_read(ssl, buffer, size);
            if (n > 0) return n;
            int e = SSL_get_error(ssl, n);
            if (e == SSL_ERROR_WANT_READ) continue;
            // A TLS close_notify becomes 0, like a plain end of stream; any other error is -1.
            return e == SSL_ERROR_ZERO_RETURN ? 0 : -1;
        }
    }
    bool writeAll(const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            int n = ssl != nullptr ? SSL_write(ssl, bytes.data() + done, (int)(bytes.size() - done))
                                   : (int)send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            // MSG_NOSIGNAL makes a closed peer an error return here instead of a SIGPIPE.
            if (n <= 0) return false;
            done += (size_t)n;
        }
        return true;
    }
};

// Every answer carries Connection: close; withLength false leaves Content-Length out.
std::string response(int code, const char* reason, const std::string& headers, const std::string& body,
                     bool withLength = true) {
    std::string r = "HTTP/1.1 " + std::to_string(code) + " " + reason + "\r\n" + headers;
    if (withLength) r += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return r + "Connection: close\r\n\r\n" + body;
}

// Hex size line, data, CRLF: "chunk one\n" (10 bytes) becomes "a\r\nchunk one\n\r\n".
std::string chunk(const std::string& data) {
    char size[16];
    snprintf(size, sizeof size, "%zx\r\n", data.size());
    return size + data + "\r\n";
}

// Matches the name case-insensitively only when a colon follows it directly, strips leading spaces
// and returns the first match, or "" when absent. The search starts after the first CRLF, so the
// request line never matches.
std::string headerValue(const std::string& head, const char* name) {
    size_t pos = 0;
    size_t n = strlen(name);
    while ((pos = head.find("\r\n", pos)) != std::string::npos) {
        pos += 2;
        if (head.size() >= pos + n + 1 && strncasecmp(head.c_str() + pos, name, n) == 0 && head[pos + n] == ':') {
            size_t end = head.find("\r\n", pos);
            std::string v = head.substr(pos + n + 1, end - pos - n - 1);
            while (!v.empty() && v[0] == ' ') v.erase(0, 1);
            return v;
        }
    }
    return "";
}

// stderr is merged into the output, which is appended to *output; the result is pclose's status,
// nonzero when the command failed, or -1 when popen did.
int run(const std::string& command, std::string* output) {
    std::string full = command + " 2>&1";
    FILE* p = popen(full.c_str(), "r");
    if (p == nullptr) return -1;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, p) != nullptr) *output += buffer;
    return pclose(p);
}

}  // namespace

// On a TLS setup failure it returns before starting the listener, so ok() is false and sslContext_
// stays null.
HttpTestServer::HttpTestServer(const std::string& certFile, const std::string& keyFile) {
    if (!certFile.empty()) {
        SSL_CTX* context = SSL_CTX_new(TLS_server_method());
        if (context == nullptr || SSL_CTX_use_certificate_chain_file(context, certFile.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(context, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
            if (context) SSL_CTX_free(context);
            return;
        }
        sslContext_ = context;
    }
    listener_.start([this](int fd) { serve(fd); });
}

HttpTestServer::~HttpTestServer() {
    // the connections' threads end before the context they use goes
    listener_.stop();
    // Freed only after stop has joined every connection thread using it.
    if (sslContext_ != nullptr) SSL_CTX_free((SSL_CTX*)sslContext_);
}

void HttpTestServer::serve(int fd) {
    Conn c = {fd, nullptr, listener_.stopFd()};
    if (sslContext_ != nullptr) {
        c.ssl = SSL_new((SSL_CTX*)sslContext_);
        SSL_set_fd(c.ssl, fd);
        // the handshake, with the stop pipe watched between its steps
        for (;;) {
            int r = SSL_accept(c.ssl);
            if (r == 1) break;
            int e = SSL_get_error(c.ssl, r);
            // Anything other than want-read or want-write ends the connection, as does a stop or
            // poll failure while waiting; served_ is not counted then.
            if ((e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) || !c.waitReadable()) {
                SSL_free(c.ssl);
                ERR_clear_error();
                return;
            }
        }
    }
    // request head, then the body by Content-Length or chunked
    std::string in;
    char buffer[16384];
    size_t headEnd;
    // Reads until the blank line ends the head, or until end of stream or stop; in that case
    // everything read is taken as the head and there is no body.
    while ((headEnd = in.find("\r\n\r\n")) == std::string::npos) {
        int n = c.readSome(buffer, sizeof buffer);
        if (n <= 0) break;
        in.append(buffer, (size_t)n);
    }
    // The head keeps the CRLF of its last header line, so headerValue finds where that line ends.
    std::string head = headEnd == std::string::npos ? in : in.substr(0, headEnd + 2);
    std::string body;
    if (headEnd != std::string::npos) {
        // Body bytes that arrived with the head.
        std::string rest = in.substr(headEnd + 4);
        std::string lengthText = headerValue(head, "Content-Length");
        bool chunked = strcasecmp(headerValue(head, "Transfer-Encoding").c_str(), "chunked") == 0;
        if (chunked) {
            // read until the last chunk, then decode
            while (rest.find("\r\n0\r\n\r\n") == std::string::npos && rest.compare(0, 5, "0\r\n\r\n") != 0) {
                int n = c.readSome(buffer, sizeof buffer);
                if (n <= 0) break;
                rest.append(buffer, (size_t)n);
            }
            size_t pos = 0;
            for (;;) {
                size_t eol = rest.find("\r\n", pos);
                if (eol == std::string::npos) break;
                // strtoul stops at the first non-hex character; a size of 0 or an unreadable size
                // line ends the decoding.
                size_t size = strtoul(rest.substr(pos, eol - pos).c_str(), nullptr, 16);
                if (size == 0) break;
                body += rest.substr(eol + 2, size);
                pos = eol + 2 + size + 2;
            }
            in = in.substr(0, headEnd + 4) + rest;
        } else {
            // Without Content-Length there is no body to wait for.
            size_t want = lengthText.empty() ? 0 : strtoul(lengthText.c_str(), nullptr, 10);
            while (rest.size() < want) {
                int n = c.readSome(buffer, sizeof buffer);
                if (n <= 0) break;
                rest.append(buffer, (size_t)n);
            }
            body = rest;
            in = in.substr(0, headEnd + 4) + rest;
        }
    }
    // Recorded before routing, so received() also holds requests whose route never answers, such
    // as /stall.
    listener_.record(in);
    size_t sp1 = head.find(' ');
    // From "GET /a?b HTTP/1.1" this yields method "GET" and target "/a?b"; a head without two
    // spaces gives empty strings and the fallback route.
    size_t sp2 = sp1 == std::string::npos ? sp1 : head.find(' ', sp1 + 1);
    std::string method = sp1 == std::string::npos ? "" : head.substr(0, sp1);
    std::string target = sp2 == std::string::npos ? "" : head.substr(sp1 + 1, sp2 - sp1 - 1);
    bool isHead = method == "HEAD";
    // routes are chosen by path; a query is only echoed
    std::string route = target.substr(0, target.find('?'));
    auto answer = [&](const std::string& r) {
        if (!isHead) return c.writeAll(r);
        // HEAD gets only the status line and headers, Content-Length included.
        return c.writeAll(r.substr(0, r.find("\r\n\r\n") + 4));
    };
    const char* text = "Content-Type: text/plain\r\n";
    if (route == "/fixed") {
        answer(response(200, "OK", text, "fixed body\n"));
    } else if (route == "/chunked" || route == "/slow") {
        // Written with writeAll directly, so a HEAD request gets the chunks too.
        c.writeAll(
            "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
        const char* parts[] = {"chunk one\n", "chunk two\n", "chunk three\n"};
        for (const char* p : parts) {
            if (route == "/slow") std::this_thread::sleep_for(std::chrono::milliseconds(100));
            c.writeAll(chunk(p));
        }
        c.writeAll("0\r\n\r\n");
    } else if (route == "/empty") {
        answer(response(200, "OK", text, ""));
    } else if (route == "/short") {
        c.writeAll("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n0123456789");
    } else if (route == "/stall") {
        c.waitReadable();  // until the client goes or the server stops
    } else if (route == "/redirect") {
        answer(response(302, "Found", "Location: /fixed\r\n" + std::string(text), "moved\n"));
    } else if (route == "/moved") {
        // 302 to wherever the query says
        std::string to = target.find('?') != std::string::npos ? target.substr(target.find('?') + 1) : "/";
        answer(response(302, "Found", "Location: " + to + "\r\n" + std::string(text), "moved\n"));
    } else if (route == "/lf") {
        c.writeAll("HTTP/1.1 200 OK\nContent-Type: text/plain\nContent-Length: 8\nConnection: close\n\nlf only\n");
    } else if (route == "/two-lengths") {
        c.writeAll("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 10\r\nConnection: close\r\n\r\n0123456789");
    } else if (route == "/same-lengths") {
        c.writeAll("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 5\r\nConnection: close\r\n\r\n01234");
    } else if (route == "/chunked-length") {
        c.writeAll("HTTP/1.1 200 OK\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n" +
                   chunk("chunk one\n") + chunk("chunk two\n") + "0\r\n\r\n");
    } else if (route == "/missing") {
        answer(response(404, "Not Found", text, "not here\n"));
    } else if (route == "/broken") {
        answer(response(500, "Internal Server Error", text, "broken\n"));
    } else if (route == "/auth") {
        answer(response(401, "Unauthorized", "WWW-Authenticate: Basic realm=\"movane\"\r\n" + std::string(text),
                        "who are you\n"));
    } else if (route == "/echo") {
        // The request head, the blank line and the body come back in order, so the body reproduces
        // the request as received.
        answer(response(200, "OK", "X-Reply: yes\r\n" + std::string(text), head + "\r\n" + body));
    } else if (route == "/cookie") {
        answer(response(200, "OK", "Set-Cookie: flavour=oat; Path=/\r\n", "set\n"));
    } else if (route == "/whoami") {
        answer(response(200, "OK", text, "cookie=" + headerValue(head, "Cookie") + "\n"));
    } else if (route == "/big") {
        std::string h =
            "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " + std::to_string(kBigSize) +
            "\r\nConnection: close\r\n\r\n";
        // The header ends in the blank line, so answer sends it whole even for HEAD; the loop
        // below is skipped for HEAD or after a failed write.
        bool ok = answer(h);
        std::string block(65 * 1024 * 26 / 26, 0);
        for (int64_t sent = 0; ok && !isHead && sent < kBigSize;) {
            size_t n = (size_t)std::min<int64_t>((int64_t)block.size(), kBigSize - sent);
            // Offsets are absolute, so the pattern carries on across blocks.
            for (size_t i = 0; i < n; i++) block[i] = bigByte(sent + (int64_t)i);
            ok = c.writeAll(block.substr(0, n));
            sent += (int64_t)n;
        }
    } else {
        answer(response(404, "Not Found", text, "no route\n"));
    }
    // Counted once an answer was attempted, even when its writes failed.
    served_++;
    if (c.ssl != nullptr) {
        SSL_shutdown(c.ssl);
        SSL_free(c.ssl);
    }
    // Clears this thread's OpenSSL error queue so failures here do not show up in later calls on
    // it.
    ERR_clear_error();
}

TestCertificates MakeTestCertificates(const std::string& dir) {
    TestCertificates t;
    // An existing directory leaves mkdir failing harmlessly; the files in it are rewritten.
    mkdir(dir.c_str(), 0755);
    std::string d = dir + "/";
    {
        std::ofstream cnf(d + "ca.cnf");
        cnf << "[ ca ]\ndefault_ca = test\n[ test ]\ndatabase = " << d << "index.txt\nnew_certs_dir = " << d
            << "\nserial = " << d << "serial\ndefault_md = sha256\npolicy = any\nunique_subject = no\n"
            << "[ any ]\ncommonName = supplied\norganizationName = optional\n"
            << "[ localhost ]\nsubjectAltName = DNS:localhost,IP:127.0.0.1\n"
            << "[ other ]\nsubjectAltName = DNS:other.example\n";
        std::ofstream(d + "index.txt").close();
        std::ofstream(d + "serial") << "01AB0F\n";
    }
    const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    auto request = [&](const std::string& name, const std::string& cn) {
        return "openssl req -new" + ec + " -keyout " + d + name + ".key -out " + d + name + ".csr -subj \"/CN=" + cn +
               "/O=Movane Test\"";
    };
    auto sign = [&](const std::string& name, const std::string& extension, const std::string& dates) {
        return "openssl ca -batch -notext -config " + d + "ca.cnf -cert " + d + "ca.pem -keyfile " + d + "ca.key -in " +
               d + name + ".csr -out " + d + name + ".pem -extensions " + extension + " " + dates;
    };
    const std::string now = "-days 30";
    // The CA is made first since every later signing uses ca.pem and ca.key, and each request
    // precedes its signing.
    const std::string commands[] = {
        "openssl req -x509" + ec + " -keyout " + d + "ca.key -out " + d +
            "ca.pem -days 30 -subj \"/CN=Movane Test CA/O=Movane\"",
        "openssl x509 -in " + d + "ca.pem -outform DER -out " + d + "ca.der",
        request("server", "localhost"),
        sign("server", "localhost", now),
        request("other", "other.example"),
        sign("other", "other", now),
        request("expired", "localhost"),
        sign("expired", "localhost", "-startdate 20200101000000Z -enddate 20200201000000Z"),
    };
    for (const std::string& command : commands) {
        // run appends each command's output to t.error; the first failure returns with that
        // command in front, and success clears it below.
        if (run(command, &t.error) != 0) {
            t.error = command + ":\n" + t.error;
            return t;
        }
    }
    t.caPem = d + "ca.pem";
    t.caDer = d + "ca.der";
    t.serverCert = d + "server.pem";
    t.serverKey = d + "server.key";
    t.otherNameCert = d + "other.pem";
    t.otherNameKey = d + "other.key";
    t.expiredCert = d + "expired.pem";
    t.expiredKey = d + "expired.key";
    t.ok = true;
    t.error.clear();
    return t;
}

// The port is bound but never listened on and closed at once, so connecting there is refused; 0
// when no port could be had.
int RefusedPort() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    int port = 0;
    if (fd >= 0 && bind(fd, (sockaddr*)&a, sizeof a) == 0 && getsockname(fd, (sockaddr*)&a, &length) == 0) {
        port = ntohs(a.sin_port);
    }
    if (fd >= 0) close(fd);
    return port;
}
