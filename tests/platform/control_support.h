// What the control tests share: the bitmap font started, a screen image the windows
// paint into, a parent window that records its notifications, and the comparison of a
// painted area with a reviewed picture (MOVANE_PLATFORM_REGENERATE=1 writes it anew).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bitmap_font.h"
#include "platform/font.h"
#include "platform/window.h"

namespace control_test {

struct Notice {
    UINT message;
    uint32_t id;
    int32_t code;
};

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

    static const int32_t kScreenW = 160, kScreenH = 100;
    std::vector<uint16_t> screen;
    HWND parent = 0;
};

}  // namespace control_test
