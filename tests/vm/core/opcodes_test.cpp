// The opcode table: where each opcode runs, lengths that agree with the operand formats
// and with the instructions each quick form replaces in place, and instruction lengths,
// variable ones included.
#include <gtest/gtest.h>
#include <string.h>

#include <set>
#include <string>
#include <vector>

#include "vm/core/opcodes.h"
#include "vm/core/steps.h"

namespace {

std::set<int> range(std::initializer_list<std::pair<int, int>> spans) {
    std::set<int> s;
    for (auto& sp : spans)
        for (int i = sp.first; i <= sp.second; i++) s.insert(i);
    return s;
}

TEST(OpcodeTable, EveryOpcodeRunsWhereItBelongs) {
    // handed to SlowInterpret: everything that may need resolution, wide and custom code;
    // float and double work and newarray run in the loop
    const std::set<int> slow = range({{185, 185}, {189, 189}, {192, 193}, {196, 197}, {223, 223}});
    // float and double loads, stores, arithmetic, conversions and compares: the loop runs
    // them through one routine
    const std::set<int> floating = range({{11, 15},
                                          {23, 24},
                                          {34, 41},
                                          {56, 57},
                                          {67, 74},
                                          {98, 99},
                                          {102, 103},
                                          {106, 107},
                                          {110, 111},
                                          {114, 115},
                                          {118, 119},
                                          {134, 135},
                                          {137, 144},
                                          {149, 152}});
    // field accesses, calls other than through an interface and new: in the image's code,
    // which keeps them as they are, the loop runs them; elsewhere the slow path rewrites them
    const std::set<int> image = range({{178, 184}, {187, 187}});
    // 186 is the extended opcode of the combined steps, which preparation writes
    const std::set<int> illegal = {168, 169, 201, 213};
    for (int op = 0; op < 256; op++) {
        OpcodeKind expected = slow.count(op)       ? OPK_SLOW
                              : floating.count(op) ? OPK_FLOAT
                              : image.count(op)    ? OPK_IMAGE
                              : illegal.count(op)  ? OPK_ILLEGAL
                                                   : OPK_FAST;
        EXPECT_EQ(OpcodeTable[op].kind, expected) << op << " " << OpcodeTable[op].name;
        EXPECT_NE(OpcodeTable[op].name, nullptr) << op;
    }
}

// Bytes each operand format takes behind the opcode; -1 for the variable ones.
int operandBytes(OperandFormat f) {
    switch (f) {
        case OPF_NONE:
            return 0;
        case OPF_S8:
        case OPF_CP8:
        case OPF_LOCAL:
        case OPF_NEWARRAY:
        case OPF_LOCAL4:
        case OPF_SPARE:
            return 1;
        case OPF_S16:
        case OPF_CP16:
        case OPF_IINC:
        case OPF_BRANCH16:
        case OPF_SLOT16:
        case OPF_IC16:
        case OPF_LOCAL4_LOCAL4:
        case OPF_ZERO_SLOT8:
            return 2;
        case OPF_MULTIANEWARRAY:
        case OPF_LOCAL4_ZERO_SLOT8:
        case OPF_LOCAL4_BRANCH16:
            return 3;
        case OPF_BRANCH32:
        case OPF_INVOKEINTERFACE:
        case OPF_IC_INTERFACE:
        case OPF_LOCAL4_LOCAL4_BRANCH16:
        case OPF_LOCAL4_S8_BRANCH16:
            return 4;
        case OPF_TABLESWITCH:
        case OPF_LOOKUPSWITCH:
        case OPF_WIDE:
        case OPF_STEP:
            return -1;
    }
    return -2;
}

TEST(OpcodeTable, LengthsAgreeWithOperandFormatsAndNamesAreUnique) {
    std::set<std::string> names;
    for (int op = 0; op < 256; op++) {
        const OpcodeInfo& info = OpcodeTable[op];
        int operands = operandBytes(info.format);
        ASSERT_NE(operands, -2) << op << " " << info.name;
        EXPECT_EQ(info.length, operands < 0 ? 0 : 1 + operands) << op << " " << info.name;
        EXPECT_TRUE(names.insert(info.name).second) << op << " " << info.name << " named twice";
    }
}

// The slow interpreter rewrites an instruction into its quick form in place: each quick
// form must take exactly the bytes of the instruction it replaces, and run in the loop.
TEST(OpcodeTable, QuickFormsFitTheInstructionTheyReplace) {
    struct Case {
        Opcode original;
        std::vector<Opcode> quick;
    };
    const std::vector<Case> cases = {
        {OP_GETFIELD, {OP_GETFIELD_QUICK, OP_GETFIELDP_QUICK, OP_GETFIELD2_QUICK}},
        {OP_PUTFIELD, {OP_PUTFIELD_QUICK, OP_PUTFIELD2_QUICK}},
        {OP_GETSTATIC, {OP_GETSTATIC_QUICK, OP_GETSTATICP_QUICK, OP_GETSTATIC2_QUICK}},
        {OP_PUTSTATIC, {OP_PUTSTATIC_QUICK, OP_PUTSTATIC2_QUICK}},
        {OP_INVOKEVIRTUAL, {OP_INVOKEVIRTUAL_CACHED, OP_INVOKESPECIAL_QUICK}},
        {OP_INVOKESPECIAL, {OP_INVOKESPECIAL_QUICK}},
        {OP_INVOKESTATIC, {OP_INVOKESTATIC_QUICK}},
        {OP_INVOKEINTERFACE, {OP_INVOKEINTERFACE_CACHED}},
        {OP_NEW, {OP_NEW_QUICK}},
        {OP_ANEWARRAY, {OP_ANEWARRAY_QUICK}},
        {OP_MULTIANEWARRAY, {OP_MULTIANEWARRAY_QUICK}},
        {OP_CHECKCAST, {OP_CHECKCAST_QUICK}},
        {OP_INSTANCEOF, {OP_INSTANCEOF_QUICK}},
    };
    for (const Case& c : cases) {
        EXPECT_NE(OpcodeTable[c.original].kind, OPK_FAST) << OpcodeTable[c.original].name;
        for (Opcode q : c.quick) {
            EXPECT_EQ(OpcodeTable[q].length, OpcodeTable[c.original].length)
                << OpcodeTable[q].name << " for " << OpcodeTable[c.original].name;
            EXPECT_EQ(OpcodeTable[q].kind, OPK_FAST) << OpcodeTable[q].name;
        }
    }
}

TEST(OpcodeTable, InstructionLengths) {
    struct Case {
        const char* name;
        std::vector<uint8_t> code;
        uint32_t pc;
        int length;
    };
    const std::vector<Case> cases = {
        {"iadd", {OP_IADD}, 0, 1},
        {"sipush", {OP_SIPUSH, 0, 1}, 0, 3},
        {"invokeinterface", {OP_INVOKEINTERFACE, 0, 1, 1, 0}, 0, 5},
        {"invokeinterface_cached", {OP_INVOKEINTERFACE_CACHED, 0, 1, 1, 0}, 0, 5},
        {"multianewarray_quick", {OP_MULTIANEWARRAY_QUICK, 0, 1, 2}, 0, 4},
        {"putfield_local0", {OP_PUTFIELD_LOCAL0, 4, 0, 1}, 0, 4},
        {"if_icmplt_const", {OP_IF_ICMPLT_CONST, 4, 0, 0, 7}, 0, 5},
        {"goto_w", {OP_GOTO_W, 0, 0, 0, 5}, 0, 5},
        {"wide iload", {OP_WIDE, OP_ILOAD, 1, 0}, 0, 4},
        {"wide iinc", {OP_WIDE, OP_IINC, 1, 0, 0, 5}, 0, 6},
        {"step baload_ifeq", {OP_STEP, STEP_BALOAD_IFEQ, 0, 7}, 0, 4},
        {"step load_field_n", {OP_STEP, STEP_LOAD_FIELD_N, 4, 0, 1}, 0, 5},
        {"step past the table", {OP_STEP, 0xFF}, 0, 2},
        // padding to the next multiple of 4 after the opcode, then default, low, high, offsets
        {"tableswitch at 0, two targets",
         {OP_TABLESWITCH, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0},
         0,
         24},
        {"tableswitch at 3, no padding",
         {0, 0, 0, OP_TABLESWITCH, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 5, 0, 0, 0, 0},
         3,
         17},
        {"lookupswitch at 1, one pair",
         {0, OP_LOOKUPSWITCH, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0, 0},
         1,
         19},
    };
    for (const Case& c : cases) EXPECT_EQ(instructionLength(c.code.data(), c.pc), c.length) << c.name;
}

}  // namespace

