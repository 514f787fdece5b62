// The fast dispatch loop. ip, sp, the locals pointer and the constant pool live in
// locals of Interpret, stored into Regs before every call that may read, change or
// switch the registers (SAVE_REGS) and loaded back after it (LOAD_REGS): Java calls and
// returns set no more than the frame pointer there.
// The time slice is counted only at taken branches, calls, returns, switches and
// slow and floating-point instructions, so straight-line code runs without bookkeeping.
// Groups of instructions that preparation combined run as one step behind the extended
// opcode; the steps, what they count and where they raise are in vm/core/steps.h.
#include "vm/core/interp.h"

#include <string.h>

#include "platform/bytes.h"
#include "vm/core/classes.h"
#include "vm/core/exceptions.h"
#include "vm/core/floating.h"
#include "vm/core/frames.h"
#include "vm/core/heap.h"
#include "vm/core/hooks.h"
#include "vm/core/inlinecache.h"
#include "vm/core/monitor.h"
#include "vm/core/native.h"
#include "vm/core/opcodes.h"
#include "vm/core/resolve.h"
#include "vm/core/romimage.h"
#include "vm/core/steps.h"
#include "vm/core/thread.h"
#include "vm/trace/tracelog.h"

VMBSS InterpRegisters Regs;
VMBSS OBJECT ReceiverCell;

// Releases the monitor of a synchronized frame that returns. The caller reads the frame
// afterwards: releasing allocates nothing, so the chunk stays where it is.
static void exitFrameMonitor(FrameRecord* frame) {
    OBJECT sync = frame->syncObject;
    if ((uintptr_t)sync <= 1) return;
    const char* name = nullptr;
    uint32_t moves = ChunkMoves;
    if (monitorExit(sync, &name) == MONITOR_NOT_OWNER) raiseException(name);
    VM_ASSERT_CHUNKS_UNMOVED(moves);
}

static bool castAllowed(OBJECT o, ClassRecord* clazz) {
    return isSubclassOf(o->clazz, clazz) || isAssignableTo(o->clazz, clazz);
}

// Stores an address that lies in the window already (a frame or its chunk, the code, a
// record read from a word) without the check a store of any address takes.
template <typename T>
static inline void inWindow(P32<T>& word, T* address) {
    word.w = (uint32_t)(uintptr_t)address;
}

// An object the heap just gave out lies in the window: its word needs no check.
static inline cell heapCell(const void* object) { return (cell)(uint32_t)(uintptr_t)object; }

// The caller stores the value into the array afterwards: a test that succeeds has found
// the element class loaded, so nothing was allocated and neither object moved.
static bool arrayStoreAllowed(ArrayObject* array, OBJECT value) {
    ClassRecord* element = asArrayClass(array->clazz)->u.elemClass;
    uint32_t moves = HeapMoves;
    bool allowed = isSubclassOf(value->clazz, element) || isAssignableTo(value->clazz, element);
    VM_ASSERT(!allowed || HeapMoves == moves);
    return allowed;
}

#define SAVE_REGS() (Regs.ip = ip, Regs.sp = sp, Regs.locals = lp, Regs.cp = cp, Regs.timeSlice = (int32_t)slice)
#define LOAD_REGS() (ip = Regs.ip, sp = Regs.sp, lp = Regs.locals, cp = Regs.cp, slice = (uint32_t)Regs.timeSlice)
// A combined step is jumped to from the dispatch of the instruction in front of it,
// not through the extended opcode's handler: that one jump, shared by every step, was
// mispredicted most of the time, where each handler's own follows what runs before it.
#define DISPATCH()                              \
    do {                                        \
        if (*ip == OP_STEP) goto* steps[ip[1]]; \
        goto* dispatch[*ip];                    \
    } while (0)
#define NEXT(n)     \
    do {            \
        ip += (n);  \
        DISPATCH(); \
    } while (0)
// The reschedule check at every place that counts, so that each dispatches on its own
// rather than all through one shared jump. The counter is unsigned so that "the value
// read was 0" is the borrow of the decrement: one subtraction and one jump. The compiler
// makes a test, a decrement and a jump of it; on x86-64 the subtraction and the jump on
// its borrow are written out, which the processor runs as one fused operation. The
// counter's value does not matter where the jump goes: the switch reloads it.
#define SLICE_ENDS() __builtin_sub_overflow(slice, 1u, &slice)
#if defined(__x86_64__)
#define RESCHEDULE()                                                                      \
    do {                                                                                  \
        asm goto("subl $1, %0\n\tjc %l[sliceEnded]" : "+r"(slice) : : "cc" : sliceEnded); \
        DISPATCH();                                                                       \
    } while (0)
#else
#define RESCHEDULE()                   \
    do {                               \
        if (!SLICE_ENDS()) DISPATCH(); \
        goto sliceEnded;               \
    } while (0)
#endif
// Work that touches nothing but this thread's own locals and stack, cannot raise, block,
// allocate or call, and stands for instructions that count for the slice: all the counts
// at once when the slice has room, else the switch at the work's end with the counts
// left over owed to the next slice (sliceDebt), so that every later switch falls where
// it fell, and Java code cannot tell a switch there from one inside.
// The subtraction's borrow is the test: one subtraction and one jump. Its wrapped
// result, inverted, is what is owed: the counts less the slice and the count that ends it.
#define CHARGE(counts, n)                                                                      \
    do {                                                                                       \
        ip += (n);                                                                             \
        if (__builtin_expect(!__builtin_sub_overflow(slice, (counts), &slice), 1)) DISPATCH(); \
        CurrentThread->sliceDebt = (int32_t)~slice;                                            \
        goto sliceEnded;                                                                       \
    } while (0)
// The counts of a step's instructions in front of its field access or raise; when the
// slice ends in them, the switch there and the step again on return, given back what it
// counts again (steps.h).
#define COUNT_BEFORE(counts)                                  \
    do {                                                      \
        if (__builtin_expect(slice < (counts), 0)) {          \
            CurrentThread->sliceDebt = -(int32_t)(slice + 1); \
            goto sliceEnded;                                  \
        }                                                     \
        slice -= (counts);                                    \
    } while (0)
#define THROW(name)           \
    do {                      \
        SAVE_REGS();          \
        raiseException(name); \
    } while (0)
#define BRANCH_IF(cond)          \
    do {                         \
        if (cond) {              \
            ip += beS16(ip + 1); \
            RESCHEDULE();        \
        }                        \
        NEXT(3);                 \
    } while (0)
// Local operands of the combined instructions are byte offsets from locals.
#define LOCAL_AT(operand) (*(cell*)((char*)lp + ((operand)&0xFC)))
// A step's operand at ip[k], unpacked by its letter in the step table (steps.h): the
// local of an index (l, d, i) or of an offset (o, and p's array), the two of a nibble
// pair (n), p's bytes further in front, a constant (k) and a field's slot (s).
#define AT_INDEX(k) (lp + ip[k])
#define AT_OFFSET(k) (&LOCAL_AT(ip[k]))
#define AT_HIGH(k) (lp + (ip[k] >> 4))
#define AT_LOW(k) (lp + (ip[k] & 15))
#define FURTHER_AT(k) (ip[k] & 3)
#define CONST_AT(k) ((int8_t)ip[k])
#define SLOT_AT(k) (ip[k])
// A step's slice counts and length, by its handler's name, from the table.
#define STEP_OF(name) StepTable[StepIndex_##name]
#define CHARGE_STEP(name) CHARGE(STEP_OF(name).counts, STEP_OF(name).length)
// the pending steps that take a count before their field share one handler
static_assert(STEP_OF(lfop_pending).before == STEP_OF(fst_pending_add).before &&
                  STEP_OF(fst_pending_add).before == STEP_OF(fst_pending_div).before,
              "the pending steps with a count in front take the same");
// Class check of the quick static forms: ready, or initialised by this very thread; else
// the initialisation first and the instruction again.
#define INIT_FIRST(c)                                                                                         \
    do {                                                                                                      \
        if ((c)->status != CLASS_READY && ((c)->initThread == nullptr || (c)->initThread != CurrentThread)) { \
            initClass = (c);                                                                                  \
            goto initialize;                                                                                  \
        }                                                                                                     \
    } while (0)
#define INVOKE(m, r, n)       \
    do {                      \
        invokeMethod = (m);   \
        invokeReceiver = (r); \
        invokeLength = (n);   \
        goto invoke;          \
    } while (0)
#define ARRAY_AT(arrayCell, indexCell, array, index)           \
    ArrayObject* array = (ArrayObject*)(uintptr_t)(arrayCell); \
    uint32_t index = (uint32_t)(indexCell);                    \
    if (array == nullptr) THROW(NullPointerException);         \
    if (index >= array->length) THROW(ArrayIndexOutOfBoundsException)

