// What the wave-out callbacks of the MIDI and wave players share: the trace of each
// message, and the check that a finished buffer belongs to a player still started on
// that device. Both run on the wave-out service's callback thread.
#pragma once

#include "media/mediahandler.h"
#include "media/players/mediatrace.h"
#include "platform/waveout.h"

// Traces the message; true for a finished buffer (MM_WOM_DONE), the only one acted on.
inline bool waveOutBufferDone(uint32_t message) {
    mediaTrace("waveOutProc enter\n");
    if (message == MM_WOM_OPEN) {
        mediaTrace("waveOutProc: MM_WOM_OPEN\n");
        return false;
    }
    if (message == MM_WOM_CLOSE) {
        mediaTrace("waveOutProc: MM_WOM_CLOSE\n");
        return false;
    }
    if (message != MM_WOM_DONE) return false;
    mediaTrace("waveOutProc: MM_WOM_DONE\n");
    return true;
}

// The player, when it is still started on handle; else null (a stop or unload came
// first). Called under the player list's lock.
template <typename Player>
Player* startedOn(Player* p, WaveOutHandle handle) {
    if (p == nullptr || p->handle != handle || p->state != MEDIA_STATE_STARTED) {
        mediaTrace("waveOutProc: invalid state for repeat\n");
        return nullptr;
    }
    return p;
}
