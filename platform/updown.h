// The window system's up-down control "msctls_updown32": two arrows that step a value
// inside a range. Bound to a buddy window it sits at the buddy's edge (UDS_ALIGNRIGHT or
// UDS_ALIGNLEFT, taking that much of the buddy's width): a LISTBOX buddy becomes a
// spinner (the arrows step its selection: the position is the selected row); any other buddy shows the position as
// decimal text with UDS_SETBUDDYINT, and the position is read back from that text. The class exists in every process
// without registration.
#pragma once

#include <stdint.h>

#include "platform/listview.h"
#include "platform/window.h"

enum : uint32_t {
    UDS_WRAP = 0x0001,
    UDS_SETBUDDYINT = 0x0002,
    UDS_ALIGNRIGHT = 0x0004,
    UDS_ALIGNLEFT = 0x0008,
    UDS_AUTOBUDDY = 0x0010,  // the sibling created just before it is its buddy
    // Up and Down (Left and Right with UDS_HORZ) in the buddy step it; a horizontal one
    // leaves Up and Down to the dialog, which moves the focus with them
    UDS_ARROWKEYS = 0x0020,
    UDS_HORZ = 0x0040,
};

enum : UINT {
    UDM_SETRANGE = WM_USER + 101,  // lParam MAKELONG(high, low), 16-bit each
    UDM_GETRANGE = WM_USER + 102,  // MAKELONG(high, low)
    UDM_SETPOS = WM_USER + 103,    // lParam the position (16-bit); the old one
    UDM_GETPOS = WM_USER + 104,    // the position; the high word is 1 when the buddy's text is no number in range
    UDM_SETBUDDY = WM_USER + 105,  // wParam the buddy; the old one
    UDM_GETBUDDY = WM_USER + 106,
    UDM_SETRANGE32 = WM_USER + 111,  // wParam low, lParam high
    UDM_GETRANGE32 = WM_USER + 112,  // wParam, lParam: int32_t* low, high
    UDM_SETPOS32 = WM_USER + 113,    // lParam the position; the old one
    UDM_GETPOS32 = WM_USER + 114,    // lParam null or BOOL* set when the buddy's text is no number in range
};

// A step reaches the parent first as WM_NOTIFY (control id, NMUPDOWN* with code UDN_DELTAPOS;
// an answer other than 0 refuses it), then as WM_VSCROLL or WM_HSCROLL (SB_THUMBPOSITION
// | position << 16, the control).
struct NMUPDOWN {
    NMHDR hdr;
    int32_t iPos;
    int32_t iDelta;
};
enum : int32_t { UDN_DELTAPOS = -722 };
enum : UINT { WM_HSCROLL = 0x0114, WM_VSCROLL = 0x0115 };
enum : uint32_t { SB_THUMBPOSITION = 4 };

enum : uint16_t {
    UPDOWN_PIXEL_BACKGROUND = 0xFFFF,
    UPDOWN_PIXEL_FRAME = 0x8410,
    UPDOWN_PIXEL_ARROW = 0x0000,
    UPDOWN_PIXEL_GRAYED = 0xC618,
};

LRESULT UpDownWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
