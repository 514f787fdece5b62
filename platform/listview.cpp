// The list view. Its state lives in a map by window and is touched only by the window's
// own thread, as the EDIT control's is. In report view rows are one line of the font
// high plus 2 (or the small image's height plus 2 when taller); the heading row takes a
// line at the top unless LVS_NOCOLUMNHEADER. In icon view the cells are laid in rows as
// many as fit across, each the image's size plus a margin wide and the image and one
// line of label high.
#include "platform/listview.h"

#include "platform/control_draw.h"
#include "platform/control_state.h"
#include "platform/menu.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A report-view column: its heading and its width in pixels; a width is never stored below 0.
struct Column {
    std::wstring title;
    int32_t width;
};

// One item. Its texts are indexed by column; the first text is the label shown in icon view.
struct Row {
    std::vector<std::wstring> texts;  // by column; missing ones are empty
    bool selected = false;
    // This is -1 until LVIF_IMAGE sets it, and it is handed to the image list as it stands when
    // drawing.
    int32_t image = -1;
    // The caller's value, returned by LVM_GETITEMW and carried in LVN_ITEMACTIVATE.
    LPARAM param = 0;
};

// Per-window state, created on WM_CREATE and deleted on WM_DESTROY. Selection lives in each Row,
// while focus is a single index here.
struct ListView {
    HWND hwnd;
    std::vector<Column> columns;
    std::vector<Row> rows;
    // This is -1 when no item has the focus. Insertions and deletions shift it so it keeps naming
    // the same row.
    int32_t focusedRow = -1;
    // Counted in lines, not items. In icon view, top 2 with 4 cells across shows item 8 first.
    int32_t top = 0;  // the first row shown (report), or the first line of cells (icons)
    // Set by WM_SETFOCUS and WM_KILLFOCUS. Without LVS_SHOWSELALWAYS, the selection is drawn only
    // while this is true.
    bool focused = false;
    // Both image lists are only referenced. Nothing here releases them, not even WM_DESTROY.
    HIMAGELIST normal = nullptr;
    HIMAGELIST small = nullptr;
};

// Allocated once and never deleted, so the map outlives every window.
ControlState<ListView*>& lists = *new ControlState<ListView*>;

// Returns nullptr when no state is stored, and the window procedure then hands the message to the
// default procedure.
ListView* listOf(HWND hwnd) { return lists.get(hwnd & ~1u, nullptr); }

const MkFont* font() { return FontGetDefaultRecord(0, 0, 0, 0); }
// Falls back to 14 when no default font record exists, so a line is then 16 pixels.
int32_t lineHeight() { return (font() ? font()->height : 14) + 2; }

uint32_t styleOf(const ListView* l) { return (uint32_t)GetWindowLongW(l->hwnd, GWL_STYLE); }
bool iconView(const ListView* l) { return (styleOf(l) & LVS_TYPEMASK) == LVS_ICON; }

// Gives 0 when the small list reports no size. Callers use 0 to mean "no image column".
int32_t smallWidth(const ListView* l) {
    int32_t cx = 0;
    return ImageList_GetIconSize(l->small, &cx, nullptr) ? cx : 0;
}

// The taller of a text line and the small image plus 2. With 32-pixel images and a 16-pixel line,
// rows are 34 high.
int32_t rowHeight(const ListView* l) {
    int32_t cy = 0;
    ImageList_GetIconSize(l->small, nullptr, &cy);
    return std::max(lineHeight(), cy + 2);
}
// Icon view never has a heading row, whatever the style says.
int32_t headerHeight(const ListView* l) { return (styleOf(l) & LVS_NOCOLUMNHEADER) || iconView(l) ? 0 : lineHeight(); }

RECT clientOf(const ListView* l) {
    RECT r;
    GetClientRect(l->hwnd, &r);
    return r;
}

