// The window system: classes, windows, sending and posting, focus and painting. One lock
// guards every window, class, queue and timer; each thread that has windows has a queue
// with its own condition variable. A message sent to a window of another thread or
// process waits in that thread's list of sent messages; a thread waiting for its own
// send's answer keeps handling sends made to it, so two threads (or processes) that send
// to each other never deadlock. The message loop and timers are in window_loop.cpp, hot
// keys and input in window_keys.cpp, message boxes in window_box.cpp.
#include "platform/window.h"

#include "platform/button.h"
#include "platform/dialog.h"
#include "platform/edit.h"
#include "platform/listbox.h"
#include "platform/listview.h"
#include "platform/menu.h"
#include "platform/menubar.h"
#include "platform/passert.h"
#include "platform/progress.h"
#include "platform/static.h"
#include "platform/text.h"
#include "platform/updown.h"
#include "platform/window_internal.h"

#include <errno.h>
#include <time.h>
#include <unistd.h>
#include <wchar.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

using namespace window_internal;

namespace window_internal {

// Never destroyed: the socket reader may still run while the process exits.
std::mutex& lock = *new std::mutex;
// Keys have their lowest bit clear; findWindow clears bit 0 of the handle it is given before the
// lookup, so h and h|1 find the same window.
std::map<uint32_t, Window*>& windows = *new std::map<uint32_t, Window*>;  // by handle
// Holds classes registered by the program and the built-in controls that ensureControlClass adds
// at first use; names are unique, and RegisterClassW refuses a second one.
std::map<std::wstring, WindowClass*>& classes = *new std::map<std::wstring, WindowClass*>;
// One focus window and one active window for the whole process, not one per thread; 0 means none.
// destroyLocked and applyDesktopFocus also clear them.
HWND focus = 0;
HWND active = 0;
// Set by WindowSetDisplayHooks and zeroed when it is given null; SetForegroundWindow calls its
// raise member after the lock is released.
WindowDisplayHooks displayHooks = {nullptr, nullptr, 0, nullptr};
// The queue of the thread that last installed display hooks. WindowDesktopFocus posts there, and
// it goes back to null when that thread's queue dies.
ThreadQueue* displayQueue = nullptr;

// Uses the monotonic clock, so changes to the wall clock do not move it. For example, tv_sec 2 and
// tv_nsec 500000000 give 2500. Posted messages keep only the low 32 bits, as a DWORD.
uint64_t nowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000u + (uint64_t)ts.tv_nsec / 1000000u;
}

// Only a top-level window counts: a child that has WS_POPUP set is not a pop-up here.
bool isPopup(const Window* w) { return w->parent == 0 && (w->style & WS_POPUP) != 0; }

}  // namespace window_internal

namespace {

// The next handle index to try. It runs from 1 to 0x7FFF and wraps back to 1, so an index is never
// 0; CreateWindowExW shifts it left by one to keep the handle's low bit clear.
uint32_t nextIndex = 1;
// Goes up by one for each window created and is never reset, so a larger z means a later window;
// repaintPopupsAbove uses it to order pop-ups.
uint64_t nextZ = 1;

// The screen image, one 16-bit pixel per position. Its row pitch is screenWidth, as makeDc sets
// it.
uint16_t* screenPixels = nullptr;
int32_t screenWidth = 0, screenHeight = 0;
// Set by ReleaseDC and by WindowReleaseScreen(changed); WindowTakeScreenChanged reads it and
// clears it.
bool screenChanged = false;
// The straight access's hold on the screen image: while held the image is neither
// replaced nor freed. Taken before the window lock, never after it.
std::mutex& frameLock = *new std::mutex;
// Waited on by WindowSetScreen and WindowHoldScreen until frameHeld is false, and signalled by
// WindowReleaseScreen.
std::condition_variable& frameFree = *new std::condition_variable;
// Guarded by frameLock, not by the window lock.
bool frameHeld = false;

// The wire's words of the pointer-wide parameters: they carry values, never addresses.
bool fitsWire(WPARAM wParam, LPARAM lParam) {
    // Example: a wParam of 0x100000000 is refused. An lParam of -1 or of 0xFFFFFFFF fits, and both
    // become the 32-bit value -1 in the packet.
    return wParam <= UINT32_MAX && lParam >= INT32_MIN && lParam <= (LPARAM)UINT32_MAX;
}
// Only the low 32 bits of a result cross to another process.
int32_t wireResult(LRESULT result) { return (int32_t)result; }

// Lives once per thread, through threadQueue. Its destructor runs when the thread exits and
// retires the queue that myQueue gave that thread.
struct QueueHolder {
    ThreadQueue* queue = nullptr;
    ~QueueHolder();
};
thread_local QueueHolder threadQueue;

// Called with the lock held.
void completeSent(SentItem* item, LRESULT result);

// Called with the lock held: whether a window still names the queue.
bool queueNamed(const ThreadQueue* q) {
    // A linear scan over every window; callers hold the lock.
    for (const auto& entry : windows) {
        if (entry.second->queue == q) return true;
    }
    return false;
}

// Marks the queue dead so that postLocal and SendMessageW refuse it, then answers its waiting
// sends with 0. Local senders are woken; senders in other processes get a reply packet. The queue
// is freed here only if no window names it; otherwise destroyLocked frees it with the thread's
// last window.
QueueHolder::~QueueHolder() {
    if (queue == nullptr) return;
    std::lock_guard<std::mutex> g(lock);
    queue->dead = true;
    for (SentItem* item : queue->sent) completeSent(item, 0);
    queue->sent.clear();
    queue->timers.clear();
    if (displayQueue == queue) displayQueue = nullptr;
    // windows of the thread may still name the queue: the last one's destruction frees it
    if (!queueNamed(queue)) delete queue;
}

// A handle is processSlot << 16 | index << 1. Example: slot 3 and index 5 give 0x3000A, and slotOf
// gives back 3.
uint32_t slotOf(HWND hwnd) { return hwnd >> 16; }

// For a sender in this process the item stays alive: the sender reads the result and deletes it in
// SendMessageW, so only done is set and the sender's queue is woken. For a remote send (sender
// null) the result goes back as a PK_REPLY packet on replyFd, and the item is deleted here.
void completeSent(SentItem* item, LRESULT result) {
    item->result = result;
    if (item->sender != nullptr) {
        item->done = true;
        item->sender->cv.notify_all();
    } else {
        PacketHeader reply = {PK_REPLY, item->replyId,      item->hwnd,  item->message,
                              0,        wireResult(result), processSlot, 0};
        sendPacket(item->replyFd, reply, nullptr);
        delete item;
    }
}

}  // namespace

