// The slow path of the interpreter: float and double instructions, wide, custom code,
// and every instruction that may need constant-pool resolution. Once an entry is
// resolved the instruction is rewritten in place into its quick form (unless its
// bytecode lies in the image's read-only area), so later runs stay in the fast loop.
// Called with ip at the instruction and the registers stored; it works on the
// registers directly and leaves ip behind the instruction, or at it when the
// instruction is to run again (after a rewrite or a started class initialisation).
// The roads both loops share off their fast paths live here too: the general call, the
// preparation before a method's first run and the instantiation with its cleanup.
#include <string.h>

#include "platform/bytes.h"
#include "vm/core/classes.h"
#include "vm/core/exceptions.h"
#include "vm/core/floating.h"
#include "vm/core/frames.h"
#include "vm/core/gc.h"
#include "vm/core/heap.h"
#include "vm/core/hooks.h"
#include "vm/core/inlinecache.h"
#include "vm/core/interp.h"
#include "vm/core/monitor.h"
#include "vm/core/native.h"
#include "vm/core/opcodes.h"
#include "vm/core/resolve.h"
#include "vm/core/romimage.h"
#include "vm/core/tables.h"
#include "vm/core/thread.h"
#include "vm/trace/tracelog.h"

// Stores the low 16 bits of v big-endian, the order be16 reads operands in.
static inline void writeU16(uint8_t* p, uint32_t v) {
    p[0] = (uint8_t)(v >> 8);
    p[1] = (uint8_t)v;
}

// Bytecode in the image's code area is never patched. Quick forms and inline-cache operands are
// written only elsewhere.
static inline bool rewritable(const uint8_t* ip) { return !isInRomCodeRange(ip); }
static inline ConstantPool* currentPool() { return (ConstantPool*)Regs.cp; }
// The class of the running method, against which access checks are made.
static inline ClassRecord* currentClass() { return Regs.fp->thisMethod->ofClass; }

// The message uses the resolved method's name and signature, without its class.
[[noreturn]] static void noSuchMethod(MethodRecord* m) {
    char signature[MESSAGE_BUFFER_SIZE];
    const char* name = changeKeyToName(m->nt.k.nameKey, nullptr);
    change_Key_to_MethodSignature_inBuffer(m->nt.k.typeKey, signature, sizeof signature);
    mvSprintf(MessageBuffer, MESSAGE_BUFFER_SIZE, "No such method %s.%s", name ? name : "", signature);
    raiseExceptionWithMessage(NoSuchMethodError, MessageBuffer);
}

[[noreturn]] void illegalBytecode(int opcode) {
    mvSprintf(MessageBuffer, MESSAGE_BUFFER_SIZE, "Illegal bytecode %ld", opcode);
    fatalError(MessageBuffer);
}

// n is the instruction's length. A native method runs at once, so ip is advanced before it runs. A
// Java method instead gets a new frame whose saved return ip is advanced, so the caller resumes
// behind the call. Abstract methods raise AbstractMethodError with the method's name.
void invokeMethodFromRegisters(MethodRecord* m, OBJECT receiver, int n) {
    if (m->accessFlags & ACC_NATIVE) {
        Regs.ip += n;
        invokeNativeFunction(m);
        return;
    }
    if (m->accessFlags & ACC_ABSTRACT) {
        const char* name = changeKeyToName(m->nt.k.nameKey, nullptr);
        raiseExceptionWithMessage(AbstractMethodError, name ? name : "");
    }
    // The receiver travels in ReceiverCell, which interpretEntry registers as a temporary root, so
    // a collection during pushFrame or monitorEnter keeps it current.
    ReceiverCell = receiver;
    pushFrame(m);
    Regs.fp->previousIp += n;
    if (m->accessFlags & ACC_SYNCHRONIZED) {
        // entering may inflate the lock (an allocation) or block: the frame can move
        monitorEnter(ReceiverCell);
        Regs.fp->syncObject = ReceiverCell;
    }
    // Cleared so the root does not keep the object alive after the call has started.
    ReceiverCell = nullptr;
}

