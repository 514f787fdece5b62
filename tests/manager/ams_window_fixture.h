// The manager's window in this process: the message pump, the screen it paints into, a
// person's input played one step at each timer tick (also inside a modal loop), the
// screen compared with the reviewed pictures in data/, and a fixture that creates the
// main window "Movane_AMS" over a test folder and store of its own.
#pragma once

#include <algorithm>
#include <functional>

#include "ams_fixture.h"
#include "platform/bitmap_font.h"
#include "platform/font.h"
#include "support/screen_picture.h"

namespace amstest {

constexpr auto kWindowDeadline = std::chrono::seconds(30);

inline void pump() {
    MSG msg;
    while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Pumps until done holds; false when the deadline passed first.
inline bool pumpUntil(const std::function<bool()>& done) {
    auto end = std::chrono::steady_clock::now() + kWindowDeadline;
    while (std::chrono::steady_clock::now() < end) {
        pump();
        if (done()) return true;
        usleep(2000);
    }
    return false;
}

// The screen the windows paint into, r5 g6 b5.
constexpr int32_t kScreenWidth = 240, kScreenHeight = 320;
inline std::vector<uint16_t> screenPixels((size_t)kScreenWidth* kScreenHeight, 0xFFFF);

// A key pressed and let go, as the device posts it.
inline void key(UINT vk) {
    WindowPostKey(vk, 1, 0);
    WindowPostKey(vk, 0, 0);
}

// The steps played by script(): one at each tick of a 1 ms timer of a window, also
// inside a modal loop (a dialog, a menu, a box); timers come after the input and the
// paints, so each step sees what the one before did, painted.
inline std::vector<std::function<void()>> scriptSteps;
inline size_t scriptNext;
inline std::function<bool()> scriptReady;
inline void scriptTick(HWND hwnd, UINT, uint32_t id, DWORD) {
    if (scriptNext == 0 && scriptReady && !scriptReady()) return;
    if (scriptNext >= scriptSteps.size()) {
        KillTimer(hwnd, id);
        return;
    }
    scriptSteps[scriptNext++]();
}
constexpr uint32_t kScriptTimer = 0x5C;
// Plays the steps while the caller goes on (into a modal loop, or pumping); the first
// waits until ready holds, when one is given.
inline void script(HWND window, std::vector<std::function<void()>> steps, std::function<bool()> ready = nullptr) {
    scriptSteps = std::move(steps);
    scriptNext = 0;
    scriptReady = std::move(ready);
    SetTimer(window, kScriptTimer, 1, scriptTick);
}
inline bool scriptDone() { return scriptNext >= scriptSteps.size(); }

// "" when the screen equals the reviewed picture data/<name>.png; else what differs (the
// picture seen is then written beside the build). MOVANE_MANAGER_REGENERATE=1 writes the
// reviewed picture anew instead, to be looked at before it is kept.
inline std::string comparePicture(const std::string& name) {
    return CompareScreenPicture({screenPixels.data(), kScreenWidth, 0, 0, kScreenWidth, kScreenHeight},
                                MOVANE_MANAGER_DATA, MOVANE_MANAGER_OUTPUT, "MOVANE_MANAGER_REGENERATE", name);
}

// The manager's main window over a test folder and store: the screen filled with
// screenFill_ first, the tests' bitmap face when bitmapFont_ is set (the text's pixels
// then do not depend on the fonts installed). beforeWindow() runs just before the window
// is made, afterWindow() just after it went.
class WindowFixture : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        if (HasFatalFailure()) return;
        setenv("MOVANE_RUNTIME_DIR", testRuntimeFolder().c_str(), 0);
        if (bitmapFont_) {
            ASSERT_EQ(0, FontLayerStart(bitmap_font::renderer()));
            fontStarted_ = true;
        }
        std::fill(screenPixels.begin(), screenPixels.end(), screenFill_);
        WindowSetScreen(screenPixels.data(), kScreenWidth, kScreenHeight);
        ResetAms();
        beforeWindow();
        if (HasFatalFailure()) return;
        WNDCLASSW wc = {};
        wc.lpfnWndProc = AmsWndProc_Route;
        wc.lpszClassName = L"Movane_AMS";
        ASSERT_TRUE(RegisterClassW(&wc));
        main_ = AmsWnd_Create(nullptr);
        ASSERT_NE(main_, 0u);
    }
    void TearDown() override {
        if (IsWindow(main_)) DestroyWindow(main_);
        pump();
        UnregisterClassW(L"Movane_AMS", nullptr);
        afterWindow();
        WindowSetScreen(nullptr, 0, 0);
        if (fontStarted_) FontLayerStop();
        fontStarted_ = false;
        StoreFixture::TearDown();
    }
    virtual void beforeWindow() {}
    virtual void afterWindow() {}
    // The list screen shown, as the manager's start shows it.
    void showList() {
        PostMessageW(main_, AMS_LIST_BEGIN, 1, 0);
        ASSERT_TRUE(pumpUntil([] { return ams.AmsState == AMS_STATE_LIST; }));
    }
    // Plays the steps on the main window, the last of which leaves every modal loop.
    void play(std::vector<std::function<void()>> steps) {
        script(main_, std::move(steps));
        EXPECT_TRUE(pumpUntil(scriptDone));
        KillTimer(main_, kScriptTimer);
        pump();
    }
    HWND main_ = 0;
    bool bitmapFont_ = false;
    uint16_t screenFill_ = 0xFFFF;

private:
    bool fontStarted_ = false;
};

}  // namespace amstest
