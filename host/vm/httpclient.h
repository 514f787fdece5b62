// The HTTP and HTTPS client behind MIDlet connections: one connection at a time, served by
// one worker thread over the internet session of platform/inet.h. Each call checks the
// connection's state, leaves its arguments for the worker and answers at once (0, or -1
// refused); the worker reports the outcome as a connection event. The certificate and
// security facts of an HTTPS connection are answered by the MkServerCert* and
// MkSecurityInfo* functions.
#pragma once

#include <stdint.h>

// Connection events and their error codes.
enum {
    MK_HTTP_EVENT_ERROR = 0,
    MK_HTTP_EVENT_CONNECTED = 1,
    MK_HTTP_EVENT_ESTABLISH_SSL_SESSION = 2,
    MK_HTTP_EVENT_HEADERS_WRITTEN = 3,
    MK_HTTP_EVENT_BODY_WRITTEN = 4,
    MK_HTTP_EVENT_FLUSHED = 5,
    MK_HTTP_EVENT_REQUEST_FINISHED = 6,
    MK_HTTP_EVENT_READ = 7,
    MK_HTTP_EVENT_CLOSED = 8,
};
enum {
    MK_HTTP_ERROR_TIMEOUT = 1,
    MK_HTTP_ERROR_INVALID_CERT = 101,
    MK_HTTP_ERROR_CERT_EXPIRED = 103,
    MK_HTTP_ERROR_CERT_NAME_MISMATCH = 107,
    MK_HTTP_ERROR_UNKNOWN_CA = 108,
    MK_HTTP_ERROR_CERT_VERIFICATION_FAILED = 114,
    MK_HTTP_ERROR_OTHER = 10000,
};
enum { MK_HTTP_GET = 1, MK_HTTP_HEAD = 2, MK_HTTP_POST = 3 };

// One request header as the caller hands it: four 32-bit words.
struct MkHttpHeader {
    uint32_t name;  // low-window address of the name bytes
    int32_t nameLength;
    uint32_t value;
    int32_t valueLength;
};
static_assert(sizeof(MkHttpHeader) == 16, "a header entry is four words");

// Where the events go: AmNotifyHttpEvent unless a test sets its own.
typedef int32_t (*MkHttpNotifyFn)(int32_t notifyId, int32_t event, int32_t parameter);
void MkHttpSetNotify(MkHttpNotifyFn notify);

// Platform start and end of a run: the worker (the network session opens at the first
// connection), and the start-up data connection when Init_GPRS_atStart is set. 1 or 0.
// The end waits at most 200 ms for the worker.
int32_t HttpInitialize(void);
void HttpShutdown(void);
// The host's suspend gate as the data connection lowers and raises it (installed by
// HttpInitialize): 0 while a suspend request is to be ignored.
void HttpSuspendGate(int32_t open);

int32_t MkHttpOpen(const char* url, int32_t length, int32_t method, int32_t notifyId);
int32_t MkHttpWriteHeader(int32_t id, const MkHttpHeader* headers, int32_t count);
int32_t MkHttpWrite(int32_t id, const void* bytes, int32_t length);
int32_t MkHttpFlush(int32_t id);
int32_t MkHttpFinishRequest(int32_t id);
int32_t MkHttpRead(int32_t id, void* buffer, int32_t size);
int32_t MkHttpAvailable(int32_t id);
int32_t MkHttpClose(int32_t id);
// Gives up connection id's transfer: the wait on the network in progress ends at once,
// and so does every later one of the connection, each with an error event; the close
// ends it as usual. 0, or -1 for an id that is not the open connection. Safe from any
// thread.
int32_t MkHttpAbort(int32_t id);

// Text getters: with a null buffer the length (UTF-16 units, or bytes for the dates and
// the serial number); with a buffer at least that long 0 after filling it; -1 for a bad
// id, a connection without the facts, or a short buffer.
int32_t MkServerCertGetSubject(int32_t id, uint16_t* buffer, int32_t capacity);
int32_t MkServerCertGetIssuer(int32_t id, uint16_t* buffer, int32_t capacity);
int32_t MkServerCertGetSigAlgName(int32_t id, uint16_t* buffer, int32_t capacity);
int32_t MkServerCertGetType(int32_t id, uint16_t* buffer, int32_t capacity);
int32_t MkServerCertGetVersion(int32_t id);
int32_t MkServerCertGetNotBefore(int32_t id, uint8_t* buffer, int32_t capacity, int32_t* type);
int32_t MkServerCertGetNotAfter(int32_t id, uint8_t* buffer, int32_t capacity, int32_t* type);
int32_t MkServerCertGetSerialNumber(int32_t id, uint8_t* buffer, int32_t capacity);
// The protocol code of the connection (0 SSL 3.0, 1 TLS 1.0, 3 TLS 1.1, 4 TLS 1.2, 5
// TLS 1.3), -1 when it has no security information.
int32_t MkSecurityInfoGetProtocol(int32_t id);
int32_t MkSecurityInfoGetCipherSuite(int32_t id, uint16_t* buffer, int32_t capacity);

// Threads of the client alive (the worker, and one left to end alone), for leak checks.
int32_t MkHttpWorkerThreads(void);
// For tests: called by each new worker thread before it first takes the client's lock
// (null: none), to hold a worker back as a busy machine may.
void HttpSetWorkerStartHook(void (*hook)(void));

// Fills the connection natives' porting table (natives/lib/connection_natives.h) with
// this client.
void installHttpPorting(void);
