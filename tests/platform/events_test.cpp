#include "platform/events.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "support/thread_asleep.h"

namespace {

int64_t nowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (int64_t)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

// Each test starts with the timing services set up and the event clear.
class WakeEvent : public ::testing::Test {
protected:
    void SetUp() override {
        SysTimerInit();
        SysWakeEventReset();
    }
    void TearDown() override { SysTimerTerm(); }
};

TEST_F(WakeEvent, WaitsAndTimeouts) {
    const struct {
        const char* name;
        bool setBefore;
        uint32_t timeout;
        int32_t result;
        int64_t minMs;
    } cases[] = {
        // the result tells a wait that timed out from one that was ended; a set event
        // never waits out a timeout this long, however busy the machine
        {"not set, zero timeout", false, 0, -1, 0},
        {"not set, times out", false, 60, -1, 55},
        {"set before, returns at once", true, 600000, 0, 0},
        {"set before, zero timeout", true, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SysWakeEventReset();
        if (c.setBefore) {
            SysWakeEventSet();
        }
        int64_t t0 = nowMs();
        EXPECT_EQ(c.result, MkEventWait(c.timeout)) << c.name;
        int64_t took = nowMs() - t0;
        EXPECT_GE(took, c.minMs) << c.name;
    }
}

TEST_F(WakeEvent, MkEventWaitResetsButSysWaitDoesNot) {
    SysWakeEventSet();
    EXPECT_EQ(0, SysWaitWakeEvent(0));
    EXPECT_EQ(0, SysWaitWakeEvent(0)) << "manual reset: stays signalled";
    EXPECT_EQ(0, MkEventWait(0));
    EXPECT_EQ(-1, MkEventWait(0)) << "MkEventWait consumed the event";
    SysWakeEventSet();
    SysWakeEventReset();
    EXPECT_EQ(-1, SysWaitWakeEvent(10)) << "reset clears it";
}

TEST_F(WakeEvent, SetFromAnotherThreadWakesWaiter) {
    // the set comes once the waiter sleeps in its wait: a wait that returned before the
    // set shows as a return with the set still to come
    std::atomic<pid_t> waiterId{0};
    std::atomic<bool> setDone{false}, returned{false};
    std::thread setter([&] {
        while (waiterId.load() == 0) std::this_thread::yield();
        WaitUntilAsleepOrPassed(waiterId.load(), [&] { return returned.load(); });
        setDone = true;
        SysWakeEventSet();
    });
    waiterId = ThreadKernelId();
    int32_t rc = MkEventWait(0x7FFFFFFF);
    bool setBefore = setDone.load();
    returned = true;
    setter.join();
    EXPECT_EQ(0, rc) << "woken, not timed out";
    EXPECT_TRUE(setBefore) << "returned before the set";
}

TEST_F(WakeEvent, TermReleasesWaiterAndEventNoLongerExists) {
    std::atomic<int32_t> rc{99};
    std::atomic<pid_t> waiterId{0};
    std::thread waiter([&] {
        waiterId = ThreadKernelId();
        rc = MkEventWait(0x7FFFFFFF);
    });
    while (waiterId.load() == 0) std::this_thread::yield();
    ASSERT_TRUE(WaitUntilAsleepOrPassed(waiterId.load(), [&] { return rc.load() != 99; }));
    EXPECT_EQ(99, rc.load()) << "the wait returned before the term";
    SysTimerTerm();
    waiter.join();
    EXPECT_EQ(0, rc.load());
    // Without the event every wait answers 0 at once and set/reset do nothing.
    SysWakeEventSet();
    SysWakeEventReset();
    // 0, not the -1 of a timeout: no wait
    EXPECT_EQ(0, MkEventWait(1000));
    EXPECT_EQ(0, SysWaitWakeEvent(1000));
    // Made again, not signalled.
    SysTimerInit();
    EXPECT_EQ(-1, MkEventWait(0));
}

TEST_F(WakeEvent, EventLockExcludesAnotherThread) {
    MkLockEvents();
    std::atomic<bool> entered{false};
    std::atomic<pid_t> otherId{0};
    std::thread other([&] {
        otherId = ThreadKernelId();
        MkLockEvents();
        entered = true;
        MkUnlockEvents();
    });
    while (otherId.load() == 0) std::this_thread::yield();
    // it sleeps in the lock, or got in
    EXPECT_TRUE(WaitUntilAsleepOrPassed(otherId.load(), [&] { return entered.load(); }));
    EXPECT_FALSE(entered.load()) << "second locker got in while the lock was held";
    MkUnlockEvents();
    other.join();
    EXPECT_TRUE(entered.load());
}

TEST_F(WakeEvent, SemaphoreCountNeverExceedsOne) {
    // Two releases leave one free slot: the second wait must block.
    SysSemaphoreRelease(2);
    SysSemaphoreRelease(2);
    SysSemaphoreWait(2);
    std::atomic<bool> got{false};
    std::atomic<pid_t> otherId{0};
    std::thread other([&] {
        otherId = ThreadKernelId();
        SysSemaphoreWait(2);
        got = true;
    });
    while (otherId.load() == 0) std::this_thread::yield();
    EXPECT_TRUE(WaitUntilAsleepOrPassed(otherId.load(), [&] { return got.load(); }));
    EXPECT_FALSE(got.load()) << "the second wait got a slot";
    SysSemaphoreRelease(2);
    other.join();
    EXPECT_TRUE(got.load());
    SysSemaphoreRelease(2);
    // Other numbers are ignored rather than touching memory.
    SysSemaphoreWait(0);
    SysSemaphoreWait(3);
    SysSemaphoreRelease(-1);
}

TEST(EventLock, DoesNothingBeforeSetUp) {
    // Run in a fresh process: nothing in it has set up the timing services.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            MkLockEvents();
            MkLockEvents();  // would deadlock if the lock existed
            MkUnlockEvents();
            _exit(MkEventWait(5000) == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
