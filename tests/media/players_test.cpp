// The players through the handler records, heard through the mixer's test tap: exact
// WAVE samples (8 and 16 bits, mono and stereo, three rates), loops, the stop time and
// the volume; the tone player's notes, pitch and timing from the MIDI log; several
// players mixed.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "media/amrcontrol.h"
#include "media/players/midi_out.h"
#include "media/players/midi_player.h"
#include "media/players/records.h"
#include "media/players/tone_player.h"
#include "media/players/wave_player.h"
#include "media_fixtures.h"
#include "platform/audio.h"
#include "platform/lowmem.h"
#include "storage/qmmm.h"
#include "support/lowmem_fixture.h"

using mt::Bytes;

namespace {

// The storage arena the players allocate from, and the tap at a rate.
struct Tap {
    void* arena;
    explicit Tap(uint32_t rate) {
        arena = lowAlloc(1 << 20);
        qmmm_init(arena, 1 << 20);
        EXPECT_TRUE(audioTapEnable(rate));
    }
    ~Tap() {
        audioTapDisable();
        qmmm_fini();
        lowFree(arena);
    }
    std::vector<int16_t> render(size_t frames) {
        std::vector<int16_t> out(frames * 2);
        EXPECT_TRUE(audioTapRender(out.data(), frames));
        return out;
    }
};

int16_t scaled(int32_t sample, uint32_t word) {
    int64_t gain = (int64_t)word + (word >> 15);
    return (int16_t)((sample * gain) >> 16);
}

const MediaHandler* wave() { return waveCtrl_getHandler(); }

// A player made, set and loaded on the bytes; its id.
// Content lies in the Java heap, in the low window: the wave-out header keeps its address
// in a word.
int32_t loadedWave(const LowBlock& file) {
    const MediaHandler* h = wave();
    int32_t id = h->create.get()(h);
    EXPECT_GT(id, 0);
    EXPECT_EQ(0, h->set.get()(id, file.data(), file.size(), 0));
    EXPECT_EQ(0, h->load.get()(id, h));
    EXPECT_EQ(MEDIA_STATE_LOADED, h->getState.get()(id, h));
    return id;
}

TEST(WavePlayer, ExactSamplesThroughTheTap) {
    struct Case {
        const char* name;
        int channels;
        uint32_t rate;
        int bits;
        std::vector<int> samples;  // as stored
    };
    const Case cases[] = {
        {"8-bit mono at 8000", 1, 8000, 8, {128, 255, 0, 64, 192, 130}},
        {"16-bit mono at 11025", 1, 11025, 16, {0, 32767, 0x8000, 1000, 0xFC18, 7}},
        {"8-bit stereo at 22050", 2, 22050, 8, {128, 0, 255, 128, 10, 250}},
        {"16-bit stereo at 8000", 2, 8000, 16, {100, 0xFF9C, 20000, 0xB1E0, 3, 4}},
    };
    for (const Case& c : cases) {
        Tap tap(c.rate);
        LowBlock file(mt::wave(c.channels, c.rate, c.bits, c.samples));
        int32_t id = loadedWave(file);
        const MediaHandler* h = wave();
        const MediaVolumeControlTable* v = h->volumeControl;
        ASSERT_EQ(0, v->setVolume.get()(id, 127, v));
        ASSERT_EQ(0, h->start.get()(id, 1, h));
        size_t frames = c.samples.size() / c.channels;
        std::vector<int16_t> out = tap.render(frames + 4);
        for (size_t i = 0; i < frames; i++) {
            for (int ch = 0; ch < 2; ch++) {
                int s = c.samples[i * c.channels + (c.channels == 2 ? ch : 0)];
                int32_t pcm = c.bits == 8 ? (s - 128) * 256 : (int16_t)(uint16_t)s;
                EXPECT_EQ(scaled(pcm, 127 * 0x200), out[2 * i + ch]) << c.name << " frame " << i << " channel " << ch;
            }
        }
        for (size_t i = frames; i < frames + 4; i++) EXPECT_EQ(0, out[2 * i]) << c.name << ": silence after the end";
        EXPECT_EQ(MEDIA_STATE_LOADED, h->getState.get()(id, h)) << c.name << ": end of media";
        EXPECT_EQ(0, h->destroy.get()(id, nullptr, h));
    }
}

TEST(WavePlayer, LoopsStopTimeAndVolume) {
    Tap tap(8000);
    const MediaHandler* h = wave();
    // one second of a ramp
    std::vector<int> ramp(8000);
    for (size_t i = 0; i < ramp.size(); i++) ramp[i] = (int)(i % 200) * 100;
    LowBlock file(mt::wave(1, 8000, 16, ramp));
    int32_t id = loadedWave(file);
    int32_t high = -2, low = -2;
    ASSERT_EQ(0, h->getDuration.get()(id, &high, &low));
    EXPECT_EQ(0, high);
    EXPECT_EQ(1000000, low);

    // three loops: the ramp three times, then silence. Each render ends with the done
    // callbacks owed, which write the next loop's buffer.
    ASSERT_EQ(0, h->start.get()(id, 3, h));
    uint32_t word = 100 * 0x200;
    for (int loop = 0; loop < 3; loop++) {
        std::vector<int16_t> out = tap.render(8000);
        for (size_t i = 0; i < 8000; i += 997)
            EXPECT_EQ(scaled(ramp[i], word), out[2 * i]) << "loop " << loop << " frame " << i;
        EXPECT_EQ(loop < 2 ? MEDIA_STATE_STARTED : MEDIA_STATE_LOADED, h->getState.get()(id, h)) << "loop " << loop;
    }
    EXPECT_EQ(0, tap.render(100)[100]) << "silence after the last loop";

    // a stop time inside the sound: the buffer plays to its end, then the player pauses
    const MediaStopTimeControl* stop = mediaStopTimeControl(h);
    ASSERT_NE(nullptr, stop);
    ASSERT_EQ(0, stop->set.get()(id, 0, 500000));
    ASSERT_EQ(0, h->start.get()(id, -1, h));
    tap.render(8000);
    EXPECT_EQ(MEDIA_STATE_PAUSED, h->getState.get()(id, h)) << "paused at the stop time";
    ASSERT_EQ(0, stop->get.get()(id, &high, &low));
    EXPECT_EQ((int32_t)MEDIA_NO_STOP_HIGH, high) << "the stop time is reset";
    ASSERT_EQ(0, h->restart.get()(id, h)) << "restart plays the next loop";
    EXPECT_EQ(MEDIA_STATE_STARTED, h->getState.get()(id, h));
    ASSERT_EQ(0, h->stop.get()(id, h));
    EXPECT_EQ(MEDIA_STATE_LOADED, h->getState.get()(id, h));

    // positions in whole seconds; the time reads back as set until the next start
    ASSERT_EQ(0, h->setTime.get()(id, 0, 1500000));
    ASSERT_EQ(0, h->getTime.get()(id, &high, &low));
    EXPECT_EQ(1500000, low);
    EXPECT_EQ(0, h->destroy.get()(id, nullptr, h));
}

TEST(WavePlayer, ControlsAndRefusals) {
    Tap tap(8000);
    const MediaHandler* h = wave();
    LowBlock file(mt::wave(1, 8000, 8, std::vector<int>(800, 128)));
    int32_t id = loadedWave(file);
    const MediaValueControl* speed = mediaValueControl(h, MEDIA_EXTRA_RATE);
    ASSERT_NE(nullptr, speed);
    struct Case {
        int32_t speed;
        int32_t result;
    };
    for (Case c : {Case{100000, 0}, Case{150000, 0}, Case{49999, -1}, Case{200001, -1}, Case{50000, 0}})
        EXPECT_EQ(c.result, speed->set.get()(id, c.speed)) << c.speed;
    EXPECT_EQ(50000, speed->get.get()(id));
    const MediaVolumeControlTable* v = h->volumeControl;
    EXPECT_EQ(-1, v->setVolume.get()(id, 128, v));
    EXPECT_EQ(0, h->getState.get()(999, h)) << "an unknown id has state 0";
    // ids are reused: with 1 and 3 alive the next is 2
    int32_t second = h->create.get()(h), third = h->create.get()(h);
    EXPECT_EQ(0, h->destroy.get()(second, nullptr, h));
    EXPECT_EQ(second, h->create.get()(h));
    h->destroy.get()(second, nullptr, h);
    h->destroy.get()(third, nullptr, h);
    // content the device cannot play, or that is not WAVE, fails to load
    Bytes mu = mt::riff({{"fmt ", mt::fmtBody(7, 1, 8000, 8)}, {"data", Bytes(8)}});
    EXPECT_EQ(0, h->set.get()(id, mu.data(), (int32_t)mu.size(), 0));
    EXPECT_EQ(-1, h->load.get()(id, h));
    EXPECT_EQ(0, h->destroy.get()(id, nullptr, h));
}

TEST(WavePlayer, SeveralPlayersMix) {
    Tap tap(8000);
    const MediaHandler* h = wave();
    LowBlock a(mt::wave(1, 8000, 16, std::vector<int>(100, 1000)));
    LowBlock b(mt::wave(1, 8000, 16, std::vector<int>(50, 3000)));
    int32_t x = loadedWave(a), y = loadedWave(b);
    ASSERT_EQ(0, h->start.get()(x, 1, h));
    ASSERT_EQ(0, h->start.get()(y, 1, h));
    std::vector<int16_t> out = tap.render(120);
    uint32_t word = 100 * 0x200;
    EXPECT_EQ(scaled(1000, word) + scaled(3000, word), out[2 * 10]);
    EXPECT_EQ(scaled(1000, word), out[2 * 70]) << "the shorter one has ended";
    EXPECT_EQ(0, out[2 * 110]);
    h->destroy.get()(x, nullptr, h);
    h->destroy.get()(y, nullptr, h);
}

// The arena's blocks are 4-byte aligned. Whatever was allocated before them, the players'
// records (8-byte pointers and times) must sit at multiples of 8: the sanitizer build
// stops at a member access of a record that does not.
TEST(PlayerRecords, AlignedWhereverTheArenaPlacesThem) {
    Tap tap(8000);
    const MediaHandler* h = wave();
    const MediaHandler* m = midiCtrl_getHandler();
    LowBlock file(mt::wave(1, 8000, 16, std::vector<int>(40, 500)));
    mt::Smf smf;
    smf.format = 0;
    smf.division = 96;
    mt::Track t;
    t.event(0, {0x90, 60, 100}).event(96, {0x80, 60, 0}).end();
    smf.tracks.push_back(t);
    Bytes music = smf.bytes();
    std::set<uintptr_t> placements;
    for (uint32_t pad : {0u, 4u, 8u, 12u, 16u}) {
        void* before = pad ? qmmm_alloc(pad) : nullptr;
        // where the arena puts the next block (first fit: the same place again once freed)
        void* probe = qmmm_alloc(4);
        ASSERT_NE(nullptr, probe);
        placements.insert((uintptr_t)probe % MEDIA_RECORD_ALIGN);
        qmmm_free(probe);
        for (uint32_t size : {1u, 8u, 44u, 100u}) {
            void* r = mediaRecordAlloc(size);
            ASSERT_NE(nullptr, r);
            EXPECT_EQ(0u, (uintptr_t)r % MEDIA_RECORD_ALIGN) << "pad " << pad << ", size " << size;
            EXPECT_EQ(std::vector<uint8_t>(size, 0), std::vector<uint8_t>((uint8_t*)r, (uint8_t*)r + size));
            memset(r, 0xEE, size);
            mediaRecordFree(r);
        }
        int32_t id = loadedWave(file);
        ASSERT_EQ(0, h->start.get()(id, 1, h));
        tap.render(60);
        EXPECT_EQ(MEDIA_STATE_LOADED, h->getState.get()(id, h)) << "pad " << pad << ": end of media";
        EXPECT_EQ(0, h->destroy.get()(id, nullptr, h));
        int32_t mid = m->create.get()(m);
        ASSERT_GT(mid, 0);
        EXPECT_EQ(0, m->set.get()(mid, music.data(), (int32_t)music.size(), 0));
        int32_t high = -2, low = -2;
        EXPECT_EQ(0, m->getDuration.get()(mid, &high, &low));
        EXPECT_EQ(499968, low) << "pad " << pad << ": 96 ticks of 5208 us";
        EXPECT_EQ(0, m->destroy.get()(mid, nullptr, m));
        qmmm_free(before);
    }
    EXPECT_EQ(2u, placements.size()) << "the blocks fell at both 4-byte offsets of a multiple of 8";
}

// The tone player's messages in the MIDI log.
std::vector<AudioMidiLogEntry> waitForMessages(size_t count, int seconds = 5) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::vector<AudioMidiLogEntry> log(4096);
    size_t n = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        n = std::min(audioMidiLogRead(log.data(), log.size()), log.size());
        if (n >= count) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    log.resize(n);
    return log;
}

