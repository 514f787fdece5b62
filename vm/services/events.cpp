// The event system. Host threads post under the event lock and wake the VM thread;
// takes, waits and wakes happen on the VM thread only. Tables grow by one entry at a
// time and nothing is unregistered within a run. Memory comes from the memory interface
// and is taken before the lock, so that no fatal error leaves with the lock held.
#include "vm/services/events.h"

#include <string.h>

#include "platform/atomicword.h"
#include "platform/events.h"
#include "platform/vmsections.h"
#include "vm/core/exceptions.h"
#include "vm/core/heap.h"
#include "vm/core/interp.h"
#include "vm/core/thread.h"
#include "vm/core/vmassert.h"
#include "vm/services/memory.h"
#include "vm/services/vmstate.h"
#include "vm/trace/tracelog.h"

// Keeps events as word sequences in per-queue rings, each reached by a queue id from the queue
// table, and hands them to single or group event threads whose ids pack a kind, a single-or-group
// flag and a table slot. Posting goes through dispatch, which validates the id and writes into the
// ring; getNextEvent chooses the ready queue for a thread id, and waitNextEvent suspends the
// calling VM thread until a wakeKind call finds its queues non-empty. Variable-length queues put a
// header word before each event: the low byte is the length and the upper 16 bits a group sequence
// number, so a group thread takes the oldest event across its queues. mvK6Event_initialize must
// run before any registration, and process events refused before the process queue exists wait in
// a pending list and are resent by initProcessQueue.
enum {
    QUEUE_TABLE_START = 30,
    THREAD_TABLE_START = 20,
    GROUP_THREAD_TABLE_START = 10,
    SEQUENCE_LIMIT = 65535,
};

// The tables are pointer blocks of words, one record address each.
struct EventTables {
    // Indexed by queue id; entry 0 is never filled, because queueCount starts at 1 and every
    // lookup refuses id 0.
    P32<mvK6EventQueue>* queues;
    int32_t queueCapacity, queueCount;
    P32<mvK6EventThread>* threads;
    int32_t threadCapacity, threadCount;
    P32<mvK6EventGroupThread>* groupThreads;
    int32_t groupThreadCapacity, groupThreadCount;
    // The number of events held in all rings together; hasEvent(0) and mvK6Event_pendingTotal read
    // it.
    int32_t eventTotal;
    // VM threads suspended in waitNextEvent and not yet woken.
    int32_t waitingThreads;
    // (type, parameter) pairs of process events that could not be posted, kept for
    // resendPendingEvent.
    int32_t pending[EVENT_PENDING_SLOTS][2];
    int32_t pendingCount;
    // Indexed command * 2 + kind, for commands 0..4 and kinds 0 and 1.
    EventCommandCallback commands[EVENT_COMMAND_SLOTS];
    int32_t processQueueId;
    int32_t keyQueueId;
    int32_t uiQueueIds[EVENT_UI_QUEUES];
    int32_t connectionQueueId;
    int32_t mediaQueueId;
    // The last status and count reported by AmNotifyHttpEvent with handle 0.
    int32_t httpStatus, httpCount;
    int32_t dialogQueueIds[DIALOG_QUEUE_COUNT];
    int32_t dialogThreadId;
    int32_t dialogReading;  // a dialog holds the events: its reader counts as one
    int32_t dialogQueuesMade;
    int32_t uiQueuesMade;
};
static VMBSS EventTables Events;

// Changed under the event lock; the VM's wait for events reads it before taking the lock.
static void countEvents(int32_t delta) { atomicStore(&Events.eventTotal, Events.eventTotal + delta); }

// Calls fatalError with the message when no memory is left, so the caller never sees null.
static void* allocOrDie(int32_t bytes, const char* message) {
    void* block = mvMemory_allocPointer(bytes);
    if (block == nullptr) fatalError(message);
    return block;
}

// Unlike allocOrDie this returns null on failure; entries counts words, one per record address.
template <typename T>
static P32<T>* allocTable(int32_t entries) {
    return (P32<T>*)mvMemory_allocPointer(entries * (int32_t)sizeof(P32<T>));
}

// Must run once before any queue or thread is registered; only the tables are allocated, and
// nothing here takes the lock.
void mvK6Event_initialize(void) {
    Events.queues = allocTable<mvK6EventQueue>(QUEUE_TABLE_START);
    if (Events.queues == nullptr) fatalError("Could not initialize event system #1.");
    Events.threads = allocTable<mvK6EventThread>(THREAD_TABLE_START);
    if (Events.threads == nullptr) fatalError("Could not initialize event system #2.");
    Events.groupThreads = allocTable<mvK6EventGroupThread>(GROUP_THREAD_TABLE_START);
    if (Events.groupThreads == nullptr) fatalError("Could not initialize event system #3.");
    Events.queueCapacity = QUEUE_TABLE_START;
    Events.queueCount = 1;
    Events.threadCapacity = THREAD_TABLE_START;
    Events.threadCount = 0;
    Events.groupThreadCapacity = GROUP_THREAD_TABLE_START;
    Events.groupThreadCount = 0;
    Events.eventTotal = 0;
    Events.waitingThreads = 0;
}

