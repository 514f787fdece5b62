// MIDI output and play thread. The port is opened and closed only by the play thread: it
// opens when a message or a waiting sender first needs it and closes when a run ends, so
// the synthesizer behind it is not held while no MIDlet runs. midiCommSend may run on any
// thread. The timed list has its own lock, which the timer tick, the scheduling, the
// release and the shut-down take. An event belongs to the list while queued, to the play
// thread once posted, and is released by whoever consumes it last.
//
// Due times are on the 32-bit millisecond clock, compared by their signed difference so
// that the clock's wrap changes nothing.
#include "media/players/midi_out.h"

#include <errno.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "media/players/mediatrace.h"
#include "media/players/records.h"
#include "media/players/threadqueue.h"
#include "platform/audio.h"
#include "platform/mmtimer.h"
#include "platform/vmsections.h"
#include "storage/qmmm.h"

namespace {

// A release waits for the notes still queued and the stream's close: longer than an exit,
// which need not close the stream before the program ends.
enum { MIDI_TIMER_PERIOD = 5, MIDI_EXIT_WAIT_MS = 500, MIDI_RELEASE_WAIT_MS = 5000, MIDI_TICKS_PER_QUARTER = 96 };

struct MidiPlaybackState {
    pthread_t thread;
    uint32_t threadId;
    MidiTimedEvent* head;
    uint32_t timerId;
    pthread_mutex_t lock;
    MediaThreadQueue queue;
    // set under the lock: the play thread has tried to open the port (since its last
    // release), has released it, has left its loop
    int32_t openTried;
    int32_t released;
    int32_t finished;
    int32_t held;  // test hook: the thread takes no message while set
    pthread_cond_t changed;
};

VMHOOKS MidiCommPort Port;
VMHOOKS MidiPlaybackState* Playback;
VMHOOKS uint32_t NextThreadId = 1;
VMHOOKS bool ExitHookSet;
VMHOOKS bool TimerHeld;

bool dueBy(uint32_t due, uint32_t now) { return (int32_t)(due - now) <= 0; }

void releaseEvent(void* event) { mediaRecordFree(event); }

void midiCommProc(WaveOutHandle handle, uint32_t message, uint32_t instance, WaveHeader* header) {
    if (message != MM_WOM_DONE || header == nullptr) return;
    waveOutUnprepareHeader(handle, header, sizeof(WaveHeader));
    qmmm_free(header->lpData.get());
    qmmm_free(header);
}

void scheduleMidiEvent(MidiPlaybackState* s, MidiTimedEvent* e) {
    mediaTrace("scheduleMidiEvent\n");
    e->time += timeGetTime();
    pthread_mutex_lock(&s->lock);
    MidiTimedEvent** at = &s->head;
    while (*at && !((int32_t)((*at)->time - e->time) > 0)) at = &(*at)->next;
    e->next = *at;
    __atomic_store_n(at, e, __ATOMIC_RELEASE);
    pthread_mutex_unlock(&s->lock);
}

// Waits until the flag (one of the state's, under its lock) is set, at most timeoutMs;
// whether it was.
bool waitFor(MidiPlaybackState* s, const int32_t* flag, uint32_t timeoutMs) {
    struct timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += timeoutMs / 1000;
    deadline.tv_nsec += (long)(timeoutMs % 1000) * 1000000L;
    deadline.tv_sec += deadline.tv_nsec / 1000000000L;
    deadline.tv_nsec %= 1000000000L;
    pthread_mutex_lock(&s->lock);
    while (!*flag)
        if (pthread_cond_timedwait(&s->changed, &s->lock, &deadline) == ETIMEDOUT) break;
    bool set = *flag != 0;
    pthread_mutex_unlock(&s->lock);
    return set;
}

void freeTimedEvents(MidiPlaybackState* s) {
    pthread_mutex_lock(&s->lock);
    // the timer reads the head without the lock: it is written only when there is a list
    if (s->head != nullptr) {
        for (MidiTimedEvent* e = s->head; e;) {
            MidiTimedEvent* next = e->next;
            mediaRecordFree(e);
            e = next;
        }
        __atomic_store_n(&s->head, (MidiTimedEvent*)nullptr, __ATOMIC_RELEASE);
    }
    pthread_mutex_unlock(&s->lock);
}

// On the play thread: the port is tried once between releases (a failed open is not
// retried for every message).
void ensureOpen(MidiPlaybackState* s) {
    pthread_mutex_lock(&s->lock);
    bool tried = s->openTried != 0;
    pthread_mutex_unlock(&s->lock);
    if (tried) return;
    midiCommOpen();
    pthread_mutex_lock(&s->lock);
    s->openTried = 1;
    pthread_cond_broadcast(&s->changed);
    pthread_mutex_unlock(&s->lock);
}

void closePort(MidiPlaybackState* s) {
    pthread_mutex_lock(&s->lock);
    bool tried = s->openTried != 0;
    s->openTried = 0;
    pthread_mutex_unlock(&s->lock);
    if (tried) midiCommClose();
}

void sendAndRelease(MidiPlaybackState* s, MidiTimedEvent* e) {
    ensureOpen(s);
    if (e->length != 0) {
        midiCommSendNote(e->status, e->data1, e->data2, e->length);
    } else {
        midiCommSend(e->status, e->data1, e->data2);
    }
    mediaRecordFree(e);
}

void* playThread(void* argument) {
    MidiPlaybackState* s = (MidiPlaybackState*)argument;
    mediaTrace("playThread - started\n");
    uint32_t kind;
    void* parameter;
    while (mediaQueueGet(&s->queue, &kind, &parameter) > 0) {
        if (__atomic_load_n(&s->held, __ATOMIC_ACQUIRE)) {
            pthread_mutex_lock(&s->lock);
            while (s->held) pthread_cond_wait(&s->changed, &s->lock);
            pthread_mutex_unlock(&s->lock);
        }
        MidiTimedEvent* e = (MidiTimedEvent*)parameter;
        if (kind == MIDI_EXIT_REQUEST) {
            mediaTrace("playThread - exit request received\n");
            break;
        }
        if (kind == MIDI_OPEN_REQUEST) {
            ensureOpen(s);
        } else if (kind == MIDI_RELEASE_REQUEST) {
            // the notes still due belong to the run that ended
            freeTimedEvents(s);
            closePort(s);
            // the run's end may have stopped waiting for this: the synthesizer the port
            // held goes now all the same, not at the next run's end
            audioSynthReleaseIdle();
            pthread_mutex_lock(&s->lock);
            s->released = 1;
            pthread_cond_broadcast(&s->changed);
            pthread_mutex_unlock(&s->lock);
        } else if (kind == MIDI_EVENT_POST) {
            if (e->time != 0) {
                mediaTrace("playThread - MIDI_EVENT_POST scheduling for later\n");
                scheduleMidiEvent(s, e);
            } else {
                mediaTrace("playThread - MIDI_EVENT_POST sending now\n");
                sendAndRelease(s, e);
            }
        } else if (kind == TIMEOUT_EVENT) {
            mediaTrace("playThread - TIMEOUT_EVENT\n");
            sendAndRelease(s, e);
        } else if (e) {
            mediaRecordFree(e);
        }
    }
    closePort(s);
    mediaTrace("playThread - finished\n");
    pthread_mutex_lock(&s->lock);
    s->finished = 1;
    pthread_cond_broadcast(&s->changed);
    pthread_mutex_unlock(&s->lock);
    return nullptr;
}

void midiTimerProc(uint32_t timerId, uintptr_t user) {
    MidiPlaybackState* s = Playback;
    if (s == nullptr || __atomic_load_n(&s->head, __ATOMIC_ACQUIRE) == nullptr) return;
    if (__atomic_load_n(&TimerHeld, __ATOMIC_ACQUIRE)) return;
    uint32_t now = timeGetTime();
    pthread_mutex_lock(&s->lock);
    MidiTimedEvent* e = s->head;
    while (e && dueBy(e->time, now)) {
        MidiTimedEvent* next = e->next;
        e->next = nullptr;
        if (!mediaQueuePost(&s->queue, TIMEOUT_EVENT, e)) mediaRecordFree(e);
        e = next;
    }
    __atomic_store_n(&s->head, e, __ATOMIC_RELEASE);
    pthread_mutex_unlock(&s->lock);
}

}  // namespace