namespace window_internal {

// A null text becomes an empty string.
std::string toUtf8(const wchar_t* text) { return WideToUtf8(text, text ? wcslen(text) : 0); }

// Each thread gets its queue at first use; QueueHolder's destructor or the destruction of the
// thread's last window frees it.
ThreadQueue* myQueue() {
    if (threadQueue.queue == nullptr) threadQueue.queue = new ThreadQueue();
    return threadQueue.queue;
}

// Callers hold the lock. Bit 0 is masked, as for the keys of windows.
Window* findWindow(HWND hwnd) {
    auto it = windows.find(hwnd & ~1u);
    return it == windows.end() ? nullptr : it->second;
}

// ---- local queues ----

HWND findLocal(const std::wstring& cls, const wchar_t* title) {
    // Searches top-level windows only, in handle order, and returns the first match. A null title
    // matches any title, while an empty title matches only an empty one.
    for (auto& e : windows) {
        Window* w = e.second;
        if (w->parent == 0 && w->cls->name == cls && (title == nullptr || w->title == title)) return w->handle;
    }
    return 0;
}

// Callers hold the lock. Refuses unknown windows and windows whose thread has ended. The toFocus
// flag is stored with the message, and notify wakes the owning thread's loop.
bool postLocal(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool toFocus) {
    Window* w = findWindow(hwnd);
    if (w == nullptr || w->queue->dead) return false;
    MSG m = {w->handle, message, wParam, lParam, (DWORD)nowMs(), {0, 0}};
    w->queue->posted.push_back({m, toFocus});
    w->queue->cv.notify_all();
    return true;
}

// Callers hold the lock and must wake w's queue themselves, as SendMessageW does. A replyFd of -1
// with a non-null sender marks a send from this process, which completeSent answers by waking the
// sender.
SentItem* queueSend(Window* w, UINT message, WPARAM wParam, LPARAM lParam, ThreadQueue* sender) {
    SentItem* item = new SentItem();
    item->hwnd = w->handle;
    item->message = message;
    item->wParam = wParam;
    item->lParam = lParam;
    item->result = 0;
    item->done = false;
    item->sender = sender;
    item->replyFd = -1;
    item->replyId = 0;
    w->queue->sent.push_back(item);
    return item;
}

// Handles, in order, the sends waiting for thread q. The lock is released around each window
// procedure so that it can send or post in turn; sends that arrive meanwhile are picked up,
// because the list is checked again after relocking. A window destroyed before its turn yields a
// result of 0, and inSend counts nested calls for InSendMessage.
void processSentLocked(std::unique_lock<std::mutex>& g, ThreadQueue* q) {
    PLATFORM_ASSERT(g.owns_lock() && g.mutex() == &lock);
    while (!q->sent.empty()) {
        SentItem* item = q->sent.front();
        q->sent.pop_front();
        Window* w = findWindow(item->hwnd);
        WNDPROC proc = w ? w->proc : nullptr;
        LRESULT result = 0;
        if (proc != nullptr) {
            q->inSend++;
            g.unlock();
            result = proc(item->hwnd, item->message, item->wParam, item->lParam);
            g.lock();
            q->inSend--;
        }
        completeSent(item, result);
    }
}

// Posts instead of acting here, so that activation runs on the window's own thread.
void foregroundLocal(HWND hwnd) {
    Window* w = findWindow(hwnd);
    if (w == nullptr) return;
    // the window thread activates it; the display raises the desktop window
    postLocal(w->handle, WM_INTERNAL_FOREGROUND, 0, 0);
}

}  // namespace window_internal

