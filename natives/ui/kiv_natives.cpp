// KivComponent, KivMIDP and KivKeyEvent natives, the host services lent to the toolkit,
// the event sink and the completion callbacks.
#include "natives/ui/kiv_natives.h"

#include "graphics/mk_dialog.h"
#include "graphics/mk_graphics.h"
#include "graphics/mk_image.h"
#include "platform/vmsections.h"
#include "toolkit/guitk_comp.h"
#include "toolkit/guitk_host.h"
#include "toolkit/guitk_screen.h"
#include "toolkit/guitk_start.h"
#include "vm/core/exceptions.h"
#include "vm/core/heap.h"
#include "vm/core/native.h"
#include "vm/loader/registries.h"
#include "vm/services/amservice.h"
#include "vm/services/memory.h"
#include "vm/services/vmstate.h"
#include "vm/trace/tracelog.h"

namespace {

// The state these natives share. handleSlot stays null until nativeInit allocates it;
// kivPeerFinalize checks for that before reading any handle.
struct KivState {
    cell* handleSlot;  // permanent word: the slot of kivHandle
    VmCallbackRecord callbacks;
    // kivRegisterCompletion always fills the first empty slot, so the filled slots form an
    // unbroken prefix. kivCompletionIndex relies on this and stops at the first null.
    P32Fn<GuiTkEventCallback> completions[KIV_COMPLETION_SLOTS];
};
VMBSS KivState Kiv;

// ---- host services ----------------------------------------------------------------

[[noreturn]] void kivToolkitError(int32_t code) {
    // Always logs the code first; the place of the check is only added when the toolkit recorded
    // one for this same code.
    mvTraceLog_error("GUIToolKit throws exception %d\n", code);
    const GuiTkFatalPlace* place = GuiTkGetFatalPlace();
    // A recorded place with a different code, or with no file, belongs to another failure and is
    // not printed.
    if (place->code == code && place->file != nullptr) {
        mvTraceLog_error("GUIToolKit check failed: %s at %s:%d\n",
                         place->condition != nullptr ? place->condition : "(see the source)", place->file, place->line);
    }
    // nativeFatalError ends the call, which is why the function can be marked noreturn.
    nativeFatalError("GUIToolKit error");
}

int32_t kivMemFree(void* block) { return mvMemory_freePointer(block); }

// The toolkit's allocator answers -1, the VM's 0, when nothing could be had.
int32_t kivHandleAlloc(int32_t size) {
    MemHandle handle = mvMemory_allocHandle(size);
    // Any handle other than 0 is passed through unchanged, narrowed to int32_t.
    return handle == 0 ? -1 : (int32_t)handle;
}

int32_t kivHandleFree(uint32_t handle) { return freeHandle(handle); }
void* kivHandleLock(uint32_t handle) { return handleLock(handle); }
int32_t kivHandleUnlock(uint32_t handle) { return handleUnlock(handle); }
// Fills a slot of the service table with a function that does nothing and answers 0.
int32_t TraceNoop(int32_t, int32_t, int32_t) { return 0; }

// Entries are matched to the fields of GuiTkHostServices by position, so their order must follow
// that struct's declaration.
const GuiTkHostServices HostServices = {
    kivToolkitError,
    mvMemory_allocPointer,
    kivMemFree,
    kivHandleAlloc,
    kivHandleFree,
    kivHandleLock,
    kivHandleUnlock,
    MkFontGetDefault,
    MkFontGetHeight,
    MkFontCharsWidth,
    MkFontFitChars,
    MkGraphicsCreateContext,
    MkGraphicsDestroyContext,
    MkGraphicsGetFontWord,
    MkGraphicsSetFont,
    MkGraphicsGetColorWord,
    MkGraphicsSetColor,
    MkGraphicsGetStrokeStyleWord,
    MkGraphicsSetStrokeStyle,
    MkGraphicsGetClip,
    MkGraphicsSetClip,
    MkImageGetWidth,
    MkImageGetHeight,
    MkGraphicsGetWidth,
    MkGraphicsGetHeight,
    MkSoftkeySetLabel,
    MkSoftkeyResetLabels,
    MkSoftkeySetScrollState,
    TraceNoop,
    MkSoftkeySetFocusState,
    MkSoftkeyPaint,
    MkVideoGetProperty,
    MkVideoStartDraw,
    MkVideoEndDraw,
    MkGraphicsDrawLine,
    MkGraphicsDrawRect,
    MkGraphicsFillRect,
    MkGraphicsDrawChars,
    MkGraphicsDrawImage,
    MkVideoDrawOffScreen,
    MkVideoDrawRegionARGBImage,
    MkDrawDialogScreen,
};

// nativeInit registers this as the VM's stopped callback, so the toolkit is finalized when the VM
// stops.
void kivVmStopped(void*) { GuiTkFinalize(); }

// ---- the event sink ----------------------------------------------------------------

[[noreturn]] void sinkFailed(const char* why) {
    mvTraceLog_error(why);
    nativeFatalError("GUIToolKit error");
}

}  // namespace

