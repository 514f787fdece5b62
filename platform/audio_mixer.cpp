// The mixer: every open wave-out stream and the alert sound are summed into one stereo
// 16-bit output, driven by the SDL audio callback, by a clock thread of our own when no
// SDL device opens, or by a test pulling frames through the tap. Buffers that finish
// playing go to the callback thread, which runs their done callbacks without the lock:
// the render side (SDL's thread) never calls out.
#include "platform/audio.h"
#include "platform/audio_internal.h"

#include <SDL.h>
#include <dlfcn.h>
#include <errno.h>
#include <string.h>
#include <time.h>

#include <algorithm>

namespace {

// mixPcm adds step to frac for each output frame and moves one source frame on each time frac
// reaches this value, so a step of kOne plays one source frame per output frame and a step of kOne
// / 2 plays each source frame twice.
const uint64_t kOne = 1ull << 32;          // one source frame in the resampler's 32.32 position
// renderLocked splits any request into pieces of at most this many frames, because acc is sized
// for kChunk stereo frames and audioSynthBankRender clamps to AUDIO_CHUNK_FRAMES.
const size_t kChunk = AUDIO_CHUNK_FRAMES;  // frames rendered per pass
// The rate the mixer starts with; audioTapDisable puts it back after a tap has run at another
// rate.
const uint32_t kDefaultRate = 44100;

// Created once by audioMixer; audioFindStream, audioQueueCompletion, audioLiveDueNow and
// audioStartCallbackThread read it directly, so audioMixer must have run before them.
AudioMixer* g_mixer;
pthread_once_t g_mixerOnce = PTHREAD_ONCE_INIT;

// Opening and closing what drives the mixer; taken before the mixer's lock, never after.
pthread_mutex_t g_deviceLock = PTHREAD_MUTEX_INITIALIZER;
// Zero while no SDL device is open; set by audioEnsureDevice and cleared by stopDriver.
SDL_AudioDeviceID g_sdlDevice;
pthread_t g_clockThread;
pthread_mutex_t g_clockLock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t g_clockCond;
// Read and written under g_clockLock; stopDriver clears it and signals g_clockCond so clockMain
// leaves its timed wait at once instead of at the next deadline.
bool g_clockRun;

// SDL's audio is reached through the library opened when the first device opens: a
// program that shows no window (movane-kvm) then starts without SDL and the display
// libraries it needs. In Movane_VM this finds the SDL the display already loaded.
struct SdlAudioApi {
    // Each member has the exact type of the SDL function it stands for, so calls through it are
    // checked as direct calls would be.
    decltype(&SDL_InitSubSystem) initSubSystem;
    decltype(&SDL_QuitSubSystem) quitSubSystem;
    decltype(&SDL_OpenAudioDevice) openAudioDevice;
    decltype(&SDL_PauseAudioDevice) pauseAudioDevice;
    decltype(&SDL_CloseAudioDevice) closeAudioDevice;
};
SdlAudioApi g_sdl;
pthread_once_t g_sdlOnce = PTHREAD_ONCE_INIT;
// True only when the library opened and all five symbols resolved; pthread_once means a failed
// load is not tried again.
bool g_sdlReady;

// The handle is never closed, so the bound pointers stay valid for the life of the process.
void loadSdlAudio() {
    void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return;
    bool all = true;
    // Binding goes on after a missing symbol, but the first miss leaves all false for good.
    auto bind = [&](auto* slot, const char* name) {
        *(void**)slot = dlsym(library, name);
        all = all && *slot != nullptr;
    };
    bind(&g_sdl.initSubSystem, "SDL_InitSubSystem");
    bind(&g_sdl.quitSubSystem, "SDL_QuitSubSystem");
    bind(&g_sdl.openAudioDevice, "SDL_OpenAudioDevice");
    bind(&g_sdl.pauseAudioDevice, "SDL_PauseAudioDevice");
    bind(&g_sdl.closeAudioDevice, "SDL_CloseAudioDevice");
    g_sdlReady = all;
}

// Runs once through g_mixerOnce; the reserves let the render pass push into delivering and banks
// without allocating in the common case.
void makeMixer() {
    AudioMixer* m = new AudioMixer();
    pthread_mutex_init(&m->lock, nullptr);
    pthread_cond_init(&m->work, nullptr);
    pthread_cond_init(&m->delivered, nullptr);
    m->delivering.reserve(8);
    // Handles start at 1 because audioFindStream treats 0 as no stream.
    m->nextHandle = 1;
    m->rate = kDefaultRate;
    m->mode = AUDIO_DRIVE_NONE;
    m->acc.resize(kChunk * 2);
    m->banks.reserve(4);
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    // clockMain computes its deadlines with CLOCK_MONOTONIC, so the condition must time out on the
    // same clock; a wall-clock change then cannot stretch or cut a wait.
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&g_clockCond, &attr);
    pthread_condattr_destroy(&attr);
    g_mixer = m;
}

