// Icons and the splash from image bytes and files through the host image decoder: sized
// as the list shows them, refused when they do not decode; the splash as the picture,
// or "Now loading" when there is none.
#include "host/common/iconimage.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/common/splash.h"
#include "image_files.h"
#include "platform/static.h"

namespace {

// w x h: the left half red, the right half blue, opaque.
std::vector<uint8_t> halves(int w, int h) {
    // Row-major RGBA, 4 bytes per pixel; with an odd w the middle column is blue, since x < w / 2
    // excludes it.
    std::vector<uint8_t> rgba;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            bool left = x < w / 2;
            rgba.insert(rgba.end(), {(uint8_t)(left ? 255 : 0), 0, (uint8_t)(left ? 0 : 255), 255});
        }
    return rgba;
}

std::vector<uint8_t> png(const std::vector<uint8_t>& rgba, int w, int h) {
    std::vector<uint8_t> out;
    // stb's writer hands the encoded bytes to imgf::append, which collects them in out; the stride
    // is w * 4 bytes.
    stbi_write_png_to_func(imgf::append, &out, w, h, 4, rgba.data(), w * 4);
    return out;
}

TEST(HostIcons, ScaledToTheListsSizeByTable) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t size;
        int32_t expectedSide;  // 0: refused
    };
    const std::vector<uint8_t> red_blue = halves(48, 48);
    const Case cases[] = {
        {"a PNG icon at the icon size setting", png(red_blue, 48, 48), 32, 32},
        {"the size 0 means 16", png(red_blue, 48, 48), 0, 16},
        {"a small icon grows", png(halves(8, 8), 8, 8), 40, 40},
        {"a BMP icon", imgf::bmp(red_blue, 48, 48, 3), 16, 16},
        {"bytes that are no picture", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}, 16, 0},
        {"no bytes", {}, 16, 0},
    };
    for (const Case& c : cases) {
        // A size of 0 gives 16-pixel sides, as the second case checks.
        HBITMAP b = HostIconBitmap(c.bytes.data(), (uint32_t)c.bytes.size(), c.size);
        if (c.expectedSide == 0) {
            EXPECT_EQ(nullptr, b) << c.name;
            continue;
        }
        ASSERT_NE(nullptr, b) << c.name;
        EXPECT_EQ(c.expectedSide, b->width) << c.name;
        EXPECT_EQ(c.expectedSide, b->height) << c.name;
        // 0xF800 and 0x001F are pure red and pure blue in 5-6-5; the check reads the top row's
        // first and last pixels.
        EXPECT_EQ(0xF800, b->pixels[0]) << c.name << ": red on the left";
        EXPECT_EQ(0x001F, b->pixels[c.expectedSide - 1]) << c.name << ": blue on the right";
        DeleteObject(b);
    }
}

class Splash : public ::testing::Test {
protected:
    void SetUp() override {
        // The 120 x 160 screen is filled with 0x1234, so any pixel the splash does not paint keeps
        // that value.
        screen.assign((size_t)120 * 160, 0x1234);
        WindowSetScreen(screen.data(), 120, 160);
        char pattern[] = "/tmp/movane-splash-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        dir = pattern;
    }
    void TearDown() override {
        WindowSetScreen(nullptr, 0, 0);
        // Removes the logo if a test wrote it, then the emptied folder; rmdir fails if anything
        // else remains.
        unlink((dir + "/java_logo.png").c_str());
        rmdir(dir.c_str());
    }
    void paintAll() {
        MSG msg;
        while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    std::vector<uint16_t> screen;
    std::string dir;
};

TEST_F(Splash, TheLogoScaledOverTheRectangle) {
    std::vector<uint8_t> bytes = png(halves(30, 20), 30, 20);
    std::string path = dir + "/java_logo.png";
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    // 120 wide and 120 tall, from row 20 to row 140.
    RECT r = {0, 20, 120, 140};
    HWND splash = SplashShow(0, &r, path.c_str());
    ASSERT_NE(0u, splash);
    EXPECT_EQ((int32_t)(WS_POPUP | WS_VISIBLE | SS_BITMAP | SS_CENTERIMAGE), GetWindowLongW(splash, GWL_STYLE));
    HBITMAP logo = (HBITMAP)SendMessageW(splash, STM_GETIMAGE, IMAGE_BITMAP, 0);
    ASSERT_NE(nullptr, logo);
    // The 30 x 20 logo is stretched to 120 x 120, filling the rectangle without keeping its
    // proportions.
    EXPECT_EQ(120, logo->width);
    EXPECT_EQ(120, logo->height);
    paintAll();
    // Row 10 lies above row 20, where the rectangle starts.
    EXPECT_EQ(0x1234, screen[(size_t)10 * 120 + 5]) << "above the rectangle";
    // Row 30, column 5 falls in the left, red half; row 130, column 115 falls in the right, blue
    // half.
    EXPECT_EQ(0xF800, screen[(size_t)30 * 120 + 5]);
    EXPECT_EQ(0x001F, screen[(size_t)130 * 120 + 115]);
    EXPECT_EQ(1, DestroyWindow(splash));  // the picture goes with it (the leak check sees)
}

TEST_F(Splash, NowLoadingWithoutALogo) {
    const std::string missing = dir + "/java_logo.png";
    const std::string notAPicture = dir + "/notes.txt";
    FILE* f = fopen(notAPicture.c_str(), "w");
    ASSERT_NE(nullptr, f);
    fputs("text", f);
    fclose(f);
    // A missing file, a file that is no picture, and no path at all should each give the text
    // splash.
    const char* paths[] = {missing.c_str(), notAPicture.c_str(), nullptr};
    for (const char* path : paths) {
        RECT r = {0, 20, 120, 140};
        HWND splash = SplashShow(0, &r, path);
        ASSERT_NE(0u, splash) << (path ? path : "no path");
        wchar_t text[32];
        GetWindowTextW(splash, text, 32);
        EXPECT_EQ(std::wstring(L"Now loading"), text);
        // No bitmap is attached when the text is shown.
        EXPECT_EQ(0, SendMessageW(splash, STM_GETIMAGE, IMAGE_BITMAP, 0));
        RECT placed;
        GetWindowRect(splash, &placed);
        // The window keeps the rectangle's vertical extent.
        EXPECT_EQ(20, placed.top);
        EXPECT_EQ(140, placed.bottom);
        DestroyWindow(splash);
    }
    unlink(notAPicture.c_str());
    RECT empty = {0, 0, 0, 0};
    // An empty rectangle gives no window: the result is 0.
    EXPECT_EQ(0u, SplashShow(0, &empty, nullptr));
}

}  // namespace
