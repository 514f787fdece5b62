/*
 * Exercises the emulated wave output API, mostly through a tap that renders the shared mixer on
 * demand. Samples, done callbacks and positions can therefore be checked frame by frame, and the
 * device tests at the end switch the tap off to play in real time. Every callback goes through
 * record into g_rec, picked by the instance word, so a test reads back the messages its stream
 * got, in order. The WaveOutTap fixture enables the tap at 44100 Hz before each test and resets
 * and closes the streams it opened afterwards; disabling the tap fails while a stream is still
 * open. MIDI streams are checked through the synthesizer's message log and its stream and
 * soundfont counts, and live timing through a pure function fed a table of clocks.
 */
#include "platform/waveout.h"

#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <time.h>

#include <memory>
#include <string>
#include <vector>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/audio.h"
#include "platform/audio_internal.h"
#include "platform/audio_support.h"
#include "platform/mmtimer.h"

using namespace audiotest;

namespace {

// The instance word of a stream is an index here: a callback finds its recorder by it.
Recorder g_rec[4];

// The instance word indexes g_rec directly, so each stream must be opened with an instance from 0
// to 3.
void record(WaveOutHandle h, uint32_t msg, uint32_t instance, WaveHeader* hdr) { g_rec[instance].add(h, msg, hdr); }

// Every test pulls the mix through the tap at its own rate; streams are closed after it.
class WaveOutTap : public ::testing::Test {
protected:
    // Streams opened through open(), which TearDown resets and closes; closeTracked drops one that
    // a test closes itself.
    std::vector<WaveOutHandle> open_;

    // g_rec is global and outlives each test, so it is cleared here. The tap runs at 44100 Hz,
    // which makes one rendered frame 1/44100 s of output.
    void SetUp() override {
        for (Recorder& r : g_rec) r.calls.clear();
        ASSERT_TRUE(audioTapEnable(44100));
    }
    // Reset comes before close because close refuses a stream that still has queued buffers
    // (WAVERR_STILLPLAYING, as RefusesBadHeaderUse shows).
    void TearDown() override {
        for (WaveOutHandle h : open_) {
            waveOutReset(h);
            waveOutClose(h);
        }
        EXPECT_TRUE(audioTapDisable()) << "a stream was left open";
    }
    // A refused open leaves h at 0 and nothing is tracked. Streams use recorder 0 unless given
    // another instance.
    WaveOutHandle open(const WaveFormat* f, uint32_t instance = 0) {
        WaveOutHandle h = 0;
        EXPECT_EQ(MMSYSERR_NOERROR, waveOutOpen(&h, WAVE_MAPPER, f, record, instance, CALLBACK_FUNCTION));
        if (h != 0) open_.push_back(h);
        return h;
    }
    // Removes the handle after a successful close, so TearDown does not close it a second time.
    void closeTracked(WaveOutHandle h) {
        ASSERT_EQ(MMSYSERR_NOERROR, waveOutClose(h));
        open_.erase(std::find(open_.begin(), open_.end(), h));
    }
    // Prepares and then writes with the full header size, the order the API requires before a
    // buffer plays.
    static void play(WaveOutHandle h, LowBuffer& b) {
        ASSERT_EQ(MMSYSERR_NOERROR, waveOutPrepareHeader(h, b.header, sizeof(WaveHeader)));
        ASSERT_EQ(MMSYSERR_NOERROR, waveOutWrite(h, b.header, sizeof(WaveHeader)));
    }
    // The output is interleaved stereo, two samples per frame. It is pre-filled with 0x5555, so
    // any sample the mixer left unwritten would show up instead of looking like silence.
    static std::vector<int16_t> render(size_t frames) {
        std::vector<int16_t> out(frames * 2, 0x5555);
        EXPECT_TRUE(audioTapRender(out.data(), frames));
        return out;
    }
    // The value starts at 0xDEAD, so a value the call did not write stands out. answered reports
    // the unit actually used, which can differ from the one asked for (TIME_TICKS on PCM answers
    // TIME_BYTES).
    static uint32_t position(WaveOutHandle h, uint32_t unit, uint32_t* answered = nullptr) {
        WaveTime t = {unit, 0xDEAD};
        EXPECT_EQ(MMSYSERR_NOERROR, waveOutGetPosition(h, &t, sizeof t));
        if (answered != nullptr) *answered = t.wType;
        return t.value;
    }
};

// What a source sample becomes at a channel volume word: the scaling the mixer promises.
int32_t scaled(int32_t sample, uint32_t word) { return (int32_t)(((int64_t)sample * (word + (word >> 15))) >> 16); }

// from counts samples, not frames, so callers pass twice a frame count to skip that many stereo
// frames. When nothing is left the result is 0 and no division by zero occurs.
double rms(const std::vector<int16_t>& s, size_t from = 0) {
    double sum = 0;
    for (size_t i = from; i < s.size(); i++) sum += (double)s[i] * s[i];
    return s.size() > from ? sqrt(sum / (double)(s.size() - from)) : 0;
}

// Every refused open returns its own code and writes 0 to the handle. No callback reaches the
// recorder for any of them.
TEST_F(WaveOutTap, RefusesBadFormatsFlagsAndDevices) {
    WaveFormat good = pcmFormat(22050, 1, 16);
    WaveFormat tag = good;
    tag.wFormatTag = 2;
    WaveFormat channels = pcmFormat(22050, 3, 16);
    WaveFormat bits = pcmFormat(22050, 1, 12);
    // Rates of 500 Hz and 200 kHz both fall outside what the mapper takes.
    WaveFormat slow = pcmFormat(500, 1, 8);
    WaveFormat fast = pcmFormat(200000, 1, 8);
    WaveFormat align = good;
    // Mono 16-bit needs a block align of 2, so 4 does not match.
    align.nBlockAlign = 4;
    WaveMidiFormat noExtra = midiFormat(500000, 96);
    // A MIDI format with cbSize 0 carries no extra bytes, so the tempo and ticks that midiFormat
    // put after it are not read.
    noExtra.wfx.cbSize = 0;
    WaveMidiFormat noTicks = midiFormat(500000, 0);
    WaveMidiFormat noTempo = midiFormat(0, 96);
    const struct {
        const char* name;
        uint32_t device;
        const WaveFormat* format;
        WaveOutProc callback;
        uint32_t flags;
        uint32_t result;
    } cases[] = {
        {"format tag 2", 0, &tag, record, CALLBACK_FUNCTION, WAVERR_BADFORMAT},
        {"three channels", 0, &channels, record, CALLBACK_FUNCTION, WAVERR_BADFORMAT},
        {"12 bits", 0, &bits, record, CALLBACK_FUNCTION, WAVERR_BADFORMAT},
        {"500 Hz", 0, &slow, record, CALLBACK_FUNCTION, WAVERR_BADFORMAT},
        {"200 kHz", 0, &fast, record, CALLBACK_FUNCTION, WAVERR_BADFORMAT},
        {"block align 4 for mono 16", 0, &align, record, CALLBACK_FUNCTION, WAVERR_BADFORMAT},
        {"MIDI without extra bytes", 0, &noExtra.wfx, record, CALLBACK_FUNCTION, WAVERR_BADFORMAT},
        {"MIDI with 0 ticks", 0, &noTicks.wfx, record, CALLBACK_FUNCTION, WAVERR_BADFORMAT},
        {"MIDI with 0 tempo", 0, &noTempo.wfx, record, CALLBACK_FUNCTION, WAVERR_BADFORMAT},
        {"device 1", 1, &good, record, CALLBACK_FUNCTION, MMSYSERR_BADDEVICEID},
        {"device 0xFFFF", 0xFFFF, &good, record, CALLBACK_FUNCTION, MMSYSERR_BADDEVICEID},
        {"window callback kind", 0, &good, record, 0x10000, MMSYSERR_INVALFLAG},
        {"unknown flag bit", 0, &good, record, CALLBACK_FUNCTION | 0x8, MMSYSERR_INVALFLAG},
        {"live timing for PCM", 0, &good, record, CALLBACK_FUNCTION | WAVE_MIDI_LIVE, MMSYSERR_INVALFLAG},
        {"no format", 0, nullptr, record, CALLBACK_FUNCTION, MMSYSERR_INVALPARAM},
        {"function callback missing", 0, &good, nullptr, CALLBACK_FUNCTION, MMSYSERR_INVALPARAM},
    };
    for (const auto& c : cases) {
        // The handle starts non-zero to show that a failure clears it.
        WaveOutHandle h = 0x1234;
        EXPECT_EQ(c.result, waveOutOpen(&h, c.device, c.format, c.callback, 0, c.flags)) << c.name;
        EXPECT_EQ(0u, h) << c.name << ": no handle on failure";
    }
    // With WAVE_FORMAT_QUERY no handle or callback is needed; only the format is judged.
    EXPECT_EQ(MMSYSERR_NOERROR, waveOutOpen(nullptr, WAVE_MAPPER, &good, nullptr, 0, WAVE_FORMAT_QUERY)) << "query";
    EXPECT_EQ(WAVERR_BADFORMAT, waveOutOpen(nullptr, WAVE_MAPPER, &tag, nullptr, 0, WAVE_FORMAT_QUERY)) << "query";
    EXPECT_EQ(0u, g_rec[0].calls.size()) << "no callback for a refused open";
}

// A soundfont path that does not exist makes a MIDI open fail with MMSYSERR_NODRIVER and no
// handle. The variable is removed at once so later tests use the default soundfont, which the last
// line requires to exist.
TEST_F(WaveOutTap, MidiOpenWithoutSoundfontFails) {
    WaveMidiFormat f = midiFormat(500000, 96);
    setenv("MOVANE_SOUNDFONT", "/nonexistent/none.sf2", 1);
    WaveOutHandle h = 0x99;
    uint32_t rc = waveOutOpen(&h, WAVE_MAPPER, &f.wfx, record, 0, CALLBACK_FUNCTION);
    unsetenv("MOVANE_SOUNDFONT");
    EXPECT_EQ(MMSYSERR_NODRIVER, rc);
    EXPECT_EQ(0u, h);
    ASSERT_NE(nullptr, audioSoundfontPath()) << "the General MIDI soundfont is installed";
}

// There is one device. WAVE_MAPPER and device 0 are accepted, device 3 is not. The record is
// filled with 0xAA first, so fields the call does not fill would keep that pattern.
TEST_F(WaveOutTap, CapabilitiesAndDevices) {
    EXPECT_EQ(1u, waveOutGetNumDevs());
    WaveOutCaps caps;
    memset(&caps, 0xAA, sizeof caps);
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutGetDevCaps(WAVE_MAPPER, &caps, sizeof caps));
    EXPECT_EQ(2, caps.wChannels);
    EXPECT_TRUE(caps.dwSupport & WAVECAPS_LRVOLUME);
    EXPECT_TRUE(caps.dwSupport & WAVECAPS_PLAYBACKRATE);
    EXPECT_NE(0, caps.szPname[0]);
    EXPECT_EQ(MMSYSERR_BADDEVICEID, waveOutGetDevCaps(3, &caps, sizeof caps));
    EXPECT_EQ(MMSYSERR_INVALPARAM, waveOutGetDevCaps(0, nullptr, sizeof caps));
    // A shorter record gets only its own bytes.
    uint8_t small[8];
    memset(small, 0xAA, sizeof small);
    EXPECT_EQ(MMSYSERR_NOERROR, waveOutGetDevCaps(0, (WaveOutCaps*)small, 4));
    EXPECT_EQ(0xAA, small[4]);
}