// The vectorizer pairs the stores of ip and sp into one 64-bit store, which moves both
// into a vector register and funnels every dispatch through one shared jump; without
// it ip and sp stay in registers and each instruction dispatches on its own. Cross-jumping
// merges alike handler tails (a call's method test) into shared blocks, a jump more on
// each call.
__attribute__((optimize("no-tree-slp-vectorize", "no-crossjumping"))) void Interpret() {
    // One entry per opcode, from the opcode table: its own label, or the slow path, or
    // the illegal-bytecode end.
#define DISPATCH_OPK_FAST(name) &&op_##name
#define DISPATCH_OPK_FLOAT(name) &&op_##name
#define DISPATCH_OPK_SLOW(name) &&op_slow
#define DISPATCH_OPK_IMAGE(name) &&op_##name
#define DISPATCH_OPK_ILLEGAL(name) &&op_illegal
#define DISPATCH_ENTRY(n, NAME, name, length, format, kind, stack) DISPATCH_##kind(name),
    static const void* const dispatch[256] = {FOR_EACH_OPCODE(DISPATCH_ENTRY)};
#undef DISPATCH_ENTRY
#undef DISPATCH_OPK_ILLEGAL
#undef DISPATCH_OPK_IMAGE
#undef DISPATCH_OPK_SLOW
#undef DISPATCH_OPK_FLOAT
#undef DISPATCH_OPK_FAST
    // One entry per combined step, from the step table, filled on a run's first entry;
    // every index past the table is the illegal step's, so the operand picks without a check.
    static VMBSS const void* steps[256];
    if (steps[0] == nullptr) {
        for (const void*& step : steps) step = &&step_illegal;
#define STEP_ENTRY(n, NAME, name, pattern, operands, counts, before, raises, stack, gain) steps[n] = &&step_##name;
        FOR_EACH_STEP(STEP_ENTRY)
#undef STEP_ENTRY
    }
    uint8_t* ip;
    cell* sp;
    cell* lp;
    CpEntry* cp;
    uint32_t slice;
    ClassRecord* initClass;
    MethodRecord* invokeMethod;
    OBJECT invokeReceiver;
    int invokeLength;
    LOAD_REGS();

    RESCHEDULE();
sliceEnded:
    SAVE_REGS();
    for (;;) {
        if (AliveThreadCount < 1) return;
        CoreHooks.timeSliceHook();
        uint64_t delay = 0;
        checkTimerQueue(&delay);
        vmWaitForEvents(delay);
        if (SwitchThread()) break;
    }
    LOAD_REGS();
    DISPATCH();

op_nop:
    NEXT(1);
op_aconst_null:
    *++sp = 0;
    NEXT(1);
// The one-byte forms of constants, loads and stores each have their own copy with the
// number built in: a shared body would compute it from the opcode every time.
#define ZERO_TO_THREE(M) M(0) M(1) M(2) M(3)
op_iconst_m1:
    *++sp = -1;
    NEXT(1);
#define PUSH_CONSTANT(n) \
    op_iconst_##n : {    \
        *++sp = (n);     \
        NEXT(1);         \
    }
    ZERO_TO_THREE(PUSH_CONSTANT)
    PUSH_CONSTANT(4)
    PUSH_CONSTANT(5)
#undef PUSH_CONSTANT
op_lconst_0:
    storeTwoWords(sp + 1, 0, 0);
    sp += 2;
    NEXT(1);
op_lconst_1:
    storeTwoWords(sp + 1, 1, 0);
    sp += 2;
    NEXT(1);
op_bipush:
    *++sp = (int8_t)ip[1];
    NEXT(2);
op_sipush:
    *++sp = beS16(ip + 1);
    NEXT(3);
op_ldc:
    *++sp = cp[ip[1]].i;
    NEXT(2);
op_ldc_w:
    *++sp = cp[be16(ip + 1)].i;
    NEXT(3);
op_ldc2_w : {
    uint64_t value = poolTwoWords(cp, be16(ip + 1));
    memcpy(sp + 1, &value, 8);
    sp += 2;
    NEXT(3);
}
#define PUSH_REFERENCE(value, n) \
    do {                         \
        *++sp = (value);         \
        NEXT(n);                 \
    } while (0)
op_iload:
    *++sp = lp[ip[1]];
    NEXT(2);
op_aload:
    PUSH_REFERENCE(lp[ip[1]], 2);
op_lload:
    moveTwoWords(sp + 1, lp + ip[1]);
    sp += 2;
    NEXT(2);
#define LOAD_ONE(n)      \
    op_iload_##n : {     \
        *++sp = lp[(n)]; \
        NEXT(1);         \
    }
#define LOAD_REFERENCE(n) op_aload_##n : PUSH_REFERENCE(lp[(n)], 1);
#define LOAD_TWO(n)                     \
    op_lload_##n : {                    \
        moveTwoWords(sp + 1, lp + (n)); \
        sp += 2;                        \
        NEXT(1);                        \
    }
    ZERO_TO_THREE(LOAD_ONE)
    ZERO_TO_THREE(LOAD_REFERENCE)
    ZERO_TO_THREE(LOAD_TWO)
op_iaload:
op_aaload : {
    ARRAY_AT(sp[-1], sp[0], a, i);
    *--sp = a->u.cdata[i];
    NEXT(1);
}
op_laload : {
    ARRAY_AT(sp[-1], sp[0], a, i);
    moveTwoWords(sp - 1, &a->u.cdata[2 * (uintptr_t)i]);
    NEXT(1);
}
#define LOAD_ELEMENT(name, value)      \
    op_##name : {                      \
        ARRAY_AT(sp[-1], sp[0], a, i); \
        *--sp = (value);               \
        NEXT(1);                       \
    }
    LOAD_ELEMENT(baload, a->u.bdata[i])
    LOAD_ELEMENT(caload, a->u.sdata[i])
    LOAD_ELEMENT(saload, (int16_t)a->u.sdata[i])
#undef LOAD_ELEMENT
op_istore:
op_astore:
    lp[ip[1]] = *sp--;
    NEXT(2);
op_lstore:
    moveTwoWords(lp + ip[1], sp - 1);
    sp -= 2;
    NEXT(2);
#define STORE_ONE(n)                  \
    op_istore_##n : op_astore_##n : { \
        lp[(n)] = *sp--;              \
        NEXT(1);                      \
    }
#define STORE_TWO(n)                    \
    op_lstore_##n : {                   \
        moveTwoWords(lp + (n), sp - 1); \
        sp -= 2;                        \
        NEXT(1);                        \
    }
    ZERO_TO_THREE(STORE_ONE)
    ZERO_TO_THREE(STORE_TWO)
op_iastore : {
    ARRAY_AT(sp[-2], sp[-1], a, i);
    a->u.cdata[i] = sp[0];
    sp -= 3;
    NEXT(1);
}
op_lastore : {
    ARRAY_AT(sp[-3], sp[-2], a, i);
    moveTwoWords(&a->u.cdata[2 * (uintptr_t)i], sp - 1);
    sp -= 4;
    NEXT(1);
}
op_aastore : {
    ARRAY_AT(sp[-2], sp[-1], a, i);
    OBJECT value = (OBJECT)(uintptr_t)sp[0];
    sp -= 3;
    // a value of the element class itself needs no walk of the class tree
    if (value != nullptr && value->clazz != asArrayClass(a->clazz)->u.elemClass) {
        SAVE_REGS();
        bool allowed = arrayStoreAllowed(a, value);
        LOAD_REGS();
        if (!allowed) {
            sp += 3;
            THROW(ArrayStoreException);
        }
    }
    a->u.odata[i] = value;
    NEXT(1);
}
op_bastore : {
    ARRAY_AT(sp[-2], sp[-1], a, i);
    a->u.bdata[i] = (int8_t)sp[0];
    sp -= 3;
    NEXT(1);
}
op_castore:
op_sastore : {
    ARRAY_AT(sp[-2], sp[-1], a, i);
    a->u.sdata[i] = (uint16_t)sp[0];
    sp -= 3;
    NEXT(1);
}
op_pop:
    sp--;
    NEXT(1);
op_pop2:
    sp -= 2;
    NEXT(1);
op_dup:
    sp[1] = sp[0];
    sp++;
    NEXT(1);
op_dup_x1 : {
    cell a = sp[0], b = sp[-1];
    sp[-1] = a;
    sp[0] = b;
    sp[1] = a;
    sp++;
    NEXT(1);
}
op_dup_x2 : {
    cell a = sp[0], b = sp[-1], c = sp[-2];
    sp[-2] = a;
    sp[-1] = c;
    sp[0] = b;
    sp[1] = a;
    sp++;
    NEXT(1);
}
op_dup2:
    // word by word: the two words are often an array and an index pushed one at a time,
    // and one 8-byte load of two 4-byte stores stalls until both have reached the cache
    sp[1] = sp[-1];
    sp[2] = sp[0];
    sp += 2;
    NEXT(1);
op_dup2_x1 : {
    cell a = sp[0], b = sp[-1], c = sp[-2];
    sp[-2] = b;
    sp[-1] = a;
    sp[0] = c;
    sp[1] = b;
    sp[2] = a;
    sp += 2;
    NEXT(1);
}
op_dup2_x2 : {
    cell a = sp[0], b = sp[-1], c = sp[-2], d = sp[-3];
    sp[-3] = b;
    sp[-2] = a;
    sp[-1] = d;
    sp[0] = c;
    sp[1] = b;
    sp[2] = a;
    sp += 2;
    NEXT(1);
}
op_swap : {
    cell a = sp[0];
    sp[0] = sp[-1];
    sp[-1] = a;
    NEXT(1);
}
op_iadd:
    sp[-1] += sp[0];
    sp--;
    NEXT(1);
op_ladd:
    setLong(sp - 3, getLong(sp - 3) + getLong(sp - 1));
    sp -= 2;
    NEXT(1);
op_isub:
    sp[-1] -= sp[0];
    sp--;
    NEXT(1);
