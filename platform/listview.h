// The window system's list view ("SysListView32"), in report view (LVS_REPORT: columns
// with headings and widths, rows of texts, one per column, the small image list's image
// before the first) or icon view (LVS_ICON: a grid of cells, each the normal image
// list's image over its label). One selected and one focused item; keys (Up, Down,
// Home, End, and Left and Right in icon view, move both; Return tells the parent),
// taps and double taps, scrolling that keeps the focused item in view. The view follows
// the style as it is now. Image lists stay their owner's. Drawn with the font layer.
// Windows of the class are created with CreateWindowExW without registration.
#pragma once

#include <stdint.h>

#include "platform/imagelist.h"
#include "platform/window.h"

enum : uint32_t {
    LVS_ICON = 0x0000,
    LVS_REPORT = 0x0001,
    LVS_TYPEMASK = 0x0003,
    LVS_SINGLESEL = 0x0004,
    LVS_SHOWSELALWAYS = 0x0008,
    LVS_ALIGNLEFT = 0x0800,
    LVS_NOCOLUMNHEADER = 0x4000,
};

enum : UINT {
    LVM_GETIMAGELIST = 0x1002,  // wParam LVSIL_*
    LVM_SETIMAGELIST = 0x1003,  // wParam LVSIL_*, lParam HIMAGELIST; the previous one
    LVM_GETITEMCOUNT = 0x1004,
    LVM_DELETEITEM = 0x1008,
    LVM_DELETEALLITEMS = 0x1009,
    LVM_GETNEXTITEM = 0x100C,  // wParam start (-1: from the first), lParam LVNI_*; -1 for none
    LVM_GETITEMRECT = 0x100E,  // wParam item, lParam RECT* (left: LVIR_BOUNDS); 1 or 0
    LVM_HITTEST = 0x1012,      // lParam LVHITTESTINFO*: the row, or -1
    LVM_ENSUREVISIBLE = 0x1013,
    LVM_GETCOLUMNWIDTH = 0x101D,
    LVM_SETCOLUMNWIDTH = 0x101E,  // wParam column, lParam width or LVSCW_*
    LVM_GETTOPINDEX = 0x1027,
    LVM_GETCOUNTPERPAGE = 0x1028,  // the items that show whole at once
    LVM_SETITEMSTATE = 0x102B,     // wParam row (-1: every row), lParam LVITEMW* (state, stateMask)
    LVM_GETITEMSTATE = 0x102C,     // wParam row, lParam mask
    LVM_GETITEMW = 0x104B,         // lParam LVITEMW* (iItem, iSubItem, mask); 1 or 0
    LVM_SETITEMW = 0x104C,         // lParam LVITEMW* (iItem, iSubItem, mask); 1 or 0
    LVM_INSERTITEMW = 0x104D,      // lParam LVITEMW* (iItem, text, image, state, param); the new index
    LVM_GETSTRINGWIDTHW = 0x1057,
    LVM_INSERTCOLUMNW = 0x1061,  // wParam index, lParam LVCOLUMNW*; the new column's index
    LVM_GETITEMTEXTW = 0x1073,   // wParam row, lParam LVITEMW* (iSubItem, pszText, cchTextMax); units copied
    LVM_SETITEMTEXTW = 0x1074,   // wParam row, lParam LVITEMW* (iSubItem, pszText)
};

enum : uint32_t { LVIF_TEXT = 0x0001, LVIF_IMAGE = 0x0002, LVIF_PARAM = 0x0004, LVIF_STATE = 0x0008 };
enum : WPARAM { LVSIL_NORMAL = 0, LVSIL_SMALL = 1 };
enum : int32_t { LVSCW_AUTOSIZE = -1, LVSCW_AUTOSIZE_USEHEADER = -2 };
enum : int32_t { LVIR_BOUNDS = 0 };
enum : uint32_t { LVIS_FOCUSED = 0x0001, LVIS_SELECTED = 0x0002 };
enum : uint32_t { LVNI_ALL = 0, LVNI_FOCUSED = 0x0001, LVNI_SELECTED = 0x0002 };
enum : uint32_t { LVCF_FMT = 0x1, LVCF_WIDTH = 0x2, LVCF_TEXT = 0x4, LVCF_SUBITEM = 0x8 };
enum : int32_t { LVCFMT_LEFT = 0 };
enum : uint32_t { LVHT_NOWHERE = 0x0001, LVHT_ONITEM = 0x000E };

struct LVCOLUMNW {
    UINT mask;
    int32_t fmt;
    int32_t cx;
    const wchar_t* pszText;
    int32_t cchTextMax;
    int32_t iSubItem;
};

struct LVITEMW {
    UINT mask;
    int32_t iItem;
    int32_t iSubItem;
    UINT state;
    UINT stateMask;
    wchar_t* pszText;
    int32_t cchTextMax;
    int32_t iImage;
    LPARAM lParam;
};

struct LVHITTESTINFO {
    POINT pt;
    UINT flags;
    int32_t iItem;
    int32_t iSubItem;
};

// Notifications to the parent: WM_NOTIFY, wParam the control id, lParam NMHDR*.
struct NMHDR {
    HWND hwndFrom;
    uintptr_t idFrom;
    int32_t code;
};
enum : int32_t { NM_DBLCLK = -3, NM_RETURN = -4, LVN_ITEMCHANGED = -101, LVN_ITEMACTIVATE = -114 };
// LVN_ITEMACTIVATE follows NM_RETURN (Return) and NM_DBLCLK (a double tap on an item).
struct NMITEMACTIVATE {
    NMHDR hdr;
    int32_t iItem;
    int32_t iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
    UINT uKeyFlags;
};

enum : uint16_t {
    LISTVIEW_PIXEL_HEADER = 0xC618,
    LISTVIEW_PIXEL_SELECTION = 0x0010,
};

// WM_CONTEXTMENU (platform/menu.h) at an item selects it (a key's request keeps the
// focused one) and then goes on to the parent as the default procedure passes it.

LRESULT ListViewWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
