// Connection natives. The client works on its own thread and writes into the arrays it
// was handed until it posts the step's event, so an accepted read, write or header step
// leaves its arrays pinned for the Java class to unpin after that event; every refused or
// failed step unpins them before it returns, and a pin that cannot be had throws
// IOException (a byte array takes at most 14 pins).
//
// A handle from Java is trusted only when it is in one of the two lists below; a closed
// handle (freed) therefore reads as not open instead of being read.
#include "natives/lib/connection_natives.h"

#include <stdio.h>
#include <string.h>

#include "natives/lib/charcodes.h"
#include "natives/lib/nativestack.h"
#include "vm/core/classes.h"
#include "vm/core/exceptions.h"
#include "vm/core/heap.h"
#include "vm/core/native.h"
#include "vm/loader/registries.h"
#include "vm/services/events.h"
#include "vm/services/memory.h"
#include "vm/services/pointerqueue.h"
#include "vm/services/vmstate.h"

// Each refusing stub ignores its arguments and returns -1. The open, read, write and id-based
// natives read that -1 as the client refusing the step.
static int32_t refuseOpen(const char*, int32_t, int32_t, int32_t) { return -1; }
static int32_t refuseHeaders(int32_t, const void*, int32_t) { return -1; }
static int32_t refuseWrite(int32_t, const void*, int32_t) { return -1; }
static int32_t refuseId(int32_t) { return -1; }
static int32_t refuseRead(int32_t, void*, int32_t) { return -1; }
static int32_t refuseText(int32_t, uint16_t*, int32_t) { return -1; }
static int32_t refuseDate(int32_t, uint8_t*, int32_t, int32_t*) { return -1; }
static int32_t refuseBytes(int32_t, uint8_t*, int32_t) { return -1; }

// The initializer is positional, so each stub's place must match the slot order and function type
// of HttpPortingHooks. It uses five distinct signatures across its eighteen slots.
const HttpPortingHooks DefaultHttpPorting = {
    refuseOpen, refuseHeaders, refuseWrite, refuseId, refuseId,   refuseRead, refuseId,    refuseId, refuseText,
    refuseText, refuseText,    refuseText,  refuseId, refuseDate, refuseDate, refuseBytes, refuseId, refuseText,
};
// Every native below reaches the platform client only through this table, which starts as the
// all-refusing default.
VMHOOKS HttpPortingHooks HttpPorting = DefaultHttpPorting;

