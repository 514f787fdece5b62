// Movane_VM -tckauto as a test starts it: a folder of its own per run, the program
// killed and reaped at a deadline, its output collected, the store's JARs listed.
#pragma once

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "tck_server.h"

namespace tcktest {

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline int64_t nowMs() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (int64_t)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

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

struct RunResult {
    int status = -1;
    bool timedOut = false;
    std::string out, err;
};

// A folder of its own per run: device, registry (with the heap setting the cycle needs),
// runtime folder, and the input script that answers each permission prompt.
struct VmRun {
    std::string dir;
    RunResult result;
    bool keep = false;  // the folder stays for a look after a failure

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

    // Runs the program; killed and reaped when the deadline passes.
    void run(const std::string& url, int deadlineMs = 120000) {
        RunResult& r = result;
        int out[2], err[2];
        if (pipe(out) != 0) return;
        if (pipe(err) != 0) {
            close(out[0]);
            close(out[1]);
            return;
        }
        pid_t pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            dup2(err[1], 2);
            close(out[0]);
            close(err[0]);
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("MOVANE_DEVICE_ROOT", (dir + "/device").c_str(), 1);
            setenv("MOVANE_REGISTRY", (dir + "/registry").c_str(), 1);
            setenv("MOVANE_RUNTIME_DIR", (dir + "/run").c_str(), 1);
            setenv("MOVANE_FRAMES", (dir + "/frames").c_str(), 1);
            setenv("MOVANE_HTTP_TIMEOUT_MS", "2000", 1);
            setenv("MOVANE_INPUT", (dir + "/answers.input").c_str(), 1);
            // MOVANE_TCK_DRD: the suppressions file for a run under Valgrind's race detector
            const char* drd = getenv("MOVANE_TCK_DRD");
            if (drd != nullptr && drd[0] != 0) {
                std::string suppressions = std::string("--suppressions=") + drd;
                execlp("valgrind", "valgrind", "--tool=drd", "--error-exitcode=9", suppressions.c_str(),
                       MOVANE_VM_PROGRAM, "-tckauto", url.c_str(), (char*)nullptr);
            } else {
                execl(MOVANE_VM_PROGRAM, MOVANE_VM_PROGRAM, "-tckauto", url.c_str(), (char*)nullptr);
            }
            _exit(126);
        }
        close(out[1]);
        close(err[1]);
        int64_t deadline = nowMs() + deadlineMs;
        bool outOpen = true, errOpen = true;
        while (pid > 0 && (outOpen || errOpen)) {
            int64_t left = deadline - nowMs();
            if (left <= 0) {
                r.timedOut = true;
                kill(pid, SIGKILL);
                break;
            }
            pollfd p[2] = {{outOpen ? out[0] : -1, POLLIN, 0}, {errOpen ? err[0] : -1, POLLIN, 0}};
            if (poll(p, 2, (int)left) <= 0) continue;
            char buffer[4096];
            for (int i = 0; i < 2; i++) {
                if (p[i].revents == 0) continue;
                ssize_t n = read(i == 0 ? out[0] : err[0], buffer, sizeof buffer);
                if (n <= 0) {
                    (i == 0 ? outOpen : errOpen) = false;
                } else {
                    (i == 0 ? r.out : r.err).append(buffer, (size_t)n);
                }
            }
        }
        close(out[0]);
        close(err[0]);
        int status = 0;
        if (pid > 0 && waitpid(pid, &status, 0) == pid) r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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

}  // namespace tcktest
