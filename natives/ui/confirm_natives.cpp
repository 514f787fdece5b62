// KivConfirm natives.
#include "natives/ui/confirm_natives.h"

#include "graphics/mk_graphics.h"
#include "natives/lib/nativestack.h"
#include "natives/ui/kiv_natives.h"
#include "natives/ui/lcdui_natives.h"
#include "platform/vmsections.h"
#include "toolkit/guitk_comp.h"
#include "toolkit/guitk_confirm.h"
#include "toolkit/guitk_screen.h"
#include "vm/core/exceptions.h"
#include "vm/core/native.h"
#include "vm/loader/registries.h"
#include "vm/services/amservice.h"

namespace {

// Shape shared by the six choice-text setters in setTextChoices: handle, UTF-16 chars and length.
// A negative result is treated as out of memory.
typedef int32_t (*TextSetter)(int32_t, const uint16_t*, int32_t);

}  // namespace

KIV_PEER_LIFETIME(KivConfirm)

void Java_com_movane_kiv_KivConfirm_setPermissionIndex() { kivCallSetter(KivConfirmSetPermissionIndex); }
void Java_com_movane_kiv_KivConfirm_setMessage() { kivSetText(KivConfirmSetMessage); }
void Java_com_movane_kiv_KivConfirm_setTitle() { kivSetText(KivConfirmSetTitle); }
void Java_com_movane_kiv_KivConfirm_setTextOk() { kivSetText(KivConfirmSetTextOk); }
void Java_com_movane_kiv_KivConfirm_setTextCancel() { kivSetText(KivConfirmSetTextCancel); }
void Java_com_movane_kiv_KivConfirm_setOkKeyPos() { kivCallSetter(KivConfirmSetOkKeyPos); }
void Java_com_movane_kiv_KivConfirm_setCancelKeyPos() { kivCallSetter(KivConfirmSetCancelKeyPos); }
void Java_com_movane_kiv_KivConfirm_setInitialInteractionMode() { kivCallSetter(KivConfirmSetInitialInteractionMode); }
// The int is on top of the stack, so it is popped before the peer object. A negative toolkit
// result becomes OutOfMemoryError.
void Java_com_movane_kiv_KivConfirm_setInteractionModes() {
    int32_t modes = popInt();
    if (KivConfirmSetInteractionModes(kivGetHandle(popObject()), modes) < 0) throwOutOfMemoryObject();
}
void Java_com_movane_kiv_KivConfirm_setDialogType() { kivCallSetter(KivConfirmSetDialogType); }
void Java_com_movane_kiv_KivConfirm_setBackgroundColor() { kivCallSetter(KivConfirmSetBackgroundColor); }
void Java_com_movane_kiv_KivConfirm_setForegroundColor() { kivCallSetter(KivConfirmSetForegroundColor); }
// The handler object is popped only to balance the stack. The toolkit call takes no argument.
void Java_com_movane_kiv_KivConfirm_setNativeDialogEvtHandler() {
    popObject();
    KivConfirmSetNativeDialogEvtHandler();
}

// Arguments come off in reverse, so the second String is popped first. A null String goes to the
// toolkit as nullptr with length 0.
void Java_com_movane_kiv_KivConfirm_setTextExclusiveChoices() {
    StringInstance* second = (StringInstance*)popObject();
    StringInstance* first = (StringInstance*)popObject();
    int32_t handle = kivGetHandle(popObject());
    // both pinned at once: the toolkit takes the two in one call
    if (first != nullptr && lockStringChars(first) == nullptr) throwPendingException();
    // If the second lock fails, the first String is unlocked before the throw, so it is not left
    // pinned.
    if (second != nullptr && lockStringChars(second) == nullptr) {
        if (first != nullptr) unlockStringChars(first);
        throwPendingException();
    }
    int32_t result = KivConfirmSetTextExclusiveChoices(
        handle, first ? getStringCharsPointer(first) : nullptr, first ? getStringLength(first) : 0,
        second ? getStringCharsPointer(second) : nullptr, second ? getStringLength(second) : 0);
    // Both are unlocked before the result is checked, so an out-of-memory throw leaves nothing
    // pinned.
    if (second != nullptr) unlockStringChars(second);
    if (first != nullptr) unlockStringChars(first);
    if (result < 0) throwOutOfMemoryObject();
}

void Java_com_movane_kiv_KivConfirm_setClientInsets() {
    // The Java order is top, left, right, bottom, so bottom comes off first. No handle is popped,
    // and the toolkit call takes none.
    int32_t bottom = popInt(), right = popInt(), left = popInt(), top = popInt();
    KivConfirmSetClientInsets(top, left, right, bottom);
}

