// The control tables of a family of tone players (events, volume, user controls, one
// stream with link and pan, tempo, rate, pitch, stop time): the tone handler and the
// AMR handler give the same controls, each over its own family. The records' slots
// take no family, so each family gets its own functions through the template.
#pragma once

#include "media/players/tone_player.h"

// Holds one family's controls. streamList and extra point into this same struct, so it must stay
// at the address fill was given.
struct ToneControlTables {
    MediaEventControlTable events;
    MediaVolumeControlTable volume;
    MediaUserControlTable user;
    MediaStreamControlTable stream;
    MediaStreamControlList streamList;
    MediaValueControl tempo, rate, pitch;
    MediaStopTimeControl stopTime;
    MediaExtraControlArray extra;
};

// Each family gets its own static functions bound to F, because the table slots take no family
// argument.
template <ToneFamily* F>
struct ToneControls {
    // The event and user controls report nothing: every one of them returns 0.
    static int32_t eventText(int32_t, int32_t, uint16_t*, int32_t) { return 0; }
    static int32_t eventInt(int32_t, int32_t, const void*) { return 0; }
    static int32_t userCount(const MediaUserControlTable*) { return 0; }
    static int32_t userClass(int32_t, int32_t*, uint16_t*, int32_t) { return 0; }
    static int32_t userInts(int32_t, int32_t, int32_t, int32_t*, int32_t) { return 0; }
    static int32_t userText(int32_t, int32_t, int32_t, uint16_t*, int32_t) { return 0; }
    static int32_t setVolume(int32_t id, int32_t volume, const MediaVolumeControlTable*) {
        return toneFamilySetValue(F, id, TONE_VOLUME, volume);
    }
    static int32_t getVolume(int32_t id, const MediaVolumeControlTable*) {
        return toneFamilyGetValue(F, id, TONE_VOLUME);
    }
    // Always reports 4, whatever the family.
    static int32_t streamCount(void) { return 4; }
    static int32_t link(int32_t id, int32_t master) { return toneFamilyLink(F, id, master); }
    static int32_t unlink(int32_t id) { return toneFamilyUnlink(F, id); }
    static int32_t getMaster(int32_t id) { return toneFamilyGetMaster(F, id); }
    static int32_t setPan(int32_t id, int32_t pan) { return toneFamilySetValue(F, id, TONE_PAN, pan); }
    static int32_t getPan(int32_t id) { return toneFamilyGetValue(F, id, TONE_PAN); }
    static int32_t setTempo(int32_t id, int32_t v) { return toneFamilySetValue(F, id, TONE_TEMPO_FIELD, v); }
    static int32_t getTempo(int32_t id) { return toneFamilyGetValue(F, id, TONE_TEMPO_FIELD); }
    static int32_t setRate(int32_t id, int32_t v) { return toneFamilySetValue(F, id, TONE_RATE, v); }
    static int32_t getRate(int32_t id) { return toneFamilyGetValue(F, id, TONE_RATE); }
    // Bounds 50000..200000 for every player of the family; -1 when either output is null.
    static int32_t rateRange(int32_t, int32_t* lo, int32_t* hi) {
        if (lo == nullptr || hi == nullptr) return -1;
        *lo = 50000;
        *hi = 200000;
        return 0;
    }
    static int32_t setPitch(int32_t id, int32_t v) { return toneFamilySetValue(F, id, TONE_PITCH, v); }
    static int32_t getPitch(int32_t id) { return toneFamilyGetValue(F, id, TONE_PITCH); }
    // Bounds -12000..12000, with the same null check as rateRange.
    static int32_t pitchRange(int32_t, int32_t* lo, int32_t* hi) {
        if (lo == nullptr || hi == nullptr) return -1;
        *lo = -12000;
        *hi = 12000;
        return 0;
    }
    static int32_t setStop(int32_t id, int32_t high, int32_t low) { return toneFamilySetStopTime(F, id, high, low); }
    static int32_t getStop(int32_t id, int32_t* high, int32_t* low) { return toneFamilyGetStopTime(F, id, high, low); }

    // Fills the tables; their records hold 32-bit function words, which only a run can
    // fill.
    static void fill(ToneControlTables* t) {
        // The three text slots share eventText and the two value slots share eventInt.
        t->events = {eventText, eventText, eventInt, eventInt, eventText};
        t->volume = {setVolume, getVolume};
        t->user = {userCount, userClass, userInts, userInts, userText, userText};
        t->stream = {streamCount, link, unlink, getMaster, setPan, getPan};
        // Zeroed first, so every entry but the first stays null.
        t->streamList = {};
        t->streamList.entries[0] = &t->stream;
        // Tempo gives no range function, unlike rate and pitch.
        t->tempo = {setTempo, getTempo, nullptr};
        t->rate = {setRate, getRate, rateRange};
        t->pitch = {setPitch, getPitch, pitchRange};
        t->stopTime = {setStop, getStop};
        // Zeroed first, so kinds other than these four stay null; each entry points into t itself.
        t->extra = {};
        t->extra.kinds[MEDIA_EXTRA_TEMPO] = &t->tempo;
        t->extra.kinds[MEDIA_EXTRA_RATE] = &t->rate;
        t->extra.kinds[MEDIA_EXTRA_STOP_TIME] = &t->stopTime;
        t->extra.kinds[MEDIA_EXTRA_PITCH] = &t->pitch;
    }
};
