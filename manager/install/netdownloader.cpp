// The downloader. The internet session's calls block, so they run on a worker thread;
// the caller keeps the cancel checks, the progress reports and the credentials question
// on its own thread, and ends a transfer it cancels by aborting the request, then joins.
#include "manager/install/netdownloader.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "host/common/hosttrace.h"
#include "platform/inet.h"
#include "platform/lowmem.h"

// ---------------------------------------------------------------------------------
// Memory output stream

MemoryOutputStream::MemoryOutputStream(int32_t growthStep, int64_t limit)
    : step_(growthStep > 0 ? growthStep : 4096), limit_(limit > 0 && limit < 0x7FFFFFFF ? limit : 0x7FFFFFFF) {}

// The buffer comes from low memory and is freed with lowFree. release() forgets it first, so a
// released buffer is not freed here.
MemoryOutputStream::~MemoryOutputStream() { lowFree(data_); }

bool MemoryOutputStream::reserve(int64_t bytes) {
    // Never shrinks: a request at or below the capacity succeeds unchanged.
    if (bytes <= capacity_) return true;
    // Capacity is kept in 32 bits, so a size past 0x7FFFFFFF fails rather than wrapping.
    if (bytes > 0x7FFFFFFF) return false;
    uint8_t* grown = (uint8_t*)lowRealloc(data_, (size_t)bytes);
    if (grown == nullptr) return false;
    data_ = grown;
    capacity_ = (int32_t)bytes;
    return true;
}

int32_t MemoryOutputStream::begin(int64_t expected, const char* contentType) {
    // Each begin drops what an earlier transfer wrote, so a stream reused for a retried request
    // starts empty.
    lowFree(data_);
    data_ = nullptr;
    capacity_ = written_ = 0;
    contentType_ = contentType ? contentType : "";
    // A negative, unknown length reserves nothing, and the buffer grows with the writes.
    if (expected < 0) expected = 0;
    // refused before a byte of the body is read, and before a lying length is allocated
    if (expected > limit_) return NETDL_TOO_LARGE;
    return reserve(expected) ? 0 : NETDL_OUT_OF_MEMORY;
}

int32_t MemoryOutputStream::write(const void* data, int32_t length) {
    if (length <= 0) return 0;
    int64_t need = (int64_t)written_ + length;
    // The running total, computed in 64 bits, is checked against the limit, not just this chunk.
    if (need > limit_) return OUTPUT_PAST_LIMIT;
    if (need > capacity_) {
        // Growth doubles the buffer, at least to the need, then rounds up to the step and caps at
        // the limit. With step 4096, capacity 6000 and need 6100: doubling gives 12000, which
        // rounds to 12288.
        int64_t grown = (int64_t)capacity_ * 2;
        if (grown < need) grown = need;
        grown = (grown + step_ - 1) / step_ * step_;
        if (grown > limit_) grown = limit_;
        if (!reserve(grown)) return OUTPUT_NO_MEMORY;
    }
    memcpy(data_ + written_, data, (size_t)length);
    written_ += length;
    return length;
}

void MemoryOutputStream::close() {
    // Trims the buffer to the bytes written, and an empty body frees it. A failed shrink keeps the
    // larger buffer, which is still valid.
    if (written_ == capacity_) return;
    if (written_ == 0) {
        lowFree(data_);
        data_ = nullptr;
        capacity_ = 0;
        return;
    }
    uint8_t* shrunk = (uint8_t*)lowRealloc(data_, (size_t)written_);
    if (shrunk != nullptr) {
        data_ = shrunk;
        capacity_ = written_;
    }
}

// Ownership passes to the caller. Clearing the fields keeps the destructor and the next begin from
// freeing it.
uint8_t* MemoryOutputStream::release() {
    uint8_t* data = data_;
    data_ = nullptr;
    capacity_ = written_ = 0;
    return data;
}

// ---------------------------------------------------------------------------------
// One transfer, shared by the caller and the worker

