// Frames on stack chunks, heap exhaustion, static initialisers and the main thread's
// bottom frame.
#include <gtest/gtest.h>

#include "main_method.h"
#include "support/vmasm.h"

using namespace vmasm;

namespace {

// Set by countChunks to the number of stack chunks reachable through the current thread's chunk
// list.
int chunksSeen;
// Set by countChunks to the number of three-argument frames whose locals start at the very first
// word of their chunk.
int framesAtChunkStart;
// Starts true in countChunks and turns false for good as soon as one chunk-starting frame has the
// wrong second or third argument or sits in a chunk under 126 words.
bool argumentsMoved;
// Counts the chunks, and checks every frame of depth (n, 1, 2) that begins a chunk:
// its three arguments are the chunk's first words, in a chunk of at least 126 words.
void countChunks() {
    // Reset here and not only by the test, because the native runs inside the VM and the test
    // reads the values after the run.
    chunksSeen = 0;
    for (StackChunk* c = CurrentThread->stack; c != nullptr; c = c->next) chunksSeen++;
    framesAtChunkStart = 0;
    argumentsMoved = true;
    // Walks from the innermost frame outward through previousFp; at the bottom of the recursion
    // this covers all 3000 depth frames plus main.
    for (FrameRecord* f = Regs.fp; f != nullptr; f = f->previousFp) {
        // A frame's locals lie frameSize words below its frame record, so this is the address of
        // local 0, where the first argument sits.
        cell* locals = (cell*)f - f->thisMethod->frameSize;
        // Only depth has three arguments. A depth frame whose locals do not begin its chunk shares
        // a chunk with its caller and is skipped.
        if (f->thisMethod->argCount != 3 || locals != f->stack->data) continue;
        framesAtChunkStart++;
        // Uses &= so that one bad frame keeps the flag false even if later frames pass.
        argumentsMoved &= locals[1] == 1 && locals[2] == 2 && f->stack->size >= 126;
    }
}

// depth(n, 1, 2) returns depth(n - 1, 1, 2) + 1 and returns 0 at n = 0, so 3000 calls sum to 3000.
// count runs once, at the deepest point, while every frame is on the stack.
TEST(Frames, Recursion3000DeepCrossesStackChunks) {
    Vm vm;
    // A megabyte of heap leaves room for the many stack chunks the recursion allocates.
    vm.heapBytes = 1024 * 1024;
    ClassSpec& t = vm.cls("Deep");
    t.field("r", "I", ACC_STATIC);
    t.nativeMethod("count", "()V", ACC_STATIC, countChunks);
    // depth(n, a, b): three argument words, so frames keep landing at chunk ends
    t.method("depth", "(III)I", ACC_STATIC)
        .stack(4)
        .code.iload(0)
        .branch(OP_IFNE, "down")
        .invokestatic("Deep", "count", "()V")
        .iconst(0)
        .op(OP_IRETURN)
        .label("down")
        .iload(0)
        .iconst(1)
        .op(OP_ISUB)
        .iload(1)
        .iload(2)
        .invokestatic("Deep", "depth", "(III)I")
        .iload(1)
        .op(OP_IADD)
        .op(OP_IRETURN);
    // main passes 3000, 1 and 2 and stores the result in r.
    t.method("main", MAIN_SIG, MAIN_FLAGS)
        .code.iconst(3000)
        .iconst(1)
        .iconst(2)
        .invokestatic("Deep", "depth", "(III)I")
        .putstatic("Deep", "r", "I")
        .op(OP_RETURN);
    int32_t r = 0;
    // afterRun reads the static once the program has finished, while the VM's class records still
    // exist.
    vm.afterRun = [&] { r = *vm.staticAddress("Deep", "r"); };
    // Cleared before the run so that a run that never reaches count fails the chunk checks below.
    chunksSeen = 0;
    RunResult result = vm.run("Deep");
    EXPECT_EQ(result.exitCode, 0) << result.trace;
    EXPECT_EQ(r, 3000);
    // More than ten chunks shows that the recursion really spilled over many chunks.
    EXPECT_GT(chunksSeen, 10);
    // The first chunk begins with main's frame rather than a depth frame, so every other chunk
    // must begin with a depth frame whose arguments were placed there.
    EXPECT_EQ(framesAtChunkStart, chunksSeen - 1);
    EXPECT_TRUE(argumentsMoved);
}

// Set by the handler's native; false if the handler was never reached.
bool caughtPreallocated;
// A ()V native called first thing in the handler sees the caught throwable on top of the operand
// stack, and compares it by identity with the VM's one preallocated error object.
void checkPreallocated() { caughtPreallocated = (OBJECT)(uintptr_t)*Regs.sp == OutOfMemoryObject; }

// 96 KB of heap fills quickly. The loop has no exit, so it leaves only through the
// OutOfMemoryError handler, which sets r to 1.
TEST(Frames, ExhaustedHeapThrowsThePreallocatedOutOfMemoryError) {
    Vm vm;
    vm.heapBytes = 96 * 1024;
    ClassSpec& t = vm.cls("Hog");
    t.field("r", "I", ACC_STATIC);
    t.nativeMethod("check", "()V", ACC_STATIC, checkPreallocated);
    MethodSpec& main = t.method("main", MAIN_SIG, MAIN_FLAGS);
    // each array holds the one before it, so the collector can free none of them
    main.code.label("try")
        .label("loop")
        .iconst(1)
        .anewarray("java/lang/Object")
        .op(OP_DUP)
        .iconst(0)
        .aload(0)
        .op(OP_AASTORE)
        .op(OP_ASTORE_0)
        .branch(OP_GOTO, "loop")
        .label("end")
        .label("h")
        .invokestatic("Hog", "check", "()V")
        .op(OP_POP)
        .iconst(1)
        .putstatic("Hog", "r", "I")
        .op(OP_RETURN);
    // The handler covers only the allocating loop and catches java/lang/OutOfMemoryError; other
    // throwables would end the run with a non-zero code.
    main.handler("try", "end", "h", "java/lang/OutOfMemoryError");
    int32_t r = 0;
    vm.afterRun = [&] { r = *vm.staticAddress("Hog", "r"); };
    // Reset because the flag is global and another run could have left it true.
    caughtPreallocated = false;
    RunResult result = vm.run("Hog");
    EXPECT_EQ(result.exitCode, 0) << result.trace;
    EXPECT_EQ(r, 1);
    EXPECT_TRUE(caughtPreallocated);
}

// Each of getstatic, invokestatic and putstatic on A is a use that can start A's initializer. The
// initializer counts its runs and adds 40 to v. viaField gives 40, viaStatic 40, viaPut 0 after
// setting v to 2, and the last get gives 2, so 82 is expected.
TEST(Frames, StaticInitializerRunsOnceForThreeUses) {
    Vm vm;
    ClassSpec& a = vm.cls("A");
    a.field("v", "I", ACC_STATIC).field("runs", "I", ACC_STATIC);
    // Both statics start at zero, so after one run of the initializer runs is 1 and v is 40.
    a.method("<clinit>", "()V", ACC_STATIC)
        .code.getstatic("A", "runs", "I")
        .iconst(1)
        .op(OP_IADD)
        .putstatic("A", "runs", "I")
        .getstatic("A", "v", "I")
        .bipush(40)
        .op(OP_IADD)
        .putstatic("A", "v", "I")
        .op(OP_RETURN);
    a.method("get", "()I", ACC_STATIC).code.getstatic("A", "v", "I").op(OP_IRETURN);
    ClassSpec& t = vm.cls("T");
    t.field("r", "I", ACC_STATIC);
    t.method("viaStatic", "()I", ACC_STATIC).code.invokestatic("A", "get", "()I").op(OP_IRETURN);
    t.method("viaField", "()I", ACC_STATIC).code.getstatic("A", "v", "I").op(OP_IRETURN);
    // If putstatic ran the initializer again, v would become 42 rather than 2, and r would come
    // out as 122.
    t.method("viaPut", "()I", ACC_STATIC).code.iconst(2).putstatic("A", "v", "I").iconst(0).op(OP_IRETURN);
    t.method("main", MAIN_SIG, MAIN_FLAGS)
        .code.invokestatic("T", "viaField", "()I")
        .invokestatic("T", "viaStatic", "()I")
        .op(OP_IADD)
        .invokestatic("T", "viaPut", "()I")
        .op(OP_IADD)
        .invokestatic("A", "get", "()I")
        .op(OP_IADD)
        .putstatic("T", "r", "I")
        .op(OP_RETURN);
    // Results are copied out in afterRun because the VM is torn down when run returns.
    int32_t r = 0, runs = 0;
    int16_t status = 0;
    vm.afterRun = [&] {
        r = *vm.staticAddress("T", "r");
        runs = *vm.staticAddress("A", "runs");
        status = vm.classRecord("A")->status;
    };
    RunResult result = vm.run("T");
    EXPECT_EQ(result.exitCode, 0) << result.trace;
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(r, 40 + 40 + 0 + 2);
    // CLASS_READY shows that the initializer finished normally and the class was marked usable.
    EXPECT_EQ(status, CLASS_READY);
}

// Filled by recordError with the detail message of the first caught error; empty when the message
// is null.
std::string errorText;
std::string errorClass;
// Called at the start of handler h1, with the caught throwable on top of the operand stack.
void recordError() {
    OBJECT e = (OBJECT)(uintptr_t)*Regs.sp;
    char name[256];
    // The class name is written into a 256-byte buffer whose size is passed along.
    getClassNameBuffer(e->clazz, name, sizeof name);
    errorClass = name;
    // Word 0 of the throwable's data is read as its detail message string.
    StringInstance* m = (StringInstance*)(uintptr_t)e->data[0];
    errorText = m ? getStringContents(m) : "";
}

// An initializer that throws a RuntimeException surfaces as a java/lang/Error whose message names
// the original class and message. One that throws an Error subclass surfaces unchanged. Either way
// B ends in CLASS_ERROR, and the next use of B raises NoClassDefFoundError.
TEST(Frames, FailingStaticInitializerLeavesClassInError) {
    struct Case {
        const char* name;
        const char* thrown;
        const char* expectedClass;
        const char* expectedText;
    };
    const Case cases[] = {
        {"runtime exception is wrapped", "java/lang/RuntimeException", "java/lang/Error",
         "Static initializer: java/lang/RuntimeException: boom"},
        {"an Error is kept", "java/lang/NoClassDefFoundError", "java/lang/NoClassDefFoundError", "boom"},
    };
    for (const Case& k : cases) {
        Vm vm;
        ClassSpec& b = vm.cls("B");
        b.field("x", "I", ACC_STATIC);
        // The initializer builds the throwable with no constructor call, stores "boom" straight
        // into detailMessage and throws it.
        b.method("<clinit>", "()V", ACC_STATIC)
            .code.newObject(k.thrown)
            .op(OP_DUP)
            .ldcString("boom")
            .putfield("java/lang/Throwable", "detailMessage", "Ljava/lang/String;")
            .op(OP_ATHROW);
        ClassSpec& t = vm.cls("T");
        t.field("second", "I", ACC_STATIC);
        t.nativeMethod("record", "()V", ACC_STATIC, recordError);
        MethodSpec& main = t.method("main", MAIN_SIG, MAIN_FLAGS);
        // If the first getstatic returned normally, main would return at e1, leaving second at 0
        // and errorClass empty. The path to second = 1 goes through both handlers.
        main.code.label("t1")
            .getstatic("B", "x", "I")
            .op(OP_POP)
            .label("e1")
            .op(OP_RETURN)
            .label("h1")
            .invokestatic("T", "record", "()V")
            .op(OP_POP)
            .label("t2")
            .getstatic("B", "x", "I")
            .op(OP_POP)
            .label("e2")
            .op(OP_RETURN)
            .label("h2")
            .op(OP_POP)
            .iconst(1)
            .putstatic("T", "second", "I")
            .op(OP_RETURN);
        // The java/lang/Error handler catches both the wrapped error and NoClassDefFoundError,
        // which is a subclass of Error.
        main.handler("t1", "e1", "h1", "java/lang/Error");
        // The second range catches only NoClassDefFoundError, so that is the class the second use
        // of B must throw.
        main.handler("t2", "e2", "h2", "java/lang/NoClassDefFoundError");
        int32_t second = 0;
        int16_t status = 0;
        vm.afterRun = [&] {
            second = *vm.staticAddress("T", "second");
            status = vm.classRecord("B")->status;
        };
        // Cleared for each case, because recordError writes them only when h1 is reached.
        errorText.clear();
        errorClass.clear();
        RunResult r = vm.run("T");
        EXPECT_EQ(r.exitCode, 0) << k.name << "\n" << r.trace;
        EXPECT_EQ(errorClass, k.expectedClass) << k.name;
        EXPECT_EQ(errorText, k.expectedText) << k.name;
        EXPECT_EQ(status, CLASS_ERROR) << k.name;
        EXPECT_EQ(second, 1) << k.name << ": the next use raises NoClassDefFoundError";
    }
}

// The run must end cleanly when main's bottom frame returns, whether or not main is synchronized.
// Afterwards no thread is alive, and M's monitor word is back to 0, which shows that the lock a
// synchronized static main takes was given up on that return.
TEST(Frames, MainThreadBottomFrameReturnEndsTheRun) {
    struct Case {
        const char* name;
        uint32_t flags;
    };
    const Case cases[] = {
        {"plain main", MAIN_FLAGS},
        {"synchronized main", MAIN_FLAGS | ACC_SYNCHRONIZED},
    };
    for (const Case& k : cases) {
        Vm vm;
        ClassSpec& t = vm.cls("M");
        t.field("r", "I", ACC_STATIC);
        t.method("main", MAIN_SIG, k.flags).code.iconst(5).putstatic("M", "r", "I").op(OP_RETURN);
        // alive and lockWord start at values the checks reject, so a run whose afterRun never ran
        // cannot pass.
        int32_t r = 0, alive = -1;
        uint32_t lockWord = 1;
        vm.afterRun = [&] {
            r = *vm.staticAddress("M", "r");
            alive = AliveThreadCount;
            lockWord = vm.classRecord("M")->monitor;
        };
        RunResult result = vm.run("M");
        EXPECT_EQ(result.exitCode, 0) << k.name << "\n" << result.trace;
        EXPECT_EQ(r, 5) << k.name;
        EXPECT_EQ(alive, 0) << k.name;
        EXPECT_EQ(lockWord, 0u) << k.name;
    }
}

// A class without main still exits with code 0; the only sign of the problem is the alert in the
// trace.
TEST(Frames, MissingMainIsReportedAndEndsTheThread) {
    Vm vm;
    vm.cls("NoMain");
    RunResult r = vm.run("NoMain");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.trace.find("ALERT: Class does not contain 'main' function\n"), std::string::npos) << r.trace;
}

}  // namespace

