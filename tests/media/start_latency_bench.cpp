// From a player's start to its first sound: the time from the handler's start to the
// first non-silent sample pulled through the mixer's test tap (in 64-frame pulls, as fast
// as they come), and the frames pulled before it. The WAVE player writes its buffer at
// the start; the tone player sounds at its first 2 ms timer tick, through the MIDI play
// thread and the synthesizer.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <vector>

#include "media/players/midi_out.h"
#include "media/players/tone_player.h"
#include "media/players/wave_player.h"
#include "media_fixtures.h"
#include "platform/audio.h"
#include "platform/lowmem.h"
#include "storage/qmmm.h"
#include "support/lowmem_fixture.h"

namespace {

enum { PULL = 64, RATE = 44100 };

struct Arena {
    void* block;
    Arena() {
        block = lowAlloc(1 << 20);
        qmmm_init(block, 1 << 20);
    }
    ~Arena() {
        qmmm_fini();
        lowFree(block);
    }
};

// Pulls until a sample is not 0 (or the deadline passes): the frames pulled before the
// pull that held it; -1 when none came.
int64_t pullUntilSound(std::vector<int16_t>& out, std::chrono::steady_clock::time_point deadline) {
    int64_t frames = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!audioTapRender(out.data(), PULL)) return -1;
        for (int16_t s : out)
            if (s != 0) return frames;
        frames += PULL;
    }
    return -1;
}

void measure(benchmark::State& state, const MediaHandler* h, int32_t id) {
    std::vector<int16_t> out(PULL * 2);
    int64_t frames = 0, runs = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        if (h->start.get()(id, 1, h) != 0) {
            state.SkipWithError("the player did not start");
            return;
        }
        int64_t before = pullUntilSound(out, t0 + std::chrono::seconds(2));
        auto t1 = std::chrono::steady_clock::now();
        h->stop.get()(id, h);
        if (before < 0) {
            state.SkipWithError("no sound within 2 s");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        frames += before;
        runs++;
        // let the stopped player's silence reach the mix before the next start
        audioTapRender(out.data(), PULL);
    }
    state.counters["frames_before_sound"] = runs ? (double)frames / (double)runs : 0;
}

void BM_WaveStartToSound(benchmark::State& state) {
    Arena arena;
    if (!audioTapEnable(RATE)) {
        state.SkipWithError("no tap");
        return;
    }
    {
        // half a second of a constant level: any sample of it is sound
        LowBlock file(mt::wave(1, RATE, 16, std::vector<int>(RATE / 2, 4000)));
        const MediaHandler* h = waveCtrl_getHandler();
        int32_t id = h->create.get()(h);
        if (h->set.get()(id, file.data(), file.size(), 0) == 0 && h->load.get()(id, h) == 0) {
            measure(state, h, id);
        } else {
            state.SkipWithError("the WAVE player did not load");
        }
        h->destroy.get()(id, nullptr, h);
    }
    audioTapDisable();
}
BENCHMARK(BM_WaveStartToSound)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

void BM_ToneStartToSound(benchmark::State& state) {
    if (audioSoundfontPath() == nullptr) {
        state.SkipWithError("no General MIDI soundfont");
        return;
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Arena arena;
    if (!audioTapEnable(RATE)) {
        state.SkipWithError("no tap");
        return;
    }
    midiPlaybackInit();
    // the port opens on the play thread: wait for it before the timed part
    midiPlaybackWaitOpen(5000);
    mt::Bytes seq = mt::tone({0x3C, 32});
    const MediaHandler* h = toneCtrl_getHandler();
    int32_t id = h->create.get()(h);
    if (midiCommPortState().handle != 0 && h->set.get()(id, seq.data(), (int32_t)seq.size(), 0) == 0 &&
        h->load.get()(id, h) == 0) {
        measure(state, h, id);
    } else {
        state.SkipWithError("the tone player did not load");
    }
    h->destroy.get()(id, nullptr, h);
    midiPlaybackDestroy();
    audioTapDisable();
}
BENCHMARK(BM_ToneStartToSound)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(50);

}  // namespace

BENCHMARK_MAIN();