// Each entry-point returns MMSYSERR_INVALHANDLE for handle 0, for a closed handle and for a value
// never handed out. The lambdas capture nothing, so they convert to the plain function pointer in
// the table, and the unused parameters let one signature cover every call.
TEST_F(WaveOutTap, RefusesBadHandles) {
    WaveFormat f = pcmFormat(44100, 1, 16);
    WaveOutHandle closed = 0;
    // Opened directly and closed at once, so it is not tracked for TearDown.
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutOpen(&closed, 0, &f, record, 0, CALLBACK_FUNCTION));
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutClose(closed));
    LowBuffer b(64);
    WaveTime t = {TIME_MS, 0};
    uint32_t word = 0;
    const struct {
        const char* name;
        uint32_t (*call)(WaveOutHandle, WaveHeader*, WaveTime*, uint32_t*);
    } calls[] = {
        {"close", [](WaveOutHandle h, WaveHeader*, WaveTime*, uint32_t*) { return waveOutClose(h); }},
        {"prepare",
         [](WaveOutHandle h, WaveHeader* w, WaveTime*, uint32_t*) { return waveOutPrepareHeader(h, w, 32); }},
        {"unprepare",
         [](WaveOutHandle h, WaveHeader* w, WaveTime*, uint32_t*) { return waveOutUnprepareHeader(h, w, 32); }},
        {"write", [](WaveOutHandle h, WaveHeader* w, WaveTime*, uint32_t*) { return waveOutWrite(h, w, 32); }},
        {"pause", [](WaveOutHandle h, WaveHeader*, WaveTime*, uint32_t*) { return waveOutPause(h); }},
        {"restart", [](WaveOutHandle h, WaveHeader*, WaveTime*, uint32_t*) { return waveOutRestart(h); }},
        {"reset", [](WaveOutHandle h, WaveHeader*, WaveTime*, uint32_t*) { return waveOutReset(h); }},
        {"position", [](WaveOutHandle h, WaveHeader*, WaveTime* p, uint32_t*) { return waveOutGetPosition(h, p, 8); }},
        {"set volume", [](WaveOutHandle h, WaveHeader*, WaveTime*, uint32_t*) { return waveOutSetVolume(h, 0); }},
        {"get volume", [](WaveOutHandle h, WaveHeader*, WaveTime*, uint32_t* v) { return waveOutGetVolume(h, v); }},
        {"set rate",
         [](WaveOutHandle h, WaveHeader*, WaveTime*, uint32_t*) { return waveOutSetPlaybackRate(h, 0x10000); }},
        {"get rate", [](WaveOutHandle h, WaveHeader*, WaveTime*, uint32_t* v) { return waveOutGetPlaybackRate(h, v); }},
    };
    for (const auto& c : calls) {
        EXPECT_EQ(MMSYSERR_INVALHANDLE, c.call(0, b.header, &t, &word)) << c.name << " of handle 0";
        EXPECT_EQ(MMSYSERR_INVALHANDLE, c.call(closed, b.header, &t, &word)) << c.name << " of a closed handle";
        EXPECT_EQ(MMSYSERR_INVALHANDLE, c.call(closed + 1000, b.header, &t, &word)) << c.name << " of a made-up handle";
    }
    // The header was passed to prepare, unprepare and write on invalid handles, and its flags are
    // still 0.
    EXPECT_EQ(0u, b.flags()) << "a refused call leaves the header alone";
    // Only the open and close of the stream above reached the callback.
    auto seen = g_rec[0].snapshot();
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ(MM_WOM_OPEN, seen[0].message);
    EXPECT_EQ(MM_WOM_CLOSE, seen[1].message);
}

// Walks one header through its life: refused before prepare, queued after write, held while
// queued, done after playing, then unprepared. Prepare refuses a size of 16, a null header and a
// header with no data, while 32 is accepted.
TEST_F(WaveOutTap, RefusesBadHeaderUse) {
    WaveFormat f = pcmFormat(44100, 1, 16);
    WaveOutHandle h = open(&f);
    LowBuffer b(400);
    EXPECT_EQ(WAVERR_UNPREPARED, waveOutWrite(h, b.header, sizeof(WaveHeader))) << "write before prepare";
    EXPECT_EQ(MMSYSERR_INVALPARAM, waveOutPrepareHeader(h, b.header, 16)) << "short header size";
    EXPECT_EQ(MMSYSERR_INVALPARAM, waveOutPrepareHeader(h, nullptr, 32)) << "no header";
    LowBuffer empty(4);
    empty.header->lpData = nullptr;
    EXPECT_EQ(MMSYSERR_INVALPARAM, waveOutPrepareHeader(h, empty.header, 32)) << "no data";
    play(h, b);
    EXPECT_EQ(WHDR_PREPARED | WHDR_INQUEUE, b.flags());
    EXPECT_EQ(WAVERR_STILLPLAYING, waveOutWrite(h, b.header, 32)) << "written twice";
    EXPECT_EQ(WAVERR_STILLPLAYING, waveOutUnprepareHeader(h, b.header, 32)) << "unprepare while queued";
    // The refused close leaves the stream open and queued; TearDown later resets and closes it.
    EXPECT_EQ(WAVERR_STILLPLAYING, waveOutClose(h)) << "close while queued";
    // 400 bytes of mono 16-bit is 200 frames, and source and tap both run at 44100 Hz, so 200
    // rendered frames finish the buffer.
    render(200);
    EXPECT_EQ(WHDR_PREPARED | WHDR_DONE, b.flags());
    // Unprepare clears WHDR_PREPARED and leaves WHDR_DONE.
    EXPECT_EQ(MMSYSERR_NOERROR, waveOutUnprepareHeader(h, b.header, 32));
    EXPECT_EQ(WHDR_DONE, b.flags());
    EXPECT_EQ(MMSYSERR_NOERROR, waveOutUnprepareHeader(h, b.header, 32)) << "unprepared again: no-op";
}

