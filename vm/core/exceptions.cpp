// Raising, throwing and unwinding Java exceptions; fatal errors.
#include "vm/core/exceptions.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vm/core/classes.h"
#include "vm/core/frames.h"
#include "vm/core/heap.h"
#include "vm/core/interp.h"
#include "vm/core/monitor.h"
#include "vm/core/resolve.h"
#include "vm/core/romimage.h"
#include "vm/core/tables.h"
#include "vm/core/thread.h"
#include "vm/core/utf.h"
#include "vm/core/vmassert.h"
#include "vm/trace/tracelog.h"

// Innermost catch frame; throwObject stores the throwable in it and jumps to its buffer.
VMBSS CatchFrame* CurrentCatchFrame;
// Jump target of the current run, used by fatalError and vmExitLongjmp; when it is null both abort
// instead.
VMBSS jmp_buf* VmExitFrame;
// Exit code, set just before jumping to VmExitFrame.
VMBSS int32_t VmExitCode;
// Name of the exception class createException is loading and instantiating. Non-null means a
// second exception was requested meanwhile, which stops the VM.
VMBSS const char* ExceptionBeingCreated;
// Message of the exception being created; it is a temporary root during creation and is reported
// if a nested failure occurs.
VMBSS OBJECT ExceptionMessage;
// While set, throwException subtracts one from the first frame's ip when matching handler ranges;
// a found handler clears it.
VMBSS MethodRecord* CurrentNativeMethod;
// Has the same effect as CurrentNativeMethod on the first frame, but each throwException call
// reads and clears it.
VMBSS int32_t ExceptionBehindInvoke;
// Thrown by instantiateArray for too-long arrays, so that case needs no allocation.
VMBSS OBJECT OutOfMemoryObject;
VMBSS OBJECT StackOverflowObject;
// Scratch text shared by getArrayClass, getStringContents and raiseNoSuchMemberError; its contents
// last only until the next user.
VMBSS char MessageBuffer[MESSAGE_BUFFER_SIZE];
// Keeps only the first fatal message; later ones leave it unchanged.
VMBSS char FatalMessage[MESSAGE_BUFFER_SIZE];

// createException compares these arrays by address, so callers must pass them and not equal text
// held elsewhere. Only NoClassDefFoundError and ClassNotFoundException are also matched by
// content.
const char NullPointerException[] = "java/lang/NullPointerException";
const char ArrayIndexOutOfBoundsException[] = "java/lang/ArrayIndexOutOfBoundsException";
const char ArithmeticException[] = "java/lang/ArithmeticException";
const char ArrayStoreException[] = "java/lang/ArrayStoreException";
const char ClassCastException[] = "java/lang/ClassCastException";
const char NegativeArraySizeException[] = "java/lang/NegativeArraySizeException";
const char IllegalMonitorStateException[] = "java/lang/IllegalMonitorStateException";
const char NoClassDefFoundError[] = "java/lang/NoClassDefFoundError";
const char ClassNotFoundException[] = "java/lang/ClassNotFoundException";
const char OutOfMemoryError[] = "java/lang/OutOfMemoryError";
const char VirtualMachineError[] = "java/lang/VirtualMachineError";
const char AbstractMethodError[] = "java/lang/AbstractMethodError";
const char ClassCircularityError[] = "java/lang/ClassCircularityError";
const char ClassFormatError[] = "java/lang/ClassFormatError";
const char IllegalAccessError[] = "java/lang/IllegalAccessError";
const char IncompatibleClassChangeError[] = "java/lang/IncompatibleClassChangeError";
const char InstantiationError[] = "java/lang/InstantiationError";
const char NoSuchFieldError[] = "java/lang/NoSuchFieldError";
const char NoSuchMethodError[] = "java/lang/NoSuchMethodError";
const char VerifyError[] = "java/lang/VerifyError";

static void tracePrinter(OBJECT) {}
// Slot 1 runs when an exception leaves the bottom frame uncaught; slot 0 is a no-op printer.
VMDATA TraceHook TraceHooks[2] = {tracePrinter, printUncaughtException};

// Address comparison only; createException turns each class named here into a fatal error.
static bool isFatalErrorClass(const char* name) {
    return name == AbstractMethodError || name == ClassCircularityError || name == ClassFormatError ||
           name == IllegalAccessError || name == IncompatibleClassChangeError || name == InstantiationError ||
           name == NoSuchFieldError || name == NoSuchMethodError || name == VerifyError;
}

