// What the X test helpers share: finding the program's top-level window as it maps.
#ifndef MOVANE_TESTS_HOST_VM_MIDLETS_XWINDOW_H
#define MOVANE_TESTS_HOST_VM_MIDLETS_XWINDOW_H

#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>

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

// The program's window once it maps within the given seconds, 0 when it does not. Each
// look follows what the server reports of the root's children (a map, a size), so the
// wait is on the server's events, not on the clock.
inline Window waitForProgramWindow(Display* d, int seconds) {
    Window root = DefaultRootWindow(d);
    XSelectInput(d, root, SubstructureNotifyMask);
    XSync(d, False);  // selected before the first look: whatever maps after it is reported
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    Window w = 0;
    while ((w = findProgramWindow(d)) == 0) {
        if (XPending(d) == 0) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd ready = {ConnectionNumber(d), POLLIN, 0};
            poll(&ready, 1, (int)left.count());
        }
        for (XEvent e; XPending(d) > 0;) XNextEvent(d, &e);
    }
    XSelectInput(d, root, NoEventMask);
    return w;
}

}  // namespace xwindow

#endif
