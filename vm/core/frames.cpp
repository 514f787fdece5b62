// Frames, class initialisation and native invocation. Class initialisation runs as
// native work on the Java stack: a frame of the custom-code method whose operand
// stack holds runClinit, the class and a state, so a static initialiser is an
// ordinary Java frame pushed above it and a thread switch may happen at any point.
#include "vm/core/frames.h"

#include <stdarg.h>
#include <string.h>

#include "platform/clock.h"
#include "vm/core/classes.h"
#include "vm/core/exceptions.h"
#include "vm/core/heap.h"
#include "vm/core/hooks.h"
#include "vm/core/interp.h"
#include "vm/core/monitor.h"
#include "vm/core/native.h"
#include "vm/core/romimage.h"
#include "vm/core/tables.h"
#include "vm/core/thread.h"
#include "vm/core/utf.h"
#include "vm/core/vmassert.h"
#include "vm/trace/tracelog.h"

// Builds a frame for method on the current thread's stack. When the chunk has room, the arguments
// the caller already pushed become the first locals in place. Otherwise they are copied into a
// following chunk: the cached one if big enough, else a new one. Example: argCount 2, frameSize 5,
// maxStack 4 gives needed = 3 extra locals + 4 operand words + the frame record.
void pushFrame(MethodRecord* method) {
    int a = method->argCount;
    int f = method->frameSize;
    int needed = (f - a) + method->maxStack + SIZEOF_FRAME_WORDS;
    StackChunk* chunk = Regs.fp ? Regs.fp->stack : CurrentThread->stack;
    cell* sp = Regs.sp;
    cell* locals;
    // The arguments already sit inside the chunk, so only the rest of the frame is counted against
    // its size.
    if ((sp - chunk->data) + needed < (int16_t)chunk->size) {
        locals = sp - a + 1;
    } else {
        int total = needed + a;
        // A cached following chunk too small for this frame is dropped rather than reused.
        if (chunk->next != nullptr && (int16_t)chunk->next->size < total) chunk->next = nullptr;
        StackChunk* next = chunk->next;
        if (next == nullptr) {
            int words = total > MIN_STACK_CHUNK_DATA ? total : MIN_STACK_CHUNK_DATA;
            int32_t savedRoots = TemporaryRootsLength;
            // The chunk pointer is rooted during the allocation because a collection may move it;
            // the root count is restored right after.
            makeTemporaryRoot(&chunk);
            next = (StackChunk*)mallocHeapObject(words + 2, GCT_EXECSTACK);
            TemporaryRootsLength = savedRoots;
            // A failed allocation surfaces as the preallocated stack overflow object.
            if (next == nullptr) throwObject(StackOverflowObject);
            // a collection may have moved the chunk holding the arguments
            sp = Regs.sp;
            VM_ASSERT(sp >= chunk->data - 1 && sp < chunk->data + (int16_t)chunk->size);
            next->next = nullptr;
            next->size = words;
            chunk->next = next;
        }
        memcpy(next->data, sp - a + 1, (size_t)a * 4);
        // With no frame yet, the new chunk becomes the start of the thread's stack.
        if (Regs.fp == nullptr) CurrentThread->stack = next;
        chunk = next;
        locals = next->data;
    }
    // The record sits directly after the locals, which lets popFrame find them again as fp -
    // frameSize. previousSp lies below the arguments, so returning consumes them.
    FrameRecord* frame = (FrameRecord*)(locals + f);
    frame->previousFp = Regs.fp;
    frame->previousIp = Regs.ip;
    frame->previousSp = sp - a;
    frame->thisMethod = method;
    frame->stack = chunk;
    frame->syncObject = nullptr;
    Regs.fp = frame;
    Regs.locals = locals;
    // An empty operand stack leaves sp on the record's last word, so the first push lands at frame
    // + 1, the layout clinitWords reads.
    Regs.sp = (cell*)&frame->syncObject;
    Regs.ip = method->u.code;
    Regs.cp = constantPoolOf(method);
}

void popFrame() {
    FrameRecord* frame = Regs.fp;
    Regs.sp = frame->previousSp;
    Regs.ip = frame->previousIp;
    Regs.fp = frame->previousFp;
    // Reads the caller frame's method, so there must be a frame below the popped one.
    MethodRecord* m = Regs.fp->thisMethod;
    Regs.locals = (cell*)Regs.fp - m->frameSize;
    Regs.cp = constantPoolOf(m);
}

