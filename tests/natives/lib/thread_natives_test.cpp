// The Thread, Object and PrioritySchedule natives run from Java code on hand-built
// classes: each case's main leaves its answer in R.r (and R.r2).
#include <gtest/gtest.h>

#include <functional>

#include "natives/lib/object_natives.h"
#include "natives/lib/thread_natives.h"
#include "platform/events.h"
#include "support/vmasm.h"

using namespace vmasm;

namespace {

// Descriptor and flags of a Java entry point main(String[]), given to every class M built here.
const char* const MAIN_SIG = "([Ljava/lang/String;)V";
const uint32_t MAIN_FLAGS = ACC_PUBLIC | ACC_STATIC;
// Field descriptor of R.seen, the static where a worker leaves the Thread object it got from
// currentThread.
const char* const THREAD = "Ljava/lang/Thread;";
// Internal class name, with slashes, of the scheduler class whose static natives addNatives binds.
const char* const PS = "com/movane/micro/thread/PrioritySchedule";

// Each test runs between SysTimerInit and SysTimerTerm, paired in SetUp and TearDown.
class ThreadNatives : public ::testing::Test {
protected:
    void SetUp() override { SysTimerInit(); }
    void TearDown() override { SysTimerTerm(); }
};

// The natives bound where the library declares them: instance natives on a Thread
// subclass, static ones on N and on PrioritySchedule.
void addNatives(Vm& vm) {
    // The exception classes get their superclass chain here, so IllegalThreadStateException is
    // also an IllegalArgumentException and a handler for the latter would catch both.
    vm.cls("java/lang/InterruptedException", "java/lang/Exception");
    vm.cls("java/lang/IllegalArgumentException", "java/lang/RuntimeException");
    vm.cls("java/lang/IllegalThreadStateException", "java/lang/IllegalArgumentException");
    // Instance natives are declared with flags 0 on T, and every worker class (Mark, Sleeper,
    // Waiter) extends T, so invokevirtual on T reaches them for any worker.
    ClassSpec& t = vm.cls("T", "java/lang/Thread");
    t.nativeMethod("nativeStart", "()V", 0, Java_java_lang_Thread_nativeStart);
    t.nativeMethod("isAlive", "()Z", 0, Java_java_lang_Thread_isAlive);
    t.nativeMethod("setPriority0", "(I)V", 0, Java_java_lang_Thread_setPriority0);
    t.nativeMethod("interrupt0", "()V", 0, Java_java_lang_Thread_interrupt0);
    // On N, wait0, notify and notifyAll are static and take the object as their first argument
    // rather than as a receiver.
    ClassSpec& n = vm.cls("N");
    n.nativeMethod("sleep0", "(J)V", ACC_STATIC, Java_java_lang_Thread_sleep0);
    n.nativeMethod("currentThread", "()Ljava/lang/Thread;", ACC_STATIC, Java_java_lang_Thread_currentThread);
    n.nativeMethod("yield", "()V", ACC_STATIC, Java_java_lang_Thread_yield);
    n.nativeMethod("activeCount", "()I", ACC_STATIC, Java_java_lang_Thread_activeCount);
    n.nativeMethod("wait0", "(Ljava/lang/Object;J)V", ACC_STATIC, Java_java_lang_Object_wait0);
    n.nativeMethod("notify", "(Ljava/lang/Object;)V", ACC_STATIC, Java_java_lang_Object_notify);
    n.nativeMethod("notifyAll", "(Ljava/lang/Object;)V", ACC_STATIC, Java_java_lang_Object_notifyAll);
    ClassSpec& ps = vm.cls(PS);
    ps.nativeMethod("disableSwitchThread", "()V", ACC_STATIC,
                    Java_com_movane_micro_thread_PrioritySchedule_disableSwitchThread);
    ps.nativeMethod("enableSwitchThread", "()V", ACC_STATIC,
                    Java_com_movane_micro_thread_PrioritySchedule_enableSwitchThread);
    ps.nativeMethod("setDispatchPriority", "(I)V", ACC_STATIC,
                    Java_com_movane_micro_thread_PrioritySchedule_setDispatchPriority);
    ps.nativeMethod("getDispatchPriority", "()I", ACC_STATIC,
                    Java_com_movane_micro_thread_PrioritySchedule_getDispatchPriority);
    // Shared results: r and r2 are read after the run, flag is set to 1 by Mark, and seen holds a
    // Thread reference.
    vm.cls("R")
        .field("r", "I", ACC_STATIC)
        .field("r2", "I", ACC_STATIC)
        .field("flag", "I", ACC_STATIC)
        .field("seen", THREAD, ACC_STATIC);
}

// Pushes ms as a two-slot long constant, then calls N.sleep0; it returns the Code so that calls
// can be chained.
Code& sleep0(Code& c, int64_t ms) { return c.ldc2Long(ms).invokestatic("N", "sleep0", "(J)V"); }
// Allocates an instance of cls with no constructor call and stores it in the given local.
Code& newT(Code& c, const char* cls, int local) { return c.newObject(cls).astore(local); }
// Loads the thread from the local and calls nativeStart on it through T.
Code& start(Code& c, int local) { return c.aload(local).invokevirtual("T", "nativeStart", "()V"); }

struct ThreadCase {
    const char* name;
    // Adds the case's worker classes and the body of main (locals 1 to 3 free).
    std::function<void(Vm&, MethodSpec& main)> build;
    // Expected final values of R.r and R.r2.
    int32_t r, r2;
    const char* trace;  // a line the trace must hold, or null
};

// Each case gets a fresh Vm with the natives, the Mark worker and an empty main, so no thread,
// static or scheduler state carries over from one case to the next.
void runCases(const ThreadCase* cases, size_t count) {
    for (size_t i = 0; i < count; i++) {
        const ThreadCase& k = cases[i];
        Vm vm;
        addNatives(vm);
        // a worker that marks R.flag and remembers its currentThread
        vm.cls("Mark", "T")
            .method("run", "()V")
            .code.iconst(1)
            .putstatic("R", "flag", "I")
            .invokestatic("N", "currentThread", "()Ljava/lang/Thread;")
            .putstatic("R", "seen", THREAD)
            .op(OP_RETURN);
        // Local 0 holds main's String[] argument, which leaves locals 1 to 3 for the case.
        MethodSpec& main = vm.cls("M").method("main", MAIN_SIG, MAIN_FLAGS).locals(4);
        k.build(vm, main);
        int32_t r = 0, r2 = 0;
        // Runs once the program has ended, so R.r and R.r2 hold their final values, including
        // those written by workers after main returned.
        vm.afterRun = [&] {
            r = *vm.staticAddress("R", "r");
            r2 = *vm.staticAddress("R", "r2");
        };
        RunResult result = vm.run("M");
        // Every case must end with exit code 0, so a raised exception that nothing catches also
        // fails the case.
        EXPECT_EQ(result.exitCode, 0) << k.name << "\n" << result.trace;
        EXPECT_EQ(r, k.r) << k.name << "\n" << result.trace;
        EXPECT_EQ(r2, k.r2) << k.name;
        // The trace is checked only when the case names a line to look for.
        if (k.trace) {
            EXPECT_NE(result.trace.find(k.trace), std::string::npos) << k.name << "\n" << result.trace;
        }
    }
}

// main: r = 2 when the body raises the exception class, else 1.
std::function<void(Vm&, MethodSpec&)> raises(const char* exceptionClass, std::function<void(Code&)> body) {
    // Only body lies between labels s and e, so only it is guarded; the normal path falls through
    // to e and stores 1, and handler h pops the exception reference it receives on entry and
    // stores 2.
    return [=](Vm&, MethodSpec& m) {
        m.code.label("s");
        body(m.code);
        m.code.label("e")
            .iconst(1)
            .putstatic("R", "r", "I")
            .op(OP_RETURN)
            .label("h")
            .op(OP_POP)
            .iconst(2)
            .putstatic("R", "r", "I")
            .op(OP_RETURN);
        // The handler catches only exceptionClass and its subclasses; any other exception leaves
        // main.
        m.handler("s", "e", "h", exceptionClass);
    };
}

// Workers are scheduled by the VM, so cases that need a worker to run first make main sleep for 10
// or 20 ms before they read what the worker wrote.
TEST_F(ThreadNatives, Thread) {
    const ThreadCase cases[] = {
        {"setPriority0(0) stores 1",
         [](Vm&, MethodSpec& m) {
             // The stored value is read straight from Thread.priority, which shows the clamping: 0
             // becomes 1 here and 99 becomes 10 below.
             newT(m.code, "Mark", 1)
                 .aload(1)
                 .iconst(0)
                 .invokevirtual("T", "setPriority0", "(I)V")
                 .aload(1)
                 .getfield("java/lang/Thread", "priority", "I")
                 .putstatic("R", "r", "I")
                 .op(OP_RETURN);
         },
         1, 0, nullptr},
        {"setPriority0(99) stores 10",
         [](Vm&, MethodSpec& m) {
             newT(m.code, "Mark", 1)
                 .aload(1)
                 .bipush(99)
                 .invokevirtual("T", "setPriority0", "(I)V")
                 .aload(1)
                 .getfield("java/lang/Thread", "priority", "I")
                 .putstatic("R", "r", "I")
                 .op(OP_RETURN);
         },
         10, 0, nullptr},
        {"starting twice raises IllegalThreadStateException",
         raises("java/lang/IllegalThreadStateException", [](Code& c) { start(start(newT(c, "Mark", 1), 1), 1); }), 2, 0,
         nullptr},
        {"sleep0 of a negative time raises IllegalArgumentException",
         raises("java/lang/IllegalArgumentException", [](Code& c) { sleep0(c, -1); }), 2, 0, nullptr},
        {"wait0 of a negative time raises IllegalArgumentException",
         raises("java/lang/IllegalArgumentException",
                [](Code& c) {
                    // DUP keeps one reference for monitorenter and one for wait0, so main owns the
                    // monitor and the exception can only come from the negative time.
                    c.newObject("java/lang/Object")
                        .op(OP_DUP)
                        .op(OP_MONITORENTER)
                        .ldc2Long(-5)
                        .invokestatic("N", "wait0", "(Ljava/lang/Object;J)V");
                }),
         2, 0, nullptr},
        {"isAlive before start, after start, after the end: r = 0, 1, 0 as digits",
         [](Vm&, MethodSpec& m) {
             // The three isAlive results are packed as digits: before start ×100, after start ×10,
             // after the end ×1. Expected 0·100 + 1·10 + 0 = 10, and the 20 ms sleep gives Mark
             // time to finish.
             newT(m.code, "Mark", 1).aload(1).invokevirtual("T", "isAlive", "()Z").bipush(100).op(OP_IMUL).istore(2);
             start(m.code, 1)
                 .aload(1)
                 .invokevirtual("T", "isAlive", "()Z")
                 .bipush(10)
                 .op(OP_IMUL)
                 .iload(2)
                 .op(OP_IADD)
                 .istore(2);
             sleep0(m.code, 20)
                 .aload(1)
                 .invokevirtual("T", "isAlive", "()Z")
                 .iload(2)
                 .op(OP_IADD)
                 .putstatic("R", "r", "I")
                 .op(OP_RETURN);
         },
         10, 0, nullptr},
        {"currentThread of a started thread is its Thread object",
         [](Vm&, MethodSpec& m) {
             // Mark stores its own currentThread in R.seen; if it is not the object in local 1,
             // IF_ACMPNE skips the store and r stays 0.
             start(newT(m.code, "Mark", 1), 1);
             sleep0(m.code, 10)
                 .getstatic("R", "seen", THREAD)
                 .aload(1)
                 .branch(OP_IF_ACMPNE, "no")
                 .iconst(1)
                 .putstatic("R", "r", "I")
                 .label("no")
                 .op(OP_RETURN);
         },
         1, 0, nullptr},
        {"activeCount: main alone, then with two started threads",
         [](Vm&, MethodSpec& m) {
             // Read before any thread starts, the count is 1 (main alone).
             m.code.invokestatic("N", "activeCount", "()I").putstatic("R", "r", "I");
             start(newT(m.code, "Mark", 1), 1);
             // Local 1 is overwritten, but the expected count of 3 still counts the first Mark
             // along with main and the second.
             start(newT(m.code, "Mark", 1), 1)
                 .invokestatic("N", "activeCount", "()I")
                 .putstatic("R", "r2", "I")
                 .op(OP_RETURN);
         },
         1, 3, nullptr},
        {"sleep0(0) lets a waiting thread run first",
         [](Vm&, MethodSpec& m) {
             // The first read sees flag 0 because Mark has not run yet; after sleep0(0) it sees 1,
             // so the zero-length sleep gave way to the waiting thread.
             start(newT(m.code, "Mark", 1), 1);
             m.code.getstatic("R", "flag", "I").putstatic("R", "r", "I");
             sleep0(m.code, 0).getstatic("R", "flag", "I").putstatic("R", "r2", "I").op(OP_RETURN);
         },
         0, 1, nullptr},
        {"yield lets a waiting thread run first",
         [](Vm&, MethodSpec& m) {
             // Same check as sleep0(0), but the switch comes from yield.
             start(newT(m.code, "Mark", 1), 1);
             m.code.getstatic("R", "flag", "I")
                 .putstatic("R", "r", "I")
                 .invokestatic("N", "yield", "()V")
                 .getstatic("R", "flag", "I")
                 .putstatic("R", "r2", "I")
                 .op(OP_RETURN);
         },
         0, 1, nullptr},
        {"interrupt0 of a thread never started does nothing",
         [](Vm&, MethodSpec& m) {
             // The interrupt comes before start, and the sleep that follows still ends normally
             // with r = 1, so the earlier interrupt was not kept.
             newT(m.code, "Sleeper", 1).aload(1).invokevirtual("T", "interrupt0", "()V");
             start(m.code, 1).op(OP_RETURN);
         },
         1, 0, nullptr},
        {"interrupt0 of a sleeping thread reaches its handler",
         [](Vm&, MethodSpec& m) {
             // The 20 ms sleep lets Sleeper enter its 200 ms sleep before main interrupts it, so
             // InterruptedException reaches its handler and stores 2.
             start(newT(m.code, "Sleeper", 1), 1);
             sleep0(m.code, 20).aload(1).invokevirtual("T", "interrupt0", "()V").op(OP_RETURN);
         },
         2, 0, nullptr},
        {"interrupt0 of a waiting thread reaches its handler",
         [](Vm&, MethodSpec& m) {
             // Waiter is inside wait0 with no limit when it is interrupted, so the handler's 2 is
             // the only way r gets set.
             start(newT(m.code, "Waiter", 1), 1);
             sleep0(m.code, 20).aload(1).invokevirtual("T", "interrupt0", "()V").op(OP_RETURN);
         },
         2, 0, nullptr},
        {"notify wakes a waiting thread",
         [](Vm&, MethodSpec& m) {
             // Main can enter Waiter's monitor while Waiter waits on it, and notify must be called
             // while holding it; the wait then returns normally and Waiter stores 1.
             start(newT(m.code, "Waiter", 1), 1);
             sleep0(m.code, 20)
                 .aload(1)
                 .op(OP_MONITORENTER)
                 .aload(1)
                 .invokestatic("N", "notify", "(Ljava/lang/Object;)V")
                 .aload(1)
                 .op(OP_MONITOREXIT)
                 .op(OP_RETURN);
         },
         1, 0, nullptr},
    };
    // Sleeper sleeps 200 ms and Waiter waits on itself without limit; each leaves
    // r = 1 when its call returns and r = 2 when InterruptedException reaches it.
    for (const ThreadCase& k : cases) {
        // Each case is copied and its build wrapped, so that Sleeper and Waiter exist in every
        // case's Vm before the case adds its own main; k is captured by value.
        ThreadCase c = k;
        c.build = [k](Vm& vm, MethodSpec& m) {
            MethodSpec& sleeper = vm.cls("Sleeper", "T").method("run", "()V");
            sleeper.code.label("s");
            // The guarded range covers only the 200 ms sleep, so r = 1 means the sleep ran to its
            // end and r = 2 means it was interrupted.
            sleep0(sleeper.code, 200)
                .label("e")
                .iconst(1)
                .putstatic("R", "r", "I")
                .op(OP_RETURN)
                .label("h")
                .op(OP_POP)
                .iconst(2)
                .putstatic("R", "r", "I")
                .op(OP_RETURN);
            sleeper.handler("s", "e", "h", "java/lang/InterruptedException");
            MethodSpec& waiter = vm.cls("Waiter", "T").method("run", "()V");
            // Waiter takes its own monitor before the guarded range, and both the normal path and
            // the handler reach label out, so the monitor is released either way.
            waiter.code.aload(0)
                .op(OP_MONITORENTER)
                .label("s")
                .aload(0)
                .ldc2Long(0)
                .invokestatic("N", "wait0", "(Ljava/lang/Object;J)V")
                .label("e")
                .iconst(1)
                .putstatic("R", "r", "I")
                .branch(OP_GOTO, "out")
                .label("h")
                .op(OP_POP)
                .iconst(2)
                .putstatic("R", "r", "I")
                .label("out")
                .aload(0)
                .op(OP_MONITOREXIT)
                .op(OP_RETURN);
            waiter.handler("s", "e", "h", "java/lang/InterruptedException");
            k.build(vm, m);
        };
        // Each case goes through runCases on its own.
        runCases(&c, 1);
    }
}

// Expected time slices are 1000 per priority level after clamping: 0 → 1 → 1000, 5 → 5000, 99 → 10
// → 10000. The thread is never started.
TEST_F(ThreadNatives, SetPriority0SetsTheTimeSlice) {
    const int32_t priorities[][2] = {{0, 1000}, {5, 5000}, {99, 10000}};
    for (auto& p : priorities) {
        Vm vm;
        addNatives(vm);
        vm.cls("Mark", "T");
        // DUP leaves one reference for putstatic R.seen, so afterRun can find the object; the
        // other is the receiver of setPriority0.
        vm.cls("M")
            .method("main", MAIN_SIG, MAIN_FLAGS)
            .locals(2)
            .code.newObject("Mark")
            .op(OP_DUP)
            .putstatic("R", "seen", THREAD)
            .iconst(p[0])
            .invokevirtual("T", "setPriority0", "(I)V")
            .op(OP_RETURN);
        int32_t slice = 0;
        vm.afterRun = [&] {
            // R.seen holds a 32-bit reference, turned into an Instance with p32Ptr; the
            // ThreadRecord is reached through the instance's THREAD_RECORD_SLOT.
            OBJECT t = p32Ptr<Instance>(*vm.staticAddress("R", "seen"));
            slice = p32Ptr<ThreadRecord>(t->data[THREAD_RECORD_SLOT])->timeslice;
        };
        RunResult r = vm.run("M");
        EXPECT_EQ(r.exitCode, 0) << r.trace;
        EXPECT_EQ(slice, p[1]) << "priority " << p[0];
    }
}

TEST_F(ThreadNatives, PrioritySchedule) {
    const ThreadCase cases[] = {
        {"setDispatchPriority(6) then get",
         [](Vm&, MethodSpec& m) {
             // 6 is accepted and read back unchanged.
             m.code.iconst(6)
                 .invokestatic(PS, "setDispatchPriority", "(I)V")
                 .invokestatic(PS, "getDispatchPriority", "()I")
                 .putstatic("R", "r", "I")
                 .op(OP_RETURN);
         },
         6, 0, nullptr},
        {"setDispatchPriority(7) is refused",
         [](Vm&, MethodSpec& m) {
             // 7 is refused with a warning, and the getter returns 3, the value the fresh Vm had
             // before the call.
             m.code.iconst(7)
                 .invokestatic(PS, "setDispatchPriority", "(I)V")
                 .invokestatic(PS, "getDispatchPriority", "()I")
                 .putstatic("R", "r", "I")
                 .op(OP_RETURN);
         },
         3, 0, "[scheduler] Warning!! setDispatchPriority() : illegal argument 7.\n"},
        {"an eighth disableSwitchThread stays at 7",
         [](Vm&, MethodSpec& m) {
             // The count stops at 7, so the eighth call only prints the warning; r = 1 shows that
             // main carried on after it.
             for (int i = 0; i < 8; i++) m.code.invokestatic(PS, "disableSwitchThread", "()V");
             m.code.iconst(1).putstatic("R", "r", "I").op(OP_RETURN);
         },
         1, 0, "Warning!! [scheduler] disableSwitchThread(): lock count over.\n"},
        {"enableSwitchThread below 0 stays at 0",
         [](Vm&, MethodSpec& m) {
             // An enable with no disable before it prints the warning and leaves the count at 0.
             m.code.invokestatic(PS, "enableSwitchThread", "()V").iconst(1).putstatic("R", "r", "I").op(OP_RETURN);
         },
         1, 0, "[scheduler] Warning!! enableSwitchThread(): lock count < 0.\n"},
        {"no switch while disabled; a refused switch happens at enable",
         [](Vm&, MethodSpec& m) {
             // Mark is started first, then switching is turned off, and main spins 5000 times with
             // iinc. Mark has not run by then (flag still 0); once enableSwitchThread is called,
             // the switch takes place and the second read sees 1.
             start(newT(m.code, "Mark", 1), 1);
             m.code.invokestatic(PS, "disableSwitchThread", "()V")
                 .iconst(0)
                 .istore(2)
                 .label("spin")
                 .iinc(2, 1)
                 .iload(2)
                 .sipush(5000)
                 .branch(OP_IF_ICMPLT, "spin")
                 .getstatic("R", "flag", "I")
                 .putstatic("R", "r", "I")
                 .invokestatic(PS, "enableSwitchThread", "()V")
                 .getstatic("R", "flag", "I")
                 .putstatic("R", "r2", "I")
                 .op(OP_RETURN);
         },
         0, 1, nullptr},
    };
    runCases(cases, sizeof cases / sizeof cases[0]);
}

// Nine disables saturate the count at 7, and one enable takes it to 6; the count lives in a bit
// field of MainThread->scheduling, read through its mask and shift.
TEST_F(ThreadNatives, NoSwitchCountIsKeptInTheSchedulingWord) {
    Vm vm;
    addNatives(vm);
    MethodSpec& m = vm.cls("M").method("main", MAIN_SIG, MAIN_FLAGS);
    for (int i = 0; i < 9; i++) m.code.invokestatic(PS, "disableSwitchThread", "()V");
    m.code.invokestatic(PS, "enableSwitchThread", "()V").op(OP_RETURN);
    uint32_t scheduling = 0;
    // The main thread's record is read after the run, when no further disable or enable can change
    // it.
    vm.afterRun = [&] { scheduling = MainThread->scheduling; };
    RunResult r = vm.run("M");
    EXPECT_EQ(r.exitCode, 0) << r.trace;
    EXPECT_EQ((scheduling & SCHED_NOSWITCH_MASK) >> SCHED_NOSWITCH_SHIFT, 6u);
    // The priority bits of the same word must still read 3, so the count's updates stay inside
    // their own field.
    EXPECT_EQ(scheduling & SCHED_PRIORITY_MASK, 3u) << "other bits unchanged";
}

}  // namespace