namespace {

// `open` holds entries that are new or open, and `suspended` holds entries whose client drainQueue
// has already closed. `headerListField` is the field index that nativeInit looks up. `resource` is
// the record handed to registerPlatformResource.
struct ConnectionState {
    P32<PointerQueue> open;       // entries in state 0 or 1
    P32<PointerQueue> suspended;  // entries a suspension closed, until Java frees them
    int32_t headerListField;
    PlatformResource resource;
};
// A non-null S.open marks the resource as initialised. After resourceFinalize it is null again, so
// the next open initialises afresh.
VMBSS ConnectionState S;

const char LockFailed[] = "failed to lock an object.";

// A linear scan over the list; a null queue lists nothing.
bool listed(PointerQueue* queue, void* value) {
    for (PointerQueueNode* n = queue != nullptr ? queue->head.get() : nullptr; n != nullptr; n = n->next) {
        if (n->value == value) return true;
    }
    return false;
}

// The handle is the 32-bit cell of the entry pointer. It is turned back into an entry only when
// one of the two lists still holds that exact pointer, so a zero or unknown handle gives null.
HttpConnectionEntry* entryOf(int32_t handle) {
    void* entry = p32Ptr<void>(handle);
    if (entry == nullptr) return nullptr;
    if (listed(S.open, entry) || listed(S.suspended, entry)) return (HttpConnectionEntry*)entry;
    return nullptr;
}

// The client id of an open handle, or -1.
int32_t openId(int32_t handle) {
    // A suspended entry is not open, so it gives -1 even though its id field may still hold a
    // client id.
    HttpConnectionEntry* e = entryOf(handle);
    return e != nullptr && e->state == HTTP_ENTRY_OPEN ? e->id : -1;
}

// The caller goes on only when the lock succeeded; a failed lock becomes an IOException with the
// shared message.
void pinOrThrow(void* object) {
    if (mvMemory_objectLock(object) != 0) raiseExceptionWithMessage("java/io/IOException", LockFailed);
}

// Null is ignored, and an unlock failure is not checked here, whereas nativeUnlock treats such a
// failure as fatal.
void unpin(void* object) {
    if (object != nullptr) mvMemory_objectUnlock(object);
}

// Empties the open list. Each open entry has its client closed and is marked suspended, and any
// entry still in the new state is a fatal error. The loop stops when the list yields no entry.
void drainQueue() {
    while (PointerQueue* q = S.open) {
        HttpConnectionEntry* e = (HttpConnectionEntry*)queuePop(q);
        if (e == nullptr) break;
        if (e->state == HTTP_ENTRY_OPEN) {
            // An open entry must carry a client id and a zero reserved word, or the state is
            // corrupt.
            if (e->id == -1 || e->reserved != 0) fatalError("CONNECTION: illegal status");
            e->state = HTTP_ENTRY_SUSPENDED;
            HttpPorting.MkHttpClose(e->id);
        } else if (e->state != HTTP_ENTRY_SUSPENDED) {
            fatalError("CONNECTION: illegal status");
        }
        // Java still holds the entry and frees it with nativeHttpClose
        if (S.suspended != nullptr && queueAppend(S.suspended, e) != 0) mvMemory_freePointer(e);
    }
}

// On suspension every live client is closed, so Java's later calls on those handles get -2 or -1.
void resourceSuspend(PlatformResource*) { drainQueue(); }

// Suspension left the open list empty, so any head or tail here means a connection was opened or
// kept during suspension, which is fatal.
void resourceResume(PlatformResource*) {
    if (S.open != nullptr && (S.open->head != nullptr || S.open->tail != nullptr)) {
        fatalError("CONNECTION: illegal status");
    }
}

// Frees every remaining entry, then the queue itself, and nulls the caller's pointer; a null list
// does nothing.
void freeList(P32<PointerQueue>& list) {
    if (list == nullptr) return;
    while (void* e = queuePop(list)) mvMemory_freePointer(e);
    mvMemory_freePointer(list);
    list = nullptr;
}

// Drains first so open clients are closed before their entries are freed. Afterwards no handle
// still held by Java is listed, so each one reads as closed.
void resourceFinalize(PlatformResource*) {
    drainQueue();
    freeList(S.open);
    freeList(S.suspended);
}

// Writing the check as off > length - len avoids the overflow that off + len could cause. For
// example, with length 10 and off 4, len 6 passes (4 > 4 is false) and len 7 throws (4 > 3). The
// return value is always 0.
int32_t byteArrayBounds(ArrayObject* b, int32_t off, int32_t len) {
    if (b == nullptr) raiseException(NullPointerException);
    if (off < 0 || len < 0 || off > getByteArrayLength(b) - len) raiseException(ArrayIndexOutOfBoundsException);
    return 0;
}

// A null text from the client gives a null Java string rather than an exception.
StringInstance* stringOfUtf8(const char* text) {
    return text != nullptr ? instantiateStringFromUtf(text, (int)strlen(text)) : nullptr;
}

// Converts a Java string to a NUL-terminated ASCII copy from the VM heap, or null.
uint8_t* asciiOf(StringInstance* s) {
    // Gives null for a null string or a failed char lock. Otherwise the result is a fresh buffer
    // that the caller releases with mvCharCodes_freeBuffer; the length output is not used.
    if (s == nullptr) return nullptr;
    int32_t length = 0;
    StringInstance* locked = lockStringChars(s);
    if (locked == nullptr) return nullptr;
    uint8_t* text = mvCharCodes_unicode2asciiWithAlloc(getStringCharsPointer(locked), getStringLength(locked), &length);
    unlockStringChars(locked);
    return text;
}

}  // namespace

