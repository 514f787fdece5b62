#include "platform/clock.h"

#include <gtest/gtest.h>

#include <time.h>
#include <unistd.h>

#include "platform/events.h"

namespace {

int64_t joined(uint32_t high, uint32_t low) { return (int64_t)(((uint64_t)high << 32) | low); }

// The host's time of day in milliseconds, read as precisely as the clock under test
// (time() may lag it by a tick of the coarse clock).
int64_t hostMillis() {
    timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return (int64_t)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

TEST(Clock, CurrentTimeMillisIsUtcSinceEpochInTwoWords) {
    uint32_t high = 0xDEAD, low = 0xBEEF;
    int64_t before = hostMillis();
    int64_t ms = SysGetCurrentTimeMillis(&high, &low);
    int64_t after = hostMillis() + 1;
    EXPECT_EQ(ms, joined(high, low));
    EXPECT_GE(ms, before);
    EXPECT_LT(ms, after);
    EXPECT_NE(0u, high) << "a 2020s time does not fit in 32 bits";
}

TEST(Clock, ElapsedTimeIsZeroBeforeSetUp) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            uint32_t high = 1;
            uint32_t low = 1;
            SysGetElapsedTime(&high, &low);
            _exit(high == 0 && low == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Clock, ElapsedTimeCountsFromFirstSetUpOnly) {
    timespec before, after;
    SysTimerInit();
    uint32_t high, low;
    clock_gettime(CLOCK_MONOTONIC, &before);
    SysGetElapsedTime(&high, &low);
    int64_t first = joined(high, low);
    usleep(60 * 1000);
    SysTimerTerm();
    SysTimerInit();  // a later run keeps the process's origin
    SysGetElapsedTime(&high, &low);
    int64_t second = joined(high, low);
    clock_gettime(CLOCK_MONOTONIC, &after);
    SysTimerTerm();
    int64_t hostMs = (after.tv_sec - before.tv_sec) * 1000 + (after.tv_nsec - before.tv_nsec) / 1000000;
    EXPECT_GE(first, 0);
    EXPECT_GE(second - first, 55);
    // no more than the host's clock saw pass between the two reads
    EXPECT_LE(second - first, hostMs + 1);
}

}  // namespace
