// The list view in report view. Its state lives in a map by window and is touched only
// by the window's own thread, as the EDIT control's is. Rows are one line of the font
// high plus 2; the heading row takes as much at the top unless LVS_NOCOLUMNHEADER.
#include "platform/listview.h"

#include "platform/control_draw.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct Column {
    std::wstring title;
    int32_t width;
};

struct Row {
    std::vector<std::wstring> texts;  // by column; missing ones are empty
    bool selected = false;
};

struct ListView {
    uint32_t style;
    std::vector<Column> columns;
    std::vector<Row> rows;
    int32_t focusedRow = -1;
    int32_t top = 0;
    bool focused = false;
};

std::mutex& listLock = *new std::mutex;
std::map<HWND, ListView*>& lists = *new std::map<HWND, ListView*>;

ListView* listOf(HWND hwnd) {
    std::lock_guard<std::mutex> g(listLock);
    auto it = lists.find(hwnd & ~1u);
    return it == lists.end() ? nullptr : it->second;
}

const MkFont* font() { return FontGetDefaultRecord(0, 0, 0, 0); }
int32_t rowHeight() { return (font() ? font()->height : 14) + 2; }
int32_t headerHeight(const ListView* l) { return (l->style & LVS_NOCOLUMNHEADER) ? 0 : rowHeight(); }

int32_t visibleRows(HWND hwnd, const ListView* l) {
    RECT r;
    GetClientRect(hwnd, &r);
    return std::max(1, (r.bottom - headerHeight(l)) / rowHeight());
}

int32_t textWidth(const std::wstring& s) {
    int32_t w = 0;
    for (wchar_t c : s) w += ControlUnitWidth(font(), (uint16_t)c);
    return w;
}

void ensureVisible(HWND hwnd, ListView* l, int32_t row) {
    if (row < 0) return;
    int32_t n = visibleRows(hwnd, l);
    if (row < l->top) l->top = row;
    if (row >= l->top + n) l->top = row - n + 1;
}

void notify(HWND hwnd, int32_t code) {
    HWND parent = GetParent(hwnd);
    if (parent == 0) return;
    NMHDR header = {hwnd, (uintptr_t)(uint32_t)GetWindowLongW(hwnd, GWL_ID), code};
    SendMessageW(parent, WM_NOTIFY, header.idFrom, (LPARAM)&header);
}

// Selection and focus as one (a single-selection list); the row is cut to the rows.
void choose(HWND hwnd, ListView* l, int32_t row) {
    if (l->rows.empty()) return;
    row = std::max(0, std::min(row, (int32_t)l->rows.size() - 1));
    for (Row& r : l->rows) r.selected = false;
    l->rows[row].selected = true;
    l->focusedRow = row;
    ensureVisible(hwnd, l, row);
    InvalidateRect(hwnd, nullptr, 0);
    notify(hwnd, LVN_ITEMCHANGED);
}

int32_t hitTest(HWND hwnd, const ListView* l, int32_t x, int32_t y, UINT* flags) {
    RECT r;
    GetClientRect(hwnd, &r);
    int32_t row = y < headerHeight(l) ? -1 : l->top + (y - headerHeight(l)) / rowHeight();
    bool on = x >= 0 && x < r.right && y < r.bottom && row >= 0 && row < (int32_t)l->rows.size();
    if (flags) *flags = on ? LVHT_ONITEM : LVHT_NOWHERE;
    return on ? row : -1;
}

void setState(ListView* l, int32_t row, const LVITEMW* item) {
    Row& r = l->rows[row];
    if (item->stateMask & LVIS_SELECTED) {
        bool on = (item->state & LVIS_SELECTED) != 0;
        if (on && (l->style & LVS_SINGLESEL))
            for (Row& other : l->rows) other.selected = false;
        r.selected = on;
    }
    if (item->stateMask & LVIS_FOCUSED) {
        if (item->state & LVIS_FOCUSED) {
            l->focusedRow = row;
        } else if (l->focusedRow == row) {
            l->focusedRow = -1;
        }
    }
}

void drawText(ControlCanvas& c, const std::wstring& s, int32_t x, int32_t y, uint16_t pixel) {
    for (wchar_t ch : s) x += ControlDrawUnit(&c, font(), (uint16_t)ch, x, y, pixel);
}