// Each format at its own rate, one full buffer: 8-bit and 16-bit, mono and stereo, at
// full volume (the samples unchanged) and at a lowered, unbalanced volume.
TEST(WaveOutSamples, ExactAtEachRateFormatAndVolume) {
    // The tap is set to each source rate, so no rate conversion happens and output frame i comes
    // from source frame i.
    const uint32_t rates[] = {8000, 11025, 22050, 44100};
    const struct {
        uint16_t channels;
        uint16_t bits;
    } kinds[] = {{1, 8}, {2, 8}, {1, 16}, {2, 16}};
    // The low word of a volume scales the left channel and the high word the right, as the
    // expected values below use them. 0x4000C000 lowers both sides unequally, and 0x0000FFFF keeps
    // the left at full and silences the right.
    const uint32_t volumes[] = {0xFFFFFFFFu, 0x4000C000u, 0x0000FFFFu};
    const size_t frames = 300;
    for (uint32_t rate : rates) {
        ASSERT_TRUE(audioTapEnable(rate));
        for (const auto& k : kinds) {
            for (uint32_t volume : volumes) {
                std::string name = std::to_string(rate) + " Hz, " + std::to_string(k.channels) + " ch, " +
                                   std::to_string(k.bits) + " bit, volume " + std::to_string(volume);
                WaveFormat f = pcmFormat(rate, k.channels, k.bits);
                WaveOutHandle h = 0;
                // CALLBACK_NULL needs no callback, and this test is not a fixture, so it opens and
                // closes its stream itself.
                ASSERT_EQ(MMSYSERR_NOERROR, waveOutOpen(&h, 0, &f, nullptr, 0, CALLBACK_NULL)) << name;
                ASSERT_EQ(MMSYSERR_NOERROR, waveOutSetVolume(h, volume)) << name;
                LowBuffer b(frames * f.nBlockAlign);
                std::vector<int32_t> left(frames), right(frames);
                for (size_t i = 0; i < frames; i++) {
                    // Extremes included: both ends of each sample range.
                    int32_t l = (int32_t)(i * 7919 % 65536) - 32768, r = (int32_t)(i * 104729 % 65536) - 32768;
                    if (i == 1) l = 32767, r = -32768;
                    if (k.bits == 8) {
                        // 8-bit samples are unsigned with 128 for zero, so the low byte is cleared
                        // to make the value exact in 8 bits. For example -32768 is stored as 0,
                        // and 32767 becomes 32512, stored as 255.
                        l &= ~0xFF;
                        r &= ~0xFF;
                        b.data[i * k.channels] = (uint8_t)((l >> 8) + 128);
                        if (k.channels == 2) b.data[i * 2 + 1] = (uint8_t)((r >> 8) + 128);
                    } else {
                        b.put16(i * k.channels, (int16_t)l);
                        if (k.channels == 2) b.put16(i * 2 + 1, (int16_t)r);
                    }
                    left[i] = l;
                    // A mono source plays the same sample on both output channels.
                    right[i] = k.channels == 2 ? r : l;
                }
                ASSERT_EQ(MMSYSERR_NOERROR, waveOutPrepareHeader(h, b.header, 32));
                ASSERT_EQ(MMSYSERR_NOERROR, waveOutWrite(h, b.header, 32));
                std::vector<int16_t> out(2 * (frames + 10));
                // Ten frames beyond the buffer are rendered to check that the mixer gives silence
                // once it ends.
                ASSERT_TRUE(audioTapRender(out.data(), frames + 10));
                int bad = 0;
                // bad stops the loop after three wrong frames so one fault does not flood the log.
                for (size_t i = 0; i < frames && bad < 3; i++) {
                    // Frame 1 at volume 0x4000C000: left 32767 at word 0xC000 gives 24575, right
                    // -32768 at word 0x4000 gives -8192.
                    int32_t el = scaled(left[i], volume & 0xFFFF), er = scaled(right[i], volume >> 16);
                    if (volume == 0xFFFFFFFFu) {
                        EXPECT_EQ(el, left[i]) << "full volume keeps the sample";
                    }
                    if (out[2 * i] != el || out[2 * i + 1] != er) {
                        ADD_FAILURE() << name << ": frame " << i << " is " << out[2 * i] << "," << out[2 * i + 1]
                                      << " not " << el << "," << er;
                        bad++;
                    }
                }
                for (size_t i = frames; i < frames + 10; i++) {
                    EXPECT_EQ(0, out[2 * i]) << name << ": silence after the buffer";
                }
                EXPECT_TRUE(b.flags() & WHDR_DONE) << name;
                // The buffer is done after the render, so close succeeds without a reset.
                ASSERT_EQ(MMSYSERR_NOERROR, waveOutClose(h)) << name;
            }
        }
    }
    EXPECT_TRUE(audioTapDisable());
}

// A rising ramp converted up by a whole factor lands on the straight line between the
// source samples; any rate keeps a constant level exactly and plays for its own duration.
TEST(WaveOutSamples, RateConversion) {
    // Converting up by a whole factor of 2 or 4 turns a ramp of 64 per source frame into 64/factor
    // per output frame. At 22050 Hz output frame 3 must be 96, halfway between source frames 1 and
    // 2. The other rates play a constant, which any conversion must keep exact.
    ASSERT_TRUE(audioTapEnable(44100));
    const struct {
        uint32_t rate;
        uint32_t factor;  // 0: not a whole factor
    } cases[] = {{11025, 4}, {22050, 2}, {8000, 0}, {16000, 0}, {48000, 0}};
    for (const auto& c : cases) {
        std::string name = std::to_string(c.rate) + " Hz";
        WaveFormat f = pcmFormat(c.rate, 1, 16);
        WaveOutHandle h = 0;
        ASSERT_EQ(MMSYSERR_NOERROR, waveOutOpen(&h, 0, &f, record, 1, CALLBACK_FUNCTION)) << name;
        // Cleared after the open so this recorder counts only this stream's done message.
        g_rec[1].calls.clear();
        const size_t n = 400;
        LowBuffer b(n * 2);
        for (size_t i = 0; i < n; i++) b.put16(i, c.factor != 0 ? (int16_t)(i * 64) : (int16_t)-1234);
        ASSERT_EQ(MMSYSERR_NOERROR, waveOutPrepareHeader(h, b.header, 32));
        ASSERT_EQ(MMSYSERR_NOERROR, waveOutWrite(h, b.header, 32));
        // Expected output length in frames: 400 frames at 8000 Hz gives 2205, at 16000 Hz 1102, at
        // 48000 Hz 367.
        size_t expected = (size_t)((uint64_t)n * 44100 / c.rate);
        // Pull in small steps and note the frame at which the buffer completes.
        std::vector<int16_t> all;
        size_t doneAt = 0;
        // doneAt is taken at the end of the 10-frame step in which the done callback first
        // appears, so it can lag by up to 10 frames; the 12-frame tolerance allows for that. The
        // loop runs 50 frames past the expected end so a slightly late completion is still seen.
        for (size_t pulled = 0; pulled < expected + 50; pulled += 10) {
            std::vector<int16_t> out(20);
            ASSERT_TRUE(audioTapRender(out.data(), 10));
            all.insert(all.end(), out.begin(), out.end());
            if (doneAt == 0 && g_rec[1].count(MM_WOM_DONE) == 1) doneAt = pulled + 10;
        }
        EXPECT_NEAR((double)expected, (double)doneAt, 12.0) << name << ": played for its duration";
        // Stops at the last source frame, which has no later frame to interpolate toward: for
        // 11025 Hz that is 399 × 4 = 1596 frames.
        size_t checked = (n - 1) * 44100 / c.rate;
        for (size_t i = 0; i < checked; i++) {
            int32_t want = c.factor != 0 ? (int32_t)(i * 64 / c.factor) : -1234;
            if (all[2 * i] != want || all[2 * i + 1] != want) {
                ADD_FAILURE() << name << ": frame " << i << " is " << all[2 * i] << " not " << want;
                break;
            }
        }
        ASSERT_EQ(MMSYSERR_NOERROR, waveOutClose(h)) << name;
    }
    EXPECT_TRUE(audioTapDisable());
}

