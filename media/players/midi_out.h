// The one shared MIDI output of the program and the thread that feeds it. Messages leave
// through a wave-out stream opened in the MIDI stream format, one buffer per message, at
// once or after a delay: delayed ones wait in a list, in due order, that a 5 ms timer
// drains into the play thread. The thread and the timer last the process; the stream
// opens when first needed and is released at a run's end.
#pragma once

#include <stdint.h>

#include "platform/waveout.h"

// Thread message kinds of the play thread.
enum { MIDI_EVENT_POST = 0, TIMEOUT_EVENT = 1, MIDI_EXIT_REQUEST = 2, MIDI_OPEN_REQUEST = 3, MIDI_RELEASE_REQUEST = 4 };

struct MidiTimedEvent {
    uint32_t time;    // the delay when posted, the due time once scheduled
    uint32_t length;  // a note-on: its note-off follows this many ms after it (0: none)
    uint8_t status, data1, data2;
    MidiTimedEvent* next;
};

struct MidiCommPort {
    WaveOutHandle handle;
    int32_t openCount;
};

// The timer id, 0 when no timer was set.
uint32_t midiPlaybackInit(void);
void midiPlaybackDestroy(void);
// Has the play thread open the port if it has not tried since the last release, and
// waits until it has tried (a synthesizer may take a while to load its sounds), at most
// timeoutMs; 1 when the port is open. Messages sent with midiCommSend before then are
// lost; posted ones open it themselves.
int32_t midiPlaybackWaitOpen(uint32_t timeoutMs);
// At a run's end: drops the notes still due and closes the port, so that nothing holds
// the synthesizer between runs; waits for the play thread (a bounded wait).
void midiPlaybackRelease(void);
void postMidiEvent(uint32_t delay, uint8_t status, uint8_t data1, uint8_t data2);
// A note-on now whose note-off the port itself plays lengthMs of output later, so a
// late timer cannot stretch the note.
void postMidiNote(uint8_t status, uint8_t key, uint8_t velocity, uint32_t lengthMs);
// The result of the wave-out write (0 accepted).
uint32_t midiCommSend(uint8_t status, uint8_t data1, uint8_t data2);
// A note-on with its note-off held by the port for lengthMs of output after it.
uint32_t midiCommSendNote(uint8_t status, uint8_t key, uint8_t velocity, uint32_t lengthMs);
int32_t midiCommOpen(void);
void midiCommClose(void);

// Test view: the port, and the number of events waiting for their time.
MidiCommPort midiCommPortState(void);
int32_t midiPlaybackQueuedCount(void);
// Test hook: while held, the timer leaves the delayed events in their list (a starved
// timer thread).
void midiPlaybackHoldTimer(bool held);
// Test hook: while held, the play thread takes no message (a thread busy loading sounds).
void midiPlaybackHoldThread(bool held);
// Test hook: waits at most timeoutMs for the play thread to take the last release; whether
// it did.
bool midiPlaybackWaitReleased(uint32_t timeoutMs);
