// The client keeps one request slot and one worker slot under one lock. A call stores its
// arguments and a command; the worker takes the command, runs it on the internet session
// without the lock, and posts its event. A second command while one is in hand is
// refused, so none is lost. Closing releases both slots before the CLOSED event goes
// out, so the next open the event allows finds them free. Ending the client aborts the
// worker's wait on the network and gives it 200 ms; a worker still held after that (in
// an event the VM does not take) is left to end alone and frees what it held. An abort
// of one connection ends its waits the same way and leaves the client as it was.
#include "host/vm/httpclient.h"

#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "host/common/connmgr.h"
#include "host/common/hosttrace.h"
#include "host/common/settings.h"
#include "host/vm/vmshell.h"
#include "platform/atomicword.h"
#include "platform/fs.h"
#include "platform/inet.h"
#include "platform/p32.h"
#include "vm/services/events.h"

namespace {

enum Command { CMD_NONE, CMD_CONNECT, CMD_HEADERS, CMD_BODY, CMD_FINISH, CMD_READ, CMD_CLOSE, CMD_STOP };
enum State { ST_NONE, ST_OPENED, ST_HEADERS, ST_BODY, ST_FINISH, ST_READ, ST_CLOSING };

// What a worker that outlived the end of its client still holds, freed by it when it
// comes back from the network or the event it was in.
struct Orphan {
    InetRequest* request;
    InetSession* session;
};

struct Client {
    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable ended;
    std::thread worker;
    bool running = false;
    bool workerEnded = false;
    // the worker waits for a command (or has not come to wait yet): nothing but the
    // processor stands between it and its end
    bool workerIdle = false;
    // each start of the client has its own worker; a worker of an earlier one is an orphan
    uint32_t generation = 0;
    std::map<uint32_t, Orphan> orphans;
    ConnMgrConnection startup = 0;
    InetSession* session = nullptr;
    int32_t nextId = 1;
    int32_t liveConnections = 0;
    bool acquiredData = false;

    // request slot
    int32_t id = -1;
    std::string url;
    int verb = 0;
    bool https = false;
    InetRequest* request = nullptr;
    const MkHttpHeader* headers = nullptr;
    int32_t headerCount = 0;
    const char* body = nullptr;
    int32_t bodyLength = 0;
    char* readBuffer = nullptr;
    int32_t readSize = 0;
    std::string responseHeaders;
    size_t responseHeadersPos = 0;
    bool responseHeadersFetched = false;
    bool responseHeadersDone = false;
    bool hasSecurity = false;
    TlsSessionInfo security;
    int32_t buffered = 0;
    bool aborted = false;  // the transfer was given up (MkHttpAbort)

