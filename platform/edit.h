// The window system's EDIT control: UTF-16 text of up to EDIT_TEXT_MAX units drawn with
// the font layer, one line or many (a line break is CR LF, as WM_SETTEXT and
// WM_GETTEXT carry it), caret, selection, scrolling that keeps the caret in view,
// read-only and password display, and the input-method composition shown at the caret.
// Windows of class "EDIT" are created with CreateWindowExW; the class exists in every
// process without registration. A subclass replaces the procedure with SetWindowProc
// and hands the rest on with CallWindowProcW.
#pragma once

#include <stdint.h>

#include "platform/font.h"
#include "platform/window.h"

// A control font: one of the font layer's shared records (never freed).
typedef const MkFont* HFONT;

enum : uint32_t {
    ES_LEFT = 0x0000,
    ES_MULTILINE = 0x0004,
    ES_PASSWORD = 0x0020,
    ES_AUTOVSCROLL = 0x0040,
    ES_AUTOHSCROLL = 0x0080,
    ES_NOHIDESEL = 0x0100,
    ES_READONLY = 0x0800,
    ES_WANTRETURN = 0x1000,
    ES_NUMBER = 0x2000,
};

enum : UINT {
    EM_GETSEL = 0x00B0,   // wParam, lParam: null or DWORD* for start, end; MAKELONG(start, end)
    EM_SETSEL = 0x00B1,   // anchor, caret; -1 anchor: no selection; 0, -1: all
    EM_GETRECT = 0x00B2,  // lParam RECT*: the text area
    EM_SCROLLCARET = 0x00B7,
    EM_GETMODIFY = 0x00B8,
    EM_SETMODIFY = 0x00B9,
    EM_GETLINECOUNT = 0x00BA,
    EM_LINEINDEX = 0x00BB,   // first unit of line wParam (-1: the caret's); -1 past the end
    EM_LINELENGTH = 0x00C1,  // units of the line holding unit wParam (-1: the caret's)
    EM_REPLACESEL = 0x00C2,  // lParam text: replaces the selection, cut to the limit
    EM_LIMITTEXT = 0x00C5,   // wParam units; 0 (or more than EDIT_TEXT_MAX): EDIT_TEXT_MAX
    EM_SETLIMITTEXT = EM_LIMITTEXT,
    EM_LINEFROMCHAR = 0x00C9,
    EM_SETPASSWORDCHAR = 0x00CC,  // wParam the character, 0 for plain text
    EM_GETFIRSTVISIBLELINE = 0x00CE,
    EM_SETREADONLY = 0x00CF,
    EM_GETPASSWORDCHAR = 0x00D2,
    EM_GETLIMITTEXT = 0x00D5,
    EM_POSFROMCHAR = 0x00D6,  // MAKELONG(x, y) of unit wParam in the client area
    EM_CHARFROMPOS = 0x00D7,  // lParam MAKELONG(x, y): the nearest unit
    EM_GETINPUTMODE = 0x00DD,
    EM_SETINPUTMODE = 0x00DE,  // kept for the caller; the desktop's input method is its own
};

// Notifications to the parent: WM_COMMAND, wParam MAKELONG(control id, code), lParam the
// control.
enum : uint32_t { EN_SETFOCUS = 0x0100, EN_KILLFOCUS = 0x0200, EN_CHANGE = 0x0300, EN_MAXTEXT = 0x0501 };

enum : int32_t {
    EDIT_TEXT_MAX = 65535,      // units; what EM_GETSEL's words can name
    EDIT_DEFAULT_LIMIT = 30000  // the limit before EM_LIMITTEXT
};

// The picture's colours (16-bit pixels of the screen image).
enum : uint16_t {
    EDIT_PIXEL_BACKGROUND = 0xFFFF,
    EDIT_PIXEL_TEXT = 0x0000,
    EDIT_PIXEL_GRAYED = 0x8410,
    EDIT_PIXEL_SELECTION = 0x0010,
};

// The class procedure of "EDIT" (what a subclass hands on to).
LRESULT EditWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// WM_HOTKEY with this key in the high word of lParam is the device's Back key, which
// deletes a character in an EDIT control (as the Backspace character does).
enum : UINT { EDIT_HOTKEY_BACK = VK_ESCAPE };
// Sends the message to the focus window (the device shell's way of handing the Back key
// to a text control); 0 without one.
LRESULT SHSendBackToFocusWindow(UINT message, WPARAM wParam, LPARAM lParam);

// The layer record nearest to a logical font (height in pixels, weight 700 and up bold,
// italic, underline; pitch 1 fixed: monospace face, 2 variable: proportional face), or
// null before the font layer starts. Control fonts are shared: DeleteObject keeps them.
struct LOGFONTW {
    int32_t lfHeight, lfWidth, lfEscapement, lfOrientation, lfWeight;
    uint8_t lfItalic, lfUnderline, lfStrikeOut, lfCharSet, lfOutPrecision, lfClipPrecision, lfQuality, lfPitchAndFamily;
    wchar_t lfFaceName[32];
};
HFONT CreateFontIndirectW(const LOGFONTW* font);
BOOL DeleteObject(HFONT font);
