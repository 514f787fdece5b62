// The up-down control: range, position and buddy live in a map by window; a buddy's
// keys reach the control through a subclass of the buddy (its old procedure kept in a
// second map, by buddy). Everything runs on the windows' thread; each map has its lock.
#include "platform/updown.h"

#include "platform/control_draw.h"
#include "platform/control_state.h"
#include "platform/listbox.h"

#include <stdlib.h>
#include <wchar.h>

namespace {

// Implements the up-down control's window procedure. Each control's range, position and buddy live
// in the controls map, and each buddy this control subclasses has an entry in the hooks map
// holding the control and the buddy's previous procedure. Reads go through current(): a LISTBOX
// buddy supplies its row count and selection, and a UDS_SETBUDDYINT buddy supplies its parsed
// text. Clicks on the control and arrow keys in the buddy both end in step(), which asks the
// parent, stores the new position, pushes it to the buddy, sends a scroll message and repaints.
// setBuddy unhooks the old buddy before hooking the new one, and the destruction of either window
// removes its own entry.
struct UpDown {
    int32_t low = 0, high = 100, pos = 0;  // a fresh control counts 0 to 100, as usual
    // 0 means no buddy. It is set only to a window that passed IsWindow, and buddyProc clears it
    // when that buddy is destroyed.
    HWND buddy = 0;
};
struct Hook {
    HWND updown = 0;  // 0: the window is no buddy
    // The buddy's procedure before the subclass; unhook and the buddy's WM_DESTROY put it back.
    WNDPROC old = nullptr;
};

ControlState<UpDown>& controls = *new ControlState<UpDown>;
ControlState<Hook>& hooks = *new ControlState<Hook>;

// Returns a copy, so a change to it is kept only once passed to store().
UpDown stateOf(HWND hwnd) { return controls.get(hwnd); }

void store(HWND hwnd, const UpDown& u) { controls.update(hwnd, u); }

uint32_t styleOf(HWND hwnd) { return (uint32_t)GetWindowLongW(hwnd, GWL_STYLE); }

bool isList(HWND h) {
    wchar_t name[16];
    // The class name is compared exactly and case-sensitively; a null handle is never a list.
    return h != 0 && GetClassNameW(h, name, 16) > 0 && wcscmp(name, L"LISTBOX") == 0;
}

// The state as the buddy shows it now: a list's rows and selection, or the number in
// the buddy's text (false in *bad when the text is no number inside the range).
UpDown current(HWND hwnd, bool* bad) {
    UpDown u = stateOf(hwnd);
    if (bad) *bad = false;
    if (isList(u.buddy)) {
        u.low = 0;
        // An empty list gives high -1. A list with no selection gives a negative pos, which step()
        // and paint() both handle.
        u.high = (int32_t)SendMessageW(u.buddy, LB_GETCOUNT, 0, 0) - 1;
        u.pos = (int32_t)SendMessageW(u.buddy, LB_GETCURSEL, 0, 0);
        return u;
    }
    if (u.buddy != 0 && (styleOf(hwnd) & UDS_SETBUDDYINT)) {
        wchar_t text[32] = L"";
        SendMessageW(u.buddy, WM_GETTEXT, 32, (LPARAM)text);
        wchar_t* end = nullptr;
        long v = wcstol(text, &end, 10);
        // The range may be inverted: low 10, high 0 checks the text against 0..10.
        const int32_t lo = u.low < u.high ? u.low : u.high, hi = u.low < u.high ? u.high : u.low;
        // Text with no digits, trailing characters such as "12a" or "12 ", or a value outside the
        // range is flagged bad, and pos keeps the stored value.
        if (end == text || *end != 0 || v < lo || v > hi) {
            if (bad) *bad = true;
        } else {
            u.pos = (int32_t)v;
        }
    }
    return u;
}

void showInBuddy(HWND hwnd, const UpDown& u) {
    // Nothing is written for a list buddy, or when the control lacks UDS_SETBUDDYINT.
    if (u.buddy == 0 || isList(u.buddy) || !(styleOf(hwnd) & UDS_SETBUDDYINT)) return;
    wchar_t text[16];
    // 16 characters hold any int32_t in decimal; "-2147483648" needs 12 with the terminator.
    swprintf(text, 16, L"%d", u.pos);
    SendMessageW(u.buddy, WM_SETTEXT, 0, (LPARAM)text);
}

// The user's step of delta: the parent may refuse it; the position stays inside the
// range, or goes round with UDS_WRAP. True when it moved.
bool step(HWND hwnd, int32_t delta) {
    UpDown u = current(hwnd, nullptr);
    const bool list = isList(u.buddy);
    // An empty list has nothing to select, so no notification is sent.
    if (list && u.high < 0) return false;  // no rows
    const int32_t lo = u.low < u.high ? u.low : u.high, hi = u.low < u.high ? u.high : u.low;
    // With low 10, high 0 and pos 5, a delta of +1 becomes dir -1 and gives 4, which moves toward
    // high.
    const int32_t dir = u.low <= u.high ? delta : -delta;  // an inverted range counts down
    // A list with no selection starts just outside the range, so the first step forward selects
    // row lo and the first step back selects the last row. int64_t keeps pos + dir from
    // overflowing at the int32_t limits.
    int64_t next = (int64_t)(list && u.pos < 0 ? (dir > 0 ? lo - 1 : hi + 1) : u.pos) + dir;
    if (next < lo || next > hi) {
        if (!(styleOf(hwnd) & UDS_WRAP)) return false;
        // Wrapping: with range 0..9, pos 9 and +1 gives 10, which becomes 0; going below lo gives
        // hi.
        next = next < lo ? hi : lo;
    }
    HWND parent = GetParent(hwnd);
    const int32_t id = GetWindowLongW(hwnd, GWL_ID);
    // iDelta is the real change, so a wrap from 9 to 0 reports -9, not +1.
    NMUPDOWN nm = {{hwnd, (uintptr_t)id, UDN_DELTAPOS}, u.pos, (int32_t)(next - u.pos)};
    // Any nonzero reply refuses the step before anything is stored or shown.
    if (parent != 0 && SendMessageW(parent, WM_NOTIFY, (WPARAM)id, (LPARAM)&nm) != 0) return false;
    u.pos = (int32_t)next;
    store(hwnd, u);
    if (list) {
        SendMessageW(u.buddy, LB_SETCURSEL, (WPARAM)u.pos, 0);
        HWND listParent = GetParent(u.buddy);
        const int32_t listId = GetWindowLongW(u.buddy, GWL_ID);
        // LBN_SELCHANGE goes only to lists with LBS_NOTIFY, packed as the id in the low word and
        // the code in the high word.
        if (listParent != 0 && (styleOf(u.buddy) & LBS_NOTIFY))
            SendMessageW(listParent, WM_COMMAND, (WPARAM)((uint32_t)listId & 0xFFFF) | (LBN_SELCHANGE << 16), u.buddy);
    } else {
        showInBuddy(hwnd, u);
    }
    if (parent != 0) {
        const UINT scroll = (styleOf(hwnd) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
        // Only the low 16 bits of the position fit in the high word of wParam.
        SendMessageW(parent, scroll, SB_THUMBPOSITION | ((WPARAM)(uint16_t)u.pos << 16), (LPARAM)hwnd);
    }
    // Repainting lets the arrows gray or ungray at the ends of the range.
    InvalidateRect(hwnd, nullptr, 0);
    return true;
}

// A list steps to the next row with Down or Right; a number counts up with Up or Right.
int32_t keyDelta(HWND updown, HWND buddy, WPARAM key) {
    const bool horz = (styleOf(updown) & UDS_HORZ) != 0;
    // Up and Down give 0 here, so buddyProc passes them on to the buddy.
    if (horz) return key == VK_LEFT ? -1 : key == VK_RIGHT ? 1 : 0;
    const int32_t up = isList(buddy) ? -1 : 1;
    return key == VK_UP ? up : key == VK_DOWN ? -up : 0;
}

LRESULT buddyProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // On WM_DESTROY the hook entry is removed before anything else, so no later message finds it.
    const Hook hook = message == WM_DESTROY ? hooks.take(hwnd) : hooks.get(hwnd);
    if (hook.updown == 0) return DefWindowProcW(hwnd, message, wParam, lParam);
    if (message == WM_DESTROY) {
        // The old procedure is restored, and below it still receives the WM_DESTROY.
        SetWindowProc(hwnd, hook.old);
        UpDown u = stateOf(hook.updown);
        // The control is cleared only while it still names this window as its buddy.
        if (u.buddy == hwnd) {
            u.buddy = 0;
            store(hook.updown, u);
        }
    } else if (message == WM_GETDLGCODE) {
        LRESULT code = CallWindowProcW(hook.old, hwnd, message, wParam, lParam);
        // A vertical control claims the arrow keys from the dialog; a horizontal one gives them up
        // even if the buddy wanted them, so the dialog moves focus with Up and Down.
        return (styleOf(hook.updown) & UDS_HORZ) ? (code & ~(LRESULT)DLGC_WANTARROWS) : (code | DLGC_WANTARROWS);
    } else if (message == WM_KEYDOWN && (styleOf(hook.updown) & UDS_ARROWKEYS)) {
        const int32_t delta = keyDelta(hook.updown, hwnd, wParam);
        if (delta != 0) {
            // The key is consumed even when step() refuses or cannot move.
            step(hook.updown, delta);
            return 0;
        }
    }
    return CallWindowProcW(hook.old, hwnd, message, wParam, lParam);
}

// Gives the buddy its own procedure back when this control hooked it.
void unhook(HWND updown, HWND buddy) {
    // A buddy hooked by another control keeps that hook.
    if (hooks.get(buddy).updown != updown) return;
    SetWindowProc(buddy, hooks.take(buddy).old);
}

HWND setBuddy(HWND hwnd, HWND buddy) {
    UpDown u = stateOf(hwnd);
    const HWND old = u.buddy;
    if (old != 0) unhook(hwnd, old);
    // An invalid handle leaves the control with no buddy; the old buddy is still returned.
    u.buddy = IsWindow(buddy) ? buddy : 0;
    store(hwnd, u);
    if (u.buddy == 0) return old;
    // The control still records this buddy, and its clicks and UDM calls use it, but unhook()
    // later leaves the other control's hook alone.
    if (hooks.get(buddy).updown != 0) return old;  // another control's buddy already: keys stay with it
    WNDPROC previous = SetWindowProc(buddy, buddyProc);
    hooks.put(buddy, {hwnd, previous});
    const uint32_t style = styleOf(hwnd);
    if (style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) {
        // Placed at the buddy's edge inside the buddy's old width, as tall as the buddy.
        RECT b, p = {0, 0, 0, 0}, me;
        GetWindowRect(buddy, &b);
        // The parent's origin converts screen rectangles to the parent's coordinates; with no
        // parent, screen coordinates are used as they are.
        if (GetParent(buddy) != 0) GetWindowRect(GetParent(buddy), &p);
        GetWindowRect(hwnd, &me);
        const int32_t h = b.bottom - b.top;
        int32_t w = me.right - me.left;
        // Example: buddy 100x20 at x 10, vertical control with width 0 gives w 20. UDS_ALIGNRIGHT
        // makes the buddy 80 wide and places the control at x 90, 20 wide.
        if (w <= 0) w = (style & UDS_HORZ) ? 2 * h : h;
        if (w > b.right - b.left) w = b.right - b.left;
        const int32_t bx = b.left - p.left, by = b.top - p.top, bw = b.right - b.left;
        if (style & UDS_ALIGNRIGHT) {
            MoveWindow(buddy, bx, by, bw - w, h, 1);
            MoveWindow(hwnd, bx + bw - w, by, w, h, 1);
        } else {
            MoveWindow(buddy, bx + w, by, bw - w, h, 1);
            MoveWindow(hwnd, bx, by, w, h, 1);
        }
    }
    // The position appears in the buddy as soon as it is bound.
    showInBuddy(hwnd, u);
    return old;
}

void arrow(ControlCanvas* c, int32_t cx, int32_t cy, int32_t dx, int32_t dy, uint16_t ink) {
    // a triangle of four lines pointing along (dx, dy)
    for (int32_t k = 0; k < 4; k++) {
        const int32_t along = (dx + dy) > 0 ? k - 2 : 2 - k;  // the tip is the shortest line
        const int32_t half = 3 - k;
        if (dx != 0) {
            ControlFill(c, cx + along, cy - half, cx + along + 1, cy + half + 1, ink);
        } else {
            ControlFill(c, cx - half, cy + along, cx + half + 1, cy + along + 1, ink);
        }
    }
}

void paint(HWND hwnd, HDC dc) {
    RECT r;
    GetClientRect(hwnd, &r);
    ControlCanvas c;
    // If the canvas cannot open, nothing is drawn.
    if (!ControlCanvasOpen(&c, r.right, r.bottom)) return;
    UpDown u = current(hwnd, nullptr);
    const uint32_t style = styleOf(hwnd);
    const bool wrap = (style & UDS_WRAP) != 0, list = isList(u.buddy);
    const int32_t lo = u.low < u.high ? u.low : u.high, hi = u.low < u.high ? u.high : u.low;
    // "back" steps down (the previous row, or a smaller number), "on" steps up
    bool backOn = wrap || (list ? u.pos > 0 : u.pos > lo);
    bool onOn = wrap || (list ? u.pos < u.high : u.pos < hi);
    // An empty list has both arrows grayed.
    if (list && u.high < 0) backOn = onOn = false;
    ControlFill(&c, 0, 0, r.right, r.bottom, UPDOWN_PIXEL_FRAME);
    ControlFill(&c, 1, 1, r.right - 1, r.bottom - 1, UPDOWN_PIXEL_BACKGROUND);
    const uint16_t backInk = backOn ? UPDOWN_PIXEL_ARROW : UPDOWN_PIXEL_GRAYED;
    const uint16_t onInk = onOn ? UPDOWN_PIXEL_ARROW : UPDOWN_PIXEL_GRAYED;
    if (style & UDS_HORZ) {
        ControlFill(&c, r.right / 2, 1, r.right / 2 + 1, r.bottom - 1, UPDOWN_PIXEL_FRAME);
        arrow(&c, r.right / 4, r.bottom / 2, -1, 0, backInk);
        arrow(&c, r.right * 3 / 4, r.bottom / 2, 1, 0, onInk);
    } else {
        ControlFill(&c, 1, r.bottom / 2, r.right - 1, r.bottom / 2 + 1, UPDOWN_PIXEL_FRAME);
        // a list's next row is below; a number's larger value above
        arrow(&c, r.right / 2, r.bottom / 4, 0, -1, list ? backInk : onInk);
        arrow(&c, r.right / 2, r.bottom * 3 / 4, 0, 1, list ? onInk : backInk);
    }
    ControlCanvasCopy(&c, dc);
    ControlCanvasClose(&c);
}

}  // namespace

