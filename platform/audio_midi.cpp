// The MIDI streams' synthesizer: one FluidSynth that every MIDI stream of a run shares,
// loading the General MIDI soundfont once (a synthesizer with its soundfont took 8 MB and
// a load took seconds on a busy machine: a game loads a player, and so a synthesizer, for
// every tune and effect). It stays while streams come and go, and is deleted with its
// soundfont when a run ends with no stream on it, so an idle program does not hold it.
// Each open MIDI stream takes a slot of it: sixteen MIDI channels and one audio output of
// its own, so streams keep their programs and controllers apart and the mixer weighs each
// with its stream's volume. FluidSynth sends channel c to output c % outputs, so channel k
// of slot n is the synthesizer's channel k * AUDIO_SYNTH_SLOTS + n. More streams at once
// than slots open another synthesizer, closed again when its last stream closes.
#include "platform/audio.h"
#include "platform/audio_internal.h"
#include "platform/mmtimer.h"

#include <dlfcn.h>
#include <fluidsynth.h>
#include <malloc.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>

#ifndef MOVANE_DEFAULT_SOUNDFONT
#define MOVANE_DEFAULT_SOUNDFONT "/usr/share/sounds/sf2/TimGM6mb.sf2"
#endif

struct AudioSynth {
    AudioSynthBank* bank;
    int slot;
};

struct AudioSynthBank {
    fluid_settings_t* settings;
    fluid_synth_t* synth;
    uint32_t rate;
    uint32_t busy;  // one bit a slot
    AudioSynth slots[AUDIO_SYNTH_SLOTS];
    float* out[2 * AUDIO_SYNTH_SLOTS];  // the last render: left and right of each slot
    std::vector<float> buffer;
};

