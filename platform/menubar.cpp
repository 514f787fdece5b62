// The soft-key menu bar. Its state lives in a map by window and is touched by the
// window's own thread (the one that created it and tracks its drop-downs).
#include "platform/menubar.h"

#include "platform/control_draw.h"
#include "platform/control_state.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct Button {
    int32_t id;
    std::wstring text;
    int32_t image;
    HMENU dropDown;
    bool enabled;
};

struct Bar {
    HWND owner;
    uint64_t order;  // creation order: the newest bar has the soft keys
    std::vector<Button> buttons;
    HIMAGELIST images = nullptr;
    int32_t pressed = -1;  // the button held down or whose drop-down is open
};

enum { HOTKEY_LEFT = 0x5301, HOTKEY_RIGHT = 0x5302 };

ControlState<Bar*>& bars = *new ControlState<Bar*>;
uint64_t nextOrder = 1;  // guarded by the bars' lock
// What the next bar window's creation takes.
thread_local Bar* creating = nullptr;

Bar* barOf(HWND hwnd) { return bars.get(hwnd & ~1u, nullptr); }

const MkFont* font() { return FontGetDefaultRecord(0, 0, 0, 0); }

int32_t textWidth(const std::wstring& s) {
    int32_t w = 0;
    for (wchar_t c : s) w += ControlUnitWidth(font(), (uint16_t)c);
    return w;
}

// Buttons share the width evenly; the last takes what the division leaves.
RECT buttonRect(HWND hwnd, const Bar* b, int32_t i) {
    RECT r;
    GetClientRect(hwnd, &r);
    // Each button gets r.right / n pixels and the last also takes the remainder: a 241-pixel
    // client with 3 buttons gives w = 80 and the spans 0–80, 80–160 and 160–241. n is at least
    // one, since MenuBarCreate refuses a count below one.
    int32_t n = (int32_t)b->buttons.size(), w = r.right / n;
    return {i * w, 0, i == n - 1 ? r.right : (i + 1) * w, r.bottom};
}

// The point is in client coordinates. The result is -1 when it lies on no button, for example
// below the client or at a negative x.
int32_t buttonAt(HWND hwnd, const Bar* b, int32_t x, int32_t y) {
    for (int32_t i = 0; i < (int32_t)b->buttons.size(); i++) {
        RECT r = buttonRect(hwnd, b, i);
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return i;
    }
    return -1;
}

// Messages name a button by its command, so after TBIF_COMMAND changes an id, the button answers
// only to the new one. With duplicate ids, the first match wins.
Button* byCommand(Bar* b, int32_t id) {
    for (Button& button : b->buttons)
        if (button.id == id) return &button;
    return nullptr;
}

