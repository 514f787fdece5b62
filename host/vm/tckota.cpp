/*
 * Runs an automated test-harness cycle: fetch a descriptor from a test server over HTTP, check it,
 * fetch the JAR it names, install and launch the suite, remove it when its run ends, and start
 * again until the server has no more tests or a stop ends the program. The control thread's
 * handler, TckOtaOnEvent, drives a state machine held in the single Client T, using events posted
 * to queue 2. thread_kve, on queue 3, runs the blocking steps: TckOtaFetchStep sets up and tears
 * down memory and HTTP services, and TckOtaHttpTransaction runs one request. A transaction drives
 * the HTTP client step by step, waiting on its own queue for each event bridge reports, and hands
 * its end back through onTransaction. A stop and a running transfer meet under Current's lock.
 */
#include "host/vm/tckota.h"

#include <ctype.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "host/common/hosttrace.h"
#include "host/common/settings.h"
#include "host/vm/httpclient.h"
#include "host/vm/vmshell.h"
#include "platform/atomicword.h"
#include "platform/lowmem.h"
#include "platform/p32.h"
#include "storage/qmmm.h"
#include "storage/qmms_manager.h"
#include "storage/qmms_ota.h"
#include "storage/qmms_suitefiles.h"
#include "vm/services/glue/mwe.h"
#include "vm/services/tckagent.h"
#include "vm/services/vmstart.h"

