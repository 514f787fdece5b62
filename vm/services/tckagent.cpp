// The compatibility-test agent. Everything it fetches lands in the caller's buffers and
// every copy is bounded by them: a response larger than its buffer is a failure, not a
// cut test.
#include "vm/services/tckagent.h"

#include <stdio.h>
#include <string.h>
#include <time.h>

#include "platform/events.h"
#include "vm/services/descriptor.h"
#include "vm/services/events.h"
#include "vm/services/hooks.h"
#include "vm/services/vmstart.h"
#include "vm/trace/tracelog.h"

// With these defaults, opening, reading and each call on a connection id answer -1 and no stop is
// ever asked, so a program with no HTTP client gets failed fetches.
static int32_t refuseOpen(const char*, int32_t, int32_t, int32_t) { return -1; }
static int32_t refuseId(int32_t) { return -1; }
static int32_t refuseRead(int32_t, void*, int32_t) { return -1; }
static int32_t neverStop(void) { return 0; }

const TckAgentHttpHooks DefaultTckAgentHttp = {refuseOpen, refuseId, refuseRead, refuseId, neverStop, refuseId};
VMHOOKS TckAgentHttpHooks TckAgentHttp = DefaultTckAgentHttp;

// The host used when the JAD names no server and when a download finds an empty host.
static const char LoopbackHost[] = "localhost";
// Every agent's server points at this one buffer, so each successful init replaces the text all
// agents see.
static VMBSS char ServerText[TCK_SERVER_TEXT];
// A server URL as the descriptor or "-tck_host" gives it: shorter than this.
enum { TCK_URL_TEXT = 64 };

struct HarnessClass {
    const char* name;
    int32_t kind;
};
// Two of the three classes map to the CLDC kind; only the MIDP one gets the MIDP keys and request.
static const HarnessClass HarnessClasses[] = {
    {"quelt.cldc.tck.TCK", TCK_KIND_CLDC},
    {"quelt.midp.tck.TCK", TCK_KIND_MIDP},
    {"quelt.doja.tck.TCK", TCK_KIND_CLDC},
};

// Needs an exact match of length and bytes, so a prefix is not a harness class;
// "quelt.midp.tck.TCK" with length 18 gives TCK_KIND_MIDP, a null name gives -1.
static int32_t harnessKind(const char* name, int32_t length) {
    for (const HarnessClass& h : HarnessClasses) {
        if (name != nullptr && (int32_t)strlen(h.name) == length && memcmp(h.name, name, (size_t)length) == 0)
            return h.kind;
    }
    return -1;
}

const char* mvTck_errorText(int32_t result) {
    // by -result
    static const char* const Texts[] = {
        "",
        "the server text is unusable",
        "the descriptor could not be fetched",
        "the descriptor's status was not 200",
        "the descriptor names no JAR URL that fits its buffer",
        "the JAR could not be fetched",
        "the descriptor names no class that fits its buffer",
        "stopped while the server was busy",
        "stopped during a fetch",
    };
    // With nine texts, only results -1 to -8 have a text; -3 gives "the descriptor's status was
    // not 200", while 0, positive numbers and -9 or below give "".
    const int32_t count = (int32_t)(sizeof Texts / sizeof Texts[0]);
    return result < 0 && result > -count ? Texts[-result] : "";
}

bool mvTck_isHarnessClass(const char* name, int32_t length) { return harnessKind(name, length) >= 0; }

// ---------------------------------------------------------------------------------
// Keys

static const char* const MidpKeys[TCK_KEYS] = {nullptr,       "MIDlet-Jar-Size", "MIDlet-1",    "MIDlet-Jar-URL",
                                               "MyConcierge", "UseBrowser",      "UseTelephone"};
static const char* const CldcKeys[TCK_KEYS] = {nullptr,       "JAR-File-Size", "Main-Class",  "JAR-File-URL",
                                               "MyConcierge", "UseBrowser",    "UseTelephone"};

void mvTck_setKeys(MvTckAgent* agent) {
    // Any kind other than MIDP takes the CLDC keys and the "getNextApp" request.
    const char* const* keys = agent->kind == TCK_KIND_MIDP ? MidpKeys : CldcKeys;
    for (int i = 0; i < TCK_KEYS; i++) agent->keys[i] = keys[i];
    agent->request = agent->kind == TCK_KIND_MIDP ? "getNextApp.jad" : "getNextApp";
}

