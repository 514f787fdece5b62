// The real programs headless: Movane_AMS (with the Movane_VM it starts) and movane-install
// run in a process group of their own, killed and reaped however the test ends, over a
// test folder of their own (device folder, registry, runtime folder, frames, the VM
// program's input script).
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "ams_fixture.h"

namespace amstest {

constexpr auto kProgramDeadline = std::chrono::seconds(90);

inline std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::string readText(const std::string& path) {
    std::vector<uint8_t> b = readBytes(path);
    return std::string(b.begin(), b.end());
}

inline void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The lines of the file that start with one of the prefixes (one program's own, whatever
// the other wrote between).
inline std::string linesWith(const std::string& path, const std::vector<std::string>& prefixes) {
    std::istringstream in(readText(path));
    std::string line, out;
    while (std::getline(in, line)) {
        for (const std::string& p : prefixes)
            if (line.rfind(p, 0) == 0) out += line + "\n";
    }
    return out;
}

// Whether the file came to hold the text before the deadline.
inline bool waitForText(const std::string& path, const std::string& text) {
    auto end = std::chrono::steady_clock::now() + kProgramDeadline;
    while (std::chrono::steady_clock::now() < end) {
        if (readText(path).find(text) != std::string::npos) return true;
        usleep(10000);
    }
    return false;
}

// A started program in a process group of its own (with the VM program it starts).
struct Program {
    pid_t pid = -1;
    int status = -1;
    // whether the group still had a process (the VM program) when the deadline after the
    // program's end passed
    bool vmLeft = false;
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
    ~Program() { killGroup(); }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    void killGroup() {
        if (pid <= 0) return;
        kill(-pid, SIGKILL);
        if (status < 0) waitpid(pid, nullptr, 0);
        pid = -1;
    }
    // The exit status, or -1 when the deadline passed (the group is then killed); usage
    // (when given) gets the program's own resource use.
    int wait(struct rusage* usage = nullptr) {
        auto end = std::chrono::steady_clock::now() + kProgramDeadline;
        while (std::chrono::steady_clock::now() < end) {
            int s = 0;
            if (wait4(pid, &s, WNOHANG, usage) == pid) {
                status = WIFEXITED(s) ? WEXITSTATUS(s) : 1000 + s;
                // the VM program it started ends on its kill and writes out what it has;
                // what is left then goes
                pid_t group = pid;
                auto vmEnd = std::chrono::steady_clock::now() + kProgramDeadline;
                while (kill(-group, 0) == 0 && std::chrono::steady_clock::now() < vmEnd) usleep(10000);
                vmLeft = kill(-group, 0) == 0;
                kill(-group, SIGKILL);
                pid = -1;
                return status;
            }
            usleep(10000);
        }
        killGroup();
        return -1;
    }
};

// The test folder of the programs: the settings name bin/ (where Movane_VM is) as the
// programs' folder; in/ holds a test's inputs, vm.input ends each MIDlet with a key once
// the VM program has shown it and it has painted, however busy the machine; one that
// ended restarts the script.
class ProgramsFixture : public StoreFixture {
protected:
    ProgramsFixture() : StoreFixture("/bin") {}
    void SetUp() override {
        StoreFixture::SetUp();
        if (HasFatalFailure()) return;
        for (const char* folder : {"/frames", "/vmframes", "/in"}) mkdir((dir_ + folder).c_str(), 0700);
        symlink(MOVANE_VM_PROGRAM, (dir_ + "/bin/Movane_VM").c_str());
        writeText(dir_ + "/vm.input", "0 wait shown\n0 frame run\n0 key press 5\n50 key release 5\n");
    }
    // The environment of the programs: the manager's script, the VM program's input
    // script. Entry 1 is MOVANE_DEVICE_ROOT, entry 5 MOVANE_AMS_SCRIPT.
    std::vector<std::string> env(const std::string& script, const std::string& vmScript) {
        const char* waitLimit = getenv("MOVANE_AMS_WAIT_MS");
        std::vector<std::string> e = {"MOVANE_REGISTRY=" + dir_ + "/registry.reg",
                                      "MOVANE_DEVICE_ROOT=" + dir_ + "/device",
                                      "MOVANE_RUNTIME_DIR=" + dir_ + "/run",
                                      "SDL_VIDEODRIVER=dummy",
                                      "SDL_AUDIODRIVER=dummy",
                                      "MOVANE_AMS_SCRIPT=" + script,
                                      "MOVANE_AMS_FRAMES=" + dir_ + "/frames",
                                      "MOVANE_INPUT=" + vmScript,
                                      "MOVANE_FRAMES=" + dir_ + "/vmframes",
                                      std::string("MOVANE_AMS_WAIT_MS=") + (waitLimit != nullptr ? waitLimit : ""),
                                      "XDG_DATA_HOME=" + dir_ + "/xdg"};
        if (!httpProxy_.empty()) e.push_back("http_proxy=" + httpProxy_);
        if (traced_) e.push_back("MOVANE_TRACE=" + trace());
        return e;
    }
    // Runs the manager with the script and the arguments, the store written back first;
    // its exit status.
    int runManager(const std::string& script, const std::vector<std::string>& args = {}) {
        storeDone();
        writeText(dir_ + "/ams.script", script);
        std::vector<std::string> argv = {MOVANE_AMS_PROGRAM};
        argv.insert(argv.end(), args.begin(), args.end());
        Program ams(argv, env(dir_ + "/ams.script", dir_ + "/vm.input"), out(), err());
        int status = ams.wait();
        vmLeft_ = ams.vmLeft;
        return status;
    }
    std::string out() { return dir_ + "/out.txt"; }
    std::string err() { return dir_ + "/err.txt"; }
    // the host trace of the programs (appended run after run)
    std::string trace() { return dir_ + "/trace.txt"; }
    bool vmLeft_ = false;
    std::string httpProxy_;  // the programs' http_proxy (empty: the test's own)
    bool traced_ = false;    // the host trace goes to trace()
};

}  // namespace amstest