// The texts go in from the never row up, as the rows of the full mode set lie; a rebuild
// keeps the dialog's modes across it. All six stay pinned while the toolkit, which
// allocates from the same heap, copies them.
void Java_com_movane_kiv_KivConfirm_setTextChoices() {
    StringInstance* texts[6];
    // Popping from k = 5 down leaves texts[0] holding the first String argument and texts[5] the
    // last.
    for (int32_t k = 5; k >= 0; k--) texts[k] = (StringInstance*)popObject();
    // The boolean argument: nonzero asks for the modes to be reset and restored around the text
    // changes.
    int32_t rebuild = popInt();
    int32_t handle = kivGetHandle(popObject());
    // Every text must be non-null. This check runs before any String is locked, so a
    // NullPointerException needs no unlocking.
    for (StringInstance* t : texts)
        if (t == nullptr) raiseException(NullPointerException);
    for (int32_t k = 0; k < 6; k++) {
        if (lockStringChars(texts[k]) != nullptr) continue;
        while (--k >= 0) unlockStringChars(texts[k]);
        throwPendingException();
    }
    // setters[k] pairs with texts[k], so the sixth String goes to KivConfirmSetChoiceText6.
    const TextSetter setters[6] = {KivConfirmSetChoiceText1, KivConfirmSetChoiceText2, KivConfirmSetChoiceText3,
                                   KivConfirmSetChoiceText4, KivConfirmSetChoiceText5, KivConfirmSetChoiceText6};
    // Read before the reset on the next line, which would overwrite them.
    int32_t keptModes = KivConfirmGetInteractionModes(handle);
    int32_t keptInitial = KivConfirmGetInitialInteractionMode(handle);
    // Without a rebuild, ok starts true and the texts are set against the dialog's current modes.
    bool ok = !rebuild || KivConfirmSetInteractionModes(handle, -1) >= 0;
    // Stops at the first negative result, so later setters are skipped once one fails.
    for (int32_t k = 5; k >= 0 && ok; k--)
        ok = setters[k](handle, getStringCharsPointer(texts[k]), getStringLength(texts[k])) >= 0;
    if (rebuild && ok) {
        ok = KivConfirmSetInteractionModes(handle, keptModes) >= 0;
        // Restored after the modes, whose set may have changed the initial mode. Its own result is
        // not checked.
        KivConfirmSetInitialInteractionMode(handle, keptInitial);
    }
    // Reached on success and on failure alike, so all six pins are released before any throw.
    for (StringInstance* t : texts) unlockStringChars(t);
    if (!ok) throwOutOfMemoryObject();
}

// The constants: one named function each, as the class image names every native.
void Java_com_movane_kiv_KivConfirm_nativeGetConfirmNo() { pushInt(GUITK_TYPE_CONFIRM); }
void Java_com_movane_kiv_KivConfirm_nativeGetPermissionDialogNo() { pushInt(GUITK_CONFIRM_NUMBER); }
// A literal 0, not a toolkit constant.
void Java_com_movane_kiv_KivConfirm_nativeGetTypeHttp() { pushInt(0); }
void Java_com_movane_kiv_KivConfirm_nativeGetResponse() { pushInt(GUITK_EVENT_CHANGED); }
void Java_com_movane_kiv_KivConfirm_nativeGetChoice() { pushInt(GUITK_EVENT_CHOICE); }
void Java_com_movane_kiv_KivConfirm_nativeGetCancelResponse() { pushInt(GUITK_EVENT_CANCEL_RESPONSE); }
void Java_com_movane_kiv_KivConfirm_nativeGetBlanket() { pushInt(GUITK_CONFIRM_BLANKET); }
void Java_com_movane_kiv_KivConfirm_nativeGetSession() { pushInt(GUITK_CONFIRM_SESSION); }
void Java_com_movane_kiv_KivConfirm_nativeGetOneShot() { pushInt(GUITK_CONFIRM_ONESHOT); }
void Java_com_movane_kiv_KivConfirm_nativeGetNo() { pushInt(GUITK_CONFIRM_NO); }
void Java_com_movane_kiv_KivConfirm_nativeGetDialogTypeNormal() { pushInt(GUITK_CONFIRM_NORMAL); }
void Java_com_movane_kiv_KivConfirm_nativeGetDialogTypeAlert() { pushInt(GUITK_CONFIRM_ALERT); }
void Java_com_movane_kiv_KivConfirm_nativeGetDialogTypeExclusive() { pushInt(GUITK_CONFIRM_EXCLUSIVE); }

