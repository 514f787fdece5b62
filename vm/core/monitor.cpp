// Object locks, waits and notifies. An object's lock stays in its lock word while one
// thread holds it: a simple lock for a single entry, an extended lock (depth and hash
// code in the owner's thread record, one per thread) for nesting or an object with a
// hash code. Contention, waits and a second extended lock inflate the word into a
// MonitorRecord with an entry queue and a condition queue; a record whose object is
// fully released with nobody queued goes back to the free list.
//
// Objects of the read-only class image (shared literal strings and their char array)
// are never written: while one is locked its lock word lives in a table of its own.
#include "vm/core/monitor.h"

#include "vm/core/exceptions.h"
#include "vm/core/heap.h"
#include "vm/core/romimage.h"
#include "vm/core/thread.h"

// Each slot pairs an image object with the lock word it would otherwise carry. A slot whose word
// is 0 can be claimed by another object, so at most ROM_LOCK_WORDS image objects can have a
// nonzero lock word at the same time.
VMBSS RomLockWord RomLockWords[ROM_LOCK_WORDS];

// Looks first for the object's own slot and notes the first zero-word slot on the way. Only when
// the object has no slot is that free slot claimed and its object field overwritten. A newly
// claimed slot returns a word of 0, which callers read as unlocked with no hash code.
uint32_t* romLockWordOf(OBJECT object) {
    RomLockWord* free = nullptr;
    for (int i = 0; i < ROM_LOCK_WORDS; i++) {
        RomLockWord* w = &RomLockWords[i];
        if (w->object == object) return &w->word;
        if (free == nullptr && w->word == 0) free = w;
    }
    // a slot whose object holds no lock serves another; nothing is locked by then
    if (free == nullptr) fatalError("ROMized String Object. Unable to excecute monitorEnter.");
    free->object = object;
    return &free->word;
}

// Puts the object in the extended state using the thread's single depth and hash pair. It returns
// 0 and changes nothing when that pair already serves an object (nonzero depth), so the caller
// must inflate instead. Example: a thread holding a simple lock enters again, setExtendedLock(t,
// o, 2, 0) stores depth 2, and the word becomes t + 2.
int setExtendedLock(ThreadRecord* thread, OBJECT object, int depth, uint32_t hash) {
    if (thread->extendedLockDepth != 0) return 0;
    thread->extendedLockDepth = depth;
    thread->extendedLockHash = hash;
    *lockWordOf(object) = p32Word(thread) + LOCK_EXTENDED;
    return 1;
}

// An already inflated word gives its record directly. Otherwise a record comes from the free list
// (linked through owner) or a fresh allocation. It takes over the owner, depth and hash code the
// word describes, and the word is rewritten as record + 3 only once the record is complete. From
// then on the lock stays inflated until monitorExit or clearObjectLock writes a hash code back.
MonitorRecord* getObjectMonitor(OBJECT object) {
    uint32_t word = *lockWordOf(object);
    if ((word & LOCK_STATE_MASK) == LOCK_INFLATED) return lockMonitor(word);
    MonitorRecord* monitor = FreeMonitorList;
    if (monitor != nullptr) {
        FreeMonitorList = (MonitorRecord*)monitor->owner;
        monitor->owner = nullptr;
        monitor->hashCode = 0;
        monitor->depth = 0;
    } else {
        // The allocation may collect and move the object. Rooting it keeps object current, and the
        // lock word is then read again at its new place.
        int32_t savedRoots = TemporaryRootsLength;
        makeTemporaryRoot(&object);
        monitor = (MonitorRecord*)callocObject(MONITOR_RECORD_WORDS, GCT_MONITOR);
        TemporaryRootsLength = savedRoots;
        word = *lockWordOf(object);
    }
    // This only means something in the simple and extended states; in the unlocked state the word
    // is a hash code.
    ThreadRecord* owner = lockOwner(word);
    switch (word & LOCK_STATE_MASK) {
        case LOCK_UNLOCKED:
            // Unlocked means no owner and depth 0, and the whole word, whose low bits are 0, is
            // the hash code. The next thread to enter therefore finds the record free and takes
            // it.
            monitor->hashCode = word;
            break;
        case LOCK_SIMPLE:
            monitor->owner = owner;
            monitor->depth = 1;
            break;
        case LOCK_EXTENDED:
            monitor->owner = owner;
            // Example: depth 3 and hash h in the owner's pair become record depth 3 and hash h.
            // The pair then drops to 0, which frees it for another object.
            monitor->depth = owner->extendedLockDepth;
            monitor->hashCode = owner->extendedLockHash;
            owner->extendedLockDepth = 0;
            owner->extendedLockHash = 0;
            break;
    }
    *lockWordOf(object) = p32Word(monitor) + LOCK_INFLATED;
    return monitor;
}

