// The box's window belongs to the window thread; its record lives in the caller's frame
// for as long as the modal loop runs.
#include "host/common/movanemsgbox.h"

#include <stdio.h>

#include <map>
#include <vector>

#include "host/common/hosttrace.h"
#include "host/common/winmsg.h"
#include "platform/control_draw.h"
#include "platform/menubar.h"
#include "platform/static.h"

namespace {

// Window class name: registerClass registers it and MovaneMsgBoxRun creates each box window with
// it.
const wchar_t kClass[] = L"MovaneMsgBox";

// Maps each live box window to its record. It is allocated with new and never freed, so the map
// stays usable even while static objects are being destroyed at exit.
std::map<HWND, MovaneMsgBoxRecord*>& boxes = *new std::map<HWND, MovaneMsgBoxRecord*>;
// Holds the record being created from just before CreateWindowExW until boxProc's WM_CREATE claims
// it; MovaneMsgBoxRun clears it again right after the call.
MovaneMsgBoxRecord* creating;
// The STATIC class procedure, taken from the first text control that is subclassed; textProc hands
// it every message except WM_PAINT.
WNDPROC staticProc;
void (*observer)(HWND, const wchar_t*, const wchar_t*);

// Null for windows that have no record: messages before WM_CREATE, and messages after
// MovaneMsgBoxRun has erased the entry.
MovaneMsgBoxRecord* recordOf(HWND hwnd) {
    auto it = boxes.find(hwnd);
    return it == boxes.end() ? nullptr : it->second;
}

// Walks the box's children in order and returns the first one with id MOVANEMSGBOX_TEXT_ID, or 0
// if there is none.
HWND textControl(HWND dialog) {
    for (HWND c = GetWindow(dialog, GW_CHILD); c != 0; c = GetWindow(c, GW_HWNDNEXT))
        if (GetWindowLongW(c, GWL_ID) == MOVANEMSGBOX_TEXT_ID) return c;
    return 0;
}

// Draws into an off-screen canvas the size of the client area, then copies it to dc in one step.
// If the canvas cannot be opened, nothing is painted.
void paintText(HWND hwnd, HDC dc) {
    RECT r;
    GetClientRect(hwnd, &r);
    ControlCanvas c;
    if (!ControlCanvasOpen(&c, r.right, r.bottom)) return;
    ControlFill(&c, 0, 0, r.right, r.bottom, CONTROL_PIXEL_BOX_BODY);
    // The text control's parent is the box window, which is the key into the map.
    const MovaneMsgBoxRecord* box = recordOf(GetParent(hwnd));
    if (box != nullptr) ControlDrawBoxText(&c, box->text, 0, 0, r.right, r.bottom);
    ControlCanvasCopy(&c, dc);
    ControlCanvasClose(&c);
}

// The text control: a STATIC whose painting wraps the text over its lines.
LRESULT textProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        paintText(hwnd, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return CallWindowProcW(staticProc, hwnd, message, wParam, lParam);
}

// Fills the whole client area, so that boxProc can report WM_ERASEBKGND as done without leaving
// stale pixels behind.
void paintTitle(HWND hwnd, const MovaneMsgBoxRecord* box, HDC dc) {
    RECT r;
    GetClientRect(hwnd, &r);
    ControlCanvas c;
    if (!ControlCanvasOpen(&c, r.right, r.bottom)) return;
    ControlFill(&c, 0, 0, r.right, r.bottom, CONTROL_PIXEL_BOX_BODY);
    ControlDrawBoxTitle(&c, box->caption, r.right);
    // The text control's text too: a pop-up painted again over what lies under it does
    // not repaint its children.
    HWND text = textControl(hwnd);
    RECT t;
    // The text control's screen rectangle minus the box's screen origin gives where the wrapped
    // text sits on the box's canvas.
    if (text != 0 && GetWindowRect(text, &t)) {
        RECT me;
        GetWindowRect(hwnd, &me);
        ControlDrawBoxText(&c, box->text, t.left - me.left, t.top - me.top, t.right - t.left, t.bottom - t.top);
    }
    ControlCanvasCopy(&c, dc);
    ControlCanvasClose(&c);
}

// Only the first ending counts; later keys or close messages cannot change the answer.
void end(MovaneMsgBoxRecord* box, int32_t result) {
    if (box->ended) return;
    box->answer = result;
    box->ended = true;
}

LRESULT boxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The record is attached at WM_CREATE, so every later message, including those sent during
    // CreateWindowExW, finds it. Messages that arrive earlier fall through to DefWindowProcW.
    if (message == WM_CREATE && creating != nullptr) {
        creating->dialog = hwnd;
        boxes[hwnd] = creating;
        creating = nullptr;
        return 0;
    }
    MovaneMsgBoxRecord* box = recordOf(hwnd);
    if (box == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        paintTitle(hwnd, box, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    // Nonzero tells the system the background is already erased, which avoids a blank flash before
    // paintTitle covers it.
    if (message == WM_ERASEBKGND) return 1;
    return MovaneMsgBox_HandleMessage(box, message, wParam, lParam);
}

// A failed registration leaves the flag false, so the next box tries again.
bool registerClass() {
    static bool registered;
    if (registered) return true;
    WNDCLASSW wc = {};
    wc.lpfnWndProc = boxProc;
    wc.lpszClassName = kClass;
    registered = RegisterClassW(&wc) != 0;
    return registered;
}

}  // namespace

int32_t MovaneMsgBoxTitleHeight(void) { return ControlBoxTitleHeight(); }

void MovaneMsgBoxSetObserver(void (*f)(HWND, const wchar_t*, const wchar_t*)) { observer = f; }

void MovaneMsgBox_OnInitDialog(MovaneMsgBoxRecord* box) {
    HWND hwnd = box->dialog;
    // The desktop has no task bar above the screen: the box starts at its top and keeps
    // the menu bar's height free at the bottom.
    int32_t sw = 0, sh = 0;
    WindowGetScreenSize(&sw, &sh);
    // For example, on a 240x320 screen with a 26-pixel menu bar, the box becomes 240x294 at (0,0).
    int32_t top = 0, bottom = sh - MenuBarHeight();
    MoveWindow(hwnd, 0, top, sw, bottom - top, 0);
    // A button whose label is empty gets state 0 and is shown disabled.
    MenuBarButton buttons[2] = {
        {IDOK, box->leftLabel.c_str(), -1, nullptr, (uint8_t)(box->leftLabel.empty() ? 0 : TBSTATE_ENABLED)},
        {IDCANCEL, box->rightLabel.c_str(), -1, nullptr, (uint8_t)(box->rightLabel.empty() ? 0 : TBSTATE_ENABLED)},
    };
    // the newest bar has the soft keys: they come to this box while it is up
    box->menuBar = MenuBarCreate(hwnd, buttons, 2);
    if (box->menuBar == 0) TraceLogA("MovaneMsgBox: the menu bar cannot be made\n");
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);
    RECT client;
    GetClientRect(hwnd, &client);
    int32_t title = MovaneMsgBoxTitleHeight();
    // The text control is inset 8 pixels on each side and starts below the title. With a 240x294
    // client area and a 20-pixel title, it lies at (8,28) with size 224x250.
    HWND text = CreateWindowExW(0, L"STATIC", box->text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT, 8, title + 8,
                                client.right - 16, client.bottom - title - 16, hwnd,
                                (void*)(uintptr_t)MOVANEMSGBOX_TEXT_ID, nullptr, nullptr);
    if (text != 0) {
        // staticProc is kept from the first control only; later controls are assumed to have had
        // the same STATIC procedure.
        WNDPROC previous = SetWindowProc(text, textProc);
        if (staticProc == nullptr) staticProc = previous;
        InvalidateRect(text, nullptr, 0);
        UpdateWindow(text);
    }
    SetWindowTextW(hwnd, box->caption.c_str());
    SendMessageW(box->owner, WM_SET_MODAL_DIALOG, (WPARAM)hwnd, 0);
}

