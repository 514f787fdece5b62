// The wave-out calls over the mixer: format checks, the buffer queue of each stream,
// and the waits that make reset and close safe against a callback still running.
#include "platform/waveout.h"

#include "platform/audio.h"
#include "platform/audio_internal.h"

#include <string.h>

#include <algorithm>

namespace {

// Implements the wave-out calls over the shared AudioMixer. Each call takes the mixer lock through
// Locked, finds the stream by handle, and changes its queue or settings. Open validates flags and
// format, builds an AudioStream and adds it to the mixer's stream list. Write appends a prepared
// header to the stream's queue, and reset passes each queued header to audioQueueCompletion and
// clears the play state. Close and reset then call audioSettleStream after the lock is released,
// and header flags are read and written with acquire and release atomics.
struct Locked {
    AudioMixer& m;
    Locked() : m(audioMixer()) { pthread_mutex_lock(&m.lock); }
    ~Locked() { pthread_mutex_unlock(&m.lock); }
    // With copying forbidden, each lock is released exactly once, by the destructor.
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};

bool validDevice(uint32_t device) { return device == 0 || device == WAVE_MAPPER; }

uint32_t checkPcm(const WaveFormat* f) {
    // Only PCM layouts the mixer converts are accepted; nAvgBytesPerSec is not checked.
    if (f->nChannels != 1 && f->nChannels != 2) return WAVERR_BADFORMAT;
    if (f->wBitsPerSample != 8 && f->wBitsPerSample != 16) return WAVERR_BADFORMAT;
    if (f->nSamplesPerSec < 1000 || f->nSamplesPerSec > 192000) return WAVERR_BADFORMAT;
    // For example, stereo 16-bit needs 4 and mono 8-bit needs 1.
    if (f->nBlockAlign != f->nChannels * f->wBitsPerSample / 8) return WAVERR_BADFORMAT;
    return MMSYSERR_NOERROR;
}

// The caller's record may be only 2-byte aligned: its words are copied out.
void midiWords(const WaveFormat* f, uint32_t* usPerQuarter, uint32_t* ticksPerQuarter) {
    const char* base = (const char*)f;
    // The words lie past the 18-byte record, in its cbSize extra bytes; checkMidi checks cbSize
    // before calling this.
    memcpy(usPerQuarter, base + offsetof(WaveMidiFormat, usPerQuarterNote), 4);
    memcpy(ticksPerQuarter, base + offsetof(WaveMidiFormat, ticksPerQuarterNote), 4);
}

uint32_t checkMidi(const WaveFormat* f) {
    if (f->cbSize < WAVE_MIDI_EXTRA_SIZE) return WAVERR_BADFORMAT;
    uint32_t us, ticks;
    midiWords(f, &us, &ticks);
    // Zero in either word is refused, since either one scales the MIDI timing.
    if (us == 0 || ticks == 0) return WAVERR_BADFORMAT;
    return MMSYSERR_NOERROR;
}

uint32_t checkFormat(const WaveFormat* f) {
    if (f->wFormatTag == WAVE_FORMAT_PCM) return checkPcm(f);
    if (f->wFormatTag == WAVE_FORMAT_MIDI) return checkMidi(f);
    return WAVERR_BADFORMAT;
}

void updateStep(const AudioMixer& m, AudioStream* s) {
    // The result is a 32.32 ratio of source frames per device frame. For example, 22050 Hz at
    // normal speed on a 44100 Hz mixer gives 0x80000000, one half. Even 192000 Hz at 8x stays
    // within 64 bits.
    if (!s->midi) s->step = (((uint64_t)s->rate * s->playbackRate) << 16) / m.rate;
}

WaveOutHandle newHandle(AudioMixer& m) {
    for (;;) {
        // The counter wraps as unsigned; 0 and handles still in use are skipped. The caller holds
        // the lock.
        WaveOutHandle h = m.nextHandle++;
        if (h != 0 && audioFindStream(h) == nullptr) return h;
    }
}

inline uint32_t loadFlags(const WaveHeader* h) { return __atomic_load_n(&h->dwFlags, __ATOMIC_ACQUIRE); }
inline void storeFlags(WaveHeader* h, uint32_t f) { __atomic_store_n(&h->dwFlags, f, __ATOMIC_RELEASE); }

}  // namespace

uint32_t waveOutGetNumDevs(void) { return 1; }