// The fourth field is the C function's own name, turned into a string by #fn.
#define NATIVE(name, descriptor, fn) \
    { name, descriptor, fn, #fn }
// Pastes the Java method name onto the KivConfirm prefix to reach the C function and stringizes it
// for the Java name.
#define PEER(name, descriptor) NATIVE(#name, descriptor, Java_com_movane_kiv_KivConfirm_##name)
// The descriptor is always ()I. The value pushed comes from the named function's body.
#define CONSTANT(name, value) NATIVE(#name, "()I", Java_com_movane_kiv_KivConfirm_##name)
// There are 32 entries. If KIV_CONFIRM_NATIVE_COUNT were larger, the rest would be zero-filled; if
// smaller, the initializer would fail to compile.
const NativeMethodBinding KivConfirmNatives[KIV_CONFIRM_NATIVE_COUNT] = {
    PEER(nativeInit, "()Z"),
    PEER(nativeCreate, "(I)I"),
    PEER(nativeDelete, "(I)V"),
    PEER(setPermissionIndex, "(I)V"),
    PEER(setMessage, "(Ljava/lang/String;)V"),
    PEER(setTitle, "(Ljava/lang/String;)V"),
    PEER(setTextOk, "(Ljava/lang/String;)V"),
    PEER(setTextCancel, "(Ljava/lang/String;)V"),
    PEER(setOkKeyPos, "(I)V"),
    PEER(setCancelKeyPos, "(I)V"),
    PEER(setInitialInteractionMode, "(I)V"),
    PEER(setInteractionModes, "(I)V"),
    PEER(setDialogType, "(I)V"),
    PEER(setBackgroundColor, "(I)V"),
    PEER(setForegroundColor, "(I)V"),
    PEER(setNativeDialogEvtHandler, "()V"),
    PEER(setTextExclusiveChoices, "(Ljava/lang/String;Ljava/lang/String;)V"),
    PEER(setClientInsets, "(IIII)V"),
    PEER(setTextChoices,
         "(ZLjava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;"
         "Ljava/lang/String;)V"),
    CONSTANT(nativeGetConfirmNo, GUITK_TYPE_CONFIRM),
    CONSTANT(nativeGetPermissionDialogNo, GUITK_CONFIRM_NUMBER),
    CONSTANT(nativeGetTypeHttp, 0),
    CONSTANT(nativeGetResponse, GUITK_EVENT_CHANGED),
    CONSTANT(nativeGetChoice, GUITK_EVENT_CHOICE),
    CONSTANT(nativeGetCancelResponse, GUITK_EVENT_CANCEL_RESPONSE),
    CONSTANT(nativeGetBlanket, GUITK_CONFIRM_BLANKET),
    CONSTANT(nativeGetSession, GUITK_CONFIRM_SESSION),
    CONSTANT(nativeGetOneShot, GUITK_CONFIRM_ONESHOT),
    CONSTANT(nativeGetNo, GUITK_CONFIRM_NO),
    CONSTANT(nativeGetDialogTypeNormal, GUITK_CONFIRM_NORMAL),
    CONSTANT(nativeGetDialogTypeAlert, GUITK_CONFIRM_ALERT),
    CONSTANT(nativeGetDialogTypeExclusive, GUITK_CONFIRM_EXCLUSIVE),
};

// ---- the dialog's screen ---------------------------------------------------------------

namespace {

void postRepaint(void) { AmPostRepaintRequest(); }
void postShowNotify(int32_t shown) { AmPostShowNotify(shown); }
// The screen's endDraw takes no argument, so this wrapper supplies the 1.
void endDraw(void) { MkVideoEndDraw(1); }

// Java names a context by an int: only the toolkit's screen context is taken, so that no
// Java value is ever used as an address.
MkGraphicsContext* screenContext(int32_t g) {
    // A Java int is turned into a context only when it equals the toolkit's current screen
    // graphics and that is not GUITK_NONE. Otherwise the result is nullptr.
    GuiTkGraphics screen = GuiTkGetScreenGraphics();
    return g == screen && screen != GUITK_NONE ? p32Ptr<MkGraphicsContext>(g) : nullptr;
}

void setClip(int32_t g, int32_t x, int32_t y, int32_t w, int32_t h) {
    MkGraphicsContext* ctx = screenContext(g);
    const int32_t rect[4] = {x, y, w, h};
    // Any other context value makes the clip a silent no-op.
    if (ctx != nullptr) MkGraphicsSetClip(ctx, rect);
}

void fillRect(int32_t g, int32_t color, int32_t x, int32_t y, int32_t w, int32_t h) {
    MkGraphicsContext* ctx = screenContext(g);
    const int32_t rect[4] = {x, y, w, h};
    if (ctx == nullptr) return;
    // The Java int colour is reinterpreted as unsigned, so its bits pass through unchanged.
    MkGraphicsSetColor(ctx, (uint32_t)color);
    MkGraphicsFillRect(ctx, rect);
}

}  // namespace

// Fills the dialog screen's callback table. Service functions go in directly, and the wrappers
// above stand in where a fixed argument or the context check is needed.
void confirmNatives_fillScreen(ConfirmDialogScreen* screen) {
    screen->obtainEventQueue = AmObtainEventQueue;
    screen->releaseEventQueue = AmReleaseEventQueue;
    screen->commandKeyTable = lcduiGetCommandKeyTable;
    screen->startDraw = MkVideoStartDraw;
    screen->endDraw = endDraw;
    screen->postRepaint = postRepaint;
    screen->postShowNotify = postShowNotify;
    screen->setClip = setClip;
    screen->fillRect = fillRect;
}
