// Natives of the player life cycle, content detection and checks, and the supported
// types and protocols. Handler results pass through unchanged: the Java library turns
// them into its exceptions. Handler and table arguments are addresses Java holds as ints.
#include "media/media_natives.h"

#include <string.h>

#include "media/media_strings.h"
#include "media/mediaregistry.h"
#include "natives/lib/nativestack.h"
#include "vm/core/exceptions.h"
#include "vm/core/heap.h"
#include "vm/core/native.h"
#include "vm/loader/registries.h"
#include "vm/services/events.h"
#include "vm/services/memory.h"

namespace {

// Field indexes filled in by the nativeInitialize natives of MediaControl, MediaBuffer and
// MediaManager. The finalizers read controlType, controlPlayer, bufferData and bufferLock through
// them, so those lookups have to be done before any object is finalized.
struct MediaFieldIndex {
    int32_t controlType, controlPlayer;
    int32_t bufferType, bufferExtra, bufferData, bufferLock;
    int32_t typeController;
};
VMBSS MediaFieldIndex Fields;
// Each record is pushed onto the native finalizer list at most once, guarded by its clazz field in
// registerFinalizer.
VMBSS NativeFinalizerRecord ControlFinalizer;
VMBSS NativeFinalizerRecord BufferFinalizer;

// The int Java holds is cast to uint32_t first, so a word with its top bit set is not
// sign-extended on the way to a pointer.
const MediaHandler* handlerAt(int32_t word) { return p32Ptr<const MediaHandler>((uint32_t)word); }
// Nothing checks the element type; each caller reads the array as bytes or ints according to its
// Java signature.
ArrayObject* arrayAt(OBJECT object) { return (ArrayObject*)object; }

// The wrappers drop the record argument and forward only the object to the finalizers below.
int32_t controlFinalizer(OBJECT object, NativeFinalizerRecord*) { return mediaControlFinalize(object); }
int32_t bufferFinalizer(OBJECT object, NativeFinalizerRecord*) { return mediaBufferFinalize(object); }

// Registers the record once per run (a second push would make the list a loop).
void registerFinalizer(NativeFinalizerRecord* record, ClassRecord* clazz, NativeFinalizerFn fn) {
    if (record->clazz != nullptr) return;
    record->clazz = clazz;
    record->finalizer = fn;
    registerNativeFinalizer(record);
}

// The long of a handler's two out words, -1 when it failed.
int64_t timeOf(int32_t status, int32_t high, int32_t low) {
    // A negative status gives -1 whatever the words hold. Otherwise, for example, high 1 and low
    // 0x80000000 give 0x180000000; casting low through uint32_t keeps its top bit from spilling
    // into the upper word.
    if (status < 0) return -1;
    return (int64_t)((uint64_t)(uint32_t)high << 32 | (uint32_t)low);
}

// Null for no text; no memory for the String raises the pending OutOfMemoryError.
void pushString(const char* text) {
    // Null text pushes a null reference, while a failed allocation raises instead, so a caller can
    // tell an absent text from missing memory.
    StringInstance* s = text ? tryInstantiateString(text, (int32_t)strlen(text)) : nullptr;
    if (text && s == nullptr) throwPendingException();
    pushObject(s);
}

}  // namespace

// nativeCreate registers only non-zero player ids, so an id of 0 means no registry entry to
// remove. Removal unlinks the entry and calls its handler's destroy slot. The result is 0 whether
// or not the player was found.
int32_t mediaControlFinalize(Instance* object) {
    int32_t type = getIntFieldByIndex(object, Fields.controlType);
    int32_t id = getIntFieldByIndex(object, Fields.controlPlayer);
    if (id != 0) mvMedia_removePlayer(type, id);
    return 0;
}

// A positive lockCount means nativeLock left the data array locked, so the finalizer unlocks it
// once before the array can go.
int32_t mediaBufferFinalize(Instance* object) {
    if (getIntFieldByIndex(object, Fields.bufferLock) > 0) {
        OBJECT data = getObjectFieldByIndex(object, Fields.bufferData);
        if (data != nullptr) mvMemory_objectUnlock(data);
    }
    return 0;
}

// ---- MediaControl ----

