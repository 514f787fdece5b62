// Green threads from Java code: synchronized counting, producer and consumer through
// wait and notifyAll, timed waits, interrupts around sleep and wait, waits inside
// class initialisation, synchronized run methods, joins, and sleeping without CPU.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sstream>

#include <chrono>

#include "main_method.h"
#include "platform/events.h"
#include "support/vmasm.h"
#include "vm/core/gc.h"
#include "vm/core/thread_test_natives.h"

using namespace vmasm;
using namespace threadtest;

namespace {

// OBJ is the Object descriptor shared by the static lock fields and by native signatures.
const char* const OBJ = "Ljava/lang/Object;";

// The wake-up event and the elapsed-time clock exist between these two.
class Threads : public ::testing::Test {
protected:
    // The test VMs use the timer set up here for sleeps, timed waits and the millis clock.
    void SetUp() override { SysTimerInit(); }
    void TearDown() override { SysTimerTerm(); }
};

// Starts a new instance of the Thread subclass cls, keeping it in local n.
Code& startThread(Code& c, const std::string& cls, int local) {
    // The new object is stored in local without calling a constructor, then loaded again and
    // passed to TN.start. Keeping it in the local lets the caller interrupt, join or lock it
    // later.
    return c.newObject(cls).astore(local).aload(local).invokestatic("TN", "start", "(Ljava/lang/Thread;)V");
}

// Runs with a full compaction before every allocation when stress is set, so that
// thread records, monitor records and stacks move under the threads' feet.
void compactAlways(Vm& vm, bool stress) {
    // The flag is set in beforeStart so it holds from the first allocation of the run. When stress
    // is false, nothing is changed.
    if (stress) vm.beforeStart = [] { CollectOnEveryAllocation = 2; };
}
const bool STRESS_LEVELS[] = {false, true};

// Reads a long static field. The address is otherwise dereferenced as a 32-bit int, so all eight
// bytes are copied with memcpy instead of through a 64-bit pointer.
int64_t staticLong(Vm& vm, const std::string& c, const std::string& f) {
    int64_t v;
    memcpy(&v, vm.staticAddress(c, f), 8);
    return v;
}

// Two Inc threads each add 1 to Counter.count 100000 times, every addition under the monitor of
// Counter.lock. A total of 200000 shows that no increment was lost. The lock checks show the two
// threads contended and the lock was inflated, then released back to unlocked.
TEST_F(Threads, TwoThreadsCountTo200000UnderOneLock) {
    Vm vm;
    addThreadSupport(vm);
    ClassSpec& counter = vm.cls("Counter");
    counter.field("lock", OBJ, ACC_STATIC).field("count", "I", ACC_STATIC);
    ClassSpec& inc = vm.cls("Inc", "java/lang/Thread");
    inc.method("run", "()V")
        .locals(2)
        .code.iconst(0)
        .istore(1)
        .label("loop")
        .getstatic("Counter", "lock", OBJ)
        .op(OP_MONITORENTER)
        .getstatic("Counter", "count", "I")
        .iconst(1)
        .op(OP_IADD)
        .putstatic("Counter", "count", "I")
        .getstatic("Counter", "lock", OBJ)
        .op(OP_MONITOREXIT)
        .iinc(1, 1)
        .iload(1)
        .ldcInt(100000)
        .branch(OP_IF_ICMPLT, "loop")
        .op(OP_RETURN);
    Code& main = counter.method("main", MAIN_SIG, MAIN_FLAGS).locals(2).code;
    // One plain Object serves as the lock that every thread shares.
    main.newObject("java/lang/Object").putstatic("Counter", "lock", OBJ);
    startThread(main, "Inc", 1);
    // Both threads go through local 1; the second start replaces the first reference, which main
    // no longer needs.
    startThread(main, "Inc", 1);
    main.op(OP_RETURN);
    int32_t count = 0, lockWord = -1;
    bool inflated = false;
    vm.afterRun = [&] {
        count = *vm.staticAddress("Counter", "count");
        // The lock's reference is read from its static, and then its monitor word.
        lockWord = (int32_t)((OBJECT)(uintptr_t)*vm.staticAddress("Counter", "lock"))->monitor;
        // A non-empty free list after the run is taken as evidence that a monitor record was
        // created and later released.
        inflated = FreeMonitorList != nullptr;
    };
    RunResult r = vm.run("Counter");
    EXPECT_EQ(r.exitCode, 0) << r.trace;
    EXPECT_EQ(count, 200000);
    EXPECT_TRUE(inflated) << "the threads never met at the lock, so the test showed nothing";
    EXPECT_EQ(lockWord, 0) << "the released record went back to the free list and the word to unlocked";
}

// The producer and consumer share a single slot, made of the full flag and the value, under
// PC.lock. The producer waits while the slot is full, and the consumer waits while it is empty,
// and each notifies all after changing it. The consumer compares every value with its own count,
// so a lost, repeated or reordered item adds to errors. Each case runs both with and without
// compaction on every allocation.
TEST_F(Threads, ProducerAndConsumerMove10000ItemsInOrder) {
    for (bool stress : STRESS_LEVELS) {
        Vm vm;
        compactAlways(vm, stress);
        addThreadSupport(vm);
        ClassSpec& pc = vm.cls("PC");
        pc.field("lock", OBJ, ACC_STATIC)
            .field("full", "I", ACC_STATIC)
            .field("value", "I", ACC_STATIC)
            .field("errors", "I", ACC_STATIC)
            .field("received", "I", ACC_STATIC);
        Code& produce = vm.cls("Producer", "java/lang/Thread").method("run", "()V").locals(2).code;
        // After every wake-up, control returns to "check" and tests full again. A wake that finds
        // the slot still full simply waits once more.
        produce.iconst(0)
            .istore(1)
            .label("next")
            .getstatic("PC", "lock", OBJ)
            .op(OP_MONITORENTER)
            .label("check")
            .getstatic("PC", "full", "I")
            .branch(OP_IFEQ, "put")
            .getstatic("PC", "lock", OBJ);
        // A timeout of 0 corresponds to the untimed wait(), the same as in the interrupt cases'
        // wait().
        waitOn(produce, 0)
            .branch(OP_GOTO, "check")
            .label("put")
            .iload(1)
            .putstatic("PC", "value", "I")
            .iconst(1)
            .putstatic("PC", "full", "I")
            .getstatic("PC", "lock", OBJ)
            .invokestatic("TN", "notifyAll", "(Ljava/lang/Object;)V")
            .getstatic("PC", "lock", OBJ)
            .op(OP_MONITOREXIT)
            .iinc(1, 1)
            .iload(1)
            .sipush(10000)
            .branch(OP_IF_ICMPLT, "next")
            .op(OP_RETURN);
        Code& consume = vm.cls("Consumer", "java/lang/Thread").method("run", "()V").locals(2).code;
        consume.iconst(0)
            .istore(1)
            .label("next")
            .getstatic("PC", "lock", OBJ)
            .op(OP_MONITORENTER)
            .label("check")
            .getstatic("PC", "full", "I")
            .branch(OP_IFNE, "take")
            .getstatic("PC", "lock", OBJ);
        // The consumer waits while full is 0.
        waitOn(consume, 0)
            .branch(OP_GOTO, "check")
            .label("take")
            .getstatic("PC", "value", "I")
            .iload(1)
            .branch(OP_IF_ICMPEQ, "inOrder")
            .getstatic("PC", "errors", "I")
            .iconst(1)
            .op(OP_IADD)
            .putstatic("PC", "errors", "I")
            .label("inOrder")
            .iconst(0)
            .putstatic("PC", "full", "I")
            .getstatic("PC", "received", "I")
            .iconst(1)
            .op(OP_IADD)
            .putstatic("PC", "received", "I")
            .getstatic("PC", "lock", OBJ)
            .invokestatic("TN", "notifyAll", "(Ljava/lang/Object;)V")
            .getstatic("PC", "lock", OBJ)
            .op(OP_MONITOREXIT)
            .iinc(1, 1)
            .iload(1)
            .sipush(10000)
            .branch(OP_IF_ICMPLT, "next")
            .op(OP_RETURN);
        Code& main = pc.method("main", MAIN_SIG, MAIN_FLAGS).locals(2).code;
        main.newObject("java/lang/Object").putstatic("PC", "lock", OBJ);
        // The consumer is started first.
        startThread(main, "Consumer", 1);
        startThread(main, "Producer", 1);
        main.op(OP_RETURN);
        // errors starts at -1, so a value that was never read back cannot pass as 0.
        int32_t received = 0, errors = -1;
        vm.afterRun = [&] {
            received = *vm.staticAddress("PC", "received");
            errors = *vm.staticAddress("PC", "errors");
        };
        RunResult r = vm.run("PC");
        EXPECT_EQ(r.exitCode, 0) << "stress " << stress << "\n" << r.trace;
        EXPECT_EQ(received, 10000) << "stress " << stress;
        EXPECT_EQ(errors, 0) << "stress " << stress;
    }
}

// main enters the lock three times, waits 100 ms on it, and then reads the lock's depth and state.
// The wait must not end before its time, must give back all three holds on return, and must leave
// the lock in its inflated state.
TEST_F(Threads, TimedWaitReturnsAfterItsTimeOwningTheMonitorAtItsDepth) {
    Vm vm;
    addThreadSupport(vm);
    ClassSpec& tw = vm.cls("TW");
    tw.field("lock", OBJ, ACC_STATIC)
        .field("t0", "J", ACC_STATIC)
        .field("t1", "J", ACC_STATIC)
        .field("depth", "I", ACC_STATIC)
        .field("state", "I", ACC_STATIC);
    Code& main = tw.method("main", MAIN_SIG, MAIN_FLAGS).code;
    main.newObject("java/lang/Object").putstatic("TW", "lock", OBJ);
    // Three nested enters give a hold depth of 3, which the wait has to release and then restore.
    for (int i = 0; i < 3; i++) main.getstatic("TW", "lock", OBJ).op(OP_MONITORENTER);
    millis(main).putstatic("TW", "t0", "J").getstatic("TW", "lock", OBJ);
    waitOn(main, 100);
    millis(main)
        .putstatic("TW", "t1", "J")
        .getstatic("TW", "lock", OBJ)
        .invokestatic("TN", "depth", "(Ljava/lang/Object;)I")
        .putstatic("TW", "depth", "I")
        .getstatic("TW", "lock", OBJ)
        .invokestatic("TN", "lockState", "(Ljava/lang/Object;)I")
        .putstatic("TW", "state", "I");
    // Three exits match the three enters before main returns.
    for (int i = 0; i < 3; i++) main.getstatic("TW", "lock", OBJ).op(OP_MONITOREXIT);
    main.op(OP_RETURN);
    int64_t waited = 0;
    int32_t depth = 0, state = 0;
    vm.afterRun = [&] {
        waited = staticLong(vm, "TW", "t1") - staticLong(vm, "TW", "t0");
        depth = *vm.staticAddress("TW", "depth");
        state = *vm.staticAddress("TW", "state");
    };
    RunResult r = vm.run("TW");
    EXPECT_EQ(r.exitCode, 0) << r.trace;
    EXPECT_GE(waited, 100) << "not woken before its time";
    EXPECT_EQ(depth, 3);
    EXPECT_EQ(state, LOCK_INFLATED);
}

// Each case acts on IM.lock while main does not own it. The handler h stores 2, and falling
// through to "e" stores 1, so r equals 2 only if the exception reached the Java handler.
TEST_F(Threads, IllegalMonitorStateExceptionReachesJavaHandlers) {
    struct Case {
        const char* name;
        std::function<void(Code&)> op;  // works on the unowned object in IM.lock
    };
    const Case cases[] = {
        {"wait without owning", [](Code& c) { waitOn(c.getstatic("IM", "lock", OBJ), 0); }},
        {"timed wait without owning", [](Code& c) { waitOn(c.getstatic("IM", "lock", OBJ), 10); }},
        {"notify without owning",
         [](Code& c) { c.getstatic("IM", "lock", OBJ).invokestatic("TN", "notify", "(Ljava/lang/Object;)V"); }},
        {"notifyAll without owning",
         [](Code& c) { c.getstatic("IM", "lock", OBJ).invokestatic("TN", "notifyAll", "(Ljava/lang/Object;)V"); }},
        // the handler range ends right behind the instruction that raises
        {"monitorexit without owning", [](Code& c) { c.getstatic("IM", "lock", OBJ).op(OP_MONITOREXIT); }},
        {"notify of a lock another thread holds",
         [](Code& c) {
             // main sleeps 20 ms, so the Holder has time to enter the lock and is still inside its
             // 50 ms sleep holding the lock when main acts.
             startThread(c, "Holder", 1);
             sleepMs(c, 20).getstatic("IM", "lock", OBJ).invokestatic("TN", "notify", "(Ljava/lang/Object;)V");
         }},
        {"wait on a lock another thread holds",
         [](Code& c) {
             startThread(c, "Holder", 1);
             waitOn(sleepMs(c, 20).getstatic("IM", "lock", OBJ), 0);
         }},
    };
    for (const Case& k : cases) {
        Vm vm;
        addThreadSupport(vm);
        ClassSpec& im = vm.cls("IM");
        im.field("lock", OBJ, ACC_STATIC).field("r", "I", ACC_STATIC);
        // Holder enters the lock, sleeps 50 ms and exits, so the lock is owned by another thread
        // for that span.
        Code& hold = vm.cls("Holder", "java/lang/Thread").method("run", "()V").code;
        sleepMs(hold.getstatic("IM", "lock", OBJ).op(OP_MONITORENTER), 50)
            .getstatic("IM", "lock", OBJ)
            .op(OP_MONITOREXIT)
            .op(OP_RETURN);
        MethodSpec& m = im.method("main", MAIN_SIG, MAIN_FLAGS).locals(2);
        // "s" is placed after the lock is created and stored, so only the case's own code lies
        // inside the handler range.
        m.code.newObject("java/lang/Object").putstatic("IM", "lock", OBJ).label("s");
        k.op(m.code);
        // "e" follows the case's code directly, so the range ends right behind the instruction
        // that raises.
        m.code.label("e")
            .iconst(1)
            .putstatic("IM", "r", "I")
            .op(OP_RETURN)
            .label("h")
            .op(OP_POP)
            .iconst(2)
            .putstatic("IM", "r", "I")
            .op(OP_RETURN);
        m.handler("s", "e", "h", "java/lang/IllegalMonitorStateException");
        int32_t result = 0;
        vm.afterRun = [&] { result = *vm.staticAddress("IM", "r"); };
        RunResult r = vm.run("IM");
        EXPECT_EQ(r.exitCode, 0) << k.name << "\n" << r.trace;
        EXPECT_EQ(result, 2) << k.name << ": the handler did not catch IllegalMonitorStateException\n" << r.trace;
    }
}

// A thread blocked in sleep or wait, interrupted by main, must land in the handler
// whose range ends right behind the blocking invoke, as javac lays out
// try { Thread.sleep(n); } catch (InterruptedException e) {}.
TEST_F(Threads, InterruptReachesTheHandlerAroundTheBlockingCall) {
    struct Case {
        const char* name;
        std::function<void(Code&)> op;
        // When the value is -1, main interrupts immediately after starting the thread, without
        // sleeping first.
        int interruptAfterMs;  // -1: before the thread first runs
        // Every case allows at most one millisecond less than ten minutes. A block that lasted its
        // full time was not ended by the interrupt.
        int64_t maxBlockedMs;
    };
    // INT64_MAX is the Long.MAX_VALUE in the case names.
    const int64_t forever = INT64_MAX;
    // a block that the interrupt did not end lasts at least its own time (ten minutes,
    // or for ever): less than that is the interrupt's doing however busy the machine
    const int64_t tenMinutes = 600000;
    const Case cases[] = {
        {"sleep(600000)", [=](Code& c) { sleepMs(c, tenMinutes); }, 60, tenMinutes - 1},
        {"sleep(Long.MAX_VALUE)", [=](Code& c) { sleepMs(c, forever); }, 60, tenMinutes - 1},
        {"wait()", [](Code& c) { waitOn(c.getstatic("IR", "lock", OBJ), 0); }, 60, tenMinutes - 1},
        {"wait(600000)", [=](Code& c) { waitOn(c.getstatic("IR", "lock", OBJ), tenMinutes); }, 60, tenMinutes - 1},
        {"wait(Long.MAX_VALUE)", [=](Code& c) { waitOn(c.getstatic("IR", "lock", OBJ), forever); }, 60, tenMinutes - 1},
        {"interrupted before sleep(600000): raised at once", [=](Code& c) { sleepMs(c, tenMinutes); }, -1,
         tenMinutes - 1},
        {"interrupted before wait(): raised at once", [](Code& c) { waitOn(c.getstatic("IR", "lock", OBJ), 0); }, -1,
         tenMinutes - 1},
    };
    // Every case runs both with and without compaction on each allocation.
    for (bool stress : STRESS_LEVELS)
        for (const Case& k : cases) {
            Vm vm;
            compactAlways(vm, stress);
            addThreadSupport(vm);
            ClassSpec& ir = vm.cls("IR");
            ir.field("lock", OBJ, ACC_STATIC)
                .field("caught", "I", ACC_STATIC)
                .field("depth", "I", ACC_STATIC)
                .field("t0", "J", ACC_STATIC)
                .field("t1", "J", ACC_STATIC)
                .field("ti", "J", ACC_STATIC);
            MethodSpec& run = vm.cls("Blocker", "java/lang/Thread").method("run", "()V");
            Code& c = run.code;
            // The Blocker owns the lock before t0 is taken, so the wait cases wait on a monitor
            // they hold, and the handler can check it still holds it.
            millis(c.getstatic("IR", "lock", OBJ).op(OP_MONITORENTER)).putstatic("IR", "t0", "J").label("s");
            k.op(c);
            // Reaching "e" means the block ended without an exception, so caught is set to 1.
            c.label("e")
                .iconst(1)
                .putstatic("IR", "caught", "I")
                .branch(OP_GOTO, "out")
                .label("h")
                .op(OP_POP)
                .getstatic("IR", "lock", OBJ)
                .invokestatic("TN", "depth", "(Ljava/lang/Object;)I")
                .putstatic("IR", "depth", "I")
                .iconst(2)
                .putstatic("IR", "caught", "I")
                .label("out");
            // t1 is taken on both paths, just before the monitor is released.
            millis(c).putstatic("IR", "t1", "J").getstatic("IR", "lock", OBJ).op(OP_MONITOREXIT).op(OP_RETURN);
            run.handler("s", "e", "h", "java/lang/InterruptedException");
            Code& main = ir.method("main", MAIN_SIG, MAIN_FLAGS).locals(2).code;
            main.newObject("java/lang/Object").putstatic("IR", "lock", OBJ);
            startThread(main, "Blocker", 1);
            // main waits 60 ms so the Blocker is already blocked when it is interrupted.
            if (k.interruptAfterMs >= 0) sleepMs(main, k.interruptAfterMs);
            millis(main).putstatic("IR", "ti", "J");
            // The Blocker's reference in local 1 is the target of the interrupt.
            main.aload(1).invokestatic("TN", "interrupt", "(Ljava/lang/Thread;)V").op(OP_RETURN);
            int32_t caught = 0, depth = 0;
            int64_t blocked = 0, wokeAfterInterrupt = 0;
            vm.afterRun = [&] {
                // The time from the interrupt to the Blocker's wake-up must not be negative.
                wokeAfterInterrupt = staticLong(vm, "IR", "t1") - staticLong(vm, "IR", "ti");
                caught = *vm.staticAddress("IR", "caught");
                depth = *vm.staticAddress("IR", "depth");
                // blocked spans from just before the blocking call until the wake-up.
                blocked = staticLong(vm, "IR", "t1") - staticLong(vm, "IR", "t0");
            };
            RunResult r = vm.run("IR");
            EXPECT_EQ(r.exitCode, 0) << k.name << (stress ? " (compacting)" : "") << "\n" << r.trace;
            EXPECT_EQ(caught, 2) << k.name << (stress ? " (compacting)" : "") << ": not caught around the call\n"
                                 << r.trace;
            // The Blocker entered once, so the handler must find a depth of 1, restored after the
            // wait gave the monitor up.
            EXPECT_EQ(depth, 1) << k.name << ": the handler must own the monitor as before";
            // Measured from the interrupt, not from the block: a loaded host may run the
            // blocker late, but it must not wake before it is interrupted.
            EXPECT_GE(wokeAfterInterrupt, 0) << k.name << ": woke before the interrupt";
            EXPECT_LE(blocked, k.maxBlockedMs) << k.name;
            // An InterruptedException that escaped the handler would show as "Uncaught" in the
            // trace.
            EXPECT_EQ(r.trace.find("Uncaught"), std::string::npos) << k.name << "\n" << r.trace;
        }
}

// B waits for A's static initializer; an interrupt meanwhile does not end that wait, but
// stays pending for B's next sleep.
TEST_F(Threads, WaitForAnotherThreadsInitializerIsNotInterrupted) {
    // Thread A runs Slow's initializer, which sleeps 100 ms before setting v to 7. Thread B calls
    // Slow.get 20 ms in and must wait for A to finish. main interrupts B at 60 ms, during that
    // wait, but the wait continues until the initializer is done, and B then sees 7. The interrupt
    // stays pending, so B's next sleep raises it without sleeping.
    for (bool stress : STRESS_LEVELS) {
        Vm vm;
        compactAlways(vm, stress);
        addThreadSupport(vm);
        ClassSpec& slow = vm.cls("Slow");
        slow.field("v", "I", ACC_STATIC);
        // The 100 ms sleep keeps the initializer running past main's interrupt at 60 ms.
        sleepMs(slow.method("<clinit>", "()V", ACC_STATIC).code, 100)
            .iconst(7)
            .putstatic("Slow", "v", "I")
            .op(OP_RETURN);
        slow.method("get", "()I", ACC_STATIC).code.getstatic("Slow", "v", "I").op(OP_IRETURN);
        ClassSpec& res = vm.cls("R");
        res.field("seenA", "I", ACC_STATIC)
            .field("seenB", "I", ACC_STATIC)
            .field("caught", "I", ACC_STATIC)
            .field("t0", "J", ACC_STATIC)
            .field("t1", "J", ACC_STATIC);
        vm.cls("A", "java/lang/Thread")
            .method("run", "()V")
            .code.invokestatic("Slow", "get", "()I")
            .putstatic("R", "seenA", "I")
            .op(OP_RETURN);
        MethodSpec& b = vm.cls("B", "java/lang/Thread").method("run", "()V");
        // The 20 ms sleep gives A time to begin the initializer before B needs the class.
        sleepMs(b.code, 20).invokestatic("Slow", "get", "()I").putstatic("R", "seenB", "I");
        // t0 is taken after the wait for the initializer, so slept measures only the 5000 ms
        // sleep.
        millis(b.code).putstatic("R", "t0", "J").label("s");
        // If the interrupt had been lost, this sleep would run its full 5000 ms and then set
        // caught to 1.
        sleepMs(b.code, 5000)
            .label("e")
            .iconst(1)
            .putstatic("R", "caught", "I")
            .op(OP_RETURN)
            .label("h")
            .op(OP_POP)
            .iconst(2)
            .putstatic("R", "caught", "I");
        millis(b.code).putstatic("R", "t1", "J").op(OP_RETURN);
        b.handler("s", "e", "h", "java/lang/InterruptedException");
        Code& main = res.method("main", MAIN_SIG, MAIN_FLAGS).locals(3).code;
        startThread(main, "A", 1);
        startThread(main, "B", 2);
        // 60 ms falls after B begins waiting, at about 20 ms, and before the initializer ends, at
        // about 100 ms.
        sleepMs(main, 60).aload(2).invokestatic("TN", "interrupt", "(Ljava/lang/Thread;)V").op(OP_RETURN);
        int32_t seenA = 0, seenB = 0, caught = 0;
        int64_t slept = -1;
        vm.afterRun = [&] {
            seenA = *vm.staticAddress("R", "seenA");
            seenB = *vm.staticAddress("R", "seenB");
            caught = *vm.staticAddress("R", "caught");
            slept = staticLong(vm, "R", "t1") - staticLong(vm, "R", "t0");
        };
        RunResult r = vm.run("R");
        EXPECT_EQ(r.exitCode, 0) << "stress " << stress << "\n" << r.trace;
        EXPECT_EQ(seenA, 7) << "stress " << stress;
        EXPECT_EQ(seenB, 7) << "stress " << stress << ": B must wait for the initializer and then see its work\n"
                            << r.trace;
        EXPECT_EQ(caught, 2) << "stress " << stress << ": the interrupt must stay pending for B's next sleep";
        EXPECT_GE(slept, 0) << "stress " << stress;
        // A pending interrupt should end the sleep almost at once; anything near 5000 ms shows the
        // sleep actually ran.
        EXPECT_LT(slept, 40) << "stress " << stress << ": the pending interrupt is raised without sleeping";
    }
}

// A failing initializer wakes the thread that waits for it with NoClassDefFoundError.
TEST_F(Threads, FailedInitializerWakesItsWaiter) {
    // Bad's initializer sleeps 60 ms and then throws. UA, which starts after 1 ms, runs the
    // initializer and receives the error it raises. UB arrives after 20 ms, waits for the
    // initializer, and is woken with NoClassDefFoundError. The two handlers tell the outcomes
    // apart: 1 for NoClassDefFoundError, 2 for any other Error.
    Vm vm;
    addThreadSupport(vm);
    ClassSpec& bad = vm.cls("Bad");
    bad.field("v", "I", ACC_STATIC);
    sleepMs(bad.method("<clinit>", "()V", ACC_STATIC).code, 60).newObject("java/lang/RuntimeException").op(OP_ATHROW);
    bad.method("get", "()I", ACC_STATIC).code.getstatic("Bad", "v", "I").op(OP_IRETURN);
    ClassSpec& res = vm.cls("F");
    res.field("a", "I", ACC_STATIC).field("b", "I", ACC_STATIC);
    // Builds a Thread subclass named by name. It sleeps delay ms, calls Bad.get, and records in
    // F.field which handler caught the failure.
    auto user = [&](const char* name, const char* field, int delay) {
        MethodSpec& m = vm.cls(name, "java/lang/Thread").method("run", "()V");
        sleepMs(m.code, delay)
            .label("s")
            .invokestatic("Bad", "get", "()I")
            .op(OP_POP)
            .label("e")
            .op(OP_RETURN)
            .label("h")
            .op(OP_POP)
            .iconst(1)
            .putstatic("F", field, "I")
            .op(OP_RETURN)
            .label("h2")
            .op(OP_POP)
            .iconst(2)
            .putstatic("F", field, "I")
            .op(OP_RETURN);
        // The NoClassDefFoundError handler is listed first. Being an Error itself, it would
        // otherwise be caught by the Error handler and recorded as 2.
        m.handler("s", "e", "h", "java/lang/NoClassDefFoundError");
        m.handler("s", "e", "h2", "java/lang/Error");
    };
    // UA's 1 ms delay makes it the first to reach Bad, and UB's 20 ms arrives while the
    // initializer is still sleeping.
    user("UA", "a", 1);
    user("UB", "b", 20);
    Code& main = res.method("main", MAIN_SIG, MAIN_FLAGS).locals(2).code;
    startThread(main, "UA", 1);
    startThread(main, "UB", 1);
    main.op(OP_RETURN);
    int32_t a = 0, b = 0;
    vm.afterRun = [&] {
        a = *vm.staticAddress("F", "a");
        b = *vm.staticAddress("F", "b");
    };
    RunResult r = vm.run("F");
    EXPECT_EQ(r.exitCode, 0) << r.trace;
    EXPECT_EQ(a, 2) << "the initialising thread sees the initializer's Error";
    EXPECT_EQ(b, 1) << "the waiting thread is woken and sees NoClassDefFoundError";
}

// main holds the SW object's monitor while starting it and releases it only after 30 ms and after
// setting released. The synchronized run must enter that monitor before its first bytecode, so it
// blocks until then and sees released as 1, with a hold depth of 1.
TEST_F(Threads, SynchronizedRunEntersItsMonitorBeforeTheFirstBytecode) {
    Vm vm;
    addThreadSupport(vm);
    ClassSpec& sr = vm.cls("SR");
    sr.field("released", "I", ACC_STATIC).field("seen", "I", ACC_STATIC).field("depth", "I", ACC_STATIC);
    vm.cls("SW", "java/lang/Thread")
        .method("run", "()V", ACC_PUBLIC | ACC_SYNCHRONIZED)
        .code.getstatic("SR", "released", "I")
        .putstatic("SR", "seen", "I")
        .aload(0)
        .invokestatic("TN", "depth", "(Ljava/lang/Object;)I")
        .putstatic("SR", "depth", "I")
        .op(OP_RETURN);
    Code& main = sr.method("main", MAIN_SIG, MAIN_FLAGS).locals(2).code;
    // The thread object itself is the monitor that the synchronized run method uses.
    main.newObject("SW")
        .astore(1)
        .aload(1)
        .op(OP_MONITORENTER)
        .aload(1)
        .invokestatic("TN", "start", "(Ljava/lang/Thread;)V");
    // released is set before the monitorexit, so a run that waited for the monitor always reads 1.
    sleepMs(main, 30).iconst(1).putstatic("SR", "released", "I").aload(1).op(OP_MONITOREXIT).op(OP_RETURN);
    int32_t seen = 0, depth = 0;
    vm.afterRun = [&] {
        seen = *vm.staticAddress("SR", "seen");
        depth = *vm.staticAddress("SR", "depth");
    };
    RunResult r = vm.run("SR");
    EXPECT_EQ(r.exitCode, 0) << r.trace;
    EXPECT_EQ(seen, 1) << "run started before main let go of the thread's monitor";
    EXPECT_EQ(depth, 1);
}

// main joins JW by hand. Holding JW's monitor, it waits on JW while JW is alive, so only JW's end
// can wake it quickly. seen is 1 only if JW's write to done came before the join returned.
TEST_F(Threads, DeathOfAThreadWakesThoseWaitingOnIt) {
    Vm vm;
    addThreadSupport(vm);
    ClassSpec& j = vm.cls("J");
    j.field("done", "I", ACC_STATIC)
        .field("seen", "I", ACC_STATIC)
        .field("t0", "J", ACC_STATIC)
        .field("t1", "J", ACC_STATIC);
    sleepMs(vm.cls("JW", "java/lang/Thread").method("run", "()V").code, 30)
        .iconst(1)
        .putstatic("J", "done", "I")
        .op(OP_RETURN);
    Code& main = j.method("main", MAIN_SIG, MAIN_FLAGS).locals(2).code;
    startThread(main, "JW", 1);
    // The isAlive check runs under the monitor and is repeated after each wake.
    millis(main)
        .putstatic("J", "t0", "J")
        .aload(1)
        .op(OP_MONITORENTER)
        .label("check")
        .aload(1)
        .invokestatic("TN", "isAlive", "(Ljava/lang/Thread;)Z")
        .branch(OP_IFEQ, "out")
        .aload(1);
    waitOn(main, 600000)
        .branch(OP_GOTO, "check")
        .label("out")
        .aload(1)
        .op(OP_MONITOREXIT)
        .getstatic("J", "done", "I")
        .putstatic("J", "seen", "I");
    millis(main).putstatic("J", "t1", "J").op(OP_RETURN);
    int32_t seen = 0;
    int64_t joined = 0;
    vm.afterRun = [&] {
        seen = *vm.staticAddress("J", "seen");
        joined = staticLong(vm, "J", "t1") - staticLong(vm, "J", "t0");
    };
    RunResult r = vm.run("J");
    EXPECT_EQ(r.exitCode, 0) << r.trace;
    EXPECT_EQ(seen, 1);
    // a wait of ten minutes that the end did not wake would last that long
    EXPECT_LT(joined, 600000) << "the waiter was not woken by the thread's end";
}

// Sums the user and system CPU time of the calling OS thread, in microseconds. This is the thread
// that runs vm.run, so the green threads' work is measured here.
int64_t threadCpuMicros() {
    struct rusage u;
    getrusage(RUSAGE_THREAD, &u);
    return (int64_t)(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000000 + u.ru_utime.tv_usec + u.ru_stime.tv_usec;
}

// One run of four sleepers; an empty result means they all kept to their times.
std::string sleepersOnce() {
    // The longest delay, 300 ms, sets the shortest possible run time, and the two 300 ms sleepers
    // share the same deadline.
    const int delays[] = {100, 170, 300, 300};
    const int n = sizeof delays / sizeof delays[0];
    Vm vm;
    addThreadSupport(vm);
    ClassSpec& z = vm.cls("Z");
    z.field("late", "[I", ACC_STATIC);
    ClassSpec& zw = vm.cls("ZW", "java/lang/Thread");
    // Each ZW carries its own delay and its index into Z.late.
    zw.field("delay", "I").field("index", "I");
    // late[index] = time slept - delay
    zw.method("run", "()V")
        .locals(3)
        .code.invokestatic("TN", "millis", "()J")
        .lstore(1)
        .aload(0)
        .getfield("ZW", "delay", "I")
        .op(OP_I2L)
        .invokestatic("TN", "sleep", "(J)V")
        .getstatic("Z", "late", "[I")
        .aload(0)
        .getfield("ZW", "index", "I")
        .invokestatic("TN", "millis", "()J")
        .lload(1)
        .op(OP_LSUB)
        .op(OP_L2I)
        .aload(0)
        .getfield("ZW", "delay", "I")
        .op(OP_ISUB)
        .op(OP_IASTORE)
        .op(OP_RETURN);
    Code& main = z.method("main", MAIN_SIG, MAIN_FLAGS).locals(2).code;
    // late has one entry for each sleeper.
    main.iconst(n).newarray(T_INT).putstatic("Z", "late", "[I");
    for (int i = 0; i < n; i++) {
        main.newObject("ZW")
            .astore(1)
            .aload(1)
            .iconst(delays[i])
            .putfield("ZW", "delay", "I")
            .aload(1)
            .iconst(i)
            .putfield("ZW", "index", "I")
            .aload(1)
            .invokestatic("TN", "start", "(Ljava/lang/Thread;)V");
    }
    main.op(OP_RETURN);
    // Each entry starts at -1 and is replaced only by the hook. If the hook never runs, every
    // sleeper is reported as having woken early.
    std::vector<int32_t> late(n, -1);
    vm.afterRun = [&] {
        // The static holds the int array's reference, and u.cdata gives its elements.
        ArrayObject* a = (ArrayObject*)(uintptr_t)*vm.staticAddress("Z", "late");
        for (int i = 0; i < n; i++) late[i] = a->u.cdata[i];
    };
    int64_t cpu0 = threadCpuMicros();
    auto wall0 = std::chrono::steady_clock::now();
    RunResult r = vm.run("Z");
    int64_t wallMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - wall0).count();
    int64_t cpuMs = (threadCpuMicros() - cpu0) / 1000;
    std::ostringstream out;
    if (r.exitCode != 0) out << "exit " << r.exitCode << "\n" << r.trace;
    // The limit is 290 rather than 300, leaving room for rounding to whole milliseconds.
    if (wallMs < 290) out << "the run took only " << wallMs << " ms\n";  // the VM clock counts whole milliseconds
    // While every thread sleeps, the run should use almost no CPU; 30 ms or more means the VM kept
    // running instead of blocking.
    if (cpuMs >= 30)
        out << "the VM spun while every thread slept (" << cpuMs << " ms CPU in a " << wallMs << " ms run)\n";
    for (int i = 0; i < n; i++) {
        // late is time slept minus delay: a negative value means the sleeper woke early, and more
        // than 20 ms means it woke late.
        if (late[i] < 0) out << "sleeper " << i << " woke early (" << late[i] << " ms)\n";
        if (late[i] > 20) out << "sleeper " << i << " woke late (" << late[i] << " ms)\n";
    }
    return out.str();
}

// A busy test machine may hold a waking thread back now and then: a fault of the
// scheduler shows in every attempt, a busy host not.
TEST_F(Threads, SleepersUseNoCpuAndWakeOnTime) {
    std::string failures;
    // Up to three runs are tried, and the test passes at the first clean one. It fails only when
    // all three report problems, and then all their reports are printed together.
    for (int attempt = 1; attempt <= 3; attempt++) {
        std::string f = sleepersOnce();
        if (f.empty()) return;
        failures += "attempt " + std::to_string(attempt) + ":\n" + f;
    }
    ADD_FAILURE() << failures;
}

}  // namespace
