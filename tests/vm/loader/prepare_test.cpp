// Method preparation: the bytes each fusion writes and the groups it must leave alone,
// the instruction starts it keeps while fusing, compaction with its branch, handler and
// reference-map fix-ups, methods that keep their fillers, and prepared methods that
// compute what the same methods compute as loaded.
#include <gtest/gtest.h>
#include <math.h>

#include <functional>

#include "record_lookup.h"
#include "support/vmasm.h"
#include "vm/core/floating.h"
#include "vm/core/stackmap.h"
#include "vm/core/steps.h"
#include "vm/loader/prepare.h"

namespace {

using namespace vmasm;
using Bytes = std::vector<uint8_t>;

enum : uint8_t {
    NOP = OP_NOP,
    RET = OP_RETURN,
    POP = OP_POP,
    IRET = OP_IRETURN,
};

Bytes codeOf(const MethodRecord* m) {
    const uint8_t* code = m->u.code;
    return Bytes(code, code + m->codeLength);
}

std::string hex(const Bytes& b) {
    std::string s;
    char text[8];
    for (uint8_t x : b) {
        snprintf(text, sizeof text, "%d ", x);
        s += text;
    }
    return s;
}

struct Range {
    uint16_t start, end, handler;
};

// Class T with an int, a reference and a long field, the double 2.0 and the long 2 in its
// pool, and the method m given as bytes.
struct Subject {
    Vm vm;
    ClassSpec& t;
    int intField, refField, longField, doubleConstant, longConstant, doubleField;
    Subject() : t(vm.cls("T")) {
        t.field("i", "I").field("o", "Ljava/lang/Object;").field("l", "J").field("d", "D");
        intField = t.poolIndex({PoolSpec::Field, 0, "T", "i", "I"});
        refField = t.poolIndex({PoolSpec::Field, 0, "T", "o", "Ljava/lang/Object;"});
        longField = t.poolIndex({PoolSpec::Field, 0, "T", "l", "J"});
        doubleConstant = t.poolIndex({PoolSpec::Double, 0x4000000000000000LL, "", "", ""});
        longConstant = t.poolIndex({PoolSpec::Long, 2, "", "", ""});
        doubleField = t.poolIndex({PoolSpec::Field, 0, "T", "d", "D"});
    }
    void method(const Bytes& code, bool isStatic) {
        MethodSpec& m = t.method("m", "()V", ACC_PUBLIC | (isStatic ? ACC_STATIC : 0));
        m.locals(64);
        m.code.bytes = code;
    }
};

void setHandlers(MethodRecord* m, const std::vector<Range>& ranges) {
    if (ranges.empty()) return;
    m->handlers = (HandlerTable*)callocPermanentObject(1 + 2 * (int)ranges.size());
    m->handlers->length = (uint32_t)ranges.size();
    for (size_t i = 0; i < ranges.size(); i++)
        m->handlers->handlers[i] = {ranges[i].start, ranges[i].end, ranges[i].handler, 0};
}

std::vector<Range> handlersOf(const MethodRecord* m) {
    std::vector<Range> out;
    for (uint32_t i = 0; m->handlers && i < m->handlers->length; i++) {
        const HandlerEntry& h = m->handlers->handlers[i];
        out.push_back({h.startPC, h.endPC, h.handlerPC});
    }
    return out;
}

// Fuses block by block as the rewriter does; true when the starts the fusion kept are
// those a fresh walk of the rewritten code finds.
bool fuseKeepingStarts(MethodRecord* m) {
    uint32_t length = m->codeLength;
    std::vector<uint8_t> leaders(length), fresh(length);
    if (!scanInstructions(m, leaders.data())) return false;
    uint32_t start = 0;
    while (start < length) {
        uint32_t end = start + 1;
        while (end < length && (leaders[end] & LEADER_BLOCK) != LEADER_BLOCK) end++;
        fuseBlock(m, leaders.data(), start, end);
        start = end;
    }
    if (!scanInstructions(m, fresh.data())) return false;
    for (uint32_t i = 0; i < length; i++) {
        if ((leaders[i] & LEADER_START) != (fresh[i] & LEADER_START)) return false;
    }
    return true;
}

struct RewriteOutcome {
    Bytes rewritten, compacted;
    std::vector<Range> handlers;
    bool startsKept = false;
    RunResult run;
};

RewriteOutcome prepareBytes(const Bytes& code, bool isStatic, const std::vector<Range>& ranges = {}) {
    Subject s;
    s.method(code, isStatic);
    RewriteOutcome out;
    out.run = s.vm.inside([&] {
        MethodRecord* m = methodNamed(s.vm.classRecord("T"), "m");
        setHandlers(m, ranges);
        out.startsKept = fuseKeepingStarts(m);
        out.rewritten = codeOf(m);
        compactMethod(m);
        out.compacted = codeOf(m);
        out.handlers = handlersOf(m);
    });
    return out;
}

// Rewrites T.m as preparation does for loaded code or for the read-only image.
RewriteOutcome rewriteAs(Subject& s, bool image) {
    RewriteOutcome out;
    out.run = s.vm.inside([&] {
        MethodRecord* m = methodNamed(s.vm.classRecord("T"), "m");
        PendingFieldSteps = !image;
        rewriteMethod(m);
        PendingFieldSteps = true;
        out.rewritten = codeOf(m);
    });
    return out;
}

constexpr uint8_t L(int local) { return (uint8_t)(4 * local); }

// A step's branch offset as it lies in the code: two bytes in the host's byte order.
constexpr bool LITTLE_ENDIAN_HOST = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
constexpr uint8_t offsetByte(int offset, int i) {
    return (uint8_t)((uint16_t)offset >> (8 * (LITTLE_ENDIAN_HOST ? i : 1 - i)));
}
#define OFF(offset) offsetByte(offset, 0), offsetByte(offset, 1)

// True when stepping through code by the opcode table's lengths lands exactly on its
// end: a combined instruction that preparation writes longer or shorter than the table
// says would make the walk run off or stop short.
bool walksToTheEnd(const Bytes& code) {
    uint32_t pc = 0;
    while (pc < code.size()) {
        int n = instructionLength(code.data(), pc);
        if (n <= 0) return false;
        pc += (uint32_t)n;
    }
    return pc == code.size();
}

// A rewrite that ran, left the expected code, and code the opcode table's lengths walk.
void expectRewritten(const RewriteOutcome& out, const Bytes& expected, const char* name) {
    EXPECT_EQ(0, out.run.exitCode) << name << out.run.trace;
    EXPECT_EQ(hex(expected), hex(out.rewritten)) << name;
    EXPECT_TRUE(walksToTheEnd(out.rewritten)) << name;
}

struct FusionCase {
    const char* name;
    Bytes code, rewritten, compacted;  // compacted empty: as rewritten
};

// Prepares each case's code as a static method. Built without combined steps fusion
// writes nothing and compaction drops only nops: a case that fuses nothing keeps its
// bytes, one that fuses (its code holds no nop) keeps its code as loaded.
void expectFusions(const std::vector<FusionCase>& cases) {
    for (const FusionCase& c : cases) {
        Bytes rewritten = c.rewritten, compacted = c.compacted.empty() ? c.rewritten : c.compacted;
        if (!MOVANE_COMBINED_STEPS && rewritten != c.code) rewritten = compacted = c.code;
        RewriteOutcome out = prepareBytes(c.code, true);
        EXPECT_EQ(0, out.run.exitCode) << c.name << "\n" << out.run.trace;
        EXPECT_EQ(hex(rewritten), hex(out.rewritten)) << c.name;
        EXPECT_EQ(hex(compacted), hex(out.compacted)) << c.name;
        EXPECT_TRUE(out.startsKept) << c.name;
        EXPECT_TRUE(walksToTheEnd(out.compacted)) << c.name;
    }
}

// A double constant of the pool with a load and an operation, or a compare and its
// branch, as one step, which holds the constant's index in the host's byte order; a
// long constant stays.
TEST(Prepare, FusesDoubleConstantsWithTheirUse) {
    Subject pool;
    const uint8_t K[] = {OP_LDC2_W, (uint8_t)(pool.doubleConstant >> 8), (uint8_t)pool.doubleConstant};
    const uint8_t J[] = {OP_LDC2_W, (uint8_t)(pool.longConstant >> 8), (uint8_t)pool.longConstant};
    uint16_t index = (uint16_t)pool.doubleConstant;
    uint8_t n[2];
    memcpy(n, &index, 2);
    const std::vector<FusionCase> cases = {
        {"ldc2_w; dmul stays", {K[0], K[1], K[2], OP_DMUL, RET}, {K[0], K[1], K[2], OP_DMUL, RET}, {}},
        {"ldc2_w; dload 5; dsub",
         {K[0], K[1], K[2], OP_DLOAD, 5, OP_DSUB, RET},
         {NOP, OP_STEP, STEP_DKL_SUB, n[0], n[1], 5, RET},
         {OP_STEP, STEP_DKL_SUB, n[0], n[1], 5, RET, 0}},
        {"dload_1; ldc2_w; ddiv stays",
         {OP_DLOAD_1, K[0], K[1], K[2], OP_DDIV, RET},
         {OP_DLOAD_1, K[0], K[1], K[2], OP_DDIV, RET},
         {}},
        {"ldc2_w; dcmpg; ifgt counts its offset from its operand",
         {K[0], K[1], K[2], OP_DCMPG, OP_IFGT, 0, 4, RET, RET},
         {NOP, OP_STEP, STEP_KCMPG_IFGT, n[0], n[1], OFF(6), RET, RET},
         {OP_STEP, STEP_KCMPG_IFGT, n[0], n[1], OFF(6), RET, RET, 0}},
        {"ldc2_w of a long stays", {J[0], J[1], J[2], OP_DADD, RET}, {J[0], J[1], J[2], OP_DADD, RET}, {}},
        {"a target on the load keeps the constant apart",
         {OP_GOTO, 0, 6, K[0], K[1], K[2], OP_DLOAD_1, OP_DADD, RET},
         {OP_GOTO, 0, 6, K[0], K[1], K[2], OP_DLOAD_1, OP_DADD, RET},
         {}},
    };
    expectFusions(cases);
}

TEST(Prepare, FusesEachGroupIntoItsCombinedInstruction) {
    const std::vector<FusionCase> cases = {
        {"iload 31; ifeq after the group",
         {OP_ILOAD, 31, OP_IFEQ, 0, 4, RET, RET},
         {NOP, OP_IFEQ_LOCAL, L(31), 0, 4, RET, RET},
         {OP_IFEQ_LOCAL, L(31), 0, 4, RET, RET, 0}},
        {"iload 31; ifeq before the group",
         {RET, OP_ILOAD, 31, OP_IFEQ, 0xFF, 0xFD},
         {RET, NOP, OP_IFEQ_LOCAL, L(31), 0xFF, 0xFD},
         {RET, OP_IFEQ_LOCAL, L(31), 0xFF, 0xFE, 0}},
        {"iload 40; ifeq stays", {OP_ILOAD, 40, OP_IFEQ, 0, 4, RET, RET}, {OP_ILOAD, 40, OP_IFEQ, 0, 4, RET, RET}, {}},
        {"iload_1; iload_2; if_icmplt in place",
         {OP_ILOAD_1, OP_ILOAD_2, OP_IF_ICMPLT, 0, 4, RET, RET},
         {OP_IF_ICMPLT_LOCALS, L(1), L(2), 0, 4, RET, RET},
         {}},
        {"iload 3; iload 4; if_icmpne",
         {OP_ILOAD, 3, OP_ILOAD, 4, OP_IF_ICMPNE, 0, 4, RET, RET},
         {OP_FILLER, 0, OP_IF_ICMPNE_LOCALS, L(3), L(4), 0, 4, RET, RET},
         {OP_IF_ICMPNE_LOCALS, L(3), L(4), 0, 4, RET, RET, 0, 0}},
        {"iload_1; bipush -3; if_icmpeq",
         {OP_ILOAD_1, OP_BIPUSH, 0xFD, OP_IF_ICMPEQ, 0, 4, RET, RET},
         {NOP, OP_IF_ICMPEQ_CONST, L(1), 0xFD, 0, 4, RET, RET},
         {OP_IF_ICMPEQ_CONST, L(1), 0xFD, 0, 4, RET, RET, 0}},
        {"iload 2; iconst_m1; if_icmpgt",
         {OP_ILOAD, 2, OP_ICONST_M1, OP_IF_ICMPGT, 0, 4, RET, RET},
         {NOP, OP_IF_ICMPGT_CONST, L(2), 0xFF, 0, 4, RET, RET},
         {OP_IF_ICMPGT_CONST, L(2), 0xFF, 0, 4, RET, RET, 0}},
        {"iload_0; iconst_5; if_icmple",
         {OP_ILOAD_0, OP_ICONST_5, OP_IF_ICMPLE, 0, 4, RET, RET},
         {OP_IF_ICMPLE_CONST, 0, 5, 0, 4, RET, RET},
         {}},
        {"aload_1; aload_2; if_acmpne",
         {OP_ALOAD_1, OP_ALOAD_2, OP_IF_ACMPNE, 0, 4, RET, RET},
         {OP_IF_ICMPNE_LOCALS, L(1), L(2), 0, 4, RET, RET},
         {}},
        {"aload 5; iload 6; iaload",
         {OP_ALOAD, 5, OP_ILOAD, 6, OP_IALOAD, POP, RET},
         {OP_FILLER, 0, OP_IALOAD_LOCALS, L(5), L(6), POP, RET},
         {OP_IALOAD_LOCALS, L(5), L(6), POP, RET, 0, 0}},
        {"aload_1; iload_2; aaload",
         {OP_ALOAD_1, OP_ILOAD_2, OP_AALOAD, POP, RET},
         {OP_AALOAD_LOCALS, L(1), L(2), POP, RET},
         {}},
        {"aload 5; iload 6 left over, in one step",
         {OP_ALOAD, 5, OP_ILOAD, 6, OP_BALOAD, POP, RET},
         {NOP, OP_STEP, STEP_ALOAD_ILOAD, 0x56, OP_BALOAD, POP, RET},
         {OP_STEP, STEP_ALOAD_ILOAD, 0x56, OP_BALOAD, POP, RET, 0}},
        {"aload_1; iload_2 left over stay: two bytes hold no step",
         {OP_ALOAD_1, OP_ILOAD_2, OP_BALOAD, POP, RET},
         {OP_ALOAD_1, OP_ILOAD_2, OP_BALOAD, POP, RET},
         {}},
        {"aload 16; iload 2 left over stay: the array's local above 15",
         {OP_ALOAD, 16, OP_ILOAD, 2, OP_BALOAD, POP, RET},
         {OP_ALOAD, 16, OP_ILOAD, 2, OP_BALOAD, POP, RET},
         {}},
        {"iconst_0; istore 5",
         {OP_ICONST_0, OP_ISTORE, 5, RET},
         {NOP, OP_ICONST0_STORE, L(5), RET},
         {OP_ICONST0_STORE, L(5), RET, 0}},
        {"iconst_1; istore_3", {OP_ICONST_1, OP_ISTORE_3, RET}, {OP_ICONST1_STORE, L(3), RET}, {}},
        {"aconst_null; astore_2", {OP_ACONST_NULL, OP_ASTORE_2, RET}, {OP_ICONST0_STORE, L(2), RET}, {}},
        {"iload_1; ifne", {OP_ILOAD_1, OP_IFNE, 0, 4, RET, RET}, {OP_IFNE_LOCAL, L(1), 0, 4, RET, RET}, {}},
        {"iload_3; ifle", {OP_ILOAD_3, OP_IFLE, 0, 4, RET, RET}, {OP_IFLE_LOCAL, L(3), 0, 4, RET, RET}, {}},
        {"aload_2; ifnull", {OP_ALOAD_2, OP_IFNULL, 0, 4, RET, RET}, {OP_IFEQ_LOCAL, L(2), 0, 4, RET, RET}, {}},
        {"aload 7; ifnonnull",
         {OP_ALOAD, 7, OP_IFNONNULL, 0, 4, RET, RET},
         {NOP, OP_IFNE_LOCAL, L(7), 0, 4, RET, RET},
         {OP_IFNE_LOCAL, L(7), 0, 4, RET, RET, 0}},
        {"iload_3; iaload",
         {OP_ALOAD_1, OP_POP, OP_ACONST_NULL, OP_ILOAD_3, OP_IALOAD, POP, RET},
         {OP_ALOAD_1, OP_POP, OP_ACONST_NULL, OP_IALOAD_LOCAL, L(3), POP, RET},
         {}},
        {"iload 4; aaload",
         {OP_ACONST_NULL, OP_ILOAD, 4, OP_AALOAD, POP, RET},
         {OP_ACONST_NULL, NOP, OP_AALOAD_LOCAL, L(4), POP, RET},
         {OP_ACONST_NULL, OP_AALOAD_LOCAL, L(4), POP, RET, 0}},
        {"iload_2; iadd",
         {OP_ICONST_2, OP_POP, OP_ILOAD_1, OP_ILOAD_2, OP_IADD, POP, RET},
         {OP_ICONST_2, OP_POP, OP_ILOAD_1, OP_IADD_LOCAL, L(2), POP, RET},
         {}},
        {"bipush 7; iadd",
         {OP_ILOAD_1, OP_BIPUSH, 7, OP_IADD, POP, RET},
         {OP_ILOAD_1, NOP, OP_IADD_CONST, 7, POP, RET},
         {OP_ILOAD_1, OP_IADD_CONST, 7, POP, RET, 0}},
        {"iload_1; isub",
         {OP_ICONST_2, OP_POP, OP_ILOAD_2, OP_ILOAD_1, OP_ISUB, POP, RET},
         {OP_ICONST_2, OP_POP, OP_ILOAD_2, OP_ISUB_LOCAL, L(1), POP, RET},
         {}},
        {"iconst_m1; isub",
         {OP_ILOAD_1, OP_ICONST_M1, OP_ISUB, POP, RET},
         {OP_ILOAD_1, OP_ISUB_CONST, 0xFF, POP, RET},
         {}},
        // steps behind the extended opcode
        {"baload; ifne keeps its offset",
         {OP_BALOAD, OP_IFNE, 0, 3, RET},
         {OP_STEP, STEP_BALOAD_IFNE, OFF(3), RET},
         {}},
        {"baload; ifeq over a filler",
         {OP_BALOAD, OP_IFEQ, 0, 6, OP_ILOAD, 1, OP_IADD, RET, RET},
         {OP_STEP, STEP_BALOAD_IFEQ, OFF(6), NOP, OP_IADD_LOCAL, L(1), RET, RET},
         {OP_STEP, STEP_BALOAD_IFEQ, OFF(5), OP_IADD_LOCAL, L(1), RET, RET, 0}},
        {"backward baload; ifne over a filler",
         {OP_ILOAD, 1, OP_IADD, OP_BALOAD, OP_IFNE, 0xFF, 0xFC, RET},
         {NOP, OP_IADD_LOCAL, L(1), OP_STEP, STEP_BALOAD_IFNE, OFF(-4), RET},
         {OP_IADD_LOCAL, L(1), OP_STEP, STEP_BALOAD_IFNE, OFF(-3), RET, 0}},
        {"aload_0; iload_3; baload; ifeq from locals, the offset from a byte further in front",
         {OP_ALOAD_0, OP_ILOAD_3, OP_BALOAD, OP_IFEQ, 0, 4, RET, RET},
         {NOP, OP_STEP, STEP_BALOAD_IFEQ_AT, 0x03, OFF(5), RET, RET},
         {OP_STEP, STEP_BALOAD_IFEQ_AT, 0x03, OFF(5), RET, RET, 0}},
        {"backward aload 12; iload 13; baload; ifne onto the loads",
         {OP_ALOAD, 12, OP_ILOAD, 13, OP_BALOAD, OP_IFNE, 0xFF, 0xFB, RET},
         {NOP, OP_FILLER, 0, OP_STEP, STEP_BALOAD_IFNE_AT, 0xCD, OFF(-4), RET},
         {OP_STEP, STEP_BALOAD_IFNE_AT, 0xCD, OFF(-1), RET, 0, 0, 0}},
        {"arraylength; if_icmpge keeps its offset",
         {OP_ARRAYLENGTH, OP_IF_ICMPGE, 0, 3, RET},
         {OP_STEP, STEP_LEN_ICMPGE, OFF(3), RET},
         {}},
        {"getfield_local0; if_icmpge counts its offset from its operand",
         {OP_ILOAD_1, OP_GETFIELD_LOCAL0, 0, 5, OP_IF_ICMPGE, 0, 4, RET, RET},
         {OP_ILOAD_1, NOP, OP_STEP, STEP_THIS_ICMPGE, 5, OFF(5), RET, RET},
         {OP_ILOAD_1, OP_STEP, STEP_THIS_ICMPGE, 5, OFF(5), RET, RET, 0}},
        {"dcmpg; ifgt keeps its offset", {OP_DCMPG, OP_IFGT, 0, 3, RET}, {OP_STEP, STEP_DCMPG_IFGT, OFF(3), RET}, {}},
        {"dcmpl; ifeq over a filler",
         {OP_DCMPL, OP_IFEQ, 0, 6, OP_ILOAD, 1, OP_IADD, RET, RET},
         {OP_STEP, STEP_DCMPL_IFEQ, OFF(6), NOP, OP_IADD_LOCAL, L(1), RET, RET},
         {OP_STEP, STEP_DCMPL_IFEQ, OFF(5), OP_IADD_LOCAL, L(1), RET, RET, 0}},
        {"lcmp; iflt keeps its offset", {OP_LCMP, OP_IFLT, 0, 3, RET}, {OP_STEP, STEP_LCMP_IFLT, OFF(3), RET}, {}},
        {"lcmp; ifne over a filler",
         {OP_LCMP, OP_IFNE, 0, 6, OP_ILOAD, 1, OP_IADD, RET, RET},
         {OP_STEP, STEP_LCMP_IFNE, OFF(6), NOP, OP_IADD_LOCAL, L(1), RET, RET},
         {OP_STEP, STEP_LCMP_IFNE, OFF(5), OP_IADD_LOCAL, L(1), RET, RET, 0}},
        {"dup2; iaload stays", {OP_DUP2, OP_IALOAD, RET}, {OP_DUP2, OP_IALOAD, RET}, {}},
        // an array and an index from locals plus a constant or a local
        {"aload_0; iload_3; iconst_1; isub packs its locals",
         {OP_ALOAD_0, OP_ILOAD_3, OP_ICONST_1, OP_ISUB, OP_BALOAD, POP, RET},
         {OP_STEP, STEP_ELEMENT_ADD, 0x03, 0xFF, OP_BALOAD, POP, RET},
         {}},
        {"aload 15; iload_2; bipush 100; iadd over a filler",
         {OP_ALOAD, 15, OP_ILOAD_2, OP_BIPUSH, 100, OP_IADD, OP_CALOAD, POP, RET},
         {OP_FILLER, 0, OP_STEP, STEP_ELEMENT_ADD, 0xF2, 100, OP_CALOAD, POP, RET},
         {OP_STEP, STEP_ELEMENT_ADD, 0xF2, 100, OP_CALOAD, POP, RET, 0, 0}},
        {"aload 10; iload 11; iload 13; iadd over three bytes of fillers",
         {OP_ALOAD, 10, OP_ILOAD, 11, OP_ILOAD, 13, OP_IADD, OP_SALOAD, POP, RET},
         {NOP, OP_FILLER, 0, OP_STEP, STEP_ELEMENT_LOCAL, 0xAB, L(13), OP_SALOAD, POP, RET},
         {OP_STEP, STEP_ELEMENT_LOCAL, 0xAB, L(13), OP_SALOAD, POP, RET, 0, 0, 0}},
        // with an int element read behind, the step reads the element
        {"aload 15; iload_2; bipush 100; iadd; iaload",
         {OP_ALOAD, 15, OP_ILOAD_2, OP_BIPUSH, 100, OP_IADD, OP_IALOAD, POP, RET},
         {NOP, OP_FILLER, 0, OP_STEP, STEP_IALOAD_ADD, 0xF2, 100, POP, RET},
         {OP_STEP, STEP_IALOAD_ADD, 0xF2, 100, POP, RET, 0, 0, 0}},
        {"aload_1; iload_2; iload_3; iadd; iaload",
         {OP_ALOAD_1, OP_ILOAD_2, OP_ILOAD_3, OP_IADD, OP_IALOAD, POP, RET},
         {NOP, OP_STEP, STEP_IALOAD_SUM, 0x12, L(3), POP, RET},
         {OP_STEP, STEP_IALOAD_SUM, 0x12, L(3), POP, RET, 0}},
        // a local divided by a positive constant
        {"iload 4; bipush 8; irem",
         {OP_ILOAD, 4, OP_BIPUSH, 8, OP_IREM, POP, RET},
         {NOP, OP_STEP, STEP_IREM_K, 4, 8, POP, RET},
         {OP_STEP, STEP_IREM_K, 4, 8, POP, RET, 0}},
        {"iload_1; iconst_3; idiv",
         {OP_ILOAD_1, OP_ICONST_3, OP_IDIV, POP, RET},
         {OP_ILOAD_1, OP_ICONST_3, OP_IDIV, POP, RET},
         {}},
        {"iload 4; iconst_m1; idiv stays",
         {OP_ILOAD, 4, OP_ICONST_M1, OP_IDIV, POP, RET},
         {OP_ILOAD, 4, OP_ICONST_M1, OP_IDIV, POP, RET},
         {}},
        {"iload 4; bipush 0; irem stays",
         {OP_ILOAD, 4, OP_BIPUSH, 0, OP_IREM, POP, RET},
         {OP_ILOAD, 4, OP_BIPUSH, 0, OP_IREM, POP, RET},
         {}},
        {"iload 4; bipush 7; idiv",
         {OP_ILOAD, 4, OP_BIPUSH, 7, OP_IDIV, POP, RET},
         {NOP, OP_STEP, STEP_IDIV_K, 4, 7, POP, RET},
         {OP_STEP, STEP_IDIV_K, 4, 7, POP, RET, 0}},
        {"aload_1; iload_2; daload",
         {OP_ALOAD_1, OP_ILOAD_2, OP_DALOAD, OP_POP2, RET},
         {OP_STEP, STEP_DALOAD_AT, 0x12, OP_POP2, RET},
         {}},
        {"aload 7; iload 9; dup2; daload keeps the array and the index",
         {OP_ALOAD, 7, OP_ILOAD, 9, OP_DUP2, OP_DALOAD, OP_POP2, OP_POP2, RET},
         {NOP, OP_FILLER, 0, OP_STEP, STEP_DALOAD_DUP, 0x79, OP_POP2, OP_POP2, RET},
         {OP_STEP, STEP_DALOAD_DUP, 0x79, OP_POP2, OP_POP2, RET, 0, 0, 0}},
        {"aload 7; iload 9; daload; ddiv: the element under the operation",
         {OP_ALOAD, 7, OP_ILOAD, 9, OP_DALOAD, OP_DDIV, OP_POP2, RET},
         {NOP, OP_FILLER, 0, OP_STEP, STEP_DALOAD_DIV, 0x79, OP_POP2, RET},
         {OP_STEP, STEP_DALOAD_DIV, 0x79, OP_POP2, RET, 0, 0, 0}},
        {"a target on the dsub keeps it apart",
         {OP_ALOAD_1, OP_ILOAD_2, OP_DALOAD, OP_DSUB, OP_GOTO, 0xFF, 0xFF},
         {OP_STEP, STEP_DALOAD_AT, 0x12, OP_DSUB, OP_GOTO, 0xFF, 0xFF},
         {}},
        {"dmul; dastore", {OP_DMUL, OP_DASTORE, RET}, {OP_STEP, STEP_DASTORE_MUL, RET}, {}},
        {"aload_0; iload_1; dup2; iaload stays",
         {OP_ALOAD_0, OP_ILOAD_1, OP_DUP2, OP_IALOAD, POP, OP_POP2, RET},
         {OP_ALOAD_0, OP_ILOAD_1, OP_DUP2, OP_IALOAD, POP, OP_POP2, RET},
         {}},
        {"a target on the daload keeps the dup2 apart",
         {OP_ALOAD_1, OP_ILOAD_2, OP_DUP2, OP_DALOAD, OP_GOTO, 0xFF, 0xFF},
         {OP_ALOAD_1, OP_ILOAD_2, OP_DUP2, OP_DALOAD, OP_GOTO, 0xFF, 0xFF},
         {}},
        {"a target on the iaload keeps it apart",
         {OP_ALOAD_1, OP_ILOAD_2, OP_ILOAD_3, OP_IADD, OP_IALOAD, OP_GOTO, 0xFF, 0xFF},
         {OP_STEP, STEP_ELEMENT_LOCAL, 0x12, L(3), OP_IALOAD, OP_GOTO, 0xFF, 0xFF},
         {}},
        {"aload_1; iload_2; bipush -128; isub stays, its negation does not fit",
         {OP_ALOAD_1, OP_ILOAD_2, OP_BIPUSH, 0x80, OP_ISUB, OP_BALOAD, POP, RET},
         {OP_ALOAD_1, OP_ILOAD_2, NOP, OP_ISUB_CONST, 0x80, OP_BALOAD, POP, RET},
         {OP_ALOAD_1, OP_ILOAD_2, OP_ISUB_CONST, 0x80, OP_BALOAD, POP, RET, 0}},
        {"aload 16; iload_2; iconst_1; iadd stays, the array's local is too high",
         {OP_ALOAD, 16, OP_ILOAD_2, OP_ICONST_1, OP_IADD, OP_BALOAD, POP, RET},
         {OP_ALOAD, 16, OP_ILOAD_2, OP_IADD_CONST, 1, OP_BALOAD, POP, RET},
         {}},
        // a[i] = value: the value moves in front of the store step
        {"aload_0; iload_3; iconst_0; bastore",
         {OP_ALOAD_0, OP_ILOAD_3, OP_ICONST_0, OP_BASTORE, RET},
         {OP_ICONST_0, OP_STEP, STEP_BASTORE_AT, 0x03, RET},
         {}},
        {"a[i - 1] = 0 behind an element step",
         {OP_ALOAD_0, OP_ILOAD_3, OP_ICONST_1, OP_ISUB, OP_ICONST_0, OP_BASTORE, RET},
         {NOP, OP_ICONST_0, OP_STEP, STEP_BASTORE_ADD, 0x03, 0xFF, RET},
         {OP_ICONST_0, OP_STEP, STEP_BASTORE_ADD, 0x03, 0xFF, RET, 0}},
        {"a[i] = b[j + 1] with its own element step in the value",
         {OP_ALOAD_1, OP_ILOAD_2, OP_ALOAD_3, OP_ILOAD, 4, OP_ICONST_1, OP_IADD, OP_IALOAD, OP_IASTORE, RET},
         {OP_FILLER, 0, OP_STEP, STEP_IALOAD_ADD, 0x34, 1, OP_STEP, STEP_IASTORE_AT, 0x12, RET},
         {OP_STEP, STEP_IALOAD_ADD, 0x34, 1, OP_STEP, STEP_IASTORE_AT, 0x12, RET, 0, 0}},
        {"sastore as castore",
         {OP_ALOAD_1, OP_ILOAD_2, OP_ILOAD_3, OP_I2S, OP_SASTORE, RET},
         {OP_ILOAD_3, OP_I2S, OP_STEP, STEP_CASTORE_AT, 0x12, RET},
         {}},
        {"this.f[i] = j: the index and the value move in front",
         {OP_GETFIELDP_LOCAL0, 0, 5, OP_ILOAD_1, OP_ILOAD_2, OP_IASTORE, RET},
         {NOP, OP_ILOAD_1, OP_ILOAD_2, OP_STEP, STEP_IASTORE_THIS, 5, RET},
         {OP_ILOAD_1, OP_ILOAD_2, OP_STEP, STEP_IASTORE_THIS, 5, RET, 0}},
        {"a value that stores into a local stays",
         {OP_ALOAD_1, OP_ILOAD_2, OP_ILOAD_3, OP_IINC, 3, 1, OP_IASTORE, RET},
         {OP_ALOAD_1, OP_ILOAD_2, OP_ILOAD_3, OP_IINC, 3, 1, OP_IASTORE, RET},
         {}},
        {"an index the value takes stays",
         {OP_ALOAD_1, OP_ILOAD_2, OP_ICONST_2, OP_IMUL, OP_ICONST_0, OP_IASTORE, RET},
         {OP_ALOAD_1, OP_ILOAD_2, OP_ICONST_2, OP_IMUL, OP_ICONST_0, OP_IASTORE, RET},
         {}},
        {"aastore stays",
         {OP_ALOAD_1, OP_ILOAD_2, OP_ACONST_NULL, OP_AASTORE, RET},
         {OP_ALOAD_1, OP_ILOAD_2, OP_ACONST_NULL, OP_AASTORE, RET},
         {}},
        {"a target on the value keeps the store apart",
         {OP_ALOAD_1, OP_ILOAD_2, OP_ICONST_0, OP_IASTORE, OP_GOTO, 0xFF, 0xFE},
         {OP_ALOAD_1, OP_ILOAD_2, OP_ICONST_0, OP_IASTORE, OP_GOTO, 0xFF, 0xFE},
         {}},
        {"a target on the add keeps the loads apart",
         {OP_ALOAD_1, OP_ILOAD_2, OP_ICONST_1, OP_IADD, OP_BALOAD, OP_GOTO, 0xFF, 0xFD},
         {OP_ALOAD_1, OP_ILOAD_2, OP_IADD_CONST, 1, OP_BALOAD, OP_GOTO, 0xFF, 0xFD},
         {}},
        {"target on the ifeq keeps baload apart",
         {OP_BALOAD, OP_IFEQ, 0, 3, OP_GOTO, 0xFF, 0xFD},
         {OP_BALOAD, OP_IFEQ, 0, 3, OP_GOTO, 0xFF, 0xFD},
         {}},
        // double arithmetic on locals: the longest group whose step fits in its bytes
        {"dload 4; dload 6; dmul; dstore 8",
         {OP_DLOAD, 4, OP_DLOAD, 6, OP_DMUL, OP_DSTORE, 8, RET},
         {OP_FILLER, 0, OP_STEP, STEP_DLLS_MUL, 4, 6, 8, RET},
         {OP_STEP, STEP_DLLS_MUL, 4, 6, 8, RET, 0, 0}},
        {"dload 40; dload 6; dsub; dstore_2",
         {OP_DLOAD, 40, OP_DLOAD, 6, OP_DSUB, OP_DSTORE_2, RET},
         {NOP, OP_STEP, STEP_DLLS_SUB, 40, 6, 2, RET},
         {OP_STEP, STEP_DLLS_SUB, 40, 6, 2, RET, 0}},
        {"dload 4; dload 6; dmul; dadd as x + a * b",
         {OP_DLOAD, 4, OP_DLOAD, 6, OP_DMUL, OP_DADD, RET},
         {OP_FILLER, 0, OP_STEP, STEP_DLLMA_ADD, 4, 6, RET},
         {OP_STEP, STEP_DLLMA_ADD, 4, 6, RET, 0, 0}},
        {"dload_1; dload_3; dmul; dsub; dstore_1 as x - a * b stored, in place",
         {OP_DLOAD_1, OP_DLOAD_3, OP_DMUL, OP_DSUB, OP_DSTORE_1, RET},
         {OP_STEP, STEP_DLLMAS_SUB, 1, 3, 1, RET},
         {}},
        {"dload 4; dload_3; ddiv; dadd stays a load load op",
         {OP_DLOAD, 4, OP_DLOAD_3, OP_DDIV, OP_DADD, RET},
         {OP_STEP, STEP_DLL_DIV, 4, 3, OP_DADD, RET},
         {}},
        {"dload_0; dload 2; dsub; dconst_1",
         {OP_DLOAD_0, OP_DLOAD, 2, OP_DSUB, OP_DCONST_1, RET},
         {OP_STEP, STEP_DLL_SUB, 0, 2, OP_DCONST_1, RET},
         {}},
        {"dload 18; dload 20; dsub; dload 12; dadd; dstore 14 behind two fillers",
         {OP_DLOAD, 18, OP_DLOAD, 20, OP_DSUB, OP_DLOAD, 12, OP_DADD, OP_DSTORE, 14, RET},
         {OP_FILLER, 0, OP_FILLER, 0, OP_STEP, STEP_DLLX_SUBADD, 18, 20, 12, 14, RET},
         {OP_STEP, STEP_DLLX_SUBADD, 18, 20, 12, 14, RET, 0, 0, 0, 0}},
        {"dload 16; dmul; dload 9; dadd; dstore 16 behind a nop and a filler",
         {OP_DLOAD, 16, OP_DMUL, OP_DLOAD, 9, OP_DADD, OP_DSTORE, 16, RET},
         {NOP, OP_FILLER, 0, OP_STEP, STEP_DLX_MULADD, 16, 9, 16, RET},
         {OP_STEP, STEP_DLX_MULADD, 16, 9, 16, RET, 0, 0, 0}},
        {"dload_0; dload_2; ddiv; dload_0; dmul; dstore_2 in place",
         {OP_DLOAD_0, OP_DLOAD_2, OP_DDIV, OP_DLOAD_0, OP_DMUL, OP_DSTORE_2, RET},
         {OP_STEP, STEP_DLLX_DIVMUL, 0, 2, 0, 2, RET},
         {}},
        {"dload_1; dsub; dload 3; dsub; dstore_1",
         {OP_DLOAD_1, OP_DSUB, OP_DLOAD, 3, OP_DSUB, OP_DSTORE_1, RET},
         {NOP, OP_STEP, STEP_DLX_SUBSUB, 1, 3, 1, RET},
         {OP_STEP, STEP_DLX_SUBSUB, 1, 3, 1, RET, 0}},
        {"a target on the second operation keeps the chain apart",
         {OP_GOTO, 0, 10, OP_DLOAD, 4, OP_DLOAD, 6, OP_DADD, OP_DLOAD, 8, OP_DMUL, OP_DSTORE, 4, RET},
         {OP_GOTO, 0, 10, NOP, OP_STEP, STEP_DLL_ADD, 4, 6, OP_DLOAD, 8, OP_STEP, STEP_DS_MUL, 4, RET},
         {OP_GOTO, 0, 9, OP_STEP, STEP_DLL_ADD, 4, 6, OP_DLOAD, 8, OP_STEP, STEP_DS_MUL, 4, RET, 0}},
        {"dload 5; ddiv; dstore_1", {OP_DLOAD, 5, OP_DDIV, OP_DSTORE_1, RET}, {OP_STEP, STEP_DLS_DIV, 5, 1, RET}, {}},
        {"dload 9; dadd", {OP_DLOAD, 9, OP_DADD, RET}, {OP_STEP, STEP_DL_ADD, 9, RET}, {}},
        {"dmul; dstore 3", {OP_DMUL, OP_DSTORE, 3, RET}, {OP_STEP, STEP_DS_MUL, 3, RET}, {}},
        {"dload_1; dload_2; dadd stays, too short for a step",
         {OP_DLOAD_1, OP_DLOAD_2, OP_DADD, RET},
         {OP_DLOAD_1, OP_DLOAD_2, OP_DADD, RET},
         {}},
        {"drem stays", {OP_DLOAD, 4, OP_DREM, RET}, {OP_DLOAD, 4, OP_DREM, RET}, {}},
        {"a target on the second load keeps the first apart",
         {OP_GOTO, 0, 5, OP_DLOAD, 4, OP_DLOAD, 6, OP_DADD, RET},
         {OP_GOTO, 0, 5, OP_DLOAD, 4, OP_STEP, STEP_DL_ADD, 6, RET},
         {}},
        // int arithmetic on locals
        {"iload 4; iload 6; imul; istore 8",
         {OP_ILOAD, 4, OP_ILOAD, 6, OP_IMUL, OP_ISTORE, 8, RET},
         {OP_FILLER, 0, OP_STEP, STEP_ILLS_MUL, 4, 6, 8, RET},
         {OP_STEP, STEP_ILLS_MUL, 4, 6, 8, RET, 0, 0}},
        {"iload_1; iload 5; isub; istore_2",
         {OP_ILOAD_1, OP_ILOAD, 5, OP_ISUB, OP_ISTORE_2, RET},
         {OP_STEP, STEP_ILLS_SUB, 1, 5, 2, RET},
         {}},
        {"iload 4; iload_2; ixor stays without a store",
         {OP_ILOAD, 4, OP_ILOAD_2, OP_IXOR, IRET},
         {OP_ILOAD, 4, OP_ILOAD_2, OP_IXOR, IRET},
         {}},
        {"iload_1; iload_2; iadd; istore_3 packs its loads",
         {OP_ILOAD_1, OP_ILOAD_2, OP_IADD, OP_ISTORE_3, RET},
         {OP_STEP, STEP_ILLSP_ADD, 0x12, 3, RET},
         {}},
        {"iload_3; iload_0; isub; istore_1 packs its loads",
         {OP_ILOAD_3, OP_ILOAD_0, OP_ISUB, OP_ISTORE_1, RET},
         {OP_STEP, STEP_ILLSP_SUB, 0x30, 1, RET},
         {}},
        {"iload 15; iload_2; iand; istore_0 has room for three operands",
         {OP_ILOAD, 15, OP_ILOAD_2, OP_IAND, OP_ISTORE_0, RET},
         {OP_STEP, STEP_ILLS_AND, 15, 2, 0, RET},
         {}},
        {"iload 4; iload 5; idiv stays, it can raise",
         {OP_ILOAD, 4, OP_ILOAD, 5, OP_IDIV, IRET},
         {OP_ILOAD, 4, OP_ILOAD, 5, OP_IDIV, IRET},
         {}},
        // the back edge of a counted loop onto its combined test
        {"iinc 1; goto onto the loop's test of two locals",
         {OP_ICONST_0, OP_ISTORE_1, OP_ILOAD_1, OP_ILOAD_2, OP_IF_ICMPGE, 0, 9, OP_IINC, 1, 1, OP_GOTO, 0xFF, 0xF8,
          RET},
         {OP_ICONST0_STORE, L(1), OP_IF_ICMPGE_LOCALS, L(1), L(2), 0, 9, OP_STEP, STEP_LOOP_GE, 1, 2, OFF(-1), RET},
         {}},
        {"iinc 1; goto onto a test against a constant behind a filler",
         {OP_ILOAD, 5, OP_BIPUSH, 100, OP_IF_ICMPGT, 0, 12, OP_IINC, 6, 2, OP_IINC, 5, 1, OP_GOTO, 0xFF, 0xF3, RET},
         {OP_FILLER, 0, OP_IF_ICMPGT_CONST, L(5), 100, 0, 12, OP_IINC, 6, 2, OP_STEP, STEP_LOOPK_GT, 5, 100, OFF(-4),
          RET},
         {OP_IF_ICMPGT_CONST, L(5), 100, 0, 12, OP_IINC, 6, 2, OP_STEP, STEP_LOOPK_GT, 5, 100, OFF(-4), RET, 0, 0}},
        {"i += j as one step; goto onto the loop's test",
         {OP_ILOAD_1, OP_ILOAD_3, OP_IF_ICMPGE, 0, 10, OP_ILOAD_1, OP_ILOAD_2, OP_IADD, OP_ISTORE_1, OP_GOTO, 0xFF,
          0xF7, RET},
         {OP_IF_ICMPGE_LOCALS, L(1), L(3), 0, 10, OP_STEP, STEP_ADDLOOP_GE, 1, 2, 3, OFF(-1), RET},
         {}},
        {"i = j + i as one step; goto onto a test against a constant, over fillers",
         {OP_ILOAD, 4, OP_BIPUSH, 50, OP_IF_ICMPGT, 0, 13, OP_ILOAD, 5, OP_ILOAD, 4, OP_IADD, OP_ISTORE, 4, OP_GOTO,
          0xFF, 0xF2, RET},
         {OP_FILLER, 0, OP_IF_ICMPGT_CONST, L(4), 50, 0, 13, OP_FILLER, 0, NOP, OP_STEP, STEP_ADDLOOPK_GT, 4, 5, 50,
          OFF(-4), RET},
         {OP_IF_ICMPGT_CONST, L(4), 50, 0, 10, OP_STEP, STEP_ADDLOOPK_GT, 4, 5, 50, OFF(-1), RET, 0, 0, 0, 0, 0}},
        {"k = i + j; goto stays",
         {OP_ILOAD_3, OP_ILOAD_0, OP_IF_ICMPGE, 0, 10, OP_ILOAD_1, OP_ILOAD_2, OP_IADD, OP_ISTORE_3, OP_GOTO, 0xFF,
          0xF7, RET},
         {OP_IF_ICMPGE_LOCALS, L(3), 0, 0, 10, OP_STEP, STEP_ILLSP_ADD, 0x12, 3, OP_GOTO, 0xFF, 0xF7, RET},
         {}},
        {"i -= j; goto stays",
         {OP_ILOAD_1, OP_ILOAD_3, OP_IF_ICMPLE, 0, 10, OP_ILOAD_1, OP_ILOAD_2, OP_ISUB, OP_ISTORE_1, OP_GOTO, 0xFF,
          0xF7, RET},
         {OP_IF_ICMPLE_LOCALS, L(1), L(3), 0, 10, OP_STEP, STEP_ILLSP_SUB, 0x12, 1, OP_GOTO, 0xFF, 0xF7, RET},
         {}},
        {"iinc 2; goto stays",
         {OP_ILOAD_1, OP_ILOAD_2, OP_IF_ICMPGE, 0, 9, OP_IINC, 1, 2, OP_GOTO, 0xFF, 0xF8, RET},
         {OP_IF_ICMPGE_LOCALS, L(1), L(2), 0, 9, OP_IINC, 1, 2, OP_GOTO, 0xFF, 0xF8, RET},
         {}},
        {"iinc of another local than the test's stays",
         {OP_ILOAD_1, OP_ILOAD_2, OP_IF_ICMPGE, 0, 9, OP_IINC, 3, 1, OP_GOTO, 0xFF, 0xF8, RET},
         {OP_IF_ICMPGE_LOCALS, L(1), L(2), 0, 9, OP_IINC, 3, 1, OP_GOTO, 0xFF, 0xF8, RET},
         {}},
        {"a test whose exit is not behind the goto stays apart",
         {OP_ILOAD_1, OP_ILOAD_2, OP_IF_ICMPGE, 0, 10, OP_IINC, 1, 1, OP_GOTO, 0xFF, 0xF8, RET, RET},
         {OP_IF_ICMPGE_LOCALS, L(1), L(2), 0, 10, OP_IINC, 1, 1, OP_GOTO, 0xFF, 0xF8, RET, RET},
         {}},
        {"a target on the goto keeps the iinc apart",
         {OP_ILOAD_1, OP_ILOAD_2, OP_IF_ICMPGE, 0, 13, OP_ILOAD_3, OP_IFEQ, 0, 6, OP_IINC, 1, 1, OP_GOTO, 0xFF, 0xF4,
          RET},
         {OP_IF_ICMPGE_LOCALS, L(1), L(2), 0, 13, OP_IFEQ_LOCAL, L(3), 0, 6, OP_IINC, 1, 1, OP_GOTO, 0xFF, 0xF4, RET},
         {}},
        {"iinc 1; goto onto the loop's test against an array's length",
         {OP_ILOAD_1, OP_ALOAD_2, OP_ARRAYLENGTH, OP_IF_ICMPGE, 0, 9, OP_IINC, 1, 1, OP_GOTO, 0xFF, 0xF7, RET},
         {OP_ILOAD_1, OP_ALOAD_2, OP_STEP, STEP_LEN_ICMPGE, OFF(9), OP_STEP, STEP_LENLOOP_GE, 1, L(2), OFF(-1), RET},
         {}},
        {"the length test's long loads: their bytes in the operand's low bits",
         {OP_ILOAD, 5, OP_ALOAD, 4, OP_ARRAYLENGTH, OP_IF_ICMPGT, 0, 9, OP_IINC, 5, 1, OP_GOTO, 0xFF, 0xF5, RET},
         {OP_ILOAD, 5, OP_ALOAD, 4, OP_STEP, STEP_LEN_ICMPGT, OFF(9), OP_STEP, STEP_LENLOOP_GT, 5, L(4) + 2, OFF(-1),
          RET},
         {}},
        {"a length test of another local than the iinc's stays",
         {OP_ILOAD_1, OP_ALOAD_2, OP_ARRAYLENGTH, OP_IF_ICMPGE, 0, 9, OP_IINC, 3, 1, OP_GOTO, 0xFF, 0xF7, RET},
         {OP_ILOAD_1, OP_ALOAD_2, OP_STEP, STEP_LEN_ICMPGE, OFF(9), OP_IINC, 3, 1, OP_GOTO, 0xFF, 0xF7, RET},
         {}},
        {"i += j; goto onto a length test stays",
         {OP_ILOAD_1, OP_ALOAD_2, OP_ARRAYLENGTH, OP_IF_ICMPGE, 0, 10, OP_ILOAD_1, OP_ILOAD_3, OP_IADD, OP_ISTORE_1,
          OP_GOTO, 0xFF, 0xF6, RET},
         {OP_ILOAD_1, OP_ALOAD_2, OP_STEP, STEP_LEN_ICMPGE, OFF(10), OP_STEP, STEP_ILLSP_ADD, 0x13, 1, OP_GOTO, 0xFF,
          0xF6, RET},
         {}},
        {"a goto onto a plain test stays",
         {OP_ILOAD_1, OP_SIPUSH, 1, 0, OP_IF_ICMPGE, 0, 9, OP_IINC, 1, 1, OP_GOTO, 0xFF, 0xF6, RET},
         {OP_ILOAD_1, OP_SIPUSH, 1, 0, OP_IF_ICMPGE, 0, 9, OP_IINC, 1, 1, OP_GOTO, 0xFF, 0xF6, RET},
         {}},
        // what is never fused
        {"sipush; iadd",
         {OP_ILOAD_1, OP_SIPUSH, 1, 0, OP_IADD, POP, RET},
         {OP_ILOAD_1, OP_SIPUSH, 1, 0, OP_IADD, POP, RET},
         {}},
        {"iload 32; iadd",
         {OP_ICONST_1, OP_ILOAD, 32, OP_IADD, POP, RET},
         {OP_ICONST_1, OP_ILOAD, 32, OP_IADD, POP, RET},
         {}},
        {"iconst_2; istore_1", {OP_ICONST_2, OP_ISTORE_1, RET}, {OP_ICONST_2, OP_ISTORE_1, RET}, {}},
        {"iconst_0; istore 32", {OP_ICONST_0, OP_ISTORE, 32, RET}, {OP_ICONST_0, OP_ISTORE, 32, RET}, {}},
        {"lload_1; ladd",
         {OP_LLOAD_1, OP_LLOAD_1, OP_LADD, OP_POP2, RET},
         {OP_LLOAD_1, OP_LLOAD_1, OP_LADD, OP_POP2, RET},
         {}},
        {"wide iload; ifeq",
         {OP_WIDE, OP_ILOAD, 0, 1, OP_IFEQ, 0, 4, RET, RET},
         {OP_WIDE, OP_ILOAD, 0, 1, OP_IFEQ, 0, 4, RET, RET},
         {}},
        {"aload_1; iload_2; baload",
         {OP_ALOAD_1, OP_ILOAD_2, OP_BALOAD, POP, RET},
         {OP_ALOAD_1, OP_ILOAD_2, OP_BALOAD, POP, RET},
         {}},
        {"branch target on the ifeq keeps the pair",
         {OP_ILOAD_1, OP_IFEQ, 0, 6, OP_GOTO, 0xFF, 0xFD, RET},
         {OP_ILOAD_1, OP_IFEQ, 0, 6, OP_GOTO, 0xFF, 0xFD, RET},
         {}},
        {"two branch pairs in a row",
         {OP_ILOAD_1, OP_IFEQ, 0, 7, OP_ILOAD_2, OP_IFNE, 0, 3, RET, RET},
         {OP_IFEQ_LOCAL, L(1), 0, 7, OP_IFNE_LOCAL, L(2), 0, 3, RET, RET},
         {}},
        {"a triple first, then the pairs around it",
         {OP_ICONST_0, OP_ISTORE_2, OP_ALOAD_1, OP_ILOAD_2, OP_IALOAD, OP_ILOAD_3, OP_IADD, POP, RET},
         {OP_ICONST0_STORE, L(2), OP_IALOAD_LOCALS, L(1), L(2), OP_IADD_LOCAL, L(3), POP, RET},
         {}},
        // combined branches are met again when an earlier preparation stopped half way
        {"target of a combined branch on a local",
         {OP_IFEQ_LOCAL, L(1), 0, 4, OP_ICONST_0, OP_ISTORE_2, RET},
         {OP_IFEQ_LOCAL, L(1), 0, 4, OP_ICONST_0, OP_ISTORE_2, RET},
         {}},
        {"target of a combined branch on two locals",
         {OP_IF_ICMPEQ_LOCALS, L(1), L(2), 0, 4, OP_ICONST_0, OP_ISTORE_2, RET},
         {OP_IF_ICMPEQ_LOCALS, L(1), L(2), 0, 4, OP_ICONST_0, OP_ISTORE_2, RET},
         {}},
        {"compiler nops go as well",
         {NOP, OP_ICONST_1, NOP, NOP, POP, RET},
         {NOP, OP_ICONST_1, NOP, NOP, POP, RET},
         {OP_ICONST_1, POP, RET, 0, 0, 0}},
        {"goto_w moves by the fillers between",
         {OP_GOTO_W, 0, 0, 0, 8, OP_ILOAD, 1, OP_IADD, RET, RET},
         {OP_GOTO_W, 0, 0, 0, 8, NOP, OP_IADD_LOCAL, L(1), RET, RET},
         {OP_GOTO_W, 0, 0, 0, 7, OP_IADD_LOCAL, L(1), RET, RET, 0}},
        {"backward goto over a filler",
         {OP_ILOAD, 1, OP_IADD, OP_GOTO, 0xFF, 0xFD},
         {NOP, OP_IADD_LOCAL, L(1), OP_GOTO, 0xFF, 0xFD},
         {OP_IADD_LOCAL, L(1), OP_GOTO, 0xFF, 0xFE, 0}},
    };
    expectFusions(cases);
}

// ldc and the reference load change places, and the starts follow them, so that no
// later window takes the constant's index for an opcode.
TEST(Prepare, ReferenceLoadAndStringConstantChangePlaces) {
    struct Case {
        const char* name;
        bool shortLoad;
    };
    for (const Case& c : {Case{"aload_1", true}, Case{"aload 9", false}}) {
        Subject s;
        // the constant's pool index is the opcode of iload_1, which a stale start would read
        while ((int)s.t.pool.size() < OP_ILOAD_1 - 1)
            s.t.poolIndex({PoolSpec::Int, (int64_t)s.t.pool.size() + 1000, "", "", ""});
        int k = s.t.poolIndex({PoolSpec::String, 0, "", "text", ""});
        ASSERT_EQ(OP_ILOAD_1, k);
        Bytes load = c.shortLoad ? Bytes{OP_ALOAD_1} : Bytes{OP_ALOAD, 9};
        Bytes code = load;
        Bytes tail = {OP_LDC, (uint8_t)k, OP_IF_ACMPEQ, 0, 7, OP_ILOAD_2, OP_IFEQ, 0, 4, RET, RET, RET};
        code.insert(code.end(), tail.begin(), tail.end());
        s.method(code, true);
        Bytes rewritten;
        bool kept = false;
        RunResult r = s.vm.inside([&] {
            MethodRecord* m = methodNamed(s.vm.classRecord("T"), "m");
            kept = fuseKeepingStarts(m);
            rewritten = codeOf(m);
        });
        Bytes expected = {OP_LDC, (uint8_t)k};
        expected.insert(expected.end(), load.begin(), load.end());
        Bytes rest = {OP_IF_ACMPEQ, 0, 7, OP_IFEQ_LOCAL, L(2), 0, 4, RET, RET, RET};
        expected.insert(expected.end(), rest.begin(), rest.end());
        // without combined steps nothing is fused, and nothing changes places
        if (!MOVANE_COMBINED_STEPS) expected = code;
        EXPECT_EQ(0, r.exitCode) << c.name << r.trace;
        EXPECT_EQ(hex(expected), hex(rewritten)) << c.name;
        EXPECT_TRUE(kept) << c.name;
    }
}

TEST(Prepare, FieldLoadsOfThis) {
    struct Case {
        const char* name;
        bool isStatic;
        int field;  // 0 int, 1 reference, 2 long
        bool storesThis;
        Bytes rewritten;  // with F for the pool index bytes
    };
    enum : uint8_t { F = 0xEE };
    const std::vector<Case> cases = {
        {"int field", false, 0, false, {NOP, OP_GETFIELD_LOCAL0, 0, 0, POP, RET}},
        {"reference field", false, 1, false, {NOP, OP_GETFIELDP_LOCAL0, 0, 1, POP, RET}},
        // the other reads of this are the resolved field step, which tests for null
        {"long field", false, 2, false, {OP_STEP, STEP_LOAD_FIELD2, 0, 2, POP, RET}},
        // local 0 of a static method is any object: the read waits for its first run
        {"static method", true, 0, false, {OP_STEP, STEP_FIELD_PENDING_0, 0, F, POP, RET}},
        // a method that stores into local 0 gets a form that tests for null
        {"local 0 stored", false, 0, true, {OP_STEP, STEP_LOAD_FIELD, 0, 0, POP, RET}},
        {"reference field, local 0 stored", false, 1, true, {OP_STEP, STEP_LOAD_FIELDP, 0, 1, POP, RET}},
    };
    for (const Case& c : cases) {
        Subject s;
        int index = c.field == 0 ? s.intField : c.field == 1 ? s.refField : s.longField;
        Bytes code = {OP_ALOAD_0, OP_GETFIELD, 0, (uint8_t)index, (uint8_t)(c.field == 2 ? OP_POP2 : OP_POP), RET};
        if (c.storesThis)
            code = {OP_ALOAD_0, OP_GETFIELD, 0, (uint8_t)index, POP, RET, OP_ACONST_NULL, OP_ASTORE_0, RET};
        s.method(code, c.isStatic);
        RewriteOutcome out = rewriteAs(s, false);
        Bytes expected = c.rewritten;
        for (auto& b : expected) {
            if (b == F) b = (uint8_t)index;
        }
        if (c.field == 2) expected[4] = OP_POP2;
        if (c.storesThis) expected.insert(expected.end(), {OP_ICONST0_STORE, 0, RET});
        if (!MOVANE_COMBINED_STEPS) {
            // without combined steps the read of this takes its quick form, whatever else
            // the method does (the slots are 0, 1 and 2 as the fields are declared); a
            // static method's read waits as loaded
            const uint8_t quick[] = {OP_GETFIELD_QUICK, OP_GETFIELDP_QUICK, OP_GETFIELD2_QUICK};
            expected = code;
            if (!c.isStatic) {
                expected[1] = quick[c.field];
                expected[2] = 0;
                expected[3] = (uint8_t)c.field;
            }
        }
        expectRewritten(out, expected, c.name);
    }
}

// Code for the read-only image gets the quick form of a call whose entry is resolved,
// as the slow path gives loaded code: a special call, a virtual call of a method no
// class overrides; an overridable or static target stays. Loaded code keeps its calls.
TEST(Prepare, ImageCallsTakeTheirQuickForms) {
    struct Case {
        const char* name;
        bool image;
        uint8_t op;
        const char* method;
        uint32_t flags;
        uint8_t expected;
    };
    const Case cases[] = {
        {"special", true, OP_INVOKESPECIAL, "v", ACC_PUBLIC, OP_INVOKESPECIAL_QUICK},
        {"virtual of a final method", true, OP_INVOKEVIRTUAL, "f", ACC_PUBLIC | ACC_FINAL, OP_INVOKESPECIAL_QUICK},
        {"virtual of a private method", true, OP_INVOKEVIRTUAL, "p", ACC_PRIVATE, OP_INVOKESPECIAL_QUICK},
        {"virtual of an overridable method", true, OP_INVOKEVIRTUAL, "v", ACC_PUBLIC, OP_INVOKEVIRTUAL},
        {"special of a static method", true, OP_INVOKESPECIAL, "s", ACC_PUBLIC | ACC_STATIC, OP_INVOKESPECIAL},
        {"loaded code's special", false, OP_INVOKESPECIAL, "v", ACC_PUBLIC, OP_INVOKESPECIAL},
        {"loaded code's final virtual", false, OP_INVOKEVIRTUAL, "f", ACC_PUBLIC | ACC_FINAL, OP_INVOKEVIRTUAL},
    };
    for (const Case& c : cases) {
        Subject s;
        s.t.method(c.method, "()V", c.flags).code.bytes = {RET};
        int index = s.t.poolIndex({PoolSpec::Method, 0, "T", c.method, "()V"});
        s.method({OP_ALOAD_0, c.op, 0, (uint8_t)index, RET}, false);
        expectRewritten(rewriteAs(s, c.image), {OP_ALOAD_0, c.expected, 0, (uint8_t)index, RET}, c.name);
    }
}

// A field read of another object than this, or of the object just duplicated, becomes
// a pending step that keeps the pool index where the getfield had it, and so do the
// double field groups; code for the read-only class image keeps its getfields.
TEST(Prepare, OtherFieldReadsWaitForTheirFirstRun) {
    struct Case {
        const char* name;
        bool image;
        Bytes code, rewritten;  // with F and D for the low pool index byte of an int and a double field
    };
    enum : uint8_t { F = 0xEE, D = 0xEC };
    const std::vector<Case> cases = {
        {"aload_2", false, {OP_ALOAD_2, OP_GETFIELD, 0, F, POP, RET}, {OP_STEP, STEP_FIELD_PENDING_2, 0, F, POP, RET}},
        {"aload 7",
         false,
         {OP_ALOAD, 7, OP_GETFIELD, 0, F, POP, RET},
         {OP_STEP, STEP_FIELD_PENDING_N, 7, 0, F, POP, RET}},
        {"dup",
         false,
         {OP_ALOAD, 32, OP_DUP, OP_GETFIELD, 0, F, POP, POP, RET},
         {OP_ALOAD, 32, OP_STEP, STEP_DUP_FIELD_PENDING, 0, F, POP, POP, RET}},
        {"aload_1 dup",
         false,
         {OP_ALOAD_1, OP_DUP, OP_GETFIELD, 0, F, POP, POP, RET},
         {OP_STEP, STEP_UPD_PENDING, 1, 0, F, POP, POP, RET}},
        // the local and the operation in one byte
        {"dadd of a field",
         false,
         {OP_DCONST_1, OP_ALOAD_2, OP_GETFIELD, 0, D, OP_DADD, OP_POP2, RET},
         {OP_DCONST_1, OP_STEP, STEP_FOP_PENDING, 2 << 2 | 0, 0, D, OP_POP2, RET}},
        {"dmul of aload 9's field",
         false,
         {OP_DCONST_1, OP_ALOAD, 9, OP_GETFIELD, 0, D, OP_DMUL, OP_POP2, RET},
         {OP_DCONST_1, OP_NOP, OP_STEP, STEP_FOP_PENDING, 9 << 2 | 2, 0, D, OP_POP2, RET}},
        {"dsub of a local and a field",
         false,
         {OP_DLOAD_3, OP_ALOAD_1, OP_GETFIELD, 0, D, OP_DSUB, OP_POP2, RET},
         {OP_STEP, STEP_LFOP_PENDING, 3, 1 << 2 | 1, 0, D, OP_POP2, RET}},
        {"ddiv into a field",
         false,
         {OP_ALOAD_1, OP_DCONST_1, OP_DCONST_0, OP_DDIV, OP_PUTFIELD, 0, D, RET},
         {OP_ALOAD_1, OP_DCONST_1, OP_DCONST_0, OP_STEP, STEP_FST_PENDING_DIV, 0, D, RET}},
        {"image: dadd of a field stays",
         true,
         {OP_DCONST_1, OP_ALOAD_2, OP_GETFIELD, 0, D, OP_DADD, OP_POP2, RET},
         {OP_DCONST_1, OP_ALOAD_2, OP_GETFIELD, 0, D, OP_DADD, OP_POP2, RET}},
        {"aload 32 stays",
         false,
         {OP_ALOAD, 32, OP_GETFIELD, 0, F, POP, RET},
         {OP_ALOAD, 32, OP_GETFIELD, 0, F, POP, RET}},
        {"image: aload_2 stays",
         true,
         {OP_ALOAD_2, OP_GETFIELD, 0, F, POP, RET},
         {OP_ALOAD_2, OP_GETFIELD, 0, F, POP, RET}},
        {"image: dup stays",
         true,
         {OP_ALOAD_1, OP_DUP, OP_GETFIELD, 0, F, POP, POP, RET},
         {OP_ALOAD_1, OP_DUP, OP_GETFIELD, 0, F, POP, POP, RET}},
    };
    for (const Case& c : cases) {
        Subject s;
        Bytes code = c.code, expected = c.rewritten;
        for (Bytes* b : {&code, &expected}) {
            for (auto& x : *b) {
                if (x == F) x = (uint8_t)s.intField;
                if (x == D) x = (uint8_t)s.doubleField;
            }
        }
        s.method(code, false);
        RewriteOutcome out = rewriteAs(s, c.image);
        // pending steps are combined steps: without them every getfield stays for its first run
        if (!MOVANE_COMBINED_STEPS) expected = code;
        expectRewritten(out, expected, c.name);
    }
}

TEST(Prepare, HandlerRangesMoveWithTheCode) {
    struct Case {
        const char* name;
        bool fuses;  // without combined steps such a case keeps its code and its range
        Bytes code;
        Range range;
        Bytes compacted;
        Range moved;
    };
    const std::vector<Case> cases = {
        // 0 iload 3, 2 iload 4, 4 if_icmpge +5, 7 return, 8 handler: aload 5, iload 6, iaload, pop, return
        {"handler on the first instruction of a group",
         true,
         {OP_ILOAD, 3, OP_ILOAD, 4, OP_IF_ICMPGE, 0, 4, RET, OP_ALOAD, 5, OP_ILOAD, 6, OP_IALOAD, POP, RET},
         {0, 8, 8},
         {OP_IF_ICMPGE_LOCALS, L(3), L(4), 0, 4, RET, OP_IALOAD_LOCALS, L(5), L(6), POP, RET, 0, 0, 0, 0},
         {0, 6, 6}},
        {"range ending at the code's end",
         true,
         {OP_ICONST_0, OP_ISTORE, 5, OP_ALOAD, 5, OP_ILOAD, 6, OP_IALOAD, POP, RET},
         {3, 10, 0},
         {OP_ICONST0_STORE, L(5), OP_IALOAD_LOCALS, L(5), L(6), POP, RET, 0, 0, 0},
         {2, 7, 0}},
        // the iaload in the range and its loads before it stay apart
        {"range starting inside a group",
         false,
         {OP_ALOAD_1, OP_ILOAD_2, OP_IALOAD, POP, RET, RET},
         {2, 4, 5},
         {OP_ALOAD_1, OP_ILOAD_2, OP_IALOAD, POP, RET, RET},
         {2, 4, 5}},
        // the loads alone, inside the range, still make a step
        {"range ending inside a group",
         true,
         {OP_ALOAD, 1, OP_ILOAD, 2, OP_IALOAD, POP, RET, RET},
         {0, 4, 7},
         {OP_STEP, STEP_ALOAD_ILOAD, 0x12, OP_IALOAD, POP, RET, RET, 0},
         {0, 3, 6}},
        // compiler nops go with or without combined steps: 0 nop, 1 iconst_1, 2 pop, 3 nop,
        // 4 iconst_1, 5 pop, 6 return, 7 handler: nop, pop, return
        {"nops in front of the range, inside it and on the handler",
         false,
         {NOP, OP_ICONST_1, POP, NOP, OP_ICONST_1, POP, RET, NOP, POP, RET},
         {1, 6, 7},
         {OP_ICONST_1, POP, OP_ICONST_1, POP, RET, POP, RET, 0, 0, 0},
         {0, 4, 5}},
    };
    for (const Case& c : cases) {
        RewriteOutcome out = prepareBytes(c.code, true, {c.range});
        bool plain = c.fuses && !MOVANE_COMBINED_STEPS;
        Range moved = plain ? c.range : c.moved;
        EXPECT_EQ(0, out.run.exitCode) << c.name << out.run.trace;
        EXPECT_EQ(hex(plain ? c.code : c.compacted), hex(out.compacted)) << c.name;
        ASSERT_EQ(1u, out.handlers.size()) << c.name;
        EXPECT_EQ(moved.start, out.handlers[0].start) << c.name;
        EXPECT_EQ(moved.end, out.handlers[0].end) << c.name;
        EXPECT_EQ(moved.handler, out.handlers[0].handler) << c.name;
    }
}

// Methods whose code must stay where it is keep their fillers and nops; fusion still
// happens.
TEST(Prepare, SwitchesAndCachedSitesKeepTheFillers) {
    struct Case {
        const char* name;
        Bytes code;
    };
    const std::vector<Case> cases = {
        // 0 iload 1, 2 iadd, 3 iload_1, 4 tableswitch (pad to 8) default 12+4, low 0, high 0, one target
        {"tableswitch",
         {OP_ILOAD, 1, OP_IADD, OP_ILOAD_1, OP_TABLESWITCH, 0, 0, 0, 0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0,
          0,        0, 20,      RET}},
        {"lookupswitch", {OP_ILOAD, 1, OP_IADD, OP_ILOAD_1, OP_LOOKUPSWITCH, 0, 0, 0, 0, 0, 0, 12, 0, 0, 0, 0, RET}},
        {"cached invokevirtual", {OP_ILOAD, 1, OP_IADD, OP_INVOKEVIRTUAL_CACHED, 0, 0, RET}},
        {"cached invokeinterface", {OP_ILOAD, 1, OP_IADD, OP_INVOKEINTERFACE_CACHED, 0, 0, 1, 0, RET}},
        {"quick anewarray", {OP_ILOAD, 1, OP_IADD, OP_ANEWARRAY_QUICK, 0, 0, RET}},
    };
    // the first three bytes, and what preparation leaves there with and without combined steps
    struct Front {
        const char* name;
        Bytes code, fused, plain;
    };
    const Front fronts[] = {
        {"fusion's filler", {OP_ILOAD, 1, OP_IADD}, {NOP, OP_IADD_LOCAL, L(1)}, {OP_ILOAD, 1, OP_IADD}},
        {"compiler nop", {NOP, OP_ILOAD_1, OP_IADD}, {NOP, OP_IADD_LOCAL, L(1)}, {NOP, OP_ILOAD_1, OP_IADD}},
    };
    for (const Case& c : cases) {
        for (const Front& f : fronts) {
            Bytes code = c.code, expected = c.code;
            std::copy(f.code.begin(), f.code.end(), code.begin());
            const Bytes& front = MOVANE_COMBINED_STEPS ? f.fused : f.plain;
            std::copy(front.begin(), front.end(), expected.begin());
            RewriteOutcome out = prepareBytes(code, true);
            EXPECT_EQ(hex(expected), hex(out.rewritten)) << c.name << ", " << f.name;
            EXPECT_EQ(hex(expected), hex(out.compacted)) << c.name << ", " << f.name;
            EXPECT_TRUE(out.startsKept) << c.name << ", " << f.name;
        }
    }
}

// Code behind a switch is walked with the switch's whole length, opcode byte included,
// so the pair after it is found and nothing inside the switch is taken for an opcode: a
// read of a field of this, which preparation rewrites with or without combined steps.
TEST(Prepare, SwitchLengthCountsTheOpcodeByte) {
    Subject pool;
    const uint8_t field = (uint8_t)pool.intField;
    const Bytes read =
        MOVANE_COMBINED_STEPS ? Bytes{NOP, OP_GETFIELD_LOCAL0, 0, 0} : Bytes{OP_ALOAD_0, OP_GETFIELD_QUICK, 0, 0};
    struct Case {
        const char* name;
        int at;  // offset of the switch: its padding depends on it
    };
    for (const Case& c : {Case{"padding 3", 0}, Case{"padding 0", 3}, Case{"padding 2", 1}}) {
        Bytes code(c.at, NOP);
        uint8_t pc = (uint8_t)c.at;
        code.push_back(OP_TABLESWITCH);
        while (code.size() % 4) code.push_back(0);
        uint8_t after = (uint8_t)(code.size() + 16);
        // default and the one target lead to what follows; the pair's bytes would be
        // misread if the walk were one byte short
        Bytes body = {0, 0, 0, (uint8_t)(after - pc), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, (uint8_t)(after - pc)};
        code.insert(code.end(), body.begin(), body.end());
        code.insert(code.end(), {OP_ALOAD_0, OP_GETFIELD, 0, field, POP, RET});
        RewriteOutcome out = prepareBytes(code, false);
        EXPECT_EQ(0, out.run.exitCode) << c.name << out.run.trace;
        ASSERT_GE(out.rewritten.size(), after + 4u) << c.name;
        EXPECT_EQ(hex(read), hex(Bytes(out.rewritten.begin() + after, out.rewritten.begin() + after + 4))) << c.name;
        EXPECT_TRUE(out.startsKept) << c.name;
    }
}

TEST(Prepare, ReferenceMapOffsetsMove) {
    struct Case {
        const char* name;
        bool shortForm;
    };
    for (const Case& c : {Case{"short form", true}, Case{"long form", false}}) {
        // 0 iconst_0, 1 iload 1, 3 iadd, 4 pop, 5 nop, 6 iconst_0, 7 istore 3, 9 aload 1, 11 pop,
        // 12 return; a map point on the istore keeps it apart from its constant. The nop
        // goes with or without combined steps, the filler of iload 1, iadd only with them.
        Subject s;
        s.method({OP_ICONST_0, OP_ILOAD, 1, OP_IADD, POP, NOP, OP_ICONST_0, OP_ISTORE, 3, OP_ALOAD, 1, POP, RET}, true);
        std::vector<uint16_t> offsets;
        uint16_t stackBits = 0;
        Bytes compacted;
        RunResult r = s.vm.inside([&] {
            MethodRecord* m = methodNamed(s.vm.classRecord("T"), "m");
            PointerMap* map = (PointerMap*)callocPermanentObject(4);
            const uint16_t points[3] = {1, 7, 12};
            map->header = (uint16_t)(3 | (c.shortForm ? POINTER_MAP_SHORT : 0));
            for (int i = 0; i < 3; i++) {
                map->entries[2 * i] = (uint16_t)(points[i] | (c.shortForm ? 1 << 12 : 0));
                map->entries[2 * i + 1] = (uint16_t)(0x40 + i);
            }
            m->stackMaps = map;
            m->accessFlags &= ~(uint32_t)ACC_PREPARED;
            prepareMethod(m);
            for (int i = 0; i < 3; i++) offsets.push_back(map->entries[2 * i]);
            stackBits = map->entries[3];
            compacted = codeOf(m);
        });
        EXPECT_EQ(0, r.exitCode) << c.name << r.trace;
        uint16_t form = c.shortForm ? 1 << 12 : 0;
        uint16_t dropped = MOVANE_COMBINED_STEPS ? 2 : 1;
        std::vector<uint16_t> expected = {(uint16_t)(1 | form), (uint16_t)((7 - dropped) | form),
                                          (uint16_t)((12 - dropped) | form)};
        Bytes front =
            MOVANE_COMBINED_STEPS ? Bytes{OP_ICONST_0, OP_IADD_LOCAL, L(1)} : Bytes{OP_ICONST_0, OP_ILOAD, 1, OP_IADD};
        Bytes rest = {POP, OP_ICONST_0, OP_ISTORE, 3, OP_ALOAD, 1, POP, RET};
        front.insert(front.end(), rest.begin(), rest.end());
        front.resize(13, 0);
        EXPECT_EQ(hex(front), hex(compacted)) << c.name;
        EXPECT_EQ(expected, offsets) << c.name;
        EXPECT_EQ(0x41, stackBits) << c.name;
    }
}

TEST(Prepare, OncePerMethodAndNeverImageOrNativeOrUnverifiedCode) {
    struct Case {
        const char* name;
        uint32_t flags;
        int16_t status;
        bool rewritten;
        bool marked;
    };
    const std::vector<Case> cases = {
        {"loaded, verified", ACC_STATIC, CLASS_VERIFIED, true, true},
        {"loaded, initialised", ACC_STATIC, CLASS_READY, true, true},
        {"class not yet verified: marked, code as loaded", ACC_STATIC, CLASS_LINKED, false, true},
        {"already prepared", ACC_STATIC | ACC_PREPARED, CLASS_VERIFIED, false, true},
        {"abstract", ACC_ABSTRACT, CLASS_VERIFIED, false, false},
    };
    // the nop goes with or without combined steps; the pair is fused only with them
    const Bytes before = {NOP, OP_ILOAD, 1, OP_IADD, RET};
    const Bytes prepared =
        MOVANE_COMBINED_STEPS ? Bytes{OP_IADD_LOCAL, L(1), RET, 0, 0} : Bytes{OP_ILOAD, 1, OP_IADD, RET, 0};
    for (const Case& c : cases) {
        Subject s;
        s.t.status = c.status;
        s.method(before, true);
        Bytes after;
        uint32_t flags = 0;
        RunResult r = s.vm.inside([&] {
            MethodRecord* m = methodNamed(s.vm.classRecord("T"), "m");
            m->accessFlags = c.flags;
            prepareMethod(m);
            after = codeOf(m);
            // a second call changes nothing, even for code that now holds what it fused
            Bytes once = after;
            prepareMethod(m);
            EXPECT_EQ(hex(once), hex(codeOf(m))) << c.name;
            flags = m->accessFlags;
        });
        EXPECT_EQ(0, r.exitCode) << c.name << r.trace;
        EXPECT_EQ(hex(c.rewritten ? prepared : before), hex(after)) << c.name;
        EXPECT_EQ(c.marked, (flags & ACC_PREPARED) != 0) << c.name;
    }
    // a class of the image: its class record lies in the image's class area
    Subject s;
    s.method(before, true);
    Bytes after;
    RunResult r = s.vm.inside([&] {
        ClassRecord* c = s.vm.classRecord("T");
        MethodRecord* m = methodNamed(c, "m");
        m->accessFlags &= ~(uint32_t)ACC_PREPARED;
        RomImage image = *CurrentRomImage;
        image.classAreaStart = c;
        image.classAreaEnd = c + 1;
        const RomImage* saved = CurrentRomImage;
        CurrentRomImage = &image;
        prepareMethod(m);
        CurrentRomImage = saved;
        after = codeOf(m);
    });
    EXPECT_EQ(0, r.exitCode) << r.trace;
    EXPECT_EQ(hex(before), hex(after));
}

// Methods the interpreter calls without a frame are marked by preparation: code that
// returns first (what lies behind is never reached), and a getter, the read of a field
// of this (one word or two) returned at once, whatever the method's other arguments. A
// synchronized one keeps its frame for the lock; a static method's local 0 is no
// receiver the call has checked.
TEST(Prepare, FramelessCallsAreMarked) {
    struct Case {
        const char* name;
        std::function<Bytes(const Subject&)> code;
        uint32_t flags;
        uint16_t args;  // argument words, this counted
        int16_t status;
        uint32_t marks;  // ACC_EMPTY or one of the getter marks or neither
    };
    auto bytes = [](Bytes b) { return [b](const Subject&) { return b; }; };
    auto getter = [](uint8_t load, bool ref, uint8_t ret) {
        return [=](const Subject& s) {
            int index = ref ? s.refField : s.intField;
            return Bytes{load, OP_GETFIELD, (uint8_t)(index >> 8), (uint8_t)index, ret};
        };
    };
    auto longGetter = [](const Subject& s) {
        return Bytes{OP_ALOAD_0, OP_GETFIELD, (uint8_t)(s.longField >> 8), (uint8_t)s.longField, OP_LRETURN};
    };
    // the frameless read of one word takes its slot from getfield_local0, a combined
    // instruction: without combined steps such a getter keeps its frame
    const uint32_t oneWord = MOVANE_COMBINED_STEPS ? ACC_GETTER : 0;
    const uint32_t oneWordWide = MOVANE_COMBINED_STEPS ? ACC_WIDE_GETTER : 0;
    const std::vector<Case> cases = {
        {"static lone return", bytes({OP_RETURN}), ACC_STATIC, 0, CLASS_VERIFIED, ACC_EMPTY},
        {"instance lone return", bytes({OP_RETURN}), ACC_PUBLIC, 1, CLASS_VERIFIED, ACC_EMPTY},
        {"class not yet verified", bytes({OP_RETURN}), ACC_STATIC, 0, CLASS_LINKED, ACC_EMPTY},
        {"a return with dead code behind", bytes({OP_RETURN, OP_NOP, OP_RETURN}), ACC_STATIC, 0, CLASS_VERIFIED,
         ACC_EMPTY},
        {"synchronized lone return", bytes({OP_RETURN}), ACC_PUBLIC | ACC_SYNCHRONIZED, 1, CLASS_VERIFIED, 0},
        {"work before the return", bytes({OP_ICONST_0, POP, OP_RETURN}), ACC_STATIC, 0, CLASS_VERIFIED, 0},
        {"a branch to the return", bytes({OP_GOTO, 0, 3, OP_RETURN}), ACC_STATIC, 0, CLASS_VERIFIED, 0},
        {"getter of an int", getter(OP_ALOAD_0, false, IRET), ACC_PUBLIC, 1, CLASS_VERIFIED, oneWord},
        {"getter of a reference", getter(OP_ALOAD_0, true, OP_ARETURN), ACC_PUBLIC, 1, CLASS_VERIFIED, oneWord},
        {"getter of a long", longGetter, ACC_PUBLIC | ACC_DOUBLE, 1, CLASS_VERIFIED, ACC_WIDE_GETTER},
        {"getter of a long with arguments", longGetter, ACC_PUBLIC | ACC_DOUBLE, 4, CLASS_VERIFIED, ACC_WIDE_GETTER},
        {"synchronized getter of a long", longGetter, ACC_PUBLIC | ACC_DOUBLE | ACC_SYNCHRONIZED, 1, CLASS_VERIFIED, 0},
        {"synchronized getter", getter(OP_ALOAD_0, false, IRET), ACC_PUBLIC | ACC_SYNCHRONIZED, 1, CLASS_VERIFIED, 0},
        {"static read of its argument's field", getter(OP_ALOAD_0, false, IRET), ACC_STATIC, 1, CLASS_VERIFIED, 0},
        {"static read of its argument's long", longGetter, ACC_STATIC | ACC_DOUBLE, 2, CLASS_VERIFIED, 0},
        {"read of another local's field", getter(OP_ALOAD_1, false, IRET), ACC_PUBLIC, 2, CLASS_VERIFIED, 0},
        {"getter with an argument", getter(OP_ALOAD_0, false, IRET), ACC_PUBLIC, 2, CLASS_VERIFIED, oneWordWide},
        {"class not yet verified: code as loaded", getter(OP_ALOAD_0, false, IRET), ACC_PUBLIC, 1, CLASS_LINKED, 0},
    };
    for (const Case& c : cases) {
        Subject s;
        s.t.status = c.status;
        s.method(c.code(s), true);
        uint32_t flags = 0;
        RunResult r = s.vm.inside([&] {
            MethodRecord* m = methodNamed(s.vm.classRecord("T"), "m");
            m->accessFlags = c.flags;
            m->argCount = c.args;
            prepareMethod(m);
            flags = m->accessFlags;
        });
        EXPECT_EQ(0, r.exitCode) << c.name << r.trace;
        EXPECT_TRUE(flags & ACC_PREPARED) << c.name;
        EXPECT_EQ(c.marks, flags & (ACC_EMPTY | ACC_ANY_GETTER)) << c.name;
    }
}

int blocksWithPins() {
    int n = 0;
    for (cell* p = HeapStart; p < PermanentBoundary; p += headerSize((uint32_t)*p) + 1) {
        if (headerPins((uint32_t)*p) != 0) n++;
    }
    return n;
}

// Methods longer than the stack buffers take their leader and shift maps from the heap
// and give them back.
// No verified class holds the extended opcode; in code that skipped the verifier,
// preparation gives each one the illegal step's index, also where it rewrites nothing
// else, so that it stops the run whatever byte followed it.
TEST(Prepare, RawExtendedOpcodesStopAsIllegal) {
    struct Case {
        const char* name;
        int16_t status;
        int32_t mode;  // MethodPreparationMode
    };
    const Case cases[] = {
        {"verified", CLASS_VERIFIED, 1},
        {"class not verified", CLASS_LINKED, 1},
        {"preparation off", CLASS_VERIFIED, 0},
    };
    for (const Case& c : cases) {
        Subject s;
        s.t.status = c.status;
        s.method({OP_STEP, STEP_BALOAD_IFNE, OP_ILOAD, 1, OP_IADD, OP_STEP, STEP_DUP_FIELD, RET, OP_STEP}, true);
        Bytes after;
        RunResult r = s.vm.inside([&] {
            MethodRecord* m = methodNamed(s.vm.classRecord("T"), "m");
            m->accessFlags &= ~(uint32_t)ACC_PREPARED;
            MethodPreparationMode = c.mode;
            prepareMethod(m);
            MethodPreparationMode = -1;
            after = codeOf(m);
        });
        EXPECT_EQ(0, r.exitCode) << c.name << r.trace;
        int steps = 0;
        for (uint32_t pc = 0; pc + 1 < after.size(); pc += (uint32_t)instructionLength(after.data(), pc)) {
            if (after[pc] != OP_STEP) continue;
            steps++;
            EXPECT_EQ(STEP_ILLEGAL, after[pc + 1]) << c.name << ": " << hex(after);
        }
        EXPECT_EQ(2, steps) << c.name << ": " << hex(after);
    }
    for (int32_t mode : {1, 0}) {
        Vm vm;
        vm.cls("Bad")
            .method("main", "([Ljava/lang/String;)V", ACC_PUBLIC | ACC_STATIC)
            .code.op(OP_ICONST_0)
            .op(OP_POP)
            .op(OP_STEP)
            .op(STEP_LOAD_FIELD)
            .op(OP_RETURN);
        vm.beforeStart = [&] {
            methodNamed(vm.classRecord("Bad"), "main")->accessFlags &= ~(uint32_t)ACC_PREPARED;
            MethodPreparationMode = mode;
        };
        RunResult r = vm.run("Bad");
        MethodPreparationMode = -1;
        EXPECT_EQ(127, r.exitCode) << mode << r.trace;
        EXPECT_NE(std::string::npos, r.trace.find("ALERT: Illegal bytecode 186\n")) << mode << r.trace;
    }
}

TEST(Prepare, LongMethodsGiveBackTheirWorkBuffers) {
    Subject s;
    Bytes code;
    for (int i = 0; i < 40; i++) code.insert(code.end(), {OP_ILOAD, 7, OP_IADD});
    code.push_back(RET);
    s.method(code, true);
    int before = -1, after = -1;
    Bytes prepared;
    RunResult r = s.vm.inside([&] {
        MethodRecord* m = methodNamed(s.vm.classRecord("T"), "m");
        m->accessFlags &= ~(uint32_t)ACC_PREPARED;
        before = blocksWithPins();
        prepareMethod(m);
        after = blocksWithPins();
        prepared = codeOf(m);
    });
    EXPECT_EQ(0, r.exitCode) << r.trace;
    EXPECT_EQ(before, after);
    // without combined steps there is nothing to fuse, but the buffers are taken all the same
    Bytes expected = code;
    if (MOVANE_COMBINED_STEPS) {
        expected.clear();
        for (int i = 0; i < 40; i++) expected.insert(expected.end(), {OP_IADD_LOCAL, L(7)});
        expected.push_back(RET);
        expected.resize(code.size(), 0);
    }
    EXPECT_EQ(hex(expected), hex(prepared));
}

// A getfield whose field cannot be resolved stops the preparation with the error, before
// the method is marked: the invocation that prepares it raises it.
TEST(Prepare, UnresolvableFieldRaisesFromTheInvocation) {
    Vm vm;
    ClassSpec& t = vm.cls("T");
    t.resolvedPool = false;
    t.field("r", "I", ACC_STATIC);
    MethodSpec& get = t.method("get", "()I");
    // 80 bytes: the leader map comes from the heap
    get.code.iconst(1).iload(5).op(OP_IADD).op(OP_POP);
    for (int i = 0; i < 70; i++) get.code.op(OP_NOP);
    get.code.aload(0).getfield("T", "missing", "I").op(OP_IRETURN);
    t.method("<init>", "()V").code.aload(0).invokespecial("java/lang/Object", "<init>", "()V").op(OP_RETURN);
    t.method("main", "([Ljava/lang/String;)V", ACC_PUBLIC | ACC_STATIC)
        .code.newObject("T")
        .op(OP_DUP)
        .invokespecial("T", "<init>", "()V")
        .invokevirtual("T", "get", "()I")
        .putstatic("T", "r", "I")
        .op(OP_RETURN);
    uint32_t flags = 0;
    Bytes code;
    vm.beforeStart = [&] { methodNamed(vm.classRecord("T"), "get")->accessFlags &= ~(uint32_t)ACC_PREPARED; };
    vm.afterRun = [&] {
        MethodRecord* m = methodNamed(vm.classRecord("T"), "get");
        flags = m->accessFlags;
        code = codeOf(m);
    };
    RunResult r = vm.run("T");
    EXPECT_EQ(FATAL_EXIT_CODE, r.exitCode);
    EXPECT_NE(std::string::npos, r.trace.find("NoSuchFieldError")) << r.trace;
    EXPECT_EQ(0u, flags & ACC_PREPARED);
    // the fields are resolved before anything is written: the code stays as loaded, so
    // that the next preparation starts from the loaded code again
    EXPECT_EQ(OP_ICONST_1, code[0]);
    EXPECT_EQ(OP_ILOAD, code[1]);
    EXPECT_EQ(5, code[2]);
    EXPECT_EQ(OP_IADD, code[3]);
}

// ---------------------------------------------------------------------------------
// Prepared methods compute what they compute as loaded.

struct Program {
    const char* name;
    std::function<void(ClassSpec&)> build;  // adds static int run() to T
    int32_t expected;
};

int32_t runProgram(const Program& p, bool prepare, bool* changed, std::string* trace) {
    Vm vm;
    ClassSpec& t = vm.cls("T");
    t.field("r", "I", ACC_STATIC).field("count", "I").field("next", "LT;").field("wide", "J");
    t.method("<init>", "()V").code.aload(0).invokespecial("java/lang/Object", "<init>", "()V").op(OP_RETURN);
    p.build(t);
    t.method("main", "([Ljava/lang/String;)V", ACC_PUBLIC | ACC_STATIC)
        .code.invokestatic("T", "run", "()I")
        .putstatic("T", "r", "I")
        .op(OP_RETURN);
    std::vector<Bytes> before;
    *changed = false;
    vm.beforeStart = [&] {
        ClassRecord* c = vm.classRecord("T");
        for (uint32_t i = 0; i < c->methodTable->length; i++) {
            MethodRecord* m = &c->methodTable->methods[i];
            before.push_back(codeOf(m));
            if (prepare && strcmp(changeKeyToName(m->nt.k.nameKey, nullptr), "main") != 0)
                m->accessFlags &= ~(uint32_t)ACC_PREPARED;
        }
    };
    int32_t r = 0;
    vm.afterRun = [&] {
        r = *vm.staticAddress("T", "r");
        ClassRecord* c = vm.classRecord("T");
        for (uint32_t i = 0; i < c->methodTable->length; i++) {
            if (codeOf(&c->methodTable->methods[i]) != before[i]) *changed = true;
        }
    };
    RunResult result = vm.run("T");
    *trace = result.trace;
    return result.exitCode == 0 ? r : -123456;
}

// for (i = start; !(i exits second); i++ or i += 3) count += weight, second a local (which
// the body may move) or a constant
struct CountedLoop {
    uint8_t exits;
    int32_t start;
    bool local;
    int32_t second;
    int8_t secondStep, weight;
    bool byThree;
};
const CountedLoop countedLoops[] = {
    {OP_IF_ICMPGE, 0, true, 5, 0, 1, false},
    {OP_IF_ICMPGT, 0, false, 5, 0, 2, false},
    {OP_IF_ICMPEQ, -3, true, 4, 0, 5, false},
    {OP_IF_ICMPNE, 4, false, 4, 0, 7, false},
    {OP_IF_ICMPLT, 4, true, 0, 2, 11, false},
    {OP_IF_ICMPLE, 3, true, 0, 2, 13, false},
    {OP_IF_ICMPLT, 0x7FFFFFFE, false, -5, 0, 17, false},  // i++ wraps to the least int
    {OP_IF_ICMPEQ, 0, false, 3, 0, 19, false},
    {OP_IF_ICMPNE, 9, true, 9, 0, 23, false},
    {OP_IF_ICMPGE, 0, false, 2, 0, 29, false},
    {OP_IF_ICMPGT, 0, true, 2, 0, 31, false},
    {OP_IF_ICMPLE, 0, false, 5, 0, 37, false},
    {OP_IF_ICMPGE, 0, true, 10, 0, 41, true},
    {OP_IF_ICMPGT, 1, false, 12, 0, 43, true},
    {OP_IF_ICMPEQ, -9, true, 9, 0, 47, true},
    {OP_IF_ICMPNE, 6, false, 6, 0, 53, true},
    {OP_IF_ICMPLT, 2, true, 0, 4, 59, true},
    {OP_IF_ICMPLE, 5, true, 0, 5, 61, true},
    {OP_IF_ICMPLT, 0x7FFFFFFD, false, 0, 0, 67, true},  // i += 3 wraps below 0
    {OP_IF_ICMPEQ, 0, false, 12, 0, 71, true},
    {OP_IF_ICMPNE, -3, true, -3, 0, 73, true},
    {OP_IF_ICMPGE, 0, false, 7, 0, 79, true},
    {OP_IF_ICMPGT, 0, true, 7, 0, 83, true},
    {OP_IF_ICMPLE, 0, false, 9, 0, 89, true},
};

// What the loops count, worked out here as Java's int arithmetic does.
int32_t countedLoopsSum() {
    uint32_t count = 0;
    for (const CountedLoop& l : countedLoops) {
        int32_t i = l.start, second = l.second;
        for (;;) {
            bool exits = l.exits == OP_IF_ICMPEQ   ? i == second
                         : l.exits == OP_IF_ICMPNE ? i != second
                         : l.exits == OP_IF_ICMPLT ? i < second
                         : l.exits == OP_IF_ICMPGE ? i >= second
                         : l.exits == OP_IF_ICMPGT ? i > second
                                                   : i <= second;
            if (exits) break;
            count += (uint32_t)l.weight;
            second += l.secondStep;
            i = (int32_t)((uint32_t)i + (l.byThree ? 3u : 1u));
        }
    }
    return (int32_t)count;
}

// The next twelve weights (k squared) of a and b compared by dcmpl and then dcmpg, each
// followed by ifeq to ifle, that belong to the branches not taken.
int32_t compareWeights(double a, double b, int32_t& k) {
    int32_t sum = 0;
    for (int greater = 0; greater <= 1; greater++) {
        int r = a > b ? 1 : a == b ? 0 : a < b ? -1 : greater ? 1 : -1;
        const bool taken[] = {r == 0, r != 0, r<0, r >= 0, r> 0, r <= 0};
        for (bool t : taken) {
            k++;
            if (!t) sum += k * k;
        }
    }
    return sum;
}

// A local compared with constants of the pool (NaN among both) by dcmpl and then dcmpg,
// each followed by ifeq to ifle: the weights, squares of 1 to 180, of the branches not taken.
const double constantCompared[] = {1.0, 2.0, 3.0, NAN, -0.0};
const double compareConstants[] = {2.0, NAN, 0.0};
int32_t constantCompareSum() {
    int32_t sum = 0, k = 0;
    for (double a : constantCompared) {
        for (double b : compareConstants) {
            sum += compareWeights(a, b, k);
        }
    }
    return sum;
}

// Arithmetic of a local a and a constant k of the pool: s = 31 * s + (int)(x * 8) for x
// = a op k, k op a and (a + a) op k, op each of dadd, dsub, dmul and ddiv.
const double constantOperands[] = {1.5, -2.25, 3.0};
const double operandConstants[] = {0.5, -3.0};
double arithmetic(int op, double x, double y) { return op == 0 ? x + y : op == 1 ? x - y : op == 2 ? x * y : x / y; }
int32_t constantArithmeticHash() {
    uint32_t s = 0;
    for (double a : constantOperands) {
        for (double k : operandConstants) {
            for (int op = 0; op < 4; op++) {
                // the program takes them off its stack last first
                for (double x : {arithmetic(op, a + a, k), arithmetic(op, k, a), arithmetic(op, a, k)})
                    s = 31 * s + (uint32_t)(int32_t)(x * 8);
            }
        }
    }
    return (int32_t)s;
}

// Two operations in a row into a local, (a op1 b) op2 c and (-a op1 b) op2 c for each
// pair of operations, over values whose quotients are finite and over values with a
// zero divisor: s = 31 * s + (int)(x * 64), Java's conversion of infinities and NaN.
const double chainValues[][3] = {{1.5, -2.25, 0.75}, {3.0, 0.0, -0.5}};
int32_t chainHash() {
    uint32_t s = 0;
    for (const auto& v : chainValues) {
        for (int op1 = 0; op1 < 4; op1++) {
            for (int op2 = 0; op2 < 4; op2++) {
                s = 31 * s + (uint32_t)doubleToInt(arithmetic(op2, arithmetic(op1, v[0], v[1]), v[2]) * 64);
                s = 31 * s + (uint32_t)doubleToInt(arithmetic(op2, arithmetic(op1, -v[0], v[1]), v[2]) * 64);
            }
        }
    }
    return (int32_t)s;
}

// Pairs of longs that differ in the high word only, in sign only, in the low word's top
// bit, and that are equal.
const std::pair<int64_t, int64_t> longPairs[] = {
    {0x100000000LL, 1}, {-1, 1}, {0x80000000LL, 0x7FFFFFFFLL}, {5, 5}, {-0x100000000LL, -1},
};

// For each pair, six bits: a == b, a != b, a < b, a >= b, a > b, a <= b.
int32_t longCompareBits() {
    int32_t r = 0;
    for (const auto& p : longPairs) {
        int64_t a = p.first, b = p.second;
        int bits = (a == b) | (a != b) << 1 | (a < b) << 2 | (a >= b) << 3 | (a > b) << 4 | (a <= b) << 5;
        r = r << 6 | bits;
    }
    return r;
}

// Pairs of doubles as numerator and denominator, whose quotients are ordered, equal,
// NaN on either side or both, and the two zeros.
const std::pair<int, int> doublePairs[][2] = {
    {{1, 1}, {2, 1}}, {{2, 1}, {1, 1}}, {{3, 1}, {3, 1}},  {{0, 0}, {1, 1}},
    {{1, 1}, {0, 0}}, {{0, 0}, {0, 0}}, {{0, -1}, {0, 1}},
};

// The weights (the squares of 1 to 84, in turn, so that no two sets of branches add up
// alike) of the compares of each pair by dcmpl and then dcmpg, each followed by ifeq to
// ifle, whose branch is not taken.
int32_t doubleCompareSum() {
    int32_t sum = 0, k = 0;
    for (const auto& p : doublePairs) {
        double a = (double)p[0].first / p[0].second, b = (double)p[1].first / p[1].second;
        sum += compareWeights(a, b, k);
    }
    return sum;
}

// Two doubles as `push` leaves them compared by dcmpl and then dcmpg, each followed by
// ifeq to ifle: local 4 gains the next weight (k squared) when the branch is not taken.
template <typename Push>
void addCompareBranches(Code& c, int& k, Push push) {
    for (uint8_t compare : {OP_DCMPL, OP_DCMPG}) {
        for (int op = OP_IFEQ; op <= OP_IFLE; op++) {
            std::string skip = "skip" + std::to_string(k);
            push(c);
            c.op(compare).branch((uint8_t)op, skip);
            k++;
            c.iload(4).sipush((int16_t)(k * k)).op(OP_IADD).istore(4).label(skip);
        }
    }
}

// The weights (1 to 18, in turn) of the compares of 4, 5, 6 with a length of 5 by
// if_icmpeq to if_icmple whose branch is not taken.
int32_t lengthCompareSum() {
    int32_t sum = 0, k = 0;
    for (int v = 4; v <= 6; v++) {
        const bool taken[] = {v == 5, v != 5, v<5, v >= 5, v> 5, v <= 5};
        for (bool t : taken) {
            k++;
            if (!t) sum += k;
        }
    }
    return sum;
}

// The bits of the compares of 4, 5, 6 with a field of 5, as "compares with an int field
// of this" builds them: a bit for each compare whose branch is not taken, the first highest.
int32_t thisCompareBits() {
    int32_t r = 0;
    for (int v = 4; v <= 6; v++) {
        const bool taken[] = {v == 5, v != 5, v<5, v >= 5, v> 5, v <= 5};
        int32_t bits = 0;
        for (bool t : taken) bits = (bits << 1) + (t ? 0 : 1);
        r = r << 6 | bits;
    }
    return r;
}

TEST(Prepare, PreparedMethodsComputeWhatTheLoadedOnesCompute) {
    const std::vector<Program> programs = {
        {"array sum with a counted loop",
         [](ClassSpec& t) {
             // static int sum(int[] a, int n) { int s = 0; for (int i = 0; i < n; i++) s += a[i]; return s; }
             t.method("sum", "([II)I", ACC_STATIC)
                 .locals(4)
                 .code.iconst(0)
                 .istore(2)
                 .iconst(0)
                 .istore(3)
                 .label("loop")
                 .iload(3)
                 .iload(1)
                 .branch(OP_IF_ICMPGE, "done")
                 .iload(2)
                 .aload(0)
                 .iload(3)
                 .op(OP_IALOAD)
                 .op(OP_IADD)
                 .istore(2)
                 .iinc(3, 1)
                 .branch(OP_GOTO, "loop")
                 .label("done")
                 .iload(2)
                 .op(OP_IRETURN);
             t.method("run", "()I", ACC_STATIC)
                 .locals(2)
                 .code.bipush(10)
                 .newarray(T_INT)
                 .astore(0)
                 .iconst(0)
                 .istore(1)
                 .label("fill")
                 .iload(1)
                 .bipush(10)
                 .branch(OP_IF_ICMPGE, "filled")
                 .aload(0)
                 .iload(1)
                 .iload(1)
                 .iload(1)
                 .op(OP_IMUL)
                 .bipush(3)
                 .op(OP_ISUB)
                 .op(OP_IASTORE)
                 .iinc(1, 1)
                 .branch(OP_GOTO, "fill")
                 .label("filled")
                 .aload(0)
                 .bipush(10)
                 .invokestatic("T", "sum", "([II)I")
                 .op(OP_IRETURN);
         },
         255},
        {"fields of this along a list",
         [](ClassSpec& t) {
             // int total() { int s = 0; T p = this; while (p != null) { s += p.count; p = p.next; } return s + (int)
             // wide; }
             t.method("total", "()I")
                 .locals(3)
                 .code.iconst(0)
                 .istore(1)
                 .aload(0)
                 .astore(2)
                 .label("loop")
                 .aload(2)
                 .branch(OP_IFNULL, "done")
                 .iload(1)
                 .aload(2)
                 .getfield("T", "count", "I")
                 .op(OP_IADD)
                 .istore(1)
                 .aload(2)
                 .getfield("T", "next", "LT;")
                 .astore(2)
                 .branch(OP_GOTO, "loop")
                 .label("done")
                 .iload(1)
                 .aload(0)
                 .getfield("T", "wide", "J")
                 .op(OP_L2I)
                 .op(OP_IADD)
                 .aload(0)
                 .getfield("T", "count", "I")
                 .op(OP_IADD)
                 .op(OP_IRETURN);
             t.method("run", "()I", ACC_STATIC)
                 .locals(2)
                 .code.newObject("T")
                 .op(OP_DUP)
                 .invokespecial("T", "<init>", "()V")
                 .astore(0)
                 .aload(0)
                 .bipush(7)
                 .putfield("T", "count", "I")
                 .aload(0)
                 .ldc2Long(100)
                 .putfield("T", "wide", "J")
                 .newObject("T")
                 .op(OP_DUP)
                 .invokespecial("T", "<init>", "()V")
                 .astore(1)
                 .aload(1)
                 .bipush(30)
                 .putfield("T", "count", "I")
                 .aload(0)
                 .aload(1)
                 .putfield("T", "next", "LT;")
                 .aload(0)
                 .invokevirtual("T", "total", "()I")
                 .op(OP_IRETURN);
         },
         144},
        {"comparisons against locals and constants",
         [](ClassSpec& t) {
             // counts for i in -3..12: i < 5, i == n, i > -2, i != 0, i <= n
             t.method("run", "()I", ACC_STATIC)
                 .locals(4)
                 .code.iconst(0)
                 .istore(1)
                 .iconst(7)
                 .istore(2)
                 .bipush(-3)
                 .istore(0)
                 .label("loop")
                 .iload(0)
                 .bipush(5)
                 .branch(OP_IF_ICMPGE, "a")
                 .iinc(1, 1)
                 .label("a")
                 .iload(0)
                 .iload(2)
                 .branch(OP_IF_ICMPNE, "b")
                 .iinc(1, 100)
                 .label("b")
                 .iload(0)
                 .iconst(-1)
                 .branch(OP_IF_ICMPLE, "c")
                 .iinc(1, 1000 % 128)
                 .label("c")
                 .iload(0)
                 .branch(OP_IFEQ, "d")
                 .iload(1)
                 .iconst(1)
                 .op(OP_IADD)
                 .istore(1)
                 .label("d")
                 .iload(0)
                 .iload(2)
                 .branch(OP_IF_ICMPGT, "e")
                 .iload(1)
                 .iconst(2)
                 .op(OP_ISUB)
                 .istore(1)
                 .label("e")
                 .iinc(0, 1)
                 .iload(0)
                 .bipush(12)
                 .branch(OP_IF_ICMPLE, "loop")
                 .iload(1)
                 .op(OP_IRETURN);
         },
         8 + 100 + 13 * 104 + 15 - 2 * 11},
        {"caught index error after compacted code",
         [](ClassSpec& t) {
             // the array and index in locals 4 and 5, so the fused load leaves a filler
             t.method("at", "([II)I", ACC_STATIC)
                 .locals(6)
                 .code.aload(0)
                 .astore(4)
                 .iload(1)
                 .istore(5)
                 .label("try")
                 .aload(4)
                 .iload(5)
                 .op(OP_IALOAD)
                 .label("end")
                 .op(OP_IRETURN)
                 .label("catch")
                 .astore(2)
                 .iconst(-1)
                 .op(OP_IRETURN);
             t.methods.back()->handler("try", "end", "catch", "java/lang/ArrayIndexOutOfBoundsException");
             t.method("run", "()I", ACC_STATIC)
                 .locals(2)
                 .code.iconst(3)
                 .newarray(T_INT)
                 .astore(0)
                 .aload(0)
                 .iconst(1)
                 .bipush(42)
                 .op(OP_IASTORE)
                 .aload(0)
                 .iconst(1)
                 .invokestatic("T", "at", "([II)I")
                 .aload(0)
                 .iconst(3)
                 .invokestatic("T", "at", "([II)I")
                 .op(OP_IADD)
                 .aload(0)
                 .iconst(-1)
                 .invokestatic("T", "at", "([II)I")
                 .op(OP_IADD)
                 .op(OP_IRETURN);
         },
         40},
        {"elements at a local plus a constant or another local",
         [](ClassSpec& t) {
             // static int at(int[] a, int i, int j): a[i + j] + a[i - 1], or -1 for an index out of
             // bounds, -2 for a null array
             t.method("at", "([III)I", ACC_STATIC)
                 .locals(4)
                 .code.label("try")
                 .aload(0)
                 .iload(1)
                 .iload(2)
                 .op(OP_IADD)
                 .op(OP_IALOAD)
                 .aload(0)
                 .iload(1)
                 .iconst(1)
                 .op(OP_ISUB)
                 .op(OP_IALOAD)
                 .op(OP_IADD)
                 .label("end")
                 .op(OP_IRETURN)
                 .label("catch")
                 .astore(3)
                 .iconst(-1)
                 .op(OP_IRETURN)
                 .label("null")
                 .astore(3)
                 .iconst(-2)
                 .op(OP_IRETURN);
             t.methods.back()->handler("try", "end", "catch", "java/lang/ArrayIndexOutOfBoundsException");
             t.methods.back()->handler("try", "end", "null", "java/lang/NullPointerException");
             MethodSpec& run = t.method("run", "()I", ACC_STATIC);
             run.locals(1).code.iconst(4).newarray(T_INT).astore(0);
             for (int i = 0; i < 4; i++) run.code.aload(0).iconst(i).bipush(1 << i).op(OP_IASTORE);
             // a[3] + a[0], then a[4] and a[-1] out of bounds, then a null array
             run.code.aload(0).iconst(1).iconst(2).invokestatic("T", "at", "([III)I");
             run.code.aload(0).iconst(2).iconst(2).invokestatic("T", "at", "([III)I").bipush(10).op(OP_IMUL);
             run.code.op(OP_IADD).aload(0).iconst(0).iconst(1).invokestatic("T", "at", "([III)I").bipush(100);
             run.code.op(OP_IMUL).op(OP_IADD).op(OP_ACONST_NULL).iconst(1).iconst(1);
             run.code.invokestatic("T", "at", "([III)I").sipush(1000).op(OP_IMUL).op(OP_IADD).op(OP_IRETURN);
         },
         9 - 10 - 100 - 2000},
        {"byte element tests from locals",
         [](ClassSpec& t) {
             // static int flag(byte[] f, int i): f[i] != 0 ? 1 : 2, or -1 for a null array, -2 for an
             // index out of bounds
             t.method("flag", "([BI)I", ACC_STATIC)
                 .locals(3)
                 .code.label("try")
                 .aload(0)
                 .iload(1)
                 .op(OP_BALOAD)
                 .branch(OP_IFEQ, "zero")
                 .iconst(1)
                 .op(OP_IRETURN)
                 .label("zero")
                 .iconst(2)
                 .label("end")
                 .op(OP_IRETURN)
                 .label("null")
                 .astore(2)
                 .iconst(-1)
                 .op(OP_IRETURN)
                 .label("index")
                 .astore(2)
                 .iconst(-2)
                 .op(OP_IRETURN);
             t.methods.back()->handler("try", "end", "null", "java/lang/NullPointerException");
             t.methods.back()->handler("try", "end", "index", "java/lang/ArrayIndexOutOfBoundsException");
             MethodSpec& run = t.method("run", "()I", ACC_STATIC);
             run.locals(1).code.iconst(2).newarray(T_BYTE).astore(0).aload(0).iconst(1).iconst(5).op(OP_BASTORE);
             // f[0], f[1], f[2] out of bounds, a null array, each times its power of ten
             run.code.aload(0).iconst(0).invokestatic("T", "flag", "([BI)I");
             run.code.aload(0).iconst(1).invokestatic("T", "flag", "([BI)I").bipush(10).op(OP_IMUL).op(OP_IADD);
             run.code.aload(0).iconst(2).invokestatic("T", "flag", "([BI)I").bipush(100).op(OP_IMUL).op(OP_IADD);
             run.code.op(OP_ACONST_NULL).iconst(0).invokestatic("T", "flag", "([BI)I").sipush(1000);
             run.code.op(OP_IMUL).op(OP_IADD).op(OP_IRETURN);
         },
         2 + 10 - 200 - 1000},
        {"double elements, and a[i] += v keeping the array and the index",
         [](ClassSpec& t) {
             // static int acc(double[] a, int i, int v): a[i] += v; (int) (a[i] * 2), or -1 for a null
             // array, -2 for an index out of bounds
             t.method("acc", "([DII)I", ACC_STATIC)
                 .locals(4)
                 .code.label("try")
                 .aload(0)
                 .iload(1)
                 .op(OP_DUP2)
                 .op(OP_DALOAD)
                 .iload(2)
                 .op(OP_I2D)
                 .op(OP_DADD)
                 .op(OP_DASTORE)
                 .aload(0)
                 .iload(1)
                 .op(OP_DALOAD)
                 .iconst(2)
                 .op(OP_I2D)
                 .op(OP_DMUL)
                 .op(OP_D2I)
                 .label("end")
                 .op(OP_IRETURN)
                 .label("null")
                 .astore(3)
                 .iconst(-1)
                 .op(OP_IRETURN)
                 .label("index")
                 .astore(3)
                 .iconst(-2)
                 .op(OP_IRETURN);
             t.methods.back()->handler("try", "end", "null", "java/lang/NullPointerException");
             t.methods.back()->handler("try", "end", "index", "java/lang/ArrayIndexOutOfBoundsException");
             MethodSpec& run = t.method("run", "()I", ACC_STATIC);
             run.locals(1).code.iconst(2).newarray(T_DOUBLE).astore(0);
             // a[1] += 3, a[1] += 2, a[2] out of bounds, a null array, each times its power of ten
             run.code.aload(0).iconst(1).iconst(3).invokestatic("T", "acc", "([DII)I");
             run.code.aload(0).iconst(1).iconst(2).invokestatic("T", "acc", "([DII)I").bipush(10).op(OP_IMUL);
             run.code.op(OP_IADD).aload(0).iconst(2).iconst(1).invokestatic("T", "acc", "([DII)I").bipush(100);
             run.code.op(OP_IMUL).op(OP_IADD).op(OP_ACONST_NULL).iconst(0).iconst(1);
             run.code.invokestatic("T", "acc", "([DII)I").sipush(1000).op(OP_IMUL).op(OP_IADD).op(OP_IRETURN);
         },
         6 + 100 - 200 - 1000},
        {"a double element under an operation, an operation's result into an element",
         [](ClassSpec& t) {
             // static int mix(double[] a, int i, int j, double x): a[i] = x / a[j] - j;
             // (int) (a[i] * 100), or -1 for a null array, -2 for an index out of bounds
             t.method("mix", "([DIID)I", ACC_STATIC)
                 .locals(6)
                 .code.label("try")
                 .aload(0)
                 .iload(1)
                 .local(OP_DLOAD_0, OP_DLOAD, 3)
                 .aload(0)
                 .iload(2)
                 .op(OP_DALOAD)
                 .op(OP_DDIV)
                 .iload(2)
                 .op(OP_I2D)
                 .op(OP_DSUB)
                 .op(OP_DASTORE)
                 .aload(0)
                 .iload(1)
                 .op(OP_DALOAD)
                 .bipush(100)
                 .op(OP_I2D)
                 .op(OP_DMUL)
                 .op(OP_D2I)
                 .label("end")
                 .op(OP_IRETURN)
                 .label("null")
                 .astore(5)
                 .iconst(-1)
                 .op(OP_IRETURN)
                 .label("index")
                 .astore(5)
                 .iconst(-2)
                 .op(OP_IRETURN);
             t.methods.back()->handler("try", "end", "null", "java/lang/NullPointerException");
             t.methods.back()->handler("try", "end", "index", "java/lang/ArrayIndexOutOfBoundsException");
             MethodSpec& run = t.method("run", "()I", ACC_STATIC);
             run.locals(1).code.iconst(2).newarray(T_DOUBLE).astore(0);
             run.code.aload(0).iconst(0).iconst(2).op(OP_I2D).op(OP_DASTORE);
             // a[1] = 7 / 2 - 0, a[0] = 7 / 3.5 - 1, a store out of bounds, a read out of
             // bounds, a null array, each times its power of ten
             const int weights[] = {1, 1000, 10, 100, 10000};
             const int args[][3] = {{1, 1, 0}, {1, 0, 1}, {1, 2, 1}, {1, 0, 2}, {0, 0, 0}};
             for (int n = 0; n < 5; n++) {
                 if (args[n][0])
                     run.code.aload(0);
                 else
                     run.code.op(OP_ACONST_NULL);
                 run.code.iconst(args[n][1]).iconst(args[n][2]).ldc2Double(7.0);
                 run.code.invokestatic("T", "mix", "([DIID)I").sipush((int16_t)weights[n]).op(OP_IMUL);
                 if (n > 0) run.code.op(OP_IADD);
             }
             run.code.op(OP_IRETURN);
         },
         350 + 100 * 1000 - 2 * 10 - 2 * 100 - 10000},
        {"locals divided by positive constants",
         [](ClassSpec& t) {
             // static int div(int x): x / 8 * 100 + x % 7, from a local past the one-byte loads
             t.method("div", "(I)I", ACC_STATIC)
                 .locals(5)
                 .code.iload(0)
                 .istore(4)
                 .iload(4)
                 .bipush(8)
                 .op(OP_IDIV)
                 .bipush(100)
                 .op(OP_IMUL)
                 .iload(4)
                 .bipush(7)
                 .op(OP_IREM)
                 .op(OP_IADD)
                 .op(OP_IRETURN);
             // div(-71) * 10000 + div(23): rounding toward zero for the negative dividend
             MethodSpec& run = t.method("run", "()I", ACC_STATIC);
             run.code.bipush(-71).invokestatic("T", "div", "(I)I").sipush(10000).op(OP_IMUL);
             run.code.bipush(23).invokestatic("T", "div", "(I)I").op(OP_IADD).op(OP_IRETURN);
         },
         (-8 * 100 - 1) * 10000 + 2 * 100 + 2},
        {"element stores with the value in front",
         [](ClassSpec& t) {
             // static int put(int[] a, int i, int d): a[i] = 100 / d; a[i + 1] = i; a[i] + a[i + 1], or
             // -1, -2, -3 for the value's division by zero, a null array, an index out of bounds
             t.method("put", "([III)I", ACC_STATIC)
                 .locals(4)
                 .code.label("try")
                 .aload(0)
                 .iload(1)
                 .bipush(100)
                 .iload(2)
                 .op(OP_IDIV)
                 .op(OP_IASTORE)
                 .aload(0)
                 .iload(1)
                 .iconst(1)
                 .op(OP_IADD)
                 .iload(1)
                 .op(OP_IASTORE)
                 .aload(0)
                 .iload(1)
                 .op(OP_IALOAD)
                 .aload(0)
                 .iload(1)
                 .iconst(1)
                 .op(OP_IADD)
                 .op(OP_IALOAD)
                 .op(OP_IADD)
                 .label("end")
                 .op(OP_IRETURN)
                 .label("zero")
                 .astore(3)
                 .iconst(-1)
                 .op(OP_IRETURN)
                 .label("null")
                 .astore(3)
                 .iconst(-2)
                 .op(OP_IRETURN)
                 .label("index")
                 .astore(3)
                 .iconst(-3)
                 .op(OP_IRETURN);
             t.methods.back()->handler("try", "end", "zero", "java/lang/ArithmeticException");
             t.methods.back()->handler("try", "end", "null", "java/lang/NullPointerException");
             t.methods.back()->handler("try", "end", "index", "java/lang/ArrayIndexOutOfBoundsException");
             MethodSpec& run = t.method("run", "()I", ACC_STATIC);
             run.locals(1).code.iconst(3).newarray(T_INT).astore(0).iconst(0);
             // put(a, 0, 5), put(a, 1, 0), put(null, 0, 0) (the division raises first), put(null, 0, 1),
             // put(a, 3, 1), put(a, 2, 1) (a[2] stored, a[3] out of bounds), each times its power of ten
             const int calls[][3] = {{1, 0, 5}, {1, 1, 0}, {0, 0, 0}, {0, 0, 1}, {1, 3, 1}, {1, 2, 1}};
             int scale = 1;
             for (const auto& c : calls) {
                 if (c[0])
                     run.code.aload(0);
                 else
                     run.code.op(OP_ACONST_NULL);
                 run.code.iconst(c[1]).iconst(c[2]).invokestatic("T", "put", "([III)I").iconst(scale);
                 run.code.op(OP_IMUL).op(OP_IADD);
                 scale *= 10;
             }
             run.code.aload(0).iconst(2).op(OP_IALOAD).op(OP_IADD).op(OP_IRETURN);
         },
         20 - 10 - 100 - 2000 - 30000 - 300000 + 100},
        {"stores into an int array field of this",
         [](ClassSpec& t) {
             t.field("cells", "[I");
             // int put(int i, int v): cells[i] = v * 2; return cells[i], or -2 for null cells, -3 out of bounds
             t.method("put", "(II)I")
                 .locals(4)
                 .code.label("try")
                 .aload(0)
                 .getfield("T", "cells", "[I")
                 .iload(1)
                 .iload(2)
                 .iconst(2)
                 .op(OP_IMUL)
                 .op(OP_IASTORE)
                 .aload(0)
                 .getfield("T", "cells", "[I")
                 .iload(1)
                 .op(OP_IALOAD)
                 .label("end")
                 .op(OP_IRETURN)
                 .label("null")
                 .astore(3)
                 .iconst(-2)
                 .op(OP_IRETURN)
                 .label("index")
                 .astore(3)
                 .iconst(-3)
                 .op(OP_IRETURN);
             t.methods.back()->handler("try", "end", "null", "java/lang/NullPointerException");
             t.methods.back()->handler("try", "end", "index", "java/lang/ArrayIndexOutOfBoundsException");
             // put(1, 21) + 100 * put(2, 1) + 1000 * put(0, 1) with cells gone
             MethodSpec& run = t.method("run", "()I", ACC_STATIC);
             run.locals(1).code.newObject("T").op(OP_DUP).invokespecial("T", "<init>", "()V").astore(0);
             run.code.aload(0).iconst(2).newarray(T_INT).putfield("T", "cells", "[I");
             run.code.aload(0).iconst(1).bipush(21).invokevirtual("T", "put", "(II)I");
             run.code.aload(0).iconst(2).iconst(1).invokevirtual("T", "put", "(II)I").bipush(100).op(OP_IMUL);
             run.code.op(OP_IADD).aload(0).op(OP_ACONST_NULL).putfield("T", "cells", "[I").aload(0).iconst(0);
             run.code.iconst(1).invokevirtual("T", "put", "(II)I").iconst(1000).op(OP_IMUL).op(OP_IADD);
             run.code.op(OP_IRETURN);
         },
         42 - 300 - 2000},
        {"reference compare with a constant and null stores",
         [](ClassSpec& t) {
             t.method("same", "(Ljava/lang/Object;)I", ACC_STATIC)
                 .locals(2)
                 .code.op(OP_ACONST_NULL)
                 .astore(1)
                 .aload(0)
                 .ldcString("k")
                 .branch(OP_IF_ACMPNE, "no")
                 .iconst(1)
                 .op(OP_IRETURN)
                 .label("no")
                 .iconst(0)
                 .op(OP_IRETURN);
             t.method("run", "()I", ACC_STATIC)
                 .locals(1)
                 .code.ldcString("k")
                 .invokestatic("T", "same", "(Ljava/lang/Object;)I")
                 .ldcString("other")
                 .invokestatic("T", "same", "(Ljava/lang/Object;)I")
                 .bipush(10)
                 .op(OP_IMUL)
                 .op(OP_IADD)
                 .op(OP_IRETURN);
         },
         1},
        {"combined steps: field and element updates, flags, and what they raise",
         [](ClassSpec& t) {
             // static int upd(T o, int[] a, boolean[] f, int i) { o.count += i; a[i] += 3;
             // f[i] = true; int r = 0; if (f[i - 1]) r += 10; if (!f[i]) r += 50;
             // return o.count + a[i] + r; }
             const char* sig = "(LT;[I[ZI)I";
             t.method("upd", sig, ACC_STATIC)
                 .locals(5)
                 .code.aload(0)
                 .op(OP_DUP)
                 .getfield("T", "count", "I")
                 .iload(3)
                 .op(OP_IADD)
                 .putfield("T", "count", "I")
                 .aload(1)
                 .iload(3)
                 .op(OP_DUP2)
                 .op(OP_IALOAD)
                 .iconst(3)
                 .op(OP_IADD)
                 .op(OP_IASTORE)
                 .aload(2)
                 .iload(3)
                 .iconst(1)
                 .op(OP_BASTORE)
                 .iconst(0)
                 .istore(4)
                 .aload(2)
                 .iload(3)
                 .iconst(1)
                 .op(OP_ISUB)
                 .op(OP_BALOAD)
                 .branch(OP_IFEQ, "a")
                 .iinc(4, 10)
                 .label("a")
                 .aload(2)
                 .iload(3)
                 .op(OP_BALOAD)
                 .branch(OP_IFNE, "b")
                 .iinc(4, 50)
                 .label("b")
                 .aload(0)
                 .getfield("T", "count", "I")
                 .aload(1)
                 .iload(3)
                 .op(OP_IALOAD)
                 .op(OP_IADD)
                 .iload(4)
                 .op(OP_IADD)
                 .op(OP_IRETURN);
             // a null object raises at its first run, before anything changed; an index
             // past the array raises after the field was updated
             MethodSpec& run = t.method("run", "()I", ACC_STATIC);
             run.locals(4)
                 .code.newObject("T")
                 .op(OP_DUP)
                 .invokespecial("T", "<init>", "()V")
                 .astore(0)
                 .iconst(4)
                 .newarray(T_INT)
                 .astore(1)
                 .iconst(4)
                 .newarray(T_BOOLEAN)
                 .astore(2)
                 .iconst(0)
                 .istore(3)
                 .label("t1")
                 .op(OP_ACONST_NULL)
                 .aload(1)
                 .aload(2)
                 .iconst(1)
                 .invokestatic("T", "upd", sig)
                 .op(OP_POP)
                 .label("e1")
                 .branch(OP_GOTO, "n1")
                 .label("c1")
                 .op(OP_POP)
                 .iinc(3, 7)
                 .label("n1");
             for (int i : {1, 2, 2})
                 run.code.iload(3)
                     .aload(0)
                     .aload(1)
                     .aload(2)
                     .iconst(i)
                     .invokestatic("T", "upd", sig)
                     .op(OP_IADD)
                     .istore(3);
             run.code.label("t2")
                 .aload(0)
                 .aload(1)
                 .aload(2)
                 .bipush(9)
                 .invokestatic("T", "upd", sig)
                 .op(OP_POP)
                 .label("e2")
                 .branch(OP_GOTO, "n2")
                 .label("c2")
                 .op(OP_POP)
                 .iinc(3, 100)
                 .label("n2")
                 .iload(3)
                 .aload(0)
                 .getfield("T", "count", "I")
                 .sipush(1000)
                 .op(OP_IMUL)
                 .op(OP_IADD)
                 .op(OP_IRETURN);
             run.handler("t1", "e1", "c1", "java/lang/NullPointerException");
             run.handler("t2", "e2", "c2", "java/lang/ArrayIndexOutOfBoundsException");
         },
         7 + 4 + 16 + 21 + 100 + 14000},
        {"int and double arithmetic on locals",
         [](ClassSpec& t) {
             // int a = 0x12345, b = 0x7654321, c = 0; double x = 1.5, y = 2.25, z = 0;
             // for (int i = 0; i < 4; i++) { c = a * b; a = c ^ b; b = b - a + 7;
             //     z = x * y; x = z - x / y; y = y + z; }
             // return a + b + c + (int) ((x + y) * 1000) + (5 - 3), the last in locals 0 to 2;
             enum { X = 4, Y = 6, Z = 8, A = 10, B = 11, C = 12, I = 13 };
             Code& c = t.method("run", "()I", ACC_STATIC).locals(14).code;
             c.iconst(0x12345).istore(A).iconst(0x7654321).istore(B).iconst(0).istore(C);
             c.iconst(3).op(OP_I2D).iconst(2).op(OP_I2D).op(OP_DDIV).op(OP_DSTORE).u1(X);
             c.bipush(9).op(OP_I2D).iconst(4).op(OP_I2D).op(OP_DDIV).op(OP_DSTORE).u1(Y);
             c.op(OP_DCONST_0).op(OP_DSTORE).u1(Z).iconst(0).istore(I);
             c.label("loop").iload(A).iload(B).op(OP_IMUL).istore(C);
             c.iload(C).iload(B).op(OP_IXOR).istore(A);
             c.iload(B).iload(A).op(OP_ISUB).bipush(7).op(OP_IADD).istore(B);
             c.op(OP_DLOAD).u1(X).op(OP_DLOAD).u1(Y).op(OP_DMUL).op(OP_DSTORE).u1(Z);
             c.op(OP_DLOAD).u1(Z).op(OP_DLOAD).u1(X).op(OP_DLOAD).u1(Y).op(OP_DDIV).op(OP_DSUB).op(OP_DSTORE).u1(X);
             c.op(OP_DLOAD).u1(Y).op(OP_DLOAD).u1(Z).op(OP_DADD).op(OP_DSTORE).u1(Y);
             c.iinc(I, 1).iload(I).iconst(4).branch(OP_IF_ICMPLT, "loop");
             c.iload(A).iload(B).op(OP_IADD).iload(C).op(OP_IADD);
             c.op(OP_DLOAD).u1(X).op(OP_DLOAD).u1(Y).op(OP_DADD).sipush(1000).op(OP_I2D).op(OP_DMUL).op(OP_D2I);
             c.op(OP_IADD).iconst(5).istore(0).iconst(3).istore(1);
             c.iload(0).iload(1).op(OP_ISUB).istore(2).iload(2).op(OP_IADD).op(OP_IRETURN);
         },
         331993531 + 2},
        {"counted loops closed on each test",
         [](ClassSpec& t) {
             Code& c = t.method("run", "()I", ACC_STATIC).locals(4).code;
             c.iconst(0).istore(1).iconst(3).istore(3);
             int k = 0;
             for (const CountedLoop& l : countedLoops) {
                 std::string top = "top" + std::to_string(k), done = "done" + std::to_string(k);
                 k++;
                 c.iconst(l.start).istore(0);
                 if (l.local) c.iconst(l.second).istore(2);
                 c.label(top).iload(0);
                 if (l.local)
                     c.iload(2);
                 else
                     c.bipush((int8_t)l.second);
                 c.branch(l.exits, done).iinc(1, l.weight);
                 if (l.secondStep != 0) c.iinc(2, l.secondStep);
                 if (l.byThree)
                     c.iload(3).iload(0).op(OP_IADD).istore(0);
                 else
                     c.iinc(0, 1);
                 c.branch(OP_GOTO, top).label(done);
             }
             c.iload(1).op(OP_IRETURN);
         },
         countedLoopsSum()},
        {"long compares and their branches",
         [](ClassSpec& t) {
             // the bits of (a OP b) for each pair of longs and each of ==, !=, <, >=, >, <=: pairs
             // that differ in the high word only, in sign only, in the low word's top bit, and are
             // equal
             t.method("bits", "(JJ)I", ACC_STATIC)
                 .locals(5)
                 .code.iconst(0)
                 .istore(4)
                 .lload(0)
                 .lload(2)
                 .op(OP_LCMP)
                 .branch(OP_IFNE, "ne")
                 .iinc(4, 1)
                 .label("ne")
                 .lload(0)
                 .lload(2)
                 .op(OP_LCMP)
                 .branch(OP_IFEQ, "eq")
                 .iinc(4, 2)
                 .label("eq")
                 .lload(0)
                 .lload(2)
                 .op(OP_LCMP)
                 .branch(OP_IFGE, "ge")
                 .iinc(4, 4)
                 .label("ge")
                 .lload(0)
                 .lload(2)
                 .op(OP_LCMP)
                 .branch(OP_IFLT, "lt")
                 .iinc(4, 8)
                 .label("lt")
                 .lload(0)
                 .lload(2)
                 .op(OP_LCMP)
                 .branch(OP_IFLE, "le")
                 .iinc(4, 16)
                 .label("le")
                 .lload(0)
                 .lload(2)
                 .op(OP_LCMP)
                 .branch(OP_IFGT, "gt")
                 .iinc(4, 32)
                 .label("gt")
                 .iload(4)
                 .op(OP_IRETURN);
             Code& c = t.method("run", "()I", ACC_STATIC).code;
             c.iconst(0);
             for (const auto& p : longPairs) {
                 c.bipush(6).op(OP_ISHL).ldc2Long(p.first).ldc2Long(p.second);
                 c.invokestatic("T", "bits", "(JJ)I").op(OP_IOR);
             }
             c.op(OP_IRETURN);
         },
         longCompareBits()},
        {"double compares and their branches",
         [](ClassSpec& t) {
             // for each pair a, b and each of dcmpl and dcmpg with ifeq to ifle: s += weight
             // when the branch is not taken
             Code& c = t.method("run", "()I", ACC_STATIC).locals(5).code;
             c.iconst(0).istore(4);
             int k = 0;
             for (const auto& p : doublePairs) {
                 c.iconst(p[0].first).op(OP_I2D).iconst(p[0].second).op(OP_I2D).op(OP_DDIV).op(OP_DSTORE_0);
                 c.iconst(p[1].first).op(OP_I2D).iconst(p[1].second).op(OP_I2D).op(OP_DDIV).op(OP_DSTORE_2);
                 addCompareBranches(c, k, [](Code& code) { code.op(OP_DLOAD_0).op(OP_DLOAD_2); });
             }
             c.iload(4).op(OP_IRETURN);
         },
         doubleCompareSum()},
        {"double compares with a constant and their branches",
         [](ClassSpec& t) {
             // for each value a and constant b, and each of dcmpl and dcmpg with ifeq to ifle:
             // s += weight when the branch is not taken
             Code& c = t.method("run", "()I", ACC_STATIC).locals(5).code;
             c.iconst(0).istore(4);
             int k = 0;
             for (double a : constantCompared) {
                 c.ldc2Double(a).op(OP_DSTORE_0);
                 for (double b : compareConstants) {
                     addCompareBranches(c, k, [b](Code& code) { code.op(OP_DLOAD_0).ldc2Double(b); });
                 }
             }
             c.iload(4).op(OP_IRETURN);
         },
         constantCompareSum()},
        {"double arithmetic with a constant",
         [](ClassSpec& t) {
             Code& c = t.method("run", "()I", ACC_STATIC).locals(4).code;
             c.iconst(0).istore(3);
             const uint8_t ops[] = {OP_DADD, OP_DSUB, OP_DMUL, OP_DDIV};
             for (double a : constantOperands) {
                 c.ldc2Double(a).op(OP_DSTORE_0);
                 for (double k : operandConstants) {
                     for (uint8_t op : ops) {
                         // a op k, k op a, (a + a) op k; each times 8 to an int
                         c.op(OP_DLOAD_0).ldc2Double(k).op(op);
                         c.ldc2Double(k).op(OP_DLOAD_0).op(op);
                         c.op(OP_DLOAD_0).op(OP_DLOAD_0).op(OP_DADD).ldc2Double(k).op(op);
                         for (int i = 0; i < 3; i++) {
                             c.ldc2Double(8.0).op(OP_DMUL).op(OP_D2I).op(OP_ISTORE_2);
                             c.iload(3).bipush(31).op(OP_IMUL).iload(2).op(OP_IADD).istore(3);
                         }
                     }
                 }
             }
             c.iload(3).op(OP_IRETURN);
         },
         constantArithmeticHash()},
        {"two double operations in a row into a local",
         [](ClassSpec& t) {
             // a, b, c in locals 0, 2, 4; x in 6; the int in 8 and s in 9
             Code& c = t.method("run", "()I", ACC_STATIC).locals(10).code;
             c.iconst(0).istore(9);
             const uint8_t ops[] = {OP_DADD, OP_DSUB, OP_DMUL, OP_DDIV};
             for (const auto& v : chainValues) {
                 c.ldc2Double(v[0]).op(OP_DSTORE_0).ldc2Double(v[1]).op(OP_DSTORE_2);
                 c.ldc2Double(v[2]).op(OP_DSTORE).u1(4);
                 for (uint8_t op1 : ops) {
                     for (uint8_t op2 : ops) {
                         for (int negated = 0; negated <= 1; negated++) {
                             c.op(OP_DLOAD_0);
                             if (negated) c.op(OP_DNEG);
                             c.op(OP_DLOAD_2).op(op1).op(OP_DLOAD).u1(4).op(op2).op(OP_DSTORE).u1(6);
                             c.op(OP_DLOAD).u1(6).ldc2Double(64.0).op(OP_DMUL).op(OP_D2I).istore(8);
                             c.iload(9).bipush(31).op(OP_IMUL).iload(8).op(OP_IADD).istore(9);
                         }
                     }
                 }
             }
             c.iload(9).op(OP_IRETURN);
         },
         chainHash()},
        {"compares with an array's length, and a null array",
         [](ClassSpec& t) {
             // for v in 4, 5, 6 and each compare of v with a.length (5): s += weight when the
             // branch is not taken; then 0 < n.length on a null n raises, caught: s += 1000
             MethodSpec& run = t.method("run", "()I", ACC_STATIC);
             run.locals(4).code.iconst(5).newarray(T_INT).astore(0).iconst(0).istore(1).op(OP_ACONST_NULL).astore(3);
             int k = 0;
             for (int v = 4; v <= 6; v++) {
                 for (int op = OP_IF_ICMPEQ; op <= OP_IF_ICMPLE; op++) {
                     std::string skip = "skip" + std::to_string(k++);
                     run.code.iconst(v).istore(2).iload(2).aload(0).op(OP_ARRAYLENGTH).branch((uint8_t)op, skip);
                     run.code.iinc(1, (int8_t)k).label(skip);
                 }
             }
             run.code.label("try").iconst(0).aload(3).op(OP_ARRAYLENGTH).branch(OP_IF_ICMPGE, "end");
             run.code.iinc(1, 50).label("end").iload(1).op(OP_IRETURN);
             run.code.label("catch").op(OP_POP).iload(1).sipush(1000).op(OP_IADD).op(OP_IRETURN);
             run.handler("try", "end", "catch", "java/lang/NullPointerException");
         },
         lengthCompareSum() + 1000},
        {"compares with an int field of this",
         [](ClassSpec& t) {
             // int bits(int v): a bit for each compare of v with this.count (==, !=, <, >=, >, <=)
             // that does not hold, the first highest; run: count = 5, then the bits of 4, 5 and 6
             Code& b = t.method("bits", "(I)I").locals(3).code;
             b.iconst(0).istore(2);
             for (int op = OP_IF_ICMPEQ; op <= OP_IF_ICMPLE; op++) {
                 std::string skip = "skip" + std::to_string(op);
                 b.iload(2).iconst(1).op(OP_ISHL).istore(2);
                 b.iload(1).aload(0).getfield("T", "count", "I").branch((uint8_t)op, skip);
                 b.iload(2).iconst(1).op(OP_IADD).istore(2).label(skip);
             }
             b.iload(2).op(OP_IRETURN);
             Code& c = t.method("run", "()I", ACC_STATIC).locals(2).code;
             c.newObject("T").op(OP_DUP).invokespecial("T", "<init>", "()V").astore(0);
             c.aload(0).iconst(5).putfield("T", "count", "I").iconst(0).istore(1);
             for (int v = 4; v <= 6; v++) {
                 c.iload(1).bipush(6).op(OP_ISHL).aload(0).iconst(v).invokevirtual("T", "bits", "(I)I");
                 c.op(OP_IOR).istore(1);
             }
             c.iload(1).op(OP_IRETURN);
         },
         thisCompareBits()},
        {"loops whose test compares the counter with itself",
         [](ClassSpec& t) {
             // for (i = 0; i == i; i++) if (++n >= 10) break; then for (i = 0; i == i; i += 3) if (++m >= 7)
             // break; the test reads the counter after the step has counted
             Code& c = t.method("run", "()I", ACC_STATIC).locals(4).code;
             c.iconst(0).istore(1).iconst(0).istore(2).iconst(3).istore(3).iconst(0).istore(0);
             c.label("top1").iload(0).iload(0).branch(OP_IF_ICMPNE, "done1");
             c.iinc(1, 1).iload(1).bipush(10).branch(OP_IF_ICMPGE, "done1");
             c.iinc(0, 1).branch(OP_GOTO, "top1").label("done1");
             c.iconst(0).istore(0);
             c.label("top2").iload(0).iload(0).branch(OP_IF_ICMPNE, "done2");
             c.iinc(2, 1).iload(2).bipush(7).branch(OP_IF_ICMPGE, "done2");
             c.iload(0).iload(3).op(OP_IADD).istore(0).branch(OP_GOTO, "top2").label("done2");
             c.iload(1).bipush(100).op(OP_IMUL).iload(2).op(OP_IADD).op(OP_IRETURN);
         },
         1007},
    };
    for (const Program& p : programs) {
        bool changedLoaded = false, changedPrepared = false;
        std::string traceLoaded, tracePrepared;
        int32_t loaded = runProgram(p, false, &changedLoaded, &traceLoaded);
        int32_t prepared = runProgram(p, true, &changedPrepared, &tracePrepared);
        EXPECT_EQ(p.expected, loaded) << p.name << traceLoaded;
        EXPECT_EQ(loaded, prepared) << p.name << tracePrepared;
        EXPECT_TRUE(changedPrepared) << p.name << ": preparation changed nothing";
    }
}

}  // namespace

#undef OFF