namespace {

// KIND_TRANSACTION carries a request to thread_kve, the client's events back to it, and a result
// to the control thread. KIND_STEP carries one of the step values below in its first word. A
// KIND_TIMER event starts a waiting descriptor fetch.
enum { KIND_STOP = 4, KIND_TRANSACTION = 53, KIND_STEP = 54, KIND_TIMER = 55 };
// STEP_ values go to the control thread's queue (2) and FETCH_ values go to thread_kve's queue
// (3). FETCH_START sets up memory and HTTP, and FETCH_FINISH tears them down.
enum { STEP_GO = 100, STEP_DONE = 200, STEP_ERROR = 900, FETCH_START = 1, FETCH_FINISH = 6 };
// ARENA_SIZE (2 MiB) is the low-memory block handed to qmmm_init.
enum { MAX_HEADERS = 6, NAME_SIZE = 32, VALUE_SIZE = 192, URL_SIZE = 260, ARENA_SIZE = 0x200000 };
// TX_ASKING lasts while the credentials callback runs and TX_ANSWERED after it returns, until the
// transaction ends with TX_IDLE.
enum { TX_IDLE = 0, TX_RUNNING = 1, TX_ANSWERED = 2, TX_ASKING = 3 };

// setHeader truncates longer names and values to fit these sizes, keeping each NUL-terminated.
struct Header {
    char name[NAME_SIZE];
    char value[VALUE_SIZE];
};

// A return of 0 ends the transfer. After a SENT event, or a RECEIVED event of a non-chunked body,
// no final event follows.
typedef int32_t (*TxCallback)(int32_t resultId, int32_t event, int32_t parameter);

// One transaction, filled on the control thread and run on thread_kve.
struct Request {
    // Echoed in every event and result so that the control thread can tell the descriptor's answer
    // from the JAR's.
    int32_t resultId;
    // The body goes here, at most size bytes.
    uint8_t* buffer;
    int32_t size;
    // request truncates the URL to URL_SIZE - 1 characters.
    char url[URL_SIZE];
    int32_t urlLength;
    Header headers[MAX_HEADERS];
    int32_t headerCount;
    // Every request built here is MK_HTTP_GET. The POST paths in exchange send body and
    // bodyLength.
    int32_t method;
    const uint8_t* body;
    int32_t bodyLength;
    TxCallback callback;
    // Authentication resends made so far: 0 on the first send, at most 2.
    int32_t attempts;
};

struct Client {
    int32_t state;  // atomic: read by the glue and thread_kve
    // A TX_ value written with atomicStore.
    int32_t txState;
    // The server's descriptor URL without its user:password part, which TckOtaStart moves to user
    // and password.
    char url[TCK_URL_MAX + 1];
    char user[64], password[64];
    uint8_t* readBuffer;  // the 4096-byte response buffer (and its NUL)
    // The descriptor body buffer of TCK_READ_BUFFER + 1 bytes; jadLength is the length of the body
    // it holds.
    uint8_t* jad;
    int32_t jadLength;
    // Allocated to the checked JAR size and freed right after the install.
    uint8_t* jar;
    int32_t jarSize;
    // A non-null arena tells finish to call qmmm_fini.
    void* arena;
    // HttpInitialize's answer; nonzero tells finish to call HttpShutdown.
    int32_t servicesStarted;
    char jarUrl[URL_SIZE];
    // The installed suite, or -1 for none; removeSuite deletes it after its run or a stop.
    int32_t suiteId;
    // Counts suites whose launch ended; it is reported when the cycle ends.
    int32_t suitesRun;
    int32_t busy;  // busy answers (503) in a row
    // Written by onChecked and onInstalled inside the qmms calls.
    int32_t checkStatus, installStatus;
    // The check's record: the JAR size and URL for the fetch, and the suite name for messages.
    QmmsCheckResult result;
    // The only request. request builds it on the control thread and TckOtaHttpTransaction runs it.
    Request request;
};

// The single client; TckOtaReset zeroes it before each cycle.
Client T;

// The connection of the transaction in progress, and whether a stop gave the transfer
// up: the stop (control thread) and the transaction (thread_kve) meet under the lock, so
// an abort asked before the open reaches the connection as soon as it is open.
struct Transfer {
    pthread_mutex_t lock;
    int32_t connection;  // -1: none
    bool aborted;
};

// Initialized statically, so the lock works before TckOtaReset runs.
Transfer Current = {PTHREAD_MUTEX_INITIALIZER, -1, false};

void setState(int32_t state) { atomicStore(&T.state, state); }

// The format takes a string and then an int, which is why callers pass "" or 0 for the one they do
// not use. The text goes both to stderr and to the trace log.
void say(const char* format, const char* a, int32_t n) {
    char text[512];
    snprintf(text, sizeof text, format, a, n);
    fprintf(stderr, "Movane_VM: %s\n", text);
    TraceLogA("tck: %s\n", text);
}

// Puts the words a, b and c in data bytes 0-3, 4-7 and 8-11, then posts to the queue selector
// names; here 2 is the control thread's queue and 3 is thread_kve's.
void post(int32_t selector, uint32_t sender, int32_t kind, int32_t a, int32_t b = 0, int32_t c = 0) {
    MweEvent e;
    memset(&e, 0, sizeof e);
    e.sender = sender;
    e.kind = kind;
    memcpy(e.data, &a, 4);
    memcpy(e.data + 4, &b, 4);
    memcpy(e.data + 8, &c, 4);
    mwe_postEvent(selector, &e);
}

// Reads back word 0, 1 or 2 of the layout post writes; memcpy makes no alignment assumption.
int32_t word(const MweEvent* e, int index) {
    int32_t v;
    memcpy(&v, e->data + index * 4, 4);
    return v;
}

// ---- the HTTP transaction (thread_kve) ----

// The client's events come back as host messages of thread_kve's queue.
int32_t bridge(int32_t id, int32_t event, int32_t parameter) {
    // The SSL session event is answered here and never queued, so await does not see it.
    if (event == MK_HTTP_EVENT_ESTABLISH_SSL_SESSION) return 1;
    post(3, 4, KIND_TRANSACTION, id, event, parameter);
    return 1;
}

// Waits for the event of the step just asked; false for an error event, another event,
// or the end of the queue.
bool await(int32_t expected, int32_t* parameter) {
    // Takes the next event off the queue. An event of another kind is consumed and ends the step
    // as a failure.
    MweEvent* e = nullptr;
    if (!mwe_receiveEvent(&e) || e->kind != KIND_TRANSACTION) return false;
    if (parameter != nullptr) *parameter = word(e, 2);
    // Only the event in word 1 is compared, not the connection id in word 0.
    return word(e, 1) == expected;
}

// The transaction's connection from its open to its close (-1); one whose transfer was
// given up already is aborted at once.
void watchConnection(int32_t id) {
    pthread_mutex_lock(&Current.lock);
    Current.connection = id;
    // An abort asked before the open found no connection; it takes effect here.
    if (id >= 0 && Current.aborted) MkHttpAbort(id);
    pthread_mutex_unlock(&Current.lock);
}

// Read under the lock, since abortTransfer writes the flag from the control thread.
bool transferAborted() {
    pthread_mutex_lock(&Current.lock);
    bool aborted = Current.aborted;
    pthread_mutex_unlock(&Current.lock);
    return aborted;
}

// A stop's end of the transfer in progress: a server may take the request and never
// answer, and the client's time-out is minutes long.
void abortTransfer() {
    pthread_mutex_lock(&Current.lock);
    Current.aborted = true;
    // An open connection is aborted now. One not yet open is aborted by watchConnection when it
    // registers.
    if (Current.connection >= 0) MkHttpAbort(Current.connection);
    pthread_mutex_unlock(&Current.lock);
}

void closeConnection(int32_t id) {
    // Unregistered first, so a later abortTransfer does not abort an id already closed.
    watchConnection(-1);
    // The CLOSED event is awaited only when the close was accepted, so that a later step does not
    // take it as its own event.
    if (MkHttpClose(id) == 0) await(MK_HTTP_EVENT_CLOSED, nullptr);
}

// The request headers in the low window, where the client reads their addresses.
struct LowHeaders {
    // The entries point at texts through p32Word, so both live in one lowCalloc block.
    MkHttpHeader entries[MAX_HEADERS];
    Header texts[MAX_HEADERS];
};

// Writes n upper-cased bytes and then a NUL, so to needs n + 1 bytes. from need not be
// NUL-terminated, since exchange passes raw response bytes.
void upperCopy(const char* from, char* to, int32_t n) {
    for (int32_t i = 0; i < n; i++) to[i] = (char)toupper((unsigned char)from[i]);
    to[n] = 0;
}

// upperName must already be upper case. Each stored name is upper-cased into a copy of NAME_SIZE
// bytes, which fits because setHeader keeps names shorter than that.
int32_t findHeader(const Request* r, const char* upperName) {
    for (int32_t i = 0; i < r->headerCount; i++) {
        char name[NAME_SIZE];
        upperCopy(r->headers[i].name, name, (int32_t)strlen(r->headers[i].name));
        if (strcmp(name, upperName) == 0) return i;
    }
    return -1;
}

// A header whose name matches in any case gets the new spelling and value in its old place;
// otherwise the header is appended. When MAX_HEADERS are already present, a new name is dropped
// silently.
void setHeader(Request* r, const char* name, const char* value) {
    char upper[NAME_SIZE];
    upperCopy(name, upper, (int32_t)strlen(name));
    int32_t i = findHeader(r, upper);
    if (i < 0) {
        if (r->headerCount == MAX_HEADERS) return;
        i = r->headerCount++;
    }
    snprintf(r->headers[i].name, NAME_SIZE, "%s", name);
    snprintf(r->headers[i].value, VALUE_SIZE, "%s", value);
}

// The value is "Basic " followed by the base64 of user:password; for example, user "tck" and
// password "pw" encode "tck:pw". pair holds two 63-character fields and the colon, and encoded
// holds their 172-character encoding.
void addBasic(Request* r, const char* header, const char* user, const char* password) {
    char pair[130], encoded[180], value[VALUE_SIZE];
    int n = snprintf(pair, sizeof pair, "%s:%s", user, password);
    encoded[qmms_base64Encode(pair, n, encoded)] = 0;
    snprintf(value, sizeof value, "Basic %s", encoded);
    setHeader(r, header, value);
}

// A header line's value from the upper-cased header text (its position is the same in
// the original text); -1 when the line is not there.
int32_t headerValueAt(const char* upper, const char* key) {
    // Searches the whole text given. For example, the key "CONTENT-LENGTH: " found at offset 40
    // gives 56, where the value starts.
    const char* at = strstr(upper, key);
    return at != nullptr ? (int32_t)(at - upper) + (int32_t)strlen(key) : -1;
}

// Passed through TckDecodeChunked to readMore and chunkDone: the connection to read, the response
// status, and the request whose callback reports progress.
struct ChunkContext {
    int32_t id;
    int32_t status;
    Request* request;
};

// Waits for the READ event. Returns the count read, 0 at the end of the stream or when there is no
// room, and -1 when the read fails.
int32_t readMore(void* context, uint8_t* buffer, int32_t room) {
    ChunkContext* c = (ChunkContext*)context;
    int32_t n = 0;
    if (room < 1) return 0;
    if (MkHttpRead(c->id, buffer, room) != 0 || !await(MK_HTTP_EVENT_READ, &n)) return -1;
    return n;
}

// Reports progress only for a 200 answer with bytes received; any other answer goes on with 1. A
// callback answer of 0 makes the decoder fail.
int32_t chunkDone(void* context, int32_t total) {
    ChunkContext* c = (ChunkContext*)context;
    if (c->status != 200 || total < 1) return 1;
    return c->request->callback(c->request->resultId, TCK_EVENT_RECEIVED, total);
}

// One exchange; answers the final event's parameter through out: the status, or a
// transaction code (negative), or 0 for an abort that makes no final callback.
// Returns 1 when the request is to be sent again (authentication).
int32_t exchange(Request* r, LowHeaders* low, int32_t* outcome, int32_t* total) {
    // A URL that ParseUrl rejects fails with TCK_BAD_URL before any connection is made.
    int32_t parts[16];
    if (ParseUrl(r->url, r->urlLength, parts) < 0) {
        *outcome = -TCK_BAD_URL;
        return 0;
    }
    // A stop that came before the open ends the exchange without connecting.
    if (transferAborted()) {
        *outcome = -TCK_FAILED;
        return 0;
    }
    int32_t id = MkHttpOpen(r->url, r->urlLength, r->method, r->resultId);
    if (id < 0) {
        *outcome = -TCK_FAILED;
        return 0;
    }
    // Registered right after the open, so an abort from here on reaches this connection.
    watchConnection(id);
    *outcome = -TCK_FAILED;
    // From here on, every early return reports the preset -TCK_FAILED unless the step sets another
    // code.
    if (!await(MK_HTTP_EVENT_CONNECTED, nullptr)) {
        closeConnection(id);
        return 0;
    }
    // A POST keeps its Content-Length header only if it matches the body, such as "12" for a
    // 12-byte body. A different value fails with TCK_LENGTH_MISMATCH, and a missing header is
    // added.
    if (r->method == MK_HTTP_POST) {
        int32_t i = findHeader(r, "CONTENT-LENGTH");
        char length[16];
        snprintf(length, sizeof length, "%d", r->bodyLength);
        if (i >= 0 && strcmp(r->headers[i].value, length) != 0) {
            *outcome = -TCK_LENGTH_MISMATCH;
            closeConnection(id);
            return 0;
        }
        if (i < 0) setHeader(r, "Content-Length", length);
    }
    // Copied into low memory on each attempt, because a 401 resend may have added headers. The
    // client reads the copies through 32-bit addresses.
    for (int32_t i = 0; i < r->headerCount; i++) {
        low->texts[i] = r->headers[i];
        low->entries[i].name = p32Word(low->texts[i].name);
        low->entries[i].nameLength = (int32_t)strlen(low->texts[i].name);
        low->entries[i].value = p32Word(low->texts[i].value);
        low->entries[i].valueLength = (int32_t)strlen(low->texts[i].value);
    }
    if (r->headerCount > 0 &&
        (MkHttpWriteHeader(id, low->entries, r->headerCount) != 0 || !await(MK_HTTP_EVENT_HEADERS_WRITTEN, nullptr))) {
        closeConnection(id);
        return 0;
    }
    // Sends the body in pieces of at most 1024 bytes, advancing by the count the client reports
    // written. A SENT answer of 0 sets outcome 0, so transact makes no final callback.
    for (int32_t sent = 0; r->method == MK_HTTP_POST && sent < r->bodyLength;) {
        int32_t piece = r->bodyLength - sent < 1024 ? r->bodyLength - sent : 1024;
        int32_t n = 0;
        if (MkHttpWrite(id, r->body + sent, piece) != 0 || !await(MK_HTTP_EVENT_BODY_WRITTEN, &n)) {
            closeConnection(id);
            return 0;
        }
        sent += n;
        if (r->callback(r->resultId, TCK_EVENT_SENT, n) == 0) {
            *outcome = 0;
            closeConnection(id);
            return 0;
        }
    }
    if (MkHttpFinishRequest(id) != 0 || !await(MK_HTTP_EVENT_REQUEST_FINISHED, nullptr)) {
        closeConnection(id);
        return 0;
    }
    uint8_t* head = T.readBuffer;
    memset(head, 0, TCK_READ_BUFFER + 1);
    int32_t n = 0;
    // The first read must hold at least the 12 bytes of "HTTP/1.1 200". The buffer was cleared and
    // has one spare byte, so the text stays NUL-terminated for strstr.
    if (MkHttpRead(id, head, TCK_READ_BUFFER) != 0 || !await(MK_HTTP_EVENT_READ, &n) || n < 12) {
        closeConnection(id);
        return 0;
    }
    // Static, so a buffer of TCK_READ_BUFFER bytes does not sit on the stack.
    static char upper[TCK_READ_BUFFER + 1];
    upperCopy((const char*)head, upper, n);
    const char* end = strstr(upper, "\r\n\r\n");
    // Without a blank line in the first read, the whole read counts as header and no body bytes
    // are left over.
    int32_t headerLength = end != nullptr ? (int32_t)(end - upper) + 4 : n;
    // The status is the three characters after "HTTP/1.1 "; for example, "HTTP/1.1 401
    // Unauthorized" gives 401.
    char code[4] = {upper[9], upper[10], upper[11], 0};
    int32_t status = atoi(code);

    // Attempt 0 asks for credentials only when none are known, and attempt 1 always asks, since
    // the ones sent were refused. From attempt 2 on, the 401 falls through and ends as an ordinary
    // failed answer.
    if (status == 401) {
        // Only a Basic challenge can be answered.
        int32_t basic = headerValueAt(upper, "WWW-AUTHENTICATE: BASIC");
        if (basic < 0) {
            *outcome = -TCK_NOT_BASIC;
            closeConnection(id);
            return 0;
        }
        if (r->attempts < 2) {
            if (T.user[0] == 0 || T.password[0] == 0 || r->attempts == 1) {
                // The state stays TX_ASKING while the callback runs. An answer of 0 closes with
                // the preset TCK_FAILED.
                atomicStore(&T.txState, TX_ASKING);
                if (r->callback(r->resultId, TCK_EVENT_CREDENTIALS, 0) == 0) {
                    closeConnection(id);
                    return 0;
                }
                atomicStore(&T.txState, TX_ANSWERED);
            }
            if (r->attempts == 0 && findHeader(r, "WWW-AUTHENTICATE") < 0) {
                // the challenge's own words, from the original text up to the line's end
                int32_t from = basic - 5;
                int32_t to = from;
                while (to < headerLength && head[to] != '\r' && head[to] != '\n') to++;
                char value[VALUE_SIZE];
                int32_t length = to - from < VALUE_SIZE - 1 ? to - from : VALUE_SIZE - 1;
                memcpy(value, head + from, (size_t)length);
                value[length] = 0;
                setHeader(r, "WWW-Authenticate", value);
            }
            // Replaces any Authorization header. Returning 1 makes transact run the exchange again
            // on a new connection.
            addBasic(r, "Authorization", T.user, T.password);
            r->attempts++;
            closeConnection(id);
            return 1;
        }
    }

    int32_t got = 0;
    // The body bytes that came with the first read.
    int32_t leftover = n - headerLength;
    // Matched together with its CR LF, so only a value of exactly chunked on its line counts.
    if (headerValueAt(upper, "TRANSFER-ENCODING: CHUNKED\r\n") >= 0) {
        // The leftover body moves to the front of head, which then serves as the decoder's working
        // buffer.
        memmove(head, head + headerLength, (size_t)leftover);
        ChunkContext context = {id, status, r};
        got = TckDecodeChunked(head, TCK_READ_BUFFER, leftover, readMore, r->buffer, r->size, chunkDone, &context);
        if (got < 0) {
            *outcome = got;
            closeConnection(id);
            return 0;
        }
    } else {
        // Without Content-Length, the request's buffer size bounds the body.
        int32_t limit = r->size;
        int32_t at = headerValueAt(upper, "CONTENT-LENGTH: ");
        bool announced = at >= 0;
        if (announced) {
            int64_t length = 0;
            // Parsing stops at the first non-digit, and accumulation stops once past INT32_MAX, so
            // a huge value still exceeds any size. For example, 5000 against a 4096-byte buffer
            // fails with TCK_TOO_LARGE. A value with no digits gives 0.
            while (at < headerLength && isdigit((unsigned char)upper[at]) && length <= INT32_MAX)
                length = length * 10 + (upper[at++] - '0');
            if (length > r->size) {
                *outcome = -TCK_TOO_LARGE;
                closeConnection(id);
                return 0;
            }
            limit = (int32_t)length;
        }
        // More body in the first read than was announced is a mismatch.
        if (leftover > limit) {
            *outcome = -TCK_LENGTH_MISMATCH;
            closeConnection(id);
            return 0;
        }
        memcpy(r->buffer, head + headerLength, (size_t)leftover);
        got = leftover;
        // Reads until the limit or until a read returns 0 bytes. Progress is reported only for a
        // 200 answer, and an answer of 0 ends with outcome 0.
        while (got < limit) {
            int32_t k = 0;
            if (MkHttpRead(id, r->buffer + got, limit - got) != 0 || !await(MK_HTTP_EVENT_READ, &k) || k < 0) {
                closeConnection(id);
                return 0;
            }
            if (k == 0) break;
            got += k;
            if (status == 200 && r->callback(r->resultId, TCK_EVENT_RECEIVED, got) == 0) {
                *outcome = 0;
                closeConnection(id);
                return 0;
            }
        }
        // An announced length must be met exactly.
        if (announced && got != limit) {
            *outcome = -TCK_LENGTH_MISMATCH;
            closeConnection(id);
            return 0;
        }
        // a body without a length that fills the buffer must end there: cut short, a
        // JAR would be lost data
        int32_t more = 0;
        // One more read must report 0 bytes. More bytes give TCK_TOO_LARGE, and a failed read
        // gives TCK_FAILED.
        if (!announced && got == limit &&
            (MkHttpRead(id, head, TCK_READ_BUFFER) != 0 || !await(MK_HTTP_EVENT_READ, &more) || more != 0)) {
            *outcome = more > 0 ? -TCK_TOO_LARGE : -TCK_FAILED;
            closeConnection(id);
            return 0;
        }
    }
    // Every complete answer ends here with its status and byte count, such as a 404; transact
    // turns anything other than 200 into a failure.
    closeConnection(id);
    *outcome = status;
    *total = got;
    return 0;
}

// Runs the request to its end. bridge is the client's notifier only for the duration, and exchange
// repeats while it asks for a resend. The outcome becomes one final callback: DONE with the byte
// count for 200, or FAILED with a positive code. That code is either a negated transaction code
// (-TCK_TOO_LARGE gives TCK_TOO_LARGE) or the HTTP status, such as 503. An outcome of 0 gets no
// callback.
void transact(Request* r) {
    atomicStore(&T.txState, TX_RUNNING);
    // Without low memory for the headers, nothing is sent and the preset TCK_FAILED is reported.
    LowHeaders* low = (LowHeaders*)lowCalloc(1, sizeof(LowHeaders));
    int32_t outcome = -TCK_FAILED, total = 0;
    if (low != nullptr) {
        MkHttpSetNotify(bridge);
        while (exchange(r, low, &outcome, &total) == 1) {
        }
        MkHttpSetNotify(nullptr);
        lowFree(low);
    }
    atomicStore(&T.txState, TX_IDLE);
    if (outcome == 0) return;  // aborted by the callback
    if (outcome == 200) {
        r->callback(r->resultId, TCK_EVENT_DONE, total);
    } else {
        r->callback(r->resultId, TCK_EVENT_FAILED, outcome < 0 ? -outcome : outcome);
    }
}

// ---- the cycle (VM control thread) ----

int32_t onTransaction(int32_t resultId, int32_t event, int32_t parameter) {
    // Progress and the credentials question are answered with 1 (go on), which keeps the known
    // credentials. Only the transaction's end reaches the control thread.
    if (event == TCK_EVENT_RECEIVED || event == TCK_EVENT_SENT || event == TCK_EVENT_CREDENTIALS) return 1;
    // An event below 1 becomes STEP_ERROR, which ends the cycle as stopped.
    if (event < 1) {
        post(2, 3, KIND_STEP, STEP_ERROR);
        return 1;
    }
    post(2, 3, KIND_TRANSACTION, resultId, event, parameter);
    return 1;
}

// Rebuilds the single request on the control thread and posts its result id to thread_kve. The
// descriptor GET carries "content-length: 0". Known credentials go in from the start.
void request(int32_t resultId, const char* url, uint8_t* buffer, int32_t size, bool jadHeader) {
    Request& r = T.request;
    memset(&r, 0, sizeof r);
    r.resultId = resultId;
    r.buffer = buffer;
    r.size = size;
    snprintf(r.url, sizeof r.url, "%s", url);
    r.urlLength = (int32_t)strlen(r.url);
    r.method = MK_HTTP_GET;
    r.callback = onTransaction;
    if (jadHeader) setHeader(&r, "content-length", "0");
    if (T.user[0] != 0 && T.password[0] != 0) addBasic(&r, "Authorization", T.user, T.password);
    post(3, 2, KIND_TRANSACTION, resultId);
}

// A first of -1 carries the failing status in second. A first and second both equal to
// QMMS_CHECK_STEPS mean the check passed. Other reports change nothing.
int32_t onChecked(int32_t first, int32_t second, int32_t, void*) {
    if (first == -1) T.checkStatus = second;
    if (first == QMMS_CHECK_STEPS && second == QMMS_CHECK_STEPS) T.checkStatus = QMMS_OTA_SUCCESS;
    return 1;
}

// A first of -1 carries the failing status. A positive first equal to second is the last step and
// brings the new suite's id in third.
int32_t onInstalled(int32_t first, int32_t second, int32_t third, void*) {
    if (first == -1) T.installStatus = second;
    if (first > 0 && first == second) {
        T.installStatus = QMMS_OTA_SUCCESS;
        T.suiteId = third;
    }
    return 1;
}

// The end of the cycle: thread_kve ends the services and then the program.
int32_t stop(int32_t state) {
    // The state is set before FETCH_FINISH is posted, so the teardown on thread_kve sees an ended
    // state and destroys the main window. The return of 2 is what TckOtaOnEvent gives once the
    // cycle is over.
    setState(state);
    // Only a failed cycle records the not-started exit status; NO_MORE ends without it.
    if (state == TCK_STATE_STOPPED) mwe_noteExitStatus(MWE_EXIT_NOT_STARTED);
    post(3, 2, KIND_STEP, FETCH_FINISH);
    return 2;
}

// suiteId becomes -1 whether the removal worked or not, so a second call does nothing.
void removeSuite() {
    if (T.suiteId < 0) return;
    if (qmms_removeSuiteFiles(T.suiteId) != 0) say("test suite %s%d could not be removed", "", T.suiteId);
    T.suiteId = -1;
}

// The end a stop asks for (the window closed, a signal): the suite installed for a test
// goes, and the program ends as after the last test.
int32_t stopped() {
    // A busy-server wait still pending must not fire after the end.
    mwe_killTimer(MWE_TIMER_TEST_CLIENT);
    removeSuite();
    say("the test cycle was stopped%s (%d run)", "", T.suitesRun);
    return stop(TCK_STATE_NO_MORE);
}

// Launch states other than the end go on to the glue's handler. At the end, the suite is removed
// and the messages the run left in thread_kve's queue are freed. Unless a stop or a refused test
// server ends the cycle, FETCH_START sets up again, since finish freed everything before the
// launch.
void onLaunchState(int32_t code) {
    if (code != MWE_STATE_ENDED) {
        mwe_stateCallback(code);
        return;
    }
    T.suitesRun++;
    removeSuite();
    while (MweMsg* m = mwe_getMsg(MWE_QUEUE_KVE)) mwe_freeMsg(m);
    // the stop destroyed the suite: no test after it
    if (mwe_isStopAsked()) {
        stopped();
        return;
    }
    // a harness whose agent refuses its server would refuse it in every run
    if (mwe_lastStartResult() == MV_START_TEST_SERVER_REFUSED) {
        char why[400];
        if (mwe_takeStartFailure(why, (int32_t)sizeof why) == 0) snprintf(why, sizeof why, "its server is unusable");
        say("the test run could not start: %s", why, 0);
        stop(TCK_STATE_STOPPED);
        return;
    }
    setState(TCK_STATE_FETCH_JAD);
    post(3, 2, KIND_STEP, FETCH_START);
}

// Reads at most TCK_READ_BUFFER bytes into T.jad, leaving the spare byte.
void fetchDescriptor() {
    setState(TCK_STATE_JAD);
    request(TCK_RESULT_JAD, T.url, T.jad, TCK_READ_BUFFER, true);
}

int32_t onDescriptor(int32_t event, int32_t parameter) {
    // a busy server is asked again after a wait that grows as the agent's does: asked at
    // once, it would get thousands of requests a second
    if (event == TCK_EVENT_FAILED && parameter == 503) {
        // For example, the third 503 in a row waits mvTck_retryDelay(3) milliseconds.
        int32_t delay = mvTck_retryDelay(++T.busy);
        TraceLogA("tck: the test server is busy (503); asking again in %d ms\n", delay);
        // Back to FETCH_JAD, the only state in which the timer's event fetches again.
        setState(TCK_STATE_FETCH_JAD);
        if (!mwe_setTimer((uint32_t)delay, MWE_TIMER_TEST_CLIENT)) {
            say("the test cycle cannot wait for the busy server %s", T.url, 0);
            return stop(TCK_STATE_STOPPED);
        }
        return 0;
    }
    // Any other answer ends the run of busy answers.
    T.busy = 0;
    if (event != TCK_EVENT_DONE) {
        say("the test server's descriptor %s could not be fetched (%d)", T.url, parameter);
        return stop(TCK_STATE_STOPPED);
    }
    // An empty descriptor is the server's sign that no tests are left.
    if (parameter < 1) {
        say("the test server has no more tests%s (%d run)", "", T.suitesRun);
        return stop(TCK_STATE_NO_MORE);
    }
    T.jadLength = parameter;
    QmmsSource jad = {}, none = {};
    jad.kind = QMMS_SOURCE_MEMORY;
    jad.address = T.jad;
    jad.size = (uint32_t)parameter;
    none.kind = QMMS_SOURCE_NONE;
    // Preset so that a check which reports nothing counts as refused.
    T.checkStatus = QMMS_OTA_INTERNAL;
    // The descriptor comes from memory under the server's URL, with no JAR yet.
    qmms_setDownloadInfo(0, &jad, T.url, &none, 0, &T.result, onChecked, onInstalled);
    qmms_ota_checkJADInternal();
    if (T.checkStatus != QMMS_OTA_SUCCESS) {
        say("the test's descriptor was refused%s (status %d)", "", T.checkStatus);
        return stop(TCK_STATE_STOPPED);
    }
    // atoi gives 0 for a missing or non-numeric size, which the range check below refuses.
    T.jarSize = atoi(T.result.jarSize);
    // the check keeps only a URL its record holds whole; this client fetches no longer one
    if (T.result.jarUrl[0] == 0) {
        say("the test's descriptor names a JAR URL%s longer than %d bytes, which this client does not fetch", "", 255);
        return stop(TCK_STATE_STOPPED);
    }
    snprintf(T.jarUrl, sizeof T.jarUrl, "%s", T.result.jarUrl);
    if (T.jarSize < 1 || T.jarSize > QMMS_MAX_JAR_SIZE) {
        say("the test's descriptor gives no usable JAR size%s (%d)", "", T.jarSize);
        return stop(TCK_STATE_STOPPED);
    }
    // Any JAR buffer still held is freed first.
    lowFree(T.jar);
    T.jar = (uint8_t*)lowAlloc((size_t)T.jarSize);
    if (T.jar == nullptr) {
        say("no memory for the test's JAR%s (%d bytes)", "", T.jarSize);
        return stop(TCK_STATE_STOPPED);
    }
    // FETCH_JAR together with STEP_DONE makes TckOtaOnEvent start the JAR request.
    setState(TCK_STATE_FETCH_JAR);
    post(2, 3, KIND_STEP, STEP_DONE);
    return 0;
}

// parameter is the byte count on DONE and a positive code on FAILED. TCK_TOO_LARGE means the body
// exceeded the descriptor's size, either by its announced length or by extra bytes.
int32_t onArchive(int32_t event, int32_t parameter) {
    if (event != TCK_EVENT_DONE || parameter < 1) {
        if (parameter == TCK_TOO_LARGE) {
            say("the JAR %s is larger than its descriptor says (%d bytes)", T.jarUrl, T.jarSize);
        } else {
            say("the JAR %s could not be fetched (%d)", T.jarUrl, parameter);
        }
        return stop(TCK_STATE_STOPPED);
    }
    QmmsSource jar = {};
    jar.kind = QMMS_SOURCE_MEMORY;
    jar.address = T.jar;
    jar.size = (uint32_t)parameter;
    // Presets, so an install that reports nothing counts as failed and no stale id is removed.
    T.installStatus = QMMS_OTA_INTERNAL;
    T.suiteId = -1;
    qmms_setDownloadInfo(0, nullptr, nullptr, &jar, 0, &T.result, onChecked, onInstalled);
    // Installs from the JAR in memory; the buffer is freed right after, whether or not the install
    // succeeded.
    qmms_parseManifest();
    lowFree(T.jar);
    T.jar = nullptr;
    if (T.installStatus != QMMS_OTA_SUCCESS || T.suiteId < 0) {
        say("the test suite %s was not installed (status %d)", T.result.name, T.installStatus);
        return stop(TCK_STATE_STOPPED);
    }
    setState(TCK_STATE_INSTALLED);
    post(2, 3, KIND_STEP, STEP_DONE);
    return 0;
}

// A stop: a transaction in progress is aborted and its end (which comes at once) ends the
// cycle, a suite launched ends by the glue's stop and its end ends the cycle; in any
// other state the cycle ends here.
int32_t onStop(const MweEvent* record, int32_t state) {
    // During a transfer, the first stop aborts it and returns. Because the stop is still asked,
    // the transaction's end event is routed here again; its result id is recognised and it ends
    // the cycle.
    if (state == TCK_STATE_JAD || state == TCK_STATE_JAR) {
        bool ended = record->kind == KIND_TRANSACTION &&
                     word(record, 0) == (state == TCK_STATE_JAD ? TCK_RESULT_JAD : TCK_RESULT_JAR);
        if (ended) return stopped();
        abortTransfer();
        return 0;
    }
    if (state == TCK_STATE_LAUNCHED) {
        // the launch is still queued behind the glue's stop, which found no run: once
        // more, behind the launch, the glue takes it as a stop of the starting MIDlet
        if (record->kind == KIND_STOP) mwe_postEvent(2, record);
        return 0;
    }
    // Any other state ends at once, including a wait for a busy server.
    return stopped();
}

// ---- the fetch steps (thread_kve) ----

void finish() {
    // Frees what FETCH_START and the descriptor step allocated. Each service is shut down only if
    // it was started, so finish serves after a partial set-up, before each launch and at the end.
    lowFree(T.readBuffer);
    lowFree(T.jad);
    lowFree(T.jar);
    T.readBuffer = T.jad = T.jar = nullptr;
    if (T.servicesStarted) HttpShutdown();
    T.servicesStarted = 0;
    if (T.arena != nullptr) {
        qmmm_fini();
        lowFree(T.arena);
        T.arena = nullptr;
    }
}

}  // namespace