// Returns MONITOR_OWNED when the current thread holds the lock on return, or MONITOR_WAITING after
// queuing and suspending it. The fast paths only rewrite the lock word; every other case inflates
// and carries on with the record below.
int monitorEnter(OBJECT object) {
    ThreadRecord* t = CurrentThread;
    uint32_t* lock = lockWordOf(object);
    uint32_t word = *lock;
    MonitorRecord* monitor;
    switch (word & LOCK_STATE_MASK) {
        case LOCK_UNLOCKED:
            // A zero word has no hash code to keep, so the owner alone fits in the word as thread
            // + 1.
            if (word == 0) {
                *lock = p32Word(t) + LOCK_SIMPLE;
                return MONITOR_OWNED;
            }
            // A hash code must outlive the lock, so it moves into the thread's pair with depth 1.
            // If that pair is busy, the object inflates with no owner and the record is taken
            // below.
            if (setExtendedLock(t, object, 1, word)) return MONITOR_OWNED;
            monitor = getObjectMonitor(object);
            break;
        case LOCK_SIMPLE:
            // Re-entry turns a simple lock into an extended one of depth 2; contention, or a busy
            // pair, inflates instead. Example: with a busy pair the record gets owner t and depth
            // 1, which is raised to 2 below.
            if (lockOwner(word) == t && setExtendedLock(t, object, 2, 0)) return MONITOR_OWNED;
            monitor = getObjectMonitor(object);
            break;
        case LOCK_EXTENDED:
            if (lockOwner(word) == t) {
                t->extendedLockDepth++;
                return MONITOR_OWNED;
            }
            monitor = getObjectMonitor(object);
            break;
        default:
            monitor = lockMonitor(word);
            break;
    }
    t = CurrentThread;  // inflation may have collected and moved the thread record
    // There is no owner for a record made from an unlocked word, or for one released while nobody
    // was queued.
    if (monitor->owner == nullptr) {
        monitor->owner = t;
        monitor->depth = 1;
        return MONITOR_OWNED;
    }
    if (monitor->owner == t) {
        monitor->depth++;
        return MONITOR_OWNED;
    }
    // releaseMonitor gives a thread taken off the entry queue its saved monitorDepth, so a new
    // entrant holds depth 1 once the lock reaches it.
    t->monitorDepth = 1;
    addMonitorWait(monitor, t);
    suspendThread();
    return MONITOR_WAITING;
}