// Safe to call more than once, since a set S.open returns at once. Failure to register the
// resource or to allocate either queue is fatal, and the queues are only published once both
// exist.
int32_t mvConnectionResource_init() {
    if (S.open != nullptr) return 0;
    S.resource.next = nullptr;
    S.resource.suspend = resourceSuspend;
    S.resource.resume = resourceResume;
    S.resource.finalize = resourceFinalize;
    PointerQueue* open = (PointerQueue*)mvMemory_allocPointer(sizeof(PointerQueue));
    PointerQueue* suspended = (PointerQueue*)mvMemory_allocPointer(sizeof(PointerQueue));
    if (!registerPlatformResource(&S.resource) || open == nullptr || suspended == nullptr) {
        fatalError("CONNECTION: initialize error.");
    }
    queueInit(open);
    queueInit(suspended);
    S.open = open;
    S.suspended = suspended;
    return 0;
}

// Counts entries in both lists, so suspended connections that Java has not yet closed are
// included.
int32_t mvHttpConnectionList_count() {
    int32_t n = 0;
    PointerQueue* lists[2] = {S.open, S.suspended};
    for (PointerQueue* q : lists) {
        for (PointerQueueNode* node = q != nullptr ? q->head.get() : nullptr; node != nullptr; node = node->next) n++;
    }
    return n;
}

// ---------------------------------------------------------------------------------
// HttpNativeConnection

void Java_quelt_cldc_io_j2me_http_HttpNativeConnection_nativeInit() {
    // Must run before nativeHttpWriteHeader and nativeUnlockHeader, which read and write the
    // header list through this field index.
    ClassRecord* clazz = getClass("quelt/cldc/io/j2me/http/HttpNativeConnection");
    S.headerListField = getFieldIndex("nativeHeaderList_", "I", clazz);
}

// static int nativeHttpOpen(byte[] url, int method, int notifyId, boolean b)
void Java_quelt_cldc_io_j2me_http_HttpNativeConnection_nativeHttpOpen() {
    // Arguments are popped in reverse order; the trailing boolean is discarded.
    popInt();
    int32_t notifyId = popInt();
    int32_t method = popInt();
    ArrayObject* url = (ArrayObject*)popObject();
    if (url == nullptr) raiseException(NullPointerException);
    // the entry's allocations may move the URL's array
    int32_t savedRoots = TemporaryRootsLength;
    // The URL array is rooted because the allocations that follow may move it.
    makeTemporaryRoot(&url);
    // Lazy initialisation, which also covers a first open after resourceFinalize.
    if (S.open == nullptr) mvConnectionResource_init();
    // On allocation failure the roots are restored before the pending exception is thrown.
    HttpConnectionEntry* e = (HttpConnectionEntry*)mvMemory_allocPointer(sizeof(HttpConnectionEntry));
    if (e == nullptr) {
        TemporaryRootsLength = savedRoots;
        throwPendingException();
    }
    // The entry is listed in the new state with no id before the client is called, so it can be
    // found and removed on every failure path.
    e->state = HTTP_ENTRY_NEW;
    e->reserved = 0;
    e->id = -1;
    if (queueAppend(S.open, e) != 0) {
        mvMemory_freePointer(e);
        TemporaryRootsLength = savedRoots;
        throwPendingException();
    }
    // Roots are restored here because nothing else is allocated before the call, and the pin below
    // holds the array in place.
    TemporaryRootsLength = savedRoots;
    // the client copies the URL at once, so the array is pinned only for the call
    if (mvMemory_objectLock(url) != 0) {
        // A failed pin unlists and frees the entry before the IOException is raised, so no
        // half-made entry is left behind.
        queueRemove(S.open, e);
        mvMemory_freePointer(e);
        raiseExceptionWithMessage("java/io/IOException", LockFailed);
    }
    // The client is given the raw bytes and their length, so the URL need not be NUL-terminated.
    e->id = HttpPorting.MkHttpOpen((const char*)getByteArrayData(url), getByteArrayLength(url), method, notifyId);
    unpin(url);
    // When the client refuses, the entry is dropped and Java gets 0, which entryOf maps to no
    // entry.
    if (e->id == -1) {
        queueRemove(S.open, e);
        mvMemory_freePointer(e);
        pushInt(0);
        return;
    }
    // Only now does the entry count as open. The pushed handle is the entry's own 32-bit cell.
    e->state = HTTP_ENTRY_OPEN;
    pushInt((int32_t)p32Cell(e));
}