// Decodes a chunked body into out and returns its length or a negative TCK code. buffer holds
// length bytes, pos is the parse point, and readMore appends more bytes. For example,
// "5\r\nhello\r\n0\r\n\r\n" copies hello, calls onChunk with 5, and returns 5 at the zero-size
// chunk; trailers are not read.
int32_t TckDecodeChunked(uint8_t* buffer, int32_t capacity, int32_t length, TckReadMoreFn readMore, uint8_t* out,
                         int32_t outSize, TckChunkFn onChunk, void* context) {
    int32_t pos = 0, total = 0;
    for (;;) {
        // the size line, whole in the buffer
        int32_t eol = -1;
        // While the size line is incomplete, the unread bytes move to the front and more are read.
        // A full buffer with no CR LF is malformed. An end of stream is a clean end only between
        // chunks with nothing left over.
        for (;;) {
            for (int32_t i = pos; i + 1 < length; i++) {
                if (buffer[i] == '\r' && buffer[i + 1] == '\n') {
                    eol = i;
                    break;
                }
            }
            if (eol >= 0) break;
            memmove(buffer, buffer + pos, (size_t)(length - pos));
            length -= pos;
            pos = 0;
            if (length == capacity) return -TCK_BAD_CHUNK;
            int32_t n = readMore(context, buffer + length, capacity - length);
            if (n < 0) return -TCK_FAILED;
            if (n == 0) return length == 0 ? total : -TCK_BAD_CHUNK;
            length += n;
        }
        int64_t size = 0;
        int32_t digits = 0;
        // Hex digits run up to a ';', whose extension is skipped, or to the line end; for example,
        // "1a;x" gives 26. Any other character, or no digit at all, is malformed.
        for (int32_t i = pos; i < eol && buffer[i] != ';'; i++) {
            int c = toupper(buffer[i]);
            if (!isxdigit(c)) return -TCK_BAD_CHUNK;
            size = size * 16 + (isdigit(c) ? c - '0' : c - 'A' + 10);
            // Checked at each digit, so size never overflows its 64 bits.
            if (size > INT32_MAX) return -TCK_TOO_LARGE;
            digits++;
        }
        if (digits == 0) return -TCK_BAD_CHUNK;
        pos = eol + 2;
        if (size == 0) return total;
        // A chunk must fit in the room left in out.
        if (size > outSize - total) return -TCK_TOO_LARGE;
        for (int32_t left = (int32_t)size; left > 0;) {
            // Once the buffer is drained, it is refilled whole from its start.
            if (pos == length) {
                pos = length = 0;
                int32_t n = readMore(context, buffer, capacity);
                if (n < 0) return -TCK_FAILED;
                if (n == 0) return -TCK_BAD_CHUNK;
                length = n;
            }
            int32_t take = length - pos < left ? length - pos : left;
            memcpy(out + total, buffer + pos, (size_t)take);
            total += take;
            pos += take;
            left -= take;
        }
        // the CR LF after the chunk's bytes
        while (length - pos < 2) {
            // Fewer than two bytes remain for the CR LF, so they move to the front before the
            // read.
            memmove(buffer, buffer + pos, (size_t)(length - pos));
            length -= pos;
            pos = 0;
            int32_t n = readMore(context, buffer + length, capacity - length);
            if (n < 0) return -TCK_FAILED;
            if (n == 0) return -TCK_BAD_CHUNK;
            length += n;
        }
        if (buffer[pos] != '\r' || buffer[pos + 1] != '\n') return -TCK_BAD_CHUNK;
        pos += 2;
        // onChunk sees the running total; an answer of 0 ends the decode as failed.
        if (onChunk != nullptr && onChunk(context, total) == 0) return -TCK_FAILED;
    }
}