// Returns MONITOR_RELEASED once the thread no longer holds the lock, and MONITOR_STILL_HELD (0,
// the same as MONITOR_OWNED) while nesting remains. It returns MONITOR_NOT_OWNER and sets
// *exceptionName when the current thread is not the owner, including when the object is unlocked.
int monitorExit(OBJECT object, const char** exceptionName) {
    ThreadRecord* t = CurrentThread;
    uint32_t* lock = lockWordOf(object);
    uint32_t word = *lock;
    uint32_t state = word & LOCK_STATE_MASK;
    // A simple lock is only ever taken from a zero word, so writing 0 restores the word exactly.
    if (state == LOCK_SIMPLE && lockOwner(word) == t) {
        *lock = 0;
        return MONITOR_RELEASED;
    }
    if (state == LOCK_EXTENDED && lockOwner(word) == t) {
        // At depth 0 the word gets back the hash kept in the pair, or 0 if there is none.
        int depth = --t->extendedLockDepth;
        if (depth == 0) {
            *lock = t->extendedLockHash;
            return MONITOR_RELEASED;
        }
        // With no hash to keep, depth 1 fits a simple lock, which frees the pair for another
        // object. Example: depth 2 with hash 0 becomes a simple lock after one exit and a zero
        // word after the next. With a hash code, the extended state lasts until depth 0.
        if (depth == 1 && t->extendedLockHash == 0) {
            t->extendedLockDepth = 0;
            *lock = p32Word(t) + LOCK_SIMPLE;
        }
        return MONITOR_STILL_HELD;
    }
    if (state == LOCK_INFLATED) {
        MonitorRecord* monitor = lockMonitor(word);
        if (monitor->owner == t) {
            if (--monitor->depth > 0) return MONITOR_STILL_HELD;
            // Hands the lock to the head of the entry queue, if there is one.
            releaseMonitor(monitor);
            // A record with no owner and both queues empty is retired. The word gets its hash code
            // back, and the record goes onto the free list through its owner field. For an image
            // object, a resulting word of 0 also frees its table slot.
            if (monitor->owner == nullptr && monitor->monitorWaitQ == nullptr && monitor->condvarWaitQ == nullptr) {
                *lockWordOf(object) = monitor->hashCode;
                monitor->owner = (ThreadRecord*)FreeMonitorList;
                FreeMonitorList = monitor;
            }
            return MONITOR_RELEASED;
        }
    }
    *exceptionName = IllegalMonitorStateException;
    return MONITOR_NOT_OWNER;
}

// Appends the thread to the entry queue and marks it as waiting there. When the record has no
// owner, as can happen when a timed wait's alarm fires, the lock is handed to the queue head at
// once.
void addMonitorWait(MonitorRecord* monitor, ThreadRecord* thread) {
    addToThreadQueue(&monitor->monitorWaitQ, thread, 1);
    thread->monitor = monitor;
    thread->state |= THREAD_MONITOR_WAIT;
    if (monitor->owner == nullptr) releaseMonitor(monitor);
}

// Ownership passes to the entry queue's head with the depth it saved in monitorDepth. That depth
// is 1 from monitorEnter, or the former nesting from addCondvarWait, so a thread returning from a
// wait holds the lock as deeply as before. With nobody queued, the record is left ownerless at
// depth 0.
void releaseMonitor(MonitorRecord* monitor) {
    ThreadRecord* next = removeQueueHead(&monitor->monitorWaitQ);
    if (next == nullptr) {
        monitor->owner = nullptr;
        monitor->depth = 0;
        return;
    }
    monitor->owner = next;
    monitor->depth = next->monitorDepth;
    next->monitor = nullptr;
    next->monitorDepth = 0;
    next->state &= ~THREAD_MONITOR_WAIT;
    resumeThread(next);
}

// Saves the owner's depth before giving the lock away, so that releaseMonitor can restore it when
// the thread leaves the entry queue. Calling this from any thread other than the owner is fatal.
void addCondvarWait(MonitorRecord* monitor, ThreadRecord* thread) {
    if (monitor->owner != thread) fatalError("Bad call to addCondvarWait()");
    addToThreadQueue(&monitor->condvarWaitQ, thread, 1);
    thread->monitor = monitor;
    thread->state |= THREAD_CONVAR_WAIT;
    thread->monitorDepth = monitor->depth;
    releaseMonitor(monitor);
}

// Waiting needs a record's condition queue, so the object inflates. An unlocked word, or an owner
// other than the current thread, raises IllegalMonitorStateException. A pending interrupt on an
// interruptible wait is handled at once, and the lock is kept.
static int waitOnMonitor(OBJECT object, int64_t timeout, bool interruptible) {
    if ((*lockWordOf(object) & LOCK_STATE_MASK) == LOCK_UNLOCKED) raiseException(IllegalMonitorStateException);
    MonitorRecord* monitor = getObjectMonitor(object);
    ThreadRecord* t = CurrentThread;
    if (monitor->owner != t) raiseException(IllegalMonitorStateException);
    if (interruptible && t->isPendingInterrupt) {
        handlePendingInterrupt();
        return MONITOR_INTERRUPTED;
    }
    // A timeout above zero arms monitorWaitAlarm with the timeout's low and high halves. Zero or
    // less arms nothing, so the wait has no limit.
    if (timeout > 0) registerAlarm(t, (uint32_t)timeout, (int32_t)(timeout >> 32), monitorWaitAlarm);
    addCondvarWait(monitor, t);
    suspendThread();
    return MONITOR_WAITING;
}

