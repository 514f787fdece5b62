// The slot behind the manager's exported MessageProc: a procedure of whoever embeds or
// extends the manager, and the word handed to it with each call. Nothing in the system
// fills it; while it is empty MessageProc answers 0.
#pragma once

#include <stdint.h>

typedef long (*AmsMessageHookProc)(uintptr_t context, int code, unsigned int wParam, long lParam);

// A null procedure empties the slot.
void AmsSetMessageHook(AmsMessageHookProc proc, uintptr_t context);
// The procedure's answer for the arguments, 0 while the slot is empty.
long AmsCallMessageHook(int code, unsigned int wParam, long lParam);