// int nativeHttpWriteHeader(int c, byte[][] names, byte[][] values)
void Java_quelt_cldc_io_j2me_http_HttpNativeConnection_nativeHttpWriteHeader() {
    // The values, names, handle and receiver are popped in reverse order of the Java arguments.
    ArrayObject* values = (ArrayObject*)popObject();
    ArrayObject* names = (ArrayObject*)popObject();
    int32_t handle = popInt();
    OBJECT self = popObject();
    // All argument checks come before any pinning, so these exceptions never leave a pin behind.
    // Values beyond the length of names are ignored.
    if (names == nullptr || values == nullptr) raiseException(NullPointerException);
    int32_t n = getArrayLength(names);
    if (getArrayLength(values) < n) raiseException(ArrayIndexOutOfBoundsException);
    for (int32_t i = 0; i < n; i++) {
        if (getObjectArrayElement(names, i) == nullptr || getObjectArrayElement(values, i) == nullptr) {
            raiseException(NullPointerException);
        }
    }
    // A closed or unknown handle gives -2 without pinning anything.
    int32_t id = openId(handle);
    if (id == -1) {
        pushInt(-2);
        return;
    }
    // pin every array, undoing the ones already pinned when one fails
    for (int32_t i = 0; i < n; i++) {
        // If the name at index i fails to pin, every pair pinned so far, indices 0 to i-1, is
        // unpinned.
        if (mvMemory_objectLock(getObjectArrayElement(names, i)) != 0) {
            for (int32_t j = 0; j < i; j++) {
                unpin(getObjectArrayElement(names, j));
                unpin(getObjectArrayElement(values, j));
            }
            raiseExceptionWithMessage("java/io/IOException", LockFailed);
        }
        // If the value at index i fails to pin, the name at index i is already pinned, so it is
        // undone together with the earlier pairs.
        if (mvMemory_objectLock(getObjectArrayElement(values, i)) != 0) {
            unpin(getObjectArrayElement(names, i));
            for (int32_t j = 0; j < i; j++) {
                unpin(getObjectArrayElement(names, j));
                unpin(getObjectArrayElement(values, j));
            }
            raiseExceptionWithMessage("java/io/IOException", LockFailed);
        }
    }
    // the allocation may move the receiver and the two outer arrays (the pinned inner
    // ones stay)
    int32_t savedRoots = TemporaryRootsLength;
    makeTemporaryRoot(&self);
    makeTemporaryRoot(&names);
    makeTemporaryRoot(&values);
    // Each header takes 16 bytes, four int32 words, so n = 3 needs 48 bytes. With n = 0 no list is
    // allocated, and the client gets null with a count of 0.
    int32_t* list = n > 0 ? (int32_t*)mvMemory_allocPointer(n * 16) : nullptr;
    TemporaryRootsLength = savedRoots;
    // On allocation failure every pair is unpinned before the pending exception is thrown.
    if (n > 0 && list == nullptr) {
        for (int32_t i = 0; i < n; i++) {
            unpin(getObjectArrayElement(names, i));
            unpin(getObjectArrayElement(values, i));
        }
        throwPendingException();
    }
    // Each header's words are its name data cell, name length, value data cell and value length,
    // at offsets i*4 to i*4+3.
    for (int32_t i = 0; i < n; i++) {
        ArrayObject* name = (ArrayObject*)getObjectArrayElement(names, i);
        ArrayObject* value = (ArrayObject*)getObjectArrayElement(values, i);
        list[i * 4] = (int32_t)p32Cell(getByteArrayData(name));
        list[i * 4 + 1] = getByteArrayLength(name);
        list[i * 4 + 2] = (int32_t)p32Cell(getByteArrayData(value));
        list[i * 4 + 3] = getByteArrayLength(value);
    }
    // A zero result means the client accepted the headers. The arrays then stay pinned and the
    // list is kept for nativeUnlockHeader. Any other result undoes both at once.
    int32_t result = HttpPorting.MkHttpWriteHeader(id, list, n);
    if (result != 0) {
        for (int32_t i = 0; i < n; i++) {
            unpin(getObjectArrayElement(names, i));
            unpin(getObjectArrayElement(values, i));
        }
        if (list != nullptr) mvMemory_freePointer(list);
        list = nullptr;
    }
    // The receiver's field ends up holding the list cell after an accepted call, and 0 after a
    // refused one.
    setIntFieldByIndex(self, S.headerListField, (int32_t)p32Cell(list));
    pushInt(result);
}