namespace {

// Example: on a 640x480 screen, {-10,20,700,10} becomes {0,20,640,20}. The last two checks turn an
// inverted rectangle into an empty one rather than a negative one.
RECT clipToScreen(RECT r) {
    if (r.left < 0) r.left = 0;
    if (r.top < 0) r.top = 0;
    if (r.right > screenWidth) r.right = screenWidth;
    if (r.bottom > screenHeight) r.bottom = screenHeight;
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

// Device contexts are few and short-lived; each is its own allocation.
HDC makeDc(Window* w, const RECT* sub) {
    DeviceContext* dc = new DeviceContext();
    dc->pixels = screenPixels;
    dc->pitch = screenWidth;
    dc->origin = {w->rect.left, w->rect.top};
    RECT r = w->rect;
    if (sub != nullptr) {
        RECT s = {w->rect.left + sub->left, w->rect.top + sub->top, w->rect.left + sub->right,
                  w->rect.top + sub->bottom};
        r = {std::max(r.left, s.left), std::max(r.top, s.top), std::min(r.right, s.right),
             std::min(r.bottom, s.bottom)};
    }
    // a hidden child, or one in a hidden parent, draws nothing (a hidden top-level window
    // still draws, as the VM program's does before it shows); a child stays inside its
    // parents
    for (Window* a = w; a != nullptr; a = a->parent ? findWindow(a->parent) : nullptr) {
        // Clears the clip for a hidden ancestor, and for w itself when w is a hidden child.
        if (!a->visible && (a != w || w->parent != 0)) {
            r = {0, 0, 0, 0};
            break;
        }
        r = {std::max(r.left, a->rect.left), std::max(r.top, a->rect.top), std::min(r.right, a->rect.right),
             std::min(r.bottom, a->rect.bottom)};
    }
    dc->clip = clipToScreen(r);
    return dc;
}

// Uses strict comparisons, so rectangles that only touch do not overlap: {0,0,10,10} and
// {10,0,20,10} give false.
bool overlaps(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Replaces the pending area with the whole client area instead of taking a union. A pending erase
// is kept, and the owner's loop is woken to paint.
void invalidateWhole(Window* w, bool erase) {
    w->invalidRect = {0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    w->invalid = true;
    w->erase = w->erase || erase;
    w->queue->cv.notify_all();
}

// A window shown again paints, and so do its children, which drew nothing meanwhile.
void invalidateTree(Window* w) {
    invalidateWhole(w, true);
    for (HWND c : w->children) {
        Window* child = findWindow(c);
        if (child) invalidateTree(child);
    }
}

// Stops at a parent that no longer exists and returns the last window found.
Window* topLevelOf(Window* w) {
    while (w != nullptr && w->parent != 0) {
        Window* p = findWindow(w->parent);
        if (p == nullptr) break;
        w = p;
    }
    return w;
}

// After w painted: the visible pop-ups above it that it may have drawn over paint again,
// with their children (a child of a pop-up makes only the pop-ups above that one paint).
void repaintPopupsAbove(Window* w) {
    RECT drawn = w->rect;
    Window* top = topLevelOf(w);
    bool popup = isPopup(top);
    uint64_t z = top->z;
    for (auto& e : windows) {
        Window* p = e.second;
        if (p == top || !isPopup(p) || !p->visible || (popup && p->z < z)) continue;
        if (overlaps(p->rect, drawn)) invalidateTree(p);
    }
}

// A pop-up that goes leaves its area to the windows under it.
void repaintUnder(const Window* gone) {
    // Only a pop-up that is still visible repaints what lies beneath it, so ShowWindow calls this
    // before it clears the visible flag. Any overlapping visible window is invalidated, children
    // included.
    if (!isPopup(gone) || !gone->visible) return;
    for (auto& e : windows) {
        Window* o = e.second;
        if (o != gone && o->visible && overlaps(o->rect, gone->rect)) invalidateWhole(o, true);
    }
}

void destroyLocked(std::unique_lock<std::mutex>& g, Window* w);

}  // namespace

// ---- classes and windows ----

BOOL RegisterClassW(const WNDCLASSW* wc) {
    // Refuses a null record, a missing name or procedure, and a name already taken. Every class
    // except one named "Dialog" also gets a socket through bindClassSocket.
    if (wc == nullptr || wc->lpszClassName == nullptr || wc->lpfnWndProc == nullptr) return 0;
    std::lock_guard<std::mutex> g(lock);
    std::wstring name = wc->lpszClassName;
    if (classes.count(name)) return 0;
    WindowClass* c = new WindowClass();
    c->name = name;
    c->proc = wc->lpfnWndProc;
    classes[name] = c;
    if (name != L"Dialog") bindClassSocket(c);
    return 1;
}

// A null name is looked up as the empty string. The class cannot go while any window still uses
// it.
BOOL UnregisterClassW(const wchar_t* className, void*) {
    std::lock_guard<std::mutex> g(lock);
    auto it = classes.find(className ? className : L"");
    if (it == classes.end()) return 0;
    for (auto& e : windows) {
        if (e.second->cls == it->second) return 0;
    }
    WindowClass* c = it->second;
    // Only classes with a listening socket have a path to remove; the reader is woken after the
    // socket is closed.
    if (c->listenFd >= 0) {
        close(c->listenFd);
        unlink(c->socketPath.c_str());
        wakeReader();
    }
    classes.erase(it);
    delete c;
    return 1;
}

namespace {
// The window system's own controls: registered at their first use, in this process
// only (no socket: every program has its own).
void ensureControlClass(const wchar_t* className) {
    static const struct {
        const wchar_t* name;
        WNDPROC proc;
    } controls[] = {
        {L"EDIT", EditWndProc},           {L"SysListView32", ListViewWndProc}, {L"STATIC", StaticWndProc},
        {L"MenuPopup", MenuPopupWndProc}, {L"MenuBar", MenuBarWndProc},        {L"msctls_progress32", ProgressWndProc},
        {L"BUTTON", ButtonWndProc},       {L"LISTBOX", ListBoxWndProc},        {L"msctls_updown32", UpDownWndProc},
        {L"#32770", DialogWndProc},       {L"DialogTitle", DialogTitleWndProc}};
    for (const auto& c : controls) {
        if (wcscmp(className, c.name) != 0 || classes.count(c.name)) continue;
        WindowClass* wc = new WindowClass();
        wc->name = c.name;
        wc->proc = c.proc;
        classes[wc->name] = wc;
    }
}
}  // namespace

// x and y are taken relative to the parent's top-left corner, and the stored rectangle is in
// screen coordinates. The window is in the map before WM_CREATE runs, and it is destroyed again if
// WM_CREATE returns -1.
HWND CreateWindowExW(uint32_t exStyle, const wchar_t* className, const wchar_t* title, uint32_t style, int32_t x,
                     int32_t y, int32_t width, int32_t height, HWND parent, void* menu, void* instance, void* param) {
    std::unique_lock<std::mutex> g(lock);
    if (className != nullptr) ensureControlClass(className);
    auto it = classes.find(className ? className : L"");
    if (it == classes.end()) return 0;
    Window* p = nullptr;
    if (parent != 0 && (p = findWindow(parent)) == nullptr) return 0;
    // Called before processSlot is read to build the handle.
    ensureSlot();
    // handles keep their lowest bit clear and never reuse a live index
    uint32_t index = nextIndex;
    while (windows.count(processSlot << 16 | index << 1)) index = index % 0x7FFF + 1;
    nextIndex = index % 0x7FFF + 1;
    Window* w = new Window();
    w->handle = processSlot << 16 | index << 1;
    w->cls = it->second;
    w->proc = it->second->proc;
    w->parent = p ? p->handle : 0;
    w->title = title ? title : L"";
    w->style = style;
    // Only a child takes the menu argument as its id; a top-level window gets 0.
    w->id = p ? (int32_t)(intptr_t)menu : 0;
    w->visible = (style & WS_VISIBLE) != 0;
    w->enabled = (style & WS_DISABLED) == 0;
    // A default x places the window at the origin, and a default width fills the whole screen.
    if (x == CW_USEDEFAULT) x = 0, y = 0;
    if (width == CW_USEDEFAULT) width = screenWidth, height = screenHeight;
    int32_t ox = p ? p->rect.left : 0, oy = p ? p->rect.top : 0;
    w->rect = {ox + x, oy + y, ox + x + width, oy + y + height};
    w->queue = myQueue();
    // a pop-up made visible paints at once: nothing else would draw it above the rest
    w->invalid = w->visible && p == nullptr && (style & WS_POPUP) != 0;
    w->invalidRect = {0, 0, width, height};
    w->erase = w->invalid;
    w->z = nextZ++;
    windows[w->handle] = w;
    if (p) p->children.push_back(w->handle);
    HWND h = w->handle;
    WNDPROC proc = w->proc;
    // WM_CREATE runs without the lock, so the handler can call back into these functions.
    g.unlock();
    // The fields follow the CREATESTRUCTW order, which keeps the caller's x and y relative to the
    // parent.
    CREATESTRUCTW cs = {param, instance, parent, height, width, y, x, style, title, className, exStyle};
    (void)menu;
    if (proc(h, WM_CREATE, 0, (LPARAM)&cs) == -1) {
        DestroyWindow(h);
        return 0;
    }
    return h;
}

namespace {
// Sends WM_DESTROY to the window before its children, unlocked. Because any procedure may destroy
// windows meanwhile, the handle is looked up again after each unlock. Children go last first, and
// each is detached first so that its own destruction does not search this parent's list.
// Afterwards the window's timers, hot keys, kept desktop focus, focus and activation are dropped.
void destroyLocked(std::unique_lock<std::mutex>& g, Window* w) {
    HWND h = w->handle;
    WNDPROC proc = w->proc;
    g.unlock();
    proc(h, WM_DESTROY, 0, 0);
    g.lock();
    w = findWindow(h);
    if (w == nullptr) return;
    while (!w->children.empty()) {
        Window* child = findWindow(w->children.back());
        w->children.pop_back();
        if (child) {
            child->parent = 0;  // already taken out of this list
            destroyLocked(g, child);
        }
        w = findWindow(h);
        if (w == nullptr) return;
    }
    if (w->parent) {
        Window* p = findWindow(w->parent);
        if (p) {
            for (size_t i = 0; i < p->children.size(); i++) {
                if (p->children[i] == h) {
                    p->children.erase(p->children.begin() + i);
                    break;
                }
            }
        }
    }
    ThreadQueue* q = w->queue;
    for (size_t i = 0; i < q->timers.size();) {
        if (q->timers[i].hwnd == h) {
            q->timers.erase(q->timers.begin() + i);
        } else {
            i++;
        }
    }
    dropHotKeys(h);
    forgetDesktopKept(h);
    if (focus == h) focus = 0;
    if (active == h) active = 0;
    // Must run while w is still in the map and visible, so the windows beneath it repaint.
    repaintUnder(w);
    windows.erase(h);
    delete w;
    // the last window of a thread that has ended
    if (q->dead && !queueNamed(q)) delete q;
}
}  // namespace

BOOL DestroyWindow(HWND hwnd) {
    std::unique_lock<std::mutex> g(lock);
    Window* w = findWindow(hwnd);
    if (w == nullptr) return 0;
    destroyLocked(g, w);
    return 1;
}

BOOL IsWindow(HWND hwnd) {
    std::lock_guard<std::mutex> g(lock);
    return findWindow(hwnd) != nullptr;
}

// Any command other than SW_HIDE shows the window. The return value is the previous visibility,
// and a window shown again invalidates its whole tree.
BOOL ShowWindow(HWND hwnd, int32_t command) {
    std::unique_lock<std::mutex> g(lock);
    Window* w = findWindow(hwnd);
    if (w == nullptr) return 0;
    bool was = w->visible;
    if (was && command == SW_HIDE) repaintUnder(w);
    w->visible = command != SW_HIDE;
    if (w->visible && !was) invalidateTree(w);
    return was;
}

BOOL IsWindowVisible(HWND hwnd) {
    std::lock_guard<std::mutex> g(lock);
    Window* w = findWindow(hwnd);
    return w != nullptr && w->visible;
}

// Returns whether the window was disabled before the call. WM_ENABLE is sent only on a real
// change, after the lock is released.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
    std::unique_lock<std::mutex> g(lock);
    Window* w = findWindow(hwnd);
    if (w == nullptr) return 0;
    bool wasDisabled = !w->enabled;
    if (w->enabled != (enable != 0)) {
        w->enabled = enable != 0;
        HWND h = w->handle;
        g.unlock();
        SendMessageW(h, WM_ENABLE, enable != 0, 0);
    }
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
    std::lock_guard<std::mutex> g(lock);
    Window* w = findWindow(hwnd);
    return w != nullptr && w->enabled;
}

namespace {
// Children keep their place in their parent as it moves.
void shiftChildren(Window* w, int32_t dx, int32_t dy) {
    for (HWND h : w->children) {
        Window* c = findWindow(h);
        if (c == nullptr) continue;
        c->rect = {c->rect.left + dx, c->rect.top + dy, c->rect.right + dx, c->rect.bottom + dy};
        shiftChildren(c, dx, dy);
    }
}
}  // namespace

// x and y are relative to the parent. Example: with the parent's left at 50, the window's left at
// 60 and x = 20, the new left is 70 and dx = 10. With repaint set, the whole new area is marked
// invalid.
BOOL MoveWindow(HWND hwnd, int32_t x, int32_t y, int32_t width, int32_t height, BOOL repaint) {
    std::lock_guard<std::mutex> g(lock);
    Window* w = findWindow(hwnd);
    if (w == nullptr) return 0;
    Window* p = w->parent ? findWindow(w->parent) : nullptr;
    int32_t ox = p ? p->rect.left : 0, oy = p ? p->rect.top : 0;
    const int32_t dx = ox + x - w->rect.left, dy = oy + y - w->rect.top;
    w->rect = {ox + x, oy + y, ox + x + width, oy + y + height};
    if (dx != 0 || dy != 0) shiftChildren(w, dx, dy);
    if (repaint) {
        w->invalid = true;
        w->invalidRect = {0, 0, width, height};
    }
    return 1;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
    std::lock_guard<std::mutex> g(lock);
    Window* w = findWindow(hwnd);
    if (w == nullptr || rect == nullptr) return 0;
    *rect = w->rect;
    return 1;
}

// The client area is the whole window, with no frame subtracted.
BOOL GetClientRect(HWND hwnd, RECT* rect) {
    std::lock_guard<std::mutex> g(lock);
    Window* w = findWindow(hwnd);
    if (w == nullptr || rect == nullptr) return 0;
    *rect = {0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    return 1;
}

BOOL SetWindowTextW(HWND hwnd, const wchar_t* text) {
    std::lock_guard<std::mutex> g(lock);
    Window* w = findWindow(hwnd);
    if (w == nullptr) return 0;
    w->title = text ? text : L"";
    return 1;
}

// Copies at most max - 1 characters and always terminates; it returns the count copied. Example:
// the title "Hello" with max 4 gives "Hel" and 3.
int32_t GetWindowTextW(HWND hwnd, wchar_t* text, int32_t max) {
    std::lock_guard<std::mutex> g(lock);
    Window* w = findWindow(hwnd);
    if (w == nullptr || text == nullptr || max <= 0) return 0;
    int32_t n = std::min<int32_t>((int32_t)w->title.size(), max - 1);
    wmemcpy(text, w->title.c_str(), n);
    text[n] = 0;
    return n;
}

int32_t GetClassNameW(HWND hwnd, wchar_t* name, int32_t max) {
    std::lock_guard<std::mutex> g(lock);
    Window* w = findWindow(hwnd);
    if (w == nullptr || name == nullptr || max <= 0) return 0;
    int32_t n = std::min<int32_t>((int32_t)w->cls->name.size(), max - 1);
    wmemcpy(name, w->cls->name.c_str(), n);
    name[n] = 0;
    return n;
}

HWND GetParent(HWND hwnd) {
    std::lock_guard<std::mutex> g(lock);
    Window* w = findWindow(hwnd);
    return w ? w->parent : 0;
}

// GW_CHILD gives the first child created; GW_HWNDNEXT gives the next sibling in creation order.
// Top-level windows, the last child and any other command give 0.
HWND GetWindow(HWND hwnd, UINT command) {
    std::lock_guard<std::mutex> g(lock);
    Window* w = findWindow(hwnd);
    if (w == nullptr) return 0;
    if (command == GW_CHILD) return w->children.empty() ? 0 : w->children.front();
    if (command == GW_HWNDNEXT && w->parent) {
        Window* p = findWindow(w->parent);
        for (size_t i = 0; p && i + 1 < p->children.size(); i++) {
            if (p->children[i] == w->handle) return p->children[i + 1];
        }
    }
    return 0;
}

// A null procedure is refused and changes nothing; otherwise the previous procedure is returned.
WNDPROC SetWindowProc(HWND hwnd, WNDPROC proc) {
    std::lock_guard<std::mutex> g(lock);
    Window* w = findWindow(hwnd);
    if (w == nullptr || proc == nullptr) return nullptr;
    WNDPROC old = w->proc;
    w->proc = proc;
    return old;
}

// Runs without the lock, on the calling thread.
LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

// The style comes from the current visible and enabled flags rather than the stored bits, since
// ShowWindow and EnableWindow change only the flags. Indexes other than GWL_ID and GWL_STYLE give
// 0.
int32_t GetWindowLongW(HWND hwnd, int32_t index) {
    std::lock_guard<std::mutex> g(lock);
    Window* w = findWindow(hwnd);
    if (w == nullptr) return 0;
    if (index == GWL_ID) return w->id;
    if (index != GWL_STYLE) return 0;
    uint32_t style = w->style & ~(WS_VISIBLE | WS_DISABLED);
    return (int32_t)(style | (w->visible ? (uint32_t)WS_VISIBLE : 0u) | (w->enabled ? 0u : (uint32_t)WS_DISABLED));
}

int32_t SetWindowLongW(HWND hwnd, int32_t index, int32_t value) {
    // Read before the lock is taken: std::mutex is not recursive, and GetWindowLongW takes the
    // lock itself.
    int32_t old = GetWindowLongW(hwnd, index);
    std::lock_guard<std::mutex> g(lock);
    Window* w = findWindow(hwnd);
    if (w == nullptr) return 0;
    if (index == GWL_ID) {
        w->id = value;
    } else if (index == GWL_STYLE) {
        // A new style resets the visible and enabled flags without sending messages or repainting.
        w->style = (uint32_t)value;
        w->visible = (w->style & WS_VISIBLE) != 0;
        w->enabled = (w->style & WS_DISABLED) == 0;
    }
    return old;
}

// Looks for a matching window of this process first. A class this process listens on with no local
// match gives 0 at once; otherwise the class's socket is asked. The request carries the class, a
// NUL, then the title in UTF-8, and its wParam says whether a title was given, so a null title
// stays distinct from an empty one.
HWND FindWindowW(const wchar_t* className, const wchar_t* title) {
    if (className == nullptr) return 0;
    std::unique_lock<std::mutex> g(lock);
    std::wstring cls = className;
    HWND found = findLocal(cls, title);
    if (found != 0) return found;
    ensureSlot();
    auto c = classes.find(cls);
    if (c != classes.end() && c->second->listenFd >= 0) return 0;  // the class is ours
    // A refused connection may be a dead process's socket, but it is left for the next
    // registration of the class to replace: removed here, it could be the socket a
    // starting process has just bound in its place.
    int fd = connectionFor(socketPathFor(cls), nullptr);
    if (fd < 0) return 0;
    std::string payload = toUtf8(className);
    payload += '\0';
    payload += toUtf8(title);
    Pending p;
    p.fd = fd;
    uint32_t id = nextPendingId++;
    // The pending record lives on this stack and is registered under id until the answer comes; it
    // is removed whether or not the packet was sent.
    pendings[id] = &p;
    PacketHeader h = {PK_FIND, id, 0, 0, title != nullptr, 0, processSlot, (uint32_t)payload.size()};
    if (sendPacket(fd, h, payload.data())) waitPending(g, &p);
    pendings.erase(id);
    return (HWND)p.result;
}

// ---- messages ----

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    std::lock_guard<std::mutex> g(lock);
    ensureSlot();
    if (slotOf(hwnd) != processSlot) {
        if (!fitsWire(wParam, lParam)) return 0;
        int fd = connectionForSlot(slotOf(hwnd));
        if (fd < 0) return 0;
        PacketHeader h = {PK_POST, 0, hwnd, message, (uint32_t)wParam, (int32_t)lParam, processSlot, 0};
        return sendPacket(fd, h, nullptr);
    }
    return postLocal(hwnd, message, wParam, lParam);
}

// Takes one of three paths. For another process, a packet is sent and the answer awaited. For the
// caller's own thread, the procedure is called directly without the lock. For another thread here,
// the item is queued and the caller waits, handling sends made to its own queue meanwhile.
LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    std::unique_lock<std::mutex> g(lock);
    ensureSlot();
    ThreadQueue* q = myQueue();
    if (slotOf(hwnd) != processSlot) {
        // WM_COPYDATA's lParam is the address of its record: the record's word and bytes go
        const bool copyData = message == WM_COPYDATA && lParam != 0;
        if (!fitsWire(wParam, copyData ? 0 : lParam)) return 0;
        int fd = connectionForSlot(slotOf(hwnd));
        if (fd < 0) return 0;
        Pending p;
        p.fd = fd;
        uint32_t id = nextPendingId++;
        pendings[id] = &p;
        PacketHeader h = {PK_SEND, id, hwnd, message, (uint32_t)wParam, (int32_t)lParam, processSlot, 0};
        const void* data = nullptr;
        if (copyData) {
            const COPYDATASTRUCT* cds = (const COPYDATASTRUCT*)lParam;
            // COPYDATA bytes beyond PACKET_DATA_MAX are refused with 0, and the pending entry is
            // removed first.
            if (cds->cbData > PACKET_DATA_MAX) {
                pendings.erase(id);
                return 0;
            }
            // On the wire, lParam carries the record's dwData, and the record's bytes follow the
            // header.
            h.lParam = (int32_t)cds->dwData;
            h.dataLength = cds->cbData;
            data = cds->lpData;
        }
        LRESULT result = 0;
        if (sendPacket(fd, h, data)) result = waitPending(g, &p);
        pendings.erase(id);
        return result;
    }
    Window* w = findWindow(hwnd);
    if (w == nullptr) return 0;
    if (w->queue == q) {
        WNDPROC proc = w->proc;
        HWND h = w->handle;
        g.unlock();
        return proc(h, message, wParam, lParam);
    }
    // A thread that has ended answers 0 without anything being queued.
    if (w->queue->dead) return 0;
    SentItem* item = queueSend(w, message, wParam, lParam, q);
    w->queue->cv.notify_all();
    while (!item->done) {
        processSentLocked(g, q);
        // Checked again because processSentLocked drops the lock while procedures run, so the
        // answer may have come in the meantime.
        if (item->done) break;
        q->cv.wait(g);
    }
    LRESULT result = item->result;
    // The item is freed here, since completeSent leaves local items to their sender.
    delete item;
    return result;
}

// True only while processSentLocked runs a procedure for this thread; a direct call from the same
// thread does not count.
BOOL InSendMessage(void) {
    std::lock_guard<std::mutex> g(lock);
    return myQueue()->inSend > 0;
}

// WM_PAINT validates through BeginPaint and EndPaint. A VK_APPS key-up becomes WM_CONTEXTMENU with
// lParam -1, and WM_CONTEXTMENU passes up to the parent. WM_GETTEXT takes its buffer size from
// wParam. Anything else returns 0.
LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        case WM_SETTEXT:
            return SetWindowTextW(hwnd, (const wchar_t*)lParam);
        case WM_GETTEXT:
            return GetWindowTextW(hwnd, (wchar_t*)lParam, (int32_t)wParam);
        case WM_ERASEBKGND:
            return 1;
        case WM_KEYUP:
            if (wParam == VK_APPS) return SendMessageW(hwnd, WM_CONTEXTMENU, hwnd, -1);
            return 0;
        case WM_CONTEXTMENU: {
            HWND parent = GetParent(hwnd);
            return parent ? SendMessageW(parent, WM_CONTEXTMENU, wParam, lParam) : 0;
        }
    }
    return 0;
}

