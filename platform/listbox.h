// The window system's LISTBOX control: rows of text, each with a value of the caller's,
// one of them selected. Up and Down (or Left and Right while an up-down control is its
// buddy: a spinner showing one row) move the selection; a tap selects the row under it.
// With LBS_NOTIFY a change the user makes tells the parent WM_COMMAND (id, LBN_SELCHANGE).
// The class exists in every process without registration.
#pragma once

#include <stdint.h>

#include "platform/window.h"

enum : uint32_t { LBS_NOTIFY = 0x0001 };

enum : UINT {
    LB_ADDSTRING = 0x0180,     // lParam text; the new row's index
    LB_INSERTSTRING = 0x0181,  // wParam index (-1: at the end), lParam text; the index or LB_ERR
    LB_DELETESTRING = 0x0182,  // wParam index; the rows left or LB_ERR
    LB_RESETCONTENT = 0x0184,
    LB_SETCURSEL = 0x0186,  // wParam index (-1: none); LB_ERR for -1 or a bad index, else the index
    LB_GETCURSEL = 0x0188,  // the selected row or LB_ERR
    LB_GETTEXT = 0x0189,    // wParam index, lParam buffer (big enough: LB_GETTEXTLEN + 1); units or LB_ERR
    LB_GETTEXTLEN = 0x018A,
    LB_GETCOUNT = 0x018B,
    LB_GETTOPINDEX = 0x018E,
    LB_GETITEMDATA = 0x0199,  // wParam index; the value or LB_ERR
    LB_SETITEMDATA = 0x019A,  // wParam index, lParam value; LB_ERR for a bad index
    LB_GETITEMHEIGHT = 0x01A1,
    LB_FINDSTRINGEXACT = 0x01A2,  // wParam start (-1: from the first), lParam text (exact); the index or LB_ERR
};
enum : int32_t { LB_ERR = -1 };
enum : uint32_t { LBN_SELCHANGE = 1 };

enum : uint16_t {
    LISTBOX_PIXEL_BACKGROUND = 0xFFFF,
    LISTBOX_PIXEL_TEXT = 0x0000,
    LISTBOX_PIXEL_FRAME = 0x8410,
    LISTBOX_PIXEL_SELECTION = 0x0010,  // the selected row while the list has the focus
    LISTBOX_PIXEL_SELECTION_IDLE = 0xC618,
};

LRESULT ListBoxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
