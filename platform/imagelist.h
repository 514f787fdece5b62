// Bitmaps in the screen's 16-bit layout (RGB 5-6-5) with an optional alpha byte a pixel,
// and image lists: numbered images of one size that controls draw (list views, the
// menu bar). An image added at another size is scaled to the list's size.
#pragma once

#include <stdint.h>

#include "platform/window.h"

struct Bitmap16 {
    int32_t width;
    int32_t height;
    uint16_t* pixels;  // row-major, width pixels a row
    uint8_t* alpha;    // one byte a pixel (255 opaque); null: every pixel opaque
};
typedef Bitmap16* HBITMAP;

struct ImageListRecord;
typedef ImageListRecord* HIMAGELIST;

enum : UINT { ILC_MASK = 0x0001, ILC_COLOR16 = 0x0010 };
enum : UINT { ILD_NORMAL = 0 };

// Bitmaps of at most BITMAP_MAX_SIDE pixels a side; null for a bad size or no memory.
enum { BITMAP_MAX_SIDE = 4096 };
// A copy of the pixels (alpha may be null).
HBITMAP CreateBitmap16(int32_t width, int32_t height, const uint16_t* pixels, const uint8_t* alpha);
// RGBA bytes (top row first) averaged over the area each output pixel covers, so that
// a large picture shrinks without losing thin lines and a small one grows in blocks.
HBITMAP CreateBitmapFromRgba(const uint8_t* rgba, int32_t width, int32_t height, int32_t outWidth, int32_t outHeight);
// The bitmap scaled the same way.
HBITMAP ScaleBitmap(const Bitmap16* bitmap, int32_t outWidth, int32_t outHeight);
BOOL DeleteObject(HBITMAP bitmap);
// Draws the bitmap with its top-left at (x, y) of the device context (window
// coordinates), blending by its alpha over what is there.
void DrawBitmap(HDC dc, const Bitmap16* bitmap, int32_t x, int32_t y);
// The same into a plain pixel buffer (pitch pixels a row) cut to clip.
void BlendBitmap(uint16_t* pixels, int32_t pitch, const RECT& clip, const Bitmap16* bitmap, int32_t x, int32_t y);

HIMAGELIST ImageList_Create(int32_t cx, int32_t cy, UINT flags, int32_t initial, int32_t grow);
BOOL ImageList_Destroy(HIMAGELIST list);
// The image's index, or -1 (no list or no image). The mask is not used: the bitmap's
// own alpha says what shows.
int32_t ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
// -1 removes every image; the later images move down by one.
BOOL ImageList_Remove(HIMAGELIST list, int32_t index);
int32_t ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_GetIconSize(HIMAGELIST list, int32_t* cx, int32_t* cy);
// The image at index, owned by the list (null for a bad index).
const Bitmap16* ImageList_GetBitmap(HIMAGELIST list, int32_t index);
BOOL ImageList_Draw(HIMAGELIST list, int32_t index, HDC dc, int32_t x, int32_t y, UINT style);