    // worker slot
    int32_t workerId = -1;
    int32_t notifyId = 0;
    State state = ST_NONE;
    Command command = CMD_NONE;
    bool busy = false;
};

// Kept for the process, never destroyed: a worker may still be on the network at exit,
// and a program that never started the client has nothing to tear down.
Client& C = *new Client;
MkHttpNotifyFn Notify = AmNotifyHttpEvent;
void (*WorkerStartHook)(void) = nullptr;

int32_t mapError(int error) {
    switch (error) {
        case INET_ERROR_TIMEOUT:
            return MK_HTTP_ERROR_TIMEOUT;
        case INET_ERROR_INVALID_CERT:
            return MK_HTTP_ERROR_INVALID_CERT;
        case INET_ERROR_CERT_DATE_INVALID:
            return MK_HTTP_ERROR_CERT_EXPIRED;
        case INET_ERROR_CERT_CN_INVALID:
            return MK_HTTP_ERROR_CERT_NAME_MISMATCH;
        case INET_ERROR_INVALID_CA:
            return MK_HTTP_ERROR_UNKNOWN_CA;
        case INET_ERROR_CERT_ERRORS:
            return MK_HTTP_ERROR_CERT_VERIFICATION_FAILED;
        default:
            return MK_HTTP_ERROR_OTHER;
    }
}

// The raw header block without the lines that describe a transfer coding the reader
// never sees (the body comes decoded).
std::string filterHeaders(const char* text, int length) {
    std::string out;
    int pos = 0;
    while (pos < length) {
        const char* eol = (const char*)memchr(text + pos, '\n', (size_t)(length - pos));
        int end = eol != nullptr ? (int)(eol - text) + 1 : length;
        bool drop = (end - pos >= 17 && strncmp(text + pos, "Transfer-Encoding", 17) == 0) ||
                    (end - pos >= 3 && strncmp(text + pos, "TE:", 3) == 0);
        if (!drop) out.append(text + pos, (size_t)(end - pos));
        pos = end;
    }
    return out;
}

void releaseRequestSlot() {
    if (C.request != nullptr) InetRequestClose(C.request);
    C.request = nullptr;
    C.id = -1;
    C.url.clear();
    C.verb = 0;
    C.https = false;
    C.headers = nullptr;
    C.headerCount = 0;
    C.body = nullptr;
    C.bodyLength = 0;
    C.readBuffer = nullptr;
    C.readSize = 0;
    C.responseHeaders.clear();
    C.responseHeadersPos = 0;
    C.responseHeadersFetched = false;
    C.responseHeadersDone = false;
    C.hasSecurity = false;
    memset(&C.security, 0, sizeof C.security);
    C.buffered = 0;
    C.aborted = false;
}

void releaseWorkerSlot() {
    C.workerId = -1;
    C.notifyId = 0;
    C.state = ST_NONE;
    C.command = CMD_NONE;
}

// True when the client this worker served has ended meanwhile: the worker then frees what
// it was left and touches nothing else. Called with the lock held.
bool orphaned(uint32_t generation, InetRequest* alsoHeld = nullptr) {
    if (generation == C.generation) return false;
    auto it = C.orphans.find(generation);
    if (it != C.orphans.end()) {
        if (it->second.request != nullptr) InetRequestClose(it->second.request);
        InetSessionClose(it->second.session);
        C.orphans.erase(it);
    }
    if (alsoHeld != nullptr) InetRequestClose(alsoHeld);
    return true;
}

// Posts an event with the lock released; false when the worker came back an orphan.
bool notifyUnlocked(std::unique_lock<std::mutex>& hold, uint32_t generation, int32_t id, int32_t event,
                    int32_t parameter) {
    hold.unlock();
    Notify(id, event, parameter);
    hold.lock();
    return !orphaned(generation);
}

// Runs one command with the lock released around the network work; answers the event
// and its parameter, or false when the worker came back an orphan. Called and returning
// with the lock held.
bool runCommand(std::unique_lock<std::mutex>& hold, uint32_t generation, Command command, int32_t* event,
                int32_t* parameter) {
    *event = MK_HTTP_EVENT_ERROR;
    *parameter = MK_HTTP_ERROR_OTHER;
    InetRequest* request = C.request;
    switch (command) {
        case CMD_CONNECT: {
            std::string url = C.url;
            int verb = C.verb;
            InetSession* session = C.session;
            hold.unlock();
            int error = INET_OK;
            InetRequest* made = InetRequestOpen(session, url.c_str(), verb, &error);
            hold.lock();
            if (orphaned(generation, made)) return false;
            if (made == nullptr) {
                *parameter = mapError(error);
                return true;
            }
            C.request = made;
            // given up while it was being made: its first wait ends at once
            if (C.aborted) InetAbort(made);
            *event = MK_HTTP_EVENT_CONNECTED;
            *parameter = 0;
            return true;
        }
        case CMD_HEADERS: {
            if (request == nullptr) return true;
            for (int32_t i = 0; i < C.headerCount; i++) {
                const MkHttpHeader& h = C.headers[i];
                const char* name = p32Ptr<const char>(h.name);
                const char* value = p32Ptr<const char>(h.value);
                if (InetAddHeader(request, name, h.nameLength, value, h.valueLength) != 0) return true;
            }
            *event = MK_HTTP_EVENT_HEADERS_WRITTEN;
            *parameter = 0;
            return true;
        }
        case CMD_BODY: {
            if (request == nullptr) return true;
            const char* bytes = C.body;
            int32_t length = C.bodyLength;
            hold.unlock();
            int32_t done = 0;
            while (done < length) {
                int n = InetWriteBody(request, bytes + done, length - done);
                if (n < 0) break;
                done += n;
            }
            int error = InetLastError(request);
            hold.lock();
            if (orphaned(generation)) return false;
            if (done < length) {
                *parameter = mapError(error);
                return true;
            }
            *event = MK_HTTP_EVENT_BODY_WRITTEN;
            *parameter = done;
            return true;
        }
        case CMD_FINISH: {
            if (request == nullptr) return true;
            hold.unlock();
            int result = InetEndRequest(request);
            hold.lock();
            if (orphaned(generation)) return false;
            if (result != 0) {
                *parameter = mapError(InetLastError(request));
                return true;
            }
            const TlsSessionInfo* tls = InetTlsInfo(request);
            if (C.https) {
                if (tls != nullptr) {
                    C.security = *tls;
                    C.hasSecurity = true;
                }
                int32_t id = C.notifyId;
                if (!notifyUnlocked(hold, generation, id, MK_HTTP_EVENT_ESTABLISH_SSL_SESSION, 0)) return false;
                if (tls == nullptr && !notifyUnlocked(hold, generation, id, MK_HTTP_EVENT_ERROR, MK_HTTP_ERROR_OTHER)) {
                    return false;
                }
            }
            C.responseHeaders.clear();
            C.responseHeadersFetched = false;
            C.responseHeadersDone = false;
            C.buffered = InetBuffered(request);
            *event = MK_HTTP_EVENT_REQUEST_FINISHED;
            *parameter = 0;
            return true;
        }
        case CMD_READ: {
            if (request == nullptr || InetRawHeaders(request, nullptr) == nullptr) return true;
            char* buffer = C.readBuffer;
            int32_t size = C.readSize;
            if (!C.responseHeadersDone) {
                if (!C.responseHeadersFetched) {
                    int length = 0;
                    const char* raw = InetRawHeaders(request, &length);
                    C.responseHeaders = filterHeaders(raw, length);
                    C.responseHeadersPos = 0;
                    C.responseHeadersFetched = true;
                }
                size_t left = C.responseHeaders.size() - C.responseHeadersPos;
                size_t n = left < (size_t)size ? left : (size_t)size;
                memcpy(buffer, C.responseHeaders.data() + C.responseHeadersPos, n);
                C.responseHeadersPos += n;
                if (C.responseHeadersPos == C.responseHeaders.size()) {
                    C.responseHeaders.clear();
                    C.responseHeadersDone = true;
                }
                if (n > 0) {
                    *event = MK_HTTP_EVENT_READ;
                    *parameter = (int32_t)n;
                    return true;
                }
            }
            hold.unlock();
            int n = InetRead(request, buffer, size);
            int error = InetLastError(request);
            int buffered = InetBuffered(request);
            hold.lock();
            if (orphaned(generation)) return false;
            C.buffered = buffered;
            if (n < 0) {
                *parameter = mapError(error);
                return true;
            }
            *event = MK_HTTP_EVENT_READ;
            *parameter = n;
            return true;
        }
        default:
            return true;
    }
}

void workerLoop(uint32_t generation) {
    if (WorkerStartHook != nullptr) WorkerStartHook();
    std::unique_lock<std::mutex> hold(C.lock);
    for (;;) {
        C.workerIdle = true;
        C.wake.wait(hold, [] { return C.command != CMD_NONE; });
        C.workerIdle = false;
        Command command = C.command;
        C.command = CMD_NONE;
        if (command == CMD_STOP) break;
        if (C.state == ST_CLOSING) command = CMD_CLOSE;
        if (C.state == ST_NONE) continue;
        int32_t notifyId = C.notifyId;
        if (command == CMD_CLOSE) {
            // free first: the event may be answered at once with the next open
            releaseRequestSlot();
            releaseWorkerSlot();
            if (!notifyUnlocked(hold, generation, notifyId, MK_HTTP_EVENT_CLOSED, 0)) return;
            continue;
        }
        C.busy = true;
        int32_t event, parameter;
        if (!runCommand(hold, generation, command, &event, &parameter)) return;
        C.busy = false;
        // a close that came meanwhile goes next; the result of this step is still told
        if (!notifyUnlocked(hold, generation, notifyId, event, parameter)) return;
    }
    C.workerEnded = true;
    C.ended.notify_all();
}

// Stores a command for the worker: refused while another is in hand.
int32_t queueCommand(State state, Command command) {
    if (C.command != CMD_NONE || C.busy) return -1;
    C.state = state;
    C.command = command;
    C.wake.notify_one();
    return 0;
}

bool validId(int32_t id) { return id >= 0 && id == C.id && C.workerId == id; }

bool stateIn(std::initializer_list<State> states) {
    for (State s : states) {
        if (C.state == s) return true;
    }
    return false;
}

void suspendGate(int32_t open) {
    ConnMgrGateFn gate = ConnMgrSuspendGate();
    if (gate != nullptr) gate(open);
}

// The data connection's gate of every call but open and close: a connection whose network
// went away is opened again first, and the call is refused when that fails.
bool dataGate() {
    if (HttpConnectionStatus() != CONNMGR_STATUS_DISCONNECTED) return true;
    return HttpConnectionReconnect() != 0;
}

// The network session (libcurl and the TLS library set up) is opened at the first
// connection, not at start: most MIDlets never connect, and the set-up costs milliseconds.
bool openSession() {
    if (C.session == nullptr) {
        // no suspension from reading the user agent to the end of the proxy lookup
        suspendGate(0);
        std::string agent = HttpUserAgent();
        char proxy[512] = "";
        ConnMgrGetProxy(C.startup, 0, proxy, (int)sizeof proxy);
        TraceLogA("strProxy = %s\n", proxy);
        TraceLogA("InternetOpen(UserAgent: \"%s\") \n", agent.c_str());
        suspendGate(1);
        // the certificates a device adds to the system's
        char certFile[1024] = "";
        if (FsMapDevicePath("\\Storage\\tck2.cer", certFile, (int)sizeof certFile) != 0) certFile[0] = 0;
        const char* timeout = getenv("MOVANE_HTTP_TIMEOUT_MS");
        InetSessionOptions options = {};
        options.timeoutMs = timeout != nullptr && atoi(timeout) > 0 ? (uint32_t)atoi(timeout) : 300000;
        options.proxy = proxy;
        options.userAgent = agent.c_str();
        options.extraCertFile = certFile;
        C.session = InetSessionOpen(&options);
    }
    return C.session != nullptr;
}

}  // namespace