void paint(HWND hwnd, const Bar* b, HDC dc) {
    RECT client;
    GetClientRect(hwnd, &client);
    ControlCanvas c;
    if (!ControlCanvasOpen(&c, client.right, client.bottom)) return;
    ControlFill(&c, 0, 0, client.right, client.bottom, MENUBAR_PIXEL_BACKGROUND);
    for (int32_t i = 0; i < (int32_t)b->buttons.size(); i++) {
        const Button& button = b->buttons[i];
        RECT r = buttonRect(hwnd, b, i);
        // The pressed button gets a highlight, and every button but the first gets a one-pixel
        // separator on its left edge, inset 3 pixels top and bottom.
        if (i == b->pressed) ControlFill(&c, r.left, r.top, r.right, r.bottom, MENUBAR_PIXEL_PRESSED);
        if (i > 0) ControlFill(&c, r.left, r.top + 3, r.left + 1, r.bottom - 3, MENUBAR_PIXEL_GRAYED);
        const Bitmap16* image = ImageList_GetBitmap(b->images, button.image);
        // The image is drawn only for a button with empty text whose index yields a bitmap. Any
        // other button takes the text path, even with an image set.
        if (button.text.empty() && image != nullptr) {
            int32_t x = (r.left + r.right - image->width) / 2, y = (r.top + r.bottom - image->height) / 2;
            BlendBitmap(c.surface.pixels, client.right, r, image, x, y);
            continue;
        }
        uint16_t ink = button.enabled ? MENUBAR_PIXEL_TEXT : MENUBAR_PIXEL_GRAYED;
        // Eight pixels are reserved for the triangle, so the text and the triangle are centred
        // together.
        int32_t arrow = button.dropDown ? 8 : 0;
        int32_t x = (r.left + r.right - textWidth(button.text) - arrow) / 2;
        int32_t y = (r.bottom - (font() ? font()->height : 14)) / 2;
        // The clip keeps the text 2 pixels inside its own button, so long text cannot spill into a
        // neighbour. The clip is set back to the whole client afterwards for the next button's
        // highlight and separator.
        ControlCanvasClip(&c, {r.left + 2, r.top, r.right - 2, r.bottom});
        for (wchar_t ch : button.text) x += ControlDrawUnit(&c, font(), (uint16_t)ch, x, y, ink);
        if (button.dropDown) {
            // a small upward triangle: the menu opens above
            int32_t cx = x + 6, cy = r.bottom / 2 - 2;
            // Row k spans 2k+1 pixels from cx-k, so the rows are 1, 3, 5 and 7 pixels wide with
            // the point at the top.
            for (int32_t k = 0; k < 4; k++) ControlFill(&c, cx - k, cy + k, cx + k + 1, cy + k + 1, ink);
        }
        ControlCanvasClip(&c, client);
    }
    ControlCanvasCopy(&c, dc);
    ControlCanvasClose(&c);
}

void setPressed(HWND hwnd, Bar* b, int32_t i) {
    // An unchanged state skips the repaint. UpdateWindow paints at once, so the highlight shows
    // before a drop-down's tracking begins.
    if (b->pressed == i) return;
    b->pressed = i;
    InvalidateRect(hwnd, nullptr, 0);
    UpdateWindow(hwnd);
}

void activate(HWND hwnd, Bar* b, int32_t i) {
    if (i < 0 || i >= (int32_t)b->buttons.size() || !b->buttons[i].enabled) return;
    // The button and the owner are copied because TrackPopupMenuEx returns only when the menu
    // closes. The bar may be destroyed and freed in the meantime.
    const Button button = b->buttons[i];
    HWND owner = b->owner;
    if (button.dropDown == nullptr) {
        PostMessageW(owner, WM_COMMAND, (WPARAM)(uint32_t)button.id, 0);
        return;
    }
    setPressed(hwnd, b, i);
    RECT bar, r = buttonRect(hwnd, b, i);
    GetWindowRect(hwnd, &bar);
    // Only the last of several buttons opens its menu right-aligned at its right edge. A lone
    // button counts as the first and opens from its left edge.
    bool last = i == (int32_t)b->buttons.size() - 1 && i > 0;
    int32_t x = bar.left + (last ? r.right : r.left);
    // TPM_BOTTOMALIGN at bar.top puts the menu's bottom on the bar's top edge. TPM_RETURNCMD makes
    // the call return the chosen command (0 when none) instead of sending it, and the code posts
    // it afterwards.
    int32_t chosen =
        TrackPopupMenuEx(button.dropDown, TPM_BOTTOMALIGN | TPM_RETURNCMD | (last ? (UINT)TPM_RIGHTALIGN : 0u), x,
                         bar.top, owner, nullptr);
    b = barOf(hwnd);  // the bar may have gone while the menu was open
    if (b) setPressed(hwnd, b, -1);
    // The command is still posted when the bar has gone, since the owner was copied before
    // tracking.
    if (chosen != 0) PostMessageW(owner, WM_COMMAND, (WPARAM)(uint32_t)chosen, 0);
}