// ---- focus and activation ----

HWND SetFocus(HWND hwnd) {
    std::unique_lock<std::mutex> g(lock);
    if (hwnd != 0 && findWindow(hwnd) == nullptr) return 0;
    HWND old = focus;
    if (old == hwnd) return old;
    focus = hwnd;
    g.unlock();
    if (old != 0) SendMessageW(old, WM_KILLFOCUS, hwnd, 0);
    if (hwnd != 0) SendMessageW(hwnd, WM_SETFOCUS, old, 0);
    return old;
}

HWND GetFocus(void) {
    std::lock_guard<std::mutex> g(lock);
    return focus;
}

// Follows the same pattern as SetFocus, with WM_ACTIVATE: WA_INACTIVE goes to the old window, then
// WA_ACTIVE to the new one.
HWND SetActiveWindow(HWND hwnd) {
    std::unique_lock<std::mutex> g(lock);
    if (hwnd != 0 && findWindow(hwnd) == nullptr) return 0;
    HWND old = active;
    if (old == hwnd) return old;
    active = hwnd;
    g.unlock();
    if (old != 0) SendMessageW(old, WM_ACTIVATE, WA_INACTIVE, (LPARAM)hwnd);
    if (hwnd != 0) SendMessageW(hwnd, WM_ACTIVATE, WA_ACTIVE, (LPARAM)old);
    return old;
}

