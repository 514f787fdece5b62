// Installing with the real programs headless: Movane_AMS -I (and a second instance's -I)
// with the manager's script answering the install screen's questions, descriptors and
// JARs on the disk or served by a server of the test on 127.0.0.1, which also records the
// status reports. Each run has its own device folder, registry and runtime folder; the
// programs run in a process group of their own, killed and reaped however the test ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include "ams_fixture.h"
#include "manager/ams.h"
#include "platform/gfs.h"
#include "platform/lowmem.h"
#include "storage/qmms_ams.h"
#include "storage/qmms_ota.h"
#include "storage/qmms_suitefiles.h"
#include "support/testcerts.h"
#include "support/zipwriter.h"
#include "vm/services/descriptor_store.h"

using namespace amstest;

namespace {

constexpr auto kDeadline = std::chrono::seconds(90);

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The lines of the script's prints and of the test MIDlets.
std::string told(const std::string& path) {
    std::istringstream in(readText(path));
    std::string line, out;
    while (std::getline(in, line)) {
        for (const char* p : {"row ", "ask ", "state ", "started ", "ended ", "password "})
            if (line.rfind(p, 0) == 0) out += line + "\n";
    }
    return out;
}

// The positions of the "progress" line the script printed.
std::vector<int> progressOf(const std::string& path) {
    std::istringstream in(readText(path));
    std::string line;
    std::vector<int> out;
    while (std::getline(in, line)) {
        if (line.rfind("progress", 0) != 0) continue;
        std::istringstream words(line.substr(8));
        int p;
        while (words >> p) out.push_back(p);
    }
    return out;
}

// A started program in a process group of its own (with the VM program it starts).
struct Program {
    pid_t pid = -1;
    Program(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& out,
            const std::string& err) {
        pid = fork();
        if (pid == 0) {
            setpgid(0, 0);
            for (const std::string& e : env) putenv(strdup(e.c_str()));
            if (freopen(out.c_str(), "w", stdout) == nullptr || freopen(err.c_str(), "w", stderr) == nullptr)
                _exit(126);
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(strdup(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        if (pid > 0) setpgid(pid, pid);
    }
    ~Program() {
        if (pid > 0) {
            kill(-pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    // The exit status, or -1 when the deadline passed (the group is then killed).
    int wait() {
        auto end = std::chrono::steady_clock::now() + kDeadline;
        while (std::chrono::steady_clock::now() < end) {
            int s = 0;
            if (waitpid(pid, &s, WNOHANG) == pid) {
                // the VM program it started ends on its kill and writes out what it has
                auto vmEnd = std::chrono::steady_clock::now() + kDeadline;
                while (kill(-pid, 0) == 0 && std::chrono::steady_clock::now() < vmEnd) usleep(10000);
                kill(-pid, SIGKILL);
                pid = -1;
                return WIFEXITED(s) ? WEXITSTATUS(s) : 1000 + s;
            }
            usleep(10000);
        }
        kill(-pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
        return -1;
    }
};

bool waitForText(const std::string& path, const std::string& text) {
    auto end = std::chrono::steady_clock::now() + kDeadline;
    while (std::chrono::steady_clock::now() < end) {
        if (readText(path).find(text) != std::string::npos) return true;
        usleep(10000);
    }
    return false;
}

// A web server of the test on 127.0.0.1: files by path, "/stall" that never answers
// until the server ends, 404 for the rest; paths under a protected prefix answer 401 with
// a Basic challenge until the request carries the right Authorization; every request's
// line and body recorded.
class SuiteServer {
public:
    SuiteServer() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, (sockaddr*)&a, sizeof a);
        socklen_t n = sizeof a;
        getsockname(fd_, (sockaddr*)&a, &n);
        port_ = ntohs(a.sin_port);
        listen(fd_, 16);
        accept_ = std::thread([this] { acceptLoop(); });
    }
    ~SuiteServer() {
        {
            std::lock_guard<std::mutex> g(m_);
            stop_ = true;
            for (int c : open_) shutdown(c, SHUT_RDWR);
        }
        cv_.notify_all();
        shutdown(fd_, SHUT_RDWR);
        close(fd_);
        accept_.join();
        for (std::thread& t : workers_) t.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    void put(const std::string& path, const std::string& body) {
        std::lock_guard<std::mutex> g(m_);
        files_[path] = body;
    }
    // Paths starting with prefix want "Authorization: Basic <credentials>".
    void protect(const std::string& prefix, const std::string& credentials) {
        std::lock_guard<std::mutex> g(m_);
        protected_[prefix] = credentials;
    }
    // The paths answered 401, in order.
    std::vector<std::string> refused() {
        std::lock_guard<std::mutex> g(m_);
        return refused_;
    }
    // "POST /path body" of each POST, in order.
    std::vector<std::string> posts() {
        std::lock_guard<std::mutex> g(m_);
        return posts_;
    }
    std::vector<std::string> gets() {
        std::lock_guard<std::mutex> g(m_);
        return gets_;
    }

private:
    void acceptLoop() {
        for (;;) {
            int c = accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            std::lock_guard<std::mutex> g(m_);
            if (stop_) {
                close(c);
                return;
            }
            open_.push_back(c);
            workers_.emplace_back([this, c] { serve(c); });
        }
    }
    void serve(int c) {
        std::string request;
        char buffer[4096];
        size_t head = std::string::npos;
        for (;;) {
            head = request.find("\r\n\r\n");
            if (head != std::string::npos) {
                size_t at = request.find("Content-Length: ");
                size_t length = at == std::string::npos ? 0 : (size_t)atoi(request.c_str() + at + 16);
                if (request.size() >= head + 4 + length) break;
            }
            ssize_t n = recv(c, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            request.append(buffer, (size_t)n);
        }
        std::string line = request.substr(0, request.find("\r\n"));
        std::string method = line.substr(0, line.find(' '));
        size_t p = line.find(' ');
        std::string path = p == std::string::npos ? "" : line.substr(p + 1, line.find(' ', p + 1) - p - 1);
        std::string answer;
        {
            std::unique_lock<std::mutex> g(m_);
            std::string header = request.substr(0, head == std::string::npos ? request.size() : head + 2);
            for (const auto& lock : protected_) {
                if (path.rfind(lock.first, 0) != 0 ||
                    header.find("\r\nAuthorization: Basic " + lock.second + "\r\n") != std::string::npos)
                    continue;
                refused_.push_back(path);
                answer =
                    "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"Suites\"\r\nContent-Length: "
                    "3\r\nConnection: close\r\n\r\nno\n";
            }
        }
        if (!answer.empty()) {
            sendAndClose(c, answer);
            return;
        }
        {
            std::unique_lock<std::mutex> g(m_);
            if (method == "POST") {
                posts_.push_back("POST " + path + " " + (head == std::string::npos ? "" : request.substr(head + 4)));
            } else {
                gets_.push_back(path);
            }
            if (path == "/stall") cv_.wait(g, [&] { return stop_; });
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
        sendAndClose(c, answer);
    }
    void sendAndClose(int c, const std::string& answer) {
        size_t sent = 0;
        while (sent < answer.size()) {
            ssize_t n = send(c, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += (size_t)n;
        }
        shutdown(c, SHUT_WR);
        std::lock_guard<std::mutex> g(m_);
        for (size_t i = 0; i < open_.size(); i++)
            if (open_[i] == c) open_.erase(open_.begin() + (ptrdiff_t)i);
        close(c);
    }
    int fd_ = -1;
    int port_ = 0;
    std::thread accept_;
    std::vector<std::thread> workers_;
    std::vector<int> open_;
    std::mutex m_;
    std::condition_variable cv_;
    bool stop_ = false;
    std::map<std::string, std::string> files_;
    std::map<std::string, std::string> protected_;
    std::vector<std::string> refused_;
    std::vector<std::string> posts_;
    std::vector<std::string> gets_;
};

// A suite of the test: the JAR of the Panel MIDlets under another name and version, with
// its descriptor.
struct Suite {
    std::string name = "Tulip";
    std::string version = "1.0";
    std::string manifestVersion;  // empty: version
    std::string jarUrl = "tulip.jar";
    std::string notify;
    std::string jadExtra;       // more descriptor lines
    std::string manifestExtra;  // more manifest lines
    long sizeDelta = 0;
    size_t padding = 0;  // bytes of a stored filler entry

    std::string jar() const {
        zipw::Archive a;
        a.add("META-INF/MANIFEST.MF",
              "Manifest-Version: 1.0\nMIDlet-Name: " + name + "\nMIDlet-Vendor: Movane\nMIDlet-Version: " +
                  (manifestVersion.empty() ? version : manifestVersion) + "\nMIDlet-1: " + name +
                  ", , Panel\nMicroEdition-Configuration: CLDC-1.1\n"
                  "MicroEdition-Profile: MIDP-2.0\n" +
                  manifestExtra,
              zipw::DEFLATED);
        for (const auto& e : panelClasses()) a.add(e.first, e.second);
        if (padding > 0) {
            std::string filler(padding, '\0');
            uint32_t x = 12345;
            for (char& b : filler) b = (char)((x = x * 1103515245 + 12345) >> 16);
            a.add("filler.bin", filler);
        }
        std::vector<uint8_t> bytes = a.write();
        return std::string(bytes.begin(), bytes.end());
    }
    std::string jad(size_t jarSize) const {
        std::string out = "MIDlet-Name: " + name + "\nMIDlet-Vendor: Movane\nMIDlet-Version: " + version +
                          "\nMIDlet-1: " + name +
                          ", , Panel\nMicroEdition-Configuration: CLDC-1.1\n"
                          "MicroEdition-Profile: MIDP-2.0\nMIDlet-Jar-Size: " +
                          std::to_string((long)jarSize + sizeDelta) + "\nMIDlet-Jar-URL: " + jarUrl + "\n";
        if (!notify.empty()) out += "MIDlet-Install-Notify: " + notify + "\n";
        return out + jadExtra;
    }
    // The class entries of the Panel suite's JAR.
    static std::vector<std::pair<std::string, std::string>> panelClasses() {
        static std::vector<std::pair<std::string, std::string>> entries = [] {
            std::vector<std::pair<std::string, std::string>> out;
            std::string jar = readText(MOVANE_PANEL_JAR);
            // the central directory names the entries; read each stored or deflated one back
            // through the descriptor interface's JAR reader
            QmmsDescriptorOps ops = *QamsStoreOps();
            int32_t error = 0;
            QamsEnv* env = ops.envInitializeWith([](int32_t size, QamsEnv*) { return lowAlloc((uint32_t)size); },
                                                 [](void* block, QamsEnv*) { lowFree(block); }, &error);
            uint8_t* low = (uint8_t*)lowAlloc((uint32_t)jar.size());
            memcpy(low, jar.data(), jar.size());
            QamsJar* j = ops.jarOpen(env, (int32_t)jar.size(), low, nullptr, &error);
            for (const char* name : {"Panel.class", "Panel$1.class", "PanelTwo.class"}) {
                int32_t n = ops.jarGetEntrySize(env, j, name, (int32_t)strlen(name));
                if (n <= 0) continue;
                std::string bytes((size_t)n, '\0');
                ops.jarReadEntry(env, j, name, (int32_t)strlen(name), (uint8_t*)&bytes[0], n);
                out.push_back({name, bytes});
            }
            ops.jarClose(env, j);
            ops.envFinalize(env);
            lowFree(low);
            return out;
        }();
        return entries;
    }
};

class AmsInstall : public ::testing::Test {
protected:
    void SetUp() override {
        static int serial;
        dir_ = "/tmp/movane-ams-install-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
        mkdir(dir_.c_str(), 0700);
        mkdir((dir_ + "/bin").c_str(), 0700);
        mkdir((dir_ + "/frames").c_str(), 0700);
        mkdir((dir_ + "/in").c_str(), 0700);
        symlink(MOVANE_VM_PROGRAM, (dir_ + "/bin/Movane_VM").c_str());
        RegistrySetFile((dir_ + "/registry.reg").c_str());
        FsSetDeviceRoot((dir_ + "/device").c_str());
        ASSERT_TRUE(WriteFreshMachineSettings(dir_ + "/bin"));
        ASSERT_EQ(RegistrySetDword(HKEY_CURRENT_USER, "Software\\Movane", "NetworkTimeout", 20), REG_OK);
        ASSERT_EQ(QmmsList_Init(), 1);
        ASSERT_EQ(Suite::panelClasses().size(), 3u);
        writeBytes(dir_ + "/vm.input", "800 frame run\n1000 key press 5\n1050 key release 5\n");
        storeOpen_ = true;
    }
    void TearDown() override {
        if (storeOpen_) QmmsList_Uninit();
        RegistrySetFile(nullptr);
        std::string cmd = "rm -rf '" + dir_ + "'";
        if (system(cmd.c_str()) != 0) {
        }
    }
    // The programs find the store written back.
    void storeDone() {
        if (storeOpen_) QmmsList_Uninit();
        storeOpen_ = false;
    }
    // The suites in the store now: "name version" each.
    std::vector<std::string> installed() {
        storeDone();
        EXPECT_EQ(QmmsList_Init(), 1);
        storeOpen_ = true;
        QmmsList_Refresh();
        std::vector<std::string> out;
        for (int32_t i = 0; i < QmmsList_Count(); i++) {
            QmmsSuiteInfo r;
            if (QmmsList_GetSuite(i, &r)) out.push_back(std::string(r.name) + " " + r.version);
        }
        return out;
    }
    // Writes the suite's descriptor and JAR into in/ (the JAR unless jarToo is false); the JAD path.
    std::string putFiles(const Suite& s, bool jarToo = true) {
        std::string jar = s.jar();
        writeBytes(dir_ + "/in/" + s.name + ".jad", s.jad(jar.size()));
        if (jarToo) writeBytes(dir_ + "/in/" + s.jarUrl, jar);
        return dir_ + "/in/" + s.name + ".jad";
    }
    std::vector<std::string> env(const std::string& script) {
        return {"MOVANE_REGISTRY=" + dir_ + "/registry.reg",
                "MOVANE_DEVICE_ROOT=" + dir_ + "/device",
                "MOVANE_RUNTIME_DIR=" + dir_ + "/run",
                "SDL_VIDEODRIVER=dummy",
                "SDL_AUDIODRIVER=dummy",
                "MOVANE_AMS_SCRIPT=" + script,
                "MOVANE_AMS_FRAMES=" + dir_ + "/frames",
                "MOVANE_INPUT=" + dir_ + "/vm.input",
                "MOVANE_FRAMES=" + dir_ + "/frames",
                "XDG_DATA_HOME=" + dir_ + "/xdg"};
    }
    // Runs the manager with the script and the arguments; its exit status.
    int runManager(const std::string& script, const std::vector<std::string>& args) {
        storeDone();
        writeBytes(dir_ + "/ams.script", script);
        std::vector<std::string> argv = {MOVANE_AMS_PROGRAM};
        argv.insert(argv.end(), args.begin(), args.end());
        Program ams(argv, env(dir_ + "/ams.script"), out(), err());
        return ams.wait();
    }
    std::string out() { return dir_ + "/out.txt"; }
    std::string err() { return dir_ + "/err.txt"; }
    std::string dir_;
    bool storeOpen_ = false;
};

// The host path of a device or store path.
std::string hostPathOf(const char* path) {
    char device[1024], host[1024];
    const char* p = path;
    if (strncmp(path, "gfs://", 6) == 0) {
        if (GfsMapLogicalPath(path, device, (int)sizeof device) != 0) return "";
        p = device;
    }
    if (FsMapDevicePath(p, host, (int)sizeof host) != 0) return "";
    return host;
}

std::string bracketed(const std::string& path) { return "<" + path + ">"; }

const char kConfirmTulip[] =
    "ask 9 Would you like to install? |  Midlet Name: Tulip  |  Midlet Vendor: Movane  |  Jar size: ";

// Where the descriptor and JAR come from; each is installed, reported and left in the store.
TEST_F(AmsInstall, EachKindOfInputInstallsAndReports) {
    SuiteServer server;
    struct Case {
        const char* what;
        std::function<std::string(Suite&)> input;  // the -I argument
        bool inputKept;
    };
    std::vector<Case> cases = {
        {"a descriptor with its JAR beside it", [&](Suite& s) { return putFiles(s); }, true},
        {"a descriptor whose JAR has another name beside it",
         [&](Suite& s) {
             s.jarUrl = "other.jar";
             return putFiles(s);
         },
         true},
        {"a descriptor whose absolute JAR URL is on the server",
         [&](Suite& s) {
             s.jarUrl = server.url("/suites/tulip.jar");
             server.put("/suites/tulip.jar", s.jar());
             return putFiles(s, false);
         },
         false},
        {"a descriptor on the server with a relative JAR URL",
         [&](Suite& s) {
             s.jarUrl = "files/tulip.jar";
             std::string jar = s.jar();
             server.put("/suites/files/tulip.jar", jar);
             server.put("/suites/tulip.jad", s.jad(jar.size()));
             return server.url("/suites/tulip.jad");
         },
         true},
        {"a JAR alone",
         [&](Suite& s) {
             writeBytes(dir_ + "/in/lone.jar", s.jar());
             return dir_ + "/in/lone.jar";
         },
         true},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(installed().size(), 0u);
        Suite s;
        s.notify = server.url("/notify/" + std::to_string(&c - &cases[0]));
        std::string input = c.input(s);
        if (std::string(c.what) == "a JAR alone") s.notify = "";
        size_t postsBefore = server.posts().size();
        ASSERT_EQ(runManager("wait asking\nprint install\nkey F1\nwait asking\nprint install\nprint progress\nkey F2\n",
                             {"-I", bracketed(input)}),
                  0)
            << readText(err());
        std::string said = told(out());
        EXPECT_EQ(said.rfind(kConfirmTulip, 0), 0u) << said;
        EXPECT_NE(said.find("ask 9 Installation complete. Would you like to run Tulip?\n"), std::string::npos) << said;
        std::vector<int> progress = progressOf(out());
        EXPECT_TRUE(std::any_of(progress.begin(), progress.end(), [](int p) { return p > 0 && p < 100; }))
            << "the progress moves";
        EXPECT_NE(std::find(progress.begin(), progress.end(), 100), progress.end());
        EXPECT_EQ(installed(), std::vector<std::string>{"Tulip 1.0"});
        std::vector<std::string> posts = server.posts();
        if (!s.notify.empty()) {
            ASSERT_EQ(posts.size(), postsBefore + 1);
            EXPECT_EQ(posts.back(), "POST /notify/" + std::to_string(&c - &cases[0]) + " 900 Success");
        }
        if (input.rfind("http", 0) != 0) {
            EXPECT_EQ(exists(input), c.inputKept) << input;
        }
        if (std::string(c.what) == "a JAR alone") {
            // its descriptor was written to the store's folder and stays there
            EXPECT_NE(readText(hostPathOf("gfs://java/tempjad.jad")).find("\nMIDlet-Jar-URL: lone.jar\n"),
                      std::string::npos);
        }
        // the next case starts from an empty store
        int id = -1;
        QmmsSuiteInfo r;
        ASSERT_TRUE(QmmsList_GetSuite(0, &r));
        id = (int)r.suiteId;
        ASSERT_EQ(qmms_deleteSuite(id), 0);
    }
}

// Refusals: what the screen says, what the server hears, and a store left as it was.
TEST_F(AmsInstall, RefusalsAreShownAndReported) {
    SuiteServer server;
    // a signer the manager trusts, whose signature is then made over other bytes
    TestCerts certs;
    ASSERT_TRUE(certs.makeRequest("self", "/CN=Known Signer/C=JP") &&
                certs.issue("self", "selfsigned", "", "20200101000000Z", "20991231000000Z"));
    ASSERT_TRUE(TestCerts::run("mkdir -p '" + dir_ + "/xdg/movane/certs/root' && cp '" + certs.path("selfsigned.pem") +
                               "' '" + dir_ + "/xdg/movane/certs/root/'"));
    const std::string confirmThen = "wait asking\nkey F1\nwait asking\nprint install\nkey F1\n";
    struct Case {
        const char* what;
        std::function<std::string(Suite&)> prepare;  // the -I path
        std::string script;
        uint32_t timeoutSeconds;
        std::string said;    // the last question shown
        std::string report;  // the body POSTed to the notify URL
        bool inputKept;      // a descriptor whose JAR was to be downloaded goes once it passed the check
    };
    std::vector<Case> cases = {
        {"the JAR's size differs from the descriptor's",
         [&](Suite& s) {
             s.sizeDelta = 1;
             return putFiles(s);
         },
         confirmThen, 20, "ask 16 Installation failed, errno=904 JAR size mismatch", "904 JAR size mismatch", true},
        {"the manifest names another version",
         [&](Suite& s) {
             s.manifestVersion = "1.1";
             return putFiles(s);
         },
         confirmThen, 20, "ask 16 Installation failed, errno=905 Attribute Mismatch", "905 Attribute Mismatch", true},
        {"the descriptor's version is not a version",
         [&](Suite& s) {
             s.version = "one";
             return putFiles(s);
         },
         "wait asking\nprint install\nkey F1\n", 20, "ask 16 Installation failed", "906 Invalid Descriptor", true},
        {"the descriptor's version is not a version, its JAR on the server",
         [&](Suite& s) {
             s.version = "one";
             s.jarUrl = server.url("/never.jar");
             return putFiles(s, false);
         },
         "wait asking\nprint install\nkey F1\n", 20, "ask 16 Installation failed", "906 Invalid Descriptor", true},
        {"the JAR is not on the server",
         [&](Suite& s) {
             s.jarUrl = server.url("/missing.jar");
             return putFiles(s, false);
         },
         confirmThen, 20, "ask 16 Cannot connect to server", "903 Loss of Service", false},
        {"the server stalls past the time-out",
         [&](Suite& s) {
             s.jarUrl = server.url("/stall");
             return putFiles(s, false);
         },
         confirmThen, 1, "ask 16 Network is too slow, WAIT_TIMEOUT(258). Please increase time-out value",
         "903 Loss of Service", false},
        {"the user cancels the download",
         [&](Suite& s) {
             s.jarUrl = server.url("/stall");
             return putFiles(s, false);
         },
         "wait asking\nkey F1\nwait cancel\nkey F2\nwait asking\nprint install\nkey F1\n", 20,
         "ask 16 Cannot connect to server", "902 User Cancelled", false},
        {"the user declines the install", [&](Suite& s) { return putFiles(s); }, "wait asking\nprint install\nkey F2\n",
         20, std::string(kConfirmTulip), "902 User Cancelled", true},
        {"the signature does not match the JAR",
         [&](Suite& s) {
             std::string jar = s.jar();
             std::string other = jar;
             other[other.size() / 2] ^= 1;
             s.jadExtra = "MIDlet-Certificate-1-1: " + certs.certificateBase64("selfsigned") +
                          "\nMIDlet-Jar-RSA-SHA1: " +
                          certs.signBase64("self", std::vector<uint8_t>(other.begin(), other.end())) + "\n";
             return putFiles(s);
         },
         confirmThen, 20, "ask 16 Installation failed, errno=909 Application authentication failure",
         "909 Application authentication failure", true},
    };
    for (size_t i = 0; i < cases.size(); i++) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        ASSERT_EQ(RegistrySetDword(HKEY_CURRENT_USER, "Software\\Movane", "NetworkTimeout", c.timeoutSeconds), REG_OK);
        Suite s;
        s.notify = server.url("/notify/" + std::to_string(i));
        std::string input = c.prepare(s);
        ASSERT_EQ(runManager(c.script, {"-I", bracketed(input)}), 0) << readText(err());
        std::string said = told(out());
        size_t last = said.rfind("ask ", said.size() - 2);
        ASSERT_NE(last, std::string::npos) << said;
        EXPECT_EQ(said.substr(last, c.said.size()), c.said) << said;
        bool reported = false;
        for (const std::string& p : server.posts())
            reported = reported || p == "POST /notify/" + std::to_string(i) + " " + c.report;
        EXPECT_TRUE(reported) << c.report;
        EXPECT_EQ(installed().size(), 0u);
        EXPECT_EQ(exists(input), c.inputKept) << input;
    }
}

// A server that wants Basic credentials: the install asks the user for a name and password
// in a dialog and fetches again with them; a wrong answer is asked again, a cancel ends the
// download as a cancelled one. One answer serves the descriptor, the JAR and the report of
// the same server.
TEST_F(AmsInstall, AServerThatWantsAPasswordIsAnsweredByTheUser) {
    SuiteServer server;
    server.protect("/locked/", "dGVzdGVyOnNlY3JldA==");  // tester:secret
    const std::string login = "wait password\nprint password\ntype tester\nkey Down\ntype secret\nkey F1\n";
    const std::string prompt = "password The server 127.0.0.1:" + server.url("").substr(17) +
                               " asks for a user name and password. | Realm: Suites\n";
    struct Case {
        const char* what;
        bool descriptorOnServer;  // else a local descriptor whose JAR URL is on the server
        std::string script;
        std::vector<std::string> refused;  // the paths the server refused, in order
        int prompts;
        const char* lastAsk;
        const char* report;
    };
    const std::string runQuestion = "wait asking\nprint install\nkey F2\n";
    const Case cases[] = {
        {"the right name and password",
         false,
         "wait asking\nkey F1\n" + login + runQuestion,
         {"/locked/0/tulip.jar"},
         1,
         "ask 9 Installation complete. Would you like to run Tulip?",
         "900 Success"},
        {"a wrong password first",
         false,
         "wait asking\nkey F1\nwait password\ntype tester\nkey Down\ntype wrong\nkey F1\n" + login + runQuestion,
         {"/locked/1/tulip.jar", "/locked/1/tulip.jar"},
         1,
         "ask 9 Installation complete. Would you like to run Tulip?",
         "900 Success"},
        {"the user cancels",
         false,
         "wait asking\nkey F1\nwait password\nprint password\nkey F2\nwait asking\nprint install\nkey F1\n",
         {"/locked/2/tulip.jar"},
         1,
         "ask 16 Cannot connect to server",
         "902 User Cancelled"},
        {"the descriptor, its JAR and the report behind one password",
         true,
         login + "wait asking\nkey F1\n" + runQuestion,
         {"/locked/3/tulip.jad"},
         1,
         "ask 9 Installation complete. Would you like to run Tulip?",
         "900 Success"},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::string folder = "/locked/" + std::to_string(i) + "/";
        Suite s;
        // the report goes behind the password with the descriptor on the server only
        const std::string notify = (c.descriptorOnServer ? folder : "/open/" + std::to_string(i) + "/") + "notify";
        s.notify = server.url(notify);
        std::string input;
        if (c.descriptorOnServer) {
            std::string jar = s.jar();
            server.put(folder + "tulip.jar", jar);
            server.put(folder + "tulip.jad", s.jad(jar.size()));
            input = server.url(folder + "tulip.jad");
        } else {
            s.jarUrl = server.url(folder + "tulip.jar");
            server.put(folder + "tulip.jar", s.jar());
            input = putFiles(s, false);
        }
        size_t refusedBefore = server.refused().size();
        ASSERT_EQ(runManager(c.script, {"-I", bracketed(input)}), 0) << readText(err()) << readText(out());
        std::string said = told(out());
        size_t prompts = 0;
        for (size_t at = said.find(prompt); at != std::string::npos; at = said.find(prompt, at + 1)) prompts++;
        EXPECT_EQ(prompts, (size_t)c.prompts) << said;
        size_t last = said.rfind("ask ");
        ASSERT_NE(last, std::string::npos) << said;
        EXPECT_EQ(said.substr(last), std::string(c.lastAsk) + "\n") << said;
        std::vector<std::string> refused = server.refused();
        EXPECT_EQ(std::vector<std::string>(refused.begin() + (ptrdiff_t)refusedBefore, refused.end()), c.refused);
        std::vector<std::string> posts = server.posts();
        ASSERT_FALSE(posts.empty());
        EXPECT_EQ(posts.back(), "POST " + notify + " " + c.report);
        bool installs = std::string(c.report) == "900 Success";
        EXPECT_EQ(installed(), installs ? std::vector<std::string>{"Tulip 1.0"} : std::vector<std::string>{});
        QmmsSuiteInfo r;
        if (installs && QmmsList_GetSuite(0, &r)) {
            ASSERT_EQ(qmms_deleteSuite((int)r.suiteId), 0);
        }
    }
}

// A suite installed over another version: the question names which one is newer, and the
// record stores go with the update only when the user keeps them.
TEST_F(AmsInstall, AnotherVersionReplacesTheSuiteAsAnswered) {
    SuiteServer server;
    struct Case {
        const char* what;
        const char* stored;
        const char* offered;
        const char* word;     // the installed one is ...
        std::string answers;  // after the question "already installed"
        const char* left;     // the version in the store afterwards
        bool recordsKept;
        const char* report;
    };
    const Case cases[] = {
        {"newer over older, data kept", "1.0", "2.0", "older", "key F1\nwait asking\nprint install\nkey F1\n", "2.0",
         true, "900 Success"},
        {"newer over older, data dropped", "1.0", "2.0", "older", "key F1\nwait asking\nkey F2\n", "2.0", false,
         "900 Success"},
        {"older refused", "2.0", "1.0", "newer", "key F2\n", "2.0", true, "902 User Cancelled"},
        {"older accepted, data kept", "2.0", "1.0", "newer", "key F1\nwait asking\nkey F1\n", "1.0", true,
         "900 Success"},
        {"the same again, data dropped", "1.0", "1.0", "same", "key F1\nwait asking\nkey F2\n", "1.0", false,
         "900 Success"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Suite old;
        old.version = c.stored;
        ASSERT_EQ(runManager("wait asking\nkey F1\nwait asking\nkey F2\n", {"-I", bracketed(putFiles(old))}), 0)
            << readText(err());
        ASSERT_EQ(installed(), std::vector<std::string>{std::string("Tulip ") + c.stored});
        // a record store of the installed version
        QmmsSuiteInfo r;
        ASSERT_TRUE(QmmsList_GetSuite(0, &r));
        std::string store = hostPathOf(qmms_getSuiteFileName((int)r.suiteId, 7));
        writeBytes(store, "records");
        Suite next;
        next.version = c.offered;
        next.notify = server.url("/notify");
        bool installs = std::string(c.report) == "900 Success";
        std::string runQuestion = installs ? "wait asking\nkey F2\n" : "";
        ASSERT_EQ(
            runManager("wait asking\nprint install\n" + c.answers + runQuestion, {"-I", bracketed(putFiles(next))}), 0)
            << readText(err());
        std::string said = told(out());
        std::string expected = std::string("ask 9  There is already a MIDlet with ") + c.word +
                               " version installed in system. |  Downloaded Version: " + c.offered +
                               "  |  Stored Version: " + c.stored + "  |  MIDlet Name: Tulip  |  MIDlet Vendor: Movane";
        EXPECT_EQ(said.substr(0, expected.size()), expected) << said;
        if (c.answers.find("print install") != std::string::npos) {
            EXPECT_NE(said.find("\nask 9 Keep the data of Tulip (its record stores) for the new version?\n"),
                      std::string::npos)
                << said;
        }
        EXPECT_EQ(installed(), std::vector<std::string>{std::string("Tulip ") + c.left});
        ASSERT_TRUE(QmmsList_GetSuite(0, &r));
        EXPECT_EQ(exists(hostPathOf(qmms_getSuiteFileName((int)r.suiteId, 7))), c.recordsKept);
        std::vector<std::string> posts = server.posts();
        ASSERT_FALSE(posts.empty());
        EXPECT_EQ(posts.back(), std::string("POST /notify ") + c.report);
        ASSERT_EQ(qmms_deleteSuite((int)r.suiteId), 0);
        unlink(store.c_str());
    }
}

// A deletion notice kept in DelNotify goes out after the next install's report went out.
TEST_F(AmsInstall, AKeptDeletionNoticeFollowsTheNextInstallReport) {
    SuiteServer server;
    std::string pending = server.url("/deleted/1") + "\t" + server.url("/deleted/2") + "\t";
    writeBytes(hostPathOf("\\DelNotify"), pending);
    Suite s;
    s.notify = server.url("/notify");
    ASSERT_EQ(runManager("wait asking\nkey F1\nwait asking\nkey F2\n", {"-I", bracketed(putFiles(s))}), 0)
        << readText(err());
    EXPECT_EQ(server.posts(),
              (std::vector<std::string>{"POST /notify 900 Success", "POST /deleted/1 912 Deletion Notification",
                                        "POST /deleted/2 912 Deletion Notification"}));
    EXPECT_EQ(readText(hostPathOf("\\DelNotify")), "");
}

// From the list: a second instance's -I installs, a third's waits in the queue; the user
// runs the first suite at once, the queued one is still installed before it runs.
TEST_F(AmsInstall, AQueuedInstallGoesOnAfterTheUserChoseToRun) {
    Suite tulip, rose;
    rose.name = "Rose";
    rose.jarUrl = "rose.jar";
    std::string first = putFiles(tulip), second = putFiles(rose);
    std::string tulipSize = std::to_string(tulip.jar().size()), roseSize = std::to_string(rose.jar().size());
    storeDone();
    writeBytes(dir_ + "/ams.script",
               "wait list\nprint state\nwait asking\nprint install\nwait queued\nkey F1\nwait asking\n"
               "print install\nkey F1\nwait asking\nprint install\nkey F1\nwait asking\nprint install\nkey F2\n"
               "wait running\nwait list\nprint rows\nexit\n");
    std::vector<std::string> e = env(dir_ + "/ams.script");
    Program ams({MOVANE_AMS_PROGRAM}, e, out(), err());
    ASSERT_TRUE(waitForText(out(), "state 2")) << readText(err());
    e[5] = "MOVANE_AMS_SCRIPT=";
    Program two({MOVANE_AMS_PROGRAM, "-I", bracketed(first)}, e, dir_ + "/out2.txt", dir_ + "/err2.txt");
    EXPECT_EQ(two.wait(), 0);
    ASSERT_TRUE(waitForText(out(), "ask 9 Would you like to install?")) << readText(err());
    Program three({MOVANE_AMS_PROGRAM, "-I", bracketed(second)}, e, dir_ + "/out3.txt", dir_ + "/err3.txt");
    EXPECT_EQ(three.wait(), 0);
    ASSERT_EQ(ams.wait(), 0) << readText(err());
    std::string said = told(out());
    std::vector<std::string> lines;
    std::istringstream in(said);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"state 2", std::string(kConfirmTulip) + tulipSize + " bytes",
                                               "ask 9 Installation complete. Would you like to run Tulip?",
                                               "ask 9 Would you like to install? |  Midlet Name: Rose  |  Midlet "
                                               "Vendor: Movane  |  Jar size: " +
                                                   roseSize + " bytes",
                                               "ask 9 Installation complete. Would you like to run Rose?",
                                               "started Tulip Panel", "ended Tulip Panel", "row Rose", "row Tulip"}))
        << readText(out()) << readText(err());
}

// A suite cannot be installed over itself while it runs: the install screen comes over
// the running MIDlet, says so, installs nothing and gives the MIDlet back.
TEST_F(AmsInstall, ARunningSuiteIsNotReplaced) {
    Suite tulip;
    std::string jad = putFiles(tulip);
    ASSERT_EQ(runManager("wait asking\nkey F1\nwait asking\nkey F2\n", {"-I", bracketed(jad)}), 0) << readText(err());
    ASSERT_EQ(installed(), std::vector<std::string>{"Tulip 1.0"});
    storeDone();
    // the MIDlet runs until the test ends the programs
    writeBytes(dir_ + "/vm.input", "800 frame run\n");
    writeBytes(dir_ + "/ams.script",
               "wait list\nkey Return\nwait running\nprint state\nwait asking\nprint install\nprint state\nkey F1\n"
               "wait running\nprint state\n");
    std::vector<std::string> e = env(dir_ + "/ams.script");
    Program ams({MOVANE_AMS_PROGRAM}, e, out(), err());
    ASSERT_TRUE(waitForText(out(), "state 4")) << readText(err());
    e[5] = "MOVANE_AMS_SCRIPT=";
    Program two({MOVANE_AMS_PROGRAM, "-I", bracketed(jad)}, e, dir_ + "/out2.txt", dir_ + "/err2.txt");
    EXPECT_EQ(two.wait(), 0);
    ASSERT_TRUE(waitForText(out(), "ask 16 Tulip is still running")) << readText(out()) << readText(err());
    ASSERT_TRUE(waitForText(out(), "state 5\nstate 4\n")) << readText(out()) << readText(err());
    // the MIDlet's line comes from the VM program: its place among the manager's varies
    std::string said = told(out());
    size_t started = said.find("started Tulip Panel\n");
    ASSERT_NE(started, std::string::npos) << said;
    said.erase(started, strlen("started Tulip Panel\n"));
    EXPECT_EQ(said, "state 4\nask 16 Tulip is still running, please exit the MIDlet and try again\nstate 5\nstate 4\n");
}

// An input that fails does not stop the queue: the next one is installed after it.
TEST_F(AmsInstall, AFailedInputLeavesTheQueueGoing) {
    Suite tulip;
    std::string good = putFiles(tulip);
    writeBytes(dir_ + "/in/notes.txt", "not a suite");
    storeDone();
    writeBytes(dir_ + "/ams.script",
               "wait asking\nprint install\nwait queued\nkey F1\nwait asking\nprint install\nkey F1\nwait asking\n"
               "print install\nkey F2\n");
    std::vector<std::string> e = env(dir_ + "/ams.script");
    Program ams({MOVANE_AMS_PROGRAM, "-I", bracketed(dir_ + "/in/notes.txt")}, e, out(), err());
    ASSERT_TRUE(waitForText(out(), "ask 16 Error extracting Jad file")) << readText(err());
    e[5] = "MOVANE_AMS_SCRIPT=";
    Program two({MOVANE_AMS_PROGRAM, "-I", bracketed(good)}, e, dir_ + "/out2.txt", dir_ + "/err2.txt");
    EXPECT_EQ(two.wait(), 0);
    ASSERT_EQ(ams.wait(), 0) << readText(err());
    EXPECT_EQ(told(out()), "ask 16 Error extracting Jad file\n" + std::string(kConfirmTulip) +
                               std::to_string(tulip.jar().size()) +
                               " bytes\nask 9 Installation complete. Would you like to run Tulip?\n");
    EXPECT_EQ(installed(), std::vector<std::string>{"Tulip 1.0"});
}

}  // namespace
