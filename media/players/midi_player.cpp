// MIDI player. Handler operations run on the VM thread, the done callback on the
// wave-out service's thread; one lock guards the list and the records, and is let go
// around the device calls that wait for callbacks (reset, close).
#include "media/players/midi_player.h"

#include <pthread.h>
#include <string.h>

#include "media/players/mediatrace.h"
#include "media/players/midi_file.h"
#include "media/players/records.h"
#include "media/players/waveout_callback.h"
#include "platform/vmsections.h"
#include "platform/waveout.h"
#include "storage/qmmm.h"
#include "vm/services/events.h"

namespace {

// One record per player, kept in Players in creation order and reached only through find by id
// with Lock held; the device callback gets the id as its instance word and looks the record up the
// same way.
struct MidiPlayer {
    MidiPlayer* next;
    int32_t id;
    const uint8_t* data;
    int32_t length;
    int32_t loopCount;
    // -1 until a file is set and scanned; midiCtrl_getDuration takes it from the parser if it is
    // still -1.
    int64_t duration;
    int32_t state;
    // 0..127, 100 by default; load passes it to the device only when it differs from 100.
    int32_t volume;
    // 0 when no device is open; unloadLocked clears it before closing the device.
    WaveOutHandle handle;
    WaveHeader header;
    // eventCount pairs of 32-bit words (delta ticks, then event word), 8 bytes per event, from the
    // qmmm arena.
    uint32_t* buffer;
    // Includes the lead tempo message; counted by set, and load checks that its own walk writes
    // exactly this many.
    int32_t eventCount;
    MidiFileParser* parser;
};

VMHOOKS MidiPlayer* Players;
// Runs 1..0xFFFF and wraps back to 1, so 0 never names a player and stays free as createPlayer's
// failure value.
VMHOOKS int32_t IdCounter = 1;
// Guards Players, IdCounter and every record, on both the VM thread and the wave-out thread.
VMHOOKS pthread_mutex_t Lock = PTHREAD_MUTEX_INITIALIZER;

struct Locked {
    Locked() { pthread_mutex_lock(&Lock); }
    ~Locked() { pthread_mutex_unlock(&Lock); }
};

// The caller must hold Lock; null for an unknown id.
MidiPlayer* find(int32_t id) {
    for (MidiPlayer* p = Players; p; p = p->next)
        if (p->id == id) return p;
    return nullptr;
}

// 0..127 as the device's word: the same full-scale level (0..0xFFFF) for both channels.
uint32_t deviceVolume(int32_t volume) {
    // Worked example: 127 gives 0xFFFF, 0 gives 0, and 100 gives 100*65535/127 = 51602 (0xC992);
    // 127*0xFFFF still fits in 32 bits.
    uint32_t level = (uint32_t)volume * 0xFFFF / 127;
    // The same level in the low and high 16 bits, so 100 becomes 0xC992C992.
    return level | level << 16;
}

// Posts five words (player id, media type, event kind, two zeros) to the VM event service.
void post(MidiPlayer* p, int32_t kind) {
    int32_t words[5] = {p->id, MEDIA_TYPE_MIDI, kind, 0, 0};
    mvMediaEvent_post(words);
}

// A tempo change as a stream message: the device takes an event word whose top byte is 1
// as the new microseconds per quarter note.
enum : uint32_t { STREAM_TEMPO = 0x01000000 };

// The buffer begins with the first note's tempo (unless the file counts SMPTE time), so
// that every loop starts at it again after the tempo changes of the pass before.
int32_t leadMessages(const MidiFileParser* parser) { return parser->smpte ? 0 : 1; }

// Calls fn(event, tick) for every channel message of the file in order, and for every
// tempo change unless the file counts SMPTE time (whose ticks do not follow the tempo);
// false on an error. Playing the whole file at the first note's tempo would play every
// later section at the wrong speed.
template <typename Fn>
bool walkChannelMessages(MidiFileParser* parser, Fn fn) {
    // Rewinds first, so that set's count and load's fill walk the same sequence from the start.
    midiFileRewind(parser);
    MidiFileEvent e;
    int32_t tick = midiFileFirstTick(parser);
    for (;;) {
        // The tick this event is due at, taken before tick moves on by r.
        int32_t eventTick = tick;
        int32_t r = midiFileNextEvent(parser, tick, &e);
        if (r == MIDI_FILE_ERROR) return false;
        // Not due: tick is set back to the parser's first tick and the parser is asked again, with
        // no call of fn.
        if (r == MIDI_FILE_NOT_DUE) {
            tick = midiFileFirstTick(parser);
            continue;
        }
        // Other system and meta events are skipped, but the ticks before them still count, since
        // tick advances by r on every pass.
        if (e.status < 0xF0 || (e.status == MIDI_FILE_TEMPO_STATUS && !parser->smpte)) fn(e, eventTick);
        // The last event is still handed to fn before the walk returns true.
        if (r == MIDI_FILE_END) return true;
        tick += r;
    }
}

// Leaves the lock around a call that waits for this player's callbacks.
template <typename Fn>
void unlocked(Fn fn) {
    // The caller must hold Lock. The done callback takes Lock, so holding it across reset or close
    // would block both threads.
    pthread_mutex_unlock(&Lock);
    fn();
    pthread_mutex_lock(&Lock);
}

void unloadLocked(MidiPlayer* p) {
    // The handle is cleared before Lock is let go, so any operation that runs meanwhile finds no
    // device on this record.
    WaveOutHandle h = p->handle;
    p->handle = 0;
    // Back to SET: the parsed file stays, so a later load can rebuild the buffer without a new
    // set.
    p->state = MEDIA_STATE_SET;
    if (h)
        unlocked([h] {
            waveOutReset(h);
            waveOutClose(h);
        });
    // The buffer is freed only after the device has been reset and closed.
    if (p->buffer) qmmm_free(p->buffer);
    p->buffer = nullptr;
    memset(&p->header, 0, sizeof p->header);
}

// Runs on the wave-out thread. Messages other than buffer-done are ignored, and instance carries
// the player id that load passed to waveOutOpen.
void midiCtrl_waveOutProc(WaveOutHandle handle, uint32_t message, uint32_t instance, WaveHeader* header) {
    if (!waveOutBufferDone(message)) return;
    Locked l;
    // startedOn gets the record found by id and the callback's handle; null means there is nothing
    // to do.
    MidiPlayer* p = startedOn(find((int32_t)instance), handle);
    if (p == nullptr) return;
    waveOutUnprepareHeader(handle, &p->header, sizeof p->header);
    // loopCount 1 means the last pass has ended: the device stays loaded and END_OF_MEDIA is
    // posted.
    if (p->loopCount == 1) {
        p->state = MEDIA_STATE_LOADED;
        post(p, MEDIA_EVENT_END_OF_MEDIA);
        return;
    }
    // Counts down only when positive. Starting at 3: the first done gives 2 and a rewrite, the
    // second gives 1 and a rewrite, and the third ends. A value below 1 never reaches 1, so it
    // rewrites after every pass.
    if (p->loopCount > 0) p->loopCount--;
    mediaTrace("waveOutProc: repeated, loop=%d\n", p->loopCount);
    post(p, MEDIA_EVENT_LOOP);
    // Each repeat is a fresh single write of the whole buffer with no loop flags; the lead tempo
    // message resets the tempo at the start of each pass.
    p->header.dwBufferLength = (uint32_t)p->eventCount * 8;
    p->header.dwUser = 0;
    p->header.dwFlags = 0;
    p->header.dwLoops = 0;
    waveOutPrepareHeader(handle, &p->header, sizeof p->header);
    uint32_t r = waveOutWrite(handle, &p->header, sizeof p->header);
    mediaTrace("waveOutProc: waveOutWrite, ret=%d\n", (int)r);
}

// The record comes from the arena before Lock is taken; it is zeroed and gets the defaults (one
// pass, unknown duration, volume 100), then goes on the tail of the list. 0 when there is no
// memory.
int32_t createPlayer(void) {
    MidiPlayer* p = (MidiPlayer*)mediaRecordAlloc(sizeof(MidiPlayer));
    if (p == nullptr) return 0;
    memset(p, 0, sizeof *p);
    p->loopCount = 1;
    p->duration = -1;
    p->volume = 100;
    Locked l;
    p->id = IdCounter;
    IdCounter = IdCounter >= 0xFFFF ? 1 : IdCounter + 1;
    MidiPlayer** at = &Players;
    while (*at) at = &(*at)->next;
    *at = p;
    return p->id;
}

// The caller holds Lock, and p is invalid afterwards. The state test relies on LOADED and every
// later state comparing higher. Always 0.
int32_t destroyLocked(MidiPlayer* p) {
    // unloadLocked may let go of Lock while the device closes.
    if (p->state >= MEDIA_STATE_LOADED) unloadLocked(p);
    midiFileFree(p->parser);
    p->parser = nullptr;
    for (MidiPlayer** at = &Players; *at; at = &(*at)->next) {
        if (*at == p) {
            *at = p->next;
            break;
        }
    }
    mediaRecordFree(p);
    return 0;
}

// No terminator: the length, 10, is returned beside it.
const uint16_t MimeText[] = {'a', 'u', 'd', 'i', 'o', '/', 'm', 'i', 'd', 'i'};

int32_t midiCtrl_getMimeType(const uint16_t** text, const MediaHandler*) {
    *text = MimeText;
    return 10;
}
int32_t midiCtrl_isSupported(const uint8_t* data, int32_t length, const MediaHandler*) {
    // Checks only the four-byte "MThd" header tag of a standard MIDI file.
    return data && length >= 4 && memcmp(data, "MThd", 4) == 0 ? 1 : 0;
}
int32_t midiCtrl_checkOpen(const uint8_t* data, int32_t length, const MediaHandler*) {
    // createPlayer takes and drops Lock itself, so the record is looked up again once Lock is held
    // here.
    int32_t id = createPlayer();
    if (id == 0) return 0;
    Locked l;
    MidiPlayer* p = find(id);
    p->data = data;
    p->length = length;
    p->parser = midiFileCreate(data, length);
    if (p->parser == nullptr) {
        destroyLocked(p);
        return 0;
    }
    // Check ids are player ids plus MKMEDIA_CHECK_ID_BASE; the other check calls subtract it
    // again.
    return MKMEDIA_CHECK_ID_BASE + id;
}
int32_t midiCtrl_check(int32_t checkId, int32_t*, const MediaHandler*) {
    Locked l;
    MidiPlayer* p = find(checkId - MKMEDIA_CHECK_ID_BASE);
    // -1 also when the duration scan yields 0.
    if (p == nullptr || p->parser == nullptr || midiFileScanDuration(p->parser) == 0) return -1;
    mediaTrace("player format = %d\n", p->parser->format);
    return 0;
}
int32_t midiCtrl_checkClose(int32_t checkId, const MediaHandler*) {
    Locked l;
    MidiPlayer* p = find(checkId - MKMEDIA_CHECK_ID_BASE);
    return p ? destroyLocked(p) : -1;
}
int32_t midiCtrl_getMediaSize(int32_t checkId, int32_t* width, int32_t* height) {
    Locked l;
    // MIDI has no picture, so a known check id reports 0 by 0.
    if (width == nullptr || height == nullptr || find(checkId - MKMEDIA_CHECK_ID_BASE) == nullptr) return -1;
    *width = 0;
    *height = 0;
    return 0;
}
int32_t midiCtrl_create(const MediaHandler*) { return createPlayer(); }
int32_t midiCtrl_destroy(int32_t id, MediaPlayerEntry*, const MediaHandler*) {
    Locked l;
    MidiPlayer* p = find(id);
    return p ? destroyLocked(p) : -1;
}

// Replaces the file. A device in use is unloaded first, and null data empties the player with a
// result of 0. A file that fails to parse or scans to 0 duration leaves it EMPTY with -1.
int32_t midiCtrl_set(int32_t id, const uint8_t* data, int32_t length, int32_t) {
    Locked l;
    MidiPlayer* p = find(id);
    if (p == nullptr) return -1;
    if (p->state >= MEDIA_STATE_LOADED) unloadLocked(p);
    midiFileFree(p->parser);
    p->parser = nullptr;
    p->duration = -1;
    p->eventCount = 0;
    if (data == nullptr) {
        p->data = nullptr;
        p->length = 0;
        p->state = MEDIA_STATE_EMPTY;
        return 0;
    }
    p->data = data;
    p->length = length;
    p->parser = midiFileCreate(data, length);
    if (p->parser == nullptr || midiFileScanDuration(p->parser) == 0) {
        midiFileFree(p->parser);
        p->parser = nullptr;
        p->state = MEDIA_STATE_EMPTY;
        return -1;
    }
    p->duration = p->parser->duration;
    // Worked count: a non-SMPTE file with 40 channel messages and 2 tempo changes gives 1 + 42 =
    // 43 events.
    int32_t count = leadMessages(p->parser);
    // The walk's result is ignored here; load walks again and fails on an error or a different
    // count.
    walkChannelMessages(p->parser, [&](const MidiFileEvent&, int32_t) { count++; });
    p->eventCount = count;
    p->state = MEDIA_STATE_SET;
    return 0;
}

// Needs a parsed file with at least one message beyond the lead. An open device returns 0 without
// rebuilding the buffer.
int32_t midiCtrl_load(int32_t id, const MediaHandler*) {
    Locked l;
    MidiPlayer* p = find(id);
    if (p == nullptr || p->parser == nullptr || p->eventCount <= leadMessages(p->parser)) return -1;
    if (p->handle) return 0;
    WaveMidiFormat f = {};
    f.wfx.wFormatTag = WAVE_FORMAT_MIDI;
    f.wfx.nChannels = 1;
    f.wfx.nSamplesPerSec = 32;
    f.wfx.nAvgBytesPerSec = 32;
    f.wfx.nBlockAlign = 8;
    f.wfx.wBitsPerSample = 16;
    f.wfx.cbSize = WAVE_MIDI_EXTRA_SIZE;
    // The stream's base tempo is the first note's tempo, and its ticks per quarter note are the
    // file's division.
    f.usPerQuarterNote = (uint32_t)p->parser->firstNoteTempo;
    f.ticksPerQuarterNote = (uint32_t)p->parser->division;
    WaveOutHandle h = 0;
    uint32_t devices = waveOutGetNumDevs();
    bool open = false;
    // Tries each device in turn until one opens; the player id goes in as the callback instance.
    for (uint32_t d = 0; d < devices && !open; d++)
        open = waveOutOpen(&h, d, &f.wfx, midiCtrl_waveOutProc, (uint32_t)p->id, CALLBACK_FUNCTION) == 0;
    if (!open) return -1;
    p->handle = h;
    // 8 bytes per event, so 43 events take 344 bytes.
    p->buffer = (uint32_t*)qmmm_alloc((uint32_t)p->eventCount * 8);
    if (p->buffer == nullptr) {
        unloadLocked(p);
        return -1;
    }
    int32_t lead = leadMessages(p->parser), n = lead, previous = 0;
    if (lead) {
        p->buffer[0] = 0;
        // The lead message: delta 0 and the low 24 bits of the first note's tempo.
        p->buffer[1] = STREAM_TEMPO | ((uint32_t)p->parser->firstNoteTempo & 0xFFFFFF);
    }
    bool ok = walkChannelMessages(p->parser, [&](const MidiFileEvent& e, int32_t tick) {
        // Stops writing past the buffer if this walk yields more events than set counted; the
        // count check below then fails.
        if (n >= p->eventCount) return;
        // The first message after the lead always gets delta 0, so any time before it is dropped.
        // Ticks 96, 96, 192 give deltas 0, 0, 96.
        p->buffer[2 * n] = (uint32_t)(n == lead ? 0 : tick - previous);
        p->buffer[2 * n + 1] = e.status == MIDI_FILE_TEMPO_STATUS
                                   ? STREAM_TEMPO | ((uint32_t)e.tempo & 0xFFFFFF)
                                   : (uint32_t)e.status | (uint32_t)e.data1 << 8 | (uint32_t)e.data2 << 16;
        previous = tick;
        n++;
    });
    if (!ok || n != p->eventCount) {
        unloadLocked(p);
        return -1;
    }
    // Prepared here so that start always has a prepared header to unprepare.
    memset(&p->header, 0, sizeof p->header);
    p->header.lpData = (char*)p->buffer;
    p->header.dwBufferLength = (uint32_t)p->eventCount * 8;
    p->header.dwLoops = 1;
    waveOutPrepareHeader(h, &p->header, sizeof p->header);
    p->state = MEDIA_STATE_LOADED;
    if (p->volume != 100) waveOutSetVolume(h, deviceVolume(p->volume));
    return 0;
}

// Needs a loaded device. The header is prepared again with loop flags and the count; if the write
// fails the device is unloaded, so the player must be loaded again.
int32_t midiCtrl_start(int32_t id, int32_t loopCount, const MediaHandler*) {
    Locked l;
    MidiPlayer* p = find(id);
    if (p == nullptr || p->handle == 0 || p->buffer == nullptr) return -1;
    waveOutUnprepareHeader(p->handle, &p->header, sizeof p->header);
    memset(&p->header, 0, sizeof p->header);
    p->header.lpData = (char*)p->buffer;
    p->header.dwBufferLength = (uint32_t)p->eventCount * 8;
    p->header.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
    p->header.dwLoops = (uint32_t)loopCount;
    waveOutPrepareHeader(p->handle, &p->header, sizeof p->header);
    p->loopCount = loopCount;
    mediaTrace("midiCtrl_start() pPlayer->loop =%d\n", loopCount);
    if (waveOutWrite(p->handle, &p->header, sizeof p->header) == MMSYSERR_NOERROR) {
        p->state = MEDIA_STATE_STARTED;
        return 0;
    }
    mediaTrace("waveOutWrite error, GetLastError=%d\n", 0);
    unloadLocked(p);
    return -1;
}

int32_t midiCtrl_stop(int32_t id, const MediaHandler*) {
    WaveOutHandle h;
    {
        Locked l;
        MidiPlayer* p = find(id);
        if (p == nullptr) return -1;
        // Only the state changes under Lock; the reset runs outside it, because it waits for
        // callbacks that take Lock. The buffer and the device stay.
        p->state = MEDIA_STATE_LOADED;
        h = p->handle;
    }
    if (h) waveOutReset(h);
    return 0;
}

// The caller holds Lock. keepState leaves the state as it is, which suspend needs so that resume
// can tell the player was playing.
int32_t pauseLocked(int32_t id, bool keepState) {
    mediaTrace("midiCtrl_pause id = %x", id);
    MidiPlayer* p = find(id);
    if (p == nullptr) {
        mediaTrace("midiCtrl_pause return MKMEDIA_RESULT_ERROR");
        return -1;
    }
    if (p->handle) waveOutPause(p->handle);
    if (!keepState) p->state = MEDIA_STATE_PAUSED;
    mediaTrace("midiCtrl_pause return MKMEDIA_RESULT_OK");
    return 0;
}

int32_t midiCtrl_pause(int32_t id, const MediaHandler*) {
    Locked l;
    return pauseLocked(id, false);
}

int32_t midiCtrl_restart(int32_t id, const MediaHandler*) {
    Locked l;
    MidiPlayer* p = find(id);
    if (p == nullptr || p->handle == 0) return -1;
    waveOutRestart(p->handle);
    p->state = MEDIA_STATE_STARTED;
    return 0;
}

int32_t midiCtrl_unload(int32_t id, const MediaHandler*) {
    Locked l;
    MidiPlayer* p = find(id);
    if (p == nullptr) return -1;
    unloadLocked(p);
    return 0;
}

int32_t midiCtrl_getState(int32_t id, const MediaHandler*) {
    mediaTrace("midiCtrl_getState id = %x\n", id);
    Locked l;
    MidiPlayer* p = find(id);
    if (p == nullptr) return -1;
    mediaTrace("midiCtrl_getState status = %d\n", p->state);
    return p->state;
}

// Takes player ids and check ids alike: an id above MKMEDIA_CHECK_ID_BASE loses the base. The
// 64-bit duration is split into high and low words; null outputs still get 0.
int32_t midiCtrl_getDuration(int32_t id, int32_t* high, int32_t* low) {
    if (id > MKMEDIA_CHECK_ID_BASE) id -= MKMEDIA_CHECK_ID_BASE;
    Locked l;
    MidiPlayer* p = find(id);
    if (p == nullptr) return -1;
    if (p->duration == -1 && p->parser) p->duration = p->parser->duration;
    if (high && low) {
        *high = (int32_t)(p->duration >> 32);
        *low = (int32_t)p->duration;
    }
    return 0;
}

// Seeking is not offered: always -1.
int32_t midiCtrl_setTime(int32_t, int32_t, int32_t) { return -1; }

// The device position in ms, turned into microseconds: 1500 ms gives 1,500,000, so high 0 and low
// 1500000. -1 without a device or when the device answers in another time format.
int32_t midiCtrl_getTime(int32_t id, int32_t* high, int32_t* low) {
    Locked l;
    MidiPlayer* p = find(id);
    if (p == nullptr || high == nullptr || low == nullptr) return -1;
    WaveTime t = {TIME_MS, 0};
    if (p->handle == 0 || waveOutGetPosition(p->handle, &t, sizeof t) != 0 || t.wType != TIME_MS) return -1;
    int64_t us = (int64_t)t.value * 1000;
    *high = (int32_t)(us >> 32);
    *low = (int32_t)us;
    return 0;
}

int32_t midiCtrl_getIncludedContents(int32_t id, const MediaHandler*) {
    Locked l;
    return find(id) ? MKMEDIA_CONTENT_AUDIO : 0;
}

// Pauses only a STARTED player and keeps that state, so resume restarts just those; a player the
// application paused stays paused.
int32_t midiCtrl_suspend(int32_t id, MediaPlayerEntry*, const MediaHandler*) {
    Locked l;
    MidiPlayer* p = find(id);
    if (p == nullptr) return -1;
    if (p->state == MEDIA_STATE_STARTED) pauseLocked(id, true);
    return 0;
}

int32_t midiCtrl_resume(int32_t id, MediaPlayerEntry*, const MediaHandler*) {
    Locked l;
    MidiPlayer* p = find(id);
    if (p == nullptr) return -1;
    if (p->state == MEDIA_STATE_STARTED && p->handle) waveOutRestart(p->handle);
    return 0;
}

// Range 0..127. It goes to the device at once when one is open, and otherwise at the next load.
int32_t midiVolCtrl_setVolume(int32_t id, int32_t volume, const MediaVolumeControlTable*) {
    Locked l;
    MidiPlayer* p = find(id);
    if (p == nullptr || volume < 0 || volume > 127) return -1;
    if (p->handle) waveOutSetVolume(p->handle, deviceVolume(volume));
    p->volume = volume;
    return 0;
}

int32_t midiVolCtrl_getVolume(int32_t id, const MediaVolumeControlTable*) {
    Locked l;
    MidiPlayer* p = find(id);
    return p ? p->volume : -1;
}

struct MidiTables {
    MediaHandler handler;
    MediaVolumeControlTable volume;
};
// Filled once per process by fill.
VMHOOKS MidiTables Tables;
VMHOOKS pthread_once_t TablesOnce = PTHREAD_ONCE_INIT;

void fill() {
    MidiTables& t = Tables;
    t.volume = {midiVolCtrl_setVolume, midiVolCtrl_getVolume};
    // Only the volume control table is given; the event, user, stream and extra slots are null.
    t.handler = {MEDIA_TYPE_MIDI,
                 midiCtrl_getMimeType,
                 midiCtrl_isSupported,
                 midiCtrl_checkOpen,
                 midiCtrl_check,
                 midiCtrl_checkClose,
                 midiCtrl_getMediaSize,
                 midiCtrl_create,
                 midiCtrl_destroy,
                 midiCtrl_set,
                 midiCtrl_load,
                 midiCtrl_start,
                 midiCtrl_stop,
                 midiCtrl_pause,
                 midiCtrl_restart,
                 midiCtrl_unload,
                 midiCtrl_getState,
                 midiCtrl_getDuration,
                 midiCtrl_setTime,
                 midiCtrl_getTime,
                 midiCtrl_getIncludedContents,
                 midiCtrl_suspend,
                 midiCtrl_resume,
                 nullptr,
                 &t.volume,
                 nullptr,
                 nullptr,
                 nullptr};
}

}  // namespace

const MediaHandler* midiCtrl_getHandler(void) {
    // pthread_once makes concurrent first calls fill the tables exactly once.
    pthread_once(&TablesOnce, fill);
    return &Tables.handler;
}