void HttpSuspendGate(int32_t open) { atomicStore(&hostState.suspendGate, open != 0 ? 1 : 0); }

void MkHttpSetNotify(MkHttpNotifyFn notify) { Notify = notify != nullptr ? notify : AmNotifyHttpEvent; }

void HttpSetWorkerStartHook(void (*hook)(void)) { WorkerStartHook = hook; }

int32_t HttpInitialize(void) {
    std::lock_guard<std::mutex> hold(C.lock);
    if (C.running) return 1;
    ConnMgrSetSuspendGate(HttpSuspendGate);
    releaseRequestSlot();
    releaseWorkerSlot();
    C.command = CMD_NONE;
    C.busy = false;
    C.workerEnded = false;
    C.workerIdle = true;
    C.worker = std::thread(workerLoop, C.generation);
    C.running = true;
    if (ReadSettingDword("Init_GPRS_atStart") != 0) {
        suspendGate(0);
        int32_t made = ConnMgrEstablish(&C.startup);
        suspendGate(1);
        TraceLogA("bConnMgrInit = %d\n", made);
    }
    return 1;
}

void HttpShutdown(void) {
    std::unique_lock<std::mutex> hold(C.lock);
    if (!C.running) return;
    C.command = CMD_STOP;
    // a wait on the network ends at once; an event the VM does not take may not
    if (C.request != nullptr) InetAbort(C.request);
    C.wake.notify_one();
    auto ended = [] { return C.workerEnded; };
    bool done = C.ended.wait_for(hold, std::chrono::milliseconds(200), ended);
    // A worker that only waited for a command ends as soon as it runs, however late a busy
    // machine runs it: left behind, it would wait for ever for the stop cleared below (and
    // hang the program's exit on its condition). Only one held by the network or by an
    // event is given up after 200 ms.
    if (!done && C.workerIdle) {
        C.ended.wait(hold, ended);
        done = true;
    }
    if (done) {
        hold.unlock();
        C.worker.join();
        hold.lock();
        releaseRequestSlot();
        InetSessionClose(C.session);
    } else {
        TraceLogA("HttpShutdown: the worker did not end in 200 ms, left to end alone\n");
        C.orphans[C.generation] = {C.request, C.session};
        C.generation++;
        C.request = nullptr;
        C.worker.detach();
        releaseRequestSlot();
    }
    C.session = nullptr;
    C.running = false;
    releaseWorkerSlot();
    C.command = CMD_NONE;
    C.busy = false;
    // the data connections are released for good at the end
    HttpConnectionRelease(1);
    ConnMgrRelease(&C.startup);
    C.acquiredData = false;
    C.liveConnections = 0;
}

