// Menus: a menu is a list of items (commands, separators, sub-menus), built by the
// program and shown as a pop-up menu tracked at a point, or as the drop-downs of the
// soft-key menu bar (platform/menubar.h). A tracked menu is modal: the thread keeps
// serving messages until an item is picked or the menu is cancelled. The tap-and-hold
// gesture and the context-menu message lead to it.
#pragma once

#include <stdint.h>

#include "platform/window.h"

struct MenuRecord;
typedef MenuRecord* HMENU;

enum : UINT {
    MF_STRING = 0x0000,
    MF_ENABLED = 0x0000,
    MF_BYCOMMAND = 0x0000,
    MF_GRAYED = 0x0001,
    MF_DISABLED = 0x0002,
    MF_POPUP = 0x0010,
    MF_BYPOSITION = 0x0400,
    MF_SEPARATOR = 0x0800,
};

enum : UINT {
    TPM_LEFTALIGN = 0x0000,
    TPM_TOPALIGN = 0x0000,
    TPM_RIGHTALIGN = 0x0008,
    TPM_BOTTOMALIGN = 0x0020,
    TPM_NONOTIFY = 0x0080,
    TPM_RETURNCMD = 0x0100,
};

// Sent to a window to ask for its context menu: wParam the window, lParam the screen
// point (x in the low, y in the high 16 bits) or -1 when a key asked. The default
// procedure hands it from a child to its parent.
enum : UINT { WM_CONTEXTMENU = 0x007B };

HMENU CreatePopupMenu(void);
HMENU CreateMenu(void);
// Sub-menus go with their menu.
BOOL DestroyMenu(HMENU menu);
// idOrSubmenu: the command (1-65535), or the sub-menu's HMENU with MF_POPUP (the menu
// then owns it). A separator takes no text.
BOOL AppendMenuW(HMENU menu, UINT flags, uintptr_t idOrSubmenu, const wchar_t* text);
// MF_BYCOMMAND looks in the sub-menus too. The previous MF_GRAYED | MF_DISABLED bits, or
// 0xFFFFFFFF when there is no such item.
UINT EnableMenuItem(HMENU menu, UINT idOrPosition, UINT flags);
// The item's flags (MF_GRAYED, MF_DISABLED, MF_POPUP, MF_SEPARATOR), 0xFFFFFFFF for none.
UINT GetMenuState(HMENU menu, UINT idOrPosition, UINT flags);
int32_t GetMenuItemCount(HMENU menu);
// The command of the item at position; 0xFFFFFFFF for a sub-menu or no item.
UINT GetMenuItemID(HMENU menu, int32_t position);
HMENU GetSubMenu(HMENU menu, int32_t position);
// The item's text (terminated, cut to max); the number of units copied.
int32_t GetMenuStringW(HMENU menu, UINT idOrPosition, wchar_t* text, int32_t max, UINT flags);

// Shows the menu at the screen point and tracks it: Up and Down move, Right or Return
// opens a sub-menu, Left or Escape closes one, Return or a tap picks an item, a tap
// outside every open level or Escape on the first level cancels. Greyed items cannot be
// picked. With TPM_RETURNCMD the picked command (0 when cancelled); otherwise the command
// goes to owner as WM_COMMAND (id, 0) and the result is 1 when one was picked, else 0.
// A second tracking on the thread while one lasts fails with 0.
int32_t TrackPopupMenuEx(HMENU menu, UINT flags, int32_t x, int32_t y, HWND owner, void* unused);
// Cancels the menu the thread tracks now; 1 when there was one.
BOOL EndMenu(void);
// The window of the innermost open level of the thread's tracked menu, 0 when none.
HWND MenuTrackingWindow(void);

// The tap-and-hold gesture. Called on a stylus press of hwndClient at ptDown (client
// coordinates): waits, serving the other messages, until the stylus is lifted or moves
// away (0; that input stays queued for the control) or stays down for the hold time
// (GN_CONTEXTMENU).
struct SHRGINFO {
    DWORD cbSize;
    HWND hwndClient;
    POINT ptDown;
    DWORD dwFlags;
};
enum : DWORD { SHRG_RETURNCMD = 0x00000001 };
enum : DWORD { GN_CONTEXTMENU = 1000 };
enum { GESTURE_HOLD_MS = 500, GESTURE_SLOP = 5 };
DWORD SHRecognizeGesture(SHRGINFO* info);

// How menus look (RGB 5-6-5).
enum : uint16_t {
    MENU_PIXEL_BACKGROUND = 0xFFFF,
    MENU_PIXEL_TEXT = 0x0000,
    MENU_PIXEL_GRAYED = 0x8410,
    MENU_PIXEL_HIGHLIGHT = 0x0010,
    MENU_PIXEL_FRAME = 0x0000,
};

// The class procedure of the tracked menu's windows ("MenuPopup").
LRESULT MenuPopupWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
