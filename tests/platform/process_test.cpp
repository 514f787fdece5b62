// The launcher: a program in a folder started without a shell, its failure to start
// reported at once, its end reported by the reaper, and no zombie left. Every started
// child is killed and waited for on every path.
#include "platform/process.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// On the heap: the race detector takes a mutex on reused stack memory for a new one.
struct Ended {
    // The mutex guards every field below. onExit sets done once with the child's pid and wait
    // status.
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    int32_t pid = 0;
    int status = 0;
};

void onExit(int32_t pid, int status, void* context) {
    // context is the Ended given to ProcessLaunch. Filling it under the lock and notifying wakes
    // waitEnd.
    Ended* e = (Ended*)context;
    std::lock_guard<std::mutex> g(e->m);
    e->done = true;
    e->pid = pid;
    e->status = status;
    e->cv.notify_all();
}

// Waits for the reaper's report; a child still running at the deadline is killed (and
// then reaped by the reaper), and the wait fails.
bool waitEnd(Ended* e, int32_t pid) {
    std::unique_lock<std::mutex> g(e->m);
    // Waits at most 30 seconds for done.
    if (e->cv.wait_for(g, std::chrono::seconds(30), [&] { return e->done; })) return true;
    kill(pid, SIGKILL);
    // After the kill the report is still awaited, because the caller frees the Ended once this
    // returns and a late report would write into it.
    e->cv.wait_for(g, std::chrono::seconds(30), [&] { return e->done; });
    return false;
}

TEST(ProcessLaunch, RunsProgramsAndReportsTheirEndByTable) {
    struct Case {
        const char* name;
        const char* folder;
        const char* program;
        std::vector<const char*> args;
        int exitStatus;
    };
    const Case cases[] = {
        {"a program that succeeds", "/bin", "true", {}, 0},
        {"a program that fails", "/bin", "false", {}, 1},
        {"arguments as given: no splitting, no globbing",
         "/bin",
         "sh",
         {"-c", "test \"$1\" = 'a b' && test \"$2\" = '*' && exit 7", "sh", "a b", "*"},
         7},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Ended> e(new Ended());
        std::vector<const char*> args = c.args;
        // The argument list is ended with a null pointer.
        args.push_back(nullptr);
        int32_t pid = 0;
        int error = -1;
        // A start returns 1, fills the child's pid and leaves error at 0.
        ASSERT_EQ(1, ProcessLaunch(c.folder, c.program, args.data(), onExit, e.get(), &pid, &error)) << c.name;
        EXPECT_EQ(0, error) << c.name;
        ASSERT_GT(pid, 0) << c.name;
        ASSERT_TRUE(waitEnd(e.get(), pid)) << c.name;
        EXPECT_EQ(pid, e->pid) << c.name;
        ASSERT_TRUE(WIFEXITED(e->status)) << c.name;
        EXPECT_EQ(c.exitStatus, WEXITSTATUS(e->status)) << c.name;
        errno = 0;
        // ECHILD from waitpid shows that the reaper has already collected this child.
        EXPECT_EQ(-1, waitpid(pid, nullptr, WNOHANG)) << c.name << ": already reaped";
        EXPECT_EQ(ECHILD, errno) << c.name;
    }
}

TEST(ProcessLaunch, AStartThatFailsIsReportedByTable) {
    char dir[] = "/tmp/movane-launch-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    std::string plain = std::string(dir) + "/notes.txt";
    FILE* f = fopen(plain.c_str(), "w");
    ASSERT_NE(nullptr, f);
    fputs("not a program\n", f);
    fclose(f);
    // Mode 0644 has no execute bit, so starting this file fails with EACCES.
    chmod(plain.c_str(), 0644);
    std::string noExec = std::string(dir) + "/garbage";
    f = fopen(noExec.c_str(), "w");
    ASSERT_NE(nullptr, f);
    // The file begins like an ELF header but is not a valid program; with mode 0755 starting it
    // fails with ENOEXEC.
    fputs(
        "\x7f"
        "ELF broken",
        f);
    fclose(f);
    chmod(noExec.c_str(), 0755);
    struct Case {
        const char* name;
        std::string folder;
        const char* program;
        int error;
    };
    // Names with a slash in them, and empty names, fail with EINVAL even when the target exists,
    // as ../bin/true does.
    const Case cases[] = {
        {"a missing program", dir, "Movane_VM", ENOENT},
        {"a missing folder", std::string(dir) + "/nowhere", "Movane_VM", ENOENT},
        {"a file that may not be run", dir, "notes.txt", EACCES},
        {"a file that is no program", dir, "garbage", ENOEXEC},
        {"a name with a path in it", "/bin", "../bin/true", EINVAL},
        {"an empty name", "/bin", "", EINVAL},
    };
    for (const Case& c : cases) {
        bool called = false;
        int32_t pid = 0;
        int error = 0;
        // The argument list is null here. The callback sets called, so any end report for a failed
        // start would show.
        EXPECT_EQ(0, ProcessLaunch(
                         c.folder.c_str(), c.program, nullptr, [](int32_t, int, void* ctx) { *(bool*)ctx = true; },
                         &called, &pid, &error))
            << c.name;
        EXPECT_EQ(c.error, error) << c.name;
        EXPECT_EQ(0, pid) << c.name;
        EXPECT_FALSE(called) << c.name << ": no end is reported for what never started";
    }
    errno = 0;
    // waitpid(-1) with ECHILD means this process has no children left at all, not even unreaped
    // ones.
    EXPECT_EQ(-1, waitpid(-1, nullptr, WNOHANG)) << "no child left behind";
    EXPECT_EQ(ECHILD, errno);
    unlink(plain.c_str());
    unlink(noExec.c_str());
    rmdir(dir);
}

TEST(ProcessLaunch, AKilledProgramIsReportedAsKilled) {
    std::unique_ptr<Ended> e(new Ended());
    const char* args[] = {"30", nullptr};
    int32_t pid = 0;
    ASSERT_EQ(1, ProcessLaunch("/bin", "sleep", args, onExit, e.get(), &pid, nullptr));
    // The 30-second sleep is still running when SIGTERM arrives, so the status shows a signal, not
    // an exit.
    ASSERT_EQ(0, kill(pid, SIGTERM));
    ASSERT_TRUE(waitEnd(e.get(), pid));
    ASSERT_TRUE(WIFSIGNALED(e->status));
    EXPECT_EQ(SIGTERM, WTERMSIG(e->status));
}

}  // namespace
