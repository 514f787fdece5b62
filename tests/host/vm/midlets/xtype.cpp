// Types on the X display as a person would: key presses and releases for each character
// of the text (then the named keys), sent to the program's top-level window once it is
// mapped. Plain Xlib events, so that no extension of the server is needed.
// usage: movane-xtype <seconds to wait for the window> <text> [key names...]
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <initializer_list>
#include <thread>

#include "xwindow.h"

namespace {

// A window can go between finding it and sending to it (a program's short-lived window
// found first): the error is noted here, and the key goes again to the window found then.
bool sendFailed;
int noteError(Display*, XErrorEvent*) {
    sendFailed = true;
    return 0;
}

bool sendKeyTo(Display* d, Window w, KeySym sym) {
    KeyCode code = XKeysymToKeycode(d, sym);
    if (code == 0) return false;
    // a shifted symbol needs the shift state, as the keyboard would give it
    unsigned int state =
        XkbKeycodeToKeysym(d, code, 0, 0) != sym && XkbKeycodeToKeysym(d, code, 0, 1) == sym ? ShiftMask : 0;
    for (int type : {KeyPress, KeyRelease}) {
        XKeyEvent e = {};
        e.type = type;
        e.display = d;
        e.window = w;
        e.root = DefaultRootWindow(d);
        e.subwindow = None;
        e.time = CurrentTime;
        e.same_screen = True;
        e.keycode = code;
        e.state = state;
        XSendEvent(d, w, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, (XEvent*)&e);
        XSync(d, False);
        // a press that arrived counts: the key may end the program before its release
        if (type == KeyPress && sendFailed) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    sendFailed = false;
    return true;
}

// Sends the key, finding the window again (for a few tries) when it had gone before the
// press reached it.
bool sendKey(Display* d, Window* w, KeySym sym) {
    for (int attempt = 0; attempt < 20; attempt++) {
        sendFailed = false;
        if (!sendKeyTo(d, *w, sym)) return false;
        if (!sendFailed) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Window again = xwindow::findProgramWindow(d);
        if (again != 0) {
            *w = again;
            XSetInputFocus(d, again, RevertToParent, CurrentTime);
            XSync(d, False);
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: movane-xtype <seconds> <text> [key names...]\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
        fprintf(stderr, "movane-xtype: no X display\n");
        return 1;
    }
    XSetErrorHandler(noteError);
    Window w = xwindow::waitForProgramWindow(d, atoi(argv[1]));
    if (w == 0) {
        fprintf(stderr, "movane-xtype: no window appeared\n");
        XCloseDisplay(d);
        return 1;
    }
    XSetInputFocus(d, w, RevertToParent, CurrentTime);
    XSync(d, False);
    int rc = 0;
    for (const char* p = argv[2]; *p != 0; p++) {
        // Latin-1 characters are their own key symbols
        if (!sendKey(d, &w, (KeySym)(unsigned char)*p)) {
            fprintf(stderr, "movane-xtype: no key for '%c'\n", *p);
            rc = 1;
        }
    }
    for (int i = 3; i < argc; i++) {
        KeySym sym = XStringToKeysym(argv[i]);
        if (sym == NoSymbol || !sendKey(d, &w, sym)) {
            fprintf(stderr, "movane-xtype: no key %s\n", argv[i]);
            rc = 1;
        }
    }
    XSync(d, False);
    XCloseDisplay(d);
    return rc;
}
