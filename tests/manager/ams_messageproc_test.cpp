// The manager's exported MessageProc: the hook slot it calls (in this process), and the
// procedure as another module finds it by name in the real program (headless, in a
// process group of its own, killed and reaped however the test ends).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "manager/messagehook.h"

namespace {

struct Call {
    uintptr_t context;
    int code;
    unsigned int wParam;
    long lParam;
};
std::vector<Call> calls;

long recordingHook(uintptr_t context, int code, unsigned int wParam, long lParam) {
    calls.push_back({context, code, wParam, lParam});
    return lParam * 2 + code;
}

// The slot's procedure gets the slot's word and the three arguments and answers for them;
// an empty slot answers 0 and calls nothing.
TEST(AmsMessageHook, TheSlotsProcedureAnswers) {
    AmsSetMessageHook(nullptr, 0);
    calls.clear();
    EXPECT_EQ(0, AmsCallMessageHook(1, 2, 3));
    EXPECT_TRUE(calls.empty());
    const struct {
        int code;
        unsigned int wParam;
        long lParam;
    } cases[] = {{0, 0, 0}, {7, 0xFFFFFFFFu, -5}, {-1, 1, 0x7FFFFFFF}};
    AmsSetMessageHook(recordingHook, 0xC0FFEE);
    for (const auto& c : cases) {
        calls.clear();
        EXPECT_EQ(c.lParam * 2 + c.code, AmsCallMessageHook(c.code, c.wParam, c.lParam));
        ASSERT_EQ(1u, calls.size());
        EXPECT_EQ(0xC0FFEEu, calls[0].context);
        EXPECT_EQ(c.code, calls[0].code);
        EXPECT_EQ(c.wParam, calls[0].wParam);
        EXPECT_EQ(c.lParam, calls[0].lParam);
    }
    AmsSetMessageHook(nullptr, 0x1234);
    calls.clear();
    EXPECT_EQ(0, AmsCallMessageHook(1, 2, 3));
    EXPECT_TRUE(calls.empty());
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Movane_AMS exports MessageProc by name: the program finds it in its own dynamic symbols
// and its empty slot answers 0.
TEST(AmsMessageProc, TheProgramExportsIt) {
    static int serial;
    std::string dir = "/tmp/movane-ams-msgproc-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
    ASSERT_EQ(0, mkdir(dir.c_str(), 0700));
    std::ofstream(dir + "/script") << "wait list\nprint messageproc\nexit\n";
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        for (std::string e : {"MOVANE_REGISTRY=" + dir + "/registry.reg", "MOVANE_DEVICE_ROOT=" + dir + "/device",
                              "MOVANE_RUNTIME_DIR=" + dir + "/run", std::string("SDL_VIDEODRIVER=dummy"),
                              std::string("SDL_AUDIODRIVER=dummy"), "MOVANE_AMS_SCRIPT=" + dir + "/script"})
            putenv(strdup(e.c_str()));
        if (freopen((dir + "/out").c_str(), "w", stdout) == nullptr ||
            freopen((dir + "/err").c_str(), "w", stderr) == nullptr)
            _exit(126);
        execl(MOVANE_AMS_PROGRAM, MOVANE_AMS_PROGRAM, (char*)nullptr);
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    setpgid(pid, pid);
    int status = -1;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (std::chrono::steady_clock::now() < end) {
        int s = 0;
        if (waitpid(pid, &s, WNOHANG) == pid) {
            status = WIFEXITED(s) ? WEXITSTATUS(s) : 1000 + s;
            break;
        }
        usleep(10000);
    }
    // the VM program it may have started goes with the group
    kill(-pid, SIGKILL);
    if (status == -1) waitpid(pid, nullptr, 0);
    std::string out = readText(dir + "/out"), err = readText(dir + "/err");
    std::string cmd = "rm -rf '" + dir + "'";
    if (system(cmd.c_str()) != 0) {
    }
    EXPECT_EQ(0, status) << err;
    EXPECT_NE(std::string::npos, out.find("messageproc 0\n")) << out << err;
}

}  // namespace