// Native, abstract and already prepared methods need nothing. The receiver is rooted by address
// while the hook prepares, so a collection it triggers updates the caller's variable. Restoring
// TemporaryRootsLength drops that root again.
void prepareForInvoke(MethodRecord* m, OBJECT* receiver) {
    if (m->accessFlags & (ACC_NATIVE | ACC_ABSTRACT | ACC_PREPARED)) return;
    int32_t savedRoots = TemporaryRootsLength;
    makeTemporaryRoot(receiver);
    CoreHooks.prepareMethod(m);
    TemporaryRootsLength = savedRoots;
}

// The new object is rooted across registerCleanup, which is given its address, so o is current
// when returned.
OBJECT instantiateRegistered(ClassRecord* clazz) {
    OBJECT o = instantiate(clazz);
    if (clazz->cleanup != nullptr) {
        int32_t savedRoots = TemporaryRootsLength;
        makeTemporaryRoot(&o);
        registerCleanup(&o, clazz->cleanup);
        TemporaryRootsLength = savedRoots;
    }
    return o;
}

// True when the class may be used now; otherwise its initialisation has been started
// and the instruction runs again afterwards.
static bool readyOrInitialize(ClassRecord* clazz) {
    // A class whose initialisation failed raises NoClassDefFoundError on every use. Callers return
    // at once on false, so nothing is rewritten or accessed before the class is ready.
    if (clazz->status == CLASS_ERROR) raiseExceptionWithMessage(NoClassDefFoundError, "Expected an initialized class");
    if (classIsReady(clazz)) return true;
    initializeClass(clazz);
    return false;
}

// argCount includes the receiver, which lies argCount-1 cells below the top. With argCount 3, the
// receiver is sp[-2] and two argument cells lie above it.
static OBJECT receiverAt(int argCount) {
    OBJECT receiver = (OBJECT)(uintptr_t)Regs.sp[-(argCount - 1)];
    if (receiver == nullptr) raiseException(NullPointerException);
    return receiver;
}

// Prepares the method about to run (the receiver may move meanwhile) and invokes it.
static void prepareAndInvoke(MethodRecord* m, OBJECT receiver, int length) {
    // The receiver is passed by address so that a collection during preparation updates this copy
    // before the invoke.
    prepareForInvoke(m, &receiver);
    invokeMethodFromRegisters(m, receiver, length);
}

// The field or method the instruction at ip names, resolved; a failure raises.
static FieldRecord* fieldAt(const uint8_t* ip, bool isStatic, int opcode) {
    ConstantPool* cp = currentPool();
    // The operand is the big-endian pool index in the two bytes after the opcode.
    int index = be16(ip + 1);
    FieldRecord* f = resolveFieldReference(cp, index, isStatic, opcode, currentClass());
    if (f == nullptr) raiseNoSuchMemberError(cp, index);
    return f;
}

static MethodRecord* methodAt(const uint8_t* ip, bool isStatic) {
    ConstantPool* cp = currentPool();
    int index = be16(ip + 1);
    MethodRecord* m = resolveMethodReference(cp, index, isStatic, currentClass());
    if (m == nullptr) raiseNoSuchMemberError(cp, index);
    return m;
}

// The access itself, once the field is known and its class ready; ip moves behind it.
static void accessStatic(FieldRecord* f, int opcode) {
    // ACC_DOUBLE fields take two cells. A put pops the second cell first, so address[0] always
    // corresponds to the lower stack cell, the one a get pushes first.
    bool two = (f->accessFlags & ACC_DOUBLE) != 0;
    cell* address = f->u.staticAddress;
    cell* sp = Regs.sp;
    if (opcode == OP_GETSTATIC) {
        *++sp = address[0];
        if (two) *++sp = address[1];
    } else if (two) {
        address[1] = *sp--;
        address[0] = *sp--;
    } else {
        address[0] = *sp--;
    }
    Regs.sp = sp;
    Regs.ip += 3;
}

