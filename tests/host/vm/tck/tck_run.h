// Movane_VM -tckauto as a test starts it: a folder of its own per run, the program
// killed and reaped at a deadline, its output collected, the store's JARs listed.
#pragma once

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry.h"
#include "support/vm_program_run.h"
#include "tck_server.h"

namespace tcktest {

using vmprogram::nowMs;
using vmprogram::readFile;
using RunResult = vmprogram::RunResult;

// The suite a build target made beside the tests.
inline TckTest suiteOf(const std::string& target) {
    TckTest t;
    std::string base = std::string(TCK_SUITES) + "/" + target;
    t.jad = readFile(base + ".jad");
    t.jar = readFile(base + ".jar");
    return t;
}

inline std::vector<TckTest> threeSuites() {
    return {suiteOf("movane_tck_case_1"), suiteOf("movane_tck_case_2"), suiteOf("movane_tck_case_3")};
}

// A folder of its own per run: device, registry (with the heap setting the cycle needs),
// runtime folder, and the input script that answers each permission prompt.
struct VmRun {
    std::string dir;
    RunResult result;
    bool keep = false;                     // the folder stays for a look after a failure
    std::vector<std::string> environment;  // "NAME=value" entries for the program

    VmRun() {
        char path[] = "/tmp/movane-tck-XXXXXX";
        dir = mkdtemp(path) != nullptr ? path : "";
        for (const char* sub : {"/device", "/run", "/frames"}) mkdir((dir + sub).c_str(), 0755);
        std::ostringstream script;
        for (int t = 500; t < 600000; t += 250) script << t << " key press F2\n" << t + 50 << " key release F2\n";
        std::ofstream(dir + "/answers.input") << script.str();
    }

    void setHeap(bool set) {
        RegistrySetFile((dir + "/registry").c_str());
        if (set) RegistrySetDword(HKEY_CURRENT_USER, "Software\\Movane", "JavaHeapSize", 1945600);
        RegistrySetFile(nullptr);
    }

    // Runs the program; killed and reaped when the deadline passes. started gets its
    // process id once it runs.
    void run(const std::string& url, int deadlineMs = 120000, const std::function<void(pid_t)>& started = nullptr) {
        // MOVANE_TCK_DRD: the suppressions file for a run under Valgrind's race detector
        const char* drd = getenv("MOVANE_TCK_DRD");
        result = vmprogram::runProgram(dir, {MOVANE_VM_PROGRAM, "-tckauto", url}, deadlineMs, drd != nullptr ? drd : "",
                                       started, environment);
        RunResult& r = result;
        // the display's start-up names the host's kernel version, whenever it comes
        for (size_t at = r.out.find("OS ver="); at != std::string::npos && (at == 0 || r.out[at - 1] == '\n');
             at = r.out.find("OS ver=", at))
            r.out.erase(at, r.out.find('\n', at) - at + 1);
    }

    // The JAR files the store holds: none once every suite is removed.
    std::vector<std::string> storedJars() {
        std::vector<std::string> found;
        std::vector<std::string> folders = {dir + "/device"};
        while (!folders.empty()) {
            std::string folder = folders.back();
            folders.pop_back();
            DIR* d = opendir(folder.c_str());
            if (d == nullptr) continue;
            while (dirent* e = readdir(d)) {
                std::string name = e->d_name;
                if (name == "." || name == "..") continue;
                std::string path = folder + "/" + name;
                struct stat st;
                if (stat(path.c_str(), &st) != 0) continue;
                if (S_ISDIR(st.st_mode)) {
                    folders.push_back(path);
                } else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".jar") == 0) {
                    found.push_back(path);
                }
            }
            closedir(d);
        }
        return found;
    }

    ~VmRun() {
        if (!dir.empty() && !keep) system(("rm -rf " + dir).c_str());
    }
};

// A SIGTERM (or the signal set) to the program once ready() has returned (it waits for
// an event, with a deadline of its own), sent through a descriptor of the process taken
// at its start: a program that ended and was reaped meanwhile is not mistaken for a
// later process with its number. sentAt: when it went (nowMs), 0 if never.
struct Terminator {
    std::thread thread;
    int fd = -1;
    int64_t sentAt = 0;
    int signal = SIGTERM;

    // For VmRun::run's started.
    void start(pid_t pid, const std::function<void()>& ready) {
        fd = (int)syscall(SYS_pidfd_open, pid, 0);
        thread = std::thread([this, pid, ready] {
            ready();
            sentAt = nowMs();
            // a kernel without process descriptors: by number
            if (fd >= 0) {
                syscall(SYS_pidfd_send_signal, fd, signal, nullptr, 0);
            } else {
                kill(pid, signal);
            }
        });
    }

    // After the run: the time from the signal to the program's end.
    int64_t join() {
        if (thread.joinable()) thread.join();
        return sentAt != 0 ? nowMs() - sentAt : -1;
    }

    ~Terminator() {
        if (thread.joinable()) thread.join();
        if (fd >= 0) close(fd);
    }
};

}  // namespace tcktest
