// An install killed at every disk step: after the next start the store holds the suite
// whole or not at all, with every file as before, and the suite installed earlier intact.
#include "install_fixture.h"
#include "platform/fs.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int CrashAt;
int StepsSeen;
enum { CRASHED = 99, TOO_MANY = 98 };

int crashHook(int step, const char*, int count, int) {
    if (step == FS_STEP_CUT) _exit(CRASHED);
    if (++StepsSeen == CrashAt) _exit(CRASHED);
    return count;
}

int pushAvailable(const char*, int) { return 1; }
int pushStarts(int, int, const char*, int, const char*) { return 1; }

class InstallCrashTest : public InstallTest {
protected:
    void setPushHooks() {
        QmmsHooks h{};
        h.pushIsAvailable = pushAvailable;
        h.pushStartConn = pushStarts;
        setHooks(h);
    }
    // Installs s in a child that ends at disk step at (0: runs through); the child's exit
    // code (the number of steps when it ran through).
    int installInChild(const TestSuite& s, int at) {
        std::vector<uint8_t> jar = s.jar();
        std::string jad = s.jad(jar.size());
        qmms_fini();
        pid_t pid = fork();
        if (pid == 0) {
            setPushHooks();
            if (qmms_init(0) != 0) _exit(1);
            qmms_setDescriptorOps(QamsStoreOps());
            StepsSeen = 0;
            CrashAt = at;
            FsSetStepHook(crashHook);
            int status = installBytes(std::vector<uint8_t>(jad.begin(), jad.end()), jar);
            FsSetStepHook(nullptr);
            _exit(status != QMMS_OTA_SUCCESS ? 2 : StepsSeen < TOO_MANY ? StepsSeen : TOO_MANY);
        }
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        setPushHooks();
        EXPECT_EQ(qmms_init(0), 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // What a user finds: the suites listed, and every file but the lock file.
    std::string state() {
        std::string out;
        int n = qmms_getSuiteCount(-1);
        std::vector<QmmsSuiteInfo> list((size_t)(n > 0 ? n : 1));
        if (n < 0 || qmms_getSuiteList(-1, list.data(), 0) != 0) return "list failed";
        for (int i = 0; i < n; i++) out += std::to_string(list[(size_t)i].suiteId) + " " + list[(size_t)i].name + "\n";
        for (const auto& f : storeFiles(tree_)) {
            // the index's bytes carry repairs and a push file keeps removed entries past its
            // count: the list of suites and the registrations below tell what they hold
            if (f.first == "java/suites.idx" || f.first == "java/push_conn.dat") continue;
            out += f.first + " " + std::to_string(f.second.size()) + " " +
                   std::to_string(std::hash<std::string>()(std::string(f.second.begin(), f.second.end()))) + "\n";
        }
        int registered = qmms_readPushConnFile(QMMS_PUSH_ALL, 0, 0, nullptr, nullptr);
        std::vector<QmmsPushEntry> push((size_t)(registered > 0 && registered < QMMS_PUSH_REGISTERED ? registered : 0));
        if (!push.empty()) qmms_readPushConnFile(QMMS_PUSH_ALL, 0, 0, nullptr, push.data());
        for (const QmmsPushEntry& e : push)
            out += "push " + std::to_string(e.suite) + " " + std::to_string(e.port) + "\n";
        return out;
    }
};

TEST_F(InstallCrashTest, KilledAtEveryStepLeavesNoHalfInstalledSuite) {
    setPushHooks();
    TestSuite first;
    first.name = "First";
    first.manifestExtra = "MIDlet-Push-1: socket://:5000, Main, *\n";
    ASSERT_EQ(install(first), QMMS_OTA_SUCCESS);
    qmms_fini();  // writes the category file
    ASSERT_EQ(qmms_init(0), 0);
    StoreFiles start = storeFiles(tree_);
    TestSuite s;
    s.padding = 2 * 4096 + 100;
    s.icon = "i.png";
    s.manifestExtra = "MIDlet-Push-1: socket://:5001, Main, *\n";
    std::string oldState = state();
    int steps = installInChild(s, 0);
    ASSERT_GT(steps, 2);
    ASSERT_LT(steps, TOO_MANY) << "more steps than an exit code counts";
    std::string newState = state();
    ASSERT_NE(oldState, newState);
    for (int at = 1; at <= steps; at++) {
        for (const auto& f : storeFiles(tree_)) unlink(tree_.host("\\" + f.first).c_str());
        for (const auto& f : start) tree_.write(tree_.host("\\" + f.first), f.second);
        qmms_fini();
        setPushHooks();
        ASSERT_EQ(qmms_init(0), 0);
        EXPECT_EQ(state(), oldState) << "restored before step " << at;
        EXPECT_EQ(installInChild(s, at), CRASHED) << "step " << at;
        std::string got = state();
        EXPECT_TRUE(got == oldState || got == newState) << "killed at step " << at << " of " << steps << "\n--- got\n"
                                                        << got << "--- old\n"
                                                        << oldState << "--- new\n"
                                                        << newState;
        // the earlier suite is whole and the store goes on: the same install runs through
        EXPECT_GE(qmms_getSuiteId("First", "Acme"), 0) << "step " << at;
        if (got == oldState) {
            EXPECT_EQ(install(s), QMMS_OTA_SUCCESS) << "step " << at;
        }
    }
}

}  // namespace
