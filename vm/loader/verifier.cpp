// The bytecode verifier. One pass over the code, no inference: every branch target,
// every instruction after an unconditional transfer and every handler entry carries a
// frame of the method's StackMapTable, and the walk checks its types against them.
//
// Checking a type may load classes, so it may collect and even compact the heap: the
// type arrays are heap objects reached through the globals below (temporary roots),
// and the frames are reached through the method afresh after every such check. No C
// local keeps a pointer to either across a call of isTypeAssignable.
#include "vm/loader/verifier.h"

#include <setjmp.h>
#include <stdio.h>
#include <string.h>

#include "platform/bytes.h"
#include "vm/core/classes.h"
#include "vm/core/exceptions.h"
#include "vm/core/heap.h"
#include "vm/core/native.h"
#include "vm/core/opcodes.h"
#include "vm/core/resolve.h"
#include "vm/core/romimage.h"
#include "vm/core/stackmap.h"
#include "vm/core/tables.h"
#include "vm/core/vmassert.h"
#include "vm/loader/classloader.h"
#include "vm/loader/registries.h"
#include "vm/trace/tracelog.h"

// The method being verified.
static VMBSS MethodRecord* vMethod;
static VMBSS ClassRecord* vClass;
static VMBSS ConstantPool* vPool;
static VMBSS const uint8_t* vCode;
// vCodeLength bounds every read of vCode: instructionSize refuses an instruction that would run
// past it before verifyInstruction reads any of its operands.
static VMBSS int32_t vCodeLength;
// The method's local count; vLocals has this many entries, and any index at or past it fails with
// VE_LOCAL_INDEX.
static VMBSS int32_t vFrameSize;
// The bound that push enforces; vStack is allocated with at least vMaxStack + 1 entries, the spare
// one used by checkHandlers.
static VMBSS int32_t vMaxStack;
// Set by initLocalsFromSignature for a method named <init>; only then does matchStackMap track
// whether this is initialised.
static VMBSS int32_t vIsConstructor;
// Nonzero while a constructor's this is still uninitialised: set from the signature or from a
// frame that lists uninitialised this, and cleared by the super() or this() call in
// initializeObject; a plain return while it is set fails.
static VMBSS int32_t vNeedsInitialization;
static VMBSS const uint8_t* vReturnType;  // in the packed signature (permanent space)
// Heap objects, temporary roots while a method is verified.
static VMBSS uint16_t* vLocals;
// One entry per word, so a long or double takes two entries with its second-word marker on top.
static VMBSS uint16_t* vStack;
// Filled once per method before the walk, so checkHandlers needs no search for each instruction.
static VMBSS int32_t* vHandlerFrames;  // per handler the index of its entry frame, or -1
// Allocated only at the first new, so a method without one leaves it null; offset p is bit p & 31
// of word p >> 5, e.g. offset 37 is bit 5 of word 1.
static VMBSS uint32_t* vNewObjectMap;  // a bit per code offset that holds a checked new
// Number of entries of vStack in use.
static VMBSS int32_t vStackSize;
// Where a failure leaves to, and what it was.
static VMBSS jmp_buf* vFailBuffer;
// Zero until a check fails; verifyMethod returns it, so zero means the method passed.
static VMBSS int32_t vFailReason;
// Offset of the instruction being checked, left in place after a failure so describeFailure can
// report where the walk stopped.
static VMBSS int32_t vPc;

// Jumps back to the setjmp in verifyMethod and abandons the walk at any depth; because it never
// returns, code after a failing check runs only when that check passed.
[[noreturn]] static void verifierFail(int reason) {
    vFailReason = reason;
    longjmp(*vFailBuffer, 1);
}

// Maps a failure code to the text used in VerifyError messages by a linear search of the table
// below; a code not listed gives "unknown".
const char* verifyReasonName(int reason) {
    static const struct {
        int32_t reason;
        const char* name;
    } names[] = {
        {VE_STACK_OVERFLOW, "stack overflow"},
        {VE_STACK_UNDERFLOW, "stack underflow"},
        {VE_NOT_CATEGORY1, "half of a two-word value taken"},
        {VE_STACK_BAD_TYPE, "wrong type on the stack"},
        {VE_LOCAL_INDEX, "local beyond the frame"},
        {VE_LOCAL_BAD_TYPE, "wrong type in a local"},
        {VE_LOCAL_SECOND_WORD_0, "second word of a local at 0"},
        {VE_TARGET_FRAME, "branch target without a fitting frame"},
        {VE_BACK_BRANCH_UNINIT, "backward branch with an uninitialised object"},
        {VE_FRAME_MISMATCH, "frame that does not fit the code falling into it"},
        {VE_BAD_CLASS_ENTRY, "not a class entry"},
        {VE_CATCH_NOT_THROWABLE, "catch type not a Throwable"},
        {VE_LOOKUPSWITCH_ORDER, "lookupswitch keys out of order"},
        {VE_BAD_LDC, "ldc of a constant of the wrong kind"},
        {VE_BALOAD_ARRAY, "array load from an array of another type"},
        {VE_AALOAD_ARRAY, "aaload from an array that is not of references"},
        {VE_BASTORE_ARRAY, "array store into an array of another type"},
        {VE_AASTORE_ARRAY, "aastore into an array that is not of references"},
        {VE_INVOKE_FIELD, "invoke of a field entry"},
        {VE_ARGS_MISSING, "missing argument"},
        {VE_ARGS_BAD_TYPE, "argument of the wrong type"},
        {VE_SPECIAL_METHOD, "<init> or <clinit> invoked wrongly"},
        {VE_INIT_NOT_NEW, "<init> on an object not made by new"},
        {VE_INIT_RECEIVER, "<init> on an initialised object"},
        {VE_BAD_OPCODE, "illegal instruction"},
        {VE_ARRAYLENGTH, "arraylength of a non-array"},
        {VE_MULTIANEWARRAY, "multianewarray deeper than its type"},
        {VE_RETURN_FROM_VOID, "value returned from a void method"},
        {VE_RETURN_TYPE, "wrong return type"},
        {VE_RETURN_NOT_VOID, "return without a value from a method that has one"},
        {VE_RETURN_UNINIT, "constructor returns before super()"},
        {VE_FRAME_OFFSET, "frame not at an instruction"},
        {VE_FALLS_OFF_END, "code falls off its end"},
        {VE_INVOKEINTERFACE_ZERO, "invokeinterface without its zero byte"},
        {VE_INVOKEINTERFACE_COUNT, "invokeinterface count that does not fit"},
        {VE_INVOKESPECIAL_CLASS, "invokespecial outside the class chain"},
        {VE_BAD_INIT_CALL, "super() or this() called out of place"},
        {VE_FIELD_ENTRY, "field access of a non-field entry"},
        {VE_FINAL_OVERRIDE, "override of a final method"},
        {VE_CODE_OVERRUN, "instruction cut by the end of the code"},
        {VE_NEW_WITHOUT_NEW, "frame naming a new that is not there"},
        {VE_HANDLER_INSIDE, "handler range edge inside an instruction"},
        {VE_PUTFIELD_UNINIT, "field written before super()"},
        {VE_POOL_INDEX, "constant-pool index beyond the pool"},
    };
    for (const auto& n : names)
        if (n.reason == reason) return n.name;
    return "unknown";
}

// ---------------------------------------------------------------------------------
// Types

static inline uint16_t objectType() { return JavaLangObject->key; }
// The key of a one-dimensional array of a primitive letter, as 'B' gives the key of byte[].
static inline uint16_t arrayOfLetter(char letter) { return typeKeyOf(1, (uint8_t)letter); }
// Long and double are the only types that take two words, on the stack and in the locals.
static inline bool isTwoWordType(uint16_t t) { return t == VT_LONG || t == VT_DOUBLE; }
static inline uint16_t secondWordOf(uint16_t t) { return t == VT_LONG ? VT_LONG_2 : VT_DOUBLE_2; }
// A class type with a nonzero depth in its key; VT_NULL and the primitives are not arrays here.
static inline bool isArrayType(uint16_t t) { return isClassType(t) && typeKeyDepth(t) != 0; }

// A descriptor letter or type key as a verifier type; 'V' gives top.
static uint16_t verifierTypeOfKey(uint16_t key) {
    // Keys from VT_FIRST_CLASS up already are class types and pass unchanged; smaller values are
    // descriptor letters, and the sub-int ones all become int, as on the operand stack.
    if (key >= VT_FIRST_CLASS) return key;
    switch (key) {
        case 'B':
        case 'C':
        case 'I':
        case 'S':
        case 'Z':
            return VT_INT;
        case 'F':
            return VT_FLOAT;
        case 'D':
            return VT_DOUBLE;
        case 'J':
            return VT_LONG;
        default:
            return VT_TOP;
    }
}

