// Moves the X focus as a person switching programs does. "give" puts it on the program's
// top-level window once it is mapped (clicking the program); "take" maps a small window of
// its own, puts the focus there (another program in front), says so on standard output
// and stays until it is killed. Plain Xlib, so that no extension of the server is needed.
// usage: movane-xfocus <seconds to wait for the program's window> give|take
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "xwindow.h"

int main(int argc, char** argv) {
    if (argc != 3 || (strcmp(argv[2], "give") != 0 && strcmp(argv[2], "take") != 0)) {
        fprintf(stderr, "usage: movane-xfocus <seconds> give|take\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
        fprintf(stderr, "movane-xfocus: no X display\n");
        return 1;
    }
    Window program = xwindow::waitForProgramWindow(d, atoi(argv[1]));
    if (program == 0) {
        fprintf(stderr, "movane-xfocus: no window appeared\n");
        XCloseDisplay(d);
        return 1;
    }
    if (strcmp(argv[2], "give") == 0) {
        XSetInputFocus(d, program, RevertToParent, CurrentTime);
        XSync(d, False);
        XCloseDisplay(d);
        return 0;
    }
    int screen = DefaultScreen(d);
    Window own =
        XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 40, 40, 0, BlackPixel(d, screen), WhitePixel(d, screen));
    XStoreName(d, own, "another program");
    XSelectInput(d, own, StructureNotifyMask);
    XMapRaised(d, own);
    // the focus goes only to a window that is mapped
    for (XEvent e;;) {
        XNextEvent(d, &e);
        if (e.type == MapNotify && e.xmap.window == own) break;
    }
    XSetInputFocus(d, own, RevertToParent, CurrentTime);
    XSync(d, False);
    printf("took the focus\n");
    fflush(stdout);
    // the program stays in front until it is killed
    for (;;) pause();
}
