// A test server of our own for the over-the-air test cycle, on 127.0.0.1 at an ephemeral
// port: "/test/getNextApp.jad" answers the next test's descriptor (its JAR URL and the
// result URL filled in) and, once all are served, an empty body; "/jars/<n>.jar" the
// JARs, fixed-length or chunked; "/result" takes the results the tests post, and
// "/socket2http" those that come through the socket bridge (answered "ack: " and the
// body; each descriptor names the bridge as "Tck-Socket-URL"). It can ask
// for Basic authentication, answer 503 first, stall, send a JAR of another size, and go
// away mid-cycle. One connection at a time, each closed after its answer. Its thread
// ends and is joined when it is destroyed.
#pragma once

#include <stdint.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct TckTest {
    std::string jad;  // the suite's descriptor as built (its MIDlet-Jar-URL is replaced)
    std::string jar;
    bool chunked = false;      // the JAR as a chunked answer
    bool relativeUrl = false;  // "MIDlet-Jar-URL" relative to the descriptor's URL
    int extraJarBytes = 0;     // bytes added to the JAR served
    bool stallJar = false;     // the JAR request is never answered
    bool stallJad = false;     // the request of its descriptor is never answered
    std::string extraJad;      // lines added to the descriptor served
};

class TckServer {
public:
    explicit TckServer(std::vector<TckTest> tests);
    ~TckServer();
    TckServer(const TckServer&) = delete;
    TckServer& operator=(const TckServer&) = delete;

    bool ok() const { return listenFd_ >= 0; }
    int port() const { return port_; }
    std::string nextTestUrl(const std::string& userInfo = "") const;

    // Basic authentication asked of every request but the results'.
    void requireCredentials(const std::string& user, const std::string& password);
    // The next-test request answers 503 this many times first.
    void busyFirst(int times) { busy_ = times; }
    // Once every test was served, the last one is served again, for ever.
    void repeatLast() { repeatLast_ = true; }
    // After this many descriptors the next request is not answered and the server
    // closes its socket.
    void goAwayAfter(int descriptors) { goAwayAfter_ = descriptors; }

    std::vector<std::string> results();       // posted bodies, in order
    std::vector<std::string> requestLines();  // "GET /test/getNextApp.jad" ...
    // When each request of line came, in milliseconds of the monotonic clock.
    std::vector<int64_t> requestTimes(const std::string& line);
    // Waits until line was requested count times or deadlineMs passed; the count then.
    size_t waitForRequests(const std::string& line, size_t count, int deadlineMs);
    std::string requestsText();  // every request's header block

private:
    void loop();
    void serve(int fd);
    void answer(int fd, int status, const std::string& body, bool chunked, const std::string& extra = "");

    std::vector<TckTest> tests_;
    size_t next_ = 0;
    int listenFd_ = -1;
    int port_ = 0;
    int stopPipe_[2] = {-1, -1};
    std::thread thread_;
    std::mutex lock_;
    std::condition_variable requested_;
    std::string user_, password_;
    int busy_ = 0;
    int goAwayAfter_ = -1;
    bool gone_ = false;
    bool repeatLast_ = false;
    std::vector<std::string> results_, lines_;
    std::vector<int64_t> times_;  // of lines_
    std::string text_;
};
