// The progress bar: its range, position and step live in a map by window, touched by
// the window's thread (and the map's lock for the rest).
#include "platform/progress.h"

#include "platform/control_draw.h"
#include "platform/control_state.h"

#include <algorithm>

namespace {

struct Bar {
    int32_t low = 0, high = 100, pos = 0, step = 10;
};

ControlState<Bar>& bars = *new ControlState<Bar>;

Bar barOf(HWND hwnd) { return bars.get(hwnd); }

void store(HWND hwnd, const Bar& b) {
    bars.put(hwnd, b);
    InvalidateRect(hwnd, nullptr, 0);
}

int32_t clamp(const Bar& b, int64_t pos) {
    if (pos < b.low) return b.low;
    if (pos > b.high) return b.high;
    return (int32_t)pos;
}

LRESULT packRange(const Bar& b) { return (LRESULT)(uint32_t)(((uint32_t)(uint16_t)b.high << 16) | (uint16_t)b.low); }

// The old position after the position moved to pos (kept inside the range).
LRESULT moveTo(HWND hwnd, int64_t pos) {
    Bar b = barOf(hwnd);
    int32_t old = b.pos;
    b.pos = clamp(b, pos);
    store(hwnd, b);
    return old;
}

LRESULT setRange(HWND hwnd, int32_t low, int32_t high) {
    Bar b = barOf(hwnd);
    LRESULT old = packRange(b);
    b.low = low;
    b.high = high < low ? low : high;  // an inverted range shows as empty
    b.pos = clamp(b, b.pos);
    store(hwnd, b);
    return old;
}

void paint(HWND hwnd, HDC dc) {
    RECT r;
    GetClientRect(hwnd, &r);
    ControlCanvas c;
    if (!ControlCanvasOpen(&c, r.right, r.bottom)) return;
    const Bar b = barOf(hwnd);
    const bool smooth = (GetWindowLongW(hwnd, GWL_STYLE) & PBS_SMOOTH) != 0;
    ControlFill(&c, 0, 0, r.right, r.bottom, PROGRESS_PIXEL_BORDER);
    ControlFill(&c, 1, 1, r.right - 1, r.bottom - 1, PROGRESS_PIXEL_BACKGROUND);
    const int32_t inner = r.right - 4;  // a one-pixel gap inside the border
    const int64_t span = (int64_t)b.high - b.low;
    int32_t filled = span > 0 ? (int32_t)(((int64_t)b.pos - b.low) * inner / span) : 0;
    if (smooth) {
        ControlFill(&c, 2, 2, 2 + filled, r.bottom - 2, PROGRESS_PIXEL_BAR);
    } else {
        // Blocks two thirds as wide as the bar is high, a pixel apart; the last one shows
        // once any part of it is reached.
        const int32_t block = r.bottom - 4 > 3 ? (r.bottom - 4) * 2 / 3 : 2;
        for (int32_t x = 0; x < filled; x += block + 1)
            ControlFill(&c, 2 + x, 2, 2 + std::min(x + block, inner), r.bottom - 2, PROGRESS_PIXEL_BAR);
    }
    ControlCanvasCopy(&c, dc);
    ControlCanvasClose(&c);
}

}  // namespace

LRESULT ProgressWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            store(hwnd, Bar());
            return 0;
        case WM_PAINT:
            return ControlPaint(hwnd, paint);
        case WM_ERASEBKGND:
            return 1;
        case PBM_SETRANGE:
            return setRange(hwnd, (uint16_t)(lParam & 0xFFFF), (uint16_t)((uint32_t)lParam >> 16));
        case PBM_SETRANGE32:
            return setRange(hwnd, (int32_t)wParam, (int32_t)lParam);
        case PBM_GETRANGE: {
            Bar b = barOf(hwnd);
            if (lParam != 0) *(PBRANGE*)lParam = {b.low, b.high};
            return wParam ? b.low : b.high;
        }
        case PBM_SETPOS:
            return moveTo(hwnd, (int32_t)wParam);
        case PBM_DELTAPOS:
            return moveTo(hwnd, (int64_t)barOf(hwnd).pos + (int32_t)wParam);
        case PBM_GETPOS:
            return barOf(hwnd).pos;
        case PBM_SETSTEP: {
            Bar b = barOf(hwnd);
            int32_t old = b.step;
            b.step = (int32_t)wParam;
            store(hwnd, b);
            return old;
        }
        case PBM_STEPIT: {
            Bar b = barOf(hwnd);
            int64_t next = (int64_t)b.pos + b.step;
            const int64_t span = (int64_t)b.high - b.low;
            if (span > 0 && next > b.high) next = b.low + (next - b.low) % span;
            if (span > 0 && next < b.low) next = b.high - (b.low - next) % span;
            return moveTo(hwnd, next);
        }
        case WM_DESTROY:
            bars.erase(hwnd);
            return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}