uint32_t midiPlaybackInit(void) {
    mediaTrace("midiPlaybackInit");
    if (Playback) return Playback->timerId;
    MidiPlaybackState* s = (MidiPlaybackState*)calloc(1, sizeof(MidiPlaybackState));
    if (s == nullptr) return 0;
    // the thread lasts the process: a program leaving through exit() while the thread is
    // still opening the synthesizer would tear down what the thread reads
    if (!ExitHookSet) ExitHookSet = atexit(midiPlaybackDestroy) == 0;
    TimerCaps tc = {};
    timeGetDevCaps(&tc, sizeof tc);
    mediaTrace("  tc.wPeriodMin=%d\n", (int)tc.wPeriodMin);
    mediaTrace("  tc.wPeriodMax=%d\n", (int)tc.wPeriodMax);
    pthread_mutex_init(&s->lock, nullptr);
    pthread_condattr_t monotonic;
    pthread_condattr_init(&monotonic);
    pthread_condattr_setclock(&monotonic, CLOCK_MONOTONIC);
    pthread_cond_init(&s->changed, &monotonic);
    pthread_condattr_destroy(&monotonic);
    mediaQueueInit(&s->queue);
    Playback = s;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // a small stack: the thread only moves messages along
    pthread_attr_setstacksize(&attr, 64 * 1024);
    int created = pthread_create(&s->thread, &attr, playThread, s);
    pthread_attr_destroy(&attr);
    if (created != 0) {
        mediaQueueDestroy(&s->queue, releaseEvent);
        pthread_cond_destroy(&s->changed);
        pthread_mutex_destroy(&s->lock);
        Playback = nullptr;
        free(s);
        return 0;
    }
    s->threadId = NextThreadId++;
    mediaTrace("CreateThread(playThreadFunct) threadID = 0x%08X\n", s->threadId);
    timeBeginPeriod(MIDI_TIMER_PERIOD);
    s->timerId = timeSetEvent(MIDI_TIMER_PERIOD, MIDI_TIMER_PERIOD, midiTimerProc, 0, TIME_PERIODIC);
    return s->timerId;
}

