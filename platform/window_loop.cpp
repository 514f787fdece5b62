// The message loop and timers. GetMessageW takes, in this order: sent messages, posted
// messages (WM_QUIT ends the loop once no posted message is left), WM_PAINT for a window
// with an invalid area (a parent before its children), WM_TIMER for a due timer. A thread
// with nothing to take waits on its queue's condition variable under the window lock.
#include "platform/window.h"
#include "platform/window_internal.h"

#include <algorithm>
#include <chrono>
#include <mutex>

using namespace window_internal;

void PostQuitMessage(int32_t exitCode) {
    std::lock_guard<std::mutex> g(lock);
    ThreadQueue* q = myQueue();
    q->quit = true;
    q->quitCode = exitCode;
    q->cv.notify_all();
}

namespace {

uint32_t nextTimerId = 0x7000;  // for timers without a window

bool hasInvalidAncestor(const Window* w) {
    for (Window* a = w->parent ? findWindow(w->parent) : nullptr; a != nullptr;
         a = a->parent ? findWindow(a->parent) : nullptr) {
        if (a->invalid) return true;
    }
    return false;
}

// One pass over the queue: true with a message in *msg.
bool takeMessage(std::unique_lock<std::mutex>& g, ThreadQueue* q, MSG* msg, bool remove) {
    processSentLocked(g, q);
    if (!q->posted.empty()) {
        const PostedMessage& p = q->posted.front();
        *msg = p.msg;
        if (p.toFocus && focus != 0 && focus != msg->hwnd) {
            Window* now = findWindow(focus);
            if (now != nullptr && now->queue == q) msg->hwnd = focus;
        }
        if (remove) q->posted.pop_front();
        return true;
    }
    if (q->quit) {
        *msg = {0, WM_QUIT, (WPARAM)q->quitCode, 0, (DWORD)nowMs(), {0, 0}};
        if (remove) q->quit = false;
        return true;
    }
    for (auto& e : windows) {
        Window* w = e.second;
        // a parent paints before its children, which paint over it
        if (w->queue == q && w->invalid && !hasInvalidAncestor(w)) {
            *msg = {w->handle, WM_PAINT, 0, 0, (DWORD)nowMs(), {0, 0}};
            return true;
        }
    }
    uint64_t now = nowMs();
    for (Timer& t : q->timers) {
        if (t.due <= now) {
            *msg = {t.hwnd, WM_TIMER, t.id, (LPARAM)t.proc, (DWORD)now, {0, 0}};
            if (remove) t.due = now + t.period;
            return true;
        }
    }
    return false;
}

void pumpDisplay(std::unique_lock<std::mutex>& g, ThreadQueue* q) {
    if (q != displayQueue || displayHooks.pumpInput == nullptr) return;
    void (*pump)(void) = displayHooks.pumpInput;
    g.unlock();
    pump();
    g.lock();
}

// Waits until the queue holds a message and takes it (or only looks at it). The wait ends
// at the earliest timer, and on the display's thread in time for its next input pump.
void awaitMessage(std::unique_lock<std::mutex>& g, ThreadQueue* q, MSG* msg, bool remove) {
    for (;;) {
        pumpDisplay(g, q);
        if (takeMessage(g, q, msg, remove)) return;
        uint64_t now = nowMs(), wake = UINT64_MAX;
        for (Timer& t : q->timers) wake = std::min(wake, t.due);
        if (q == displayQueue && displayHooks.pumpInput) wake = std::min(wake, now + (uint64_t)displayHooks.pumpMs);
        if (wake == UINT64_MAX) {
            q->cv.wait(g);
        } else if (wake > now) {
            q->cv.wait_for(g, std::chrono::milliseconds(wake - now));
        }
    }
}
}  // namespace

namespace window_internal {
bool runInternal(const MSG& msg) {
    if (msg.message == WM_INTERNAL_FOREGROUND) {
        SetForegroundWindow(msg.hwnd);
    } else if (msg.message == WM_INTERNAL_DESKTOP_FOCUS) {
        applyDesktopFocus(msg.wParam != 0);
    } else {
        return false;
    }
    return true;
}
}  // namespace window_internal

BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    if (msg == nullptr) return -1;
    std::unique_lock<std::mutex> g(lock);
    ThreadQueue* q = myQueue();
    for (;;) {
        awaitMessage(g, q, msg, true);
        if (msg->message != WM_INTERNAL_FOREGROUND && msg->message != WM_INTERNAL_DESKTOP_FOCUS)
            return msg->message != WM_QUIT;
        MSG internal = *msg;
        g.unlock();
        runInternal(internal);
        g.lock();
    }
}

BOOL WaitMessage(void) {
    std::unique_lock<std::mutex> g(lock);
    MSG msg;
    awaitMessage(g, myQueue(), &msg, false);
    return 1;
}

BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove) {
    if (msg == nullptr) return 0;
    std::unique_lock<std::mutex> g(lock);
    ThreadQueue* q = myQueue();
    pumpDisplay(g, q);
    return takeMessage(g, q, msg, (remove & PM_REMOVE) != 0);
}

BOOL TranslateMessage(const MSG* msg) {
    if (msg == nullptr || msg->message != WM_KEYDOWN) return 0;
    UINT ch = msg->wParam == VK_BACK || msg->wParam == VK_RETURN || msg->wParam == VK_TAB || msg->wParam == VK_ESCAPE
                  ? (UINT)msg->wParam
                  : 0;
    if (ch == 0) return 0;
    std::lock_guard<std::mutex> g(lock);
    return postLocal(msg->hwnd, WM_CHAR, ch, msg->lParam);
}

LRESULT DispatchMessageW(const MSG* msg) {
    if (msg == nullptr) return 0;
    // one that a loop of its own took with PeekMessageW
    if (runInternal(*msg)) return 0;
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        TIMERPROC proc = (TIMERPROC)msg->lParam;
        proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    WNDPROC proc;
    {
        std::lock_guard<std::mutex> g(lock);
        Window* w = findWindow(msg->hwnd);
        if (w == nullptr) return 0;
        proc = w->proc;
    }
    LRESULT result = proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    if (msg->message == WM_PAINT) {
        // a window that did not paint is taken as painted, as the default procedure would
        ValidateRect(msg->hwnd, nullptr);
    }
    return result;
}

// ---- timers ----

namespace {

// The queue a timer of hwnd lives in: its window's, or the calling thread's for none;
// nullptr for a window that is gone. Lock held.
ThreadQueue* timerQueue(HWND hwnd) {
    if (hwnd == 0) return myQueue();
    Window* w = findWindow(hwnd);
    return w != nullptr ? w->queue : nullptr;
}

}  // namespace

uint32_t SetTimer(HWND hwnd, uint32_t id, uint32_t elapseMs, TIMERPROC proc) {
    std::lock_guard<std::mutex> g(lock);
    ThreadQueue* q = timerQueue(hwnd);
    if (q == nullptr) return 0;
    if (hwnd == 0) id = nextTimerId++;
    if (elapseMs == 0) elapseMs = 1;
    for (Timer& t : q->timers) {
        if (t.hwnd == hwnd && t.id == id) {
            t = {hwnd, id, elapseMs, proc, nowMs() + elapseMs};
            return id ? id : 1;
        }
    }
    q->timers.push_back({hwnd, id, elapseMs, proc, nowMs() + elapseMs});
    q->cv.notify_all();
    return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, uint32_t id) {
    std::lock_guard<std::mutex> g(lock);
    ThreadQueue* q = timerQueue(hwnd);
    if (q == nullptr) return 0;
    for (size_t i = 0; i < q->timers.size(); i++) {
        if (q->timers[i].hwnd == hwnd && q->timers[i].id == id) {
            q->timers.erase(q->timers.begin() + i);
            return 1;
        }
    }
    return 0;
}

BOOL WindowQueueSettled(void) {
    std::lock_guard<std::mutex> g(lock);
    ThreadQueue* q = myQueue();
    if (!q->posted.empty() || !q->sent.empty() || q->quit) return 0;
    for (auto& e : windows) {
        if (e.second->queue == q && e.second->invalid) return 0;
    }
    return 1;
}
