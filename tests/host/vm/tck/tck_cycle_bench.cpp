// Suites per second through the whole over-the-air cycle: one Movane_VM -tckauto run
// fetches, checks, installs, runs and removes a row of trivial suites served by the
// local test server, and ends when it has no more. Timed from exec to the program's
// end, the start-up of the program included. The same for harness suites, each of which
// runs one test its agent fetches.
#include <benchmark/benchmark.h>

#include "tck_run.h"

namespace {

using namespace tcktest;

void BM_CycleTrivialSuites(benchmark::State& state) {
    int suites = (int)state.range(0);
    TckTest trivial = suiteOf("movane_tck_trivial");
    if (trivial.jar.empty()) {
        state.SkipWithError("the trivial suite is missing");
        return;
    }
    double seconds = 0;
    int64_t done = 0;
    for (auto _ : state) {
        TckServer server(std::vector<TckTest>((size_t)suites, trivial));
        VmRun run;
        run.setHeap(true);
        int64_t start = nowMs();
        run.run(server.nextTestUrl(), 300000);
        int64_t elapsed = nowMs() - start;
        if (run.result.status != 0 || run.result.timedOut ||
            run.result.err.find("no more tests (" + std::to_string(suites) + " run)") == std::string::npos) {
            run.keep = true;
            state.SkipWithError(("the cycle did not run every suite: " + run.result.err).c_str());
            return;
        }
        state.SetIterationTime((double)elapsed / 1000.0);
        seconds += (double)elapsed / 1000.0;
        done += suites;
    }
    state.counters["suites_per_s"] = benchmark::Counter(seconds > 0 ? (double)done / seconds : 0);
}
BENCHMARK(BM_CycleTrivialSuites)->Arg(1)->Arg(20)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Harness tests per second: each harness suite goes through the cycle, its agent
// fetches one test from the harness's server, and the test reports through the socket
// bridge and ends its run.
void BM_CycleHarnessTests(benchmark::State& state) {
    int tests = (int)state.range(0);
    TckTest test = suiteOf("movane_tck_agent_case_2");
    TckTest harness = suiteOf("movane_tck_harness");
    if (test.jar.empty() || harness.jar.empty()) {
        state.SkipWithError("the harness or its test is missing");
        return;
    }
    double seconds = 0;
    int64_t done = 0;
    for (auto _ : state) {
        TckServer harnessServer(std::vector<TckTest>((size_t)tests, test));
        harness.extraJad = "microMovane-TckServer: http://127.0.0.1:" + std::to_string(harnessServer.port()) + "/\n";
        TckServer server(std::vector<TckTest>((size_t)tests, harness));
        VmRun run;
        run.setHeap(true);
        int64_t start = nowMs();
        run.run(server.nextTestUrl(), 300000);
        int64_t elapsed = nowMs() - start;
        if (run.result.status != 0 || run.result.timedOut || harnessServer.results().size() != (size_t)tests) {
            run.keep = true;
            state.SkipWithError(("the cycle did not run every test: " + run.result.err).c_str());
            return;
        }
        state.SetIterationTime((double)elapsed / 1000.0);
        seconds += (double)elapsed / 1000.0;
        done += tests;
    }
    state.counters["tests_per_s"] = benchmark::Counter(seconds > 0 ? (double)done / seconds : 0);
}
BENCHMARK(BM_CycleHarnessTests)->Arg(1)->Arg(20)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
