// The soft-key menu bar: a row of buttons along the bottom of the screen, built from a
// description. A button either sends its command to the owner window (WM_COMMAND, id,
// 0) or opens its drop-down menu above itself (sub-menus nest; greyed items cannot be
// picked); a button without text shows its image. The first button answers the left
// soft key (VK_SOFT1), the last the right one (VK_SOFT2); a tap works on any. With
// several bars (a box with its own over a screen with one) the newest has the soft keys
// until it goes. The bar is a top-level pop-up window (class "MenuBar"); its owner
// destroys it.
#pragma once

#include <stdint.h>

#include "platform/imagelist.h"
#include "platform/menu.h"
#include "platform/window.h"

struct MenuBarButton {
    int32_t idCommand;  // the command sent, and the name of the button in the messages
    const wchar_t* text;
    int32_t iImage;   // in the bar's image list; -1 none
    HMENU dropDown;   // null for a command button; the bar owns it from then on
    uint8_t fsState;  // TBSTATE_ENABLED or 0
};

enum : UINT {
    TB_BUTTONCOUNT = 0x0418,
    TB_SETIMAGELIST = 0x0430,    // lParam HIMAGELIST (not owned); the previous one
    TB_GETBUTTONINFOW = 0x043F,  // wParam command, lParam TBBUTTONINFOW*; the button's index or -1
    TB_SETBUTTONINFOW = 0x0440,  // wParam command, lParam TBBUTTONINFOW*; 1 or 0
    SHCMBM_GETSUBMENU = 0x0591,  // lParam a button's command; its drop-down menu or 0
};
enum : UINT { TBIF_IMAGE = 0x0001, TBIF_TEXT = 0x0002, TBIF_STATE = 0x0004, TBIF_COMMAND = 0x0020 };
enum : uint8_t { TBSTATE_ENABLED = 0x04 };

struct TBBUTTONINFOW {
    UINT cbSize;
    UINT dwMask;
    int32_t idCommand;
    int32_t iImage;
    uint8_t fsState;
    uint8_t fsStyle;
    uint16_t cx;
    uintptr_t lParam;
    wchar_t* pszText;
    int32_t cchText;
};

enum { MENUBAR_BUTTONS_MAX = 8 };
enum : uint16_t {
    MENUBAR_PIXEL_BACKGROUND = 0x31A6,
    MENUBAR_PIXEL_TEXT = 0xFFFF,
    MENUBAR_PIXEL_GRAYED = 0x8410,
    MENUBAR_PIXEL_PRESSED = 0x0010,
};

// The bar's height: a line of the font and a margin.
int32_t MenuBarHeight(void);
// Creates the bar of owner over the bottom of the screen (one bar per owner: an older
// one is destroyed first); 0 for a bad description (no buttons, more than
// MENUBAR_BUTTONS_MAX) or when the window cannot be made. The drop-downs become the
// bar's even when it fails.
HWND MenuBarCreate(HWND owner, const MenuBarButton* buttons, int32_t count);
HWND MenuBarFind(HWND owner);

LRESULT MenuBarWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
