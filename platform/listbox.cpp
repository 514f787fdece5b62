// LISTBOX: rows, values, selection and the first row shown live in a map by window,
// touched by the window's thread (the map's lock guards the rest).
#include "platform/listbox.h"

#include "platform/control_draw.h"
#include "platform/control_state.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// One entry of the list: the text it shows and the value that LB_SETITEMDATA stores, which is 0
// when the row is inserted.
struct Row {
    std::wstring text;
    LPARAM data;
};
// The state kept for each window. selected is -1 when no row is selected, and top is the index of
// the first row drawn. Inserting and deleting rows shift selected so that it keeps pointing at the
// same row.
struct List {
    std::vector<Row> rows;
    int32_t selected = -1;
    int32_t top = 0;
};

// Held by reference to a heap object that is never deleted, so no destructor runs for the map when
// the process exits.
ControlState<List>& lists = *new ControlState<List>;

// A row is the default font's height plus 4 pixels. When no default font is found, that is 14 + 4
// = 18.
int32_t rowHeight() {
    const MkFont* font = FontGetDefaultRecord(0, 0, 0, 0);
    return (font ? font->height : 14) + 4;
}

// Rows that show whole (at least one).
int32_t rowsShown(HWND hwnd) {
    RECT r;
    GetClientRect(hwnd, &r);
    // A border takes one pixel at the top and one at the bottom. For example, a bordered client
    // area 100 high with 18-pixel rows shows 98 / 18 = 5 whole rows.
    const int32_t inner = r.bottom - ((GetWindowLongW(hwnd, GWL_STYLE) & WS_BORDER) ? 2 : 0);
    return std::max<int32_t>(1, inner / rowHeight());
}

// The selection is kept in view.
void keepInView(HWND hwnd, List& l) {
    const int32_t shown = rowsShown(hwnd);
    // First scrolls up or down just far enough to show the selection, then clamps top to the range
    // 0 to rows minus shown. For example, with 10 rows, 4 shown, top 2 and row 7 selected, 7 >= 6
    // gives top 4. An empty list clamps top to 0.
    if (l.selected >= 0 && l.selected < l.top) l.top = l.selected;
    if (l.selected >= l.top + shown) l.top = l.selected - shown + 1;
    l.top = std::max<int32_t>(0, std::min<int32_t>(l.top, (int32_t)l.rows.size() - shown));
}

void paint(HWND hwnd, HDC dc) {
    RECT r;
    GetClientRect(hwnd, &r);
    ControlCanvas c;
    if (!ControlCanvasOpen(&c, r.right, r.bottom)) return;
    // The state is copied out under the lock, so the drawing below works on a snapshot and holds
    // no lock.
    const List l = lists.with(hwnd, [](const List& state) { return state; });
    const bool border = (GetWindowLongW(hwnd, GWL_STYLE) & WS_BORDER) != 0;
    const bool focused = GetFocus() == hwnd;
    const MkFont* font = FontGetDefaultRecord(0, 0, 0, 0);
    ControlFill(&c, 0, 0, r.right, r.bottom, border ? LISTBOX_PIXEL_FRAME : LISTBOX_PIXEL_BACKGROUND);
    const int32_t b = border ? 1 : 0;
    ControlFill(&c, b, b, r.right - b, r.bottom - b, LISTBOX_PIXEL_BACKGROUND);
    ControlCanvasClip(&c, {b, b, r.right - b, r.bottom - b});
    const int32_t h = rowHeight();
    // One row that fills the list (a spinner) is centred in its height.
    int32_t y = b + (rowsShown(hwnd) == 1 ? std::max<int32_t>(0, (r.bottom - 2 * b - h) / 2) : 0);
    // The loop stops after the last row or at the bottom edge. A row that only partly fits is
    // still drawn and cut off by the clip.
    for (int32_t i = l.top; i < (int32_t)l.rows.size() && y < r.bottom - b; i++, y += h) {
        uint16_t ink = LISTBOX_PIXEL_TEXT;
        if (i == l.selected) {
            // The selected row gets a different fill when the list has focus, and its text is
            // drawn in the background colour only in that case.
            ControlFill(&c, b, y, r.right - b, y + h, focused ? LISTBOX_PIXEL_SELECTION : LISTBOX_PIXEL_SELECTION_IDLE);
            if (focused) ink = LISTBOX_PIXEL_BACKGROUND;
        }
        int32_t x = b + 3;
        // Each character is drawn on its own, and x advances by the width that ControlDrawUnit
        // answers.
        for (wchar_t ch : l.rows[i].text) x += ControlDrawUnit(&c, font, (uint16_t)ch, x, y + 2, ink);
    }
    ControlCanvasCopy(&c, dc);
    ControlCanvasClose(&c);
}

