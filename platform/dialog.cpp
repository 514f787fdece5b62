// Modal dialogs: a dialog's state (its procedure, whether it ended and with what) lives
// in a map by window; the modal loop runs on the thread that made the dialog.
#include "platform/dialog.h"

#include "platform/button.h"
#include "platform/control_draw.h"
#include "platform/control_state.h"
#include "platform/edit.h"
#include "platform/menubar.h"

#include <wchar.h>

#include <vector>

namespace {

// Per-dialog state: the procedure, whether EndDialog was called, and the result to return.
struct DialogState {
    DLGPROC proc = nullptr;  // null: no dialog
    bool ended = false;
    INT_PTR result = 0;
};

// Both maps are allocated with new and never freed, like the button states.
ControlState<DialogState>& dialogs = *new ControlState<DialogState>;
// The title band above a full-screen dialog, by dialog.
ControlState<HWND>& titles = *new ControlState<HWND>;

DLGPROC procOf(HWND hwnd) { return dialogs.get(hwnd).proc; }

bool ended(HWND hwnd, INT_PTR* result) {
    const DialogState d = dialogs.get(hwnd);
    // A dialog with no state counts as ended, so the modal loop stops; result is then left
    // untouched.
    if (d.proc == nullptr) return true;
    *result = d.result;
    return d.ended;
}

bool takesFocus(HWND h) {
    uint32_t style = (uint32_t)GetWindowLongW(h, GWL_STYLE);
    // A control takes the focus only when it is a tab stop, visible, and not disabled.
    return (style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// The dialog's child that holds h (h itself or a parent of it); 0 when h is outside.
HWND childHolding(HWND dialog, HWND h) {
    // The walk goes up through parents until one is the dialog. The dialog itself gives 0, since
    // its parent is not itself.
    while (h != 0) {
        HWND p = GetParent(h);
        if (p == dialog) return h;
        h = p;
    }
    return 0;
}

// A dialog taller than its window scrolls its controls to show the one that got the
// focus (with room above it for its label when it scrolls down to it from below).
void scrollIntoView(HWND dialog, HWND control) {
    RECT d, c, client;
    GetWindowRect(dialog, &d);
    GetWindowRect(control, &c);
    GetClientRect(dialog, &client);
    // The control's top and bottom are taken relative to the dialog's top.
    const int32_t top = c.top - d.top, bottom = c.bottom - d.top;
    int32_t dy = 0;
    // A control below the visible area is shifted up so its bottom sits DIALOG_SCROLL_MARGIN / 4
    // above the client bottom; with a client bottom of 300 and a control bottom of 320, dy = -20 -
    // margin / 4.
    if (bottom > client.bottom) dy = client.bottom - bottom - DIALOG_SCROLL_MARGIN / 4;
    // A control above the top, or one pushed above it by the first shift, is moved so its top sits
    // at DIALOG_SCROLL_MARGIN.
    if (top + dy < 0) dy = -top + DIALOG_SCROLL_MARGIN;
    if (dy == 0) return;
    // Every child moves by the same dy, so the layout keeps its shape.
    for (HWND h = GetWindow(dialog, GW_CHILD); h != 0; h = GetWindow(h, GW_HWNDNEXT)) {
        RECT r;
        GetWindowRect(h, &r);
        MoveWindow(h, r.left - d.left, r.top - d.top + dy, r.right - r.left, r.bottom - r.top, 1);
    }
    // The background is erased so the area the controls left is cleared.
    InvalidateRect(dialog, nullptr, 1);
}

// A single-line field entered by a key shows its whole value chosen, so that typing
// replaces it rather than going in front of it; one that is only read stays as it is.
void focusByKey(HWND dialog, HWND control) {
    SetFocus(control);
    scrollIntoView(dialog, control);
    wchar_t cls[16];
    if (GetClassNameW(control, cls, 16) == 0 || wcscmp(cls, L"EDIT") != 0) return;
    if (GetWindowLongW(control, GWL_STYLE) & (ES_MULTILINE | ES_READONLY)) return;
    // EM_SETSEL 0, -1 chooses the whole text, and it is sent only to fields that report
    // DLGC_HASSETSEL.
    if (SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(control, EM_SETSEL, 0, -1);
}

const MkFont* titleFont() {
    const MkFont* bold = FontLookup(0, 1, 0);
    return bold != nullptr ? bold : FontGetDefaultRecord(0, 0, 0, 0);
}

void paintTitle(HWND hwnd, HDC dc) {
    RECT r;
    GetClientRect(hwnd, &r);
    ControlCanvas c;
    if (!ControlCanvasOpen(&c, r.right, r.bottom)) return;
    ControlFill(&c, 0, 0, r.right, r.bottom, DIALOG_PIXEL_TITLE);
    const MkFont* font = titleFont();
    wchar_t text[256];
    const int32_t n = GetWindowTextW(hwnd, text, 256);
    int32_t x = 6;
    const int32_t y = (r.bottom - (font ? font->height : 14)) / 2;
    // The title text is clipped 4 pixels short of the right edge.
    ControlCanvasClip(&c, {0, 0, r.right - 4, r.bottom});
    for (int32_t i = 0; i < n; i++) x += ControlDrawUnit(&c, font, (uint16_t)text[i], x, y, DIALOG_PIXEL_TITLE_TEXT);
    ControlCanvasCopy(&c, dc);
    ControlCanvasClose(&c);
}

void dropTitle(HWND dialog) {
    // take removes the entry, so a second drop finds nothing; IsWindow skips a title window
    // already destroyed.
    const HWND title = titles.take(dialog, 0);
    if (title != 0 && IsWindow(title)) DestroyWindow(title);
}

}  // namespace

int32_t DialogTitleHeight(void) {
    const MkFont* font = titleFont();
    // This uses the same formula as ControlBoxTitleHeight, so a font height of 14 gives 22.
    return (font ? font->height : 14) + 8;
}

HWND DialogTitleWindow(HWND dialog) { return titles.get(dialog, 0); }

LRESULT DialogTitleWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            return ControlPaint(hwnd, paintTitle);
        case WM_ERASEBKGND:
            // Returning 1 skips the erase, since paintTitle fills the whole window.
            return 1;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    std::vector<HWND> order;
    // Children are collected in window order. If control is 0 or not among them, at stays n and
    // the search starts at the first child, or the last one when previous is set.
    for (HWND c = GetWindow(dialog, GW_CHILD); c != 0; c = GetWindow(c, GW_HWNDNEXT)) order.push_back(c);
    const size_t n = order.size();
    size_t at = n;
    for (size_t i = 0; i < n; i++) {
        if (order[i] == control) at = i;
    }
    for (size_t k = 1; k <= n; k++) {
        size_t i;
        if (at == n) {
            i = previous ? n - k : k - 1;
        } else {
            // The index wraps, and k runs up to n so control itself is tried last. With n = 4 and
            // at = 2, previous tries 1, 0, 3 and 2 in turn.
            i = previous ? (at + n - k) % n : (at + k) % n;
        }
        if (takesFocus(order[i])) return order[i];
    }
    return 0;
}

BOOL IsDialogMessageW(HWND dialog, const MSG* msg) {
    // Only key-down messages are handled here.
    if (msg == nullptr || msg->message != WM_KEYDOWN) return 0;
    HWND focus = GetFocus();
    HWND control = childHolding(dialog, focus);
    // Keys are left alone unless the focus is the dialog or lies inside one of its children.
    if (control == 0 && focus != dialog) return 0;
    // The focused child's wishes for this key come from WM_GETDLGCODE; the dialog itself claims
    // nothing.
    const LRESULT wants = control ? SendMessageW(control, WM_GETDLGCODE, msg->wParam, 0) : 0;
    switch (msg->wParam) {
        case VK_TAB:
            if (wants & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) return 0;
            break;
        case VK_UP:
        case VK_DOWN:
            if (wants & (DLGC_WANTARROWS | DLGC_WANTALLKEYS)) return 0;
            break;
        case VK_RETURN:
        case VK_ESCAPE:
            if (wants & DLGC_WANTALLKEYS) return 0;
            // the action key presses a button or ticks a check box; elsewhere it is OK
            if (msg->wParam == VK_RETURN && (wants & DLGC_BUTTON)) return 0;
            // The command goes to the dialog's own procedure as IDOK or IDCANCEL with lParam 0.
            SendMessageW(dialog, WM_COMMAND, msg->wParam == VK_RETURN ? IDOK : IDCANCEL, 0);
            return 1;
        default:
            return 0;
    }
    // Tab and Down move forward and Up moves back; with the focus on the dialog itself, control is
    // 0 and the search starts from an end.
    HWND next = GetNextDlgTabItem(dialog, control, msg->wParam == VK_UP);
    if (next != 0) focusByKey(dialog, next);
    // The key counts as handled even when no child can take the focus.
    return 1;
}

LRESULT DialogWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The dialog's procedure sees each message first; a nonzero answer ends handling and a zero
    // answer falls to the defaults below.
    DLGPROC proc = procOf(hwnd);
    if (proc != nullptr) {
        INT_PTR answer = proc(hwnd, message, wParam, lParam);
        if (answer != 0) return message == WM_INITDIALOG ? answer : (LRESULT)answer;
    }
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            RECT r;
            GetClientRect(hwnd, &r);
            FillRectPixel(dc, &r, DIALOG_PIXEL_BACKGROUND);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;
        case WM_CLOSE:
            // Closing is turned into a cancel command, so the procedure decides what happens.
            SendMessageW(hwnd, WM_COMMAND, IDCANCEL, 0);
            return 0;
        case WM_SETFOCUS: {
            // When the dialog gets the focus, it passes it on to the first child that can take it.
            HWND first = GetNextDlgTabItem(hwnd, 0, 0);
            if (first != 0) SetFocus(first);
            return 0;
        }
        case WM_INITDIALOG:
            // By default the dialog asks for the focus to go to the first item.
            return 1;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// per thread: each runs its own dialogs
static thread_local DialogRefusal lastRefusal = DIALOG_RAN;

// What is wrong with the template, before anything is made.
static DialogRefusal checkTemplate(const DialogTemplate* tmpl, DLGPROC proc) {
    // Checks run in order and the first problem found is reported.
    if (tmpl == nullptr) return DIALOG_NO_TEMPLATE;
    if (proc == nullptr) return DIALOG_NO_PROCEDURE;
    if (tmpl->count > 0 && tmpl->items == nullptr) return DIALOG_ITEMS_MISSING;
    if (tmpl->cx <= 0 || tmpl->cy <= 0) return DIALOG_NO_SIZE;
    for (uint16_t i = 0; i < tmpl->count; i++) {
        if (tmpl->items[i].className == nullptr) return DIALOG_ITEM_WITHOUT_CLASS;
    }
    return DIALOG_RAN;
}

// The value is per thread, and each DialogBoxIndirectParamW call sets it.
DialogRefusal DialogLastRefusal(void) { return lastRefusal; }

INT_PTR DialogBoxIndirectParamW(void*, const DialogTemplate* tmpl, HWND owner, DLGPROC proc, LPARAM initParam) {
    lastRefusal = checkTemplate(tmpl, proc);
    // A refused template returns -1 before any window is made; DialogLastRefusal gives the reason.
    if (lastRefusal != DIALOG_RAN) return -1;
    // Made hidden, filled, initialised, then shown as the template says.
    HWND dialog = CreateWindowExW(0, L"#32770", tmpl->title ? tmpl->title : L"", WS_POPUP, tmpl->x, tmpl->y, tmpl->cx,
                                  tmpl->cy, 0, nullptr, nullptr, nullptr);
    if (dialog == 0) {
        lastRefusal = DIALOG_WINDOW_NOT_MADE;
        return -1;
    }
    // State is stored before items are made, so the procedure sees messages sent while the items
    // are created.
    dialogs.put(dialog, {proc, false, 0});
    bool made = true;
    // Item creation stops at the first item that fails, which leaves made false.
    for (uint16_t i = 0; i < tmpl->count && made; i++) {
        const DialogItemTemplate& it = tmpl->items[i];
        // Each item is made a child, and its id is passed in the menu argument.
        HWND c = CreateWindowExW(0, it.className, it.text ? it.text : L"", WS_CHILD | it.style, it.x, it.y, it.cx,
                                 it.cy, dialog, (void*)(uintptr_t)it.id, nullptr, nullptr);
        made = c != 0;
    }
    INT_PTR result = -1;
    if (made) {
        // The owner is disabled only if it was enabled, and re-enabled only then, so an owner that
        // was already disabled stays disabled.
        const bool ownerWasEnabled = owner != 0 && IsWindowEnabled(owner);
        HWND previousFocus = GetFocus();
        HWND previousActive = GetActiveWindow();
        if (ownerWasEnabled) EnableWindow(owner, 0);
        HWND first = GetNextDlgTabItem(dialog, 0, 0);
        // wParam names the first item that can take the focus; a nonzero answer asks for it to get
        // the focus.
        LRESULT focusFirst = SendMessageW(dialog, WM_INITDIALOG, (WPARAM)first, initParam);
        // The procedure may have destroyed the dialog during WM_INITDIALOG.
        if (IsWindow(dialog)) {
            if (tmpl->style & WS_VISIBLE) ShowWindow(dialog, SW_SHOW);
            SetActiveWindow(dialog);
            // The first item is looked up again, since WM_INITDIALOG may have changed the
            // controls.
            first = GetNextDlgTabItem(dialog, 0, 0);
            if (focusFirst && first != 0) {
                focusByKey(dialog, first);
            } else if (childHolding(dialog, GetFocus()) == 0) {
                SetFocus(dialog);
            }
        }
        MSG msg;
        bool quit = false;
        int32_t quitCode = 0;
        // The loop runs until the window is gone or EndDialog marks the dialog ended; ended writes
        // the result as it checks.
        while (IsWindow(dialog) && !ended(dialog, &result)) {
            // On WM_QUIT the loop exits and keeps the code, which is posted again after cleanup so
            // the outer loop also ends.
            if (!GetMessageW(&msg, 0, 0, 0)) {
                quit = true;
                quitCode = (int32_t)msg.wParam;
                break;
            }
            // Keys the dialog handles skip translation and dispatch.
            if (IsDialogMessageW(dialog, &msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        // A quit, or a window destroyed without EndDialog, gives a result of 0.
        if (quit || !ended(dialog, &result)) result = 0;
        if (ownerWasEnabled) EnableWindow(owner, 1);
        // The dialog and its title band go first, then activation and focus return to the earlier
        // windows if they still exist.
        DestroyWindow(dialog);
        dropTitle(dialog);
        if (IsWindow(previousActive)) SetActiveWindow(previousActive);
        if (IsWindow(previousFocus)) SetFocus(previousFocus);
        if (quit) PostQuitMessage(quitCode);
    } else {
        // When items fail, the partly made dialog is destroyed and the call returns -1.
        lastRefusal = DIALOG_ITEM_NOT_MADE;
        DestroyWindow(dialog);
        dropTitle(dialog);
    }
    // The state is removed on every path once the window has been made.
    dialogs.erase(dialog);
    return result;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
    const DialogState d = dialogs.get(dialog);
    // Only a dialog with state can be ended; the loop notices at its next check, after the current
    // message returns.
    return d.proc != nullptr && dialogs.update(dialog, {d.proc, true, result});
}

HWND GetDlgItem(HWND dialog, int32_t id) {
    // Only direct children are searched, in window order, and the first one with a matching id
    // wins.
    for (HWND c = GetWindow(dialog, GW_CHILD); c != 0; c = GetWindow(c, GW_HWNDNEXT)) {
        if (GetWindowLongW(c, GWL_ID) == id) return c;
    }
    return 0;
}

int32_t GetDlgCtrlID(HWND control) { return GetWindowLongW(control, GWL_ID); }

BOOL SetDlgItemTextW(HWND dialog, int32_t id, const wchar_t* text) {
    HWND c = GetDlgItem(dialog, id);
    // Null text is sent as an empty string; success means WM_SETTEXT returned nonzero.
    return c != 0 && SendMessageW(c, WM_SETTEXT, 0, (LPARAM)(text ? text : L"")) != 0;
}

UINT GetDlgItemTextW(HWND dialog, int32_t id, wchar_t* text, int32_t max) {
    HWND c = GetDlgItem(dialog, id);
    if (c == 0) {
        // For a missing item the buffer is emptied when it has room.
        if (text != nullptr && max > 0) text[0] = 0;
        return 0;
    }
    return (UINT)SendMessageW(c, WM_GETTEXT, (WPARAM)max, (LPARAM)text);
}

LRESULT SendDlgItemMessageW(HWND dialog, int32_t id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND c = GetDlgItem(dialog, id);
    return c ? SendMessageW(c, message, wParam, lParam) : 0;
}

BOOL CheckDlgButton(HWND dialog, int32_t id, UINT check) {
    HWND c = GetDlgItem(dialog, id);
    if (c == 0) return 0;
    SendMessageW(c, BM_SETCHECK, check, 0);
    return 1;
}

// A missing item answers 0, the same as BST_UNCHECKED.
UINT IsDlgButtonChecked(HWND dialog, int32_t id) { return (UINT)SendDlgItemMessageW(dialog, id, BM_GETCHECK, 0, 0); }

BOOL SHInitDialog(SHINITDLGINFO* info) {
    // The call needs SHIDIM_FLAGS in the mask and a live dialog.
    if (info == nullptr || !(info->dwMask & SHIDIM_FLAGS) || !IsWindow(info->hDlg)) return 0;
    if (info->dwFlags & (SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_FULLSCREENNOMENUBAR)) {
        int32_t w = 0, h = 0;
        WindowGetScreenSize(&w, &h);
        // The menu bar's height is kept clear unless SHIDIF_FULLSCREENNOMENUBAR is set.
        if (!(info->dwFlags & SHIDIF_FULLSCREENNOMENUBAR)) h -= MenuBarHeight();
        if (w <= 0 || h <= 0) return 0;
        // the title in a band of its own above the dialog, as the phone's top bar shows it
        wchar_t text[256];
        int32_t top = 0;
        // A title band is added only for a dialog with text and a height over twice the band's.
        // With h 300 and a 22-pixel band, the dialog moves to y 22 with height 278.
        if (GetWindowTextW(info->hDlg, text, 256) > 0 && h > 2 * DialogTitleHeight()) {
            top = DialogTitleHeight();
            HWND title = DialogTitleWindow(info->hDlg);
            if (title == 0) {
                // The title is a disabled popup, so it takes no input; it is made once, then
                // updated and moved on later calls.
                title = CreateWindowExW(0, L"DialogTitle", text, WS_POPUP | WS_VISIBLE | WS_DISABLED, 0, 0, w, top, 0,
                                        nullptr, nullptr, nullptr);
                if (title != 0) titles.put(info->hDlg, title);
            } else {
                SetWindowTextW(title, text);
                MoveWindow(title, 0, 0, w, top, 1);
            }
            // If the title window could not be made, the dialog keeps the whole height.
            if (title == 0) top = 0;
        }
        MoveWindow(info->hDlg, 0, top, w, h - top, 1);
    }
    // Without either full-screen flag nothing moves, and the call still returns 1.
    return 1;
}
