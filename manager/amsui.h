// What the list screen asks of the window system: image lists of the suite icons, the
// soft-key menu bar with its drop-down, the tap-and-hold menu, and the browser.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "platform/window.h"

struct AmsImageList {
    void* list;  // the window system's image list, null when none
    int32_t size;
};
// The list view's image list: the two default images (suite, MIDlet) at the icon size.
void AmsImageListCreate(AmsImageList* images, HWND listView);
void AmsImageListDestroy(AmsImageList* images);
// Removes every image above the two defaults.
void AmsImageListTrim(AmsImageList* images);
// Decodes the icon bytes, scales them to the list's size and adds them; the index, or -1.
int32_t AmsImageListAddIcon(AmsImageList* images, const std::vector<uint8_t>& bytes);
// The item mask bit that carries an image, 0 when the list view has none.
uint32_t AmsListImageMask(void);

// A stylus press on a list: true when it was the tap-and-hold that opened the menu.
bool AmsListTapAndHold(HWND list, int32_t which, int32_t x, int32_t y);
// The list's pop-up menu at a screen point: "Launch", and for the suite list "Delete",
// "Permissions" and "Info"; the row under the point becomes the chosen one.
void AmsListContextMenu(HWND list, int32_t which, int32_t screenX, int32_t screenY);

// The menu bar of menu id (201 suites, 202 MIDlets; 0 removes it). A request for the
// id already shown does nothing.
void AmsMenuBarShow(int32_t menuId);
void AmsMenuBarEnable(uint32_t command, bool enable);
// 1 enabled, 0 greyed, -1 not in the menu shown.
int32_t AmsMenuBarIsEnabled(uint32_t command);

// Starts the desktop's browser on the download page; when none can be started (no
// opener, or the opener fails) a box says so.
void AmsOpenBrowser(const std::string& url);
// The box of a browser that did not start (status: the opener's exit status).
void AmsBrowserFailed(int32_t status);

std::wstring Utf8ToWideText(const char* text, size_t max);