int32_t MkHttpOpen(const char* url, int32_t length, int32_t method, int32_t notifyId) {
    if (url == nullptr || length <= 0) return -1;
    std::lock_guard<std::mutex> hold(C.lock);
    if (!C.running || C.id != -1 || C.workerId != -1) return -1;
    if (method != MK_HTTP_GET && method != MK_HTTP_HEAD && method != MK_HTTP_POST) return -1;
    std::string text(url, (size_t)length);
    // a URL stops at its first NUL, as a C string would
    text.resize(strlen(text.c_str()));
    bool https = strncasecmp(text.c_str(), "https://", 8) == 0;
    if (!https && strncasecmp(text.c_str(), "http://", 7) != 0) return -1;
    if (!openSession()) return -1;
    if (!C.acquiredData && C.liveConnections == 0) {
        // without a data connection (none configured) the network is tried directly
        C.acquiredData = HttpConnectionAcquire() != 0;
    } else if (!dataGate()) {
        return -1;
    }
    int32_t id = C.nextId;
    C.nextId = C.nextId == 0x7FFFFFFF ? 1 : C.nextId + 1;
    C.id = id;
    C.url = text;
    C.verb = method;
    C.https = https;
    C.workerId = id;
    C.notifyId = notifyId;
    C.liveConnections++;
    if (queueCommand(ST_OPENED, CMD_CONNECT) != 0) {
        C.liveConnections--;
        releaseRequestSlot();
        releaseWorkerSlot();
        return -1;
    }
    return id;
}