// The Java arguments are the handle, the array, the offset and the length. Bounds are checked
// before the handle, so a bad range throws even on a closed connection.
static void transfer(bool write) {
    int32_t len = popInt();
    int32_t off = popInt();
    ArrayObject* b = (ArrayObject*)popObject();
    int32_t handle = popInt();
    byteArrayBounds(b, off, len);
    int32_t id = openId(handle);
    if (id == -1) {
        pushInt(-2);
        return;
    }
    pinOrThrow(b);
    int8_t* at = getByteArrayData(b) + off;
    int32_t result = write ? HttpPorting.MkHttpWrite(id, at, len) : HttpPorting.MkHttpRead(id, at, len);
    // an accepted step keeps the pin until its event; a refused one has no event
    if (result != 0) unpin(b);
    pushInt(result);
}

void Java_quelt_cldc_io_j2me_http_HttpNativeConnection_nativeHttpWrite() { transfer(true); }
void Java_quelt_cldc_io_j2me_http_HttpNativeConnection_nativeHttpRead() { transfer(false); }

// Shared body for the id-only steps: -2 for a handle that is not open, otherwise the client's own
// result.
static void idCall(int32_t (*call)(int32_t)) {
    int32_t id = openId(popInt());
    pushInt(id == -1 ? -2 : call(id));
}

void Java_quelt_cldc_io_j2me_http_HttpNativeConnection_nativeHttpFlush() { idCall(HttpPorting.MkHttpFlush); }
void Java_quelt_cldc_io_j2me_http_HttpNativeConnection_nativeHttpFinishRequest() {
    idCall(HttpPorting.MkHttpFinishRequest);
}
void Java_quelt_cldc_io_j2me_http_HttpNativeConnection_nativeHttpAvailable() { idCall(HttpPorting.MkHttpAvailable); }

// Removes the entry from whichever list holds it and frees it before calling the client. Only an
// open entry reaches MkHttpClose. A suspended one was already closed by drainQueue and gives -2,
// as does an unknown handle.
void Java_quelt_cldc_io_j2me_http_HttpNativeConnection_nativeHttpClose() {
    int32_t handle = popInt();
    HttpConnectionEntry* e = entryOf(handle);
    if (e == nullptr) {
        pushInt(-2);
        return;
    }
    int32_t state = e->state;
    int32_t id = e->id;
    // queueRemove gives null when the open list lacks the entry, and the suspended list is tried
    // next.
    if (queueRemove(S.open, e) == nullptr) queueRemove(S.suspended, e);
    mvMemory_freePointer(e);
    pushInt(state == HTTP_ENTRY_OPEN ? HttpPorting.MkHttpClose(id) : -2);
}

