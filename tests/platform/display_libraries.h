// SDL's off-screen driver loads its graphics libraries when the display opens and
// unloads them when it closes; what they allocate on loading is never freed, and the
// leak checker can only name it "<unknown module>". A test holds a DisplayLibraries while
// it opens the display; our own allocations are checked by the window tests, which open
// no display.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

struct DisplayLibraries {
#if defined(__SANITIZE_ADDRESS__)
    __lsan::ScopedDisabler notTheirs;
#endif
};