uint32_t waveOutGetDevCaps(uint32_t device, WaveOutCaps* caps, uint32_t size) {
    if (!validDevice(device)) return MMSYSERR_BADDEVICEID;
    // A record shorter than WaveOutCaps gets only its first size bytes.
    if (caps == nullptr || size == 0) return MMSYSERR_INVALPARAM;
    WaveOutCaps c;
    memset(&c, 0, sizeof c);
    c.vDriverVersion = 0x0100;
    const char* name = "Movane audio";
    // The ASCII name is widened to UTF-16; memset leaves the terminator and the rest zero.
    for (size_t i = 0; name[i] != 0; i++) c.szPname[i] = (uint16_t)name[i];
    c.dwFormats = 0xFFF;  // 11, 22 and 44 kHz; 8 and 16 bits; mono and stereo
    c.wChannels = 2;
    c.dwSupport = WAVECAPS_VOLUME | WAVECAPS_LRVOLUME | WAVECAPS_PLAYBACKRATE | WAVECAPS_SAMPLEACCURATE;
    memcpy(caps, &c, std::min<size_t>(size, sizeof c));
    return MMSYSERR_NOERROR;
}

uint32_t waveOutOpen(WaveOutHandle* handle, uint32_t device, const WaveFormat* format, WaveOutProc callback,
                     uint32_t instance, uint32_t flags) {
    // Clearing first leaves *handle 0 on every failure.
    if (handle != nullptr) *handle = 0;
    if (!validDevice(device)) return MMSYSERR_BADDEVICEID;
    uint32_t kind = flags & 0x70000;
    // Unknown bits, or callback kinds other than null and function, are refused.
    if ((flags & ~(uint32_t)(WAVE_FORMAT_QUERY | WAVE_MIDI_LIVE | 0x70000)) != 0 ||
        (kind != CALLBACK_NULL && kind != CALLBACK_FUNCTION)) {
        return MMSYSERR_INVALFLAG;
    }
    if (format == nullptr) return MMSYSERR_INVALPARAM;
    uint32_t rc = checkFormat(format);
    if (rc != MMSYSERR_NOERROR) return rc;
    bool midi = format->wFormatTag == WAVE_FORMAT_MIDI;
    if ((flags & WAVE_MIDI_LIVE) && !midi) return MMSYSERR_INVALFLAG;
    if (midi && audioSoundfontPath() == nullptr) return MMSYSERR_NODRIVER;
    // A query returns here, before the null-handle check, so a query may pass a null handle.
    if (flags & WAVE_FORMAT_QUERY) return MMSYSERR_NOERROR;
    if (handle == nullptr || (kind == CALLBACK_FUNCTION && callback == nullptr)) return MMSYSERR_INVALPARAM;

    audioEnsureDevice();
    AudioSynth* synth = nullptr;
    if (midi) {
        // The synthesizer runs at the device's rate; creating it can fail even with a soundfont
        // path.
        synth = audioSynthCreate(audioDeviceRate());
        if (synth == nullptr) return MMSYSERR_NODRIVER;
    }
    AudioStream* s = new AudioStream();
    s->midi = midi;
    s->live = (flags & WAVE_MIDI_LIVE) != 0;
    s->callback = kind == CALLBACK_FUNCTION ? callback : nullptr;
    s->instance = instance;
    s->channels = format->nChannels;
    s->bits = format->wBitsPerSample;
    s->rate = format->nSamplesPerSec;
    // Each MIDI message is 8 bytes, and playback skips a trailing partial one.
    s->blockAlign = midi ? 8 : format->nBlockAlign;
    // Full volume on both channels and normal speed, as the header promises.
    s->volume = 0xFFFFFFFFu;
    s->playbackRate = 0x10000;
    s->synth = synth;
    if (midi) {
        midiWords(format, &s->formatUsPerQuarter, &s->ticksPerQuarter);
        // Reset restores usPerQuarter from formatUsPerQuarter.
        s->usPerQuarter = s->formatUsPerQuarter;
    }
    {
        Locked l;
        // The handle and the step are set under the lock, before the stream joins the list.
        s->handle = newHandle(l.m);
        updateStep(l.m, s);
        l.m.streams.push_back(s);
        audioStartCallbackThread();
        *handle = s->handle;
    }
    // a release at a run's end may have closed the device before the stream was in
    audioEnsureDevice();
    // The open callback runs on the caller's thread, outside the lock.
    if (s->callback != nullptr) s->callback(*handle, MM_WOM_OPEN, instance, nullptr);
    return MMSYSERR_NOERROR;
}