// Icon view's cells.
struct Grid {
    int32_t columns, cellW, cellH, icon;
};
// Cells are at least 76 pixels wide, and the client width is shared out evenly among them. With
// 320 pixels and 32x32 images: want = max(48, 76) = 76, so 4 columns of 80 pixels, each 32 + 8 +
// 16 = 56 high.
Grid grid(const ListView* l) {
    int32_t cx = 32, cy = 32;
    // Any failure to report a size falls back to 32x32 cells.
    if (!ImageList_GetIconSize(l->normal, &cx, &cy)) cx = cy = 32;
    RECT r = clientOf(l);
    int32_t want = std::max(cx + 16, 76);
    int32_t columns = std::max(1, r.right / want);
    return {columns, std::max(1, r.right / columns), cy + 8 + lineHeight(), cx};
}

// Lines (rows, or lines of cells) in view, at least one.
int32_t pageLines(const ListView* l) {
    RECT r = clientOf(l);
    int32_t unit = iconView(l) ? grid(l).cellH : rowHeight(l);
    // Only whole lines count. With 200 pixels, a 16-pixel heading and 16-pixel rows, (200 - 16) /
    // 16 = 11.
    return std::max(1, (r.bottom - headerHeight(l)) / unit);
}
int32_t lineOf(const ListView* l, int32_t item) { return iconView(l) ? item / grid(l).columns : item; }
int32_t itemsPerLine(const ListView* l) { return iconView(l) ? grid(l).columns : 1; }
int32_t lineCount(const ListView* l) {
    int32_t per = itemsPerLine(l);
    // Rounds up so that a partly filled last line counts: 10 icons at 4 across make 3 lines.
    return ((int32_t)l->rows.size() + per - 1) / per;
}

int32_t textWidth(const std::wstring& s) {
    int32_t w = 0;
    for (wchar_t c : s) w += ControlUnitWidth(font(), (uint16_t)c);
    return w;
}

// Scrolls as little as possible. With top 0, 11 lines in view and item 15, top becomes 5 so the
// item is on the last line. A negative item, meaning no focus, leaves top alone.
void ensureVisible(ListView* l, int32_t item) {
    if (item < 0) return;
    int32_t line = lineOf(l, item), n = pageLines(l);
    if (line < l->top) l->top = line;
    if (line >= l->top + n) l->top = line - n + 1;
}

// The max is applied last, so when everything fits (lineCount below pageLines) top is 0 rather
// than negative.
void keepTopInRange(ListView* l) { l->top = std::max(0, std::min(l->top, lineCount(l) - pageLines(l))); }

RECT itemRect(const ListView* l, int32_t item) {
    RECT c = clientOf(l);
    if (iconView(l)) {
        Grid g = grid(l);
        // The y is relative to the first line in view, so items above it get negative coordinates.
        int32_t x = (item % g.columns) * g.cellW, y = (item / g.columns - l->top) * g.cellH;
        return {x, y, x + g.cellW, y + g.cellH};
    }
    // Report rows span the whole client width regardless of the column widths.
    int32_t y = headerHeight(l) + (item - l->top) * rowHeight(l);
    return {0, y, c.right, y + rowHeight(l)};
}

// Sends a bare NMHDR with the control id from GWL_ID. A window without a parent sends nothing. The
// header lives on the stack only for the duration of the synchronous send.
void notify(ListView* l, int32_t code) {
    HWND parent = GetParent(l->hwnd);
    if (parent == 0) return;
    NMHDR header = {l->hwnd, (uintptr_t)(uint32_t)GetWindowLongW(l->hwnd, GWL_ID), code};
    SendMessageW(parent, WM_NOTIFY, header.idFrom, (LPARAM)&header);
}

void notifyActivate(ListView* l, int32_t item, POINT at) {
    HWND parent = GetParent(l->hwnd);
    if (parent == 0) return;
    NMITEMACTIVATE n = {};
    n.hdr = {l->hwnd, (uintptr_t)(uint32_t)GetWindowLongW(l->hwnd, GWL_ID), LVN_ITEMACTIVATE};
    n.iItem = item;
    n.ptAction = at;
    // A negative or out-of-range item carries 0 instead of a row's param.
    n.lParam = item >= 0 && item < (int32_t)l->rows.size() ? l->rows[item].param : 0;
    // uOldState and uChanged stay 0 from the zero initialisation.
    n.uNewState = item >= 0 ? LVIS_SELECTED | LVIS_FOCUSED : 0;
    SendMessageW(parent, WM_NOTIFY, n.hdr.idFrom, (LPARAM)&n);
}