// Resolution comes first, then initialisation. The quick opcode is written only once the class is
// ready, so quick static forms only ever meet initialised classes. The access itself is also done
// here, on this first run.
static void staticAccess(int opcode) {
    uint8_t* ip = Regs.ip;
    FieldRecord* f = fieldAt(ip, true, opcode);
    if (!readyOrInitialize(f->ofClass)) return;
    bool two = (f->accessFlags & ACC_DOUBLE) != 0;
    if (rewritable(ip)) {
        if (opcode == OP_GETSTATIC)
            ip[0] = two                              ? OP_GETSTATIC2_QUICK
                    : (f->accessFlags & ACC_POINTER) ? OP_GETSTATICP_QUICK
                                                     : OP_GETSTATIC_QUICK;
        else
            ip[0] = two ? OP_PUTSTATIC2_QUICK : OP_PUTSTATIC_QUICK;
    }
    accessStatic(f, opcode);
}

// The access itself, a null object raising; ip moves behind it.
static void accessField(FieldRecord* f, int opcode) {
    bool two = (f->accessFlags & ACC_DOUBLE) != 0;
    uint32_t slot = f->u.offset;
    cell* sp = Regs.sp;
    if (opcode == OP_GETFIELD) {
        // getfield replaces the object cell with the value and adds a second cell for a two-word
        // field.
        OBJECT o = (OBJECT)(uintptr_t)sp[0];
        if (o == nullptr) raiseException(NullPointerException);
        sp[0] = o->data[slot];
        if (two) *++sp = o->data[slot + 1];
    } else {
        // The object lies below the value. For a two-word put with the value at sp[-1] and sp[0],
        // the object is sp[-2]; the final pop removes it, three cells in all.
        int words = two ? 2 : 1;
        OBJECT o = (OBJECT)(uintptr_t)sp[-words];
        if (o == nullptr) raiseException(NullPointerException);
        if (two) o->data[slot + 1] = *sp--;
        o->data[slot] = *sp--;
        sp--;
    }
    Regs.sp = sp;
    Regs.ip += 3;
}

// Unlike static access, a rewritable site does no access here. It gets the quick opcode with the
// field's slot, written in 16 bits, as its operand, and returns with ip unchanged, so the quick
// form performs the access. Only image code goes through accessField every time.
static void fieldAccess(int opcode) {
    uint8_t* ip = Regs.ip;
    FieldRecord* f = fieldAt(ip, false, opcode);
    if (rewritable(ip)) {
        bool two = (f->accessFlags & ACC_DOUBLE) != 0;
        if (opcode == OP_GETFIELD)
            ip[0] = two ? OP_GETFIELD2_QUICK : (f->accessFlags & ACC_POINTER) ? OP_GETFIELDP_QUICK : OP_GETFIELD_QUICK;
        else
            ip[0] = two ? OP_PUTFIELD2_QUICK : OP_PUTFIELD_QUICK;
        writeU16(ip + 1, f->u.offset);
        return;
    }
    accessField(f, opcode);
}

// Image sites cannot be patched, so they keep one method per receiver class in a side store.
// Elsewhere, a call whose target may vary becomes a cached call whose inline-cache entry starts
// with this receiver class. A private or final method, or one in a final class, becomes
// invokespecial_quick. Either way the call also runs now.
static void invokeVirtual() {
    uint8_t* ip = Regs.ip;
    MethodRecord* resolved = methodAt(ip, false);
    OBJECT receiver = receiverAt(resolved->argCount);
    bool image = !rewritable(ip);
    MethodRecord* m = image ? imageSiteMethod(ip, receiver->clazz) : nullptr;
    if (m == nullptr) {
        m = lookupMethodForInvoke(receiver->clazz, resolved);
        if (m == nullptr) noSuchMethod(resolved);
        if (image) {
            // a site keeps a prepared method only, so that the loop need not ask
            prepareForInvoke(m, &receiver);
            keepAtImageSite(ip, receiver->clazz, m);
        }
    }
    if (!image) {
        if (!(resolved->accessFlags & (ACC_PRIVATE | ACC_FINAL)) && !(resolved->ofClass->accessFlags & ACC_FINAL)) {
            int entry = createInlineCacheEntry(m, ip);
            InlineCacheReceiverClasses[entry] = receiver->clazz;
            ip[0] = OP_INVOKEVIRTUAL_CACHED;
            writeU16(ip + 1, (uint32_t)entry);
        } else {
            ip[0] = OP_INVOKESPECIAL_QUICK;
        }
    }
    prepareAndInvoke(m, receiver, 3);
}

