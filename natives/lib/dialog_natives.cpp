// Confirmation dialog, application-state and display-manager natives.
#include "natives/lib/dialog_natives.h"

#include <stdio.h>
#include <string.h>

#include "natives/lib/nativestack.h"
#include "platform/atomicword.h"
#include "platform/vmsections.h"
#include "vm/core/classes.h"
#include "vm/core/exceptions.h"
#include "vm/core/interp.h"
#include "vm/core/native.h"
#include "vm/core/tables.h"
#include "vm/services/events.h"
#include "vm/services/vmstate.h"

// The class name that nativeGetDialog hands to Java as a string.
static const char DialogClassName[] = "com.movane.security.midp20.UserConfirmDialogImpl";

// COMMAND_KEY_CANCEL and COMMAND_KEY_OK index the command-key table, SOFT_KEY_FIRST..SOFT_KEY_LAST
// is the soft-key range softKey maps to 1..3, and WHITE is the fill colour nativeClearScreen uses.
enum {
    STATE_APP_PAUSE_REQUEST = 0x01,
    STATE_INTERRUPTIONS = 0x0E,
    COMMAND_KEY_CANCEL = 1,
    COMMAND_KEY_OK = 4,
    SOFT_KEY_FIRST = 21,
    SOFT_KEY_LAST = 23,
    WHITE = 0xFFFFFF,
};

