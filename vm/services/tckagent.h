// The compatibility-test agent: when a run's MIDlet class is one of the test harness's
// agent classes, it finds the test server (the suite's descriptor or "-tck_host") and
// fetches the next test's descriptor and JAR over HTTP into buffers the caller gives,
// waiting for each HTTP event by polling the event state the HTTP client writes for
// connection handle 0.
#pragma once

#include <stdint.h>

#include "platform/p32.h"
#include "platform/vmsections.h"

struct MKT_MIDP_Application;

// The test run's parameters, the start record's tckParams: the buffers the agent fills
// and whether it fetches the test itself. The caller keeps them for the whole run; the
// buffers lie in the low window.
struct MvTckParams {
    int32_t fetch;  // 1: the test's descriptor and JAR come from the server; 0: the start record's JAR
    P32<char> jad;
    int32_t jadSize;
    P32<uint8_t> jar;
    int32_t jarSize;
    P32<char> jarUrl;
    int32_t jarUrlSize;
    P32<char> mainClass;
    int32_t mainClassSize;
};
static_assert(sizeof(MvTckParams) == 36, "the test run's parameters are nine words");

enum { TCK_KIND_CLDC = 0, TCK_KIND_MIDP = 1 };
enum { TCK_KEYS = 7, TCK_KEY_SIZE = 1, TCK_KEY_MAIN_CLASS = 2, TCK_KEY_JAR_URL = 3 };
// The server text "host:port" is shorter than TCK_SERVER_TEXT, its port at most
// TCK_PORT_TEXT bytes: checked when the agent starts, so that every download can use it.
enum { TCK_SERVER_TEXT = 32, TCK_PORT_TEXT = 7 };
// A busy server (503) is asked again after a wait that doubles from the first to the
// longest; a stop ends the wait at once.
enum { TCK_RETRY_FIRST_MS = 250, TCK_RETRY_LONGEST_MS = 4000 };

// The agent record, 23 words; cleared when the agent starts.
struct MvTckAgent {
    int32_t active;
    int32_t kind;
    P32<char> server;  // "host:port"
    int32_t serverLength;
    int32_t serverSize;
    P32<char> jad;
    int32_t jadLength;
    int32_t jadSize;
    P32<uint8_t> jar;
    int32_t jarLength;
    int32_t jarSize;
    P32<char> jarUrl;
    int32_t jarUrlSize;
    P32<char> mainClass;
    int32_t mainClassSize;
    P32<const char> keys[TCK_KEYS];
    P32<const char> request;
};
static_assert(sizeof(MvTckAgent) == 23 * 4, "the agent record is 23 words");

// What the agent needs of the HTTP client: each call answers at once (a connection id
// or 0, negative refused) and completes by an event for notify id 0. Defaults refuse.
// And whether the run was asked to stop (the host then sets the wake-up event too):
// default never. abort gives up a connection's transfer: the wait in progress and every
// later one but the close's end with an error event.
struct TckAgentHttpHooks {
    int32_t (*open)(const char* url, int32_t length, int32_t method, int32_t notifyId);
    int32_t (*finishRequest)(int32_t id);
    int32_t (*read)(int32_t id, void* buffer, int32_t size);
    int32_t (*close)(int32_t id);
    int32_t (*stopAsked)(void);
    int32_t (*abort)(int32_t id);
};
extern VMHOOKS TckAgentHttpHooks TckAgentHttp;
extern const TckAgentHttpHooks DefaultTckAgentHttp;

// 1 when name (length bytes, not terminated) is one of the harness's agent classes.
bool mvTck_isHarnessClass(const char* name, int32_t length);

// Why the agent gave up; the numbers are what callers and traces have always seen.
enum TckError {
    TCK_BAD_SERVER = -1,     // the server text or the URL made of it is unusable
    TCK_JAD_FAILED = -2,     // the descriptor's fetch failed
    TCK_JAD_NOT_OK = -3,     // the descriptor's status was not 200
    TCK_NO_JAR_URL = -4,     // no JAR URL, or one longer than its buffer
    TCK_JAR_FAILED = -5,     // the JAR's fetch failed
    TCK_NO_MAIN_CLASS = -6,  // no class, or one longer than its buffer
    TCK_STOPPED_BUSY = -7,   // a stop came while the server was busy
    TCK_STOPPED = -8,        // a stop gave up a fetch in progress
};
// The reason for a result of the agent, for traces: a TckError's text, "" for another.
const char* mvTck_errorText(int32_t result);

// 1 when the agent is active, 0 when mainClass is no harness class, TCK_BAD_SERVER when
// the server text is unusable. "-tck_host" and its value leave args (the count drops by 2).
int32_t mvTck_agentInit(MvTckAgent* agent, const MKT_MIDP_Application* app, int32_t* argc, P32<char>* args,
                        int32_t memorySize, void* memory, const char* mainClass);
// Fills the key slots and the request name for the agent's kind.
void mvTck_setKeys(MvTckAgent* agent);
// A key slot 0..6, or the request name (index 0); null with a trace for another index.
const char* mvTck_getKey(const MvTckAgent* agent, int32_t index);
const char* mvTck_getRequestName(const MvTckAgent* agent, int32_t index);

// Fetches the next test's descriptor and, unless jadOnly, its JAR: 200, or the JAR's
// status, or a TckError.
int32_t mvTck_download(MvTckAgent* agent, int32_t jadOnly);

// The wait in milliseconds after the n-th busy answer in a row (n from 1).
int32_t mvTck_retryDelay(int32_t n);

// The value of key slot index from the received descriptor into buffer (NUL-ended):
// its length; -1 when there is none or it does not fit in size - 1 bytes (never cut).
int32_t mvTck_takeValue(const MvTckAgent* agent, int32_t index, char* buffer, int32_t size);

// One GET of url into buffer, header removed: the status code, or -1; *size is the
// buffer's size on entry and the body's length after.
int32_t mvTck_fetch(const char* url, uint8_t* buffer, int32_t* size);