static void invokeSpecial() {
    uint8_t* ip = Regs.ip;
    MethodRecord* m = methodAt(ip, false);
    if (rewritable(ip)) ip[0] = OP_INVOKESPECIAL_QUICK;
    prepareAndInvoke(m, receiverAt(m->argCount), 3);
}

static void invokeStatic() {
    uint8_t* ip = Regs.ip;
    MethodRecord* m = methodAt(ip, true);
    if (!readyOrInitialize(m->ofClass)) return;
    if (rewritable(ip)) ip[0] = OP_INVOKESTATIC_QUICK;
    prepareAndInvoke(m, (OBJECT)m->ofClass, 3);
}

// The receiver's class is searched by key, with the caller's access, and the target must be public
// and non-static. The instruction is five bytes long. Sites outside the image always become cached
// calls.
static void invokeInterface() {
    uint8_t* ip = Regs.ip;
    MethodRecord* resolved = methodAt(ip, false);
    OBJECT receiver = receiverAt(resolved->argCount);
    bool image = !rewritable(ip);
    MethodRecord* m = image ? imageSiteMethod(ip, receiver->clazz) : nullptr;
    if (m == nullptr) {
        m = lookupMethod(receiver->clazz, resolved->nt.nameTypeKey, currentClass());
        if (m == nullptr || (m->accessFlags & (ACC_PUBLIC | ACC_STATIC)) != ACC_PUBLIC) noSuchMethod(resolved);
        if (image) keepAtImageSite(ip, receiver->clazz, m);
    }
    if (!image) {
        int entry = createInlineCacheEntry(m, ip);
        InlineCacheReceiverClasses[entry] = receiver->clazz;
        ip[0] = OP_INVOKEINTERFACE_CACHED;
        writeU16(ip + 1, (uint32_t)entry);
    }
    prepareAndInvoke(m, receiver, 5);
}

// The checks run in order: failed class, interface or abstract class, then initialisation. Only a
// ready class gets the quick opcode. The new object is pushed and ip moves by 3.
static void newObject() {
    uint8_t* ip = Regs.ip;
    ClassRecord* clazz = resolveClassReference(currentPool(), be16(ip + 1), currentClass());
    if (clazz->status == CLASS_ERROR) raiseExceptionWithMessage(NoClassDefFoundError, "Expected an initialized class");
    if (clazz->accessFlags & (ACC_INTERFACE | ACC_ABSTRACT))
        raiseExceptionWithMessage(InstantiationError, "Cannot instantiate bad class");
    if (!readyOrInitialize(clazz)) return;
    if (rewritable(ip)) ip[0] = OP_NEW_QUICK;
    OBJECT o = instantiateRegistered(clazz);
    *++Regs.sp = p32Cell(o);
    Regs.ip = ip + 3;
}

static void newArray() {
    // The type byte indexes PrimitiveArrayClasses directly; a code out of range or an empty slot
    // raises VerifyError. The count on top is replaced by the new array.
    int type = Regs.ip[1];
    if (type < T_BOOLEAN || type > T_LONG || PrimitiveArrayClasses[type] == nullptr)
        raiseExceptionWithMessage(VerifyError, "Bad newarray type");
    ArrayObject* a = instantiateArray(PrimitiveArrayClasses[type], Regs.sp[0]);
    Regs.sp[0] = p32Cell(a);
    Regs.ip += 2;
}