// Searches only this class's own table for a static method with the key. It returns null when
// there is no table or no match.
MethodRecord* getSpecialMethod(ClassRecord* clazz, uint32_t nameTypeKey) {
    MethodTable* table = clazz->methodTable;
    if (table == nullptr) return nullptr;
    for (uint32_t i = 0; i < table->length; i++) {
        MethodRecord* m = &table->methods[i];
        if (m->nt.nameTypeKey == nameTypeKey && (m->accessFlags & ACC_STATIC)) return m;
    }
    return nullptr;
}

// To the thread running a class's initialiser, the class counts as ready, so its own static code
// can use it before status changes.
bool classIsReady(ClassRecord* clazz) {
    return clazz->status == CLASS_READY || (clazz->initThread != nullptr && clazz->initThread == CurrentThread);
}

// Does not run the initialiser itself. It pushes the custom-code frame holding runClinit, the
// class and CLINIT_ENTER, and returns; the interpreter then executes that frame.
void initializeClass(ClassRecord* clazz) {
    if (clazz->status == CLASS_ERROR) raiseException(NoClassDefFoundError);
    if (clazz->status == CLASS_READY) return;
    if (clazz->status < CLASS_VERIFIED) CoreHooks.verifyClass(clazz);
    ClassRecord* super = clazz->superClass;
    // With the superclass ready (or absent) and no static initialiser, no frame is needed.
    if ((super == nullptr || super->status == CLASS_READY) && getSpecialMethod(clazz, clinitNameAndType) == nullptr) {
        clazz->status = CLASS_READY;
        return;
    }
    // volatile so the value is still valid after the long jump into the catch block.
    ClassRecord* volatile target = clazz;
    VM_TRY
    pushFrame(RunCustomCodeMethod);
    *++Regs.sp = (cell)p32Function((const void*)&runClinit);
    *++Regs.sp = p32Cell(target);
    *++Regs.sp = 1;
    VM_CATCH(e)
    target->status = CLASS_ERROR;
    throwObject(e);
    VM_END_TRY
}

// The frame's third word holds one of these states, and runClinit resumes there on its next call.
// CLINIT_SUPER is only reached here by falling through.
enum {
    CLINIT_ENTER = 1,
    CLINIT_CHECK = 2,
    CLINIT_SUPER = 3,
    CLINIT_RUN = 4,
    CLINIT_FINISH = 5,
    CLINIT_DONE = 6,
};

static void releaseClassMonitor(ClassRecord* clazz) {
    const char* name = nullptr;
    monitorExit((OBJECT)clazz, &name);
}

// The words of the initializer's frame: frame + 1 is the function, then the class and
// the state. Read through the frame register each time, since entering a monitor or
// allocating may move the chunk.
static inline cell* clinitWords() { return (cell*)(Regs.fp + 1); }