bool TckSplitCredentials(const char* url, char* plain, int plainSize, char* user, int userSize, char* password,
                         int passwordSize) {
    user[0] = password[0] = 0;
    snprintf(plain, (size_t)plainSize, "%s", url);
    const char* scheme = strstr(url, "://");
    if (scheme == nullptr) return false;
    const char* host = scheme + 3;
    const char* slash = strchr(host, '/');
    const char* at = strchr(host, '@');
    if (at == nullptr || (slash != nullptr && at > slash)) return false;
    const char* colon = (const char*)memchr(host, ':', (size_t)(at - host));
    const char* userEnd = colon != nullptr ? colon : at;
    snprintf(user, (size_t)userSize, "%.*s", (int)(userEnd - host), host);
    if (colon != nullptr) snprintf(password, (size_t)passwordSize, "%.*s", (int)(at - colon - 1), colon + 1);
    snprintf(plain, (size_t)plainSize, "%.*s%s", (int)(host - url), url, at + 1);
    return true;
}

// Rejects a null URL, or one longer than T.url's TCK_URL_MAX characters, with -1. It then resets
// the client, takes the credentials out of the URL and posts STEP_GO to the control thread.
int32_t TckOtaStart(const char* url) {
    if (url == nullptr) return -1;
    size_t length = strlen(url);
    if (length > TCK_URL_MAX) {
        fprintf(stderr, "Movane_VM: -tckauto: the test server's URL has %zu characters; at most %d are allowed\n",
                length, (int)TCK_URL_MAX);
        TraceLogA("tck: the test server's URL is longer than %d characters\n", (int)TCK_URL_MAX);
        return -1;
    }
    TckOtaReset();
    TckSplitCredentials(url, T.url, (int)sizeof T.url, T.user, (int)sizeof T.user, T.password, (int)sizeof T.password);
    setState(TCK_STATE_FETCH_JAD);
    post(2, 1, KIND_STEP, STEP_GO);
    return 0;
}

