/*
 * Runs a loopback HTTP server on its own thread that hands TCK suites to the VM and records what
 * the VM sends back. loop accepts one connection at a time and passes it to serve. serve reads the
 * head and a Content-Length or chunked body, logs the request, and then routes it: results, socket
 * echo, a Basic authorization check, the next JAD, a JAR, or 404. Every field touched by serve and
 * the query methods is guarded by lock_, and requested_ wakes waiters on each new request. A byte
 * on the stop pipe ends both the accept wait and any read in progress.
 */
#include "tck_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace {

// Encodes three bytes into four characters and pads a trailing one or two bytes with '='; "ab"
// takes the two-byte branch and yields "YWI=". The result builds the expected Basic credential.
std::string base64(const std::string& in) {
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8 | (unsigned char)in[i + 2];
        out += {abc[v >> 18], abc[(v >> 12) & 63], abc[(v >> 6) & 63], abc[v & 63]};
    }
    if (i + 1 == in.size()) {
        unsigned v = (unsigned char)in[i] << 16;
        out += {abc[v >> 18], abc[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == in.size()) {
        unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8;
        out += {abc[v >> 18], abc[(v >> 12) & 63], abc[(v >> 6) & 63], '='};
    }
    return out;
}

// Reads until the pattern is in the buffer, the peer closes, or the stop pipe speaks.
bool readUntil(int fd, int stopFd, std::string* in, size_t want, const char* pattern) {
    // The condition is checked before each poll, so bytes already buffered count. With no pattern,
    // the read ends once the buffer holds want bytes.
    for (;;) {
        if (pattern != nullptr ? in->find(pattern) != std::string::npos : in->size() >= want) return true;
        pollfd p[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        // poll has no timeout, so only data, the peer closing or the stop pipe ends a wait; a want
        // of 1<<30 therefore holds a connection until one of the last two.
        if (poll(p, 2, -1) <= 0 || p[1].revents != 0) return false;
        char buffer[4096];
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) return false;
        in->append(buffer, (size_t)n);
    }
}

void writeAll(int fd, const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
        // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE; on error the rest of
        // the reply is dropped silently.
        ssize_t n = send(fd, s.data() + done, s.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return;
        done += (size_t)n;
    }
}

// Matching is case-insensitive only if name is passed in lower case. The leading "\r\n" keeps the
// request line from matching, and a missing header gives "".
std::string headerValue(const std::string& head, const std::string& name) {
    std::string lower = head;
    for (char& c : lower) c = (char)tolower((unsigned char)c);
    size_t at = lower.find("\r\n" + name + ":");
    if (at == std::string::npos) return "";
    // Skips the CRLF, the name and the colon, then any spaces. The value is cut from the original
    // head so it keeps its case; "\r\nContent-Length: 12" gives "12".
    at += name.size() + 3;
    while (at < head.size() && head[at] == ' ') at++;
    return head.substr(at, head.find("\r\n", at) - at);
}

}  // namespace

TckServer::TckServer(std::vector<TckTest> tests) : tests_(std::move(tests)) {
    // The stop pipe comes first so that every later failure path still leaves the destructor a
    // pipe to close.
    if (pipe(stopPipe_) != 0) return;
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    // A zeroed address leaves port 0, so the kernel picks a free port and getsockname reads it
    // back into port_.
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd < 0 || bind(fd, (sockaddr*)&a, sizeof a) != 0 || listen(fd, 8) != 0 ||
        getsockname(fd, (sockaddr*)&a, &len) != 0) {
        // On failure no thread starts and nothing is served.
        if (fd >= 0) close(fd);
        return;
    }
    listenFd_ = fd;
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { loop(); });
}

TckServer::~TckServer() {
    if (stopPipe_[1] >= 0) {
        // One byte wakes the poll in loop and any readUntil in serve; both return, and join can
        // then finish.
        char c = 1;
        (void)!write(stopPipe_[1], &c, 1);
    }
    if (thread_.joinable()) thread_.join();
    if (listenFd_ >= 0) close(listenFd_);
    for (int fd : stopPipe_)
        if (fd >= 0) close(fd);
}

std::string TckServer::nextTestUrl(const std::string& userInfo) const {
    // userInfo sits directly before the host, so it must carry its own '@', as in "u:p@".
    return "http://" + userInfo + "127.0.0.1:" + std::to_string(port_) + "/test/getNextApp.jad";
}

