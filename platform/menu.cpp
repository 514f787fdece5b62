// Menus and their tracking. A tracked menu is a stack of open levels, each a top-level
// "MenuPopup" window drawn above the other windows; the innermost level is the active
// and focused window, so that keys and taps come to it. The tracking state belongs to
// the thread that tracks.
#include "platform/menu.h"

#include "platform/control_draw.h"

#include <algorithm>
#include <string>
#include <vector>

// flags keeps only MF_GRAYED, MF_DISABLED, MF_POPUP and MF_SEPARATOR; a sub-menu item carries id
// 0xFFFFFFFF and owns sub.
struct MenuItem {
    UINT flags;
    UINT id;
    std::wstring text;
    HMENU sub;
};

// What an HMENU points to; items are kept in display order.
struct MenuRecord {
    std::vector<MenuItem> items;
};

namespace {

// By position, only this menu's own index is used. By command, this menu's commands are searched
// first, then each sub-menu recursively in order, so the first match in that order wins and
// duplicates deeper down are never reached.
MenuItem* findItem(HMENU menu, UINT idOrPosition, UINT flags) {
    if (menu == nullptr) return nullptr;
    if (flags & MF_BYPOSITION) return idOrPosition < menu->items.size() ? &menu->items[idOrPosition] : nullptr;
    for (MenuItem& item : menu->items) {
        if (!(item.flags & MF_POPUP) && !(item.flags & MF_SEPARATOR) && item.id == idOrPosition) return &item;
    }
    for (MenuItem& item : menu->items) {
        if (item.sub == nullptr) continue;
        MenuItem* found = findItem(item.sub, idOrPosition, flags);
        if (found) return found;
    }
    return nullptr;
}

const MkFont* font() { return FontGetDefaultRecord(0, 0, 0, 0); }
// Font height plus 4 pixels, or 18 when there is no default font.
int32_t itemHeight() { return (font() ? font()->height : 14) + 4; }
enum { SEPARATOR_HEIGHT = 5, PAD_LEFT = 6, PAD_RIGHT = 14 };

// Sums per-unit widths; each UTF-16 unit is measured on its own.
int32_t textWidth(const std::wstring& s) {
    int32_t w = 0;
    for (wchar_t c : s) w += ControlUnitWidth(font(), (uint16_t)c);
    return w;
}

int32_t heightOf(const MenuItem& item) { return (item.flags & MF_SEPARATOR) ? SEPARATOR_HEIGHT : itemHeight(); }

bool pickable(const MenuItem& item) { return !(item.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)); }

// One open level: its menu, its window and the highlighted item index.
struct Level {
    HMENU menu;
    HWND window;
    int32_t selected;  // -1 none
};

// Lives on TrackPopupMenuEx's stack; done ends the modal loop, and chosen stays 0 when nothing is
// picked.
struct Tracking {
    std::vector<Level> levels;
    bool done = false;
    UINT chosen = 0;
};

// Per thread, so each thread can track one menu while others track their own; non-null means a
// menu is being tracked.
thread_local Tracking* tracking = nullptr;

Level* levelOf(HWND hwnd) {
    if (tracking == nullptr) return nullptr;
    for (Level& l : tracking->levels)
        if (l.window == hwnd) return &l;
    return nullptr;
}

void menuSize(HMENU menu, int32_t* w, int32_t* h) {
    // Minimum width 40 plus 22 pixels of padding per text; height starts at 2 for the top and
    // bottom frame lines. Three items of 18 and a separator give 2 + 54 + 5 = 61.
    int32_t width = 40, height = 2;
    for (const MenuItem& item : menu->items) {
        width = std::max(width, textWidth(item.text) + PAD_LEFT + PAD_RIGHT + 2);
        height += heightOf(item);
    }
    *w = width;
    *h = height;
}

// The item's top within the level's window.
int32_t itemTop(HMENU menu, int32_t index) {
    // Starts below the 1-pixel top frame, as itemAt and paint do.
    int32_t y = 1;
    for (int32_t i = 0; i < index; i++) y += heightOf(menu->items[i]);
    return y;
}

