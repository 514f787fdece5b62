// What the X test helpers share: finding the program's top-level window as it maps.
#ifndef MOVANE_TESTS_HOST_VM_MIDLETS_XWINDOW_H
#define MOVANE_TESTS_HOST_VM_MIDLETS_XWINDOW_H

#include <X11/Xlib.h>

#include <chrono>
#include <thread>

namespace xwindow {

// The first mapped top-level window big enough to be the program's, 0 when none yet
// (the helpers' own windows are smaller).
inline Window findProgramWindow(Display* d) {
    Window root = DefaultRootWindow(d), parent, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, root, &root, &parent, &children, &n)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < n && found == 0; i++) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable && a.width >= 100 && a.height >= 100)
            found = children[i];
    }
    if (children != nullptr) XFree(children);
    return found;
}

// The program's window once it maps within the given seconds, 0 when it does not.
inline Window waitForProgramWindow(Display* d, int seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    Window w = 0;
    while ((w = findProgramWindow(d)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return w;
}

}  // namespace xwindow

#endif
