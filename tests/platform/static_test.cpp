// The STATIC control: text placed left, centred or right (and centred in height), a
// bitmap at the top-left or centred, and their pictures.
#include "platform/static.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/control_support.h"

namespace {

using control_test::ControlTest;

// Needs nothing beyond ControlTest's parent window, screen and picture comparison.
class StaticTest : public ControlTest {};

TEST_F(StaticTest, TextPictures) {
    struct Case {
        const char* name;
        uint32_t style;
        const wchar_t* text;
    };
    const Case cases[] = {
        {"static_left", SS_LEFT, L"Left"},
        {"static_center", SS_CENTER | SS_CENTERIMAGE, L"Now loading"},
        {"static_right", SS_RIGHT, L"Right"},
    };
    for (const Case& c : cases) {
        HWND h = CreateWindowExW(0, L"STATIC", c.text, WS_CHILD | WS_VISIBLE | c.style, 10, 10, 140, 40, parent,
                                 nullptr, nullptr, nullptr);
        ASSERT_NE(0u, h) << c.name;
        paintAll();
        // comparePicture returns an empty string on a match and a description otherwise.
        EXPECT_EQ("", comparePicture(h, c.name)) << c.name;
        DestroyWindow(h);
    }
}

TEST_F(StaticTest, NewTextIsDrawn) {
    HWND h =
        CreateWindowExW(0, L"STATIC", L"One", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, parent, nullptr, nullptr, nullptr);
    paintAll();
    std::vector<uint16_t> one = screen;
    SendMessageW(h, WM_SETTEXT, 0, (LPARAM)L"Two words");
    paintAll();
    EXPECT_NE(one, screen);
    SendMessageW(h, WM_SETTEXT, 0, (LPARAM)L"One");
    paintAll();
    // Restoring the old text gives back exactly the old pixels, so the longer text leaves nothing
    // behind.
    EXPECT_EQ(one, screen);
    DestroyWindow(h);
}

TEST_F(StaticTest, Bitmaps) {
    std::vector<uint16_t> px(20 * 10, 0x07E0);
    std::vector<uint8_t> alpha(20 * 10, 255);
    // Row 0 is the first 20 entries, so the top row is fully transparent while the rest are
    // opaque.
    for (int x = 0; x < 20; x++) alpha[x] = 0;  // a transparent top row
    HBITMAP first = CreateBitmap16(20, 10, px.data(), alpha.data());
    HBITMAP second = CreateBitmap16(20, 10, px.data(), nullptr);
    struct Case {
        const char* name;
        uint32_t style;
    };
    const Case cases[] = {{"static_bitmap", SS_BITMAP}, {"static_bitmap_centred", SS_BITMAP | SS_CENTERIMAGE}};
    for (const Case& c : cases) {
        HWND h = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | c.style, 10, 10, 60, 30, parent, nullptr,
                                 nullptr, nullptr);
        // Setting the first image answers the previous one, which is none (0).
        EXPECT_EQ(0, SendMessageW(h, STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)first)) << c.name;
        EXPECT_EQ((LRESULT)first, SendMessageW(h, STM_GETIMAGE, IMAGE_BITMAP, 0)) << c.name;
        EXPECT_EQ(0, SendMessageW(h, STM_SETIMAGE, 7, (LPARAM)second)) << c.name << ": not a bitmap";
        paintAll();
        EXPECT_EQ("", comparePicture(h, c.name)) << c.name;
        EXPECT_EQ((LRESULT)first, SendMessageW(h, STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)second)) << c.name;
        DestroyWindow(h);
    }
    // Both bitmaps are deleted only after every window using them has been destroyed.
    DeleteObject(first);  // the control never owned them
    DeleteObject(second);
}

}  // namespace
