// Operand-stack access for natives: arguments are popped from the top down (a receiver
// deepest), a long or double is two words with the low word lower, and the result is
// pushed after the arguments are gone.
#pragma once

#include <stdint.h>
#include <string.h>

#include "vm/core/interp.h"
#include "vm/core/records.h"

inline int32_t popInt() { return *Regs.sp--; }
inline OBJECT popObject() { return p32Ptr<Instance>(*Regs.sp--); }
// A long moves as one 8-byte access (low word lower, as on the operand stack): the
// caller's next instruction reads it whole, and a whole read of two 4-byte writes
// stalls until both have reached the cache.
inline int64_t popLong() {
    int64_t value;
    Regs.sp -= 2;
    memcpy(&value, Regs.sp + 1, 8);
    return value;
}
inline void pushInt(int32_t value) { *++Regs.sp = value; }
inline void pushObject(const void* object) { *++Regs.sp = p32Cell(object); }
inline void pushLong(int64_t value) {
    memcpy(Regs.sp + 1, &value, 8);
    Regs.sp += 2;
}