// Two mono streams add sample by sample, and the sum saturates at the 16-bit limits instead of
// wrapping. 100 frames of 2 bytes fill each 200-byte buffer, and rendering exactly 100 frames
// finishes both before they leave scope at the end of the iteration.
TEST_F(WaveOutTap, TwoStreamsSumAndClip) {
    WaveFormat f = pcmFormat(44100, 1, 16);
    const struct {
        const char* name;
        int16_t a, b;
        int16_t sum;
    } cases[] = {
        {"plain sum", 1000, -3000, -2000},
        {"clipped high, not wrapped", 30000, 30000, 32767},
        {"clipped low, not wrapped", -30000, -30000, -32768},
        {"exactly at the top", 32767, 0, 32767},
    };
    WaveOutHandle h1 = open(&f), h2 = open(&f);
    for (const auto& c : cases) {
        LowBuffer b1(200), b2(200);
        for (size_t i = 0; i < 100; i++) {
            b1.put16(i, c.a);
            b2.put16(i, c.b);
        }
        play(h1, b1);
        play(h2, b2);
        // 100 stereo frames are 200 samples, all checked below.
        std::vector<int16_t> out = render(100);
        for (size_t i = 0; i < 200; i++) {
            if (out[i] != c.sum) {
                ADD_FAILURE() << c.name << ": sample " << i << " is " << out[i];
                break;
            }
        }
    }
}

// Buffers finish in the order written, each once its last frame has played; the done
// callback sees the header done and no longer queued.
TEST_F(WaveOutTap, BuffersCompleteInOrder) {
    // Stereo 16-bit frames are 4 bytes, so the buffers hold 100, 50, 0 and 30 frames.
    WaveFormat f = pcmFormat(44100, 2, 16);
    WaveOutHandle h = open(&f, 0);
    LowBuffer a(4 * 100), b(4 * 50), c(0), d(4 * 30);
    play(h, a);
    play(h, b);
    play(h, c);
    play(h, d);
    render(99);
    EXPECT_EQ(0u, g_rec[0].count(MM_WOM_DONE)) << "a frame of the first buffer is still to play";
    render(1);
    EXPECT_EQ(1u, g_rec[0].count(MM_WOM_DONE)) << "the first buffer's last frame played";
    render(50);
    // The zero-length buffer completes as soon as the one before it does.
    EXPECT_EQ(3u, g_rec[0].count(MM_WOM_DONE)) << "the second, and the empty one behind it";
    // Renders ten frames beyond the fourth buffer's 30.
    render(40);
    auto calls = g_rec[0].snapshot();
    ASSERT_EQ(5u, calls.size());
    EXPECT_EQ(MM_WOM_OPEN, calls[0].message);
    EXPECT_EQ(nullptr, calls[0].header);
    WaveHeader* order[] = {a.header, b.header, c.header, d.header};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(MM_WOM_DONE, calls[i + 1].message) << i;
        EXPECT_EQ(order[i], calls[i + 1].header) << "buffer " << i << " in order";
        EXPECT_EQ(h, calls[i + 1].handle);
        EXPECT_EQ(WHDR_DONE | WHDR_PREPARED, calls[i + 1].flags) << "flags seen by callback " << i;
    }
    // 100 + 50 + 0 + 30 = 180 frames of 4 bytes each. The ten silent frames after the last buffer
    // do not advance the position.
    EXPECT_EQ(4u * 180, position(h, TIME_BYTES));
    closeTracked(h);
    EXPECT_EQ(MM_WOM_CLOSE, g_rec[0].snapshot().back().message);
}

// A stream fed from its own done callback: each callback writes the next buffer, the last
// one closes the stream from inside the callback.
struct Chain {
    // The two buffers the callback writes after b0, in order; next indexes them.
    LowBuffer* buffers[2];
    int next;
    // Starts at 0xFFFF so a close that never ran cannot pass as MMSYSERR_NOERROR.
    uint32_t closeResult;
    // Its own recorder, apart from g_rec, because chainProc does not go through record.
    Recorder rec;
};
// The callback has only the instance word to go on, so it finds its Chain through this global; it
// is set before the open and cleared once the stream is closed.
Chain* g_chain;

// Open and close messages are only recorded. The first two done messages each write the next
// buffer. The third closes the stream from inside its own callback.
void chainProc(WaveOutHandle h, uint32_t msg, uint32_t, WaveHeader* hdr) {
    g_chain->rec.add(h, msg, hdr);
    if (msg != MM_WOM_DONE) return;
    if (g_chain->next < 2) {
        LowBuffer* b = g_chain->buffers[g_chain->next++];
        waveOutPrepareHeader(h, b->header, 32);
        waveOutWrite(h, b->header, 32);
    } else {
        g_chain->closeResult = waveOutClose(h);
    }
}

// Buffer k holds k*1000 + i at frame i, so a gap or a repeated frame where one buffer hands over
// to the next shows up. The stream closes itself, so it is not tracked for TearDown.
TEST_F(WaveOutTap, CallbackWritesNextBufferAndCloses) {
    WaveFormat f = pcmFormat(44100, 1, 16);
    LowBuffer b0(200), b1(200), b2(200);
    LowBuffer* all[] = {&b0, &b1, &b2};
    for (int k = 0; k < 3; k++) {
        for (size_t i = 0; i < 100; i++) all[k]->put16(i, (int16_t)(k * 1000 + (int)i));
    }
    Chain chain = {{&b1, &b2}, 0, 0xFFFF, {}};
    g_chain = &chain;
    WaveOutHandle h = 0;
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutOpen(&h, 0, &f, chainProc, 0, CALLBACK_FUNCTION));
    play(h, b0);
    for (int k = 0; k < 3; k++) {
        // The write made inside the done callback during this render must already play in the next
        // one, starting at its first frame.
        std::vector<int16_t> out = render(100);
        for (size_t i = 0; i < 100; i++) {
            ASSERT_EQ(k * 1000 + (int)i, out[2 * i]) << "buffer " << k << " frame " << i << " follows without a gap";
        }
        // open, the done callbacks so far, and after the last one the close
        EXPECT_EQ(k < 2 ? 2u + (size_t)k : 5u, chain.rec.snapshot().size()) << "after buffer " << k;
    }
    g_chain = nullptr;
    EXPECT_EQ(MMSYSERR_NOERROR, chain.closeResult) << "closed from its own callback";
    auto calls = chain.rec.snapshot();
    ASSERT_EQ(5u, calls.size());
    EXPECT_EQ(MM_WOM_CLOSE, calls.back().message);
    EXPECT_EQ(MMSYSERR_INVALHANDLE, waveOutPause(h)) << "the handle is gone";
    std::vector<int16_t> out = render(10);
    EXPECT_EQ(0.0, rms(out));
}

TEST_F(WaveOutTap, PauseRestartResetAndPosition) {
    WaveFormat f = pcmFormat(22050, 1, 16);
    // The tap is reopened at 22050 Hz to match the source, so rendered frames and source frames
    // count one for one.
    ASSERT_TRUE(audioTapDisable());
    ASSERT_TRUE(audioTapEnable(22050));
    WaveOutHandle h = open(&f, 0);
    LowBuffer b(2 * 1000);
    // Frame i holds i + 1, so a rendered sample shows which source frame was playing.
    for (size_t i = 0; i < 1000; i++) b.put16(i, (int16_t)(i + 1));
    play(h, b);
    render(100);
    EXPECT_EQ(100u, position(h, TIME_SAMPLES));
    EXPECT_EQ(200u, position(h, TIME_BYTES));
    // 100 frames at 22050 Hz is 4 ms after integer division.
    EXPECT_EQ(100u * 1000 / 22050, position(h, TIME_MS));
    uint32_t unit = 0;
    EXPECT_EQ(200u, position(h, TIME_TICKS, &unit)) << "unknown unit: bytes";
    EXPECT_EQ(TIME_BYTES, unit);

    ASSERT_EQ(MMSYSERR_NOERROR, waveOutPause(h));
    std::vector<int16_t> out = render(100);
    EXPECT_EQ(0.0, rms(out)) << "paused: silent";
    EXPECT_EQ(100u, position(h, TIME_SAMPLES)) << "paused: position held";
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutRestart(h));
    out = render(50);
    // Sample 0 is frame 100 of the source, which holds 101. Sample 98 is this render's frame 49,
    // source frame 149, which holds 150.
    EXPECT_EQ(101, out[0]) << "restart goes on where it paused";
    EXPECT_EQ(150, out[98]);
    EXPECT_EQ(150u, position(h, TIME_SAMPLES));

    // Reset while paused: the buffer comes back done before reset returns, the position is
    // 0, and the stream plays the next write at once (not still paused).
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutPause(h));
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutReset(h));
    EXPECT_EQ(1u, g_rec[0].count(MM_WOM_DONE));
    EXPECT_EQ(WHDR_DONE | WHDR_PREPARED, b.flags());
    // Reset puts the position back to 0; after it the stream plays nothing until the next write.
    EXPECT_EQ(0u, position(h, TIME_BYTES));
    out = render(10);
    EXPECT_EQ(0.0, rms(out));
    LowBuffer c(2 * 10);
    for (size_t i = 0; i < 10; i++) c.put16(i, (int16_t)(-7 - (int)i));
    play(h, c);
    out = render(10);
    EXPECT_EQ(-7, out[0]) << "the new buffer from its first frame";
    // Sample 18 is frame 9 of the new buffer: -7 - 9 = -16.
    EXPECT_EQ(-16, out[18]);
    EXPECT_EQ(10u, position(h, TIME_SAMPLES));
}