// The soft keys belong to the newest bar (a box with its own bar over a screen with
// one takes them, and gives them back when it goes).
void giveSoftKeys() {
    // The bar with the highest order wins. With bars of order 3 and 5, the one with order 5 gets
    // the keys; once it is erased on WM_DESTROY, the bar with order 3 gets them back.
    HWND newest = 0;
    std::vector<HWND> all;
    uint64_t best = 0;
    bars.forEach([&](HWND h, Bar* b) {
        all.push_back(h);
        if (b->order > best) {
            best = b->order;
            newest = h;
        }
    });
    // Every bar is cleared before the newest registers, so at most one bar holds the keys
    // afterwards.
    for (HWND h : all) {
        UnregisterHotKey(h, HOTKEY_LEFT);
        UnregisterHotKey(h, HOTKEY_RIGHT);
    }
    if (newest) {
        RegisterHotKey(newest, HOTKEY_LEFT, 0, VK_SOFT1);
        RegisterHotKey(newest, HOTKEY_RIGHT, 0, VK_SOFT2);
    }
}

void freeBar(Bar* b) {
    // The bar owns its drop-downs; the image list is borrowed and is left alone.
    for (Button& button : b->buttons) DestroyMenu(button.dropDown);
    delete b;
}

}  // namespace

int32_t MenuBarHeight(void) { return (font() ? font()->height : 14) + 8; }

HWND MenuBarFind(HWND owner) {
    HWND found = 0;
    bars.forEach([&](HWND h, const Bar* b) {
        // The first matching bar wins. An owner of 0 never matches, so it finds nothing.
        if (found == 0 && b->owner == owner && owner != 0) found = h;
    });
    return found;
}

HWND MenuBarCreate(HWND owner, const MenuBarButton* buttons, int32_t count) {
    Bar* b = new Bar();
    b->owner = owner;
    // The buttons are copied before the checks so that freeBar destroys the given drop-downs even
    // when the description is refused. With count 9, all nine menus are destroyed and 0 is
    // returned.
    for (int32_t i = 0; buttons && i < count; i++) {
        const MenuBarButton& d = buttons[i];
        b->buttons.push_back(
            {d.idCommand, d.text ? d.text : L"", d.iImage, d.dropDown, (d.fsState & TBSTATE_ENABLED) != 0});
    }
    if (!IsWindow(owner) || count <= 0 || count > MENUBAR_BUTTONS_MAX || buttons == nullptr) {
        freeBar(b);
        return 0;
    }
    HWND old = MenuBarFind(owner);
    // The older bar of this owner goes first. Its WM_DESTROY frees its state and hands the soft
    // keys on.
    if (old) DestroyWindow(old);
    int32_t sw = 0, sh = 0, h = MenuBarHeight();
    WindowGetScreenSize(&sw, &sh);
    // This is a hand-off to WM_CREATE on this thread, which takes b and clears creating. If
    // creating is still set afterwards, the window procedure never accepted it, so b is freed
    // here.
    creating = b;
    HWND hwnd =
        CreateWindowExW(0, L"MenuBar", L"", WS_POPUP | WS_VISIBLE, 0, sh - h, sw, h, 0, nullptr, nullptr, nullptr);
    if (creating != nullptr) {  // the window did not take it
        creating = nullptr;
        freeBar(b);
        return 0;
    }
    // The new bar has the highest order, so it takes the soft keys.
    giveSoftKeys();
    return hwnd;
}

