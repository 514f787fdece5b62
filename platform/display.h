// The desktop display on SDL2: the device's 16-bit screen image shown in a resizable
// window at an integer scale (nearest-neighbour, letterboxed), the keyboard and the
// mouse turned into the window system's key and pointer input through a key table, and
// the desktop's focus into the window system's.
// Without a desktop (no DISPLAY) SDL's offscreen or dummy driver is chosen, and the
// same calls work; the test hooks feed scripted input and read the presented frame back.
#pragma once

#include <stdint.h>

#include <SDL2/SDL_keycode.h>

#include "platform/window.h"

struct DisplayKeyBinding {
    SDL_Keycode key;
    uint32_t virtualKey;
};

// Opens the window and the screen image (width x height, all white) on the calling
// thread, which then pumps the input while it waits for messages. 1 on success; 0 with
// a trace of SDL's error. A second open while one is open fails.
int DisplayOpen(int32_t width, int32_t height, int32_t scale, const char* title, const DisplayKeyBinding* keys,
                int32_t keyCount);
void DisplayClose(void);
int DisplayIsOpen(void);
// 1 when the display is SDL's offscreen or dummy driver: nobody sees the window.
int DisplayIsHeadless(void);
uint16_t* DisplayPixels(void);
void DisplaySetTitle(const char* title);
// Takes the window off the desktop (0) or puts it back, raised (1); while it is off the
// screen image is still painted and read back as usual.
void DisplaySetShown(int shown);
// 1 while the window is on the desktop.
int DisplayIsShown(void);
// Keeps the desktop's screen saver and blanking off (1) or lets them be again (0).
void DisplayKeepScreenOn(int on);
// Puts the screen image on the window now.
void DisplayPresent(void);
// Reads and handles the waiting SDL events; presents when the image changed.
void DisplayPump(void);

// SIGTERM and SIGINT while the display is open post WM_CLOSE to this window (0: the
// active or the focused window), from a thread of the display's own, so that they
// arrive whatever the window's thread is doing. The desktop's close button posts it
// there too, with wParam DISPLAY_CLOSE_DESKTOP (a signal's is 0).
enum : uintptr_t { DISPLAY_CLOSE_DESKTOP = 1 };
void DisplaySetCloseTarget(HWND hwnd);
// With a time set (ms, 0 for none), the first close signal arms it: a second signal, or
// the time passing before the display is closed, ends the process at once with status
// 128 + the signal's number.
void DisplaySetCloseDeadline(int32_t milliseconds);

// The default key table: arrows, Return, digits and keypad, '*' and '#', F1, F2,
// Backspace, Escape, F6 and F7 for the volume keys, and the Menu key (VK_APPS) that asks
// for a context menu; the right mouse button asks for one too (WindowPostContextMenu).
const DisplayKeyBinding* DisplayDefaultKeys(int32_t* count);
// Parses a table "Key name=virtual key;..." (SDL's key names); the count, or -1 when an
// entry is not understood (nothing is written then).
int32_t DisplayParseKeys(const char* text, DisplayKeyBinding* out, int32_t max);

// ---- test hooks ----
// Called at the start of every pump, on the display's thread (null removes it): a
// scripted user injects its input there.
void DisplaySetPumpHook(void (*hook)(void));
// Pushes a key or a mouse event (window pixel coordinates) through SDL's queue.
void DisplayInjectKey(SDL_Keycode key, int down);
void DisplayInjectMouse(int32_t windowX, int32_t windowY, int button, int down);
void DisplayInjectMotion(int32_t windowX, int32_t windowY);
// Pushes the desktop's close of the window.
void DisplayInjectClose(void);
// Pushes the desktop's focus leaving the window for another program (0) or coming back.
void DisplayInjectFocus(int gained);
// Pushes committed text (at most 31 bytes of UTF-8, SDL_TEXTINPUT) or a composition
// (SDL_TEXTEDITING, the cursor's unit) through SDL's queue.
void DisplayInjectText(const char* utf8);
void DisplayInjectComposition(const char* utf8, int32_t cursor);
// 1 while SDL's text input is on (an EDIT control has the focus), as of the last pump.
int DisplayTextInputActive(void);
// How many times text input was turned on (an EDIT control took the focus), as of the
// last pump; for the display's own thread.
uint32_t DisplayTextInputStarts(void);
// Presents the image and reads the presented window back, one pixel per device pixel
// (the centre of each scaled block), as 16-bit pixels; 1 on success.
int DisplayReadBack(uint16_t* out);
// Output size of the window in pixels, and the scale now in use.
void DisplayOutputSize(int32_t* width, int32_t* height, int32_t* scale);
