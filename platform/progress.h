// The window system's progress bar "msctls_progress32": a bordered bar filled from the
// left in proportion to its position within its range (a smooth fill with PBS_SMOOTH,
// otherwise whole blocks). The class exists in every process without registration.
#pragma once

#include <stdint.h>

#include "platform/window.h"

enum : uint32_t { PBS_SMOOTH = 0x01 };

enum : UINT {
    PBM_SETRANGE = WM_USER + 1,    // lParam MAKELPARAM(min, max), 16-bit each; the old range the same way
    PBM_SETPOS = WM_USER + 2,      // wParam the position (kept inside the range); the old position
    PBM_DELTAPOS = WM_USER + 3,    // wParam added to the position; the old position
    PBM_SETSTEP = WM_USER + 4,     // wParam the step (10 at first); the old step
    PBM_STEPIT = WM_USER + 5,      // adds the step; past the end it starts again from the start; the old position
    PBM_SETRANGE32 = WM_USER + 6,  // wParam min, lParam max (32-bit each); the old range as PBM_SETRANGE gives it
    PBM_GETRANGE = WM_USER + 7,    // wParam 1: the low end, 0: the high end; lParam null or PBRANGE*
    PBM_GETPOS = WM_USER + 8,
};

struct PBRANGE {
    int32_t iLow, iHigh;
};

// The picture's colours (16-bit pixels of the screen image).
enum : uint16_t {
    PROGRESS_PIXEL_BACKGROUND = 0xFFFF,
    PROGRESS_PIXEL_BORDER = 0x8410,
    PROGRESS_PIXEL_BAR = 0x001F,
};

LRESULT ProgressWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
