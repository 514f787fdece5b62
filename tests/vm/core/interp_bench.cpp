// Interpreter speed on hand-built bytecode: a tight loop of int arithmetic and a
// recursive call. Each iteration is one VM run.
#include <benchmark/benchmark.h>

#include "fibclass.h"
#include "support/vmasm.h"

using namespace vmasm;

namespace {

// The descriptor and flags of a public static main taking a String array.
const char* const MAIN_SIG = "([Ljava/lang/String;)V";
const uint32_t MAIN_FLAGS = ACC_PUBLIC | ACC_STATIC;

void IntLoop(benchmark::State& state) {
    // The loop's bound, taken from the benchmark argument and loaded with ldcInt because it does
    // not fit in a short.
    const int32_t turns = (int32_t)state.range(0);
    Vm vm;
    ClassSpec& t = vm.cls("Loop");
    // The final accumulator is stored in Loop.r after the loop.
    t.field("r", "I", ACC_STATIC);
    // acc = acc * 31 + (i ^ (i >> 3)) - (i & 7), for i in [0, turns)
    t.method("main", MAIN_SIG, MAIN_FLAGS)
        .locals(3)
        .code.iconst(0)
        .istore(1)
        .iconst(0)
        .istore(2)
        .branch(OP_GOTO, "test")
        .label("body")
        .iload(2)
        .bipush(31)
        .op(OP_IMUL)
        .iload(1)
        .iload(1)
        .iconst(3)
        .op(OP_ISHR)
        .op(OP_IXOR)
        .op(OP_IADD)
        .iload(1)
        .bipush(7)
        .op(OP_IAND)
        .op(OP_ISUB)
        .istore(2)
        .iinc(1, 1)
        .label("test")
        .iload(1)
        .ldcInt(turns)
        .branch(OP_IF_ICMPLT, "body")
        .iload(2)
        .putstatic("Loop", "r", "I")
        .op(OP_RETURN);
    // The class is assembled once, and each benchmark iteration is one full VM run of it.
    for (auto _ : state) {
        RunResult r = vm.run("Loop");
        if (r.exitCode != 0) state.SkipWithError("run failed");
    }
    // One item for each loop turn: 1,000,000 per run with the argument below.
    state.SetItemsProcessed(state.iterations() * turns);
}
BENCHMARK(IntLoop)->Arg(1000000)->Unit(benchmark::kMillisecond);

void RecursiveCall(benchmark::State& state) {
    const int32_t n = (int32_t)state.range(0);
    Vm vm;
    addFibClass(vm, n);
    // calls made by fib(n)
    int64_t calls = 0;
    {
        // Recurrence calls(k) = calls(k-1) + calls(k-2) + 1, so calls(2)=3, calls(3)=5,
        // calls(4)=9.
        int64_t a = 1, b = 1;  // calls(0), calls(1)
        for (int i = 2; i <= n; i++) {
            int64_t next = a + b + 1;
            a = b;
            b = next;
        }
        // For n = 25, this gives 242785 calls, which is 2*F(26) - 1 with F(26) = 121393.
        calls = n < 2 ? 1 : b;
    }
    for (auto _ : state) {
        RunResult r = vm.run("Fib");
        if (r.exitCode != 0) state.SkipWithError("run failed");
    }
    // Throughput is reported in fib calls, so it does not depend on n.
    state.SetItemsProcessed(state.iterations() * calls);
}
BENCHMARK(RecursiveCall)->Arg(25)->Unit(benchmark::kMillisecond);

}  // namespace

// Supplies the program's main, which runs every registered benchmark.
BENCHMARK_MAIN();
