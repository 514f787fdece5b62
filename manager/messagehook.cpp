/*
 * Holds one process-wide hook procedure and its context word behind a mutex; setting replaces both
 * at once, and calling copies them under the lock and answers 0 while no procedure is set.
 */
#include "manager/messagehook.h"

#include <mutex>

namespace {

struct Slot {
    std::mutex lock;
    AmsMessageHookProc proc = nullptr;
    uintptr_t context = 0;
};
// Allocated once and never destroyed, so the slot outlives the end of static destruction.
Slot& slot = *new Slot;

}  // namespace

void AmsSetMessageHook(AmsMessageHookProc proc, uintptr_t context) {
    std::lock_guard<std::mutex> g(slot.lock);
    slot.proc = proc;
    slot.context = proc != nullptr ? context : 0;
}

long AmsCallMessageHook(int code, unsigned int wParam, long lParam) {
    AmsMessageHookProc proc;
    uintptr_t context;
    {
        std::lock_guard<std::mutex> g(slot.lock);
        proc = slot.proc;
        context = slot.context;
    }
    // called outside the lock: the procedure may set the slot anew
    return proc != nullptr ? proc(context, code, wParam, lParam) : 0;
}