// Each effect is "*" or an optional '!', the letters taken, '>' and the letters left.
TEST(OpcodeTable, StackEffectsAreWellFormed) {
    const std::string letters = "IFJDARNCW";
    for (int op = 0; op < 256; op++) {
        std::string e = OpcodeTable[op].stack;
        if (e == "*") continue;
        size_t from = e[0] == '!' ? 1 : 0;
        EXPECT_EQ(e.find('>'), e.rfind('>')) << OpcodeTable[op].name << " \"" << e << "\"";
        ASSERT_NE(e.find('>'), std::string::npos) << OpcodeTable[op].name << " \"" << e << "\"";
        for (size_t i = from; i < e.size(); i++) {
            if (e[i] == '>') continue;
            if (e[i] == '[') {
                ASSERT_LT(i + 1, e.size()) << OpcodeTable[op].name;
                EXPECT_NE(std::string("ZBCSIJFD").find(e[++i]), std::string::npos) << OpcodeTable[op].name;
                continue;
            }
            EXPECT_NE(letters.find(e[i]), std::string::npos) << OpcodeTable[op].name << " \"" << e << "\"";
        }
    }
}

// The words an effect takes and leaves, and a quick form leaves the stack as the
// instruction it replaces does.
TEST(OpcodeTable, StackWordsOfEffects) {
    struct Case {
        const char* effect;
        int taken, left, references;
    };
    const Case cases[] = {
        {">", 0, 0, 0},     {">N", 0, 1, 1},  {"JI>J", 3, 2, 0}, {"[JIJ>", 4, 0, 0},
        {"!AI>A", 2, 1, 1}, {"A>C", 1, 1, 1}, {"I>D", 1, 2, 0},  {"RR>", 2, 0, 0},
    };
    for (const Case& c : cases) {
        StackWords w = stackWordsOf(c.effect);
        EXPECT_TRUE(w.byTable) << c.effect;
        EXPECT_EQ(w.taken, c.taken) << c.effect;
        EXPECT_EQ(w.left, c.left) << c.effect;
        EXPECT_EQ(w.references, c.references) << c.effect;
    }
    EXPECT_FALSE(stackWordsOf("*").byTable);
    const std::pair<Opcode, Opcode> quick[] = {
        {OP_NEW, OP_NEW_QUICK},
        {OP_ANEWARRAY, OP_ANEWARRAY_QUICK},
        {OP_CHECKCAST, OP_CHECKCAST_QUICK},
        {OP_INSTANCEOF, OP_INSTANCEOF_QUICK},
    };
    for (const auto& q : quick) {
        const StackWords& a = OpcodeStackWords[q.first];
        const StackWords& b = OpcodeStackWords[q.second];
        EXPECT_EQ(a.taken, b.taken) << OpcodeTable[q.second].name;
        EXPECT_EQ(a.left, b.left) << OpcodeTable[q.second].name;
        EXPECT_EQ(a.references, b.references) << OpcodeTable[q.second].name;
    }
}