// Handed to the toolkit at start-up; the table is const and lives for the whole run.
const GuiTkHostServices* kivHostServices(void) { return &HostServices; }

// Reads the int field whose index nativeInit stored in the permanent cell. It dereferences
// handleSlot, so it needs a successful nativeInit first.
int32_t kivGetHandle(OBJECT object) { return getIntFieldByIndex(object, (int)*Kiv.handleSlot); }

// A callback that is already entered gets its old index back, so posting it again uses no new
// slot. Otherwise it takes the first null slot. With A and B in slots 0 and 1, registering B
// answers 1 and C answers 2; a seventeenth distinct callback answers -1.
int32_t kivRegisterCompletion(GuiTkEventCallback callback) {
    for (int32_t i = 0; i < KIV_COMPLETION_SLOTS; i++) {
        if (Kiv.completions[i].get() == callback) return i;
        if (Kiv.completions[i].get() == nullptr) {
            Kiv.completions[i] = callback;
            return i;
        }
    }
    return KIV_NO_COMPLETION;
}

// The word 0 never matches anything. Other words are compared with the stored low word of each
// entry, and the scan stops at the first empty slot.
int32_t kivCompletionIndex(int32_t addressWord) {
    if (addressWord == 0) return KIV_NO_COMPLETION;
    for (int32_t i = 0; i < KIV_COMPLETION_SLOTS && Kiv.completions[i].get() != nullptr; i++) {
        if ((int32_t)Kiv.completions[i].w == addressWord) return i;
    }
    return KIV_NO_COMPLETION;
}

// The index comes from Java, so it is range-checked before it is used to read the table.
int32_t kivRunCompletion(int32_t index, int32_t* block) {
    if (index < 0 || index >= KIV_COMPLETION_SLOTS) return 0;
    GuiTkEventCallback callback = Kiv.completions[index].get();
    if (callback == nullptr) return 0;
    callback(block);
    return 1;
}

// Every posted request carries its callback. Registering that callback first gives Java an index
// it can answer through.
int32_t kivPostGuiEvent(GuiTkEventCallback callback, GuiTkEvent* event) {
    // entered before the post: the queue may complete a coalesced request at once
    if (kivRegisterCompletion(callback) < 0) sinkFailed("GUI completion table full!\n");
    // Component -1 means the event has no component, and its type is sent as 0; otherwise the
    // toolkit's type is used.
    int32_t type = event->component != -1 ? CompGetType(event->component) : 0;
    // The four args, word0 and the callback go to the application-manager queue unchanged.
    int32_t posted = AmPostRequest(event->component, type, event->code, event->args[0], event->args[1], event->args[2],
                                   event->args[3], event->word0, callback);
    // A result of 0 is fatal, so whenever this function returns, the value it returns is nonzero.
    if (posted == 0) sinkFailed("GUI event queue full!\n");
    return posted;
}

// ---- the peers' shared pattern ------------------------------------------------------------

void kivSetText(int32_t (*operation)(int32_t, const uint16_t*, int32_t)) {
    // The string was the last argument pushed, so it comes off before the receiver.
    StringInstance* text = (StringInstance*)popObject();
    int32_t handle = kivGetHandle(popObject());
    int32_t result;
    if (text == nullptr) {
        result = operation(handle, nullptr, 0);
    } else {
        // pinned: the toolkit allocates while it copies the characters
        if (lockStringChars(text) == nullptr) throwPendingException();
        // Characters are passed as UTF-16 code units with their count; no terminator is added.
        result = operation(handle, getStringCharsPointer(text), getStringLength(text));
        // The characters are unpinned only after the toolkit has returned, so they cannot move
        // while it copies them.
        unlockStringChars(text);
    }
    // Both the null path and the string path end here, so a negative result from either one
    // throws.
    if (result < 0) throwOutOfMemoryObject();
}