uint32_t waveOutClose(WaveOutHandle handle) {
    AudioStream* s;
    {
        Locked l;
        s = audioFindStream(handle);
        if (s == nullptr) return MMSYSERR_INVALHANDLE;
        // Both queued buffers and completions not yet delivered keep the stream open.
        if (!s->queue.empty() || s->undelivered != 0) return WAVERR_STILLPLAYING;
        // Once removed, audioFindStream no longer returns it, so later calls with this handle get
        // MMSYSERR_INVALHANDLE.
        l.m.streams.erase(std::find(l.m.streams.begin(), l.m.streams.end(), s));
    }
    // A done callback of this stream may still be on its way out on the callback thread.
    audioSettleStream(handle);
    if (s->callback != nullptr) s->callback(handle, MM_WOM_CLOSE, s->instance, nullptr);
    if (s->synth != nullptr) audioSynthDestroy(s->synth);
    // Deleted only after settling and the close callback, so no callback sees a freed stream.
    delete s;
    return MMSYSERR_NOERROR;
}

uint32_t waveOutPrepareHeader(WaveOutHandle handle, WaveHeader* header, uint32_t size) {
    Locked l;
    if (audioFindStream(handle) == nullptr) return MMSYSERR_INVALHANDLE;
    if (header == nullptr || size < sizeof(WaveHeader) || header->lpData.get() == nullptr) return MMSYSERR_INVALPARAM;
    // Other flags are kept; preparing twice leaves the flags as they were.
    storeFlags(header, loadFlags(header) | WHDR_PREPARED);
    return MMSYSERR_NOERROR;
}