void Java_com_movane_media_core_MediaControl_nativeInitialize() {
    // When the class is not loaded the native returns before media initialization, and the field
    // indexes stay unset.
    ClassRecord* clazz = tryGetClass("com/movane/media/core/MediaControl");
    if (clazz == nullptr) return;
    // mvMedia_initialize returns at once after its first call, so each class's initialize native
    // may call it.
    mvMedia_initialize();
    registerFinalizer(&ControlFinalizer, clazz, controlFinalizer);
    Fields.controlType = getFieldIndex("mediaType", "I", clazz);
    Fields.controlPlayer = getFieldIndex("playerID", "I", clazz);
}

// Arguments are popped in reverse of Java's order, so Java declares (type, handler). An id of 0 is
// a failed create and is not added to the registry, which later destroys registered players when
// the run stops.
void Java_com_movane_media_core_MediaControl_nativeCreate() {
    const MediaHandler* h = handlerAt(popInt());
    int32_t type = popInt();
    int32_t id = h ? h->create.get()(h) : 0;
    if (id != 0) mvMedia_addPlayer(type, id, h);
    pushInt(id);
}

// Java's argument order is (handler, id, data, extra). A null data array reaches the handler as a
// null pointer and length 0.
void Java_com_movane_media_core_MediaControl_nativeSet() {
    int32_t extra = popInt();
    ArrayObject* data = arrayAt(popObject());
    int32_t id = popInt();
    const MediaHandler* h = handlerAt(popInt());
    if (h == nullptr) {
        pushInt(MKMEDIA_RESULT_ERROR);
        return;
    }
    const uint8_t* bytes = data ? (const uint8_t*)getByteArrayData(data) : nullptr;
    pushInt(h->set.get()(id, bytes, data ? getArrayLength(data) : 0, extra));
}

// The natives of (handler, player id) that call one slot.
#define MEDIA_ID_NATIVE(native, slot)                                      \
    void Java_com_movane_media_core_MediaControl_##native() {              \
        int32_t id = popInt();                                             \
        const MediaHandler* h = handlerAt(popInt());                       \
        pushInt(h ? h->slot.get()(id, h) : (int32_t)MKMEDIA_RESULT_ERROR); \
    }
// Each expansion pops the id, then the handler, so Java declares (handler, id). A null handler
// answers MKMEDIA_RESULT_ERROR without calling anything.
MEDIA_ID_NATIVE(nativeLoad, load)
MEDIA_ID_NATIVE(nativeStop, stop)
MEDIA_ID_NATIVE(nativePause, pause)
MEDIA_ID_NATIVE(nativeRestart, restart)
MEDIA_ID_NATIVE(nativeUnload, unload)
MEDIA_ID_NATIVE(nativeGetState, getState)
#undef MEDIA_ID_NATIVE

void Java_com_movane_media_core_MediaControl_nativeGetIncludedContents() {
    // A null handler answers 0 here rather than the error code the other id natives return.
    int32_t id = popInt();
    const MediaHandler* h = handlerAt(popInt());
    pushInt(h ? h->getIncludedContents.get()(id, h) : 0);
}

void Java_com_movane_media_core_MediaControl_nativeStart() {
    // Java's order is (handler, id, loops).
    int32_t loops = popInt();
    int32_t id = popInt();
    const MediaHandler* h = handlerAt(popInt());
    pushInt(h ? h->start.get()(id, loops, h) : (int32_t)MKMEDIA_RESULT_ERROR);
}

void Java_com_movane_media_core_MediaControl_nativeSetTime() {
    // The long is split into two words for the handler. For example, 5000000000 gives high 1 and
    // low 705032704.
    int64_t time = popLong();
    int32_t id = popInt();
    const MediaHandler* h = handlerAt(popInt());
    pushInt(h ? h->setTime.get()(id, (int32_t)(time >> 32), (int32_t)time) : (int32_t)MKMEDIA_RESULT_ERROR);
}

void Java_com_movane_media_core_MediaControl_nativeGetTime() {
    int32_t id = popInt();
    const MediaHandler* h = handlerAt(popInt());
    // The zeros remain if the handler does not write the words.
    int32_t high = 0, low = 0;
    // the call first: the words are read after it has written them
    int32_t status = h ? h->getTime.get()(id, &high, &low) : -1;
    pushLong(timeOf(status, high, low));
}