static void newObjectArray() {
    uint8_t* ip = Regs.ip;
    // The element class is resolved but not initialised. The count on top is replaced by the new
    // array.
    ClassRecord* element = resolveClassReference(currentPool(), be16(ip + 1), currentClass());
    ArrayClassRecord* arrayClass = getObjectArrayClass(element);
    if (rewritable(ip)) {
        // the entry's method word carries the array class for the quick form
        int entry = createInlineCacheEntry((MethodRecord*)arrayClass, ip);
        ip[0] = OP_ANEWARRAY_QUICK;
        writeU16(ip + 1, (uint32_t)entry);
    }
    ArrayObject* a = instantiateArray(arrayClass, Regs.sp[0]);
    Regs.sp[0] = p32Cell(a);
    Regs.ip = ip + 3;
}

// The operand names the array class itself, and byte 3 gives the dimension count d. For example,
// with d = 2 and counts at sp[-1] and sp[0], the counts are passed from sp[-1], both are popped,
// and the array takes sp[-1]'s place.
static void newMultiArray() {
    uint8_t* ip = Regs.ip;
    ClassRecord* clazz = resolveClassReference(currentPool(), be16(ip + 1), currentClass());
    int d = ip[3];
    if (!isArrayClass(clazz) || d < 1) raiseExceptionWithMessage(VerifyError, "Bad multianewarray");
    if (rewritable(ip)) ip[0] = OP_MULTIANEWARRAY_QUICK;
    ArrayObject* a = instantiateMultiArray(asArrayClass(clazz), Regs.sp - d + 1, d);
    Regs.sp -= d;
    *++Regs.sp = p32Cell(a);
    Regs.ip = ip + 4;
}

static void typeTest(int opcode) {
    uint8_t* ip = Regs.ip;
    // The class is resolved only, never initialised. Null passes checkcast and gives 0 for
    // instanceof. checkcast leaves the object on the stack, while instanceof replaces it with 0 or
    // 1.
    ClassRecord* clazz = resolveClassReference(currentPool(), be16(ip + 1), currentClass());
    if (rewritable(ip)) ip[0] = opcode == OP_CHECKCAST ? OP_CHECKCAST_QUICK : OP_INSTANCEOF_QUICK;
    OBJECT o = (OBJECT)(uintptr_t)Regs.sp[0];
    bool is = o != nullptr && (isSubclassOf(o->clazz, clazz) || isAssignableTo(o->clazz, clazz));
    if (opcode == OP_CHECKCAST) {
        if (o != nullptr && !is) raiseException(ClassCastException);
    } else {
        Regs.sp[0] = is ? 1 : 0;
    }
    Regs.ip = ip + 3;
}

static void wide() {
    uint8_t* ip = Regs.ip;
    cell* sp = Regs.sp;
    cell* lp = Regs.locals;
    // ip[1] is the widened opcode and ip+2 a 16-bit local index, making four bytes in all. iinc is
    // the exception: it adds a signed 16-bit constant from ip+4 and is six bytes. Two-word loads
    // and stores keep the lower-index local in the lower stack cell.
    int index = be16(ip + 2);
    switch (ip[1]) {
        case OP_ILOAD:
        case OP_FLOAD:
        case OP_ALOAD:
            *++sp = lp[index];
            break;
        case OP_LLOAD:
        case OP_DLOAD:
            sp[1] = lp[index];
            sp[2] = lp[index + 1];
            sp += 2;
            break;
        case OP_ISTORE:
        case OP_FSTORE:
        case OP_ASTORE:
            lp[index] = *sp--;
            break;
        case OP_LSTORE:
        case OP_DSTORE:
            lp[index] = sp[-1];
            lp[index + 1] = sp[0];
            sp -= 2;
            break;
        case OP_IINC:
            lp[index] += beS16(ip + 4);
            Regs.ip = ip + 6;
            return;
        default:
            raiseExceptionWithMessage(VerifyError, "Illegal WIDE bytecode extension");
    }
    Regs.sp = sp;
    Regs.ip = ip + 4;
}

