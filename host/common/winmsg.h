// The window messages between the two programs: their fixed numbers, and the names of
// these and of the standard messages for trace lines.
#pragma once

#include "platform/window.h"
#include "vm/services/glue/winmsg_ids.h"

// Result bits of VM_NOTIFY_STOP_MIDLET to the manager.
enum { STOP_RESULT_CLOSE = 0x01, STOP_RESULT_LIST = 0x04, STOP_RESULT_FAILED = 0x20 };

// WM_COPYDATA from the VM program to the manager, sent just before a VM_NOTIFY_STOP_MIDLET
// with STOP_RESULT_FAILED: why the run failed, UTF-16 without a NUL, at most
// STOP_REASON_BYTES bytes.
enum { COPY_STOP_REASON = 0x5352, STOP_REASON_BYTES = 1024 };

// The message's name; "0x%04X" of its low 16 bits for any other number (one buffer,
// valid until the next unknown number).
const wchar_t* GetWindowMessageName(UINT message);
