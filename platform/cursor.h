// The cursor: the arrow, or the wait cursor while the program is busy (starting the VM
// program, loading). The display shows the desktop's own wait cursor and draws a wait
// mark over the centre of the presented picture while it is set, as a device shows its
// busy mark; the screen image itself is not touched.
#pragma once

#include <stdint.h>

#include "platform/window.h"

struct CursorRecord;
typedef const CursorRecord* HCURSOR;

enum : uintptr_t { IDC_ARROW = 32512, IDC_WAIT = 32514 };

// The cursor of that id (null for another id); instance is not used.
HCURSOR LoadCursorW(void* instance, uintptr_t id);
// Makes cursor the current one (null: none, shown as the arrow); the previous one.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor(void);

// For the display: 1 while the wait cursor is the current one, and whether that
// changed since the last call.
int CursorIsWait(void);
int CursorTakeChanged(void);