// Each combined step takes and leaves the words its group takes and leaves, by the
// opcode table (dup and dup2 copy one and two words, iinc none); its length is the group's, less
// nothing a pending step needs, so that the step it rewrites itself into fits in place.
TEST(StepTable, StepsAgreeWithTheirGroups) {
    struct Case {
        Step step;
        std::vector<Opcode> group;
        Step resolvedFrom;  // the pending step this one replaces, or STEP_ILLEGAL
    };
    const Case cases[] = {
        {STEP_BALOAD_IFEQ, {OP_BALOAD, OP_IFEQ}, STEP_ILLEGAL},
        {STEP_BALOAD_IFNE, {OP_BALOAD, OP_IFNE}, STEP_ILLEGAL},
        {STEP_LOAD_FIELD, {OP_ALOAD_1, OP_GETFIELD_QUICK}, STEP_FIELD_PENDING_1},
        {STEP_LOAD_FIELDP, {OP_ALOAD_2, OP_GETFIELDP_QUICK}, STEP_FIELD_PENDING_2},
        {STEP_LOAD_FIELD2, {OP_ALOAD_3, OP_GETFIELD2_QUICK}, STEP_FIELD_PENDING_3},
        {STEP_LOAD_FIELD, {OP_ALOAD_0, OP_GETFIELD_QUICK}, STEP_FIELD_PENDING_0},
        {STEP_LOAD_FIELD_N, {OP_ALOAD, OP_GETFIELD_QUICK}, STEP_FIELD_PENDING_N},
        {STEP_LOAD_FIELDP_N, {OP_ALOAD, OP_GETFIELDP_QUICK}, STEP_FIELD_PENDING_N},
        {STEP_LOAD_FIELD2_N, {OP_ALOAD, OP_GETFIELD2_QUICK}, STEP_FIELD_PENDING_N},
        {STEP_DUP_FIELD, {OP_DUP, OP_GETFIELD_QUICK}, STEP_DUP_FIELD_PENDING},
        {STEP_DUP_FIELDP, {OP_DUP, OP_GETFIELDP_QUICK}, STEP_DUP_FIELD_PENDING},
        {STEP_DUP_FIELD2, {OP_DUP, OP_GETFIELD2_QUICK}, STEP_DUP_FIELD_PENDING},
        {STEP_ELEMENT_ADD, {OP_ALOAD, OP_ILOAD, OP_IADD_CONST}, STEP_ILLEGAL},
        {STEP_ELEMENT_LOCAL, {OP_ALOAD, OP_ILOAD, OP_IADD_LOCAL}, STEP_ILLEGAL},
        {STEP_ALOAD_ILOAD, {OP_ALOAD, OP_ILOAD}, STEP_ILLEGAL},
        {STEP_IALOAD_ADD, {OP_ALOAD, OP_ILOAD, OP_IADD_CONST, OP_IALOAD}, STEP_ILLEGAL},
        {STEP_IALOAD_SUM, {OP_ALOAD, OP_ILOAD, OP_IADD_LOCAL, OP_IALOAD}, STEP_ILLEGAL},
        {STEP_BALOAD_IFEQ_AT, {OP_ALOAD, OP_ILOAD, OP_BALOAD, OP_IFEQ}, STEP_ILLEGAL},
        {STEP_BALOAD_IFNE_AT, {OP_ALOAD, OP_ILOAD, OP_BALOAD, OP_IFNE}, STEP_ILLEGAL},
        {STEP_DALOAD_AT, {OP_ALOAD, OP_ILOAD, OP_DALOAD}, STEP_ILLEGAL},
        {STEP_IDIV_K, {OP_ILOAD, OP_BIPUSH, OP_IDIV}, STEP_ILLEGAL},
        {STEP_IREM_K, {OP_ILOAD, OP_BIPUSH, OP_IREM}, STEP_ILLEGAL},
        {STEP_DALOAD_DUP, {OP_ALOAD, OP_ILOAD, OP_DUP2, OP_DALOAD}, STEP_ILLEGAL},
        // the stores take the value their group leaves between its loads and the store
        {STEP_IASTORE_AT, {OP_ALOAD, OP_ILOAD, OP_IASTORE}, STEP_ILLEGAL},
        {STEP_IASTORE_ADD, {OP_ALOAD, OP_ILOAD, OP_IADD_CONST, OP_IASTORE}, STEP_ILLEGAL},
        {STEP_BASTORE_AT, {OP_ALOAD, OP_ILOAD, OP_BASTORE}, STEP_ILLEGAL},
        {STEP_BASTORE_ADD, {OP_ALOAD, OP_ILOAD, OP_IADD_CONST, OP_BASTORE}, STEP_ILLEGAL},
        {STEP_CASTORE_AT, {OP_ALOAD, OP_ILOAD, OP_CASTORE}, STEP_ILLEGAL},
        {STEP_CASTORE_ADD, {OP_ALOAD, OP_ILOAD, OP_IADD_CONST, OP_SASTORE}, STEP_ILLEGAL},
        {STEP_IASTORE_THIS, {OP_GETFIELDP_LOCAL0, OP_IASTORE}, STEP_ILLEGAL},
        {STEP_BASTORE_THIS, {OP_GETFIELDP_LOCAL0, OP_BASTORE}, STEP_ILLEGAL},
        {STEP_CASTORE_THIS, {OP_GETFIELDP_LOCAL0, OP_CASTORE}, STEP_ILLEGAL},
    };
    // the double arithmetic steps, each family with each of its four operations
    std::vector<Case> all(std::begin(cases), std::end(cases));
    const Opcode arithmetic[] = {OP_DADD, OP_DSUB, OP_DMUL, OP_DDIV};
    for (int i = 0; i < 4; i++) {
        Opcode op = arithmetic[i];
        all.push_back({(Step)(STEP_DLL_ADD + i), {OP_DLOAD, OP_DLOAD, op}, STEP_ILLEGAL});
        all.push_back({(Step)(STEP_DL_ADD + i), {OP_DLOAD, op}, STEP_ILLEGAL});
        all.push_back({(Step)(STEP_DS_ADD + i), {op, OP_DSTORE}, STEP_ILLEGAL});
        all.push_back({(Step)(STEP_DLLS_ADD + i), {OP_DLOAD, OP_DLOAD, op, OP_DSTORE}, STEP_ILLEGAL});
        all.push_back({(Step)(STEP_DLS_ADD + i), {OP_DLOAD, op, OP_DSTORE}, STEP_ILLEGAL});
        all.push_back({(Step)(STEP_DKL_ADD + i), {OP_LDC2_W, OP_DLOAD_0, op}, STEP_ILLEGAL});
        all.push_back({(Step)(STEP_DALOAD_ADD + i), {OP_ALOAD, OP_ILOAD, OP_DALOAD, op}, STEP_ILLEGAL});
        all.push_back({(Step)(STEP_DASTORE_ADD + i), {op, OP_DASTORE}, STEP_ILLEGAL});
        for (int j = 0; j < 4; j++) {
            Opcode op2 = arithmetic[j];
            all.push_back(
                {(Step)(STEP_DLX_ADDADD + 4 * i + j), {OP_DLOAD, op, OP_DLOAD, op2, OP_DSTORE}, STEP_ILLEGAL});
            all.push_back({(Step)(STEP_DLLX_ADDADD + 4 * i + j),
                           {OP_DLOAD, OP_DLOAD, op, OP_DLOAD, op2, OP_DSTORE},
                           STEP_ILLEGAL});
        }
    }
    for (int i = 0; i < 2; i++) {
        Opcode op = arithmetic[i];
        all.push_back({(Step)(STEP_DLLMA_ADD + i), {OP_DLOAD, OP_DLOAD, OP_DMUL, op}, STEP_ILLEGAL});
        all.push_back({(Step)(STEP_DLLMAS_ADD + i), {OP_DLOAD, OP_DLOAD, OP_DMUL, op, OP_DSTORE}, STEP_ILLEGAL});
    }
    // the double field steps, resolved from their pending steps
    for (int i = 0; i < 4; i++) {
        Opcode op = arithmetic[i];
        all.push_back({(Step)(STEP_FOP_ADD + i), {OP_ALOAD_1, OP_GETFIELD2_QUICK, op}, STEP_FOP_PENDING});
        all.push_back({(Step)(STEP_LFOP_ADD + i), {OP_DLOAD_1, OP_ALOAD_2, OP_GETFIELD2_QUICK, op}, STEP_LFOP_PENDING});
        all.push_back({(Step)(STEP_FST_ADD + i), {op, OP_PUTFIELD2_QUICK}, (Step)(STEP_FST_PENDING_ADD + i)});
    }
    all.push_back({STEP_UPD, {OP_ALOAD_1, OP_DUP, OP_GETFIELD_QUICK}, STEP_UPD_PENDING});
    all.push_back({STEP_UPDP, {OP_ALOAD_1, OP_DUP, OP_GETFIELDP_QUICK}, STEP_UPD_PENDING});
    all.push_back({STEP_UPD2, {OP_ALOAD_1, OP_DUP, OP_GETFIELD2_QUICK}, STEP_UPD_PENDING});
    // and the int ones
    const Opcode intArithmetic[] = {OP_IADD, OP_ISUB, OP_IMUL, OP_IAND, OP_IOR, OP_IXOR};
    for (int i = 0; i < 6; i++) {
        Opcode op = intArithmetic[i];
        all.push_back({(Step)(STEP_ILLS_ADD + i), {OP_ILOAD, OP_ILOAD, op, OP_ISTORE}, STEP_ILLEGAL});
        all.push_back({(Step)(STEP_ILLSP_ADD + i), {OP_ILOAD_1, OP_ILOAD_2, op, OP_ISTORE_3}, STEP_ILLEGAL});
    }
    // and the loop steps, one for each combined test they close a loop on
    for (int i = 0; i <= STEP_LOOPK_LE - STEP_LOOP_EQ; i++) {
        all.push_back({(Step)(STEP_LOOP_EQ + i), {OP_IINC, OP_GOTO}, STEP_ILLEGAL});
        all.push_back({(Step)(STEP_ADDLOOP_EQ + i), {OP_ILOAD, OP_ILOAD, OP_IADD, OP_ISTORE, OP_GOTO}, STEP_ILLEGAL});
    }
    for (int i = 0; i <= STEP_LENLOOP_LE - STEP_LENLOOP_EQ; i++)
        all.push_back({(Step)(STEP_LENLOOP_EQ + i), {OP_IINC, OP_GOTO}, STEP_ILLEGAL});
    // an array's length and an int field of this with each compare and branch, and the
    // long and double compares with each branch on their result
    for (int i = 0; i <= OP_IF_ICMPLE - OP_IF_ICMPEQ; i++) {
        all.push_back({(Step)(STEP_LEN_ICMPEQ + i), {OP_ARRAYLENGTH, (Opcode)(OP_IF_ICMPEQ + i)}, STEP_ILLEGAL});
        all.push_back({(Step)(STEP_THIS_ICMPEQ + i), {OP_GETFIELD_LOCAL0, (Opcode)(OP_IF_ICMPEQ + i)}, STEP_ILLEGAL});
    }
    for (int i = 0; i <= OP_IFLE - OP_IFEQ; i++) {
        all.push_back({(Step)(STEP_LCMP_IFEQ + i), {OP_LCMP, (Opcode)(OP_IFEQ + i)}, STEP_ILLEGAL});
        all.push_back({(Step)(STEP_DCMPL_IFEQ + i), {OP_DCMPL, (Opcode)(OP_IFEQ + i)}, STEP_ILLEGAL});
        all.push_back({(Step)(STEP_DCMPG_IFEQ + i), {OP_DCMPG, (Opcode)(OP_IFEQ + i)}, STEP_ILLEGAL});
        all.push_back({(Step)(STEP_KCMPL_IFEQ + i), {OP_LDC2_W, OP_DCMPL, (Opcode)(OP_IFEQ + i)}, STEP_ILLEGAL});
        all.push_back({(Step)(STEP_KCMPG_IFEQ + i), {OP_LDC2_W, OP_DCMPG, (Opcode)(OP_IFEQ + i)}, STEP_ILLEGAL});
    }
    std::set<int> covered;
    for (const Case& c : all) {
        const StepInfo& info = StepTable[c.step];
        covered.insert(c.step);
        int length = 0, words = 0, references = 0, counted = 0, branches = 0;
        for (Opcode op : c.group) {
            length += OpcodeTable[op].length;
            // float work counts for the slice, and so do double elements and a branch (taken)
            if (OpcodeTable[op].kind == OPK_FLOAT || op == OP_DALOAD || op == OP_DASTORE) counted++;
            if (OpcodeTable[op].format == OPF_BRANCH16) branches++;
            if (op == OP_IINC) continue;  // the stack stays as it is
            if (op == OP_DUP || op == OP_DUP2) {
                words += op == OP_DUP ? 1 : 2;
                continue;
            }
            if (op == OP_DSTORE || op == OP_ISTORE || op == OP_ISTORE_3) {
                words -= op == OP_DSTORE ? 2 : 1;
                continue;
            }
            StackWords w = OpcodeStackWords[op];
            ASSERT_TRUE(w.byTable) << OpcodeTable[op].name;
            words += w.left - w.taken;
            references = w.references;
        }
        StackWords e = StepStackWords[c.step];
        ASSERT_TRUE(e.byTable) << info.name;
        EXPECT_EQ(e.left - e.taken, words) << info.name;
        // what the last instruction leaves is what the step leaves on top
        bool store = c.group.back() == OP_DSTORE || c.group.back() == OP_ISTORE || c.group.back() == OP_ISTORE_3;
        int lastLeft = store ? 0 : OpcodeStackWords[c.group.back()].left;
        EXPECT_EQ(e.references >> (e.left - lastLeft), references) << info.name;
        EXPECT_LE(info.length, length) << info.name;
        // the operand letters make the length, and the step's counts are its group's
        EXPECT_EQ(info.length, 2 + strlen(info.operands)) << info.name;
        // (a loop's step counts the test behind its goto too, on leaving)
        EXPECT_EQ(info.counts + info.before, counted + branches + (c.group.back() == OP_GOTO)) << info.name;
        if (c.resolvedFrom != STEP_ILLEGAL) {
            EXPECT_EQ(StepTable[c.resolvedFrom].length, info.length) << info.name;
            EXPECT_EQ(StepTable[c.resolvedFrom].length, length) << StepTable[c.resolvedFrom].name;
            covered.insert(c.resolvedFrom);
        }
        // a group with a branch keeps its offset, in the last two operand bytes
        EXPECT_EQ(info.branch != 0, branches > 0) << info.name;
        if (info.branch != 0) {
            EXPECT_EQ(info.branch + 2, info.length) << info.name;
        }
        // the collector's walk finds the local a step's store writes at its last operand byte
        const uint8_t code[] = {OP_STEP, (uint8_t)c.step, 7, 8, 9, 10};
        int last = 4 + info.length;
        EXPECT_EQ(stepStoredLocal(code), store && c.group.back() == OP_DSTORE ? last : -1) << info.name;
        EXPECT_EQ(stepStoredIntLocal(code), store && c.group.back() != OP_DSTORE ? last : -1) << info.name;
    }
    // every step but the illegal one is checked here
    EXPECT_EQ(covered.size() + 1, (size_t)STEP_COUNT);
    for (int step : {(int)STEP_ILLEGAL, (int)STEP_FIELD_PENDING_N, (int)STEP_LFOP_PENDING, (int)STEP_FST_PENDING_ADD}) {
        const uint8_t code[] = {OP_STEP, (uint8_t)step, 7, 8, 9, 10};
        EXPECT_EQ(stepStoredLocal(code), -1) << StepTable[step].name;
        EXPECT_EQ(stepStoredIntLocal(code), -1) << StepTable[step].name;
    }
}