struct NetDownloader::Transfer {
    // set before the worker starts
    InetSession* session = nullptr;
    std::string url;
    int verb = INET_GET;
    // Points at the caller's string, which the worker reads with strlen, so it must stay valid
    // until run returns.
    const char* body = nullptr;
    IOutputStream* out = nullptr;
    int32_t chunkSize = 0;
    std::string authorization;
    std::string proxyAuthorization;

    // Guards request, aborted, done and the progress and status fields, which both threads touch.
    // changed wakes the caller.
    std::mutex lock;
    std::condition_variable changed;
    // The caller aborts through this pointer, so the worker publishes it only under the lock and
    // clears it before closing the request.
    InetRequest* request = nullptr;  // while the worker holds one
    bool aborted = false;
    bool done = false;
    int64_t bytes = 0, total = 0;
    bool progressNew = false;
    // Statuses queue up so none is lost between the caller's wakeups. The caller swaps the whole
    // vector out at once.
    std::vector<uint32_t> statuses;

    // results, read after the worker ended
    int32_t error = 0;
    // Written only by the worker and read by the caller after join, so these fields take no lock.
    int32_t httpStatus = 0;
    int64_t bodyBytes = 0;
    bool needAuth = false;
    bool proxyAsked = false;  // the challenge was the proxy's (407)
    std::string realm;
};

