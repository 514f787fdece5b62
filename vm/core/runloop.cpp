// Around the dispatch loop: its entry under a catch frame, which hands a raised
// exception to its handler and runs on, and the wait for events and timers at the end of
// a time slice when no thread can run.
#include <setjmp.h>

#include "platform/atomicword.h"
#include "platform/events.h"
#include "vm/core/exceptions.h"
#include "vm/core/heap.h"
#include "vm/core/hooks.h"
#include "vm/core/interp.h"
#include "vm/core/native.h"
#include "vm/core/thread.h"

void interpretEntry() {
    for (;;) {
        CurrentNativeMethod = nullptr;
        CollectionSuppressed = 0;
        jmp_buf buffer;
        CatchFrame frame;
        pushCatchFrame(&frame, &buffer);
        if (setjmp(buffer) == 0) {
            ReceiverCell = nullptr;
            int32_t savedRoots = TemporaryRootsLength;
            makeTemporaryRoot(&ReceiverCell);
            Interpret();
            TemporaryRootsLength = savedRoots;
            popCatchFrame(&frame);
            return;
        }
        popCatchFrame(&frame);
        OBJECT exception = frame.throwable;
        int32_t savedRoots = TemporaryRootsLength;
        makeTemporaryRoot(&exception);
        CollectionSuppressed = 0;
        throwException(&exception);
        TemporaryRootsLength = savedRoots;
    }
}

VMBSS int32_t VmThreadIdle;

void vmWaitForEvents(uint64_t delay) {
    if (CoreHooks.isStopRequested()) CoreHooks.abortRun();
    bool forever = false;
    if (CurrentThread != nullptr || RunnableThreads != nullptr)
        delay = 0;
    else if (delay == 0)
        forever = true;
    if (CoreHooks.pendingEventTotal() < 1 && delay == 0 && !forever) return;
    uint32_t timeout = forever ? 0x7FFFFFFFu : (uint32_t)delay;
    MkLockEvents();
    bool sleep;
    if (CoreHooks.threadsWaitingForEvents() > 0) {
        sleep = CoreHooks.pendingEventTotal() < 1 || !CoreHooks.wakeEventThreads();
    } else {
        sleep = CoreHooks.pendingEventTotal() < 1;
    }
    bool pendingVmEvents = sleep && CoreHooks.hasPendingVmEvents();
    if (sleep && !pendingVmEvents) CoreHooks.clearWake();
    // decided under the lock: a post after this clears the mark
    if (sleep && !pendingVmEvents && timeout != 0) atomicStore(&VmThreadIdle, 1);
    MkUnlockEvents();
    if (!sleep) return;
    // process events kept back (the queue was full, or the VM was suspending) go out now
    // rather than keeping the wake-up event set for nothing
    if (pendingVmEvents && CoreHooks.resendPendingVmEvents()) return;
    // a stop given after the first check set the wake-up event that was just reset
    if (CoreHooks.isStopRequested()) {
        atomicStore(&VmThreadIdle, 0);
        CoreHooks.abortRun();
    }
    if (timeout == 0) return;
    int32_t woken = MkEventWait(timeout);
    atomicStore(&VmThreadIdle, 0);
    if (woken == 0) {
        MkLockEvents();
        CoreHooks.wakeEventThreads();
        MkUnlockEvents();
    }
}