int32_t MkHttpWriteHeader(int32_t id, const MkHttpHeader* headers, int32_t count) {
    std::lock_guard<std::mutex> hold(C.lock);
    if (!validId(id) || !stateIn({ST_OPENED, ST_HEADERS, ST_READ}) || (headers == nullptr && count > 0)) return -1;
    if (!dataGate()) return -1;
    C.headers = headers;
    C.headerCount = count > 0 ? count : 0;
    return queueCommand(ST_HEADERS, CMD_HEADERS);
}

int32_t MkHttpWrite(int32_t id, const void* bytes, int32_t length) {
    std::lock_guard<std::mutex> hold(C.lock);
    if (!validId(id) || bytes == nullptr || length < 0 || C.verb != MK_HTTP_POST) return -1;
    if (!stateIn({ST_OPENED, ST_HEADERS, ST_BODY}) || !dataGate()) return -1;
    C.body = (const char*)bytes;
    C.bodyLength = length;
    return queueCommand(ST_BODY, CMD_BODY);
}

int32_t MkHttpFlush(int32_t id) {
    int32_t notifyId;
    {
        std::lock_guard<std::mutex> hold(C.lock);
        if (!validId(id) || !dataGate()) return -1;
        notifyId = C.notifyId;
    }
    Notify(notifyId, MK_HTTP_EVENT_FLUSHED, 0);
    return 0;
}