// SOFT1 answers with results[IDOK]; SOFT2 and Escape answer with results[IDCANCEL]. Any other key
// is ignored.
void MovaneMsgBox_OnSoftKeyUp(MovaneMsgBoxRecord* box, UINT virtualKey) {
    if (virtualKey == VK_SOFT1) {
        end(box, box->results[IDOK]);
    } else if (virtualKey == VK_SOFT2 || virtualKey == VK_ESCAPE) {
        end(box, box->results[IDCANCEL]);
    }
}

LRESULT MovaneMsgBox_HandleMessage(MovaneMsgBoxRecord* box, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            MovaneMsgBox_OnInitDialog(box);
            break;
        case WM_COMMAND: {
            // The low word of wParam is the command id. Only ids 1 and 2 are used to index
            // results.
            uint32_t id = (uint32_t)(wParam & 0xFFFF);
            if (id == IDOK || id == IDCANCEL) end(box, box->results[id]);
            break;
        }
        case WM_KEYUP:
            MovaneMsgBox_OnSoftKeyUp(box, (UINT)wParam);
            break;
        case WM_HOTKEY:
            // The virtual key is in the high word of lParam. Only the release, flagged by
            // MOD_KEYUP, ends the box.
            if (lParam & MOD_KEYUP) MovaneMsgBox_OnSoftKeyUp(box, (UINT)((uint32_t)lParam >> 16));
            break;
        case WM_CLOSE_MODAL_DIALOG:
        case WM_CLOSE:
            end(box, box->closeResult);
            break;
        case WM_DESTROY:
            // The bar is destroyed only if it is still a window.
            if (box->menuBar != 0 && IsWindow(box->menuBar)) DestroyWindow(box->menuBar);
            box->menuBar = 0;
            SendMessageW(box->owner, WM_SET_MODAL_DIALOG, 0, 0);
            break;
        default:
            return DefWindowProcW(box->dialog, message, wParam, lParam);
    }
    return 0;
}