// The volume word reads back exactly as set. The rate is a 16.16 fixed-point factor, 0x10000 at
// open. 0x8000, 0x18000 and 0x20000 are accepted, while 0x1FFF and 0x80001 are refused and leave
// the last accepted rate in place.
TEST_F(WaveOutTap, VolumeAndPlaybackRate) {
    WaveFormat f = pcmFormat(22050, 1, 16);
    WaveOutHandle h = open(&f);
    uint32_t word = 0;
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutGetVolume(h, &word));
    EXPECT_EQ(0xFFFFFFFFu, word) << "full volume at open";
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutSetVolume(h, 0xFE00FE00u));
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutGetVolume(h, &word));
    EXPECT_EQ(0xFE00FE00u, word);
    EXPECT_EQ(MMSYSERR_INVALPARAM, waveOutGetVolume(h, nullptr));
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutSetVolume(h, 0xFFFFFFFFu));

    ASSERT_EQ(MMSYSERR_NOERROR, waveOutGetPlaybackRate(h, &word));
    EXPECT_EQ(0x10000u, word);
    const struct {
        uint32_t rate;
        uint32_t result;
    } rates[] = {
        {0x8000, 0}, {0x18000, 0}, {0x20000, 0}, {0x1FFF, MMSYSERR_INVALPARAM}, {0x80001, MMSYSERR_INVALPARAM}};
    for (const auto& r : rates) EXPECT_EQ(r.result, waveOutSetPlaybackRate(h, r.rate)) << std::hex << r.rate;
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutGetPlaybackRate(h, &word));
    EXPECT_EQ(0x20000u, word) << "the last accepted rate";
    // 22050 Hz at twice the speed plays one source frame per 44100 Hz output frame.
    LowBuffer b(2 * 100);
    for (size_t i = 0; i < 100; i++) b.put16(i, (int16_t)(i * 3));
    play(h, b);
    std::vector<int16_t> out = render(100);
    for (size_t i = 0; i < 100; i++) ASSERT_EQ((int16_t)(i * 3), out[2 * i]) << i;
    EXPECT_EQ(1u, g_rec[0].count(MM_WOM_DONE)) << "done after half the time";
}

// Messages of a MIDI stream reach the synthesizer (the log shows them, in order, with
// the stream's handle) and it sounds; deltas wait their time in played frames.
TEST_F(WaveOutTap, MidiStreamPlaysAndLogs) {
    // Messages are 8 bytes each, placed with putMessage(index, delta in ticks, event). All three
    // here have delta 0, so they apply at the next render. The log records each message's event,
    // its stream and the timeGetTime value when it was applied.
    WaveMidiFormat f = midiFormat(100000, 100);  // one tick is 1 ms
    WaveOutHandle h = open(&f.wfx, 0);
    ASSERT_NE(0u, h);
    audioMidiLogStart(64);
    LowBuffer b(8 * 3);
    b.putMessage(0, 0, midiEvent(0xC0, 0, 0));    // piano
    b.putMessage(1, 0, midiEvent(0xB0, 7, 127));  // channel volume
    b.putMessage(2, 0, midiEvent(0x90, 60, 110));
    uint32_t before = timeGetTime();
    play(h, b);
    std::vector<int16_t> out = render(4410);
    uint32_t after = timeGetTime();
    AudioMidiLogEntry log[8];
    ASSERT_EQ(3u, audioMidiLogRead(log, 8));
    const uint32_t sent[] = {midiEvent(0xC0, 0, 0), midiEvent(0xB0, 7, 127), midiEvent(0x90, 60, 110)};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(sent[i], log[i].event) << i;
        EXPECT_EQ(h, log[i].stream) << i;
        EXPECT_LE(before, log[i].time);
        EXPECT_GE(after, log[i].time);
    }
    EXPECT_EQ(1u, g_rec[0].count(MM_WOM_DONE)) << "delta-0 messages complete at once";
    // rms starts at sample 2000 (frame 1000) and so measures the note after its start.
    EXPECT_GT(rms(out, 2000), 300.0) << "a note sounds";

    // A note off after 50 ticks: applied exactly when the 2205th frame (50 ms) is reached.
    LowBuffer d(8 * 2);
    d.putMessage(0, 0, midiEvent(0x90, 64, 100));
    d.putMessage(1, 50, midiEvent(0x80, 64, 0));
    play(h, d);
    // 50 ticks of 1 ms at 44100 Hz is 2205 frames. After 2204 frames only the note on of this
    // buffer has been logged; two more frames apply the note off.
    render(2204);
    // Called with no buffer, audioMidiLogRead returns how many messages have been logged without
    // copying them.
    EXPECT_EQ(4u, audioMidiLogRead(nullptr, 0)) << "the second message waits its 50 ms";
    render(2);
    EXPECT_EQ(5u, audioMidiLogRead(nullptr, 0));
    EXPECT_EQ(2u, g_rec[0].count(MM_WOM_DONE));
    // TIME_TICKS is answered for a MIDI stream, and TIME_BYTES counts the 8 bytes of each of the
    // five messages played.
    EXPECT_EQ(50u, position(h, TIME_TICKS));
    EXPECT_EQ(5u * 8, position(h, TIME_BYTES));

    // Reset silences the synthesizer at once.
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutReset(h));
    out = render(512);
    // Skipping the first 256 samples leaves the part after the release of every sound.
    EXPECT_LT(rms(out, 256), 20.0) << "reset: all sounds off";
    audioMidiLogStop();
}

// The shared MIDI output's way of sending: one message per buffer, each its own header,
// freed by the done callback.
TEST_F(WaveOutTap, MidiOneMessagePerBuffer) {
    // Every delta here is 0, so the tempo and ticks do not affect when the messages play. Status
    // bytes 0x99 and 0x89 are note on and note off on MIDI channel 10, the drum channel.
    WaveMidiFormat f = midiFormat(9600000, 96);
    WaveOutHandle h = open(&f.wfx, 2);
    audioMidiLogStart(16);
    LowBuffer m1(8), m2(8), m3(8);
    m1.putMessage(0, 0, midiEvent(0x99, 36, 120));
    m2.putMessage(0, 0, midiEvent(0x99, 42, 90));
    m3.putMessage(0, 0, midiEvent(0x89, 36, 0));
    play(h, m1);
    play(h, m2);
    play(h, m3);
    std::vector<int16_t> out = render(2048);
    EXPECT_EQ(3u, g_rec[2].count(MM_WOM_DONE));
    AudioMidiLogEntry log[4];
    ASSERT_EQ(3u, audioMidiLogRead(log, 4));
    // The middle entry shows that the separate buffers were applied in the order written.
    EXPECT_EQ(midiEvent(0x99, 42, 90), log[1].event);
    EXPECT_GT(rms(out), 100.0) << "drums on channel 10 sound";
    audioMidiLogStop();
}