void Java_com_movane_media_core_MediaControl_nativeGetControlName() {
    int32_t kind = popInt();
    const MediaHandler* h = handlerAt(popInt());
    const char* name = nullptr;
    // Kind 0x1000 names ToneSeq even without a handler. The other kinds need both their kind value
    // and the handler's matching table. Any other case leaves name null, which is pushed as a null
    // reference.
    if (kind == 0x1000)
        name = "ToneSeq";
    else if (h == nullptr)
        name = nullptr;
    else if (kind == 1 && h->volumeControl)
        name = "Volume";
    else if (kind == 0xFFFF && h->eventControl)
        name = "Event";
    else if (kind == 0x10000 && h->userControl)
        name = "User";
    pushString(name);
}

void Java_com_movane_media_core_MediaControl_nativeGetUserClassCount() {
    const MediaHandler* h = handlerAt(popInt());
    // A null handler or a handler without a user table counts as 0 classes.
    const MediaUserControlTable* t = h ? h->userControl.get() : nullptr;
    pushInt(t ? t->getCount.get()(t) : 0);
}

void Java_com_movane_media_core_MediaControl_nativeGetUserClass() {
    // Java's order is (handler, index, out).
    ArrayObject* out = arrayAt(popObject());
    int32_t index = popInt();
    const MediaHandler* h = handlerAt(popInt());
    const MediaUserControlTable* t = h ? h->userControl.get() : nullptr;
    if (t == nullptr) {
        pushObject(nullptr);
        return;
    }
    int32_t value = 0;
    // the string's allocation may move the array
    int32_t savedRoots = TemporaryRootsLength;
    // Rooting the local lets a move during allocation update out. Restoring the saved length
    // afterwards drops that root again.
    makeTemporaryRoot(&out);
    // The table fills a buffer of each round's capacity and writes value each time, so the value
    // kept is the one from the round that produced the String.
    StringInstance* s = mediaGrowingString(
        [&](uint16_t* buffer, int32_t capacity) { return t->getUserClass.get()(index, &value, buffer, capacity); });
    TemporaryRootsLength = savedRoots;
    // Only element 0 receives the value, and only when a String came back and the array has room.
    if (s != nullptr && out != nullptr && getArrayLength(out) > 0) setIntArrayElement(out, 0, value);
    pushObject(s);
}

void Java_com_movane_media_core_MediaControl_nativeNotifyBlockingComplete() {
    int32_t flag = popInt();
    mvMediaEvent_fireCallback(flag);
}

void Java_com_movane_media_core_MediaControl_nativeNotifyDeviceRelased() {
    int32_t code = popInt();
    // Codes -1 and -3 silence any sounding single tones; other codes are ignored.
    if (code == -1 || code == -3) MkMediaToneStopAllNotes();
}

// The argument is popped only to keep the operand stack balanced.
void Java_com_movane_media_core_MediaControl_nativeNotifyDeviceAcquired() { popInt(); }

void Java_com_movane_media_core_MediaControl_nativeFlushEvents() {
    int32_t b = popInt();
    int32_t a = popInt();
    // The two popped words lead the event in Java's argument order, since a was pushed first.
    int32_t words[5] = {a, b, 0x8000, 0, 0};
    mvMediaEvent_post(words);
    pushInt(1);
}

// ---- MediaType ----

void Java_com_movane_media_core_MediaType_nativeInitialize() { mvMedia_initialize(); }

void Java_com_movane_media_core_MediaType_nativeDetectFromData() {
    // A null array still goes through detection with length 0, leaving each handler's isSupported
    // to answer it.
    ArrayObject* data = arrayAt(popObject());
    if (data == nullptr) {
        pushInt(mvMedia_detectType(nullptr, 0));
        return;
    }
    // The array stays locked while the handlers inspect its bytes. The result is -1 when no
    // handler claims the data.
    mvMemory_objectLock(data);
    int32_t type = mvMedia_detectType((const uint8_t*)getByteArrayData(data), getArrayLength(data));
    mvMemory_objectUnlock(data);
    pushInt(type);
}