int32_t itemAt(HMENU menu, int32_t x, int32_t y, int32_t width) {
    if (x < 0 || x >= width) return -1;
    int32_t top = 1;
    for (size_t i = 0; i < menu->items.size(); i++) {
        int32_t h = heightOf(menu->items[i]);
        // A separator row counts as a hit but yields -1, so it is never selected.
        if (y >= top && y < top + h) return (menu->items[i].flags & MF_SEPARATOR) ? -1 : (int32_t)i;
        top += h;
    }
    return -1;
}

// A level's window at (x, y) kept inside the screen; a menu that does not fit on the
// right ends at altX instead (a sub-menu opens on its parent's left), or, with altX
// -1, is pushed in from the right edge.
HWND openWindow(HMENU menu, int32_t x, int32_t y, int32_t altX) {
    int32_t w, h, sw, sh;
    menuSize(menu, &w, &h);
    WindowGetScreenSize(&sw, &sh);
    // For example, on a 240-pixel screen a 100-wide menu at x = 200 with altX = 150 moves to x =
    // 50; with altX -1 it moves to x = 140.
    if (sw > 0 && x + w > sw) x = altX >= 0 ? std::max(0, altX - w) : sw - w;
    if (sh > 0 && y + h > sh) y = sh - h;
    x = std::max(0, x);
    y = std::max(0, y);
    return CreateWindowExW(0, L"MenuPopup", L"", WS_POPUP | WS_VISIBLE, x, y, w, h, 0, nullptr, nullptr, nullptr);
}

void focusInnermost() {
    if (tracking == nullptr || tracking->levels.empty()) return;
    HWND top = tracking->levels.back().window;
    SetActiveWindow(top);
    SetFocus(top);
}

// Each level is removed from the stack before its window is destroyed, so messages sent during
// destruction no longer find it through levelOf. Focus then returns to the level that remains
// innermost.
void closeFrom(size_t level) {
    while (tracking->levels.size() > level) {
        HWND w = tracking->levels.back().window;
        tracking->levels.pop_back();
        DestroyWindow(w);
    }
    focusInnermost();
}

void openSub(size_t level) {
    Level& l = tracking->levels[level];
    if (l.selected < 0) return;
    const MenuItem& item = l.menu->items[l.selected];
    if (item.sub == nullptr || !pickable(item) || item.sub->items.empty()) return;
    // Closes any deeper chain first, so only one sub-menu per level is ever open.
    closeFrom(level + 1);
    RECT r;
    GetWindowRect(l.window, &r);
    // Overlaps the parent by 2 pixels and lines the sub-menu's first row up with the item; if it
    // does not fit to the right, it ends 2 pixels inside the parent's left edge.
    HWND w = openWindow(item.sub, r.right - 2, r.top + itemTop(l.menu, l.selected) - 1, r.left + 2);
    if (w == 0) return;
    // The first non-separator item starts highlighted, so keys work at once.
    int32_t first = -1;
    for (size_t i = 0; i < item.sub->items.size() && first < 0; i++)
        if (!(item.sub->items[i].flags & MF_SEPARATOR)) first = (int32_t)i;
    tracking->levels.push_back({item.sub, w, first});
    focusInnermost();
}

void pick(size_t level) {
    Level& l = tracking->levels[level];
    if (l.selected < 0) return;
    const MenuItem& item = l.menu->items[l.selected];
    if (!pickable(item)) return;
    // Picking an item with a sub-menu opens it rather than ending tracking.
    if (item.sub) {
        openSub(level);
        return;
    }
    // Setting done lets RunModalLoop's predicate stop the loop.
    tracking->chosen = item.id;
    tracking->done = true;
}

void moveSelection(Level& l, int32_t step) {
    int32_t n = (int32_t)l.menu->items.size();
    if (n == 0) return;
    int32_t at = l.selected;
    for (int32_t tries = 0; tries < n; tries++) {
        // Wraps around: with 4 items, Down from 3 goes to 0. From no selection, Down starts at 0
        // and Up at n - 1. Separators are skipped, with at most n tries.
        at = at < 0 ? (step > 0 ? 0 : n - 1) : (at + step + n) % n;
        if (!(l.menu->items[at].flags & MF_SEPARATOR)) break;
    }
    l.selected = at;
    InvalidateRect(l.window, nullptr, 0);
}

