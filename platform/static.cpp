// STATIC: its state (the bitmap) lives in a map by window, touched by the window's thread.
#include "platform/static.h"

#include "platform/control_draw.h"
#include "platform/control_state.h"
#include "platform/textwrap.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The map holds each window's bitmap; the caller keeps ownership, so no entry is ever destroyed
// here.
ControlState<HBITMAP>& images = *new ControlState<HBITMAP>;

HBITMAP imageOf(HWND hwnd) { return images.get(hwnd, nullptr); }

int32_t widthOf(const MkFont* font, const std::wstring& s) {
    int32_t w = 0;
    for (wchar_t ch : s) w += ControlUnitWidth(font, (uint16_t)ch);
    return w;
}

void paint(HWND hwnd, HDC dc) {
    RECT r;
    GetClientRect(hwnd, &r);
    ControlCanvas c;
    if (!ControlCanvasOpen(&c, r.right, r.bottom)) return;
    const uint32_t style = (uint32_t)GetWindowLongW(hwnd, GWL_STYLE);
    ControlFill(&c, 0, 0, r.right, r.bottom, STATIC_PIXEL_BACKGROUND);
    if ((style & SS_TYPEMASK) == SS_BITMAP) {
        HBITMAP b = imageOf(hwnd);
        if (b) {
            int32_t x = 0, y = 0;
            if (style & SS_CENTERIMAGE) {
                // For example, a 100x40 client with a 60x20 bitmap places it at (20, 10).
                x = (r.right - b->width) / 2;
                y = (r.bottom - b->height) / 2;
            }
            BlendBitmap(c.surface.pixels, r.right, {0, 0, r.right, r.bottom}, b, x, y);
        }
    } else {
        const MkFont* font = FontGetDefaultRecord(0, 0, 0, 0);
        wchar_t text[1024];
        // The text is read into a buffer of 1024 units. std::max turns a negative count into an
        // empty string.
        const int32_t n = GetWindowTextW(hwnd, text, 1024);
        // only left-aligned text wraps
        const std::vector<std::wstring> lines =
            TextWrapLines(font, std::wstring(text, (size_t)std::max(n, 0)),
                          (style & SS_TYPEMASK) == SS_LEFT ? r.right : TEXTWRAP_NONE);
        const int32_t h = font ? font->height : 14;
        // Three 14-pixel lines in a 60-pixel client start at y = (60 - 42) / 2 = 9.
        int32_t y = (style & SS_CENTERIMAGE) ? (r.bottom - h * (int32_t)lines.size()) / 2 : 0;
        for (const std::wstring& line : lines) {
            const int32_t width = widthOf(font, line);
            int32_t x = 0;
            if ((style & SS_TYPEMASK) == SS_CENTER) x = (r.right - width) / 2;
            // A line wider than the control gets a negative x when centred or right-aligned.
            if ((style & SS_TYPEMASK) == SS_RIGHT) x = r.right - width;
            for (wchar_t ch : line) x += ControlDrawUnit(&c, font, (uint16_t)ch, x, y, STATIC_PIXEL_TEXT);
            y += h;
        }
    }
    ControlCanvasCopy(&c, dc);
    ControlCanvasClose(&c);
}

}  // namespace

LRESULT StaticWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            // The first paint is requested as soon as the window exists.
            InvalidateRect(hwnd, nullptr, 0);
            return 0;
        case WM_PAINT:
            return ControlPaint(hwnd, paint);
        case WM_ERASEBKGND:
            return 1;
        case WM_SETTEXT: {
            // The default handler stores the text first, so the repaint reads the new text.
            LRESULT done = DefWindowProcW(hwnd, message, wParam, lParam);
            InvalidateRect(hwnd, nullptr, 0);
            return done;
        }
        case STM_SETIMAGE: {
            if (wParam != IMAGE_BITMAP) return 0;
            // exchange stores the new bitmap and returns the previous one, or null when there was
            // none; neither bitmap is destroyed.
            HBITMAP previous = images.exchange(hwnd, (HBITMAP)lParam, nullptr);
            InvalidateRect(hwnd, nullptr, 0);
            return (LRESULT)previous;
        }
        case STM_GETIMAGE:
            return wParam == IMAGE_BITMAP ? (LRESULT)imageOf(hwnd) : 0;
        case WM_DESTROY:
            // Only the entry is erased; the bitmap itself stays with the caller.
            images.erase(hwnd);
            return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}
