// Catch frames, protected calls and the by-name field lookups of the native interface.
#include "vm/core/native.h"

#include <string.h>

#include "vm/core/classes.h"
#include "vm/core/exceptions.h"
#include "vm/core/resolve.h"
#include "vm/core/romimage.h"
#include "vm/core/tables.h"
#include "vm/core/thread.h"
#include "vm/trace/tracelog.h"

// Frames form a stack through previous, and each push must be matched by popCatchFrame in reverse
// order. The saved temporary-root count lets the pop discard roots made after the push.
void pushCatchFrame(CatchFrame* frame, jmp_buf* buffer) {
    frame->jumpBuffer = buffer;
    frame->throwable = nullptr;
    frame->tempRootCount = TemporaryRootsLength;
    frame->previous = CurrentCatchFrame;
    CurrentCatchFrame = frame;
}

// Drops any temporary roots registered since the push, including those left behind by code that
// jumped out to this frame.
void popCatchFrame(CatchFrame* frame) {
    CurrentCatchFrame = frame->previous;
    TemporaryRootsLength = frame->tempRootCount;
}

// An exception that reached a protected call goes on in the current Java thread.
static void throwIntoJavaThread(OBJECT exception) {
    // exception stays a temporary root while throwException runs, and throwException receives its
    // address rather than its value.
    int32_t savedRoots = TemporaryRootsLength;
    makeTemporaryRoot(&exception);
    throwException(&exception);
    TemporaryRootsLength = savedRoots;
}

// The exception that raiseException builds is caught here and handed on with throwIntoJavaThread.
void tryRaiseException(const char* className) {
    VM_TRY
    raiseException(className);
    VM_CATCH(e)
    throwIntoJavaThread(e);
    VM_END_TRY
}

void tryRaiseExceptionWithMessage(const char* className, const char* message) {
    VM_TRY
    raiseExceptionWithMessage(className, message);
    VM_CATCH(e)
    throwIntoJavaThread(e);
    VM_END_TRY
}

ClassRecord* tryGetClass(const char* className) {
    // volatile keeps the value assigned inside the try valid after a longjmp back to the catch, as
    // setjmp requires for modified locals. On any failure the exception is dropped and null is
    // returned.
    ClassRecord* volatile result = nullptr;
    VM_TRY
    result = getClass(className);
    VM_CATCH(e)
    (void)e;
    result = nullptr;
    VM_END_TRY
    return result;
}

// A failed allocation is passed on to the Java thread and null is returned. On success, bytes are
// copied from source, when given, into the new array's data.
static ArrayObject* tryNewArray(int type, const void* source, int32_t length, size_t bytes) {
    ArrayObject* volatile result = nullptr;
    VM_TRY
    result = instantiateArray(PrimitiveArrayClasses[type], length);
    VM_CATCH(e)
    throwIntoJavaThread(e);
    return nullptr;
    VM_END_TRY
    if (result != nullptr && source != nullptr) memcpy(result->u.bdata, source, bytes);
    return result;
}

ArrayObject* tryNewByteArray(const void* source, int32_t length) {
    // A negative length copies nothing: -1 gives 0 bytes.
    return tryNewArray(T_BYTE, source, length, (size_t)(length > 0 ? length : 0));
}

ArrayObject* tryNewIntArray(const void* source, int32_t count) {
    // Four bytes per element, so 3 ints copy 12 bytes; a negative count copies nothing.
    return tryNewArray(T_INT, source, count, (size_t)(count > 0 ? count : 0) * 4);
}

// The name waits on the current thread for throwPendingException to raise; with no current thread
// it is dropped.
static void setPendingException(const char* className) {
    if (CurrentThread != nullptr) CurrentThread->pendingException = className;
}

// Whatever the failure, it is recorded as a pending OutOfMemoryError and null is returned.
StringInstance* tryInstantiateString(const char* text, int32_t length) {
    StringInstance* volatile result = nullptr;
    VM_TRY
    result = instantiateStringFromUtf(text, length);
    VM_CATCH(e)
    (void)e;
    // the caller raises it: a MIDlet that catches OutOfMemoryError goes on
    setPendingException(OutOfMemoryError);
    result = nullptr;
    VM_END_TRY
    return result;
}

StringInstance* tryInstantiateStringFromUnicode(const uint16_t* chars, int32_t length) {
    StringInstance* volatile result = nullptr;
    VM_TRY
    result = instantiateStringFromUnicode(chars, length);
    VM_CATCH(e)
    (void)e;
    setPendingException(OutOfMemoryError);
    result = nullptr;
    VM_END_TRY
    return result;
}