// Runs one step of initialisation each time the custom-code frame executes. A non-null
// exceptionFrame means an exception is unwinding through that frame, whose first word now holds
// the exception.
void runClinit(FrameRecord* exceptionFrame) {
    if (exceptionFrame != nullptr) {
        int32_t frameRoots = TemporaryRootsLength;
        // Rooting exceptionFrame into its chunk keeps it valid across the allocations below.
        makeTemporaryInteriorRoot(&exceptionFrame, exceptionFrame->stack);
        cell* stack = (cell*)(exceptionFrame + 1);
        ClassRecord* clazz = (ClassRecord*)(uintptr_t)stack[1];
        int state = stack[2];
        if (state != CLINIT_ENTER && state != CLINIT_RUN && state != CLINIT_FINISH)
            fatalError("Static class initializer failed");
        clazz->status = CLASS_ERROR;
        clazz->initThread = nullptr;
        OBJECT exception = (OBJECT)(uintptr_t)stack[0];
        // Any exception that is not an Error is replaced by a new Error. Its message is "Static
        // initializer: ", the class name and, when the exception's first field holds a message, ":
        // " and that message.
        if (!isAssignableTo(exception->clazz, JavaLangError)) {
            char text[MESSAGE_BUFFER_SIZE];
            int n = mvSprintf(text, sizeof text, "Static initializer: ");
            getClassNameBuffer(exception->clazz, text + n, (int)sizeof text - n);
            OBJECT message = (OBJECT)(uintptr_t)exception->data[0];
            if (message != nullptr) {
                int used = (int)strlen(text);
                // Three bytes are needed: two for ": " and one for the terminator.
                if ((int)sizeof text - used < 3) fatalError("Exception name buffer overflow");
                strcpy(text + used, ": ");
                used += 2;
                // the text becomes a String again: the class-file form keeps every character
                StringInstance* s = (StringInstance*)message;
                unicode2utf(s->value->u.sdata + s->offset, s->count, text + used, (int)sizeof text - used);
            }
            int32_t savedRoots = TemporaryRootsLength;
            // The string stays rooted while the Error is allocated. The stack word is re-read
            // through exceptionFrame because either allocation may move the chunk.
            OBJECT string = (OBJECT)instantiateStringFromUtf(text, (int)strlen(text));
            makeTemporaryRoot(&string);
            OBJECT error = instantiate(JavaLangError);
            error->data[0] = p32Cell(string);
            stack = (cell*)(exceptionFrame + 1);
            stack[0] = p32Cell(error);
            TemporaryRootsLength = savedRoots;
        }
        TemporaryRootsLength = frameRoots;
        // Threads waiting for this initializer learn of the failure.
        uint32_t word = clazz->monitor;
        // Only an inflated monitor can have waiters. They are notified when the monitor is free or
        // already ours.
        if ((word & LOCK_STATE_MASK) == LOCK_INFLATED) {
            ThreadRecord* owner = lockMonitor(word)->owner;
            if (owner == nullptr || owner == CurrentThread) {
                monitorEnter((OBJECT)clazz);
                monitorNotify((OBJECT)clazz, 1);
                releaseClassMonitor(clazz);
            }
        }
        return;
    }
    cell* stack = clinitWords();
    ClassRecord* clazz = (ClassRecord*)(uintptr_t)stack[1];
    int state = stack[2];
    if (state < CLINIT_ENTER || state > CLINIT_DONE) fatalError("Static class initializer failed");
    // held says whether this thread owns the class monitor. Resuming in CHECK or DONE follows a
    // monitor entry or wait that had to block, and the thread now holds the monitor.
    bool held = state == CLINIT_CHECK || state == CLINIT_DONE;
    switch (state) {
        case CLINIT_ENTER:
            // The monitor is taken only when it has been locked or an initialiser is in progress.
            // If entry must wait, the step resumes at CHECK.
            if ((clazz->monitor & LOCK_STATE_MASK) != 0 || clazz->initThread != nullptr) {
                if (monitorEnter((OBJECT)clazz) == MONITOR_WAITING) {
                    clinitWords()[2] = CLINIT_CHECK;
                    return;
                }
                held = true;
            }
            [[fallthrough]];
        case CLINIT_CHECK:
            // Another thread is initialising, so wait on the class monitor and check again when
            // woken.
            if (clazz->initThread != nullptr && clazz->initThread != CurrentThread) {
                clinitWords()[2] = CLINIT_CHECK;
                monitorWaitUninterruptibly((OBJECT)clazz);
                return;
            }
            // The class is ready, or this is a nested request from this thread's own initialiser,
            // so the frame just goes.
            if (clazz->initThread == CurrentThread || clazz->status == CLASS_READY) {
                if (held) releaseClassMonitor(clazz);
                popFrame();
                return;
            }
            if (clazz->status == CLASS_ERROR) {
                if (held) releaseClassMonitor(clazz);
                popFrame();
                raiseException(NoClassDefFoundError);
            }
            // Claims the initialisation, then releases the monitor so other threads can see
            // initThread and wait.
            clazz->initThread = CurrentThread;
            if (held) releaseClassMonitor(clazz);
            held = false;
            [[fallthrough]];
        case CLINIT_SUPER:
            // Interfaces skip their superclass. RUN is stored first, so once the superclass's
            // frame finishes or throws, this frame resumes with its own initialiser.
            if (!(clazz->accessFlags & ACC_INTERFACE) && clazz->superClass != nullptr &&
                clazz->superClass->status != CLASS_READY) {
                clinitWords()[2] = CLINIT_RUN;
                initializeClass(clazz->superClass);
                return;
            }
            [[fallthrough]];
        case CLINIT_RUN: {
            MethodRecord* clinit = getSpecialMethod(clazz, clinitNameAndType);
            if (clinit != nullptr) {
                // When the initialiser frame pushed above returns, control comes back to this
                // frame in FINISH.
                clinitWords()[2] = CLINIT_FINISH;
                pushFrame(clinit);
                return;
            }
        }
            [[fallthrough]];
        case CLINIT_FINISH:
            // The monitor is taken only if it has been used, so that threads waiting in CHECK can
            // be notified.
            if ((clazz->monitor & LOCK_STATE_MASK) != 0) {
                if (monitorEnter((OBJECT)clazz) == MONITOR_WAITING) {
                    clinitWords()[2] = CLINIT_DONE;
                    return;
                }
                held = true;
            }
            [[fallthrough]];
        case CLINIT_DONE:
            // Status is set before notifying, so woken threads find the class ready.
            clazz->initThread = nullptr;
            clazz->status = CLASS_READY;
            if (held) {
                monitorNotify((OBJECT)clazz, 1);
                releaseClassMonitor(clazz);
            }
            popFrame();
            return;
    }
}