void paint(HWND hwnd, ListView* l, HDC dc) {
    RECT client;
    GetClientRect(hwnd, &client);
    ControlCanvas c;
    if (!ControlCanvasOpen(&c, client.right, client.bottom)) return;
    const int32_t w = client.right, h = client.bottom, rh = rowHeight(), hh = headerHeight(l);
    const uint32_t style = (uint32_t)GetWindowLongW(hwnd, GWL_STYLE);
    ControlFill(&c, 0, 0, w, h, 0xFFFF);
    if (hh > 0) {
        ControlFill(&c, 0, 0, w, hh, LISTVIEW_PIXEL_HEADER);
        int32_t x = 0;
        for (const Column& col : l->columns) {
            ControlCanvasClip(&c, {x, 0, x + col.width - 1, hh});
            drawText(c, col.title, x + 2, 1, 0x0000);
            ControlCanvasClip(&c, {0, 0, w, h});
            ControlFill(&c, x + col.width - 1, 0, x + col.width, hh, 0x0000);
            x += col.width;
        }
    }
    const bool showSelection = l->focused || (l->style & LVS_SHOWSELALWAYS);
    for (int32_t i = l->top; i < (int32_t)l->rows.size(); i++) {
        int32_t y = hh + (i - l->top) * rh;
        if (y >= h) break;
        const Row& row = l->rows[i];
        bool selected = row.selected && showSelection;
        if (selected) ControlFill(&c, 0, y, w, y + rh, 0x0010);
        int32_t x = 0;
        for (size_t k = 0; k < l->columns.size(); k++) {
            int32_t cw = l->columns[k].width;
            ControlCanvasClip(&c, {x, y, x + cw - 1, y + rh});
            if (k < row.texts.size()) drawText(c, row.texts[k], x + 2, y + 1, selected ? 0xFFFF : 0x0000);
            ControlCanvasClip(&c, {0, 0, w, h});
            x += cw;
        }
    }
    if (style & WS_BORDER) {
        ControlFill(&c, 0, 0, w, 1, 0x0000);
        ControlFill(&c, 0, h - 1, w, h, 0x0000);
        ControlFill(&c, 0, 0, 1, h, 0x0000);
        ControlFill(&c, w - 1, 0, w, h, 0x0000);
    }
    ControlCanvasCopy(&c, dc);
    ControlCanvasClose(&c);
}

LRESULT insertItem(HWND hwnd, ListView* l, const LVITEMW* item) {
    if (item == nullptr || item->iSubItem != 0) return -1;
    int32_t at = std::max(0, std::min(item->iItem, (int32_t)l->rows.size()));
    Row row;
    row.texts.push_back((item->mask & LVIF_TEXT) && item->pszText ? item->pszText : L"");
    l->rows.insert(l->rows.begin() + at, row);
    if (l->focusedRow >= at) l->focusedRow++;
    if (item->mask & LVIF_STATE) setState(l, at, item);
    InvalidateRect(hwnd, nullptr, 0);
    return at;
}

}  // namespace