HWND GetActiveWindow(void) {
    std::lock_guard<std::mutex> g(lock);
    return active;
}

namespace {
// While another program of the desktop has the focus, the windows that had the focus
// and the activation here wait for its return. Guarded by the window lock.
bool desktopAway = false;
HWND keptFocus = 0, keptActive = 0;
}  // namespace

namespace window_internal {

// Called from destroyLocked so that a destroyed handle is never restored.
void forgetDesktopKept(HWND hwnd) {
    if (keptFocus == hwnd) keptFocus = 0;
    if (keptActive == hwnd) keptActive = 0;
}

// As the desktop's focus leaves: the active window hears of its deactivation, then the
// focus window of its loss, neither with a window of ours in its place. As it returns:
// the same windows are activated and get the focus again, unless the program has put
// them elsewhere meanwhile.
void applyDesktopFocus(bool gained) {
    std::unique_lock<std::mutex> g(lock);
    if (gained == !desktopAway) return;
    desktopAway = !gained;
    if (!gained) {
        keptActive = active;
        keptFocus = focus;
        active = 0;
        focus = 0;
        HWND deactivated = keptActive, lost = keptFocus;
        g.unlock();
        if (deactivated != 0) SendMessageW(deactivated, WM_ACTIVATE, WA_INACTIVE, 0);
        if (lost != 0) SendMessageW(lost, WM_KILLFOCUS, 0, 0);
        return;
    }
    HWND activated = active == 0 && findWindow(keptActive) != nullptr ? keptActive : 0;
    keptActive = 0;
    if (activated != 0) {
        active = activated;
        g.unlock();
        SendMessageW(activated, WM_ACTIVATE, WA_ACTIVE, 0);
        g.lock();
    }
    HWND focused = focus == 0 && findWindow(keptFocus) != nullptr ? keptFocus : 0;
    keptFocus = 0;
    if (focused == 0) return;
    focus = focused;
    g.unlock();
    SendMessageW(focused, WM_SETFOCUS, 0, 0);
}

}  // namespace window_internal