uint32_t waveOutUnprepareHeader(WaveOutHandle handle, WaveHeader* header, uint32_t size) {
    Locked l;
    if (audioFindStream(handle) == nullptr) return MMSYSERR_INVALHANDLE;
    if (header == nullptr || size < sizeof(WaveHeader)) return MMSYSERR_INVALPARAM;
    uint32_t f = loadFlags(header);
    // A queued header stays prepared.
    if (f & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    storeFlags(header, f & ~(uint32_t)WHDR_PREPARED);
    return MMSYSERR_NOERROR;
}

namespace {

// Under the lock.
uint32_t writeLocked(AudioStream* s, WaveHeader* header, uint32_t size) {
    if (header == nullptr || size < sizeof(WaveHeader)) return MMSYSERR_INVALPARAM;
    uint32_t f = loadFlags(header);
    if (!(f & WHDR_PREPARED)) return WAVERR_UNPREPARED;
    if (f & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    const uint8_t* data = (const uint8_t*)header->lpData.get();
    if (data == nullptr) return MMSYSERR_INVALPARAM;
    // WHDR_DONE is cleared and WHDR_INQUEUE is set before the header enters the queue.
    storeFlags(header, (f & ~(uint32_t)WHDR_DONE) | WHDR_INQUEUE);
    s->queue.push_back(
        {header, data, header->dwBufferLength, s->live ? audioLiveDueNow(s, data, header->dwBufferLength) : 0});
    return MMSYSERR_NOERROR;
}

}  // namespace

uint32_t waveOutWrite(WaveOutHandle handle, WaveHeader* header, uint32_t size) {
    Locked l;
    AudioStream* s = audioFindStream(handle);
    if (s == nullptr) return MMSYSERR_INVALHANDLE;
    return writeLocked(s, header, size);
}

uint32_t waveOutWriteWithEnd(WaveOutHandle handle, WaveHeader* header, uint32_t size, uint32_t endEvent,
                             uint32_t endAfterMs) {
    Locked l;
    AudioStream* s = audioFindStream(handle);
    if (s == nullptr) return MMSYSERR_INVALHANDLE;
    if (!s->live) return MMSYSERR_NOTSUPPORTED;
    // Reserving before the write means an allocation failure throws before the header is queued,
    // and the insert below then needs no new space.
    s->later.reserve(s->later.size() + 1);
    uint32_t r = writeLocked(s, header, size);
    if (r != MMSYSERR_NOERROR) return r;
    // For example, 250 ms on a 48000 Hz mixer places the end 12000 frames after the buffer's due
    // frame.
    uint64_t frame = s->queue.back().due + (uint64_t)endAfterMs * l.m.rate / 1000u;
    auto at = s->later.begin();
    while (at != s->later.end() && at->frame <= frame) ++at;
    s->later.insert(at, {frame, endEvent & 0xFFFFFF});
    return MMSYSERR_NOERROR;
}

uint32_t waveOutPause(WaveOutHandle handle) {
    Locked l;
    AudioStream* s = audioFindStream(handle);
    if (s == nullptr) return MMSYSERR_INVALHANDLE;
    // Only the flag changes; queued buffers stay in place.
    s->paused = true;
    return MMSYSERR_NOERROR;
}

uint32_t waveOutRestart(WaveOutHandle handle) {
    Locked l;
    AudioStream* s = audioFindStream(handle);
    if (s == nullptr) return MMSYSERR_INVALHANDLE;
    s->paused = false;
    return MMSYSERR_NOERROR;
}

uint32_t waveOutReset(WaveOutHandle handle) {
    {
        Locked l;
        AudioStream* s = audioFindStream(handle);
        if (s == nullptr) return MMSYSERR_INVALHANDLE;
        while (!s->queue.empty()) {
            // Headers are handed over front to back, which keeps the done callbacks in write
            // order.
            audioQueueCompletion(s, s->queue.front());
            s->queue.pop_front();
        }
        s->offset = 0;
        s->paused = false;
        s->bytesPlayed = 0;
        s->framesPlayed = 0;
        s->ticks = 0;
        s->haveA = false;
        s->frac = 0;
        s->armed = false;
        s->wait = 0;
        s->usPerQuarter = s->formatUsPerQuarter;
        s->chain.any = false;
        s->sounding.reset();
        s->later.clear();
        if (s->synth != nullptr) audioSynthSilence(s->synth);
        pthread_cond_signal(&l.m.work);
    }
    // This waits outside the lock, since a done callback may itself call into this API.
    audioSettleStream(handle);
    return MMSYSERR_NOERROR;
}

uint32_t waveOutGetPosition(WaveOutHandle handle, WaveTime* time, uint32_t size) {
    Locked l;
    AudioStream* s = audioFindStream(handle);
    if (s == nullptr) return MMSYSERR_INVALHANDLE;
    if (time == nullptr || size < sizeof(WaveTime)) return MMSYSERR_INVALPARAM;
    uint64_t value;
    if (s->midi) {
        switch (time->wType) {
            case TIME_MS:
                // For example, 44100 frames played on a 44100 Hz mixer is 1000 ms.
                value = s->framesPlayed * 1000 / l.m.rate;
                break;
            case TIME_TICKS:
                value = s->ticks;
                break;
            // MIDI has no sample unit, so any type other than ms or ticks answers in bytes and
            // says so in wType.
            default:
                time->wType = TIME_BYTES;
                value = s->bytesPlayed;
                break;
        }
    } else {
        // For example, 176400 bytes of 16-bit stereo is 44100 frames, which at 44100 Hz is 1000
        // ms.
        uint64_t frames = s->bytesPlayed / s->blockAlign;
        switch (time->wType) {
            case TIME_MS:
                value = frames * 1000 / s->rate;
                break;
            case TIME_SAMPLES:
                value = frames;
                break;
            default:
                time->wType = TIME_BYTES;
                value = s->bytesPlayed;
                break;
        }
    }
    // The value is truncated to 32 bits, so it wraps on long runs.
    time->value = (uint32_t)value;
    return MMSYSERR_NOERROR;
}

uint32_t waveOutSetVolume(WaveOutHandle handle, uint32_t volume) {
    Locked l;
    AudioStream* s = audioFindStream(handle);
    if (s == nullptr) return MMSYSERR_INVALHANDLE;
    s->volume = volume;
    return MMSYSERR_NOERROR;
}

uint32_t waveOutGetVolume(WaveOutHandle handle, uint32_t* volume) {
    Locked l;
    AudioStream* s = audioFindStream(handle);
    if (s == nullptr) return MMSYSERR_INVALHANDLE;
    if (volume == nullptr) return MMSYSERR_INVALPARAM;
    *volume = s->volume;
    return MMSYSERR_NOERROR;
}

uint32_t waveOutGetPlaybackRate(WaveOutHandle handle, uint32_t* rate) {
    Locked l;
    AudioStream* s = audioFindStream(handle);
    if (s == nullptr) return MMSYSERR_INVALHANDLE;
    if (rate == nullptr) return MMSYSERR_INVALPARAM;
    *rate = s->playbackRate;
    return MMSYSERR_NOERROR;
}

uint32_t waveOutSetPlaybackRate(WaveOutHandle handle, uint32_t rate) {
    Locked l;
    AudioStream* s = audioFindStream(handle);
    if (s == nullptr) return MMSYSERR_INVALHANDLE;
    // The limits are 1/8 speed (0x2000) and 8 times speed (0x80000).
    if (rate < 0x2000 || rate > 0x80000) return MMSYSERR_INVALPARAM;
    s->playbackRate = rate;
    // The step is recomputed right away; a MIDI stream keeps no step.
    updateStep(l.m, s);
    return MMSYSERR_NOERROR;
}