// Index 0 is null in both key tables, so a valid index can still give null.
const char* mvTck_getKey(const MvTckAgent* agent, int32_t index) {
    if (index < 0 || index >= TCK_KEYS) {
        mvTraceLog_error("mvTck: get key index error.\n");
        return nullptr;
    }
    return agent->keys[index];
}

// Only index 0 names a request; any other logs an error and gives null.
const char* mvTck_getRequestName(const MvTckAgent* agent, int32_t index) {
    if (index != 0) {
        mvTraceLog_error("mvTck: get key index error.\n");
        return nullptr;
    }
    return agent->request;
}

// ---------------------------------------------------------------------------------
// Start

// The value of "microMovane-TckServer" in the start record's JAD when it is usable.
static bool serverFromJad(const MKT_MIDP_Application* app, int32_t memorySize, void* memory, char* out) {
    // A JAD with neither an address nor a reader has no server to give; once made, the Qams
    // environment is finalized on every later path and an opened JAD is closed.
    if (app->jadAddr == nullptr && app->jadRead == nullptr) return false;
    int32_t error = 0;
    QamsEnv* env = QamsEnvInitialize(memorySize, memory, &error);
    if (env == QAMS_NO_ENV) {
        mvTraceLog_warning("#### QamsEnvInitialize: ret=%0xH error=%d\n", 0, error);
        return false;
    }
    bool taken = false;
    QamsDescriptor* jad = QamsJadOpen(env, app->jadSize, app->jadAddr, app->jadRead, &error);
    if (jad == QAMS_NO_DESCRIPTOR) {
        mvTraceLog_warning("#### QamsJadOpen: ret=%0xH error=%d\n", 0, error);
    } else {
        static const char Key[] = "microMovane-TckServer";
        int32_t n = 0;
        const char* value = QamsDescriptorGetValueByKey(env, jad, Key, (int32_t)strlen(Key), &n, &error);
        if (value == nullptr) {
            mvTraceLog_warning("#### QamsDescriptorGetValueByKey: ret=%0xH error=%d\n", 0, error);
        } else if (n > 3 && n < TCK_URL_TEXT && value[n - 1] == '/' && value[n - 2] != '/' &&
                   (strncmp(value, "http://", 7) == 0 || strncmp(value, "https://", 8) == 0)) {
            memcpy(out, value, (size_t)n);
            out[n] = 0;
            taken = true;
        }
        QamsJadClose(env, jad);
    }
    QamsEnvFinalize(env);
    return taken;
}

// "scheme://host[:port]/..." to "host:port" in out (TCK_SERVER_TEXT bytes); false when
// the result or its port is longer than a download can use: refused here, it would
// fail every download later.
static bool hostAndPort(const char* text, char* out) {
    // Kept whole for the failure text, since text moves past the scheme.
    const char* whole = text;
    const char* colon = strchr(text, ':');
    if (colon != nullptr && colon[1] == '/' && colon[2] == '/') text = colon + 3;
    const char* slash = strchr(text, '/');
    size_t length = slash != nullptr ? (size_t)(slash - text) : strlen(text);
    const char* portColon = (const char*)memchr(text, ':', length);
    size_t portLength = portColon != nullptr ? length - (size_t)(portColon - text) - 1 : 0;
    size_t total = portColon != nullptr ? length : length + 5;
    // total must leave room for the NUL in out; both limits are checked before anything is copied.
    if (total >= TCK_SERVER_TEXT || portLength > TCK_PORT_TEXT) {
        mvTraceLog_warning("#### TCK host is too long: host:port must be shorter than %d bytes, the port at most %d\n",
                           (int)TCK_SERVER_TEXT, (int)TCK_PORT_TEXT);
        // the test run ends before it begins: its host says why
        char reason[START_FAILURE_TEXT_MAX];
        if (portLength > TCK_PORT_TEXT) {
            snprintf(reason, sizeof reason, "the test server %s names a port of %d characters; at most %d are allowed",
                     whole, (int)portLength, (int)TCK_PORT_TEXT);
        } else {
            snprintf(reason, sizeof reason, "the test server %s names \"%.*s%s\", %d bytes; fewer than %d are allowed",
                     whole, (int)length, text, portColon != nullptr ? "" : ":8088", (int)total, (int)TCK_SERVER_TEXT);
        }
        // Goes through the service hooks, so with the defaults the reason is dropped and only the
        // log keeps it.
        ServiceHooks.noteStartFailure(reason);
        return false;
    }
    memmove(out, text, length);
    out[length] = 0;
    // Fits because total, which counts these five bytes, was checked above.
    if (portColon == nullptr) strcat(out, ":8088");
    return true;
}

