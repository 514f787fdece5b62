// The window system's BUTTON control: a push button, or a check box with its label
// (BS_CHECKBOX, or BS_AUTOCHECKBOX that turns itself on and off when pressed). A press
// (a tap, or Space or Return while it has the focus) tells the parent with WM_COMMAND
// (id, BN_CLICKED). The class exists in every process without registration.
#pragma once

#include <stdint.h>

#include "platform/window.h"

enum : uint32_t {
    BS_PUSHBUTTON = 0x0000,
    BS_DEFPUSHBUTTON = 0x0001,
    BS_CHECKBOX = 0x0002,
    BS_AUTOCHECKBOX = 0x0003,
    BS_TYPEMASK = 0x000F,
};

enum : UINT {
    BM_GETCHECK = 0x00F0,
    BM_SETCHECK = 0x00F1,  // wParam BST_*
    BM_CLICK = 0x00F5,     // as if pressed
};
enum : uint32_t { BST_UNCHECKED = 0, BST_CHECKED = 1 };
enum : uint32_t { BN_CLICKED = 0 };

// The picture's colours (16-bit pixels of the screen image).
enum : uint16_t {
    BUTTON_PIXEL_BACKGROUND = 0xFFFF,
    BUTTON_PIXEL_TEXT = 0x0000,
    BUTTON_PIXEL_FRAME = 0x8410,
    BUTTON_PIXEL_FOCUS = 0x0010,  // the label's background while the button has the focus
    BUTTON_PIXEL_GRAYED = 0x8410,
};

LRESULT ButtonWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
