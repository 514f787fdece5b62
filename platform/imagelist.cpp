// Bitmaps and image lists. An image list is touched by the window thread that draws
// it and by the code that fills it, the same thread in the window system's use.
#include "platform/imagelist.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <vector>

// The list's fixed image size and its images. Each image is a scaled copy owned by the list and
// freed by ImageList_Remove or ImageList_Destroy.
struct ImageListRecord {
    int32_t cx;
    int32_t cy;
    std::vector<HBITMAP> images;
};

namespace {

// A side must be 1 to BITMAP_MAX_SIDE, so w * h * 2 bytes cannot overflow.
bool sizeFits(int32_t w, int32_t h) { return w > 0 && h > 0 && w <= BITMAP_MAX_SIDE && h <= BITMAP_MAX_SIDE; }

HBITMAP allocate(int32_t w, int32_t h, bool withAlpha) {
    if (!sizeFits(w, h)) return nullptr;
    // calloc leaves both buffer pointers null, so the DeleteObject below frees only what was
    // allocated.
    HBITMAP b = (HBITMAP)calloc(1, sizeof(Bitmap16));
    if (b == nullptr) return nullptr;
    b->width = w;
    b->height = h;
    b->pixels = (uint16_t*)malloc((size_t)w * h * sizeof(uint16_t));
    b->alpha = withAlpha ? (uint8_t*)malloc((size_t)w * h) : nullptr;
    if (b->pixels == nullptr || (withAlpha && b->alpha == nullptr)) {
        DeleteObject(b);
        return nullptr;
    }
    return b;
}

// Keeps the top 5, 6 and 5 bits: (255, 128, 0) packs to 31, 32, 0, which is 0xFC00.
uint16_t pack(uint32_t r, uint32_t g, uint32_t b) { return (uint16_t)((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)); }
// Scales each field back to 0..255, so 31 gives 255 and a green of 32 gives 129.
void unpack(uint16_t p, uint32_t* r, uint32_t* g, uint32_t* b) {
    *r = (p >> 11) * 255 / 31;
    *g = ((p >> 5) & 63) * 255 / 63;
    *b = (p & 31) * 255 / 31;
}

uint16_t blend(uint16_t under, uint16_t over, uint32_t a) {
    // The two ends are returned as they are. Other values are mixed per channel, rounded to
    // nearest by the +127 before dividing by 255.
    if (a >= 255) return over;
    if (a == 0) return under;
    uint32_t r0, g0, b0, r1, g1, b1;
    unpack(under, &r0, &g0, &b0);
    unpack(over, &r1, &g1, &b1);
    return pack((r1 * a + r0 * (255 - a) + 127) / 255, (g1 * a + g0 * (255 - a) + 127) / 255,
                (b1 * a + b0 * (255 - a) + 127) / 255);
}

}  // namespace

HBITMAP CreateBitmap16(int32_t width, int32_t height, const uint16_t* pixels, const uint8_t* alpha) {
    // Pixels are required and alpha is optional; each buffer given must hold width * height
    // entries.
    if (pixels == nullptr) return nullptr;
    HBITMAP b = allocate(width, height, alpha != nullptr);
    if (b == nullptr) return nullptr;
    memcpy(b->pixels, pixels, (size_t)width * height * sizeof(uint16_t));
    if (alpha) memcpy(b->alpha, alpha, (size_t)width * height);
    return b;
}

HBITMAP CreateBitmapFromRgba(const uint8_t* rgba, int32_t width, int32_t height, int32_t outWidth, int32_t outHeight) {
    if (rgba == nullptr || !sizeFits(width, height)) return nullptr;
    // The output size is checked by allocate; the source size was checked just above.
    HBITMAP b = allocate(outWidth, outHeight, true);
    if (b == nullptr) return nullptr;
    bool opaque = true;
    for (int32_t oy = 0; oy < outHeight; oy++) {
        // the source rows and columns whose top-left corners fall in the output pixel;
        // at least one, so that enlarging repeats pixels
        int32_t y0 = (int32_t)((int64_t)oy * height / outHeight);
        // The max keeps one row when enlarging. Height 2 to 4 maps output rows 0 and 1 to source
        // row 0, and rows 2 and 3 to source row 1.
        int32_t y1 = std::max(y0 + 1, (int32_t)((int64_t)(oy + 1) * height / outHeight));
        for (int32_t ox = 0; ox < outWidth; ox++) {
            int32_t x0 = (int32_t)((int64_t)ox * width / outWidth);
            int32_t x1 = std::max(x0 + 1, (int32_t)((int64_t)(ox + 1) * width / outWidth));
            uint64_t r = 0, g = 0, bl = 0, a = 0, n = 0;
            for (int32_t y = y0; y < y1; y++) {
                const uint8_t* p = rgba + ((size_t)y * width + x0) * 4;
                for (int32_t x = x0; x < x1; x++, p += 4) {
                    // Colour is weighted by alpha, so transparent pixels add nothing to the colour
                    // of an edge.
                    r += (uint64_t)p[0] * p[3];
                    g += (uint64_t)p[1] * p[3];
                    bl += (uint64_t)p[2] * p[3];
                    a += p[3];
                    n++;
                }
            }
            size_t at = (size_t)oy * outWidth + ox;
            // The average alpha is rounded over the n source pixels.
            uint32_t alpha = (uint32_t)((a + n / 2) / n);
            b->alpha[at] = (uint8_t)alpha;
            if (alpha != 255) opaque = false;
            // The colour is divided by the alpha total. An output pixel with no coverage at all is
            // stored as black at alpha 0.
            b->pixels[at] = a == 0 ? 0 : pack((uint32_t)(r / a), (uint32_t)(g / a), (uint32_t)(bl / a));
        }
    }
    // When every output pixel came out fully opaque, the alpha is dropped so drawing copies the
    // pixels instead of blending them.
    if (opaque) {
        free(b->alpha);
        b->alpha = nullptr;
    }
    return b;
}