void paint(HWND hwnd, const Level& l, HDC dc) {
    RECT r;
    GetClientRect(hwnd, &r);
    ControlCanvas c;
    // Drawn off-screen and copied in one step at the end; if the canvas cannot be opened, nothing
    // is painted.
    if (!ControlCanvasOpen(&c, r.right, r.bottom)) return;
    const int32_t w = r.right, h = r.bottom;
    ControlFill(&c, 0, 0, w, h, MENU_PIXEL_BACKGROUND);
    int32_t y = 1;
    for (size_t i = 0; i < l.menu->items.size(); i++) {
        const MenuItem& item = l.menu->items[i];
        int32_t ih = heightOf(item);
        if (item.flags & MF_SEPARATOR) {
            ControlFill(&c, 3, y + ih / 2, w - 3, y + ih / 2 + 1, MENU_PIXEL_GRAYED);
        } else {
            bool hot = (int32_t)i == l.selected;
            bool grey = !pickable(item);
            if (hot) ControlFill(&c, 1, y, w - 1, y + ih, MENU_PIXEL_HIGHLIGHT);
            uint16_t ink = grey ? MENU_PIXEL_GRAYED : hot ? MENU_PIXEL_BACKGROUND : MENU_PIXEL_TEXT;
            // The clip stops long text short of the PAD_RIGHT strip where the sub-menu arrow is
            // drawn.
            ControlCanvasClip(&c, {1, y, w - PAD_RIGHT, y + ih});
            int32_t x = PAD_LEFT;
            for (wchar_t ch : item.text) x += ControlDrawUnit(&c, font(), (uint16_t)ch, x, y + 2, ink);
            ControlCanvasClip(&c, {0, 0, w, h});
            if (item.sub) {
                // a small right-pointing triangle for a sub-menu
                int32_t cx = w - 10, cy = y + ih / 2;
                // Four columns 7, 5, 3 and 1 pixels tall, centred on cy.
                for (int32_t k = 0; k < 4; k++) ControlFill(&c, cx + k, cy - 3 + k, cx + k + 1, cy + 4 - k, ink);
            }
        }
        y += ih;
    }
    // The frame is drawn last, over the highlight that spans to the edges.
    ControlFill(&c, 0, 0, w, 1, MENU_PIXEL_FRAME);
    ControlFill(&c, 0, h - 1, w, h, MENU_PIXEL_FRAME);
    ControlFill(&c, 0, 0, 1, h, MENU_PIXEL_FRAME);
    ControlFill(&c, w - 1, 0, w, h, MENU_PIXEL_FRAME);
    ControlCanvasCopy(&c, dc);
    ControlCanvasClose(&c);
}

// The level (and item) under a screen point; false when the point is outside them all.
bool hitLevels(int32_t sx, int32_t sy, size_t* level, int32_t* item) {
    // Searched innermost first, because a sub-menu overlaps its parent by 2 pixels and should win
    // there.
    for (size_t i = tracking->levels.size(); i-- > 0;) {
        RECT r;
        GetWindowRect(tracking->levels[i].window, &r);
        if (sx >= r.left && sx < r.right && sy >= r.top && sy < r.bottom) {
            *level = i;
            *item = itemAt(tracking->levels[i].menu, sx - r.left, sy - r.top, r.right - r.left);
            return true;
        }
    }
    return false;
}

}  // namespace

// A menu bar's description and a pop-up are the same list of items here.
HMENU CreatePopupMenu(void) { return new MenuRecord(); }
HMENU CreateMenu(void) { return new MenuRecord(); }

BOOL DestroyMenu(HMENU menu) {
    if (menu == nullptr) return 0;
    // DestroyMenu(nullptr) returns 0, so items without a sub-menu are harmless here.
    for (MenuItem& item : menu->items) DestroyMenu(item.sub);
    delete menu;
    return 1;
}

BOOL AppendMenuW(HMENU menu, UINT flags, uintptr_t idOrSubmenu, const wchar_t* text) {
    if (menu == nullptr) return 0;
    // Flags other than the four kept ones are dropped; a separator then keeps MF_SEPARATOR alone.
    MenuItem item = {flags & (MF_GRAYED | MF_DISABLED | MF_POPUP | MF_SEPARATOR), 0, L"", nullptr};
    if (flags & MF_SEPARATOR) {
        item.flags = MF_SEPARATOR;
    } else if (flags & MF_POPUP) {
        // A null or self-referencing sub-menu is refused.
        if (idOrSubmenu == 0 || (HMENU)idOrSubmenu == menu) return 0;
        item.sub = (HMENU)idOrSubmenu;
        item.id = 0xFFFFFFFFu;
    } else {
        // Command ids must be 1 to 65535; 0 is reserved to mean that nothing was picked.
        if (idOrSubmenu == 0 || idOrSubmenu > 0xFFFF) return 0;
        item.id = (UINT)idOrSubmenu;
    }
    if (!(flags & MF_SEPARATOR) && text) item.text = text;
    menu->items.push_back(item);
    return 1;
}