// MIDI streams play on one synthesizer, its soundfont loaded once for the process: two
// streams at once and one opened after they closed load nothing more. Each keeps its own
// channels: the same channel holds an organ on one stream and a woodblock on the other, a
// system reset of one leaves the other's notes and programs, and each is weighed by its
// own volume.
TEST_F(WaveOutTap, MidiStreamsShareOneSynthesizerAndKeepTheirChannels) {
    AudioSynthCounts before, during, after;
    // The counts are taken before, during and after, because earlier tests may already have opened
    // synthesizer streams and loaded the soundfont.
    audioSynthCounts(&before);
    WaveMidiFormat f = midiFormat(100000, 100);
    WaveOutHandle organ = open(&f.wfx, 0), wood = open(&f.wfx, 1);
    ASSERT_NE(0u, organ);
    ASSERT_NE(0u, wood);
    audioSynthCounts(&during);
    EXPECT_EQ(1u, during.synthesizers);
    EXPECT_EQ(before.streams + 2, during.streams);
    EXPECT_LE(during.soundfontLoads, before.soundfontLoads + 1) << "at most the first load of the process";
    EXPECT_GE(during.soundfontLoads, 1u);

    LowBuffer program(8), b(8 * 2), note(8);
    program.putMessage(0, 0, midiEvent(0xC0, 19, 0));  // church organ: it holds its note
    b.putMessage(0, 0, midiEvent(0xC0, 115, 0));       // woodblock, on the same channel
    b.putMessage(1, 0, midiEvent(0x90, 72, 110));
    note.putMessage(0, 0, midiEvent(0x90, 60, 110));
    play(organ, program);
    play(wood, b);
    // 2205 frames (50 ms) apply both program changes before the organ's note is written.
    render(2205);
    play(organ, note);
    std::vector<int16_t> out = render(22050);
    // Sample 2 × 17640 is frame 17640, 400 ms into the render.
    EXPECT_GT(rms(out, 2 * 17640), 300.0) << "the organ still sounds after 400 ms: its program was kept";

    ASSERT_EQ(MMSYSERR_NOERROR, waveOutSetVolume(organ, 0));
    out = render(4410);
    EXPECT_LT(rms(out, 2 * 2205), 20.0) << "the organ's stream at volume 0 is not heard";
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutSetVolume(organ, 0xFFFFFFFFu));

    LowBuffer reset(8), again(8);
    // 0xFF is the MIDI system reset status, sent on the woodblock's stream only.
    reset.putMessage(0, 0, 0xFF);
    again.putMessage(0, 0, midiEvent(0x90, 67, 110));
    play(wood, reset);
    out = render(4410);
    EXPECT_GT(rms(out, 2 * 2205), 300.0) << "the other stream's reset left the organ's note";
    play(organ, again);
    out = render(22050);
    EXPECT_GT(rms(out, 2 * 17640), 300.0) << "and its program";

    ASSERT_EQ(MMSYSERR_NOERROR, waveOutReset(organ));
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutReset(wood));
    closeTracked(organ);
    closeTracked(wood);
    // A stream opened after both have closed must not load the soundfont again.
    WaveOutHandle third = open(&f.wfx, 2);
    ASSERT_NE(0u, third);
    closeTracked(third);
    audioSynthCounts(&after);
    EXPECT_EQ(during.soundfontLoads, after.soundfontLoads) << "the soundfont was loaded once";
    EXPECT_EQ(before.streams, after.streams) << "closed streams give their channels back";
    EXPECT_EQ(1u, after.synthesizers);
}

// More MIDI streams at once than one synthesizer plays open a second; it closes with the
// last of its streams, and the first stays for the process.
TEST_F(WaveOutTap, MoreMidiStreamsThanSlotsOpenASecondSynthesizer) {
    AudioSynthCounts before, during, after;
    audioSynthCounts(&before);
    WaveMidiFormat f = midiFormat(100000, 100);
    std::vector<WaveOutHandle> streams;
    // Opens enough streams to bring the total to one more than a synthesizer's slots, counting
    // streams earlier tests left open. For example, with 2 already open and 4 slots, 3 are opened
    // here.
    for (int i = 0; i < AUDIO_SYNTH_SLOTS + 1 - (int)before.streams; i++) streams.push_back(open(&f.wfx, 0));
    audioSynthCounts(&during);
    EXPECT_EQ(2u, during.synthesizers);
    EXPECT_EQ((uint32_t)AUDIO_SYNTH_SLOTS + 1, during.streams);
    LowBuffer b(8);
    b.putMessage(0, 0, midiEvent(0x90, 60, 110));
    // The last stream opened is the one past the first synthesizer's slots.
    play(streams.back(), b);
    EXPECT_GT(rms(render(4410), 2 * 2205), 300.0) << "the stream on the second synthesizer sounds";
    for (WaveOutHandle h : streams) {
        // Reset drains the note's buffer so the close that follows is accepted.
        waveOutReset(h);
        closeTracked(h);
    }
    audioSynthCounts(&after);
    EXPECT_EQ(1u, after.synthesizers);
    EXPECT_EQ(before.streams, after.streams);
}

// Where a live stream's message falls, from its arrival on the host's clock: the tap's next
// frame, or for a device the block after the one it last rendered plus the time since;
// while a note sounds never closer to the previous message than their arrivals were
// (within 2 s of it, and at most 2 s ahead of the output); in silence never before it.
TEST(AudioLive, DueFrameFromArrivalAndThePreviousMessage) {
    const uint64_t s = 1000000;  // one second in microseconds
    // Fields are given by position. All three clocks advance 1000 frames per second, so 100 ms is
    // 100 frames and 1.5 s is 1500. With the previous message at 6900, a message 200 ms later
    // would fall on 7100, but the lead is capped at 7000, 2 s past the tap's next frame of 5000.
    // The device at 30 ms after its render gives 5030, and a silent message 100 ms after one at
    // 5200 is held at 5200, not 5100.
    AudioLiveClock tap = {false, 5000, 0, 0, 0, 1000};
    AudioLiveClock device = {true, 5000, 4000, 1000, 10 * s, 1000};
    AudioLiveClock deviceLate = {true, 9000, 4000, 1000, 10 * s, 1000};  // rendered since its anchor
    struct Case {
        const char* name;
        AudioLiveClock clock;
        AudioLiveChain chain;
        bool sounding;
        uint64_t nowUs;
        uint64_t due;
    } cases[] = {
        {"tap, first message", tap, {false, 0, 0}, false, 10 * s, 5000},
        {"tap, 100 ms after one at the next frame", tap, {true, 10 * s, 5000}, true, 10 * s + 100000, 5100},
        {"tap, 100 ms after one already played", tap, {true, 10 * s, 4000}, true, 10 * s + 100000, 5000},
        {"tap, 1.5 s after", tap, {true, 10 * s, 5000}, true, 11 * s + 500000, 6500},
        {"tap, 2 s after: a fresh start", tap, {true, 10 * s, 5000}, true, 12 * s, 5000},
        {"tap, the lead stops at 2 s", tap, {true, 10 * s, 6900}, true, 10 * s + 200000, 7000},
        {"tap, a chain from a later clock", tap, {true, 11 * s, 5000}, true, 10 * s, 5000},
        {"tap, silent: 100 ms after one at the next frame", tap, {true, 10 * s, 5000}, false, 10 * s + 100000, 5000},
        {"tap, silent: not before the previous", tap, {true, 10 * s, 5600}, false, 10 * s + 100000, 5600},
        {"device, at its render", device, {false, 0, 0}, false, 10 * s, 5000},
        {"device, 30 ms after its render", device, {false, 0, 0}, false, 10 * s + 30000, 5030},
        {"device, before its render", device, {false, 0, 0}, false, 9 * s, 5000},
        {"device, rendered on since", deviceLate, {false, 0, 0}, false, 10 * s + 30000, 9000},
        {"device, 100 ms after one, a late render between", device, {true, 10 * s, 5200}, true, 10 * s + 100000, 5300},
        {"device, silent after a late render", device, {true, 10 * s, 5200}, false, 10 * s + 100000, 5200},
        {"device, microseconds apart", device, {true, 10 * s, 5000}, true, 10 * s + 999, 5000},
    };
    // chain is a copy because audioLiveDue updates it; each row starts from its own previous
    // message.
    for (const Case& c : cases) {
        AudioLiveChain chain = c.chain;
        EXPECT_EQ(c.due, audioLiveDue(c.clock, &chain, c.nowUs, c.sounding)) << c.name;
        // Every call leaves the chain set, with this arrival and due frame, ready for the message
        // after it.
        EXPECT_TRUE(chain.any) << c.name;
        EXPECT_EQ(c.nowUs, chain.arrivalUs) << c.name;
        EXPECT_EQ(c.due, chain.frame) << c.name << ": the next message chains from it";
    }
}

