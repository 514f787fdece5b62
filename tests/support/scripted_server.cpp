#include "support/scripted_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

int ScriptedConnection::readSome() {
    pollfd p[2] = {{fd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    for (;;) {
        if (poll(p, 2, -1) < 0) return -1;
        if (p[1].revents != 0) return -1;
        if (p[0].revents != 0) break;
    }
    char buffer[4096];
    ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    if (n > 0) received_.append(buffer, (size_t)n);
    return (int)n;
}

std::string ScriptedConnection::readHead() {
    size_t from = headEnd_ == std::string::npos ? 0 : headEnd_;
    size_t end;
    while ((end = received_.find("\r\n\r\n", from)) == std::string::npos) {
        if (readSome() <= 0) return "";
    }
    headEnd_ = end + 4;
    return received_.substr(from, headEnd_ - from);
}

bool ScriptedConnection::readBody(size_t n) {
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
    return poll(&p, 1, ms) == 0;
}

void ScriptedConnection::awaitClose() {
    while (readSome() > 0) {
    }
}

ScriptedServer::ScriptedServer(Script script) : script_(std::move(script)) {
    signal(SIGPIPE, SIG_IGN);
    if (pipe(stopPipe_) != 0) return;
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (fd < 0 || bind(fd, (sockaddr*)&a, sizeof a) != 0 || listen(fd, 16) != 0 ||
        getsockname(fd, (sockaddr*)&a, &length) != 0) {
        if (fd >= 0) close(fd);
        return;
    }
    listenFd_ = fd;
    port_ = ntohs(a.sin_port);
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

ScriptedServer::~ScriptedServer() {
    if (stopPipe_[1] >= 0) {
        char c = 1;
        (void)!write(stopPipe_[1], &c, 1);
    }
    if (acceptThread_.joinable()) acceptThread_.join();
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> hold(lock_);
        workers.swap(workers_);
    }
    for (auto& w : workers) w.join();
    if (listenFd_ >= 0) close(listenFd_);
    for (int fd : stopPipe_) {
        if (fd >= 0) close(fd);
    }
}

std::string ScriptedServer::received() {
    std::lock_guard<std::mutex> hold(lock_);
    return received_;
}

void ScriptedServer::acceptLoop() {
    for (;;) {
        pollfd p[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (poll(p, 2, -1) < 0 || p[1].revents != 0) return;
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        accepted_++;
        std::lock_guard<std::mutex> hold(lock_);
        workers_.emplace_back([this, fd] {
            ScriptedConnection c;
            c.fd_ = fd;
            c.stopFd_ = stopPipe_[0];
            script_(c);
            {
                std::lock_guard<std::mutex> keep(lock_);
                received_ += c.received_;
            }
            shutdown(fd, SHUT_WR);
            close(fd);
        });
    }
}