// Releases the pin that an accepted read or write left behind; a failed unlock is fatal.
void Java_quelt_cldc_io_j2me_http_HttpNativeConnection_nativeUnlock() {
    ArrayObject* b = (ArrayObject*)popObject();
    if (b == nullptr) raiseException(NullPointerException);
    if (mvMemory_objectUnlock(b) != 0) fatalError("failed to unlock an object.");
}

// void nativeUnlockHeader(byte[][] names, byte[][] values)
void Java_quelt_cldc_io_j2me_http_HttpNativeConnection_nativeUnlockHeader() {
    // Unlocks pairs up to the shorter of the two arrays, then frees the saved header list. Zeroing
    // the field lets a later call skip the free.
    ArrayObject* values = (ArrayObject*)popObject();
    ArrayObject* names = (ArrayObject*)popObject();
    OBJECT self = popObject();
    if (names == nullptr || values == nullptr) raiseException(NullPointerException);
    int32_t n = getArrayLength(names);
    for (int32_t i = 0; i < n && i < getArrayLength(values); i++) {
        if (mvMemory_objectUnlock(getObjectArrayElement(names, i)) != 0 ||
            mvMemory_objectUnlock(getObjectArrayElement(values, i)) != 0) {
            fatalError("failed to unlock an object.");
        }
    }
    int32_t list = getIntFieldByIndex(self, S.headerListField);
    if (list != 0) {
        mvMemory_freePointer(p32Ptr<void>(list));
        setIntFieldByIndex(self, S.headerListField, 0);
    }
}

// Reports trusted only when mvVm_isTrusted returns exactly 1.
void Java_quelt_cldc_io_j2me_http_HttpNativeConnection_nativeIsTrusted() { pushInt(mvVm_isTrusted() == 1); }
// Always reports false.
void Java_quelt_cldc_io_j2me_http_HttpNativeConnection_nativeIsTimeoutBackwardCompatible() { pushInt(0); }

// ---------------------------------------------------------------------------------
// Schemes, URL checkers, the event thread

void Java_com_movane_io_GenericConnection_nativeGetProtocolName() {
    // A null scheme or a failed char lock gives a null class name.
    StringInstance* scheme = (StringInstance*)popObject();
    uint8_t* text = asciiOf(scheme);
    if (text == nullptr) {
        pushObject(nullptr);
        return;
    }
    // The ASCII copy is needed only for the lookup and is freed straight after it.
    const char* className = mvGenericConnection_getClassName((const char*)text);
    mvCharCodes_freeBuffer(text);
    pushObject(stringOfUtf8(className));
}

// The scheme is the last argument, so it is popped first.
void Java_com_movane_io_GenericConnection_nativeSetProtocolName() {
    StringInstance* scheme = (StringInstance*)popObject();
    StringInstance* className = (StringInstance*)popObject();
    if (scheme == nullptr || className == nullptr) raiseException(NullPointerException);
    // The scheme is rooted because converting the class name allocates and may move it.
    int32_t savedRoots = TemporaryRootsLength;
    makeTemporaryRoot(&scheme);
    uint8_t* name = asciiOf(className);
    // The scheme is converted only after the class name succeeded, so a failure leaves at most one
    // buffer to free.
    uint8_t* key = name != nullptr ? asciiOf(scheme) : nullptr;
    TemporaryRootsLength = savedRoots;
    if (key == nullptr) {
        if (name != nullptr) mvCharCodes_freeBuffer(name);
        throwPendingException();
    }
    // the registry keeps the two texts themselves for the rest of the run
    int32_t result = mvGenericConnection_register((const char*)key, (const char*)name);
    // On a refused registration both buffers are freed here; the pushed boolean is true only for a
    // result of 0.
    if (result != 0) {
        mvCharCodes_freeBuffer(key);
        mvCharCodes_freeBuffer(name);
    }
    pushInt(result == 0);
}

