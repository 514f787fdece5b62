// The tone player's events inside a run with the media event queue up. The stop time: the
// player pauses at the media time set, on a 2 ms step, posts the stopped-at-time event
// with that time and forgets the stop time; a stop time beyond the end, or none, lets it
// end and stays set. Content that turns bad while playing (the bytes are the MIDlet's and
// are not copied) stops the player with a content error, not an end of media.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "media/players/tone_player.h"
#include "media_fixtures.h"
#include "platform/events.h"
#include "platform/lowmem.h"
#include "storage/qmmm.h"
#include "support/vmasm.h"
#include "vm/services/events.h"
#include "vm/services/vmstate.h"

using mt::Bytes;
using namespace vmasm;

namespace {

// The next media event, waited for until the deadline; empty when none came.
std::vector<int32_t> nextEvent(int32_t thread, std::chrono::steady_clock::time_point deadline) {
    while (std::chrono::steady_clock::now() < deadline) {
        int32_t n = 0;
        int32_t* words = mvK6Event_getNextEvent(thread, &n);
        if (words != nullptr) return std::vector<int32_t>(words, words + n);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return {};
}

// Runs fn inside a run with the media event queue: its thread id.
void insideMediaEvents(const std::function<void(int32_t)>& fn) {
    SysTimerInit();
    void* arena = lowAlloc(1 << 20);
    qmmm_init(arena, 1 << 20);
    Vm vm;
    RunResult r = vm.inside([&] {
        mvK6Event_resetForRun();
        mvK6Event_initialize();
        mvVm_setInKvm(1);
        int32_t thread = mvMediaEvent_initQueue(16);
        EXPECT_GT(thread, 0);
        if (thread > 0) fn(thread);
        mvVm_setInKvm(0);
    });
    EXPECT_EQ(0, r.exitCode) << r.trace;
    qmmm_fini();
    lowFree(arena);
}

TEST(TonePlayer, StopTime) {
    struct Case {
        const char* name;
        int32_t high, low;  // the stop time set
        int32_t kind;       // the event that ends the playing
        int32_t state;      // the state after it
        int32_t time;       // the media time of the event and the player's after it; -1 at the end
    };
    const Case cases[] = {
        {"inside the sequence", 0, 100000, MEDIA_EVENT_STOPPED_AT_TIME, MEDIA_STATE_PAUSED, 100000},
        {"between two steps: the next step", 0, 100001, MEDIA_EVENT_STOPPED_AT_TIME, MEDIA_STATE_PAUSED, 102000},
        {"0: at the first tick", 0, 0, MEDIA_EVENT_STOPPED_AT_TIME, MEDIA_STATE_PAUSED, 2000},
        {"negative: at the first tick", -1, -5, MEDIA_EVENT_STOPPED_AT_TIME, MEDIA_STATE_PAUSED, 2000},
        // the sequence lasts 500 ms: it ends first
        {"beyond the end", 0, 900000, MEDIA_EVENT_END_OF_MEDIA, MEDIA_STATE_LOADED, -1},
        {"a high word above 0 (none)", 1, 0, MEDIA_EVENT_END_OF_MEDIA, MEDIA_STATE_LOADED, -1},
    };
    insideMediaEvents([&](int32_t thread) {
        const MediaHandler* h = toneCtrl_getHandler();
        const MediaStopTimeControl* stop = mediaStopTimeControl(h);
        ASSERT_NE(nullptr, stop);
        // two notes of 250 ms
        Bytes seq = mt::tone({0x3C, 8, 0x40, 8});
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            int32_t id = h->create.get()(h);
            ASSERT_EQ(0, h->set.get()(id, seq.data(), (int32_t)seq.size(), 0));
            std::vector<int32_t> e = nextEvent(thread, std::chrono::steady_clock::now() + std::chrono::seconds(1));
            ASSERT_EQ(5u, e.size());
            EXPECT_EQ(MEDIA_EVENT_CONTENT_SET, e[2]);
            ASSERT_EQ(0, h->load.get()(id, h));
            ASSERT_EQ(0, stop->set.get()(id, c.high, c.low));
            int32_t high = 0, low = 0;
            ASSERT_EQ(0, stop->get.get()(id, &high, &low));
            EXPECT_EQ(c.high, high) << "the stop time reads back as set";
            EXPECT_EQ(c.low, low);
            ASSERT_EQ(0, h->start.get()(id, 1, h));
            e = nextEvent(thread, std::chrono::steady_clock::now() + std::chrono::seconds(5));
            ASSERT_EQ(5u, e.size());
            EXPECT_EQ((std::vector<int32_t>{id, MEDIA_TYPE_TONE, c.kind, 0}),
                      std::vector<int32_t>(e.begin(), e.end() - 1));
            if (c.time >= 0) {
                EXPECT_EQ(c.time, e[4]) << "the event's media time";
            } else {
                // the time reached: the two notes and a step for each note's start
                EXPECT_GE(e[4], 500000);
                EXPECT_LE(e[4], 510000);
            }
            EXPECT_EQ(c.state, h->getState.get()(id, h));
            ASSERT_EQ(0, h->getTime.get()(id, &high, &low));
            EXPECT_EQ(c.time >= 0 ? c.time : 0, low) << "the media time where the player stopped (0 after the end)";
            // a reached stop time holds once; one not reached stays for the next start
            bool reached = c.kind == MEDIA_EVENT_STOPPED_AT_TIME;
            ASSERT_EQ(0, stop->get.get()(id, &high, &low));
            EXPECT_EQ(reached ? (int32_t)MEDIA_NO_STOP_HIGH : c.high, high);
            EXPECT_EQ(reached ? (int32_t)MEDIA_NO_STOP_LOW : c.low, low);
            if (c.state == MEDIA_STATE_PAUSED) {
                // going on from there plays the rest to the end, with no second stop
                ASSERT_EQ(0, h->restart.get()(id, h));
                e = nextEvent(thread, std::chrono::steady_clock::now() + std::chrono::seconds(5));
                ASSERT_EQ(5u, e.size()) << "an event after the restart";
                EXPECT_EQ(MEDIA_EVENT_END_OF_MEDIA, e[2]) << "no second stop";
                EXPECT_EQ(MEDIA_STATE_LOADED, h->getState.get()(id, h));
            }
            EXPECT_TRUE(nextEvent(thread, std::chrono::steady_clock::now() + std::chrono::milliseconds(50)).empty())
                << "nothing more";
            EXPECT_EQ(0, h->destroy.get()(id, nullptr, h));
        }
    });
}

TEST(TonePlayer, ContentThatTurnsBadWhilePlaying) {
    insideMediaEvents([](int32_t thread) {
        const MediaHandler* h = toneCtrl_getHandler();
        Bytes seq = mt::tone({0x3C, 8, 0x40, 8});
        int32_t id = h->create.get()(h);
        ASSERT_EQ(0, h->set.get()(id, seq.data(), (int32_t)seq.size(), 0));
        std::vector<int32_t> e = nextEvent(thread, std::chrono::steady_clock::now() + std::chrono::seconds(1));
        ASSERT_EQ(5u, e.size());
        ASSERT_EQ(MEDIA_EVENT_CONTENT_SET, e[2]);
        ASSERT_EQ(0, h->load.get()(id, h));
        ASSERT_EQ(0, h->start.get()(id, 1, h));
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        int32_t high = 0, low = 0;
        while (h->getTime.get()(id, &high, &low) == 0 && low < 20000 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // paused in the first note, so the change does not race the ticks
        ASSERT_EQ(0, h->pause.get()(id, h));
        seq[5] = 0;  // the second note's duration: out of range
        ASSERT_EQ(0, h->restart.get()(id, h));
        e = nextEvent(thread, std::chrono::steady_clock::now() + std::chrono::seconds(5));
        ASSERT_EQ(5u, e.size());
        EXPECT_EQ(MEDIA_EVENT_CONTENT_ERROR, e[2]) << "a bad event is no end of media";
        EXPECT_GE(e[4], 250000) << "found where the second note begins";
        EXPECT_EQ(MEDIA_STATE_LOADED, h->getState.get()(id, h));
        ASSERT_EQ(0, h->getTime.get()(id, &high, &low));
        EXPECT_EQ(0, low) << "back at the start";
        EXPECT_TRUE(nextEvent(thread, std::chrono::steady_clock::now() + std::chrono::milliseconds(50)).empty());
        // once mended, the content plays to its end
        seq[5] = 8;
        ASSERT_EQ(0, h->start.get()(id, 1, h));
        e = nextEvent(thread, std::chrono::steady_clock::now() + std::chrono::seconds(5));
        ASSERT_EQ(5u, e.size());
        EXPECT_EQ(MEDIA_EVENT_END_OF_MEDIA, e[2]);
        EXPECT_EQ(0, h->destroy.get()(id, nullptr, h));
    });
}

}  // namespace
