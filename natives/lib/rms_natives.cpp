// Record-store natives. The file natives are static: their arguments are the operand
// stack's top words, the last argument on top.
#include "natives/lib/rms_natives.h"

#include "natives/lib/midlet_natives.h"
#include "natives/lib/nativestack.h"
#include "vm/core/exceptions.h"
#include "vm/core/native.h"
#include "vm/loader/registries.h"
#include "vm/services/memory.h"

// This value is handed back by nativeGetRecordEnumerationMode.
enum { ENUMERATION_BY_ID = 2 };

// The defaults answer -1 for every file operation and 0 for reserve, space and preferred size;
// free and commit do nothing. GetFileNameBySuite's -1 makes nativeGetFileNameBySuite push null.
static int32_t noOpen(const uint16_t*, int32_t, int32_t) { return -1; }
static int32_t noFile(int32_t) { return -1; }
static int32_t noTransfer(int32_t, void*, int32_t) { return -1; }
static int32_t noWrite(int32_t, const void*, int32_t) { return -1; }
static int32_t noSeek(int32_t, int32_t, int32_t) { return -1; }
static int32_t noTruncate(int32_t, int32_t) { return -1; }
static int32_t noReserve(int32_t, int32_t) { return 0; }
static void noFree(int32_t, int32_t) {}
static int32_t noPreferredSize() { return 0; }
static int32_t noSpace(const uint16_t*, int32_t, const uint16_t*, int32_t) { return 0; }
static int32_t noSuite(const uint16_t*, int32_t, const uint16_t*, int32_t, int32_t, uint16_t*) { return -1; }
static void noCommit(const uint16_t*, int32_t, const uint16_t*, int32_t) {}

// noCommit fills the last two entries, so both the begin and end commit hooks do nothing by
// default.
constexpr RmsPortingHooks DefaultRmsPorting = {noOpen,     noFile,    noTransfer, noWrite,         noSeek,
                                               noTruncate, noReserve, noFree,     noPreferredSize, noSpace,
                                               noSuite,    noCommit,  noCommit};
VMHOOKS RmsPortingHooks RmsPorting = DefaultRmsPorting;

// ---------------------------------------------------------------------------------
// RandomAccessFile

void Java_com_movane_rms_RandomAccessFile_nativeOpen() {
    // The mode is narrowed to a signed low byte before the range test, so only 0, 1 and 2 reach
    // the store: 258 becomes 2 and passes, while 255 becomes -1 and is refused.
    int32_t mode = (int8_t)popInt();
    StringInstance* name = (StringInstance*)popObject();
    // An out-of-range mode answers -1, the same as a failed open, and the name is never pinned.
    if (mode < 0 || mode > 2) {
        pushInt(-1);
        return;
    }
    // The name is pinned so its characters stay in place while the store reads them.
    if (lockStringChars(name) == nullptr) throwPendingException();
    // The length goes to the store as 16 bits: for example, 70000 characters pass as 4464.
    int32_t file = RmsPorting.MkRandomAccessFileOpen(getStringCharsPointer(name), (int16_t)getStringLength(name), mode);
    // A file the open-file registry cannot record is closed again, and the name is unpinned,
    // before OutOfMemoryError is raised, so no handle stays open unrecorded.
    if (file != -1 && registerOpenFile(file) == -1) {
        RmsPorting.MkRandomAccessFileClose(file);
        unlockStringChars(name);
        raiseException(OutOfMemoryError);
    }
    unlockStringChars(name);
    // A failed open pushes the store's -1 unchanged.
    pushInt(file);
}

void Java_com_movane_rms_RandomAccessFile_nativeClose() {
    int32_t file = popInt();
    // The file is unregistered before it is closed, whatever the close answers; any nonzero close
    // answer becomes -1.
    unregisterOpenFile(file);
    pushInt((int8_t)(RmsPorting.MkRandomAccessFileClose(file) == 0 ? 0 : -1));
}

