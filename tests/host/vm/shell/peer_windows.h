// Test support for the host peers of the text box and the phone-book picker: the
// program's main window, with the test's window procedure, and a second window class of
// the program to move the focus to. Each fixture names its own classes.
#pragma once

#include <gtest/gtest.h>

#include "platform/window.h"

namespace {

struct PeerWindowClasses {
    const wchar_t* main;
    const wchar_t* other;
};

// Registers both classes and makes the main window (240 x 320).
inline void makePeerMainWindow(const PeerWindowClasses& classes, WNDPROC mainProc, HWND* main) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = mainProc;
    wc.lpszClassName = classes.main;
    ASSERT_TRUE(RegisterClassW(&wc));
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = classes.other;
    ASSERT_TRUE(RegisterClassW(&wc));
    *main = CreateWindowExW(0, classes.main, L"", 0, 0, 0, 240, 320, 0, nullptr, nullptr, nullptr);
    ASSERT_NE(0u, *main);
}

// Destroys the windows (other may be 0) and unregisters both classes.
inline void dropPeerWindows(const PeerWindowClasses& classes, HWND main, HWND other) {
    if (other != 0) DestroyWindow(other);
    DestroyWindow(main);
    UnregisterClassW(classes.main, nullptr);
    UnregisterClassW(classes.other, nullptr);
}

}  // namespace
