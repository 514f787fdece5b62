// The native interface: what a native sees, protected calls and field lookup by name.
#include <gtest/gtest.h>

#include "main_method.h"
#include "support/hookscope.h"
#include "support/vmasm.h"
#include "vm/core/gc.h"
#include "vm/core/hooks.h"

using namespace vmasm;

namespace {

// Filled in by nativeAdd during the run and reset before each run, so values from an earlier test
// cannot leak in.
struct NativeAddSeen {
    int32_t lastArgument = 0;
    int ipBehindInvoke = -1;
    int32_t sum = 0;
} nativeAddSeen;

// static native int add(int a, int b): sp is at b, ip already behind the invoke (which
// the first call has already rewritten to its quick form)
void nativeAdd() {
    // The top of the stack is the last argument pushed, here b = 2.
    nativeAddSeen.lastArgument = *Regs.sp;
    // The invoke takes 3 bytes: the opcode and a 2-byte operand. So the opcode lies 3 bytes back
    // from ip. The comparison stores 1 or 0.
    nativeAddSeen.ipBehindInvoke = Regs.ip[-3] == OP_INVOKESTATIC_QUICK;
    // The arguments are popped in reverse order of pushing: b first, then a. 40 + 2 leaves 42 as
    // the int result.
    int32_t b = popInt();
    int32_t a = popInt();
    pushInt(a + b);
}

TEST(Native, SeesItsArgumentsAndLeavesItsResult) {
    Vm vm;
    ClassSpec& t = vm.cls("T");
    t.field("r", "I", ACC_STATIC);
    t.nativeMethod("add", "(II)I", ACC_STATIC, nativeAdd);
    t.method("main", MAIN_SIG, MAIN_FLAGS)
        .code.iconst(40)
        .iconst(2)
        .invokestatic("T", "add", "(II)I")
        .putstatic("T", "r", "I")
        .op(OP_RETURN);
    int32_t r = 0;
    // The static is read after main has run, while the class is still loaded.
    vm.afterRun = [&] { r = *vm.staticAddress("T", "r"); };
    nativeAddSeen = NativeAddSeen();
    RunResult result = vm.run("T");
    EXPECT_EQ(result.exitCode, 0) << result.trace;
    EXPECT_EQ(r, 42);
    EXPECT_EQ(nativeAddSeen.lastArgument, 2);
    EXPECT_EQ(nativeAddSeen.ipBehindInvoke, 1);
}

// Each protected-call native pushes a result word of what it saw.
void nativeGetMissingClass() {
    // 1 means the missing class gave a null result instead of leaving the native, and a catch
    // frame was in place at the time.
    pushInt(tryGetClass("no/such/Class") == nullptr && CurrentCatchFrame != nullptr ? 1 : 0);
}
void nativeNegativeByteArray() {
    // Nothing is pushed on failure. The pending exception reaches main's handler, which stores -7.
    if (tryNewByteArray(nullptr, -1) == nullptr) return;  // the exception is already in the Java thread
    pushInt(99);
}
void nativeZeroedIntArray() {
    ArrayObject* a = tryNewIntArray(nullptr, 4);
    int32_t sum = 0;
    // ORing every element gives 0 only when all four elements are zero.
    for (int i = 0; i < 4; i++) sum |= a->u.cdata[i];
    pushInt(a->length == 4 && sum == 0 ? 1 : 0);
}
void nativeCopiedIntArray() {
    const int32_t source[3] = {5, 6, 7};
    ArrayObject* a = tryNewIntArray(source, 3);
    // 5 + 6 + 7 = 18, so the expected value holds only if all three values were copied.
    pushInt(a->u.cdata[0] + a->u.cdata[1] + a->u.cdata[2]);
}
void nativeRaise() { tryRaiseExceptionWithMessage(ArithmeticException, "raised"); }

// The class loader, standing in for the protected calls' test: no class is found.
void findNoClass(ClassRecord* clazz, int) {
    char name[MESSAGE_BUFFER_SIZE];
    // Raising NoClassDefFoundError with the requested name makes every class lookup in these runs
    // fail.
    raiseExceptionWithMessage(NoClassDefFoundError, getClassNameBuffer(clazz, name, sizeof name));
}

TEST(Native, ProtectedCalls) {
    struct Case {
        const char* name;
        NativeFunction native;
        int32_t expected;  // the int the native left, or -7 when main's handler caught the exception
    };
    const Case cases[] = {
        {"tryGetClass of a missing class", nativeGetMissingClass, 1},
        {"tryNewByteArray with a negative length", nativeNegativeByteArray, -7},
        {"tryNewIntArray without source", nativeZeroedIntArray, 1},
        {"tryNewIntArray copies its source", nativeCopiedIntArray, 18},
        {"tryRaiseExceptionWithMessage", nativeRaise, -7},
    };
    for (const Case& k : cases) {
        Vm vm;
        ClassSpec& t = vm.cls("T");
        t.field("r", "I", ACC_STATIC);
        t.nativeMethod("probe", "()I", ACC_STATIC, k.native);
        MethodSpec& main = t.method("main", MAIN_SIG, MAIN_FLAGS);
        // The handler range covers only the invoke. At h the exception object is popped and -7 is
        // stored in place of the native's result.
        main.code.label("try")
            .invokestatic("T", "probe", "()I")
            .label("end")
            .putstatic("T", "r", "I")
            .op(OP_RETURN)
            .label("h")
            .op(OP_POP)
            .iconst(-7)
            .putstatic("T", "r", "I")
            .op(OP_RETURN);
        // The handler catches RuntimeException, which covers the exceptions that the
        // negative-length and the raising natives expect to be caught.
        main.handler("try", "end", "h", "java/lang/RuntimeException");
        int32_t r = 0;
        vm.afterRun = [&] { r = *vm.staticAddress("T", "r"); };
        // The failing loader is installed for the whole run of each case.
        HookScope<void (*)(ClassRecord*, int)> loader(CoreHooks.loadClassfile, findNoClass);
        RunResult result = vm.run("T");
        EXPECT_EQ(result.exitCode, 0) << k.name << "\n" << result.trace;
        EXPECT_EQ(r, k.expected) << k.name;
    }
}

TEST(Native, FieldsByName) {
    Vm vm;
    ClassSpec& base = vm.cls("Base");
    base.field("a", "I").field("wide", "J");
    ClassSpec& sub = vm.cls("Sub", "Base");
    sub.field("b", "Ljava/lang/Object;").field("s", "I", ACC_STATIC, 77);
    int indexA = -1, indexB = -1;
    int32_t staticValue = 0, setValue = 0;
    RunResult r = vm.inside([&] {
        ClassRecord* c = getClass("Sub");
        indexA = getFieldIndex("a", "I", c);
        indexB = getFieldIndex("b", "Ljava/lang/Object;", c);
        staticValue = getStaticIntFieldByName("Sub", "s", "I");
        OBJECT o = instantiate(c);
        setIntFieldByName(o, "a", "I", 123);
        setValue = getIntFieldByIndex(o, indexA);
    });
    EXPECT_EQ(r.exitCode, 0) << r.trace;
    // Instance slots of the class and its superclass are counted together. Base's a is at slot 0
    // and the long takes slots 1 and 2.
    EXPECT_EQ(indexA, 0);
    EXPECT_EQ(indexB, 3);  // behind the two slots of the long
    // The static s lives apart from the instance slots and has the initial value 77 given above.
    EXPECT_EQ(staticValue, 77);
    EXPECT_EQ(setValue, 123);

    // A second VM, whose Sub has no fields. A failed lookup by name is fatal, not a Java
    // exception.
    Vm missing;
    missing.cls("Sub");
    RunResult m = missing.inside([&] { getFieldIndex("nope", "I", getClass("Sub")); });
    EXPECT_EQ(m.exitCode, 127);
    EXPECT_NE(m.trace.find("ALERT: Could not get field. name nope type I\n"), std::string::npos) << m.trace;
}

// Natives of "static native int probe(String)": each pins, allocates or reads fields
// the way the library natives do and pushes what it saw.
// The literal lives in permanent space, where pins change nothing: take a heap copy.
StringInstance* heapString() {
    // Drops the String argument: the literal in permanent space. This leaves the stack ready for
    // the native's int result.
    popInt();
    return tryInstantiateString("pinned", 6);
}
void nativePinSurvivesCompaction() {
    StringInstance* s = heapString();
    StringInstance* pinned = lockStringChars(s);
    // throwPendingException leaves the native. The push at the end then never happens and main's
    // handler runs.
    if (pinned == nullptr) throwPendingException();
    uint16_t* chars = getStringCharsPointer(pinned);
    int32_t saved = CollectOnEveryAllocation;
    // Set to 2 only for the four allocations of 100 bytes in this small heap, then restored, so
    // the collections happen while the string is pinned.
    CollectOnEveryAllocation = 2;
    for (int i = 0; i < 4; i++) tryNewByteArray(nullptr, 100);
    CollectOnEveryAllocation = saved;
    // Besides the pointer, the first and last characters of "pinned" are checked, so the
    // characters are still in place at the same address.
    bool same = getStringCharsPointer(pinned) == chars && chars[0] == 'p' && chars[getStringLength(pinned) - 1] == 'd';
    unlockStringChars(pinned);
    // After the unlock, neither the string nor its character array may still carry a pin.
    pushInt(same && headerPins(*headerOf(s)) == 0 && headerPins(*headerOf(s->value)) == 0 ? 1 : 0);
}
void nativePinNull() {
    popInt();
    if (lockStringChars(nullptr) == nullptr) throwPendingException();
    pushInt(99);
}
void nativePinCountFull() {
    StringInstance* s = heapString();
    // Pinning the character array PIN_COUNT_MAX times fills its pin count, so the lockStringChars
    // call below cannot pin it.
    for (int i = 0; i < PIN_COUNT_MAX; i++) lockObjectMemory(s->value);
    StringInstance* pinned = lockStringChars(s);
    // a failed pin leaves nothing pinned behind
    bool stringFree = headerPins(*headerOf(s)) == 0;
    for (int i = 0; i < PIN_COUNT_MAX; i++) unlockObjectMemory(s->value);
    // The exception is passed on only when both conditions hold. Otherwise 99 is pushed, and the
    // case fails on the wrong result.
    if (pinned == nullptr && stringFree) throwPendingException();
    pushInt(99);
}
void nativeSlotForms() {
    // Here the argument is the literal itself, read as a reference, not a heap copy.
    OBJECT s = (OBJECT)(uintptr_t)popInt();
    cell value = getFieldSlot(s, 0);
    // Slot 0 of a String holds its value array. The slot-first and object-first forms of each
    // accessor must read the same slot.
    bool same = value == getFieldSlot(0, s) && (OBJECT)(uintptr_t)value == getObjectFieldByIndex(0, s) &&
                getIntFieldByIndex(2, s) == getIntFieldByIndex(s, 2) &&
                (ArrayObject*)(uintptr_t)value == ((StringInstance*)s)->value;
    // The overload without a source gives an array filled with zeros.
    ArrayObject* a = tryNewIntArray(3);
    pushInt(same && a != nullptr && a->length == 3 && a->u.cdata[2] == 0 ? 1 : 0);
}

TEST(Native, PinnedStringsAndPendingExceptions) {
    struct Case {
        const char* name;
        NativeFunction native;
        int32_t expected;    // the int the native left, or -7 when main's handler caught the exception
        const char* caught;  // the exception class main's handler saw
    };
    const Case cases[] = {
        {"a pinned string keeps its place across compactions", nativePinSurvivesCompaction, 1, ""},
        {"pinning null leaves a NullPointerException pending", nativePinNull, -7, "java/lang/NullPointerException"},
        {"a full pin count leaves an OutOfMemoryError pending", nativePinCountFull, -7, "java/lang/OutOfMemoryError"},
        {"getFieldSlot gives the value; slot-first forms agree", nativeSlotForms, 1, ""},
    };
    for (const Case& k : cases) {
        Vm vm;
        // A 64 KB heap.
        vm.heapBytes = 64 * 1024;
        ClassSpec& t = vm.cls("T");
        t.field("r", "I", ACC_STATIC).field("e", "Ljava/lang/Object;", ACC_STATIC);
        t.nativeMethod("probe", "(Ljava/lang/String;)I", ACC_STATIC, k.native);
        MethodSpec& main = t.method("main", MAIN_SIG, MAIN_FLAGS);
        main.code.label("try")
            .ldcString("pinned")
            .invokestatic("T", "probe", "(Ljava/lang/String;)I")
            .label("end")
            .putstatic("T", "r", "I")
            .op(OP_RETURN)
            .label("h")
            .putstatic("T", "e", "Ljava/lang/Object;")
            .iconst(-7)
            .putstatic("T", "r", "I")
            .op(OP_RETURN);
        // An empty catch type: the handler takes any exception. It stores the exception object in
        // e, so afterRun can name its class.
        main.handler("try", "end", "h", "");
        int32_t r = 0;
        std::string caught;
        vm.afterRun = [&] {
            r = *vm.staticAddress("T", "r");
            OBJECT e = (OBJECT)(uintptr_t)*vm.staticAddress("T", "e");
            // e stays null when the native returned normally. caught then stays empty, which is
            // what the expected value "" is compared with.
            if (e != nullptr) {
                char name[128];
                getClassNameBuffer(e->clazz, name, sizeof name);
                caught = name;
            }
        };
        RunResult result = vm.run("T");
        EXPECT_EQ(result.exitCode, 0) << k.name << "\n" << result.trace;
        EXPECT_EQ(r, k.expected) << k.name;
        EXPECT_EQ(caught, k.caught) << k.name;
    }
}

}  // namespace