void kivPeerInit(NativeFinalizerRecord* record, const char* className,
                 int32_t (*finalizer)(OBJECT, NativeFinalizerRecord*)) {
    if (record->clazz != nullptr) {  // registered already in this run: a second link would loop the list
        pushInt(1);
        return;
    }
    // If the class is not loaded, 0 is pushed and the record is left empty, so a later nativeInit
    // can try again.
    ClassRecord* clazz = tryGetClass(className);
    if (clazz == nullptr) {
        pushInt(0);
        return;
    }
    record->clazz = clazz;
    record->finalizer = finalizer;
    // Pushes 1 when registerNativeFinalizer answers 0, and 0 for any other answer.
    pushInt(registerNativeFinalizer(record) == 0);
}

int32_t kivPeerFinalize(OBJECT object, void (*destroy)(int32_t)) {
    // Before nativeInit has stored the field index, no handle can be read, so nothing is deleted.
    if (Kiv.handleSlot == nullptr) return 0;
    // Handles 0 and -1 mark objects that hold no toolkit peer; only other values reach destroy.
    int32_t handle = kivGetHandle(object);
    // 0: the constructor never got as far as its peer
    if (handle != -1 && handle != 0) destroy(handle);
    return 0;
}

void kivPeerCreate(int32_t (*create)(int32_t)) {
    // The popped int is the create argument. The toolkit answers -1 when it refuses; any other
    // value is pushed as the new handle.
    int32_t handle = create(popInt());
    if (handle == -1) {
        throwOutOfMemoryObject();
        return;
    }
    pushInt(handle);
}

// ---- start and stop ------------------------------------------------------------------

void Java_com_movane_kiv_KivComponent_nativeInit() {
    // The order matters: the toolkit comes first, then the default event handler, the VM stop hook
    // and the field index. Any failure pushes 0.
    if (GuiTkInitialize(0, nullptr, &HostServices) < 0) {
        pushInt(0);
        return;
    }
    CompSetDefaultHandler(kivPostGuiEvent);
    // The record is reset to empty first, so every hook other than stopped is zero when it is
    // registered.
    Kiv.callbacks = VmCallbackRecord{};
    Kiv.callbacks.stopped = kivVmStopped;
    if (mvVmCallback_registerFunction(&Kiv.callbacks) == 0) {
        // The stop hook could not be registered, so the toolkit started above is finalized here
        // rather than left running.
        GuiTkFinalize();
        pushInt(0);
        return;
    }
    // One permanent cell holds the kivHandle field index, so kivGetHandle can read it through the
    // whole run.
    Kiv.handleSlot = callocPermanentObject(1);
    ClassRecord* component = tryGetClass("com/movane/kiv/KivComponent");
    if (component == nullptr) {
        pushInt(0);
        return;
    }
    *Kiv.handleSlot = getFieldIndex("kivHandle", "I", component);
    pushInt(1);
}

void Java_com_movane_kiv_KivComponent_nativeUIGraphicsInit() {
    // A failure to rebuild the screen context is reported to Java as OutOfMemoryError.
    if (GuiTkRecreateScreenContext() < 0) {
        throwOutOfMemoryObject();
        return;
    }
    pushInt(1);
}

// ---- static natives --------------------------------------------------------------------

void Java_com_movane_kiv_KivComponent_getPrefGlobalColor() { pushInt((int32_t)CompGetGlobalColor(popInt())); }
void Java_com_movane_kiv_KivComponent_getGraphics() { pushInt(GuiTkGetScreenGraphics()); }
void Java_com_movane_kiv_KivComponent_relayoutAll() { CompRelayoutAll(); }
void Java_com_movane_kiv_KivComponent_setGrobalLanguageDirection() { CompSetLanguageDirection(popInt()); }

// ---- instance natives ------------------------------------------------------------------