void midiPlaybackDestroy(void) {
    mediaTrace("midiPlaybackDestroy\n");
    MidiPlaybackState* s = Playback;
    if (s == nullptr) return;
    if (s->timerId) timeKillEvent(s->timerId);
    timeEndPeriod(MIDI_TIMER_PERIOD);
    freeTimedEvents(s);
    mediaQueuePost(&s->queue, MIDI_EXIT_REQUEST, nullptr);
    // the thread says it has finished under the lock, then is joined: a plain join is the
    // hand-over that race detectors follow
    if (!waitFor(s, &s->finished, MIDI_EXIT_WAIT_MS)) {
        // a thread cannot be ended from outside without leaving its port and lock behind;
        // it only moves messages, so it still ends
        mediaTrace("midiPlaybackDestroy - playThread exit timeout, terminating !!\n");
        mediaQueueClose(&s->queue);
    }
    pthread_join(s->thread, nullptr);
    Playback = nullptr;
    mediaQueueDestroy(&s->queue, releaseEvent);
    pthread_cond_destroy(&s->changed);
    pthread_mutex_destroy(&s->lock);
    free(s);
}

int32_t midiPlaybackWaitOpen(uint32_t timeoutMs) {
    MidiPlaybackState* s = Playback;
    if (s == nullptr) return 0;
    pthread_mutex_lock(&s->lock);
    bool tried = s->openTried != 0;
    pthread_mutex_unlock(&s->lock);
    if (!tried) mediaQueuePost(&s->queue, MIDI_OPEN_REQUEST, nullptr);
    waitFor(s, &s->openTried, timeoutMs);
    return __atomic_load_n(&Port.handle, __ATOMIC_ACQUIRE) != 0 ? 1 : 0;
}

void midiPlaybackRelease(void) {
    MidiPlaybackState* s = Playback;
    if (s == nullptr) return;
    pthread_mutex_lock(&s->lock);
    s->released = 0;
    pthread_mutex_unlock(&s->lock);
    if (!mediaQueuePost(&s->queue, MIDI_RELEASE_REQUEST, nullptr)) return;
    if (!waitFor(s, &s->released, MIDI_RELEASE_WAIT_MS))
        mediaTrace("midiPlaybackRelease - playThread did not answer\n");
}

void postMidiEvent(uint32_t delay, uint8_t status, uint8_t data1, uint8_t data2) {
    MidiPlaybackState* s = Playback;
    if (s == nullptr) return;
    MidiTimedEvent* e = (MidiTimedEvent*)mediaRecordAlloc(sizeof(MidiTimedEvent));
    if (e == nullptr) return;
    memset(e, 0, sizeof *e);
    e->time = delay;
    e->status = status;
    e->data1 = data1;
    e->data2 = data2;
    if (!mediaQueuePost(&s->queue, MIDI_EVENT_POST, e)) mediaRecordFree(e);
}

void postMidiNote(uint8_t status, uint8_t key, uint8_t velocity, uint32_t lengthMs) {
    MidiPlaybackState* s = Playback;
    if (s == nullptr) return;
    MidiTimedEvent* e = (MidiTimedEvent*)mediaRecordAlloc(sizeof(MidiTimedEvent));
    if (e == nullptr) return;
    memset(e, 0, sizeof *e);
    e->length = lengthMs;
    e->status = status;
    e->data1 = key;
    e->data2 = velocity;
    if (!mediaQueuePost(&s->queue, MIDI_EVENT_POST, e)) mediaRecordFree(e);
}

