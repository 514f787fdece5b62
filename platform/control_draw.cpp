/*
 * Controls get their drawing kit here. A canvas is opened at the control's size in low memory,
 * filled and drawn into through its clip, copied to a device context, and then closed. Opening
 * also takes a hold on the font layer and closing releases it, so each successful open needs
 * exactly one close. ControlPaint wraps a control's paint function between BeginPaint and
 * EndPaint. The box helpers draw a bold title band and word-wrapped body text, and they restore
 * any clip they narrow.
 */
#include "platform/control_draw.h"

#include "platform/lowmem.h"
#include "platform/textwrap.h"

#include <algorithm>

bool ControlCanvasOpen(ControlCanvas* c, int32_t width, int32_t height) {
    // Each side must be between 1 and 4096, so the largest buffer is 4096 × 4096 × 2 bytes.
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return false;
    uint16_t* pixels = (uint16_t*)lowCalloc((size_t)width * height, sizeof(uint16_t));
    if (pixels == nullptr) return false;
    c->surface.pixels = pixels;
    c->surface.width = width;
    c->surface.height = height;
    c->surface.alphaMode = 0;
    c->surface.writable = 1;
    // The clip is stored as x, y, width and height; each value fits int16_t because sides are at
    // most 4096.
    c->clip = {0, 0, (int16_t)width, (int16_t)height};
    // a box can be painted while a run's end releases the fonts on the VM thread
    FontLayerHold();
    // The hold is taken only after the allocation succeeds, so a false return holds nothing and
    // needs no close.
    return true;
}

void ControlCanvasClose(ControlCanvas* c) {
    lowFree(c->surface.pixels);
    c->surface.pixels = nullptr;
    FontLayerUnhold();
}

void ControlCanvasClip(ControlCanvas* c, const RECT& r) {
    // r is intersected with the surface: on a surface 100 wide, r {-5, 0, 120, 20} becomes the
    // clip {0, 0, 100, 20}, and an r lying wholly outside gives zero width or height.
    int32_t left = std::max(0, r.left), top = std::max(0, r.top);
    int32_t right = std::min(c->surface.width, r.right), bottom = std::min(c->surface.height, r.bottom);
    c->clip = {(int16_t)left, (int16_t)top, (int16_t)std::max(0, right - left), (int16_t)std::max(0, bottom - top)};
}

void ControlFill(ControlCanvas* c, int32_t left, int32_t top, int32_t right, int32_t bottom, uint16_t pixel) {
    // The rectangle is clamped to the clip with right and bottom exclusive, so an empty or
    // inverted rectangle writes no pixel.
    left = std::max(left, (int32_t)c->clip.x);
    top = std::max(top, (int32_t)c->clip.y);
    right = std::min(right, (int32_t)(c->clip.x + c->clip.width));
    bottom = std::min(bottom, (int32_t)(c->clip.y + c->clip.height));
    uint16_t* pixels = c->surface.pixels;
    for (int32_t y = top; y < bottom; y++)
        for (int32_t x = left; x < right; x++) pixels[y * c->surface.width + x] = pixel;
}

int32_t ControlUnitWidth(const MkFont* font, uint16_t unit) {
    if (unit == 0 || font == nullptr) return 0;
    return FontMeasureRun(font, &unit, 1);
}

int32_t ControlDrawUnit(ControlCanvas* c, const MkFont* font, uint16_t unit, int32_t x, int32_t y, uint16_t pixel) {
    // The unit is drawn through the canvas clip, and the width measured separately is returned so
    // callers can step x.
    if (unit == 0 || font == nullptr) return 0;
    FontDrawRun(&c->surface, &c->clip, font, &unit, 1, x, y, pixel);
    return ControlUnitWidth(font, unit);
}

void ControlCanvasCopy(const ControlCanvas* c, HDC dc) {
    // Without a target or target pixels, nothing is copied.
    if (dc == nullptr || dc->pixels == nullptr) return;
    const uint16_t* pixels = c->surface.pixels;
    const int32_t w = c->surface.width;
    // The canvas is placed at the dc origin and cut to the dc clip; screen point (sx, sy) takes
    // canvas pixel (sx - origin.x, sy - origin.y).
    int32_t x0 = std::max(dc->clip.left, dc->origin.x), x1 = std::min(dc->clip.right, dc->origin.x + w);
    int32_t y0 = std::max(dc->clip.top, dc->origin.y), y1 = std::min(dc->clip.bottom, dc->origin.y + c->surface.height);
    for (int32_t sy = y0; sy < y1; sy++)
        for (int32_t sx = x0; sx < x1; sx++)
            dc->pixels[sy * dc->pitch + sx] = pixels[(sy - dc->origin.y) * w + (sx - dc->origin.x)];
}

LRESULT ControlPaint(HWND hwnd, void (*paint)(HWND hwnd, HDC dc)) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    paint(hwnd, dc);
    EndPaint(hwnd, &ps);
    return 0;
}

namespace {
const MkFont* boxBodyFont() { return FontGetDefaultRecord(0, 0, 0, 0); }
const MkFont* boxTitleFont() {
    const MkFont* bold = FontLookup(0, 1, 0);
    return bold != nullptr ? bold : boxBodyFont();
}
}  // namespace

int32_t ControlBoxTitleHeight(void) {
    const MkFont* font = boxTitleFont();
    // The 8 extra pixels give 4 above and 4 below the text: a font height of 14 gives a band 22
    // tall.
    return (font ? font->height : 14) + 8;
}

void ControlDrawBoxTitle(ControlCanvas* c, const std::wstring& caption, int32_t width) {
    int32_t title = ControlBoxTitleHeight();
    ControlFill(c, 0, 0, width, title, CONTROL_PIXEL_BOX_TITLE);
    const MkFont* font = boxTitleFont();
    int32_t x = 6, y = (title - (font ? font->height : 14)) / 2;
    MkClip whole = c->clip;
    // The clip is narrowed to stop 4 pixels short of the right edge so a long caption is cut
    // there; the saved clip is restored afterwards.
    ControlCanvasClip(c, {0, 0, width - 4, title});
    for (wchar_t u : caption) x += ControlDrawUnit(c, font, (uint16_t)u, x, y, CONTROL_PIXEL_BOX_TITLE_TEXT);
    c->clip = whole;
}

void ControlDrawBoxText(ControlCanvas* c, const std::wstring& text, int32_t left, int32_t top, int32_t width,
                        int32_t height) {
    const MkFont* font = boxBodyFont();
    int32_t y = top, h = font ? font->height : 14;
    for (const std::wstring& line : TextWrapLines(font, text, width)) {
        // Drawing stops at the first line that would not fit whole. With top 30, height 40 and h
        // 14, lines go at 30 and 44, and the line at 58 stops the loop because 72 > 70.
        if (y + h > top + height) break;
        int32_t x = left;
        for (wchar_t u : line) x += ControlDrawUnit(c, font, (uint16_t)u, x, y, CONTROL_PIXEL_BOX_TEXT);
        y += h;
    }
}
