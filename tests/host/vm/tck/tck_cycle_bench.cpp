// Suites per second through the whole over-the-air cycle: one Movane_VM -tckauto run
// fetches, checks, installs, runs and removes a row of trivial suites served by the
// local test server, and ends when it has no more. Timed from exec to the program's
// end, the start-up of the program included.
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

}  // namespace

BENCHMARK_MAIN();
