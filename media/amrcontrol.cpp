// AMR handler over a silent family of tone players.
#include "media/amrcontrol.h"

#include <pthread.h>

#include "media/players/mediatrace.h"
#include "media/players/tone_controls.h"
#include "media/players/tone_player.h"
#include "platform/vmsections.h"

namespace {

// Hands each tick of this family's timer to the shared tone-family tick, narrowing the uintptr_t
// context back to the int32_t player id it was given.
void amrTick(uint32_t timerId, uintptr_t id) { toneFamilyTick(&ToneFamilyAmr, timerId, (int32_t)id); }

}  // namespace

// Statically initialised, mutex included, so the family can be used before any setup call runs;
// its last slot sends the timer's ticks back through amrTick.
VMHOOKS ToneFamily ToneFamilyAmr = {MEDIA_TYPE_AMR, 1, nullptr, 1, {0}, 0, PTHREAD_MUTEX_INITIALIZER, amrTick};

namespace {

// Every wrapper below passes this one family, so all AMR players share its state and its lock.
ToneFamily* const F = &ToneFamilyAmr;

// Every operation says where it runs, on entry and on its way out.
int32_t traced(int32_t result) {
    mediaTrace("amrControl.cpp");
    return result;
}
void enter() { mediaTrace("amrControl.cpp"); }

// Not NUL-terminated: the caller learns the length only from getMimeType's return value, so 9 must
// stay equal to the element count.
const uint16_t MimeText[] = {'a', 'u', 'd', 'i', 'o', '/', 'a', 'm', 'r'};

int32_t amrCtrl_getMimeType(const uint16_t** text, const MediaHandler*) {
    enter();
    *text = MimeText;
    return traced(9);
}
// Accepts any data without looking at it; whether the bytes can really be played is left to
// checkOpen and the family.
int32_t amrCtrl_isSupported(const uint8_t*, int32_t, const MediaHandler*) {
    enter();
    return traced(1);
}
int32_t amrCtrl_checkOpen(const uint8_t* data, int32_t length, const MediaHandler*) {
    enter();
    return traced(toneFamilyCheckOpen(F, data, length));
}
// Check ids sit MKMEDIA_CHECK_ID_BASE above player ids, so a check id of base+3 asks about player
// 3; as with the other toneFamilyExists callers here, 0 means the player exists.
int32_t amrCtrl_check(int32_t checkId, int32_t*, const MediaHandler*) {
    enter();
    return traced(toneFamilyExists(F, checkId - MKMEDIA_CHECK_ID_BASE));
}
// Nothing is held per check, so there is nothing to release and the answer is always 0.
int32_t amrCtrl_checkClose(int32_t, const MediaHandler*) {
    enter();
    return traced(0);
}
// Audio has no picture: an existing player reports 0 by 0 and returns 0, while a null out-pointer
// or an unknown check id returns -1 and leaves both outputs untouched.
int32_t amrCtrl_getMediaSize(int32_t checkId, int32_t* width, int32_t* height) {
    enter();
    if (width == nullptr || height == nullptr || toneFamilyExists(F, checkId - MKMEDIA_CHECK_ID_BASE) != 0)
        return traced(-1);
    *width = 0;
    *height = 0;
    return traced(0);
}
int32_t amrCtrl_create(const MediaHandler*) {
    enter();
    return traced(toneFamilyCreate(F));
}
int32_t amrCtrl_destroy(int32_t id, MediaPlayerEntry*, const MediaHandler*) {
    enter();
    return traced(toneFamilyDestroy(F, id));
}
int32_t amrCtrl_set(int32_t id, const uint8_t* data, int32_t length, int32_t) {
    enter();
    return traced(toneFamilySet(F, id, data, length));
}
int32_t amrCtrl_load(int32_t id, const MediaHandler*) {
    enter();
    return traced(toneFamilyLoad(F, id));
}
int32_t amrCtrl_start(int32_t id, int32_t loops, const MediaHandler*) {
    enter();
    return traced(toneFamilyStart(F, id, loops));
}
int32_t amrCtrl_stop(int32_t id, const MediaHandler*) {
    enter();
    return traced(toneFamilyStop(F, id));
}
int32_t amrCtrl_pause(int32_t id, const MediaHandler*) {
    enter();
    return traced(toneFamilyPause(F, id));
}
int32_t amrCtrl_restart(int32_t id, const MediaHandler*) {
    enter();
    return traced(toneFamilyRestart(F, id));
}
int32_t amrCtrl_unload(int32_t id, const MediaHandler*) {
    enter();
    return traced(toneFamilyUnload(F, id));
}
int32_t amrCtrl_getState(int32_t id, const MediaHandler*) {
    enter();
    return traced(toneFamilyGetState(F, id));
}
// The duration travels as two 32-bit halves, high and low, because the interface has no 64-bit
// values.
int32_t amrCtrl_getDuration(int32_t id, int32_t* high, int32_t* low) {
    enter();
    return traced(toneFamilyGetDuration(F, id, high, low));
}
int32_t amrCtrl_setTime(int32_t id, int32_t high, int32_t low) {
    enter();
    return traced(toneFamilySetTime(F, id, high, low));
}
int32_t amrCtrl_getTime(int32_t id, int32_t* high, int32_t* low) {
    enter();
    return traced(toneFamilyGetTime(F, id, high, low));
}
// Reports audio content only for an existing player; an unknown id reports 0, no content, rather
// than an error code.
int32_t amrCtrl_getIncludedContents(int32_t id, const MediaHandler*) {
    enter();
    return traced(toneFamilyExists(F, id) == 0 ? MKMEDIA_CONTENT_AUDIO : 0);
}
int32_t amrCtrl_suspend(int32_t id, MediaPlayerEntry*, const MediaHandler*) {
    enter();
    return traced(toneFamilySuspend(F, id));
}
int32_t amrCtrl_resume(int32_t id, MediaPlayerEntry*, const MediaHandler*) {
    enter();
    return traced(toneFamilyResume(F, id));
}

// The handler and the control tables live in one static object, so the control pointers stored in
// the handler stay valid for as long as the program runs.
struct AmrTables {
    MediaHandler handler;
    ToneControlTables controls;
};
VMHOOKS AmrTables Tables;
VMHOOKS pthread_once_t TablesOnce = PTHREAD_ONCE_INIT;

// Runs only once, through pthread_once: the controls are built first, then the handler is filled
// with the wrappers and with pointers to the five control groups inside the same Tables.
void fill() {
    AmrTables& t = Tables;
    ToneControls<&ToneFamilyAmr>::fill(&t.controls);
    t.handler = {MEDIA_TYPE_AMR,       amrCtrl_getMimeType, amrCtrl_isSupported,
                 amrCtrl_checkOpen,    amrCtrl_check,       amrCtrl_checkClose,
                 amrCtrl_getMediaSize, amrCtrl_create,      amrCtrl_destroy,
                 amrCtrl_set,          amrCtrl_load,        amrCtrl_start,
                 amrCtrl_stop,         amrCtrl_pause,       amrCtrl_restart,
                 amrCtrl_unload,       amrCtrl_getState,    amrCtrl_getDuration,
                 amrCtrl_setTime,      amrCtrl_getTime,     amrCtrl_getIncludedContents,
                 amrCtrl_suspend,      amrCtrl_resume,      &t.controls.events,
                 &t.controls.volume,   &t.controls.user,    &t.controls.streamList,
                 &t.controls.extra};
}

}  // namespace

// pthread_once makes concurrent first callers wait until fill has finished, and every call returns
// the same address.
const MediaHandler* amrCtrl_getHandler(void) {
    pthread_once(&TablesOnce, fill);
    return &Tables.handler;
}