LRESULT MenuBarWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        // Returning -1 fails the creation, so a "MenuBar" window made any other way never comes to
        // exist.
        if (creating == nullptr) return -1;  // only MenuBarCreate makes bars
        Bar* made = creating;
        bars.with(hwnd, [made](Bar*& slot) {
            // The order is assigned inside the map's lock, where nextOrder is guarded.
            made->order = nextOrder++;
            slot = made;
        });
        creating = nullptr;
        return 0;
    }
    Bar* b = barOf(hwnd);
    // Messages that arrive before WM_CREATE, or after WM_DESTROY erased the state, go to the
    // default handler.
    if (b == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
    switch (message) {
        case WM_DESTROY: {
            // The entry is erased before the state is freed. After this, barOf returns null,
            // including for activate once its tracking returns, and giveSoftKeys skips this bar.
            bars.erase(hwnd);
            // When a menu is tracked and this bar has a pressed button, the menu is ended so that
            // activate's tracking call can return.
            if (MenuTrackingWindow() != 0 && b->pressed >= 0) EndMenu();
            freeBar(b);
            UnregisterHotKey(hwnd, HOTKEY_LEFT);
            UnregisterHotKey(hwnd, HOTKEY_RIGHT);
            giveSoftKeys();
            return 0;
        }
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // paint fills the whole client itself, so WM_ERASEBKGND returns 1 and no separate
            // erase happens.
            HDC dc = BeginPaint(hwnd, &ps);
            paint(hwnd, b, dc);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;
        case WM_HOTKEY: {
            if (MenuTrackingWindow() != 0) {
                EndMenu();  // the soft key again closes the open drop-down
                return 0;
            }
            // With a single button, both soft keys activate index 0.
            int32_t i = wParam == HOTKEY_LEFT ? 0 : (int32_t)b->buttons.size() - 1;
            activate(hwnd, b, i);
            return 0;
        }
        case WM_LBUTTONDOWN: {
            // Both halves are sign-extended, so points to the left of or above the client read as
            // negative and hit no button.
            int32_t i = buttonAt(hwnd, b, (int16_t)(lParam & 0xFFFF), (int16_t)((uint32_t)lParam >> 16));
            if (i >= 0 && b->buttons[i].enabled) setPressed(hwnd, b, i);
            return 0;
        }
        case WM_LBUTTONUP: {
            int32_t i = buttonAt(hwnd, b, (int16_t)(lParam & 0xFFFF), (int16_t)((uint32_t)lParam >> 16));
            int32_t was = b->pressed;
            setPressed(hwnd, b, -1);
            // The action happens only when the release is over the same button that was pressed;
            // releasing elsewhere just clears the highlight. Disabled buttons are never pressed,
            // so they never act.
            if (i >= 0 && i == was) activate(hwnd, b, i);
            return 0;
        }
        case TB_BUTTONCOUNT:
            return (LRESULT)b->buttons.size();
        case TB_SETIMAGELIST: {
            HIMAGELIST previous = b->images;
            // The image list is borrowed, and the previous one goes back to the caller.
            b->images = (HIMAGELIST)lParam;
            InvalidateRect(hwnd, nullptr, 0);
            return (LRESULT)previous;
        }
        case SHCMBM_GETSUBMENU: {
            Button* button = byCommand(b, (int32_t)lParam);
            return button ? (LRESULT)button->dropDown : 0;
        }
        case TB_SETBUTTONINFOW: {
            Button* button = byCommand(b, (int32_t)wParam);
            const TBBUTTONINFOW* info = (const TBBUTTONINFOW*)lParam;
            if (button == nullptr || info == nullptr) return 0;
            // A null text is stored as empty.
            if (info->dwMask & TBIF_TEXT) button->text = info->pszText ? info->pszText : L"";
            if (info->dwMask & TBIF_STATE) button->enabled = (info->fsState & TBSTATE_ENABLED) != 0;
            if (info->dwMask & TBIF_IMAGE) button->image = info->iImage;
            if (info->dwMask & TBIF_COMMAND) button->id = info->idCommand;
            InvalidateRect(hwnd, nullptr, 0);
            // The result is 1 whenever the button is found, whatever the mask holds.
            return 1;
        }
        case TB_GETBUTTONINFOW: {
            TBBUTTONINFOW* info = (TBBUTTONINFOW*)lParam;
            for (int32_t i = 0; info && i < (int32_t)b->buttons.size(); i++) {
                const Button& button = b->buttons[i];
                if (button.id != (int32_t)wParam) continue;
                if (info->dwMask & TBIF_TEXT && info->pszText && info->cchText > 0) {
                    // At most cchText - 1 units are copied, then a terminator is written. With
                    // cchText 4 and the text "Menu", the buffer receives "Men".
                    int32_t n = std::min((int32_t)button.text.size(), info->cchText - 1);
                    std::copy(button.text.begin(), button.text.begin() + n, info->pszText);
                    info->pszText[n] = 0;
                }
                if (info->dwMask & TBIF_STATE) info->fsState = button.enabled ? TBSTATE_ENABLED : 0;
                if (info->dwMask & TBIF_IMAGE) info->iImage = button.image;
                if (info->dwMask & TBIF_COMMAND) info->idCommand = button.id;
                // The result is the index of the first button with that command.
                return i;
            }
            return -1;
        }
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}