// Selection and focus as one (a single-selection list); the item is cut to the items.
void choose(ListView* l, int32_t item) {
    // An empty list changes nothing and sends no LVN_ITEMCHANGED.
    if (l->rows.empty()) return;
    // Out-of-range requests land on the nearest end: -3 picks row 0, and 99 in a 10-row list picks
    // row 9.
    item = std::max(0, std::min(item, (int32_t)l->rows.size() - 1));
    for (Row& r : l->rows) r.selected = false;
    l->rows[item].selected = true;
    l->focusedRow = item;
    ensureVisible(l, item);
    InvalidateRect(l->hwnd, nullptr, 0);
    // Sent even when the item was already the selected and focused one.
    notify(l, LVN_ITEMCHANGED);
}

int32_t hitTest(const ListView* l, int32_t x, int32_t y, UINT* flags) {
    RECT r = clientOf(l);
    int32_t item = -1;
    // Points in the heading row or outside the client miss.
    if (x >= 0 && x < r.right && y >= headerHeight(l) && y < r.bottom) {
        if (iconView(l)) {
            Grid g = grid(l);
            int32_t column = x / g.cellW;
            // Points right of the last full cell, past columns * cellW, miss rather than falling
            // into a nonexistent column.
            if (column < g.columns) item = (l->top + y / g.cellH) * g.columns + column;
        } else {
            item = l->top + (y - headerHeight(l)) / rowHeight(l);
        }
    }
    // Only an existing row counts, so a point below the last item returns -1 with LVHT_NOWHERE.
    bool on = item >= 0 && item < (int32_t)l->rows.size();
    if (flags) *flags = on ? LVHT_ONITEM : LVHT_NOWHERE;
    return on ? item : -1;
}