void Java_com_movane_kiv_KivComponent_getType() { kivCallGetter(CompGetType); }
void Java_com_movane_kiv_KivComponent_setFocusPolicy() { kivCallSetter(CompSetFocusPolicy); }
void Java_com_movane_kiv_KivComponent_getFocusPolicy() { kivCallGetter(CompGetFocusPolicy); }
void Java_com_movane_kiv_KivComponent_setState() { kivCallSetter(CompSetState); }
void Java_com_movane_kiv_KivComponent_getState() { kivCallGetter(CompGetState); }
void Java_com_movane_kiv_KivComponent_setAlignmentX() { kivCallSetter(CompSetAlignmentX); }
void Java_com_movane_kiv_KivComponent_getX() { kivCallGetter(CompGetX); }
void Java_com_movane_kiv_KivComponent_getY() { kivCallGetter(CompGetY); }
void Java_com_movane_kiv_KivComponent_getWidth() { kivCallGetter(CompGetWidth); }
void Java_com_movane_kiv_KivComponent_getHeight() { kivCallGetter(CompGetHeight); }
void Java_com_movane_kiv_KivComponent_getPreferredWidth() { kivCallGetter(CompGetPreferredWidth); }
void Java_com_movane_kiv_KivComponent_getPreferredHeight() { kivCallGetter(CompGetPreferredHeight); }
// The height argument lies above the receiver, so it is popped first.
void Java_com_movane_kiv_KivComponent_getPreferredWidthWithRespectToHeight() {
    int32_t height = popInt();
    pushInt(CompGetPreferredWidthForHeight(kivGetHandle(popObject()), height));
}
void Java_com_movane_kiv_KivComponent_getPreferredHeightWithRespectToWidth() {
    int32_t width = popInt();
    pushInt(CompGetPreferredHeightForWidth(kivGetHandle(popObject()), width));
}
void Java_com_movane_kiv_KivComponent_getMinimumWidth() { kivCallGetter(CompGetMinimumWidth); }
void Java_com_movane_kiv_KivComponent_getMinimumHeight() { kivCallGetter(CompGetMinimumHeight); }
void Java_com_movane_kiv_KivComponent_getInsetTop() { kivCallGetter(CompGetInsetTop); }
void Java_com_movane_kiv_KivComponent_getInsetLeft() { kivCallGetter(CompGetInsetLeft); }
void Java_com_movane_kiv_KivComponent_getInsetRight() { kivCallGetter(CompGetInsetRight); }
void Java_com_movane_kiv_KivComponent_getInsetBottom() { kivCallGetter(CompGetInsetBottom); }
void Java_com_movane_kiv_KivComponent_setFont() { kivCallSetter(CompSetFont); }
void Java_com_movane_kiv_KivComponent_setTruncateMode() { kivCallSetter(CompSetTruncateMode); }
// show and paint go through the setter helper, so each pops one int argument before the receiver
// and drops the result.
void Java_com_movane_kiv_KivComponent_show() { kivCallSetter(CompShow); }
void Java_com_movane_kiv_KivComponent_paint() { kivCallSetter(CompPaint); }
// hide takes no argument, so only the receiver is popped.
void Java_com_movane_kiv_KivComponent_hide() { CompHide(kivGetHandle(popObject())); }

void Java_com_movane_kiv_KivComponent_setLocation() {
    // y was pushed last, so it is popped before x.
    int32_t y = popInt(), x = popInt();
    CompSetLocation(kivGetHandle(popObject()), x, y);
}

void Java_com_movane_kiv_KivComponent_setSize() {
    int32_t height = popInt(), width = popInt();
    CompSetSize(kivGetHandle(popObject()), width, height);
}

void Java_com_movane_kiv_KivComponent_processKeyEvent() {
    // Popped in reverse order of the Java arguments: character, key, kind, then the receiver. The
    // struct is then filled handle first.
    int32_t character = popInt(), key = popInt(), kind = popInt();
    GuiTkKeyEvent event = {kivGetHandle(popObject()), kind, key, character};
    pushInt(CompProcessKeyEvent(&event));
}

void Java_com_movane_kiv_KivComponent_processPointerEvent() {
    // The four pointer values come off in reverse, and the struct restores the Java order: kind,
    // argument, x, y.
    int32_t y = popInt(), x = popInt(), argument = popInt(), kind = popInt();
    GuiTkPointerEvent event = {kivGetHandle(popObject()), {kind, argument, x, y}};
    pushInt(CompProcessPointerEvent(&event));
}

// ---- constants -------------------------------------------------------------------------

#define KIV_DEFINE_CONSTANT(v) \
    void kivPush_##v() { pushInt(v); }
// Expands to one function per listed value, named by pasting its literal text. X(257) gives
// kivPush_257, which pushes 257, and X(0x10000) gives kivPush_0x10000.
KIV_CONSTANTS(KIV_DEFINE_CONSTANT)
#undef KIV_DEFINE_CONSTANT
void kivPushMinusOne() { pushInt(-1); }
