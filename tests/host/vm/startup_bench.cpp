// What one run of an empty main costs through the runner: from the built-in class image,
// and with the library loaded, verified and linked from its JAR. Then whole programs, as
// a user starts them: an empty process, hello world on movane-kvm, and Movane_VM from
// exec to the demo game's first frame, headless.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/vm/kvm/runner.h"
#include "kvm_fixture.h"
#include "platform/events.h"

namespace {

using kvmtest::readFile;

void runEmptyMain(benchmark::State& state, bool fromJar) {
    SysTimerInit();
    std::vector<uint8_t> library = readFile(MOVANE_SYSTEM_JAR);
    std::vector<uint8_t> programs = readFile(KVM_TEST_JAR);
    if (library.empty() || programs.empty()) {
        state.SkipWithError("the library or the test programs are missing");
        return;
    }
    KvmRunFiles files = {fromJar ? library.data() : nullptr, fromJar ? (int32_t)library.size() : 0, programs.data(),
                         (int32_t)programs.size()};
    for (auto _ : state) {
        std::string words[] = {"kvm", "-classpath", "/app.jar", "EmptyMain"};
        char* argv[4];
        for (int i = 0; i < 4; i++) argv[i] = &words[i][0];
        if (runKvmOnce(4, argv, &files) != 0) {
            state.SkipWithError("the run failed");
            return;
        }
    }
}

void BM_EmptyMainFromImage(benchmark::State& state) { runEmptyMain(state, false); }
void BM_EmptyMainFromJar(benchmark::State& state) { runEmptyMain(state, true); }
BENCHMARK(BM_EmptyMainFromImage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EmptyMainFromJar)->Unit(benchmark::kMicrosecond);

// ---- whole programs ----

extern "C" char** environ;

double nowSeconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + t.tv_nsec * 1e-9;
}

// A started program: its standard output on a pipe (or thrown away), standard error
// thrown away. It is killed and reaped on every path.
struct Child {
    pid_t pid = -1;
    int out = -1;

