// The tone handler's record and control tables over the tone player engine.
#include <pthread.h>

#include "media/players/tone_controls.h"
#include "media/players/tone_player.h"
#include "platform/vmsections.h"

namespace {

// Every function here forwards to this one family.
ToneFamily* const F = &ToneFamilyTone;

// No terminator: the length, 16, is returned beside it.
const uint16_t MimeText[] = {'a', 'u', 'd', 'i', 'o', '/', 'x', '-', 't', 'o', 'n', 'e', '-', 's', 'e', 'q'};

int32_t toneCtrl_getMimeType(const uint16_t** text, const MediaHandler*) {
    *text = MimeText;
    return 16;
}
int32_t toneCtrl_isSupported(const uint8_t* data, int32_t length, const MediaHandler*) {
    // The header check returns 0 for a sequence it accepts.
    return toneSeqCheckHeader(data, length) == 0 ? 1 : 0;
}
int32_t toneCtrl_checkOpen(const uint8_t* data, int32_t length, const MediaHandler*) {
    return toneFamilyCheckOpen(F, data, length);
}
int32_t toneCtrl_check(int32_t checkId, int32_t*, const MediaHandler*) {
    // Check ids are mapped back to player ids by subtracting MKMEDIA_CHECK_ID_BASE, as in
    // checkClose and getMediaSize.
    return toneFamilyBuild(F, checkId - MKMEDIA_CHECK_ID_BASE);
}
int32_t toneCtrl_checkClose(int32_t checkId, const MediaHandler*) {
    return toneFamilyDestroy(F, checkId - MKMEDIA_CHECK_ID_BASE);
}
int32_t toneCtrl_getMediaSize(int32_t checkId, int32_t* width, int32_t* height) {
    // toneFamilyExists returns 0 for a known player, here and in getIncludedContents; a tone
    // sequence has no picture, so the size is 0 by 0.
    if (width == nullptr || height == nullptr || toneFamilyExists(F, checkId - MKMEDIA_CHECK_ID_BASE) != 0) return -1;
    *width = 0;
    *height = 0;
    return 0;
}
int32_t toneCtrl_create(const MediaHandler*) { return toneFamilyCreate(F); }
int32_t toneCtrl_destroy(int32_t id, MediaPlayerEntry*, const MediaHandler*) { return toneFamilyDestroy(F, id); }
int32_t toneCtrl_set(int32_t id, const uint8_t* data, int32_t length, int32_t) {
    return toneFamilySet(F, id, data, length);
}
int32_t toneCtrl_load(int32_t id, const MediaHandler*) { return toneFamilyLoad(F, id); }
int32_t toneCtrl_start(int32_t id, int32_t loops, const MediaHandler*) { return toneFamilyStart(F, id, loops); }
int32_t toneCtrl_stop(int32_t id, const MediaHandler*) { return toneFamilyStop(F, id); }
int32_t toneCtrl_pause(int32_t id, const MediaHandler*) { return toneFamilyPause(F, id); }
int32_t toneCtrl_restart(int32_t id, const MediaHandler*) { return toneFamilyRestart(F, id); }
int32_t toneCtrl_unload(int32_t id, const MediaHandler*) { return toneFamilyUnload(F, id); }
int32_t toneCtrl_getState(int32_t id, const MediaHandler*) { return toneFamilyGetState(F, id); }
int32_t toneCtrl_getDuration(int32_t id, int32_t* high, int32_t* low) {
    return toneFamilyGetDuration(F, id, high, low);
}
int32_t toneCtrl_setTime(int32_t id, int32_t high, int32_t low) { return toneFamilySetTime(F, id, high, low); }
int32_t toneCtrl_getTime(int32_t id, int32_t* high, int32_t* low) { return toneFamilyGetTime(F, id, high, low); }
int32_t toneCtrl_getIncludedContents(int32_t id, const MediaHandler*) {
    return toneFamilyExists(F, id) == 0 ? MKMEDIA_CONTENT_AUDIO : 0;
}
int32_t toneCtrl_suspend(int32_t id, MediaPlayerEntry*, const MediaHandler*) { return toneFamilySuspend(F, id); }
int32_t toneCtrl_resume(int32_t id, MediaPlayerEntry*, const MediaHandler*) { return toneFamilyResume(F, id); }

// The records hold 32-bit function words, which only a run can fill: once per process.
struct ToneTables {
    MediaHandler handler;
    ToneControlTables controls;
};
// The handler's last five slots point into controls, so this storage stays at one address for the
// process.
VMHOOKS ToneTables Tables;
VMHOOKS pthread_once_t TablesOnce = PTHREAD_ONCE_INIT;

void fill() {
    ToneTables& t = Tables;
    // The template is given the same family F points to, so the controls and the handler act on
    // one set of players.
    ToneControls<&ToneFamilyTone>::fill(&t.controls);
    t.handler = {MEDIA_TYPE_TONE,       toneCtrl_getMimeType, toneCtrl_isSupported,
                 toneCtrl_checkOpen,    toneCtrl_check,       toneCtrl_checkClose,
                 toneCtrl_getMediaSize, toneCtrl_create,      toneCtrl_destroy,
                 toneCtrl_set,          toneCtrl_load,        toneCtrl_start,
                 toneCtrl_stop,         toneCtrl_pause,       toneCtrl_restart,
                 toneCtrl_unload,       toneCtrl_getState,    toneCtrl_getDuration,
                 toneCtrl_setTime,      toneCtrl_getTime,     toneCtrl_getIncludedContents,
                 toneCtrl_suspend,      toneCtrl_resume,      &t.controls.events,
                 &t.controls.volume,    &t.controls.user,     &t.controls.streamList,
                 &t.controls.extra};
}

}  // namespace

const MediaHandler* toneCtrl_getHandler(void) {
    // pthread_once makes concurrent first calls fill the tables exactly once.
    pthread_once(&TablesOnce, fill);
    return &Tables.handler;
}
