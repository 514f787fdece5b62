// The MIDI streams' synthesizers (FluidSynth, one per stream, loading the General MIDI
// soundfont; FluidSynth shares the sample data of one file between its synthesizers) and
// the log of the messages they were handed.
#include "platform/audio.h"
#include "platform/audio_internal.h"
#include "platform/mmtimer.h"

#include <dlfcn.h>
#include <fluidsynth.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>

#ifndef MOVANE_DEFAULT_SOUNDFONT
#define MOVANE_DEFAULT_SOUNDFONT "/usr/share/sounds/sf2/TimGM6mb.sf2"
#endif

struct AudioSynth {
    fluid_settings_t* settings;
    fluid_synth_t* synth;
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
    decltype(&fluid_synth_program_change) synth_program_change;
    decltype(&fluid_synth_sfload) synth_sfload;
    decltype(&fluid_synth_system_reset) synth_system_reset;
    decltype(&fluid_synth_write_float) synth_write_float;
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
    bind(&g_fluid.synth_program_change, "fluid_synth_program_change");
    bind(&g_fluid.synth_sfload, "fluid_synth_sfload");
    bind(&g_fluid.synth_system_reset, "fluid_synth_system_reset");
    bind(&g_fluid.synth_write_float, "fluid_synth_write_float");
    bind(&g_fluid.new_settings, "new_fluid_settings");
    bind(&g_fluid.new_synth, "new_fluid_synth");
    g_fluidReady = all;
    if (all) quietFluid();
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
    const char* path = audioSoundfontPath();
    if (path == nullptr) return nullptr;
    fluid_settings_t* settings = g_fluid.new_settings();
    if (settings == nullptr) return nullptr;
    g_fluid.settings_setnum(settings, "synth.sample-rate", (double)rate);
    g_fluid.settings_setint(settings, "synth.reverb.active", 0);
    g_fluid.settings_setint(settings, "synth.chorus.active", 0);
    g_fluid.settings_setint(settings, "synth.threadsafe-api", 0);  // the mixer's lock serialises
    g_fluid.settings_setnum(settings, "synth.gain", 0.4);
    fluid_synth_t* synth = g_fluid.new_synth(settings);
    if (synth == nullptr || g_fluid.synth_sfload(synth, path, 1) == FLUID_FAILED) {
        if (synth != nullptr) g_fluid.delete_synth(synth);
        g_fluid.delete_settings(settings);
        return nullptr;
    }
    return new AudioSynth{settings, synth};
}

void audioSynthDestroy(AudioSynth* s) {
    g_fluid.delete_synth(s->synth);
    g_fluid.delete_settings(s->settings);
    delete s;
}

void audioSynthEvent(AudioSynth* s, WaveOutHandle stream, uint32_t event, uint64_t frame) {
    uint32_t status = event & 0xFF;
    if (status < 0x80) return;  // a stream message always carries its status
    int chan = (int)(status & 0x0F);
    int d1 = (int)((event >> 8) & 0x7F), d2 = (int)((event >> 16) & 0x7F);
    logEvent(stream, event, frame);
    switch (status & 0xF0) {
        case 0x80:
            g_fluid.synth_noteoff(s->synth, chan, d1);
            break;
        case 0x90:
            g_fluid.synth_noteon(s->synth, chan, d1, d2);
            break;
        case 0xA0:
            g_fluid.synth_key_pressure(s->synth, chan, d1, d2);
            break;
        case 0xB0:
            g_fluid.synth_cc(s->synth, chan, d1, d2);
            break;
        case 0xC0:
            g_fluid.synth_program_change(s->synth, chan, d1);
            break;
        case 0xD0:
            g_fluid.synth_channel_pressure(s->synth, chan, d1);
            break;
        case 0xE0:
            g_fluid.synth_pitch_bend(s->synth, chan, d1 | d2 << 7);
            break;
        default:
            if (status == 0xFF) g_fluid.synth_system_reset(s->synth);
            break;
    }
}

void audioSynthSilence(AudioSynth* s) { g_fluid.synth_all_sounds_off(s->synth, -1); }

void audioSynthRender(AudioSynth* s, float* left, float* right, size_t frames) {
    if (frames > 0) g_fluid.synth_write_float(s->synth, (int)frames, left, 0, 1, right, 0, 1);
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