// Only the bits named in stateMask change. The caller must pass a valid row index.
void setState(ListView* l, int32_t row, const LVITEMW* item) {
    Row& r = l->rows[row];
    if (item->stateMask & LVIS_SELECTED) {
        bool on = (item->state & LVIS_SELECTED) != 0;
        // With LVS_SINGLESEL, selecting a row clears all the others first. Deselecting never
        // touches the other rows.
        if (on && (styleOf(l) & LVS_SINGLESEL))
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

// The label cut to width with "..." when it does not fit.
std::wstring fitLabel(const std::wstring& s, int32_t width) {
    // Keeps characters while they and the dots still fit. If not even one fits, the result is
    // "..." alone, which may be wider than width.
    if (textWidth(s) <= width) return s;
    const int32_t dots = textWidth(L"...");
    std::wstring out;
    int32_t used = 0;
    for (wchar_t ch : s) {
        int32_t w = ControlUnitWidth(font(), (uint16_t)ch);
        if (used + w + dots > width) break;
        out += ch;
        used += w;
    }
    return out + L"...";
}

void drawImage(ControlCanvas& c, HIMAGELIST list, int32_t index, int32_t x, int32_t y) {
    const Bitmap16* b = ImageList_GetBitmap(list, index);
    if (b == nullptr) return;
    // Converts the canvas clip (origin plus size) into the edge form BlendBitmap takes.
    RECT clip = {c.clip.x, c.clip.y, c.clip.x + c.clip.width, c.clip.y + c.clip.height};
    BlendBitmap(c.surface.pixels, c.surface.width, clip, b, x, y);
}

// Each cell is clipped to its column minus one pixel, so text cannot cross into the next column or
// its separator line.
void paintReport(ListView* l, ControlCanvas& c, bool showSelection) {
    const int32_t w = c.surface.width, h = c.surface.height, rh = rowHeight(l), hh = headerHeight(l);
    if (hh > 0) {
        ControlFill(&c, 0, 0, w, hh, LISTVIEW_PIXEL_HEADER);
        int32_t x = 0;
        for (const Column& col : l->columns) {
            // The heading text is clipped to the column, and the separator is drawn after the clip
            // is reset, on the column's last pixel.
            ControlCanvasClip(&c, {x, 0, x + col.width - 1, hh});
            drawText(c, col.title, x + 2, 1, 0x0000);
            ControlCanvasClip(&c, {0, 0, w, h});
            ControlFill(&c, x + col.width - 1, 0, x + col.width, hh, 0x0000);
            x += col.width;
        }
    }
    // Centres a line of text in taller rows. With 34-pixel rows and a 16-pixel line, textDy = 18 /
    // 2 + 1 = 10.
    const int32_t imageW = smallWidth(l), textDy = (rh - lineHeight()) / 2 + 1;
    for (int32_t i = l->top; i < (int32_t)l->rows.size(); i++) {
        int32_t y = hh + (i - l->top) * rh;
        // Rows that start below the client are skipped; the last partly visible row is still
        // drawn.
        if (y >= h) break;
        const Row& row = l->rows[i];
        bool selected = row.selected && showSelection;
        if (selected) ControlFill(&c, 0, y, w, y + rh, LISTVIEW_PIXEL_SELECTION);
        int32_t x = 0;
        for (size_t k = 0; k < l->columns.size(); k++) {
            int32_t cw = l->columns[k].width;
            ControlCanvasClip(&c, {x, y, x + cw - 1, y + rh});
            int32_t tx = x + 2;
            // The image and its 4-pixel gap are placed in column 0 only, and only when a small
            // list reports a width.
            if (k == 0 && imageW > 0) {
                drawImage(c, l->small, row.image, x + 2, y + 1);
                tx += imageW + 4;
            }
            // Columns without a stored text for this row are left blank.
            if (k < row.texts.size()) drawText(c, row.texts[k], tx, y + textDy, selected ? 0xFFFF : 0x0000);
            ControlCanvasClip(&c, {0, 0, w, h});
            x += cw;
        }
    }
}

void paintIcons(ListView* l, ControlCanvas& c, bool showSelection) {
    const int32_t w = c.surface.width, h = c.surface.height;
    Grid g = grid(l);
    // Starts at the first item of the top line of cells.
    for (int32_t i = l->top * g.columns; i < (int32_t)l->rows.size(); i++) {
        RECT r = itemRect(l, i);
        if (r.top >= h) break;
        const Row& row = l->rows[i];
        bool selected = row.selected && showSelection;
        // The image is centred across the cell, 3 pixels below its top edge.
        int32_t ix = r.left + (g.cellW - g.icon) / 2, iy = r.top + 3;
        if (selected) {
            ControlFill(&c, ix - 2, iy - 2, ix + g.icon + 2, iy + g.icon + 2, LISTVIEW_PIXEL_SELECTION);
        }
        drawImage(c, l->normal, row.image, ix, iy);
        // An item without texts gets an empty label. Labels are cut to 2 pixels inside each side
        // of the cell.
        std::wstring label = fitLabel(row.texts.empty() ? L"" : row.texts[0], g.cellW - 4);
        int32_t lw = textWidth(label), lx = r.left + (g.cellW - lw) / 2, ly = iy + g.icon + 4;
        if (selected) ControlFill(&c, lx - 1, ly - 1, lx + lw + 1, ly + lineHeight() - 1, LISTVIEW_PIXEL_SELECTION);
        ControlCanvasClip(&c, {r.left, r.top, r.right, r.bottom});
        drawText(c, label, lx, ly, selected ? 0xFFFF : 0x0000);
        ControlCanvasClip(&c, {0, 0, w, h});
    }
}

// Draws into an off-screen canvas and copies it out in one step. If the canvas cannot be opened,
// nothing is drawn.
void paint(ListView* l, HDC dc) {
    RECT client = clientOf(l);
    ControlCanvas c;
    if (!ControlCanvasOpen(&c, client.right, client.bottom)) return;
    const int32_t w = client.right, h = client.bottom;
    const uint32_t style = styleOf(l);
    ControlFill(&c, 0, 0, w, h, 0xFFFF);
    // The selection colour shows while the list has focus, or always with LVS_SHOWSELALWAYS.
    const bool showSelection = l->focused || (style & LVS_SHOWSELALWAYS);
    if (iconView(l)) {
        paintIcons(l, c, showSelection);
    } else {
        paintReport(l, c, showSelection);
    }
    // The border is drawn last so it lies over rows and headings.
    if (style & WS_BORDER) {
        ControlFill(&c, 0, 0, w, 1, 0x0000);
        ControlFill(&c, 0, h - 1, w, h, 0x0000);
        ControlFill(&c, 0, 0, 1, h, 0x0000);
        ControlFill(&c, w - 1, 0, w, h, 0x0000);
    }
    ControlCanvasCopy(&c, dc);
    ControlCanvasClose(&c);
}

// The text is set by the callers, not here. LVIF_STATE goes through setState, so LVS_SINGLESEL
// applies.
void applyItem(ListView* l, int32_t at, const LVITEMW* item) {
    Row& row = l->rows[at];
    if (item->mask & LVIF_IMAGE) row.image = item->iImage;
    if (item->mask & LVIF_PARAM) row.param = item->lParam;
    if (item->mask & LVIF_STATE) setState(l, at, item);
}

LRESULT insertItem(ListView* l, const LVITEMW* item) {
    // Sub-item inserts are refused with -1.
    if (item == nullptr || item->iSubItem != 0) return -1;
    // The index is clamped: anything below 0 puts the row first, and anything past the end appends
    // it.
    int32_t at = std::max(0, std::min(item->iItem, (int32_t)l->rows.size()));
    Row row;
    row.texts.push_back((item->mask & LVIF_TEXT) && item->pszText ? item->pszText : L"");
    l->rows.insert(l->rows.begin() + at, row);
    // The focus index shifts only when it is at or after the insertion point; -1 is never shifted
    // because at is at least 0.
    if (l->focusedRow >= at) l->focusedRow++;
    // Applied after the insertion so state changes act on the new index. No LVN_ITEMCHANGED is
    // sent.
    applyItem(l, at, item);
    InvalidateRect(l->hwnd, nullptr, 0);
    return at;
}

int32_t autoWidth(const ListView* l, int32_t column, bool useHeader) {
    RECT r = clientOf(l);
    // With the heading, the last column fills the rest of the client but is never narrower than
    // its title. With a 300-pixel client and earlier columns of 100 and 80, rest is 120; a
    // 40-pixel title needs 52, so the width is 120.
    if (useHeader && column == (int32_t)l->columns.size() - 1) {
        int32_t left = 0;
        for (int32_t i = 0; i < column; i++) left += l->columns[i].width;
        int32_t rest = r.right - left;
        int32_t need = textWidth(l->columns[column].title) + 12;
        return std::max(rest, need);
    }
    // Otherwise the width is the widest of the row texts plus 4 (plus the image and its gap in
    // column 0), and, with the heading, the title plus 12.
    int32_t width = useHeader ? textWidth(l->columns[column].title) + 12 : 0;
    for (const Row& row : l->rows) {
        int32_t w = column < (int32_t)row.texts.size() ? textWidth(row.texts[column]) : 0;
        w += 4 + (column == 0 && smallWidth(l) > 0 ? smallWidth(l) + 4 : 0);
        width = std::max(width, w);
    }
    return width;
}

void moveBy(ListView* l, int32_t step) {
    int32_t from = l->focusedRow, count = (int32_t)l->rows.size();
    // With no focused item, any move picks the first item.
    if (from < 0) {
        choose(l, 0);
        return;
    }
    int32_t to = from + step;
    if (to < 0 || to >= count) {
        // a whole line of cells down that would end past the items stops at the last
        if (step > 1 && lineOf(l, count - 1) > lineOf(l, from)) choose(l, count - 1);
        return;
    }
    choose(l, to);
}

}  // namespace

// The ListView state exists only between WM_CREATE and WM_DESTROY; any other message outside that
// window goes to the default procedure.
LRESULT ListViewWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        ListView* l = new ListView();
        l->hwnd = hwnd;
        lists.put(hwnd, l);
        return 0;
    }
    ListView* l = listOf(hwnd);
    if (l == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
    // Both values are read once before the switch. Handlers that notify the parent must re-fetch
    // l, because the parent may change or destroy the list.
    const int32_t count = (int32_t)l->rows.size();
    const int32_t row = (int32_t)wParam;
    switch (message) {
        case WM_DESTROY:
            // The map entry is dropped before the state is deleted, so later messages find no
            // state.
            lists.erase(hwnd);
            delete l;
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            paint(l, dc);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND:
            // Reports the background as erased because paint fills the whole client itself.
            return 1;
        case WM_SIZE:
            // Clamps first and then scrolls, so the focused item stays in view after a resize.
            keepTopInRange(l);
            ensureVisible(l, l->focusedRow);
            InvalidateRect(hwnd, nullptr, 0);
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // Repaints because whether the selection shows depends on focus.
            l->focused = message == WM_SETFOCUS;
            InvalidateRect(hwnd, nullptr, 0);
            return 0;
        case WM_KEYDOWN: {
            const bool icons = iconView(l);
            // Up and Down move by one row in report view and by one line of cells in icon view.
            const int32_t across = itemsPerLine(l);
            switch (wParam) {
                case VK_UP:
                    moveBy(l, -across);
                    break;
                case VK_DOWN:
                    moveBy(l, across);
                    break;
                case VK_LEFT:
                    if (icons) moveBy(l, -1);
                    break;
                case VK_RIGHT:
                    if (icons) moveBy(l, 1);
                    break;
                case VK_HOME:
                    choose(l, 0);
                    break;
                case VK_END:
                    // With no items, choose ignores the request.
                    choose(l, count - 1);
                    break;
                case VK_RETURN:
                    notify(l, NM_RETURN);
                    l = listOf(hwnd);  // the parent may have destroyed the list
                    // With no focused item, the activation carries item -1 and param 0.
                    if (l) notifyActivate(l, l->focusedRow, {0, 0});
                    break;
            }
            return 0;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            if (GetFocus() != hwnd) SetFocus(hwnd);
            // The coordinates are signed 16-bit values, so points left of or above the client come
            // out negative and miss.
            POINT at = {(int16_t)(lParam & 0xFFFF), (int16_t)((uint32_t)lParam >> 16)};
            int32_t hit = hitTest(l, at.x, at.y, nullptr);
            // A tap off every item keeps the current selection.
            if (hit >= 0) choose(l, hit);
            if (message == WM_LBUTTONDBLCLK) {
                // NM_DBLCLK goes out even when no item was hit, but LVN_ITEMACTIVATE only follows
                // a hit.
                notify(l, NM_DBLCLK);
                l = listOf(hwnd);
                if (l && hit >= 0) notifyActivate(l, hit, at);
            }
            return 0;
        }
        case WM_CONTEXTMENU: {
            if (lParam != -1) {
                RECT r;
                GetWindowRect(hwnd, &r);
                // The screen position is made relative to the window rectangle before the hit
                // test.
                int32_t x = (int16_t)(lParam & 0xFFFF) - r.left, y = (int16_t)((uint32_t)lParam >> 16) - r.top;
                int32_t hit = hitTest(l, x, y, nullptr);
                if (hit >= 0) choose(l, hit);
            }
            return DefWindowProcW(hwnd, message, wParam, lParam);
        }
        case LVM_GETIMAGELIST:
            return (LRESULT)(wParam == LVSIL_SMALL ? l->small : wParam == LVSIL_NORMAL ? l->normal : nullptr);
        case LVM_SETIMAGELIST: {
            HIMAGELIST previous;
            if (wParam == LVSIL_SMALL) {
                previous = l->small;
                l->small = (HIMAGELIST)lParam;
            } else if (wParam == LVSIL_NORMAL) {
                previous = l->normal;
                l->normal = (HIMAGELIST)lParam;
            } else {
                // Unknown list kinds return 0 and change nothing.
                return 0;
            }
            // Row and cell heights follow the image sizes, so top is re-clamped.
            keepTopInRange(l);
            InvalidateRect(hwnd, nullptr, 0);
            return (LRESULT)previous;
        }
        case LVM_GETITEMCOUNT:
            return count;
        case LVM_DELETEITEM:
            // A bad index returns 0. The selection goes away with the row.
            if (row < 0 || row >= count) return 0;
            l->rows.erase(l->rows.begin() + row);
            // Deleting the focused row leaves nothing focused; focus on later rows moves up by
            // one.
            if (l->focusedRow == row) l->focusedRow = -1;
            if (l->focusedRow > row) l->focusedRow--;
            keepTopInRange(l);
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
            // Searches strictly after the start. The flags must all hold, so LVNI_ALL returns the
            // next row and LVNI_SELECTED | LVNI_FOCUSED needs both.
            for (int32_t i = row < 0 ? 0 : row + 1; i < count; i++) {
                bool ok = (!(flags & LVNI_SELECTED) || l->rows[i].selected) &&
                          (!(flags & LVNI_FOCUSED) || l->focusedRow == i);
                if (ok) return i;
            }
            return -1;
        }
        case LVM_GETITEMRECT: {
            RECT* r = (RECT*)lParam;
            // Only LVIR_BOUNDS, passed in r->left on entry, is answered.
            if (r == nullptr || row < 0 || row >= count || r->left != LVIR_BOUNDS) return 0;
            *r = itemRect(l, row);
            return 1;
        }
        case LVM_HITTEST: {
            LVHITTESTINFO* info = (LVHITTESTINFO*)lParam;
            if (info == nullptr) return -1;
            // pt is in client coordinates. iSubItem is always 0 because the test does not look at
            // columns.
            info->iItem = hitTest(l, info->pt.x, info->pt.y, &info->flags);
            info->iSubItem = 0;
            return info->iItem;
        }
        case LVM_ENSUREVISIBLE:
            if (row < 0 || row >= count) return 0;
            ensureVisible(l, row);
            InvalidateRect(hwnd, nullptr, 0);
            return 1;
        case LVM_GETCOLUMNWIDTH:
            // Out-of-range columns give 0.
            return row >= 0 && row < (int32_t)l->columns.size() ? l->columns[row].width : 0;
        case LVM_SETCOLUMNWIDTH:
            if (row < 0 || row >= (int32_t)l->columns.size()) return 0;
            if (lParam == LVSCW_AUTOSIZE || lParam == LVSCW_AUTOSIZE_USEHEADER) {
                l->columns[row].width = autoWidth(l, row, lParam == LVSCW_AUTOSIZE_USEHEADER);
            } else {
                // Explicit widths below 0, other than the two autosize codes, become 0.
                l->columns[row].width = std::max(0, (int32_t)lParam);
            }
            InvalidateRect(hwnd, nullptr, 0);
            return 1;
        case LVM_GETTOPINDEX:
            // In icon view this is the first item of the top line: top 2 with 4 across gives 8.
            return l->top * itemsPerLine(l);
        case LVM_GETCOUNTPERPAGE:
            // Whole lines only: 11 lines in report view, or 3 lines of 4 icons giving 12.
            return pageLines(l) * itemsPerLine(l);
        case LVM_SETITEMSTATE: {
            const LVITEMW* item = (const LVITEMW*)lParam;
            // -1 means every row. With LVS_SINGLESEL, selecting every row leaves only the last one
            // selected, and focusing every row leaves the last focused.
            if (item == nullptr || row < -1 || row >= count) return 0;
            if (row == -1) {
                for (int32_t i = 0; i < count; i++) setState(l, i, item);
            } else {
                setState(l, row, item);
            }
            // Unlike choose, this sends no LVN_ITEMCHANGED.
            InvalidateRect(hwnd, nullptr, 0);
            return 1;
        }
        case LVM_GETITEMSTATE:
            if (row < 0 || row >= count) return 0;
            // Only the bits asked for in lParam come back.
            return (LRESULT)(((l->rows[row].selected ? (uint32_t)LVIS_SELECTED : 0u) |
                              (l->focusedRow == row ? (uint32_t)LVIS_FOCUSED : 0u)) &
                             (uint32_t)lParam);
        case LVM_INSERTITEMW:
            return insertItem(l, (const LVITEMW*)lParam);
        case LVM_SETITEMW: {
            const LVITEMW* item = (const LVITEMW*)lParam;
            // Sub-items 0 to 255 are accepted. Texts grow with empty entries up to the one set.
            if (item == nullptr || item->iItem < 0 || item->iItem >= count || item->iSubItem < 0 ||
                item->iSubItem >= 256)
                return 0;
            if (item->mask & LVIF_TEXT) {
                std::vector<std::wstring>& texts = l->rows[item->iItem].texts;
                if ((int32_t)texts.size() <= item->iSubItem) texts.resize((size_t)item->iSubItem + 1);
                texts[item->iSubItem] = item->pszText ? item->pszText : L"";
            }
            // Image, param and state belong to the row, so they apply only through sub-item 0.
            if (item->iSubItem == 0) applyItem(l, item->iItem, item);
            InvalidateRect(hwnd, nullptr, 0);
            return 1;
        }
        case LVM_GETITEMW: {
            LVITEMW* item = (LVITEMW*)lParam;
            if (item == nullptr || item->iItem < 0 || item->iItem >= count) return 0;
            const Row& r = l->rows[item->iItem];
            // Text and state come from this procedure's own messages, so their limits and masks
            // apply: iItem is passed as the row, and stateMask as the mask.
            if (item->mask & LVIF_TEXT) SendMessageW(hwnd, LVM_GETITEMTEXTW, (WPARAM)item->iItem, (LPARAM)item);
            if (item->mask & LVIF_IMAGE) item->iImage = r.image;
            if (item->mask & LVIF_PARAM) item->lParam = r.param;
            if (item->mask & LVIF_STATE)
                item->state = (UINT)SendMessageW(hwnd, LVM_GETITEMSTATE, (WPARAM)item->iItem, (LPARAM)item->stateMask);
            return 1;
        }
        case LVM_GETSTRINGWIDTHW:
            // A null string measures 0.
            return lParam ? textWidth((const wchar_t*)lParam) : 0;
        case LVM_INSERTCOLUMNW: {
            const LVCOLUMNW* col = (const LVCOLUMNW*)lParam;
            if (col == nullptr) return -1;
            // Like items, a column index below 0 goes first and one past the end appends.
            int32_t at = std::max(0, std::min(row, (int32_t)l->columns.size()));
            Column c = {(col->mask & LVCF_TEXT) && col->pszText ? col->pszText : L"",
                        (col->mask & LVCF_WIDTH) ? std::max(0, col->cx) : 0};
            l->columns.insert(l->columns.begin() + at, c);
            // Rows whose texts reach the new position get an empty text there, so their later
            // texts move right with their columns. Shorter rows are untouched.
            for (Row& r : l->rows)
                if ((int32_t)r.texts.size() > at) r.texts.insert(r.texts.begin() + at, L"");
            InvalidateRect(hwnd, nullptr, 0);
            return at;
        }
        case LVM_GETITEMTEXTW: {
            LVITEMW* item = (LVITEMW*)lParam;
            // Needs a buffer of at least one unit. A missing row or sub-item copies an empty
            // string and returns 0.
            if (item == nullptr || item->pszText == nullptr || item->cchTextMax <= 0) return 0;
            std::wstring text;
            if (row >= 0 && row < count && item->iSubItem >= 0 && item->iSubItem < (int32_t)l->rows[row].texts.size())
                text = l->rows[row].texts[item->iSubItem];
            // Truncates to leave room for the terminator: "Hello" with cchTextMax 4 writes "Hel"
            // and returns 3.
            int32_t n = std::min((int32_t)text.size(), item->cchTextMax - 1);
            std::copy(text.begin(), text.begin() + n, item->pszText);
            item->pszText[n] = 0;
            return n;
        }
        case LVM_SETITEMTEXTW: {
            const LVITEMW* item = (const LVITEMW*)lParam;
            // Same limits as LVM_SETITEMW, but the row comes from wParam and a null text stores an
            // empty one.
            if (item == nullptr || row < 0 || row >= count || item->iSubItem < 0 || item->iSubItem >= 256) return 0;
            std::vector<std::wstring>& texts = l->rows[row].texts;
            if ((int32_t)texts.size() <= item->iSubItem) texts.resize((size_t)item->iSubItem + 1);
            texts[item->iSubItem] = item->pszText ? item->pszText : L"";
            InvalidateRect(hwnd, nullptr, 0);
            return 1;
        }
    }
    // Messages not handled above, including the image-list and item messages' unknown neighbours,
    // go to the default procedure.
    return DefWindowProcW(hwnd, message, wParam, lParam);
}
