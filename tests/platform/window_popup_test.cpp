// What the window system does for windows that lie over others: pop-ups paint at once
// and stay above what repaints under them, take the stylus where they lie, and give
// their area back when they go; hidden windows draw nothing and children stay inside
// their parents. WaitMessage wakes for a message from another thread.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/control_support.h"
#include "platform/static.h"

namespace {

using control_test::ControlTest;

// Fixture for windows that overlap. Each test starts from a screen filled with 0x1234, so a pixel
// no window painted can be told from one that was. block() makes one-colour windows, and their
// bitmaps are freed once the base teardown has run.
class PopupTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        // The later checks of 0x1234 ("draws nothing") depend on this fill being a colour that no
        // block() call uses.
        std::fill(screen.begin(), screen.end(), 0x1234);
    }
    // The screen is row-major with kScreenW pixels per row, so (50, 50) is index 50 * kScreenW +
    // 50. There is no bounds check, so callers stay inside the screen.
    uint16_t at(int32_t x, int32_t y) const { return screen[(size_t)y * kScreenW + x]; }
    // A STATIC of one colour: a bitmap filling it.
    HWND block(uint32_t style, HWND owner, RECT r, uint16_t colour) {
        // One pixel per point of r: {40, 40, 80, 60} gives 40 * 20 = 800 pixels of the colour.
        std::vector<uint16_t> px((size_t)(r.right - r.left) * (r.bottom - r.top), colour);
        HBITMAP b = CreateBitmap16(r.right - r.left, r.bottom - r.top, px.data(), nullptr);
        // Kept here so TearDown can delete it; the window only receives the handle through
        // STM_SETIMAGE.
        bitmaps.push_back(b);
        HWND h = CreateWindowExW(0, L"STATIC", L"", style | SS_BITMAP, r.left, r.top, r.right - r.left,
                                 r.bottom - r.top, owner, nullptr, nullptr, nullptr);
        SendMessageW(h, STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)b);
        return h;
    }
    void TearDown() override {
        ControlTest::TearDown();
        for (HBITMAP b : bitmaps) DeleteObject(b);
    }
    std::vector<HBITMAP> bitmaps;
};

// Geometry: below covers 0..160 x 0..100; popup covers 40..80 x 40..60; higher covers 70..100 x
// 50..70. So (50, 50) lies in popup, (20, 20) only in below, (75, 55) in both pop-ups, and (90,
// 65) in higher and below.
TEST_F(PopupTest, PaintedAboveAndGivenBack) {
    HWND below = block(WS_CHILD | WS_VISIBLE, parent, {0, 0, 160, 100}, 0x001F);
    paintAll();
    EXPECT_EQ(0x001F, at(50, 50));
    HWND popup = block(WS_POPUP | WS_VISIBLE, 0, {40, 40, 80, 60}, 0xF800);
    paintAll();
    EXPECT_EQ(0xF800, at(50, 50)) << "the pop-up painted at once";
    InvalidateRect(below, nullptr, 1);
    paintAll();
    EXPECT_EQ(0xF800, at(50, 50)) << "and stays above what repaints under it";
    EXPECT_EQ(0x001F, at(20, 20));
    HWND higher = block(WS_POPUP | WS_VISIBLE, 0, {70, 50, 100, 70}, 0x07E0);
    paintAll();
    // Repainting the earlier pop-up must not draw over the later one where they overlap at (75,
    // 55).
    InvalidateRect(popup, nullptr, 1);
    paintAll();
    EXPECT_EQ(0x07E0, at(75, 55)) << "the later pop-up lies above the earlier one";
    ShowWindow(higher, SW_HIDE);
    paintAll();
    EXPECT_EQ(0xF800, at(75, 55)) << "hidden, it gives its area back";
    // (90, 65) lies outside popup, so once higher is hidden only below is left there.
    EXPECT_EQ(0x001F, at(90, 65));
    DestroyWindow(popup);
    paintAll();
    EXPECT_EQ(0x001F, at(50, 50)) << "destroyed, too";
    DestroyWindow(higher);
    DestroyWindow(below);
}