HBITMAP ScaleBitmap(const Bitmap16* bitmap, int32_t outWidth, int32_t outHeight) {
    if (bitmap == nullptr || bitmap->pixels == nullptr) return nullptr;
    // The same size gives an exact copy of the pixels and alpha, with no averaging.
    if (bitmap->width == outWidth && bitmap->height == outHeight)
        return CreateBitmap16(outWidth, outHeight, bitmap->pixels, bitmap->alpha);
    size_t count = (size_t)bitmap->width * bitmap->height;
    std::vector<uint8_t> rgba(count * 4);
    for (size_t i = 0; i < count; i++) {
        uint32_t r, g, b;
        unpack(bitmap->pixels[i], &r, &g, &b);
        rgba[i * 4] = (uint8_t)r;
        rgba[i * 4 + 1] = (uint8_t)g;
        rgba[i * 4 + 2] = (uint8_t)b;
        // A bitmap without alpha is read as fully opaque.
        rgba[i * 4 + 3] = bitmap->alpha ? bitmap->alpha[i] : 255;
    }
    return CreateBitmapFromRgba(rgba.data(), bitmap->width, bitmap->height, outWidth, outHeight);
}

BOOL DeleteObject(HBITMAP bitmap) {
    // Returns 0 for null and 1 after freeing both buffers and the bitmap.
    if (bitmap == nullptr) return 0;
    free(bitmap->pixels);
    free(bitmap->alpha);
    free(bitmap);
    return 1;
}

void BlendBitmap(uint16_t* pixels, int32_t pitch, const RECT& clip, const Bitmap16* bitmap, int32_t x, int32_t y) {
    if (pixels == nullptr || bitmap == nullptr || bitmap->pixels == nullptr) return;
    // The drawn area is where the clip and the bitmap overlap. When they do not overlap, left >=
    // right or top >= bottom and nothing is drawn; the clip must lie inside the buffer.
    int32_t left = std::max(clip.left, x), right = std::min(clip.right, x + bitmap->width);
    int32_t top = std::max(clip.top, y), bottom = std::min(clip.bottom, y + bitmap->height);
    for (int32_t sy = top; sy < bottom; sy++) {
        for (int32_t sx = left; sx < right; sx++) {
            size_t at = (size_t)(sy - y) * bitmap->width + (sx - x);
            uint16_t& out = pixels[(size_t)sy * pitch + sx];
            out = bitmap->alpha ? blend(out, bitmap->pixels[at], bitmap->alpha[at]) : bitmap->pixels[at];
        }
    }
}

void DrawBitmap(HDC dc, const Bitmap16* bitmap, int32_t x, int32_t y) {
    if (dc == nullptr) return;
    // The context's origin turns window coordinates into buffer coordinates.
    BlendBitmap(dc->pixels, dc->pitch, dc->clip, bitmap, dc->origin.x + x, dc->origin.y + y);
}

HIMAGELIST ImageList_Create(int32_t cx, int32_t cy, UINT flags, int32_t initial, int32_t grow) {
    (void)flags;
    (void)grow;
    if (!sizeFits(cx, cy)) return nullptr;
    HIMAGELIST list = new ImageListRecord();
    list->cx = cx;
    list->cy = cy;
    // initial only reserves room and is limited to 0..1024; the list still grows past that.
    list->images.reserve((size_t)std::max(0, std::min(initial, 1024)));
    return list;
}

BOOL ImageList_Destroy(HIMAGELIST list) {
    if (list == nullptr) return 0;
    for (HBITMAP b : list->images) DeleteObject(b);
    delete list;
    return 1;
}

int32_t ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask) {
    (void)mask;
    if (list == nullptr || image == nullptr) return -1;
    // The list stores its own copy at cx by cy, so the caller still owns image and must delete it.
    HBITMAP copy = ScaleBitmap(image, list->cx, list->cy);
    if (copy == nullptr) return -1;
    list->images.push_back(copy);
    return (int32_t)list->images.size() - 1;
}

BOOL ImageList_Remove(HIMAGELIST list, int32_t index) {
    if (list == nullptr) return 0;
    if (index == -1) {
        for (HBITMAP b : list->images) DeleteObject(b);
        list->images.clear();
        return 1;
    }
    if (index < 0 || index >= (int32_t)list->images.size()) return 0;
    DeleteObject(list->images[index]);
    // Erasing moves every later image down one index.
    list->images.erase(list->images.begin() + index);
    return 1;
}

int32_t ImageList_GetImageCount(HIMAGELIST list) { return list ? (int32_t)list->images.size() : 0; }

BOOL ImageList_GetIconSize(HIMAGELIST list, int32_t* cx, int32_t* cy) {
    if (list == nullptr) return 0;
    if (cx) *cx = list->cx;
    if (cy) *cy = list->cy;
    return 1;
}

const Bitmap16* ImageList_GetBitmap(HIMAGELIST list, int32_t index) {
    if (list == nullptr || index < 0 || index >= (int32_t)list->images.size()) return nullptr;
    return list->images[index];
}

BOOL ImageList_Draw(HIMAGELIST list, int32_t index, HDC dc, int32_t x, int32_t y, UINT style) {
    (void)style;
    // The index is checked through ImageList_GetBitmap; style is not used.
    const Bitmap16* b = ImageList_GetBitmap(list, index);
    if (b == nullptr || dc == nullptr) return 0;
    DrawBitmap(dc, b, x, y);
    return 1;
}
