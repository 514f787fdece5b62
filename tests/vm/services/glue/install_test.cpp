// Install requests served by thread_kve as the manager sends them: a descriptor check
// (kind 9: with the memory check and the arena) and the install (kind 10), their callbacks
// called on thread_kve, then the installed suite run by its number.
#include <pthread.h>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "glue_fixture.h"
#include "storage/qmms_ota.h"

using namespace gluetest;

namespace {

struct InstallStepLog {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::vector<int>> steps;
    bool offMainThread = true;
    pthread_t main;
};
InstallStepLog* InstallSteps;

int32_t recordStep(int32_t first, int32_t second, int32_t third, void*) {
    std::lock_guard<std::mutex> lock(InstallSteps->mutex);
    if (pthread_equal(pthread_self(), InstallSteps->main)) InstallSteps->offMainThread = false;
    InstallSteps->steps.push_back({first, second, third});
    InstallSteps->changed.notify_all();
    return 1;
}

// Waits for the final call of a request; its words, or none when the deadline passed.
std::vector<int> waitForEnd(int total) {
    std::unique_lock<std::mutex> lock(InstallSteps->mutex);
    std::vector<int> last;
    InstallSteps->changed.wait_for(lock, std::chrono::seconds(30), [&] {
        for (const auto& s : InstallSteps->steps) {
            if (s[0] == -1 || (s[0] == total && s[1] == total)) {
                last = s;
                return true;
            }
        }
        return false;
    });
    return last;
}

void postRequest(int32_t kind, uint8_t request) {
    MweEvent record;
    memset(&record, 0, sizeof record);
    record.sender = 2;
    record.kind = kind;
    record.data[0] = request;
    mwe_postEvent(3, &record);  // selector 3: thread_kve's queue
}

using GlueInstall = GlueTest;

TEST_F(GlueInstall, RequestsServedOnThreadKveThenTheSuiteRuns) {
    const std::string hello = "MIDlet-1: Hello,,suites.Hello\n";
    const std::vector<uint8_t> jar = midlettest::suiteJar(manifestWith(hello));
    const std::string jad =
        SuiteHeader + hello + "MIDlet-Jar-URL: s.jar\nMIDlet-Jar-Size: " + std::to_string(jar.size()) + "\n";
    // on the heap: a std::mutex ends without being destroyed, so on the stack the race
    // detector took a later mutex at the same address for this one made again
    std::unique_ptr<InstallStepLog> log(new InstallStepLog);
    InstallStepLog& seen = *log;
    seen.main = pthread_self();
    InstallSteps = &seen;
    ASSERT_EQ(0, mwe_init());
    LowBlock jadBytes(jad), jarBytes(jar);
    QmmsSource jadSource, jarSource;
    memset(&jadSource, 0, sizeof jadSource);
    memset(&jarSource, 0, sizeof jarSource);
    jadSource.kind = jarSource.kind = QMMS_SOURCE_MEMORY;
    jadSource.address = jadBytes.data();
    jadSource.size = (uint32_t)jadBytes.size();
    jarSource.address = jarBytes.data();
    jarSource.size = (uint32_t)jarBytes.size();
    QmmsCheckResult result;
    qmms_setDownloadInfo(0, &jadSource, "http://127.0.0.1/apps/s.jad", &jarSource, 0, &result, recordStep, recordStep);

    postRequest(9, QMMS_OTA_CHECK_JAD);
    EXPECT_EQ(waitForEnd(6), (std::vector<int>{6, 6, 0}));
    EXPECT_STREQ(result.jarUrl, "http://127.0.0.1/apps/s.jar");
    EXPECT_STREQ(result.name, "Suite");
    EXPECT_EQ(result.installed, 0u);

    int total = (int)jar.size() / 4096 + 10;
    {
        std::lock_guard<std::mutex> lock(seen.mutex);
        seen.steps.clear();
    }
    postRequest(10, QMMS_OTA_INSTALL);
    std::vector<int> end = waitForEnd(total);
    ASSERT_EQ(end.size(), 3u);
    ASSERT_EQ(end[0], total) << "status " << end[1];
    int id = end[2];
    {
        std::lock_guard<std::mutex> lock(seen.mutex);
        EXPECT_EQ(seen.steps.size(), (size_t)total + 1);
        EXPECT_TRUE(seen.offMainThread);
    }
    EXPECT_EQ(qmms_getSuiteId("Suite", "Movane"), id);

    // a request of another kind byte is not served and reports nothing
    {
        std::lock_guard<std::mutex> lock(seen.mutex);
        seen.steps.clear();
    }
    postRequest(10, 7);
    postRequest(10, QMMS_OTA_CHECK_JAD);
    EXPECT_EQ(waitForEnd(6), (std::vector<int>{6, 6, 0}));
    {
        std::lock_guard<std::mutex> lock(seen.mutex);
        EXPECT_EQ(seen.steps.size(), 7u);
    }
    EXPECT_EQ(result.installed, 1u);
    EXPECT_EQ(result.versionCompare, 0);

    midlettest::StdoutCapture capture;
    ASSERT_EQ(0, mwe_requestStartBySuite(id, 0));
    EXPECT_TRUE(window_.waitFor(VM_NOTIFY_STOP_MIDLET));
    EXPECT_EQ(2, mwe_onRunEnded());
    EXPECT_EQ("Hello constructed\nHello startApp\nHello thread\n", capture.finish());
    InstallSteps = nullptr;
}

}  // namespace
