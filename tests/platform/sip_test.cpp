// The stand-in input panel: its 48-byte record, and SipShowIM telling the top-level
// windows of each change.
#include "platform/sip.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Each WM_SETTINGCHANGE that recordingProc sees adds an entry of the form title:wParam.
std::vector<std::string> settingChanges;

// WM_CREATE answers 0 so that creation goes ahead. Every message other than WM_SETTINGCHANGE and
// WM_CREATE goes to DefWindowProcW.
LRESULT recordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETTINGCHANGE) {
        wchar_t title[16] = L"";
        GetWindowTextW(hwnd, title, 16);
        std::string name;
        // Each wide character is cut to one byte; this only works because the titles are ASCII.
        for (const wchar_t* p = title; *p; p++) name += (char)*p;
        settingChanges.push_back(name + ":" + std::to_string(wParam));
        return 0;
    }
    return message == WM_CREATE ? 0 : DefWindowProcW(hwnd, message, wParam, lParam);
}

// Drains every queued message, so notices posted by SipShowIM reach recordingProc before the
// counts are checked.
void pump() {
    MSG msg;
    while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

TEST(InputPanel, TheRecordSaysWhetherThePanelIsUp) {
    EXPECT_EQ(sizeof(SIPINFO), 48u);
    SIPINFO info = {};
    // cbSize is 0, so the call refuses with 0; the next call shows that 44 is refused too.
    EXPECT_EQ(SipGetInfo(&info), 0) << "cbSize must be 48";
    info.cbSize = 44;
    EXPECT_EQ(SipGetInfo(&info), 0);
    EXPECT_EQ(SipGetInfo(nullptr), 0);

    std::vector<uint16_t> image(240 * 320);
    WindowSetScreen(image.data(), 240, 320);
    // The panel starts off, giving a known state before the 240 by 320 screen is queried.
    SipShowIM(SIPF_OFF);
    info.cbSize = sizeof info;
    ASSERT_EQ(SipGetInfo(&info), 1);
    EXPECT_EQ(info.fdwFlags, (DWORD)SIPF_DOCKED);
    // The panel is the bottom 80 rows (240 to 320) across the full 240-pixel width.
    EXPECT_EQ(info.rcSipRect.top, 240);
    EXPECT_EQ(info.rcSipRect.bottom, 320);
    EXPECT_EQ(info.rcSipRect.right, 240);
    EXPECT_EQ(info.rcVisibleDesktop.bottom, 320);

    EXPECT_EQ(SipShowIM(SIPF_ON), 1);
    ASSERT_EQ(SipGetInfo(&info), 1);
    EXPECT_EQ(info.fdwFlags, (DWORD)(SIPF_DOCKED | SIPF_ON));
    EXPECT_EQ(info.rcVisibleDesktop.bottom, 240) << "the panel covers the bottom of the screen";
    EXPECT_EQ(info.dwImDataSize, 0u);
    // Flags other than SIPF_ON or SIPF_OFF alone are refused with 0.
    EXPECT_EQ(SipShowIM(SIPF_DOCKED), 0) << "only on and off";
    EXPECT_EQ(SipShowIM(SIPF_OFF), 1);
    // The screen is detached before image, which holds its pixels, goes out of scope.
    WindowSetScreen(nullptr, 0, 0);
    pump();
}

TEST(InputPanel, ChangesAreToldToTheTopLevelWindows) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = recordingProc;
    wc.lpszClassName = L"SipTestClass";
    ASSERT_TRUE(RegisterClassW(&wc));
    HWND a = CreateWindowExW(0, L"SipTestClass", L"a", 0, 0, 0, 10, 10, 0, nullptr, nullptr, nullptr);
    HWND b = CreateWindowExW(0, L"SipTestClass", L"b", 0, 0, 0, 10, 10, 0, nullptr, nullptr, nullptr);
    // The child of a must never be told: only a and b, the top-level windows, should be.
    CreateWindowExW(0, L"SipTestClass", L"child", WS_CHILD, 0, 0, 5, 5, a, nullptr, nullptr, nullptr);
    SipShowIM(SIPF_OFF);
    pump();
    settingChanges.clear();

    struct Step {
        DWORD flags;
        size_t notices;  // WM_SETTINGCHANGE messages it brings
    };
    // Only an actual change notifies, one notice each to a and b; repeating the same state brings
    // none.
    const Step steps[] = {{SIPF_ON, 2}, {SIPF_ON, 0}, {SIPF_OFF, 2}, {SIPF_OFF, 0}};
    for (const Step& s : steps) {
        settingChanges.clear();
        SipShowIM(s.flags);
        pump();
        EXPECT_EQ(settingChanges.size(), s.notices) << s.flags;
        for (const std::string& n : settingChanges) {
            EXPECT_TRUE(n == "a:224" || n == "b:224") << n << ": to a top-level window, with SPI_SETSIPINFO";
        }
    }
    DestroyWindow(a);
    DestroyWindow(b);
    UnregisterClassW(L"SipTestClass", nullptr);
}

}  // namespace
