// The direct display over the window system's screen image: the information record in
// raw mode and without a screen, begin and end draw holding the frame in pairs, the
// display's open state and the game-input counter.
#include "platform/gapi.h"

#include "platform/trace.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support/thread_asleep.h"

namespace {

// Window procedure for the test window: it answers 0 to creation so the window is made, and passes
// every other message to the default handler.
LRESULT plainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return message == WM_CREATE ? 0 : DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST(Gapi, InitTracesTheKernelVersionAndAnswersWithTheScreenImage) {
    struct utsname u;
    ASSERT_EQ(uname(&u), 0);
    int major = 0, minor = 0;
    // GapiSystemVersion must report the first two numbers of uname's release string.
    ASSERT_EQ(sscanf(u.release, "%d.%d", &major, &minor), 2);
    int32_t a = -1, b = -1;
    GapiSystemVersion(&a, &b);
    EXPECT_EQ(a, major);
    EXPECT_EQ(b, minor);

    // no screen image: the Game API's properties, no frame, raw mode off
    WindowSetScreen(nullptr, 0, 0);
    GapiDisplayInfo info;
    // The 0x55 fill makes any field GapiInitDisplay leaves unset show up as a mismatch instead of
    // a lucky zero.
    memset(&info, 0x55, sizeof info);
    std::string traced;
    // The capture callback gets one character at a time along with the std::string passed as its
    // context, so traced collects the whole trace while standard output is checked to stay empty.
    TraceSetCapture([](int c, void* text) { ((std::string*)text)->push_back((char)c); }, &traced);
    testing::internal::CaptureStdout();
    EXPECT_EQ(GapiInitDisplay(&info), 0);
    std::string out = testing::internal::GetCapturedStdout();
    TraceSetCapture(nullptr, nullptr);
    EXPECT_EQ(traced, "OS ver= " + std::to_string(major) + "." + std::to_string(minor) + "\n");
    EXPECT_EQ(out, "") << "standard output is the MIDlet's";
    EXPECT_EQ(info.raw, 0);
    EXPECT_EQ(info.frame, nullptr);
    EXPECT_EQ(info.format, (uint32_t)(GAPI_KF_DIRECT | GAPI_KF_DIRECT565));
    EXPECT_EQ(info.bitsPerPixel, 16);
    EXPECT_EQ(GapiBeginDraw(&info), nullptr) << "nothing to draw into while the display is closed";
    EXPECT_EQ(GapiEndDraw(), 0);

    // the screen image is the raw frame buffer
    std::vector<uint16_t> image(240 * 320, 0);
    WindowSetScreen(image.data(), 240, 320);
    testing::internal::CaptureStdout();
    // With a screen image set, init answers 1 and the record describes that image: 240 pixels of 2
    // bytes give a yPitch of 480.
    EXPECT_EQ(GapiInitDisplay(&info), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(info.raw, 1);
    EXPECT_EQ(info.format, (uint32_t)GAPI_FORMAT_565);
    EXPECT_EQ(info.bitsPerPixel, 16);
    EXPECT_EQ(info.xPitch, 2);
    EXPECT_EQ(info.yPitch, 480);
    EXPECT_EQ(info.width, 240);
    EXPECT_EQ(info.height, 320);
    EXPECT_EQ(info.frame, (uint8_t*)image.data());
    WindowSetScreen(nullptr, 0, 0);
}

TEST(Gapi, BeginAndEndDrawHoldTheFrameInPairs) {
    std::vector<uint16_t> image(240 * 320, 0), other(120 * 160, 0);
    WindowSetScreen(image.data(), 240, 320);
    GapiDisplayInfo info;
    testing::internal::CaptureStdout();
    GapiInitDisplay(&info);
    testing::internal::GetCapturedStdout();
    // Taking the changed flag here clears what setting the screen raised, so the later check sees
    // only what the draw does.
    WindowTakeScreenChanged();

    uint8_t* frame = GapiBeginDraw(&info);
    ASSERT_EQ(frame, (uint8_t*)image.data());
    EXPECT_EQ(info.frame, frame);
    ((uint16_t*)frame)[0] = 0x1234;
    EXPECT_EQ(WindowTakeScreenChanged(), 0) << "not shown before the end draw";
    // the screen image is not replaced while it is drawn into
    std::atomic<bool> replaced{false};
    std::atomic<pid_t> displayId{0};
    std::thread display([&] {
        // The thread records its kernel id so the helper can see whether it goes to sleep inside
        // WindowSetScreen.
        displayId = ThreadKernelId();
        WindowSetScreen(other.data(), 120, 160);
        replaced = true;
    });
    while (displayId.load() == 0) std::this_thread::yield();
    // The helper returns true once the thread sleeps or the flag is set; replaced staying false
    // then shows the thread is asleep waiting for the end draw.
    EXPECT_TRUE(WaitUntilAsleepOrPassed(displayId.load(), [&] { return replaced.load(); }));
    EXPECT_FALSE(replaced) << "the display waits for the end draw";
    // The end draw answers 1 for a held frame, lets the waiting replacement go ahead and marks the
    // frame for presentation.
    EXPECT_EQ(GapiEndDraw(), 1);
    display.join();
    EXPECT_TRUE(replaced);
    EXPECT_EQ(WindowTakeScreenChanged(), 1) << "the end draw marks the frame for presentation";
    EXPECT_EQ(image[0], 0x1234);
    EXPECT_EQ(GapiEndDraw(), 0) << "an end draw without a begin";

    // the next begin takes the image now in place, and brings the record up to date
    frame = GapiBeginDraw(&info);
    EXPECT_EQ(frame, (uint8_t*)other.data());
    EXPECT_EQ(info.width, 120);
    EXPECT_EQ(info.height, 160);
    // The record now follows the 120 by 160 image: 120 pixels of 2 bytes make a yPitch of 240.
    EXPECT_EQ(info.yPitch, 240);
    // a second begin (another thread) waits for the first one's end
    std::atomic<bool> second{false}, drawerDone{false};
    std::atomic<pid_t> drawerId{0};
    std::thread drawer([&] {
        drawerId = ThreadKernelId();
        GapiDisplayInfo mine;
        if (GapiBeginDraw(&mine) != nullptr) {
            second = true;
            GapiEndDraw();
        }
        drawerDone = true;
    });
    while (drawerId.load() == 0) std::this_thread::yield();
    // As with the replacement, the drawer either sleeps in its begin or finishes; second staying
    // false shows it waits.
    EXPECT_TRUE(WaitUntilAsleepOrPassed(drawerId.load(), [&] { return drawerDone.load(); }));
    EXPECT_FALSE(second) << "a second begin before the first one's end";
    EXPECT_EQ(GapiEndDraw(), 1);
    drawer.join();
    EXPECT_TRUE(second);
    WindowSetScreen(nullptr, 0, 0);
    // With no screen image, begin holds nothing, so the end that follows answers 0.
    EXPECT_EQ(GapiBeginDraw(&info), nullptr) << "no screen image: nothing is held";
    EXPECT_EQ(GapiEndDraw(), 0);
}

// An image set after init is not drawn into by begin until the display is opened on a window; even
// then the record's frame pointer stays null, because it is filled only in raw mode.
TEST(Gapi, WithoutARawFrameTheOpenDisplayGivesTheFrame) {
    WindowSetScreen(nullptr, 0, 0);
    GapiDisplayInfo info;
    testing::internal::CaptureStdout();
    GapiInitDisplay(&info);
    testing::internal::GetCapturedStdout();
    std::vector<uint16_t> image(64 * 64, 0);
    WindowSetScreen(image.data(), 64, 64);
    EXPECT_EQ(GapiBeginDraw(&info), nullptr) << "the Game API draws only into an open display";

    WNDCLASSW wc = {};
    wc.lpfnWndProc = plainProc;
    wc.lpszClassName = L"GapiTestClass";
    ASSERT_TRUE(RegisterClassW(&wc));
    HWND hwnd = CreateWindowExW(0, L"GapiTestClass", L"", 0, 0, 0, 64, 64, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(GapiOpenDisplay(0), 0) << "no window, no display";
    EXPECT_EQ(GapiIsDisplayOpen(), 0);
    EXPECT_EQ(GapiOpenDisplay(hwnd), 1);
    EXPECT_EQ(GapiOpenDisplay(hwnd), 1) << "open already";
    EXPECT_EQ(GapiIsDisplayOpen(), 1);
    EXPECT_EQ(GapiBeginDraw(&info), (uint8_t*)image.data());
    EXPECT_EQ(info.raw, 0);
    EXPECT_EQ(info.frame, nullptr) << "the record's frame pointer is the raw one only";
    EXPECT_EQ(GapiEndDraw(), 1);
    GapiSuspendDisplay();
    // After closing, begin returns null again, as it did before the display was opened.
    GapiCloseDisplay();
    EXPECT_EQ(GapiIsDisplayOpen(), 0);
    EXPECT_EQ(GapiBeginDraw(&info), nullptr);
    DestroyWindow(hwnd);
    UnregisterClassW(L"GapiTestClass", nullptr);
    WindowSetScreen(nullptr, 0, 0);
}

// GameInputOpen answers 1 only when the count was 0, and closing brings the count back to 0
// without going below it; the final open and close leave the mode closed for later tests.
TEST(Gapi, GameInputOpensOnce) {
    GameInputClose();
    EXPECT_EQ(GameInputOpenCount(), 0);
    EXPECT_EQ(GameInputOpen(), 1);
    EXPECT_EQ(GameInputOpenCount(), 1);
    EXPECT_EQ(GameInputOpen(), 0) << "the counter keeps it from opening twice";
    EXPECT_EQ(GameInputOpenCount(), 1);
    GameInputClose();
    EXPECT_EQ(GameInputOpenCount(), 0);
    GameInputClose();
    EXPECT_EQ(GameInputOpenCount(), 0) << "closing a closed mode does nothing";
    EXPECT_EQ(GameInputOpen(), 1);
    GameInputClose();
}

}  // namespace
