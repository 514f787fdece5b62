// What the test servers share: a listening socket on 127.0.0.1 at an ephemeral port, a
// stop pipe that every wait of a connection also watches, an accept thread that hands
// each connection to a thread of its own, and the record of the bytes received. stop()
// wakes every wait and joins every thread; an owner calls it before what its connection
// threads use goes away.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LoopbackListener {
public:
    // Runs on a connection's own thread; it closes nothing, the listener closes fd after.
    typedef std::function<void(int fd)> Serve;

    LoopbackListener() = default;
    ~LoopbackListener() { stop(); }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    // Listens and starts accepting; false when no socket or pipe could be had.
    bool start(Serve serve) {
        // a peer may close before an answer is written
        signal(SIGPIPE, SIG_IGN);
        if (pipe(stopPipe_) != 0) return false;
        int port = 0;
        int fd = bindLoopback(&port);
        if (fd < 0 || listen(fd, 16) != 0) {
            if (fd >= 0) close(fd);
            return false;
        }
        serve_ = std::move(serve);
        listenFd_ = fd;
        port_ = port;
        acceptThread_ = std::thread([this] { acceptLoop(); });
        return true;
    }

    void stop() {
        if (stopPipe_[1] >= 0) {
            char c = 1;
            (void)!write(stopPipe_[1], &c, 1);
        }
        if (acceptThread_.joinable()) acceptThread_.join();
        std::vector<std::thread> workers;
        {
            std::lock_guard<std::mutex> hold(*lock_);
            workers.swap(workers_);
        }
        for (auto& w : workers) w.join();
        if (listenFd_ >= 0) close(listenFd_);
        listenFd_ = -1;
        for (int& fd : stopPipe_) {
            if (fd >= 0) close(fd);
            fd = -1;
        }
    }

    // A socket bound to 127.0.0.1 at an ephemeral port, not listening; -1 when none could
    // be had. Its port in *port.
    static int bindLoopback(int* port) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        if (fd < 0 || bind(fd, (sockaddr*)&a, sizeof a) != 0 || getsockname(fd, (sockaddr*)&a, &length) != 0) {
            if (fd >= 0) close(fd);
            return -1;
        }
        *port = ntohs(a.sin_port);
        return fd;
    }

    bool ok() const { return listenFd_ >= 0; }
    int port() const { return port_; }
    // readable once the listener stops
    int stopFd() const { return stopPipe_[0]; }
    int accepted() const { return accepted_.load(); }

    void record(const std::string& bytes) {
        std::lock_guard<std::mutex> hold(*lock_);
        received_ += bytes;
    }
    std::string received() {
        std::lock_guard<std::mutex> hold(*lock_);
        return received_;
    }

private:
    void acceptLoop() {
        for (;;) {
            pollfd p[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
            if (poll(p, 2, -1) < 0 || p[1].revents != 0) return;
            int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            accepted_++;
            std::lock_guard<std::mutex> hold(*lock_);
            workers_.emplace_back([this, fd] {
                serve_(fd);
                shutdown(fd, SHUT_WR);
                close(fd);
            });
        }
    }

    Serve serve_;
    int listenFd_ = -1;
    int port_ = 0;
    int stopPipe_[2] = {-1, -1};
    std::thread acceptThread_;
    // on the heap: DRD forgets a mutex when its memory is freed, not when the stack frame
    // of a server goes, and would take a later thread start there for a misuse of it
    std::unique_ptr<std::mutex> lock_{new std::mutex};
    std::vector<std::thread> workers_;
    std::string received_;
    std::atomic<int> accepted_{0};
};
