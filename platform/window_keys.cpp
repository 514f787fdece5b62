// Hot keys and input: keys, stylus and context-menu presses from the display, posted to
// the window they belong to. A hot key takes its key before the focus does.
#include "platform/menu.h"
#include "platform/window.h"
#include "platform/window_internal.h"

#include <mutex>
#include <vector>

using namespace window_internal;

namespace {

struct HotKey {
    HWND hwnd;
    int32_t id;
    UINT modifiers;
    UINT vk;
};

std::vector<HotKey>& hotKeys = *new std::vector<HotKey>;  // guarded by the window lock

}  // namespace

namespace window_internal {

void dropHotKeys(HWND hwnd) {
    for (size_t i = 0; i < hotKeys.size();) {
        if (hotKeys[i].hwnd == hwnd) {
            hotKeys.erase(hotKeys.begin() + i);
        } else {
            i++;
        }
    }
}

}  // namespace window_internal

BOOL RegisterHotKey(HWND hwnd, int32_t id, UINT modifiers, UINT virtualKey) {
    std::lock_guard<std::mutex> g(lock);
    if (findWindow(hwnd) == nullptr) return 0;
    for (HotKey& k : hotKeys) {
        if (k.vk == virtualKey) return 0;
    }
    hotKeys.push_back({hwnd, id, modifiers, virtualKey});
    return 1;
}

BOOL UnregisterHotKey(HWND hwnd, int32_t id) {
    std::lock_guard<std::mutex> g(lock);
    for (size_t i = 0; i < hotKeys.size(); i++) {
        if (hotKeys[i].hwnd == hwnd && hotKeys[i].id == id) {
            hotKeys.erase(hotKeys.begin() + i);
            return 1;
        }
    }
    return 0;
}

void WindowPostKey(UINT virtualKey, BOOL down, BOOL repeat) {
    std::lock_guard<std::mutex> g(lock);
    for (HotKey& k : hotKeys) {
        if (k.vk != virtualKey) continue;
        if (!down && !(k.modifiers & MOD_KEYUP)) return;
        postLocal(k.hwnd, WM_HOTKEY, (WPARAM)k.id,
                  (LPARAM)((virtualKey << 16) | (down ? 0 : MOD_KEYUP) | (k.modifiers & 7)));
        return;
    }
    if (focus == 0) return;
    // repeat count 1; bit 30 the previous state, bit 31 set on release
    uint32_t lParam = 1u | ((down ? (repeat ? 1u : 0u) : 1u) << 30) | ((down ? 0u : 1u) << 31);
    postLocal(focus, down ? WM_KEYDOWN : WM_KEYUP, virtualKey, (LPARAM)lParam, true);
}

namespace {
// The window a stylus press went to keeps the stylus until it is lifted, as a drag
// that leaves a control still belongs to it.
HWND pointerOwner = 0;

// The deepest visible, enabled child under the point (screen coordinates), the window
// itself when none; later children lie above earlier ones.
Window* windowAt(Window* w, int32_t x, int32_t y) {
    for (size_t i = w->children.size(); i-- > 0;) {
        Window* c = findWindow(w->children[i]);
        if (c && c->visible && c->enabled && x >= c->rect.left && x < c->rect.right && y >= c->rect.top &&
            y < c->rect.bottom)
            return windowAt(c, x, y);
    }
    return w;
}

// The top-level window a press at the point goes to: the active pop-up, else the
// topmost visible pop-up under the point, else the active (or focused) window.
Window* pressTarget(int32_t x, int32_t y) {
    Window* w = findWindow(active ? active : focus);
    if (w != nullptr && isPopup(w)) return w;
    Window* best = nullptr;
    for (auto& e : windows) {
        Window* p = e.second;
        if (isPopup(p) && p->visible && p->enabled && p->queue != nullptr && x >= p->rect.left && x < p->rect.right &&
            y >= p->rect.top && y < p->rect.bottom && (best == nullptr || p->z > best->z))
            best = p;
    }
    return best ? best : w;
}
}  // namespace

void WindowPostPointer(UINT message, int32_t x, int32_t y) {
    std::lock_guard<std::mutex> g(lock);
    Window* w = pressTarget(x, y);
    if (w == nullptr) return;
    Window* owner = message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK ? nullptr : findWindow(pointerOwner);
    if (owner == nullptr) owner = windowAt(w, x, y);
    if (message == WM_LBUTTONDOWN) {
        pointerOwner = owner->handle;
        // a child hears of the press first, as a control that starts editing on it wants
        if (owner != w)
            postLocal(owner->handle, WM_SETCURSOR, owner->handle, (LPARAM)(HTCLIENT | WM_LBUTTONDOWN << 16));
    }
    if (message == WM_LBUTTONUP) pointerOwner = 0;
    int32_t cx = x - owner->rect.left, cy = y - owner->rect.top;
    postLocal(owner->handle, message, message == WM_MOUSEMOVE ? 0 : 1,
              (LPARAM)((uint32_t)(cy & 0xFFFF) << 16 | (uint32_t)(cx & 0xFFFF)));
}

BOOL WindowPostContextMenu(int32_t x, int32_t y) {
    std::lock_guard<std::mutex> g(lock);
    Window* w = pressTarget(x, y);
    if (w == nullptr) return 0;
    Window* at = windowAt(w, x, y);
    return postLocal(at->handle, WM_CONTEXTMENU, at->handle,
                     (LPARAM)((uint32_t)(y & 0xFFFF) << 16 | (uint32_t)(x & 0xFFFF)));
}

BOOL WindowPostToFocus(UINT message, WPARAM wParam, LPARAM lParam) {
    std::lock_guard<std::mutex> g(lock);
    return focus != 0 && postLocal(focus, message, wParam, lParam, true);
}

void WindowRequestTextInput(BOOL on) {
    void (*hook)(int);
    {
        std::lock_guard<std::mutex> g(lock);
        hook = displayHooks.textInput;
    }
    if (hook) hook(on != 0);
}