namespace {

// FluidSynth is opened at the first synthesizer, not linked: with the twenty libraries it
// needs (GLib, JACK, the sample-file codecs) it would be mapped and relocated at every
// start, and most MIDlets never play MIDI.
struct FluidApi {
    decltype(&delete_fluid_settings) delete_settings;
    decltype(&delete_fluid_synth) delete_synth;
    decltype(&fluid_set_log_function) set_log_function;
    decltype(&fluid_settings_setint) settings_setint;
    decltype(&fluid_settings_setnum) settings_setnum;
    decltype(&fluid_synth_all_sounds_off) synth_all_sounds_off;
    decltype(&fluid_synth_cc) synth_cc;
    decltype(&fluid_synth_channel_pressure) synth_channel_pressure;
    decltype(&fluid_synth_key_pressure) synth_key_pressure;
    decltype(&fluid_synth_noteoff) synth_noteoff;
    decltype(&fluid_synth_noteon) synth_noteon;
    decltype(&fluid_synth_pitch_bend) synth_pitch_bend;
    decltype(&fluid_synth_pitch_wheel_sens) synth_pitch_wheel_sens;
    decltype(&fluid_synth_process) synth_process;
    decltype(&fluid_synth_program_change) synth_program_change;
    decltype(&fluid_synth_set_channel_type) synth_set_channel_type;
    decltype(&fluid_synth_sfload) synth_sfload;
    decltype(&new_fluid_settings) new_settings;
    decltype(&new_fluid_synth) new_synth;
};

FluidApi g_fluid;
pthread_once_t g_fluidOnce = PTHREAD_ONCE_INIT;
bool g_fluidReady = false;

// FluidSynth's own messages would go to standard error; a failed load is reported by
// the result instead.
void quietFluid() {
    g_fluid.set_log_function(FLUID_ERR, nullptr, nullptr);
    g_fluid.set_log_function(FLUID_WARN, nullptr, nullptr);
    g_fluid.set_log_function(FLUID_INFO, nullptr, nullptr);
    g_fluid.set_log_function(FLUID_DBG, nullptr, nullptr);
}

void loadFluid() {
    // the library's ABI name of FluidSynth 2
    void* library = dlopen("libfluidsynth.so.3", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return;
    bool all = true;
    auto bind = [&](auto* slot, const char* name) {
        *(void**)slot = dlsym(library, name);
        all = all && *slot != nullptr;
    };
    bind(&g_fluid.delete_settings, "delete_fluid_settings");
    bind(&g_fluid.delete_synth, "delete_fluid_synth");
    bind(&g_fluid.set_log_function, "fluid_set_log_function");
    bind(&g_fluid.settings_setint, "fluid_settings_setint");
    bind(&g_fluid.settings_setnum, "fluid_settings_setnum");
    bind(&g_fluid.synth_all_sounds_off, "fluid_synth_all_sounds_off");
    bind(&g_fluid.synth_cc, "fluid_synth_cc");
    bind(&g_fluid.synth_channel_pressure, "fluid_synth_channel_pressure");
    bind(&g_fluid.synth_key_pressure, "fluid_synth_key_pressure");
    bind(&g_fluid.synth_noteoff, "fluid_synth_noteoff");
    bind(&g_fluid.synth_noteon, "fluid_synth_noteon");
    bind(&g_fluid.synth_pitch_bend, "fluid_synth_pitch_bend");
    bind(&g_fluid.synth_pitch_wheel_sens, "fluid_synth_pitch_wheel_sens");
    bind(&g_fluid.synth_process, "fluid_synth_process");
    bind(&g_fluid.synth_program_change, "fluid_synth_program_change");
    bind(&g_fluid.synth_set_channel_type, "fluid_synth_set_channel_type");
    bind(&g_fluid.synth_sfload, "fluid_synth_sfload");
    bind(&g_fluid.new_settings, "new_fluid_settings");
    bind(&g_fluid.new_synth, "new_fluid_synth");
    g_fluidReady = all;
    if (all) quietFluid();
}

// The synthesizers, and what they have done (for audioSynthCounts). Taken before the
// mixer's lock, never after; the mixer's lock guards every call into a synthesizer that
// is in use, as its render thread plays it.
pthread_mutex_t g_banksLock = PTHREAD_MUTEX_INITIALIZER;
std::vector<AudioSynthBank*>* g_banks;
uint32_t g_soundfontLoads;

const int kChannels = 16;

inline int channelOf(const AudioSynth* s, int channel) { return channel * AUDIO_SYNTH_SLOTS + s->slot; }

// A slot as a new synthesizer has its channels (the General MIDI defaults; channel 10
// the drums). Under the mixer's lock once the synthesizer is in use.
void resetSlot(const AudioSynth* s) {
    fluid_synth_t* synth = s->bank->synth;
    for (int k = 0; k < kChannels; k++) {
        int c = channelOf(s, k);
        g_fluid.synth_all_sounds_off(synth, c);
        g_fluid.synth_cc(synth, c, 121, 0);  // reset all controllers
        // what that reset keeps
        static const uint8_t kept[][2] = {{0, 0},  {32, 0}, {7, 100}, {39, 0}, {10, 64}, {42, 0}, {8, 64},
                                          {40, 0}, {91, 0}, {92, 0},  {93, 0}, {94, 0},  {95, 0}};
        for (const auto& cc : kept) g_fluid.synth_cc(synth, c, cc[0], cc[1]);
        for (int cc = 70; cc <= 79; cc++) g_fluid.synth_cc(synth, c, cc, 64);
        g_fluid.synth_pitch_wheel_sens(synth, c, 2);
        g_fluid.synth_program_change(synth, c, 0);
    }
}

void silenceSlot(const AudioSynth* s) {
    for (int k = 0; k < kChannels; k++) g_fluid.synth_all_sounds_off(s->bank->synth, channelOf(s, k));
}

void deleteBank(AudioSynthBank* b) {
    if (b->synth != nullptr) g_fluid.delete_synth(b->synth);
    g_fluid.delete_settings(b->settings);
    delete b;
    // the synthesizer's many small blocks would stay in the heap's free lists
    malloc_trim(0);
}

// Under g_banksLock.
AudioSynthBank* newBank(uint32_t rate) {
    const char* path = audioSoundfontPath();
    if (path == nullptr) return nullptr;
    fluid_settings_t* settings = g_fluid.new_settings();
    if (settings == nullptr) return nullptr;
    AudioSynthBank* b = new AudioSynthBank();
    b->settings = settings;
    b->rate = rate;
    g_fluid.settings_setnum(settings, "synth.sample-rate", (double)rate);
    g_fluid.settings_setint(settings, "synth.reverb.active", 0);
    g_fluid.settings_setint(settings, "synth.chorus.active", 0);
    g_fluid.settings_setint(settings, "synth.threadsafe-api", 0);  // the mixer's lock serialises
    g_fluid.settings_setnum(settings, "synth.gain", 0.4);
    g_fluid.settings_setint(settings, "synth.midi-channels", kChannels * AUDIO_SYNTH_SLOTS);
    g_fluid.settings_setint(settings, "synth.audio-groups", AUDIO_SYNTH_SLOTS);
    g_fluid.settings_setint(settings, "synth.audio-channels", AUDIO_SYNTH_SLOTS);
    // the samples of an instrument are read when a channel selects it, not all at the
    // load: a tune uses a few of the soundfont's instruments
    g_fluid.settings_setint(settings, "synth.dynamic-sample-loading", 1);
    // the voices every stream shares: a tune and a few effects sound well under it
    g_fluid.settings_setint(settings, "synth.polyphony", 128);
    b->synth = g_fluid.new_synth(settings);
    if (b->synth == nullptr || g_fluid.synth_sfload(b->synth, path, 1) == FLUID_FAILED) {
        deleteBank(b);
        return nullptr;
    }
    g_soundfontLoads++;
    for (int k = 0; k < kChannels; k++) {
        for (int n = 0; n < AUDIO_SYNTH_SLOTS; n++) {
            int c = k * AUDIO_SYNTH_SLOTS + n;
            g_fluid.synth_set_channel_type(b->synth, c, k == 9 ? CHANNEL_TYPE_DRUM : CHANNEL_TYPE_MELODIC);
            g_fluid.synth_program_change(b->synth, c, 0);
        }
    }
    b->buffer.assign(2 * AUDIO_SYNTH_SLOTS * AUDIO_CHUNK_FRAMES, 0.0f);
    for (int i = 0; i < 2 * AUDIO_SYNTH_SLOTS; i++) b->out[i] = b->buffer.data() + (size_t)i * AUDIO_CHUNK_FRAMES;
    for (int n = 0; n < AUDIO_SYNTH_SLOTS; n++) b->slots[n] = {b, n};
    return b;
}

struct MidiLog {
    pthread_mutex_t lock;
    bool active;
    size_t capacity;
    size_t count;
    std::vector<AudioMidiLogEntry>* entries;
};
MidiLog g_log = {PTHREAD_MUTEX_INITIALIZER, false, 0, 0, nullptr};

void logEvent(WaveOutHandle stream, uint32_t event, uint64_t frame) {
    pthread_mutex_lock(&g_log.lock);
    if (g_log.active) {
        if (g_log.entries->size() < g_log.capacity) g_log.entries->push_back({timeGetTime(), stream, event, frame});
        g_log.count++;
    }
    pthread_mutex_unlock(&g_log.lock);
}

}  // namespace

const char* audioSoundfontPath(void) {
    const char* path = getenv("MOVANE_SOUNDFONT");
    if (path == nullptr || path[0] == 0) path = MOVANE_DEFAULT_SOUNDFONT;
    return access(path, R_OK) == 0 ? path : nullptr;
}

AudioSynth* audioSynthCreate(uint32_t rate) {
    pthread_once(&g_fluidOnce, loadFluid);
    if (!g_fluidReady) return nullptr;
    pthread_mutex_lock(&g_banksLock);
    if (g_banks == nullptr) g_banks = new std::vector<AudioSynthBank*>();
    AudioSynthBank* bank = nullptr;
    for (AudioSynthBank* b : *g_banks) {
        if (b->rate == rate && b->busy != (1u << AUDIO_SYNTH_SLOTS) - 1) {
            bank = b;
            break;
        }
    }
    // the one kept for the process when it was made for another rate (a test's) and idle
    if (bank == nullptr && !g_banks->empty() && g_banks->front()->busy == 0) {
        deleteBank(g_banks->front());
        g_banks->erase(g_banks->begin());
    }
    if (bank == nullptr) {
        bank = newBank(rate);
        if (bank != nullptr) g_banks->push_back(bank);
    }
    AudioSynth* s = nullptr;
    if (bank != nullptr) {
        int n = 0;
        while (bank->busy & (1u << n)) n++;
        bank->busy |= 1u << n;
        s = &bank->slots[n];
        AudioMixer& m = audioMixer();
        pthread_mutex_lock(&m.lock);
        resetSlot(s);
        pthread_mutex_unlock(&m.lock);
    }
    pthread_mutex_unlock(&g_banksLock);
    return s;
}

void audioSynthDestroy(AudioSynth* s) {
    pthread_mutex_lock(&g_banksLock);
    AudioSynthBank* bank = s->bank;
    AudioMixer& m = audioMixer();
    pthread_mutex_lock(&m.lock);
    silenceSlot(s);
    pthread_mutex_unlock(&m.lock);
    bank->busy &= ~(1u << s->slot);
    // the first synthesizer waits for the run's end; one opened for more streams goes with them
    if (bank->busy == 0 && bank != g_banks->front()) {
        g_banks->erase(std::find(g_banks->begin(), g_banks->end(), bank));
        deleteBank(bank);
    }
    pthread_mutex_unlock(&g_banksLock);
}

void audioSynthReleaseIdle(void) {
    pthread_mutex_lock(&g_banksLock);
    if (g_banks != nullptr) {
        for (size_t i = 0; i < g_banks->size();) {
            AudioSynthBank* b = (*g_banks)[i];
            if (b->busy != 0) {
                i++;
                continue;
            }
            g_banks->erase(g_banks->begin() + (ptrdiff_t)i);
            deleteBank(b);
        }
    }
    pthread_mutex_unlock(&g_banksLock);
}

void audioSynthCounts(AudioSynthCounts* out) {
    pthread_mutex_lock(&g_banksLock);
    *out = {};
    out->soundfontLoads = g_soundfontLoads;
    if (g_banks != nullptr) {
        out->synthesizers = (uint32_t)g_banks->size();
        for (AudioSynthBank* b : *g_banks) out->streams += (uint32_t)__builtin_popcount(b->busy);
    }
    pthread_mutex_unlock(&g_banksLock);
}

void audioSynthEvent(AudioSynth* s, WaveOutHandle stream, uint32_t event, uint64_t frame) {
    uint32_t status = event & 0xFF;
    if (status < 0x80) return;  // a stream message always carries its status
    fluid_synth_t* synth = s->bank->synth;
    int chan = channelOf(s, (int)(status & 0x0F));
    int d1 = (int)((event >> 8) & 0x7F), d2 = (int)((event >> 16) & 0x7F);
    logEvent(stream, event, frame);
    switch (status & 0xF0) {
        case 0x80:
            g_fluid.synth_noteoff(synth, chan, d1);
            break;
        case 0x90:
            g_fluid.synth_noteon(synth, chan, d1, d2);
            break;
        case 0xA0:
            g_fluid.synth_key_pressure(synth, chan, d1, d2);
            break;
        case 0xB0:
            g_fluid.synth_cc(synth, chan, d1, d2);
            break;
        case 0xC0:
            g_fluid.synth_program_change(synth, chan, d1);
            break;
        case 0xD0:
            g_fluid.synth_channel_pressure(synth, chan, d1);
            break;
        case 0xE0:
            g_fluid.synth_pitch_bend(synth, chan, d1 | d2 << 7);
            break;
        default:
            if (status == 0xFF) resetSlot(s);  // a system reset: of this stream's channels
            break;
    }
}

void audioSynthSilence(AudioSynth* s) { silenceSlot(s); }

AudioSynthBank* audioSynthBankOf(const AudioSynth* s) { return s->bank; }

void audioSynthBankRender(AudioSynthBank* b, size_t frames) {
    frames = std::min<size_t>(frames, AUDIO_CHUNK_FRAMES);
    for (float* o : b->out) memset(o, 0, frames * sizeof(float));
    // FluidSynth adds into what it is given
    if (frames > 0) g_fluid.synth_process(b->synth, (int)frames, 0, nullptr, 2 * AUDIO_SYNTH_SLOTS, b->out);
}

void audioSynthOutput(const AudioSynth* s, const float** left, const float** right) {
    *left = s->bank->out[2 * s->slot];
    *right = s->bank->out[2 * s->slot + 1];
}

void audioMidiLogStart(size_t capacity) {
    pthread_mutex_lock(&g_log.lock);
    if (g_log.entries == nullptr) g_log.entries = new std::vector<AudioMidiLogEntry>();
    g_log.entries->clear();
    g_log.entries->reserve(std::min<size_t>(capacity, 1u << 16));
    g_log.capacity = capacity;
    g_log.count = 0;
    g_log.active = true;
    pthread_mutex_unlock(&g_log.lock);
}

void audioMidiLogStop(void) {
    pthread_mutex_lock(&g_log.lock);
    g_log.active = false;
    pthread_mutex_unlock(&g_log.lock);
}

size_t audioMidiLogRead(AudioMidiLogEntry* out, size_t max) {
    pthread_mutex_lock(&g_log.lock);
    size_t n = g_log.entries == nullptr ? 0 : std::min(max, g_log.entries->size());
    if (out != nullptr) std::copy(g_log.entries->begin(), g_log.entries->begin() + (ptrdiff_t)n, out);
    size_t count = g_log.count;
    pthread_mutex_unlock(&g_log.lock);
    return count;
}
