// The "Now loading" splash the manager shows while the VM program starts: the logo
// picture scaled over the given screen rectangle in a pop-up STATIC bitmap window, or,
// when the picture cannot be read, the text "Now loading" centred in a pop-up STATIC
// text window over that rectangle. Pop-ups both, so that they stay above the windows
// under them. DestroyWindow takes it down (and frees the picture).
#pragma once

#include <stdint.h>

#include "platform/window.h"

// The splash window, 0 when none could be made. rect is in screen coordinates.
HWND SplashShow(HWND parent, const RECT* rect, const char* logoPath);