// One type of a packed signature: a letter, or a key (after an 'L' byte when its high
// byte would read as a letter).
static uint16_t nextPackedType(const uint8_t** p) {
    // A byte in 'A'..'Z' other than 'L' is a one-byte primitive letter, returned as the character
    // itself for verifierTypeOfKey to map.
    uint8_t c = **p;
    if (c >= 'A' && c <= 'Z' && c != 'L') {
        (*p)++;
        return c;
    }
    // Otherwise the next two bytes are a big-endian class key; the 'L' prefix is skipped only when
    // present, so p advances by two or three bytes.
    if (c == 'L') (*p)++;
    uint16_t key = be16(*p);
    *p += 2;
    return key;
}

// Writes the class name of t into name and counts its leading '[' characters, which is its array
// depth.
static int classNameDepth(uint16_t t, char* name, int size) {
    getClassNameBuffer(changeKeyToClass(t), name, size);
    int d = 0;
    while (name[d] == '[') d++;
    return d;
}

// The element type of an array type: VT_NULL stays VT_NULL, so aaload from null pushes null, and a
// non-array gives top.
static uint16_t elementType(uint16_t t) {
    if (t == VT_NULL) return VT_NULL;
    int d = typeKeyDepth(t);
    if (d == 0) return VT_TOP;
    // Shallow keys hold the depth and the base, so one dimension down is the same base with the
    // depth less one.
    if (d < TYPE_KEY_DEEP) return verifierTypeOfKey(typeKeyOf(d - 1, typeKeyBase(t)));
    // seven or more dimensions: the key of the class one dimension down, by name
    char name[MESSAGE_BUFFER_SIZE];
    classNameDepth(t, name, sizeof name);
    // Skipping the first '[' of the name leaves the element's field signature, e.g. "[[[[[[[LFoo;"
    // gives "[[[[[[LFoo;", which is turned back into a key.
    return verifierTypeOfKey(changeFieldSignatureToKey(name + 1, 0, (int)strlen(name + 1)));
}

// One dimension up: shallow keys just add one depth step; from depth TYPE_KEY_DEEP - 1 up the
// array class is found through getObjectArrayClass.
static uint16_t arrayTypeOf(uint16_t t) {
    if (typeKeyDepth(t) < TYPE_KEY_DEEP - 1) return (uint16_t)(t + TYPE_KEY_ONE_DEEPER);
    return getObjectArrayClass(changeKeyToClass(t))->key;
}

// Whether t is an array of at least d dimensions, as multianewarray needs; null fits any count.
static bool hasDimensions(uint16_t t, int d) {
    if (t == VT_NULL) return true;
    if (!isClassType(t)) return false;
    // Up to TYPE_KEY_DEEP the depth in the key is enough; beyond it the key only says the type is
    // deep, so the '[' count of the name decides.
    if (d <= TYPE_KEY_DEEP) return typeKeyDepth(t) >= d;
    if (typeKeyDepth(t) != TYPE_KEY_DEEP) return false;
    char name[MESSAGE_BUFFER_SIZE];
    return classNameDepth(t, name, sizeof name) >= d;
}

// The subtype test used throughout: true when a value of type from may stand where to is expected.
// merged, when given, receives the type the check settled on, normally to but Object for an
// interface target. It may load a class and so allocate.
bool isTypeAssignable(uint16_t from, uint16_t to, uint16_t* merged) {
    if (merged != nullptr) *merged = to;
    if (from == to || to == VT_TOP) return true;
    // VT_REFERENCE accepts null, uninitialised this and every key from VT_FIRST_CLASS up, and no
    // primitive.
    if (to == VT_REFERENCE) return from == VT_NULL || from == VT_UNINIT_THIS || from >= VT_FIRST_CLASS;
    // Past the exact match above, an uninitialised type is assignable to nothing else and nothing
    // else to it.
    if ((from | to) & VT_UNINIT_FLAG) return false;
    if (from == VT_NULL && to >= VT_FIRST_CLASS) return true;
    if (from < VT_FIRST_CLASS || to < VT_FIRST_CLASS) return false;
    // Object accepts every class or array key without a lookup.
    if (to == objectType()) return true;
    ClassRecord* toClass = changeKeyToClass(to);
    if (toClass == nullptr) return false;
    if (toClass == JavaLangObject) return true;
    if (!isArrayClass(toClass)) {
        // A raw class is loaded so that its flags can be read; this is the step that may collect
        // the heap.
        if (toClass->status == CLASS_RAW) loadClassfile(toClass, 1);
        // an interface stands for any reference, as in the image's own code
        if (toClass->accessFlags & ACC_INTERFACE) {
            if (merged != nullptr) *merged = objectType();
            return true;
        }
    }
    // Both sides now name classes or arrays, and the class hierarchy decides.
    ClassRecord* fromClass = changeKeyToClass(from);
    return fromClass != nullptr && isAssignableTo(fromClass, toClass);
}

// ---------------------------------------------------------------------------------
// Locals and stack

static inline void push(uint16_t t) {
    // Overflow is checked before the write, so instructions never leave more than vMaxStack
    // entries.
    if (vStackSize >= vMaxStack) verifierFail(VE_STACK_OVERFLOW);
    vStack[vStackSize++] = t;
}

// Pushes a value of kind t: top pushes nothing, which is how a void result vanishes, and a long or
// double pushes both of its words.
static inline void pushKind(uint16_t t) {
    if (t == VT_TOP) return;
    push(t);
    if (isTwoWordType(t)) push(secondWordOf(t));
}

// Pops the top entry, failing on an empty stack or when the entry is not assignable to t; returns
// the actual type popped so callers can check further.
static inline uint16_t popType(uint16_t t) {
    if (t >= 11 && t <= 13) fatalError("Bad popStack type");
    if (vStackSize == 0) verifierFail(VE_STACK_UNDERFLOW);
    uint16_t v = vStack[--vStackSize];
    // The equality test skips isTypeAssignable, and with it any class loading, in the common case.
    if (v != t && !isTypeAssignable(v, t, nullptr)) verifierFail(VE_STACK_BAD_TYPE);
    return v;
}

// Pops a value of kind t; for a two-word kind the second-word marker on top goes first, so a long
// with a missing or foreign upper word fails.
static inline void popKind(uint16_t t) {
    if (isTwoWordType(t)) popType(secondWordOf(t));
    popType(t);
}

// Pops one single-word value, as pop, dup and swap need; top or a half of a long or double fails.
static inline uint16_t popCategory1() {
    if (vStackSize == 0) verifierFail(VE_STACK_UNDERFLOW);
    uint16_t v = vStack[--vStackSize];
    if (v == VT_INT || v == VT_FLOAT || v == VT_NULL || v == VT_UNINIT_THIS || v >= VT_FIRST_CLASS) return v;
    verifierFail(VE_NOT_CATEGORY1);
}

// Pops the top word whatever it is, but requires two words on the stack so that the following
// popLowerWord has one to take.
static inline uint16_t popUpperWord() {
    if (vStackSize < 2) verifierFail(VE_STACK_UNDERFLOW);
    return vStack[--vStackSize];
}

// Takes the word under the one just popped; a second-word marker here would split a pair, so it
// fails. Example: pop2 over [INT, LONG, LONG_2] takes LONG_2 then LONG, while over [LONG, LONG_2,
// INT] it takes INT, then finds LONG_2 and fails.
static inline uint16_t popLowerWord() {
    uint16_t v = vStack[--vStackSize];
    if (v == VT_LONG_2 || v == VT_DOUBLE_2) verifierFail(VE_STACK_BAD_TYPE);
    return v;
}

// Reads local i as type t, failing past the frame or on a type not assignable to t; returns the
// type found there.
static uint16_t readLocal(uint32_t i, uint16_t t) {
    if (i >= (uint32_t)vFrameSize) verifierFail(VE_LOCAL_INDEX);
    uint16_t v = vLocals[i];
    if (v != t && !isTypeAssignable(v, t, nullptr)) verifierFail(VE_LOCAL_BAD_TYPE);
    return v;
}

// Sets local i to t after invalidating the other half of any long or double it overwrites.
// Example: with a long in locals 2 and 3, a write to 3 finds LONG_2 and sets local 2 to top, and a
// write to 2 finds LONG and sets local 3 to top.
static void writeLocal(uint32_t i, uint16_t t) {
    if (i >= (uint32_t)vFrameSize) verifierFail(VE_LOCAL_INDEX);
    uint16_t old = vLocals[i];
    if (old == VT_LONG_2 || old == VT_DOUBLE_2) {
        if (i == 0) verifierFail(VE_LOCAL_SECOND_WORD_0);
        vLocals[i - 1] = VT_TOP;
    } else if (isTwoWordType(old)) {
        if (i + 1 >= (uint32_t)vFrameSize) verifierFail(VE_LOCAL_INDEX);
        vLocals[i + 1] = VT_TOP;
    }
    vLocals[i] = t;
}