op_lsub:
    setLong(sp - 3, getLong(sp - 3) - getLong(sp - 1));
    sp -= 2;
    NEXT(1);
op_imul:
    sp[-1] *= sp[0];
    sp--;
    NEXT(1);
op_lmul:
    setLong(sp - 3, getLong(sp - 3) * getLong(sp - 1));
    sp -= 2;
    NEXT(1);
op_idiv : {
    int32_t divisor = sp[0];
    if (divisor == 0) THROW(ArithmeticException);
    if (divisor != -1)
        sp[-1] /= divisor;
    else
        sp[-1] = (int32_t)(0u - (uint32_t)sp[-1]);
    sp--;
    NEXT(1);
}
op_irem : {
    int32_t divisor = sp[0];
    if (divisor == 0) THROW(ArithmeticException);
    sp[-1] = divisor == -1 ? 0 : sp[-1] % divisor;
    sp--;
    NEXT(1);
}
op_ldiv : {
    int64_t divisor = getLong(sp - 1);
    if (divisor == 0) THROW(ArithmeticException);
    int64_t dividend = getLong(sp - 3);
    // MIN / -1 overflows: the result wraps to MIN, as for idiv
    setLong(sp - 3, divisor == -1 ? (int64_t)(0ull - (uint64_t)dividend) : dividend / divisor);
    sp -= 2;
    NEXT(1);
}
op_lrem : {
    int64_t divisor = getLong(sp - 1);
    if (divisor == 0) THROW(ArithmeticException);
    setLong(sp - 3, divisor == -1 ? 0 : getLong(sp - 3) % divisor);
    sp -= 2;
    NEXT(1);
}
op_ineg:
    sp[0] = (int32_t)(0u - (uint32_t)sp[0]);
    NEXT(1);
op_lneg:
    setLong(sp - 1, (int64_t)(0ull - (uint64_t)getLong(sp - 1)));
    NEXT(1);
op_ishl:
    sp[-1] = (int32_t)((uint32_t)sp[-1] << (sp[0] & 31));
    sp--;
    NEXT(1);
op_lshl:
    setLong(sp - 2, (int64_t)((uint64_t)getLong(sp - 2) << (sp[0] & 63)));
    sp--;
    NEXT(1);
op_ishr:
    sp[-1] >>= (sp[0] & 31);
    sp--;
    NEXT(1);
op_lshr:
    setLong(sp - 2, getLong(sp - 2) >> (sp[0] & 63));
    sp--;
    NEXT(1);
op_iushr:
    sp[-1] = (int32_t)((uint32_t)sp[-1] >> (sp[0] & 31));
    sp--;
    NEXT(1);
op_lushr:
    setLong(sp - 2, (int64_t)((uint64_t)getLong(sp - 2) >> (sp[0] & 63)));
    sp--;
    NEXT(1);
op_iand:
    sp[-1] &= sp[0];
    sp--;
    NEXT(1);
// Long logic on whole 8-byte values: halves written apart would stall the next whole read.
op_land:
    setLong(sp - 3, getLong(sp - 3) & getLong(sp - 1));
    sp -= 2;
    NEXT(1);
op_ior:
    sp[-1] |= sp[0];
    sp--;
    NEXT(1);
op_lor:
    setLong(sp - 3, getLong(sp - 3) | getLong(sp - 1));
    sp -= 2;
    NEXT(1);
op_ixor:
    sp[-1] ^= sp[0];
    sp--;
    NEXT(1);
op_lxor:
    setLong(sp - 3, getLong(sp - 3) ^ getLong(sp - 1));
    sp -= 2;
    NEXT(1);
op_iinc:
    lp[ip[1]] += (int8_t)ip[2];
    NEXT(3);
op_i2l:
    sp++;
    setLong(sp - 1, (int64_t)sp[-1]);
    NEXT(1);
op_l2i:
    sp--;
    NEXT(1);
op_i2b:
    sp[0] = (int8_t)sp[0];
    NEXT(1);
op_i2c:
    sp[0] = (uint16_t)sp[0];
    NEXT(1);
op_i2s:
    sp[0] = (int16_t)sp[0];
    NEXT(1);
