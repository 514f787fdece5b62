/*
 * Runs a test's script on each connection from a LoopbackListener and records what the script
 * received. ScriptedConnection keeps every byte read in received_, and headEnd_ marks where the
 * last head read ended, so readHead and readBody share one buffer. Each blocking read also watches
 * the stop pipe.
 */
#include "support/scripted_server.h"

#include <poll.h>
#include <sys/socket.h>

int ScriptedConnection::readSome() {
    pollfd p[2] = {{fd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    for (;;) {
        if (poll(p, 2, -1) < 0) return -1;
        // A stop is checked before the socket, so it wins even when data is waiting.
        if (p[1].revents != 0) return -1;
        if (p[0].revents != 0) break;
    }
    char buffer[4096];
    ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    if (n > 0) received_.append(buffer, (size_t)n);
    return (int)n;
}

std::string ScriptedConnection::readHead() {
    // A later call searches from where the previous head ended, so pipelined requests come out one
    // by one.
    size_t from = headEnd_ == std::string::npos ? 0 : headEnd_;
    size_t end;
    while ((end = received_.find("\r\n\r\n", from)) == std::string::npos) {
        if (readSome() <= 0) return "";
    }
    headEnd_ = end + 4;
    return received_.substr(from, headEnd_ - from);
}

bool ScriptedConnection::readBody(size_t n) {
    // Counts every byte after the last head; before any readHead, from the start of the stream.
    size_t start = headEnd_ == std::string::npos ? 0 : headEnd_;
    while (received_.size() - start < n) {
        if (readSome() <= 0) return false;
    }
    return true;
}

bool ScriptedConnection::send(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += (size_t)n;
    }
    return true;
}

bool ScriptedConnection::pause(int ms) {
    pollfd p = {stopFd_, POLLIN, 0};
    // poll returns 0 only when the full timeout passed without the stop pipe becoming readable.
    return poll(&p, 1, ms) == 0;
}

void ScriptedConnection::awaitClose() {
    while (readSome() > 0) {
    }
}

ScriptedServer::ScriptedServer(Script script) : script_(std::move(script)) {
    listener_.start([this](int fd) {
        ScriptedConnection c;
        c.fd_ = fd;
        c.stopFd_ = listener_.stopFd();
        script_(c);
        // Recorded after the script ends, so a connection's bytes appear in received() only then.
        listener_.record(c.received_);
    });
}

// the scripts' threads end before the script goes
ScriptedServer::~ScriptedServer() { listener_.stop(); }