void TckServer::requireCredentials(const std::string& user, const std::string& password) {
    // A non-empty user makes every path except /result and /socket2http demand matching Basic
    // credentials.
    std::lock_guard<std::mutex> hold(lock_);
    user_ = user;
    password_ = password;
}

std::vector<std::string> TckServer::results() {
    std::lock_guard<std::mutex> hold(lock_);
    return results_;
}

std::vector<std::string> TckServer::requestLines() {
    std::lock_guard<std::mutex> hold(lock_);
    return lines_;
}

std::vector<int64_t> TckServer::requestTimes(const std::string& line) {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<int64_t> times;
    // lines_ and times_ are appended together under the lock, so index i of each refers to the
    // same request.
    for (size_t i = 0; i < lines_.size(); i++)
        if (lines_[i] == line) times.push_back(times_[i]);
    return times;
}

size_t TckServer::waitForRequests(const std::string& line, size_t count, int deadlineMs) {
    std::unique_lock<std::mutex> hold(lock_);
    auto seen = [&] { return (size_t)std::count(lines_.begin(), lines_.end(), line); };
    // serve notifies after each logged request. The count is returned even when the deadline
    // passed, so the caller compares it with count.
    requested_.wait_for(hold, std::chrono::milliseconds(deadlineMs), [&] { return seen() >= count; });
    return seen();
}

std::string TckServer::requestsText() {
    std::lock_guard<std::mutex> hold(lock_);
    return text_;
}

