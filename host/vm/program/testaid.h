// Headless runs for tests: a script of timed input fed through the display as if a
// user typed and touched, and the presented frames written as PNG files.
//
//   MOVANE_INPUT=<file>   one event a line, "<ms> <what> <arguments>", the time counted
//                         from the moment the MIDlet has started; lines in time order;
//                         '#' starts a comment:
//                           <ms> key press|release|repeat <SDL key name>   (5, Up, F1...)
//                           <ms> pen press|drag|release <x> <y>   (screen pixels)
//                           <ms> frame <name>     writes the frame as <name>.png
//                           <ms> wait editor      holds the later steps until a text editor
//                                                 opens (once more than at the waits before;
//                                                 at most 20 s); they keep their distance
//                                                 from it
//                           <ms> wait paused      the same until the host has had the
//                                                 MIDlet paused (its VM suspended) once more
//                           <ms> wait resumed     the same until the host has had the
//                                                 MIDlet running again after a pause once
//                                                 more, then as wait painted
//                           <ms> wait painted     the same until all given before it has
//                                                 been handled and what it drew is on the
//                                                 window: no window message and no VM event
//                                                 waiting, each event reader of the VM back
//                                                 at its wait (or no Java thread that can
//                                                 run), and the last frame drawn copied to
//                                                 the window (or, while a game draws all the
//                                                 time, a copy made after that)
//                           <ms> wait shown       the same until the window has been shown
//                                                 once more (the first time at the start),
//                                                 then as wait painted
//                           <ms> wait prompt      the same until a permission prompt has
//                                                 been put up once more and its first
//                                                 paint is on the window (the VM need not
//                                                 settle: the thread that asked waits)
//                           <ms> wait changed     as wait painted, and until the window
//                                                 shows other pixels than the frame last
//                                                 taken (what moves by the MIDlet's clock)
//                           <ms> property <key> <value>   from then on the MIDlet's
//                                                 System.getProperty(key) gives the value
//                                                 (the rest of the line): how a script
//                                                 reaches a MIDlet while a screen of the
//                                                 VM's own, such as the date editor, takes
//                                                 every key
//                           <ms> pause, <ms> resume   the desktop's focus goes to
//                                                 another program, and comes back
//                           <ms> answer yes|no    the answer of the next message box
//                                                 (else, headless, its first button)
//                           <ms> stop             stops the MIDlet; the program ends
//   MOVANE_WAIT_LIMIT=<ms> a wait's limit instead of 20 s (no more than that): for a
//                         script whose wait is meant to run out
//   MOVANE_FRAMES=<dir>   where frames go; the last presented frame is also written there
//                         as end.png when the program ends
#pragma once

#include <stdint.h>

#include "platform/window.h"

// Reads the environment and the script; false (with a message on standard error) when
// the script cannot be read or has a line that is not understood.
bool TestAidLoad(void);
// Once the display is open: plays the script from the display's input pump.
void TestAidStart(void);
// Whether the script answers message boxes: its observer is then wanted on a desktop too.
bool TestAidAnswersBoxes(void);
// The message-box observer: the script's answer for the box, else headless its first
// button at once; on a desktop a box without an answer waits for the person.
void TestAidAnswerBox(HWND box, const wchar_t* caption, const wchar_t* text);
// At the end, before the display closes: the end frame.
void TestAidFinish(void);
// Writes 16-bit pixels (red 5, green 6, blue 5) as an 8-bit RGB PNG; false on failure.
bool TestAidWritePng(const char* path, const uint16_t* pixels, int32_t width, int32_t height);
