// Message boxes: a window of the "Dialog" class run in a modal loop on the caller's
// thread until a button, Enter, Escape or closing ends it. It is drawn as the programs'
// other boxes: the caption on a title line, the text wrapped below it, and the buttons
// of its style on a soft-key bar of its own.
#include "platform/control_draw.h"
#include "platform/control_state.h"
#include "platform/menubar.h"
#include "platform/window.h"
#include "platform/window_internal.h"

#include <stdio.h>

#include <mutex>
#include <string>

using namespace window_internal;

namespace {
void (*boxObserver)(HWND, const wchar_t*, const wchar_t*) = nullptr;  // guarded by the window lock

struct BoxState {
    std::wstring caption;
    std::wstring text;
    UINT type;
    int32_t answer;
    bool ended;
};
ControlState<BoxState*>& boxes = *new ControlState<BoxState*>;

struct BoxButton {
    int32_t answer;
    const wchar_t* label;
};

// The buttons of a style, left to right: the first answers Return, the last Escape.
int32_t buttonsOf(UINT type, BoxButton out[2]) {
    switch (type & 0xF) {
        case MB_YESNO:
            out[0] = {IDYES, L"Yes"};
            out[1] = {IDNO, L"No"};
            return 2;
        case MB_OKCANCEL:
            out[0] = {IDOK, L"OK"};
            out[1] = {IDCANCEL, L"Cancel"};
            return 2;
        default:
            out[0] = {IDOK, L"OK"};
            return 1;
    }
}
int32_t firstButton(UINT type) {
    BoxButton b[2];
    buttonsOf(type, b);
    return b[0].answer;
}
int32_t lastButton(UINT type) {
    BoxButton b[2];
    return b[buttonsOf(type, b) - 1].answer;
}

void paintBox(HWND hwnd, HDC dc) {
    BoxState* box = boxes.get(hwnd, nullptr);
    RECT r;
    GetClientRect(hwnd, &r);
    ControlCanvas c;
    if (box == nullptr || !ControlCanvasOpen(&c, r.right, r.bottom)) return;
    int32_t title = ControlBoxTitleHeight();
    ControlFill(&c, 0, 0, r.right, r.bottom, CONTROL_PIXEL_BOX_BODY);
    ControlDrawBoxTitle(&c, box->caption, r.right);
    ControlDrawBoxText(&c, box->text, 8, title + 8, r.right - 16, r.bottom - title - 16);
    ControlCanvasCopy(&c, dc);
    ControlCanvasClose(&c);
}

LRESULT boxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    BoxState* box = boxes.get(hwnd, nullptr);
    if (box == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
    switch (message) {
        case WM_PAINT:
            return ControlPaint(hwnd, paintBox);
        case WM_ERASEBKGND:
            return 1;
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
            box->answer = lastButton(box->type);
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
    // the whole screen but the soft-key bar's band
    int32_t sw = 0, sh = 0;
    WindowGetScreenSize(&sw, &sh);
    int32_t width = sw > 0 ? sw : CW_USEDEFAULT, height = sh > 0 ? sh - MenuBarHeight() : CW_USEDEFAULT;
    BoxState state = {caption ? caption : L"", text ? text : L"", type, 0, false};
    HWND box = CreateWindowExW(0, L"Dialog", caption, WS_VISIBLE, 0, 0, width, height, 0, nullptr, nullptr, nullptr);
    if (box == 0) return 0;
    boxes.put(box, &state);
    BoxButton buttons[2];
    int32_t count = buttonsOf(type, buttons);
    MenuBarButton bar[2];
    for (int32_t i = 0; i < count; i++) bar[i] = {buttons[i].answer, buttons[i].label, -1, nullptr, TBSTATE_ENABLED};
    // the newest bar has the soft keys: they come to this box while it is up
    HWND menuBar = MenuBarCreate(box, bar, count);
    // a window that is no pop-up is not painted for being made visible
    InvalidateRect(box, nullptr, 1);
    UpdateWindow(box);
    void (*observer)(HWND, const wchar_t*, const wchar_t*);
    {
        std::lock_guard<std::mutex> g(lock);
        observer = boxObserver;
    }
    fprintf(stderr, "%s: %s\n", toUtf8(caption).c_str(), toUtf8(text).c_str());
    HWND previousActive = SetActiveWindow(box);
    HWND previousFocus = SetFocus(box);
    if (observer) observer(box, caption ? caption : L"", state.text.c_str());
    ModalQuit end = RunModalLoop([&] { return !state.ended && IsWindow(box); });
    if (IsWindow(menuBar)) DestroyWindow(menuBar);
    boxes.erase(box);
    DestroyWindow(box);
    if (IsWindow(previousActive)) SetActiveWindow(previousActive);
    if (IsWindow(previousFocus)) SetFocus(previousFocus);
    RepostQuit(end);
    (void)owner;
    return state.ended ? state.answer : 0;
}