void Java_com_movane_media_core_MediaType_nativeCanStream() {
    const MediaHandler* h = handlerAt(popInt());
    // Streaming means the handler has a stream list whose first entry is non-null.
    pushInt(h && mediaStreamTable(h) ? 1 : 0);
}

void Java_com_movane_media_core_MediaType_nativeDetectControl() {
    // The pushed word is the handler argument the other natives take back from Java.
    const MediaHandler* h = mvMedia_getHandlerByType(popInt());
    pushInt((int32_t)p32Word(h));
}

void Java_com_movane_media_core_MediaType_nativeGetMimeType() {
    const MediaHandler* h = handlerAt(popInt());
    if (h == nullptr) {
        pushObject(nullptr);
        return;
    }
    const uint16_t* text = nullptr;
    // The slot points text at the MIME type and answers its length. A null text gives a null
    // String.
    int32_t length = h->getMimeType.get()(&text, h);
    pushObject(text ? mediaUnicodeString(text, length) : nullptr);
}

void Java_com_movane_media_core_MediaType_nativeGetSupportedTypes() {
    int32_t count = 0;
    // This first call is made only for the count, which sizes the array.
    mvMedia_getHandlers(&count);
    ArrayObject* array = tryNewIntArray(count);
    if (array == nullptr) {
        // the allocation left its exception pending: it is the answer
        throwPendingException();
    }
    // the handler array is a pinned block, read after the allocation
    P32<const MediaHandler>* handlers = mvMedia_getHandlers(&count);
    // Type codes are copied in the registry's handler order, which follows the type list.
    for (int32_t i = 0; i < count; i++) setIntArrayElement(array, i, handlers[i]->typeCode);
    pushObject(array);
}

// ---- MediaBuffer ----

void Java_com_movane_media_core_MediaBuffer_nativeInitialize() {
    ClassRecord* clazz = tryGetClass("com/movane/media/core/MediaBuffer");
    if (clazz == nullptr) return;
    Fields.bufferType = getFieldIndex("mediaType", "I", clazz);
    Fields.bufferExtra = getFieldIndex("extraDataID", "I", clazz);
    Fields.bufferData = getFieldIndex("data", "[B", clazz);
    Fields.bufferLock = getFieldIndex("lockCount", "I", clazz);
    mvMedia_initialize();
    // The finalizer is registered only after all four field indexes are known.
    registerFinalizer(&BufferFinalizer, clazz, bufferFinalizer);
}

void Java_com_movane_media_core_MediaBuffer_nativeLock() {
    OBJECT data = popObject();
    // Null arrays are skipped. The lock count the finalizer checks is kept in the Java object, not
    // here.
    if (data) mvMemory_objectLock(data);
}

void Java_com_movane_media_core_MediaBuffer_nativeUnlock() {
    OBJECT data = popObject();
    if (data) mvMemory_objectUnlock(data);
}

void Java_com_movane_media_core_MediaBuffer_nativeCanStream() {
    // declared with a String: as a type code no handler matches a reference
    OBJECT type = popObject();
    const MediaHandler* h = mvMedia_getHandlerByType((int32_t)p32Word(type));
    pushInt(h && mediaStreamTable(h) ? 1 : 0);
}

void Java_com_movane_media_core_MediaBuffer_nativeCheckOpen() {
    ArrayObject* data = arrayAt(popObject());
    const MediaHandler* h = handlerAt(popInt());
    // A missing handler or array answers 0, not the error code.
    if (h == nullptr || data == nullptr) {
        pushInt(0);
        return;
    }
    pushInt(h->checkOpen.get()((const uint8_t*)getByteArrayData(data), getArrayLength(data), h));
}

void Java_com_movane_media_core_MediaBuffer_nativeCheck() {
    ArrayObject* value = arrayAt(popObject());
    int32_t id = popInt();
    const MediaHandler* h = handlerAt(popInt());
    // The array is in and out: element 0 carries the value to the handler and back.
    if (h == nullptr || value == nullptr || getArrayLength(value) < 1) {
        pushInt(MKMEDIA_RESULT_ERROR);
        return;
    }
    int32_t v = getIntArrayElement(value, 0);
    int32_t status = h->check.get()(id, &v, h);
    // The handler's value is written back even when its status is negative.
    setIntArrayElement(value, 0, v);
    pushInt(status);
}