UINT EnableMenuItem(HMENU menu, UINT idOrPosition, UINT flags) {
    MenuItem* item = findItem(menu, idOrPosition, flags);
    if (item == nullptr) return 0xFFFFFFFFu;
    UINT previous = item->flags & (MF_GRAYED | MF_DISABLED);
    // Replaces only the grayed and disabled bits with those in flags; MF_BYPOSITION in the same
    // flags chooses the lookup.
    item->flags = (item->flags & ~(UINT)(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return previous;
}

UINT GetMenuState(HMENU menu, UINT idOrPosition, UINT flags) {
    MenuItem* item = findItem(menu, idOrPosition, flags);
    return item ? item->flags : 0xFFFFFFFFu;
}

int32_t GetMenuItemCount(HMENU menu) { return menu ? (int32_t)menu->items.size() : -1; }

UINT GetMenuItemID(HMENU menu, int32_t position) {
    if (menu == nullptr || position < 0 || position >= (int32_t)menu->items.size()) return 0xFFFFFFFFu;
    const MenuItem& item = menu->items[position];
    return (item.flags & (MF_POPUP | MF_SEPARATOR)) ? 0xFFFFFFFFu : item.id;
}

HMENU GetSubMenu(HMENU menu, int32_t position) {
    if (menu == nullptr || position < 0 || position >= (int32_t)menu->items.size()) return nullptr;
    return menu->items[position].sub;
}

int32_t GetMenuStringW(HMENU menu, UINT idOrPosition, wchar_t* text, int32_t max, UINT flags) {
    MenuItem* item = findItem(menu, idOrPosition, flags);
    if (item == nullptr || text == nullptr || max <= 0) return 0;
    // Copies at most max - 1 units and terminates: with max 5, "Open file" gives "Open" and
    // returns 4.
    int32_t n = std::min((int32_t)item->text.size(), max - 1);
    std::copy(item->text.begin(), item->text.begin() + n, text);
    text[n] = 0;
    return n;
}

int32_t TrackPopupMenuEx(HMENU menu, UINT flags, int32_t x, int32_t y, HWND owner, void*) {
    if (menu == nullptr || menu->items.empty() || tracking != nullptr) return 0;
    int32_t w, h;
    menuSize(menu, &w, &h);
    // The alignment flags make the point the menu's bottom or right edge instead of its top-left.
    if (flags & TPM_BOTTOMALIGN) y -= h;
    if (flags & TPM_RIGHTALIGN) x -= w;
    Tracking t;
    tracking = &t;
    // Saved so that they can be restored once the menu windows are gone.
    HWND previousActive = GetActiveWindow(), previousFocus = GetFocus();
    HWND first = openWindow(menu, x, y, -1);
    if (first == 0) {
        tracking = nullptr;
        return 0;
    }
    t.levels.push_back({menu, first, -1});
    focusInnermost();
    // Serves messages until pick or EndMenu sets done.
    ModalQuit end = RunModalLoop([&] { return !t.done; });
    // Destroys every level before tracking is cleared, so closeFrom and levelOf still see the
    // state.
    closeFrom(0);
    tracking = nullptr;
    if (IsWindow(previousActive)) SetActiveWindow(previousActive);
    if (IsWindow(previousFocus)) SetFocus(previousFocus);
    RepostQuit(end);
    if (flags & TPM_RETURNCMD) return (int32_t)t.chosen;
    // The command is posted, not sent, so the owner handles it after this call returns.
    if (t.chosen != 0 && owner != 0) PostMessageW(owner, WM_COMMAND, t.chosen, 0);
    return t.chosen != 0;
}

// Only marks the tracking as finished; the windows close when TrackPopupMenuEx's loop ends.
BOOL EndMenu(void) {
    if (tracking == nullptr) return 0;
    tracking->chosen = 0;
    tracking->done = true;
    return 1;
}

HWND MenuTrackingWindow(void) { return tracking && !tracking->levels.empty() ? tracking->levels.back().window : 0; }

LRESULT MenuPopupWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Level* l = levelOf(hwnd);
    if (l == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
    // The level's index on the stack, used by the helpers that open, close or pick.
    size_t index = (size_t)(l - tracking->levels.data());
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            paint(hwnd, *l, dc);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;
        case WM_KEYDOWN:
            switch (wParam) {
                case VK_UP:
                    moveSelection(*l, -1);
                    break;
                case VK_DOWN:
                    moveSelection(*l, 1);
                    break;
                case VK_RIGHT:
                    openSub(index);
                    break;
                case VK_RETURN:
                    pick(index);
                    break;
                case VK_LEFT:
                    // Left and Escape never close the first level this way; Escape on it cancels
                    // the whole menu.
                    if (index > 0) closeFrom(index);
                    break;
                case VK_ESCAPE:
                    if (index > 0) {
                        closeFrom(index);
                    } else {
                        EndMenu();
                    }
                    break;
            }
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_MOUSEMOVE: {
            RECT r;
            GetWindowRect(hwnd, &r);
            // Signed 16-bit coordinates in this window, shifted by the window's top-left so the
            // point can be tested against every open level.
            int32_t sx = r.left + (int16_t)(lParam & 0xFFFF), sy = r.top + (int16_t)((uint32_t)lParam >> 16);
            size_t level;
            int32_t item;
            if (!hitLevels(sx, sy, &level, &item)) {
                if (message == WM_LBUTTONDOWN) EndMenu();  // a tap outside the menu
                return 0;
            }
            Level& at = tracking->levels[level];
            // Hovering or pressing only moves the highlight; it does not open sub-menus.
            if (item >= 0 && item != at.selected) {
                at.selected = item;
                InvalidateRect(at.window, nullptr, 0);
            }
            // A press on an outer level closes the levels opened from it.
            if (message == WM_LBUTTONDOWN && level + 1 < tracking->levels.size()) closeFrom(level + 1);
            // Releasing over an item picks it, or opens its sub-menu.
            if (message == WM_LBUTTONUP && item >= 0) pick(level);
            return 0;
        }
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

DWORD SHRecognizeGesture(SHRGINFO* info) {
    if (info == nullptr || !IsWindow(info->hwndClient)) return 0;
    enum : uint32_t { HOLD_TIMER = 0x6E57 };
    HWND hwnd = info->hwndClient;
    // The timer's firing is what turns a press into a hold; if it cannot be set, 0 is returned at
    // once.
    if (SetTimer(hwnd, HOLD_TIMER, GESTURE_HOLD_MS, nullptr) == 0) return 0;
    DWORD result = 0;
    MSG msg;
    for (;;) {
        // Messages are looked at without removal first, so a stylus press, release or quit that
        // ends the wait stays queued for the control.
        if (!WaitMessage() || !PeekMessageW(&msg, 0, 0, 0, PM_NOREMOVE)) break;
        if (msg.message == WM_QUIT || msg.message == WM_LBUTTONUP || msg.message == WM_LBUTTONDOWN ||
            msg.message == WM_LBUTTONDBLCLK)
            break;  // left queued for the control
        // Moves on the same window within GESTURE_SLOP pixels of ptDown, in client coordinates,
        // are dropped; any other move ends the wait with 0.
        if (msg.message == WM_MOUSEMOVE) {
            int32_t x = (int16_t)(msg.lParam & 0xFFFF), y = (int16_t)((uint32_t)msg.lParam >> 16);
            if (msg.hwnd != hwnd || std::abs(x - info->ptDown.x) > GESTURE_SLOP ||
                std::abs(y - info->ptDown.y) > GESTURE_SLOP)
                break;
            PeekMessageW(&msg, 0, 0, 0, PM_REMOVE);  // a tremble of the stylus
            continue;
        }
        PeekMessageW(&msg, 0, 0, 0, PM_REMOVE);
        // The hold time passed with the stylus still down.
        if (msg.message == WM_TIMER && msg.hwnd == hwnd && msg.wParam == HOLD_TIMER) {
            result = GN_CONTEXTMENU;
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // The timer is killed on every exit path, so no stray WM_TIMER reaches the control.
    KillTimer(hwnd, HOLD_TIMER);
    return result;
}
