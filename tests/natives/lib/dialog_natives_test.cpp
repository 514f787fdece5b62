// The confirmation dialog's and the application-state natives, with a test double of
// the dialog's screen; findAppStateCallback from Java frames on hand-built classes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "natives/lib/dialog_natives.h"
#include "platform/events.h"
#include "platform/lowmem.h"
#include "platform/p32.h"
#include "support/vmasm.h"
#include "vm/services/vmstate.h"

using namespace vmasm;

namespace {

// Calls a native on an operand stack of its own, as a static method (no receiver). The
// stack lies in the low window, where the registers may be parked.
struct StaticNativeCall {
    // Sixteen cells of room; the calls in this file push at most five arguments, so the stack
    // never fills.
    enum { WORDS = 16 };
    cell* stack;
    cell* saved;
    MethodRecord* savedMethod;
    // Saves the live operand-stack pointer and current native method before replacing them, so the
    // destructor can put both back; lowCalloc gives zeroed cells.
    StaticNativeCall()
        : stack((cell*)lowCalloc(WORDS, sizeof(cell))), saved(Regs.sp), savedMethod(CurrentNativeMethod) {
        Regs.sp = stack;
        CurrentNativeMethod = nullptr;
    }
    // Restores in the reverse order of the constructor. Each temporary StaticNativeCall() in the
    // tests dies at the end of its full expression, so the registers are back before the next
    // EXPECT runs.
    ~StaticNativeCall() {
        Regs.sp = saved;
        CurrentNativeMethod = savedMethod;
        lowFree(stack);
    }
    // Copies are deleted because two destructors would restore the registers twice and free the
    // same low stack twice.
    StaticNativeCall(const StaticNativeCall&) = delete;
    StaticNativeCall& operator=(const StaticNativeCall&) = delete;
    // Pre-increment leaves stack[0] as the empty base: the first argument lands in stack[1], and
    // sp always points at the top argument.
    StaticNativeCall& arg(int32_t v) {
        *++Regs.sp = v;
        return *this;
    }
    // A native that pops its arguments and pushes one int leaves sp at stack + 1. For example,
    // arg(0x70) followed by a one-result native pops 0x70 and writes the answer to stack[1]. Any
    // other depth answers -999, which no case expects; void natives' answers are ignored.
    int32_t call(void (*fn)()) {
        fn();
        return Regs.sp == stack + 1 ? stack[1] : -999;
    }
};

// The screen double: what the natives asked of it.
std::string calls;
// Returned by the double's key-table entry; KeysScreenAndEvents fills only entries 1 and 4, with
// the cancel and ok key codes.
int32_t keyTable[6];
// Written by the set-full-screen entry, which always answers 1, and returned by the getter, so a
// set followed by a get reads back the same value.
int32_t fullScreen;
// Every recording entry appends a word and a ';' to calls, so a test checks the whole order of
// requests with one string compare. The last three entries are null; DialogCompletion copies this
// double and sets runCompletion on the copy.
const ConfirmDialogScreen Double = {
    [](int32_t d) { calls += "obtain " + std::to_string(d) + ";"; },
    [] { calls += "release;"; },
    [] { return (const int32_t*)keyTable; },
    [] { calls += "startDraw;"; },
    [] { calls += "endDraw;"; },
    [] { calls += "repaint;"; },
    [](int32_t shown) { calls += "show " + std::to_string(shown) + ";"; },
    [](int32_t g, int32_t x, int32_t y, int32_t w, int32_t h) {
        // Records the graphics handle and rectangle as "clip g x,y,w,h".
        calls += "clip " + std::to_string(g) + " " + std::to_string(x) + "," + std::to_string(y) + "," +
                 std::to_string(w) + "," + std::to_string(h) + ";";
    },
    [](int32_t g, int32_t color, int32_t x, int32_t y, int32_t w, int32_t h) {
        // Only the color is recorded: 16777215 is 0xFFFFFF.
        calls += "fill " + std::to_string(color) + ";";
    },
    [](int32_t on) {
        fullScreen = on;
        return 1;
    },
    [] { return fullScreen; },
    nullptr,
    nullptr,
    nullptr,
};

// Resets the per-run VM sections and the record, and installs the double before each test.
// TearDown uninstalls it, so a later test does not find this screen.
struct DialogNatives : ::testing::Test {
    void SetUp() override {
        initVmSections(MV_SECTIONS_PER_RUN);
        calls.clear();
        confirmDialog_setScreen(&Double);
    }
    void TearDown() override { confirmDialog_setScreen(nullptr); }
};

// Per the cases, the interruption question answers 1 only when a flag bit of 0x0E is set and the
// argument names stop bits beyond those in the flags. Flags 0x42 asked with 0x70 gives 1 (0x30 is
// extra); 0x44 asked with 0x40 gives 0; 0x70 never does.
TEST_F(DialogNatives, StateQuestions) {
    struct Case {
        const char* name;
        int32_t flags, argument, interruption;
    };
    const Case cases[] = {
        {"no bit of 0x0E: never", 0x70, 0, 0},
        {"0x02 and other stop bits", 0x02 | 0x40, 0x70, 1},
        {"0x04 and the same stop bits", 0x04 | 0x40, 0x40, 0},
        {"0x08, no stop bits, asked with 0x10", 0x08, 0x10, 1},
    };
    for (const Case& c : cases) {
        // stateFlags is global VM state, so the test clears it again after the loop.
        VmState.stateFlags = c.flags;
        EXPECT_EQ(
            c.interruption,
            StaticNativeCall().arg(c.argument).call(Java_com_movane_security_UserConfirmDialog_nativeIsInterruption))
            << c.name;
        // The application-state native answers the flags unchanged.
        EXPECT_EQ(c.flags, StaticNativeCall().call(Java_com_movane_security_UserConfirmDialog_nativeGetAppState))
            << c.name;
    }
    // The resume request sets appPaused only when bit 0x01 is set. Both fields are zeroed at the
    // end so that later tests start unpaused.
    VmState.stateFlags = 0;
    StaticNativeCall().call(Java_com_movane_security_UserConfirmDialog_nativeRequestAppResume);
    EXPECT_EQ(0, VmState.appPaused) << "without bit 0x01 nothing happens";
    VmState.stateFlags = 0x01;
    StaticNativeCall().call(Java_com_movane_security_UserConfirmDialog_nativeRequestAppResume);
    EXPECT_EQ(1, VmState.appPaused);
    VmState.stateFlags = 0;
    VmState.appPaused = 0;
}

TEST_F(DialogNatives, KeysScreenAndEvents) {
    struct KeyCase {
        const char* name;
        int32_t cancel, ok, cancelIndex, okIndex;
    };
    // Cancel 22 gives index 2 and ok 21 gives index 1; ok 23 gives index 3. Any other code (20,
    // 24) falls back to 2 for cancel and 1 for ok.
    const KeyCase keys[] = {
        {"soft keys", 22, 21, 2, 1},
        {"third soft key for ok", 21, 23, 1, 3},
        {"other keys give the defaults", 20, 24, 2, 1},
    };
    for (const KeyCase& k : keys) {
        keyTable[1] = k.cancel;
        keyTable[4] = k.ok;
        EXPECT_EQ(k.okIndex,
                  StaticNativeCall().call(Java_com_movane_security_midp20_UserConfirmDialogImpl_nativeGetOkKeyIndex))
            << k.name;
        EXPECT_EQ(k.cancelIndex, StaticNativeCall().call(
                                     Java_com_movane_security_midp20_UserConfirmDialogImpl_nativeGetCancelKeyIndex))
            << k.name;
    }
    // Arguments in order are graphics 7, x 1, y 2, width 30, height 40, recorded as "clip 7
    // 1,2,30,40".
    StaticNativeCall().arg(7).arg(1).arg(2).arg(30).arg(40).call(
        Java_com_movane_security_midp20_UserConfirmDialogImpl_nativeClearScreen);
    StaticNativeCall().call(Java_com_movane_security_UserConfirmDialog_obtainEventQueue);
    // The hide notify reaches the screen as show 0, between obtain 1 and release in the recorded
    // order.
    StaticNativeCall().call(Java_com_movane_security_midp20_UserConfirmDialogImpl_nativePostHideNotify);
    StaticNativeCall().call(Java_com_movane_security_UserConfirmDialog_releaseEventQueue);
    EXPECT_EQ("clip 7 1,2,30,40;fill 16777215;obtain 1;show 0;release;", calls)
        << "the cleared area keeps its clip and becomes white";
    // The setter answers the double's 1 and stores the mode, which the getter then reads back.
    EXPECT_EQ(1, StaticNativeCall().arg(1).call(
                     Java_com_movane_security_midp20_UserConfirmDialogImpl_nativeSetFullScreenMode));
    EXPECT_EQ(1,
              StaticNativeCall().call(Java_com_movane_security_midp20_UserConfirmDialogImpl_nativeGetFullScreenMode));
}

// The dialog completes an event through the completion of an index: the record reaches
// it reordered, -1 completes nothing, and any other word (an unknown index, or what used
// to be passed, a code address) is refused with IllegalArgumentException.
int32_t completedIndex;
// The eight words runCompletion copied from the record it was handed; zeroed before each case.
int32_t completedRecord[8];

// A copy of Double with runCompletion set; it is global because the install native is a lambda
// with no captures.
ConfirmDialogScreen completingScreen;

TEST(DialogCompletion, EventsCompleteByIndexOnly) {
    completingScreen = Double;
    // Only index 3 is accepted: it is stored with its record and answers 1. Any other index
    // answers 0.
    completingScreen.runCompletion = [](int32_t index, int32_t* record) {
        if (index != 3) return 0;
        completedIndex = index;
        memcpy(completedRecord, record, sizeof completedRecord);
        return 1;
    };
    // The address of an empty function; its word code.w serves as the index in the last case.
    P32Fn<void (*)(int32_t*)> code = +[](int32_t*) {};
    struct Case {
        const char* name;
        int32_t index;
        int32_t expected;  // 1 returned, 2 refused
        bool completes;
    };
    const Case cases[] = {
        {"an entered index completes", 3, 1, true},
        {"-1 completes nothing", -1, 1, false},
        {"an index naming no completion is refused", 5, 2, false},
        {"a code address is refused", (int32_t)code.w, 2, false},
    };
    for (const Case& c : cases) {
        // The sentinel -2 stays unless runCompletion accepted an index.
        completedIndex = -2;
        memset(completedRecord, 0, sizeof completedRecord);
        Vm vm;
        vm.cls("java/lang/IllegalArgumentException", "java/lang/RuntimeException");
        vm.cls("R").field("r", "I", ACC_STATIC);
        ClassSpec& d = vm.cls("D");
        d.nativeMethod("done", "(IIIIIIIII)V", ACC_STATIC,
                       Java_com_movane_security_midp20_UserConfirmDialogImpl_notifyGUIEventDone);
        // the dialog's screen is per-run state: installed once the run has begun
        d.nativeMethod("install", "()V", ACC_STATIC, [] { confirmDialog_setScreen(&completingScreen); });
        MethodSpec& main = vm.cls("M").method("main", "([Ljava/lang/String;)V", ACC_PUBLIC | ACC_STATIC);
        // Label s follows the install call, so the guarded range covers only the pushes and the
        // call to done.
        main.code.invokestatic("D", "install", "()V").label("s");
        // Pushes 11, 22, …, 88 as the eight record words; the index follows as the ninth argument.
        for (int32_t a = 1; a <= 8; a++) main.code.iconst(a * 11);
        // A normal return stores 1 to R.r. The handler at h pops the exception and stores 2.
        main.code.iconst(c.index)
            .invokestatic("D", "done", "(IIIIIIIII)V")
            .label("e")
            .iconst(1)
            .putstatic("R", "r", "I")
            .op(OP_RETURN)
            .label("h")
            .op(OP_POP)
            .iconst(2)
            .putstatic("R", "r", "I")
            .op(OP_RETURN);
        main.handler("s", "e", "h", "java/lang/IllegalArgumentException");
        int32_t r = 0;
        // Reads R.r while the run's statics still exist.
        vm.afterRun = [&] { r = *vm.staticAddress("R", "r"); };
        RunResult result = vm.run("M");
        // Uninstalled after each run, so the screen never carries over from one case to the next.
        confirmDialog_setScreen(nullptr);
        EXPECT_EQ(0, result.exitCode) << c.name << "\n" << result.trace;
        EXPECT_EQ(c.expected, r) << c.name << "\n" << result.trace;
        EXPECT_EQ(c.completes ? 3 : -2, completedIndex) << c.name;
        if (c.completes) {
            // The record arrives reordered: argument 8 first, argument 1 second, arguments 3 to 7
            // in place, and argument 2 last.
            EXPECT_EQ((std::vector<int32_t>{88, 11, 33, 44, 55, 66, 77, 22}),
                      std::vector<int32_t>(completedRecord, completedRecord + 8))
                << c.name;
        }
    }
}

// The callback native is reached through H.help, one frame below the lifecycle method. Only
// pauseAppWrap, startAppWrap and destroyAppWrap in javax/microedition/midlet/MIDlet give 3, 2 and
// 4; a package-less MIDlet or a differently named class gives 0.
TEST(AppStateCallback, FromTheFramesOfTheLifeCycle) {
    struct Case {
        const char* name;
        const char* cls;     // the class whose method main calls
        const char* method;  // that method
        int32_t expected;
    };
    const Case cases[] = {
        {"no callback on the stack", "M", "plain", 0},
        {"inside pauseAppWrap, through a helper", "javax/microedition/midlet/MIDlet", "pauseAppWrap", 3},
        {"inside startAppWrap", "javax/microedition/midlet/MIDlet", "startAppWrap", 2},
        {"inside destroyAppWrap", "javax/microedition/midlet/MIDlet", "destroyAppWrap", 4},
        {"a MIDlet class without a package", "MIDlet", "pauseAppWrap", 0},
        {"a class named otherwise", "javax/microedition/midlet/Midlet2", "pauseAppWrap", 0},
    };
    for (const Case& c : cases) {
        Vm vm;
        vm.cls("R").field("r", "I", ACC_STATIC);
        vm.cls("D").nativeMethod("cb", "()I", ACC_STATIC,
                                 Java_com_movane_security_UserConfirmDialog_nativeIsAppStateCallback);
        vm.cls("H")
            .method("help", "()V", ACC_STATIC)
            .code.invokestatic("D", "cb", "()I")
            .putstatic("R", "r", "I")
            .op(OP_RETURN);
        ClassSpec& m = std::string(c.cls) == "M" ? vm.cls("M") : vm.cls(c.cls);
        m.method(c.method, "()V", ACC_STATIC).code.invokestatic("H", "help", "()V").op(OP_RETURN);
        ClassSpec& mainClass = std::string(c.cls) == "M" ? m : vm.cls("M");
        // main stores -1 first, so a run in which the native never stores leaves -1 rather than
        // the expected 0; r's -2 shows that afterRun never ran.
        mainClass.method("main", "([Ljava/lang/String;)V", ACC_PUBLIC | ACC_STATIC)
            .code.iconst(-1)
            .putstatic("R", "r", "I")
            .invokestatic(c.cls, c.method, "()V")
            .op(OP_RETURN);
        int32_t r = -2;
        vm.afterRun = [&] { r = *vm.staticAddress("R", "r"); };
        RunResult result = vm.run("M");
        EXPECT_EQ(0, result.exitCode) << c.name << "\n" << result.trace;
        EXPECT_EQ(c.expected, r) << c.name;
    }
}

}  // namespace