void Java_com_movane_media_core_MediaBuffer_nativeCheckClose() {
    int32_t id = popInt();
    const MediaHandler* h = handlerAt(popInt());
    pushInt(h ? h->checkClose.get()(id, h) : (int32_t)MKMEDIA_RESULT_ERROR);
}

void Java_com_movane_media_core_MediaBuffer_nativeGetMediaSize() {
    ArrayObject* size = arrayAt(popObject());
    int32_t id = popInt();
    const MediaHandler* h = handlerAt(popInt());
    int32_t width = 0, height = 0;
    // The handler is called only when the array has two elements. Its failure answers -1 and
    // leaves the array unwritten.
    if (h == nullptr || size == nullptr || getArrayLength(size) < 2 || h->getMediaSize.get()(id, &width, &height) < 0) {
        pushInt(-1);
        return;
    }
    setIntArrayElement(size, 0, width);
    setIntArrayElement(size, 1, height);
    pushInt(0);
}

void Java_com_movane_media_core_MediaBuffer_nativeGetDuration() {
    int32_t id = popInt();
    const MediaHandler* h = handlerAt(popInt());
    int32_t high = 0, low = 0;
    // The long is built the same way as in nativeGetTime: -1 for a null handler or a negative
    // status.
    int32_t status = h ? h->getDuration.get()(id, &high, &low) : -1;
    pushLong(timeOf(status, high, low));
}

void Java_com_movane_media_core_MediaBuffer_nativeIsSupportedMetaData() {
    // The type argument is discarded, and every metadata key answers unsupported.
    popInt();
    pushInt(0);
}

// ---- MediaProfile, MediaManager, MMAPIOptions, ScreenOption ----

void Java_com_movane_media_core_MediaProfile_nativeGetSupportedProfiles() { pushInt(MkMediaIsSupportedType(popInt())); }

void Java_com_movane_media_MediaManager_nativeInitialize() {
    // The index is looked up on the MediaType class, whose controllerID field it names.
    ClassRecord* clazz = tryGetClass("com/movane/media/core/MediaType");
    if (clazz == nullptr) return;
    Fields.typeController = getFieldIndex("controllerID", "I", clazz);
}

// The count matches the two indexes nativeGetProtocolName answers: 0 and 1. Any other index gives
// null.
void Java_com_movane_media_MediaManager_nativeGetProtocolCount() { pushInt(2); }

void Java_com_movane_media_MediaManager_nativeGetProtocolName() {
    int32_t index = popInt();
    pushString(index == 0 ? "http" : index == 1 ? "https" : nullptr);
}

void Java_com_movane_media_MediaManager_nativeGetEncoderCount() {
    // These natives pop their arguments only to balance the stack, and answer no encoders and no
    // types.
    popObject();
    pushInt(0);
}

void Java_com_movane_media_MediaManager_nativeGetEncoderType() {
    popInt();
    popObject();
    pushObject(nullptr);
}

void Java_com_movane_media_MediaManager_nativeGetSnapEncoderCount() {
    popObject();
    pushInt(0);
}

void Java_com_movane_media_MediaManager_nativeGetSnapEncoderType() {
    popInt();
    popObject();
    pushObject(nullptr);
}

void Java_com_movane_media_MediaManager_nativeGetInputDeviceMIMEType() {
    popObject();
    pushObject(nullptr);
}

void Java_com_movane_media_MediaManager_nativeIsMIDIDevSupported() { pushInt(0); }

void Java_com_movane_media_option_mmapi_MMAPIOptions_nativeGetOption_1MEDIA_1MMAPI_1SUPPORTS_1HTTPS() { pushInt(1); }

void Java_com_movane_media_option_mmapi_MMAPIOptions_nativeGetOption_1MEDIA_1MMAPI_1VIDEOCONTROL_1ALWAYS_1CANCREATE() {
    pushInt(0);
}

// Leaves the VM with code -127 through a longjmp, so this native does not return to its caller.
void Java_com_movane_micro_lcdui_ScreenOption_nativeSystemExit() { vmExitLongjmp(-127); }

// Layout is always reported as left-to-right.
void Java_com_movane_micro_lcdui_ScreenOption_nativeIsRtl() { pushInt(0); }