// suiteId is -1 rather than 0 because removeSuite treats only negative ids as none. The transfer
// record is reset under its lock.
void TckOtaReset(void) {
    memset(&T, 0, sizeof T);
    T.suiteId = -1;
    pthread_mutex_lock(&Current.lock);
    Current.connection = -1;
    Current.aborted = false;
    pthread_mutex_unlock(&Current.lock);
}

// An atomic read, usable from any thread.
int32_t TckOtaState(void) { return atomicLoad(&T.state); }

// Returns only after the final callback. Meanwhile the client's events are awaited on this same
// queue.
int32_t TckOtaHttpTransaction(const MweEvent*) {
    transact(&T.request);
    return 0;
}

// FETCH_START needs a nonzero JavaHeapSize setting and allocates the arena and both buffers; after
// a partial allocation, finish frees what exists and STEP_ERROR stops the cycle. FETCH_FINISH
// frees everything, then either destroys the main window in an ended state or lets the control
// thread launch the suite.
int32_t TckOtaFetchStep(const MweEvent* record) {
    int32_t value = word(record, 0);
    if (value == FETCH_START) {
        if (ReadSettingDword("JavaHeapSize") == 0) {
            say("the test cycle needs the JavaHeapSize setting%s", "", 0);
            post(2, 3, KIND_STEP, STEP_ERROR);
            return 0;
        }
        qmms_init(0);
        T.arena = lowAlloc(ARENA_SIZE);
        T.readBuffer = (uint8_t*)lowAlloc(TCK_READ_BUFFER + 1);
        T.jad = (uint8_t*)lowAlloc(TCK_READ_BUFFER + 1);
        if (T.arena == nullptr || T.readBuffer == nullptr || T.jad == nullptr) {
            say("no memory for the test cycle%s", "", 0);
            finish();
            post(2, 3, KIND_STEP, STEP_ERROR);
            return 0;
        }
        qmmm_init(T.arena, ARENA_SIZE);
        T.servicesStarted = HttpInitialize();
        post(2, 3, KIND_STEP, STEP_DONE);
        return 0;
    }
    if (value == FETCH_FINISH) {
        finish();
        int32_t state = TckOtaState();
        if (state == TCK_STATE_NO_MORE || state == TCK_STATE_STOPPED) {
            PostToMainWindow(WM_DESTROY, 0, 0);
            return 2;
        }
        post(2, 3, KIND_STEP, STEP_DONE);
    }
    return 0;
}