void TckServer::loop() {
    for (;;) {
        pollfd p[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (poll(p, 2, -1) <= 0 || p[1].revents != 0) return;
        int fd = accept(listenFd_, nullptr, nullptr);
        if (fd < 0) continue;
        // Requests are served one after another on this thread, so a stalled answer blocks every
        // later connection until the stop pipe speaks.
        serve(fd);
        close(fd);
        std::lock_guard<std::mutex> hold(lock_);
        // Once serve sets gone_, closing the listener makes later connections fail.
        if (gone_) {
            close(listenFd_);
            listenFd_ = -1;
            return;
        }
    }
}

void TckServer::answer(int fd, int status, const std::string& body, bool chunked, const std::string& extra) {
    const char* reason = status == 200 ? "OK" : status == 401 ? "Unauthorized" : status == 503 ? "Busy" : "Not Found";
    // Each connection carries a single request, hence Connection: close. extra must end in CRLF.
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nConnection: close\r\n" + extra;
    if (!chunked) {
        out += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    } else {
        out += "Transfer-Encoding: chunked\r\n\r\n";
        // three chunks of unequal size where the body allows
        size_t cuts[] = {0, body.size() / 3, body.size() / 3 + body.size() / 2, body.size()};
        char size[24];
        for (int i = 0; i < 3; i++) {
            if (cuts[i + 1] == cuts[i]) continue;
            snprintf(size, sizeof size, "%zx\r\n", cuts[i + 1] - cuts[i]);
            out += size + body.substr(cuts[i], cuts[i + 1] - cuts[i]) + "\r\n";
        }
        out += "0\r\n\r\n";
    }
    writeAll(fd, out);
}

void TckServer::serve(int fd) {
    std::string in;
    if (!readUntil(fd, stopPipe_[0], &in, 0, "\r\n\r\n")) return;
    size_t headEnd = in.find("\r\n\r\n") + 4;
    std::string head = in.substr(0, headEnd);
    // Keeps the method and target and drops the version: "GET /a?x=1 HTTP/1.1" gives line "GET
    // /a?x=1" and path "/a".
    std::string line = head.substr(0, head.find(' ', head.find(' ') + 1));
    std::string path = line.substr(line.find(' ') + 1);
    path = path.substr(0, path.find('?'));
    std::string body;
    std::string length = headerValue(head, "content-length");
    if (!length.empty()) {
        if (!readUntil(fd, stopPipe_[0], &in, headEnd + (size_t)atoi(length.c_str()), nullptr)) return;
        body = in.substr(headEnd, (size_t)atoi(length.c_str()));
    } else if (headerValue(head, "transfer-encoding") == "chunked") {
        // If the read fails, parsing still goes on when the zero chunk follows the head directly.
        // The loop then reads hex size, CRLF, data and CRLF until a zero size.
        if (!readUntil(fd, stopPipe_[0], &in, 0, "\r\n0\r\n\r\n") && in.find("0\r\n\r\n", headEnd) != headEnd) return;
        for (size_t at = headEnd;;) {
            size_t eol = in.find("\r\n", at);
            size_t n = strtoul(in.substr(at, eol - at).c_str(), nullptr, 16);
            if (n == 0 || eol == std::string::npos) break;
            body += in.substr(eol + 2, n);
            at = eol + 2 + n + 2;
        }
    }
    std::unique_lock<std::mutex> hold(lock_);
    // Every parsed request is logged before routing, including those refused for credentials.
    lines_.push_back(line);
    times_.push_back(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
    text_ += head;
    requested_.notify_all();
    if (path == "/result") {
        results_.push_back(body);
        hold.unlock();
        answer(fd, 200, "thanks\n", false);
        return;
    }
    if (path == "/socket2http") {
        results_.push_back(body);
        hold.unlock();
        answer(fd, 200, "ack: " + body + "\n", false);
        return;
    }
    if (!user_.empty() && headerValue(head, "authorization") != "Basic " + base64(user_ + ":" + password_)) {
        hold.unlock();
        answer(fd, 401, "who are you\n", false, "WWW-Authenticate: Basic realm=\"tck\"\r\n");
        return;
    }
    if (path == "/test/getNextApp.jad") {
        // Each pending busy answer is spent as one 503 before any JAD is handed out.
        if (busy_ > 0) {
            busy_--;
            hold.unlock();
            answer(fd, 503, "busy\n", false);
            return;
        }
        if (goAwayAfter_ >= 0 && next_ == (size_t)goAwayAfter_) {
            // The lock is released when serve returns, and loop then sees gone_ right after
            // closing this connection.
            gone_ = true;  // the connection closes unanswered, the socket after it
            return;
        }
        // Past the last suite the reply is an empty 200. With repeatLast_, the last suite is
        // served again and next_ stops advancing.
        if (next_ >= tests_.size() && (!repeatLast_ || tests_.empty())) {
            hold.unlock();
            answer(fd, 200, "", false);
            return;
        }
        size_t n = next_ < tests_.size() ? next_++ : tests_.size() - 1;
        const TckTest& t = tests_[n];
        // The request gets no answer; the connection stays open until the peer closes or the
        // server stops.
        if (t.stallJad) {
            hold.unlock();
            std::string more;
            readUntil(fd, stopPipe_[0], &more, 1u << 30, nullptr);
            return;
        }
        std::string jad, text = t.jad;
        std::string base = "http://127.0.0.1:" + std::to_string(port_);
        // Any MIDlet-Jar-URL from the suite is dropped and replaced by one pointing at this
        // server. The relative form resolves against /test/, which is why JAR paths under
        // /test/jars/ are accepted too.
        for (size_t at = 0; at < text.size();) {
            size_t eol = text.find('\n', at);
            std::string l = text.substr(at, eol == std::string::npos ? std::string::npos : eol - at);
            at = eol == std::string::npos ? text.size() : eol + 1;
            if (l.compare(0, 15, "MIDlet-Jar-URL:") == 0) continue;
            jad += l + "\n";
        }
        std::string jarName = "/jars/" + std::to_string(n) + ".jar";
        jad +=
            "MIDlet-Jar-URL: " + (t.relativeUrl ? std::string("jars/") + std::to_string(n) + ".jar" : base + jarName) +
            "\n";
        jad += "Tck-Result-URL: " + base + "/result\n";
        jad += "Tck-Socket-URL: socket://127.0.0.1:" + std::to_string(port_) + "\n";
        jad += t.extraJad;
        hold.unlock();
        answer(fd, 200, jad, false, "Content-Type: text/vnd.sun.j2me.app-descriptor\r\n");
        return;
    }
    if (path.compare(0, 6, "/jars/") == 0 || path.compare(0, 11, "/test/jars/") == 0) {
        // The number after "/jars/" indexes tests_; "/test/jars/2.jar" gives 2.
        size_t n = (size_t)atoi(path.c_str() + path.find("/jars/") + 6);
        if (n < tests_.size()) {
            // The test is copied so it can be used after the lock is released.
            TckTest t = tests_[n];
            hold.unlock();
            if (t.stallJar) {
                std::string more;
                readUntil(fd, stopPipe_[0], &more, 1u << 30, nullptr);
                return;
            }
            // extraJarBytes of 'x' are appended after the JAR, and the chunked flag chooses the
            // transfer encoding.
            answer(fd, 200, t.jar + std::string((size_t)t.extraJarBytes, 'x'), t.chunked);
            return;
        }
    }
    hold.unlock();
    answer(fd, 404, "not here\n", false);
}
