#include "host/common/splash.h"

#include "host/common/iconimage.h"
#include "platform/static.h"

#include <map>
#include <mutex>

namespace {

// The splash windows' replaced procedures: the picture goes with the window.
std::mutex& splashLock = *new std::mutex;
std::map<HWND, WNDPROC>& previousProcs = *new std::map<HWND, WNDPROC>;

LRESULT splashProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC previous;
    {
        std::lock_guard<std::mutex> g(splashLock);
        auto it = previousProcs.find(hwnd);
        previous = it == previousProcs.end() ? StaticWndProc : it->second;
        if (message == WM_DESTROY && it != previousProcs.end()) previousProcs.erase(it);
    }
    if (message == WM_DESTROY) DeleteObject((HBITMAP)SendMessageW(hwnd, STM_GETIMAGE, IMAGE_BITMAP, 0));
    return CallWindowProcW(previous, hwnd, message, wParam, lParam);
}

}  // namespace

HWND SplashShow(HWND parent, const RECT* rect, const char* logoPath) {
    (void)parent;  // the splash lies above every window of the program
    if (rect == nullptr || rect->right <= rect->left || rect->bottom <= rect->top) return 0;
    const int32_t w = rect->right - rect->left, h = rect->bottom - rect->top;
    HBITMAP logo = logoPath ? HostImageFileBitmap(logoPath, w, h) : nullptr;
    // a pop-up either way, so that it stays above the list views while they repaint
    const uint32_t style = logo ? SS_BITMAP | SS_CENTERIMAGE : SS_CENTER | SS_CENTERIMAGE;
    HWND splash = CreateWindowExW(0, L"STATIC", logo ? L"" : L"Now loading", WS_POPUP | WS_VISIBLE | style, rect->left,
                                  rect->top, w, h, 0, nullptr, nullptr, nullptr);
    if (splash == 0) {
        DeleteObject(logo);
        return 0;
    }
    if (logo) {
        SendMessageW(splash, STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)logo);
        std::lock_guard<std::mutex> g(splashLock);
        previousProcs[splash] = SetWindowProc(splash, splashProc);
    }
    UpdateWindow(splash);
    return splash;
}