// Forgets the per-run queue ids and command callbacks; registered queues and threads stay in the
// tables. Clearing the made flags lets initUiQueues and initDialogQueues be called again, and
// until then the id getters answer -1.
void mvK6Event_resetForRun(void) {
    MkLockEvents();
    Events.pendingCount = 0;
    Events.keyQueueId = -1;
    Events.processQueueId = -1;
    Events.connectionQueueId = -1;
    Events.mediaQueueId = -1;
    atomicStore(&Events.dialogQueuesMade, 0);
    atomicStore(&Events.uiQueuesMade, 0);
    memset(Events.commands, 0, sizeof Events.commands);
    MkUnlockEvents();
}

// ---------------------------------------------------------------------------------
// Creating and registering

mvK6EventQueue* mvK6Event_createQueue(int32_t ringWords, int32_t maxWords, int32_t fixed) {
    // The ring, the read buffer and the record come from three separate blocks; id and owner stay
    // -1 until registration.
    mvK6EventQueue* q = (mvK6EventQueue*)allocOrDie(sizeof(mvK6EventQueue), "Could not create event queue #1.");
    q->ring = (int32_t*)allocOrDie(ringWords * (int32_t)sizeof(int32_t), "Could not create event queue #2.");
    q->readBuffer = (int32_t*)allocOrDie(maxWords * (int32_t)sizeof(int32_t), "Could not create event queue #3.");
    q->id = -1;
    q->owner = -1;
    // Capacity is in words, not events; the indices wrap modulo it.
    q->capacity = ringWords;
    q->maxLength = maxWords;
    // A fixed queue stores every event as exactly maxWords words with no header.
    q->fixedLength = fixed;
    return q;
}

// A table one entry larger when the next registration needs it (taken before the lock);
// null when the table has room.
template <typename T>
static P32<T>* grownTable(const P32<T>* table, int32_t count, int32_t capacity, const char* message) {
    // Example: count 30 and capacity 30 give a 31-entry block holding the 30 old addresses;
    // installTable then raises the capacity to 31.
    if (count < capacity) return nullptr;
    P32<T>* grown = (P32<T>*)allocOrDie((capacity + 1) * (int32_t)sizeof(P32<T>), message);
    memcpy(grown, table, (size_t)capacity * sizeof(P32<T>));
    return grown;
}

// Installs a grown table (under the lock) and frees the old one.
template <typename T>
static void installTable(P32<T>** table, int32_t* capacity, P32<T>* grown) {
    // Nothing was grown: the old table stays in use.
    if (grown == nullptr) return;
    P32<T>* old = *table;
    *table = grown;
    (*capacity)++;
    mvMemory_freePointer(old);
}

// The id is the first empty slot from 1, otherwise queueCount; right after initialize the first
// queue gets id 1.
int32_t mvK6Event_registerQueue(mvK6EventQueue* queue) {
    P32<mvK6EventQueue>* grown =
        grownTable(Events.queues, Events.queueCount, Events.queueCapacity, "Could not register event queue #1.");
    MkLockEvents();
    installTable(&Events.queues, &Events.queueCapacity, grown);
    int32_t id = Events.queueCount;
    for (int32_t i = 1; i < Events.queueCount; i++) {
        if (Events.queues[i] == nullptr) {
            id = i;
            break;
        }
    }
    queue->id = id;
    Events.queues[id] = queue;
    Events.queueCount++;
    MkUnlockEvents();
    return id;
}

// The group keeps the caller's queues array; setting each queue's group makes putEvent stamp its
// events with the group's sequence. The owner is set when a group thread registers it.
mvK6EventGroup* mvK6Event_createGroup(P32<mvK6EventQueue>* queues, int32_t count, int32_t priority) {
    mvK6EventGroup* g = (mvK6EventGroup*)allocOrDie(sizeof(mvK6EventGroup), "Could not create event group #1.");
    g->priority = priority;
    g->queues = queues;
    g->count = count;
    g->owner = -1;
    for (int32_t i = 0; i < count; i++) queues[i]->group = g;
    return g;
}

// Only the three known kinds enter a thread id; any other kind adds no bits.
static int32_t kindBits(int32_t kind) {
    return kind == EVENT_KIND_1 || kind == EVENT_KIND_2 || kind == EVENT_KIND_3 ? kind : 0;
}

// Returns count when every slot is in use, and the caller then extends the count by one.
template <typename T>
static int32_t firstFreeSlot(const P32<T>* table, int32_t count) {
    for (int32_t i = 0; i < count; i++) {
        if (table[i] == nullptr) return i;
    }
    return count;
}

// The slot sits in the low byte and the single flag in the next, which is how singleThread decodes
// the id, so slots stay usable only below 256. The queue's owner becomes this id.
int32_t mvK6Event_registerThread(mvK6EventQueue* queue, int32_t kind) {
    P32<mvK6EventThread>* grown =
        grownTable(Events.threads, Events.threadCount, Events.threadCapacity, "Could not register event thread #2.");
    mvK6EventThread* t = (mvK6EventThread*)allocOrDie(sizeof(mvK6EventThread), "Could not register event thread #3.");
    MkLockEvents();
    installTable(&Events.threads, &Events.threadCapacity, grown);
    int32_t slot = firstFreeSlot(Events.threads, Events.threadCount);
    if (slot == Events.threadCount) Events.threadCount++;
    t->id = kindBits(kind) | EVENT_THREAD_SINGLE | slot;
    t->queue = queue;
    queue->owner = t->id;
    Events.threads[slot] = t;
    MkUnlockEvents();
    return t->id;
}

