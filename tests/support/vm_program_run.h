// Movane_VM as a test starts it: with the folders of a directory of the test's own
// (device, registry, runtime, frames, the input script "answers.input"), headless, its
// standard output and error collected, killed and reaped when its deadline passes.
#pragma once

#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace vmprogram {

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

struct RunResult {
    int status = -1;  // the exit status; -1 when killed by a signal or not started
    bool timedOut = false;
    std::string out, err;
};

// Runs program with args (args[0] is the program) in the folders below dir. With
// drdSuppressions set, under Valgrind's race detector with those suppressions (a race
// makes the status 9). started, when given, gets the process id once it runs.
// environment: "NAME=value" entries set after the defaults, which they may replace.
inline RunResult runProgram(const std::string& dir, std::vector<std::string> args, int deadlineMs,
                            const std::string& drdSuppressions = "",
                            const std::function<void(pid_t)>& started = nullptr,
                            std::vector<std::string> environment = {}) {
    RunResult r;
    if (!drdSuppressions.empty()) {
        args.insert(args.begin(),
                    {"valgrind", "--tool=drd", "--error-exitcode=9", "--suppressions=" + drdSuppressions});
    }
    // everything the child needs is made before the fork
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    const std::string device = dir + "/device", registry = dir + "/registry", runtime = dir + "/run",
                      frames = dir + "/frames", input = dir + "/answers.input";
    int out[2], err[2];
    if (pipe(out) != 0) return r;
    if (pipe(err) != 0) {
        close(out[0]);
        close(out[1]);
        return r;
    }
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("MOVANE_DEVICE_ROOT", device.c_str(), 1);
        setenv("MOVANE_REGISTRY", registry.c_str(), 1);
        setenv("MOVANE_RUNTIME_DIR", runtime.c_str(), 1);
        setenv("MOVANE_FRAMES", frames.c_str(), 1);
        setenv("MOVANE_HTTP_TIMEOUT_MS", "2000", 1);
        setenv("MOVANE_INPUT", input.c_str(), 1);
        for (std::string& entry : environment) putenv(&entry[0]);
        // a test run from a script's background job starts with SIGINT ignored, which
        // the program would keep: the default, as a terminal's Ctrl-C finds it
        signal(SIGINT, SIG_DFL);
        execvp(argv[0], argv.data());
        _exit(126);
    }
    close(out[1]);
    close(err[1]);
    if (pid > 0 && started) started(pid);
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
    return r;
}

}  // namespace vmprogram
