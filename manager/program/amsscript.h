// The scripted user of a headless Movane_AMS (tests and the demo run).
//
//   MOVANE_AMS_SCRIPT=<file>  one step a line, run in order; '#' starts a comment. A step
//                             that waits gives up after its limit: the program then
//                             ends with status 3, naming the line.
//     wait list|midlets|running|vm|novm|notices|asking|queued|cancel|password|dialog|menu|
//          handover|nodialog
//                             until the suite list (or the MIDlet list) shows with no dialog
//                             over it, a MIDlet runs (the manager
//                             hidden), a VM window is known or none is, no deletion notice
//                             is under way, the install screen asks a new question and waits
//                             for its answer, an install input waits in the queue, the
//                             install screen offers only Cancel (a check or download), a new
//                             name and password dialog is open, one of the list's dialogs
//                             is open with the focus in it, a drop-down menu has the keys,
//                             another instance's command line was handled, no dialog is
//                             over the list
//     wait box|nobox          until a box not waited for before has shown, the last box
//                             shown is gone
//     key <SDL key name>      a press and a release (Return, Down, F1...)
//     type <text>             the text typed (no blanks)
//     answer yes|no           the answer of the next box (else its first button)
//     frame <name>            writes the presented frame as <name>.png
//     print rows|menu|state|shown|install|progress|clock|password|messageproc   the rows of the list shown,
//                             the menu's commands with 1 (enabled) or 0 (greyed), the state
//                             word, whether the desktop window is shown (1) or hidden (0),
//                             the install screen's "ask <soft keys> <text>", the progress
//                             positions it showed, the steady clock in ms, the name and
//                             password dialog's "password <prompt>", or the answer of the
//                             exported MessageProc found by name ("messageproc <answer>" or
//                             "messageproc missing"), to standard output
//     pause <ms>              lets the time pass (a demo's play)
//     exit                    the Exit command of the list
//   MOVANE_AMS_FRAMES=<dir>   where the frames go
//   MOVANE_AMS_WAIT_MS=<ms>   another limit of a wait than 60 seconds
#pragma once

#include <stdint.h>

#include "platform/window.h"

bool AmsScriptLoad(void);
void AmsScriptStart(void);
// 0, or 3 when a step waited in vain.
int32_t AmsScriptFinish(void);
void AmsScriptAnswerBox(HWND box, const wchar_t* caption, const wchar_t* text);
// The same for the manager's own full-screen box (its left soft key, or Back).
void AmsScriptAnswerMsgBox(HWND box, const wchar_t* caption, const wchar_t* text);