// Reads little-endian regardless of the host's byte order or the pointer's alignment.
inline uint32_t rd32(const uint8_t* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// Unsigned 8-bit samples are centred on 128 and scaled by 256 into the 16-bit range (0 gives
// -32768, 255 gives 32512); 16-bit ones are signed little-endian; a mono frame is copied to both
// sides.
inline void readFrame(const AudioStream* s, const uint8_t* p, int32_t* l, int32_t* r) {
    if (s->bits == 8) {
        *l = ((int32_t)p[0] - 128) * 256;
        *r = s->channels == 2 ? ((int32_t)p[1] - 128) * 256 : *l;
    } else {
        *l = (int16_t)(uint16_t)(p[0] | p[1] << 8);
        *r = s->channels == 2 ? (int16_t)(uint16_t)(p[2] | p[3] << 8) : *l;
    }
}

// The buffer's done callback is only queued here; the callback thread runs it later, outside the
// render.
void completeHead(AudioStream* s) {
    audioQueueCompletion(s, s->queue.front());
    s->queue.pop_front();
    s->offset = 0;
}

// Makes frame a the one at the cursor, finishing buffers too short to hold one.
bool pcmLoad(AudioStream* s) {
    while (!s->queue.empty() && s->queue.front().length - s->offset < s->blockAlign) completeHead(s);
    if (s->queue.empty()) {
        s->haveA = false;
        return false;
    }
    // The cursor now has at least blockAlign bytes behind it, so one whole frame can be read.
    readFrame(s, s->queue.front().data + s->offset, &s->aL, &s->aR);
    s->haveA = true;
    return true;
}

// The frame after a, in this buffer or a later one; a itself when none is written yet.
void pcmPeek(const AudioStream* s, int32_t* l, int32_t* r) {
    // Only called while haveA is set, so the queue has a head.
    const AudioBuffer& head = s->queue.front();
    // A second whole frame must fit after the cursor in the head; the 64-bit sum keeps the test
    // from wrapping.
    if ((uint64_t)s->offset + 2 * s->blockAlign <= head.length) {
        readFrame(s, head.data + s->offset + s->blockAlign, l, r);
        return;
    }
    // Buffers too short for one frame are skipped here, matching pcmLoad, which finishes them.
    for (size_t i = 1; i < s->queue.size(); i++) {
        if (s->queue[i].length >= s->blockAlign) {
            readFrame(s, s->queue[i].data, l, r);
            return;
        }
    }
    *l = s->aL;
    *r = s->aR;
}

// bytesPlayed counts every source frame consumed; finishing the head as soon as less than a frame
// remains queues its callback without waiting for the next pass.
void pcmAdvance(AudioStream* s) {
    s->bytesPlayed += s->blockAlign;
    s->offset += s->blockAlign;
    if (s->queue.front().length - s->offset < s->blockAlign) completeHead(s);
    pcmLoad(s);
}

// Maps 0..0xFFFF onto 0..0x10000 so that full volume is exact unity after the >> 16: 0xFFFF
// becomes 0x10000, 0x8000 becomes 0x8001, and words below 0x8000 stay as they are.
inline int64_t gainOf(uint32_t word) { return (int64_t)word + (word >> 15); }

void mixPcm(AudioStream* s, int32_t* acc, size_t frames) {
    if (!s->haveA && !pcmLoad(s)) {
        s->frac = 0;
        return;
    }
    // The low half of volume is the left gain, the high half the right.
    const int64_t gl = gainOf(s->volume & 0xFFFF), gr = gainOf(s->volume >> 16);
    for (size_t i = 0; i < frames; i++) {
        int32_t l = s->aL, r = s->aR;
        // Linear interpolation by the top 16 bits of the fraction: a frac of kOne / 4 gives f =
        // 16384, so the output is a quarter of the way from a to the next frame.
        if (s->frac != 0) {
            int32_t bl, br;
            pcmPeek(s, &bl, &br);
            int64_t f = (int64_t)(s->frac >> 16);
            l += (int32_t)(((int64_t)(bl - l) * f) >> 16);
            r += (int32_t)(((int64_t)(br - r) * f) >> 16);
        }
        // The product is 64-bit, so a full 16-bit sample times 0x10000 cannot overflow before the
        // shift.
        acc[2 * i] += (int32_t)((l * gl) >> 16);
        acc[2 * i + 1] += (int32_t)((r * gr) >> 16);
        s->frac += s->step;
        // A loop, not a test: a step above kOne skips source frames, as when downsampling.
        while (s->frac >= kOne) {
            s->frac -= kOne;
            pcmAdvance(s);
            // The queue ran dry; clearing frac starts the next buffer on its first frame rather
            // than part-way in.
            if (!s->haveA) {
                s->frac = 0;
                return;
            }
        }
    }
}

// Output frames x 65536 that delta ticks last at the stream's tempo and rate.
int64_t midiDeltaWait(const AudioStream* s, uint32_t delta, uint32_t rate) {
    // Frames = delta × usPerQuarter / ticksPerQuarter / 1e6 × rate, scaled by 2^32 / playbackRate;
    // for example 96 ticks at 96 per quarter and 500000 µs per quarter at 44100 Hz is 22050
    // frames, or 22050 × 65536 with a playbackRate of 65536.
    if (delta == 0) return 0;
    // 128-bit arithmetic, as delta × usPerQuarter × rate × 2^32 needs far more than 64 bits.
    unsigned __int128 num = (unsigned __int128)delta * s->usPerQuarter * rate;
    num <<= 32;
    unsigned __int128 den = (unsigned __int128)s->ticksPerQuarter * 1000000u * s->playbackRate;
    unsigned __int128 w = num / den;
    // The cap keeps s->wait, which this is added to, well inside int64_t.
    const unsigned __int128 cap = (unsigned __int128)(INT64_MAX / 4);
    return (int64_t)(w > cap ? cap : w);
}

// Applies every message that is due at frame pos; stops at the first one still waiting.
void midiApplyDue(AudioStream* s, uint32_t rate, uint64_t pos) {
    while (!s->queue.empty()) {
        const AudioBuffer& head = s->queue.front();
        // Each message is 8 bytes, a delta and an event; fewer left means no whole message, so the
        // buffer is finished.
        if (head.length - s->offset < 8) {
            completeHead(s);
            continue;
        }
        const uint8_t* msg = head.data + s->offset;
        uint32_t delta = rd32(msg), event = rd32(msg + 4);
        // armed marks that the current message's delta is already in wait, so repeated calls while
        // it waits do not add it again.
        if (!s->armed) {
            // A live buffer's first message waits at least until the buffer's due frame; the clamp
            // keeps the << 16 below INT64_MAX / 4, and taking the larger value never shortens a
            // wait already owed.
            if (s->live && s->offset == 0 && head.due > pos) {
                int64_t until = (int64_t)std::min<uint64_t>(head.due - pos, INT64_MAX >> 18) << 16;
                if (until > s->wait) s->wait = until;
            }
            s->wait += midiDeltaWait(s, delta, rate);
            s->armed = true;
        }
        // Not due yet: armed stays set and the message is tried again on the next call.
        if (s->wait > 0) return;
        // The top byte selects the kind: 0 passes the low 24 bits to the synthesizer as a MIDI
        // message, 1 sets a tempo in microseconds per quarter (0 is ignored), and other kinds are
        // consumed without effect.
        switch (event >> 24) {
            case 0:
                audioSynthEvent(s->synth, s->handle, event & 0xFFFFFF, pos);
                break;
            case 1:
                if ((event & 0xFFFFFF) != 0) s->usPerQuarter = event & 0xFFFFFF;
                break;
            default:
                break;
        }
        // Only a consumed message advances ticks, bytesPlayed and the cursor.
        s->armed = false;
        s->ticks += delta;
        s->bytesPlayed += 8;
        s->offset += 8;
        if (head.length - s->offset < 8) completeHead(s);
    }
}

// The MIDI streams of one synthesizer, playing: each stream's messages fall on their frame
// inside the block, so the synthesizer renders up to the next message of any of them.
// Paused streams take no messages and are not heard (their notes go on unheard).
void mixMidi(AudioMixer& m, AudioSynthBank* bank, int32_t* acc, size_t frames) {
    // Streams that are paused or on another synthesizer are left alone for this bank.
    auto ofBank = [bank](const AudioStream* s) { return s->midi && !s->paused && audioSynthBankOf(s->synth) == bank; };
    size_t done = 0;
    // Each pass renders one span that ends where any stream's next message or held event falls, so
    // events land on their exact frame.
    while (done < frames) {
        // pos is the absolute output frame where this span starts.
        uint64_t pos = m.clock.rendered + done;
        size_t span = frames - done;
        for (AudioStream* s : m.streams) {
            if (!ofBank(s)) continue;
            size_t held = 0;
            // Held events are applied from the front while their frame has come; the first one not
            // yet due stops the loop, so they are taken in their stored order.
            while (held < s->later.size() && s->later[held].frame <= pos) {
                audioSynthEvent(s->synth, s->handle, s->later[held].event, pos);
                audioLiveNote(s, s->later[held].event);
                held++;
            }
            if (held != 0) s->later.erase(s->later.begin(), s->later.begin() + (ptrdiff_t)held);
            midiApplyDue(s, m.rate, pos);
            // Every held event at or before pos was just applied, so the front lies after pos and
            // the subtraction does not wrap.
            if (!s->later.empty() && s->later.front().frame - pos < span) span = (size_t)(s->later.front().frame - pos);
            if (!s->queue.empty()) {
                // wait is rounded up to whole frames (65537 gives 2); midiApplyDue left wait
                // positive when the queue is non-empty, so the span is at least one frame and the
                // loop always advances.
                int64_t due = (s->wait + 65535) >> 16;
                if (due < (int64_t)span) span = (size_t)due;
            }
        }
        audioSynthBankRender(bank, span);
        int32_t* out = acc + 2 * done;
        for (AudioStream* s : m.streams) {
            if (!ofBank(s)) continue;
            // The synthesizer's floats, around -1..1, are scaled to 16-bit range times the
            // stream's gain: full volume multiplies by 32768.
            const float gl = (float)gainOf(s->volume & 0xFFFF) * (32768.0f / 65536.0f);
            const float gr = (float)gainOf(s->volume >> 16) * (32768.0f / 65536.0f);
            const float *left, *right;
            audioSynthOutput(s->synth, &left, &right);
            for (size_t i = 0; i < span; i++) {
                out[2 * i] += (int32_t)(left[i] * gl);
                out[2 * i + 1] += (int32_t)(right[i] * gr);
            }
            // Only streams with messages queued count their wait down and their played frames.
            if (!s->queue.empty()) {
                s->wait -= (int64_t)span << 16;
                s->framesPlayed += span;
            }
        }
        done += span;
    }
    for (AudioStream* s : m.streams) {
        if (ofBank(s) && s->queue.empty()) {
            // An idle stream starts its next buffer afresh, without a carried remainder.
            s->wait = 0;
            s->armed = false;
        }
    }
}

// The alert is mono 16-bit, added to both sides at full level, and dropped once played to its end.
void mixBeep(AudioMixer& m, int32_t* acc, size_t frames) {
    size_t n = std::min(frames, m.beep.size() - m.beepPos);
    const int16_t* src = m.beep.data() + m.beepPos;
    for (size_t i = 0; i < n; i++) {
        acc[2 * i] += src[i];
        acc[2 * i + 1] += src[i];
    }
    m.beepPos += n;
    if (m.beepPos >= m.beep.size()) {
        m.beep.clear();
        m.beepPos = 0;
    }
}

inline int16_t clip16(int32_t v) { return (int16_t)(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

// Called with the mixer's lock held. Remembering the count of completions lets the callback thread
// be woken only when this render queued some.
void renderLocked(AudioMixer& m, int16_t* out, size_t frames) {
    size_t before = m.completions.size();
    while (frames > 0) {
        size_t n = std::min(frames, kChunk);
        int32_t* acc = m.acc.data();
        memset(acc, 0, n * 2 * sizeof(int32_t));
        // Banks are collected per chunk so each synthesizer renders once per chunk however many
        // streams share it.
        m.banks.clear();
        for (AudioStream* s : m.streams) {
            if (s->paused) continue;
            if (!s->midi) {
                mixPcm(s, acc, n);
            } else if (std::find(m.banks.begin(), m.banks.end(), audioSynthBankOf(s->synth)) == m.banks.end()) {
                m.banks.push_back(audioSynthBankOf(s->synth));
            }
        }
        for (AudioSynthBank* bank : m.banks) mixMidi(m, bank, acc, n);
        if (!m.beep.empty()) mixBeep(m, acc, n);
        for (size_t i = 0; i < 2 * n; i++) out[i] = clip16(acc[i]);
        out += 2 * n;
        frames -= n;
        // mixMidi reads this as the absolute frame, and audioLiveDue as the base for live
        // messages.
        m.clock.rendered += n;
    }
    if (m.completions.size() != before) pthread_cond_signal(&m.work);
}

// SDL gives a length in bytes; a stereo 16-bit frame is 4 bytes.
void sdlCallback(void*, Uint8* stream, int len) { audioRender((int16_t*)stream, (size_t)len / 4); }

// Drives the mixer at its rate when no SDL device could be opened.
void* clockMain(void*) {
    // Blocks of 10 ms, matching the 10000000 ns step below: 441 frames at 44100 Hz.
    const size_t block = audioDeviceRate() / 100;
    std::vector<int16_t> sink(block * 2);
    timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    pthread_mutex_lock(&g_clockLock);
    while (g_clockRun) {
        // Deadlines are absolute and advance by a fixed step, so time spent rendering does not
        // make the clock drift.
        next.tv_nsec += 10000000;
        if (next.tv_nsec >= 1000000000) {
            next.tv_nsec -= 1000000000;
            next.tv_sec++;
        }
        // Any wake before the deadline, whether spurious or a signal, waits again unless the
        // thread was stopped.
        while (g_clockRun && pthread_cond_timedwait(&g_clockCond, &g_clockLock, &next) != ETIMEDOUT) {
        }
        if (!g_clockRun) break;
        // The lock is dropped while rendering so stopDriver can take it and clear g_clockRun.
        pthread_mutex_unlock(&g_clockLock);
        audioRender(sink.data(), block);
        pthread_mutex_lock(&g_clockLock);
    }
    pthread_mutex_unlock(&g_clockLock);
    return nullptr;
}

// Under g_deviceLock, without the mixer's lock (SDL waits for its callback to return).
void stopDriver(AudioMixer& m) {
    if (m.mode == AUDIO_DRIVE_SDL) {
        g_sdl.closeAudioDevice(g_sdlDevice);
        g_sdlDevice = 0;
        g_sdl.quitSubSystem(SDL_INIT_AUDIO);
    } else if (m.mode == AUDIO_DRIVE_CLOCK) {
        pthread_mutex_lock(&g_clockLock);
        g_clockRun = false;
        pthread_cond_signal(&g_clockCond);
        pthread_mutex_unlock(&g_clockLock);
        // After the join no clock render can still be running.
        pthread_join(g_clockThread, nullptr);
    }
    pthread_mutex_lock(&m.lock);
    m.mode = AUDIO_DRIVE_NONE;
    pthread_mutex_unlock(&m.lock);
}

// A stack because deliver can run inside another callback, when audioSettleStream is called from
// the callback thread.
bool onDeliveringStack(const AudioMixer& m, WaveOutHandle h) {
    return std::find(m.delivering.begin(), m.delivering.end(), h) != m.delivering.end();
}

// Runs one done callback; entered and left with the lock held.
void deliver(AudioMixer& m, const AudioCompletion& c) {
    // A stream already gone gets no header update and no callback, but is still pushed and
    // broadcast so waiters wake.
    AudioStream* s = audioFindStream(c.handle);
    WaveOutProc callback = nullptr;
    uint32_t instance = 0;
    if (s != nullptr) {
        uint32_t flags = __atomic_load_n(&c.header->dwFlags, __ATOMIC_RELAXED);
        // Sets WHDR_DONE and clears WHDR_INQUEUE in one release store, so a reader that sees
        // WHDR_DONE with an acquire load also sees the writes made before it.
        __atomic_store_n(&c.header->dwFlags, (flags | WHDR_DONE) & ~(uint32_t)WHDR_INQUEUE, __ATOMIC_RELEASE);
        // undelivered drops before the callback runs; the delivering stack is what tells
        // audioSettleStream the callback has not yet returned.
        s->undelivered--;
        callback = s->callback;
        instance = s->instance;
    }
    m.delivering.push_back(c.handle);
    // The callback runs without the lock, so it may call back into the audio functions.
    pthread_mutex_unlock(&m.lock);
    if (callback != nullptr) callback(c.handle, MM_WOM_DONE, instance, c.header);
    pthread_mutex_lock(&m.lock);
    m.delivering.pop_back();
    // Wakes audioSettleStream and audioTapRender, which wait on delivered.
    pthread_cond_broadcast(&m.delivered);
}

// Delivers completions one at a time in queue order; the loop never ends.
void* callbackMain(void*) {
    AudioMixer& m = audioMixer();
    pthread_mutex_lock(&m.lock);
    for (;;) {
        while (m.completions.empty()) pthread_cond_wait(&m.work, &m.lock);
        AudioCompletion c = m.completions.front();
        m.completions.pop_front();
        deliver(m, c);
    }
    return nullptr;
}

}  // namespace

AudioMixer& audioMixer(void) {
    pthread_once(&g_mixerOnce, makeMixer);
    return *g_mixer;
}

// Reads the stream list without locking; the callers in this file hold the mixer's lock.
AudioStream* audioFindStream(WaveOutHandle handle) {
    if (handle == 0) return nullptr;
    for (AudioStream* s : g_mixer->streams) {
        if (s->handle == handle) return s;
    }
    return nullptr;
}

void audioQueueCompletion(AudioStream* s, const AudioBuffer& b) {
    g_mixer->completions.push_back({s->handle, b.header});
    // Counted until deliver handles it, so audioSettleStream knows callbacks are still owed.
    s->undelivered++;
}

// The time is taken before the lock; anchorFrame, anchorFrames and anchorUs record where this
// block starts so audioLiveDue can place messages arriving while it plays.
void audioRender(int16_t* out, size_t frames) {
    AudioMixer& m = audioMixer();
    uint64_t now = audioMonotonicUs();
    pthread_mutex_lock(&m.lock);
    m.clock.anchorFrame = m.clock.rendered;
    m.clock.anchorFrames = frames;
    m.clock.anchorUs = now;
    renderLocked(m, out, frames);
    pthread_mutex_unlock(&m.lock);
}

uint64_t audioMonotonicUs(void) {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint64_t)t.tv_sec * 1000000u + (uint64_t)t.tv_nsec / 1000u;
}

// With a device rendering, base is the end of the last block plus the frames elapsed since it was
// rendered: at 44100 Hz, a 1024-frame block anchored at frame 8976 and 5000 µs later give 10000 +
// 220 = 10220.
uint64_t audioLiveDue(const AudioLiveClock& clock, AudioLiveChain* chain, uint64_t nowUs, bool sounding) {
    auto frames = [&clock](uint64_t us) { return (uint64_t)((unsigned __int128)us * clock.rate / 1000000u); };
    uint64_t base = clock.rendered;
    if (clock.driven && clock.anchorUs != 0 && nowUs >= clock.anchorUs) {
        // the device renders a block ahead of what it plays: a message arriving now
        // belongs in the block after the one it last rendered, at the time elapsed since
        base = std::max(base, clock.anchorFrame + clock.anchorFrames + frames(nowUs - clock.anchorUs));
    }
    uint64_t due = base;
    // A message within AUDIO_LIVE_CHAIN_US of the previous one keeps its spacing from it while
    // notes sound, or takes the same frame when none do; it is never placed before base nor more
    // than AUDIO_LIVE_MAX_LEAD_US after it.
    if (chain->any && nowUs >= chain->arrivalUs && nowUs - chain->arrivalUs < AUDIO_LIVE_CHAIN_US) {
        uint64_t spaced = chain->frame + (sounding ? frames(nowUs - chain->arrivalUs) : 0);
        due = std::max(base, std::min(spaced, base + frames(AUDIO_LIVE_MAX_LEAD_US)));
    }
    // The chain always moves to this message, so the next arrival is measured from it.
    chain->any = true;
    chain->arrivalUs = nowUs;
    chain->frame = due;
    return due;
}

// The notes are recorded at arrival rather than when played, so the next arrival's sounding test
// already sees them.
uint64_t audioLiveDueNow(AudioStream* s, const uint8_t* data, uint32_t length) {
    AudioMixer& m = *g_mixer;
    AudioLiveClock clock = m.clock;
    clock.driven = m.mode == AUDIO_DRIVE_SDL || m.mode == AUDIO_DRIVE_CLOCK;
    clock.rate = m.rate;
    uint64_t due = audioLiveDue(clock, &s->chain, audioMonotonicUs(), s->sounding.any());
    for (uint32_t at = 0; at + 8 <= length; at += 8) {
        uint32_t event = rd32(data + at + 4);
        if (event >> 24 == 0) audioLiveNote(s, event);
    }
    return due;
}

// Notes are indexed channel × 128 + key: status 0x90, key 60, velocity 100 sets bit 60; a note on
// with velocity 0 counts as a note off.
void audioLiveNote(AudioStream* s, uint32_t event) {
    uint32_t status = event & 0xFF, key = event >> 8 & 0x7F, velocity = event >> 16 & 0x7F;
    // the drums of channel 10 need no note off: they never count as sounding
    if ((status & 0x0F) == 9 && (status & 0xE0) == 0x80) return;
    size_t note = (status & 0x0F) * 128 + key;
    if ((status & 0xF0) == 0x90 && velocity != 0) {
        s->sounding.set(note);
    } else if ((status & 0xF0) == 0x80 || (status & 0xF0) == 0x90) {
        s->sounding.reset(note);
    } else if ((status & 0xF0) == 0xB0 && (key == 120 || key == 123)) {  // all sounds or notes off
        for (size_t k = 0; k < 128; k++) s->sounding.reset((status & 0x0F) * 128 + k);
    } else if (status == 0xFF) {
        s->sounding.reset();
    }
}

bool audioOnCallbackThread(void) {
    AudioMixer& m = audioMixer();
    return m.callbackThreadStarted && pthread_equal(pthread_self(), m.callbackThread);
}

// Started once and detached; if creation fails the flag stays false and the next call tries again.
void audioStartCallbackThread(void) {
    AudioMixer& m = *g_mixer;
    if (m.callbackThreadStarted) return;
    if (pthread_create(&m.callbackThread, nullptr, callbackMain, nullptr) == 0) {
        pthread_detach(m.callbackThread);
        m.callbackThreadStarted = true;
    }
}

// Returns once every completion owed to the stream has been delivered and none of its callbacks is
// running.
void audioSettleStream(WaveOutHandle handle) {
    AudioMixer& m = audioMixer();
    pthread_mutex_lock(&m.lock);
    if (audioOnCallbackThread()) {
        // Waiting here would wait for ourselves: run the stream's owed callbacks now.
        for (;;) {
            auto it = std::find_if(m.completions.begin(), m.completions.end(),
                                   [handle](const AudioCompletion& c) { return c.handle == handle; });
            if (it == m.completions.end()) break;
            AudioCompletion c = *it;
            m.completions.erase(it);
            deliver(m, c);
        }
    } else {
        for (;;) {
            AudioStream* s = audioFindStream(handle);
            // A stream already closed owes no callbacks, but one of its callbacks may still be
            // running.
            if ((s == nullptr || s->undelivered == 0) && !onDeliveringStack(m, handle)) break;
            pthread_cond_wait(&m.delivered, &m.lock);
        }
    }
    pthread_mutex_unlock(&m.lock);
}

// The mode is read under the mixer's lock but the device opens without it; a tap mode is not NONE,
// so a tap is never replaced by a device.
void audioEnsureDevice(void) {
    AudioMixer& m = audioMixer();
    pthread_mutex_lock(&g_deviceLock);
    pthread_mutex_lock(&m.lock);
    AudioDriveMode mode = m.mode;
    pthread_mutex_unlock(&m.lock);
    if (mode == AUDIO_DRIVE_NONE) {
        AudioDriveMode opened = AUDIO_DRIVE_CLOCK;
        pthread_once(&g_sdlOnce, loadSdlAudio);
        if (g_sdlReady && g_sdl.initSubSystem(SDL_INIT_AUDIO) == 0) {
            SDL_AudioSpec want;
            memset(&want, 0, sizeof want);
            want.freq = (int)m.rate;
            want.format = AUDIO_S16SYS;
            want.channels = 2;
            want.samples = 1024;
            want.callback = sdlCallback;
            SDL_AudioSpec have;
            // With no allowed changes SDL converts to the requested format, so the callback runs
            // at m.rate in 16-bit stereo and have is not needed.
            g_sdlDevice = g_sdl.openAudioDevice(nullptr, 0, &want, &have, 0);
            if (g_sdlDevice != 0) {
                opened = AUDIO_DRIVE_SDL;
            } else {
                g_sdl.quitSubSystem(SDL_INIT_AUDIO);
            }
        }
        // Without SDL the clock thread drives the mixer; if it cannot start, the mode stays NONE
        // and a later call tries again.
        if (opened == AUDIO_DRIVE_CLOCK) {
            g_clockRun = true;
            if (pthread_create(&g_clockThread, nullptr, clockMain, nullptr) != 0) opened = AUDIO_DRIVE_NONE;
        }
        pthread_mutex_lock(&m.lock);
        m.mode = opened;
        pthread_mutex_unlock(&m.lock);
        // Unpaused only after the mode is recorded, so the first callback already finds the SDL
        // mode.
        if (opened == AUDIO_DRIVE_SDL) g_sdl.pauseAudioDevice(g_sdlDevice, 0);
    }
    pthread_mutex_unlock(&g_deviceLock);
}

void audioDeviceReleaseIdle(void) {
    AudioMixer& m = audioMixer();
    pthread_mutex_lock(&g_deviceLock);
    pthread_mutex_lock(&m.lock);
    // a stream opened or an alert started after this check opens the device again
    bool idle = (m.mode == AUDIO_DRIVE_SDL || m.mode == AUDIO_DRIVE_CLOCK) && m.streams.empty() && m.beep.empty();
    pthread_mutex_unlock(&m.lock);
    if (idle) {
        stopDriver(m);
        pthread_mutex_lock(&m.lock);
        // A zero anchorUs turns off the anchor in audioLiveDue until the next device render sets
        // it.
        m.clock.anchorUs = 0;
        pthread_mutex_unlock(&m.lock);
    }
    pthread_mutex_unlock(&g_deviceLock);
}

bool audioDeviceOpen(void) {
    AudioMixer& m = audioMixer();
    pthread_mutex_lock(&m.lock);
    bool open = m.mode == AUDIO_DRIVE_SDL || m.mode == AUDIO_DRIVE_CLOCK;
    pthread_mutex_unlock(&m.lock);
    return open;
}

uint32_t audioDeviceRate(void) {
    AudioMixer& m = audioMixer();
    pthread_mutex_lock(&m.lock);
    uint32_t rate = m.rate;
    pthread_mutex_unlock(&m.lock);
    return rate;
}

// Switches only while no stream is open and returns whether it did; a pending alert is dropped
// with the old drive.
static bool switchDrive(bool tap, uint32_t rate) {
    AudioMixer& m = audioMixer();
    pthread_mutex_lock(&g_deviceLock);
    pthread_mutex_lock(&m.lock);
    bool idle = m.streams.empty();
    pthread_mutex_unlock(&m.lock);
    if (idle) {
        stopDriver(m);
        pthread_mutex_lock(&m.lock);
        m.mode = tap ? AUDIO_DRIVE_TAP : AUDIO_DRIVE_NONE;
        m.rate = rate;
        m.clock.anchorUs = 0;
        m.beep.clear();
        m.beepPos = 0;
        pthread_mutex_unlock(&m.lock);
    }
    pthread_mutex_unlock(&g_deviceLock);
    return idle;
}

bool audioTapEnable(uint32_t rate) {
    // Rates outside 1000..192000 are refused without touching the drive.
    if (rate < 1000 || rate > 192000) return false;
    return switchDrive(true, rate);
}

bool audioTapDisable(void) { return switchDrive(false, kDefaultRate); }

bool audioTapRender(int16_t* out, size_t frames) {
    AudioMixer& m = audioMixer();
    pthread_mutex_lock(&m.lock);
    if (m.mode != AUDIO_DRIVE_TAP) {
        pthread_mutex_unlock(&m.lock);
        return false;
    }
    renderLocked(m, out, frames);
    // Returns only after this render's callbacks have run; on the callback thread that wait would
    // wait for itself, so it is skipped.
    if (!audioOnCallbackThread()) {
        while (!m.completions.empty() || !m.delivering.empty()) pthread_cond_wait(&m.delivered, &m.lock);
    }
    pthread_mutex_unlock(&m.lock);
    return true;
}