// Sorts the caller's groups array in place by ascending priority, so chooseQueue tries the lowest
// priority number first; count passes of adjacent swaps suffice to sort it.
int32_t mvK6Event_registerGroupThread(P32<mvK6EventGroup>* groups, int32_t count, int32_t kind) {
    // bubble sort by priority: equal priorities keep their order
    for (int32_t pass = 0; pass < count; pass++) {
        for (int32_t i = 0; i + 1 < count; i++) {
            if (groups[i]->priority > groups[i + 1]->priority) {
                mvK6EventGroup* g = groups[i];
                groups[i] = groups[i + 1];
                groups[i + 1] = g;
            }
        }
    }
    P32<mvK6EventGroupThread>* grown = grownTable(Events.groupThreads, Events.groupThreadCount,
                                                  Events.groupThreadCapacity, "Could not register cevent thread #2.");
    mvK6EventGroupThread* t =
        (mvK6EventGroupThread*)allocOrDie(sizeof(mvK6EventGroupThread), "Could not register cevent thread #3.");
    MkLockEvents();
    installTable(&Events.groupThreads, &Events.groupThreadCapacity, grown);
    int32_t slot = firstFreeSlot(Events.groupThreads, Events.groupThreadCount);
    if (slot == Events.groupThreadCount) Events.groupThreadCount++;
    t->id = kindBits(kind) | EVENT_THREAD_GROUP | slot;
    t->groups = groups;
    t->count = count;
    // Each group and each of its queues records this thread as owner.
    for (int32_t g = 0; g < count; g++) {
        groups[g]->owner = t->id;
        for (int32_t q = 0; q < groups[g]->count; q++) groups[g]->queues[q]->owner = t->id;
    }
    Events.groupThreads[slot] = t;
    MkUnlockEvents();
    return t->id;
}

// ---------------------------------------------------------------------------------
// Rings

static inline int32_t ringWord(const mvK6EventQueue* q, int32_t index) { return q->ring[index % q->capacity]; }

// What every post and take leaves (under the lock): the words in use lie between the
// read and the write index, events need words, and the total counts every event.
static void assertRing(const mvK6EventQueue* q) {
#if VM_ASSERTS_ON
    VM_ASSERT(q->used >= 0 && q->used <= q->capacity);
    VM_ASSERT(q->readIndex >= 0 && q->readIndex < q->capacity && q->writeIndex >= 0 && q->writeIndex < q->capacity);
    VM_ASSERT((q->readIndex + q->used) % q->capacity == q->writeIndex);
    VM_ASSERT(q->eventCount >= 0 && (q->eventCount == 0) == (q->used == 0));
    // Fixed events take maxLength words; variable ones take at least two, the header and one word,
    // since putEvent refuses n below 1.
    VM_ASSERT(q->eventCount * (q->fixedLength ? q->maxLength : 2) <= q->used);
    VM_ASSERT(Events.eventTotal >= q->eventCount);
#endif
}

// Header of the next event of a variable-length queue (the queue holds events).
static inline int32_t nextHeader(const mvK6EventQueue* q) { return q->ring[q->readIndex]; }
// An unsigned shift, so a sequence with the top bit set does not spread sign bits.
static inline uint32_t sequenceOf(int32_t header) { return (uint32_t)header >> 16; }

// Subtracts the oldest pending sequence number of the group from every header.
static void renumberGroup(mvK6EventGroup* g) {
    // Within each queue events keep their posting order, so the smallest front sequence is the
    // group's oldest. Example: fronts at 65530 and 65533 with the group at 65535 become 0 and 3,
    // and the group sequence becomes 5.
    uint32_t lowest = 0;
    bool found = false;
    for (int32_t i = 0; i < g->count; i++) {
        mvK6EventQueue* q = g->queues[i];
        if (q->eventCount == 0 || q->fixedLength) continue;
        uint32_t s = sequenceOf(nextHeader(q));
        if (!found || s < lowest) lowest = s;
        found = true;
    }
    // No variable event is waiting, so numbering simply restarts at 0.
    if (!found) {
        g->sequence = 0;
        return;
    }
    for (int32_t i = 0; i < g->count; i++) {
        mvK6EventQueue* q = g->queues[i];
        if (q->fixedLength) continue;
        int32_t index = q->readIndex;
        for (int32_t e = 0; e < q->eventCount; e++) {
            int32_t header = q->ring[index];
            q->ring[index] = (int32_t)(((sequenceOf(header) - lowest) << 16) | (uint32_t)(header & 0xFFFF));
            // Steps over the header and its length (low byte) of data words, wrapping at the ring
            // end.
            index = (index + 1 + (header & 0xFF)) % q->capacity;
        }
    }
    g->sequence -= (int32_t)lowest;
}

// Does not check for room; putEvent does that for the whole event first.
static void writeWord(mvK6EventQueue* q, int32_t value) {
    q->ring[q->writeIndex] = value;
    q->writeIndex = (q->writeIndex + 1) % q->capacity;
}

