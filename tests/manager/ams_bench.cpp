// The manager's waits a person feels, headless, the real programs together: the start of
// Movane_AMS to its first list with 100 installed suites, and Enter to the MIDlet's first
// paint, once with the VM program to be started and once with it already running. Times
// are taken as the programs' lines arrive on a pipe (the manager's script looks every
// 5 ms, so a figure may be up to 5 ms late); the median of the repetitions is the figure.
// The list's start launches the VM program: Enter pressed as soon as the list shows
// finds it still starting, and the run waits for its window in the deferred posts.
// The start also gives each program's resident memory with the list shown (the VM
// program's once its window is known). MOVANE_BENCH_VIDEO names the SDL video driver
// ("x11" under an X server such as Xvfb); the dummy driver otherwise.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ams_fixture.h"
#include "manager/ams.h"

using namespace amstest;
using Clock = std::chrono::steady_clock;

namespace {

std::string folder;

// The stores made go when the program ends.
struct Folders {
    std::vector<std::string> made;
    ~Folders() {
        for (const std::string& f : made) {
            std::string cmd = "rm -rf '" + f + "'";
            if (system(cmd.c_str()) != 0) {
            }
        }
    }
} folders;

void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A store of count suites (Panel JARs) in a folder of its own, made once per count.
bool makeStore(int count) {
    static int made = -1;
    if (made == count) return true;
    folder = "/tmp/movane-ams-bench-" + std::to_string(getpid()) + "-" + std::to_string(count);
    std::string cmd = "rm -rf '" + folder + "'";
    if (system(cmd.c_str()) != 0) return false;
    mkdir(folder.c_str(), 0700);
    folders.made.push_back(folder);
    mkdir((folder + "/bin").c_str(), 0700);
    mkdir((folder + "/run").c_str(), 0700);
    symlink(MOVANE_VM_PROGRAM, (folder + "/bin/Movane_VM").c_str());
    RegistrySetFile((folder + "/registry.reg").c_str());
    FsSetDeviceRoot((folder + "/device").c_str());
    if (!WriteFreshMachineSettings(folder + "/bin") || QmmsList_Init() != 1) return false;
    std::ifstream in(MOVANE_PANEL_JAR, std::ios::binary);
    std::vector<uint8_t> jar((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (int i = 0; i < count; i++) {
        SuiteSpec s;
        char name[32];
        snprintf(name, sizeof name, "Suite %03d", i);
        s.name = name;
        s.jar = jar;
        s.midlets.push_back({name, "", "Panel"});
        if (installSuite(s) < 0) return false;
    }
    QmmsList_Uninit();
    RegistrySetFile(nullptr);
    writeText(folder + "/vm.input", "300 key press 5\n350 key release 5\n");
    made = count;
    return true;
}

// Movane_AMS with the script, its standard output on a pipe; killed and reaped at the end.
struct Manager {
    pid_t pid = -1;
    int out = -1;
    std::string pending;
    explicit Manager(const std::string& script) {
        writeText(folder + "/ams.script", script);
        int fds[2];
        if (pipe(fds) != 0) return;
        pid = fork();
        if (pid == 0) {
            setpgid(0, 0);
            dup2(fds[1], 1);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            close(fds[0]);
            setenv("MOVANE_REGISTRY", (folder + "/registry.reg").c_str(), 1);
            setenv("MOVANE_DEVICE_ROOT", (folder + "/device").c_str(), 1);
            setenv("MOVANE_RUNTIME_DIR", (folder + "/run").c_str(), 1);
            const char* video = getenv("MOVANE_BENCH_VIDEO");
            setenv("SDL_VIDEODRIVER", video != nullptr && *video != 0 ? video : "dummy", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("MOVANE_AMS_SCRIPT", (folder + "/ams.script").c_str(), 1);
            setenv("MOVANE_INPUT", (folder + "/vm.input").c_str(), 1);
            execl(MOVANE_AMS_PROGRAM, MOVANE_AMS_PROGRAM, (char*)nullptr);
            _exit(127);
        }
        close(fds[1]);
        out = fds[0];
        if (pid > 0) setpgid(pid, pid);
    }
    ~Manager() { cpuMs(); }
    // Ends the programs; the processor time the manager used, with the VM program it
    // started and reaped (user and system, ms).
    double cpuMs() {
        double used = 0;
        if (pid > 0) {
            kill(-pid, SIGKILL);
            rusage r = {};
            if (wait4(pid, nullptr, 0, &r) == pid)
                used = (double)(r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000.0 +
                       (double)(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1000.0;
            pid = -1;
        }
        if (out >= 0) close(out);
        out = -1;
        return used;
    }
    // The time the next line starting with prefix arrives; false at the end or after 60 s.
    bool waitLine(const std::string& prefix, Clock::time_point* when) {
        auto end = Clock::now() + std::chrono::seconds(60);
        for (;;) {
            size_t nl;
            while ((nl = pending.find('\n')) != std::string::npos) {
                std::string line = pending.substr(0, nl);
                pending.erase(0, nl + 1);
                if (line.rfind(prefix, 0) == 0) return true;
            }
            int left = (int)std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            pollfd p = {out, POLLIN, 0};
            if (left <= 0 || poll(&p, 1, left) <= 0) return false;
            char buffer[4096];
            ssize_t n = read(out, buffer, sizeof buffer);
            if (n <= 0) return false;
            *when = Clock::now();
            pending.append(buffer, (size_t)n);
        }
    }
};

// The resident memory of a process in MB, 0 when it cannot be read.
double residentMb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (in >> key) {
        if (key == "VmRSS:") {
            double kb = 0;
            in >> kb;
            return kb / 1024.0;
        }
        std::string rest;
        std::getline(in, rest);
    }
    return 0;
}

// The first child of a process (the VM program the manager started), -1 when none.
pid_t firstChild(pid_t parent) {
    std::ifstream in("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
    pid_t child = -1;
    if (!(in >> child)) return -1;
    return child;
}

double ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

void BM_StartToFirstList(benchmark::State& state) {
    if (!makeStore((int)state.range(0))) {
        state.SkipWithError("the store cannot be made");
        return;
    }
    for (auto _ : state) {
        Clock::time_point start = Clock::now(), shown, vmKnown;
        Manager ams("wait list\nprint state\nwait vm\nprint shown\n");
        if (!ams.waitLine("state 2", &shown)) {
            state.SkipWithError("no list");
            return;
        }
        state.SetIterationTime(ms(start, shown) / 1000.0);
        if (!ams.waitLine("shown ", &vmKnown)) {
            state.SkipWithError("no VM program");
            return;
        }
        state.counters["manager_rss_mb"] = residentMb(ams.pid);
        const pid_t vm = firstChild(ams.pid);
        state.counters["vm_rss_mb"] = vm > 0 ? residentMb(vm) : 0;
        state.counters["manager_cpu_ms"] = ams.cpuMs();
    }
}
BENCHMARK(BM_StartToFirstList)->Arg(100)->UseManualTime()->Iterations(1)->Repetitions(7)->Unit(benchmark::kMillisecond);

// Arg 0: the first run, with the VM program to be started; 1: the second, in the VM
// program that is running since the first.
void BM_EnterToFirstPaint(benchmark::State& state) {
    if (!makeStore(3)) {
        state.SkipWithError("the store cannot be made");
        return;
    }
    for (auto _ : state) {
        Manager ams(
            "wait list\nprint state\nkey Return\nwait running\nwait list\nprint state\nkey Return\nwait running\n"
            "wait list\nexit\n");
        Clock::time_point listed, painted;
        bool ok = true;
        for (int run = 0; run <= state.range(0) && ok; run++)
            ok = ams.waitLine("state 2", &listed) && ams.waitLine("painted ", &painted);
        if (!ok) {
            state.SkipWithError("no paint");
            return;
        }
        state.SetIterationTime(ms(listed, painted) / 1000.0);
    }
}
BENCHMARK(BM_EnterToFirstPaint)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(7)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