// The message has no window and goes to the display's queue, or to the caller's own queue when no
// display hooks are set.
void WindowDesktopFocus(BOOL gained) {
    std::lock_guard<std::mutex> g(lock);
    // taken from the queue of the display's thread like any message: never handled in
    // the middle of the display's pump, which may run inside a modal loop's wait
    ThreadQueue* q = displayQueue != nullptr ? displayQueue : myQueue();
    MSG m = {0, WM_INTERNAL_DESKTOP_FOCUS, (WPARAM)(gained != 0), 0, (DWORD)nowMs(), {0, 0}};
    q->posted.push_back({m, false});
    q->cv.notify_all();
}

// Handles of another process get a PK_FOREGROUND packet; a local window is activated, then given
// the focus, then raised through the hook outside the lock.
BOOL SetForegroundWindow(HWND hwnd) {
    hwnd &= ~1u;
    void (*raise)(void) = nullptr;
    {
        std::lock_guard<std::mutex> g(lock);
        ensureSlot();
        if (slotOf(hwnd) != processSlot) {
            int fd = connectionForSlot(slotOf(hwnd));
            if (fd < 0) return 0;
            PacketHeader h = {PK_FOREGROUND, 0, hwnd, 0, 0, 0, processSlot, 0};
            return sendPacket(fd, h, nullptr);
        }
        if (findWindow(hwnd) == nullptr) return 0;
        raise = displayHooks.raise;
    }
    SetActiveWindow(hwnd);
    SetFocus(hwnd);
    if (raise) raise();
    return 1;
}