// Under the lock. 1 when posted.
static int32_t putEvent(mvK6EventQueue* q, const int32_t* words, int32_t n) {
    // A refused event is dropped, not queued for later; the caller gets 0.
    if (words == nullptr || n < 1 || n > q->maxLength) return 0;
    // A variable event needs one more word for its header.
    int32_t need = q->fixedLength ? n : n + 1;
    // When the free words cannot hold the whole event, nothing is written.
    if (q->capacity - q->used < need) return 0;
    if (!q->fixedLength) {
        int32_t header = n;
        mvK6EventGroup* g = q->group;
        if (g != nullptr) {
            // Renumbering before the sequence reaches 65535 keeps it within the upper 16 bits.
            // Example: n 4 at sequence 7 gives the header 0x00070004; a queue in no group writes
            // sequence 0.
            if (g->sequence >= SEQUENCE_LIMIT) renumberGroup(g);
            header |= g->sequence << 16;
            g->sequence++;
        }
        writeWord(q, header);
    }
    for (int32_t i = 0; i < n; i++) writeWord(q, words[i]);
    q->used += need;
    q->eventCount++;
    countEvents(1);
    // the VM's idle mark said nothing was posted since it looked
    atomicStore(&VmThreadIdle, 0);
    assertRing(q);
    return 1;
}

// Returns 1 only when the event went into the ring: 0 outside the VM, for an id outside
// 1..queueCount-1, for an empty slot or when putEvent refuses. The host is woken even when nothing
// was posted.
int32_t mvK6Event_dispatch(const int32_t* words, int32_t n, int32_t id) {
    if (!mvVm_isInKvm()) return 0;
    MkLockEvents();
    if (id < 1 || id >= Events.queueCount) {
        MkUnlockEvents();
        mvTraceLog_warning("WARNING: eventQueueId is illegal.\n");
        return 0;
    }
    mvK6EventQueue* q = Events.queues[id];
    int32_t posted = q != nullptr ? putEvent(q, words, n) : 0;
    mvVm_wakeHost();
    MkUnlockEvents();
    return posted;
}

// Unlike notify, this posts while the VM is suspending.
int32_t mvK6Event_post(const int32_t* words, int32_t n, int32_t id) { return mvK6Event_dispatch(words, n, id); }

// Refused while the VM is suspending, with the words written to the warning log instead.
int32_t mvK6Event_notify(const int32_t* words, int32_t n, int32_t id) {
    if (mvVm_isSuspending()) {
        mvTraceLog_warning("WARNING: Can't notify this event while the JVM is suspended\n");
        for (int32_t i = 0; words != nullptr && i < n; i++) mvTraceLog_warning(" %d ", words[i]);
        mvTraceLog_warning("\n");
        return 0;
    }
    return mvK6Event_dispatch(words, n, id);
}

// ---------------------------------------------------------------------------------
// Taking

static mvK6EventThread* singleThread(int32_t id) {
    // The slot is the low byte and the single flag the next byte; a group id or a slot past the
    // count gives null.
    int32_t slot = id & 0xFF;
    if ((id & 0xFF00) != EVENT_THREAD_SINGLE || slot >= Events.threadCount) return nullptr;
    return Events.threads[slot];
}

static mvK6EventGroupThread* groupThread(int32_t id) {
    int32_t slot = id & 0xFF;
    if ((id & 0xFF00) != EVENT_THREAD_GROUP || slot >= Events.groupThreadCount) return nullptr;
    return Events.groupThreads[slot];
}

// The queue of the group whose next event is the oldest, or null.
static mvK6EventQueue* oldestInGroup(const mvK6EventGroup* g) {
    mvK6EventQueue* best = nullptr;
    for (int32_t i = 0; i < g->count; i++) {
        mvK6EventQueue* q = g->queues[i];
        if (q->eventCount == 0) continue;
        if (best == nullptr || sequenceOf(nextHeader(q)) < sequenceOf(nextHeader(best))) best = q;
    }
    return best;
}

// A group thread returns from the first group, in sorted priority order, that has any event, so
// later groups wait until the earlier ones are empty.
static mvK6EventQueue* chooseQueue(int32_t threadId) {
    if (mvK6EventThread* t = singleThread(threadId)) return t->queue->eventCount > 0 ? t->queue : nullptr;
    if (mvK6EventGroupThread* t = groupThread(threadId)) {
        for (int32_t g = 0; g < t->count; g++) {
            if (mvK6EventQueue* q = oldestInGroup(t->groups[g])) return q;
        }
    }
    return nullptr;
}

static int32_t readWord(mvK6EventQueue* q) {
    int32_t value = q->ring[q->readIndex];
    q->readIndex = (q->readIndex + 1) % q->capacity;
    return value;
}

// The event is copied into the queue's readBuffer, which the next take from that queue overwrites;
// the pointer is valid only until then. With nothing to take, *n is 0 and the result null.
int32_t* mvK6Event_getNextEvent(int32_t threadId, int32_t* n) {
    MkLockEvents();
    mvK6EventQueue* q = chooseQueue(threadId);
    if (q == nullptr) {
        MkUnlockEvents();
        *n = 0;
        return nullptr;
    }
    int32_t length = q->fixedLength ? q->maxLength : (readWord(q) & 0xFF);
    for (int32_t i = 0; i < length; i++) q->readBuffer[i] = readWord(q);
    // A variable event also frees its header word.
    q->used -= q->fixedLength ? length : length + 1;
    q->eventCount--;
    countEvents(-1);
    assertRing(q);
    MkUnlockEvents();
    *n = length;
    return q->readBuffer;
}