// Returns 0 and leaves the agent untouched when the main class is no harness class or agent or app
// is null; 1 when the agent is set up.
int32_t mvTck_agentInit(MvTckAgent* agent, const MKT_MIDP_Application* app, int32_t* argc, P32<char>* args,
                        int32_t memorySize, void* memory, const char* mainClass) {
    int32_t kind = mainClass != nullptr ? harnessKind(mainClass, (int32_t)strlen(mainClass)) : -1;
    if (kind < 0 || agent == nullptr || app == nullptr) return 0;
    char text[TCK_URL_TEXT + 8];
    if (serverFromJad(app, memorySize, memory, text)) {
        mvTraceLog_info("#### TCK host is '%s'\n", text);
    } else {
        mvTraceLog_info("#### TCK host is unknown. Check \"microMovane-TckServer\" in JAD\n");
        snprintf(text, sizeof text, "http://%s/", LoopbackHost);
    }
    int32_t count = argc != nullptr ? *argc : 0;
    // Only the first "-tck_host" is used; it overrides the JAD's server.
    for (int32_t i = 0; args != nullptr && i < count; i++) {
        if (args[i] == nullptr || strcmp(args[i], "-tck_host") != 0) continue;
        // A trailing "-tck_host" with no value is logged and ignored; the arguments stay as given.
        if (i + 1 >= count) {
            mvTraceLog_warning("#### TCK host get failed.\n");
            break;
        }
        const char* value = args[i + 1];
        // A value that would not fit text fails the start without changing the arguments.
        if (strlen(value) >= sizeof text) {
            mvTraceLog_warning("#### TCK AGENT INIT FAILED\n");
            char reason[START_FAILURE_TEXT_MAX];
            snprintf(reason, sizeof reason, "the test server of -tck_host has %d bytes; fewer than %d are allowed",
                     (int)strlen(value), (int)sizeof text);
            ServiceHooks.noteStartFailure(reason);
            return TCK_BAD_SERVER;
        }
        strcpy(text, value);
        // Drops the option and its value by moving later entries down two: with count 5 and the
        // option at 1, args[1] and args[2] take args[3] and args[4] and count becomes 3; entries
        // past the new count stay as they were.
        for (int32_t j = i; j + 2 < count; j++) args[j] = args[j + 2].get();
        count -= 2;
        *argc = count;
        break;
    }
    char server[TCK_SERVER_TEXT];
    if (!hostAndPort(text, server)) {
        mvTraceLog_warning("#### TCK AGENT INIT FAILED\n");
        return TCK_BAD_SERVER;
    }
    // The agent is cleared only after the server proved usable, so a failed init leaves it as it
    // was.
    memset(agent, 0, sizeof *agent);
    agent->active = 1;
    agent->kind = kind;
    strcpy(ServerText, server);
    agent->server = ServerText;
    agent->serverLength = (int32_t)strlen(ServerText);
    agent->serverSize = TCK_SERVER_TEXT;
    // Without parameters the buffers stay null with size 0 from the clearing above.
    const MvTckParams* params = (const MvTckParams*)app->tckParams.get();
    if (params != nullptr) {
        agent->jad = params->jad;
        agent->jadSize = params->jadSize;
        agent->jar = params->jar;
        agent->jarSize = params->jarSize;
        agent->jarUrl = params->jarUrl;
        agent->jarUrlSize = params->jarUrlSize;
        agent->mainClass = params->mainClass;
        agent->mainClassSize = params->mainClassSize;
    }
    mvTck_setKeys(agent);
    return 1;
}

// ---------------------------------------------------------------------------------
// HTTP exchange