// ---- painting ----

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    std::lock_guard<std::mutex> g(lock);
    Window* w = findWindow(hwnd);
    if (w == nullptr) return 0;
    RECT all = {0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    RECT r = rect ? *rect : all;
    if (w->invalid) {
        r = {std::min(r.left, w->invalidRect.left), std::min(r.top, w->invalidRect.top),
             std::max(r.right, w->invalidRect.right), std::max(r.bottom, w->invalidRect.bottom)};
    }
    w->invalidRect = r;
    w->invalid = true;
    w->erase = w->erase || erase;
    w->queue->cv.notify_all();
    return 1;
}

// The pending area is cleared only when rect is null or covers all of it; a partial rectangle
// leaves everything pending.
BOOL ValidateRect(HWND hwnd, const RECT* rect) {
    std::lock_guard<std::mutex> g(lock);
    Window* w = findWindow(hwnd);
    if (w == nullptr) return 0;
    if (rect == nullptr || (rect->left <= w->invalidRect.left && rect->top <= w->invalidRect.top &&
                            rect->right >= w->invalidRect.right && rect->bottom >= w->invalidRect.bottom)) {
        w->invalid = false;
        w->erase = false;
    }
    return 1;
}

// Paints right away through the procedure, only when something is invalid, and validates
// afterwards in case the procedure never called BeginPaint.
BOOL UpdateWindow(HWND hwnd) {
    WNDPROC proc;
    {
        std::lock_guard<std::mutex> g(lock);
        Window* w = findWindow(hwnd);
        if (w == nullptr) return 0;
        if (!w->invalid) return 1;
        proc = w->proc;
    }
    proc(hwnd, WM_PAINT, 0, 0);
    ValidateRect(hwnd, nullptr);
    return 1;
}

