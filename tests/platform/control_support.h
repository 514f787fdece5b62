// What the control tests share: the bitmap font started, a screen image the windows
// paint into, a parent window that records its notifications, and the comparison of a
// painted area with a reviewed picture (MOVANE_PLATFORM_REGENERATE=1 writes it anew).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/bitmap_font.h"
#include "platform/font.h"
#include "platform/window.h"

namespace control_test {

struct Notice {
    UINT message;
    uint32_t id;   // WM_COMMAND: the command; WM_NOTIFY: the control; WM_CONTEXTMENU: the window
    int32_t code;  // WM_COMMAND: the notification; WM_NOTIFY: its code; WM_CONTEXTMENU: the point
};

// A person's input while a modal loop (a tracked menu) runs: the steps run one at each
// tick of a 1 ms timer of window, so each comes after the input of the one before was
// handled and painted (timers come last in a queue). A step that is not the last may
// leave the loop. The number of steps run so far.
void runScript(HWND window, std::vector<std::function<void()>> steps);
size_t scriptStepsRun();
// Posts a key press and release as the display does.
void pressKey(UINT key);
// Posts a tap (press and lift) at a screen point.
void tap(int32_t x, int32_t y);

// Notices the parent got, in order.
std::vector<Notice>& notices();
HWND makeParent(int32_t width, int32_t height);

class ControlTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Paints every invalid window now.
    void paintAll();
    // "" when the window's area of the screen image equals the reviewed picture;
    // otherwise the difference (the picture seen is then written beside the build).
    std::string comparePicture(HWND hwnd, const std::string& name);

    // The screen image's size: a test class may set another in its constructor.
    int32_t kScreenW = 160, kScreenH = 100;
    std::vector<uint16_t> screen;
    HWND parent = 0;
};

}  // namespace control_test