op_lcmp : {
    int64_t b = getLong(sp - 1), a = getLong(sp - 3);
    sp -= 3;
    sp[0] = a < b ? -1 : (a > b ? 1 : 0);
    NEXT(1);
}
// M(name, operator) for each of the six compares, the names behind the given prefix.
#define SIX_COMPARES(M, prefix) \
    M(prefix##eq, ==)           \
    M(prefix##ne, !=)           \
    M(prefix##lt, <)            \
    M(prefix##ge, >=)           \
    M(prefix##gt, >)            \
    M(prefix##le, <=)
// sp moves first, so that the taken branch needs no second copy of it
#define BRANCH_ZERO(name, op)  \
    op_##name : {              \
        sp--;                  \
        BRANCH_IF(sp[1] op 0); \
    }
    SIX_COMPARES(BRANCH_ZERO, if)
#undef BRANCH_ZERO
op_if_icmpeq:
op_if_acmpeq:
    sp -= 2;
    BRANCH_IF(sp[1] == sp[2]);
op_if_icmpne:
op_if_acmpne:
    sp -= 2;
    BRANCH_IF(sp[1] != sp[2]);
op_if_icmplt:
    sp -= 2;
    BRANCH_IF(sp[1] < sp[2]);
op_if_icmpge:
    sp -= 2;
    BRANCH_IF(sp[1] >= sp[2]);
op_if_icmpgt:
    sp -= 2;
    BRANCH_IF(sp[1] > sp[2]);
op_if_icmple:
    sp -= 2;
    BRANCH_IF(sp[1] <= sp[2]);
op_ifnull:
    BRANCH_IF(*sp-- == 0);
op_ifnonnull:
    BRANCH_IF(*sp-- != 0);
op_goto:
    ip += beS16(ip + 1);
    RESCHEDULE();
op_goto_w:
    ip += beS32(ip + 1);
    RESCHEDULE();
op_tableswitch : {
    const uint8_t* base = (const uint8_t*)(((uintptr_t)ip + 4) & ~(uintptr_t)3);
    int32_t index = *sp--;
    int32_t low = beS32(base + 4), high = beS32(base + 8);
    if (index < low || index > high)
        ip += beS32(base);
    else
        ip += beS32(base + 12 + 4 * (index - low));
    RESCHEDULE();
}
op_lookupswitch : {
    const uint8_t* base = (const uint8_t*)(((uintptr_t)ip + 4) & ~(uintptr_t)3);
    int32_t key = *sp--;
    int32_t lo = 0, hi = beS32(base + 4) - 1;
    int32_t offset = beS32(base);
    while (lo <= hi) {
        int32_t mid = lo + (hi - lo) / 2;
        int32_t match = beS32(base + 8 + 8 * mid);
        if (key == match) {
            offset = beS32(base + 12 + 8 * mid);
            break;
        }
        if (key < match)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    ip += offset;
    RESCHEDULE();
}
// A return: the monitor of a synchronized frame released, and the caller's registers
// back (the result words are read from the frame before and pushed behind).
#define UNLOCK_FRAME()                                      \
    FrameRecord* frame = Regs.fp;                           \
    if ((uintptr_t)frame->syncObject > BOTTOM_FRAME_MARK) { \
        SAVE_REGS();                                        \
        exitFrameMonitor(frame);                            \
    }
#define LEAVE_FRAME()                                  \
    sp = frame->previousSp;                            \
    ip = frame->previousIp;                            \
    FrameRecord* caller = Regs.fp = frame->previousFp; \
    MethodRecord* m = caller->thisMethod;              \
    lp = (cell*)caller - m->frameSize;                 \
    cp = constantPoolOf(m)
// A block for each one-word return: on one shared block the compiler enters all but one
// of the labels through a jump, an instruction more on each return.
#define RETURN_ONE_WORD(name) \
    op_##name : {             \
        UNLOCK_FRAME();       \
        cell result = sp[0];  \
        LEAVE_FRAME();        \
        *++sp = result;       \
        RESCHEDULE();         \
    }
    RETURN_ONE_WORD(ireturn)
    RETURN_ONE_WORD(freturn)
    RETURN_ONE_WORD(areturn)
#undef RETURN_ONE_WORD
op_lreturn:
op_dreturn : {
    UNLOCK_FRAME();
    cell* result = sp - 1;
    LEAVE_FRAME();
    moveTwoWords(sp + 1, result);
    sp += 2;
    RESCHEDULE();
}
op_return : {
    UNLOCK_FRAME();
    if (isBottomFrame(frame)) {
        SAVE_REGS();
        stopThread();
        LOAD_REGS();
        if (AliveThreadCount > 0) RESCHEDULE();
        return;
    }
    LEAVE_FRAME();
    RESCHEDULE();
}
#undef UNLOCK_FRAME
#undef LEAVE_FRAME
op_arraylength : {
    ArrayObject* a = (ArrayObject*)(uintptr_t)sp[0];
    if (a == nullptr) THROW(NullPointerException);
    sp[0] = (int32_t)a->length;
    NEXT(1);
}
op_athrow : {
    OBJECT e = (OBJECT)(uintptr_t)sp[0];
    if (e == nullptr) THROW(NullPointerException);
    sp--;
    SAVE_REGS();
    ReceiverCell = e;
    throwException(&ReceiverCell);
    ReceiverCell = nullptr;
    LOAD_REGS();
    RESCHEDULE();
}
op_monitorenter : {
    OBJECT o = (OBJECT)(uintptr_t)sp[0];
    if (o == nullptr) THROW(NullPointerException);
    sp--;
    ip++;
    SAVE_REGS();
    monitorEnter(o);
    LOAD_REGS();
    RESCHEDULE();
}
op_monitorexit : {
    OBJECT o = (OBJECT)(uintptr_t)sp[0];
    if (o == nullptr) THROW(NullPointerException);
    sp--;
    // ip stays on the instruction until the release succeeded, so that its own
    // handler range takes the exception of a thread that does not own the lock
    SAVE_REGS();
    const char* name = nullptr;
    if (monitorExit(o, &name) == MONITOR_NOT_OWNER) raiseException(name);
    LOAD_REGS();
    ip++;
    RESCHEDULE();
}
op_breakpoint:
    mvTraceLog_print(0, "Breakpoint\n");
    NEXT(1);

op_getfield_quick:
op_getfieldp_quick : {
    OBJECT o = (OBJECT)(uintptr_t)sp[0];
    if (o == nullptr) THROW(NullPointerException);
    sp[0] = o->data[beS16(ip + 1)];
    NEXT(3);
}
op_getfield2_quick : {
    OBJECT o = (OBJECT)(uintptr_t)sp[0];
    if (o == nullptr) THROW(NullPointerException);
    moveTwoWords(sp, &o->data[beS16(ip + 1)]);
    sp++;
    NEXT(3);
}
op_putfield_quick : {
    OBJECT o = (OBJECT)(uintptr_t)sp[-1];
    if (o == nullptr) THROW(NullPointerException);
    o->data[beS16(ip + 1)] = sp[0];
    sp -= 2;
    NEXT(3);
}
op_putfield2_quick : {
    OBJECT o = (OBJECT)(uintptr_t)sp[-2];
    if (o == nullptr) THROW(NullPointerException);
    moveTwoWords(&o->data[beS16(ip + 1)], sp - 1);
    sp -= 3;
    NEXT(3);
}
op_getstatic_quick:
op_getstaticp_quick : {
    FieldRecord* f = cp[be16(ip + 1)].field;
    INIT_FIRST(f->ofClass);
    *++sp = f->u.staticAddress[0];
    NEXT(3);
}
op_getstatic2_quick : {
    FieldRecord* f = cp[be16(ip + 1)].field;
    INIT_FIRST(f->ofClass);
    moveTwoWords(sp + 1, f->u.staticAddress);
    sp += 2;
    NEXT(3);
}
op_putstatic_quick : {
    FieldRecord* f = cp[be16(ip + 1)].field;
    INIT_FIRST(f->ofClass);
    f->u.staticAddress[0] = *sp--;
    NEXT(3);
}
op_putstatic2_quick : {
    FieldRecord* f = cp[be16(ip + 1)].field;
    INIT_FIRST(f->ofClass);
    moveTwoWords(f->u.staticAddress, sp - 1);
    sp -= 2;
    NEXT(3);
}
op_invokevirtual_cached : {
    int index = be16(ip + 1);
    MethodRecord* m = InlineCacheTable[index].method;
    OBJECT r = (OBJECT)(uintptr_t)sp[-(m->argCount - 1)];
    if (r == nullptr) THROW(NullPointerException);
    ClassRecord* rc = r->clazz;
    if (rc != m->ofClass && rc != InlineCacheReceiverClasses[index]) {
        if (rc == InlineCacheSeconds[index].receiverClass) {
            m = InlineCacheSeconds[index].method;
        } else {
            SAVE_REGS();
            m = relookupCachedMethod(index, r, false);
            LOAD_REGS();
            r = (OBJECT)(uintptr_t)sp[-(m->argCount - 1)];
        }
    }
    INVOKE(m, r, 3);
}
op_invokespecial_quick : {
    MethodRecord* m = cp[be16(ip + 1)].method;
    OBJECT r = (OBJECT)(uintptr_t)sp[-(m->argCount - 1)];
    if (r == nullptr) THROW(NullPointerException);
    INVOKE(m, r, 3);
}
op_invokestatic_quick : {
    MethodRecord* m = cp[be16(ip + 1)].method;
    INIT_FIRST(m->ofClass);
    // Math.sqrt, the one native of float-heavy loops, without the call; counted as a call
    if ((m->accessFlags & ACC_NATIVE) && m->u.native == CoreHooks.squareRootNative) {
        setDouble(sp - 1, __builtin_sqrt(getDouble(sp - 1)));
        ip += 3;
        RESCHEDULE();
    }
    INVOKE(m, (OBJECT)m->ofClass, 3);
}
op_invokeinterface_cached : {
    int index = be16(ip + 1);
    MethodRecord* m = InlineCacheTable[index].method;
    int words = ip[3];
    OBJECT r = (OBJECT)(uintptr_t)sp[-(words - 1)];
    if (r == nullptr) THROW(NullPointerException);
    // an inherited implementation lives in a superclass of the receiver's class: the
    // entry remembers the receiver class it was found for, as the virtual form does
    ClassRecord* rc = r->clazz;
    if (rc != m->ofClass && rc != InlineCacheReceiverClasses[index]) {
        if (rc == InlineCacheSeconds[index].receiverClass) {
            m = InlineCacheSeconds[index].method;
        } else {
            SAVE_REGS();
            m = relookupCachedMethod(index, r, true);
            LOAD_REGS();
            r = (OBJECT)(uintptr_t)sp[-(words - 1)];
        }
    }
    INVOKE(m, r, 5);
}
// An object with no cleanup to register, as most are, from the bump chunk or else the
// first-fit search, without a call through the general path: that path can collect,
// this one not.
#define NEW_INSTANCE(c)                                                                                            \
    OBJECT o = (c)->cleanup == nullptr ? (OBJECT)allocateObjectQuickly((c)->instSize + 2, GCT_INSTANCE) : nullptr; \
    if (o != nullptr) {                                                                                            \
        inWindow(o->clazz, c);                                                                                     \
    } else {                                                                                                       \
        SAVE_REGS();                                                                                               \
        o = instantiateRegistered(c);                                                                              \
        LOAD_REGS();                                                                                               \
    }                                                                                                              \
    *++sp = heapCell(o)
op_new_quick : {
    ClassRecord* c = cp[be16(ip + 1)].clazz;
    INIT_FIRST(c);
    NEW_INSTANCE(c);
    NEXT(3);
}
op_anewarray_quick : {
    ArrayClassRecord* ac = (ArrayClassRecord*)InlineCacheTable[be16(ip + 1)].method;
    ArrayObject* a = allocateArrayBumped(ac, sp[0]);
    if (a == nullptr) {
        SAVE_REGS();
        a = instantiateArray(ac, sp[0]);
        LOAD_REGS();
    }
    sp[0] = heapCell(a);
    NEXT(3);
}
op_newarray : {
    // the slow path's work without its call; it counts the slice as a slow instruction
    int type = ip[1];
    ArrayClassRecord* ac = type >= T_BOOLEAN && type <= T_LONG ? PrimitiveArrayClasses[type] : nullptr;
    ArrayObject* a = ac != nullptr ? allocateArrayBumped(ac, sp[0]) : nullptr;
    if (a == nullptr) goto op_slow;
    sp[0] = heapCell(a);
    ip += 2;
    RESCHEDULE();
}
op_multianewarray_quick : {
    ArrayClassRecord* ac = asArrayClass(cp[be16(ip + 1)].clazz);
    int d = ip[3];
    SAVE_REGS();
    ArrayObject* a = instantiateMultiArray(ac, sp - d + 1, d);
    LOAD_REGS();
    sp -= d;
    *++sp = heapCell(a);
    NEXT(4);
}
// An object of the very class named needs no walk of the class tree.
op_checkcast_quick : {
    OBJECT o = (OBJECT)(uintptr_t)sp[0];
    ClassRecord* c = cp[be16(ip + 1)].clazz;
    if (o != nullptr && o->clazz != c) {
        SAVE_REGS();
        bool allowed = castAllowed(o, c);
        LOAD_REGS();
        if (!allowed) THROW(ClassCastException);
    }
    NEXT(3);
}
op_instanceof_quick : {
    OBJECT o = (OBJECT)(uintptr_t)sp[0];
    ClassRecord* c = cp[be16(ip + 1)].clazz;
    if (o != nullptr && o->clazz == c) {
        sp[0] = 1;
    } else if (o != nullptr) {
        SAVE_REGS();
        bool is = castAllowed(o, c);
        LOAD_REGS();
        sp[0] = is ? 1 : 0;
    }
    NEXT(3);
}

op_iaload_local:
op_aaload_local : {
    ARRAY_AT(sp[0], LOCAL_AT(ip[1]), a, i);
    sp[0] = a->u.cdata[i];
    NEXT(2);
}
op_iaload_locals:
op_aaload_locals : {
    ARRAY_AT(LOCAL_AT(ip[1]), LOCAL_AT(ip[2]), a, i);
    *++sp = a->u.cdata[i];
    NEXT(3);
}
op_iconst0_store:
    LOCAL_AT(ip[1]) = 0;
    NEXT(2);
op_iconst1_store:
    LOCAL_AT(ip[1]) = 1;
    NEXT(2);
op_iadd_local:
    sp[0] += LOCAL_AT(ip[1]);
    NEXT(2);
op_iadd_const:
    sp[0] += (int8_t)ip[1];
    NEXT(2);
op_isub_local:
    sp[0] -= LOCAL_AT(ip[1]);
    NEXT(2);
op_isub_const:
    sp[0] -= (int8_t)ip[1];
    NEXT(2);
op_getfield_local0:
op_getfieldp_local0:
    *++sp = ((OBJECT)(uintptr_t)lp[0])->data[ip[2]];
    NEXT(3);
op_putfield_local0:
    ((OBJECT)(uintptr_t)lp[0])->data[ip[3]] = LOCAL_AT(ip[1]);
    NEXT(4);
op_filler:
    NEXT(2);

// The branch of a combined instruction or step of the given length: its 16-bit offset at
// ip + at (big-endian, or the host's order in a step) counts from ip + from.
#define BRANCH_AT_IF(cond, from, at, length, read)    \
    do {                                              \
        if (cond) {                                   \
            ip += (from) + (intptr_t)read(ip + (at)); \
            RESCHEDULE();                             \
        }                                             \
        NEXT(length);                                 \
    } while (0)
#define BRANCH_LOCAL(name, op)                \
    op_##name##_local : {                     \
        int32_t a = LOCAL_AT(ip[1]);          \
        BRANCH_AT_IF(a op 0, 1, 2, 4, beS16); \
    }
    SIX_COMPARES(BRANCH_LOCAL, if)
#undef BRANCH_LOCAL

#define BRANCH_LOCALS(name, op)                           \
    op_if_##name##_locals : {                             \
        int32_t a = LOCAL_AT(ip[1]), b = LOCAL_AT(ip[2]); \
        BRANCH_AT_IF(a op b, 2, 3, 5, beS16);             \
    }
#define BRANCH_CONST(name, op)                          \
    op_if_##name##_const : {                            \
        int32_t a = LOCAL_AT(ip[1]), b = (int8_t)ip[2]; \
        BRANCH_AT_IF(a op b, 2, 3, 5, beS16);           \
    }
    SIX_COMPARES(BRANCH_LOCALS, icmp)
    SIX_COMPARES(BRANCH_CONST, icmp)
#undef BRANCH_CONST
#undef BRANCH_LOCALS

op_step:  // the table's entry: DISPATCH jumps to the step itself
    goto* steps[ip[1]];
// a local divided by a positive constant
step_idiv_k:
    *++sp = (int32_t)*AT_INDEX(2) / CONST_AT(3);
    NEXT(4);
step_irem_k:
    *++sp = (int32_t)*AT_INDEX(2) % CONST_AT(3);
    NEXT(4);
step_illegal:
    SAVE_REGS();
    illegalBytecode(*ip);
// A byte or boolean element and the branch on it, the array and the index on the stack
// or from locals (packed into one operand byte as for the element steps).
#define BALOAD_STEP(name, array, index, words, op, at, n)         \
    step_##name : {                                               \
        ARRAY_AT(array, index, a, i);                             \
        sp -= words;                                              \
        BRANCH_AT_IF(a->u.bdata[i] op 0, 1, at, n, stepOffsetAt); \
    }
    BALOAD_STEP(baload_ifeq, sp[-1], sp[0], 2, ==, 2, 4)
    BALOAD_STEP(baload_ifne, sp[-1], sp[0], 2, !=, 2, 4)
    BALOAD_STEP(baload_ifeq_at, *AT_HIGH(2), *AT_LOW(2), 0, ==, 3, 5)
    BALOAD_STEP(baload_ifne_at, *AT_HIGH(2), *AT_LOW(2), 0, !=, 3, 5)
#undef BALOAD_STEP
// A long compare and the branch on its result, without the int in between.
#define LCMP_STEP(name, op)                               \
    step_lcmp_##name : {                                  \
        int64_t b = getLong(sp - 1), a = getLong(sp - 3); \
        sp -= 4;                                          \
        BRANCH_AT_IF(a op b, 1, 2, 4, stepOffsetAt);      \
    }
    SIX_COMPARES(LCMP_STEP, if)