// The frames at which the log shows a note's start and end (the first of each).
struct NoteFrames {
    uint64_t on = 0, off = 0;
    bool haveOn = false, haveOff = false;
};
// The event keeps the status in its low byte and the key in bits 8 to 14. Any channel's 0x9n
// counts as a start and 0x8n as an end; only the first of each is kept.
NoteFrames noteFrames(const std::vector<AudioMidiLogEntry>& log, uint32_t key) {
    NoteFrames n;
    for (const AudioMidiLogEntry& e : log) {
        if ((e.event & 0xF0) == 0x90 && (e.event >> 8 & 0x7F) == key && !n.haveOn) n.on = e.frame, n.haveOn = true;
        if ((e.event & 0xF0) == 0x80 && (e.event >> 8 & 0x7F) == key && !n.haveOff) n.off = e.frame, n.haveOff = true;
    }
    return n;
}

// Host time to whole output frames, rounded down: 40 ms at 44100 Hz is 1764 frames.
uint64_t framesIn(std::chrono::steady_clock::duration d, uint32_t rate) {
    return (uint64_t)std::chrono::duration_cast<std::chrono::microseconds>(d).count() * rate / 1000000u;
}

// A live stream written from one thread while another renders, at half the speed of the
// host's clock (SDL's audio thread on a loaded machine): each note's end falls at least
// as many frames after its start as the host's time between the two writes.
TEST_F(WaveOutTap, LiveMidiNotesKeepTheirLengthWhileAnotherThreadRenders) {
    // The stream is opened directly to pass WAVE_MIDI_LIVE, and tracked by hand so TearDown still
    // closes it.
    WaveMidiFormat f = midiFormat(9600000, 96);
    WaveOutHandle h = 0;
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutOpen(&h, WAVE_MAPPER, &f.wfx, record, 1, CALLBACK_FUNCTION | WAVE_MIDI_LIVE));
    open_.push_back(h);
    audioMidiLogStart(64);
    std::atomic<bool> stop(false);
    // Renders 441 frames (10 ms) and then sleeps 20 ms, so output advances at most half as fast as
    // the host's clock.
    std::thread renderer([&stop] {
        std::vector<int16_t> out(441 * 2);
        while (!stop.load()) {
            audioTapRender(out.data(), 441);
            // 10 ms of sound every 20 ms or more: an audio thread falling behind
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    using clock = std::chrono::steady_clock;
    const uint32_t keys[] = {60, 64, 67};
    std::vector<clock::duration> gaps;
    std::vector<std::unique_ptr<LowBuffer>> buffers;
    for (uint32_t key : keys) {
        buffers.emplace_back(new LowBuffer(8));
        buffers.back()->putMessage(0, 0, midiEvent(0x90, key, 100));
        play(h, *buffers.back());
        clock::time_point wrote = clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        buffers.emplace_back(new LowBuffer(8));
        buffers.back()->putMessage(0, 0, midiEvent(0x80, key, 0));
        // The gap is measured right before the note off is written, so it covers the 40 ms sleep
        // plus any time the host held this thread.
        gaps.push_back(clock::now() - wrote);
        play(h, *buffers.back());
    }
    clock::time_point deadline = clock::now() + std::chrono::seconds(30);
    // Waits, up to 30 s, for all six done messages, one for each note on and note off.
    while (g_rec[1].count(MM_WOM_DONE) < 2 * (sizeof keys / sizeof keys[0]) && clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    stop = true;
    renderer.join();
    std::vector<AudioMidiLogEntry> log(64);
    // audioMidiLogRead can report more entries than fit, so the count is clamped to the vector's
    // size.
    log.resize(std::min<size_t>(audioMidiLogRead(log.data(), log.size()), log.size()));
    audioMidiLogStop();
    ASSERT_EQ(2 * (sizeof keys / sizeof keys[0]), log.size()) << "every message applied";
    for (size_t i = 0; i + 1 < log.size(); i++) EXPECT_LE(log[i].frame, log[i + 1].frame) << "in order";
    for (size_t i = 0; i < sizeof keys / sizeof keys[0]; i++) {
        NoteFrames n = noteFrames(log, keys[i]);
        ASSERT_TRUE(n.haveOn && n.haveOff) << keys[i];
        // Notes whose gap reached 2 s are skipped, because audioLiveDue starts a fresh chain after
        // 2 s and no longer keeps the spacing.
        if (gaps[i] >= std::chrono::seconds(2)) continue;  // the host held this thread past the chain
        EXPECT_GE(n.off - n.on, framesIn(gaps[i], 44100)) << "note " << keys[i];
    }
}

// A stream without live timing applies what it is handed at the start of the next
// render: the same two writes fall on one frame (as the shared output's did before).
TEST_F(WaveOutTap, PlainMidiStreamPlaysWritesAtTheNextRender) {
    WaveMidiFormat f = midiFormat(9600000, 96);
    WaveOutHandle h = open(&f.wfx, 1);
    audioMidiLogStart(8);
    LowBuffer on(8), off(8);
    on.putMessage(0, 0, midiEvent(0x90, 60, 100));
    off.putMessage(0, 0, midiEvent(0x80, 60, 0));
    // No render runs between the two writes, so the 20 ms sleep does not separate them and both
    // apply at the start of the next render.
    play(h, on);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    play(h, off);
    render(4410);
    std::vector<AudioMidiLogEntry> log(8);
    log.resize(std::min<size_t>(audioMidiLogRead(log.data(), log.size()), log.size()));
    audioMidiLogStop();
    NoteFrames n = noteFrames(log, 60);
    ASSERT_TRUE(n.haveOn && n.haveOff);
    EXPECT_EQ(n.on, n.off);
}

// A note's end handed with its start is applied at its own frame inside one block, in
// frame order whatever order the notes came in; a reset drops an end still held; a
// stream without live timing refuses it and keeps the buffer.
TEST_F(WaveOutTap, HeldNoteEndsFallOnTheirFrames) {
    // The end event is handed with the start and applied the given number of ms later. A 50 ms end
    // falls 2205 frames after its start and a 10 ms end 441 frames after. The 10 ms note is
    // written second, so its end lands before the first note's and the log must still be in frame
    // order.
    WaveMidiFormat f = midiFormat(9600000, 96);
    struct Case {
        const char* name;
        bool live, resetFirst;
        uint32_t result;
    };
    const Case cases[] = {
        {"live", true, false, MMSYSERR_NOERROR},
        {"reset before the ends", true, true, MMSYSERR_NOERROR},
        {"plain stream", false, false, MMSYSERR_NOTSUPPORTED},
    };
    struct Note {
        uint32_t key, ms;
    };
    const Note notes[] = {{60, 50}, {64, 10}};
    for (const Case& c : cases) {
        WaveOutHandle h = 0;
        ASSERT_EQ(MMSYSERR_NOERROR, waveOutOpen(&h, WAVE_MAPPER, &f.wfx, record, 1,
                                                CALLBACK_FUNCTION | (c.live ? (uint32_t)WAVE_MIDI_LIVE : 0u)));
        open_.push_back(h);
        audioMidiLogStart(16);
        std::vector<std::unique_ptr<LowBuffer>> buffers;
        for (const Note& n : notes) {
            buffers.emplace_back(new LowBuffer(8));
            buffers.back()->putMessage(0, 0, midiEvent(0x90, n.key, 100));
            WaveHeader* hdr = buffers.back()->header;
            ASSERT_EQ(MMSYSERR_NOERROR, waveOutPrepareHeader(h, hdr, sizeof(WaveHeader)));
            EXPECT_EQ(c.result, waveOutWriteWithEnd(h, hdr, sizeof(WaveHeader), midiEvent(0x80, n.key, 0), n.ms))
                << c.name;
            // An accepted write queues the header; a refused one leaves it out of the queue.
            EXPECT_EQ(c.result == MMSYSERR_NOERROR, (hdr->dwFlags & WHDR_INQUEUE) != 0) << c.name;
        }
        // the second start falls as far behind the first as its write came after the
        // first's: a slow run renders on until both have started, well before the ends
        auto started = [&notes]() {
            std::vector<AudioMidiLogEntry> seen(16);
            seen.resize(std::min<size_t>(audioMidiLogRead(seen.data(), seen.size()), seen.size()));
            for (const Note& n : notes)
                if (!noteFrames(seen, n.key).haveOn) return false;
            return true;
        };
        render(64);
        // Renders in 16-frame steps, at most 2000 of them, until both starts are logged. A refused
        // write has no start to wait for.
        for (int i = 0; i < 2000 && c.result == MMSYSERR_NOERROR && !started(); i++) render(16);
        if (c.resetFirst) {
            ASSERT_EQ(MMSYSERR_NOERROR, waveOutReset(h));
        }
        // 4410 frames (100 ms) reach past the longer 50 ms end.
        render(4410);
        std::vector<AudioMidiLogEntry> log(16);
        log.resize(std::min<size_t>(audioMidiLogRead(log.data(), log.size()), log.size()));
        audioMidiLogStop();
        for (size_t i = 0; i + 1 < log.size(); i++) {
            EXPECT_LE(log[i].frame, log[i + 1].frame) << c.name;
        }
        for (const Note& n : notes) {
            NoteFrames nf = noteFrames(log, n.key);
            EXPECT_EQ(c.result == MMSYSERR_NOERROR, nf.haveOn) << c.name << " " << n.key;
            EXPECT_EQ(c.live && !c.resetFirst, nf.haveOff) << c.name << " " << n.key;
            if (nf.haveOn && nf.haveOff) {
                EXPECT_EQ(n.ms * 44100 / 1000, nf.off - nf.on) << c.name << " " << n.key;
            }
        }
        // Reset and unprepare leave the headers free before TearDown closes the stream. In the
        // plain case the headers were prepared but never queued.
        ASSERT_EQ(MMSYSERR_NOERROR, waveOutReset(h));
        for (auto& b : buffers) waveOutUnprepareHeader(h, b->header, sizeof(WaveHeader));
    }
}

// MessageBeep: each alert type sounds, and each sounds different.
TEST_F(WaveOutTap, MessageBeepTypesSoundDistinct) {
    // Each type plays for one second of rendering. Its signature is the number of non-zero frames
    // and the number of sign changes on the left channel.
    const uint32_t types[] = {BEEP_DEFAULT, BEEP_HAND, BEEP_QUESTION, BEEP_EXCLAMATION, BEEP_ASTERISK};
    struct Signature {
        size_t audible;    // frames with sound
        size_t crossings;  // zero crossings (pitch)
    };
    std::vector<Signature> sigs;
    for (uint32_t type : types) {
        ASSERT_EQ(1, MessageBeep(type)) << type;
        std::vector<int16_t> out = render(44100);
        Signature s = {0, 0};
        for (size_t i = 0; i + 1 < out.size() / 2; i++) {
            s.audible += out[2 * i] != 0;
            // Counts a sign change between two frames in a row. A zero first sample is not
            // counted, so a run of silence adds nothing.
            s.crossings += (out[2 * i] < 0) != (out[2 * i + 2] < 0) && out[2 * i] != 0;
            ASSERT_EQ(out[2 * i], out[2 * i + 1]) << "both sides alike";
        }
        EXPECT_GT(s.audible, 44100u / 20) << "type " << type << " plays at least 50 ms";
        EXPECT_LT(s.audible, 44100u) << "type " << type << " ends within a second";
        for (size_t k = 0; k < sigs.size(); k++) {
            // Lengths are bucketed by 441 frames (10 ms) and crossings by 20. Two types count as
            // alike only if both values fall in the same buckets.
            bool same = sigs[k].audible / 441 == s.audible / 441 && sigs[k].crossings / 20 == s.crossings / 20;
            EXPECT_FALSE(same) << "type " << type << " sounds like type " << types[k];
        }
        sigs.push_back(s);
    }
    // An unknown type returns 0 and adds nothing to the mix.
    EXPECT_EQ(0, MessageBeep(0x50)) << "unknown type";
    EXPECT_EQ(0.0, rms(render(1000))) << "nothing plays for it";
    // A beep mixes with a stream.
    WaveFormat f = pcmFormat(44100, 1, 16);
    WaveOutHandle h = open(&f);
    LowBuffer b(2 * 100);
    for (size_t i = 0; i < 100; i++) b.put16(i, 20000);
    play(h, b);
    ASSERT_EQ(1, MessageBeep(BEEP_DEFAULT));
    std::vector<int16_t> out = render(100);
    bool differs = false;
    for (size_t i = 0; i < 100; i++) differs |= out[2 * i] != 20000;
    EXPECT_TRUE(differs) << "the beep is heard over the stream";
}

// Without the tap a device drives the mixer in real time: SDL's dummy driver, or our own
// clock when SDL opens no device. Buffers complete on their own within a deadline.
TEST(WaveOutDevice, PlaysInRealTimeHeadless) {
    const char* drivers[] = {"dummy", "no-such-driver"};
    for (const char* driver : drivers) {
        ASSERT_TRUE(audioTapDisable());
        setenv("SDL_AUDIODRIVER", driver, 1);
        g_rec[3].calls.clear();
        WaveFormat f = pcmFormat(22050, 1, 8);
        WaveOutHandle h = 0;
        ASSERT_EQ(MMSYSERR_NOERROR, waveOutOpen(&h, 0, &f, record, 3, CALLBACK_FUNCTION)) << driver;
        LowBuffer a(2205), b(2205);  // 100 ms each
        // 200 and 60 lie on opposite sides of the 8-bit midpoint 128, so neither buffer is silent.
        memset(a.data, 200, 2205);
        memset(b.data, 60, 2205);
        ASSERT_EQ(MMSYSERR_NOERROR, waveOutPrepareHeader(h, a.header, 32));
        ASSERT_EQ(MMSYSERR_NOERROR, waveOutPrepareHeader(h, b.header, 32));
        uint32_t t0 = timeGetTime();
        ASSERT_EQ(MMSYSERR_NOERROR, waveOutWrite(h, a.header, 32));
        ASSERT_EQ(MMSYSERR_NOERROR, waveOutWrite(h, b.header, 32));
        // Waits up to 5000 ms for two done messages.
        g_rec[3].waitFor(MM_WOM_DONE, 2, 5000);
        uint32_t took = timeGetTime() - t0;
        EXPECT_EQ(2u, g_rec[3].count(MM_WOM_DONE)) << driver << ": both buffers done within 5 s";
        EXPECT_GE(took, 150u) << driver << ": not faster than real time";
        EXPECT_EQ(MMSYSERR_NOERROR, waveOutReset(h));
        EXPECT_EQ(MMSYSERR_NOERROR, waveOutClose(h)) << driver;
        // Each driver is run with a beep as well, after its stream closes.
        EXPECT_EQ(1, MessageBeep(BEEP_ASTERISK)) << driver;
    }
    unsetenv("SDL_AUDIODRIVER");
    EXPECT_TRUE(audioTapEnable(44100)) << "the device is closed again";
    EXPECT_TRUE(audioTapDisable());
}

// The release at a run's end closes the device (SDL's with its thread, or our clock) only
// when no stream is open and no alert sounds; the next stream opens it again and plays.
TEST(WaveOutDevice, TheReleaseClosesOnlyAnIdleDevice) {
    // Two rounds per driver show that a released device opens again for the next stream. The
    // release keeps the device while a stream is open or an alert plays, and closes it after both
    // have ended.
    const char* drivers[] = {"dummy", "no-such-driver"};
    for (const char* driver : drivers) {
        ASSERT_TRUE(audioTapDisable());
        setenv("SDL_AUDIODRIVER", driver, 1);
        for (int round = 0; round < 2; round++) {
            g_rec[3].calls.clear();
            WaveFormat f = pcmFormat(22050, 1, 8);
            WaveOutHandle h = 0;
            ASSERT_EQ(MMSYSERR_NOERROR, waveOutOpen(&h, 0, &f, record, 3, CALLBACK_FUNCTION)) << driver;
            EXPECT_TRUE(audioDeviceOpen()) << driver << " round " << round;
            audioDeviceReleaseIdle();
            EXPECT_TRUE(audioDeviceOpen()) << driver << " round " << round << ": a stream is open";
            LowBuffer a(2205);  // 100 ms
            memset(a.data, 200, 2205);
            ASSERT_EQ(MMSYSERR_NOERROR, waveOutPrepareHeader(h, a.header, 32));
            ASSERT_EQ(MMSYSERR_NOERROR, waveOutWrite(h, a.header, 32));
            g_rec[3].waitFor(MM_WOM_DONE, 1, 5000);
            EXPECT_EQ(1u, g_rec[3].count(MM_WOM_DONE)) << driver << " round " << round << ": played";
            ASSERT_EQ(MMSYSERR_NOERROR, waveOutClose(h)) << driver;
            ASSERT_EQ(1, MessageBeep(BEEP_ASTERISK));
            audioDeviceReleaseIdle();
            EXPECT_TRUE(audioDeviceOpen()) << driver << " round " << round << ": the alert sounds";
            // the alert ends within a second of output
            for (int tries = 0; tries < 500 && audioDeviceOpen(); tries++) {
                audioDeviceReleaseIdle();
                if (audioDeviceOpen()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            EXPECT_FALSE(audioDeviceOpen()) << driver << " round " << round << ": released once idle";
        }
    }
    unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