enum { EVENT_OPENED = 1, EVENT_SENT = 6, EVENT_READ = 7, EVENT_CLOSED = 8 };

// Called before each HTTP call whose event waitEvent then awaits.
static void armEvent() { AmNotifyHttpEvent(0, -1, 0); }

// Waits for the connection's next event: no time-out of its own (the client has one).
// A stop gives up the transfer of connection id (none: -1): a server may take the
// request and never answer, and the client's time-out is minutes long. The stop sets
// the wake-up event; the slices bound the wait for one that comes without it.
static int32_t waitEvent(int32_t id) {
    int32_t waits = 0;
    bool aborted = false;
    while (mvConnEvent_lastHttpStatus() == -1) {
        // Resetting before the second look means an event set after the look still wakes the wait
        // below, and one set before it ends the loop.
        MkEventReset();
        if (mvConnEvent_lastHttpStatus() != -1) break;
        // Gives up at most once and then loops again without waiting, to await the client's answer
        // to the abort; the close, passed as -1, is never given up.
        if (id >= 0 && !aborted && TckAgentHttp.stopAsked()) {
            mvTraceLog_info("[tck_agent] Stopped: the transfer is given up.\n");
            TckAgentHttp.abort(id);
            aborted = true;
            continue;
        }
        MkEventWait(100);
        // One log every 100 slices of 100 ms: waits 100 prints "10(sec)".
        if (++waits % 100 == 0) mvTraceLog_info("[tck_agent] Waiting for HTTP event... %d(sec)\n", waits / 10);
    }
    return mvConnEvent_lastHttpStatus();
}

// One step of connection id (-1: the close, which a stop does not give up): the call's
// answer must not be negative, its event must be want. The byte count of the event in
// *count.
static bool step(int32_t id, int32_t answer, int32_t want, const char* refused, const char* wrong,
                 int32_t* count = nullptr) {
    // A refused call is logged and fails without waiting; otherwise the event's status must equal
    // want, and wrong is a format taking that status.
    if (answer < 0) {
        mvTraceLog_error("%s", refused);
        return false;
    }
    int32_t status = waitEvent(id);
    if (status != want) {
        mvTraceLog_error(wrong, status);
        return false;
    }
    if (count != nullptr) *count = mvConnEvent_lastHttpCount();
    return true;
}

// 1 when the read's event came with EVENT_READ, 0 otherwise; the bytes read go to *count.
static int32_t readInto(int32_t id, uint8_t* at, int32_t room, const char* refused, const char* wrong, int32_t* count) {
    armEvent();
    return step(id, TckAgentHttp.read(id, at, room), EVENT_READ, refused, wrong, count) ? 1 : 0;
}

static const char HeaderEnd[] = "\r\n\r\n";

// Compares bytes, not strings, so NULs in the buffer do not end the search; gives the first match,
// or null when what is absent or longer than length.
static const uint8_t* findBytes(const uint8_t* in, int32_t length, const char* what) {
    int32_t n = (int32_t)strlen(what);
    for (int32_t i = 0; i + n <= length; i++) {
        if (memcmp(in + i, what, (size_t)n) == 0) return in + i;
    }
    return nullptr;
}