// Once the cycle has ended, every event gets 2. A stop event, or any event while a stop is asked,
// goes to onStop. A transaction result counts only when its id matches the state it was asked in;
// any other is dropped. STEP_DONE moves FETCH_JAD to JAD, FETCH_JAR to JAR, INSTALLED to FINISHING
// and FINISHING to LAUNCHED.
int32_t TckOtaOnEvent(const MweEvent* record) {
    int32_t state = TckOtaState();
    if (state == TCK_STATE_NO_MORE || state == TCK_STATE_STOPPED) return 2;
    if (record->kind == KIND_STOP || mwe_isStopAsked()) return onStop(record, state);
    if (record->kind == KIND_TIMER) {
        if (state == TCK_STATE_FETCH_JAD) fetchDescriptor();
        return 0;
    }
    if (record->kind == KIND_TRANSACTION) {
        int32_t id = word(record, 0), event = word(record, 1), parameter = word(record, 2);
        if (id == TCK_RESULT_JAD && state == TCK_STATE_JAD) return onDescriptor(event, parameter);
        if (id == TCK_RESULT_JAR && state == TCK_STATE_JAR) return onArchive(event, parameter);
        return 0;
    }
    switch (word(record, 0)) {
        case STEP_GO:
            // STEP_GO only forwards to thread_kve, whose set-up answers STEP_DONE while the state
            // is still FETCH_JAD.
            post(3, 2, KIND_STEP, FETCH_START);
            return 0;
        case STEP_ERROR:
            return stop(TCK_STATE_STOPPED);
        case STEP_DONE:
            switch (state) {
                case TCK_STATE_FETCH_JAD:
                    fetchDescriptor();
                    return 0;
                case TCK_STATE_FETCH_JAR:
                    setState(TCK_STATE_JAR);
                    request(TCK_RESULT_JAR, T.jarUrl, T.jar, T.jarSize, false);
                    return 0;
                case TCK_STATE_INSTALLED:
                    setState(TCK_STATE_FINISHING);
                    post(3, 2, KIND_STEP, FETCH_FINISH);
                    return 0;
                case TCK_STATE_FINISHING:
                    setState(TCK_STATE_LAUNCHED);
                    // onLaunchState receives the launch's states, and the end of the run starts
                    // the next cycle.
                    qmms_postLaunchDefault(T.suiteId, 0, (uintptr_t)onLaunchState);
                    return 0;
                default:
                    return 0;
            }
        default:
            return 0;
    }
}
