// Two runs in one process start from the same VM variables and give the same results.
#include <gtest/gtest.h>

#include "fibclass.h"
#include "support/vmasm.h"

using namespace vmasm;

namespace {

// Native body of T.hash: it makes a new java/lang/Object and pushes that object's identity hash as
// the int result. The hash comes from the VM's identity hash state, so two runs give the same
// value only if that state starts equal.
void hashOfNewObject() { pushInt(objectHashCode(instantiate(JavaLangObject))); }

// Filled in three steps: beforeStart fills the VM variables, afterRun fills the statics, and
// runOnce adds the exit code and trace. operator== compares every field, so any single difference
// between the two runs fails the test.
struct Snapshot {
    // VM variables as a run finds them once its classes exist
    uint32_t hashState;
    int32_t alive, tempRoots, globalRoots, suppressed, exitCode;
    bool noCatchFrameLeft, noException, noNative, hooksSet;
    ptrdiff_t permanentUsed, freeBytes;
    // what the run computed
    int32_t fib, hash, initRuns, result;
    std::string trace;
    bool operator==(const Snapshot& o) const {
        return hashState == o.hashState && alive == o.alive && tempRoots == o.tempRoots &&
               globalRoots == o.globalRoots && suppressed == o.suppressed && exitCode == o.exitCode &&
               noCatchFrameLeft == o.noCatchFrameLeft && noException == o.noException && noNative == o.noNative &&
               hooksSet == o.hooksSet && permanentUsed == o.permanentUsed && freeBytes == o.freeBytes && fib == o.fib &&
               hash == o.hash && initRuns == o.initRuns && result == o.result && trace == o.trace;
    }
};

// Builds a fresh Vm and class T on each call, so nothing in the class setup carries over from an
// earlier run; only VM-wide variables could.
Snapshot runOnce() {
    Vm vm;
    ClassSpec& t = vm.cls("T");
    t.field("fib", "I", ACC_STATIC).field("hash", "I", ACC_STATIC).field("runs", "I", ACC_STATIC);
    t.nativeMethod("hash", "()I", ACC_STATIC, hashOfNewObject);
    // Adds one to runs each time the class initializer executes, so initRuns shows whether T was
    // initialised exactly once in this run.
    t.method("<clinit>", "()V", ACC_STATIC)
        .code.getstatic("T", "runs", "I")
        .iconst(1)
        .op(OP_IADD)
        .putstatic("T", "runs", "I")
        .op(OP_RETURN);
    addFibMethod(t, "T");
    // Stores fib(15) and a fresh identity hash in statics, then divides 1 by 0. The run therefore
    // ends on an uncaught ArithmeticException, after both statics are set.
    t.method("main", "([Ljava/lang/String;)V", ACC_PUBLIC | ACC_STATIC)
        .code.iconst(15)
        .invokestatic("T", "fib", "(I)I")
        .putstatic("T", "fib", "I")
        .invokestatic("T", "hash", "()I")
        .putstatic("T", "hash", "I")
        .iconst(1)
        .iconst(0)
        .op(OP_IDIV)
        .op(OP_RETURN);  // ends uncaught: exit 127
    Snapshot s{};
    vm.beforeStart = [&] {
        s.hashState = IdentityHashState;
        s.alive = AliveThreadCount;
        s.tempRoots = TemporaryRootsLength;
        s.globalRoots = GlobalRootsLength;
        s.suppressed = CollectionSuppressed;
        // True only when exactly one catch frame exists, the outermost one with no previous frame.
        s.noCatchFrameLeft = CurrentCatchFrame != nullptr && CurrentCatchFrame->previous == nullptr;
        s.noException = ExceptionBeingCreated == nullptr && ExceptionMessage == nullptr;
        s.noNative = CurrentNativeMethod == nullptr;
        s.hooksSet = TraceHooks[1] == printUncaughtException;
        // Bytes between PermanentPointer and HeapTop, taken as the permanent space in use when the
        // run starts.
        s.permanentUsed = (char*)HeapTop - (char*)PermanentPointer;
        s.freeBytes = memoryFree();
    };
    // Reads the statics through the Vm after main has ended but while the class data can still be
    // reached.
    vm.afterRun = [&] {
        s.fib = *vm.staticAddress("T", "fib");
        s.hash = *vm.staticAddress("T", "hash");
        s.initRuns = *vm.staticAddress("T", "runs");
    };
    RunResult r = vm.run("T");
    s.exitCode = r.exitCode;
    // the heap block's address differs from run to run
    size_t heapLine = r.trace.find("VM heap 0x");
    // Drops everything up to and including the line with the heap address. If that line has no
    // newline, find gives npos, npos + 1 wraps to 0, and the whole trace is kept.
    s.trace = heapLine == std::string::npos ? r.trace : r.trace.substr(r.trace.find('\n', heapLine) + 1);
    return s;
}

TEST(Runs, TwoRunsInOneProcessGiveIdenticalResults) {
    Snapshot first = runOnce();
    // a run that leaves VM variables changed behind
    IdentityHashState = 12345;
    CollectionSuppressed = 1;
    Snapshot second = runOnce();
    EXPECT_EQ(first.exitCode, 127) << first.trace;
    EXPECT_EQ(first.fib, 610);
    EXPECT_EQ(first.initRuns, 1);
    EXPECT_EQ(first.hashState, 0xCAFEBABEu);
    EXPECT_NE(first.trace.find("Uncaught exception java/lang/ArithmeticException.\n"), std::string::npos)
        << first.trace;
    // Compares the whole snapshot, so counts, roots, heap sizes and trace must all agree across
    // the runs.
    EXPECT_TRUE(first == second) << "first trace:\n" << first.trace << "\nsecond trace:\n" << second.trace;
}

}  // namespace