namespace {

// The size given to vmSprintf, not the 64-byte buffer, is the limit. "123" plus its terminator
// fills 4 bytes exactly, while "1234" needs 5 and ends the run with the overflow alert. An unknown
// conversion such as %q also ends the run with an alert.
TEST(Frames, CoreFormatter) {
    struct Case {
        const char* name;
        int size;
        std::function<int(char*, int)> format;
        const char* text;  // null: the run ends with the alert
        const char* alert;
    };
    const Case cases[] = {
        {"conversions", 64,
         [](char* b, int n) { return vmSprintf(b, n, "%c|%d|%ld|%lx|%s", 'A', -42, 7, 0xBEEFu, "str"); },
         "A|-42|7|beef|str", nullptr},
        {"exactly fills", 4, [](char* b, int n) { return vmSprintf(b, n, "%d", 123); }, "123", nullptr},
        {"one too many", 4, [](char* b, int n) { return vmSprintf(b, n, "%d", 1234); }, nullptr,
         "ALERT: Sprintf buffer overflow\n"},
        {"unknown conversion", 64, [](char* b, int n) { return vmSprintf(b, n, "%q", 1); }, nullptr,
         "ALERT: Illegal operand in sprintf\n"},
    };
    for (const Case& k : cases) {
        Vm vm;
        std::string text;
        RunResult r = vm.inside([&] {
            char buffer[64];
            k.format(buffer, k.size);
            text = buffer;
        });
        // With a null text the alert ended the run, and buffer was never copied, so only the exit
        // code of 127 and the trace are checked.
        if (k.text) {
            EXPECT_EQ(r.exitCode, 0) << k.name;
            EXPECT_EQ(text, k.text) << k.name;
        } else {
            EXPECT_EQ(r.exitCode, 127) << k.name;
            EXPECT_NE(r.trace.find(k.alert), std::string::npos) << k.name << "\n" << r.trace;
        }
    }
}

}  // namespace
