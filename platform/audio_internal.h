// The mixer's shared state, for the wave-out service, the synthesizers and the alert
// sounds. One mutex (g_mix.lock) guards everything here; the done callbacks run on the
// callback thread with it released.
#pragma once

#include "platform/waveout.h"

#include <pthread.h>
#include <stddef.h>
#include <stdint.h>

#include <bitset>
#include <deque>
#include <vector>

struct AudioSynth;
struct AudioSynthBank;

// Frames the mixer renders in one pass: the most a synthesizer renders at once.
enum : size_t { AUDIO_CHUNK_FRAMES = 512 };
// MIDI streams one synthesizer plays at once (sixteen channels each).
enum { AUDIO_SYNTH_SLOTS = 16 };

// One written buffer; data and length are taken from the header at write time so the
// mixer never reads the caller's header while it plays.
struct AudioBuffer {
    WaveHeader* header;
    const uint8_t* data;
    uint32_t length;
    uint64_t due;  // live MIDI streams: the output frame its first message waits for
};

// Where a live MIDI stream's message falls: the output frame of its arrival, and while a
// note sounds never sooner after the previous message than its arrival was (chained
// while they come less than AUDIO_LIVE_CHAIN_US apart, at most AUDIO_LIVE_MAX_LEAD_US
// ahead of the output), so that a render thread running late cannot fold a short note's
// start and end into one moment. In silence the output's own time is taken again, so
// a lead gathered while the renderer was late does not last.
enum : uint64_t { AUDIO_LIVE_CHAIN_US = 2000000, AUDIO_LIVE_MAX_LEAD_US = 2000000 };
struct AudioLiveClock {
    bool driven;            // a device or our clock renders on its own; else the tap does
    uint64_t rendered;      // frames rendered so far: the number of the next one
    uint64_t anchorFrame;   // the first frame of the last render of the device
    uint64_t anchorFrames;  // how many it rendered
    uint64_t anchorUs;      // the host's monotonic time of that render (0: none yet)
    uint32_t rate;
};
struct AudioLiveChain {
    bool any;
    uint64_t arrivalUs;  // the previous message's arrival
    uint64_t frame;      // and the frame it was given
};
// The frame for a message arriving at nowUs, sounding when a note of the stream sounds;
// moves the chain on to it.
uint64_t audioLiveDue(const AudioLiveClock& clock, AudioLiveChain* chain, uint64_t nowUs, bool sounding);
uint64_t audioMonotonicUs(void);

struct AudioStream {
    WaveOutHandle handle;
    bool midi;
    bool live;  // a MIDI stream timed by the arrival of its buffers
    AudioLiveChain chain;
    std::bitset<16 * 128> sounding;  // live: the notes on, by channel and key
    struct Later {
        uint64_t frame;
        uint32_t event;
    };
    std::vector<Later> later;  // live: short messages held for their frame, in frame order
    WaveOutProc callback;
    uint32_t instance;

    // PCM format.
    uint32_t channels;
    uint32_t bits;
    uint32_t rate;
    uint32_t blockAlign;

    std::deque<AudioBuffer> queue;
    uint32_t offset;       // byte offset of the current frame (message) in the head buffer
    uint32_t undelivered;  // buffers played whose done callback has not run yet
    bool paused;
    uint32_t volume;        // low word left, high word right
    uint32_t playbackRate;  // 16.16
    uint64_t bytesPlayed;
    uint64_t framesPlayed;  // output frames while playing (MIDI time)

    // PCM resampler: frame a is the one at offset; frac is the 32.32 position past it.
    bool haveA;
    int32_t aL, aR;
    uint64_t frac;
    uint64_t step;

    // MIDI timing.
    AudioSynth* synth;
    uint32_t usPerQuarter;  // changed by tempo messages
    uint32_t formatUsPerQuarter;
    uint32_t ticksPerQuarter;
    bool armed;      // the current message's delta is counted into wait
    int64_t wait;    // output frames x 65536 until the current message is due
    uint64_t ticks;  // ticks played
};

struct AudioCompletion {
    WaveOutHandle handle;
    WaveHeader* header;
};

enum AudioDriveMode { AUDIO_DRIVE_NONE, AUDIO_DRIVE_SDL, AUDIO_DRIVE_CLOCK, AUDIO_DRIVE_TAP };

struct AudioMixer {
    pthread_mutex_t lock;
    pthread_cond_t work;       // the callback thread: completions queued
    pthread_cond_t delivered;  // waiters: a callback finished
    std::vector<AudioStream*> streams;
    std::deque<AudioCompletion> completions;
    std::vector<WaveOutHandle> delivering;  // streams whose callbacks run now (nested: inner last)
    bool callbackThreadStarted;
    pthread_t callbackThread;
    uint32_t nextHandle;
    uint32_t rate;
    AudioDriveMode mode;
    AudioLiveClock clock;  // rendered frames and the last device render

    // The alert sound now playing (mono).
    std::vector<int16_t> beep;
    size_t beepPos;

    // Render scratch.
    std::vector<int32_t> acc;
    std::vector<AudioSynthBank*> banks;  // the synthesizers of the MIDI streams playing now
};

AudioMixer& audioMixer(void);

// Under the lock.
AudioStream* audioFindStream(WaveOutHandle handle);
// The frame a buffer written now to the live stream waits for; notes its messages.
uint64_t audioLiveDueNow(AudioStream* s, const uint8_t* data, uint32_t length);
// Notes a short message of a live stream in its sounding notes.
void audioLiveNote(AudioStream* s, uint32_t event);
void audioQueueCompletion(AudioStream* s, const AudioBuffer& b);
// Renders frames into out (interleaved stereo); takes the lock.
void audioRender(int16_t* out, size_t frames);
bool audioOnCallbackThread(void);
void audioStartCallbackThread(void);  // under the lock
// Without the lock: delivers (on the callback thread) or waits for every owed callback of
// the stream, and waits until none of its callbacks runs.
void audioSettleStream(WaveOutHandle handle);
// Without the lock: opens the SDL device (or the clock) when nothing drives the mixer.
void audioEnsureDevice(void);

// Synthesizers (audio_midi.cpp): a MIDI stream's AudioSynth is its slot of a synthesizer
// shared with other streams. Create and destroy without the lock; the rest under it.
AudioSynth* audioSynthCreate(uint32_t rate);
void audioSynthDestroy(AudioSynth* synth);
void audioSynthEvent(AudioSynth* synth, WaveOutHandle stream, uint32_t event, uint64_t frame);
void audioSynthSilence(AudioSynth* synth);
AudioSynthBank* audioSynthBankOf(const AudioSynth* synth);
// Renders frames (at most AUDIO_CHUNK_FRAMES) of every slot of the synthesizer; then
// audioSynthOutput gives a slot's share of them.
void audioSynthBankRender(AudioSynthBank* bank, size_t frames);
void audioSynthOutput(const AudioSynth* synth, const float** left, const float** right);