void fatalNativeMethodNotFound(MethodRecord* method) {
    // The arguments are popped before the run ends. The message names the class and method, with
    // an unknown name printed as empty.
    Regs.sp -= method->argCount;
    char className[MESSAGE_BUFFER_SIZE];
    getClassNameBuffer(method->ofClass, className, sizeof className);
    const char* name = changeKeyToName(method->nt.k.nameKey, nullptr);
    mvSprintf(MessageBuffer, MESSAGE_BUFFER_SIZE, "Native method '%s::%s' not found", className, name ? name : "");
    fatalError(MessageBuffer);
}

int64_t vmCurrentTime() {
    uint32_t high, low;
    SysGetElapsedTime(&high, &low);
    // Joins the two 32-bit halves of the elapsed time.
    return (int64_t)((uint64_t)high << 32 | low);
}

void allocateHeapBlock(int32_t* size, void** start) { CoreHooks.setVmHeap(size, start); }

// Writes one character, or ends the run when it would not fit before the terminator.
static void sprintfPut(char** to, char* last, char c) {
    if (*to >= last) fatalError("Sprintf buffer overflow");
    *(*to)++ = c;
}

// Digits are produced lowest first and written in reverse after any sign. Twelve slots cover any
// 32-bit value in base 10 or 16.
static void sprintfNumber(char** to, char* last, uint32_t value, int base, bool negative) {
    char digits[12];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[value % base];
        value /= base;
    } while (value != 0);
    if (negative) sprintfPut(to, last, '-');
    while (n > 0) sprintfPut(to, last, digits[--n]);
}

// Handles %c, %d, %x and %s, ignoring an optional l. Any other conversion, including %%, ends the
// run. Returns the length written without the terminator.
int vmSprintf(char* buffer, int size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    char* to = buffer;
    // The final byte is kept for the terminator, so size must be at least 1.
    char* last = buffer + size - 1;
    for (const char* p = format; *p; p++) {
        if (*p != '%') {
            sprintfPut(&to, last, *p);
            continue;
        }
        p++;
        if (*p == 'l') p++;
        switch (*p) {
            case 'c':
                sprintfPut(&to, last, (char)va_arg(args, int));
                break;
            case 'd': {
                int32_t v = va_arg(args, int32_t);
                // Unsigned negation handles INT32_MIN: -2147483648 becomes 2147483648u with the
                // sign flag set.
                sprintfNumber(&to, last, v < 0 ? 0u - (uint32_t)v : (uint32_t)v, 10, v < 0);
                break;
            }
            case 'x':
                sprintfNumber(&to, last, va_arg(args, uint32_t), 16, false);
                break;
            case 's':
                for (const char* s = va_arg(args, const char*); *s; s++) sprintfPut(&to, last, *s);
                break;
            default:
                va_end(args);
                fatalError("Illegal operand in sprintf");
        }
    }
    va_end(args);
    *to = 0;
    return (int)(to - buffer);
}