// Checks the local and, for a two-word kind, its second word at i + 1, then pushes the value.
static void loadLocal(uint32_t i, uint16_t t) {
    readLocal(i, t);
    if (isTwoWordType(t)) readLocal(i + 1, secondWordOf(t));
    pushKind(t);
}

// The second word goes first, so that a pair it overwrites is cut before the first.
static void storeLocal(uint32_t i, uint16_t t) {
    popKind(t);
    if (isTwoWordType(t)) writeLocal(i + 1, secondWordOf(t));
    writeLocal(i, t);
}

// ---------------------------------------------------------------------------------
// Stack-map frames

static inline StackMapTable* stackMaps() { return (StackMapTable*)vMethod->stackMaps; }
// Fetches frame index afresh from the method each time. Its layout is the local count, the locals,
// the stack depth, then the stack entries.
static inline const uint16_t* frameAt(int32_t index) { return stackMapFrame(stackMaps(), (uint32_t)index); }

// The index of the frame for offset, or -1.
static int32_t findFrame(int32_t offset) {
    // Binary search over the frames by code offset, which assumes the offsets ascend; the main
    // walk checks that order as it meets each frame. Gives -1 for no table or an offset outside
    // the code.
    StackMapTable* table = stackMaps();
    if (table == nullptr || offset < 0 || offset >= vCodeLength) return -1;
    int32_t low = 0, high = (int32_t)table->count - 1;
    while (low <= high) {
        int32_t mid = (low + high) >> 1;
        uint32_t at = stackMapOffset(table, (uint32_t)mid);
        if (at == (uint32_t)offset) return mid;
        if (at < (uint32_t)offset)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return -1;
}

// Compares or copies the current state with frame index. SM_CHECK requires the current locals and
// stack to be assignable to the frame's, SM_COPY makes the frame the current state, and SM_EXIST
// makes a missing frame (index -1) a failure, which otherwise passes.
static bool matchStackMap(int32_t index, int flags) {
    if (index < 0) return !(flags & SM_EXIST);
    bool sawThis = false;
    int32_t locals = frameAt(index)[0];
    for (int32_t i = 0; i < locals; i++) {
        // Read through frameAt at each step and never kept, since isTypeAssignable on the line
        // below may move the table.
        uint16_t t = frameAt(index)[1 + i];
        if (t == VT_UNINIT_THIS) sawThis = true;
        if ((flags & SM_CHECK) && vLocals[i] != t && !isTypeAssignable(vLocals[i], t, nullptr)) return false;
        if (flags & SM_COPY) vLocals[i] = t;
    }
    if (flags & SM_COPY) {
        // Locals that the frame does not list become top.
        for (int32_t i = locals; i < vFrameSize; i++) vLocals[i] = VT_TOP;
    }
    // The stack depth comes right after the locals: a frame with two locals and one stack entry
    // reads [2, l0, l1, 1, s0].
    int32_t depth = frameAt(index)[1 + locals];
    if ((flags & SM_CHECK) && vStackSize != depth) return false;
    for (int32_t j = 0; j < depth; j++) {
        uint16_t t = frameAt(index)[2 + locals + j];
        if (t == VT_UNINIT_THIS) sawThis = true;
        if ((flags & SM_CHECK) && vStack[j] != t && !isTypeAssignable(vStack[j], t, nullptr)) return false;
        if (flags & SM_COPY) vStack[j] = t;
    }
    if (flags & SM_COPY) vStackSize = depth;
    if (vIsConstructor) {
        // A constructor whose this is still uninitialised may reach only a frame that also lists
        // uninitialised this; a copied frame sets the flag by whether it lists it.
        if ((flags & SM_CHECK) && vNeedsInitialization && !sawThis) return false;
        if (flags & SM_COPY) vNeedsInitialization = sawThis;
    }
    return true;
}

// What every instruction and frame leaves: a stack within its bounds on which each long
// or double is a pair of words, its second right above its first (pushes, pops, copies
// of frames and the shuffles move pairs whole).
static void assertStackShape() {
#if VM_ASSERTS_ON
    VM_ASSERT(vStackSize >= 0 && vStackSize <= vMaxStack);
    for (int32_t i = 0; i < vStackSize; i++) {
        uint16_t t = vStack[i];
        if (isTwoWordType(t)) VM_ASSERT(i + 1 < vStackSize && vStack[i + 1] == secondWordOf(t));
        if (t == VT_LONG_2) VM_ASSERT(i > 0 && vStack[i - 1] == VT_LONG);
        if (t == VT_DOUBLE_2) VM_ASSERT(i > 0 && vStack[i - 1] == VT_DOUBLE);
    }
#endif
}

// True when any local or stack entry is an uninitialised type; checkBranch uses it to refuse
// backward branches.
static bool holdsUninitializedObject() {
    for (int32_t i = 0; i < vFrameSize; i++) {
        if (isUninitializedType(vLocals[i])) return true;
    }
    for (int32_t j = 0; j < vStackSize; j++) {
        if (isUninitializedType(vStack[j])) return true;
    }
    return false;
}

static void checkBranch(int32_t pc, int64_t target) {
    // target is 64-bit, so pc plus a 32-bit offset cannot overflow; a target outside the code
    // finds no frame and fails under SM_EXIST.
    int32_t index = (target >= 0 && target < vCodeLength) ? findFrame((int32_t)target) : -1;
    if (!matchStackMap(index, SM_CHECK | SM_EXIST)) verifierFail(VE_TARGET_FRAME);
    // Checked after the frame match, so a target without a fitting frame reports VE_TARGET_FRAME
    // first.
    if (target < pc && holdsUninitializedObject()) verifierFail(VE_BACK_BRANCH_UNINIT);
}

// Every instruction in a handler's range must fit the frame at its entry, with the
// caught exception as the only stack entry.
static void checkHandlers(int32_t pc) {
    // Runs before each instruction, since the instruction may throw into any handler whose range
    // covers it with the locals as they stand.
    HandlerTable* table = vMethod->handlers;
    if (table == nullptr) return;
    for (uint32_t i = 0; i < table->length; i++) {
        const HandlerEntry* h = &table->handlers[i];
        if (pc < h->startPC || pc >= h->endPC) continue;
        // A catch type of 0 catches any Throwable; otherwise it is the pool's class, already
        // checked by verifyMethodCode through classEntry.
        uint16_t caught = h->catchType ? vPool->entries[h->catchType].clazz->key : JavaLangThrowable->key;
        int32_t depth = vStackSize;
        // The bottom entry is saved even on an empty stack; vStack always has the spare entry this
        // needs.
        uint16_t bottom = vStack[0];
        vStackSize = 1;
        vStack[0] = caught;
        // vHandlerFrames[i] is -1 when the handler has no frame at its entry, which SM_EXIST turns
        // into a failure.
        bool ok = matchStackMap(vHandlerFrames[i], SM_CHECK | SM_EXIST);
        vStackSize = depth;
        vStack[0] = bottom;
        if (!ok) verifierFail(VE_TARGET_FRAME);
    }
}

// Whether pc lies in any handler's range, startPC inclusive and endPC exclusive.
static bool insideHandlerRange(int32_t pc) {
    HandlerTable* table = vMethod->handlers;
    for (uint32_t i = 0; table != nullptr && i < table->length; i++) {
        if (pc >= table->handlers[i].startPC && pc < table->handlers[i].endPC) return true;
    }
    return false;
}

// After the walk: each uninitialised object named by a frame must come from a new
// that the walk has met.
static bool checkNewObjectsInStackMaps() {
    // Each frame entry of an uninitialised type names the offset of its new; that offset must have
    // its bit set by verifyNew, so a frame cannot name an object that no checked new made.
    StackMapTable* table = stackMaps();
    if (table == nullptr) return true;
    for (uint32_t f = 0; f < table->count; f++) {
        const uint16_t* frame = stackMapFrame(table, f);
        int32_t locals = frame[0];
        int32_t entries = locals + 1 + frame[1 + locals];
        for (int32_t i = 1; i <= entries; i++) {
            if (i == locals + 1) continue;  // the stack count
            uint16_t t = frame[i];
            if (t < VT_FIRST_CLASS || !isUninitializedType(t)) continue;
            uint32_t p = uninitializedOffset(t);
            // An offset past the code, or no map at all because no new was met, fails too.
            if (p >= (uint32_t)vCodeLength || vNewObjectMap == nullptr || !(vNewObjectMap[p >> 5] & (1u << (p & 31))))
                return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------
// Code and constant pool

static inline int32_t u2At(int32_t p) { return be16(vCode + p); }
// Signed readers for branch offsets and switch words; callers pass positions that instructionSize
// has already bounded.
static inline int32_t s2At(int32_t p) { return beS16(vCode + p); }
static inline int32_t s4At(int32_t p) { return beS32(vCode + p); }

// The tag of pool entry index, failing for an index at or past the count kept in entry 0; the mask
// drops flag bits such as CP_RESOLVED.
static inline int poolTag(uint32_t index) {
    if (index >= vPool->entries[0].u) verifierFail(VE_POOL_INDEX);
    return cpTags(vPool)[index] & CP_TAG_MASK;
}

// A pool index that must name a class; gives its class record.
static ClassRecord* classEntry(uint32_t index) {
    if (poolTag(index) != CONSTANT_Class) verifierFail(VE_BAD_CLASS_ENTRY);
    return vPool->entries[index].clazz;
}

// Applies the internal-package check to the element class's name, for the array that anewarray
// would make of it.
static void checkInternalElement(ClassRecord* element) {
    char name[MESSAGE_BUFFER_SIZE];
    getClassNameBuffer(element, name, (int)sizeof name);
    checkInternalPackage(name);
}

// A member reference: its class and its name-and-type key.
static ClassRecord* memberEntry(uint32_t index, uint32_t* nameTypeKey) {
    // Unresolved, the entry packs two pool indices, the class in the low 16 bits and the
    // name-and-type in the high 16; the name-and-type entry holds the key, name key low and type
    // key high.
    uint32_t entry = vPool->entries[index].u;
    if (cpTags(vPool)[index] & CP_RESOLVED) {
        // entries are resolved only by running code; seen from a record, the key is its own
        if ((cpTags(vPool)[index] & CP_TAG_MASK) == CONSTANT_Fieldref) {
            FieldRecord* f = vPool->entries[index].field;
            *nameTypeKey = f->nameKey | (uint32_t)f->typeKey << 16;
            return f->ofClass;
        }
        MethodRecord* m = vPool->entries[index].method;
        *nameTypeKey = m->nt.nameTypeKey;
        return m->ofClass;
    }
    *nameTypeKey = vPool->entries[entry >> 16].u;
    return vPool->entries[entry & 0xFFFF].clazz;
}

// Walks up from the class being verified, the class itself included.
static bool isInSuperclassChain(ClassRecord* clazz) {
    for (ClassRecord* c = vClass; c != nullptr; c = c->superClass) {
        if (c == clazz) return true;
    }
    return false;
}

// Whether clazz itself declares a field with this name-and-type key; inherited fields do not
// count.
static bool classDeclaresField(ClassRecord* clazz, uint32_t key) {
    FieldTable* table = clazz->fieldTable;
    for (uint32_t i = 0; table != nullptr && i < table->length; i++) {
        FieldRecord* f = &table->fields[i];
        if ((f->nameKey | (uint32_t)f->typeKey << 16) == key) return true;
    }
    return false;
}

// A protected member of a superclass in another package is reached only through
// objects of the current class.
static bool isProtectedMemberAccess(ClassRecord* memberClass, uint32_t key, bool invocation) {
    // Only members of this class or a superclass are subject to the protected rule. The first
    // class up the chain that declares the member supplies its flags, fields searched first unless
    // this is an invocation.
    if (!isInSuperclassChain(memberClass)) return false;
    uint32_t access = 0;
    ClassRecord* owner = nullptr;
    if (!invocation) {
        for (ClassRecord* c = memberClass; c != nullptr && owner == nullptr; c = c->superClass) {
            FieldTable* table = c->fieldTable;
            for (uint32_t i = 0; table != nullptr && i < table->length; i++) {
                FieldRecord* f = &table->fields[i];
                if ((f->nameKey | (uint32_t)f->typeKey << 16) == key) {
                    access = f->accessFlags;
                    owner = c;
                    break;
                }
            }
        }
    }
    // Methods are searched only when no field was found, since a set owner ends each loop.
    for (ClassRecord* c = memberClass; c != nullptr && owner == nullptr; c = c->superClass) {
        MethodTable* table = c->methodTable;
        for (uint32_t i = 0; table != nullptr && i < table->length; i++) {
            if (table->methods[i].nt.nameTypeKey == key) {
                access = table->methods[i].accessFlags;
                owner = c;
                break;
            }
        }
    }
    // Packages are compared by their name pointers. Example: a protected field declared by a
    // superclass in another package makes getfield require a receiver of vClass.
    return owner != nullptr && (access & ACC_PROTECTED) && owner->packageName != vClass->packageName;
}

// The length of the instruction at pc, which must be allowed and lie within the code.
static int32_t instructionSize(int32_t pc) {
    // Gives the byte length, failing for jsr, ret, OP_STEP and every opcode past goto_w, and for
    // an instruction running past the code.
    uint8_t op = vCode[pc];
    if (op == OP_JSR || op == OP_RET || op == OP_STEP || op > OP_GOTO_W) verifierFail(VE_BAD_OPCODE);
    int64_t size;
    switch (OpcodeTable[op].format) {
        case OPF_TABLESWITCH: {
            // Switch operands start at the next multiple of four after the opcode byte: pc 5 gives
            // base 8, after two padding bytes.
            int32_t base = (pc + 4) & ~3;
            if (base + 12 > vCodeLength) verifierFail(VE_CODE_OVERRUN);
            // Read as 64-bit so that high - low + 1 cannot overflow, e.g. for low INT32_MIN and
            // high INT32_MAX.
            int64_t low = s4At(base + 4), high = s4At(base + 8);
            if (high < low) verifierFail(VE_BAD_OPCODE);
            // Default, low and high take 12 bytes, then four per target: pc 5, low 0, high 2 gives
            // 3 + 12 + 12 = 27.
            size = base - pc + 12 + 4 * (high - low + 1);
            break;
        }
        case OPF_LOOKUPSWITCH: {
            int32_t base = (pc + 4) & ~3;
            if (base + 8 > vCodeLength) verifierFail(VE_CODE_OVERRUN);
            int64_t pairs = s4At(base + 4);
            if (pairs < 0) verifierFail(VE_BAD_OPCODE);
            // Default and pair count take 8 bytes, then 8 per key-target pair: pc 0 with 3 pairs
            // gives 4 + 8 + 24 = 36.
            size = base - pc + 8 + 8 * pairs;
            break;
        }
        case OPF_WIDE: {
            if (pc + 1 >= vCodeLength) verifierFail(VE_CODE_OVERRUN);
            uint8_t widened = vCode[pc + 1];
            bool allowed = (widened >= OP_ILOAD && widened <= OP_ALOAD) ||
                           (widened >= OP_ISTORE && widened <= OP_ASTORE) || widened == OP_IINC;
            if (!allowed) verifierFail(VE_BAD_OPCODE);
            // A wide iinc carries a two-byte index and a two-byte increment; a wide load or store
            // carries only the two-byte index.
            size = widened == OP_IINC ? 6 : 4;
            break;
        }
        default:
            size = OpcodeTable[op].length;
            break;
    }
    // Every case ends at this check, so the operands read later lie within vCode.
    if (pc + size > vCodeLength) verifierFail(VE_CODE_OVERRUN);
    return (int32_t)size;
}

// ---------------------------------------------------------------------------------
// Instructions

static void verifyLdc(uint32_t index) {
    // ldc and ldc_w load only a string, int or float; long and double take ldc2_w.
    switch (poolTag(index)) {
        case CONSTANT_String:
            push(JavaLangString->key);
            break;
        case CONSTANT_Integer:
            push(VT_INT);
            break;
        case CONSTANT_Float:
            push(VT_FLOAT);
            break;
        default:
            verifierFail(VE_BAD_LDC);
    }
}

static void verifyFieldAccess(uint8_t op, uint32_t index) {
    // The entry must be a field reference; the high 16 bits of key are the field's type key, which
    // becomes its verifier type.
    if (poolTag(index) != CONSTANT_Fieldref) verifierFail(VE_FIELD_ENTRY);
    uint32_t key;
    ClassRecord* fieldClass = memberEntry(index, &key);
    uint16_t type = verifierTypeOfKey((uint16_t)(key >> 16));
    switch (op) {
        case OP_GETSTATIC:
            pushKind(type);
            break;
        case OP_PUTSTATIC:
            popKind(type);
            break;
        case OP_GETFIELD:
            // The receiver must be of the field's class, or of this class where the protected rule
            // applies.
            popType(isProtectedMemberAccess(fieldClass, key, false) ? vClass->key : fieldClass->key);
            pushKind(type);
            break;
        default:  // putfield
            popKind(type);
            // Under the value, the receiver on top may be this, still uninitialised.
            if (vStackSize > 0 && vStack[vStackSize - 1] == VT_UNINIT_THIS) {
                // a constructor may set its own fields before it calls super()
                if (fieldClass != vClass || !classDeclaresField(vClass, key)) verifierFail(VE_PUTFIELD_UNINIT);
                // Uninitialised this is dropped without popType, which would refuse it, as
                // uninitialised types match only themselves.
                vStackSize--;
            } else {
                popType(isProtectedMemberAccess(fieldClass, key, false) ? vClass->key : fieldClass->key);
            }
            break;
    }
}

// Takes the receiver of an <init> call, checks where it came from, then replaces every copy of it
// in the locals and on the stack with its initialised type.
static void initializeObject(int32_t pc, ClassRecord* methodClass) {
    uint16_t receiver = popCategory1();
    uint16_t initialized;
    if (receiver >= VT_FIRST_CLASS && isUninitializedType(receiver)) {
        uint32_t p = uninitializedOffset(receiver);
        // The uninitialised type records the offset of its new; that offset must hold a new with
        // room for its two-byte operand.
        if (p + 3 > (uint32_t)vCodeLength || vCode[p] != OP_NEW) verifierFail(VE_INIT_NOT_NEW);
        // The new's class must be the one whose <init> is called, so new A followed by B.<init>
        // fails.
        if (classEntry((uint32_t)u2At((int32_t)p + 1)) != methodClass) verifierFail(VE_BAD_INIT_CALL);
        initialized = methodClass->key;
    } else if (receiver == VT_UNINIT_THIS) {
        // this is initialised by this() or super(), a constructor of this class or of its direct
        // superclass.
        if (methodClass != vClass && methodClass != vClass->superClass) verifierFail(VE_BAD_INIT_CALL);
        // That call must come only once, and outside every handler range.
        if (!vNeedsInitialization || insideHandlerRange(pc)) verifierFail(VE_BAD_INIT_CALL);
        vNeedsInitialization = 0;
        initialized = vClass->key;
    } else {
        verifierFail(VE_INIT_RECEIVER);
    }
    // Every copy is replaced, so after new A, dup and invokespecial A.<init>, the copy left on the
    // stack has type A.
    for (int32_t i = 0; i < vFrameSize; i++) {
        if (vLocals[i] == receiver) vLocals[i] = initialized;
    }
    for (int32_t j = 0; j < vStackSize; j++) {
        if (vStack[j] == receiver) vStack[j] = initialized;
    }
}

// Checks an invoke: pops the arguments against the signature, handles <init>, checks the receiver,
// pushes the result, and for invokeinterface checks its two extra bytes.
static void verifyInvoke(uint8_t op, int32_t pc) {
    uint32_t index = (uint32_t)u2At(pc + 1);
    int tag = poolTag(index);
    if (tag != CONSTANT_Methodref && tag != CONSTANT_InterfaceMethodref) verifierFail(VE_INVOKE_FIELD);
    uint32_t key;
    ClassRecord* methodClass = memberEntry(index, &key);
    // The type key's name is a packed signature: a parameter count byte, the parameters, then the
    // return type.
    const uint8_t* p = (const uint8_t*)changeKeyToName((uint16_t)(key >> 16), nullptr);
    // a packed signature has at most 255 parameters of two words each
    uint16_t arguments[512];
    int32_t words = 0;
    // Arguments are expanded into words, long and double taking two, to be matched against the
    // stack word by word.
    for (int n = *p++; n > 0; n--) {
        uint16_t t = verifierTypeOfKey(nextPackedType(&p));
        arguments[words++] = t;
        if (isTwoWordType(t)) arguments[words++] = secondWordOf(t);
    }
    // The last argument is on top, so the words are matched from the end: for (int, long) the
    // stack must hold LONG_2, LONG, then INT, top first.
    for (int32_t w = words - 1; w >= 0; w--) {
        if (vStackSize == 0) verifierFail(VE_ARGS_MISSING);
        uint16_t v = vStack[--vStackSize];
        if (v != arguments[w] && !isTypeAssignable(v, arguments[w], nullptr)) verifierFail(VE_ARGS_BAD_TYPE);
    }
    uint16_t nameKey = (uint16_t)key;
    bool isInit = nameKey == (uint16_t)initNameAndType;
    // A name starting with '<' is accepted only as <init> through invokespecial, so <clinit> is
    // never invoked.
    if (changeKeyToName(nameKey, nullptr)[0] == '<' && (!isInit || op != OP_INVOKESPECIAL))
        verifierFail(VE_SPECIAL_METHOD);
    // <init> takes its receiver through initializeObject rather than popType.
    if (isInit) {
        initializeObject(pc, methodClass);
    } else if (op == OP_INVOKEINTERFACE) {
        popType(methodClass->key);
    } else if (op == OP_INVOKESPECIAL) {
        if (!isInSuperclassChain(methodClass)) verifierFail(VE_INVOKESPECIAL_CLASS);
        // The receiver must be of this class: else a class could run a superclass's
        // implementation on any object, past the object's own override.
        popType(vClass->key);
    } else if (op != OP_INVOKESTATIC) {
        // invokevirtual needs a receiver of the method's class, or of this class under the
        // protected rule.
        popType(isProtectedMemberAccess(methodClass, key, true) ? vClass->key : methodClass->key);
    }
    // After the parameters p is at the return type; 'V' gives top, which pushKind ignores.
    pushKind(verifierTypeOfKey(nextPackedType(&p)));
    if (op == OP_INVOKEINTERFACE) {
        // The count byte counts the argument words plus one for the receiver: for (int, long) it
        // must be 4.
        if (vCode[pc + 3] != words + 1) verifierFail(VE_INVOKEINTERFACE_COUNT);
        if (vCode[pc + 4] != 0) verifierFail(VE_INVOKEINTERFACE_ZERO);
    }
}

// Checks a returned value of type value against the return type that vReturnType points at.
static void verifyReturn(uint16_t value) {
    const uint8_t* p = vReturnType;
    uint16_t type = nextPackedType(&p);
    if (type == 'V') verifierFail(VE_RETURN_FROM_VOID);
    if (!isTypeAssignable(value, verifierTypeOfKey(type), nullptr)) verifierFail(VE_RETURN_TYPE);
}

// Marks pc in the map of checked news and pushes the uninitialised type naming pc, which
// initializeObject and the frames refer to.
static void verifyNew(int32_t pc) {
    if (isArrayClass(classEntry((uint32_t)u2At(pc + 1)))) verifierFail(VE_BAD_CLASS_ENTRY);
    // One bit per code byte, rounded up to 32-bit words; vNewObjectMap is already a temporary root
    // when this allocation may collect.
    if (vNewObjectMap == nullptr) vNewObjectMap = (uint32_t*)callocObject((vCodeLength + 31) / 32, GCT_NOPOINTERS);
    vNewObjectMap[pc >> 5] |= 1u << (pc & 31);
    push(uninitializedType((uint32_t)pc));
}

static void verifyArrayStore() {
    // Value, index and array are popped top first; value and array are taken as any type and
    // checked below.
    uint16_t value = popType(VT_TOP);
    popType(VT_INT);
    uint16_t array = popType(VT_TOP);
    // The value must be a reference and the array assignable to Object[].
    if (!isTypeAssignable(value, objectType(), nullptr) || !isTypeAssignable(array, arrayTypeOf(objectType()), nullptr))
        verifierFail(VE_AASTORE_ARRAY);
    // a null array has no element type; the store itself raises
    if (array == VT_NULL) return;
    uint16_t element = elementType(array);
    // When the value or the element type is an array, assignability is checked here; between plain
    // class types it is left to the running store.
    if ((isArrayType(value) || isArrayType(element)) && !isTypeAssignable(value, element, nullptr))
        verifierFail(VE_AASTORE_ARRAY);
}

// The operands were bounded by instructionSize; the default target is checked first, then each
// table target.
static void verifyTableSwitch(int32_t pc) {
    popType(VT_INT);
    int32_t base = (pc + 4) & ~3;
    checkBranch(pc, (int64_t)pc + s4At(base));
    // The same count instructionSize used, at least one since it refused high < low.
    int64_t targets = (int64_t)s4At(base + 8) - s4At(base + 4) + 1;
    for (int64_t k = 0; k < targets; k++) checkBranch(pc, (int64_t)pc + s4At(base + 12 + 4 * (int32_t)k));
}

static void verifyLookupSwitch(int32_t pc) {
    popType(VT_INT);
    int32_t base = (pc + 4) & ~3;
    checkBranch(pc, (int64_t)pc + s4At(base));
    int32_t pairs = s4At(base + 4);
    for (int32_t k = 0; k < pairs; k++) {
        int32_t at = base + 8 + 8 * k;
        // Keys must ascend strictly, so a duplicate key fails too.
        if (k > 0 && s4At(at) <= s4At(at - 8)) verifierFail(VE_LOOKUPSWITCH_ORDER);
        checkBranch(pc, (int64_t)pc + s4At(at + 4));
    }
}

// Pops one int per dimension and pushes the array class the pool names; the dimension byte must be
// at least 1 and within that class's depth.
static void verifyMultiANewArray(int32_t pc) {
    uint16_t type = classEntry((uint32_t)u2At(pc + 1))->key;
    int dimensions = vCode[pc + 3];
    if (dimensions == 0 || !hasDimensions(type, dimensions)) verifierFail(VE_MULTIANEWARRAY);
    for (int d = 0; d < dimensions; d++) popType(VT_INT);
    push(type);
}

// The local instructions, with the index they name (wide gives two bytes).
static void verifyLocalInstruction(uint8_t op, uint32_t index) {
    // Maps each local instruction onto a load, store or iinc of its kind; aload and astore keep
    // the exact reference type.
    switch (op) {
        case OP_ILOAD:
            loadLocal(index, VT_INT);
            break;
        case OP_LLOAD:
            loadLocal(index, VT_LONG);
            break;
        case OP_FLOAD:
            loadLocal(index, VT_FLOAT);
            break;
        case OP_DLOAD:
            loadLocal(index, VT_DOUBLE);
            break;
        case OP_ALOAD:
            // aload pushes the local's own type, so a class or uninitialised type survives the
            // copy onto the stack.
            push(readLocal(index, VT_REFERENCE));
            break;
        case OP_ISTORE:
            storeLocal(index, VT_INT);
            break;
        case OP_LSTORE:
            storeLocal(index, VT_LONG);
            break;
        case OP_FSTORE:
            storeLocal(index, VT_FLOAT);
            break;
        case OP_DSTORE:
            storeLocal(index, VT_DOUBLE);
            break;
        case OP_ASTORE:
            // astore stores whatever reference was popped, uninitialised ones included.
            writeLocal(index, popType(VT_REFERENCE));
            break;
        default:  // iinc
            // iinc reads and writes an int in place and leaves the stack alone.
            readLocal(index, VT_INT);
            writeLocal(index, VT_INT);
            break;
    }
}

// The type of one letter of an opcode's stack effect (see vm/core/opcodes.h).
static uint16_t effectType(char letter, int32_t pc) {
    // In an effect string 'A' is Object, 'R' any reference, 'N' null and 'C' the class named by
    // the instruction's pool operand.
    switch (letter) {
        case 'I':
            return VT_INT;
        case 'F':
            return VT_FLOAT;
        case 'J':
            return VT_LONG;
        case 'D':
            return VT_DOUBLE;
        case 'A':
            return objectType();
        case 'R':
            return VT_REFERENCE;
        case 'N':
            return VT_NULL;
        case 'C':
            return classEntry((uint32_t)u2At(pc + 1))->key;
        default:
            fatalError("Bad stack effect");
    }
}

// Takes the values the effect names, the top one first, and leaves its results.
static void applyStackEffect(const char* effect, int32_t pc) {
    // Letters left of '>' are popped from the rightmost, the top of the stack, leftward; letters
    // right of it are pushed in order. A "[x" pair pops an array of x. An effect such as "JJ>J"
    // pops two longs, four words, and pushes one long.
    const char* arrow = strchr(effect, '>');
    for (const char* p = arrow; p > effect;) {
        char letter = *--p;
        if (p > effect && p[-1] == '[') {
            popType(arrayOfLetter(letter));
            p--;
        } else {
            popKind(effectType(letter, pc));
        }
    }
    for (const char* p = arrow + 1; *p; p++) pushKind(effectType(*p, pc));
}

// byte and boolean arrays share baload and bastore, char and short each have their own, and null
// passes for all of them.
static bool isPrimitiveArray(uint16_t array, uint8_t op, uint8_t byteOp, uint8_t charOp, uint8_t shortOp) {
    return array == VT_NULL || (op == byteOp && (array == arrayOfLetter('B') || array == arrayOfLetter('Z'))) ||
           (op == charOp && array == arrayOfLetter('C')) || (op == shortOp && array == arrayOfLetter('S'));
}

// Applies one instruction; answers whether it can fall through to the next. The opcode
// table's stack effect does the work of most; the cases below add what it cannot say:
// locals, constants, branches, returns, members and the checks on the values taken.
static bool verifyInstruction(int32_t pc) {
    // The table effect is applied first; the switch then adds its checks, or does all the work for
    // effects marked '*' or '!'.
    uint8_t op = vCode[pc];
    // the VM's own instructions come from the rewriter, after verification
    if (op > OP_JSR_W) verifierFail(VE_BAD_OPCODE);
    const char* effect = OpcodeTable[op].stack;
    bool byTable = effect[0] != '*' && effect[0] != '!';
    if (byTable) applyStackEffect(effect, pc);
    switch (op) {
        case OP_LDC:
            verifyLdc(vCode[pc + 1]);
            break;
        case OP_LDC_W:
            verifyLdc((uint32_t)u2At(pc + 1));
            break;
        case OP_LDC2_W: {
            int tag = poolTag((uint32_t)u2At(pc + 1));
            if (tag == CONSTANT_Long)
                pushKind(VT_LONG);
            else if (tag == CONSTANT_Double)
                pushKind(VT_DOUBLE);
            else
                verifierFail(VE_BAD_LDC);
            break;
        }
        case OP_ILOAD:
        case OP_LLOAD:
        case OP_FLOAD:
        case OP_DLOAD:
        case OP_ALOAD:
        case OP_ISTORE:
        case OP_LSTORE:
        case OP_FSTORE:
        case OP_DSTORE:
        case OP_ASTORE:
        case OP_IINC:
            // The plain forms pass their one-byte index; wide passes the widened opcode and a
            // two-byte index.
            verifyLocalInstruction(op, vCode[pc + 1]);
            break;
        case OP_WIDE:
            verifyLocalInstruction(vCode[pc + 1], (uint32_t)u2At(pc + 2));
            break;
        case OP_ILOAD_0:
        case OP_ILOAD_1:
        case OP_ILOAD_2:
        case OP_ILOAD_3:
            // The _0 to _3 forms use their distance from the first opcode of their group as the
            // index.
            verifyLocalInstruction(OP_ILOAD, op - OP_ILOAD_0);
            break;
        case OP_LLOAD_0:
        case OP_LLOAD_1:
        case OP_LLOAD_2:
        case OP_LLOAD_3:
            verifyLocalInstruction(OP_LLOAD, op - OP_LLOAD_0);
            break;
        case OP_FLOAD_0:
        case OP_FLOAD_1:
        case OP_FLOAD_2:
        case OP_FLOAD_3:
            verifyLocalInstruction(OP_FLOAD, op - OP_FLOAD_0);
            break;
        case OP_DLOAD_0:
        case OP_DLOAD_1:
        case OP_DLOAD_2:
        case OP_DLOAD_3:
            verifyLocalInstruction(OP_DLOAD, op - OP_DLOAD_0);
            break;
        case OP_ALOAD_0:
        case OP_ALOAD_1:
        case OP_ALOAD_2:
        case OP_ALOAD_3:
            verifyLocalInstruction(OP_ALOAD, op - OP_ALOAD_0);
            break;
        case OP_ISTORE_0:
        case OP_ISTORE_1:
        case OP_ISTORE_2:
        case OP_ISTORE_3:
            verifyLocalInstruction(OP_ISTORE, op - OP_ISTORE_0);
            break;
        case OP_LSTORE_0:
        case OP_LSTORE_1:
        case OP_LSTORE_2:
        case OP_LSTORE_3:
            verifyLocalInstruction(OP_LSTORE, op - OP_LSTORE_0);
            break;
        case OP_FSTORE_0:
        case OP_FSTORE_1:
        case OP_FSTORE_2:
        case OP_FSTORE_3:
            verifyLocalInstruction(OP_FSTORE, op - OP_FSTORE_0);
            break;
        case OP_DSTORE_0:
        case OP_DSTORE_1:
        case OP_DSTORE_2:
        case OP_DSTORE_3:
            verifyLocalInstruction(OP_DSTORE, op - OP_DSTORE_0);
            break;
        case OP_ASTORE_0:
        case OP_ASTORE_1:
        case OP_ASTORE_2:
        case OP_ASTORE_3:
            verifyLocalInstruction(OP_ASTORE, op - OP_ASTORE_0);
            break;

        case OP_AALOAD: {
            popType(VT_INT);
            // Popped as Object, then narrowed to arrays of references; null passes both and yields
            // null.
            uint16_t array = popType(objectType());
            if (!isTypeAssignable(array, arrayTypeOf(objectType()), nullptr)) verifierFail(VE_AALOAD_ARRAY);
            push(elementType(array));
            break;
        }
        case OP_BALOAD:
        case OP_CALOAD:
        case OP_SALOAD: {
            popType(VT_INT);
            uint16_t array = popType(objectType());
            if (!isPrimitiveArray(array, op, OP_BALOAD, OP_CALOAD, OP_SALOAD)) verifierFail(VE_BALOAD_ARRAY);
            push(VT_INT);
            break;
        }
        case OP_AASTORE:
            verifyArrayStore();
            break;
        case OP_BASTORE:
        case OP_CASTORE:
        case OP_SASTORE: {
            popType(VT_INT);
            popType(VT_INT);
            uint16_t array = popType(VT_TOP);
            if (!isPrimitiveArray(array, op, OP_BASTORE, OP_CASTORE, OP_SASTORE)) verifierFail(VE_BASTORE_ARRAY);
            break;
        }

        case OP_POP:
            // pop, pop2, dup and swap move words regardless of type; the pop helpers keep each
            // long and double pair whole.
            popCategory1();
            break;
        case OP_POP2:
            popUpperWord();
            popLowerWord();
            break;
        case OP_DUP: {
            uint16_t v1 = popCategory1();
            push(v1);
            push(v1);
            break;
        }
        case OP_DUP_X1: {
            uint16_t v1 = popCategory1(), v2 = popCategory1();
            push(v1);
            push(v2);
            push(v1);
            break;
        }
        case OP_DUP_X2: {
            // dup_x2 takes one word, then a two-word group that is either a long or double or two
            // single words.
            uint16_t v1 = popCategory1(), v2 = popUpperWord(), v3 = popLowerWord();
            push(v1);
            push(v3);
            push(v2);
            push(v1);
            break;
        }
        case OP_DUP2: {
            uint16_t v1 = popUpperWord(), v2 = popLowerWord();
            push(v2);
            push(v1);
            push(v2);
            push(v1);
            break;
        }
        case OP_DUP2_X1: {
            uint16_t v1 = popUpperWord(), v2 = popLowerWord(), v3 = popCategory1();
            push(v2);
            push(v1);
            push(v3);
            push(v2);
            push(v1);
            break;
        }
        case OP_DUP2_X2: {
            // dup2_x2 takes two groups of two words, each either one long or double or two single
            // words.
            uint16_t v1 = popUpperWord(), v2 = popLowerWord(), v3 = popUpperWord(), v4 = popLowerWord();
            push(v2);
            push(v1);
            push(v4);
            push(v3);
            push(v2);
            push(v1);
            break;
        }
        case OP_SWAP: {
            uint16_t v1 = popCategory1(), v2 = popCategory1();
            push(v1);
            push(v2);
            break;
        }

        case OP_IFEQ:
        case OP_IFNE:
        case OP_IFLT:
        case OP_IFGE:
        case OP_IFGT:
        case OP_IFLE:
        case OP_IF_ICMPEQ:
        case OP_IF_ICMPNE:
        case OP_IF_ICMPLT:
        case OP_IF_ICMPGE:
        case OP_IF_ICMPGT:
        case OP_IF_ICMPLE:
        case OP_IF_ACMPEQ:
        case OP_IF_ACMPNE:
        case OP_IFNULL:
        case OP_IFNONNULL:
            // Conditional branches check their target and fall through.
            checkBranch(pc, (int64_t)pc + s2At(pc + 1));
            break;
        case OP_GOTO:
            checkBranch(pc, (int64_t)pc + s2At(pc + 1));
            // goto cannot fall through, so the next instruction must carry a frame.
            return false;
        case OP_GOTO_W:
            checkBranch(pc, (int64_t)pc + s4At(pc + 1));
            return false;
        case OP_TABLESWITCH:
            verifyTableSwitch(pc);
            return false;
        case OP_LOOKUPSWITCH:
            verifyLookupSwitch(pc);
            return false;

        case OP_IRETURN:
            verifyReturn(VT_INT);
            return false;
        case OP_LRETURN:
            verifyReturn(VT_LONG);
            return false;
        case OP_FRETURN:
            verifyReturn(VT_FLOAT);
            return false;
        case OP_DRETURN:
            verifyReturn(VT_DOUBLE);
            return false;
        case OP_ARETURN:
            // areturn takes any Object, then checks it against the declared return type.
            verifyReturn(popType(objectType()));
            return false;
        case OP_RETURN: {
            const uint8_t* p = vReturnType;
            if (nextPackedType(&p) != 'V') verifierFail(VE_RETURN_NOT_VOID);
            // A constructor may not return before this is initialised.
            if (vNeedsInitialization) verifierFail(VE_RETURN_UNINIT);
            return false;
        }

        case OP_GETSTATIC:
        case OP_PUTSTATIC:
        case OP_GETFIELD:
        case OP_PUTFIELD:
            verifyFieldAccess(op, (uint32_t)u2At(pc + 1));
            break;
        case OP_INVOKEVIRTUAL:
        case OP_INVOKESPECIAL:
        case OP_INVOKESTATIC:
        case OP_INVOKEINTERFACE:
            verifyInvoke(op, pc);
            break;

        case OP_NEW:
            verifyNew(pc);
            break;
        case OP_NEWARRAY: {
            popType(VT_INT);
            int code = vCode[pc + 1];
            // The newarray type code must lie between T_BOOLEAN and T_LONG.
            if (code < T_BOOLEAN || code > T_LONG) verifierFail(VE_BAD_OPCODE);
            push(arrayOfLetter(typeCodeToSignatureLetter(code)));
            break;
        }
        case OP_ANEWARRAY: {
            popType(VT_INT);
            ClassRecord* element = classEntry((uint32_t)u2At(pc + 1));
            // the pool names the element class alone: an array of an internal class is
            // refused here, before the code can run
            if (isApplicationClass(vClass)) checkInternalElement(element);
            push(arrayTypeOf(element->key));
            break;
        }
        case OP_ARRAYLENGTH: {
            uint16_t array = popType(objectType());
            if (array != VT_NULL && !isArrayType(array)) verifierFail(VE_ARRAYLENGTH);
            push(VT_INT);
            break;
        }
        case OP_ATHROW:
            // athrow takes a Throwable and ends the flow.
            popType(JavaLangThrowable->key);
            return false;
        case OP_INSTANCEOF:
            // the class must be there, though the result is an int
            classEntry((uint32_t)u2At(pc + 1));
            break;
        case OP_MULTIANEWARRAY:
            verifyMultiANewArray(pc);
            break;
        default:
            // jsr, ret and the unused number have no effect the verifier accepts
            if (!byTable) verifierFail(VE_BAD_OPCODE);
    }
    return true;
}

// ---------------------------------------------------------------------------------
// Methods

static void initLocalsFromSignature() {
    // Builds the entry state: this in local 0 for an instance method, then one or two locals per
    // parameter; leaves vReturnType at the return type.
    uint32_t slot = 0;
    vIsConstructor = vMethod->nt.k.nameKey == (uint16_t)initNameAndType;
    if (!(vMethod->accessFlags & ACC_STATIC)) {
        // A constructor other than Object's starts with this uninitialised; Object has no
        // superclass constructor to call.
        if (vIsConstructor && vClass != JavaLangObject) {
            vLocals[0] = VT_UNINIT_THIS;
            vNeedsInitialization = 1;
        } else {
            vLocals[0] = vClass->key;
        }
        slot = 1;
    }
    const uint8_t* p = (const uint8_t*)changeKeyToName(vMethod->nt.k.typeKey, nullptr);
    for (int n = *p++; n > 0; n--) {
        uint16_t t = verifierTypeOfKey(nextPackedType(&p));
        // The parameters must fit the frame: a static (long, int) needs three locals.
        if (slot + (isTwoWordType(t) ? 2 : 1) > (uint32_t)vFrameSize) verifierFail(VE_LOCAL_INDEX);
        vLocals[slot++] = t;
        if (isTwoWordType(t)) vLocals[slot++] = secondWordOf(t);
    }
    vReturnType = p;
}

static void verifyMethodCode() {
    // An instance method may not match a final method found from the superclass.
    if (!(vMethod->accessFlags & ACC_STATIC) && vClass != JavaLangObject && vClass->superClass != nullptr) {
        MethodRecord* overridden = lookupMethod(vClass->superClass, vMethod->nt.nameTypeKey, vClass);
        if (overridden != nullptr && (overridden->accessFlags & ACC_FINAL)) verifierFail(VE_FINAL_OVERRIDE);
    }
    HandlerTable* handlers = vMethod->handlers;
    for (uint32_t i = 0; handlers != nullptr && i < handlers->length; i++) {
        const HandlerEntry* h = &handlers->handlers[i];
        // A catch type must be Throwable or a subclass; 0 stands for any.
        if (h->catchType != 0) {
            ClassRecord* caught = classEntry(h->catchType);
            if (!isAssignableTo(caught, JavaLangThrowable)) verifierFail(VE_CATCH_NOT_THROWABLE);
        }
        vHandlerFrames[i] = findFrame(h->handlerPC);
    }
    initLocalsFromSignature();

    // Frames are met in order as pc advances; nextMap is the next one not yet met.
    uint32_t mapCount = stackMaps() != nullptr ? stackMaps()->count : 0;
    uint32_t nextMap = 0;
    // True at the start, so a frame at offset 0 is checked against the state built from the
    // signature.
    bool fallsThrough = true;
    int32_t pc = 0;
    while (pc < vCodeLength) {
        vPc = pc;
        int32_t frame = -1;
        if (nextMap < mapCount) {
            uint32_t offset = stackMapOffset(stackMaps(), nextMap);
            // A frame whose offset was passed lies inside an instruction.
            if (offset < (uint32_t)pc) verifierFail(VE_FRAME_OFFSET);
            if (offset == (uint32_t)pc) frame = (int32_t)nextMap++;
        }
        if (frame >= 0) {
            // After a fall-through the state must fit the frame and then becomes it; after goto, a
            // switch, return or athrow there is no state to check, so the frame is simply adopted.
            if (!matchStackMap(frame, fallsThrough ? SM_CHECK | SM_COPY : SM_COPY | SM_EXIST))
                verifierFail(VE_FRAME_MISMATCH);
        } else if (!fallsThrough) {
            verifierFail(VE_FRAME_MISMATCH);
        }
        // Handlers are checked against the state before the instruction changes it.
        checkHandlers(pc);
        int32_t size = instructionSize(pc);
        fallsThrough = verifyInstruction(pc);
        assertStackShape();
        // Handler edges must fall on instruction boundaries; a one-byte instruction has no inside.
        if (size > 1 && handlers != nullptr) {
            for (uint32_t i = 0; i < handlers->length; i++) {
                const HandlerEntry* h = &handlers->handlers[i];
                if ((h->startPC > pc && h->startPC < pc + size) || (h->endPC > pc && h->endPC < pc + size))
                    verifierFail(VE_HANDLER_INSIDE);
            }
        }
        pc += size;
    }
    if (pc != vCodeLength) verifierFail(VE_CODE_OVERRUN);
    // Frames left over lie past the start of the last instruction.
    if (nextMap != mapCount) verifierFail(VE_FRAME_OFFSET);
    // The last instruction must be one that cannot fall through: goto, a switch, a return or
    // athrow.
    if (fallsThrough) verifierFail(VE_FALLS_OFF_END);
}

int verifyMethod(MethodRecord* method) {
    // Roots added below are dropped by restoring this count, which also covers a failure that
    // jumped out.
    int32_t savedRoots = TemporaryRootsLength;
    vMethod = method;
    vClass = method->ofClass;
    vPool = vClass->constPool;
    vCode = method->u.code;
    vCodeLength = method->codeLength;
    vFrameSize = method->frameSize;
    vMaxStack = method->maxStack;
    vStackSize = 0;
    vNeedsInitialization = 0;
    vIsConstructor = 0;
    // Null before becoming roots, so a collection during the allocations below sees no stale
    // pointers.
    vLocals = nullptr;
    vStack = nullptr;
    vHandlerFrames = nullptr;
    vNewObjectMap = nullptr;
    makeTemporaryRoot(&vLocals);
    makeTemporaryRoot(&vStack);
    makeTemporaryRoot(&vHandlerFrames);
    makeTemporaryRoot(&vNewObjectMap);
    // Sizes are in 32-bit words, two 16-bit types each, rounded up: 5 locals take 3 words.
    vLocals = (uint16_t*)callocObject((vFrameSize + 1) / 2, GCT_NOPOINTERS);
    // a handler's entry state holds one entry even where the code needs none
    vStack = (uint16_t*)callocObject((vMaxStack + 2) / 2, GCT_NOPOINTERS);
    if (method->handlers != nullptr)
        vHandlerFrames = (int32_t*)callocObject((int32_t)method->handlers->length, GCT_NOPOINTERS);
    jmp_buf failBuffer;
    vFailBuffer = &failBuffer;
    vFailReason = 0;
    vPc = 0;
    // A failure jumps back here with setjmp returning nonzero and skips the rest; the cleanup
    // below runs on both paths.
    if (setjmp(failBuffer) == 0) {
        verifyMethodCode();
        // The frames' news are checked only after the walk, when every new has been met.
        if (!checkNewObjectsInStackMaps()) vFailReason = VE_NEW_WITHOUT_NEW;
    }
    // The pointers into the heap are cleared before their roots are dropped.
    vFailBuffer = nullptr;
    vLocals = nullptr;
    vStack = nullptr;
    vHandlerFrames = nullptr;
    vNewObjectMap = nullptr;
    TemporaryRootsLength = savedRoots;
    return vFailReason;
}

// "class.method(sig): reason at offset n" into message, and to the trace.
static void describeFailure(MethodRecord* method, int reason, char* message, size_t size) {
    // Formats the failure; vPc still holds the offset where the failed method's walk stopped.
    char className[MESSAGE_BUFFER_SIZE];
    char signature[MESSAGE_BUFFER_SIZE];
    getClassNameBuffer(method->ofClass, className, sizeof className);
    change_Key_to_MethodSignature_inBuffer(method->nt.k.typeKey, signature, sizeof signature);
    // Long names are cut so that the reason and offset always fit.
    snprintf(message, size, "%.160s.%.96s%.160s: %s at offset %d", className,
             changeKeyToName(method->nt.k.nameKey, nullptr), signature, verifyReasonName(reason), vPc);
    mvTraceLog_warning("[verifyClass] %s (error %d)\n", message, reason);
}

// Every verified method's maps become the collector's; a failed class keeps none.
static void finishMaps(MethodTable* table, bool passed) {
    // Native methods and methods without maps are skipped; for the rest a pass rewrites each table
    // as the collector's pointer maps, and a failure drops it.
    uint32_t count = table != nullptr ? table->length : 0;
    for (uint32_t i = 0; i < count; i++) {
        MethodRecord* m = &table->methods[i];
        if ((m->accessFlags & ACC_NATIVE) || m->stackMaps == nullptr) continue;
        m->stackMaps = passed ? rewriteStackMapsAsPointerMaps(m) : nullptr;
    }
}

// Verifies each method with code, stopping at the first failure, then settles the maps and the
// class status; a failure raises VerifyError with the failing method's message.
void verifyClass(ClassRecord* clazz) {
    MethodTable* table = clazz->methodTable;
    uint32_t count = table != nullptr ? table->length : 0;
    int reason = 0;
    char message[MESSAGE_BUFFER_SIZE];
    for (uint32_t i = 0; i < count && reason == 0; i++) {
        MethodRecord* m = &table->methods[i];
        // RunCustomCodeMethod is skipped along with native and abstract methods.
        if ((m->accessFlags & (ACC_NATIVE | ACC_ABSTRACT)) || m == RunCustomCodeMethod) continue;
        reason = verifyMethod(m);
        if (reason != 0) describeFailure(m, reason, message, sizeof message);
    }
    // The collector reads the maps of verified code only; a class that failed never runs.
    ClassRecord* volatile verified = clazz;
    volatile bool passed = reason == 0;
    VM_TRY
    // the method table is re-read: nothing but volatiles lives across the jump
    finishMaps(verified->methodTable, passed);
    VM_CATCH(e)
    // half of its maps rewritten, the class cannot be verified again
    verified->status = CLASS_ERROR;
    throwObject(e);
    VM_END_TRY
    if (passed) {
        clazz->status = CLASS_VERIFIED;
        return;
    }
    clazz->status = CLASS_ERROR;
    raiseExceptionWithMessage(VerifyError, message);
}