LRESULT ListViewWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        const CREATESTRUCTW* cs = (const CREATESTRUCTW*)lParam;
        ListView* l = new ListView();
        l->style = cs ? cs->style : 0;
        std::lock_guard<std::mutex> g(listLock);
        lists[hwnd] = l;
        return 0;
    }
    ListView* l = listOf(hwnd);
    if (l == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
    const int32_t count = (int32_t)l->rows.size();
    const int32_t row = (int32_t)wParam;
    switch (message) {
        case WM_DESTROY: {
            std::lock_guard<std::mutex> g(listLock);
            lists.erase(hwnd);
            delete l;
            return 0;
        }
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            paint(hwnd, l, dc);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            l->focused = message == WM_SETFOCUS;
            InvalidateRect(hwnd, nullptr, 0);
            return 0;
        case WM_KEYDOWN: {
            int32_t from = l->focusedRow;
            switch (wParam) {
                case VK_UP:
                    choose(hwnd, l, from < 0 ? 0 : from - 1);
                    break;
                case VK_DOWN:
                    choose(hwnd, l, from < 0 ? 0 : from + 1);
                    break;
                case VK_HOME:
                    choose(hwnd, l, 0);
                    break;
                case VK_END:
                    choose(hwnd, l, count - 1);
                    break;
                case VK_RETURN:
                    notify(hwnd, NM_RETURN);
                    break;
            }
            return 0;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            if (GetFocus() != hwnd) SetFocus(hwnd);
            int32_t hit = hitTest(hwnd, l, (int16_t)(lParam & 0xFFFF), (int16_t)((uint32_t)lParam >> 16), nullptr);
            if (hit >= 0) choose(hwnd, l, hit);
            if (message == WM_LBUTTONDBLCLK) notify(hwnd, NM_DBLCLK);
            return 0;
        }
        case LVM_GETITEMCOUNT:
            return count;
        case LVM_DELETEITEM:
            if (row < 0 || row >= count) return 0;
            l->rows.erase(l->rows.begin() + row);
            if (l->focusedRow == row) l->focusedRow = -1;
            if (l->focusedRow > row) l->focusedRow--;
            l->top = std::max(0, std::min(l->top, (int32_t)l->rows.size() - 1));
            InvalidateRect(hwnd, nullptr, 0);
            return 1;
        case LVM_DELETEALLITEMS:
            l->rows.clear();
            l->focusedRow = -1;
            l->top = 0;
            InvalidateRect(hwnd, nullptr, 0);
            return 1;
        case LVM_GETNEXTITEM: {
            uint32_t flags = (uint32_t)lParam;
            for (int32_t i = row < 0 ? 0 : row + 1; i < count; i++) {
                bool ok = (!(flags & LVNI_SELECTED) || l->rows[i].selected) &&
                          (!(flags & LVNI_FOCUSED) || l->focusedRow == i);
                if (ok) return i;
            }
            return -1;
        }
        case LVM_HITTEST: {
            LVHITTESTINFO* info = (LVHITTESTINFO*)lParam;
            if (info == nullptr) return -1;
            info->iItem = hitTest(hwnd, l, info->pt.x, info->pt.y, &info->flags);
            info->iSubItem = 0;
            return info->iItem;
        }
        case LVM_ENSUREVISIBLE:
            if (row < 0 || row >= count) return 0;
            ensureVisible(hwnd, l, row);
            InvalidateRect(hwnd, nullptr, 0);
            return 1;
        case LVM_GETCOLUMNWIDTH:
            return row >= 0 && row < (int32_t)l->columns.size() ? l->columns[row].width : 0;
        case LVM_SETCOLUMNWIDTH:
            if (row < 0 || row >= (int32_t)l->columns.size()) return 0;
            l->columns[row].width = std::max(0, (int32_t)lParam);
            InvalidateRect(hwnd, nullptr, 0);
            return 1;
        case LVM_GETTOPINDEX:
            return l->top;
        case LVM_SETITEMSTATE: {
            const LVITEMW* item = (const LVITEMW*)lParam;
            if (item == nullptr || row < -1 || row >= count) return 0;
            if (row == -1) {
                for (int32_t i = 0; i < count; i++) setState(l, i, item);
            } else {
                setState(l, row, item);
            }
            InvalidateRect(hwnd, nullptr, 0);
            return 1;
        }
        case LVM_GETITEMSTATE:
            if (row < 0 || row >= count) return 0;
            return (LRESULT)(((l->rows[row].selected ? (uint32_t)LVIS_SELECTED : 0u) |
                              (l->focusedRow == row ? (uint32_t)LVIS_FOCUSED : 0u)) &
                             (uint32_t)lParam);
        case LVM_INSERTITEMW:
            return insertItem(hwnd, l, (const LVITEMW*)lParam);
        case LVM_GETSTRINGWIDTHW:
            return lParam ? textWidth((const wchar_t*)lParam) : 0;
        case LVM_INSERTCOLUMNW: {
            const LVCOLUMNW* col = (const LVCOLUMNW*)lParam;
            if (col == nullptr) return -1;
            int32_t at = std::max(0, std::min(row, (int32_t)l->columns.size()));
            Column c = {(col->mask & LVCF_TEXT) && col->pszText ? col->pszText : L"",
                        (col->mask & LVCF_WIDTH) ? std::max(0, col->cx) : 0};
            l->columns.insert(l->columns.begin() + at, c);
            for (Row& r : l->rows)
                if ((int32_t)r.texts.size() > at) r.texts.insert(r.texts.begin() + at, L"");
            InvalidateRect(hwnd, nullptr, 0);
            return at;
        }
        case LVM_GETITEMTEXTW: {
            LVITEMW* item = (LVITEMW*)lParam;
            if (item == nullptr || item->pszText == nullptr || item->cchTextMax <= 0) return 0;
            std::wstring text;
            if (row >= 0 && row < count && item->iSubItem >= 0 && item->iSubItem < (int32_t)l->rows[row].texts.size())
                text = l->rows[row].texts[item->iSubItem];
            int32_t n = std::min((int32_t)text.size(), item->cchTextMax - 1);
            std::copy(text.begin(), text.begin() + n, item->pszText);
            item->pszText[n] = 0;
            return n;
        }
        case LVM_SETITEMTEXTW: {
            const LVITEMW* item = (const LVITEMW*)lParam;
            if (item == nullptr || row < 0 || row >= count || item->iSubItem < 0 || item->iSubItem >= 256) return 0;
            std::vector<std::wstring>& texts = l->rows[row].texts;
            if ((int32_t)texts.size() <= item->iSubItem) texts.resize((size_t)item->iSubItem + 1);
            texts[item->iSubItem] = item->pszText ? item->pszText : L"";
            InvalidateRect(hwnd, nullptr, 0);
            return 1;
        }
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}
