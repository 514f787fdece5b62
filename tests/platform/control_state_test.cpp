// The controls' per-window state map: each way in and out, then two threads at once (the
// window thread and a sender) as the race detector run checks.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/control_state.h"

namespace {

// Pair's two fields are only changed together in the threaded test, so a reader that finds them
// unequal has seen a change half made; both start at -1.
struct Pair {
    int32_t a = -1, b = -1;
};

}  // namespace

// Each case starts from a fresh map in which window 10 holds 1 and window 20 holds 2, runs one
// operation, then reads both windows back, with -1 meaning no state.
TEST(ControlState, EachWayInAndOut) {
    struct Case {
        const char* name;
        void (*act)(ControlState<int32_t>& s);
        int32_t at10;  // what window 10 holds afterwards (-1: none)
        int32_t at20;
    } cases[] = {
        {"get of a window without state gives absent", [](ControlState<int32_t>& s) { EXPECT_EQ(-5, s.get(30, -5)); },
         1, 2},
        {"put replaces", [](ControlState<int32_t>& s) { s.put(10, 7); }, 7, 2},
        {"update leaves a window without state alone", [](ControlState<int32_t>& s) { EXPECT_FALSE(s.update(30, 9)); },
         1, 2},
        {"update of a window with state", [](ControlState<int32_t>& s) { EXPECT_TRUE(s.update(20, 9)); }, 1, 9},
        {"exchange gives the old value", [](ControlState<int32_t>& s) { EXPECT_EQ(1, s.exchange(10, 4, -1)); }, 4, 2},
        {"take gives the value and removes it", [](ControlState<int32_t>& s) { EXPECT_EQ(2, s.take(20, -1)); }, 1, -1},
        {"take of a window without state gives absent", [](ControlState<int32_t>& s) { EXPECT_EQ(-3, s.take(30, -3)); },
         1, 2},
        {"erase", [](ControlState<int32_t>& s) { s.erase(10); }, -1, 2},
        {"with changes the state in place and gives back its result",
         [](ControlState<int32_t>& s) { EXPECT_EQ(11, s.with(10, [](int32_t& v) { return v += 10; })); }, 11, 2},
        {"with makes a fresh state for a window without one",
         [](ControlState<int32_t>& s) { EXPECT_EQ(0, s.with(30, [](int32_t& v) { return v; })); }, 1, 2},
        {"forEach sees every window once",
         [](ControlState<int32_t>& s) {
             int32_t sum = 0, count = 0;
             // Weighting each value by its window gives 10 * 1 + 20 * 2 = 50, which a missed or
             // repeated window would change.
             s.forEach([&](HWND h, int32_t v) { sum += (int32_t)h * v, count++; });
             EXPECT_EQ(2, count);
             EXPECT_EQ(10 * 1 + 20 * 2, sum);
         },
         1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlState<int32_t> s;
        s.put(10, 1);
        s.put(20, 2);
        c.act(s);
        EXPECT_EQ(c.at10, s.get(10, -1));
        EXPECT_EQ(c.at20, s.get(20, -1));
    }
}

// Both fields change together under the map's lock: a reader never sees one without the
// other, and no change is lost.
TEST(ControlState, TwoThreadsChangeAndReadAtOnce) {
    ControlState<Pair>& s = *new ControlState<Pair>;
    const int32_t rounds = 2000;
    // In each round, the writer raises both fields of window 1 inside with, then makes and removes
    // window 2's state, so forEach sees window 2 appear and disappear.
    std::thread writer([&] {
        for (int32_t i = 0; i < rounds; i++) {
            s.with(1, [](Pair& p) {
                p.a++;
                p.b++;
            });
            s.put(2, Pair{i, i});
            s.take(2);
        }
    });
    int32_t torn = 0;
    for (int32_t i = 0; i < rounds; i++) {
        // Every read made while the writer runs must see equal fields, whether it comes through
        // get or forEach.
        const Pair p = s.get(1);
        if (p.a != p.b) torn++;
        s.forEach([&](HWND, const Pair& q) { torn += q.a != q.b; });
    }
    writer.join();
    EXPECT_EQ(0, torn);
    // with on window 1 first makes a fresh Pair at -1, and 2000 rounds of adding one bring a to
    // 1999.
    EXPECT_EQ(rounds - 1, s.get(1).a) << "a fresh state starts at -1, each round adds one";
    // Window 2 is taken in every round, so get gives back a default Pair whose a is -1.
    EXPECT_EQ(-1, s.get(2).a);
    delete &s;
}