namespace {

// Writes one message to the port; with lengthMs, the port also holds the note's end.
uint32_t portWrite(uint8_t status, uint8_t data1, uint8_t data2, uint32_t lengthMs) {
    uint32_t* message = (uint32_t*)qmmm_alloc(8);
    WaveHeader* header = (WaveHeader*)qmmm_alloc(sizeof(WaveHeader));
    if (message == nullptr || header == nullptr) {
        qmmm_free(message);
        qmmm_free(header);
        return MMSYSERR_NOMEM;
    }
    message[0] = 0;
    message[1] = (uint32_t)status | (uint32_t)data1 << 8 | (uint32_t)data2 << 16;
    memset(header, 0, sizeof *header);
    header->lpData = (char*)message;
    header->dwBufferLength = 8;
    header->dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
    header->dwLoops = 1;
    WaveOutHandle port = __atomic_load_n(&Port.handle, __ATOMIC_ACQUIRE);
    uint32_t r = waveOutPrepareHeader(port, header, sizeof(WaveHeader));
    if (r == MMSYSERR_NOERROR && lengthMs != 0) {
        uint32_t end = (uint32_t)(0x80 | (status & 0x0F)) | (uint32_t)data1 << 8;
        r = waveOutWriteWithEnd(port, header, sizeof(WaveHeader), end, lengthMs);
    } else if (r == MMSYSERR_NOERROR) {
        r = waveOutWrite(port, header, sizeof(WaveHeader));
    }
    if (r != MMSYSERR_NOERROR) {
        // no done callback will come for it
        waveOutUnprepareHeader(port, header, sizeof(WaveHeader));
        qmmm_free(message);
        qmmm_free(header);
    }
    return r;
}

}  // namespace

uint32_t midiCommSend(uint8_t status, uint8_t data1, uint8_t data2) { return portWrite(status, data1, data2, 0); }

uint32_t midiCommSendNote(uint8_t status, uint8_t key, uint8_t velocity, uint32_t lengthMs) {
    return portWrite(status, key, velocity, lengthMs);
}

int32_t midiCommOpen(void) {
    mediaTrace("midiCommOpen\n");
    if (++Port.openCount >= 2) {
        mediaTrace("midiCommOpen: Port Already opened: hPort=0x%08X\n", Port.handle);
        return 1;
    }
    WaveMidiFormat f = {};
    f.wfx.wFormatTag = WAVE_FORMAT_MIDI;
    f.wfx.nChannels = 1;
    f.wfx.nSamplesPerSec = 32;
    f.wfx.nAvgBytesPerSec = 32;
    f.wfx.nBlockAlign = 8;
    f.wfx.wBitsPerSample = 16;
    f.wfx.cbSize = WAVE_MIDI_EXTRA_SIZE;
    f.usPerQuarterNote = 9600000;
    f.ticksPerQuarterNote = MIDI_TICKS_PER_QUARTER;
    uint32_t device = 0xFFFF;
    if (waveOutGetNumDevs() > 0) {
        device = WAVE_MAPPER;
        WaveOutCaps caps;
        waveOutGetDevCaps(device, &caps, sizeof caps);
    }
    WaveOutHandle handle = 0;
    // live: a note's end is heard its duration after its start, whenever the mixer renders
    uint32_t r = waveOutOpen(&handle, device, &f.wfx, midiCommProc, 0, CALLBACK_FUNCTION | WAVE_MIDI_LIVE);
    if (r != MMSYSERR_NOERROR) {
        mediaTrace("midi_open - failed, error code = %x\n", r);
        __atomic_store_n(&Port.handle, 0, __ATOMIC_RELEASE);
        return 0;
    }
    __atomic_store_n(&Port.handle, handle, __ATOMIC_RELEASE);
    return 1;
}

void midiCommClose(void) {
    mediaTrace("midiCommClose\n");
    if (--Port.openCount < 1 && Port.handle) {
        WaveOutHandle handle = Port.handle;
        __atomic_store_n(&Port.handle, 0, __ATOMIC_RELEASE);
        waveOutReset(handle);
        waveOutClose(handle);
    }
}

MidiCommPort midiCommPortState(void) { return Port; }

int32_t midiPlaybackQueuedCount(void) {
    MidiPlaybackState* s = Playback;
    if (s == nullptr) return 0;
    pthread_mutex_lock(&s->lock);
    int32_t n = 0;
    for (MidiTimedEvent* e = s->head; e; e = e->next) n++;
    pthread_mutex_unlock(&s->lock);
    return n;
}

void midiPlaybackHoldTimer(bool held) { __atomic_store_n(&TimerHeld, held, __ATOMIC_RELEASE); }

void midiPlaybackHoldThread(bool held) {
    MidiPlaybackState* s = Playback;
    if (s == nullptr) return;
    pthread_mutex_lock(&s->lock);
    __atomic_store_n(&s->held, held ? 1 : 0, __ATOMIC_RELEASE);
    pthread_cond_broadcast(&s->changed);
    pthread_mutex_unlock(&s->lock);
}

bool midiPlaybackWaitReleased(uint32_t timeoutMs) {
    MidiPlaybackState* s = Playback;
    return s != nullptr && waitFor(s, &s->released, timeoutMs);
}
