// The phone-book picker of a phone-number text box: a list view over the main window's
// client area that shows the phone-book entries (number, name), lets the user choose one
// with the keys, the soft keys or a double tap, and posts the result to the text box's
// control as WM_PHONEBOOK_END. It runs on the window thread; at most one is open.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "platform/window.h"

struct PhoneBookEntry {
    std::wstring name;
    std::wstring number;
};

// The entries the picker shows, in list order. Empty at start: a build with a contacts
// store fills it before the picker opens (the tests fill and clear it too). Written and
// read on the window thread only.
std::vector<PhoneBookEntry>& PhoneBookEntries(void);

// wParam of WM_PHONEBOOK_END: a number was chosen (PhoneBookChosenNumber), or cancelled.
// lParam is the owner control, or 0 when the picker lost the focus.
enum : WPARAM { PHONEBOOK_RESULT_CHOSEN = 1, PHONEBOOK_RESULT_CANCELLED = 2 };
// The picker's soft-key command values.
enum { PHONEBOOK_COMMAND_CHOOSE = 1, PHONEBOOK_COMMAND_CANCEL = 2 };

// Opens the picker for the owner control: 1, or 0 when one is already open (nothing
// changes then) or its window cannot be made.
int32_t PhoneBookOpen(HWND owner);
// Destroys the open picker's window and forgets it; nothing when none is open.
void PhoneBookClose(void);
// The number of the last result; empty after a cancel or a choice of no number.
std::wstring PhoneBookChosenNumber(void);
// The open picker's list window, 0 when none is open.
HWND PhoneBookWindow(void);
// The control that opened the open picker, 0 when none is open.
HWND PhoneBookOwner(void);
LRESULT PhoneBookWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Test seam: closes an open picker, empties the entries and the chosen number and
// forgets the keys held down.
void PhoneBookReset(void);