int monitorWait(OBJECT object, uint32_t timeoutLow, int32_t timeoutHigh) {
    // The high half goes through uint32_t so that its sign bit cannot spread into the low word;
    // high 1 with low 5 gives 4294967301. A negative high half gives a negative timeout, which
    // arms no alarm.
    return waitOnMonitor(object, (int64_t)(((uint64_t)(uint32_t)timeoutHigh << 32) | timeoutLow), true);
}

int monitorWaitUninterruptibly(OBJECT object) { return waitOnMonitor(object, 0, false); }

// A thread no longer linked to a record has already left the wait. Otherwise it moves from the
// condition queue to the entry queue and gets the lock when the owner releases it, or at once if
// the record has no owner.
void monitorWaitAlarm(ThreadRecord* thread) {
    MonitorRecord* monitor = thread->monitor;
    if (monitor == nullptr) return;
    if (!removeFromThreadQueue(&monitor->condvarWaitQ, thread)) fatalError("Thread not on condvar queue");
    thread->state &= ~THREAD_CONVAR_WAIT;
    addMonitorWait(monitor, thread);
}

// Moves waiters in queue order from the condition queue to the entry queue, cancelling their
// alarms so that monitorWaitAlarm cannot move them a second time. The notifier owns the record, so
// they only get the lock after it exits. With all set to 0, at most one waiter moves.
void notifyWaiters(MonitorRecord* monitor, int all) {
    ThreadRecord* waiter;
    while ((waiter = removeQueueHead(&monitor->condvarWaitQ)) != nullptr) {
        removePendingAlarm(waiter);
        waiter->state &= ~THREAD_CONVAR_WAIT;
        addMonitorWait(monitor, waiter);
        if (!all) break;
    }
}

// Returns 0 when the current thread owns the lock. An unlocked object, or one owned by another
// thread, raises IllegalMonitorStateException.
int monitorNotify(OBJECT object, int all) {
    ThreadRecord* t = CurrentThread;
    uint32_t word = *lockWordOf(object);
    switch (word & LOCK_STATE_MASK) {
        case LOCK_SIMPLE:
        case LOCK_EXTENDED:
            // Nobody can wait on a lock that never inflated.
            if (lockOwner(word) == t) return 0;
            break;
        case LOCK_INFLATED:
            if (lockMonitor(word)->owner == t) {
                notifyWaiters(lockMonitor(word), all);
                return 0;
            }
            break;
    }
    raiseException(IllegalMonitorStateException);
}

uint32_t* hashCodeSlot(OBJECT object) {
    uint32_t word = *lockWordOf(object);
    switch (word & LOCK_STATE_MASK) {
        case LOCK_UNLOCKED:
            return nullptr;
        case LOCK_SIMPLE: {
            ThreadRecord* owner = lockOwner(word);
            // The owner here need not be the current thread. A simple lock has no room for a hash
            // code, so it becomes extended at depth 1 in the owner's pair, or inflates when that
            // pair is busy.
            if (setExtendedLock(owner, object, 1, 0)) return &owner->extendedLockHash;
            return &getObjectMonitor(object)->hashCode;
        }
        case LOCK_EXTENDED:
            return &lockOwner(word)->extendedLockHash;
        default:
            return &lockMonitor(word)->hashCode;
    }
}

// Drops the lock whatever its depth, leaving only the hash code in the word. An extended owner's
// depth is zeroed so that its pair is free again, and an unlocked word is left as it is.
void clearObjectLock(OBJECT object) {
    uint32_t word = *lockWordOf(object);
    switch (word & LOCK_STATE_MASK) {
        case LOCK_SIMPLE:
            *lockWordOf(object) = 0;
            break;
        case LOCK_EXTENDED:
            *lockWordOf(object) = lockOwner(word)->extendedLockHash;
            lockOwner(word)->extendedLockDepth = 0;
            break;
        case LOCK_INFLATED:
            *lockWordOf(object) = lockMonitor(word)->hashCode;
            break;
    }
}