#undef LCMP_STEP
// i < a.length: the array's length and the branch on the compare, raising as arraylength
// would with the stack as it was.
#define LENGTH_STEP(name, op)                                \
    step_len_##name : {                                      \
        ArrayObject* array = (ArrayObject*)(uintptr_t)sp[0]; \
        if (array == nullptr) THROW(NullPointerException);   \
        int32_t a = sp[-1], b = (int32_t)array->length;      \
        sp -= 2;                                             \
        BRANCH_AT_IF(a op b, 1, 2, 4, stepOffsetAt);         \
    }
    SIX_COMPARES(LENGTH_STEP, icmp)
#undef LENGTH_STEP
// x < this.n: the int field of local 0, which holds this as for getfield_local0, compared
// with the value on the stack.
#define THIS_STEP(name, op)                                                  \
    step_this_##name : {                                                     \
        int32_t a = sp[0], b = ((OBJECT)(uintptr_t)lp[0])->data[SLOT_AT(2)]; \
        sp--;                                                                \
        BRANCH_AT_IF(a op b, 1, 3, 5, stepOffsetAt);                         \
    }
    SIX_COMPARES(THIS_STEP, icmp)
#undef THIS_STEP
#undef SIX_COMPARES
#undef BRANCH_AT_IF
step_lfop_pending:
step_fst_pending_add:
step_fst_pending_sub:
step_fst_pending_mul:
step_fst_pending_div:
    // the first instruction's count, taken while the field resolves and given back by
    // the resolution, as the step counts it again
    COUNT_BEFORE(STEP_OF(lfop_pending).before);
step_field_pending_0:
step_field_pending_1:
step_field_pending_2:
step_field_pending_3:
step_field_pending_n:
step_dup_field_pending:
step_fop_pending:
step_upd_pending:
    // counted as the slow path counts the getfield it quickens, then run again
    SAVE_REGS();
    resolvePendingField(ip);
    LOAD_REGS();
    RESCHEDULE();
// o.f: the reference goes from its local straight to the field read
step_load_field:
step_load_fieldp : {
    OBJECT o = (OBJECT)(uintptr_t)*AT_OFFSET(2);
    if (o == nullptr) THROW(NullPointerException);
    *++sp = o->data[SLOT_AT(3)];
    NEXT(4);
}
step_load_field2 : {
    OBJECT o = (OBJECT)(uintptr_t)*AT_OFFSET(2);
    if (o == nullptr) THROW(NullPointerException);
    moveTwoWords(sp + 1, &o->data[SLOT_AT(3)]);
    sp += 2;
    NEXT(4);
}
step_load_field_n:
step_load_fieldp_n : {
    OBJECT o = (OBJECT)(uintptr_t)*AT_OFFSET(2);
    if (o == nullptr) THROW(NullPointerException);
    *++sp = o->data[stepSlotAt(ip + 3)];
    NEXT(5);
}
step_load_field2_n : {
    OBJECT o = (OBJECT)(uintptr_t)*AT_OFFSET(2);
    if (o == nullptr) THROW(NullPointerException);
    moveTwoWords(sp + 1, &o->data[stepSlotAt(ip + 3)]);
    sp += 2;
    NEXT(5);
}
// o.f op= x: the field read keeps the reference for the store
step_dup_field:
step_dup_fieldp : {
    OBJECT o = (OBJECT)(uintptr_t)sp[0];
    if (o == nullptr) THROW(NullPointerException);
    sp[1] = o->data[stepSlotAt(ip + 2)];
    sp++;
    NEXT(4);
}
step_dup_field2 : {
    OBJECT o = (OBJECT)(uintptr_t)sp[0];
    if (o == nullptr) THROW(NullPointerException);
    moveTwoWords(sp + 1, &o->data[stepSlotAt(ip + 2)]);
    sp += 2;
    NEXT(4);
}

// Double arithmetic on locals, and a pool constant's (dkl*, whose ldc2_w counts nothing):
// all the group's counts at once (CHARGE).
// two operations in a row, on the stack's top (dlx*) or a local (dllx*), into a local
#define CHAIN_STEP(name, OP, second, OP2)                                                                     \
    step_dlx_##name##second : {                                                                               \
        setDouble(AT_INDEX(4), (getDouble(sp - 1) OP getDouble(AT_INDEX(2))) OP2 getDouble(AT_INDEX(3)));     \
        sp -= 2;                                                                                              \
        CHARGE_STEP(dlx_##name##second);                                                                      \
    }                                                                                                         \
    step_dllx_##name##second : {                                                                              \
        setDouble(AT_INDEX(5), (getDouble(AT_INDEX(2)) OP getDouble(AT_INDEX(3)))OP2 getDouble(AT_INDEX(4))); \
        CHARGE_STEP(dllx_##name##second);                                                                     \
    }
