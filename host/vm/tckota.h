// The over-the-air test client of "-tckauto": fetches a test's descriptor from the test
// server, has the store check it, fetches the JAR, installs the suite, runs it, removes
// it when it ends and starts over, until the server answers with no test. Its steps run
// on the host glue's two threads: the cycle on the VM control thread, the HTTP
// transactions and the fetch steps (services, arena, buffers) on thread_kve.
#pragma once

#include <stdint.h>

struct MweEvent;

enum {
    TCK_URL_MAX = 115,
    TCK_RESULT_JAD = 9001,
    TCK_RESULT_JAR = 9002,
    TCK_READ_BUFFER = 4096,
};

// Cycle states.
enum {
    TCK_STATE_IDLE = 0,
    TCK_STATE_FETCH_JAD = 1,
    TCK_STATE_JAD = 2,
    TCK_STATE_FETCH_JAR = 3,
    TCK_STATE_JAR = 4,
    TCK_STATE_INSTALLED = 5,
    TCK_STATE_FINISHING = 6,
    TCK_STATE_LAUNCHED = 7,
    TCK_STATE_NO_MORE = 8,
    TCK_STATE_STOPPED = 9,
};

// Transaction codes.
enum {
    TCK_FAILED = 4099,
    TCK_TOO_LARGE = 4100,
    TCK_LENGTH_MISMATCH = 4101,
    TCK_BAD_URL = 4102,
    TCK_BAD_CHUNK = 4105,
    TCK_NOT_BASIC = 4112,
};

// Transaction events to the callback.
enum {
    TCK_EVENT_DONE = 1,
    TCK_EVENT_CREDENTIALS = 2,
    TCK_EVENT_RECEIVED = 3,
    TCK_EVENT_SENT = 4,
    TCK_EVENT_FAILED = 5,
};

// The host glue's slots (MweShell): the start with the server's URL (0 taken, -1
// refused, the reason on standard error), the two steps of thread_kve, the cycle's
// handler on the control thread, the state word.
int32_t TckOtaStart(const char* url);
int32_t TckOtaHttpTransaction(const MweEvent* record);
int32_t TckOtaFetchStep(const MweEvent* record);
int32_t TckOtaOnEvent(const MweEvent* record);
int32_t TckOtaState(void);
// Back to the idle client (for tests).
void TckOtaReset(void);

// The chunked body of a response: data holds `length` bytes after the header (the
// rest of a read buffer of `capacity` bytes), readMore(buffer, room) brings more into
// the buffer (bytes, 0 at the end, negative on failure). Chunks go into out (at most
// outSize bytes); onChunk(total) after each, a 0 answer aborts. Answers the total, or
// -TCK_BAD_CHUNK, -TCK_TOO_LARGE, -TCK_FAILED.
typedef int32_t (*TckReadMoreFn)(void* context, uint8_t* buffer, int32_t room);
typedef int32_t (*TckChunkFn)(void* context, int32_t total);
int32_t TckDecodeChunked(uint8_t* buffer, int32_t capacity, int32_t length, TckReadMoreFn readMore, uint8_t* out,
                         int32_t outSize, TckChunkFn onChunk, void* context);

// Splits "scheme://user:password@host..." into the URL without the user part and the
// two texts; false when the user part is not there. The credentials of the server.
bool TckSplitCredentials(const char* url, char* plain, int plainSize, char* user, int userSize, char* password,
                         int passwordSize);