// Copies the front event into words, which must hold maxLength words, without removing it. Id 0 is
// refused without a warning.
void mvK6Event_peekQueue(int32_t id, int32_t* words, int32_t* n) {
    // a bad id never reads outside the table: it is refused instead of ending the run
    MkLockEvents();
    mvK6EventQueue* q = id >= 1 && id < Events.queueCount ? Events.queues[id] : nullptr;
    *n = 0;
    if (q != nullptr && q->eventCount > 0) {
        int32_t index = q->readIndex;
        int32_t length = q->maxLength;
        if (!q->fixedLength) length = ringWord(q, index++) & 0xFF;
        // ringWord wraps index + i, so an event that crosses the ring end is read in order.
        for (int32_t i = 0; i < length; i++) words[i] = ringWord(q, index + i);
        *n = length;
    }
    MkUnlockEvents();
    if (id < 0 || id >= Events.queueCount) mvTraceLog_warning("WARNING: eventQueueId is illegal.\n");
}

// Under the event lock.
static void emptyQueue(mvK6EventQueue* q) {
    q->readIndex = q->writeIndex = q->used = 0;
    countEvents(-q->eventCount);
    q->eventCount = 0;
    assertRing(q);
}

// Returns 1 when the id names a registered queue, even if it was already empty.
int32_t mvK6Event_clearQueue(int32_t id) {
    MkLockEvents();
    mvK6EventQueue* q = id >= 1 && id < Events.queueCount ? Events.queues[id] : nullptr;
    if (q != nullptr) emptyQueue(q);
    MkUnlockEvents();
    return q != nullptr;
}

// Copies the front event out, then empties the queue, so any events behind the front are
// discarded.
void mvK6Event_takeQueue(int32_t id, int32_t* words, int32_t* n) {
    MkLockEvents();
    mvK6EventQueue* q = id >= 1 && id < Events.queueCount ? Events.queues[id] : nullptr;
    *n = 0;
    if (q != nullptr && q->eventCount > 0) {
        int32_t index = q->readIndex;
        int32_t length = q->maxLength;
        if (!q->fixedLength) length = ringWord(q, index++) & 0xFF;
        for (int32_t i = 0; i < length; i++) words[i] = ringWord(q, index + i);
        *n = length;
        emptyQueue(q);
    }
    MkUnlockEvents();
}

// True when any queue of any of the thread's groups holds an event.
static bool groupThreadHasEvent(const mvK6EventGroupThread* t) {
    for (int32_t g = 0; g < t->count; g++) {
        for (int32_t q = 0; q < t->groups[g]->count; q++) {
            if (t->groups[g]->queues[q]->eventCount > 0) return true;
        }
    }
    return false;
}

// Under the lock.
static int32_t hasEvent(int32_t threadId) {
    if (threadId == 0) return atomicLoad(&Events.eventTotal) > 0;
    if (mvK6EventThread* t = singleThread(threadId)) return t->queue->eventCount > 0;
    if (mvK6EventGroupThread* t = groupThread(threadId)) return groupThreadHasEvent(t);
    return 0;
}

int32_t mvK6Event_hasEvent(int32_t threadId) {
    MkLockEvents();
    int32_t result = hasEvent(threadId);
    MkUnlockEvents();
    return result;
}

// ---------------------------------------------------------------------------------
// Waiting and waking

int32_t mvK6Event_waitNextEvent(int32_t threadId) {
    MkLockEvents();
    if (hasEvent(threadId)) {
        MkUnlockEvents();
        return 0;
    }
    P32<ThreadRecord>* waiter = nullptr;
    int32_t* rooted = nullptr;
    if (mvK6EventThread* t = singleThread(threadId)) {
        waiter = &t->waiter;
        rooted = &t->rooted;
    } else if (mvK6EventGroupThread* g = groupThread(threadId)) {
        waiter = &g->waiter;
        rooted = &g->rooted;
    }
    if (waiter == nullptr) {
        MkUnlockEvents();
        return 0;
    }
    if (!*rooted) {
        // The waiter slot is made a global root only on the first wait, and it stays one for the
        // run.
        makeGlobalRoot(waiter);
        *rooted = 1;
    }
    *waiter = CurrentThread;
    Events.waitingThreads++;
    *++Regs.sp = 0;
    suspendThread();
    MkUnlockEvents();
    return 1;
}

// The slot is cleared before resuming, so a later wakeKind cannot wake the same thread twice.
static void wakeWaiter(P32<ThreadRecord>* waiter) {
    ThreadRecord* thread = *waiter;
    *thread->spStore = 0;
    *waiter = nullptr;
    Events.waitingThreads--;
    resumeThread(thread);
}

// Under the lock.
int32_t mvK6Event_wakeKind(int32_t kind) {
    int32_t woken = 0;
    for (int32_t i = 0; i < Events.threadCount; i++) {
        mvK6EventThread* t = Events.threads[i];
        if (t == nullptr || (t->id & 0x70000) != kind || t->waiter == nullptr || t->queue->eventCount == 0) continue;
        wakeWaiter(&t->waiter);
        woken = 1;
    }
    for (int32_t i = 0; i < Events.groupThreadCount; i++) {
        mvK6EventGroupThread* t = Events.groupThreads[i];
        if (t == nullptr || (t->id & 0x70000) != kind || t->waiter == nullptr || !groupThreadHasEvent(t)) continue;
        wakeWaiter(&t->waiter);
        woken = 1;
    }
    return woken;
}