#define DOUBLE_STEPS(name, OP)                                                    \
    step_dll_##name : {                                                           \
        setDouble(sp + 1, getDouble(AT_INDEX(2)) OP getDouble(AT_INDEX(3)));      \
        sp += 2;                                                                  \
        CHARGE_STEP(dll_##name);                                                  \
    }                                                                             \
    step_dl_##name : {                                                            \
        setDouble(sp - 1, getDouble(sp - 1) OP getDouble(AT_INDEX(2)));           \
        CHARGE_STEP(dl_##name);                                                   \
    }                                                                             \
    step_ds_##name : {                                                            \
        setDouble(AT_INDEX(2), getDouble(sp - 3) OP getDouble(sp - 1));           \
        sp -= 4;                                                                  \
        CHARGE_STEP(ds_##name);                                                   \
    }                                                                             \
    step_dlls_##name : {                                                          \
        setDouble(AT_INDEX(4), getDouble(AT_INDEX(2)) OP getDouble(AT_INDEX(3))); \
        CHARGE_STEP(dlls_##name);                                                 \
    }                                                                             \
    step_dls_##name : {                                                           \
        setDouble(AT_INDEX(3), getDouble(sp - 1) OP getDouble(AT_INDEX(2)));      \
        sp -= 2;                                                                  \
        CHARGE_STEP(dls_##name);                                                  \
    }                                                                             \
    step_dkl_##name : {                                                           \
        setDouble(sp + 1, poolDouble(cp, ip + 2) OP getDouble(AT_INDEX(4)));      \
        sp += 2;                                                                  \
        CHARGE_STEP(dkl_##name);                                                  \
    }                                                                             \
    CHAIN_STEP(name, OP, add, +)                                                  \
    CHAIN_STEP(name, OP, sub, -)                                                  \
    CHAIN_STEP(name, OP, mul, *)                                                  \
    CHAIN_STEP(name, OP, div, /)
    DOUBLE_STEPS(add, +)
    DOUBLE_STEPS(sub, -)
    DOUBLE_STEPS(mul, *)
    DOUBLE_STEPS(div, /)
// x + a * b and x - a * b, the product of two locals, on the stack's top or into a local
#define MULTIPLY_ADD_STEPS(name, OP)                                                                  \
    step_dllma_##name : {                                                                             \
        setDouble(sp - 1, getDouble(sp - 1) OP getDouble(AT_INDEX(2)) * getDouble(AT_INDEX(3)));      \
        CHARGE_STEP(dllma_##name);                                                                    \
    }                                                                                                 \
    step_dllmas_##name : {                                                                            \
        setDouble(AT_INDEX(4), getDouble(sp - 1) OP getDouble(AT_INDEX(2)) * getDouble(AT_INDEX(3))); \
        sp -= 2;                                                                                      \
        CHARGE_STEP(dllmas_##name);                                                                   \
    }
    MULTIPLY_ADD_STEPS(add, +)
    MULTIPLY_ADD_STEPS(sub, -)