namespace {

int32_t mapError(int inetError) {
    switch (inetError) {
        case INET_OK:
            // Turning INET_OK into INET_ERROR_OTHER keeps a failure from reaching the caller as 0,
            // which means success.
            return INET_ERROR_OTHER;  // a failed call always reports something
        case INET_ERROR_TIMEOUT:
            // Time-outs and cancels map to the downloader's own codes. Every other session error
            // passes through unchanged.
            return NETDL_WAIT_TIMEOUT;
        case INET_ERROR_CANCELLED:
            return NETDL_CANCELLED;
        default:
            return inetError;
    }
}

// Called on the worker. The caller hands queued statuses to the reporter on its own thread.
void postStatus(NetDownloader::Transfer* t, uint32_t status) {
    std::lock_guard<std::mutex> g(t->lock);
    t->statuses.push_back(status);
    t->changed.notify_all();
}

// Only the latest counts are kept, so several updates between the caller's wakeups merge into one
// report.
void postProgress(NetDownloader::Transfer* t, int64_t bytes, int64_t total) {
    std::lock_guard<std::mutex> g(t->lock);
    t->bytes = bytes;
    t->total = total;
    t->progressNew = true;
    t->changed.notify_all();
}

// The value of the first header line named name (case-insensitive) in a raw header block.
std::string headerValue(const char* raw, int length, const char* name) {
    // A null block reads as empty. Copying into a string bounds the search to length bytes.
    std::string block(raw ? raw : "", raw ? (size_t)length : 0);
    size_t nameLength = strlen(name);
    size_t at = 0;
    while (at < block.size()) {
        size_t end = block.find("\r\n", at);
        if (end == std::string::npos) end = block.size();
        // A line matches only when it is longer than the name and has ':' right after it, so
        // "Content-Type-X:" does not match. For example, "content-type:  text/plain \r\n" yields
        // "text/plain".
        if (end - at > nameLength && block[at + nameLength] == ':' &&
            strncasecmp(block.c_str() + at, name, nameLength) == 0) {
            size_t v = at + nameLength + 1;
            while (v < end && (block[v] == ' ' || block[v] == '\t')) v++;
            size_t e = end;
            while (e > v && (block[e - 1] == ' ' || block[e - 1] == '\t')) e--;
            return block.substr(v, e - v);
        }
        // Skips the CRLF. Past the last line this overshoots the size and ends the loop.
        at = end + 2;
    }
    return std::string();
}

// The realm of a Basic challenge; false when the header offers no Basic scheme.
bool basicChallenge(const std::string& header, std::string* realm) {
    size_t at = 0;
    // Schemes are separated by commas and spaces. "basic" matches only when it stands alone or is
    // followed by a space.
    while ((at = header.find_first_not_of(" ,", at)) != std::string::npos) {
        if (header.size() - at >= 5 && strncasecmp(header.c_str() + at, "basic", 5) == 0 &&
            (header.size() - at == 5 || header[at + 5] == ' ')) {
            size_t r = header.find("realm=\"", at);
            // Without a realm the scheme still counts, and the realm is left as it was. A missing
            // closing quote takes the rest of the header.
            if (r != std::string::npos) {
                size_t e = header.find('"', r + 7);
                *realm = header.substr(r + 7, e == std::string::npos ? std::string::npos : e - r - 7);
            }
            return true;
        }
        // On a mismatch, skips ahead to the next comma.
        at = header.find(',', at);
        if (at == std::string::npos) break;
    }
    return false;
}

std::string base64(const std::string& text) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < text.size(); i += 3) {
        uint32_t v = (uint8_t)text[i] << 16 | (uint8_t)text[i + 1] << 8 | (uint8_t)text[i + 2];
        out += digits[v >> 18];
        out += digits[(v >> 12) & 63];
        out += digits[(v >> 6) & 63];
        out += digits[v & 63];
    }
    // Handles the one or two leftover bytes with '=' padding: "a" gives "YQ==", "ab" gives "YWI=".
    if (i < text.size()) {
        uint32_t v = (uint8_t)text[i] << 16 | (i + 1 < text.size() ? (uint8_t)text[i + 1] << 8 : 0);
        out += digits[v >> 18];
        out += digits[(v >> 12) & 63];
        out += i + 1 < text.size() ? digits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Takes "user:password@" out of the URL's authority; answers the Basic credentials it held.
std::string takeUserInfo(std::string* url) {
    size_t scheme = url->find("://");
    if (scheme == std::string::npos) return std::string();
    size_t start = scheme + 3;
    size_t end = url->find_first_of("/?#", start);
    if (end == std::string::npos) end = url->size();
    size_t at = url->rfind('@', end - 1);
    if (at == std::string::npos || at < start) return std::string();
    std::string user = url->substr(start, at - start);
    url->erase(start, at + 1 - start);
    return "Basic " + base64(user);
}

// "scheme://host:port" of a URL (without user information), lower case: credentials go
// only where they were asked for.
std::string originOf(const std::string& url) {
    size_t scheme = url.find("://");
    if (scheme == std::string::npos) return std::string();
    size_t end = url.find_first_of("/?#", scheme + 3);
    std::string origin = url.substr(0, end);
    size_t at = origin.rfind('@');
    if (at != std::string::npos && at > scheme) origin.erase(scheme + 3, at - scheme - 2);
    for (char& c : origin) c = (char)tolower((unsigned char)c);
    return origin;
}

void readResponse(NetDownloader::Transfer* t, InetRequest* q) {
    int length = 0;
    const char* raw = InetRawHeaders(q, &length);
    int64_t contentLength = InetContentLength(q);
    bool get = t->verb == INET_GET;
    // A zero or unknown length is reported and reserved as 0.
    int64_t total = contentLength > 0 ? contentLength : 0;
    if (get) {
        std::string type = headerValue(raw, length, "Content-Type");
        // Only GET bodies go to the stream, which may refuse the declared length before any byte
        // is read.
        int32_t begun = t->out->begin(total, type.c_str());
        if (begun != 0) {
            t->error = begun;
            return;
        }
    }
    // GET reads in chunkSize pieces, or the whole declared length when no chunk size is set. POST
    // reads and discards its response 4096 bytes at a time. A GET with neither gives
    // NETDL_NO_LENGTH.
    int64_t chunk = get ? (t->chunkSize > 0 ? t->chunkSize : total) : 4096;
    if (chunk <= 0) {
        t->error = NETDL_NO_LENGTH;
        return;
    }
    // Caps the buffer at 1 MiB, so a 5 MB body is read through a 1 MiB buffer.
    if (chunk > (1 << 20)) chunk = 1 << 20;
    std::vector<uint8_t> buffer((size_t)chunk);
    int64_t done = 0;
    for (;;) {
        int got = InetRead(q, buffer.data(), (int)chunk);
        if (got < 0) {
            t->error = mapError(InetLastError(q));
            return;
        }
        if (got == 0) break;
        done += got;
        t->bodyBytes = done;
        int32_t taken = get ? t->out->write(buffer.data(), got) : got;
        if (taken != got) {
            // a body past what the stream takes ends here, however much more the server has
            t->error = taken == OUTPUT_PAST_LIMIT ? NETDL_TOO_LARGE : NETDL_OUT_OF_MEMORY;
            return;
        }
        if (get) postProgress(t, done, total);
    }
    // Falling short of a declared length is truncation. An unknown, negative length skips this
    // check.
    if (contentLength >= 0 && done < contentLength) {
        t->error = NETDL_BODY_TRUNCATED;
        return;
    }
    // The stream is trimmed only after a complete body.
    if (get) t->out->close();
}

void work(NetDownloader::Transfer* t) {
    int error = 0;
    InetRequest* q = InetRequestOpen(t->session, t->url.c_str(), t->verb, &error);
    if (q != nullptr) {
        std::lock_guard<std::mutex> g(t->lock);
        // A cancel that came before the request existed is applied here, under the lock, so no
        // abort is lost between opening and publishing the request.
        if (t->aborted) InetAbort(q);
        t->request = q;
    }
    if (q == nullptr) {
        // Any open failure is reported as a bad URL, whatever error holds.
        t->error = NETDL_BAD_URL;
    } else {
        postStatus(t, NetDownloader::STATUS_CONNECTING);
        if (!t->authorization.empty())
            InetAddHeader(q, "Authorization", 13, t->authorization.c_str(), (int)t->authorization.size());
        if (!t->proxyAuthorization.empty())
            InetAddHeader(q, "Proxy-Authorization", 19, t->proxyAuthorization.c_str(),
                          (int)t->proxyAuthorization.size());
        bool sent = true;
        // A POST body goes as text/plain with an explicit length. An empty body makes no write
        // call.
        if (t->verb == INET_POST) {
            int bodyLength = (int)strlen(t->body);
            std::string length = std::to_string(bodyLength);
            InetAddHeader(q, "Content-Type", 12, "text/plain", 10);
            InetAddHeader(q, "Content-Length", 14, length.c_str(), (int)length.size());
            sent = bodyLength == 0 || InetWriteBody(q, t->body, bodyLength) == bodyLength;
        }
        if (!sent || InetEndRequest(q) != 0) {
            t->error = mapError(InetLastError(q));
        } else {
            t->httpStatus = InetStatusCode(q);
            postStatus(t, NetDownloader::STATUS_RESPONSE_RECEIVED);
            int length = 0;
            const char* raw = InetRawHeaders(q, &length);
            // Records whether a Basic challenge was offered, for request() to retry. The status
            // still fails the transfer below.
            if (t->httpStatus == 401 || t->httpStatus == 407) {
                std::string challenge =
                    headerValue(raw, length, t->httpStatus == 401 ? "WWW-Authenticate" : "Proxy-Authenticate");
                t->needAuth = basicChallenge(challenge, &t->realm);
                t->proxyAsked = t->httpStatus == 407;
            }
            if (t->httpStatus < 200 || t->httpStatus > 299)
                t->error = NETDL_HTTP_STATUS;
            else
                readResponse(t, q);
        }
        std::lock_guard<std::mutex> g(t->lock);
        // Cleared before the request is closed, so the caller never aborts a closed request.
        t->request = nullptr;
    }
    if (q != nullptr) InetRequestClose(q);
    // done is set last, under the lock, after every result field is written.
    std::lock_guard<std::mutex> g(t->lock);
    t->done = true;
    t->changed.notify_all();
}

}  // namespace