std::vector<uint32_t> notesOn(const std::vector<AudioMidiLogEntry>& log) {
    std::vector<uint32_t> notes;
    for (const AudioMidiLogEntry& e : log)
        if ((e.event & 0xF0) == 0x90 && (e.event >> 16 & 0x7F) == 127) notes.push_back(e.event >> 8 & 0x7F);
    return notes;
}

// Sends a marker (controller 119 on channel 16, which no player uses) and answers the
// notes the log holds before it, once it has come.
std::vector<uint32_t> notesBeforeMarker(int marker, std::chrono::steady_clock::time_point deadline) {
    midiCommSend(0xBF, 119, (uint8_t)marker);
    const uint32_t event = 0xBFu | 119u << 8 | (uint32_t)marker << 16;
    std::vector<AudioMidiLogEntry> log(4096);
    for (;;) {
        size_t n = std::min(audioMidiLogRead(log.data(), log.size()), log.size());
        for (size_t i = 0; i < n; i++)
            if ((log[i].event & 0xFFFFFF) == event)
                return notesOn(std::vector<AudioMidiLogEntry>(log.begin(), log.begin() + i));
        if (std::chrono::steady_clock::now() >= deadline) {
            ADD_FAILURE() << "marker " << marker << " never reached the log";
            return {};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// The notes on the player's own clock: stop times pause the player at exact media
// times, and the MIDI log shows which notes had been sent by then. The host's clock and
// the machine's load play no part.
TEST(TonePlayer, NotesPitchAndTimingFromTheMidiLog) {
    if (audioSoundfontPath() == nullptr) GTEST_SKIP() << "no General MIDI soundfont";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    void* arena = lowAlloc(1 << 20);
    qmmm_init(arena, 1 << 20);
    midiPlaybackInit();
    audioMidiLogStart(4096);
    const MediaHandler* h = toneCtrl_getHandler();
    // two notes of 125 units (250 ms), pitch +12000 (bend 16383)
    Bytes seq = mt::tone({0x3C, 8, 0x40, 8});
    int32_t id = h->create.get()(h);
    ASSERT_EQ(0, h->set.get()(id, seq.data(), (int32_t)seq.size(), 0));
    const MediaValueControl* pitch = mediaValueControl(h, MEDIA_EXTRA_PITCH);
    ASSERT_EQ(0, pitch->set.get()(id, 12000));
    const MediaStopTimeControl* stop = mediaStopTimeControl(h);
    ASSERT_NE(nullptr, stop);
    ASSERT_EQ(0, h->load.get()(id, h));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // the port opens on the play thread: a message sent before is dropped
    while (midiCommPortState().handle == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_NE(0u, midiCommPortState().handle);
    // The first note sounds at media time 0 and lasts 126 ticks of 2 ms: the second is
    // sent by the tick that begins at 252000 us. Each row plays on to a stop time and
    // names the notes sent by then.
    struct Step {
        int32_t stopAt;
        std::vector<uint32_t> notes;
    } steps[] = {
        {2000, {60}},
        {250000, {60}},
        {252000, {60}},
        {254000, {60, 64}},
    };
    bool started = false;
    int marker = 1;
    for (const Step& step : steps) {
        ASSERT_EQ(0, stop->set.get()(id, 0, step.stopAt));
        ASSERT_EQ(0, started ? h->restart.get()(id, h) : h->start.get()(id, 1, h));
        started = true;
        while (h->getState.get()(id, h) == MEDIA_STATE_STARTED && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_EQ(MEDIA_STATE_PAUSED, h->getState.get()(id, h)) << "paused at " << step.stopAt;
        int32_t high = -1, low = -1;
        ASSERT_EQ(0, h->getTime.get()(id, &high, &low));
        EXPECT_EQ(step.stopAt, low) << "the player's clock";
        // a marker of our own after the pause: what the log holds before it is all the
        // player had sent
        std::vector<uint32_t> notes = notesBeforeMarker(marker++, deadline);
        EXPECT_EQ(step.notes, notes) << "stopped at " << step.stopAt;
    }
    ASSERT_EQ(0, stop->set.get()(id, MEDIA_NO_STOP_HIGH, (int32_t)MEDIA_NO_STOP_LOW));
    ASSERT_EQ(0, h->restart.get()(id, h));
    while (h->getState.get()(id, h) == MEDIA_STATE_STARTED && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(MEDIA_STATE_LOADED, h->getState.get()(id, h)) << "end of media";
    std::vector<AudioMidiLogEntry> log = waitForMessages(1);
    EXPECT_EQ((std::vector<uint32_t>{60, 64}), notesOn(log)) << "each note once, in order";
    std::vector<AudioMidiLogEntry> bends;
    for (const AudioMidiLogEntry& e : log)
        if ((e.event & 0xF0) == 0xE0) bends.push_back(e);
    ASSERT_FALSE(bends.empty());
    EXPECT_EQ(0x7F7FE0u, bends[0].event & 0xFFFFF0) << "pitch 12000 bends to 16383";
    EXPECT_EQ(0, h->destroy.get()(id, nullptr, h));
    audioMidiLogStop();
    midiPlaybackDestroy();
    qmmm_fini();
    lowFree(arena);
}

// Registered before the play thread's own hook, so it runs after it: by then the thread
// must have closed the port and ended.
void portClosedAtExit() { _exit(midiCommPortState().openCount == 0 && midiCommPortState().handle == 0 ? 0 : 3); }

TEST(MidiOutput, ExitWaitsForThePlayThread) {
    if (audioSoundfontPath() == nullptr) GTEST_SKIP() << "no General MIDI soundfont";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            atexit(portClosedAtExit);
            midiPlaybackInit();
            if (midiPlaybackWaitOpen(10000) != 1) _exit(4);
            exit(0);
        },
        testing::ExitedWithCode(0), "")
        << "3: the program ended with the play thread still holding the port";
}

// A short note through the shared MIDI output keeps its length when the mixer renders
// late (a loaded audio thread): its start, 100 ms of the host's time, its end, and only
// then one block of a second. The note must sound for those 100 ms of output frames,
// not begin and end on one frame.
TEST(MidiOutput, ShortNoteKeepsItsLengthInOneLateBlock) {
    if (audioSoundfontPath() == nullptr) GTEST_SKIP() << "no General MIDI soundfont";
    const uint32_t rate = 44100;
    Tap tap(rate);
    ASSERT_EQ(1, midiCommOpen());
    audioMidiLogStart(16);
    using clock = std::chrono::steady_clock;
    ASSERT_EQ(0u, midiCommSend(0xC0, 0, 0));
    clock::time_point beforeOn = clock::now();
    ASSERT_EQ(0u, midiCommSend(0x90, 72, 127));
    clock::time_point afterOn = clock::now();
    std::this_thread::sleep_until(afterOn + std::chrono::milliseconds(100));
    clock::time_point beforeOff = clock::now();
    ASSERT_EQ(0u, midiCommSend(0x80, 72, 0));
    clock::time_point afterOff = clock::now();
    std::vector<int16_t> out = tap.render(rate);
    std::vector<AudioMidiLogEntry> log(16);
    log.resize(std::min(audioMidiLogRead(log.data(), log.size()), log.size()));
    audioMidiLogStop();
    midiCommClose();
    ASSERT_EQ(3u, log.size());
    ASSERT_EQ(0x7F4890u, log[1].event);
    ASSERT_EQ(0x004880u, log[2].event);
    auto frames = [rate](clock::duration d) {
        return (uint64_t)std::chrono::duration_cast<std::chrono::microseconds>(d).count() * rate / 1000000u;
    };
    if (beforeOff - afterOn >= std::chrono::seconds(2)) GTEST_SKIP() << "the host held the test for seconds";
    uint64_t length = log[2].frame - log[1].frame;
    EXPECT_GE(length, frames(beforeOff - afterOn)) << "the note lasts the time between its messages";
    EXPECT_LE(length, frames(afterOff - beforeOn));
    // heard: loud in the middle of those frames (the block began at the note's start)
    uint64_t start = log[1].frame - log[0].frame;
    double sum = 0;
    size_t n = 0;
    for (uint64_t i = start + length / 4; i < start + 3 * length / 4; i++, n++) sum += (double)out[2 * i] * out[2 * i];
    EXPECT_GT(n == 0 ? 0.0 : sqrt(sum / (double)n), 500.0) << "the note sounds between its start and end";
}

// Single tones end on the output's own clock: with the host's timer held back (a starved
// timer thread), each tone still ends its length in frames after it starts, and a long
// tone's pending end holds back neither the next tone's start nor its end.
TEST(MidiOutput, TonesEndOnTheOutputClockWhileTheTimerIsHeld) {
    if (audioSoundfontPath() == nullptr) GTEST_SKIP() << "no General MIDI soundfont";
    const uint32_t rate = 44100;
    Tap tap(rate);
    midiPlaybackInit();
    ASSERT_EQ(1, midiPlaybackWaitOpen(20000));
    audioMidiLogStart(64);
    midiPlaybackHoldTimer(true);
    struct Tone {
        int32_t note, ms;
    };
    const Tone tones[] = {{60, 300}, {64, 100}, {67, 40}};
    for (const Tone& tone : tones) ASSERT_EQ(0, tonePlayerPlayNote(tone.note, tone.ms, 100));
    // small blocks until every start has been played, then a second in one block
    std::vector<AudioMidiLogEntry> log(64);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto starts = [&log](size_t n) {
        size_t on = 0;
        for (size_t i = 0; i < n; i++) on += (log[i].event & 0xF0) == 0x90 ? 1 : 0;
        return on;
    };
    size_t n = 0;
    while (starts(n) < 3 && std::chrono::steady_clock::now() < deadline) {
        tap.render(32);
        n = std::min(audioMidiLogRead(log.data(), log.size()), log.size());
        // leave the mixer lock free a moment: a scheduler that never hands it over (as under
        // valgrind) would keep the play thread from writing the notes at all
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    tap.render(rate);
    n = std::min(audioMidiLogRead(log.data(), log.size()), log.size());
    midiPlaybackHoldTimer(false);
    audioMidiLogStop();
    midiPlaybackDestroy();
    log.resize(n);
    ASSERT_EQ(3u, starts(n)) << "the tones were not played in 20 s";
    uint64_t lastStart = 0, firstToneEnd = 0;
    for (const Tone& tone : tones) {
        const AudioMidiLogEntry *on = nullptr, *off = nullptr;
        for (const AudioMidiLogEntry& e : log) {
            if ((e.event >> 8 & 0x7F) != (uint32_t)tone.note) continue;
            if ((e.event & 0xF0) == 0x90 && (e.event >> 16 & 0x7F) != 0) on = &e;
            if ((e.event & 0xF0) == 0x80 && off == nullptr) off = &e;
        }
        ASSERT_NE(nullptr, on) << tone.note;
        ASSERT_NE(nullptr, off) << tone.note << ": no end while the timer was held";
        EXPECT_EQ((uint64_t)tone.ms * rate / 1000, off->frame - on->frame) << tone.note;
        lastStart = std::max(lastStart, on->frame);
        if (tone.note == tones[0].note) firstToneEnd = off->frame;
    }
    EXPECT_LT(lastStart, firstToneEnd) << "a pending end held back the later tones";
}

TEST(TonePlayer, ChannelsLinksAndIds) {
    void* arena = lowAlloc(1 << 20);
    qmmm_init(arena, 1 << 20);
    const MediaHandler* h = toneCtrl_getHandler();
    Bytes seq = mt::tone({0x3C, 8});
    std::vector<int32_t> ids;
    for (int i = 0; i < 5; i++) {
        ids.push_back(h->create.get()(h));
        ASSERT_EQ(0, h->set.get()(ids.back(), seq.data(), (int32_t)seq.size(), 0));
    }
    for (int i = 0; i < 4; i++) EXPECT_EQ(0, h->load.get()(ids[i], h)) << i;
    EXPECT_EQ(-1, h->load.get()(ids[4], h)) << "four channels only";
    EXPECT_EQ(0, h->unload.get()(ids[0], h));
    EXPECT_EQ(0, h->load.get()(ids[4], h)) << "an unloaded channel is free again";
    const MediaStreamControlTable* links = mediaStreamTable(h);
    ASSERT_NE(nullptr, links);
    EXPECT_EQ(0, links->link.get()(ids[2], ids[1]));
    EXPECT_EQ(-1, links->link.get()(ids[1], ids[1]));
    EXPECT_EQ(ids[1], links->getMaster.get()(ids[2]));
    EXPECT_EQ(-1, h->start.get()(ids[2], 1, h)) << "a linked player is started through its master";
    EXPECT_EQ(MEDIA_STATE_LOADED, h->getState.get()(ids[2], h));
    for (int32_t id : ids) EXPECT_EQ(0, h->destroy.get()(id, nullptr, h));
    EXPECT_EQ(-1, h->getState.get()(ids[0], h));
    qmmm_fini();
    lowFree(arena);
}

TEST(AmrHandler, DetectsAndRefusesToPlay) {
    const MediaHandler* h = amrCtrl_getHandler();
    const uint16_t* text = nullptr;
    ASSERT_EQ(9, h->getMimeType.get()(&text, h));
    EXPECT_EQ(std::u16string(u"audio/amr"), std::u16string((const char16_t*)text, 9));
    uint8_t any[4] = {1, 2, 3, 4};
    EXPECT_EQ(1, h->isSupported.get()(any, 4, h));
    int32_t id = h->create.get()(h);
    Bytes seq = mt::tone({0x3C, 8});
    EXPECT_EQ(-1, h->set.get()(id, seq.data(), (int32_t)seq.size(), 0)) << "no decoder: content is refused";
    EXPECT_EQ(MEDIA_STATE_EMPTY, h->getState.get()(id, h));
    int32_t high = 0, low = 0;
    int32_t fresh = h->create.get()(h);
    EXPECT_EQ(0, h->getDuration.get()(fresh, &high, &low));
    EXPECT_EQ(-1, high);
    EXPECT_EQ(-1, low);
    int32_t check = h->checkOpen.get()(any, 4, h);
    EXPECT_EQ(0, h->check.get()(check, nullptr, h)) << "checked without parsing";
    EXPECT_EQ(0, h->destroy.get()(id, nullptr, h));
    EXPECT_EQ(0, h->destroy.get()(fresh, nullptr, h));
    EXPECT_EQ(0, h->destroy.get()(check - MKMEDIA_CHECK_ID_BASE, nullptr, h));
}

}  // namespace