int32_t MkHttpFinishRequest(int32_t id) {
    std::lock_guard<std::mutex> hold(C.lock);
    if (!validId(id) || !stateIn({ST_OPENED, ST_HEADERS, ST_BODY, ST_READ}) || !dataGate()) return -1;
    return queueCommand(ST_FINISH, CMD_FINISH);
}

int32_t MkHttpRead(int32_t id, void* buffer, int32_t size) {
    std::lock_guard<std::mutex> hold(C.lock);
    if (!validId(id) || buffer == nullptr || size <= 0 || C.state == ST_CLOSING || !dataGate()) return -1;
    C.readBuffer = (char*)buffer;
    C.readSize = size;
    return queueCommand(ST_READ, CMD_READ);
}

int32_t MkHttpAvailable(int32_t id) {
    std::lock_guard<std::mutex> hold(C.lock);
    if (!validId(id) || C.request == nullptr || C.busy) return -1;
    int32_t count = 0;
    if (!C.responseHeadersDone) {
        if (!C.responseHeadersFetched) {
            int length = 0;
            const char* raw = InetRawHeaders(C.request, &length);
            if (raw == nullptr) return -1;
            C.responseHeaders = filterHeaders(raw, length);
            C.responseHeadersPos = 0;
            C.responseHeadersFetched = true;
        }
        count = (int32_t)(C.responseHeaders.size() - C.responseHeadersPos);
        if (C.verb == MK_HTTP_HEAD) return count;
    }
    return count + C.buffered;
}

int32_t MkHttpClose(int32_t id) {
    std::lock_guard<std::mutex> hold(C.lock);
    if (!validId(id)) return -1;
    if (C.liveConnections > 0) C.liveConnections--;
    if (C.liveConnections == 0 && C.acquiredData) {
        HttpConnectionRelease(1);
        C.acquiredData = false;
    }
    // a close overrides whatever command is still waiting; a running one finishes first
    C.state = ST_CLOSING;
    C.command = CMD_CLOSE;
    C.wake.notify_one();
    return 0;
}

int32_t MkHttpAbort(int32_t id) {
    std::lock_guard<std::mutex> hold(C.lock);
    if (!validId(id)) return -1;
    C.aborted = true;
    // the request lives while the lock is held: the worker frees it only under the lock
    if (C.request != nullptr) InetAbort(C.request);
    return 0;
}

int32_t MkHttpWorkerThreads(void) {
    std::lock_guard<std::mutex> hold(C.lock);
    return (C.running ? 1 : 0) + (int32_t)C.orphans.size();
}

// ---------------------------------------------------------------------------------
// Security facts of the current HTTPS connection