int32_t MovaneMsgBoxRun(MovaneMsgBoxRecord* box) {
    if (!registerClass()) return 0;
    // Resets the loop's own fields so that a record can be run again.
    box->ended = false;
    box->answer = 0;
    box->dialog = 0;
    box->menuBar = 0;
    creating = box;
    // The window is made 1x1 at (0,0); MovaneMsgBox_OnInitDialog then sizes it to the screen.
    HWND hwnd = CreateWindowExW(0, kClass, L"Movane_MsgBox", WS_POPUP, 0, 0, 1, 1, 0, nullptr, nullptr, nullptr);
    creating = nullptr;
    if (hwnd == 0) return 0;
    // keys come to the box; the owner stays the active window, so that a tap reaches the
    // pop-up under it (the box or its bar)
    HWND previousFocus = SetFocus(hwnd);
    SendMessageW(hwnd, WM_INITDIALOG, 0, 0);
    fprintf(stderr, "%s: %s\n", WideToSystemText(box->caption).c_str(), WideToSystemText(box->text).c_str());
    if (observer != nullptr) observer(hwnd, box->caption.c_str(), box->text.c_str());
    // The loop keeps serving messages until the box has ended or its window has been destroyed by
    // someone else.
    ModalQuit end = RunModalLoop([&] { return !box->ended && IsWindow(hwnd); });
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
    // The entry is erased even when the window was already gone, so the map holds no stale
    // handles.
    boxes.erase(hwnd);
    if (IsWindow(previousFocus)) SetFocus(previousFocus);
    // The loop's quit state is handed to RepostQuit only after the window, the map entry and the
    // focus have been dealt with.
    RepostQuit(end);
    // A window that disappeared without an ending yields closeResult.
    return box->ended ? box->answer : box->closeResult;
}
