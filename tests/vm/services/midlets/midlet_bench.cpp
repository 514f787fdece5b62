// Events per second from host threads through the event queues to Java event threads,
// and the time from mvVmStartMIDP to the end of startApp of a small suite in memory.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "midlet_fixture.h"
#include "natives/lib/midlet_natives.h"
#include "vm/services/events.h"

using namespace midlettest;

namespace {

// Converts a steady_clock duration to seconds as a double, the unit SetIterationTime takes, since
// all three benchmarks use manual time.
double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void StartToStartApp(benchmark::State& state) {
    // Each iteration builds a fresh Host, so timeOf finds this run's own MV_HOST_APP_STARTED; the
    // time runs from just before runSuite to that report, and the rest of the run, which runSuite
    // waits out, stays out of the measure.
    std::vector<uint8_t> jar = suiteJar(manifestWith("MIDlet-1: Hello,,suites.Hello\n"));
    for (auto _ : state) {
        Host host;
        auto start = std::chrono::steady_clock::now();
        runSuite(host, jar, "");
        state.SetIterationTime(seconds(host.timeOf(MV_HOST_APP_STARTED) - start));
    }
}
BENCHMARK(StartToStartApp)->UseManualTime()->Unit(benchmark::kMillisecond);

void EventsToJavaThreads(benchmark::State& state) {
    std::vector<uint8_t> jar = suiteJar(manifestWith("MIDlet-1: S,,suites.Stress\n"));
    for (auto _ : state) {
        Host host;
        std::vector<std::thread> posters;
        // The handler calls this on the VM thread at the started report, so the four posters begin
        // only once the MIDlet runs; they are joined after runSuite returns.
        host.onEvent = [&](int32_t code) {
            if (code == MV_HOST_APP_STARTED) startStressPosters(&posters);
        };
        runSuite(host, jar, "");
        for (std::thread& t : posters) t.join();
        state.SetIterationTime(seconds(host.timeOf(MV_HOST_APP_DESTROYED) - host.timeOf(MV_HOST_APP_STARTED)));
    }
    // STRESS_EVENTS, 100000, items per iteration, so the report gives events per second.
    state.SetItemsProcessed(state.iterations() * STRESS_EVENTS);
}
BENCHMARK(EventsToJavaThreads)->UseManualTime()->Unit(benchmark::kMillisecond);

// Round trips: a host thread posts an event and waits until the Java event thread's
// answer (a platform request) reaches the host.
std::mutex answerMutex;
std::condition_variable answered;
int64_t answers;
// The host service that the Java side's request reaches: it counts the answer under answerMutex
// and wakes the waiting pinger; the text itself is not read.
int32_t answer(const uint16_t*, int32_t) {
    std::lock_guard<std::mutex> lock(answerMutex);
    answers++;
    answered.notify_all();
    return 0;
}

void RoundTripsThroughAJavaThread(benchmark::State& state) {
    std::vector<uint8_t> jar = suiteJar(manifestWith("MIDlet-1: P,,suites.PingPong\n"));
    const int32_t trips = 20000;
    MidletHostServices services = {answer};
    for (auto _ : state) {
        Host host;
        std::thread pinger;
        answers = 0;
        host.onEvent = [&](int32_t code) {
            if (code != MV_HOST_APP_STARTED) return;
            // Set on the VM thread before the pinger exists, so the first answer already finds the
            // service installed.
            midlet_setHostServices(&services);
            pinger = std::thread([&] {
                // Round i posts {0, i} and waits until answers > i, that is, for its own answer;
                // the extra round with i == trips posts -1 in place of i, so trips + 1 answers
                // come in all.
                for (int32_t i = 0; i <= trips; i++) {
                    int32_t words[2] = {0, i < trips ? i : -1};
                    while (!mvK6Event_post(words, 2, midlet_joinerQueueId())) std::this_thread::yield();
                    std::unique_lock<std::mutex> lock(answerMutex);
                    answered.wait(lock, [&] { return answers > i; });
                }
            });
        };
        runSuite(host, jar, "");
        // The pinger is only assigned at the started report; join on an empty thread would throw,
        // so the benchmark stops with an error.
        if (!pinger.joinable()) {
            state.SkipWithError("the suite did not start");
            break;
        }
        pinger.join();
        state.SetIterationTime(seconds(host.timeOf(MV_HOST_APP_DESTROYED) - host.timeOf(MV_HOST_APP_STARTED)));
    }
    state.SetItemsProcessed(state.iterations() * trips);
}
BENCHMARK(RoundTripsThroughAJavaThread)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