// hidden lacks WS_VISIBLE, so even an explicit invalidation must leave the 0x1234 fill.
TEST_F(PopupTest, HiddenWindowsDrawNothingAndChildrenStayInside) {
    HWND hidden = block(WS_CHILD, parent, {0, 0, 50, 50}, 0xF800);
    InvalidateRect(hidden, nullptr, 1);
    paintAll();
    EXPECT_EQ(0x1234, at(10, 10)) << "a hidden window draws nothing";
    HWND box =
        CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 100, 10, 20, 20, parent, nullptr, nullptr, nullptr);
    // box spans 100..120 x 10..30 of its parent. inner asks for 10..40 inside box, so only box's
    // last 10 pixels each way can show it: (115, 25) is inside, (125, 35) is beyond box.
    HWND inner = block(WS_CHILD | WS_VISIBLE, box, {10, 10, 40, 40}, 0x07E0);
    InvalidateRect(inner, nullptr, 1);
    paintAll();
    EXPECT_EQ(0x07E0, at(115, 25)) << "inside its parent";
    EXPECT_NE(0x07E0, at(125, 35)) << "cut at its parent's edge";
    ShowWindow(box, SW_HIDE);
    // Refilled so that pixels inner painted before cannot satisfy the next check.
    std::fill(screen.begin(), screen.end(), 0x1234);
    InvalidateRect(inner, nullptr, 1);
    paintAll();
    EXPECT_EQ(0x1234, at(115, 25)) << "a child of a hidden parent draws nothing";
    // No invalidation follows, so showing the parent alone must bring its children's paint back.
    ShowWindow(box, SW_SHOW);
    paintAll();
    EXPECT_EQ(0x07E0, at(115, 25)) << "shown again, the parent's children paint too";
    DestroyWindow(box);
    DestroyWindow(hidden);
}

// The window procedure is a plain function, so presses are kept in this shared list, cleared
// before each press.
std::vector<HWND>& pressed() {
    static std::vector<HWND> list;
    return list;
}
LRESULT pressRecorder(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Only button-down is recorded, so one press and release yields exactly one entry.
    if (message == WM_LBUTTONDOWN) pressed().push_back(hwnd);
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST_F(PopupTest, PressesGoToThePopUpUnderThemOrToAnActiveOne) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = pressRecorder;
    wc.lpszClassName = L"PopupPressClass";
    RegisterClassW(&wc);
    // main spans y 0..80 and bar spans y 80..100 just below it, so (10, 10) hits main and (10, 90)
    // hits bar.
    HWND main = CreateWindowExW(0, L"PopupPressClass", L"", WS_VISIBLE, 0, 0, 160, 80, 0, nullptr, nullptr, nullptr);
    HWND bar = CreateWindowExW(0, L"PopupPressClass", L"", WS_POPUP | WS_VISIBLE, 0, 80, 160, 20, 0, nullptr, nullptr,
                               nullptr);
    SetActiveWindow(main);
    struct Case {
        const char* name;
        bool barActive;
        int32_t x, y;
        HWND expected;
    };
    const Case cases[] = {
        {"above the bar: the active window", false, 10, 10, main},
        {"on the bar: the bar", false, 10, 90, bar},
        {"an active pop-up takes a press outside it", true, 10, 10, bar},
    };
    for (const Case& c : cases) {
        SetActiveWindow(c.barActive ? bar : main);
        pressed().clear();
        WindowPostPointer(WM_LBUTTONDOWN, c.x, c.y);
        WindowPostPointer(WM_LBUTTONUP, c.x, c.y);
        paintAll();
        ASSERT_EQ(1u, pressed().size()) << c.name;
        EXPECT_EQ(c.expected, pressed()[0]) << c.name;
    }
    // With bar hidden, (10, 90) lies outside every visible window's area, yet the press still
    // reaches the active window, main.
    ShowWindow(bar, SW_HIDE);
    SetActiveWindow(main);
    pressed().clear();
    WindowPostPointer(WM_LBUTTONDOWN, 10, 90);
    paintAll();
    ASSERT_EQ(1u, pressed().size());
    EXPECT_EQ(main, pressed()[0]) << "a hidden pop-up takes nothing";
    DestroyWindow(bar);
    DestroyWindow(main);
    UnregisterClassW(L"PopupPressClass", nullptr);
}

TEST_F(PopupTest, WaitMessageWakesForAPostFromAnotherThread) {
    paintAll();
    // The post may land before or after WaitMessage starts waiting; either way it must return 1
    // with the message left in the queue.
    std::thread poster([this] { PostMessageW(parent, WM_USER + 5, 0, 0); });
    EXPECT_EQ(1, WaitMessage());
    MSG msg;
    ASSERT_EQ(1, PeekMessageW(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ((UINT)WM_USER + 5, msg.message);
    poster.join();
}

}  // namespace
