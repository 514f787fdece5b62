// STATIC: its state (the bitmap) lives in a map by window, touched by the window's thread.
#include "platform/static.h"

#include "platform/control_draw.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

std::mutex& staticLock = *new std::mutex;
std::map<HWND, HBITMAP>& images = *new std::map<HWND, HBITMAP>;

HBITMAP imageOf(HWND hwnd) {
    std::lock_guard<std::mutex> g(staticLock);
    auto it = images.find(hwnd);
    return it == images.end() ? nullptr : it->second;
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
                x = (r.right - b->width) / 2;
                y = (r.bottom - b->height) / 2;
            }
            BlendBitmap(c.surface.pixels, r.right, {0, 0, r.right, r.bottom}, b, x, y);
        }
    } else {
        const MkFont* font = FontGetDefaultRecord(0, 0, 0, 0);
        wchar_t text[256];
        int32_t n = GetWindowTextW(hwnd, text, 256);
        int32_t width = 0;
        for (int32_t i = 0; i < n; i++) width += ControlUnitWidth(font, (uint16_t)text[i]);
        int32_t x = 0;
        if ((style & SS_TYPEMASK) == SS_CENTER) x = (r.right - width) / 2;
        if ((style & SS_TYPEMASK) == SS_RIGHT) x = r.right - width;
        int32_t h = font ? font->height : 14;
        int32_t y = (style & SS_CENTERIMAGE) ? (r.bottom - h) / 2 : 0;
        for (int32_t i = 0; i < n; i++) x += ControlDrawUnit(&c, font, (uint16_t)text[i], x, y, STATIC_PIXEL_TEXT);
    }
    ControlCanvasCopy(&c, dc);
    ControlCanvasClose(&c);
}

}  // namespace

LRESULT StaticWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            InvalidateRect(hwnd, nullptr, 0);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            paint(hwnd, dc);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;
        case WM_SETTEXT: {
            LRESULT done = DefWindowProcW(hwnd, message, wParam, lParam);
            InvalidateRect(hwnd, nullptr, 0);
            return done;
        }
        case STM_SETIMAGE: {
            if (wParam != IMAGE_BITMAP) return 0;
            HBITMAP previous;
            {
                std::lock_guard<std::mutex> g(staticLock);
                previous = images.count(hwnd) ? images[hwnd] : nullptr;
                images[hwnd] = (HBITMAP)lParam;
            }
            InvalidateRect(hwnd, nullptr, 0);
            return (LRESULT)previous;
        }
        case STM_GETIMAGE:
            return wParam == IMAGE_BITMAP ? (LRESULT)imageOf(hwnd) : 0;
        case WM_DESTROY: {
            std::lock_guard<std::mutex> g(staticLock);
            images.erase(hwnd);
            return 0;
        }
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}
