// Invariant checks of the VM core. On in test and sanitizer builds (MOVANE_VM_ASSERTS),
// compiled out of release builds; a failed check ends the run with a fatal error that
// names the condition and its place.
#pragma once

#include <stdint.h>

// Declared in every build: its definition is always compiled. Cold, and a check is
// expected to hold, so that the failure path stays out of line and a checked function
// is inlined as an unchecked one would be.
[[noreturn]] __attribute__((cold)) void vmAssertFailed(const char* condition, const char* file, int line);

#if defined(MOVANE_VM_ASSERTS) && MOVANE_VM_ASSERTS
#define VM_ASSERTS_ON 1
#define VM_ASSERT(condition) \
    (__builtin_expect(!!(condition), 1) ? (void)0 : vmAssertFailed(#condition, __FILE__, __LINE__))
#else
#define VM_ASSERTS_ON 0
#define VM_ASSERT(condition) ((void)sizeof(!(condition)))
#endif