// The exchange: the whole response (header and body) into buffer; the status code, or
// -1. *size: the buffer's size, then the bytes received.
static int32_t exchange(uint8_t* buffer, int32_t* size, int32_t id) {
    int32_t capacity = *size;
    int32_t received = 0;
    // the header: read until CR LF CR LF has passed or a read brings nothing
    int32_t matched = 0;
    bool headerDone = false;
    while (!headerDone && received < capacity) {
        int32_t n = 0;
        if (!readInto(id, buffer + received, capacity - received,
                      "[tck_agent] Failed to receive HTTP response header.\n",
                      "[tck_agent]  Failed to receive HTTP response header. Event status=%d\n", &n))
            return -1;
        // A read that brings no bytes ends the header.
        if (n <= 0) break;
        if (n > capacity - received) n = capacity - received;
        for (int32_t i = 0; i < n && !headerDone; i++) {
            char c = (char)buffer[received + i];
            // A CR that breaks a partial match starts a new one: "\r\n\r\r\n\r\n" counts 1, 2, 3,
            // back to 1, then 2, 3, 4.
            matched = c == HeaderEnd[matched] ? matched + 1 : (c == '\r' ? 1 : 0);
            headerDone = matched == 4;
        }
        // The whole read counts, so body bytes that came with the header's end stay in the buffer.
        received += n;
    }
    const uint8_t* end = findBytes(buffer, received, HeaderEnd);
    // Fewer than 12 bytes cannot hold the three status digits at 9 to 11.
    if (received < 12 || end == nullptr) {
        mvTraceLog_error("ERROR: invalid JAD file.\n");
        return -1;
    }
    int32_t headerSize = (int32_t)(end - buffer) + 4;
    int32_t status = 0;
    // "HTTP/1.1 200 OK" has '2', '0', '0' at 9 to 11, giving 200; the digits stop at the first
    // non-digit, so a missing code gives 0.
    for (int32_t i = 9; i < 12 && buffer[i] >= '0' && buffer[i] <= '9'; i++) status = status * 10 + (buffer[i] - '0');
    int32_t contentLength = -1;
    static const char LengthKey[] = "Content-Length: ";
    // Searched in the header only, with this exact case and one space; with no match the length
    // stays -1, unknown.
    const uint8_t* at = findBytes(buffer, headerSize, LengthKey);
    if (at != nullptr) {
        contentLength = 0;
        for (at += strlen(LengthKey); at < buffer + headerSize && *at >= '0' && *at <= '9'; at++) {
            // Above 214748363 the next digit could overflow; the largest value is taken instead,
            // which no buffer fits, so it is refused below.
            if (contentLength > (0x7FFFFFFF - 9) / 10) {
                contentLength = 0x7FFFFFFF;
                break;
            }
            contentLength = contentLength * 10 + (*at - '0');
        }
    }
    // the body, bounded by the buffer: a larger one is refused, never cut
    for (;;) {
        int32_t body = received - headerSize;
        if (contentLength >= 0 && body >= contentLength) break;
        // A known length the buffer cannot hold fails before the body is read.
        if (contentLength >= 0 && contentLength > capacity - headerSize) {
            mvTraceLog_error("[tck_agent] Response body of %d bytes is larger than the buffer (%d).\n", contentLength,
                             capacity - headerSize);
            return -1;
        }
        // Once the buffer is full with no known length, one byte is read into spare: any byte
        // means the body is larger than the buffer.
        uint8_t spare;
        bool full = received >= capacity;
        int32_t n = 0;
        if (!readInto(id, full ? &spare : buffer + received, full ? 1 : capacity - received,
                      "[tck_agent] Failed to receive HTTP response.\n",
                      "[tck_agent] Failed to receive HTTP response. Event status=%d\n", &n))
            return -1;
        // A read of no bytes ends the body.
        if (n <= 0) break;
        if (full) {
            mvTraceLog_error("[tck_agent] Response body is larger than the buffer (%d).\n", capacity - headerSize);
            return -1;
        }
        received += n < capacity - received ? n : capacity - received;
    }
    if (contentLength >= 0 && received - headerSize < contentLength) {
        mvTraceLog_error("[tck_agent] Received response body size is illegal.\n");
        mvTraceLog_error("recvLength = %d, contentLength = %d, headerSize = %d\n", received, contentLength, headerSize);
        return -1;
    }
    // Bytes past Content-Length are dropped from the size.
    if (contentLength >= 0 && received - headerSize > contentLength) received = headerSize + contentLength;
    *size = received;
    return status;
}

// Opens, waits for the open, finishes the request, waits for it to be sent, then reads the
// response; the status code or -1.
static int32_t transaction(const char* url, uint8_t* buffer, int32_t* size) {
    armEvent();
    int32_t id = TckAgentHttp.open(url, (int32_t)strlen(url), 1, 0);
    // a refused open has no connection; one that opened and then failed holds the
    // client's connection until it is closed
    if (id < 0) {
        mvTraceLog_error("[tck_agent] Failed to open HTTP connection.\n");
        return -1;
    }
    int32_t result = -1;
    // id is passed as the answer since it was checked above; hence the empty refused text.
    if (step(id, id, EVENT_OPENED, "", "[tck_agent] Failed to open HTTP connection. Event status=%d\n")) {
        armEvent();
        if (step(id, TckAgentHttp.finishRequest(id), EVENT_SENT, "[tck_agent] Failed to send HTTP request.\n",
                 "[tck_agent] Failed to send HTTP request. Event status=%d\n"))
            result = exchange(buffer, size, id);
    }
    // Every opened connection is closed, whether or not an earlier step failed; a failed close
    // turns any result into -1.
    armEvent();
    if (!step(-1, TckAgentHttp.close(id), EVENT_CLOSED, "[tck_agent] Failed to close HTTP connection.\n",
              "[tck_agent] Failed to close HTTP connection. Event status=%d\n"))
        return -1;
    return result;
}

