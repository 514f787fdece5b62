// Float and double instructions: Java's rules where they are not plain IEEE
// arithmetic (conversions to integers, comparisons with NaN, remainders), constants,
// locals and arrays of floats and doubles, and wide.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <deque>
#include <functional>
#include <string>

#include "main_method.h"
#include "support/hookscope.h"
#include "support/vmasm.h"
#include "vm/core/floating.h"
#include "vm/core/hooks.h"
#include "vm/core/interp.h"

using namespace vmasm;

namespace {

// Float and double values are written as bit patterns and pushed with ldcInt and ldc2Long, so each
// case starts from exact bits rather than from a C++ literal's conversion.
const int32_t F_NAN = 0x7FC00000;
const int32_t F_3E10 = 0x50DF8476;  // 3.0e10f
const int32_t F_MINUS_3E10 = (int32_t)0xD0DF8476;
const int32_t F_1E19 = 0x5F0AC723;  // 1.0e19f
const int32_t F_1_5 = 0x3FC00000;
const int32_t F_MINUS_1_5 = (int32_t)0xBFC00000;
const int32_t F_0_1 = 0x3DCCCCCD;
const int32_t F_0_2 = 0x3E4CCCCD;
const int32_t F_5_5 = 0x40B00000;
const int32_t F_MINUS_5_5 = (int32_t)0xC0B00000;
const int32_t F_2 = 0x40000000;
const int32_t F_1 = 0x3F800000;
const int64_t D_NAN = 0x7FF8000000000000;
const int64_t D_1E19 = 0x43E158E460913D00;
const int64_t D_MINUS_1E19 = (int64_t)0xC3E158E460913D00;
const int64_t D_3E10 = 0x421BF08EB0000000;
const int64_t D_MINUS_3E10 = (int64_t)0xC21BF08EB0000000;
const int64_t D_0_1 = 0x3FB999999999999A;
const int64_t D_0_2 = 0x3FC999999999999A;
const int64_t D_123_9 = 0x405EF9999999999A;
const int64_t D_MIN_INT = (int64_t)0xC1E0000000000000;  // -2147483648.0
const int64_t D_5_5 = 0x4016000000000000;
const int64_t D_2 = 0x4000000000000000;

// One computation: code leaves a value on main's stack, runCases stores it in a static, and the
// stored bits are compared with expected.
struct ComputationCase {
    const char* name;
    bool wide;  // result is a long (two words), else an int
    std::function<void(Code&)> code;
    int64_t expected;
};

// main computes one value and stores it in the static int r or the static long l.
void runCases(const std::vector<ComputationCase>& cases) {
    for (const ComputationCase& c : cases) {
        Vm vm;
        ClassSpec& t = vm.cls("F");
        t.field("r", "I", ACC_STATIC).field("l", "J", ACC_STATIC);
        // 400 locals, so the wide cases can reach locals up to 300; the long at 260 takes locals
        // 260 and 261.
        Code& code = t.method("main", MAIN_SIG, MAIN_FLAGS).locals(400).code;
        c.code(code);
        if (c.wide)
            code.putstatic("F", "l", "J");
        else
            code.putstatic("F", "r", "I");
        code.op(OP_RETURN);
        int64_t got = 0;
        // After the run, a long's 8 bytes are copied as one 64-bit value from its two cells. An
        // int is read from its single cell.
        vm.afterRun = [&] {
            cell* r = vm.staticAddress("F", c.wide ? "l" : "r");
            if (c.wide)
                memcpy(&got, r, 8);
            else
                got = r[0];
        };
        RunResult result = vm.run("F");
        EXPECT_EQ(result.exitCode, 0) << c.name << "\n" << result.trace;
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

// Pushes the float's bits as an int constant, and the float instruction reads that same cell as a
// float. So floats(F_5_5, F_2, OP_FSUB) computes 5.5 - 2. The two-operand forms push a before b,
// so a is the left operand.
std::function<void(Code&)> floats(int32_t a, uint8_t op) {
    return [=](Code& c) { c.ldcInt(a).op(op); };
}
std::function<void(Code&)> floats(int32_t a, int32_t b, uint8_t op) {
    return [=](Code& c) { c.ldcInt(a).ldcInt(b).op(op); };
}
// The double forms push a value's 64 bits with ldc2Long, the left operand first, exactly as the
// float forms do with ints.
std::function<void(Code&)> doubles(int64_t a, uint8_t op) {
    return [=](Code& c) { c.ldc2Long(a).op(op); };
}
std::function<void(Code&)> doubles(int64_t a, int64_t b, uint8_t op) {
    return [=](Code& c) { c.ldc2Long(a).ldc2Long(b).op(op); };
}

// Java's rules: NaN converts to 0, and values outside the target's range, infinities included,
// saturate at its minimum or maximum. f2l of 3e10 gives 30000001024 rather than 30000000000
// because the float constant holds the nearest float, while the double constant in d2l is exact.
TEST(FloatingPoint, ConversionsToIntegers) {
    runCases({
        {"f2i NaN", false, floats(F_NAN, OP_F2I), 0},
        {"f2i 3e10 saturates", false, floats(F_3E10, OP_F2I), INT32_MAX},
        {"f2i -3e10 saturates", false, floats(F_MINUS_3E10, OP_F2I), INT32_MIN},
        {"f2i 1.5 truncates", false, floats(F_1_5, OP_F2I), 1},
        {"f2i -1.5 truncates toward zero", false, floats(F_MINUS_1_5, OP_F2I), -1},
        {"f2i 2^31 exactly", false, floats(0x4F000000, OP_F2I), INT32_MAX},
        {"f2i -2^31 exactly", false, floats((int32_t)0xCF000000, OP_F2I), INT32_MIN},
        {"f2i +infinity", false, floats(0x7F800000, OP_F2I), INT32_MAX},
        {"f2l NaN", true, floats(F_NAN, OP_F2L), 0},
        {"f2l 1e19 saturates", true, floats(F_1E19, OP_F2L), INT64_MAX},
        {"f2l -infinity", true, floats((int32_t)0xFF800000, OP_F2L), INT64_MIN},
        {"f2l 3e10 fits", true, floats(F_3E10, OP_F2L), 30000001024LL},
        {"d2i NaN", false, doubles(D_NAN, OP_D2I), 0},
        {"d2i 3e10 saturates", false, doubles(D_3E10, OP_D2I), INT32_MAX},
        {"d2i -3e10 saturates", false, doubles(D_MINUS_3E10, OP_D2I), INT32_MIN},
        {"d2i -2^31 exactly", false, doubles(D_MIN_INT, OP_D2I), INT32_MIN},
        {"d2i 123.9 truncates", false, doubles(D_123_9, OP_D2I), 123},
        {"d2l 1e19 saturates", true, doubles(D_1E19, OP_D2L), INT64_MAX},
        {"d2l -1e19 saturates", true, doubles(D_MINUS_1E19, OP_D2L), INT64_MIN},
        {"d2l NaN", true, doubles(D_NAN, OP_D2L), 0},
        {"d2l 3e10 fits", true, doubles(D_3E10, OP_D2L), 30000000000LL},
    });
}

// fcmpl and dcmpl push -1 when either operand is NaN, and fcmpg and dcmpg push 1. Otherwise all
// four push -1, 0 or 1 by order, and 0.0 compares equal to -0.0.
TEST(FloatingPoint, ComparisonsWithNaN) {
    runCases({
        {"fcmpl NaN", false, floats(F_NAN, F_1, OP_FCMPL), -1},
        {"fcmpg NaN", false, floats(F_NAN, F_1, OP_FCMPG), 1},
        {"fcmpl NaN on the right", false, floats(F_1, F_NAN, OP_FCMPL), -1},
        {"fcmpg NaN on the right", false, floats(F_1, F_NAN, OP_FCMPG), 1},
        {"fcmpl less", false, floats(F_1, F_2, OP_FCMPL), -1},
        {"fcmpg less", false, floats(F_1, F_2, OP_FCMPG), -1},
        {"fcmpl greater", false, floats(F_2, F_1, OP_FCMPL), 1},
        {"fcmpg 0.0 and -0.0 are equal", false, floats(0, (int32_t)0x80000000, OP_FCMPG), 0},
        {"dcmpl NaN", false, doubles(D_NAN, D_2, OP_DCMPL), -1},
        {"dcmpg NaN", false, doubles(D_NAN, D_2, OP_DCMPG), 1},
        {"dcmpl greater", false, doubles(D_5_5, D_2, OP_DCMPL), 1},
        {"dcmpg less", false, doubles(D_2, D_5_5, OP_DCMPG), -1},
        {"dcmpl equal", false, doubles(D_2, D_2, OP_DCMPL), 0},
    });
}

// Results are compared as bits, so a wrong sign of zero or a result one unit off fails. The
// remainder keeps the dividend's sign: -5.5 % 2 gives F_MINUS_1_5's bits, not 0.5. A remainder by
// zero is checked by comparing the result with itself. That comparison is unordered for NaN, so
// FCMPG gives 1 and DCMPL gives -1.
TEST(FloatingPoint, Arithmetic) {
    runCases({
        {"0.1 + 0.2 as doubles", true, doubles(D_0_1, D_0_2, OP_DADD), 0x3FD3333333333334},
        {"0.1f + 0.2f", false, floats(F_0_1, F_0_2, OP_FADD), 0x3E99999A},
        {"frem 5.5 % 2", false, floats(F_5_5, F_2, OP_FREM), 0x3FC00000},
        {"frem -5.5 % 2 keeps the dividend's sign", false, floats(F_MINUS_5_5, F_2, OP_FREM), (int32_t)0xBFC00000},
        // NaN's bits are the platform's: compare the result with itself
        {"frem by zero is NaN", false, [](Code& c) { c.ldcInt(F_5_5).ldcInt(0).op(OP_FREM).op(OP_DUP).op(OP_FCMPG); },
         1},
        {"drem by zero is NaN", false,
         [](Code& c) { c.ldc2Long(D_5_5).ldc2Long(0).op(OP_DREM).op(OP_DUP2).op(OP_DCMPL); }, -1},
        {"drem 5.5 % 2", true, doubles(D_5_5, D_2, OP_DREM), 0x3FF8000000000000},
        {"fsub", false, floats(F_5_5, F_2, OP_FSUB), 0x40600000},
        {"fmul", false, floats(F_5_5, F_2, OP_FMUL), 0x41300000},
        {"fdiv by zero", false, floats(F_1, 0, OP_FDIV), 0x7F800000},
        {"dsub", true, doubles(D_5_5, D_2, OP_DSUB), 0x400C000000000000},
        {"dmul", true, doubles(D_5_5, D_2, OP_DMUL), 0x4026000000000000},
        {"ddiv", true, doubles(D_5_5, D_2, OP_DDIV), 0x4006000000000000},
        // a product added or subtracted at once may run as one step: the product is
        // still rounded on its own (no fused multiply-add) and the order kept
        {"dmul then dadd", true, [](Code& c) { c.ldc2Long(D_5_5).ldc2Long(D_2).ldc2Long(D_2).op(OP_DMUL).op(OP_DADD); },
         0x4023000000000000},
        {"dmul then dsub subtracts the product", true,
         [](Code& c) { c.ldc2Long(D_5_5).ldc2Long(D_2).ldc2Long(D_2).op(OP_DMUL).op(OP_DSUB); }, 0x3FF8000000000000},
        // (1 + 2^-30)^2 = 1 + 2^-29 + 2^-60 rounds to 1 + 2^-29; fused it would leave -2^-60
        {"dmul then dsub rounds the product first", true,
         [](Code& c) {
             // The second constant is duplicated and multiplied by itself, and the product is
             // subtracted from the first constant: a - b*b. This is 0 only when b*b is rounded
             // before the subtraction.
             c.ldc2Long(0x3FF0000000800000).ldc2Long(0x3FF0000000400000).op(OP_DUP2).op(OP_DMUL).op(OP_DSUB);
         },
         0},
        {"dmul then dmul stays two products", true,
         [](Code& c) { c.ldc2Long(D_5_5).ldc2Long(D_2).ldc2Long(D_2).op(OP_DMUL).op(OP_DMUL); }, 0x4036000000000000},
        {"fneg of 0 is -0", false, floats(0, OP_FNEG), (int32_t)0x80000000},
        {"dneg", true, doubles(D_2, OP_DNEG), (int64_t)0xC000000000000000},
    });
}

// 16777217 is 2^24 + 1, which needs 25 significant bits; a float has 24, so i2f rounds it to 2^24.
// l2d rounds 2^53 + 1 to 2^53 the same way. f2d widens float 0.1 exactly, so its bits differ from
// D_0_1, while d2f rounds D_0_1 back to F_0_1.
TEST(FloatingPoint, ConversionsBetweenFormats) {
    runCases({
        {"i2f rounds 2^24 + 1", false, [](Code& c) { c.ldcInt(16777217).op(OP_I2F); }, 0x4B800000},
        {"i2d", true, [](Code& c) { c.iconst(-3).op(OP_I2D); }, (int64_t)0xC008000000000000},
        {"l2f", false, [](Code& c) { c.ldc2Long(1LL << 40).op(OP_L2F); }, 0x53800000},
        {"l2d rounds 2^53 + 1", true, [](Code& c) { c.ldc2Long((1LL << 53) + 1).op(OP_L2D); }, 0x4340000000000000},
        {"f2d", true, floats(F_0_1, OP_F2D), 0x3FB99999A0000000},
        {"d2f", false, doubles(D_0_1, OP_D2F), F_0_1},
        {"d2f overflows to infinity", false, doubles(0x7FE0000000000000, OP_D2F), 0x7F800000},
    });
}

// The fstore_n case stores 2 in local 3 and 1 in local 0, then computes local 3 - local 0 = 1. The
// dstore_n case uses locals 1 and 3 because a double takes two locals (1-2 and 3-4), giving 5.5 -
// 1 = 4.5. wide gives a 16-bit local index. wide iinc also takes a 16-bit increment, so
// (uint16_t)-1000 is read back as -1000: 5 - 1000 = -995.
TEST(FloatingPoint, ConstantsLocalsAndArrays) {
    runCases({
        {"fconst_0", false, [](Code& c) { c.op(OP_FCONST_0); }, 0},
        {"fconst_1", false, [](Code& c) { c.op(OP_FCONST_1); }, F_1},
        {"fconst_2", false, [](Code& c) { c.op(OP_FCONST_2); }, F_2},
        {"dconst_0", true, [](Code& c) { c.op(OP_DCONST_0); }, 0},
        {"dconst_1", true, [](Code& c) { c.op(OP_DCONST_1); }, 0x3FF0000000000000},
        {"fstore_n and fload_n", false,
         [](Code& c) {
             c.op(OP_FCONST_2)
                 .op(OP_FSTORE_3)
                 .op(OP_FCONST_1)
                 .op(OP_FSTORE_0)
                 .op(OP_FLOAD_3)
                 .op(OP_FLOAD_0)
                 .op(OP_FSUB);
         },
         F_1},
        {"fstore and fload", false, [](Code& c) { c.ldcInt(F_5_5).op(OP_FSTORE).u1(9).op(OP_FLOAD).u1(9); }, F_5_5},
        {"dstore_n and dload_n", true,
         [](Code& c) {
             c.ldc2Long(D_5_5)
                 .op(OP_DSTORE_1)
                 .op(OP_DCONST_1)
                 .op(OP_DSTORE_3)
                 .op(OP_DLOAD_1)
                 .op(OP_DLOAD_3)
                 .op(OP_DSUB);
         },
         0x4012000000000000},
        {"dstore and dload", true, [](Code& c) { c.ldc2Long(D_0_1).op(OP_DSTORE).u1(7).op(OP_DLOAD).u1(7); }, D_0_1},
        {"fastore and faload", false,
         [](Code& c) {
             c.iconst(3)
                 .newarray(T_FLOAT)
                 .astore(5)
                 .aload(5)
                 .iconst(2)
                 .ldcInt(F_5_5)
                 .op(OP_FASTORE)
                 .aload(5)
                 .iconst(2)
                 .op(OP_FALOAD);
         },
         F_5_5},
        {"dastore and daload", true,
         [](Code& c) {
             c.iconst(3)
                 .newarray(T_DOUBLE)
                 .astore(5)
                 .aload(5)
                 .iconst(1)
                 .ldc2Long(D_0_2)
                 .op(OP_DASTORE)
                 .aload(5)
                 .iconst(1)
                 .op(OP_DALOAD);
         },
         D_0_2},
        {"wide istore and iload of local 300", false,
         [](Code& c) { c.sipush(1234).op(OP_WIDE).op(OP_ISTORE).u2(300).op(OP_WIDE).op(OP_ILOAD).u2(300); }, 1234},
        {"wide iinc by -1000", false,
         [](Code& c) {
             c.iconst(5)
                 .op(OP_WIDE)
                 .op(OP_ISTORE)
                 .u2(299)
                 .op(OP_WIDE)
                 .op(OP_IINC)
                 .u2(299)
                 .u2((uint16_t)-1000)
                 .op(OP_WIDE)
                 .op(OP_ILOAD)
                 .u2(299);
         },
         -995},
        {"wide lstore and lload", true,
         [](Code& c) { c.ldc2Long(0x123456789A).op(OP_WIDE).op(OP_LSTORE).u2(260).op(OP_WIDE).op(OP_LLOAD).u2(260); },
         0x123456789A},
        {"wide dstore and dload", true,
         [](Code& c) { c.ldc2Long(D_0_1).op(OP_WIDE).op(OP_DSTORE).u2(270).op(OP_WIDE).op(OP_DLOAD).u2(270); }, D_0_1},
        {"wide fstore and fload", false,
         [](Code& c) { c.ldcInt(F_0_2).op(OP_WIDE).op(OP_FSTORE).u2(280).op(OP_WIDE).op(OP_FLOAD).u2(280); }, F_0_2},
        {"wide astore and aload", false,
         [](Code& c) {
             c.iconst(4).newarray(T_INT).op(OP_WIDE).op(OP_ASTORE).u2(290).op(OP_WIDE).op(OP_ALOAD).u2(290).op(
                 OP_ARRAYLENGTH);
         },
         4},
    });
}

// Two-word values move as they are: a signalling NaN (which an x87 load would quiet)
// and a value whose halves differ keep every bit through locals, arrays, the stack and
// static fields.
TEST(FloatingPoint, TwoWordMovesKeepEveryBit) {
    const int64_t D_SNAN = 0x7FF0000000000001;
    const int64_t HALVES = 0x0123456789ABCDEF;
    std::vector<ComputationCase> cases;
    // A deque keeps each string in place as more are added, so the c_str pointers stored in the
    // cases stay valid. A vector could move its strings when it grew.
    std::deque<std::string> names;  // the cases' names, kept in place
    // The seven moves below run for each of the two values, so there are 14 cases.
    for (int64_t v : {D_SNAN, HALVES}) {
        const char* suffix = v == D_SNAN ? " (signalling NaN)" : " (mixed halves)";
        auto named = [&](const char* what) { return names.emplace_back(std::string(what) + suffix).c_str(); };
        cases.push_back(
            {named("dstore_2 and dload_2"), true, [v](Code& c) { c.ldc2Long(v).op(OP_DSTORE_2).op(OP_DLOAD_2); }, v});
        cases.push_back({named("dstore and dload"), true,
                         [v](Code& c) { c.ldc2Long(v).op(OP_DSTORE).u1(11).op(OP_DLOAD).u1(11); }, v});
        cases.push_back(
            {named("lstore_1 and lload_1"), true, [v](Code& c) { c.ldc2Long(v).op(OP_LSTORE_1).op(OP_LLOAD_1); }, v});
        cases.push_back({named("dastore and daload"), true,
                         [v](Code& c) {
                             c.iconst(2).newarray(T_DOUBLE).astore(5).aload(5).iconst(1).ldc2Long(v).op(OP_DASTORE);
                             c.aload(5).iconst(1).op(OP_DALOAD);
                         },
                         v});
        cases.push_back({named("lastore and laload"), true,
                         [v](Code& c) {
                             c.iconst(2).newarray(T_LONG).astore(5).aload(5).iconst(0).ldc2Long(v).op(OP_LASTORE);
                             c.aload(5).iconst(0).op(OP_LALOAD);
                         },
                         v});
        cases.push_back({named("dup2 and pop2"), true, [v](Code& c) { c.ldc2Long(v).op(OP_DUP2).op(OP_POP2); }, v});
        cases.push_back({named("putstatic and getstatic"), true,
                         [v](Code& c) { c.ldc2Long(v).putstatic("F", "l", "J").getstatic("F", "l", "J"); }, v});
    }
    runCases(cases);
}

// Counts the calls that reach countedRoot, whether through the native method or as the hook; it is
// reset before each run.
int RootCalls;

// The square root as the library's native takes it, counting its calls.
void countedRoot() {
    RootCalls++;
    // The double argument lies in the two cells ending at sp, and sp - 1 addresses the first of
    // them. The root is written back in place because the (D)D result occupies the same two cells.
    cell* sp = Regs.sp;
    setDouble(sp - 1, sqrt(getDouble(sp - 1)));
}

// The square-root native named by the core's hook runs as the processor's square root
// once its call is quick: the first call (through the slow path) reaches the native, the
// second (quick) does not, and both give the correctly rounded root, -0.0 for -0.0 and
// NaN below zero. Without the hook the native runs both times.
TEST(FloatingPoint, SquareRootNativeGivesTheCorrectlyRoundedRoot) {
    const int64_t D_MINUS_0 = (int64_t)0x8000000000000000;
    const int64_t D_INFINITY = 0x7FF0000000000000;
    struct Root {
        const char* name;
        int64_t argument, expected;
    };
    const Root roots[] = {
        {"4", 0x4010000000000000, D_2},
        {"2", D_2, 0x3FF6A09E667F3BCD},
        {"0.1", D_0_1, 0x3FD43D136248490F},
        {"smallest subnormal", 1, 0x1E60000000000000},
        {"-0.0", D_MINUS_0, D_MINUS_0},
        {"infinity", D_INFINITY, D_INFINITY},
        {"-1", (int64_t)0xBFF0000000000000, D_NAN},
        {"NaN", D_NAN, D_NAN},
    };
    for (const Root& k : roots) {
        for (bool hooked : {true, false}) {
            SCOPED_TRACE(hooked ? "hooked" : "not hooked");
            // Hooked, the hook is set to countedRoot, the same function the native method is bound
            // to. Unhooked, the hook keeps its current value, so only the native's own calls are
            // counted.
            HookScope<NativeFunction> hook(CoreHooks.squareRootNative,
                                           hooked ? countedRoot : CoreHooks.squareRootNative);
            RootCalls = 0;
            Vm vm;
            ClassSpec& t = vm.cls("F");
            t.field("first", "J", ACC_STATIC).field("second", "J", ACC_STATIC);
            t.nativeMethod("root", "(D)D", ACC_STATIC, countedRoot);
            Code& c = t.method("main", MAIN_SIG, MAIN_FLAGS).locals(3).code;
            // The same invokestatic runs twice in a loop over local 1 = 0 and 1. Each result's
            // bits go into a long array and then into the statics first and second.
            c.iconst(2).newarray(T_LONG).astore(2).iconst(0).istore(1);
            c.label("loop").aload(2).iload(1).ldc2Long(k.argument).invokestatic("F", "root", "(D)D").op(OP_LASTORE);
            c.iinc(1, 1).iload(1).iconst(2).branch(OP_IF_ICMPLT, "loop");
            c.aload(2).iconst(0).op(OP_LALOAD).putstatic("F", "first", "J");
            c.aload(2).iconst(1).op(OP_LALOAD).putstatic("F", "second", "J");
            c.op(OP_RETURN);
            int64_t first = 0, second = 0;
            vm.afterRun = [&] {
                memcpy(&first, vm.staticAddress("F", "first"), 8);
                memcpy(&second, vm.staticAddress("F", "second"), 8);
            };
            RunResult r = vm.run("F");
            EXPECT_EQ(r.exitCode, 0) << k.name << "\n" << r.trace;
            EXPECT_EQ(RootCalls, hooked ? 1 : 2) << k.name;
            for (int64_t got : {first, second}) {
                // A NaN result may have any NaN bits, so it is accepted by d != d, which holds
                // only for NaN; other results must match bit for bit.
                if (k.expected == D_NAN) {
                    double d;
                    memcpy(&d, &got, 8);
                    EXPECT_TRUE(d != d) << k.name << ": " << std::hex << got;
                } else {
                    EXPECT_EQ(got, k.expected) << k.name << std::hex << ": " << got;
                }
            }
        }
    }
}

// Each access sits in a range with a handler for its expected exception. The handler sets r to 7,
// while falling through to the end sets 1, so r == 7 shows the access threw that exception. Index
// 2 of a two-element array is one past the end.
TEST(FloatingPoint, FloatArrayAccessChecksNullAndBounds) {
    struct ArrayCase {
        const char* name;
        std::function<void(Code&)> code;
        const char* exception;
    };
    const std::vector<ArrayCase> cases = {
        {"faload of null", [](Code& c) { c.op(OP_ACONST_NULL).iconst(0).op(OP_FALOAD).op(OP_POP); },
         "java/lang/NullPointerException"},
        {"daload at the length", [](Code& c) { c.iconst(2).newarray(T_DOUBLE).iconst(2).op(OP_DALOAD).op(OP_POP2); },
         "java/lang/ArrayIndexOutOfBoundsException"},
        {"fastore at -1", [](Code& c) { c.iconst(2).newarray(T_FLOAT).iconst(-1).op(OP_FCONST_1).op(OP_FASTORE); },
         "java/lang/ArrayIndexOutOfBoundsException"},
        {"dastore into null", [](Code& c) { c.op(OP_ACONST_NULL).iconst(0).op(OP_DCONST_1).op(OP_DASTORE); },
         "java/lang/NullPointerException"},
    };
    for (const ArrayCase& c : cases) {
        Vm vm;
        ClassSpec& t = vm.cls("F");
        t.field("r", "I", ACC_STATIC);
        MethodSpec& m = t.method("main", MAIN_SIG, MAIN_FLAGS).locals(2);
        m.code.label("start");
        c.code(m.code);
        m.code.label("end")
            .iconst(1)
            .putstatic("F", "r", "I")
            .op(OP_RETURN)
            .label("caught")
            .op(OP_POP)
            .iconst(7)
            .putstatic("F", "r", "I")
            .op(OP_RETURN);
        m.handler("start", "end", "caught", c.exception);
        int32_t r = 0;
        vm.afterRun = [&] { r = *vm.staticAddress("F", "r"); };
        RunResult result = vm.run("F");
        EXPECT_EQ(result.exitCode, 0) << c.name << "\n" << result.trace;
        EXPECT_EQ(r, 7) << c.name;
    }
}

}  // namespace

// The remainder of drem and frem against the C library's fmod, which computes the same
// exact value: special values, signs, subnormals, far-apart exponents, and many values
// drawn at random over every exponent (bit patterns, so that all kinds come up).
TEST(FloatingPoint, RemainderIsTheExactOne) {
    // fmod's result is the reference. Any NaN matches a NaN; other results are compared byte for
    // byte, so 0.0 and -0.0 are told apart, which == would not do.
    auto same = [](double a, double b) {
        double expected = fmod(a, b), got = javaRemainder(a, b);
        if (expected != expected) return got != got;
        return memcmp(&expected, &got, 8) == 0;
    };
    // tiny is the smallest positive subnormal and huge the largest finite double. The two values
    // near 2.2e-308 are the smallest normal double and the largest subnormal just below it.
    const double inf = INFINITY, tiny = 4.9406564584124654e-324, huge = 1.7976931348623157e308;
    const double special[] = {0.0,
                              -0.0,
                              1.0,
                              -1.0,
                              5.5,
                              -5.5,
                              2.0,
                              0.1,
                              3.0,
                              inf,
                              -inf,
                              NAN,
                              tiny,
                              -tiny,
                              2.2250738585072014e-308,
                              2.2250738585072009e-308,
                              huge,
                              -huge,
                              1e300,
                              1e-300,
                              7.0};
    // All 21 × 21 = 441 ordered pairs are checked, including division by zero and infinities or
    // NaN on either side.
    for (double a : special)
        for (double b : special) EXPECT_TRUE(same(a, b)) << a << " % " << b << " gave " << javaRemainder(a, b);
    // A fixed seed and xorshift steps give the same sequence on every run, so a failure can be
    // reproduced.
    uint64_t state = 0x9E3779B97F4A7C15ull;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int i = 0; i < 200000; i++) {
        uint64_t xa = next(), xb = next();
        // half the pairs with exponents near each other, where most divisions end
        if (i & 1) xb = (xb & 0x800FFFFFFFFFFFFFull) | ((xa & 0x7FF0000000000000ull) ^ ((xb >> 60) << 52));
        double a, b;
        memcpy(&a, &xa, 8);
        memcpy(&b, &xb, 8);
        // ASSERT stops at the first mismatch and prints it in hex-float form, instead of reporting
        // up to 200000 failures.
        ASSERT_TRUE(same(a, b)) << std::hexfloat << a << " % " << b << " gave " << javaRemainder(a, b);
    }
    // a float remainder through the double one is the float one
    const float floats[][2] = {{5.5f, 2.0f}, {-5.5f, 2.0f}, {1e-40f, 3e-42f}, {3.4e38f, 1.1e-38f}, {0.3f, 0.1f}};
    // The float arguments are widened to double for javaRemainder, and its result is narrowed back
    // to float before comparing with fmodf.
    for (const auto& f : floats)
        EXPECT_EQ(fmodf(f[0], f[1]), (float)javaRemainder(f[0], f[1])) << f[0] << " % " << f[1];
}