int32_t mvK6Event_wakeKind1(void) { return mvK6Event_wakeKind(EVENT_KIND_1); }
int32_t mvK6Event_wakeKind2(void) { return mvK6Event_wakeKind(EVENT_KIND_2); }
int32_t mvK6Event_wakeKind3(void) { return mvK6Event_wakeKind(EVENT_KIND_3); }

int32_t mvK6Event_pendingTotal(void) { return atomicLoad(&Events.eventTotal); }
// Read without the lock.
int32_t mvK6Event_waitingThreads(void) { return Events.waitingThreads; }

// 1 when no event is queued and every registered reader is suspended in a wait; the dialog's
// reader is passed over while no dialog is reading. The generic lambda serves both tables.
int32_t mvK6Event_allTakenAndWaiting(void) {
    MkLockEvents();
    bool all = Events.eventTotal == 0;
    // the dialog's thread ends with each dialog and is made again for the next: its
    // reader counts only while a dialog holds the events
    auto busy = [](auto reader) {
        return reader != nullptr && reader->waiter == nullptr &&
               (reader->id != Events.dialogThreadId || Events.dialogReading);
    };
    for (int32_t i = 0; all && i < Events.threadCount; i++) all = !busy(Events.threads[i]);
    for (int32_t i = 0; all && i < Events.groupThreadCount; i++) all = !busy(Events.groupThreads[i]);
    MkUnlockEvents();
    return all ? 1 : 0;
}

void mvK6Event_setDialogReading(int32_t reading) {
    MkLockEvents();
    Events.dialogReading = reading;
    MkUnlockEvents();
}

// ---------------------------------------------------------------------------------
// Process events and the pending queue

int32_t mvK6Event_getProcessQueueId(void) { return Events.processQueueId; }

// A pause goes through notify and so is refused while suspending; any refusal, including a missing
// process queue (id -1), keeps the pair pending.
int32_t mvK6Event_postProcessEvent(int32_t type, int32_t parameter) {
    int32_t words[2] = {type, parameter};
    int32_t posted = type == MV_PROCESS_PAUSE ? mvK6Event_notify(words, 2, Events.processQueueId)
                                              : mvK6Event_post(words, 2, Events.processQueueId);
    if (!posted) mvK6Event_addPendingEvent(type, parameter);
    return posted;
}

int32_t mvK6Event_postVmEvent(int32_t parameter) { return mvK6Event_postProcessEvent(MV_PROCESS_VM_EVENT, parameter); }

// When all slots are full the event is lost, with only an error logged.
void mvK6Event_addPendingEvent(int32_t type, int32_t parameter) {
    MkLockEvents();
    bool kept = Events.pendingCount < EVENT_PENDING_SLOTS;
    if (kept) {
        Events.pending[Events.pendingCount][0] = type;
        Events.pending[Events.pendingCount][1] = parameter;
        Events.pendingCount++;
    }
    mvVm_wakeHost();
    MkUnlockEvents();
    if (!kept) mvTraceLog_error("pendingEventQueue is full\n");
}

// The list is copied and cleared under the lock, then reposted without it, since postProcessEvent
// takes the lock itself. A pair refused again lands back in the list, is counted as a failure and
// is then dropped.
void mvK6Event_processEvent_resendPendingEvent(void) {
    MkLockEvents();
    int32_t count = Events.pendingCount;
    int32_t pairs[EVENT_PENDING_SLOTS][2];
    memcpy(pairs, Events.pending, sizeof pairs);
    Events.pendingCount = 0;
    MkUnlockEvents();
    for (int32_t i = 0; i < count; i++) mvK6Event_postProcessEvent(pairs[i][0], pairs[i][1]);
    MkLockEvents();
    bool failed = Events.pendingCount != 0;
    Events.pendingCount = 0;
    MkUnlockEvents();
    if (failed) mvTraceLog_error("mvK6Event_processEvent_resendPendingEvent is failed.\n");
}

// Does nothing until the process queue is registered and the VM is not suspending; 1 when it
// resent.
int32_t mvK6Event_resendPendingWhenReady(void) {
    if (Events.processQueueId < 1 || mvVm_isSuspending()) return 0;
    mvK6Event_processEvent_resendPendingEvent();
    return 1;
}

// The wait for events asks this under the event lock.
int32_t mvK6Event_hasPendingEvents(void) { return Events.pendingCount > 0; }

// Fixed n-word events in a ring of 4 * n words, so four events fit. Pending events are resent only
// after the id exists, otherwise they would be refused again. Returns the thread id.
int32_t mvK6Event_initProcessQueue(int32_t n) {
    mvK6EventQueue* q = mvK6Event_createQueue(4 * n, n, 1);
    int32_t thread = mvK6Event_registerThread(q, EVENT_KIND_1);
    Events.processQueueId = mvK6Event_registerQueue(q);
    mvK6Event_processEvent_resendPendingEvent();
    return thread;
}

// An out-of-range command or kind is ignored without notice.
void mvK6Event_setCommandCallback(int32_t command, int32_t kind, EventCommandCallback callback) {
    if (command >= 0 && command <= 4 && (kind == 0 || kind == 1)) Events.commands[command * 2 + kind] = callback;
}