void throwOutOfMemoryObject() { throwIntoJavaThread(OutOfMemoryObject); }
void fatalOutOfMemoryError() { fatalError("OutOfMemoryError"); }
void nativeFatalError(const char* message) { fatalError(message); }
void nativeLongjmpExit(int32_t code) { vmExitLongjmp(code); }

// Matches a combined key with the name key in the low 16 bits and the type key in the high 16. The
// class itself is searched before its superclasses, so a field declared lower in the hierarchy
// shadows one above it with the same name and type. Returns null when nothing matches.
static FieldRecord* findFieldByName(ClassRecord* clazz, const char* name, const char* signature) {
    uint32_t key = getNameAndTypeKey(name, signature);
    for (ClassRecord* c = clazz; c != nullptr; c = c->superClass) {
        FieldTable* table = c->fieldTable;
        if (table == nullptr) continue;
        for (uint32_t i = 0; i < table->length; i++) {
            FieldRecord* f = &table->fields[i];
            if ((f->nameKey | ((uint32_t)f->typeKey << 16)) == key) return f;
        }
    }
    return nullptr;
}

int getFieldIndex(const char* name, const char* signature, ClassRecord* clazz) {
    // The lookup is refused while the collector runs, and a refusal is fatal.
    if (memoryIsGarbageCollecting()) fatalError("getFieldIndex failed. GC is running. ");
    FieldRecord* f = findFieldByName(clazz, name, signature);
    // Only instance fields qualify here; a static match is as fatal as no match.
    if (f == nullptr || (f->accessFlags & ACC_STATIC)) {
        mvSprintf(MessageBuffer, MESSAGE_BUFFER_SIZE, "Could not get field. name %s type %s\n", name, signature);
        fatalError(MessageBuffer);
    }
    return (int)f->u.offset;
}

// The mirror of getFieldIndex: only static fields qualify, and the record itself is returned.
FieldRecord* getStaticFieldAddress(const char* name, const char* signature, ClassRecord* clazz) {
    FieldRecord* f = findFieldByName(clazz, name, signature);
    if (f == nullptr || !(f->accessFlags & ACC_STATIC)) {
        mvSprintf(MessageBuffer, MESSAGE_BUFFER_SIZE, "Could not get Static field. name %s type %s\n", name, signature);
        fatalError(MessageBuffer);
    }
    return f;
}

// Locks the string and its character array. If the array cannot be locked, the string is unlocked
// again so that nothing stays locked, and null with a pending exception is returned. Each success
// must be paired with unlockStringChars.
StringInstance* lockStringChars(StringInstance* string) {
    if (string == nullptr) {
        setPendingException(NullPointerException);
        return nullptr;
    }
    if (lockObjectMemory(string) != 0) {
        setPendingException(OutOfMemoryError);
        return nullptr;
    }
    if (string->value != nullptr && lockObjectMemory(string->value) != 0) {
        unlockObjectMemory(string);
        setPendingException(OutOfMemoryError);
        return nullptr;
    }
    return string;
}

// Unlocks in the reverse order of lockStringChars; a null string or value is skipped.
void unlockStringChars(StringInstance* string) {
    if (string == nullptr) return;
    if (string->value != nullptr) unlockObjectMemory(string->value);
    unlockObjectMemory(string);
}

// Takes and clears the current thread's pending name. No name at all is treated as running out of
// memory.
void throwPendingException() {
    const char* name = nullptr;
    if (CurrentThread != nullptr) {
        name = CurrentThread->pendingException;
        CurrentThread->pendingException = nullptr;
    }
    // The pointer test catches the shared constant quickly, and strcmp also matches an equal
    // string stored elsewhere.
    if (name == nullptr || name == OutOfMemoryError || strcmp(name, OutOfMemoryError) == 0) {
        // no allocation: the preallocated object serves when memory is what ran out
        throwObject(OutOfMemoryObject);
    }
    raiseException(name);
}

// The field index is looked up by name on every call, and a missing field is fatal.
void setIntFieldByName(OBJECT object, const char* name, const char* signature, int32_t value) {
    setIntFieldByIndex(object, getFieldIndex(name, signature, object->clazz), value);
}

void setObjectFieldByName(OBJECT object, const char* name, const char* signature, void* value) {
    setObjectFieldByIndex(object, getFieldIndex(name, signature, object->clazz), value);
}

// Reads the first word of the field's static storage.
int32_t getStaticIntFieldByName(const char* className, const char* name, const char* signature) {
    ClassRecord* clazz = getClass(className);
    return getStaticFieldAddress(name, signature, clazz)->u.staticAddress[0];
}
