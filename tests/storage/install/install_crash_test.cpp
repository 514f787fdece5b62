// An install or an update killed at every disk step: after the next start the store holds
// the old suite or the new one whole, with every file as before, and the suite installed
// earlier intact.
#include "install_fixture.h"
#include "platform/fs.h"
#include "support/sampling.h"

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

class InstallCrashTest : public InstallTest {
protected:
    void setPushHooks() {
        QmmsHooks h{};
        h.pushIsAvailable = pushAvailable;
        h.pushStartConn = pushStarts;
        setHooks(h);
    }
    // Installs s in a child that ends at disk step at (0: runs through); the child's exit
    // code (the number of steps when it ran through). The store is started again after it
    // unless startAfter is false.
    int installInChild(const TestSuite& s, int at, int keepData = 0, bool startAfter = true) {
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
            int status = installBytes(std::vector<uint8_t>(jad.begin(), jad.end()), jar, keepData);
            FsSetStepHook(nullptr);
            _exit(status != QMMS_OTA_SUCCESS ? 2 : StepsSeen < TOO_MANY ? StepsSeen : TOO_MANY);
        }
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (startAfter) {
            setPushHooks();
            EXPECT_EQ(qmms_init(0), 0);
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Starts the stopped store in a child that ends at disk step at of the start; true when
    // the start ran through.
    bool startInChild(int at) {
        pid_t pid = fork();
        if (pid == 0) {
            setPushHooks();
            StepsSeen = 0;
            CrashAt = at;
            FsSetStepHook(crashHook);
            qmms_init(0);
            FsSetStepHook(nullptr);
            _exit(0);
        }
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    void putFiles(const StoreFiles& files) {
        for (const auto& f : storeFiles(tree_)) unlink(tree_.host("\\" + f.first).c_str());
        for (const auto& f : files) tree_.write(tree_.host("\\" + f.first), f.second);
    }
    // What a user finds: the suites listed, and every file but the lock file.
    std::string state() {
        std::string out;
        int n = qmms_getSuiteCount(-1);
        std::vector<QmmsSuiteInfo> list((size_t)(n > 0 ? n : 1));
        if (n < 0 || qmms_getSuiteList(-1, list.data(), 0) != 0) return "list failed";
        for (int i = 0; i < n; i++) {
            const QmmsSuiteInfo& info = list[(size_t)i];
            out += std::to_string(info.suiteId) + " " + info.name + " " + info.version + " domain " +
                   std::to_string(info.domain) + " JAR " + std::to_string(info.jarSize) + "\n";
        }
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
    // Puts the store's files back as they were in start.
    void restore(const StoreFiles& start) {
        putFiles(start);
        qmms_fini();
        setPushHooks();
        ASSERT_EQ(qmms_init(0), 0);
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
        if (!sampledCase(at, 1, steps)) continue;
        restore(start);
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

namespace {

// An update killed at every disk step, keeping the old data or not: the old suite with its
// record stores and the permission state its user set, or the new one with the record
// stores as chosen, its push registration moved to the new port; never a mix.
TEST_F(InstallCrashTest, UpdateKilledAtEveryStepLeavesTheOldSuiteOrTheNew) {
    setPushHooks();
    TestSuite first;
    first.name = "First";
    first.manifestExtra = "MIDlet-Push-1: socket://:5000, Main, *\n";
    ASSERT_EQ(install(first), QMMS_OTA_SUCCESS);
    TestSuite old;
    old.padding = 2 * 4096 + 100;
    old.icon = "i.png";
    old.manifestExtra = "MIDlet-Push-1: socket://:5001, Main, *\n";
    ASSERT_EQ(install(old), QMMS_OTA_SUCCESS);
    int id = installedId();
    ASSERT_GE(id, 0);
    // the user's data: two record stores and a permission state changed from the default
    std::string java = "\\java\\" + std::to_string(id);
    tree_.write(tree_.host(java + ".rs1"), std::vector<uint8_t>{'r', 'e', 'c', '1'});
    tree_.write(tree_.host(java + ".rs3"), std::vector<uint8_t>{'r', 'e', 'c', '3'});
    uint32_t domain = 0, count = 0;
    ASSERT_EQ(qmms_loadSecurity(id), 0);
    ASSERT_EQ(qmms_getSecurityHeader(&domain, &count), 0);
    ASSERT_GT(count, 0u);
    std::vector<uint32_t> states(count);
    ASSERT_EQ(qmms_getSecurityStates(states.data()), 0);
    ASSERT_EQ(qmms_setSecurityState(0, states[0] ^ 0x100), 0);
    ASSERT_EQ(qmms_saveSecurity(1), 0);
    qmms_fini();
    ASSERT_EQ(qmms_init(0), 0);
    StoreFiles start = storeFiles(tree_);
    TestSuite update = old;
    update.version = "2.0.0";
    update.padding = 3 * 4096 + 7;
    update.icon = "j.png";
    update.manifestExtra = "MIDlet-Push-1: socket://:5002, Main, *\n";
    std::string oldState = state();
    for (int keep : {1, 0}) {
        restore(start);
        ASSERT_EQ(state(), oldState);
        int steps = installInChild(update, 0, keep);
        ASSERT_GT(steps, 2) << "keep " << keep;
        ASSERT_LT(steps, TOO_MANY) << "more steps than an exit code counts";
        std::string newState = state();
        ASSERT_NE(oldState, newState);
        // the new suite's data as chosen
        StoreFiles updated = storeFiles(tree_);
        EXPECT_EQ(updated.count("java/" + std::to_string(id) + ".rs1"), (size_t)keep);
        EXPECT_EQ(updated.count("java/" + std::to_string(id) + ".rs3"), (size_t)keep);
        std::string mss = "java/" + std::to_string(id) + ".mss";
        EXPECT_EQ(updated[mss] == start[mss], keep == 1) << "keep " << keep;
        EXPECT_NE(newState.find("push " + std::to_string(id) + " 5002"), std::string::npos) << newState;
        for (int at = 1; at <= steps; at++) {
            if (!sampledCase(at, 1, steps)) continue;
            restore(start);
            EXPECT_EQ(installInChild(update, at, keep, false), CRASHED) << "keep " << keep << " step " << at;
            if (tree_.exists(tree_.javaFile("install.jnl"))) {
                // the start that finishes the switch, killed at each of its own steps, leaves
                // it for the next start to finish
                StoreFiles crashed = storeFiles(tree_);
                for (int startAt = 1; !startInChild(startAt); startAt++) {
                    ASSERT_LT(startAt, TOO_MANY) << "keep " << keep << " step " << at;
                    setPushHooks();
                    ASSERT_EQ(qmms_init(0), 0);
                    EXPECT_EQ(state(), newState)
                        << "keep " << keep << " step " << at << ", start killed at " << startAt;
                    qmms_fini();
                    putFiles(crashed);
                }
                putFiles(crashed);
            }
            setPushHooks();
            ASSERT_EQ(qmms_init(0), 0);
            std::string got = state();
            EXPECT_TRUE(got == oldState || got == newState)
                << "keep " << keep << ", killed at step " << at << " of " << steps << "\n--- got\n"
                << got << "--- old\n"
                << oldState << "--- new\n"
                << newState;
            EXPECT_GE(qmms_getSuiteId("First", "Acme"), 0) << "step " << at;
            if (got == oldState) {
                EXPECT_EQ(install(update, keep), QMMS_OTA_SUCCESS) << "keep " << keep << " step " << at;
                EXPECT_EQ(state(), newState) << "keep " << keep << " step " << at;
            }
        }
    }
}

}  // namespace
