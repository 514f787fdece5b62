// Installing a 1 MB suite: the descriptor check and the install request, from memory, into
// a store in /tmp or $MOVANE_BENCH_DIR; the suite is removed between iterations.
#include "install_fixture.h"

#include <benchmark/benchmark.h>

namespace {

// An unset or empty MOVANE_BENCH_DIR falls back to /tmp.
const char* benchFolder() {
    const char* folder = getenv("MOVANE_BENCH_DIR");
    return folder != nullptr && folder[0] != 0 ? folder : "/tmp";
}

// Used for both callbacks; returning 1 on every call lets the check run to the end without
// stopping.
int32_t keepGoing(int32_t, int32_t, int32_t, void*) { return 1; }

// Setup runs once. Each iteration times only the descriptor check and the manifest parse. The
// installed suite is then removed with timing paused, so the next iteration installs it afresh.
void BM_InstallOneMegabyteSuite(benchmark::State& state) {
    DeviceTree tree(benchFolder());
    QmmsHooks hooks{};
    hooks.storageFreeSpace = plentyOfSpace;
    qmms_setHooks(&hooks);
    qmms_init(0);
    qmms_setDescriptorOps(QamsStoreOps());
    TestSuite s;
    s.padding = 1024 * 1024;
    std::vector<uint8_t> jar = s.jar();
    std::string jad = s.jad(jar.size());
    LowBytes jadBytes(std::vector<uint8_t>(jad.begin(), jad.end())), jarBytes(jar);
    QmmsSource jadSource = jadBytes.source(), jarSource = jarBytes.source();
    QmmsCheckResult result;
    qmms_setDownloadInfo(0, &jadSource, "http://127.0.0.1/g.jad", &jarSource, 0, &result, keepGoing, keepGoing);
    for (auto _ : state) {
        // If either step fails, the run ends with an error rather than timing a partial install.
        if (qmms_ota_checkJADInternal() != QMMS_OTA_SUCCESS || qmms_parseManifest() != QMMS_OTA_SUCCESS) {
            state.SkipWithError("the install failed");
            break;
        }
        state.PauseTiming();
        qmms_removeSuiteFiles(qmms_getSuiteId("Game", "Acme"));
        state.ResumeTiming();
    }
    // The JAR's full size counts once per iteration, so 100 iterations of a JAR just over 1 MB
    // report just over 100 MB.
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)jar.size());
    // Teardown runs in the reverse order of setup.
    qmms_setDescriptorOps(nullptr);
    qmms_fini();
    qmms_setHooks(nullptr);
}
BENCHMARK(BM_InstallOneMegabyteSuite)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