// ---------------------------------------------------------------------------------
// The downloader

NetDownloader::NetDownloader(IUserCancel* cancel, IProgressReporter* progress, ICredentials* credentials)
    : cancel_(cancel ? cancel : &defCancel_),
      progress_(progress ? progress : &defProgress_),
      credentials_(credentials) {}

NetDownloader::~NetDownloader() { Clean(); }

void NetDownloader::Clean() {
    // openSession also calls this before reopening, so a new session never leaves the old one or
    // its connection behind.
    if (session_ != nullptr) InetSessionClose(session_);
    session_ = nullptr;
    ConnMgrRelease(&connection_);
}

// Runs one transfer to its end, or to the user's cancel.
int32_t NetDownloader::run(Transfer* t) {
    std::thread worker(work, t);
    bool cancelled = false;
    std::unique_lock<std::mutex> lk(t->lock);
    for (;;) {
        // Waits at most a second, so the cancel question is asked at least once a second even with
        // no traffic.
        if (!t->done) t->changed.wait_for(lk, std::chrono::milliseconds(1000));
        std::vector<uint32_t> statuses;
        statuses.swap(t->statuses);
        bool progress = t->progressNew;
        int64_t bytes = t->bytes, total = t->total;
        t->progressNew = false;
        bool done = t->done;
        // Reports and the cancel question run with the lock released, so the worker never waits
        // behind a callback.
        lk.unlock();
        for (uint32_t s : statuses) progress_->onStatus(s);
        if (progress) progress_->onProgress(bytes, total);
        if (done) break;
        // Asked only until the first cancel. After that the loop just waits for the worker to
        // finish.
        bool stop = !cancelled && cancel_->isCancelled();
        lk.lock();
        if (stop) {
            cancelled = true;
            t->aborted = true;
            // When the worker holds no request yet, aborted makes it abort the request as soon as
            // it opens one.
            if (t->request != nullptr) InetAbort(t->request);
        }
    }
    worker.join();
    httpStatus_ = t->httpStatus;
    bodyBytes_ = t->bodyBytes;
    // A cancel wins over any error the worker recorded, and no REQUEST_COMPLETE status is sent.
    if (cancelled) return NETDL_CANCELLED;
    progress_->onStatus(STATUS_REQUEST_COMPLETE);
    return t->error;
}

