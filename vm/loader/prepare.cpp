// Method preparation. Runs on verified bytecode between two instructions of the
// interpreter, so it trusts operands the verifier has checked; it only guards against
// lengths that would take it outside the method's code.
//
// Fusion writes each combined instruction (a combined opcode, or a combined step of
// vm/core/steps.h behind the extended opcode) at the end of the group it replaces and
// puts one filler (0, or 237 and a spare byte) in front, so no offset moves while fusing.
// Any extended opcode already in the code is made the illegal step first. A step whose
// group is a fixed run of instructions is a row of a pattern table below, found by one
// matcher; the groups of other shapes are found by hand, each saying why.
// Compaction then drops every filler and nop and moves what counts in code offsets.
// Built without combined steps (MOVANE_COMBINED_STEPS=0) preparation only resolves the
// field reads of this (aload_0, getfield) into their quick forms, as it does with them,
// so that a first read never takes the slow path and the time slice counts the same.
#include "vm/loader/prepare.h"

#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "platform/bytes.h"
#include "vm/core/exceptions.h"
#include "vm/core/heap.h"
#include "vm/core/hooks.h"
#include "vm/core/native.h"
#include "vm/core/opcodes.h"
#include "vm/core/resolve.h"
#include "vm/core/romimage.h"
#include "vm/core/stackmap.h"
#include "vm/core/steps.h"

VMBSS MethodRecord* rewriteMethodHolder;
VMDATA int32_t MethodPreparationMode = -1;
VMDATA bool PendingFieldSteps = true;

enum { MAX_FUSED_LOCAL = 31, MAX_SHORT_SLOT = 255 };

static inline void writeS16(uint8_t* p, int32_t v) {
    p[0] = (uint8_t)(v >> 8);
    p[1] = (uint8_t)v;
}
static inline void writeS32(uint8_t* p, int32_t v) {
    for (int i = 0; i < 4; i++) p[i] = (uint8_t)(v >> (24 - 8 * i));
}

// ---------------------------------------------------------------------------------
// Leaders

static inline void markTarget(uint8_t* leaders, uint32_t length, int32_t target) {
    if (target >= 0 && (uint32_t)target < length) leaders[target] |= LEADER_TARGET;
}

// n is the instruction's length, which bounds the switch tables read.
static void noteBranchTargets(const uint8_t* code, uint32_t pc, int n, uint32_t length, uint8_t* leaders) {
    uint8_t op = code[pc];
    if ((op >= OP_IFEQ && op <= OP_IF_ACMPNE) || op == OP_IFNULL || op == OP_IFNONNULL) {
        markTarget(leaders, length, (int32_t)pc + beS16(code + pc + 1));
        markTarget(leaders, length, (int32_t)pc + 3);
    } else if (op == OP_GOTO) {
        markTarget(leaders, length, (int32_t)pc + beS16(code + pc + 1));
    } else if (op == OP_GOTO_W) {
        markTarget(leaders, length, (int32_t)pc + beS32(code + pc + 1));
    } else if (op == OP_TABLESWITCH) {
        uint32_t base = (pc + 4) & ~3u;
        markTarget(leaders, length, (int32_t)pc + beS32(code + base));
        int32_t count = (n - (int32_t)(base - pc) - 12) / 4;
        for (int32_t i = 0; i < count; i++) markTarget(leaders, length, (int32_t)pc + beS32(code + base + 12 + 4 * i));
    } else if (op == OP_LOOKUPSWITCH) {
        uint32_t base = (pc + 4) & ~3u;
        markTarget(leaders, length, (int32_t)pc + beS32(code + base));
        int32_t pairs = (n - (int32_t)(base - pc) - 8) / 8;
        for (int32_t i = 0; i < pairs; i++) markTarget(leaders, length, (int32_t)pc + beS32(code + base + 12 + 8 * i));
    } else if (op >= OP_IFEQ_LOCAL && op <= OP_IFLE_LOCAL) {
        // combined branches are met again when a failed field resolution stopped an
        // earlier preparation half way
        markTarget(leaders, length, (int32_t)pc + 1 + beS16(code + pc + 2));
        markTarget(leaders, length, (int32_t)pc + 4);
    } else if (op >= OP_IF_ICMPEQ_LOCALS) {
        markTarget(leaders, length, (int32_t)pc + 2 + beS16(code + pc + 3));
        markTarget(leaders, length, (int32_t)pc + 5);
    } else if (op == OP_STEP && StepTable[stepAt(code + pc)].branch != 0) {
        markTarget(leaders, length, (int32_t)pc + 1 + stepOffsetAt(code + pc + StepTable[stepAt(code + pc)].branch));
        markTarget(leaders, length, (int32_t)pc + n);
    }
}

// True when the method may store into local 0, so that local 0 need not hold this.
static bool storesLocalZero(const uint8_t* code, uint32_t pc) {
    uint8_t op = code[pc];
    if (op == OP_ASTORE_0 || (op == OP_ASTORE && code[pc + 1] == 0)) return true;
    return op == OP_WIDE && code[pc + 1] == OP_ASTORE && code[pc + 2] == 0 && code[pc + 3] == 0;
}

static VMBSS bool LocalZeroStored;

// Until its class is verified a method's stack-map word holds the loader's table, in
// the dynamic heap; the collector's reference maps lie in permanent space.
static inline bool isLoaderStackMapTable(const void* maps) { return checkHeapAddress(maps) == 0; }

