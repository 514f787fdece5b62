// The dispatch loop, calls and returns, and the run's end, on hand-built classes.
#include <gtest/gtest.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fibclass.h"
#include "platform/events.h"
#include "support/hookscope.h"
#include "support/vmasm.h"
#include "vm/core/hooks.h"
#include "vm/core/steps.h"

using namespace vmasm;

namespace {

TEST(Interpreter, RecursiveFibStoresResultAndRunEndsWithZero) {
    Vm vm;
    addFibClass(vm, 25);
    int32_t result = 0;
    vm.afterRun = [&] { result = *vm.staticAddress("Fib", "result"); };
    RunResult r = vm.run("Fib");
    EXPECT_EQ(r.exitCode, 0) << r.trace;
    EXPECT_EQ(result, 75025);
}

// The end of every time slice passes through the core's hook: record where the loop was.
std::vector<int32_t> sliceEnds;

void recordSliceEnd() {
    if (Regs.fp != nullptr) sliceEnds.push_back(Regs.locals[1]);
}

// The bound is a constant, or the length of an array of 6000 (the compare behind the
// length's read counts once a turn, as the taken branch).
TEST(Interpreter, SliceOf1000EndsAfter1001LoopTurns) {
    for (bool boundIsLength : {false, true}) {
        SCOPED_TRACE(boundIsLength ? "i < a.length" : "i < 6000");
        Vm vm;
        ClassSpec& t = vm.cls("Spin");
        Code& c = t.method("main", "([Ljava/lang/String;)V", ACC_PUBLIC | ACC_STATIC).locals(3).code;
        c.sipush(6000).newarray(T_INT).astore(2).iconst(0).istore(1);
        c.label("loop").iinc(1, 1).iload(1);
        if (boundIsLength)
            c.aload(2).op(OP_ARRAYLENGTH);
        else
            c.sipush(6000);
        c.branch(OP_IF_ICMPLT, "loop").op(OP_RETURN);
        sliceEnds.clear();
        RunResult r;
        {
            HookScope<void (*)()> hook(CoreHooks.timeSliceHook, recordSliceEnd);
            r = vm.run("Spin");
        }
        EXPECT_EQ(r.exitCode, 0) << r.trace;
        ASSERT_GE(sliceEnds.size(), 4u);
        for (size_t i = 1; i + 1 < sliceEnds.size(); i++) {
            EXPECT_EQ(sliceEnds[i + 1] - sliceEnds[i], 1001) << "slice " << i;
        }
    }
}

// Where each slice ended in a loop of float work: the turn (local 1) and the offset of
// the instruction the thread resumes at.
struct SliceEnd {
    int32_t turn;
    int offset;
};
std::vector<SliceEnd> floatSliceEnds;

// A square-root native for the loop below, which only takes roots of 1: the argument
// is its own root and stays where the result goes. The hook names it, so quick calls
// take the root without calling it.
void unitRoot() {}

// The last steps of the cases that add up in Spin.acc: the two values on top
// multiplied, added to acc's value beneath them and stored back.
void multiplyIntoAcc(Code& c) {
    c.label("c4").op(OP_DMUL);
    c.label("c5").op(OP_DADD);
    c.label("c6").putfield("Spin", "acc", "D");
}

void recordFloatSliceEnd() {
    if (Regs.fp != nullptr) floatSliceEnds.push_back({Regs.locals[1], (int)(Regs.ip - Regs.fp->thisMethod->u.code)});
}

// Every float instruction counts for the slice, in the shapes float loops take (a product
// added at once, a square root run without its native call, a product with a field
// multiplied by a local, a local read with the field an update reads, a whole field
// update o.f += d * b.g * m, arithmetic on the double field read before it, an element
// read with the copy of its array and index or with the product and sum behind it, a
// whole element update a[i] += c * b[j], a difference of two fields stored into a local,
// a square of a local added), whether or not a build runs any of them as one step: with
// 6 (or 8) counts a turn and 1001 a slice, the slice ends at every place after a counting
// instruction in turn, and always after exactly 1001 counts. The field read itself
// counts nothing, so no slice ends right behind it.
TEST(Interpreter, FloatWorkCountsEveryInstructionForTheSlice) {
    struct Case {
        const char* name;
        // the loop's body, labels c0 up to c6 at its instructions; sum += 1 * 1 a turn
        std::function<void(Code&)> body;
        // counts of the current turn already made when the thread stands at a label
        std::map<std::string, int> countsAt;
        const char* mustSee;  // a place between two instructions that may run as one step
        // after the loop: leaves the sum in local 2
        std::function<void(Code&)> epilogue;
        // counts a turn, the loop's branch among them; prime to 1001, so that slices end
        // at every place in turn
        int turnCounts = 6;
    };
    auto none = [](Code&) {};
    // the cases that add up in the field acc: the sum into local 2
    auto accToSum = [](Code& c) { c.aload(4).getfield("Spin", "acc", "D").op(OP_DSTORE_2); };
    // sum = sum + f(1), the one step at c2 making f(1) of the 1 under it
    auto sumWith = [](std::function<void(Code&)> step) {
        return [step](Code& c) {
            c.label("c0").op(OP_DLOAD_2);
            c.label("c1").op(OP_DCONST_1);
            c.label("c2");
            step(c);
            c.label("c3").op(OP_DADD);
            c.label("c4").op(OP_DSTORE_2);
            c.label("c5");
        };
    };
    const std::vector<Case> cases = {
        {"a product of two values on the stack",
         sumWith([](Code& c) { c.op(OP_DUP2).op(OP_DMUL); }),
         {{"c1", 1}, {"c2", 2}, {"c3", 3}, {"c4", 4}, {"c5", 5}},
         "c3",
         none},
        {"a product with a double field",
         [](Code& c) {
             c.label("c0").op(OP_DLOAD_2);
             c.label("c1").op(OP_DCONST_1);
             c.label("c2").aload(4).getfield("Spin", "one", "D");
             c.label("c3").op(OP_DMUL);
             c.label("c4").op(OP_DADD);
             c.label("c5").op(OP_DSTORE_2);
             c.label("c6");
         },
         {{"c1", 1}, {"c2", 2}, {"c4", 3}, {"c5", 4}, {"c6", 5}},
         "c4",
         none},
        {"an element read for its own update",
         [](Code& c) {
             c.label("c0").aload(5).iconst(0).op(OP_DUP2).op(OP_DALOAD);
             c.label("c1").op(OP_DCONST_1);
             c.label("c2").op(OP_DADD);
             c.label("c3").op(OP_DASTORE);
             c.label("c4").op(OP_DCONST_1);
             c.label("c5").op(OP_POP2);
         },
         {{"c1", 1}, {"c2", 2}, {"c3", 3}, {"c4", 4}, {"c5", 5}},
         "c1",
         [](Code& c) { c.aload(5).iconst(0).op(OP_DALOAD).op(OP_DSTORE_2); }},
        {"a square root",
         sumWith([](Code& c) { c.invokestatic("Spin", "root", "(D)D"); }),
         {{"c1", 1}, {"c2", 2}, {"c3", 3}, {"c4", 4}, {"c5", 5}},
         "c3",
         none},
        {"a product with a double field, multiplied by a local and added",
         [](Code& c) {
             c.label("c0").aload(4).aload(4).getfield("Spin", "acc", "D").op(OP_DCONST_1);
             c.label("c1").aload(4).getfield("Spin", "one", "D");
             c.label("c2").op(OP_DMUL);
             c.label("c3").op(OP_DLOAD).u1(7);
             multiplyIntoAcc(c);
         },
         {{"c1", 1}, {"c3", 2}, {"c4", 3}, {"c5", 4}, {"c6", 5}},
         "c4",
         accToSum},
        {"a double field update with a local read at once",
         [](Code& c) {
             c.label("c0").op(OP_DCONST_1);
             c.label("c1").op(OP_POP2).aload(4).op(OP_DUP).getfield("Spin", "acc", "D").op(OP_DLOAD).u1(7);
             c.label("c3").op(OP_DCONST_1);
             multiplyIntoAcc(c);
         },
         {{"c1", 1}, {"c3", 2}, {"c4", 3}, {"c5", 4}, {"c6", 5}},
         "c3",
         accToSum},
        {"a double field update by a product of a local, a field and a local",
         [](Code& c) {
             c.label("c0").aload(4).op(OP_DUP).getfield("Spin", "acc", "D").op(OP_DLOAD).u1(7);
             c.label("c1").aload(4).getfield("Spin", "one", "D");
             c.label("c2").op(OP_DMUL);
             c.label("c3").op(OP_DLOAD).u1(7);
             multiplyIntoAcc(c);
         },
         {{"c1", 1}, {"c3", 2}, {"c4", 3}, {"c5", 4}, {"c6", 5}},
         "c1",
         accToSum},
        {"a difference of two fields stored into a local",
         [](Code& c) {
             c.label("c0").aload(4).getfield("Spin", "one", "D").aload(4).getfield("Spin", "zero", "D");
             c.label("c1").op(OP_DSUB);
             c.label("c2").op(OP_DSTORE).u1(7);
             c.label("c3").op(OP_DLOAD_2);
             c.label("c4").op(OP_DLOAD).u1(7);
             c.label("c5").op(OP_DADD);
             c.label("c6").op(OP_DSTORE_2);
             c.label("c7").op(OP_DCONST_1);
             c.label("c8").op(OP_POP2);
         },
         {{"c2", 1}, {"c3", 2}, {"c4", 3}, {"c5", 4}, {"c6", 5}, {"c7", 6}, {"c8", 7}},
         "c2",
         none,
         8},
        {"a square of a local added",
         [](Code& c) {
             c.label("c0").op(OP_DLOAD_2);
             c.label("c1").op(OP_DLOAD).u1(7);
             c.label("c2").op(OP_DLOAD).u1(7);
             c.label("c3").op(OP_DMUL);
             c.label("c4").op(OP_DADD);
             c.label("c5").op(OP_DSTORE_2);
             c.label("c6").op(OP_DCONST_1);
             c.label("c7").op(OP_POP2);
         },
         {{"c1", 1}, {"c2", 2}, {"c3", 3}, {"c4", 4}, {"c5", 5}, {"c6", 6}, {"c7", 7}},
         "c2",
         none,
         8},
        {"an element multiplied and added",
         [](Code& c) {
             c.label("c0").aload(5).iconst(0).op(OP_DUP2).op(OP_DALOAD);
             c.label("c1").aload(4).getfield("Spin", "one", "D").aload(6).iconst(0).op(OP_DALOAD);
             c.label("c2").op(OP_DMUL);
             c.label("c3").op(OP_DADD);
             c.label("c4").op(OP_DASTORE);
             c.label("c5");
         },
         {{"c1", 1}, {"c2", 2}, {"c3", 3}, {"c4", 4}, {"c5", 5}},
         "c2",
         [](Code& c) { c.aload(5).iconst(0).op(OP_DALOAD).op(OP_DSTORE_2); }},
        {"an element updated by a product of a local and an element",
         [](Code& c) {
             c.label("c0").aload(5).iconst(0).op(OP_DUP2).op(OP_DALOAD);
             c.label("c1").op(OP_DLOAD).u1(7);
             c.label("c2").aload(6).iload(9).op(OP_DALOAD);
             c.label("c3").op(OP_DMUL);
             c.label("c4").op(OP_DADD);
             c.label("c5").op(OP_DASTORE);
             c.label("c6").op(OP_DCONST_1);
             c.label("c7").op(OP_POP2);
         },
         {{"c1", 1}, {"c2", 2}, {"c3", 3}, {"c4", 4}, {"c5", 5}, {"c6", 6}, {"c7", 7}},
         "c2",
         [](Code& c) { c.aload(5).iconst(0).op(OP_DALOAD).op(OP_DSTORE_2); },
         8},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Vm vm;
        ClassSpec& t = vm.cls("Spin");
        t.field("sum", "I", ACC_STATIC).field("one", "D").field("acc", "D").field("zero", "D");
        t.nativeMethod("root", "(D)D", ACC_STATIC, unitRoot);
        t.method("<init>", "()V").code.aload(0).invokespecial("java/lang/Object", "<init>", "()V").op(OP_RETURN);
        Code& c = t.method("main", "([Ljava/lang/String;)V", ACC_PUBLIC | ACC_STATIC).locals(10).code;
        c.newObject("Spin").op(OP_DUP).invokespecial("Spin", "<init>", "()V").astore(4);
        c.iconst(1).newarray(T_DOUBLE).astore(5);
        c.iconst(1).newarray(T_DOUBLE).op(OP_DUP).iconst(0).op(OP_DCONST_1).op(OP_DASTORE).astore(6);
        c.aload(4).op(OP_DCONST_1).putfield("Spin", "one", "D");
        c.op(OP_DCONST_1).op(OP_DSTORE).u1(7).iconst(0).istore(9);
        c.iconst(0).istore(1).op(OP_DCONST_0).op(OP_DSTORE_2);
        c.label("loop").iinc(1, 1);
        k.body(c);
        c.iload(1).sipush(6000).branch(OP_IF_ICMPLT, "loop");
        k.epilogue(c);
        c.op(OP_DLOAD_2).op(OP_D2I).putstatic("Spin", "sum", "I").op(OP_RETURN);
        std::map<int, int> countsAt;
        for (const auto& place : k.countsAt) countsAt[c.labelAt(place.first)] = place.second;
        int loop = c.labelAt("loop");
        floatSliceEnds.clear();
        int32_t sum = 0;
        vm.afterRun = [&] { sum = *vm.staticAddress("Spin", "sum"); };
        RunResult r;
        {
            HookScope<void (*)()> hook(CoreHooks.timeSliceHook, recordFloatSliceEnd);
            HookScope<NativeFunction> root(CoreHooks.squareRootNative, unitRoot);
            r = vm.run("Spin");
        }
        EXPECT_EQ(r.exitCode, 0) << r.trace;
        EXPECT_EQ(sum, 6000);
        ASSERT_GE(floatSliceEnds.size(), 30u);
        std::set<int> placesSeen;
        int64_t previous = -1;
        for (size_t i = 1; i + 1 < floatSliceEnds.size(); i++) {
            const SliceEnd& e = floatSliceEnds[i];
            // at the loop's head the last turn's branch has counted: turn e.turn is complete
            bool atHead = e.offset == loop;
            ASSERT_TRUE(atHead || countsAt.count(e.offset)) << "slice " << i << " ended at offset " << e.offset;
            int64_t turn = k.turnCounts;
            int64_t counted = atHead ? turn * e.turn : turn * (e.turn - 1) + countsAt[e.offset];
            placesSeen.insert(e.offset);
            if (previous >= 0) {
                EXPECT_EQ(counted - previous, 1001) << "slice " << i;
            }
            previous = counted;
        }
        EXPECT_EQ(placesSeen.count(c.labelAt(k.mustSee)), 1u) << "no slice ended at " << k.mustSee;
        EXPECT_EQ(placesSeen.size(), (size_t)k.turnCounts);
    }
}

// A double left on top of the operand stack by each kind of instruction or step that
// leaves one, met by each kind that reads it, reads beneath it or must find it written:
// stores, the double steps (including those that leave the value beneath untouched, which
// compiled Java code rarely shows), compares, conversions, dup2 and pop2, calls, array
// stores. Locals 0, 2 and 4 hold 1.5, -2.25 and 8.0; every result is the arithmetic's.
TEST(Interpreter, DoubleOnTopMeetsEveryKindOfInstruction) {
    struct Producer {
        const char* name;
        std::function<void(Code&)> emit;
        double value;
    };
    struct Consumer {
        const char* name;
        std::function<void(Code&)> emit;
        std::function<double(double)> result;
    };
    auto step = [](Code& c, Step s, std::initializer_list<uint8_t> operands) {
        c.op(OP_STEP).u1(s);
        for (uint8_t b : operands) c.u1(b);
    };
    const Producer producers[] = {
        {"dload", [](Code& c) { c.op(OP_DLOAD_2); }, -2.25},
        {"dconst_1", [](Code& c) { c.op(OP_DCONST_1); }, 1.0},
        {"dadd of two loads", [](Code& c) { c.op(OP_DLOAD_0).op(OP_DLOAD_2).op(OP_DADD); }, -0.75},
        {"i2d", [](Code& c) { c.bipush(7).op(OP_I2D); }, 7.0},
        {"step dll_mul",
         [&](Code& c) {
             step(c, STEP_DLL_MUL, {0, 2});
         },
         -3.375},
        {"dload and step dl_div",
         [&](Code& c) {
             c.op(OP_DLOAD_0);
             step(c, STEP_DL_DIV, {4});
         },
         0.1875},
        {"daload", [](Code& c) { c.aload(8).iconst(0).op(OP_DALOAD); }, 8.0},
        {"a call's result", [](Code& c) { c.op(OP_DLOAD).u1(4).invokestatic("Top", "half", "(D)D"); }, 4.0},
        {"a static field", [](Code& c) { c.getstatic("Top", "s", "D"); }, 1.5},
    };
    const Consumer consumers[] = {
        {"dstore and dload", [](Code& c) { c.op(OP_DSTORE).u1(6).op(OP_DLOAD).u1(6); }, [](double p) { return p; }},
        {"step dlls_sub beneath it, then dadd",
         [&](Code& c) {
             step(c, STEP_DLLS_SUB, {0, 2, 6});
             c.op(OP_DLOAD).u1(6).op(OP_DADD);
         },
         [](double p) { return p + 3.75; }},
        {"step dls_add",
         [&](Code& c) {
             step(c, STEP_DLS_ADD, {0, 6});
             c.op(OP_DLOAD).u1(6);
         },
         [](double p) { return p + 1.5; }},
        {"dload and step ds_mul",
         [&](Code& c) {
             c.op(OP_DLOAD_2);
             step(c, STEP_DS_MUL, {6});
             c.op(OP_DLOAD).u1(6);
         },
         [](double p) { return p * -2.25; }},
        {"step dll_add, then dsub",
         [&](Code& c) {
             step(c, STEP_DLL_ADD, {0, 2});
             c.op(OP_DSUB);
         },
         [](double p) { return p - -0.75; }},
        {"step dl_mul", [&](Code& c) { step(c, STEP_DL_MUL, {4}); }, [](double p) { return p * 8.0; }},
        {"step dllma_sub",
         [&](Code& c) {
             step(c, STEP_DLLMA_SUB, {0, 2});
         },
         [](double p) { return p - 1.5 * -2.25; }},
        {"step dllmas_add, then dload",
         [&](Code& c) {
             step(c, STEP_DLLMAS_ADD, {2, 4, 6});
             c.op(OP_DLOAD).u1(6);
         },
         [](double p) { return p + -2.25 * 8.0; }},
        {"dneg, d2i and i2d", [](Code& c) { c.op(OP_DNEG).op(OP_D2I).op(OP_I2D); },
         [](double p) { return (double)(int32_t)-p; }},
        {"d2l and l2d", [](Code& c) { c.op(OP_D2L).op(OP_L2D); }, [](double p) { return (double)(int64_t)p; }},
        {"d2f and f2d", [](Code& c) { c.op(OP_D2F).op(OP_F2D); }, [](double p) { return (double)(float)p; }},
        {"dcmpg with a local", [](Code& c) { c.op(OP_DLOAD_0).op(OP_DCMPG).op(OP_I2D); },
         [](double p) { return p > 1.5    ? 1.0
                               : p == 1.5 ? 0.0
                                          : -1.0; }},
        {"dcmpl of a local with it",
         [](Code& c) { c.op(OP_DSTORE).u1(6).op(OP_DLOAD_2).op(OP_DLOAD).u1(6).op(OP_DCMPL).op(OP_I2D); },
         [](double p) { return -2.25 > p    ? 1.0
                               : -2.25 == p ? 0.0
                                            : -1.0; }},
        {"dup2 and dadd", [](Code& c) { c.op(OP_DUP2).op(OP_DADD); }, [](double p) { return p + p; }},
        {"pop2", [](Code& c) { c.op(OP_POP2).op(OP_DLOAD_0); }, [](double) { return 1.5; }},
        {"a call's argument", [](Code& c) { c.invokestatic("Top", "half", "(D)D"); }, [](double p) { return p / 2; }},
        {"a store into an element",
         [](Code& c) {
             c.op(OP_DSTORE).u1(6).aload(8).iconst(1).op(OP_DLOAD).u1(6).op(OP_DASTORE);
             c.aload(8).iconst(1).op(OP_DALOAD);
         },
         [](double p) { return p; }},
    };
    for (const Producer& producer : producers) {
        for (const Consumer& consumer : consumers) {
            SCOPED_TRACE(std::string(producer.name) + ", then " + consumer.name);
            Vm vm;
            ClassSpec& t = vm.cls("Top");
            t.field("r", "D", ACC_STATIC).field("s", "D", ACC_STATIC);
            t.method("half", "(D)D", ACC_STATIC).code.op(OP_DLOAD_0).iconst(2).op(OP_I2D).op(OP_DDIV).op(OP_DRETURN);
            Code& c = t.method("main", "([Ljava/lang/String;)V", ACC_PUBLIC | ACC_STATIC).locals(10).code;
            c.iconst(3).op(OP_I2D).iconst(2).op(OP_I2D).op(OP_DDIV).op(OP_DUP2).op(OP_DSTORE_0);
            c.putstatic("Top", "s", "D");
            c.bipush(-9).op(OP_I2D).iconst(4).op(OP_I2D).op(OP_DDIV).op(OP_DSTORE_2);
            c.bipush(8).op(OP_I2D).op(OP_DSTORE).u1(4);
            c.iconst(2).newarray(T_DOUBLE).astore(8);
            c.aload(8).iconst(0).op(OP_DLOAD).u1(4).op(OP_DASTORE);
            producer.emit(c);
            consumer.emit(c);
            c.putstatic("Top", "r", "D").op(OP_RETURN);
            double r = 0;
            vm.afterRun = [&] { memcpy(&r, vm.staticAddress("Top", "r"), 8); };
            RunResult run = vm.run("Top");
            EXPECT_EQ(run.exitCode, 0) << run.trace;
            EXPECT_EQ(r, consumer.result(producer.value));
        }
    }
}

// newarray runs in the loop but counts for the slice as the slow instruction it was: with
// the taken back edge two counts a turn, so 1001 counts a slice end alternately behind the
// newarray and at the loop's head. The same whether the array comes from the bump chunk or
// the general path, which collects when the heap is full or before each allocation.
TEST(Interpreter, NewarrayCountsForTheSliceAsASlowInstruction) {
    struct Case {
        const char* name;
        int length;
        int stress;  // CollectOnEveryAllocation for the run
    };
    const Case cases[] = {
        {"from the bump chunk", 2, 0},
        {"large ones, collected as the heap fills", 9000, 0},
        {"collections forced before each", 2, 1},
    };
    for (const Case& k : cases) {
        Vm vm;
        vm.heapBytes = 512 * 1024;
        ClassSpec& t = vm.cls("Spin");
        Code& c = t.method("main", "([Ljava/lang/String;)V", ACC_PUBLIC | ACC_STATIC).locals(3).code;
        c.iconst(0).istore(1);
        c.label("loop").iinc(1, 1).sipush(k.length).newarray(T_INT);
        c.label("behind").op(OP_POP).iload(1).sipush(5000).branch(OP_IF_ICMPLT, "loop").op(OP_RETURN);
        int loopAt = c.labelAt("loop"), behindAt = c.labelAt("behind");
        floatSliceEnds.clear();
        vm.beforeStart = [&] { CollectOnEveryAllocation = k.stress; };
        vm.afterRun = [] { CollectOnEveryAllocation = 0; };
        RunResult r;
        {
            HookScope<void (*)()> hook(CoreHooks.timeSliceHook, recordFloatSliceEnd);
            r = vm.run("Spin");
        }
        EXPECT_EQ(r.exitCode, 0) << k.name << "\n" << r.trace;
        ASSERT_GE(floatSliceEnds.size(), 4u) << k.name;
        std::vector<int> counts;
        for (const SliceEnd& e : floatSliceEnds) {
            if (e.offset == behindAt)
                counts.push_back(2 * e.turn - 1);
            else if (e.offset == loopAt)
                counts.push_back(2 * e.turn);
            else
                ADD_FAILURE() << k.name << ": a slice ended at offset " << e.offset;
        }
        for (size_t i = 1; i + 1 < counts.size(); i++) EXPECT_EQ(counts[i + 1] - counts[i], 1001) << k.name << " " << i;
    }
}

// A counter stepped right before the loop's back edge: the goto counts once a turn, so a
// slice of 1000 ends after 1001 turns, always at the loop's head and with the step of
// the last turn made. The bound comes from a constant (the head stays a plain test),
// from a local (the head becomes a combined compare of two locals) or from an array's
// length (the untaken compare behind the length's read counts nothing).
TEST(Interpreter, CounterStepBeforeBackEdgeCountsOncePerTurn) {
    enum Bound { CONSTANT, LOCAL, LENGTH };
    struct Case {
        const char* name;
        Bound bound;
    };
    const Case cases[] = {{"bound 6000 as a constant", CONSTANT},
                          {"bound 6000 in local 2", LOCAL},
                          {"bound the length of an array of 6000 in local 3", LENGTH}};
    for (const Case& k : cases) {
        Vm vm;
        ClassSpec& t = vm.cls("Spin");
        t.field("turns", "I", ACC_STATIC);
        Code& c = t.method("main", "([Ljava/lang/String;)V", ACC_PUBLIC | ACC_STATIC).locals(4).code;
        c.iconst(0).istore(1).sipush(6000).istore(2).sipush(6000).newarray(T_INT).astore(3);
        c.label("head").iload(1);
        if (k.bound == LOCAL)
            c.iload(2);
        else if (k.bound == LENGTH)
            c.aload(3).op(OP_ARRAYLENGTH);
        else
            c.sipush(6000);
        c.branch(OP_IF_ICMPGE, "done").iinc(1, 1).branch(OP_GOTO, "head");
        c.label("done").iload(1).putstatic("Spin", "turns", "I").op(OP_RETURN);
        int head = c.labelAt("head");
        floatSliceEnds.clear();
        int32_t turns = 0;
        vm.afterRun = [&] { turns = *vm.staticAddress("Spin", "turns"); };
        RunResult r;
        {
            HookScope<void (*)()> hook(CoreHooks.timeSliceHook, recordFloatSliceEnd);
            r = vm.run("Spin");
        }
        EXPECT_EQ(r.exitCode, 0) << k.name << "\n" << r.trace;
        EXPECT_EQ(turns, 6000) << k.name;
        ASSERT_GE(floatSliceEnds.size(), 4u) << k.name;
        for (size_t i = 1; i + 1 < floatSliceEnds.size(); i++) {
            EXPECT_EQ(floatSliceEnds[i].offset, head) << k.name << ": slice " << i;
            if (i + 2 < floatSliceEnds.size()) {
                EXPECT_EQ(floatSliceEnds[i + 1].turn - floatSliceEnds[i].turn, 1001) << k.name << ": slice " << i;
            }
        }
    }
}

// A raw extended opcode (which no verified class holds) that preparation met carries
// the illegal step's index; one past the table stops as well.
TEST(Interpreter, IllegalOpcodesEndTheRun) {
    struct Case {
        uint8_t opcode, next;
    };
    const Case cases[] = {{OP_JSR, 0},     {OP_RET, 0},   {OP_STEP, 0},      {OP_STEP, STEP_COUNT},
                          {OP_STEP, 0xFF}, {OP_JSR_W, 0}, {OP_UNUSED_213, 0}};
    for (const Case& c : cases) {
        Vm vm;
        vm.cls("Bad")
            .method("main", "([Ljava/lang/String;)V", ACC_PUBLIC | ACC_STATIC)
            .code.op(c.opcode)
            .op(c.next)
            .op(0)
            .op(0)
            .op(0);
        RunResult r = vm.run("Bad");
        std::string alert = "ALERT: Illegal bytecode " + std::to_string(c.opcode) + "\n";
        EXPECT_EQ(r.exitCode, 127) << (int)c.opcode << " " << (int)c.next;
        EXPECT_NE(r.trace.find(alert), std::string::npos) << (int)c.opcode << " " << (int)c.next << "\n" << r.trace;
    }
}

TEST(Interpreter, BreakpointTracesAndGoesOn) {
    Vm vm;
    ClassSpec& t = vm.cls("B");
    t.field("r", "I", ACC_STATIC);
    t.method("main", "([Ljava/lang/String;)V", ACC_PUBLIC | ACC_STATIC)
        .code.op(OP_BREAKPOINT)
        .iconst(3)
        .putstatic("B", "r", "I")
        .op(OP_RETURN);
    int32_t r = 0;
    vm.afterRun = [&] { r = *vm.staticAddress("B", "r"); };
    RunResult result = vm.run("B");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(r, 3);
    EXPECT_NE(result.trace.find("Breakpoint\n"), std::string::npos);
}

}  // namespace

