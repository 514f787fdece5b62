/*
 * Gives the platform control tests a parent window whose procedure records WM_COMMAND,
 * WM_CONTEXTMENU and WM_NOTIFY as notices, a script of steps run one per timer tick, and key and
 * tap helpers that post a press and then a release. The fixture points the window layer at an
 * in-memory screen, dispatches pending messages to paint, and compares a window's rectangle of
 * that screen with a stored picture. It also compiles the stb PNG read and write code.
 */
#include "control_support.h"
#include "support/screen_picture.h"

#include "platform/listview.h"
#include "platform/menu.h"

#include <stdlib.h>
#include <string.h>

// the stb image and image write code of this program (the declarations came above)
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#undef STB_IMAGE_WRITE_IMPLEMENTATION
#undef STB_IMAGE_IMPLEMENTATION
#undef STBI_ONLY_PNG

namespace control_test {

std::vector<Notice>& notices() {
    // A function-local static is made on first use, so every caller gets the same list.
    static std::vector<Notice> list;
    return list;
}

namespace {

LRESULT parentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // For WM_COMMAND, the low word of wParam is the control's id and the high word is the
    // notification code.
    if (message == WM_COMMAND) notices().push_back({message, (uint32_t)(wParam & 0xFFFF), (int32_t)(wParam >> 16)});
    if (message == WM_CONTEXTMENU) notices().push_back({message, (uint32_t)wParam, (int32_t)lParam});
    // A WM_NOTIFY is recorded only when lParam gives a header to read its code from.
    if (message == WM_NOTIFY && lParam != 0) {
        notices().push_back({message, (uint32_t)wParam, ((const NMHDR*)lParam)->code});
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

namespace {
std::vector<std::function<void()>>& scriptSteps() {
    static std::vector<std::function<void()>> steps;
    return steps;
}
size_t scriptNext = 0;
enum : uint32_t { SCRIPT_TIMER = 0x5C };

void scriptTick(HWND hwnd, UINT, uint32_t id, DWORD) {
    // Runs one step on each tick; the first tick after the last step kills the timer. Steps only
    // run while messages are being dispatched.
    if (scriptNext >= scriptSteps().size()) {
        KillTimer(hwnd, id);
        return;
    }
    scriptSteps()[scriptNext++]();
}
}  // namespace

// Replaces any earlier script and restarts at its first step, with the timer set to 1 ms.
void runScript(HWND window, std::vector<std::function<void()>> steps) {
    scriptSteps() = std::move(steps);
    scriptNext = 0;
    SetTimer(window, SCRIPT_TIMER, 1, scriptTick);
}

size_t scriptStepsRun() { return scriptNext; }

void pressKey(UINT key) {
    WindowPostKey(key, 1, 0);
    WindowPostKey(key, 0, 0);
}

void tap(int32_t x, int32_t y) {
    WindowPostPointer(WM_LBUTTONDOWN, x, y);
    WindowPostPointer(WM_LBUTTONUP, x, y);
}

HWND makeParent(int32_t width, int32_t height) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = parentProc;
    wc.lpszClassName = L"ControlTestParent";
    RegisterClassW(&wc);
    return CreateWindowExW(0, L"ControlTestParent", L"", WS_VISIBLE, 0, 0, width, height, 0, nullptr, nullptr, nullptr);
}

void ControlTest::SetUp() {
    ASSERT_EQ(0, FontLayerStart(bitmap_font::renderer()));
    // The 0x1234 fill marks every pixel that no control has drawn.
    screen.assign((size_t)kScreenW * kScreenH, 0x1234);
    WindowSetScreen(screen.data(), kScreenW, kScreenH);
    parent = makeParent(kScreenW, kScreenH);
    ASSERT_NE(0u, parent);
    notices().clear();
}

// Undoes SetUp in reverse order, then discards every queued message so that none reaches the next
// test.
void ControlTest::TearDown() {
    SetFocus(0);
    DestroyWindow(parent);
    WindowSetScreen(nullptr, 0, 0);
    FontLayerStop();
    MSG msg;
    while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) {
    }
}

void ControlTest::paintAll() {
    MSG msg;
    while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

std::string ControlTest::comparePicture(HWND hwnd, const std::string& name) {
    RECT r;
    GetWindowRect(hwnd, &r);
    // The picture compared is the window's own rectangle of the screen, so pixels outside it are
    // never compared.
    return CompareScreenPicture({screen.data(), kScreenW, r.left, r.top, r.right - r.left, r.bottom - r.top},
                                MOVANE_PLATFORM_DATA, MOVANE_PLATFORM_OUTPUT, "MOVANE_PLATFORM_REGENERATE", name);
}

}  // namespace control_test