// The do-nothing defaults stand in for every screen entry, so each call through screen() has a
// function to reach even before the UI supplies one.
static void noQueue(int32_t) {}
static void nothing(void) {}
static const int32_t* noKeyTable(void) { return nullptr; }
static void noShowNotify(int32_t) {}
static void noClip(int32_t, int32_t, int32_t, int32_t, int32_t) {}
static void noFill(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
static int32_t noFullScreen(int32_t) { return 0; }
static int32_t zero(void) { return 0; }
static const char* noName(int32_t) { return nullptr; }
static int32_t noCompletion(int32_t, int32_t*) { return 0; }

// The entries are in the order of ConfirmDialogScreen's members, from obtainEventQueue to
// runCompletion.
static const ConfirmDialogScreen DefaultScreen = {noQueue, nothing,      noKeyTable, nothing,     nothing,
                                                  nothing, noShowNotify, noClip,     noFill,      noFullScreen,
                                                  zero,    zero,         noName,     noCompletion};

// The screen is given once by the program's start-up and serves every run, so it lives
// with the host's hooks (a run's reset clears vmbss).
struct DialogScreenHooks {
    ConfirmDialogScreen screen;
    int32_t screenSet;
};
// screenSet is nonzero only while a screen given to confirmDialog_setScreen is in force.
static VMHOOKS DialogScreenHooks DialogScreen;

struct DialogNativeState {
    int32_t stateFieldIndex;  // of MIDlet's "_state", plus one; 0 while unknown
    int32_t promptUnpainted;  // a prompt took the events and has not been painted yet
    int32_t promptsShown;     // read by the window thread
};
// Lives in vmbss, so each run starts with the field index unknown, no prompt pending and a prompt
// count of zero.
static VMBSS DialogNativeState Dialog;

int32_t confirmDialog_promptsShown(void) { return atomicLoad(&Dialog.promptsShown); }

// Stores the given function, or the fallback when the given one is null, so no slot is ever left
// null.
template <typename Fn>
static void take(Fn* slot, Fn given, Fn fallback) {
    *slot = given != nullptr ? given : fallback;
}

// screenSet is written before the null check, so a null argument makes screen() fall back to
// DefaultScreen while the old table stays in place unused.
void confirmDialog_setScreen(const ConfirmDialogScreen* s) {
    DialogScreen.screenSet = s != nullptr;
    if (s == nullptr) return;
    const ConfirmDialogScreen& d = DefaultScreen;
    ConfirmDialogScreen& t = DialogScreen.screen;
    take(&t.obtainEventQueue, s->obtainEventQueue, d.obtainEventQueue);
    take(&t.releaseEventQueue, s->releaseEventQueue, d.releaseEventQueue);
    take(&t.commandKeyTable, s->commandKeyTable, d.commandKeyTable);
    take(&t.startDraw, s->startDraw, d.startDraw);
    take(&t.endDraw, s->endDraw, d.endDraw);
    take(&t.postRepaint, s->postRepaint, d.postRepaint);
    take(&t.postShowNotify, s->postShowNotify, d.postShowNotify);
    take(&t.setClip, s->setClip, d.setClip);
    take(&t.fillRect, s->fillRect, d.fillRect);
    take(&t.setFullScreenMode, s->setFullScreenMode, d.setFullScreenMode);
    take(&t.getFullScreenMode, s->getFullScreenMode, d.getFullScreenMode);
    take(&t.accessClassCount, s->accessClassCount, d.accessClassCount);
    take(&t.accessClassName, s->accessClassName, d.accessClassName);
    take(&t.runCompletion, s->runCompletion, d.runCompletion);
}

// These natives serve static and instance methods alike: a receiver, when there is one,
// lies below the arguments.
static void dropReceiver(int32_t argumentWords) {
    // A receiver is present only when the method takes more argument words than the native pops;
    // with no current method nothing is dropped.
    if (CurrentNativeMethod != nullptr && CurrentNativeMethod->argCount > argumentWords) popObject();
}

static const ConfirmDialogScreen* screen() { return DialogScreen.screenSet ? &DialogScreen.screen : &DefaultScreen; }

// ---------------------------------------------------------------------------------
// Application state

static bool nameIs(const NameTableEntry* name, const char* text) {
    // The lengths are compared first, so memcmp never reads past the end of either name.
    return name != nullptr && name->length == strlen(text) && memcmp(name->bytes, text, name->length) == 0;
}

// Walks frames from the current one outward, so the innermost matching frame decides. Frames whose
// class has no package or an empty one, or whose base name is not MIDlet, are skipped. For
// example, a frame of startAppWrap in such a class returns 2.
int32_t findAppStateCallback(void) {
    static const struct {
        const char* method;
        int32_t code;
    } Wraps[] = {{"pauseAppWrap", 3}, {"destroyAppWrap", 4}, {"startAppWrap", 2}};
    for (FrameRecord* fp = Regs.fp; fp != nullptr; fp = fp->previousFp) {
        MethodRecord* m = fp->thisMethod;
        ClassRecord* c = m ? m->ofClass : nullptr;
        if (c == nullptr || c->packageName == nullptr || c->packageName->length == 0 || !nameIs(c->baseName, "MIDlet"))
            continue;
        // If the name key cannot be turned into a name, name stays null and no wrap matches this
        // frame.
        int length = 0;
        const char* name = changeKeyToName(m->nt.k.nameKey, &length);
        for (const auto& w : Wraps) {
            if (name != nullptr && length == (int)strlen(w.method) && memcmp(name, w.method, (size_t)length) == 0)
                return w.code;
        }
    }
    return 0;
}

void Java_com_movane_security_UserConfirmDialog_nativeGetDialog() {
    dropReceiver(0);
    // When the string cannot be made, the pending exception is thrown and nothing is pushed.
    StringInstance* s = tryInstantiateString(DialogClassName, (int32_t)strlen(DialogClassName));
    if (s == nullptr) throwPendingException();
    pushObject(s);
}

void Java_com_movane_security_UserConfirmDialog_obtainEventQueue() {
    dropReceiver(0);
    screen()->obtainEventQueue(1);
    mvK6Event_setDialogReading(1);
    // Marks the prompt so that the next nativeEndDraw counts it as shown.
    Dialog.promptUnpainted = 1;
}
void Java_com_movane_security_UserConfirmDialog_releaseEventQueue() {
    dropReceiver(0);
    screen()->releaseEventQueue();
    mvK6Event_setDialogReading(0);
}

void Java_com_movane_security_UserConfirmDialog_nativeIsInterruption() {
    // The argument sits above any receiver, so it is popped first.
    int32_t s = popInt();
    dropReceiver(1);
    int32_t mask = mvVm_getStateFlags();
    // True when any interruption bit is set and the stopped bits of the flags differ from the
    // argument. An argument of MV_STATE_STOPPED therefore matches a stopped VM, and 0 matches one
    // that is not stopped.
    pushInt((mask & STATE_INTERRUPTIONS) != 0 && (mask & MV_STATE_STOPPED) != s);
}

void Java_com_movane_security_UserConfirmDialog_nativeGetAppState() {
    dropReceiver(0);
    pushInt(mvVm_getStateFlags());
}

void Java_com_movane_security_UserConfirmDialog_nativeRequestAppResume() {
    dropReceiver(0);
    // Acts only while the pause-request bit is set; otherwise the call does nothing.
    if (mvVm_getStateFlags() & STATE_APP_PAUSE_REQUEST) mvVm_setAppPaused(1);
}

void Java_com_movane_security_UserConfirmDialog_nativeIsAppStateCallback() {
    dropReceiver(0);
    pushInt(findAppStateCallback());
}

void Java_com_movane_security_UserConfirmDialog_nativeFatalError() {
    fatalError("[permission] InterruptedException occurred in Permission Confirmation Dialog.");
}

// ---------------------------------------------------------------------------------
// The dialog

void Java_com_movane_security_midp20_UserConfirmDialogImpl_nativeSystemExit() { vmExitLongjmp(-127); }

// A soft key 21..23 of the command-key table gives 1..3; anything else the default.
static int32_t softKey(int32_t entry, int32_t fallback) {
    // A missing table gives key 0, which falls outside the soft-key range and yields the fallback.
    // For example, an ok entry holding 22 gives 2, while a table with 5 there gives the default 1.
    const int32_t* table = screen()->commandKeyTable();
    int32_t key = table != nullptr ? table[entry] : 0;
    return key >= SOFT_KEY_FIRST && key <= SOFT_KEY_LAST ? key - 20 : fallback;
}

void Java_com_movane_security_midp20_UserConfirmDialogImpl_nativeGetOkKeyIndex() {
    dropReceiver(0);
    pushInt(softKey(COMMAND_KEY_OK, 1));
}
void Java_com_movane_security_midp20_UserConfirmDialogImpl_nativeGetCancelKeyIndex() {
    dropReceiver(0);
    pushInt(softKey(COMMAND_KEY_CANCEL, 2));
}

// The last argument is the index of the event's completion (-1: none). It used to be a
// code address in a Java int, which let a program call any function of the VM.
void Java_com_movane_security_midp20_UserConfirmDialogImpl_notifyGUIEventDone() {
    // The index is the last argument, so it is on top. The eight words below it fill a[8] down to
    // a[1], leaving a[0] unused, and the receiver lies under all nine.
    int32_t index = popInt();
    int32_t a[9];
    for (int i = 8; i >= 1; i--) a[i] = popInt();
    dropReceiver(9);
    // The completion record takes a[8] first and a[2] last, with a[1] and a[3]..a[7] between them
    // in order.
    int32_t record[8] = {a[8], a[1], a[3], a[4], a[5], a[6], a[7], a[2]};
    // The arguments are all popped before this return, so the stack stays balanced even when there
    // is no completion.
    if (index == -1) return;
    if (screen()->runCompletion(index, record) == 0) {
        char message[48];
        // The 48-byte buffer holds the 17-character prefix plus any long value.
        snprintf(message, sizeof message, "responseHandler: %ld", (long)index);
        tryRaiseExceptionWithMessage("java/lang/IllegalArgumentException", message);
    }
}

void Java_com_movane_security_midp20_UserConfirmDialogImpl_nativeStartDraw() {
    dropReceiver(0);
    screen()->startDraw();
}

void Java_com_movane_security_midp20_UserConfirmDialogImpl_nativeEndDraw() {
    dropReceiver(0);
    screen()->endDraw();
    // only the VM thread writes it
    if (Dialog.promptUnpainted) {
        Dialog.promptUnpainted = 0;
        // The atomic store pairs with the atomicLoad in confirmDialog_promptsShown on the window
        // thread. Only the first paint after obtainEventQueue counts.
        atomicStore(&Dialog.promptsShown, Dialog.promptsShown + 1);
    }
}

void Java_com_movane_security_midp20_UserConfirmDialogImpl_nativePostRepaint() {
    dropReceiver(0);
    screen()->postRepaint();
}

void Java_com_movane_security_midp20_UserConfirmDialogImpl_nativePostShowNotify() {
    dropReceiver(0);
    screen()->postShowNotify(1);
}

void Java_com_movane_security_midp20_UserConfirmDialogImpl_nativePostHideNotify() {
    dropReceiver(0);
    screen()->postShowNotify(0);
}

// g is the graphics handle passed unchanged to setClip and fillRect.
struct Rect {
    int32_t g, x, y, w, h;
};

// Arguments come off in reverse order because the last one is on top; the receiver is dropped
// after the five words.
static Rect popRect() {
    Rect r;
    r.h = popInt();
    r.w = popInt();
    r.y = popInt();
    r.x = popInt();
    r.g = popInt();
    dropReceiver(5);
    return r;
}

void Java_com_movane_security_midp20_UserConfirmDialogImpl_nativeSetClip() {
    Rect r = popRect();
    screen()->setClip(r.g, r.x, r.y, r.w, r.h);
}

void Java_com_movane_security_midp20_UserConfirmDialogImpl_nativeClearScreen() {
    Rect r = popRect();
    // The clip is set before the fill, so the white fill stays inside the same rectangle.
    screen()->setClip(r.g, r.x, r.y, r.w, r.h);
    screen()->fillRect(r.g, WHITE, r.x, r.y, r.w, r.h);
}

void Java_com_movane_security_midp20_UserConfirmDialogImpl_nativeIsTrusted() {
    dropReceiver(0);
    // Only a result of exactly 1 counts as trusted; any other value gives false.
    pushInt(mvVm_isTrusted() == 1);
}

void Java_com_movane_security_midp20_UserConfirmDialogImpl_nativeSetFullScreenMode() {
    int32_t on = popInt();
    dropReceiver(1);
    // Any nonzero answer from the screen becomes 1, so Java sees only 0 or 1.
    pushInt(screen()->setFullScreenMode(on) != 0);
}

void Java_com_movane_security_midp20_UserConfirmDialogImpl_nativeGetFullScreenMode() {
    dropReceiver(0);
    pushInt(screen()->getFullScreenMode() != 0);
}

// ---------------------------------------------------------------------------------
// The display manager

void Java_com_movane_display_DisplayManager_nativeInit() {
    dropReceiver(0);
    // If the MIDlet class is not found, the index stays at its earlier value, which is 0 at the
    // start of a run.
    ClassRecord* midlet = tryGetClass("javax/microedition/midlet/MIDlet");
    if (midlet == nullptr) return;
    int index = getFieldIndex("_state", "I", midlet);
    // The index is stored plus one, so 0 keeps meaning unknown. For example, field index 3 is
    // stored as 4, and a negative lookup is stored as 0.
    Dialog.stateFieldIndex = index >= 0 ? index + 1 : 0;
}

void Java_com_movane_display_DisplayManager_nativeGetMIDletState() {
    OBJECT midlet = popObject();
    dropReceiver(1);
    if (midlet == nullptr) raiseException(NullPointerException);
    // While the field index is unknown, the state reads as 0.
    pushInt(Dialog.stateFieldIndex > 0 ? getIntFieldByIndex(midlet, Dialog.stateFieldIndex - 1) : 0);
}

void Java_com_movane_display_DisplayManager_nativeDisplayableChanged() {
    // The two int arguments and the receiver are discarded, and nothing else happens.
    popInt();
    popInt();
    dropReceiver(2);
}

void Java_com_movane_display_DisplayManager_nativeGetAccessClassNumber() {
    dropReceiver(0);
    pushInt(screen()->accessClassCount());
}

void Java_com_movane_display_DisplayManager_nativeGetAccessClassName() {
    int32_t index = popInt();
    dropReceiver(1);
    const char* name = screen()->accessClassName(index);
    // A null name from the screen, which the default gives for every index, raises
    // IllegalArgumentException.
    if (name == nullptr) raiseException("java/lang/IllegalArgumentException");
    StringInstance* s = tryInstantiateString(name, (int32_t)strlen(name));
    if (s == nullptr) throwPendingException();
    pushObject(s);
}