// Appends ": <message>." or "." to the text in buffer.
static void appendMessage(char* buffer, int size, OBJECT message) {
    // The converted message is capped at the space left minus three bytes for ": " and ".", and at
    // no less than one byte.
    int used = (int)strlen(buffer);
    if (message != nullptr) {
        char text[MESSAGE_BUFFER_SIZE];
        StringInstance* s = (StringInstance*)message;
        utf16ToHostUtf8(s->value->u.sdata + s->offset, s->count, text, size - used - 3 > 0 ? size - used - 3 : 1);
        mvSprintf(buffer + used, size - used, ": %s.", text);
    } else {
        mvSprintf(buffer + used, size - used, ".");
    }
}

// Creates an exception object without storing the message in it. Linkage and verification errors
// stop the VM with "<class>: <message>." instead. A request made while another exception is being
// created is also fatal. A class-not-found request then reports the exception being created with
// its original message; any other class is reported together with it and the new message.
OBJECT createException(const char* className, OBJECT message) {
    char text[MESSAGE_BUFFER_SIZE];
    if (isFatalErrorClass(className)) {
        mvSprintf(text, sizeof text, "%s", className);
        appendMessage(text, sizeof text, message);
        fatalError(text);
    }
    if (ExceptionBeingCreated != nullptr) {
        if (className == NoClassDefFoundError || className == ClassNotFoundException ||
            strcmp(className, NoClassDefFoundError) == 0 || strcmp(className, ClassNotFoundException) == 0) {
            mvSprintf(text, sizeof text, "%s", ExceptionBeingCreated);
        } else {
            mvSprintf(text, sizeof text, "%s while loading exception class %s", className, ExceptionBeingCreated);
            ExceptionMessage = message;
        }
        appendMessage(text, sizeof text, ExceptionMessage);
        fatalError(text);
    }
    int32_t savedRoots = TemporaryRootsLength;
    ExceptionBeingCreated = className;
    ExceptionMessage = message;
    // The message is rooted through the global while getClass may load classes and instantiate
    // allocates.
    makeTemporaryRoot(&ExceptionMessage);
    ClassRecord* clazz = getClass(className);
    OBJECT exception = instantiate(clazz);
    ExceptionBeingCreated = nullptr;
    ExceptionMessage = nullptr;
    TemporaryRootsLength = savedRoots;
    return exception;
}

void raiseException(const char* className) { throwObject(createException(className, nullptr)); }

// Builds the message string, falling back to an exception without a message if that fails. The
// string stays rooted while createException runs. It is stored in the exception's first data word,
// the slot printUncaughtException and throwException read as the message.
void raiseExceptionWithMessage(const char* className, const char* message) {
    OBJECT string = (OBJECT)instantiateStringFromUtf(message, (int)strlen(message));
    if (string == nullptr) raiseException(className);
    int32_t savedRoots = TemporaryRootsLength;
    makeTemporaryRoot(&string);
    OBJECT exception = createException(className, string);
    exception->data[0] = p32Cell(string);
    TemporaryRootsLength = savedRoots;
    throwObject(exception);
}

// Never returns: it hands the exception to the innermost catch frame by longjmp, and a null
// exception or a missing catch frame is fatal.
void throwObject(OBJECT exception) {
    if (exception == nullptr) fatalError("THROW called with NULL");
    if (CurrentCatchFrame == nullptr) fatalError("THROW called without a catch frame");
    CurrentCatchFrame->throwable = exception;
    longjmp(*(jmp_buf*)CurrentCatchFrame->jumpBuffer, 1);
}

void vmAlert(const char* message) { mvTraceLog_print(0, "ALERT: %s\n", message); }

// Logs the message, keeps it in FatalMessage if it is the first, sets FATAL_EXIT_CODE and jumps
// out of the run; it never returns.
void fatalError(const char* message) {
    vmAlert(message);
    if (FatalMessage[0] == 0) mvSprintf(FatalMessage, sizeof FatalMessage, "%s", message);
    VmExitCode = FATAL_EXIT_CODE;
    if (VmExitFrame == nullptr) {
        // Outside a run there is no exit point to return to.
        fprintf(stderr, "ALERT: %s\n", message);
        abort();
    }
    longjmp(*VmExitFrame, 1);
}

void fatalVMError(const char* message) { fatalError(message); }

