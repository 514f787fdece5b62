// The manager's tests: a temporary device folder, registry and runtime folder, suites
// installed as the installer leaves them (slot, JAR, resource file with the descriptor
// and icons, security file, suite data file last), and a local HTTP server that records
// what it is sent.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/common/pngwrite.h"
#include "manager/ams.h"
#include "platform/fs.h"
#include "platform/gfs.h"
#include "platform/registry.h"
#include "storage/qmms_index.h"
#include "storage/qmms_pcs.h"
#include "storage/qmms_permission.h"
#include "storage/qmms_suitefiles.h"
#include "support/scripted_server.h"
#include "support/suite_records.h"

namespace amstest {

// The runtime folder of the manager's tests in this process (class sockets): one for the
// process, removed when it ends.
inline const std::string& testRuntimeFolder() {
    static struct Folder {
        std::string path = "/tmp/movane-ams-run-" + std::to_string(getpid());
        ~Folder() {
            std::string cmd = "rm -rf '" + path + "'";
            if (system(cmd.c_str()) != 0) {
            }
        }
    } folder;
    return folder.path;
}

// A folder of the test's own under /tmp with the registry and the device folder in it,
// the settings of a fresh machine and the suite store started; the folder goes when the
// test ends. The settings name the folder, or a sub-folder given, as the programs' one.
class StoreFixture : public ::testing::Test {
protected:
    explicit StoreFixture(std::string programs = "") : programs_(std::move(programs)) {}
    void SetUp() override {
        static int serial;
        dir_ = "/tmp/movane-ams-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
        mkdir(dir_.c_str(), 0700);
        if (!programs_.empty()) mkdir((dir_ + programs_).c_str(), 0700);
        RegistrySetFile((dir_ + "/registry.reg").c_str());
        FsSetDeviceRoot((dir_ + "/device").c_str());
        ASSERT_TRUE(WriteFreshMachineSettings(dir_ + programs_));
        ASSERT_EQ(QmmsList_Init(), 1);
    }
    void TearDown() override {
        QmmsList_Uninit();
        RegistrySetFile(nullptr);
        std::string cmd = "rm -rf '" + dir_ + "'";
        if (system(cmd.c_str()) != 0) {
        }
    }
    // Writes the store back, so that the programs find it.
    void storeDone() { QmmsList_Uninit(); }
    std::string dir_;

private:
    std::string programs_;
};

struct MidletLine {
    std::string name;
    std::string icon;  // a JAR entry name, or empty
    std::string className;
};

struct SuiteSpec {
    std::string name;
    std::vector<MidletLine> midlets;
    std::vector<std::string> attributes;                // more descriptor lines "Key: value"
    std::map<std::string, std::vector<uint8_t>> icons;  // resource entries by name
    std::vector<uint8_t> jar;
};

// A small square PNG of one colour (r5 g6 b5).
inline std::vector<uint8_t> squarePng(uint16_t pixel, int32_t size, const std::string& scratch) {
    std::vector<uint16_t> pixels((size_t)size * size, pixel);
    std::string path = scratch + "/icon.png";
    std::vector<uint8_t> bytes;
    if (!WritePng16(path.c_str(), pixels.data(), size, size)) return bytes;
    FILE* f = fopen(path.c_str(), "rb");
    if (f == nullptr) return bytes;
    int c;
    while ((c = fgetc(f)) != EOF) bytes.push_back((uint8_t)c);
    fclose(f);
    unlink(path.c_str());
    return bytes;
}

inline std::string descriptorOf(const SuiteSpec& s) {
    std::string jad = "MIDlet-Name: " + s.name + "\nMIDlet-Vendor: Movane\nMIDlet-Version: 1.0\n";
    for (size_t i = 0; i < s.midlets.size(); i++) {
        const MidletLine& m = s.midlets[i];
        jad += "MIDlet-" + std::to_string(i + 1) + ": " + m.name + ", " + m.icon + ", " + m.className + "\n";
    }
    for (const std::string& a : s.attributes) jad += a + "\n";
    jad += "MicroEdition-Configuration: CLDC-1.1\nMicroEdition-Profile: MIDP-2.0\n";
    jad += "MIDlet-Jar-Size: " + std::to_string(s.jar.size()) + "\nMIDlet-Jar-URL: suite.jar\n";
    return jad;
}

// Installs the suite into the started store; its id, or -1.
inline int installSuite(const SuiteSpec& s) {
    std::string jad = descriptorOf(s);
    suite_records::Records r;
    memset(&r.info, 0, sizeof r.info);
    snprintf(r.info.name, sizeof r.info.name, "%s", s.name.c_str());
    snprintf(r.info.vendor, sizeof r.info.vendor, "Movane");
    snprintf(r.info.version, sizeof r.info.version, "1.0");
    r.jar = s.jar.empty() ? std::vector<uint8_t>{'P', 'K', 5, 6} : s.jar;
    r.jad = jad;
    for (const MidletLine& line : s.midlets) {
        QmmsMidletInfo m;
        memset(&m, 0, sizeof m);
        snprintf(m.name, sizeof m.name, "%s", line.name.c_str());
        snprintf(m.icon, sizeof m.icon, "%s", line.icon.c_str());
        snprintf(m.className, sizeof m.className, "%s", line.className.c_str());
        r.midlets.push_back(m);
    }
    // entry 0 the manifest, 1 the descriptor, 2 the suite's icon, then the others
    r.entries.push_back({"META-INF/MANIFEST.MF", {}});
    r.entries.push_back({"__JAD__", std::vector<uint8_t>(jad.begin(), jad.end())});
    std::string suiteIcon;
    for (const std::string& a : s.attributes)
        if (a.rfind("MIDlet-Icon: ", 0) == 0) suiteIcon = a.substr(13);
    // entry 2 is there even without a suite icon (empty), as the installer leaves it;
    // the icons are JAR entries, named without the leading '/'
    std::string suiteEntry = !suiteIcon.empty() && suiteIcon[0] == '/' ? suiteIcon.substr(1) : suiteIcon;
    if (!suiteEntry.empty() && s.icons.count(suiteEntry)) {
        r.entries.push_back({suiteIcon, s.icons.at(suiteEntry)});
    } else {
        r.entries.push_back({"", {}});
    }
    for (const auto& icon : s.icons)
        if (icon.first != suiteEntry) r.entries.push_back(icon);
    return suite_records::write(r);
}

// Moves an installed suite to the trusted domain (index 1) with the domain's default
// states, saved; asserts each step.
inline void moveToTrustedDomain(int id) {
    ASSERT_EQ(0, qmms_loadPermissionDomain(1, 0));
    uint32_t states[QMMS_MAX_PERMISSIONS] = {0};
    const int count = qmms_getPermissionCount();
    ASSERT_EQ(0, qmms_getDefaultPermissionStates(states));
    qmms_unloadPermissionDomain();
    ASSERT_EQ(0, qmms_loadSecurity(id));
    ASSERT_EQ(0, qmms_setSecurityHeader(1, (uint32_t)count));
    ASSERT_EQ(0, qmms_setSecurityStates(states));
    ASSERT_EQ(0, qmms_saveSecurity(1));
}

// A web server of the test on 127.0.0.1 at an ephemeral port: a GET gets the file put at
// its path or 404, a POST 200; "/stall" is answered only when the server ends, and every
// answer waits while hold is set. Paths under a protected prefix answer 401 with a Basic
// challenge until the request carries the right Authorization. Each request is recorded
// whole once it came in whole.
class SuiteServer {
public:
    SuiteServer() : server_([this](ScriptedConnection& c) { serve(c); }) {}
    ~SuiteServer() {
        // the answers held back go before the listener joins their threads
        {
            std::lock_guard<std::mutex> g(*m_);
            stop_ = true;
        }
        cv_->notify_all();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port()) + path; }
    int port() const { return server_.port(); }
    void put(const std::string& path, const std::string& body) {
        std::lock_guard<std::mutex> g(*m_);
        files_[path] = body;
    }
    void hold(bool on) {
        {
            std::lock_guard<std::mutex> g(*m_);
            hold_ = on;
        }
        cv_->notify_all();
    }
    // Waits (deadline) until n requests came in whole.
    bool waitRequests(size_t n) {
        std::unique_lock<std::mutex> g(*m_);
        return cv_->wait_for(g, std::chrono::seconds(30), [&] { return requests_.size() >= n; });
    }
    std::vector<std::string> requests() {
        std::lock_guard<std::mutex> g(*m_);
        return requests_;
    }
    // Paths starting with prefix want "Authorization: Basic <credentials>".
    void protect(const std::string& prefix, const std::string& credentials) {
        std::lock_guard<std::mutex> g(*m_);
        protected_[prefix] = credentials;
    }
    // The paths answered 401, in order.
    std::vector<std::string> refused() {
        std::lock_guard<std::mutex> g(*m_);
        return refused_;
    }
    // "POST /path body" of each POST past the protection, in order.
    std::vector<std::string> posts() {
        std::lock_guard<std::mutex> g(*m_);
        return posts_;
    }
    // The path of each GET past the protection, in order.
    std::vector<std::string> gets() {
        std::lock_guard<std::mutex> g(*m_);
        return gets_;
    }

private:
    void serve(ScriptedConnection& c) {
        std::string head = c.readHead();
        if (head.empty()) return;
        size_t at = head.find("Content-Length: ");
        size_t length = at == std::string::npos ? 0 : (size_t)atoi(head.c_str() + at + 16);
        c.readBody(length);
        const std::string& request = c.received();
        std::string line = request.substr(0, request.find("\r\n"));
        std::string method = line.substr(0, line.find(' '));
        size_t p = line.find(' ');
        std::string path = p == std::string::npos ? "" : line.substr(p + 1, line.find(' ', p + 1) - p - 1);
        std::string answer;
        {
            std::unique_lock<std::mutex> g(*m_);
            requests_.push_back(request);
            cv_->notify_all();
            bool allowed = true;
            for (const auto& lock : protected_)
                allowed =
                    allowed && (path.rfind(lock.first, 0) != 0 ||
                                head.find("\r\nAuthorization: Basic " + lock.second + "\r\n") != std::string::npos);
            if (!allowed) {
                refused_.push_back(path);
                answer =
                    "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"Suites\"\r\nContent-Length: "
                    "3\r\nConnection: close\r\n\r\nno\n";
            } else {
                if (method == "POST") {
                    posts_.push_back("POST " + path + " " + request.substr(head.size()));
                } else {
                    gets_.push_back(path);
                }
                cv_->wait(g, [&] { return stop_ || (!hold_ && path != "/stall"); });
                auto f = files_.find(path);
                if (method == "POST") {
                    answer = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
                } else if (f != files_.end()) {
                    answer = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(f->second.size()) +
                             "\r\nConnection: close\r\n\r\n" + f->second;
                } else {
                    answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot here\n";
                }
            }
        }
        c.send(answer);
    }
    // on the heap, as the listener's own: DRD forgets a mutex when its memory is freed
    std::unique_ptr<std::mutex> m_{new std::mutex};
    std::unique_ptr<std::condition_variable> cv_{new std::condition_variable};
    bool hold_ = false;
    bool stop_ = false;
    std::map<std::string, std::string> files_;
    std::map<std::string, std::string> protected_;
    std::vector<std::string> refused_;
    std::vector<std::string> requests_;
    std::vector<std::string> posts_;
    std::vector<std::string> gets_;
    // last: it starts serving once the rest is there, and its threads end before the rest goes
    ScriptedServer server_;
};

// A port of 127.0.0.1 with nothing listening on it (bound, never listened to).
class DeadPort {
public:
    DeadPort() { fd_ = LoopbackListener::bindLoopback(&port_); }
    ~DeadPort() {
        if (fd_ >= 0) close(fd_);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/gone"; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// The text of a device file, empty when there is none.
inline std::string deviceFile(const char* devicePath) {
    char host[1024];
    if (FsMapDevicePath(devicePath, host, sizeof host) != 0) return "";
    std::string text;
    FILE* f = fopen(host, "rb");
    if (f == nullptr) return "";
    int c;
    while ((c = fgetc(f)) != EOF) text += (char)c;
    fclose(f);
    return text;
}

}  // namespace amstest
