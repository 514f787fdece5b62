// Modal dialogs built from templates: a template names the dialog's title, style and
// place and its controls (class, text, id, style, place in pixels of the dialog); the
// dialog runs its procedure (a DLGPROC) over the window system's default handling, and
// DialogBoxIndirectParamW serves the thread's messages until EndDialog. Inside the
// dialog Tab, and Up and Down where the control does not want them (WM_GETDLGCODE), move
// the focus over the controls with WS_TABSTOP; Return presses the focused button or ticks
// the check box, elsewhere it gives WM_COMMAND IDOK; Escape gives IDCANCEL. A single-line
// EDIT, not read-only, that the keys move the focus to has its whole text selected. A dialog taller than its
// window scrolls its controls to show the one the keys move the focus to. The owner is
// disabled while the dialog runs.
#pragma once

#include <stdint.h>

#include "platform/window.h"

typedef intptr_t INT_PTR;
// Answers nonzero when it handled the message (for WM_INITDIALOG: nonzero puts the focus
// on the first control with WS_TABSTOP).
typedef INT_PTR (*DLGPROC)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

struct DialogItemTemplate {
    const wchar_t* className;  // "STATIC", "EDIT", "BUTTON", "LISTBOX", "msctls_updown32", ...
    const wchar_t* text;
    uint16_t id;
    uint32_t style;  // WS_CHILD is implied
    int16_t x, y, cx, cy;
};

struct DialogTemplate {
    const wchar_t* title;
    uint32_t style;  // WS_VISIBLE shows it at once
    int16_t x, y, cx, cy;
    const DialogItemTemplate* items;
    uint16_t count;
};

// Why DialogBoxIndirectParamW gave -1.
enum DialogRefusal {
    DIALOG_RAN = 0,             // it ran (or has not been called on this thread)
    DIALOG_NO_TEMPLATE,         // the template is null
    DIALOG_NO_PROCEDURE,        // the procedure is null
    DIALOG_ITEMS_MISSING,       // a count of items and no items
    DIALOG_NO_SIZE,             // a width or height not above 0
    DIALOG_ITEM_WITHOUT_CLASS,  // an item names no class
    DIALOG_WINDOW_NOT_MADE,     // the dialog's window could not be made
    DIALOG_ITEM_NOT_MADE,       // an item's control could not be made (an unknown class)
};

// Runs the dialog: WM_INITDIALOG (wParam the first control, lParam initParam) after the
// controls exist, then messages until EndDialog; the result given there. -1 when the
// template is bad or the dialog cannot be made: DialogLastRefusal then says why. A WM_QUIT met meanwhile ends the
// dialog with 0 and is posted again for the outer loop.
INT_PTR DialogBoxIndirectParamW(void* instance, const DialogTemplate* tmpl, HWND owner, DLGPROC proc, LPARAM initParam);
// Why this thread's last DialogBoxIndirectParamW gave -1; DIALOG_RAN when it ran.
DialogRefusal DialogLastRefusal(void);
// Marks the dialog ended with result (it goes when its procedure returns); 0 when the
// window is no running dialog.
BOOL EndDialog(HWND dialog, INT_PTR result);
// The default handling of a dialog's window (the class "#32770"): background, focus, the
// procedure first.
LRESULT DialogWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

HWND GetDlgItem(HWND dialog, int32_t id);
int32_t GetDlgCtrlID(HWND control);
BOOL SetDlgItemTextW(HWND dialog, int32_t id, const wchar_t* text);
UINT GetDlgItemTextW(HWND dialog, int32_t id, wchar_t* text, int32_t max);
LRESULT SendDlgItemMessageW(HWND dialog, int32_t id, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CheckDlgButton(HWND dialog, int32_t id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int32_t id);
// The control after (or before, previous 1) control that takes the focus (visible,
// enabled, WS_TABSTOP), going round; 0 when there is none.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
// The keyboard handling of a dialog for a message of the thread: 1 when it took it.
BOOL IsDialogMessageW(HWND dialog, const MSG* msg);

// The shell's dialog initialisation: SHIDIF_SIZEDLGFULLSCREEN makes the dialog fill the
// screen above the soft-key bar (MenuBarHeight); SHIDIF_FULLSCREENNOMENUBAR the whole
// screen. A dialog with a title shows it in a band of DialogTitleHeight pixels at the top
// of the screen (a disabled pop-up of class "DialogTitle", gone with the dialog), and
// fills the rest.
struct SHINITDLGINFO {
    DWORD dwMask;
    HWND hDlg;
    DWORD dwFlags;
};
enum : DWORD { SHIDIM_FLAGS = 0x0001 };
enum : DWORD { SHIDIF_DONEBUTTON = 0x0001, SHIDIF_SIZEDLGFULLSCREEN = 0x0004, SHIDIF_FULLSCREENNOMENUBAR = 0x0010 };
BOOL SHInitDialog(SHINITDLGINFO* info);

int32_t DialogTitleHeight(void);
// The title band of a dialog that SHInitDialog sized; 0 when it has none.
HWND DialogTitleWindow(HWND dialog);
LRESULT DialogTitleWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

enum : uint16_t { DIALOG_PIXEL_BACKGROUND = 0xFFFF, DIALOG_PIXEL_TITLE = 0x0010, DIALOG_PIXEL_TITLE_TEXT = 0xFFFF };
enum : int32_t { DIALOG_SCROLL_MARGIN = 28 };  // room kept above a control scrolled down to