// Reports only the file's last path component, as "a/b/c.cpp" gives "c.cpp".
void vmAssertFailed(const char* condition, const char* file, int line) {
    const char* base = strrchr(file, '/');
    char text[MESSAGE_BUFFER_SIZE];
    snprintf(text, sizeof text, "VM_ASSERT failed: %s (%s:%d)", condition, base ? base + 1 : file, line);
    fatalError(text);
}

void vmExitLongjmp(int32_t exitCode) {
    VmExitCode = exitCode;
    if (VmExitFrame == nullptr) abort();
    longjmp(*VmExitFrame, 1);
}

static void stringText(OBJECT message, char* buffer, int size) {
    StringInstance* s = (StringInstance*)message;
    utf16ToHostUtf8(s->value->u.sdata + s->offset, s->count, buffer, size);
}

// Prints the class name and, when data[0] holds one, the message stored there by
// raiseExceptionWithMessage.
void printUncaughtException(OBJECT exception) {
    char name[MESSAGE_BUFFER_SIZE];
    getClassNameBuffer(exception->clazz, name, sizeof name);
    mvTraceLog_print(0, "Uncaught exception %s", name);
    OBJECT message = (OBJECT)(uintptr_t)exception->data[0];
    if (message != nullptr) {
        char text[MESSAGE_BUFFER_SIZE];
        stringText(message, text, sizeof text);
        mvTraceLog_print(0, ": %s", text);
    }
    mvTraceLog_print(0, ".\n");
}

void printExceptionStackTrace(OBJECT) { mvTraceLog_print(0, "Stack trace data not available\n"); }

// Returns the first entry in table order whose half-open range [startPC, endPC) holds pc. Its
// catch type must be 0, which matches anything, or a class the exception is assignable to.
// Resolving a catch class may load it.
HandlerEntry* findHandler(ClassRecord* clazz, HandlerTable* table, OBJECT exception, uint32_t pc) {
    for (uint32_t i = 0; i < table->length; i++) {
        HandlerEntry* h = &table->handlers[i];
        if (pc < h->startPC || pc >= h->endPC) continue;
        if (h->catchType == 0) return h;
        ClassRecord* catchClass = resolveClassReference(clazz->constPool, h->catchType, clazz);
        if (isAssignableTo(exception->clazz, catchClass)) return h;
    }
    return nullptr;
}

