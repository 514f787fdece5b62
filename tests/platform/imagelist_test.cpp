// Bitmaps and image lists: scaling by area (shrinking keeps an average, growing repeats
// pixels), transparency, drawing over what is there, and the list's numbering.
#include "platform/imagelist.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Splits each 0xRRGGBBAA into four bytes in R, G, B, A order, the byte layout CreateBitmapFromRgba
// is given here.
std::vector<uint8_t> rgba(const std::vector<uint32_t>& pixels) {  // 0xRRGGBBAA each
    std::vector<uint8_t> out;
    for (uint32_t p : pixels) {
        out.push_back((uint8_t)(p >> 24));
        out.push_back((uint8_t)(p >> 16));
        out.push_back((uint8_t)(p >> 8));
        out.push_back((uint8_t)p);
    }
    return out;
}

TEST(Bitmaps, ScaledByTable) {
    struct Case {
        const char* name;
        int32_t w, h;
        std::vector<uint32_t> in;
        int32_t outW, outH;
        std::vector<uint16_t> pixels;
        std::vector<uint8_t> alpha;  // empty: opaque (no alpha kept)
    };
    // In the transparent case the red pixel has alpha 0, so only the blue one counts for colour,
    // while the alpha kept is the mean of 0 and 255, rounded to 128; an all-transparent pixel
    // keeps colour 0 and alpha 0.
    const Case cases[] = {
        {"same size", 2, 1, {0xFF0000FF, 0x0000FFFF}, 2, 1, {0xF800, 0x001F}, {}},
        {"2x2 to 1x1 averages", 2, 2, {0xFFFFFFFF, 0x000000FF, 0x000000FF, 0xFFFFFFFF}, 1, 1, {0x7BEF}, {}},
        {"1x1 to 3x2 repeats", 1, 1, {0x00FF00FF}, 3, 2, {0x07E0, 0x07E0, 0x07E0, 0x07E0, 0x07E0, 0x07E0}, {}},
        {"transparent pixels do not darken the average", 2, 1, {0xFF000000, 0x0000FFFF}, 1, 1, {0x001F}, {128}},
        {"all transparent", 1, 1, {0x12345600}, 1, 1, {0x0000}, {0}},
        {"4x1 to 3x1", 4, 1, {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFFFFFF}, 3, 1, {0xF800, 0x07E0, 0x7BFF}, {}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = rgba(c.in);
        // The source size comes first, then the wanted size; the source holds w * h * 4 bytes.
        HBITMAP b = CreateBitmapFromRgba(bytes.data(), c.w, c.h, c.outW, c.outH);
        ASSERT_NE(nullptr, b) << c.name;
        EXPECT_EQ(c.outW, b->width) << c.name;
        EXPECT_EQ(c.outH, b->height) << c.name;
        // Reads outW * outH values from pixels, so the rows are expected to be packed with no gap
        // between them.
        EXPECT_EQ(c.pixels, std::vector<uint16_t>(b->pixels, b->pixels + c.outW * c.outH)) << c.name;
        if (c.alpha.empty()) {
            EXPECT_EQ(nullptr, b->alpha) << c.name << ": an opaque picture keeps no alpha";
        } else {
            ASSERT_NE(nullptr, b->alpha) << c.name;
            EXPECT_EQ(c.alpha, std::vector<uint8_t>(b->alpha, b->alpha + c.outW * c.outH)) << c.name;
        }
        DeleteObject(b);
    }
}

TEST(Bitmaps, BadSizesAreRefused) {
    std::vector<uint8_t> bytes = rgba({0xFFFFFFFF});
    // A null source, a zero or negative side, or a side over BITMAP_MAX_SIDE each give null
    // instead of a bitmap; an image list with a zero image width is refused as well.
    EXPECT_EQ(nullptr, CreateBitmapFromRgba(nullptr, 1, 1, 1, 1));
    EXPECT_EQ(nullptr, CreateBitmapFromRgba(bytes.data(), 0, 1, 1, 1));
    EXPECT_EQ(nullptr, CreateBitmapFromRgba(bytes.data(), 1, 1, 0, 5));
    EXPECT_EQ(nullptr, CreateBitmapFromRgba(bytes.data(), 1, 1, BITMAP_MAX_SIDE + 1, 1));
    EXPECT_EQ(nullptr, CreateBitmap16(-1, 1, (const uint16_t*)bytes.data(), nullptr));
    EXPECT_EQ(nullptr, ImageList_Create(0, 16, ILC_COLOR16, 4, 4));
    // Deleting null reports failure with 0.
    EXPECT_EQ(0, DeleteObject((HBITMAP) nullptr));
}

TEST(Bitmaps, DrawnOverWhatIsThereByAlpha) {
    const uint16_t red = 0xF800;
    const uint8_t alpha[3] = {255, 0, 128};
    const uint16_t px[3] = {red, red, red};
    // Alpha 255, 0 and 128 for the three red pixels: opaque, transparent and half.
    HBITMAP b = CreateBitmap16(3, 1, px, alpha);
    ASSERT_NE(nullptr, b);
    uint16_t screen[5] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    // Draws the 3-pixel bitmap at column 1 of the 5-pixel white row, so it covers columns 1 to 3,
    // inside the clip rectangle {0, 0, 4, 1}.
    BlendBitmap(screen, 5, {0, 0, 4, 1}, b, 1, 0);
    EXPECT_EQ(0xFFFF, screen[0]) << "left of the bitmap";
    EXPECT_EQ(red, screen[1]) << "opaque";
    EXPECT_EQ(0xFFFF, screen[2]) << "transparent";
    EXPECT_EQ(0xFBEF, screen[3]) << "half over white is pink";
    EXPECT_EQ(0xFFFF, screen[4]) << "cut by the clip";
    DeleteObject(b);
}

TEST(ImageLists, NumberedImagesOfOneSize) {
    // 16 by 16 images, with 2 and 16 as the starting and growth counts, so the third add goes past
    // the starting count.
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR16 | ILC_MASK, 2, 16);
    ASSERT_NE(nullptr, list);
    int32_t cx = 0, cy = 0;
    EXPECT_EQ(1, ImageList_GetIconSize(list, &cx, &cy));
    EXPECT_EQ(16, cx);
    EXPECT_EQ(16, cy);
    std::vector<uint16_t> big(48 * 48, 0x001F), small(4 * 4, 0xF800);
    HBITMAP a = CreateBitmap16(48, 48, big.data(), nullptr);
    HBITMAP b = CreateBitmap16(4, 4, small.data(), nullptr);
    EXPECT_EQ(0, ImageList_Add(list, a, nullptr));
    EXPECT_EQ(1, ImageList_Add(list, b, nullptr));
    // The same bitmap added again gets a new index; a null bitmap gets -1 and takes no index.
    EXPECT_EQ(2, ImageList_Add(list, a, nullptr));
    EXPECT_EQ(-1, ImageList_Add(list, nullptr, nullptr));
    DeleteObject(a);
    DeleteObject(b);  // the list keeps copies
    EXPECT_EQ(3, ImageList_GetImageCount(list));
    const Bitmap16* second = ImageList_GetBitmap(list, 1);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(16, second->width) << "scaled to the list's size";
    // 15 * 16 + 15 is the last pixel of the 16 by 16 copy, so the 4 by 4 red image was stretched
    // over all of it.
    EXPECT_EQ(0xF800, second->pixels[15 * 16 + 15]);
    EXPECT_EQ(1, ImageList_Remove(list, 0));
    EXPECT_EQ(0xF800, ImageList_GetBitmap(list, 0)->pixels[0]) << "the later images move down";
    // An index past the end removes nothing and gives 0; -1 removes every image.
    EXPECT_EQ(0, ImageList_Remove(list, 5));
    EXPECT_EQ(1, ImageList_Remove(list, -1));
    EXPECT_EQ(0, ImageList_GetImageCount(list));
    EXPECT_EQ(nullptr, ImageList_GetBitmap(list, 0));
    EXPECT_EQ(1, ImageList_Destroy(list));
}

}  // namespace