LRESULT UpDownWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE: {
            // A fresh control starts from the defaults, so any earlier state for the handle is
            // replaced.
            controls.put(hwnd, UpDown());
            if (styleOf(hwnd) & UDS_AUTOBUDDY) {
                // the sibling made just before this control
                HWND before = 0;
                HWND parent = GetParent(hwnd);
                // Walks the parent's children from the first; the last one seen before this
                // control becomes the buddy.
                for (HWND ch = parent ? GetWindow(parent, GW_CHILD) : 0; ch != 0 && ch != hwnd;
                     ch = GetWindow(ch, GW_HWNDNEXT))
                    before = ch;
                if (before != 0) setBuddy(hwnd, before);
            }
            return 0;
        }
        case WM_PAINT:
            return ControlPaint(hwnd, paint);
        case WM_ERASEBKGND:
            // Paint fills the whole client area, so erasing is skipped.
            return 1;
        case WM_LBUTTONDOWN: {
            RECT r;
            GetClientRect(hwnd, &r);
            // Coordinates are sign-extended from 16 bits.
            const int32_t x = (int16_t)(lParam & 0xFFFF), y = (int16_t)((uint32_t)lParam >> 16);
            const UpDown u = stateOf(hwnd);
            int32_t delta;
            if (styleOf(hwnd) & UDS_HORZ) {
                delta = x < r.right / 2 ? -1 : 1;
            } else {
                // The upper half counts up for a number; for a list it is reversed, so the upper
                // half goes back a row.
                delta = y < r.bottom / 2 ? 1 : -1;
                if (isList(u.buddy)) delta = -delta;
            }
            // Focus moves to the buddy so the following arrow keys reach buddyProc.
            if (u.buddy != 0 && GetFocus() != u.buddy) SetFocus(u.buddy);
            step(hwnd, delta);
            return 0;
        }
        case UDM_SETBUDDY:
            return (LRESULT)setBuddy(hwnd, (HWND)wParam);
        case UDM_GETBUDDY:
            return (LRESULT)stateOf(hwnd).buddy;
        case UDM_SETRANGE:
        case UDM_SETRANGE32: {
            UpDown u = stateOf(hwnd);
            if (message == UDM_SETRANGE) {
                // Each half is a signed 16-bit value: high in the low word, low in the high word.
                u.high = (int16_t)(lParam & 0xFFFF);
                u.low = (int16_t)((uint32_t)lParam >> 16);
            } else {
                u.low = (int32_t)wParam;
                u.high = (int32_t)lParam;
            }
            const int32_t lo = u.low < u.high ? u.low : u.high, hi = u.low < u.high ? u.high : u.low;
            // The stored position is clamped into the new range; a list buddy still reports its
            // own selection.
            u.pos = u.pos < lo ? lo : u.pos > hi ? hi : u.pos;
            store(hwnd, u);
            InvalidateRect(hwnd, nullptr, 0);
            return 0;
        }
        case UDM_GETRANGE: {
            UpDown u = current(hwnd, nullptr);
            // For a list this is 0 and count - 1, each truncated to 16 bits.
            return (LRESULT)(((uint32_t)(uint16_t)u.low << 16) | (uint16_t)u.high);
        }
        case UDM_GETRANGE32: {
            UpDown u = current(hwnd, nullptr);
            if (wParam != 0) *(int32_t*)wParam = u.low;
            if (lParam != 0) *(int32_t*)lParam = u.high;
            return 0;
        }
        case UDM_SETPOS:
        case UDM_SETPOS32: {
            UpDown u = current(hwnd, nullptr);
            const int32_t old = u.pos;
            // UDM_SETPOS takes only a signed 16-bit position.
            int32_t want = message == UDM_SETPOS ? (int16_t)(lParam & 0xFFFF) : (int32_t)lParam;
            const int32_t lo = u.low < u.high ? u.low : u.high, hi = u.low < u.high ? u.high : u.low;
            want = want < lo ? lo : want > hi ? hi : want;
            if (isList(u.buddy)) {
                // Unlike step(), this sends no notification to the parent or the list's parent.
                SendMessageW(u.buddy, LB_SETCURSEL, (WPARAM)want, 0);
            } else {
                u.pos = want;
                store(hwnd, u);
                showInBuddy(hwnd, u);
            }
            InvalidateRect(hwnd, nullptr, 0);
            // The old position is the one read from the buddy, not only the stored one.
            return old;
        }
        case UDM_GETPOS: {
            bool bad = false;
            UpDown u = current(hwnd, &bad);
            // Only the low 16 bits of the position are returned; UDM_GETPOS32 gives all 32.
            return (LRESULT)(((uint32_t)(bad ? 1 : 0) << 16) | (uint16_t)u.pos);
        }
        case UDM_GETPOS32: {
            bool bad = false;
            UpDown u = current(hwnd, &bad);
            if (lParam != 0) *(BOOL*)lParam = bad ? 1 : 0;
            return u.pos;
        }
        case WM_DESTROY: {
            const UpDown u = stateOf(hwnd);
            // The buddy gets its procedure back before the state is dropped.
            if (u.buddy != 0) unhook(hwnd, u.buddy);
            controls.erase(hwnd);
            return 0;
        }
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}