// rcPaint is in client coordinates and is empty when nothing was pending. The invalid state is
// cleared when painting starts, so an invalidation made during painting stays for the next paint.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
    std::lock_guard<std::mutex> g(lock);
    Window* w = findWindow(hwnd);
    if (w == nullptr || ps == nullptr) return nullptr;
    ps->rcPaint = w->invalid ? w->invalidRect : RECT{0, 0, 0, 0};
    ps->fErase = w->erase;
    ps->hdc = makeDc(w, nullptr);
    w->invalid = false;
    w->erase = false;
    // a pop-up (a dialog) draws over its children: they paint again after it
    if (isPopup(w)) {
        for (HWND c : w->children) {
            Window* child = findWindow(c);
            if (child && child->visible) invalidateTree(child);
        }
    }
    return ps->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    if (ps == nullptr) return 0;
    ReleaseDC(hwnd, ps->hdc);
    return 1;
}

// The clip covers the whole window; the caller returns the context with ReleaseDC.
HDC GetDC(HWND hwnd) {
    std::lock_guard<std::mutex> g(lock);
    Window* w = findWindow(hwnd);
    return w ? makeDc(w, nullptr) : nullptr;
}

// Any released context marks the screen changed. Pop-ups above the window repaint only when the
// clip was not empty.
int32_t ReleaseDC(HWND hwnd, HDC dc) {
    if (dc == nullptr) return 0;
    std::lock_guard<std::mutex> g(lock);
    screenChanged = true;
    Window* w = findWindow(hwnd);
    if (w != nullptr && dc->clip.right > dc->clip.left && dc->clip.bottom > dc->clip.top) repaintPopupsAbove(w);
    delete dc;
    return 1;
}

// rect is in window coordinates and is clipped to the context. Example: origin (100,50) and rect
// {0,0,10,10} fill screen x 100 to 109 and y 50 to 59.
void FillRectPixel(HDC dc, const RECT* rect, uint16_t pixel) {
    if (dc == nullptr || dc->pixels == nullptr || rect == nullptr) return;
    int32_t left = std::max(dc->clip.left, dc->origin.x + rect->left);
    int32_t top = std::max(dc->clip.top, dc->origin.y + rect->top);
    int32_t right = std::min(dc->clip.right, dc->origin.x + rect->right);
    int32_t bottom = std::min(dc->clip.bottom, dc->origin.y + rect->bottom);
    for (int32_t y = top; y < bottom; y++) {
        for (int32_t x = left; x < right; x++) dc->pixels[y * dc->pitch + x] = pixel;
    }
}

// Waits until no straight access holds the image before replacing it, and takes frameLock before
// the window lock. A null image sets the size to 0 by 0.
void WindowSetScreen(uint16_t* pixels, int32_t width, int32_t height) {
    std::unique_lock<std::mutex> f(frameLock);
    frameFree.wait(f, [] { return !frameHeld; });
    std::lock_guard<std::mutex> g(lock);
    screenPixels = pixels;
    screenWidth = pixels ? width : 0;
    screenHeight = pixels ? height : 0;
}

// The calling thread becomes the display's thread: its queue receives the desktop focus messages.
void WindowSetDisplayHooks(const WindowDisplayHooks* hooks) {
    std::lock_guard<std::mutex> g(lock);
    if (hooks) {
        displayHooks = *hooks;
        displayQueue = myQueue();
    } else {
        displayHooks = {nullptr, nullptr, 0, nullptr};
        displayQueue = nullptr;
    }
}

// Counts only the posts that went through; windows of threads that have ended are skipped.
int32_t WindowPostToTopLevel(UINT message, WPARAM wParam, LPARAM lParam) {
    std::lock_guard<std::mutex> g(lock);
    int32_t posted = 0;
    for (const auto& entry : windows) {
        if (entry.second->parent == 0 && postLocal(entry.first, message, wParam, lParam)) posted++;
    }
    return posted;
}

// Counts visible top-level windows only, and never pop-ups.
BOOL WindowAnyShown(void) {
    std::lock_guard<std::mutex> g(lock);
    for (const auto& entry : windows) {
        const Window* w = entry.second;
        if (w->parent == 0 && w->visible && !isPopup(w)) return 1;
    }
    return 0;
}

void WindowGetScreenSize(int32_t* width, int32_t* height) {
    std::lock_guard<std::mutex> g(lock);
    if (width) *width = screenWidth;
    if (height) *height = screenHeight;
}

// Blocks while another hold is taken. With no image it returns null without holding, though the
// sizes are still written; a non-null result must be given back with WindowReleaseScreen.
uint16_t* WindowHoldScreen(int32_t* width, int32_t* height) {
    std::unique_lock<std::mutex> f(frameLock);
    frameFree.wait(f, [] { return !frameHeld; });
    std::lock_guard<std::mutex> g(lock);
    if (width) *width = screenWidth;
    if (height) *height = screenHeight;
    if (screenPixels == nullptr) return nullptr;
    frameHeld = true;
    return screenPixels;
}

// Returns 0 when nothing is held.
BOOL WindowReleaseScreen(BOOL changed) {
    {
        // signalled under the lock, as the race detector wants it
        std::lock_guard<std::mutex> f(frameLock);
        if (!frameHeld) return 0;
        frameHeld = false;
        frameFree.notify_all();
    }
    // Set only after frameLock is released, so the window lock is never taken under it.
    if (changed) {
        std::lock_guard<std::mutex> g(lock);
        screenChanged = true;
    }
    return 1;
}

// Reads and clears in one step under the lock, so each change is reported once.
BOOL WindowTakeScreenChanged(void) {
    std::lock_guard<std::mutex> g(lock);
    bool was = screenChanged;
    screenChanged = false;
    return was;
}