EventCommandCallback mvK6Event_getCommandCallback(int32_t command, int32_t kind) {
    if (command < 0 || command > 4 || (kind != 0 && kind != 1)) return nullptr;
    return Events.commands[command * 2 + kind];
}

// Host threads post keys and requests while the VM thread may make the queues: the
// made flag is published after the ids.
int32_t mvK6Event_getUiQueueId(int32_t which) {
    // An id of 0 or below is reported as -1.
    if (which < 0 || which >= EVENT_UI_QUEUES || !atomicLoad(&Events.uiQueuesMade)) return -1;
    int32_t id = atomicLoad(&Events.uiQueueIds[which]);
    return id > 0 ? id : -1;
}

// The next event of the thread; before it is handed out, a request {kind 0 or 1, command
// 0..4, ...} goes to the command callback registered for it.
int32_t* mvK6Event_getNextEventWithCommands(int32_t threadId, int32_t* n) {
    // words[0] is the kind and words[1] the command; the callback gets the words after them, and
    // the event still goes to the caller. Events shorter than two words, and pairs out of range,
    // pass straight through.
    int32_t* words = mvK6Event_getNextEvent(threadId, n);
    if (words == nullptr || *n < 2) return words;
    EventCommandCallback callback = mvK6Event_getCommandCallback(words[1], words[0]);
    if (callback != nullptr) callback(words[0], words[1], *n - 2, words + 2);
    return words;
}

// Drops waiting key events; before initUiQueues the id is -1 and nothing happens.
void mvK6Event_sweepKeyEvents(void) {
    if (Events.keyQueueId > 0) mvK6Event_clearQueue(Events.keyQueueId);
}

// ---------------------------------------------------------------------------------
// The user-interface, dialog, connection and media queues

struct QueueSpec {
    // Ring size in words, longest event, group index. initQueueSet takes each group as a
    // consecutive run, so specs must list queues by ascending group.
    int32_t ringWords, maxWords, group;
};

// Creates the queues and their groups, one group thread of kind 2 over them, then
// registers the queues; ids[i] receives queue i's id.
static int32_t initQueueSet(const QueueSpec* specs, int32_t queueCount, const int32_t* priorities, int32_t groupCount,
                            int32_t* ids, const char* groupsMessage) {
    // This array is temporary: each group gets its own copy of its members, and this one is freed
    // after registration.
    P32<mvK6EventQueue>* queues = (P32<mvK6EventQueue>*)allocOrDie(queueCount * (int32_t)sizeof(P32<mvK6EventQueue>),
                                                                   "Could not create ui event queue.");
    P32<mvK6EventGroup>* groups =
        (P32<mvK6EventGroup>*)allocOrDie(groupCount * (int32_t)sizeof(P32<mvK6EventGroup>), groupsMessage);
    for (int32_t i = 0; i < queueCount; i++)
        queues[i] = mvK6Event_createQueue(specs[i].ringWords, specs[i].maxWords, 0);
    for (int32_t g = 0, first = 0; g < groupCount; g++) {
        int32_t count = 0;
        while (first + count < queueCount && specs[first + count].group == g) count++;
        P32<mvK6EventQueue>* members = (P32<mvK6EventQueue>*)allocOrDie(count * (int32_t)sizeof(P32<mvK6EventQueue>),
                                                                        "Could not create ui event queue.");
        memcpy(members, queues + first, (size_t)count * sizeof(P32<mvK6EventQueue>));
        groups[g] = mvK6Event_createGroup(members, count, priorities[g]);
        first += count;
    }
    // The thread is registered before the queues, so no event can be posted to a queue until its
    // owner is set.
    int32_t thread = mvK6Event_registerGroupThread(groups, groupCount, EVENT_KIND_2);
    for (int32_t i = 0; i < queueCount; i++) ids[i] = mvK6Event_registerQueue(queues[i]);
    mvMemory_freePointer(queues);
    return thread;
}

// Requests, second requests, MIDP events, size changes, show notices, set-current,
// keys, pointer, repaint.
static const QueueSpec UiQueues[] = {{220, 10, 0}, {11, 10, 0}, {140, 6, 1}, {4, 3, 1}, {4, 1, 1},
                                     {2, 1, 1},    {50, 4, 2},  {60, 5, 2},  {2, 1, 3}};
// Group 0, the request queues, has priority 0 and is taken before every other group.
static const int32_t UiPriorities[] = {0, 1, 2, 3};
// Index of the key queue in UiQueues, whose id sweepKeyEvents clears.
enum { UI_KEY_QUEUE = 6 };
// The UI set without the MIDP, size, show and set-current queues: same specs for requests, second
// requests, keys, pointer and repaint.
static const QueueSpec DialogQueues[] = {{220, 10, 0}, {11, 10, 0}, {50, 4, 1}, {60, 5, 1}, {2, 1, 2}};
static const int32_t DialogPriorities[] = {0, 1, 2};
// One queue of 4-word events, the shape AmNotifyHttpEvent posts.
static const QueueSpec ConnectionQueues[] = {{45, 4, 0}};
static const int32_t ConnectionPriorities[] = {0};

// The ids are stored before the made flag, so a host thread that sees the flag also sees every id.
int32_t mvK6Event_initUiQueues(void) {
    int32_t ids[EVENT_UI_QUEUES];
    int32_t thread = initQueueSet(UiQueues, EVENT_UI_QUEUES, UiPriorities, 4, ids, "Could not create ui event queue.");
    for (int32_t i = 0; i < EVENT_UI_QUEUES; i++) atomicStore(&Events.uiQueueIds[i], ids[i]);
    Events.keyQueueId = ids[UI_KEY_QUEUE];
    atomicStore(&Events.uiQueuesMade, 1);
    return thread;
}