int32_t mvTck_fetch(const char* url, uint8_t* buffer, int32_t* size) {
    // Fails before connecting when there is no buffer or no room.
    if (buffer == nullptr || size == nullptr || *size < 1) return -1;
    int32_t status = transaction(url, buffer, size);
    if (status < 0) return status;
    const uint8_t* end = findBytes(buffer, *size, HeaderEnd);
    if (end == nullptr) {
        mvTraceLog_error("ERROR: invalid JAD file.\n");
        return -1;
    }
    int32_t headerSize = (int32_t)(end - buffer) + 4;
    // Moves the body to the buffer's start: 300 bytes received with a 120-byte header leave a body
    // of 180 at offset 0 and *size 180.
    memmove(buffer, buffer + headerSize, (size_t)(*size - headerSize));
    *size -= headerSize;
    return status;
}

// ---------------------------------------------------------------------------------
// Download

int32_t mvTck_takeValue(const MvTckAgent* agent, int32_t index, char* buffer, int32_t size) {
    const char* key = mvTck_getKey(agent, index);
    // Index 0 has no key, so it fails here.
    if (key == nullptr || buffer == nullptr || size < 1 || agent->jad == nullptr) return -1;
    const uint8_t* text = (const uint8_t*)agent->jad.get();
    int32_t length = agent->jadLength;
    // The key is found anywhere in the text, at its first occurrence, not only at a line's start.
    const uint8_t* at = findBytes(text, length, key);
    if (at == nullptr) return -1;
    const uint8_t* end = text + length;
    // A MIDP "MIDlet-1" value has three comma-parted fields, the class last: "MIDlet-1: T, /i.png,
    // a.B" gives "a.B", 3 bytes.
    int32_t commas = agent->kind == TCK_KIND_MIDP && index == TCK_KEY_MAIN_CLASS ? 2 : 0;
    at += strlen(key);
    for (bool colon = false; !colon || commas > 0; at++) {
        // The line must reach its colon, and for the class its two commas, before its end, a NUL
        // or the buffer's end; otherwise no value.
        if (at >= end || *at == 0 || *at == '\n' || *at == '\r') return -1;
        if (!colon) {
            colon = *at == ':';
        } else if (*at == ',') {
            commas--;
        }
    }
    while (at < end && *at == ' ') at++;
    int32_t n = 0;
    while (at + n < end && at[n] != '\n' && at[n] != '\r' && at[n] != 0) n++;
    // a cut JAR URL or class name would fetch or run another test than the one named
    if (n > size - 1) {
        mvTraceLog_error("[tck_agent] The value of %s (%d bytes) is longer than its buffer (%d).\n", key, n, size - 1);
        buffer[0] = 0;
        return -1;
    }
    memcpy(buffer, at, (size_t)n);
    buffer[n] = 0;
    // An empty value returns 0, which the download counts as missing; trailing spaces are kept.
    return n;
}

// The first delay doubled n - 1 times and capped at the longest; n of 1 or less gives the first.
// Doubling stops at the cap, so a large n cannot overflow.
int32_t mvTck_retryDelay(int32_t n) {
    int32_t delay = TCK_RETRY_FIRST_MS;
    for (int32_t i = 1; i < n && delay < TCK_RETRY_LONGEST_MS; i++) delay *= 2;
    return delay < TCK_RETRY_LONGEST_MS ? delay : TCK_RETRY_LONGEST_MS;
}

// A monotonic clock, so a change of the wall clock does not stretch or cut a wait.
static int64_t elapsedMs() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (int64_t)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