// Read and write: the array pinned for the transfer; 0 when it cannot be.
static int32_t transfer(bool write) {
    // Arguments pop in reverse: length, offset, array, then the file handle.
    int32_t length = popInt();
    int32_t offset = popInt();
    ArrayObject* bytes = (ArrayObject*)popObject();
    int32_t file = popInt();
    if (mvMemory_objectLock(bytes) != 0) return 0;
    // The address is taken after pinning, so it stays valid for the store call.
    int8_t* at = getByteArrayData(bytes) + offset;
    int32_t result = write ? RmsPorting.MkRandomAccessFileWrite(file, at, length)
                           : RmsPorting.MkRandomAccessFileRead(file, at, length);
    // The array is unpinned as soon as the store returns, before the result is handed back.
    mvMemory_objectUnlock(bytes);
    return result;
}

void Java_com_movane_rms_RandomAccessFile_nativeRead() { pushInt(transfer(false)); }

void Java_com_movane_rms_RandomAccessFile_nativeWrite() { pushInt(transfer(true)); }

void Java_com_movane_rms_RandomAccessFile_nativeSeek() {
    // origin is narrowed to a signed byte. Only 0, 1 or 2 reach the store; any other value answers
    // -1.
    int32_t origin = (int8_t)popInt();
    int32_t position = popInt();
    int32_t file = popInt();
    pushInt(origin >= 0 && origin <= 2 ? RmsPorting.MkRandomAccessFileSeek(file, position, origin) : -1);
}

void Java_com_movane_rms_RandomAccessFile_nativeLength() {
    int32_t file = popInt();
    int32_t result;
    // The length comes from three seeks. Origin 1 with 0 reads the current position; origin 2
    // gives the end, which is the length; origin 0 restores the saved position. Each failing step
    // has its own code (-1, -2, -3). For example, a 100-byte file at position 10 answers 100 and
    // is left at 10.
    int32_t position = RmsPorting.MkRandomAccessFileSeek(file, 0, 1);
    if (position < 0) {
        result = -1;
    } else {
        result = RmsPorting.MkRandomAccessFileSeek(file, 0, 2);
        if (result < 0)
            result = -2;
        else if (RmsPorting.MkRandomAccessFileSeek(file, position, 0) < 0)
            result = -3;
    }
    pushInt(result);
}

void Java_com_movane_rms_RandomAccessFile_nativeTruncate() {
    int32_t size = popInt();
    int32_t file = popInt();
    // The store's answer is narrowed to a signed byte.
    pushInt((int8_t)RmsPorting.MkRandomAccessFileTruncate(file, size));
}

void Java_com_movane_rms_RandomAccessFile_nativeReserveSpace() {
    int32_t bytes = popInt();
    int32_t file = popInt();
    // The store's answer is ignored; Java always receives 0.
    RmsPorting.MkRandomAccessFileReserveSpace(file, bytes);
    pushInt(0);
}

void Java_com_movane_rms_RandomAccessFile_nativeFreeSpace() {
    int32_t bytes = popInt();
    int32_t file = popInt();
    // Nothing goes back to Java.
    RmsPorting.MkRandomAccessFileFreeSpace(file, bytes);
}

static int32_t preferredSize() {
    int32_t size = RmsPorting.MkRandomAccessFileGetPreferredSize();
    // A store answer of 0 means no preference and becomes 1024; any other answer, negative
    // included, passes through.
    return size == 0 ? 1024 : size;
}

// Both directions share one preferred size.
void Java_com_movane_rms_RandomAccessFile_nativeGetPreferredReadSize() { pushInt(preferredSize()); }
void Java_com_movane_rms_RandomAccessFile_nativeGetPreferredWriteSize() { pushInt(preferredSize()); }
// These are fixed answers: no divided reserve, no interruption, no requested suspension; the
// suspension notice does nothing.
void Java_com_movane_rms_RandomAccessFile_nativeGetDivideReserveFlag() { pushInt(0); }
void Java_com_movane_rms_RandomAccessFile_nativeIsInterruption() { pushInt(0); }
void Java_com_movane_rms_RandomAccessFile_nativeIsRequestedSuspendTemprary() { pushInt(0); }
void Java_com_movane_rms_RandomAccessFile_nativeNotifySuspendedTemporary() {}

// ---------------------------------------------------------------------------------
// IndexedRecordStoreManager: vendor and suite name, the vendor deeper on the stack

struct SuiteNames {
    // The vendor and name are pinned from popSuite until unpinSuite.
    StringInstance* vendor;
    StringInstance* name;
};