#undef MULTIPLY_ADD_STEPS
// A double field of a local's object as the second operand, the field store of a result
// (the object under the operands) and the start of o.f op= x (the object and its field).
// With a local first (lfop*), one test sees room for both counts and an object to read.
#define LFOP_COUNTS(name) (STEP_OF(lfop_##name).before + STEP_OF(lfop_##name).counts)
#define FIELD_STEPS(name, OP)                                                                     \
    step_fop_##name : {                                                                           \
        OBJECT o = (OBJECT)(uintptr_t)*AT_OFFSET(2);                                              \
        if (o == nullptr) THROW(NullPointerException);                                            \
        setDouble(sp - 1, getDouble(sp - 1) OP getDouble(&o->data[stepSlotAt(ip + 3)]));          \
        ip += 5;                                                                                  \
        RESCHEDULE();                                                                             \
    }                                                                                             \
    step_lfop_##name : {                                                                          \
        OBJECT o = (OBJECT)(uintptr_t)*AT_OFFSET(3);                                              \
        if (__builtin_expect(slice >= LFOP_COUNTS(name) && o != nullptr, 1)) {                    \
            setDouble(sp + 1, getDouble(AT_INDEX(2)) OP getDouble(&o->data[stepSlotAt(ip + 4)])); \
            slice -= LFOP_COUNTS(name);                                                           \
            sp += 2;                                                                              \
            NEXT(6);                                                                              \
        }                                                                                         \
        COUNT_BEFORE(STEP_OF(lfop_##name).before);                                                \
        if (o == nullptr) THROW(NullPointerException);                                            \
        setDouble(sp + 1, getDouble(AT_INDEX(2)) OP getDouble(&o->data[stepSlotAt(ip + 4)]));     \
        sp += 2;                                                                                  \
        ip += 6;                                                                                  \
        RESCHEDULE();                                                                             \
    }                                                                                             \
    step_fst_##name : {                                                                           \
        OBJECT o = (OBJECT)(uintptr_t)sp[-4];                                                     \
        COUNT_BEFORE(STEP_OF(fst_##name).before);                                                 \
        if (o == nullptr) THROW(NullPointerException);                                            \
        setDouble(&o->data[stepSlotAt(ip + 2)], getDouble(sp - 3) OP getDouble(sp - 1));          \
        sp -= 5;                                                                                  \
        NEXT(4);                                                                                  \
    }                                                                                             \
    step_dastore_##name : {                                                                       \
        COUNT_BEFORE(STEP_OF(dastore_##name).before);                                             \
        ARRAY_AT(sp[-5], sp[-4], a, i);                                                           \
        setDouble(&a->u.cdata[2 * (uintptr_t)i], getDouble(sp - 3) OP getDouble(sp - 1));         \
        sp -= 6;                                                                                  \
        ip += 2;                                                                                  \
        RESCHEDULE();                                                                             \
    }
    FIELD_STEPS(add, +)
    FIELD_STEPS(sub, -)
    FIELD_STEPS(mul, *)
    FIELD_STEPS(div, /)
#undef FIELD_STEPS
#undef LFOP_COUNTS
step_upd:
step_updp : {
    cell self = *AT_OFFSET(2);
    OBJECT o = (OBJECT)(uintptr_t)self;
    if (o == nullptr) THROW(NullPointerException);
    sp[1] = self;
    sp[2] = o->data[stepSlotAt(ip + 3)];
    sp += 2;
    NEXT(5);
}
step_upd2 : {
    cell self = *AT_OFFSET(2);
    OBJECT o = (OBJECT)(uintptr_t)self;
    if (o == nullptr) THROW(NullPointerException);
    sp[1] = self;
    moveTwoWords(sp + 2, &o->data[stepSlotAt(ip + 3)]);
    sp += 3;
    NEXT(5);
}
#undef DOUBLE_STEPS
#undef CHAIN_STEP
// A double compare and the branch on its result, without the int in between: the compare
// counts as float work does and the taken branch too, both at once when it is taken. The
// values compare once: with NaN a compare is false and its negation true, and the one that
// gives NaN dcmpl's -1 or dcmpg's 1 is chosen; the second may be a pool constant (kcmp*).
#define DCMP_STEP(name, nanResult, left, right, words, n, cond, negation) \
    step_##name : {                                                       \
        double a = (left), b = (right);                                   \
        sp -= (words);                                                    \
        if ((nanResult)cond 0 ? !(a negation b) : a cond b) {             \
            ip += 1 + (intptr_t)stepOffsetAt(ip + (n)-2);                 \
            CHARGE(STEP_OF(name).counts, 0);                              \
        }                                                                 \
        ip += (n);                                                        \
        RESCHEDULE();                                                     \
    }
#define DCMP_STEPS(kind, ...)                   \
    DCMP_STEP(kind##_ifeq, __VA_ARGS__, ==, !=) \
    DCMP_STEP(kind##_ifne, __VA_ARGS__, !=, ==) \
    DCMP_STEP(kind##_iflt, __VA_ARGS__, <, >=)  \
    DCMP_STEP(kind##_ifge, __VA_ARGS__, >=, <)  \
    DCMP_STEP(kind##_ifgt, __VA_ARGS__, >, <=)  \
    DCMP_STEP(kind##_ifle, __VA_ARGS__, <=, >)
    DCMP_STEPS(dcmpl, -1, getDouble(sp - 3), getDouble(sp - 1), 4, 4)
    DCMP_STEPS(dcmpg, 1, getDouble(sp - 3), getDouble(sp - 1), 4, 4)
    DCMP_STEPS(kcmpl, -1, getDouble(sp - 1), poolDouble(cp, ip + 2), 2, 6)
    DCMP_STEPS(kcmpg, 1, getDouble(sp - 1), poolDouble(cp, ip + 2), 2, 6)
#undef DCMP_STEPS
#undef DCMP_STEP
// The back edge of a counted loop, i++ (loop*) or i += j (addloop*) and the loop's
// test: back into the body with the goto's count (a switch there falls behind the test,
// which reads this thread's locals only), or out behind the step with the goto's and the
// taken test's counts at once. The test reads its second operand after the store, as it
// would behind the goto.
#define LOOP_STEP(name, value, second, exits, n)          \
    step_##name : {                                       \
        int32_t a = (int32_t)(value);                     \
        *AT_INDEX(2) = a;                                 \
        second##_FIRST(n);                                \
        int32_t b = (second(n));                          \
        if (!(exits)) {                                   \
            ip += 1 + (intptr_t)stepOffsetAt(ip + (n)-2); \
            RESCHEDULE();                                 \
        }                                                 \
        CHARGE_STEP(name);                                \
    }
#define LOOP_STEPS(kind, value, second, n)         \
    LOOP_STEP(kind##_eq, value, second, a == b, n) \
    LOOP_STEP(kind##_ne, value, second, a != b, n) \
    LOOP_STEP(kind##_lt, value, second, a < b, n)  \
    LOOP_STEP(kind##_ge, value, second, a >= b, n) \
    LOOP_STEP(kind##_gt, value, second, a > b, n)  \
    LOOP_STEP(kind##_le, value, second, a <= b, n)
#define LOOP_LOCAL(n) *AT_INDEX((n)-3)
#define LOOP_LOCAL_FIRST(n) (void)0
#define LOOP_CONSTANT(n) CONST_AT((n)-3)
#define LOOP_CONSTANT_FIRST(n) (void)0
// i < a.length (lenloop*): with a null array the loop's test runs and raises; it lies in
// front of the body by six bytes and the operand's low bits
#define LOOP_LENGTH(n) (int32_t)((ArrayObject*)(uintptr_t)*AT_OFFSET(3))->length
#define LOOP_LENGTH_FIRST(n)                                                            \
    do {                                                                                \
        if (*AT_OFFSET(3) == 0) {                                                       \
            ip += 1 + (intptr_t)stepOffsetAt(ip + (n)-2) - 6 - (intptr_t)FURTHER_AT(3); \
            RESCHEDULE();                                                               \
        }                                                                               \
    } while (0)
#define INCREMENTED ((uint32_t)*AT_INDEX(2) + 1u)
#define ADDED ((uint32_t)*AT_INDEX(2) + (uint32_t)*AT_INDEX(3))
    LOOP_STEPS(loop, INCREMENTED, LOOP_LOCAL, 6)
    LOOP_STEPS(loopk, INCREMENTED, LOOP_CONSTANT, 6)
    LOOP_STEPS(addloop, ADDED, LOOP_LOCAL, 7)
    LOOP_STEPS(addloopk, ADDED, LOOP_CONSTANT, 7)
    LOOP_STEPS(lenloop, INCREMENTED, LOOP_LENGTH, 6)
#undef ADDED
#undef INCREMENTED
#undef LOOP_LENGTH_FIRST
#undef LOOP_LENGTH
#undef LOOP_CONSTANT_FIRST
#undef LOOP_CONSTANT
#undef LOOP_LOCAL_FIRST
#undef LOOP_LOCAL
#undef LOOP_STEPS
#undef LOOP_STEP
// Int arithmetic on locals, in unsigned arithmetic so that it wraps as Java's does.
#define INT_STEPS(name, OP)                                                       \
    step_ills_##name : {                                                          \
        *AT_INDEX(4) = (cell)((uint32_t)*AT_INDEX(2) OP(uint32_t) * AT_INDEX(3)); \
        NEXT(5);                                                                  \
    }                                                                             \
    step_illsp_##name : {                                                         \
        *AT_INDEX(3) = (cell)((uint32_t)*AT_HIGH(2) OP(uint32_t) * AT_LOW(2));    \
        NEXT(4);                                                                  \
    }
    INT_STEPS(add, +)
    INT_STEPS(sub, -)
    INT_STEPS(mul, *)
    INT_STEPS(and, &)
    INT_STEPS(or, |)
    INT_STEPS(xor, ^)
#undef INT_STEPS
// The element steps: an array from a local and an index from a local, or plus a constant
// or another local (the first two packed into one operand byte), pushed for the element
// access behind them or taking the value on the stack into the element.
#define ELEMENT_STEP(name, n, index, work) \
    step_##name : {                        \
        uint32_t at = (index);             \
        work;                              \
        NEXT(n);                           \
    }
#define PUSH_ELEMENT (sp[1] = *AT_HIGH(2), sp[2] = (cell)at, sp += 2)
#define STORE_ELEMENT(array, words, store) \
    ARRAY_AT(array, at, a, i);             \
    store;                                 \
    sp -= words
#define LOAD_ELEMENT(load)           \
    ARRAY_AT(*AT_HIGH(2), at, a, i); \
    load
#define PLUS_CONSTANT ((uint32_t)*AT_LOW(2) + (uint32_t)CONST_AT(3))
#define PLUS_LOCAL ((uint32_t)*AT_LOW(2) + (uint32_t)*AT_OFFSET(3))
#define STORE_STEPS(k, store)                                                           \
    ELEMENT_STEP(k##astore_at, 3, *AT_LOW(2), STORE_ELEMENT(*AT_HIGH(2), 1, store))     \
    ELEMENT_STEP(k##astore_add, 4, PLUS_CONSTANT, STORE_ELEMENT(*AT_HIGH(2), 1, store)) \
    ELEMENT_STEP(k##astore_this, 3, sp[-1], STORE_ELEMENT(((OBJECT)(uintptr_t)lp[0])->data[SLOT_AT(2)], 2, store))
    ELEMENT_STEP(element_add, 4, PLUS_CONSTANT, PUSH_ELEMENT)
    ELEMENT_STEP(element_local, 4, PLUS_LOCAL, PUSH_ELEMENT)
// an array and an index pushed for what follows them
step_aload_iload:
    sp[1] = *AT_HIGH(2);
    sp[2] = *AT_LOW(2);
    sp += 2;
    NEXT(3);
    ELEMENT_STEP(iaload_add, 4, PLUS_CONSTANT, LOAD_ELEMENT(*++sp = a->u.cdata[i]))
    ELEMENT_STEP(iaload_sum, 4, PLUS_LOCAL, LOAD_ELEMENT(*++sp = a->u.cdata[i]))
// a double element counts for the slice, as daload does
#define DOUBLE_ELEMENT(push) \
    LOAD_ELEMENT(push; moveTwoWords(sp + 1, &a->u.cdata[2 * (uintptr_t)i]); sp += 2; ip += 3; RESCHEDULE())
    ELEMENT_STEP(daload_at, 3, *AT_LOW(2), DOUBLE_ELEMENT((void)0))
    ELEMENT_STEP(daload_dup, 3, *AT_LOW(2), DOUBLE_ELEMENT(PUSH_ELEMENT))
#undef DOUBLE_ELEMENT
// a double element taken by an operation, or an operation's result stored into one
#define DOUBLE_ELEMENT_STEPS(name, OP)                                                                          \
    ELEMENT_STEP(daload_##name, 3, *AT_LOW(2),                                                                  \
                 LOAD_ELEMENT(setDouble(sp - 1, getDouble(sp - 1) OP getDouble(&a->u.cdata[2 * (uintptr_t)i])); \
                              CHARGE_STEP(daload_##name)))
    DOUBLE_ELEMENT_STEPS(add, +)
    DOUBLE_ELEMENT_STEPS(sub, -)
    DOUBLE_ELEMENT_STEPS(mul, *)
    DOUBLE_ELEMENT_STEPS(div, /)
#undef DOUBLE_ELEMENT_STEPS
    STORE_STEPS(i, a->u.cdata[i] = sp[0])
    STORE_STEPS(b, a->u.bdata[i] = (int8_t)sp[0])
    STORE_STEPS(c, a->u.sdata[i] = (uint16_t)sp[0])
#undef STORE_STEPS
#undef PLUS_LOCAL
#undef PLUS_CONSTANT
#undef LOAD_ELEMENT
#undef STORE_ELEMENT
#undef PUSH_ELEMENT
#undef ELEMENT_STEP

// Float and double work runs here, but each instruction still goes to the reschedule
// check afterwards, as when it was handed to the slow path, so time slices end where
// they always did.
#define FLOATING(opcode)                                \
    do {                                                \
        int length;                                     \
        sp = floatingStep(opcode, ip, sp, lp, &length); \
        ip += length;                                   \
        RESCHEDULE();                                   \
    } while (0)
#define FLOATING_OPK_FLOAT(NAME, name) op_##name : FLOATING(OP_##NAME);
#define FLOATING_OPK_FAST(NAME, name)
#define FLOATING_OPK_SLOW(NAME, name)
#define FLOATING_OPK_IMAGE(NAME, name)
#define FLOATING_OPK_ILLEGAL(NAME, name)
#define FLOATING_ENTRY(n, NAME, name, length, format, kind, stack) FLOATING_##kind(NAME, name)
    FOR_EACH_OPCODE(FLOATING_ENTRY)
#undef FLOATING_ENTRY
#undef FLOATING_OPK_ILLEGAL
#undef FLOATING_OPK_IMAGE
#undef FLOATING_OPK_SLOW
#undef FLOATING_OPK_FAST
#undef FLOATING_OPK_FLOAT
#undef FLOATING
op_faload : {
    ARRAY_AT(sp[-1], sp[0], a, i);
    *--sp = a->u.cdata[i];
    ip++;
    RESCHEDULE();
}
op_daload : {
    ARRAY_AT(sp[-1], sp[0], a, i);
    moveTwoWords(sp - 1, &a->u.cdata[2 * (uintptr_t)i]);
    ip++;
    RESCHEDULE();
}
op_fastore : {
    ARRAY_AT(sp[-2], sp[-1], a, i);
    a->u.cdata[i] = sp[0];
    sp -= 3;
    ip++;
    RESCHEDULE();
}
op_dastore : {
    ARRAY_AT(sp[-3], sp[-2], a, i);
    moveTwoWords(&a->u.cdata[2 * (uintptr_t)i], sp - 1);
    sp -= 4;
    ip++;
    RESCHEDULE();
}

// The common call, a Java method whose frame fits in the current chunk up to its operand
// stack's last word, is pushed here as pushFrame would push it; everything else takes
// the general road.
#define PUSH_FRAME(method, tooBig)                                                              \
    do {                                                                                        \
        MethodRecord* m = (method);                                                             \
        FrameRecord* caller = Regs.fp;                                                          \
        StackChunk* chunk = caller->stack;                                                      \
        cell* below = sp - m->argCount;                                                         \
        FrameRecord* frame = (FrameRecord*)(below + 1 + m->frameSize);                          \
        if ((cell*)(frame + 1) + m->maxStack > chunk->data + (int16_t)chunk->size) goto tooBig; \
        inWindow(frame->previousFp, caller);                                                    \
        inWindow(frame->previousIp, ip + invokeLength);                                         \
        inWindow(frame->previousSp, below);                                                     \
        inWindow(frame->thisMethod, m);                                                         \
        inWindow(frame->stack, chunk);                                                          \
        frame->syncObject = nullptr;                                                            \
        Regs.fp = frame;                                                                        \
        lp = below + 1;                                                                         \
        sp = (cell*)&frame->syncObject;                                                         \
        ip = m->u.code;                                                                         \
        cp = constantPoolOf(m);                                                                 \
    } while (0)
invoke:
    if (invokeMethod->accessFlags & (ACC_NATIVE | ACC_ABSTRACT | ACC_SYNCHRONIZED | ACC_EMPTY | ACC_ANY_GETTER))
        goto invokeOther;
    PUSH_FRAME(invokeMethod, invokeGeneral);
    RESCHEDULE();
invokeGeneral:
    SAVE_REGS();
    invokeMethodFromRegisters(invokeMethod, invokeReceiver, invokeLength);
    LOAD_REGS();
    RESCHEDULE();

initialize:
    // the instruction runs again once the initialiser has returned
    SAVE_REGS();
    initializeClass(initClass);
    LOAD_REGS();
    RESCHEDULE();

op_slow:
    SAVE_REGS();
    SlowInterpret(*ip);
    LOAD_REGS();
    RESCHEDULE();

op_illegal:
    SAVE_REGS();
    illegalBytecode(*ip);

// Placed behind the rest so that adding them moved none of the older handlers: the
// loop's speed on some processors depends on where its hot handlers fall.
invokeOther : {
    uint32_t flags = invokeMethod->accessFlags;
    if (flags & ACC_NATIVE) {
        // String.charAt of an index in range: the character read in place, counted as the call
        StringInstance* s = (StringInstance*)invokeReceiver;
        if ((flags & ACC_CHAR_AT) && (uint32_t)sp[0] < (uint32_t)s->count) {
            sp--;
            sp[0] = s->value->u.sdata[s->offset + sp[1]];
            ip += invokeLength;
            RESCHEDULE();
        }
        // what invokeMethodFromRegisters does, without its call
        ip += invokeLength;
        SAVE_REGS();
        invokeNativeFunction(invokeMethod);
        LOAD_REGS();
        RESCHEDULE();
    }
    if (flags & ACC_EMPTY) {
        // nothing but a return (Object's constructor, where every construction ends): no
        // frame, the arguments go, and the counts of the call and the return at once
        sp -= invokeMethod->argCount;
        CHARGE(2u, invokeLength);
    }
    if (!(flags & (ACC_ABSTRACT | ACC_ANY_GETTER))) {
        PUSH_FRAME(invokeMethod, invokeGeneral);
        // a synchronized method, locked behind its pushed frame as
        // invokeMethodFromRegisters locks: the entry may inflate the lock (an allocation)
        // or block
        SAVE_REGS();
        ReceiverCell = invokeReceiver;
        monitorEnter(ReceiverCell);
        Regs.fp->syncObject = ReceiverCell;
        ReceiverCell = nullptr;
        LOAD_REGS();
        RESCHEDULE();
    }
    if ((flags & ACC_GETTER) && slice >= 2u) {
        // a getter (its receiver checked by the call): the field read in place of the
        // receiver and the counts of the call and the return at once, when no switch can
        // fall between them; else the call is made, so that the read stays behind it
        sp[0] = invokeReceiver->data[invokeMethod->u.code[2]];
        slice -= 2u;
        NEXT(invokeLength);
    }
    if ((flags & ACC_WIDE_GETTER) && slice >= 2u) {
        // the same for a field of two words (its slot the fourth byte) or other arguments
        sp -= invokeMethod->argCount - 1;
        if (flags & ACC_DOUBLE)
            moveTwoWords(sp++, &invokeReceiver->data[invokeMethod->u.code[3]]);
        else
            sp[0] = invokeReceiver->data[invokeMethod->u.code[2]];
        slice -= 2u;
        NEXT(invokeLength);
    }
    if (!(flags & ACC_ABSTRACT)) {
        // a getter whose call the slice ends at: its frame, as for any other call
        PUSH_FRAME(invokeMethod, invokeGeneral);
        RESCHEDULE();
    }
}
#undef PUSH_FRAME

// Calls, field accesses and object creations of the image's read-only code keep their
// standard forms and come here every time (loaded code only on its first run, which
// the slow path rewrites). With the entry resolved, the member of the kind the instruction names, no
// final field written and the class ready, they run as their quick forms would (a
// virtual call with the method its site keeps); anything else is the slow path's. Each
// counts for the slice as the slow instruction it was.
#define IMAGE_MEMBER(type, member)                                       \
    if (!isInRomCodeRange(ip)) goto op_slow;                             \
    uint16_t index = be16(ip + 1);                                       \
    if (!(cpTags((ConstantPool*)cp)[index] & CP_RESOLVED)) goto op_slow; \
    type* member = cp[index].member
// A method that still needs its preparation gets it on the slow path.
#define UNPREPARED(m) (!((m)->accessFlags & (ACC_NATIVE | ACC_ABSTRACT | ACC_PREPARED)))
op_getfield : {
    IMAGE_MEMBER(FieldRecord, field);
    uint32_t flags = field->accessFlags;
    if (flags & ACC_STATIC) goto op_slow;
    OBJECT o = (OBJECT)(uintptr_t)sp[0];
    if (o == nullptr) THROW(NullPointerException);
    if (flags & ACC_DOUBLE) {
        moveTwoWords(sp, &o->data[field->u.offset]);
        sp++;
    } else {
        sp[0] = o->data[field->u.offset];
    }
    ip += 3;
    RESCHEDULE();
}
op_putfield : {
    IMAGE_MEMBER(FieldRecord, field);
    uint32_t flags = field->accessFlags;
    // a final field only by its own class's code (a constructor's)
    if ((flags & (ACC_STATIC | ACC_FINAL)) && ((flags & ACC_STATIC) || field->ofClass != Regs.fp->thisMethod->ofClass))
        goto op_slow;
    if (flags & ACC_DOUBLE) {
        OBJECT o = (OBJECT)(uintptr_t)sp[-2];
        if (o == nullptr) THROW(NullPointerException);
        moveTwoWords(&o->data[field->u.offset], sp - 1);
        sp -= 3;
    } else {
        OBJECT o = (OBJECT)(uintptr_t)sp[-1];
        if (o == nullptr) THROW(NullPointerException);
        o->data[field->u.offset] = sp[0];
        sp -= 2;
    }
    ip += 3;
    RESCHEDULE();
}
op_getstatic : {
    IMAGE_MEMBER(FieldRecord, field);
    if (!(field->accessFlags & ACC_STATIC) || field->ofClass->status != CLASS_READY) goto op_slow;
    if (field->accessFlags & ACC_DOUBLE) {
        moveTwoWords(sp + 1, field->u.staticAddress);
        sp += 2;
    } else {
        *++sp = field->u.staticAddress[0];
    }
    ip += 3;
    RESCHEDULE();
}
op_putstatic : {
    IMAGE_MEMBER(FieldRecord, field);
    if ((field->accessFlags & (ACC_STATIC | ACC_FINAL)) != ACC_STATIC || field->ofClass->status != CLASS_READY)
        goto op_slow;
    if (field->accessFlags & ACC_DOUBLE) {
        moveTwoWords(field->u.staticAddress, sp - 1);
        sp -= 2;
    } else {
        field->u.staticAddress[0] = *sp--;
    }
    ip += 3;
    RESCHEDULE();
}
op_new : {
    IMAGE_MEMBER(ClassRecord, clazz);
    if (clazz->status != CLASS_READY || (clazz->accessFlags & (ACC_INTERFACE | ACC_ABSTRACT))) goto op_slow;
    NEW_INSTANCE(clazz);
    ip += 3;
    RESCHEDULE();
}
op_invokevirtual : {
    IMAGE_MEMBER(MethodRecord, method);
    if (method->accessFlags & ACC_STATIC) goto op_slow;
    OBJECT r = (OBJECT)(uintptr_t)sp[-(method->argCount - 1)];
    if (r == nullptr) THROW(NullPointerException);
    MethodRecord* m = imageSiteMethod(ip, r->clazz);
    if (m == nullptr) goto op_slow;
    INVOKE(m, r, 3);
}
op_invokespecial : {
    IMAGE_MEMBER(MethodRecord, method);
    if ((method->accessFlags & ACC_STATIC) || UNPREPARED(method)) goto op_slow;
    OBJECT r = (OBJECT)(uintptr_t)sp[-(method->argCount - 1)];
    if (r == nullptr) THROW(NullPointerException);
    INVOKE(method, r, 3);
}
op_invokestatic : {
    IMAGE_MEMBER(MethodRecord, method);
    if (!(method->accessFlags & ACC_STATIC) || method->ofClass->status != CLASS_READY || UNPREPARED(method))
        goto op_slow;
    INVOKE(method, (OBJECT)method->ofClass, 3);
}
#undef UNPREPARED
#undef IMAGE_MEMBER
#undef NEW_INSTANCE
}
