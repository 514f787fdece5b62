// Message boxes: a window of the "Dialog" class run in a modal loop on the caller's
// thread until a button, Enter, Escape or closing ends it.
#include "platform/control_state.h"
#include "platform/window.h"
#include "platform/window_internal.h"

#include <stdio.h>

#include <mutex>
#include <string>

using namespace window_internal;

namespace {
void (*boxObserver)(HWND, const wchar_t*, const wchar_t*) = nullptr;  // guarded by the window lock

struct BoxState {
    std::wstring text;
    UINT type;
    int32_t answer;
    bool ended;
};
ControlState<BoxState*>& boxes = *new ControlState<BoxState*>;

int32_t firstButton(UINT type) { return (type & 0xF) == MB_YESNO ? IDYES : IDOK; }
int32_t lastButton(UINT type) { return (type & 0xF) == MB_YESNO ? IDNO : IDOK; }

LRESULT boxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    BoxState* box = boxes.get(hwnd, nullptr);
    if (box == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
    switch (message) {
        case WM_COMMAND:
            box->answer = (int32_t)(wParam & 0xFFFF);
            box->ended = true;
            return 0;
        case WM_KEYUP:
            if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
                box->answer = wParam == VK_RETURN ? firstButton(box->type) : lastButton(box->type);
                box->ended = true;
            }
            return 0;
        case WM_CLOSE:
            box->answer = lastButton(box->type) == IDNO ? IDNO : IDOK;
            box->ended = true;
            return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}
}  // namespace

void WindowSetMessageBoxObserver(void (*observer)(HWND, const wchar_t*, const wchar_t*)) {
    std::lock_guard<std::mutex> g(lock);
    boxObserver = observer;
}

int32_t MessageBoxW(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) {
    {
        std::lock_guard<std::mutex> g(lock);
        if (!classes.count(L"Dialog")) {
            WindowClass* c = new WindowClass();
            c->name = L"Dialog";
            c->proc = boxProc;
            classes[c->name] = c;
        }
    }
    HWND box = CreateWindowExW(0, L"Dialog", caption, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, 0, nullptr, nullptr, nullptr);
    if (box == 0) return 0;
    BoxState state = {text ? text : L"", type, 0, false};
    void (*observer)(HWND, const wchar_t*, const wchar_t*);
    boxes.put(box, &state);
    {
        std::lock_guard<std::mutex> g(lock);
        observer = boxObserver;
    }
    fprintf(stderr, "%s: %s\n", toUtf8(caption).c_str(), toUtf8(text).c_str());
    HWND previousActive = SetActiveWindow(box);
    HWND previousFocus = SetFocus(box);
    if (observer) observer(box, caption ? caption : L"", state.text.c_str());
    ModalQuit end = RunModalLoop([&] { return !state.ended && IsWindow(box); });
    boxes.erase(box);
    DestroyWindow(box);
    if (IsWindow(previousActive)) SetActiveWindow(previousActive);
    if (IsWindow(previousFocus)) SetFocus(previousFocus);
    RepostQuit(end);
    (void)owner;
    return state.ended ? state.answer : 0;
}