void NetDownloader::setExtraCertFile(const char* path) {
    extraCertFile_ = path ? path : "";
    // Drops the session, so the next request opens one that uses the new file.
    Clean();
}

// The session is opened by the first request and kept while the time-out stays the same.
// It goes out over the data connection of the destination network the settings choose,
// through that destination's proxy, or directly when it has none (or there is no
// connection): the environment's proxy is not taken behind the user's choice.
int32_t NetDownloader::openSession(uint32_t timeoutMs) {
    // A different time-out closes the session and opens a new one.
    if (session_ != nullptr && sessionTimeoutMs_ == timeoutMs) return 0;
    Clean();
    // A failed connection is only logged. The session still opens, directly when no proxy is
    // found.
    if (ConnMgrEstablish(&connection_) == 0) TraceLogA("otaConnMgr not connected\n");
    TraceLogA("m_OtaConnMgr.checkStatus=%s\n", ConnMgrStatusName(ConnMgrGetStatus(connection_)));
    char proxy[512] = "";
    ConnMgrGetProxy(connection_, 0, proxy, (int)sizeof proxy);
    TraceLogA("strProxy = %s\n", proxy);
    std::string agent = HttpUserAgent();
    TraceLogA("InternetOpen(UserAgent: \"%s\") \n", agent.c_str());
    InetSessionOptions options = {};
    options.timeoutMs = timeoutMs;
    options.extraCertFile = extraCertFile_.empty() ? nullptr : extraCertFile_.c_str();
    options.userAgent = agent.c_str();
    if (proxy[0] != 0) {
        options.proxy = proxy;
        TraceLogA("InternetOpen(INTERNET_OPEN_TYPE_PROXY, \"%s\") \n", proxy);
    } else {
        options.direct = 1;
        TraceLogA("InternetOpen(INTERNET_OPEN_TYPE_DIRECT)\n");
    }
    session_ = InetSessionOpen(&options);
    sessionTimeoutMs_ = timeoutMs;
    return session_ != nullptr ? 0 : INET_ERROR_OTHER;
}