// Waits ms unless a stop comes first: true when it did. The host sets the wake-up event
// with a stop; the slices bound the wait for one that comes without it.
static bool stoppedWithin(int32_t ms) {
    // The stop is checked before every slice of at most 100 ms, once even when ms is 0 or less.
    int64_t until = elapsedMs() + ms;
    for (;;) {
        if (TckAgentHttp.stopAsked()) return true;
        int64_t left = until - elapsedMs();
        if (left <= 0) return false;
        MkEventWait((uint32_t)(left < 100 ? left : 100));
    }
}

int32_t mvTck_download(MvTckAgent* agent, int32_t jadOnly) {
    const char* server = agent->server;
    if (server == nullptr || strlen(server) >= TCK_SERVER_TEXT) return TCK_BAD_SERVER;
    char host[TCK_SERVER_TEXT], port[TCK_PORT_TEXT + 1];
    const char* colon = strchr(server, ':');
    // The server text is "host:port" as init made it: the host ends at the first colon, the port
    // at a '/' if one follows.
    size_t hostLength = colon != nullptr ? (size_t)(colon - server) : strlen(server);
    if (hostLength > TCK_SERVER_TEXT - 1) return TCK_BAD_SERVER;
    memcpy(host, server, hostLength);
    host[hostLength] = 0;
    size_t portLength = 0;
    if (colon != nullptr) {
        const char* slash = strchr(colon + 1, '/');
        portLength = slash != nullptr ? (size_t)(slash - colon - 1) : strlen(colon + 1);
        if (portLength > TCK_PORT_TEXT) return TCK_BAD_SERVER;
        memcpy(port, colon + 1, portLength);
    }
    port[portLength] = 0;
    if (host[0] == 0) strcpy(host, LoopbackHost);
    // An empty host or port, as "srv:" gives, becomes localhost or 8080.
    if (port[0] == 0) strcpy(port, "8080");
    char url[128];
    if (snprintf(url, sizeof url, "http://%s:%s/test/%s", host, port, agent->request.get()) >= (int)sizeof url) {
        mvTraceLog_error("TCK ERROR : send buffer over.\n");
        return TCK_BAD_SERVER;
    }
    mvTraceLog_info("mvTck: download JAD\n");
    int32_t status, size;
    for (int32_t busy = 1;; busy++) {
        // Reset each try, since the fetch leaves the body's length in size.
        size = agent->jadSize;
        status = mvTck_fetch(url, (uint8_t*)agent->jad.get(), &size);
        // A failed fetch during a stop counts as stopped, not as a failed download.
        if (status < 0 && TckAgentHttp.stopAsked()) return TCK_STOPPED;
        if (status != 503) break;
        // asked again at once, a busy server would get thousands of requests a second
        int32_t delay = mvTck_retryDelay(busy);
        mvTraceLog_info("[tck_agent] The server is busy (503); asking again in %d ms.\n", delay);
        if (stoppedWithin(delay)) {
            mvTraceLog_info("[tck_agent] Stopped while the server was busy.\n");
            return TCK_STOPPED_BUSY;
        }
    }
    if (status < 0) return TCK_JAD_FAILED;
    if (status != 200) return TCK_JAD_NOT_OK;
    // Set before the values are taken, since mvTck_takeValue reads only jadLength bytes.
    agent->jadLength = size;
    // A JAR URL or class that is missing, empty or longer than its buffer fails the download.
    if (mvTck_takeValue(agent, TCK_KEY_JAR_URL, agent->jarUrl, agent->jarUrlSize) < 1) return TCK_NO_JAR_URL;
    if (mvTck_takeValue(agent, TCK_KEY_MAIN_CLASS, agent->mainClass, agent->mainClassSize) < 1)
        return TCK_NO_MAIN_CLASS;
    if (jadOnly) return status;
    mvTraceLog_info("mvTck: download a Test Case JAR.\n");
    size = agent->jarSize;
    // Not retried on 503: whatever status the JAR's server gives is returned, with jarLength its
    // body's size.
    status = mvTck_fetch(agent->jarUrl, agent->jar, &size);
    if (status < 0) return TckAgentHttp.stopAsked() ? TCK_STOPPED : TCK_JAR_FAILED;
    agent->jarLength = size;
    return status;
}
