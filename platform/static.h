// The window system's STATIC control: text (left, centred or right, centred vertically
// when SS_CENTERIMAGE is set; a line feed starts a new line, and left-aligned text
// wraps at blanks to the control's width) or a bitmap (SS_BITMAP: at the top-left, or
// centred with SS_CENTERIMAGE). The class exists in every process without registration.
#pragma once

#include <stdint.h>

#include "platform/imagelist.h"
#include "platform/window.h"

enum : uint32_t {
    SS_LEFT = 0x0000,
    SS_CENTER = 0x0001,
    SS_RIGHT = 0x0002,
    SS_BITMAP = 0x000E,
    SS_TYPEMASK = 0x001F,
    SS_CENTERIMAGE = 0x0200,
};

enum : UINT {
    STM_SETIMAGE = 0x0172,  // wParam IMAGE_BITMAP, lParam HBITMAP (the caller keeps it); the previous one
    STM_GETIMAGE = 0x0173,
};
enum : UINT { IMAGE_BITMAP = 0 };

enum : uint16_t { STATIC_PIXEL_BACKGROUND = 0xFFFF, STATIC_PIXEL_TEXT = 0x0000 };

LRESULT StaticWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