void notifyChange(HWND hwnd) {
    if (!(GetWindowLongW(hwnd, GWL_STYLE) & LBS_NOTIFY)) return;
    HWND parent = GetParent(hwnd);
    const int32_t id = GetWindowLongW(hwnd, GWL_ID);
    // wParam carries the control id in the low word and LBN_SELCHANGE in the high word, and lParam
    // is the list's own window. Nothing is sent unless the list has the LBS_NOTIFY style.
    if (parent != 0) SendMessageW(parent, WM_COMMAND, (WPARAM)((uint32_t)id & 0xFFFF) | (LBN_SELCHANGE << 16), hwnd);
}

// Selects row (kept inside the rows) as the user does: the parent hears of a change.
void choose(HWND hwnd, int32_t row) {
    bool empty = false;
    // Only the selection is changed inside the lock. The repaint and the parent's notice happen
    // after with() returns.
    const bool changed = lists.with(hwnd, [&](List& l) {
        empty = l.rows.empty();
        if (empty) return false;
        // The row is clamped into range, so Down on the last of 10 rows asks for row 10, gets 9,
        // finds nothing moved and sends no notice.
        row = std::max<int32_t>(0, std::min<int32_t>(row, (int32_t)l.rows.size() - 1));
        const bool moved = row != l.selected;
        l.selected = row;
        keepInView(hwnd, l);
        return moved;
    });
    if (empty) return;
    InvalidateRect(hwnd, nullptr, 0);
    if (changed) notifyChange(hwnd);
}

LRESULT insert(HWND hwnd, int32_t at, const wchar_t* text) {
    return lists.with(hwnd, [&](List& l) -> LRESULT {
        // A negative index, as LB_ADDSTRING passes, appends; so does an index equal to the count.
        // Any larger index fails with LB_ERR. Unlike the other changes, inserting does not scroll.
        if (at < 0) at = (int32_t)l.rows.size();
        if (at > (int32_t)l.rows.size()) return LB_ERR;
        // A null text pointer inserts an empty row.
        l.rows.insert(l.rows.begin() + at, Row{text ? text : L"", 0});
        if (l.selected >= at) l.selected++;
        return at;
    });
}

}  // namespace