// Unwinds frames from Regs.fp outward until a handler matches, then installs that handler's
// registers and returns to run it. Reaching the bottom reports the exception through TraceHooks[1]
// and stops the thread. RunCustomCodeMethod frames with a callback see the exception first, and
// synchronized frames release their monitor on the way out. The exception cell and fp stay
// temporary roots throughout.
void throwException(OBJECT* exceptionCell) {
    // With adjustment 1, the pc tested is one byte before ip, so an ip of 13 tests pc 12 and
    // matches a range ending at 13.
    int adjustment = CurrentNativeMethod || ExceptionBehindInvoke ? 1 : 0;
    ExceptionBehindInvoke = 0;
    // With no current thread there is nothing to unwind; the message text, or else the class name,
    // becomes a fatal error.
    if (CurrentThread == nullptr) {
        OBJECT e = *exceptionCell;
        OBJECT message = (OBJECT)(uintptr_t)e->data[0];
        char text[MESSAGE_BUFFER_SIZE];
        if (message)
            stringText(message, text, sizeof text);
        else
            getClassNameBuffer(e->clazz, text, sizeof text);
        fatalError(text);
    }
    FrameRecord* fp = Regs.fp;
    uint8_t* ip = Regs.ip;
    int32_t savedRoots = TemporaryRootsLength;
    makeTemporaryRoot(exceptionCell);
    // fp points into a stack chunk: an interior root moves it with its chunk, which
    // changes as the walk crosses into older chunks.
    int32_t fpRoot = TemporaryRootsLength;
    makeTemporaryInteriorRoot(&fp, fp != nullptr ? fp->stack : nullptr);
    for (;;) {
        // Each step retargets the interior root to the current frame's chunk, since older frames
        // may lie in other chunks.
        interiorRootAt(fpRoot)->object = fp != nullptr ? (cell*)fp->stack : nullptr;
        // Bottom reached with no handler: after the report, the thread stops with collection
        // suppressed. The VM exits if no thread is left; otherwise control returns with the
        // exception unhandled.
        if (fp == nullptr) {
            TemporaryRootsLength = savedRoots;
            TraceHooks[1](*exceptionCell);
            CollectionSuppressed = 1;
            stopThread();
            CollectionSuppressed = 0;
            if (AliveThreadCount < 1 && AllThreads == nullptr) vmExitLongjmp(FATAL_EXIT_CODE);
            CurrentNativeMethod = nullptr;
            return;
        }
        MethodRecord* method = fp->thisMethod;
    searchHandlers:
        if (method->handlers != nullptr) {
            uint32_t pc = (uint32_t)(ip - method->u.code - adjustment) & 0xFFFF;
            HandlerEntry* h = findHandler(method->ofClass, method->handlers, *exceptionCell, pc);
            if (h != nullptr) {
                // The handler runs in this frame: locals sit frameSize cells below fp, the operand
                // stack restarts just above syncObject, and the exception is its only entry.
                Regs.fp = fp;
                Regs.ip = method->u.code + h->handlerPC;
                Regs.locals = (cell*)fp - method->frameSize;
                Regs.cp = constantPoolOf(method);
                Regs.sp = (cell*)&fp->syncObject;
                *++Regs.sp = p32Cell(*exceptionCell);
                CurrentNativeMethod = nullptr;
                TemporaryRootsLength = savedRoots;
                return;
            }
        }
        // A custom-code frame with a nonzero word right after its record holds a callback. The
        // callback receives the exception in that word and may replace it there.
        if (method == RunCustomCodeMethod && *(cell*)(fp + 1) != 0) {
            CustomCodeFunction fn = (CustomCodeFunction)(uintptr_t) * (cell*)(fp + 1);
            *(cell*)(fp + 1) = p32Cell(*exceptionCell);
            fn(fp);
            // fn may allocate: the frame is read again where the root moved it
            *exceptionCell = (OBJECT)(uintptr_t) * (cell*)(fp + 1);
        }
        // A syncObject above BOTTOM_FRAME_MARK is a held monitor. It is cleared before release so
        // that, after a jump back to searchHandlers, this test fails and the monitor is not
        // released again.
        if ((uintptr_t)fp->syncObject > BOTTOM_FRAME_MARK) {
            OBJECT sync = fp->syncObject;
            fp->syncObject = nullptr;
            const char* exceptionName = nullptr;
            // If this thread did not own the monitor, the error named by monitorExit replaces the
            // exception. The registers are set to this frame and its handlers are searched again
            // for the new exception.
            if (monitorExit(sync, &exceptionName) == MONITOR_NOT_OWNER) {
                Regs.fp = fp;
                Regs.ip = ip;
                Regs.locals = (cell*)fp - method->frameSize;
                Regs.cp = constantPoolOf(method);
                Regs.sp = (cell*)&fp->syncObject;
                CollectionSuppressed = 1;
                *exceptionCell = instantiate(getClass(exceptionName));
                CollectionSuppressed = 0;
                goto searchHandlers;
            }
        }
        // The caller's ip gets the one-byte adjustment unless the frame being left ran custom
        // code.
        adjustment = method == RunCustomCodeMethod ? 0 : 1;
        ip = fp->previousIp;
        fp = fp->previousFp;
    }
}

// Reads the member reference at index: its high 16 bits select the name-and-type entry, whose low
// half is the name key and high half the type key. The message, "No such field" or "No such
// method" followed by name and signature, is built in MessageBuffer. It is copied into a string
// before anything else writes there.
void raiseNoSuchMemberError(ConstantPool* cp, int index) {
    uint8_t tag = cpTags(cp)[index] & CP_TAG_MASK;
    uint32_t entry = cp->entries[index].u;
    uint32_t nameType = cp->entries[entry >> 16].u;
    int length = 0;
    const char* name = changeKeyToName((uint16_t)nameType, &length);
    char signature[MESSAGE_BUFFER_SIZE];
    uint16_t typeKey = (uint16_t)(nameType >> 16);
    if (tag == CONSTANT_Fieldref)
        change_Key_to_FieldSignature_inBuffer(typeKey, signature, sizeof signature);
    else
        change_Key_to_MethodSignature_inBuffer(typeKey, signature, sizeof signature);
    mvSprintf(MessageBuffer, MESSAGE_BUFFER_SIZE,
              tag == CONSTANT_Fieldref ? "No such field %s.%s" : "No such method %s.%s", name ? name : "", signature);
    raiseExceptionWithMessage(tag == CONSTANT_Fieldref ? NoSuchFieldError : NoSuchMethodError, MessageBuffer);
}
