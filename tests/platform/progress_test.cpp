// The progress bar: its range, position and step as the messages set them (kept inside
// the range, the step starting over past the end), and its pictures.
#include "platform/progress.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/control_support.h"

namespace {

using control_test::ControlTest;

class ProgressTest : public ControlTest {
protected:
    HWND make(uint32_t style, int32_t width = 140, int32_t height = 16) {
        return CreateWindowExW(0, L"msctls_progress32", L"", WS_CHILD | WS_VISIBLE | style, 10, 10, width, height,
                               parent, nullptr, nullptr, nullptr);
    }
};

LPARAM range(uint16_t low, uint16_t high) { return (LPARAM)(((uint32_t)high << 16) | low); }

TEST_F(ProgressTest, MessagesMoveThePosition) {
    // Each step: message, wParam, lParam, the answer, the position after it.
    struct Step {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        LRESULT answer;
        int32_t pos;
    };
    const Step steps[] = {
        {PBM_GETPOS, 0, 0, 0, 0},
        {PBM_SETPOS, 40, 0, 0, 40},
        {PBM_SETPOS, 250, 0, 40, 100},  // kept inside 0..100
        {PBM_SETPOS, (WPARAM)-5, 0, 100, 0},
        {PBM_DELTAPOS, 30, 0, 0, 30},
        {PBM_DELTAPOS, (WPARAM)-50, 0, 30, 0},
        {PBM_SETSTEP, 25, 0, 10, 0},  // 10 at first
        {PBM_STEPIT, 0, 0, 0, 25},
        {PBM_STEPIT, 0, 0, 25, 50},
        {PBM_STEPIT, 0, 0, 50, 75},
        {PBM_STEPIT, 0, 0, 75, 100},
        {PBM_STEPIT, 0, 0, 100, 25},                          // past the end it starts again
        {PBM_SETRANGE, 0, range(10, 20), range(0, 100), 20},  // the position is kept inside the new range
        {PBM_SETPOS, 5, 0, 20, 10},
        {PBM_SETSTEP, (WPARAM)-4, 0, 25, 10},
        {PBM_STEPIT, 0, 0, 10, 16},  // below the start it comes in from the end
        {PBM_SETRANGE32, (WPARAM)-1000, 70000, range(10, 20), 16},
        {PBM_SETPOS, 65000, 0, 16, 65000},
        {PBM_GETRANGE, 1, 0, -1000, 65000},
        {PBM_GETRANGE, 0, 0, 70000, 65000},
        {PBM_SETRANGE, 0, range(50, 40), range((uint16_t)-1000, (uint16_t)70000), 50},  // inverted: empty at 50
    };
    HWND h = make(PBS_SMOOTH);
    ASSERT_NE(0u, h);
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; i++) {
        const Step& s = steps[i];
        EXPECT_EQ(s.answer, SendMessageW(h, s.message, s.wParam, s.lParam)) << "step " << i;
        EXPECT_EQ(s.pos, SendMessageW(h, PBM_GETPOS, 0, 0)) << "step " << i;
    }
    PBRANGE r = {0, 0};
    SendMessageW(h, PBM_GETRANGE, 0, (LPARAM)&r);
    EXPECT_EQ(50, r.iLow);
    EXPECT_EQ(50, r.iHigh);
    DestroyWindow(h);
}

// A fresh bar starts at 0 of 0..100 even where a destroyed one had another state.
TEST_F(ProgressTest, NewBarStartsEmpty) {
    HWND first = make(0);
    SendMessageW(first, PBM_SETRANGE32, 5, 9);
    SendMessageW(first, PBM_SETPOS, 7, 0);
    DestroyWindow(first);
    HWND h = make(0);
    EXPECT_EQ(0, SendMessageW(h, PBM_GETPOS, 0, 0));
    EXPECT_EQ(100, SendMessageW(h, PBM_GETRANGE, 0, 0));
    EXPECT_EQ(0, SendMessageW(h, PBM_GETRANGE, 1, 0));
    DestroyWindow(h);
}

TEST_F(ProgressTest, Pictures) {
    struct Case {
        const char* name;
        uint32_t style;
        int32_t pos;
    };
    const Case cases[] = {
        {"progress_smooth_0", PBS_SMOOTH, 0},
        {"progress_smooth_40", PBS_SMOOTH, 40},
        {"progress_smooth_100", PBS_SMOOTH, 100},
        {"progress_blocks_40", 0, 40},
    };
    for (const Case& c : cases) {
        HWND h = make(c.style, 140, 24);
        SendMessageW(h, PBM_SETPOS, (WPARAM)c.pos, 0);
        paintAll();
        EXPECT_EQ("", comparePicture(h, c.name)) << c.name;
        DestroyWindow(h);
    }
}

// A new position repaints the bar; going back gives the same picture again.
TEST_F(ProgressTest, PositionRepaints) {
    HWND h = make(PBS_SMOOTH);
    paintAll();
    std::vector<uint16_t> empty = screen;
    SendMessageW(h, PBM_SETPOS, 60, 0);
    paintAll();
    EXPECT_NE(empty, screen);
    SendMessageW(h, PBM_SETPOS, 0, 0);
    paintAll();
    EXPECT_EQ(empty, screen);
    DestroyWindow(h);
}

}  // namespace