bool scanInstructions(MethodRecord* method, uint8_t* leaders) {
    const uint8_t* code = method->u.code;
    uint32_t length = method->codeLength;
    LocalZeroStored = false;
    uint32_t pc = 0;
    while (pc < length) {
        int n = instructionLength(code, pc);
        if (n <= 0 || pc + (uint32_t)n > length) return false;
        leaders[pc] |= LEADER_START;
        noteBranchTargets(code, pc, n, length, leaders);
        if (storesLocalZero(code, pc)) LocalZeroStored = true;
        pc += (uint32_t)n;
    }
    leaders[0] |= LEADER_TARGET;
    HandlerTable* handlers = method->handlers;
    for (uint32_t i = 0; handlers != nullptr && i < handlers->length; i++) {
        HandlerEntry* h = &handlers->handlers[i];
        markTarget(leaders, length, h->handlerPC);
        // A fused group across either end of a protected range would move an
        // instruction that can throw into or out of the range.
        markTarget(leaders, length, h->startPC);
        markTarget(leaders, length, h->endPC);
    }
    // Reference maps are read from their offset on: it must stay an instruction start.
    const PointerMap* map = (const PointerMap*)method->stackMaps;
    if (map != nullptr && !isLoaderStackMapTable(map)) {
        bool shortForm = (map->header & POINTER_MAP_SHORT) != 0;
        int count = map->header & POINTER_MAP_COUNT_MASK;
        for (int i = 0; i < count; i++) {
            uint16_t word = map->entries[2 * i];
            markTarget(leaders, length, shortForm ? (word & SHORT_MAP_OFFSET_MASK) : word);
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------
// Fusion

// The next instruction start after pc below end, or end.
static inline uint32_t nextStart(const uint8_t* leaders, uint32_t pc, uint32_t end) {
    do {
        pc++;
    } while (pc < end && !(leaders[pc] & LEADER_START));
    return pc;
}

static inline bool isLeader(const uint8_t* leaders, uint32_t pc) { return (leaders[pc] & LEADER_TARGET) != 0; }

// The local index of a load or store, long form (index below 32) or short form, else -1.
static int fusableLoad(const uint8_t* ip, uint8_t longForm, uint8_t shortBase) {
    if (ip[0] == longForm) return ip[1] <= MAX_FUSED_LOCAL ? ip[1] : -1;
    if (ip[0] >= shortBase && ip[0] <= shortBase + 3) return ip[0] - shortBase;
    return -1;
}
static inline int intLoad(const uint8_t* ip) { return fusableLoad(ip, OP_ILOAD, OP_ILOAD_0); }
static inline int refLoad(const uint8_t* ip) { return fusableLoad(ip, OP_ALOAD, OP_ALOAD_0); }
static inline int intStore(const uint8_t* ip) { return fusableLoad(ip, OP_ISTORE, OP_ISTORE_0); }
static inline int refStore(const uint8_t* ip) { return fusableLoad(ip, OP_ASTORE, OP_ASTORE_0); }

// bipush b or iconst_m1..iconst_5: the constant as its byte.
static bool smallConstant(const uint8_t* ip, uint8_t* value) {
    if (ip[0] == OP_BIPUSH) {
        *value = ip[1];
        return true;
    }
    if (ip[0] >= OP_ICONST_M1 && ip[0] <= OP_ICONST_5) {
        *value = (uint8_t)(int8_t)(ip[0] - OP_ICONST_0);
        return true;
    }
    return false;
}

// Fills [start, at) with fillers, each an instruction start.
static void fillGap(uint8_t* code, uint8_t* leaders, uint32_t start, uint32_t at) {
    for (uint32_t pc = start; pc < at; pc += code[pc] == OP_NOP ? 1 : 2) {
        code[pc] = (at - pc) % 2 != 0 ? OP_NOP : OP_FILLER;
        if (code[pc] == OP_FILLER) code[pc + 1] = 0;
        leaders[pc] |= LEADER_START;
    }
}

// Writes the fused bytes at the end of [start, end) with fillers in front and leaves
// exactly the fillers and the fused opcode as instruction starts.
static void writeFused(uint8_t* code, uint8_t* leaders, uint32_t start, uint32_t end, const uint8_t* fused,
                       uint32_t n) {
    uint32_t at = end - n;
    memmove(code + at, fused, n);
    for (uint32_t i = start + 1; i < end; i++) leaders[i] &= (uint8_t)~LEADER_START;
    fillGap(code, leaders, start, at);
    leaders[at] |= LEADER_START;
}

// Whether the values v[0..] (two for a nibble pair, p and m, else one) are in the range
// the operand letter holds.
static bool operandFits(char letter, const int32_t* v) {
    switch (letter) {
        case 'l':
        case 'd':
        case 'i':
            return v[0] >= 0 && v[0] <= 255;
        case 'o':
            return v[0] >= 0 && v[0] < 64;
        case 'n':
            return v[0] >= 0 && v[0] < 16 && v[1] >= 0 && v[1] < 16;
        case 'p':
        case 'm':
            return v[0] >= 0 && v[0] < 64 && v[1] >= 0 && v[1] <= 3;
        case 'k':
            return v[0] >= INT8_MIN && v[0] <= INT8_MAX;
        case 'b':
            return v[0] >= INT16_MIN && v[0] <= INT16_MAX;
        case 's':
            return v[0] >= 0 && v[0] <= MAX_SHORT_SLOT;
        case 'S':
            return v[0] >= 0 && v[0] <= 0x7FFF;
        case 'c':
        case 'x':
            return v[0] >= 0 && v[0] <= 0xFFFF;
        default:
            return false;
    }
}

// The values a letter takes: two for a nibble pair, p and m, else one.
static constexpr int letterValues(char letter) { return letter == 'n' || letter == 'p' || letter == 'm' ? 2 : 1; }

// Whether the step's operands hold the `count` values in the letters' order.
static bool stepOperandsFit(uint8_t step, const int32_t* values, int count) {
    int at = 0;
    for (const char* letter = StepTable[step].operands; *letter != 0; letter++) {
        if (at + letterValues(*letter) > count || !operandFits(*letter, values + at)) return false;
        at += letterValues(*letter);
        if (*letter == 'S' || *letter == 'b' || *letter == 'c' || *letter == 'x') letter++;
    }
    return at == count;
}

// A step's bytes: the extended opcode, the step's index and its operands packed by their
// letters in the step table, from the values in the letters' order (a nibble pair, p and
// m take two values, a two-byte operand one). Asserts that it was given one value for
// each and that each is in the range its letter holds. Returns the step's length.
static uint32_t packStep(uint8_t* out, uint8_t step, const int32_t* values, int count) {
    VM_ASSERT(step < STEP_COUNT);
    const StepInfo& info = StepTable[step];
    const int32_t* v = values;
    out[0] = OP_STEP;
    out[1] = step;
    uint32_t at = 2;
    for (const char* letter = info.operands; *letter != 0; letter++, at++) {
        VM_ASSERT(v + letterValues(*letter) <= values + count && operandFits(*letter, v));
        switch (*letter) {
            case 'l':
            case 'd':
            case 'i':
                out[at] = packLocal(*v++);
                break;
            case 'o':
                out[at] = packLocalOffset(*v++);
                break;
            case 'n':
            case 'p':
            case 'm':
                out[at] = *letter == 'n'   ? packNibbles(v[0], v[1])
                          : *letter == 'p' ? packLengthLoop(v[0], v[1])
                                           : packFieldOperation(v[0], v[1]);
                v += 2;
                break;
            case 'k':
            case 's':
                out[at] = (uint8_t)*v++;
                break;
            case 'S':
            case 'c':
                writeStepSlot(out + at++, (uint32_t)*v++);
                letter++;
                break;
            case 'b':
                writeStepOffset(out + at++, *v++);
                letter++;
                break;
            case 'x':
                // a pending field's index stays as its field instruction had it
                writeS16(out + at++, *v++);
                letter++;
                break;
            default:
                VM_ASSERT(!"a letter of the step table");
        }
    }
    VM_ASSERT(v == values + count && at == info.length);
    return at;
}
static inline uint32_t packStep(uint8_t* out, uint8_t step, std::initializer_list<int32_t> values) {
    return packStep(out, step, values.begin(), (int)values.size());
}

// The words the instructions in [start, end) leave on the stack, net, by the opcode and
// step tables, or STACK_UNKNOWN when one of them is described in neither.
#if VM_ASSERTS_ON
enum { STACK_UNKNOWN = -1000 };
static int groupWords(const uint8_t* code, const uint8_t* leaders, uint32_t start, uint32_t end) {
    int words = 0;
    for (uint32_t pc = start; pc < end; pc = nextStart(leaders, pc, end)) {
        uint8_t op = code[pc];
        if (op == OP_DSTORE || (op >= OP_DSTORE_0 && op <= OP_DSTORE_3)) {
            words -= 2;
        } else if (op == OP_ISTORE || (op >= OP_ISTORE_0 && op <= OP_ISTORE_3)) {
            words -= 1;
        } else if (op == OP_DUP || op == OP_DUP2) {
            words += op == OP_DUP ? 1 : 2;
        } else if (op != OP_IINC) {
            StackWords w = op == OP_STEP ? StepStackWords[stepAt(code + pc)] : OpcodeStackWords[op];
            if (!w.byTable) return STACK_UNKNOWN;
            words += w.left - w.taken;
        }
    }
    return words;
}
#endif

// Writes the step packed in `fused` over the group [start, end) as writeFused does: the
// group's bytes hold the step, and the step leaves the words its group left.
static void writeStep(uint8_t* code, uint8_t* leaders, uint32_t start, uint32_t end, const uint8_t* fused) {
    VM_ASSERT(fused[0] == OP_STEP && fused[1] < STEP_COUNT);
    uint32_t length = StepTable[fused[1]].length;
    VM_ASSERT(end - start >= length);
#if VM_ASSERTS_ON
    StackWords w = StepStackWords[fused[1]];
    int group = groupWords(code, leaders, start, end);
    VM_ASSERT(!w.byTable || group == STACK_UNKNOWN || group == w.left - w.taken);
#endif
    writeFused(code, leaders, start, end, fused, length);
}

// dadd, dsub, dmul, ddiv as 0 to 3, else -1.
static inline int doubleArithmetic(uint8_t op) {
    if (op != OP_DADD && op != OP_DSUB && op != OP_DMUL && op != OP_DDIV) return -1;
    return (op - OP_DADD) / 4;
}

// iadd, isub, imul, iand, ior, ixor as 0 to 5, else -1.
static inline int intArithmetic(uint8_t op) {
    switch (op) {
        case OP_IADD:
            return 0;
        case OP_ISUB:
            return 1;
        case OP_IMUL:
            return 2;
        case OP_IAND:
            return 3;
        case OP_IOR:
            return 4;
        case OP_IXOR:
            return 5;
        default:
            return -1;
    }
}

// The local of a double load or store at ip (long or one-byte form), else -1.
static int doubleLocal(const uint8_t* ip, uint8_t longForm, uint8_t shortBase) {
    if (ip[0] == longForm) return ip[1];
    if (ip[0] >= shortBase && ip[0] <= shortBase + 3) return ip[0] - shortBase;
    return -1;
}
static inline int doubleLoad(const uint8_t* ip) { return doubleLocal(ip, OP_DLOAD, OP_DLOAD_0); }
static inline int doubleStore(const uint8_t* ip) { return doubleLocal(ip, OP_DSTORE, OP_DSTORE_0); }

// The pool index of an ldc2_w of a double at ip, else -1.
static int32_t doubleConstant(ConstantPool* cp, const uint8_t* ip) {
    if (ip[0] != OP_LDC2_W) return -1;
    int32_t index = be16(ip + 1);
    return (cpTags(cp)[index] & CP_TAG_MASK) == CONSTANT_Double ? index : -1;
}

// ---------------------------------------------------------------------------------
// Groups that are a fixed sequence of instructions are rows of a pattern table: the
// first step of their family, one piece per instruction, and which pieces' values the
// step's operands take. A piece with choices adds its choice times its weight to the
// step's index, so one row stands for a family laid out in its choices' order.

// What a piece matches and the value it gives.
enum PieceMatch : uint8_t {
    PIECE_OPCODE,  // one of `choices` opcodes `stride` apart from `first`: the choice
    PIECE_BRANCH,  // the same, a branch: its offset counted from the byte after the step's opcode
    PIECE_FIELD,   // the field instruction `first`: the field's pool index
    PIECE_THIS,    // getfield_local0: the slot
    PIECE_DLOAD,   // a double local's load or store: the local
    PIECE_DSTORE,
    PIECE_ILOAD,  // an int or reference local's load or store, the local below 32
    PIECE_ISTORE,
    PIECE_ALOAD,
    PIECE_IOP,       // iadd, isub, imul, iand, ior or ixor: the choice, 0 to 5
    PIECE_DCONST,    // ldc2_w of a double: its pool index
    PIECE_POSITIVE,  // bipush or iconst of a constant above 0: the constant
};

struct PatternPiece {
    PieceMatch match;
    uint8_t first, choices, stride;
    uint8_t weight;  // what each choice adds to the step's index
};

enum { MAX_PATTERN_PIECES = 6 };
struct StepPattern {
    uint8_t step;                             // the step of every piece's first choice
    bool pending;                             // a pending field step: only while fields resolve on their first run
    PatternPiece pieces[MAX_PATTERN_PIECES];  // ends at the first piece without choices
    const char* values;                       // the pieces whose values the operands take, in order
};

static constexpr PatternPiece exactly(uint8_t op) { return {PIECE_OPCODE, op, 1, 1, 0}; }
static constexpr PatternPiece anyOf(uint8_t first, uint8_t choices, uint8_t stride, uint8_t weight) {
    return {PIECE_OPCODE, first, choices, stride, weight};
}
static constexpr PatternPiece doubleOp(uint8_t weight = 1, uint8_t choices = 4) {
    return {PIECE_OPCODE, OP_DADD, choices, 4, weight};
}
static constexpr PatternPiece branchOf(uint8_t first, uint8_t choices) { return {PIECE_BRANCH, first, choices, 1, 1}; }
static constexpr PatternPiece fieldOf(uint8_t op) { return {PIECE_FIELD, op, 1, 1, 0}; }
static constexpr PatternPiece piece(PieceMatch match) {
    return {match, 0, (uint8_t)(match == PIECE_IOP ? 6 : 1), 1, (uint8_t)(match == PIECE_IOP ? 1 : 0)};
}
static constexpr PatternPiece DLOAD = piece(PIECE_DLOAD), DSTORE = piece(PIECE_DSTORE), ILOAD = piece(PIECE_ILOAD),
                              ISTORE = piece(PIECE_ISTORE), ALOAD = piece(PIECE_ALOAD), IOP = piece(PIECE_IOP),
                              DCONST = piece(PIECE_DCONST), GETFIELD = fieldOf(OP_GETFIELD),
                              PUTFIELD = fieldOf(OP_PUTFIELD), IFZERO = branchOf(OP_IFEQ, 6),
                              IFICMP = branchOf(OP_IF_ICMPEQ, 6);
static constexpr uint8_t DCMP_WEIGHT = STEP_DCMPG_IFEQ - STEP_DCMPL_IFEQ,
                         KCMP_WEIGHT = STEP_KCMPG_IFEQ - STEP_KCMPL_IFEQ;

// Double field groups, double and int arithmetic on locals and double constants, in the
// order they are tried at each instruction; the first row that matches and fits wins.
static constexpr StepPattern ArithmeticPatterns[] = {
    // the double field groups, pending until their first run; the local and the
    // operation share one byte, the field's index behind them
    {STEP_LFOP_PENDING, true, {DLOAD, ALOAD, GETFIELD, doubleOp(0)}, "0132"},
    {STEP_FOP_PENDING, true, {ALOAD, GETFIELD, doubleOp(0)}, "021"},
    {STEP_UPD_PENDING, true, {ALOAD, exactly(OP_DUP), GETFIELD}, "02"},
    {STEP_FST_PENDING_ADD, true, {doubleOp(), PUTFIELD}, "1"},
    // two operations in a row into a local, the first on two locals or on the stack's
    // top; the first operation counts four in the step's index
    {STEP_DLLX_ADDADD, false, {DLOAD, DLOAD, doubleOp(4), DLOAD, doubleOp(), DSTORE}, "0135"},
    {STEP_DLX_ADDADD, false, {DLOAD, doubleOp(4), DLOAD, doubleOp(), DSTORE}, "024"},
    // x + a * b or x - a * b, and its store
    {STEP_DLLMAS_ADD, false, {DLOAD, DLOAD, exactly(OP_DMUL), doubleOp(1, 2), DSTORE}, "014"},
    {STEP_DLLMA_ADD, false, {DLOAD, DLOAD, exactly(OP_DMUL), doubleOp(1, 2)}, "01"},
    // the longest of load load op store, load load op, load op store, load op, op store
    {STEP_DLLS_ADD, false, {DLOAD, DLOAD, doubleOp(), DSTORE}, "013"},
    {STEP_DLL_ADD, false, {DLOAD, DLOAD, doubleOp()}, "01"},
    {STEP_DLS_ADD, false, {DLOAD, doubleOp(), DSTORE}, "02"},
    {STEP_DL_ADD, false, {DLOAD, doubleOp()}, "0"},
    {STEP_DS_ADD, false, {doubleOp(), DSTORE}, "1"},
    // a double constant and what uses it at once (the constant alone with an operation,
    // and a load before the constant, gained nothing measurable on the speed programs)
    {STEP_DKL_ADD, false, {DCONST, DLOAD, doubleOp()}, "01"},
    {STEP_KCMPL_IFEQ, false, {DCONST, anyOf(OP_DCMPL, 2, 1, KCMP_WEIGHT), IFZERO}, "02"},
    // load load op store; the short form packs both loaded locals, below 16, in one byte
    {STEP_ILLS_ADD, false, {ILOAD, ILOAD, IOP, ISTORE}, "013"},
    {STEP_ILLSP_ADD, false, {ILOAD, ILOAD, IOP, ISTORE}, "013"},
};

// A local divided by a positive constant: nothing to raise, no overflow.
static constexpr StepPattern TriplePatterns[] = {
    {STEP_IDIV_K,
     false,
     {ILOAD, piece(PIECE_POSITIVE), anyOf(OP_IDIV, 2, OP_IREM - OP_IDIV, STEP_IREM_K - STEP_IDIV_K)},
     "01"},
};

// Pairs behind the other pair rewrites; a branch's offset stays as it was.
static constexpr StepPattern PairPatterns[] = {
    {STEP_BALOAD_IFEQ, false, {exactly(OP_BALOAD), branchOf(OP_IFEQ, 2)}, "1"},
    {STEP_LEN_ICMPEQ, false, {exactly(OP_ARRAYLENGTH), IFICMP}, "1"},
    {STEP_DCMPL_IFEQ, false, {anyOf(OP_DCMPL, 2, 1, DCMP_WEIGHT), IFZERO}, "1"},
    {STEP_DASTORE_ADD, false, {doubleOp(), exactly(OP_DASTORE)}, ""},
    {STEP_LCMP_IFEQ, false, {exactly(OP_LCMP), IFZERO}, "1"},
    // its field's index stays where it was until the first run resolves it
    {STEP_DUP_FIELD_PENDING, true, {exactly(OP_DUP), GETFIELD}, "1"},
};

// A field read of a local's object not resolved at preparation: resolved where the
// getfield would resolve it, on the first run.
static constexpr StepPattern FieldPendingPatterns[] = {
    {STEP_FIELD_PENDING_0, true, {anyOf(OP_ALOAD_0, 4, 1, 1), GETFIELD}, "1"},
    {STEP_FIELD_PENDING_N, true, {ALOAD, GETFIELD}, "01"},
};

// getfield_local0 of an int, then an if_icmp* on it: compared with the field in place.
static constexpr StepPattern FieldComparePatterns[] = {
    {STEP_THIS_ICMPEQ, false, {{PIECE_THIS, OP_GETFIELD_LOCAL0, 1, 1, 0}, IFICMP}, "01"},
};

// An array and an index left over by the other groups: one dispatch for the two loads.
static constexpr StepPattern ReferenceIndexPatterns[] = {
    {STEP_ALOAD_ILOAD, false, {ALOAD, ILOAD}, "01"},
};

// Each row's steps, from its first to its last choices, share the length of the first,
// and its values are the ones the step's letters take from pieces it has.
template <size_t N>
static constexpr bool patternsAgree(const StepPattern (&rows)[N]) {
    for (const StepPattern& row : rows) {
        int n = 0, last = row.step, values = 0, taken = 0;
        while (n < MAX_PATTERN_PIECES && row.pieces[n].choices != 0) {
            last += (row.pieces[n].choices - 1) * row.pieces[n].weight;
            n++;
        }
        if (n == 0 || last >= STEP_COUNT) return false;
        for (int step = row.step; step <= last; step++)
            if (StepTable[step].length != StepTable[row.step].length) return false;
        for (const char* v = row.values; *v != 0; v++, values++)
            if (*v < '0' || *v >= '0' + n) return false;
        for (const char* letter = StepTable[row.step].operands; *letter != 0; letter++) {
            taken += letterValues(*letter);
            if (*letter == 'S' || *letter == 'b' || *letter == 'c' || *letter == 'x') letter++;
        }
        if (taken != values) return false;
    }
    return true;
}
static_assert(patternsAgree(ArithmeticPatterns) && patternsAgree(TriplePatterns) && patternsAgree(PairPatterns) &&
                  patternsAgree(FieldPendingPatterns) && patternsAgree(FieldComparePatterns) &&
                  patternsAgree(ReferenceIndexPatterns),
              "every pattern row names a family of steps of one length and the values its operands take");

// The piece at pc: its choice and its value, or false.
static bool matchPiece(ConstantPool* cp, const uint8_t* code, const PatternPiece& p, uint32_t pc, int* choice,
                       int32_t* value) {
    const uint8_t* ip = code + pc;
    *choice = 0;
    switch (p.match) {
        case PIECE_OPCODE:
        case PIECE_BRANCH: {
            int d = ip[0] - p.first;
            if (d < 0 || d % p.stride != 0 || d / p.stride >= p.choices) return false;
            *choice = d / p.stride;
            *value = p.match == PIECE_BRANCH ? beS16(ip + 1) : *choice;
            return true;
        }
        case PIECE_FIELD:
            if (ip[0] != p.first) return false;
            *value = be16(ip + 1);
            return true;
        case PIECE_THIS:
            if (ip[0] != OP_GETFIELD_LOCAL0) return false;
            *value = ip[2];
            return true;
        case PIECE_DLOAD:
            return (*value = doubleLoad(ip)) >= 0;
        case PIECE_DSTORE:
            return (*value = doubleStore(ip)) >= 0;
        case PIECE_ILOAD:
            return (*value = intLoad(ip)) >= 0;
        case PIECE_ISTORE:
            return (*value = intStore(ip)) >= 0;
        case PIECE_ALOAD:
            return (*value = refLoad(ip)) >= 0;
        case PIECE_IOP:
            return (*value = *choice = intArithmetic(ip[0])) >= 0;
        case PIECE_DCONST:
            return cp != nullptr && (*value = doubleConstant(cp, ip)) >= 0;
        case PIECE_POSITIVE: {
            uint8_t k;
            return smallConstant(ip, &k) && (*value = (int8_t)k) > 0;
        }
    }
    return false;
}

// The first row of `rows` that the instructions at the starts s[0..count), ending at
// ends[], match, written as its step when its operands hold the values and it fits in
// the group's bytes. Returns the instructions fused, else 0.
static int fuseByPattern(const StepPattern* rows, size_t rowCount, ConstantPool* cp, uint8_t* code, uint8_t* leaders,
                         const uint32_t* s, const uint32_t* ends, int count) {
    for (const StepPattern* row = rows; row < rows + rowCount; row++) {
        if (row->pending && !PendingFieldSteps) continue;
        int n = 0;
        while (n < MAX_PATTERN_PIECES && row->pieces[n].choices != 0) n++;
        uint32_t length = StepTable[row->step].length;
        if (n > count || ends[n - 1] - s[0] < length) continue;
        // a branch's offset counts from the byte after the step's opcode, at the group's end
        uint32_t stepAt = ends[n - 1] - length;
        int step = row->step, choice = 0, i = 0;
        int32_t pieceValues[MAX_PATTERN_PIECES];
        for (; i < n && matchPiece(cp, code, row->pieces[i], s[i], &choice, &pieceValues[i]); i++) {
            step += choice * row->pieces[i].weight;
            if (row->pieces[i].match == PIECE_BRANCH) pieceValues[i] += (int32_t)s[i] - (int32_t)(stepAt + 1);
        }
        if (i < n) continue;
        VM_ASSERT(step < STEP_COUNT && StepTable[step].length == length);
        int32_t values[MAX_PATTERN_PIECES];
        int valueCount = 0;
        for (const char* v = row->values; *v != 0; v++) values[valueCount++] = pieceValues[*v - '0'];
        if (!stepOperandsFit((uint8_t)step, values, valueCount)) continue;
        uint8_t fused[8];
        packStep(fused, (uint8_t)step, values, valueCount);
        writeStep(code, leaders, s[0], ends[n - 1], fused);
        return n;
    }
    return 0;
}
#define FUSE_BY_PATTERN(rows, cp, code, leaders, s, ends, count) \
    fuseByPattern(rows, sizeof rows / sizeof rows[0], cp, code, leaders, s, ends, count)

// The triple at x, y, z ending at end; returns true when it was fused. Besides the
// table's steps these are combined opcodes (not steps), each with its own operand
// layout, and an acmp against a constant reorders its loads instead.
static bool fuseTriple(uint8_t* code, uint8_t* leaders, uint32_t x, uint32_t y, uint32_t z, uint32_t end) {
    uint8_t fused[5];
    uint8_t op = code[z];
    const uint32_t triple[3] = {x, y, z}, tripleEnds[3] = {y, z, end};
    if (FUSE_BY_PATTERN(TriplePatterns, nullptr, code, leaders, triple, tripleEnds, 3) > 0) return true;
    int a = intLoad(code + x);
    if (a >= 0 && op >= OP_IF_ICMPEQ && op <= OP_IF_ICMPLE) {
        int b = intLoad(code + y);
        uint8_t c;
        if (b >= 0) {
            fused[0] = (uint8_t)(OP_IF_ICMPEQ_LOCALS + (op - OP_IF_ICMPEQ));
            fused[2] = (uint8_t)(4 * b);
        } else if (smallConstant(code + y, &c)) {
            fused[0] = (uint8_t)(OP_IF_ICMPEQ_CONST + (op - OP_IF_ICMPEQ));
            fused[2] = c;
        } else {
            return false;
        }
        fused[1] = (uint8_t)(4 * a);
        fused[3] = code[z + 1];
        fused[4] = code[z + 2];
        writeFused(code, leaders, x, end, fused, 5);
        return true;
    }
    a = refLoad(code + x);
    if (a < 0) return false;
    if (op == OP_IF_ACMPEQ || op == OP_IF_ACMPNE) {
        int b = refLoad(code + y);
        if (b >= 0) {
            fused[0] = op == OP_IF_ACMPEQ ? OP_IF_ICMPEQ_LOCALS : OP_IF_ICMPNE_LOCALS;
            fused[1] = (uint8_t)(4 * a);
            fused[2] = (uint8_t)(4 * b);
            fused[3] = code[z + 1];
            fused[4] = code[z + 2];
            writeFused(code, leaders, x, end, fused, 5);
            return true;
        }
        if (code[y] == OP_LDC) {
            // ldc first, then the same aload; the starts move with them
            uint8_t load[2] = {code[x], code[x + 1]};
            uint32_t loadLength = y - x;
            code[x] = OP_LDC;
            code[x + 1] = code[y + 1];
            memcpy(code + x + 2, load, loadLength);
            leaders[y] &= (uint8_t)~LEADER_START;
            leaders[x + 2] |= LEADER_START;
        }
        return false;
    }
    if (op == OP_IALOAD || op == OP_AALOAD) {
        int b = intLoad(code + y);
        if (b < 0) return false;
        fused[0] = op == OP_IALOAD ? OP_IALOAD_LOCALS : OP_AALOAD_LOCALS;
        fused[1] = (uint8_t)(4 * a);
        fused[2] = (uint8_t)(4 * b);
        writeFused(code, leaders, x, end, fused, 3);
        return true;
    }
    return false;
}

// aload_0, getfield: resolved now, so the pair runs without the slow path. What it
// becomes depends on the field found, which no pattern can say.
static bool fuseFieldLoad(MethodRecord* method, uint8_t* code, uint8_t* leaders, uint32_t x, uint32_t y) {
    if (method->accessFlags & ACC_STATIC) return false;
    ClassRecord* clazz = method->ofClass;
    int index = be16(code + y + 1);
    FieldRecord* field = resolveFieldReference(clazz->constPool, index, false, OP_GETFIELD, clazz);
    if (field == nullptr) raiseNoSuchMemberError(clazz->constPool, index);
    uint32_t slot = field->u.offset;
    bool reference = (field->accessFlags & ACC_POINTER) != 0;
    bool twoWords = (field->accessFlags & ACC_DOUBLE) != 0;
    // The one-byte forms read local 0 without a null test: only while it holds this.
    if (MOVANE_COMBINED_STEPS && !twoWords && slot <= MAX_SHORT_SLOT && !LocalZeroStored) {
        uint8_t fused[3] = {(uint8_t)(reference ? OP_GETFIELDP_LOCAL0 : OP_GETFIELD_LOCAL0), 0, (uint8_t)slot};
        writeFused(code, leaders, x, y + 3, fused, 3);
        return true;
    }
    // the other reads of local 0 (two words, or local 0 stored) as the resolved field step,
    // which tests for null
    if (MOVANE_COMBINED_STEPS && slot <= MAX_SHORT_SLOT) {
        uint8_t kind = twoWords ? 2 : reference ? 1 : 0;
        uint8_t fused[4];
        packStep(fused, (uint8_t)(STEP_LOAD_FIELD + kind), {0, (int32_t)slot});
        writeStep(code, leaders, x, y + 3, fused);
        return true;
    }
    if (slot > 0x7FFF) return false;  // the quick forms read a signed slot
    code[y] = twoWords ? OP_GETFIELD2_QUICK : reference ? OP_GETFIELDP_QUICK : OP_GETFIELD_QUICK;
    writeS16(code + y + 1, (int32_t)slot);
    return true;
}

// The pair at x, y: the combined opcodes (by hand, each its own layout), then the table's
// pair steps, then the field reads of a local.
static bool fusePair(MethodRecord* method, uint8_t* code, uint8_t* leaders, uint32_t x, uint32_t y, uint32_t end) {
    uint8_t fused[4];
    uint8_t op = code[y];
    uint8_t first = code[x];
    uint8_t c;
    int a;
    if ((first == OP_ICONST_0 || first == OP_ICONST_1) && (a = intStore(code + y)) >= 0) {
        fused[0] = first == OP_ICONST_0 ? OP_ICONST0_STORE : OP_ICONST1_STORE;
        fused[1] = (uint8_t)(4 * a);
        writeFused(code, leaders, x, end, fused, 2);
        return true;
    }
    if (first == OP_ACONST_NULL && (a = refStore(code + y)) >= 0) {
        fused[0] = OP_ICONST0_STORE;
        fused[1] = (uint8_t)(4 * a);
        writeFused(code, leaders, x, end, fused, 2);
        return true;
    }
    const uint32_t pair[2] = {x, y}, pairEnds[2] = {y, end};
    if (FUSE_BY_PATTERN(PairPatterns, nullptr, code, leaders, pair, pairEnds, 2) > 0) return true;
    if ((a = intLoad(code + x)) >= 0) {
        if (op >= OP_IFEQ && op <= OP_IFLE) {
            fused[0] = (uint8_t)(OP_IFEQ_LOCAL + (op - OP_IFEQ));
            fused[1] = (uint8_t)(4 * a);
            fused[2] = code[y + 1];
            fused[3] = code[y + 2];
            writeFused(code, leaders, x, end, fused, 4);
            return true;
        }
        switch (op) {
            case OP_IALOAD:
                fused[0] = OP_IALOAD_LOCAL;
                break;
            case OP_AALOAD:
                fused[0] = OP_AALOAD_LOCAL;
                break;
            case OP_IADD:
                fused[0] = OP_IADD_LOCAL;
                break;
            case OP_ISUB:
                fused[0] = OP_ISUB_LOCAL;
                break;
            default:
                return false;
        }
        fused[1] = (uint8_t)(4 * a);
        writeFused(code, leaders, x, end, fused, 2);
        return true;
    }
    if (smallConstant(code + x, &c)) {
        if (op != OP_IADD && op != OP_ISUB) return false;
        fused[0] = op == OP_IADD ? OP_IADD_CONST : OP_ISUB_CONST;
        fused[1] = c;
        writeFused(code, leaders, x, end, fused, 2);
        return true;
    }
    if ((a = refLoad(code + x)) >= 0) {
        if (op == OP_IFNULL || op == OP_IFNONNULL) {
            fused[0] = op == OP_IFNULL ? OP_IFEQ_LOCAL : OP_IFNE_LOCAL;
            fused[1] = (uint8_t)(4 * a);
            fused[2] = code[y + 1];
            fused[3] = code[y + 2];
            writeFused(code, leaders, x, end, fused, 4);
            return true;
        }
        if (op != OP_GETFIELD) return false;
        if (first == OP_ALOAD_0 && fuseFieldLoad(method, code, leaders, x, y)) return true;
        return FUSE_BY_PATTERN(FieldPendingPatterns, nullptr, code, leaders, pair, pairEnds, 2) > 0;
    }
    return false;
}

// Double field groups and double and int arithmetic on locals, before the other groups:
// the double steps take their slice counts at once.
static void fuseLocalArithmetic(MethodRecord* method, uint8_t* leaders, uint32_t start, uint32_t end) {
    uint8_t* code = method->u.code;
    uint32_t x = start;
    while (x < end) {
        // up to six instructions from x on, none but the first a branch target
        uint32_t s[MAX_PATTERN_PIECES] = {}, ends[MAX_PATTERN_PIECES] = {};
        int count = 0;
        uint32_t pc = x;
        while (count < MAX_PATTERN_PIECES && pc < end && (count == 0 || !isLeader(leaders, pc))) {
            s[count] = pc;
            pc = nextStart(leaders, pc, end);
            ends[count++] = pc;
        }
        int fused = FUSE_BY_PATTERN(ArithmeticPatterns, method->ofClass->constPool, code, leaders, s, ends, count);
        x = fused > 0 ? ends[fused - 1] : ends[0];
    }
}

static void fuseTriples(uint8_t* code, uint8_t* leaders, uint32_t start, uint32_t end) {
    uint32_t x = start;
    while (x < end) {
        uint32_t y = nextStart(leaders, x, end);
        if (y >= end) return;
        uint32_t z = nextStart(leaders, y, end);
        if (z >= end) return;
        uint32_t after = nextStart(leaders, z, end);
        if (!isLeader(leaders, y) && !isLeader(leaders, z) && fuseTriple(code, leaders, x, y, z, after)) {
            x = after;
        } else {
            // the window moves by one instruction: read the starts again, a swap moved them
            x = nextStart(leaders, x, end);
        }
    }
}

static void fusePairs(MethodRecord* method, uint8_t* code, uint8_t* leaders, uint32_t start, uint32_t end) {
    uint32_t x = start;
    while (x < end) {
        uint32_t y = nextStart(leaders, x, end);
        if (y >= end) return;
        uint32_t after = nextStart(leaders, y, end);
        if (!isLeader(leaders, y) && fusePair(method, code, leaders, x, y, after))
            x = after;
        else
            x = y;
    }
}

// What a loop's test compares its counter with: a local, a constant or an array's length.
enum LoopTest { LOOP_AGAINST_LOCAL, LOOP_AGAINST_CONSTANT, LOOP_AGAINST_LENGTH };

// The test a goto at pc jumps to (the fillers in front of it passed over), of the local
// `counter`, whose exit lands right behind the goto: a combined test against a local or a
// constant, or iload, aload and a length step. *against says which, *compare the compare
// (eq to le as 0 to 5), and second[] the values of the step's operand for the test's
// other value (the array's local and the test's further bytes for a length). Returns
// where the body starts behind the test, else -1.
static int32_t loopTest(const uint8_t* code, const uint8_t* leaders, int32_t length, uint32_t pc, int counter,
                        LoopTest* against, int* compare, int32_t* second) {
    int32_t t = (int32_t)pc + beS16(code + pc + 1);
    while (t >= 0 && t < length && (code[t] == OP_NOP || code[t] == OP_FILLER)) t += code[t] == OP_NOP ? 1 : 2;
    if (t < 0 || t + 5 > length || !(leaders[t] & LEADER_START)) return -1;
    if (code[t] >= OP_IF_ICMPEQ_LOCALS) {
        if ((code[t + 1] & 0xFC) != 4 * counter || t + 2 + beS16(code + t + 3) != (int32_t)pc + 3) return -1;
        bool constant = code[t] >= OP_IF_ICMPEQ_CONST;
        *against = constant ? LOOP_AGAINST_CONSTANT : LOOP_AGAINST_LOCAL;
        *compare = code[t] - (constant ? OP_IF_ICMPEQ_CONST : OP_IF_ICMPEQ_LOCALS);
        second[0] = constant ? (int8_t)code[t + 2] : (code[t + 2] & 0xFC) >> 2;
        return t + 5;
    }
    // iload, aload, length step, whose offset counts from the byte after its opcode; the
    // operand packs the array's local with the test's length less six
    int32_t a = t + (code[t] == OP_ILOAD ? 2 : 1), l = a + (code[a] == OP_ALOAD ? 2 : 1);
    int array = refLoad(code + a);
    if (intLoad(code + t) != counter || array < 0 || l + 4 > length || !(leaders[a] & LEADER_START) ||
        !(leaders[l] & LEADER_START) || code[l] != OP_STEP || code[l + 1] < STEP_LEN_ICMPEQ ||
        code[l + 1] > STEP_LEN_ICMPLE || l + 1 + stepOffsetAt(code + l + 2) != (int32_t)pc + 3)
        return -1;
    *against = LOOP_AGAINST_LENGTH;
    *compare = code[l + 1] - STEP_LEN_ICMPEQ;
    second[0] = array;
    second[1] = l - t - 2;
    return l + 4;
}

// The counter of a loop's back edge at x: iinc of 1 (loop*), or an int add step that
// stores into one of its own locals (addloop*, *other the local added); else -1.
static int loopCounter(const uint8_t* code, uint32_t x, int* other) {
    if (code[x] == OP_IINC && code[x + 2] == 1) return code[x + 1];
    if (code[x] != OP_STEP || (code[x + 1] != STEP_ILLS_ADD && code[x + 1] != STEP_ILLSP_ADD)) return -1;
    bool packed = code[x + 1] == STEP_ILLSP_ADD;
    int a = packed ? code[x + 2] >> 4 : code[x + 2];
    int b = packed ? code[x + 2] & 15 : code[x + 3];
    int stored = stepStoredIntLocal(code + x);
    if (stored != a && stored != b) return -1;
    *other = stored == a ? b : a;
    return stored;
}

// The back edge of a counted loop: the counter's step (i++ or i += j), then a goto onto
// the loop's combined test of the counter (if_icmp* against a local or a constant) whose
// exit lands right behind the goto. One step counts, tests and jumps into the body behind
// the test; the test stays for the loop's first entry. A test in a block not fused yet
// (a goto forward) stays apart. By hand: the group is the goto and what it jumps to,
// not a run of instructions in a row.
static_assert(STEP_LOAD_FIELD2 - STEP_LOAD_FIELD == 2 && STEP_LCMP_IFLE - STEP_LCMP_IFEQ == OP_IFLE - OP_IFEQ &&
                  STEP_LEN_ICMPLE - STEP_LEN_ICMPEQ == OP_IF_ICMPLE - OP_IF_ICMPEQ &&
                  STEP_THIS_ICMPLE - STEP_THIS_ICMPEQ == OP_IF_ICMPLE - OP_IF_ICMPEQ &&
                  STEP_DCMPL_IFLE - STEP_DCMPL_IFEQ == OP_IFLE - OP_IFEQ &&
                  STEP_DCMPG_IFLE - STEP_DCMPG_IFEQ == OP_IFLE - OP_IFEQ,
              "the field, long and double compare and length steps follow their kinds' order");
static_assert(OP_IF_ICMPLE_CONST == 255 && STEP_LOOPK_LE - STEP_LOOP_EQ == 255 - OP_IF_ICMPEQ_LOCALS &&
                  STEP_ADDLOOPK_LE - STEP_ADDLOOP_EQ == 255 - OP_IF_ICMPEQ_LOCALS,
              "the loop steps follow the combined tests in their order");
// The first loop step of each counter (i++, i += j) and test (against a local, a constant,
// a length); i += j against a length stays apart (0).
static const uint8_t LoopSteps[2][3] = {{STEP_LOOP_EQ, STEP_LOOPK_EQ, STEP_LENLOOP_EQ},
                                        {STEP_ADDLOOP_EQ, STEP_ADDLOOPK_EQ, 0}};
static void fuseLoopBackEdges(MethodRecord* method, uint8_t* leaders, uint32_t start, uint32_t end) {
    uint8_t* code = method->u.code;
    int32_t length = (int32_t)method->codeLength;
    for (uint32_t x = start; x < end;) {
        uint32_t y = nextStart(leaders, x, end);
        int other = -1;
        int counter = y < end && code[y] == OP_GOTO && !isLeader(leaders, y) ? loopCounter(code, x, &other) : -1;
        LoopTest against = LOOP_AGAINST_LOCAL;
        int compare = 0;
        int32_t second[2] = {0, 0};
        int32_t test = counter >= 0 ? loopTest(code, leaders, length, y, counter, &against, &compare, second) : -1;
        uint8_t first = test >= 0 ? LoopSteps[other >= 0][against] : 0;
        if (first != 0) {
            uint8_t step = (uint8_t)(first + compare);
            // the step ends where the goto did; its offset counts from the byte after its opcode
            int32_t body = test - (int32_t)(y + 3 - StepTable[step].length + 1);
            if (body >= INT16_MIN && body <= INT16_MAX) {
                uint8_t fused[7];
                if (against == LOOP_AGAINST_LENGTH)
                    packStep(fused, step, {counter, second[0], second[1], body});
                else if (other >= 0)
                    packStep(fused, step, {counter, other, second[0], body});
                else
                    packStep(fused, step, {counter, second[0], body});
                writeStep(code, leaders, x, y + 3, fused);
                y = nextStart(leaders, x, end);
            }
        }
        x = y;
    }
}

// Two instructions in a row fused by one table's rows, left to right; a fused pair is
// passed over whole. The table is a template argument: each walk matches against its
// own constant table, as a walk written out for it would.
template <const StepPattern* rows, size_t rowCount>
static void fuseTablePairs(uint8_t* code, uint8_t* leaders, uint32_t start, uint32_t end) {
    for (uint32_t x = start; x < end;) {
        uint32_t y = nextStart(leaders, x, end);
        const uint32_t pair[2] = {x, y}, pairEnds[2] = {y, y < end ? nextStart(leaders, y, end) : end};
        if (y < end && !isLeader(leaders, y) &&
            fuseByPattern(rows, rowCount, nullptr, code, leaders, pair, pairEnds, 2) > 0)
            y = pairEnds[1];
        x = y;
    }
}
#define FUSE_TABLE_PAIRS(rows, code, leaders, start, end) \
    fuseTablePairs<rows, sizeof rows / sizeof rows[0]>(code, leaders, start, end)

// aload, iload, then an add of a constant or of a local (iadd_const, isub_const or
// iadd_local by now): the array and the index pushed by one element step, both locals
// below 16, when the step fits in the group's bytes. By hand: fillers may lie between the
// loads and the add, an iaload behind is taken when it is there, and the add's operand
// is turned around.
static void fuseElements(uint8_t* code, uint8_t* leaders, uint32_t start, uint32_t end) {
    for (uint32_t x = start; x < end;) {
        uint32_t y = nextStart(leaders, x, end);
        int array = refLoad(code + x), index = y < end && !isLeader(leaders, y) ? intLoad(code + y) : -1;
        if (array < 0 || array > 15 || index < 0 || index > 15) {
            x = y;
            continue;
        }
        uint32_t z = nextStart(leaders, y, end);
        while (z < end && !isLeader(leaders, z) && (code[z] == OP_NOP || code[z] == OP_FILLER))
            z = nextStart(leaders, z, end);
        uint32_t after = z < end ? nextStart(leaders, z, end) : end;
        uint8_t op = z < end && !isLeader(leaders, z) ? code[z] : (uint8_t)OP_NOP;
        if (op == OP_IADD_CONST || op == OP_IADD_LOCAL || (op == OP_ISUB_CONST && code[z + 1] != 0x80)) {
            uint8_t k = op == OP_ISUB_CONST ? (uint8_t)(0u - code[z + 1]) : code[z + 1];
            // an int element read behind it takes the element itself
            bool read = after < end && !isLeader(leaders, after) && code[after] == OP_IALOAD;
            if (read) after++;
            uint8_t step = op == OP_IADD_LOCAL ? (read ? STEP_IALOAD_SUM : STEP_ELEMENT_LOCAL)
                                               : (read ? STEP_IALOAD_ADD : STEP_ELEMENT_ADD);
            uint8_t fused[4];
            // the local added is an offset in iadd_local, and stays one
            packStep(fused, step, {array, index, op == OP_IADD_LOCAL ? k >> 2 : (int8_t)k});
            writeStep(code, leaders, x, after, fused);
            x = after;
        } else if (op == OP_DALOAD ||
                   (op == OP_DUP2 && after < end && !isLeader(leaders, after) && code[after] == OP_DALOAD)) {
            // a[i], with the operation behind it on the value under it, or, for a[i] op= v,
            // the array and the index kept under it
            int arithmetic =
                op == OP_DALOAD && after < end && !isLeader(leaders, after) ? doubleArithmetic(code[after]) : -1;
            int step = op == OP_DUP2     ? STEP_DALOAD_DUP
                       : arithmetic >= 0 ? STEP_DALOAD_ADD + arithmetic
                                         : STEP_DALOAD_AT;
            uint8_t fused[3];
            packStep(fused, (uint8_t)step, {array, index});
            if (op == OP_DUP2 || arithmetic >= 0) after++;
            writeStep(code, leaders, x, after, fused);
            x = after;
        } else if (op == OP_STEP && (code[z + 1] == STEP_BALOAD_IFEQ || code[z + 1] == STEP_BALOAD_IFNE) &&
                   stepOffsetAt(code + z + 2) < INT16_MAX) {
            // the offset counts from one byte further in front
            uint8_t fused[5];
            packStep(fused, code[z + 1] == STEP_BALOAD_IFEQ ? STEP_BALOAD_IFEQ_AT : STEP_BALOAD_IFNE_AT,
                     {array, index, stepOffsetAt(code + z + 2) + 1});
            writeStep(code, leaders, x, after, fused);
            x = after;
        } else {
            x = y;
        }
    }
}

// The words an instruction of a stored value takes and leaves, when it only pushes, reads
// and computes (nothing that stores, calls, allocates, branches or counts for the slice),
// else false.
static bool valueInstruction(const uint8_t* ip, int* taken, int* left) {
    static const uint8_t plain[] = {OP_ACONST_NULL,
                                    OP_ICONST_M1,
                                    OP_ICONST_0,
                                    OP_ICONST_1,
                                    OP_ICONST_2,
                                    OP_ICONST_3,
                                    OP_ICONST_4,
                                    OP_ICONST_5,
                                    OP_BIPUSH,
                                    OP_SIPUSH,
                                    OP_ILOAD,
                                    OP_ILOAD_0,
                                    OP_ILOAD_1,
                                    OP_ILOAD_2,
                                    OP_ILOAD_3,
                                    OP_ALOAD,
                                    OP_ALOAD_0,
                                    OP_ALOAD_1,
                                    OP_ALOAD_2,
                                    OP_ALOAD_3,
                                    OP_IALOAD,
                                    OP_AALOAD,
                                    OP_BALOAD,
                                    OP_CALOAD,
                                    OP_SALOAD,
                                    OP_ARRAYLENGTH,
                                    OP_IADD,
                                    OP_ISUB,
                                    OP_IMUL,
                                    OP_IDIV,
                                    OP_IREM,
                                    OP_INEG,
                                    OP_ISHL,
                                    OP_ISHR,
                                    OP_IUSHR,
                                    OP_IAND,
                                    OP_IOR,
                                    OP_IXOR,
                                    OP_I2B,
                                    OP_I2C,
                                    OP_I2S,
                                    OP_NOP,
                                    OP_FILLER,
                                    OP_IALOAD_LOCAL,
                                    OP_AALOAD_LOCAL,
                                    OP_IALOAD_LOCALS,
                                    OP_AALOAD_LOCALS,
                                    OP_GETFIELD_LOCAL0,
                                    OP_GETFIELDP_LOCAL0};
    uint8_t op = ip[0];
    if (op == OP_IADD_LOCAL || op == OP_IADD_CONST || op == OP_ISUB_LOCAL || op == OP_ISUB_CONST) {
        // the table leaves out the word they take and leave
        *taken = *left = 1;
        return true;
    }
    bool step = op == OP_STEP && (ip[1] == STEP_ELEMENT_ADD || ip[1] == STEP_ELEMENT_LOCAL ||
                                  ip[1] == STEP_IALOAD_ADD || ip[1] == STEP_IALOAD_SUM);
    if (!step && memchr(plain, op, sizeof plain) == nullptr) return false;
    StackWords w = step ? StepStackWords[ip[1]] : OpcodeStackWords[op];
    *taken = w.taken;
    *left = w.left;
    return w.byTable;
}

// iastore, bastore, castore or sastore.
static inline bool intElementStore(uint8_t op) { return op == OP_IASTORE || (op >= OP_BASTORE && op <= OP_SASTORE); }

// a[i] = value, the array and the index from locals below 16 (the index plus a constant
// as an element step): the value's instructions move in front and the store takes the
// array and the index from the locals, as one step. The same for this.f[index] = value,
// the array a field of this (local 0, never stored): the index's and the value's
// instructions move in front of the field's read. By hand: the value is any run of
// instructions that leaves one word, and it moves.
static void fuseElementStores(uint8_t* code, uint8_t* leaders, uint32_t start, uint32_t end) {
    for (uint32_t x = start; x < end;) {
        uint32_t y = nextStart(leaders, x, end), v = y;
        bool add = code[x] == OP_STEP && code[x + 1] == STEP_ELEMENT_ADD, field = code[x] == OP_GETFIELDP_LOCAL0;
        int array = refLoad(code + x), index = y < end && !isLeader(leaders, y) ? intLoad(code + y) : -1;
        if (!add && !field && (array < 0 || array > 15 || index < 0 || index > 15)) {
            x = y;
            continue;
        }
        if (!add && !field) v = nextStart(leaders, y, end);
        // the value (and behind an array field of this, the index first): straight-line
        // instructions that leave that many words
        int depth = 0, taken = 0, left = 0, count = 0, words = field ? 2 : 1;
        uint32_t pc = v;
        bool found = false;
        while (pc < end && !isLeader(leaders, pc) && (code[pc] == OP_NOP || code[pc] == OP_FILLER || count++ < 8)) {
            if (depth == words && pc > v && intElementStore(code[pc])) {
                found = true;
                break;
            }
            if (!valueInstruction(code + pc, &taken, &left) || taken > depth) break;
            depth += left - taken;
            pc = nextStart(leaders, pc, end);
        }
        if (!found) {
            x = y;
            continue;
        }
        int kind = code[pc] == OP_IASTORE ? 0 : code[pc] == OP_BASTORE ? 1 : 2;
        uint8_t step = (uint8_t)(field ? STEP_IASTORE_THIS + kind : STEP_IASTORE_AT + 2 * kind + add);
        uint8_t fused[4];
        if (field)
            packStep(fused, step, {code[x + 2]});
        else if (add)
            packStep(fused, step, {code[x + 2] >> 4, code[x + 2] & 15, (int8_t)code[x + 3]});
        else
            packStep(fused, step, {array, index});
        uint32_t n = StepTable[step].length, after = pc + 1, to = after - n - (pc - v);
        for (uint32_t i = x + 1; i < after; i++) leaders[i] &= (uint8_t)~LEADER_START;
        for (uint32_t i = v; i < pc; i += (uint32_t)instructionLength(code, i)) leaders[i - v + to] |= LEADER_START;
        memmove(code + to, code + v, pc - v);
        memcpy(code + after - n, fused, n);
        leaders[after - n] |= LEADER_START;
        fillGap(code, leaders, x, to);
        x = after;
    }
}

// Without combined steps only the field reads of this are resolved.
static void quickenFieldLoads(MethodRecord* method, uint8_t* leaders, uint32_t start, uint32_t end) {
    uint8_t* code = method->u.code;
    for (uint32_t x = start; x < end;) {
        uint32_t y = nextStart(leaders, x, end);
        if (y < end && code[x] == OP_ALOAD_0 && code[y] == OP_GETFIELD && !isLeader(leaders, y))
            fuseFieldLoad(method, code, leaders, x, y);
        x = y;
    }
}

void fuseBlock(MethodRecord* method, uint8_t* leaders, uint32_t start, uint32_t end) {
    if (!MOVANE_COMBINED_STEPS) {
        quickenFieldLoads(method, leaders, start, end);
        return;
    }
    fuseLocalArithmetic(method, leaders, start, end);
    fuseTriples(method->u.code, leaders, start, end);
    fusePairs(method, method->u.code, leaders, start, end);
    fuseElements(method->u.code, leaders, start, end);
    fuseElementStores(method->u.code, leaders, start, end);
    // getfield_local0 of an int, then an if_icmp* on it (after the pairs have made the
    // getfield_local0)
    FUSE_TABLE_PAIRS(FieldComparePatterns, method->u.code, leaders, start, end);
    fuseLoopBackEdges(method, leaders, start, end);
    // aload, iload left over, last: every other group that starts with them goes first
    FUSE_TABLE_PAIRS(ReferenceIndexPatterns, method->u.code, leaders, start, end);
}

// A work buffer: on the stack for short methods, else a pinned heap block.
static uint8_t* workBuffer(uint8_t* local, int32_t bytes) {
    if (bytes <= PREPARE_STACK_BUFFER_BYTES) {
        memset(local, 0, (size_t)bytes);
        return local;
    }
    return (uint8_t*)CoreHooks.mvMemory_allocPointer(bytes);
}

static void freeWorkBuffer(uint8_t* buffer, uint8_t* local) {
    if (buffer != local) CoreHooks.mvMemory_freePointer(buffer);
}

// Resolves the fields of the aload_0, getfield pairs that fusion turns into field
// reads of this, before anything is written: a resolution that raises leaves the code
// as loaded, and the next preparation starts again from it.
static void resolveFieldLoadsOfThis(MethodRecord* method, const uint8_t* leaders) {
    if (method->accessFlags & ACC_STATIC) return;
    const uint8_t* code = method->u.code;
    uint32_t length = method->codeLength;
    ClassRecord* clazz = method->ofClass;
    for (uint32_t x = 0; x < length;) {
        uint32_t y = nextStart(leaders, x, length);
        if (y < length && code[x] == OP_ALOAD_0 && code[y] == OP_GETFIELD && !isLeader(leaders, y)) {
            int index = be16(code + y + 1);
            if (resolveFieldReference(clazz->constPool, index, false, OP_GETFIELD, clazz) == nullptr)
                raiseNoSuchMemberError(clazz->constPool, index);
        }
        x = y;
    }
}

// Code for the read-only image keeps its standard forms, which the loop checks again at
// every run; a call whose entry is resolved takes the quick form the slow path gives
// loaded code (a call counts for the slice either way): a special call, and a virtual
// call of a method that no class overrides.
static void quickenImageCalls(MethodRecord* method, const uint8_t* leaders) {
    uint8_t* code = method->u.code;
    ConstantPool* cp = method->ofClass->constPool;
    for (uint32_t pc = 0; pc < method->codeLength; pc++) {
        uint8_t op = code[pc];
        if (!(leaders[pc] & LEADER_START) || (op != OP_INVOKESPECIAL && op != OP_INVOKEVIRTUAL)) continue;
        uint32_t index = be16(code + pc + 1);
        if (!(cpTags(cp)[index] & CP_RESOLVED)) continue;
        MethodRecord* m = cp->entries[index].method;
        bool overridable = !(m->accessFlags & (ACC_PRIVATE | ACC_FINAL)) && !(m->ofClass->accessFlags & ACC_FINAL);
        if (!(m->accessFlags & ACC_STATIC) && (op == OP_INVOKESPECIAL || !overridable))
            code[pc] = OP_INVOKESPECIAL_QUICK;
    }
}

void rewriteMethod(MethodRecord* method) {
    uint32_t length = method->codeLength;
    if (length == 0) return;
    uint8_t local[PREPARE_STACK_BUFFER_BYTES];
    uint8_t* volatile leaders = workBuffer(local, (int32_t)length);
    if (leaders == nullptr) return;
    MethodRecord* volatile target = method;
    rewriteMethodHolder = method;
    VM_TRY
    if (scanInstructions(target, leaders)) {
        resolveFieldLoadsOfThis(target, leaders);
        if (!PendingFieldSteps) quickenImageCalls(target, leaders);
        uint32_t start = 0;
        while (start < length) {
            uint32_t end = start + 1;
            while (end < length && (leaders[end] & LEADER_BLOCK) != LEADER_BLOCK) end++;
            fuseBlock(target, leaders, start, end);
            start = end;
        }
    }
    VM_CATCH(e)
    rewriteMethodHolder = nullptr;
    freeWorkBuffer(leaders, local);
    throwObject(e);
    VM_END_TRY
    rewriteMethodHolder = nullptr;
    freeWorkBuffer(leaders, local);
}

// ---------------------------------------------------------------------------------
// Compaction

static inline bool fixedInPlace(uint8_t op) {
    // switch padding follows the address; cached sites are known to the cache by ip
    return op == OP_TABLESWITCH || op == OP_LOOKUPSWITCH || op == OP_INVOKEVIRTUAL_CACHED ||
           op == OP_INVOKEINTERFACE_CACHED || op == OP_ANEWARRAY_QUICK;
}

bool computeShiftMap(MethodRecord* method, int16_t* shift, int32_t* total) {
    const uint8_t* code = method->u.code;
    uint32_t length = method->codeLength;
    int32_t running = 0;
    uint32_t pc = 0;
    while (pc < length) {
        uint8_t op = code[pc];
        if (fixedInPlace(op)) return false;
        int n = instructionLength(code, pc);
        if (n <= 0 || pc + (uint32_t)n > length) return false;
        for (int i = 0; i < n; i++) shift[pc + i] = (int16_t)running;
        if (op == OP_NOP)
            running -= 1;
        else if (op == OP_FILLER)
            running -= 2;
        if (running < -32768) return false;
        pc += (uint32_t)n;
    }
    *total = running;
    return true;
}

static inline int32_t moved(const int16_t* shift, uint32_t length, int32_t total, int32_t offset) {
    if (offset == (int32_t)length) return offset + total;
    return offset + shift[offset];
}

static void relocateBranches(uint8_t* code, uint32_t length, const int16_t* shift) {
    uint32_t pc = 0;
    while (pc < length) {
        uint8_t op = code[pc];
        int n = instructionLength(code, pc);
        uint32_t at = 0, base = pc;
        bool step = false;
        if ((op >= OP_IFEQ && op <= OP_GOTO) || op == OP_IFNULL || op == OP_IFNONNULL) {
            at = pc + 1;
        } else if (op >= OP_IFEQ_LOCAL && op <= OP_IFLE_LOCAL) {
            at = pc + 2;
            base = pc + 1;
        } else if (op >= OP_IF_ICMPEQ_LOCALS) {
            at = pc + 3;
            base = pc + 2;
        } else if (op == OP_STEP && StepTable[stepAt(code + pc)].branch != 0) {
            at = pc + StepTable[stepAt(code + pc)].branch;
            base = pc + 1;
            step = true;
        } else if (op == OP_GOTO_W) {
            int32_t offset = beS32(code + pc + 1);
            int32_t target = (int32_t)pc + offset;
            if (target >= 0 && (uint32_t)target < length) {
                int32_t changed = offset + shift[target] - shift[pc];
                if (changed != offset) writeS32(code + pc + 1, changed);
            }
        }
        if (at != 0) {
            int32_t offset = step ? stepOffsetAt(code + at) : beS16(code + at);
            int32_t target = (int32_t)base + offset;
            if (target >= 0 && (uint32_t)target < length) {
                int32_t changed = offset + shift[target] - shift[base];
                if (changed != offset) {
                    if (step)
                        writeStepOffset(code + at, changed);
                    else
                        writeS16(code + at, changed);
                }
            }
        }
        pc += (uint32_t)n;
    }
}

static void relocateHandlers(HandlerTable* handlers, uint32_t length, const int16_t* shift, int32_t total) {
    for (uint32_t i = 0; handlers != nullptr && i < handlers->length; i++) {
        HandlerEntry* h = &handlers->handlers[i];
        if (h->startPC <= length) h->startPC = (uint16_t)moved(shift, length, total, h->startPC);
        if (h->endPC <= length) h->endPC = (uint16_t)moved(shift, length, total, h->endPC);
        if (h->handlerPC < length) h->handlerPC = (uint16_t)moved(shift, length, total, h->handlerPC);
    }
}

static void relocateReferenceMaps(PointerMap* map, uint32_t length, const int16_t* shift) {
    int count = map->header & POINTER_MAP_COUNT_MASK;
    bool shortForm = (map->header & POINTER_MAP_SHORT) != 0;
    for (int i = 0; i < count; i++) {
        uint16_t word = map->entries[2 * i];
        uint32_t offset = shortForm ? (word & SHORT_MAP_OFFSET_MASK) : word;
        if (offset >= length) continue;
        uint32_t now = offset + shift[offset];
        map->entries[2 * i] = shortForm ? (uint16_t)((word & ~SHORT_MAP_OFFSET_MASK) | now) : (uint16_t)now;
    }
}

void compactMethod(MethodRecord* method) {
    uint32_t length = method->codeLength;
    if (length == 0) return;
    // The loader's own stack-map table (a method of a class not verified yet) keeps
    // offsets this step does not know how to move.
    void* maps = method->stackMaps;
    if (maps != nullptr && isLoaderStackMapTable(maps)) return;
    int16_t local[PREPARE_STACK_BUFFER_BYTES];
    int16_t* shift = (int16_t*)workBuffer((uint8_t*)local, (int32_t)(2 * length));
    if (shift == nullptr) return;
    int32_t total = 0;
    if (computeShiftMap(method, shift, &total) && total < 0) {
        uint8_t* code = method->u.code;
        relocateBranches(code, length, shift);
        relocateHandlers(method->handlers, length, shift, total);
        if (maps != nullptr) relocateReferenceMaps((PointerMap*)maps, length, shift);
        for (uint32_t i = 0; i < length; i++) {
            if (shift[i] != 0) code[i + shift[i]] = code[i];
        }
        memset(code + length + total, 0, (size_t)-total);
    }
    freeWorkBuffer((uint8_t*)shift, (uint8_t*)local);
}

// ---------------------------------------------------------------------------------

static bool preparationEnabled() {
    if (MethodPreparationMode < 0) {
        const char* setting = getenv("MOVANE_PREPARE");
        MethodPreparationMode = setting != nullptr && strcmp(setting, "0") == 0 ? 0 : 1;
    }
    return MethodPreparationMode != 0;
}

// Methods the interpreter calls without pushing a frame: a return first, and the read of
// a field of the receiver returned at once (a getter, whatever its other arguments); what
// lies behind their return is never reached. A synchronized one keeps its frame for the
// lock. A getter's slot is the code's third byte for one word (getfield_local0) and its
// fourth for two (the field step of local 0, or without steps aload_0 and the quick read
// of a slot below 256). The most common, one word and no other argument, has a mark and a
// path of its own.
static void markFramelessCall(MethodRecord* method) {
    if (method->accessFlags & ACC_SYNCHRONIZED) return;
    const uint8_t* code = method->u.code;
    if (method->codeLength >= 1 && code[0] == OP_RETURN) method->accessFlags |= ACC_EMPTY;
    if (method->codeLength < 4 || (method->accessFlags & ACC_STATIC) || method->argCount < 1) return;
    uint32_t result = method->accessFlags & (ACC_DOUBLE | ACC_POINTER);
    bool oneWord =
        code[1] == 0 && ((code[0] == OP_GETFIELD_LOCAL0 && (code[3] == OP_IRETURN || code[3] == OP_FRETURN)) ||
                         (code[0] == OP_GETFIELDP_LOCAL0 && code[3] == OP_ARETURN));
    bool twoWords = method->codeLength >= 5 && result == ACC_DOUBLE &&
                    ((code[0] == OP_STEP && code[1] == STEP_LOAD_FIELD2) ||
                     (code[0] == OP_ALOAD_0 && code[1] == OP_GETFIELD2_QUICK)) &&
                    code[2] == 0 && (code[4] == OP_LRETURN || code[4] == OP_DRETURN);
    if (oneWord && method->argCount == 1)
        method->accessFlags |= ACC_GETTER;
    else if (oneWord || twoWords)
        method->accessFlags |= ACC_WIDE_GETTER;
}

void prepareMethod(MethodRecord* method) {
    if (method->accessFlags & (ACC_NATIVE | ACC_ABSTRACT | ACC_PREPARED)) return;
    ClassRecord* clazz = method->ofClass;
    if (isRomClassAddress(clazz)) return;
    // A method that first runs before its class is verified (a constructor called by
    // Class.newInstance) keeps its code: it may still be running when it is called
    // again, and the verifier reads the code and maps as loaded.
    if (!isInRomCodeRange(method->u.code)) {
        stopRawSteps(method);
        if (clazz->status >= CLASS_VERIFIED && preparationEnabled()) {
            rewriteMethod(method);
            compactMethod(method);
        }
    }
    method->accessFlags |= ACC_PREPARED;
    markFramelessCall(method);
}