static void customCode() {
    // The cell just past the frame record holds a function pointer. Zero means there is nothing to
    // run, so the frame is popped.
    cell* first = (cell*)(Regs.fp + 1);
    if (*first == 0) {
        popFrame();
        return;
    }
    ((CustomCodeFunction)(uintptr_t)*first)(nullptr);
}

// Float and double instructions; false for any other opcode.
static bool floating(int opcode) {
    // Double arrays take two cells per element, so index 3 uses cells 6 and 7. The index is
    // compared as unsigned, so a negative index fails the bound check too.
    cell* sp = Regs.sp;
    uint8_t* ip = Regs.ip;
    switch (opcode) {
        case OP_FALOAD:
        case OP_DALOAD:
        case OP_FASTORE:
        case OP_DASTORE: {
            bool store = opcode == OP_FASTORE || opcode == OP_DASTORE;
            bool two = opcode == OP_DALOAD || opcode == OP_DASTORE;
            int valueWords = store ? (two ? 2 : 1) : 0;
            ArrayObject* a = (ArrayObject*)(uintptr_t)sp[-1 - valueWords];
            int32_t index = sp[-valueWords];
            if (a == nullptr) raiseException(NullPointerException);
            if ((uint32_t)index >= a->length) raiseException(ArrayIndexOutOfBoundsException);
            cell* element = &a->u.cdata[two ? 2 * index : index];
            if (!store && two) {
                // For a double load, the array and index cells are overwritten by the value and sp
                // stays; a float load drops one cell.
                moveTwoWords(sp - 1, element);
            } else if (!store) {
                *--sp = element[0];
            } else {
                if (two)
                    moveTwoWords(element, sp - 1);
                else
                    element[0] = sp[0];
                // A store pops array, index and value: three cells for float, four for double.
                sp -= 2 + valueWords;
            }
            Regs.sp = sp;
            Regs.ip = ip + 1;
            return true;
        }
        default: {
            int length;
            // floatingStep returns the new stack pointer and sets the instruction's length, or
            // returns null for an opcode it does not handle. SlowInterpret then treats that opcode
            // as illegal.
            sp = floatingStep(opcode, ip, sp, Regs.locals, &length);
            if (sp == nullptr) return false;
            Regs.sp = sp;
            Regs.ip = ip + length;
            return true;
        }
    }
}

// Each handler leaves Regs.ip behind its instruction, or at it when it is to run again. Any opcode
// that is neither listed nor a floating instruction is fatal.
void SlowInterpret(int opcode) {
    switch (opcode) {
        case OP_GETSTATIC:
        case OP_PUTSTATIC:
            staticAccess(opcode);
            return;
        case OP_GETFIELD:
        case OP_PUTFIELD:
            fieldAccess(opcode);
            return;
        case OP_INVOKEVIRTUAL:
            invokeVirtual();
            return;
        case OP_INVOKESPECIAL:
            invokeSpecial();
            return;
        case OP_INVOKESTATIC:
            invokeStatic();
            return;
        case OP_INVOKEINTERFACE:
            invokeInterface();
            return;
        case OP_NEW:
            newObject();
            return;
        case OP_NEWARRAY:
            newArray();
            return;
        case OP_ANEWARRAY:
            newObjectArray();
            return;
        case OP_MULTIANEWARRAY:
            newMultiArray();
            return;
        case OP_CHECKCAST:
        case OP_INSTANCEOF:
            typeTest(opcode);
            return;
        case OP_WIDE:
            wide();
            return;
        case OP_CUSTOM_CODE:
            customCode();
            return;
        default:
            if (floating(opcode)) return;
            illegalBytecode(opcode);
    }
}