// A null class name from the registry gives a null string.
void Java_com_movane_io_URLChecker_nativeGetCheckerClassName() {
    pushObject(stringOfUtf8(mvURLChecker_getClassName()));
}
void Java_quelt_cldc_io_MIDPURLChecker_nativeIsTrusted() { pushInt(mvVm_isTrusted() == 1); }
// Leaves the VM through the exit long jump with status 0.
void Java_com_movane_tck_socket2http_Protocol_nativeExit() { vmExitLongjmp(0); }
// Discards the URL argument and always reports that it is not restricted.
void Java_quelt_cldc_io_MIDPURLChecker_nativeIsRestricted() {
    popObject();
    pushInt(0);
}

// Both arguments are discarded; only the queue's init result is returned.
void Java_quelt_cldc_micro_event_ConnectionEventThread_initEventQueue() {
    popInt();
    popObject();
    pushInt(mvConnEvent_initQueue());
}
void Java_quelt_cldc_micro_event_ConnectionEventThread_nativeMaxSize() { pushInt(mvConnEvent_maxSize()); }

// ---------------------------------------------------------------------------------
// Server certificate and security facts

static void certString(int32_t (*getter)(int32_t, uint16_t*, int32_t)) {
    // Uses two calls: the first, with a null buffer, asks for the length in UTF-16 units, and the
    // second fills it. For example, n = 5 needs a 10-byte buffer. A closed handle or a length of
    // zero or less gives null.
    int32_t id = openId(popInt());
    int32_t n = id == -1 ? 0 : getter(id, nullptr, 0);
    if (n <= 0) {
        pushObject(nullptr);
        return;
    }
    uint16_t* buffer = (uint16_t*)mvMemory_allocPointer(n * 2);
    if (buffer == nullptr) throwPendingException();
    // A failed fill gives null without an exception. Only a failed string allocation throws.
    bool filled = getter(id, buffer, n) == 0;
    StringInstance* s = filled ? tryInstantiateStringFromUnicode(buffer, n) : nullptr;
    mvMemory_freePointer(buffer);
    if (filled && s == nullptr) throwPendingException();
    pushObject(s);
}

void Java_quelt_cldc_io_j2me_ServerCertificate_nativeGetSubject() { certString(HttpPorting.MkServerCertGetSubject); }
void Java_quelt_cldc_io_j2me_ServerCertificate_nativeGetIssuer() { certString(HttpPorting.MkServerCertGetIssuer); }
void Java_quelt_cldc_io_j2me_ServerCertificate_nativeGetSigAlgName() {
    certString(HttpPorting.MkServerCertGetSigAlgName);
}
void Java_quelt_cldc_io_j2me_ServerCertificate_nativeGetType() { certString(HttpPorting.MkServerCertGetType); }
void Java_quelt_cldc_io_j2me_SecurityInfoImpl_nativeGetCipherSuite() {
    certString(HttpPorting.MkSecurityInfoGetCipherSuite);
}

// Gives -1 for a handle that is not open, otherwise the client's value.
void Java_quelt_cldc_io_j2me_ServerCertificate_nativeGetVersion() {
    int32_t id = openId(popInt());
    pushInt(id == -1 ? -1 : HttpPorting.MkServerCertGetVersion(id));
}

// int nativeGetNotBefore(int c, ValidityDate d)
static void validity(int32_t (*getter)(int32_t, uint8_t*, int32_t, int32_t*)) {
    // Pops the date object and then the handle. A closed handle returns -1 before the date is
    // checked for null.
    OBJECT date = popObject();
    int32_t id = openId(popInt());
    if (id == -1) {
        pushInt(-1);
        return;
    }
    if (date == nullptr) raiseException(NullPointerException);
    // The size query's value, zero or negative, is passed straight back to Java.
    int32_t n = getter(id, nullptr, 0, nullptr);
    if (n <= 0) {
        pushInt(n);
        return;
    }
    int32_t savedRoots = TemporaryRootsLength;
    // The date object is rooted across the buffer and byte-array allocations.
    makeTemporaryRoot(&date);
    uint8_t* buffer = (uint8_t*)mvMemory_allocPointer(n);
    if (buffer == nullptr) throwPendingException();
    int32_t type = 0;
    int32_t result = -1;
    // On a successful fill the date gets the time type and the bytes, and the byte count is
    // returned. A failed fill returns -1 and leaves the date untouched.
    if (getter(id, buffer, n, &type) == 0) {
        ArrayObject* bytes = tryNewByteArray(buffer, n);
        if (bytes == nullptr) {
            mvMemory_freePointer(buffer);
            throwPendingException();
        }
        setIntFieldByName(date, "timeType", "I", type);
        setObjectFieldByName(date, "arrayData", "[B", bytes);
        result = n;
    }
    TemporaryRootsLength = savedRoots;
    mvMemory_freePointer(buffer);
    pushInt(result);
}