// Pins both strings (a null one raises the pending exception).
static void pinSuite(SuiteNames* suite) {
    // The vendor is pinned first. If the name then fails, the vendor is released before throwing,
    // so a failure leaves neither string pinned.
    if (lockStringChars(suite->vendor) == nullptr) throwPendingException();
    if (lockStringChars(suite->name) == nullptr) {
        unlockStringChars(suite->vendor);
        throwPendingException();
    }
}

static void unpinSuite(SuiteNames* suite) {
    // Strings are released in the reverse order of pinSuite.
    unlockStringChars(suite->name);
    unlockStringChars(suite->vendor);
}

static SuiteNames popSuite() {
    SuiteNames suite;
    // The name was pushed last, so it pops before the vendor.
    suite.name = (StringInstance*)popObject();
    suite.vendor = (StringInstance*)popObject();
    // The names are returned already pinned, so every path in each caller must reach unpinSuite.
    pinSuite(&suite);
    return suite;
}

// Full-width lengths: vendors and names of 128 characters and more stay whole.
#define SUITE_ARGUMENTS(s)                                                                           \
    getStringCharsPointer((s).vendor), getStringLength((s).vendor), getStringCharsPointer((s).name), \
        getStringLength((s).name)

void Java_com_movane_rms_IndexedRecordStoreManager_nativeGetStorageAvailSize() {
    SuiteNames suite = popSuite();
    // The store's answer goes to Java unchanged once the names are unpinned.
    int32_t size = RmsPorting.MkRecordStoreGetAvailSize(SUITE_ARGUMENTS(suite));
    unpinSuite(&suite);
    pushInt(size);
}

void Java_com_movane_rms_IndexedRecordStoreManager_nativeGetFileNameBySuite() {
    // kind is narrowed to a signed byte and passed to the store without a range test.
    int32_t kind = (int8_t)popInt();
    SuiteNames suite = popSuite();
    // The first call, with a null buffer, asks only for the length; an answer of 0 or less pushes
    // null.
    int32_t length = RmsPorting.MkRecordStoreGetFileNameBySuite(SUITE_ARGUMENTS(suite), kind, nullptr);
    if (length <= 0) {
        unpinSuite(&suite);
        pushObject(nullptr);
        return;
    }
    // length + 1 units leaves room for a terminator: for example, 20 units take 42 bytes.
    uint16_t* buffer = (uint16_t*)mvMemory_allocPointer((length + 1) * 2);
    // The names are unpinned before leaving on a failed allocation.
    if (buffer == nullptr) {
        unpinSuite(&suite);
        throwPendingException();
    }
    StringInstance* result = nullptr;
    bool failed = false;
    // The second call fills the buffer. Only an answer of 0 makes a string, using the length from
    // the first call; any other answer pushes null without an exception.
    if (RmsPorting.MkRecordStoreGetFileNameBySuite(SUITE_ARGUMENTS(suite), kind, buffer) == 0) {
        result = tryInstantiateStringFromUnicode(buffer, length);
        failed = result == nullptr;
    }
    // The buffer is freed and the names unpinned on every path, before any throw.
    mvMemory_freePointer(buffer);
    unpinSuite(&suite);
    if (failed) throwPendingException();
    pushObject(result);
}

void Java_com_movane_rms_IndexedRecordStoreManager_nativeBeginCommit() {
    SuiteNames suite = popSuite();
    // The hook's answer is not read, and nothing goes back to Java.
    RmsPorting.MkRecordStoreBeginCommit(SUITE_ARGUMENTS(suite));
    unpinSuite(&suite);
}

void Java_com_movane_rms_IndexedRecordStoreManager_nativeEndCommit() {
    SuiteNames suite = popSuite();
    // As with begin, the hook gives nothing back to Java.
    RmsPorting.MkRecordStoreEndCommit(SUITE_ARGUMENTS(suite));
    unpinSuite(&suite);
}

#undef SUITE_ARGUMENTS

// ---------------------------------------------------------------------------------
// RecordStore

void Java_javax_microedition_rms_RecordStore_nativeGetAppProperty() {
    // This hands the whole call to the MIDlet native, which pops and pushes on the same operand
    // stack.
    Java_javax_microedition_midlet_MIDlet_nativeGetAppProperty();
}

// Without a comparator an enumeration lists the records by ascending ID.
void Java_javax_microedition_rms_RecordStore_nativeGetRecordEnumerationMode() { pushInt(ENUMERATION_BY_ID); }