    bool start(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv, bool readOutput) {
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<std::string> env(extraEnv);
        for (char** e = environ; *e != nullptr; e++) env.push_back(*e);
        std::vector<char*> envp;
        for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        int pipeFds[2] = {-1, -1};
        if (readOutput && pipe2(pipeFds, O_CLOEXEC) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (readOutput) {
            posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        } else {
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        }
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (readOutput) {
            close(pipeFds[1]);
            out = pipeFds[0];
        }
        if (failed != 0) pid = -1;
        return failed == 0;
    }

    std::string seen;  // the output read so far

    // Reads the output until it holds text; false at the deadline or the end of output.
    bool waitForText(const char* text, double deadline) {
        char buffer[512];
        while (seen.find(text) == std::string::npos) {
            int left = (int)((deadline - nowSeconds()) * 1000);
            if (left <= 0) return false;
            pollfd p = {out, POLLIN, 0};
            if (poll(&p, 1, left) <= 0) continue;
            ssize_t n = read(out, buffer, sizeof buffer);
            if (n <= 0) return false;
            seen.append(buffer, (size_t)n);
        }
        return true;
    }

    // The exit status, or -1 when the program had to be killed at the deadline. The wait
    // is on the process's descriptor, so that the end is seen at once.
    int finish(double deadline) {
        int status = 0;
        bool killed = false;
        if (pid > 0) {
            int pidfd = (int)syscall(SYS_pidfd_open, pid, 0);
            for (;;) {
                int left = (int)((deadline - nowSeconds()) * 1000);
                if (waitpid(pid, &status, WNOHANG) == pid) break;
                if (left <= 0) {
                    kill(pid, SIGKILL);
                    waitpid(pid, &status, 0);
                    killed = true;
                    break;
                }
                // without a process descriptor, a look every millisecond to the deadline
                pollfd p = {pidfd, POLLIN, 0};
                poll(&p, pidfd >= 0 ? 1 : 0, pidfd >= 0 ? left : 1);
            }
            if (pidfd >= 0) close(pidfd);
        }
        pid = -1;
        if (out >= 0) close(out);
        out = -1;
        if (killed) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    ~Child() { finish(0); }
};

// One start to the end of the program, timed as a whole.
void runProgram(benchmark::State& state, const std::vector<std::string>& args) {
    for (auto _ : state) {
        double begun = nowSeconds();
        Child child;
        if (!child.start(args, {}, false)) {
            state.SkipWithError("the program did not start");
            return;
        }
        int status = child.finish(begun + 10);
        state.SetIterationTime(nowSeconds() - begun);
        if (status != 0) {
            state.SkipWithError("the program failed");
            return;
        }
    }
}

// The empty process: what any program costs to start and end on this machine.
void BM_ProcessEmpty(benchmark::State& state) { runProgram(state, {"/bin/true"}); }
BENCHMARK(BM_ProcessEmpty)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ProcessKvmHelloWorld(benchmark::State& state) {
    runProgram(state, {MOVANE_KVM, "-classpath", KVM_TEST_JAR, "Arguments", "hello", "world"});
}
BENCHMARK(BM_ProcessKvmHelloWorld)->UseManualTime()->Unit(benchmark::kMillisecond);

// Movane_VM launching the demo game whose JAD asks for one frame: the game prints a line
// as its startApp begins and another once its first frame is drawn and flushed to the
// screen, and then ends. Timed from the start of the program to the second line; the
// counter "start_to_frame_ms" is the MIDlet's part (startApp to the frame on the screen,
// as the lines are read), "run_ms" the whole run.
void BM_ProcessDemoFirstFrame(benchmark::State& state) {
    char work[] = "/tmp/movane-startup-XXXXXX";
    if (mkdtemp(work) == nullptr) {
        state.SkipWithError("no work folder");
        return;
    }
    std::string dir = work;
    std::string jad = dir + "/one-frame.jad";
    {
        std::vector<uint8_t> original = readFile(DEMO_BENCH_JAD);
        std::string text(original.begin(), original.end());
        size_t at = text.find("Demo-Benchmark-Frames: ");
        FILE* f = fopen(jad.c_str(), "w");
        if (at == std::string::npos || f == nullptr) {
            if (f) fclose(f);
            state.SkipWithError("the demo's benchmark JAD is missing");
            return;
        }
        size_t end = text.find('\n', at);
        text.replace(at, end - at, "Demo-Benchmark-Frames: 1");
        fputs(text.c_str(), f);
        fclose(f);
    }
    std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                                    "MOVANE_DEVICE_ROOT=" + dir + "/device", "MOVANE_REGISTRY=" + dir + "/registry",
                                    "MOVANE_RUNTIME_DIR=" + dir + "/run"};
    mkdir((dir + "/device").c_str(), 0700);
    mkdir((dir + "/run").c_str(), 0700);
    double whole = 0, midlet = 0;
    for (auto _ : state) {
        double begun = nowSeconds();
        Child child;
        if (!child.start({MOVANE_VM_PROGRAM, "-launch", jad, DEMO_BENCH_JAR}, env, true)) {
            state.SkipWithError("Movane_VM did not start");
            break;
        }
        bool started = child.waitForText("Star Catcher: started", begun + 10);
        double startApp = nowSeconds();
        bool drawn = started && child.waitForText("Star Catcher: 1 frames", begun + 10);
        double frame = nowSeconds();
        state.SetIterationTime(frame - begun);
        midlet += frame - startApp;
        int status = child.finish(begun + 10);
        whole += nowSeconds() - begun;
        if (!drawn || status != 0) {
            state.SkipWithError("the demo drew no frame or failed");
            break;
        }
    }
    state.counters["run_ms"] = benchmark::Counter(whole * 1000 / std::max<int64_t>(1, state.iterations()));
    state.counters["start_to_frame_ms"] = benchmark::Counter(midlet * 1000 / std::max<int64_t>(1, state.iterations()));
    std::string clean = "rm -rf '" + dir + "'";
    if (system(clean.c_str()) != 0) fprintf(stderr, "startup_bench: %s is left behind\n", dir.c_str());
}
BENCHMARK(BM_ProcessDemoFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