namespace {

// The wait resets the wake-up event before it sleeps: a post that comes first is not
// waited for. The poster waits for the reset, so the wait must end by its post.
std::atomic<bool> WakeCleared{false};
void (*SavedClearWake)() = nullptr;
void recordClearWake() {
    SavedClearWake();
    WakeCleared = true;
}

TEST(Interpreter, WaitForEvents) {
    struct Case {
        const char* name;
        bool threadRunnable;
        uint64_t delay;
        bool post;  // another host thread sets the wake-up event once the wait reset it
        int minMs, maxMs;
    };
    const Case cases[] = {
        // a wait would last ten minutes: less is no wait, however busy the machine
        {"a runnable thread: no wait", true, 600000, false, 0, 599999},
        // these would not end at all without the timer or the post
        {"nothing runnable: sleeps until the next timer", false, 80, false, 60, INT32_MAX},
        {"nothing runnable, no timer: a post ends the wait", false, 0, true, 0, INT32_MAX},
    };
    SysTimerInit();
    SavedClearWake = CoreHooks.clearWake;
    HookScope<void (*)()> hook(CoreHooks.clearWake, recordClearWake);
    for (const Case& k : cases) {
        ThreadRecord dummy{};
        ThreadRecord* savedCurrent = CurrentThread;
        ThreadRecord* savedRunnable = RunnableThreads;
        CurrentThread = k.threadRunnable ? &dummy : nullptr;
        RunnableThreads = nullptr;
        WakeCleared = false;
        std::atomic<bool> posted{false}, clearedFirst{false};
        std::thread poster;
        if (k.post) {
            poster = std::thread([&] {
                // a deadline, so that a wait that never resets still ends and fails below
                auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                while (!WakeCleared && std::chrono::steady_clock::now() < giveUp)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                clearedFirst = WakeCleared.load();
                posted = true;
                SysWakeEventSet();
            });
        }
        auto start = std::chrono::steady_clock::now();
        vmWaitForEvents(k.delay);
        bool postedBeforeTheEnd = posted;
        auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        if (poster.joinable()) poster.join();
        CurrentThread = savedCurrent;
        RunnableThreads = savedRunnable;
        EXPECT_GE(ms, k.minMs) << k.name;
        EXPECT_LE(ms, k.maxMs) << k.name;
        if (k.post) {
            EXPECT_TRUE(clearedFirst.load()) << k.name << ": the wait never reset the wake-up event";
            EXPECT_TRUE(postedBeforeTheEnd) << k.name << ": the wait ended before the post";
        }
    }
    SysTimerTerm();
}

}  // namespace