// One set for the run: every prompt's event thread reads the same queues. A set per
// prompt would leak its queues and the global root of its waiting thread, which ends the
// run after a few dozen prompts. What an earlier prompt left unread is dropped.
int32_t mvK6Event_initDialogQueues(void) {
    if (atomicLoad(&Events.dialogQueuesMade)) {
        MkLockEvents();
        for (int32_t id : Events.dialogQueueIds) {
            if (id >= 1 && id < Events.queueCount && Events.queues[id] != nullptr) emptyQueue(Events.queues[id]);
        }
        MkUnlockEvents();
        return Events.dialogThreadId;
    }
    int32_t ids[DIALOG_QUEUE_COUNT];
    int32_t thread = initQueueSet(DialogQueues, 5, DialogPriorities, 3, ids, "Could not create ui event queues.");
    for (int32_t i = 0; i < DIALOG_QUEUE_COUNT; i++) atomicStore(&Events.dialogQueueIds[i], ids[i]);
    Events.dialogThreadId = thread;
    atomicStore(&Events.dialogQueuesMade, 1);
    return thread;
}

// Host threads read these while the VM thread may make the queues: the made flag is
// published after the ids.
int32_t mvK6Event_getDialogQueueId(int32_t which) {
    if (which < 0 || which >= DIALOG_QUEUE_COUNT || !atomicLoad(&Events.dialogQueuesMade)) return -1;
    return atomicLoad(&Events.dialogQueueIds[which]);
}

// Writes the queue's id straight into connectionQueueId and returns the thread id.
int32_t mvConnEvent_initQueue(void) {
    return initQueueSet(ConnectionQueues, 1, ConnectionPriorities, 1, &Events.connectionQueueId,
                        "Could not create ui event queue.");
}

int32_t mvConnEvent_maxSize(void) { return 6; }

// Events of up to 5 words plus a header take 6 words each, so the ring holds n of them; n 10 gives
// 60 words.
int32_t mvMediaEvent_initQueue(int32_t n) {
    mvK6EventQueue* q = mvK6Event_createQueue((6 * n) % 65536, 5, 0);
    int32_t thread = mvK6Event_registerThread(q, EVENT_KIND_2);
    Events.mediaQueueId = mvK6Event_registerQueue(q);
    return thread;
}

enum { CONNECTION_KIND_HTTP = 6 };

// Handle 0 only records the status and count for polling; any other handle posts a 4-word
// connection event. Returns 0 without a connection queue or when the post is refused.
int32_t AmNotifyHttpEvent(int32_t handle, int32_t p1, int32_t p2) {
    if (handle == 0) {
        // the count first: a reader that sees the status must see its count, and the
        // bytes the client wrote before it (release and acquire, told to the race detector)
        ANNOTATE_HAPPENS_BEFORE(&Events.httpStatus);
        atomicStore(&Events.httpCount, p2);
        atomicStore(&Events.httpStatus, p1);
        // the test agent polls for it: its wait ends now rather than at its next tick
        MkEventSignal();
        return 1;
    }
    if (Events.connectionQueueId < 1) {
        mvTraceLog_error("----- connection event: no init queue.\n");
        return 0;
    }
    int32_t words[4] = {CONNECTION_KIND_HTTP, handle, p1, p2};
    return mvK6Event_post(words, 4, Events.connectionQueueId);
}

int32_t mvConnEvent_lastHttpStatus(void) {
    int32_t status = atomicLoad(&Events.httpStatus);
    ANNOTATE_HAPPENS_AFTER(&Events.httpStatus);
    return status;
}
int32_t mvConnEvent_lastHttpCount(void) { return atomicLoad(&Events.httpCount); }

// Always posts 5 words; 0 when posted or when there is no media queue, -1 when refused.
int32_t mvMediaEvent_post(const int32_t* words) {
    if (Events.mediaQueueId < 1) return 0;
    return mvK6Event_post(words, 5, Events.mediaQueueId) ? 0 : -1;
}

namespace {
// The defaults report no callback work, a successful registration and a tone player that always
// fails.
int32_t noMediaCallback(int32_t) { return 0; }
int32_t noMediaRegistration(void) { return 0; }
int32_t noTonePlayer(int32_t, int32_t, int32_t) { return -1; }
}  // namespace

constexpr MediaEventHooks DefaultMediaEventHooks = {noMediaCallback, noMediaRegistration, noTonePlayer};
// Hooks that can be replaced for the run; each call below goes through them.
VMHOOKS MediaEventHooks MediaEvents = DefaultMediaEventHooks;

// The hook's result is ignored; this always returns 0.
int32_t mvMediaEvent_fireCallback(int32_t selector) {
    MediaEvents.fireCallback(selector);
    return 0;
}

// The tone plays only when registration returns 0; with the default hooks the result is -1.
int32_t mvMediaEvent_playSingleTone(int32_t note, int32_t duration, int32_t volume) {
    if (MediaEvents.registerVmCallbacks() != 0) return -1;
    return MediaEvents.tonePlayNote(note, duration, volume);
}