void Java_quelt_cldc_io_j2me_ServerCertificate_nativeGetNotBefore() { validity(HttpPorting.MkServerCertGetNotBefore); }
void Java_quelt_cldc_io_j2me_ServerCertificate_nativeGetNotAfter() { validity(HttpPorting.MkServerCertGetNotAfter); }

// A closed handle and a negative size are IOExceptions, while a size of 0 or one over 20 bytes
// gives null.
void Java_quelt_cldc_io_j2me_ServerCertificate_nativeGetSerialNumber() {
    int32_t id = openId(popInt());
    if (id == -1) raiseExceptionWithMessage("java/io/IOException", "connection closed");
    int32_t n = HttpPorting.MkServerCertGetSerialNumber(id, nullptr, 0);
    if (n < 0) raiseExceptionWithMessage("java/io/IOException", "failed to get a certificate.");
    if (n == 0) {
        pushObject(nullptr);
        return;
    }
    uint8_t raw[64];
    // Twenty bytes is the most the text buffer is sized for: 2 + 19*3 = 59 characters plus a NUL
    // fits in 61.
    if (n > 20 || HttpPorting.MkServerCertGetSerialNumber(id, raw, n) != 0) {
        pushObject(nullptr);
        return;
    }
    char text[3 * 20 + 1];
    int32_t length = 0;
    // Writes uppercase hex pairs joined by colons, so the bytes 0A and FF become "0A:FF", with
    // length 5.
    for (int32_t i = 0; i < n; i++) {
        length += snprintf(text + length, sizeof text - (size_t)length, i == 0 ? "%02X" : ":%02X", raw[i]);
    }
    StringInstance* s = tryInstantiateString(text, length);
    if (s == nullptr) throwPendingException();
    pushObject(s);
}

// Protocol codes and their version and name columns.
static const struct {
    int32_t code;
    const char* version;
    const char* name;
} Protocols[] = {
    {0, "3.0", "SSL"}, {1, "3.1", "TLS"}, {2, "1", "WTLS"}, {3, "3.2", "TLS"}, {4, "3.3", "TLS"}, {5, "3.4", "TLS"},
};

// Maps the client's protocol code through Protocols, giving either the version column or the name
// column. Code 3 gives "3.2" or "TLS", and an unlisted code gives "UNKNOWN" for both; a handle
// that is not open gives null.
static void protocolColumn(bool version) {
    int32_t id = openId(popInt());
    if (id == -1) {
        pushObject(nullptr);
        return;
    }
    int32_t code = HttpPorting.MkSecurityInfoGetProtocol(id);
    const char* text = "UNKNOWN";
    for (const auto& p : Protocols) {
        if (p.code == code) text = version ? p.version : p.name;
    }
    StringInstance* s = tryInstantiateString(text, (int32_t)strlen(text));
    if (s == nullptr) throwPendingException();
    pushObject(s);
}

void Java_quelt_cldc_io_j2me_SecurityInfoImpl_nativeGetProtocolVersion() { protocolColumn(true); }
void Java_quelt_cldc_io_j2me_SecurityInfoImpl_nativeGetProtocolName() { protocolColumn(false); }