namespace {

// The facts of connection id, copied under the lock; false when there are none.
bool securityOf(int32_t id, TlsSessionInfo* out) {
    std::lock_guard<std::mutex> hold(C.lock);
    if (id < 0 || id != C.id || !C.hasSecurity) return false;
    *out = C.security;
    return true;
}

// UTF-8 to UTF-16; the number of units (the needed count when out is null).
int32_t utf16Units(const char* text, uint16_t* out) {
    int32_t n = 0;
    const unsigned char* p = (const unsigned char*)text;
    while (*p != 0) {
        uint32_t c = *p++;
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (extra > 0) c &= 0x3F >> extra;
        for (int i = 0; i < extra && (*p & 0xC0) == 0x80; i++) c = (c << 6) | (*p++ & 0x3F);
        if (c >= 0x10000) {
            if (out) {
                out[n] = (uint16_t)(0xD800 + ((c - 0x10000) >> 10));
                out[n + 1] = (uint16_t)(0xDC00 + ((c - 0x10000) & 0x3FF));
            }
            n += 2;
        } else {
            if (out) out[n] = (uint16_t)c;
            n++;
        }
    }
    return n;
}

template <size_t N>
int32_t copyText(int32_t id, uint16_t* buffer, int32_t capacity, char (TlsSessionInfo::*field)[N], bool certificate) {
    TlsSessionInfo info;
    if (!securityOf(id, &info) || (certificate && !info.hasCertificate)) return -1;
    const char* text = info.*field;
    int32_t units = utf16Units(text, nullptr);
    if (units == 0) return -1;
    if (buffer == nullptr) return units;
    if (capacity < units) return -1;
    utf16Units(text, buffer);
    return 0;
}

template <size_t N>
int32_t copyDate(int32_t id, uint8_t* buffer, int32_t capacity, int32_t* type, char (TlsSessionInfo::*field)[N]) {
    TlsSessionInfo info;
    if (!securityOf(id, &info) || !info.hasCertificate) return -1;
    int32_t length = (int32_t)strlen(info.*field);
    if (length == 0) return -1;
    if (buffer == nullptr) return length;
    if (capacity < length || type == nullptr) return -1;
    memcpy(buffer, info.*field, (size_t)length);
    *type = 1;
    return 0;
}

}  // namespace

int32_t MkServerCertGetSubject(int32_t id, uint16_t* buffer, int32_t capacity) {
    return copyText(id, buffer, capacity, &TlsSessionInfo::subject, true);
}
int32_t MkServerCertGetIssuer(int32_t id, uint16_t* buffer, int32_t capacity) {
    return copyText(id, buffer, capacity, &TlsSessionInfo::issuer, true);
}
int32_t MkServerCertGetSigAlgName(int32_t id, uint16_t* buffer, int32_t capacity) {
    return copyText(id, buffer, capacity, &TlsSessionInfo::sigAlgName, true);
}
int32_t MkServerCertGetType(int32_t id, uint16_t* buffer, int32_t capacity) {
    return copyText(id, buffer, capacity, &TlsSessionInfo::type, true);
}
int32_t MkSecurityInfoGetCipherSuite(int32_t id, uint16_t* buffer, int32_t capacity) {
    // a buffer of exactly the name's length is enough: the name goes without a NUL
    return copyText(id, buffer, capacity, &TlsSessionInfo::cipherSuite, false);
}

int32_t MkServerCertGetVersion(int32_t id) {
    TlsSessionInfo info;
    if (!securityOf(id, &info) || !info.hasCertificate || info.version < 1) return -1;
    return info.version;
}

int32_t MkServerCertGetNotBefore(int32_t id, uint8_t* buffer, int32_t capacity, int32_t* type) {
    return copyDate(id, buffer, capacity, type, &TlsSessionInfo::notBefore);
}
int32_t MkServerCertGetNotAfter(int32_t id, uint8_t* buffer, int32_t capacity, int32_t* type) {
    return copyDate(id, buffer, capacity, type, &TlsSessionInfo::notAfter);
}

int32_t MkServerCertGetSerialNumber(int32_t id, uint8_t* buffer, int32_t capacity) {
    TlsSessionInfo info;
    if (!securityOf(id, &info) || !info.hasCertificate) return -1;
    if (buffer == nullptr) return info.serialLength;
    if (capacity < info.serialLength) return -1;
    memcpy(buffer, info.serial, (size_t)info.serialLength);
    return 0;
}

int32_t MkSecurityInfoGetProtocol(int32_t id) {
    TlsSessionInfo info;
    if (!securityOf(id, &info)) return -1;
    return info.protocol;
}
