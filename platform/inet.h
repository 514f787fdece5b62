// The internet session of the HTTP client, over libcurl: one request at a time driven by
// the caller's thread, connected lazily when the request is sent, with the request
// headers exactly as given, request and response bodies streamed through bounded
// buffers, the raw header text of the last response, redirects and cookies kept for the
// session, an inactivity time-out, and failures reported as the error numbers below.
// Redirects are followed within the request's scheme only; one to another scheme is the
// caller's answer.
#pragma once

#include <stdint.h>

#include "platform/tls.h"

// Error numbers of a failed call (InetLastError).
enum {
    INET_OK = 0,
    INET_ERROR_TIMEOUT = 12002,
    INET_ERROR_BAD_URL = 12005,
    INET_ERROR_CANNOT_CONNECT = 12029,
    INET_ERROR_CONNECTION_ABORTED = 12030,
    INET_ERROR_CONNECTION_RESET = 12031,
    INET_ERROR_CERT_DATE_INVALID = 12037,
    INET_ERROR_CERT_CN_INVALID = 12038,
    INET_ERROR_INVALID_CA = 12045,
    INET_ERROR_CERT_ERRORS = 12055,
    INET_ERROR_INVALID_CERT = 12169,
    INET_ERROR_NAME_NOT_RESOLVED = 12007,
    INET_ERROR_OUT_OF_MEMORY = 8,
    INET_ERROR_WRONG_STATE = 12019,
    INET_ERROR_BAD_RESPONSE = 12152,
    INET_ERROR_CANCELLED = 12017,
    INET_ERROR_OTHER = 12004,
};

enum InetVerb { INET_GET = 1, INET_HEAD = 2, INET_POST = 3 };

struct InetSessionOptions {
    // inactivity limit of every wait for the network, in milliseconds
    uint32_t timeoutMs;
    // "host:port" or a URL; null or empty: the environment's (http_proxy and the like)
    const char* proxy;
    // extra trusted certificates (PEM or DER, one file) besides the system's; null: none
    const char* extraCertFile;
    // the User-Agent of every request that does not set its own; null or empty: none
    const char* userAgent;
    // nonzero: no proxy at all, not even the environment's (proxy is then ignored)
    int32_t direct;
};

struct InetSession;
struct InetRequest;

// Null when libcurl cannot be started.
InetSession* InetSessionOpen(const InetSessionOptions* options);
void InetSessionClose(InetSession* session);

// A request of the URL (absolute http or https, 8-bit, already escaped); nothing is sent
// yet. Null with *error set for a URL that is not http(s) or cannot be parsed.
InetRequest* InetRequestOpen(InetSession* session, const char* url, int verb, int* error);
// Adds one header line "name: value" as given; a second line of the same name joins the
// first with ", ". 0, or -1 after the request was sent.
int InetAddHeader(InetRequest* request, const char* name, int nameLength, const char* value, int valueLength);
// Streams request body bytes: the first call sends the request line and headers (with
// the caller's Content-Length, else chunked). Answers the bytes taken, or -1.
int InetWriteBody(InetRequest* request, const void* bytes, int length);
// Ends the request (sends it when no body was written) and waits for the final response
// headers. 0, or -1.
int InetEndRequest(InetRequest* request);
// Response body bytes: up to length, at least one unless the body has ended (0); -1 on
// failure. Waits at most the session's time-out for the first byte.
int InetRead(InetRequest* request, void* buffer, int length);
// Body bytes that can be read without waiting.
int InetBuffered(InetRequest* request);
// After InetEndRequest: the final response's status code and its raw header block
// (status line and header lines, each ending in CR LF, then an empty line).
int InetStatusCode(InetRequest* request);
const char* InetRawHeaders(InetRequest* request, int* length);
// The Content-Length of the response, -1 when it has none.
int64_t InetContentLength(InetRequest* request);
// The error number of the last failed call, INET_OK when none failed.
int InetLastError(InetRequest* request);
// The server certificate and the session's protocol and suite, read while the TLS
// connection was up; null for plain http or before the response headers.
const TlsSessionInfo* InetTlsInfo(InetRequest* request);
// Ends the wait of a call in progress on another thread (it fails with
// INET_ERROR_CANCELLED), and every later one. Safe from any thread while the request lives.
void InetAbort(InetRequest* request);
// Aborts what is in flight and frees the request.
void InetRequestClose(InetRequest* request);

// Requests and sessions alive in the process (a leak check for tests).
int InetLiveRequests(void);

// A URL as a browser sends it: UTF-16 characters to UTF-8, and every byte outside
// printable ASCII (and the space) percent-encoded. out gets at most outSize - 1 bytes and
// a NUL; the answer is the full length, so a larger answer means it did not fit.
int InetEscapeUrl(const uint16_t* chars, int count, char* out, int outSize);