LRESULT ListBoxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            lists.put(hwnd, List());
            return 0;
        case WM_PAINT:
            return ControlPaint(hwnd, paint);
        case WM_ERASEBKGND:
            // The background is left unerased, because paint fills the whole client area itself.
            return 1;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
        case WM_SIZE:
            InvalidateRect(hwnd, nullptr, 0);
            return DefWindowProcW(hwnd, message, wParam, lParam);
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_KEYDOWN: {
            int32_t selected = -1, count = 0;
            lists.with(hwnd, [&](const List& l) {
                selected = l.selected;
                count = (int32_t)l.rows.size();
            });
            // With no selection, both Up and Down pick row 0 (Down asks for -1 + 1). End on an
            // empty list asks for row -1, and choose ignores it.
            if (wParam == VK_UP) choose(hwnd, selected < 0 ? 0 : selected - 1);
            if (wParam == VK_DOWN) choose(hwnd, selected + 1);
            if (wParam == VK_HOME) choose(hwnd, 0);
            if (wParam == VK_END) choose(hwnd, count - 1);
            return 0;
        }
        case WM_LBUTTONDOWN: {
            if (GetFocus() != hwnd) SetFocus(hwnd);
            // The high word of lParam is sign-extended, so a click above the client area gives a
            // negative y.
            const int32_t y = (int16_t)((uint32_t)lParam >> 16);
            int32_t top = 0, count = 0;
            lists.with(hwnd, [&](const List& l) {
                top = l.top;
                count = (int32_t)l.rows.size();
            });
            const int32_t b = (GetWindowLongW(hwnd, GWL_STYLE) & WS_BORDER) ? 1 : 0;
            // When a single row fills the list, a click anywhere picks top. Otherwise the row
            // comes from y; for example, with a border, top 3, y 40 and 18-pixel rows, 3 + 39 / 18
            // = 5.
            const int32_t row = rowsShown(hwnd) == 1 ? top : top + (y - b) / rowHeight();
            // Clicks on the top border or below the last row select nothing.
            if (y >= b && row < count) choose(hwnd, row);
            return 0;
        }
        case LB_ADDSTRING:
        case LB_INSERTSTRING: {
            // The answer is the index of the new row or LB_ERR, and the list is repainted in both
            // cases.
            LRESULT at = insert(hwnd, message == LB_ADDSTRING ? -1 : (int32_t)wParam, (const wchar_t*)lParam);
            InvalidateRect(hwnd, nullptr, 0);
            return at;
        }
        case LB_DELETESTRING: {
            const LRESULT left = lists.with(hwnd, [&](List& l) -> LRESULT {
                const int32_t at = (int32_t)wParam;
                if (at < 0 || at >= (int32_t)l.rows.size()) return LB_ERR;
                l.rows.erase(l.rows.begin() + at);
                // Deleting the selected row leaves no selection. The answer is the number of rows
                // left.
                if (l.selected == at) l.selected = -1;
                if (l.selected > at) l.selected--;
                keepInView(hwnd, l);
                return (LRESULT)l.rows.size();
            });
            if (left == LB_ERR) return LB_ERR;
            InvalidateRect(hwnd, nullptr, 0);
            return left;
        }
        case LB_RESETCONTENT:
            lists.put(hwnd, List());
            InvalidateRect(hwnd, nullptr, 0);
            return 0;
        case LB_SETCURSEL: {
            const LRESULT answer = lists.with(hwnd, [&](List& l) -> LRESULT {
                const int32_t at = (int32_t)wParam;
                const bool valid = at >= 0 && at < (int32_t)l.rows.size();
                // An index out of range clears the selection and answers LB_ERR. Unlike a user's
                // choice, this sends no notice to the parent.
                l.selected = valid ? at : -1;
                keepInView(hwnd, l);
                return valid ? at : LB_ERR;
            });
            InvalidateRect(hwnd, nullptr, 0);
            return answer;
        }
        case LB_GETCURSEL:
            return lists.with(hwnd, [](const List& l) { return (LRESULT)l.selected; });
        case LB_GETITEMHEIGHT:
            return rowHeight();
        case LB_GETTOPINDEX:
            return lists.with(hwnd, [](const List& l) { return (LRESULT)l.top; });
        case LB_GETCOUNT:
            return lists.with(hwnd, [](const List& l) { return (LRESULT)l.rows.size(); });
        case LB_GETTEXT:
        case LB_GETTEXTLEN:
        case LB_GETITEMDATA:
        case LB_SETITEMDATA:
            return lists.with(hwnd, [&](List& l) -> LRESULT {
                const int32_t at = (int32_t)wParam;
                if (at < 0 || at >= (int32_t)l.rows.size()) return LB_ERR;
                Row& row = l.rows[at];
                if (message == LB_GETTEXTLEN) return (LRESULT)row.text.size();
                if (message == LB_GETITEMDATA) return row.data;
                if (message == LB_SETITEMDATA) {
                    row.data = lParam;
                    return 0;
                }
                // LB_GETTEXT copies the text and a NUL into the caller's buffer, which must hold
                // length + 1 characters because no size is passed.
                if (lParam == 0) return LB_ERR;
                wchar_t* out = (wchar_t*)lParam;
                row.text.copy(out, row.text.size());
                out[row.text.size()] = 0;
                return (LRESULT)row.text.size();
            });
        case LB_FINDSTRINGEXACT: {
            if (lParam == 0) return LB_ERR;
            const std::wstring want = (const wchar_t*)lParam;
            return lists.with(hwnd, [&](const List& l) -> LRESULT {
                const int32_t n = (int32_t)l.rows.size();
                // The exact, case-sensitive search starts after wParam and wraps around. With 5
                // rows and wParam 3, rows 4, 0, 1, 2 and 3 are checked in that order. A wParam out
                // of range starts at row 0, and an empty list skips the loop.
                const int32_t start = (int32_t)wParam < 0 || (int32_t)wParam >= n ? -1 : (int32_t)wParam;
                for (int32_t k = 1; k <= n; k++) {
                    const int32_t i = (start + k) % n;
                    if (l.rows[i].text == want) return i;
                }
                return LB_ERR;
            });
        }
        case WM_DESTROY:
            // The window's state is dropped here, so later messages to this window find no entry
            // in the map.
            lists.erase(hwnd);
            return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}