int32_t NetDownloader::Download(const char* url, IOutputStream* out, int32_t chunkSize, uint32_t timeoutMs) {
    if (url == nullptr || out == nullptr) return NETDL_BAD_URL;
    return request(url, INET_GET, nullptr, out, chunkSize, timeoutMs);
}

int32_t NetDownloader::Post(const char* url, const char* body, uint32_t timeoutMs) {
    if (url == nullptr) return NETDL_BAD_URL;
    return request(url, INET_POST, body ? body : "", nullptr, 0, timeoutMs);
}

int32_t NetDownloader::request(const char* url, int verb, const char* body, IOutputStream* out, int32_t chunkSize,
                               uint32_t timeoutMs) {
    int32_t opened = openSession(timeoutMs);
    if (opened != 0) return opened;
    std::string target = url;
    // Credentials in the URL are stripped before sending and kept for the URL's origin, replacing
    // earlier ones.
    std::string fromUrl = takeUserInfo(&target);
    std::string origin = originOf(target);
    if (!fromUrl.empty()) {
        authorization_ = fromUrl;
        authOrigin_ = origin;
    }
    // The same request is retried after each credentials answer. It ends on success, on a failure
    // without a Basic challenge, when there is no credentials source, or when the user declines.
    for (;;) {
        // on the heap: a race detector takes a stack address once used by a mutex for one
        // still, when a later frame puts another object there
        std::unique_ptr<Transfer> t(new Transfer);
        t->session = session_;
        t->url = target;
        t->verb = verb;
        t->body = body;
        t->out = out;
        t->chunkSize = chunkSize;
        // Server credentials go only to the origin they were given for, so a request to another
        // host sends none.
        if (origin == authOrigin_) t->authorization = authorization_;
        // every request of the session goes through the same proxy
        t->proxyAuthorization = proxyAuthorization_;
        int32_t result = run(t.get());
        if (result == 0 || !t->needAuth || credentials_ == nullptr) return result;
        std::string user, password;
        if (!credentials_->askCredentials(target, t->realm, &user, &password)) return NETDL_CANCELLED;
        // A 407 answer sets the proxy credentials, which every later request sends. A 401 answer
        // sets server credentials bound to this origin.
        if (t->proxyAsked) {
            proxyAuthorization_ = "Basic " + base64(user + ":" + password);
        } else {
            authorization_ = "Basic " + base64(user + ":" + password);
            authOrigin_ = origin;
        }
    }
}

std::string NetDownloader::statusName(uint32_t status) {
    static const struct {
        uint32_t code;
        const char* name;
    } names[] = {
        {10, "RESOLVING_NAME"},         {11, "NAME_RESOLVED"},
        {20, "CONNECTING_TO_SERVER"},   {21, "CONNECTED_TO_SERVER"},
        {30, "SENDING_REQUEST"},        {31, "REQUEST_SENT"},
        {40, "RECEIVING_RESPONSE"},     {41, "RESPONSE_RECEIVED"},
        {42, "CTL_RESPONSE_RECEIVED"},  {43, "PREFETCH"},
        {50, "CLOSING_CONNECTION"},     {51, "CONNECTION_CLOSED"},
        {60, "HANDLE_CREATED"},         {70, "HANDLE_CLOSING"},
        {80, "DETECTING_PROXY"},        {100, "REQUEST_COMPLETE"},
        {110, "REDIRECT"},              {120, "INTERMEDIATE_RESPONSE"},
        {140, "STATE_CHANGE"},          {320, "COOKIE_SENT"},
        {321, "COOKIE_RECEIVED"},       {323, "PRIVACY_IMPACTED"},
        {324, "P3P_HEADER"},
    };
    for (const auto& n : names)
        if (n.code == status) return n.name;
    // Unknown codes come back as their number, so 999 gives "999".
    return std::to_string(status);
}

void NetDownloader::copyAuthorization(const NetDownloader& other) {
    // Copies the server credentials with their origin and the proxy credentials, so the other
    // downloader's requests can carry them here. The session is not copied.
    authorization_ = other.authorization_;
    authOrigin_ = other.authOrigin_;
    proxyAuthorization_ = other.proxyAuthorization_;
}
