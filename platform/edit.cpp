// The EDIT control. Its state lives in a map by window, touched only by the window's own
// thread (messages from other threads are sent, so they run there too); the map itself
// has a lock of its own. Positions are UTF-16 unit offsets; the caret never rests inside
// a surrogate pair or between the CR and the LF of a line break. A high surrogate typed
// alone waits for its low half, so a pair enters whole or not at all. Painting goes into
// a scratch surface of the control's size in low memory (the font layer draws only into
// such surfaces) and is then copied into the window's device context.
#include "platform/edit.h"

#include "platform/control_draw.h"
#include "platform/control_state.h"
#include "platform/textinput.h"
#include "platform/textwrap.h"

#include <string.h>

#include <algorithm>
#include <vector>

namespace {

// One laid-out line of the text in unit offsets. For a wrapped line, end lies after the blanks at
// the cut, so End and the caret can stand on them. For a line break, the CR and LF lie outside the
// range.
struct Line {
    int32_t start, end;  // end: before the line break, or where the wrap cut
};

// Per-control state, created on WM_CREATE and deleted on WM_DESTROY. The selection is the range
// between anchor and caret in either order, and it is empty when they are equal. The composition
// is shown at the caret but is never part of text.
struct Edit {
    std::vector<uint16_t> text;
    uint32_t style;
    // Enforced only by replaceSelection; EM_LIMITTEXT sets it, and text set by WM_SETTEXT is not
    // checked against it.
    int32_t limit = EDIT_DEFAULT_LIMIT;
    int32_t anchor = 0, caret = 0;
    // When nonzero, every shown unit is drawn as this character, and a surrogate pair is drawn as
    // a single one.
    uint16_t passwordChar = 0;
    // A typed high surrogate waiting for its low half; any other character, a focus loss or a new
    // text drops it.
    uint16_t pendingHigh = 0;
    HFONT font = nullptr;
    bool focused = false;
    bool redraw = true;
    bool modified = false;
    bool dragging = false;
    // Only stored and returned by EM_SETINPUTMODE and EM_GETINPUTMODE; nothing else here reads it.
    int32_t inputMode = 0;
    // Scroll state: the first line drawn, and how many pixels the text is shifted left.
    int32_t firstLine = 0, xOffset = 0;
    int32_t width = 0, height = 0;  // the client size the lines were laid out for
    std::vector<uint16_t> composition;
    int32_t compositionCursor = 0;
    std::vector<Line> lines;
};

// Allocated once and never destroyed, so the map stays usable while static objects are torn down
// at exit.
ControlState<Edit*>& edits = *new ControlState<Edit*>;

// Null for a window without state, so callers fall back to DefWindowProcW.
Edit* editOf(HWND hwnd) { return edits.get(hwnd & ~1u, nullptr); }

bool isHigh(uint16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLow(uint16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
bool multiLine(const Edit* e) { return (e->style & ES_MULTILINE) != 0; }
int32_t length(const Edit* e) { return (int32_t)e->text.size(); }
int32_t selStart(const Edit* e) { return std::min(e->anchor, e->caret); }
int32_t selEnd(const Edit* e) { return std::max(e->anchor, e->caret); }

HFONT fontOf(const Edit* e) { return e->font ? e->font : FontGetDefaultRecord(0, 0, 0, 0); }
// Falls back to 14 pixels when neither the control's font nor the default one exists.
int32_t lineHeight(const Edit* e) {
    HFONT f = fontOf(e);
    return f ? f->height : 14;
}

// Wide text of the window layer to units: an element above U+FFFF becomes its pair.
std::vector<uint16_t> unitsOf(const wchar_t* s) {
    std::vector<uint16_t> out;
    for (; s != nullptr && *s; s++) {
        uint32_t c = (uint32_t)*s;
        if (c >= 0x10000 && c <= 0x10FFFF) {
            c -= 0x10000;
            out.push_back((uint16_t)(0xD800 | c >> 10));
            out.push_back((uint16_t)(0xDC00 | (c & 0x3FF)));
        } else {
            out.push_back(c > 0x10FFFF ? 0xFFFD : (uint16_t)c);
        }
    }
    return out;
}

// Moves a position off the middle of a pair or of a CR LF, towards the start.
int32_t snap(const Edit* e, int32_t pos) {
    pos = std::max(0, std::min(pos, length(e)));
    if (pos > 0 && pos < length(e)) {
        uint16_t before = e->text[pos - 1], at = e->text[pos];
        if ((isHigh(before) && isLow(at)) || (before == '\r' && at == '\n')) pos--;
    }
    return pos;
}

// When pos+1 snaps back to pos, the unit at pos begins a pair or a CR LF, and both are stepped
// over. For "a\r\nb", nextPos(1) is 3.
int32_t nextPos(const Edit* e, int32_t pos) {
    if (pos >= length(e)) return pos;
    int32_t next = pos + 1;
    if (next < length(e) && snap(e, next) == pos) next++;
    return next;
}
// From 3 in "a\r\nb", pos-1 is 2, which snaps to 1, so a CR LF is crossed in one step.
int32_t prevPos(const Edit* e, int32_t pos) { return pos <= 0 ? 0 : snap(e, pos - 1); }

// What a unit looks like: the password character, one glyph for a pair, nothing for
// its low half and for a line break's CR.
uint16_t shownUnit(const Edit* e, int32_t i) {
    uint16_t u = e->text[i];
    if (isLow(u) && i > 0 && isHigh(e->text[i - 1])) return 0;
    if (u == '\r' && i + 1 < length(e) && e->text[i + 1] == '\n' && multiLine(e)) return 0;
    if (e->passwordChar != 0) return e->passwordChar;
    if (isHigh(u) || isLow(u)) return 0xFFFD;
    return u;
}

int32_t unitWidth(const Edit* e, uint16_t shown) { return ControlUnitWidth(fontOf(e), shown); }

int32_t widthBetween(const Edit* e, int32_t from, int32_t to) {
    int32_t w = 0;
    for (int32_t i = from; i < to; i++) w += unitWidth(e, shownUnit(e, i));
    return w;
}

// The client rectangle inset by 2 pixels left and right and 1 pixel at the top and bottom, plus 1
// more on each side with WS_BORDER. A 100x20 bordered client gives {3,2,97,18}. The max calls keep
// a tiny control from getting an inverted rectangle.
RECT textArea(HWND hwnd) {
    RECT r;
    GetClientRect(hwnd, &r);
    int32_t border = (GetWindowLongW(hwnd, GWL_STYLE) & WS_BORDER) ? 1 : 0;
    return {r.left + border + 2, r.top + border + 1, std::max(r.left + border + 2, r.right - border - 2),
            std::max(r.top + border + 1, r.bottom - border - 1)};
}

// The width callback for TextWrapLayout. One step may be a whole pair or a CR LF, and *next tells
// the wrapper where the following step starts.
int32_t measureUnit(const void* context, int32_t at, int32_t* next) {
    const Edit* e = (const Edit*)context;
    *next = nextPos(e, at);
    return widthBetween(e, at, *next);
}

// Lines at the breaks; a multi-line control without horizontal scrolling also wraps at
// the text area's width. The blanks at a wrap end the line before it, so that the caret
// can stand on them.
void layout(HWND hwnd, Edit* e) {
    RECT client;
    GetClientRect(hwnd, &client);
    e->width = client.right - client.left;
    e->height = client.bottom - client.top;
    e->lines.clear();
    const int32_t n = length(e);
    if (!multiLine(e)) {
        e->lines.push_back({0, n});
        return;
    }
    RECT area = textArea(hwnd);
    const int32_t width = area.right - area.left;
    const bool wrap = !(e->style & ES_AUTOHSCROLL) && width > 0;
    for (const TextWrapLine& l : TextWrapLayout(e->text.data(), n, wrap ? width : TEXTWRAP_NONE, measureUnit, e)) {
        // The line ended neither at the text's end nor at a CR or LF, so the wrapper cut it, and
        // its trailing blanks are taken into it.
        const bool wrapped = l.end < n && e->text[l.end] != '\r' && e->text[l.end] != '\n';
        e->lines.push_back({l.start, wrapped ? l.next : l.end});
    }
}

// Returns the last line whose start is at or before pos. At a wrap boundary the position therefore
// belongs to the following line.
int32_t lineOf(const Edit* e, int32_t pos) {
    int32_t found = 0;
    for (int32_t i = 0; i < (int32_t)e->lines.size(); i++) {
        if (e->lines[i].start <= pos) found = i;
    }
    return found;
}

// Whole rows only, at least 1; a 40-pixel area with 14-pixel lines gives 2.
int32_t visibleLines(HWND hwnd, const Edit* e) {
    RECT a = textArea(hwnd);
    return std::max(1, (a.bottom - a.top) / std::max(1, lineHeight(e)));
}

// The unit of a line nearest to x (text coordinates).
int32_t posInLine(const Edit* e, int32_t line, int32_t x) {
    const Line& l = e->lines[line];
    int32_t w = 0, i = l.start;
    while (i < l.end) {
        int32_t next = nextPos(e, i);
        int32_t cw = widthBetween(e, i, next);
        if (x < w + (cw + 1) / 2) break;
        w += cw;
        i = next;
    }
    return i;
}

// Needs lines laid out for the current text. A caret past the right edge becomes the last visible
// column: with width 100, xOffset 0 and x 130, xOffset becomes 31. A caret left of the view is set
// a quarter width in from the left, never below 0. Vertically, firstLine changes only as much as
// needed to show the caret's line.
void scrollToCaret(HWND hwnd, Edit* e) {
    RECT a = textArea(hwnd);
    int32_t width = std::max(1, (int32_t)(a.right - a.left));
    int32_t line = lineOf(e, e->caret);
    int32_t x = widthBetween(e, e->lines[line].start, e->caret);
    for (int32_t k = 0; k < e->compositionCursor && k < (int32_t)e->composition.size(); k++)
        x += unitWidth(e, e->composition[k]);  // the caret inside the composition
    if (x - e->xOffset >= width) e->xOffset = x - width + 1;
    if (x < e->xOffset) e->xOffset = std::max(0, x - width / 4);
    if (multiLine(e)) {
        int32_t rows = visibleLines(hwnd, e);
        if (line < e->firstLine) e->firstLine = line;
        if (line >= e->firstLine + rows) e->firstLine = line - rows + 1;
    } else {
        e->firstLine = 0;
    }
}

// While WM_SETREDRAW has turned drawing off, changes are not invalidated; turning it back on
// invalidates the whole control once.
void invalidate(HWND hwnd, const Edit* e) {
    if (e->redraw) InvalidateRect(hwnd, nullptr, 0);
}

// A top-level control has no parent and notifies nobody. wParam carries the low 16 bits of the
// control ID with the code in the high word, and lParam carries the control.
void notifyParent(HWND hwnd, uint32_t code) {
    HWND parent = GetParent(hwnd);
    if (parent == 0) return;
    uint32_t id = (uint32_t)GetWindowLongW(hwnd, GWL_ID) & 0xFFFF;
    SendMessageW(parent, WM_COMMAND, (WPARAM)(id | code << 16), (LPARAM)hwnd);
}

// After every change of text, selection or size.
void refresh(HWND hwnd, Edit* e) {
    layout(hwnd, e);
    scrollToCaret(hwnd, e);
    invalidate(hwnd, e);
}

// The window layer moves and sizes a window without telling it, so every message first
// looks for a new size. A control sized anew shows its text from the start, the caret
// staying where it is: text set while the control was still without a size had
// scrolled to a caret that a zero-size view cannot hold, leaving the text out of view.
void followSize(HWND hwnd, Edit* e) {
    RECT client;
    GetClientRect(hwnd, &client);
    if (client.right - client.left == e->width && client.bottom - client.top == e->height) return;
    e->firstLine = 0;
    e->xOffset = 0;
    layout(hwnd, e);
    invalidate(hwnd, e);
}

// Replaces the selection; a typed insertion that does not fit is refused whole, a
// programmatic one is cut to fit (never inside a pair or a line break). False when
// nothing fitted of a non-empty insertion.
bool replaceSelection(HWND hwnd, Edit* e, std::vector<uint16_t> units, bool cutToFit) {
    int32_t from = selStart(e), to = selEnd(e);
    int32_t room = e->limit - (length(e) - (to - from));
    if ((int32_t)units.size() > room) {
        if (!cutToFit || room <= 0) {
            notifyParent(hwnd, EN_MAXTEXT);
            if (!cutToFit || units.empty()) return false;
            units.clear();
        } else {
            int32_t keep = room;
            if (keep > 0 && (isHigh(units[keep - 1]) || units[keep - 1] == '\r')) keep--;
            units.resize((size_t)std::max(0, keep));
            notifyParent(hwnd, EN_MAXTEXT);
        }
    }
    if (units.empty() && from == to) return false;
    e->text.erase(e->text.begin() + from, e->text.begin() + to);
    e->text.insert(e->text.begin() + from, units.begin(), units.end());
    e->anchor = e->caret = from + (int32_t)units.size();
    e->modified = true;
    refresh(hwnd, e);
    notifyParent(hwnd, EN_CHANGE);
    return true;
}

// Backspace (or Back): the selection, else the character before the caret.
void deleteBack(HWND hwnd, Edit* e) {
    if (e->anchor == e->caret) e->anchor = prevPos(e, e->caret);
    if (e->anchor != e->caret) replaceSelection(hwnd, e, {}, true);
}

void deleteForward(HWND hwnd, Edit* e) {
    if (e->anchor == e->caret) e->anchor = nextPos(e, e->caret);
    if (e->anchor != e->caret) replaceSelection(hwnd, e, {}, true);
}

// Always returns 0. A read-only control drops every character, Backspace included. A low surrogate
// becomes text only right after its high half, and the pair goes in as a typed insertion, so it
// enters whole or not at all. Return inserts CR LF in a multi-line control only. Other control
// characters and DEL are ignored, and ES_NUMBER admits only digits.
LRESULT onChar(HWND hwnd, Edit* e, uint16_t ch) {
    if (e->style & ES_READONLY) return 0;
    if (isLow(ch)) {
        if (e->pendingHigh == 0) return 0;  // half a pair is never text
        std::vector<uint16_t> pair = {e->pendingHigh, ch};
        e->pendingHigh = 0;
        replaceSelection(hwnd, e, pair, false);
        return 0;
    }
    e->pendingHigh = 0;
    if (isHigh(ch)) {
        e->pendingHigh = ch;
        return 0;
    }
    if (ch == VK_BACK) {
        deleteBack(hwnd, e);
    } else if (ch == '\r') {
        if (multiLine(e)) replaceSelection(hwnd, e, {'\r', '\n'}, false);
    } else if (ch >= 0x20 && ch != 0x7F) {
        if ((e->style & ES_NUMBER) && (ch < '0' || ch > '9')) return 0;
        replaceSelection(hwnd, e, {ch}, false);
    }
    return 0;
}

// Collapses the selection. The text is unchanged, so no layout is needed, only a scroll and a
// repaint.
void moveCaret(HWND hwnd, Edit* e, int32_t pos) {
    e->anchor = e->caret = snap(e, pos);
    scrollToCaret(hwnd, e);
    invalidate(hwnd, e);
}

// Unhandled keys return 0 without effect. Left and Right with a selection collapse it to its edge.
// Up and Down keep the caret's pixel offset from the line start. Home and End use the caret's
// line, so End on a wrapped line lands after its blanks. Only Delete honours ES_READONLY.
LRESULT onKeyDown(HWND hwnd, Edit* e, UINT key) {
    int32_t line = lineOf(e, e->caret);
    switch (key) {
        case VK_LEFT:
            moveCaret(hwnd, e, e->anchor != e->caret ? selStart(e) : prevPos(e, e->caret));
            break;
        case VK_RIGHT:
            moveCaret(hwnd, e, e->anchor != e->caret ? selEnd(e) : nextPos(e, e->caret));
            break;
        case VK_UP:
        case VK_DOWN: {
            if (!multiLine(e)) return onKeyDown(hwnd, e, key == VK_UP ? VK_LEFT : VK_RIGHT);
            int32_t target = line + (key == VK_UP ? -1 : 1);
            if (target < 0 || target >= (int32_t)e->lines.size()) break;
            int32_t x = widthBetween(e, e->lines[line].start, e->caret);
            moveCaret(hwnd, e, posInLine(e, target, x));
            break;
        }
        case VK_HOME:
            moveCaret(hwnd, e, e->lines[line].start);
            break;
        case VK_END:
            moveCaret(hwnd, e, e->lines[line].end);
            break;
        case VK_DELETE:
            if (!(e->style & ES_READONLY)) deleteForward(hwnd, e);
            break;
    }
    return 0;
}

// The row is taken from y and clamped to the existing lines, so a point above or below the text
// picks the first or last line. With line height 14, top 2 and y 31, it is firstLine + 2. The x
// offset is turned into text coordinates by adding xOffset.
int32_t posFromPoint(HWND hwnd, Edit* e, int32_t x, int32_t y) {
    RECT a = textArea(hwnd);
    int32_t line = e->firstLine + (y - a.top) / std::max(1, lineHeight(e));
    line = std::max(0, std::min(line, (int32_t)e->lines.size() - 1));
    return posInLine(e, line, x - a.left + e->xOffset);
}

// Resets the caret, scroll, pending surrogate and modified flag. EN_CHANGE is sent even though the
// text is now unmodified.
void setText(HWND hwnd, Edit* e, std::vector<uint16_t> units) {
    e->text = std::move(units);
    e->anchor = e->caret = 0;
    e->firstLine = e->xOffset = 0;
    e->pendingHigh = 0;
    e->modified = false;
    refresh(hwnd, e);
    notifyParent(hwnd, EN_CHANGE);
}

// ---- painting ----

// The shown units (0 draws nothing) from x; the x after them.
int32_t drawUnits(ControlCanvas& c, const Edit* e, const uint16_t* units, int32_t count, int32_t x, int32_t y,
                  uint16_t pixel) {
    for (int32_t i = 0; i < count; i++) x += ControlDrawUnit(&c, fontOf(e), units[i], x, y, pixel);
    return x;
}

// Assumes the client rectangle starts at 0,0, and draws nothing for an empty client or a device
// context without pixels. The border is a 1-pixel frame in the text colour. Later drawing is
// clipped to the text area. The selection shows only with focus or ES_NOHIDESEL, and the 1-pixel
// caret only with focus while enabled and on a drawn line.
void paint(HWND hwnd, Edit* e, HDC dc) {
    RECT client;
    GetClientRect(hwnd, &client);
    int32_t w = client.right, h = client.bottom;
    if (w <= 0 || h <= 0 || dc == nullptr || dc->pixels == nullptr) return;
    ControlCanvas c;
    if (!ControlCanvasOpen(&c, w, h)) return;
    uint32_t style = (uint32_t)GetWindowLongW(hwnd, GWL_STYLE);
    const bool enabled = !(style & WS_DISABLED);
    ControlFill(&c, 0, 0, w, h, EDIT_PIXEL_BACKGROUND);
    if (style & WS_BORDER) {
        ControlFill(&c, 0, 0, w, 1, EDIT_PIXEL_TEXT);
        ControlFill(&c, 0, h - 1, w, h, EDIT_PIXEL_TEXT);
        ControlFill(&c, 0, 0, 1, h, EDIT_PIXEL_TEXT);
        ControlFill(&c, w - 1, 0, w, h, EDIT_PIXEL_TEXT);
    }
    RECT a = textArea(hwnd);
    ControlCanvasClip(&c, a);
    const int32_t lh = lineHeight(e);
    const bool showSelection = e->focused || (e->style & ES_NOHIDESEL);
    const uint16_t ink = enabled ? (uint16_t)EDIT_PIXEL_TEXT : (uint16_t)EDIT_PIXEL_GRAYED;
    int32_t caretX = -1, caretY = 0;
    std::vector<uint16_t> shown;
    for (int32_t li = e->firstLine; li < (int32_t)e->lines.size(); li++) {
        int32_t y = a.top + (li - e->firstLine) * lh;
        if (y >= a.bottom) break;
        const Line& l = e->lines[li];
        int32_t x = a.left - e->xOffset;
        // The loop reaches l.end inclusive so the caret can be drawn after a line's last unit. The
        // lineOf test keeps the caret at a wrap boundary from being drawn on both lines.
        for (int32_t i = l.start; i <= l.end; i++) {
            if (i == e->caret && lineOf(e, i) == li) {
                // Text after the caret on this line is shifted right by the composition's width.
                // The caret goes at the composition's cursor unit, or after the composition when
                // the cursor is at or past its end.
                if (!e->composition.empty()) {
                    // the composition stands at the caret, underlined, until committed
                    int32_t cx = x;
                    int32_t cw = 0;
                    for (uint16_t u : e->composition) cw += unitWidth(e, u);
                    ControlFill(&c, x, y, x + cw, y + lh, EDIT_PIXEL_BACKGROUND);
                    for (int32_t k = 0; k < (int32_t)e->composition.size(); k++) {
                        if (k == e->compositionCursor) caretX = x;
                        x = drawUnits(c, e, &e->composition[k], 1, x, y, ink);
                    }
                    if (caretX < 0) caretX = x;
                    ControlFill(&c, cx, y + lh - 1, x, y + lh, ink);
                } else {
                    caretX = x;
                }
                caretY = y;
            }
            if (i == l.end) break;
            uint16_t u = shownUnit(e, i);
            int32_t cw = unitWidth(e, u);
            bool selected = showSelection && i >= selStart(e) && i < selEnd(e);
            if (selected) ControlFill(&c, x, y, x + cw, y + lh, EDIT_PIXEL_SELECTION);
            drawUnits(c, e, &u, 1, x, y, selected ? (uint16_t)EDIT_PIXEL_BACKGROUND : ink);
            x += cw;
        }
    }
    if (e->focused && enabled && caretX >= 0) ControlFill(&c, caretX, caretY, caretX + 1, caretY + lh, EDIT_PIXEL_TEXT);
    ControlCanvasCopy(&c, dc);
    ControlCanvasClose(&c);
}

// ImmGetCompositionStringW reports bytes, so the unit count is half of that; the cursor position
// is in units.
void readComposition(HWND hwnd, Edit* e) {
    HIMC context = ImmGetContext(hwnd);
    int32_t bytes = ImmGetCompositionStringW(context, GCS_COMPSTR, nullptr, 0);
    e->composition.assign((size_t)std::max(0, bytes / 2), 0);
    if (bytes > 0) ImmGetCompositionStringW(context, GCS_COMPSTR, e->composition.data(), (uint32_t)bytes);
    e->compositionCursor = ImmGetCompositionStringW(context, GCS_CURSORPOS, nullptr, 0);
    ImmReleaseContext(hwnd, context);
}

// max counts the terminator: "hello" with max 4 gives "hel" and 3. The copy is always terminated,
// and each unit becomes one wchar_t, so a pair comes out as two elements.
LRESULT copyText(const Edit* e, int32_t max, wchar_t* out) {
    if (out == nullptr || max <= 0) return 0;
    int32_t n = std::min(length(e), max - 1);
    for (int32_t i = 0; i < n; i++) out[i] = (wchar_t)e->text[i];
    out[n] = 0;
    return n;
}

// Each half keeps only its low 16 bits, so -1 becomes 0xFFFF.
LRESULT makeLong(int32_t low, int32_t high) {
    return (LRESULT)(uint32_t)((uint32_t)(low & 0xFFFF) | (uint32_t)(high & 0xFFFF) << 16);
}

}  // namespace

LRESULT EditWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The initial text comes from the window name without a limit check and sends no EN_CHANGE.
    // Only a layout is done, with the caret at 0.
    if (message == WM_CREATE) {
        const CREATESTRUCTW* cs = (const CREATESTRUCTW*)lParam;
        Edit* e = new Edit();
        e->style = cs ? cs->style : 0;
        if (e->style & ES_PASSWORD) e->passwordChar = '*';
        edits.put(hwnd, e);
        if (cs && cs->lpszName) e->text = unitsOf(cs->lpszName);
        layout(hwnd, e);
        return 0;
    }
    Edit* e = editOf(hwnd);
    if (e == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
    // Every message except WM_DESTROY first catches a size change made by the window layer.
    if (message != WM_DESTROY) followSize(hwnd, e);
    switch (message) {
        case WM_DESTROY: {
            // Gives back the text input this control asked for when it took the focus.
            if (e->focused) WindowRequestTextInput(0);
            edits.erase(hwnd);
            delete e;
            return 0;
        }
        case WM_SIZE:
        case WM_MOVE:
            return 0;  // the new size is already followed
        case WM_SETTEXT: {
            std::vector<uint16_t> units = unitsOf((const wchar_t*)lParam);
            // Only EDIT_TEXT_MAX bounds set text; a lower EM_LIMITTEXT applies only to later
            // insertions.
            if ((int32_t)units.size() > EDIT_TEXT_MAX) return 0;  // refused whole, the old text kept
            setText(hwnd, e, std::move(units));
            return 1;
        }
        case WM_GETTEXT:
            return copyText(e, (int32_t)wParam, (wchar_t*)lParam);
        case WM_GETTEXTLENGTH:
            return length(e);
        // A new font changes widths and the line height, so the lines are laid out again. A
        // nonzero lParam paints at once.
        case WM_SETFONT:
            e->font = (HFONT)wParam;
            refresh(hwnd, e);
            if (lParam) UpdateWindow(hwnd);
            return 0;
        case WM_GETFONT:
            return (LRESULT)e->font;
        case WM_SETREDRAW:
            e->redraw = wParam != 0;
            if (e->redraw) InvalidateRect(hwnd, nullptr, 0);
            return 0;
        case WM_ENABLE:
            invalidate(hwnd, e);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            paint(hwnd, e, dc);
            EndPaint(hwnd, &ps);
            return 0;
        }
        // Painting fills the whole client, so erasing is skipped.
        case WM_ERASEBKGND:
            return 1;
        case WM_SETFOCUS:
            e->focused = true;
            // Asks the display for text input so that characters and compositions reach this
            // control.
            WindowRequestTextInput(1);
            invalidate(hwnd, e);
            notifyParent(hwnd, EN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            e->focused = false;
            // The pending surrogate, the drag and any composition end with the focus;
            // TextInputReset drops the input method's unfinished text as well.
            e->pendingHigh = 0;
            e->dragging = false;
            if (!e->composition.empty()) {
                e->composition.clear();
                TextInputReset();
            }
            WindowRequestTextInput(0);
            invalidate(hwnd, e);
            notifyParent(hwnd, EN_KILLFOCUS);
            return 0;
        case WM_CHAR:
            return onChar(hwnd, e, (uint16_t)wParam);
        case WM_KEYDOWN:
            return onKeyDown(hwnd, e, (UINT)wParam);
        case WM_KEYUP:
            return 0;
        case WM_GETDLGCODE:
            // in a dialog a single line leaves Up and Down to the focus moves
            if (!(e->style & ES_MULTILINE)) return DLGC_HASSETSEL | DLGC_WANTCHARS;
            // A multi-line control also takes the arrows, and DLGC_WANTALLKEYS is added only with
            // ES_WANTRETURN.
            return DLGC_HASSETSEL | DLGC_WANTCHARS | DLGC_WANTARROWS |
                   ((e->style & ES_WANTRETURN) ? (LRESULT)DLGC_WANTALLKEYS : 0);
        case WM_HOTKEY:
            // The high word of lParam carries the key, and EDIT_HOTKEY_BACK deletes like Backspace
            // unless the control is read-only.
            if (((uint32_t)lParam >> 16) == EDIT_HOTKEY_BACK && !(e->style & ES_READONLY)) deleteBack(hwnd, e);
            return 0;
        case WM_IME_STARTCOMPOSITION:
            return 0;
        case WM_IME_COMPOSITION:
            // A result string only ends the shown composition; nothing is inserted here. Scrolling
            // afterwards keeps the composition's cursor in view.
            if (lParam & GCS_COMPSTR) {
                readComposition(hwnd, e);
            } else if (lParam & GCS_RESULTSTR) {
                e->composition.clear();
            }
            scrollToCaret(hwnd, e);
            invalidate(hwnd, e);
            return 0;
        case WM_IME_ENDCOMPOSITION:
            e->composition.clear();
            invalidate(hwnd, e);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            // Focus is taken first so WM_SETFOCUS runs before the caret moves. Coordinates are
            // signed 16-bit, so points left of or above the control come in negative.
            if (GetFocus() != hwnd) SetFocus(hwnd);
            int32_t x = (int16_t)(lParam & 0xFFFF), y = (int16_t)((uint32_t)lParam >> 16);
            moveCaret(hwnd, e, posFromPoint(hwnd, e, x, y));
            e->dragging = true;
            return 0;
        }
        case WM_MOUSEMOVE:
            // Only the caret follows the pointer, and the anchor stays where the button went down,
            // so dragging selects.
            if (e->dragging) {
                int32_t x = (int16_t)(lParam & 0xFFFF), y = (int16_t)((uint32_t)lParam >> 16);
                e->caret = snap(e, posFromPoint(hwnd, e, x, y));
                scrollToCaret(hwnd, e);
                invalidate(hwnd, e);
            }
            return 0;
        case WM_LBUTTONUP:
            e->dragging = false;
            return 0;
        case EM_GETSEL: {
            // The pointers receive the full offsets, while the packed return clamps each to
            // 0xFFFF.
            if (wParam) *(DWORD*)wParam = (DWORD)selStart(e);
            if (lParam) *(DWORD*)lParam = (DWORD)selEnd(e);
            return makeLong(std::min(selStart(e), 0xFFFF), std::min(selEnd(e), 0xFFFF));
        }
        case EM_SETSEL: {
            // from -1 collapses the selection onto the caret. Any other negative from, or a to
            // that is negative or past the end, means the text's end, so (0, -1) selects
            // everything. The caret goes to to, so from > to gives a backward selection.
            int32_t from = (int32_t)wParam, to = (int32_t)lParam;
            if (from == -1) {
                e->anchor = e->caret;
            } else {
                if (to < 0 || to > length(e)) to = length(e);
                e->anchor = snap(e, from < 0 ? length(e) : from);
                e->caret = snap(e, to);
            }
            scrollToCaret(hwnd, e);
            invalidate(hwnd, e);
            return 0;
        }
        case EM_GETRECT:
            if (lParam) *(RECT*)lParam = textArea(hwnd);
            return 0;
        case EM_SCROLLCARET:
            scrollToCaret(hwnd, e);
            invalidate(hwnd, e);
            return 1;
        case EM_GETMODIFY:
            return e->modified;
        case EM_SETMODIFY:
            e->modified = wParam != 0;
            return 0;
        case EM_GETLINECOUNT:
            return (LRESULT)e->lines.size();
        case EM_LINEINDEX: {
            // A negative wParam means the caret's line, and a line past the last gives -1.
            int32_t line = (int32_t)wParam < 0 ? lineOf(e, e->caret) : (int32_t)wParam;
            return line < (int32_t)e->lines.size() ? e->lines[line].start : -1;
        }
        case EM_LINELENGTH: {
            // wParam is a position, not a line. The result is the length of the line holding it,
            // without its break but with a wrapped line's blanks.
            int32_t pos = (int32_t)wParam < 0 ? e->caret : std::min((int32_t)wParam, length(e));
            const Line& l = e->lines[lineOf(e, pos)];
            return l.end - l.start;
        }
        case EM_LINEFROMCHAR:
            return lineOf(e, (int32_t)wParam < 0 ? e->caret : std::min((int32_t)wParam, length(e)));
        case EM_GETFIRSTVISIBLELINE:
            return e->firstLine;
        case EM_REPLACESEL:
            // Unlike typing, a pasted or programmatic replacement is cut to fit the limit.
            replaceSelection(hwnd, e, unitsOf((const wchar_t*)lParam), true);
            return 0;
        case EM_LIMITTEXT:
            // 0, or anything above EDIT_TEXT_MAX, means EDIT_TEXT_MAX. Text already past a lower
            // limit is kept.
            e->limit = wParam == 0 || wParam > (WPARAM)EDIT_TEXT_MAX ? EDIT_TEXT_MAX : (int32_t)wParam;
            return 0;
        case EM_GETLIMITTEXT:
            return e->limit;
        case EM_SETPASSWORDCHAR:
            e->passwordChar = (uint16_t)wParam;
            // The Edit's style and the window's style are kept in step. A 0 character shows the
            // real text, and widths change either way, so the lines are laid out again.
            e->style = wParam ? e->style | ES_PASSWORD : e->style & ~ES_PASSWORD;
            SetWindowLongW(hwnd, GWL_STYLE,
                           (int32_t)((GetWindowLongW(hwnd, GWL_STYLE) & ~ES_PASSWORD) | (e->style & ES_PASSWORD)));
            refresh(hwnd, e);
            return 0;
        case EM_GETPASSWORDCHAR:
            return e->passwordChar;
        case EM_SETREADONLY:
            // Only the style changes here; the layout stays the same, so a repaint is enough.
            e->style = wParam ? e->style | ES_READONLY : e->style & ~ES_READONLY;
            SetWindowLongW(hwnd, GWL_STYLE,
                           (int32_t)((GetWindowLongW(hwnd, GWL_STYLE) & ~ES_READONLY) | (e->style & ES_READONLY)));
            invalidate(hwnd, e);
            return 1;
        case EM_POSFROMCHAR: {
            int32_t pos = std::max(0, std::min((int32_t)wParam, length(e)));
            int32_t line = lineOf(e, pos);
            RECT a = textArea(hwnd);
            // Client coordinates of the unit's top-left, negative when scrolled out of view, with
            // each packed into 16 bits.
            return makeLong(a.left - e->xOffset + widthBetween(e, e->lines[line].start, pos),
                            a.top + (line - e->firstLine) * lineHeight(e));
        }
        case EM_CHARFROMPOS:
            // Returns only the position, with no line number in the high word.
            return posFromPoint(hwnd, e, (int16_t)(lParam & 0xFFFF), (int16_t)((uint32_t)lParam >> 16));
        case EM_GETINPUTMODE:
            return e->inputMode;
        case EM_SETINPUTMODE:
            e->inputMode = (int32_t)lParam;
            return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT SHSendBackToFocusWindow(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND focus = GetFocus();
    // Returns 0 when no window has the focus.
    return focus ? SendMessageW(focus, message, wParam, lParam) : 0;
}

HFONT CreateFontIndirectW(const LOGFONTW* font) {
    if (font == nullptr) return nullptr;
    // The height's magnitude is mapped to three sizes: up to 15 gives 1, 16 or 17 gives 2, and
    // larger gives 3, so lfHeight -16 gives 2. The low two pitch bits pick the face, weight 700 or
    // more sets bold, and fields not read here are ignored.
    int32_t height = font->lfHeight < 0 ? -font->lfHeight : font->lfHeight;
    int32_t size = height <= 15 ? 1 : height <= 17 ? 2 : 3;
    int32_t pitch = font->lfPitchAndFamily & 3;
    int32_t face = pitch == 1 ? 32 : pitch == 2 ? 64 : 0;
    int32_t style = (font->lfWeight >= 700 ? 1 : 0) | (font->lfItalic ? 2 : 0) | (font->lfUnderline ? 4 : 0);
    return FontLookup(face, style, size);
}

// Releases nothing; it only reports whether a font was given.
BOOL DeleteObject(HFONT font) { return font != nullptr; }
