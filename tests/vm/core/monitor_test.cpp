// Lock words and monitor records driven directly: the lock states and depths of
// nested entries, hash codes kept across locking, contention, the not-owner errors,
// and objects of the read-only image, whose lock word is never written.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include "support/vmasm.h"
#include "vm/core/monitor.h"

using namespace vmasm;

namespace {

// Live threads are roots through the list of all threads; the caller keeps the
// record in a registered root when a collection may move it.
ThreadRecord* newActiveThread() {
    // The Thread object is rooted only while BuildThread runs, because BuildThread may allocate
    // and so move it; putting TemporaryRootsLength back afterwards drops that root without
    // touching any root the caller registered before.
    OBJECT javaThread = instantiate(JavaLangThread);
    int32_t savedRoots = TemporaryRootsLength;
    makeTemporaryRoot(&javaThread);
    ThreadRecord* t = BuildThread(&javaThread);
    TemporaryRootsLength = savedRoots;
    // Lock and wait code that checks the state of CurrentThread sees an ordinary running thread.
    t->state = THREAD_ACTIVE;
    return t;
}

// How often the lock's owner holds it, whoever is current.
int holderDepth(OBJECT o) {
    // The low bits of the lock word give the state. For the extended and inflated states, the rest
    // of the word leads to where the depth is kept: the owning thread or the monitor record.
    uint32_t word = o->monitor;
    switch (word & LOCK_STATE_MASK) {
        case LOCK_SIMPLE:
            return 1;
        case LOCK_EXTENDED:
            return lockOwner(word)->extendedLockDepth;
        case LOCK_INFLATED:
            return lockMonitor(word)->depth;
    }
    // Unlocked, or any state not listed above, counts as not held.
    return 0;
}

// One step of a lock scenario. The expected state and depth are read after the step, so a case's
// table traces the lock word from one step to the next. For example, in the second case three
// entries give the states 1, 2, 2 and the depths 1, 2, 3.
struct MonitorStep {
    char op;     // 'E' monitorEnter, 'X' monitorExit, 'H' identity hash
    int object;  // 0 or 1
    int thread;  // 0 or 1: made current for the step
    // Stays 0 for 'H', whose hash value is kept aside and checked at the end instead.
    int result;  // of E and X
    int state;   // lock state of the object afterwards
    int depth;   // the owner's depth afterwards
};

TEST(Monitor, LockStatesAndDepthsOfNestedEntries) {
    struct Case {
        const char* name;
        std::vector<MonitorStep> steps;
    };
    // In "a second nested lock of the same thread inflates", thread 0 already holds object 0 in
    // state 2. Its second entry into object 1 therefore gives state 3, not 2. The contention cases
    // show that the owner's depth stays visible in state 3.
    const Case cases[] = {
        {"enter and leave without hash code", {{'E', 0, 0, 0, 1, 1}, {'X', 0, 0, 1, 0, 0}}},
        {"three entries, then leave one by one",
         {{'E', 0, 0, 0, 1, 1},
          {'E', 0, 0, 0, 2, 2},
          {'E', 0, 0, 0, 2, 3},
          {'X', 0, 0, 0, 2, 2},
          {'X', 0, 0, 0, 1, 1},
          {'X', 0, 0, 1, 0, 0}}},
        {"enter an object with a hash code",
         {{'H', 0, 0, 0, 0, 0},
          {'E', 0, 0, 0, 2, 1},
          {'E', 0, 0, 0, 2, 2},
          {'X', 0, 0, 0, 2, 1},
          {'X', 0, 0, 1, 0, 0}}},
        {"a second nested lock of the same thread inflates",
         {{'E', 0, 0, 0, 1, 1},
          {'E', 0, 0, 0, 2, 2},
          {'E', 1, 0, 0, 1, 1},
          {'E', 1, 0, 0, 3, 2},
          {'X', 1, 0, 0, 3, 1},
          {'X', 1, 0, 1, 0, 0},
          {'X', 0, 0, 0, 1, 1},
          {'X', 0, 0, 1, 0, 0}}},
        {"hash code taken while simply locked", {{'E', 0, 0, 0, 1, 1}, {'H', 0, 0, 0, 2, 1}, {'X', 0, 0, 1, 0, 0}}},
        {"hash code taken while the owner's extended slot is busy",
         {{'E', 1, 0, 0, 1, 1},
          {'E', 1, 0, 0, 2, 2},
          {'E', 0, 0, 0, 1, 1},
          {'H', 0, 0, 0, 3, 1},
          {'X', 0, 0, 1, 0, 0},
          {'X', 1, 0, 0, 1, 1},
          {'X', 1, 0, 1, 0, 0}}},
        {"contention: the waiter owns the lock once it is released",
         {{'E', 0, 0, 0, 1, 1}, {'E', 0, 1, 2, 3, 1}, {'X', 0, 0, 1, 3, 1}, {'X', 0, 1, 1, 0, 0}}},
        {"contention on a nested lock keeps the owner's depth",
         {{'E', 0, 0, 0, 1, 1},
          {'E', 0, 0, 0, 2, 2},
          {'E', 0, 1, 2, 3, 2},
          {'X', 0, 0, 0, 3, 1},
          {'X', 0, 0, 1, 3, 1},
          {'E', 0, 1, 0, 3, 2},
          {'X', 0, 1, 0, 3, 1},
          {'X', 0, 1, 1, 0, 0}}},
    };
    for (const Case& k : cases) {
        // A fresh VM for each case, so no lock word or monitor record carries over from one case
        // to the next.
        Vm vm;
        // Mismatches are collected with their step index and reported once per case, outside the
        // VM, under the case name.
        std::string failures;
        RunResult r = vm.inside([&] {
            OBJECT objects[2] = {nullptr, nullptr};
            ThreadRecord* threads[2] = {nullptr, nullptr};
            for (int i = 0; i < 2; i++) {
                // Both arrays are registered before anything is allocated. Then a collection
                // caused by a later instantiate or newActiveThread updates the records that were
                // made earlier.
                makeTemporaryRoot(&objects[i]);
                makeTemporaryRoot(&threads[i]);
            }
            for (int i = 0; i < 2; i++) {
                objects[i] = instantiate(JavaLangObject);
                threads[i] = newActiveThread();
            }
            int32_t hashes[2] = {0, 0};
            for (size_t i = 0; i < k.steps.size(); i++) {
                const MonitorStep& s = k.steps[i];
                OBJECT o = objects[s.object];
                // Each step runs as the thread it names, so monitorEnter and monitorExit see that
                // thread as the caller.
                CurrentThread = threads[s.thread];
                int result = 0;
                const char* name = nullptr;
                if (s.op == 'E') result = monitorEnter(o);
                if (s.op == 'X') result = monitorExit(o, &name);
                if (s.op == 'H') hashes[s.object] = objectHashCode(o);
                std::string at = "step " + std::to_string(i) + ": ";
                if (result != s.result) failures += at + "result " + std::to_string(result) + "\n";
                if ((int)(o->monitor & LOCK_STATE_MASK) != s.state)
                    failures += at + "state " + std::to_string(o->monitor & 3) + "\n";
                if (holderDepth(o) != s.depth) failures += at + "depth " + std::to_string(holderDepth(o)) + "\n";
            }
            // A hash code taken earlier must survive every later lock change. An object that was
            // never hashed must end with a lock word of 0, so a full release leaves nothing
            // behind.
            for (int i = 0; i < 2; i++) {
                if (hashes[i] != 0 && objectHashCode(objects[i]) != hashes[i]) failures += "hash code changed\n";
                if (hashes[i] == 0 && objects[i]->monitor != 0) failures += "lock word not 0 at the end\n";
            }
        });
        EXPECT_EQ(r.exitCode, 0) << k.name << "\n" << r.trace;
        EXPECT_EQ(failures, "") << k.name;
    }
}

TEST(Monitor, ContendedEntryQueuesAndSuspendsTheThread) {
    Vm vm;
    RunResult r = vm.inside([&] {
        OBJECT o = nullptr;
        ThreadRecord *owner = nullptr, *waiter = nullptr;
        makeTemporaryRoot(&o);
        makeTemporaryRoot(&owner);
        makeTemporaryRoot(&waiter);
        o = instantiate(JavaLangObject);
        owner = newActiveThread();
        waiter = newActiveThread();
        // The owner takes the lock uncontended, so the waiter's entry below is the one that
        // contends.
        CurrentThread = owner;
        monitorEnter(o);
        CurrentThread = waiter;
        EXPECT_EQ(monitorEnter(o), MONITOR_WAITING);
        // A thread that blocks stops being the current thread.
        EXPECT_EQ(CurrentThread, nullptr);
        EXPECT_TRUE(waiter->state & THREAD_SUSPENDED);
        EXPECT_TRUE(waiter->state & THREAD_MONITOR_WAIT);
        MonitorRecord* m = lockMonitor(o->monitor);
        EXPECT_EQ(m->monitorWaitQ, waiter);
        EXPECT_EQ(waiter->monitor, m);
        // The waiter's entry cleared CurrentThread, so the owner must be made current again before
        // it can release.
        CurrentThread = owner;
        const char* name = nullptr;
        EXPECT_EQ(monitorExit(o, &name), MONITOR_RELEASED);
        // The release hands the lock straight to the first waiter. The waiter does not have to
        // retry its entry.
        EXPECT_EQ(m->owner, waiter);
        EXPECT_EQ(waiter->state, THREAD_ACTIVE);
        EXPECT_EQ(waiter->monitor, nullptr);
        EXPECT_EQ(RunnableThreads, waiter) << "the new owner is runnable";
    });
    EXPECT_EQ(r.exitCode, 0) << r.trace;
}

TEST(Monitor, NotOwnerErrors) {
    enum Op { Exit, Wait, Notify, NotifyAll };
    struct Case {
        const char* name;
        Op op;
        int otherEntries;  // entries by another thread first: 0 unlocked, 1 simple, 2 extended, 3 inflated (contended)
    };
    const Case cases[] = {
        {"exit of an unlocked object", Exit, 0},
        {"exit of another thread's simple lock", Exit, 1},
        {"exit of another thread's extended lock", Exit, 2},
        {"exit of another thread's inflated lock", Exit, 3},
        {"wait on an unlocked object", Wait, 0},
        {"wait on another thread's simple lock", Wait, 1},
        {"wait on another thread's inflated lock", Wait, 3},
        {"notify of an unlocked object", Notify, 0},
        {"notify of another thread's extended lock", Notify, 2},
        {"notifyAll of another thread's inflated lock", NotifyAll, 3},
    };
    for (const Case& k : cases) {
        Vm vm;
        std::string raised = "nothing";
        int result = -1;
        const char* name = nullptr;
        RunResult r = vm.inside([&] {
            OBJECT o = nullptr;
            ThreadRecord *other = nullptr, *me = nullptr;
            makeTemporaryRoot(&o);
            makeTemporaryRoot(&other);
            makeTemporaryRoot(&me);
            o = instantiate(JavaLangObject);
            other = newActiveThread();
            me = newActiveThread();
            CurrentThread = other;
            // At most two entries by the other thread, which give the simple or the extended
            // state.
            for (int i = 0; i < k.otherEntries && i < 2; i++) monitorEnter(o);
            // For the inflated case the other thread enters a third time. Then a third thread
            // contends for the lock, which moves the lock into a monitor record.
            if (k.otherEntries == 3) {
                monitorEnter(o);
                CurrentThread = newActiveThread();
                monitorEnter(o);  // a third thread waits: inflated
            }
            // The calls below run as a thread that holds no entry on o, whatever state the lock is
            // in.
            CurrentThread = me;
            VM_TRY
            if (k.op == Exit) result = monitorExit(o, &name);
            if (k.op == Wait) result = monitorWait(o, 0, 0);
            if (k.op == Notify) result = monitorNotify(o, 0);
            if (k.op == NotifyAll) result = monitorNotify(o, 1);
            VM_CATCH(e)
            char buffer[MESSAGE_BUFFER_SIZE];
            getClassNameBuffer(e->clazz, buffer, sizeof buffer);
            raised = buffer;
            VM_END_TRY
        });
        EXPECT_EQ(r.exitCode, 0) << k.name << "\n" << r.trace;
        // monitorExit only returns MONITOR_NOT_OWNER and names the exception class through name.
        // wait and notify raise the exception, which VM_CATCH catches.
        if (k.op == Exit) {
            EXPECT_EQ(result, MONITOR_NOT_OWNER) << k.name;
            EXPECT_STREQ(name, "java/lang/IllegalMonitorStateException") << k.name;
            EXPECT_EQ(raised, "nothing") << k.name << ": monitorExit only reports it";
        } else {
            EXPECT_EQ(raised, "java/lang/IllegalMonitorStateException") << k.name;
        }
    }
}

TEST(Monitor, NotifyOfALockThatNeverInflatedDoesNothing) {
    // One entry gives a simple lock and two give an extended lock. Neither has a monitor record,
    // so there is no waiter to wake.
    for (int entries = 1; entries <= 2; entries++) {
        Vm vm;
        RunResult r = vm.inside([&] {
            OBJECT o = instantiate(JavaLangObject);
            makeTemporaryRoot(&o);
            CurrentThread = newActiveThread();
            for (int i = 0; i < entries; i++) monitorEnter(o);
            uint32_t before = o->monitor;
            EXPECT_EQ(monitorNotify(o, 0), 0) << entries;
            EXPECT_EQ(monitorNotify(o, 1), 0) << entries;
            // notify and notifyAll must leave the lock word exactly as it was.
            EXPECT_EQ(o->monitor, before) << entries;
        });
        EXPECT_EQ(r.exitCode, 0) << entries << "\n" << r.trace;
    }
}

// A string of the read-only image on a page that faults on any write.
// Strings on a page that cannot be written, standing for the read-only class image:
// any store into one of them ends the test process.
struct ReadOnlyStrings {
    void* page = nullptr;
    OBJECT objects[ROM_LOCK_WORDS + 1] = {};
    void make() {
        // The page stays writable until every object on it is built.
        page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        cell* words = (cell*)page;
        // Each object takes 7 cells: a header word that gives the size 6, followed by the object
        // itself, which starts one cell after the header. ROM_LOCK_WORDS + 1 objects of 7 cells
        // must fit in the 4096-byte page.
        for (int i = 0; i <= ROM_LOCK_WORDS; i++, words += 7) {
            words[0] = (cell)(6u << HEADER_SIZE_SHIFT);
            objects[i] = (OBJECT)(words + 1);
            objects[i]->clazz = JavaLangString;
            objects[i]->monitor = 0;
        }
        // From here on, any store into the page faults. That includes a store into an object's
        // lock word.
        mprotect(page, 4096, PROT_READ);
        RomImage* image = const_cast<RomImage*>(CurrentRomImage);
        // Setting the bounds of the current image's string area to this page makes the VM treat
        // these objects as read-only image strings. So make() must be called while a VM is
        // running.
        image->stringAreaStart = page;
        image->stringAreaEnd = (char*)page + 4096;
    }
    // rom is declared before vm, so the page is unmapped only after the VM is gone.
    ~ReadOnlyStrings() {
        if (page) munmap(page, 4096);
    }
};

TEST(Monitor, ReadOnlyObjectsLockWithoutBeingWritten) {
    ReadOnlyStrings rom;
    // The results are kept outside the lambda, because the run ends fatally at the last step and
    // is checked only once it has ended.
    int32_t first = 0, locked = 0, after = 0;
    int entered = -1, nested = -1, inner = -1, outer = -1, depthFull = 0;
    Vm vm;
    RunResult r = vm.inside([&] {
        rom.make();
        OBJECT o = rom.objects[0];
        CurrentThread = newActiveThread();
        // The hash is taken on a read-only object before it is ever locked, and compared below
        // with the hash taken while locked and the hash taken after release.
        first = objectHashCode(o);
        entered = monitorEnter(o);
        nested = monitorEnter(o);
        locked = objectHashCode(o);
        monitorNotify(o, 1);  // owned: no exception
        const char* name = nullptr;
        inner = monitorExit(o, &name);
        outer = monitorExit(o, &name);
        after = objectHashCode(o);
        // every slot of the table held at once, then one object more
        for (int i = 0; i < ROM_LOCK_WORDS; i++) monitorEnter(rom.objects[i]);
        // Set only if all ROM_LOCK_WORDS entries returned. The next entry, which has no free slot,
        // ends the run before anything else happens.
        depthFull = 1;
        monitorEnter(rom.objects[ROM_LOCK_WORDS]);
    });
    EXPECT_NE(first, 0);
    EXPECT_EQ(first, locked) << "the identity hash of a read-only object must not change while it is locked";
    EXPECT_EQ(first, after);
    EXPECT_EQ(entered, MONITOR_OWNED);
    EXPECT_EQ(nested, MONITOR_OWNED);
    EXPECT_EQ(inner, MONITOR_STILL_HELD);
    EXPECT_EQ(outer, MONITOR_RELEASED);
    EXPECT_EQ(depthFull, 1) << "as many read-only objects as the table holds lock at once";
    // Exit code 127 together with the alert in the trace is how the fatal stop on the extra object
    // shows up.
    EXPECT_EQ(r.exitCode, 127);
    EXPECT_NE(r.trace.find("ALERT: ROMized String Object. Unable to excecute monitorEnter.\n"), std::string::npos)
        << r.trace;
}

}  // namespace
