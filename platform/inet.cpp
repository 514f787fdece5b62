// One libcurl multi handle per request, driven only by the thread that calls these
// functions: every wait is a curl_multi_poll with the session's inactivity deadline, and
// both bodies pass through bounded buffers, with the transfer paused while the caller
// has not supplied or not taken its bytes.
#include "platform/inet.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <openssl/x509_vfy.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace {

enum {
    RESPONSE_BUFFER = 64 * 1024,  // holds at least one whole write of libcurl (16 KB)
    REQUEST_CHUNK = 64 * 1024,
    POLL_SLICE_MS = 100,
    MAX_REDIRECTS = 10,
    // interim replies (100 Continue and the like) one request may get before its final one
    MAX_INTERIM_REPLIES = 16,
};

std::atomic<int> LiveRequests{0};

// libcurl is opened when the first session opens, not linked: with the thirty libraries
// it needs it would be mapped and relocated at every start of a program, and most runs
// never connect.
struct CurlApi {
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_pause) easy_pause;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_free) free;
    decltype(&curl_global_cleanup) global_cleanup;
    decltype(&curl_global_init) global_init;
    decltype(&curl_multi_add_handle) multi_add_handle;
    decltype(&curl_multi_cleanup) multi_cleanup;
    decltype(&curl_multi_info_read) multi_info_read;
    decltype(&curl_multi_init) multi_init;
    decltype(&curl_multi_perform) multi_perform;
    decltype(&curl_multi_poll) multi_poll;
    decltype(&curl_multi_remove_handle) multi_remove_handle;
    decltype(&curl_multi_wakeup) multi_wakeup;
    decltype(&curl_share_cleanup) share_cleanup;
    decltype(&curl_share_init) share_init;
    decltype(&curl_share_setopt) share_setopt;
    decltype(&curl_slist_append) slist_append;
    decltype(&curl_slist_free_all) slist_free_all;
    decltype(&curl_url) url;
    decltype(&curl_url_cleanup) url_cleanup;
    decltype(&curl_url_get) url_get;
    decltype(&curl_url_set) url_set;
};

CurlApi Curl;
std::once_flag CurlOnce;
bool CurlReady = false;

bool loadCurl() {
    std::call_once(CurlOnce, [] {
        // the library's ABI name, unchanged since libcurl 7.16
        void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            fprintf(stderr, "inet: %s\n", dlerror());
            return;
        }
        bool all = true;
        auto bind = [&](auto* slot, const char* name) {
            *(void**)slot = dlsym(library, name);
            all = all && *slot != nullptr;
        };
        bind(&Curl.easy_cleanup, "curl_easy_cleanup");
        bind(&Curl.easy_getinfo, "curl_easy_getinfo");
        bind(&Curl.easy_init, "curl_easy_init");
        bind(&Curl.easy_pause, "curl_easy_pause");
        bind(&Curl.easy_setopt, "curl_easy_setopt");
        bind(&Curl.free, "curl_free");
        bind(&Curl.global_cleanup, "curl_global_cleanup");
        bind(&Curl.global_init, "curl_global_init");
        bind(&Curl.multi_add_handle, "curl_multi_add_handle");
        bind(&Curl.multi_cleanup, "curl_multi_cleanup");
        bind(&Curl.multi_info_read, "curl_multi_info_read");
        bind(&Curl.multi_init, "curl_multi_init");
        bind(&Curl.multi_perform, "curl_multi_perform");
        bind(&Curl.multi_poll, "curl_multi_poll");
        bind(&Curl.multi_remove_handle, "curl_multi_remove_handle");
        bind(&Curl.multi_wakeup, "curl_multi_wakeup");
        bind(&Curl.share_cleanup, "curl_share_cleanup");
        bind(&Curl.share_init, "curl_share_init");
        bind(&Curl.share_setopt, "curl_share_setopt");
        bind(&Curl.slist_append, "curl_slist_append");
        bind(&Curl.slist_free_all, "curl_slist_free_all");
        bind(&Curl.url, "curl_url");
        bind(&Curl.url_cleanup, "curl_url_cleanup");
        bind(&Curl.url_get, "curl_url_get");
        bind(&Curl.url_set, "curl_url_set");
        CurlReady = all;
    });
    return CurlReady;
}

int64_t nowMs() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (int64_t)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

}  // namespace

struct InetSession {
    CURLSH* share;
    uint32_t timeoutMs;
    std::string userAgent;
    bool direct = false;
    std::string proxy;
    std::string noProxy;
    std::string extraCertFile;
};

struct InetRequest {
    InetSession* session = nullptr;
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    int verb = INET_GET;
    bool https = false;
    std::string url;  // of the current hop
    int redirects = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    curl_slist* headerList = nullptr;

    bool started = false;
    std::atomic<bool> aborted{false};
    bool transferDone = false;
    CURLcode result = CURLE_OK;
    int error = INET_OK;
    uint64_t progress = 0;                   // moves whenever a callback ran or the socket moved bytes
    curl_socket_t socket = CURL_SOCKET_BAD;  // of the connection, while it is open
    curl_socket_t progressSocket = CURL_SOCKET_BAD;
    uint64_t progressBytes = 0;
    int refusal = INET_OK;  // why the reply was refused, when it was

    // request body: bytes given and not yet taken by libcurl
    std::string upload;
    size_t uploadPos = 0;
    bool uploadEnd = false;
    bool readPaused = false;
    int64_t uploadTaken = 0;
    int64_t uploadDeclared = -1;  // the caller's Content-Length, -1 chunked

    // response body ring
    std::vector<char> ring;
    size_t ringHead = 0;
    size_t ringCount = 0;
    bool writePaused = false;

    // header block being received, and the last complete final one
    std::string headerText;
    std::string location;         // the first Location of the block
    std::string lengthValue;      // its first Content-Length
    bool lengthConflict = false;  // a second one that differs
    bool transferCoded = false;   // it has a Transfer-Encoding
    int interimReplies = 0;
    std::string redirectTo;      // a redirect to follow once this hop has ended
    bool answeredEarly = false;  // the final reply came before the request body had gone
    int64_t bodyReceived = 0;
    std::string finalHeaders;
    bool finalSeen = false;
    bool inFinalResponse = false;
    int status = 0;
    int64_t contentLength = -1;

    TlsSessionInfo tls;
    bool hasTls = false;
    char errorText[CURL_ERROR_SIZE] = "";
};

namespace {

bool lineIsNamed(const char* line, size_t length, const char* name) {
    size_t n = strlen(name);
    return length > n && line[n] == ':' && strncasecmp(line, name, n) == 0;
}

const std::string* findHeader(const InetRequest* r, const char* name) {
    for (const auto& h : r->headers) {
        if (strcasecmp(h.first.c_str(), name) == 0) return &h.second;
    }
    return nullptr;
}

size_t readBody(char* out, size_t size, size_t count, void* user) {
    InetRequest* r = (InetRequest*)user;
    r->progress++;
    // the server has answered already: the rest of the body would go nowhere
    if (r->answeredEarly) return 0;
    size_t room = size * count;
    size_t left = r->upload.size() - r->uploadPos;
    if (left == 0) {
        if (r->uploadEnd) return 0;
        r->readPaused = true;
        return CURL_READFUNC_PAUSE;
    }
    size_t n = left < room ? left : room;
    memcpy(out, r->upload.data() + r->uploadPos, n);
    r->uploadPos += n;
    r->uploadTaken += (int64_t)n;
    return n;
}

size_t writeBody(char* data, size_t size, size_t count, void* user) {
    InetRequest* r = (InetRequest*)user;
    r->progress++;
    size_t n = size * count;
    // the bodies of redirects that are followed and of interim responses are not the
    // caller's
    if (!r->inFinalResponse) return n;
    if (r->ring.size() - r->ringCount < n) {
        r->writePaused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    size_t tail = (r->ringHead + r->ringCount) % r->ring.size();
    size_t first = r->ring.size() - tail < n ? r->ring.size() - tail : n;
    memcpy(r->ring.data() + tail, data, first);
    memcpy(r->ring.data(), data + first, n - first);
    r->ringCount += n;
    r->bodyReceived += (int64_t)n;
    return n;
}

void captureTls(InetRequest* r) {
    const curl_tlssessioninfo* info = nullptr;
    if (Curl.easy_getinfo(r->easy, CURLINFO_TLS_SSL_PTR, &info) != CURLE_OK || info == nullptr) return;
    if (info->backend != CURLSSLBACKEND_OPENSSL || info->internals == nullptr) return;
    if (TlsReadSession(info->internals, &r->tls) == 0) r->hasTls = true;
}

// The request body has all gone to libcurl: its declared length, or its end was given.
bool uploadDone(const InetRequest* r) {
    return r->verb != INET_POST || r->uploadEnd || (r->uploadDeclared >= 0 && r->uploadTaken >= r->uploadDeclared);
}

std::string trimmed(const char* text, size_t length) {
    size_t from = 0;
    while (from < length && (text[from] == ' ' || text[from] == '\t')) from++;
    while (length > from && (text[length - 1] == ' ' || text[length - 1] == '\t')) length--;
    return std::string(text + from, length - from);
}

// Where a redirect of the current hop is followed: only within the scheme of the request
// (a move to another scheme needs the permission of that scheme, which is the caller's
// to ask), only a body that can be sent again (none), at most MAX_REDIRECTS times. ""
// when the redirect is handed to the caller instead.
std::string followTarget(InetRequest* r, int code) {
    bool redirect = code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
    if (!redirect || r->location.empty() || r->redirects >= MAX_REDIRECTS) return "";
    // a POST becomes a GET on 301, 302 and 303, as browsers do; 307 and 308 would need the body again
    if (r->verb == INET_POST && (code == 307 || code == 308 || !uploadDone(r))) return "";
    CURLU* u = Curl.url();
    if (u == nullptr) return "";
    std::string target;
    char* scheme = nullptr;
    char* full = nullptr;
    if (Curl.url_set(u, CURLUPART_URL, r->url.c_str(), 0) == CURLUE_OK &&
        Curl.url_set(u, CURLUPART_URL, r->location.c_str(), CURLU_URLENCODE) == CURLUE_OK &&
        Curl.url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        strcasecmp(scheme, r->https ? "https" : "http") == 0 && Curl.url_get(u, CURLUPART_URL, &full, 0) == CURLUE_OK) {
        target = full;
    }
    Curl.free(scheme);
    Curl.free(full);
    Curl.url_cleanup(u);
    return target;
}

// The head handed to the caller: lines end in CR LF whatever the server sent, and a
// Content-Length beside a transfer coding is dropped (the coding frames the body).
std::string finalHead(const InetRequest* r) {
    if (!r->transferCoded) return r->headerText;
    std::string out;
    size_t pos = 0;
    while (pos < r->headerText.size()) {
        size_t end = r->headerText.find("\r\n", pos) + 2;
        if (!lineIsNamed(r->headerText.c_str() + pos, end - pos, "Content-Length")) {
            out.append(r->headerText, pos, end - pos);
        }
        pos = end;
    }
    return out;
}

size_t receiveHeader(char* data, size_t size, size_t count, void* user) {
    InetRequest* r = (InetRequest*)user;
    r->progress++;
    size_t n = size * count;
    // the line without its end, which may be LF alone
    size_t length = n;
    if (length > 0 && data[length - 1] == '\n') length--;
    if (length > 0 && data[length - 1] == '\r') length--;
    if (length >= 5 && strncasecmp(data, "HTTP/", 5) == 0) {
        r->headerText.assign(data, length).append("\r\n");
        r->location.clear();
        r->lengthValue.clear();
        r->lengthConflict = false;
        r->transferCoded = false;
        r->inFinalResponse = false;
        return n;
    }
    if (length > 0) {
        if (lineIsNamed(data, length, "Location") && r->location.empty()) {
            r->location = trimmed(data + 9, length - 9);
        } else if (lineIsNamed(data, length, "Content-Length")) {
            std::string value = trimmed(data + 15, length - 15);
            if (r->lengthValue.empty()) {
                r->lengthValue = value;
            } else if (value != r->lengthValue) {
                r->lengthConflict = true;
            }
        } else if (lineIsNamed(data, length, "Transfer-Encoding")) {
            r->transferCoded = true;
        }
        r->headerText.append(data, length).append("\r\n");
        return n;
    }
    r->headerText.append("\r\n");
    int code = 0;
    const char* space = strchr(r->headerText.c_str(), ' ');
    if (space != nullptr) code = atoi(space + 1);
    if (code < 200) {
        // 100 Continue and the like: a final response follows, but not for ever
        if (++r->interimReplies > MAX_INTERIM_REPLIES) {
            r->refusal = INET_ERROR_BAD_RESPONSE;
            return 0;
        }
        return n;
    }
    r->interimReplies = 0;
    if (!r->transferCoded && r->lengthConflict) {
        // two lengths: no way to tell where the body ends
        r->refusal = INET_ERROR_BAD_RESPONSE;
        return 0;
    }
    if (r->verb == INET_POST && !uploadDone(r)) r->answeredEarly = true;
    r->redirectTo = followTarget(r, code);
    if (!r->redirectTo.empty()) return n;
    r->finalHeaders = finalHead(r);
    r->status = code;
    r->finalSeen = true;
    r->inFinalResponse = true;
    curl_off_t length64 = -1;
    if (Curl.easy_getinfo(r->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length64) == CURLE_OK) {
        r->contentLength = r->transferCoded ? -1 : length64;
    }
    if (r->https) captureTls(r);
    return n;
}

// The connection's socket, known from its making to its closing.
int socketMade(void* user, curl_socket_t socket, curlsocktype) {
    ((InetRequest*)user)->socket = socket;
    return CURL_SOCKOPT_OK;
}

int socketClosed(void* user, curl_socket_t socket) {
    InetRequest* r = (InetRequest*)user;
    if (r->socket == socket) r->socket = CURL_SOCKET_BAD;
    return close(socket);
}

CURLcode addTrust(CURL*, void* sslContext, void* user) {
    InetSession* s = (InetSession*)user;
    if (!s->extraCertFile.empty()) TlsAddTrustFile(sslContext, s->extraCertFile.c_str());
    return CURLE_OK;
}

int certificateError(InetRequest* r) {
    long verify = 0;
    Curl.easy_getinfo(r->easy, CURLINFO_SSL_VERIFYRESULT, &verify);
    // libcurl checks the name itself once the chain is good, and says so only in words
    if (strstr(r->errorText, "target host") != nullptr) return INET_ERROR_CERT_CN_INVALID;
    switch (verify) {
        case X509_V_ERR_HOSTNAME_MISMATCH:
        case X509_V_ERR_IP_ADDRESS_MISMATCH:
            return INET_ERROR_CERT_CN_INVALID;
        case X509_V_ERR_CERT_HAS_EXPIRED:
        case X509_V_ERR_CERT_NOT_YET_VALID:
            return INET_ERROR_CERT_DATE_INVALID;
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        case X509_V_ERR_CERT_UNTRUSTED:
            return INET_ERROR_INVALID_CA;
        default:
            return INET_ERROR_CERT_ERRORS;
    }
}

int mapError(InetRequest* r, CURLcode code) {
    switch (code) {
        case CURLE_OK:
            return INET_OK;
        case CURLE_OPERATION_TIMEDOUT:
            return INET_ERROR_TIMEOUT;
        case CURLE_COULDNT_CONNECT:
            return INET_ERROR_CANNOT_CONNECT;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return INET_ERROR_NAME_NOT_RESOLVED;
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL:
            return INET_ERROR_BAD_URL;
        case CURLE_PEER_FAILED_VERIFICATION:
            return certificateError(r);
        case CURLE_SSL_CACERT_BADFILE:
            return INET_ERROR_INVALID_CA;
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CONNECT_ERROR:
            return INET_ERROR_INVALID_CERT;
        case CURLE_PARTIAL_FILE:
        case CURLE_GOT_NOTHING:
        case CURLE_RECV_ERROR:
            return INET_ERROR_CONNECTION_RESET;
        case CURLE_SEND_ERROR:
            return INET_ERROR_CONNECTION_ABORTED;
        case CURLE_OUT_OF_MEMORY:
            return INET_ERROR_OUT_OF_MEMORY;
        default:
            return INET_ERROR_OTHER;
    }
}

// Bytes the connection's socket moved either way count as progress, not only whole
// header lines or body pieces: a server that drips a byte at a time is not idle.
void socketProgress(InetRequest* r) {
    curl_socket_t socket = r->socket;
    if (socket == CURL_SOCKET_BAD) return;
    struct tcp_info info;
    memset(&info, 0, sizeof info);
    socklen_t size = sizeof info;
    if (getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return;
    uint64_t moved = info.tcpi_bytes_received + info.tcpi_bytes_acked;
    if (socket != r->progressSocket || moved != r->progressBytes) {
        r->progressSocket = socket;
        r->progressBytes = moved;
        r->progress++;
    }
}

// The caller's header lines, with libcurl's own defaults switched off; a request that
// lost its body leaves out the lines that described it.
void buildHeaderList(InetRequest* r, bool withoutBody) {
    Curl.slist_free_all(r->headerList);
    r->headerList = nullptr;
    bool callerExpect = false, callerAccept = false;
    for (const auto& h : r->headers) {
        const char* name = h.first.c_str();
        if (withoutBody && (strcasecmp(name, "Content-Length") == 0 || strcasecmp(name, "Transfer-Encoding") == 0 ||
                            strcasecmp(name, "Content-Type") == 0)) {
            continue;
        }
        std::string line = h.first + ": " + h.second;
        r->headerList = Curl.slist_append(r->headerList, line.c_str());
        if (strcasecmp(name, "Expect") == 0) callerExpect = true;
        if (strcasecmp(name, "Accept") == 0) callerAccept = true;
    }
    // libcurl's own defaults would change the request the caller wrote
    if (!callerExpect) r->headerList = Curl.slist_append(r->headerList, "Expect:");
    if (!callerAccept) r->headerList = Curl.slist_append(r->headerList, "Accept:");
    Curl.easy_setopt(r->easy, CURLOPT_HTTPHEADER, r->headerList);
}

// The next hop of a redirect that is followed; a POST goes on as a GET without its body.
bool followRedirect(InetRequest* r) {
    Curl.multi_remove_handle(r->multi, r->easy);
    r->redirects++;
    r->url = r->redirectTo;
    r->redirectTo.clear();
    Curl.easy_setopt(r->easy, CURLOPT_URL, r->url.c_str());
    if (r->verb == INET_POST) {
        r->verb = INET_GET;
        buildHeaderList(r, true);
        Curl.easy_setopt(r->easy, CURLOPT_HTTPGET, 1L);
    }
    r->transferDone = false;
    r->result = CURLE_OK;
    r->headerText.clear();
    r->interimReplies = 0;
    r->readPaused = false;
    r->writePaused = false;
    return Curl.multi_add_handle(r->multi, r->easy) == CURLM_OK;
}

void unpause(InetRequest* r) {
    int mask = (r->readPaused ? CURLPAUSE_SEND : 0) | (r->writePaused ? CURLPAUSE_RECV : 0);
    Curl.easy_pause(r->easy, mask);
}

// Runs the transfer until done(r) holds or it ends; false with the error set on failure
// or when nothing moved for the session's time-out.
template <typename Done>
bool pump(InetRequest* r, Done done) {
    int64_t last = nowMs();
    uint64_t seen = r->progress;
    while (!done(r)) {
        if (r->aborted.load()) {
            r->error = INET_ERROR_CANCELLED;
            return false;
        }
        if (r->transferDone) {
            if (r->result == CURLE_OK && !r->redirectTo.empty()) {
                if (!followRedirect(r)) {
                    r->error = INET_ERROR_OTHER;
                    return false;
                }
                continue;
            }
            if (r->result == CURLE_OK) return true;
            r->error = r->refusal != INET_OK ? r->refusal : mapError(r, r->result);
            return false;
        }
        int running = 0;
        if (Curl.multi_perform(r->multi, &running) != CURLM_OK) {
            r->error = INET_ERROR_OTHER;
            return false;
        }
        int left = 0;
        while (CURLMsg* m = Curl.multi_info_read(r->multi, &left)) {
            if (m->msg != CURLMSG_DONE) continue;
            r->transferDone = true;
            r->result = m->data.result;
        }
        // what arrived before a failure is the caller's first; the failure comes after
        if (done(r)) break;
        if (r->transferDone) continue;
        if (r->answeredEarly && r->readPaused) {
            r->readPaused = false;
            unpause(r);
        }
        socketProgress(r);
        int64_t now = nowMs();
        if (r->progress != seen) {
            seen = r->progress;
            last = now;
        }
        int64_t remaining = (int64_t)r->session->timeoutMs - (now - last);
        if (remaining <= 0) {
            r->error = INET_ERROR_TIMEOUT;
            return false;
        }
        Curl.multi_poll(r->multi, nullptr, 0,
                        (int)(remaining < (int64_t)POLL_SLICE_MS ? remaining : (int64_t)POLL_SLICE_MS), nullptr);
    }
    return true;
}

bool start(InetRequest* r, bool withBody) {
    if (r->started) return true;
    r->started = true;
    buildHeaderList(r, false);
    if (r->verb == INET_HEAD) {
        Curl.easy_setopt(r->easy, CURLOPT_NOBODY, 1L);
    } else if (r->verb == INET_POST) {
        Curl.easy_setopt(r->easy, CURLOPT_POST, 1L);
        Curl.easy_setopt(r->easy, CURLOPT_READFUNCTION, readBody);
        Curl.easy_setopt(r->easy, CURLOPT_READDATA, r);
        curl_off_t size = withBody ? -1 : 0;
        const std::string* length = findHeader(r, "Content-Length");
        if (length != nullptr) {
            char* end = nullptr;
            long long v = strtoll(length->c_str(), &end, 10);
            if (end != length->c_str() && v >= 0) size = (curl_off_t)v;
        }
        r->uploadDeclared = size;
        Curl.easy_setopt(r->easy, CURLOPT_POSTFIELDSIZE_LARGE, size);
    } else {
        Curl.easy_setopt(r->easy, CURLOPT_HTTPGET, 1L);
    }
    if (Curl.multi_add_handle(r->multi, r->easy) != CURLM_OK) {
        r->error = INET_ERROR_OTHER;
        return false;
    }
    return true;
}

}  // namespace

InetSession* InetSessionOpen(const InetSessionOptions* options) {
    if (!loadCurl() || Curl.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
    InetSession* s = new InetSession();
    s->share = Curl.share_init();
    if (s->share == nullptr) {
        delete s;
        Curl.global_cleanup();
        return nullptr;
    }
    // cookies live as long as the session, as a browser keeps them
    Curl.share_setopt(s->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    s->timeoutMs = options != nullptr && options->timeoutMs > 0 ? options->timeoutMs : 300000;
    if (options != nullptr && options->proxy != nullptr) s->proxy = options->proxy;
    if (options != nullptr && options->userAgent != nullptr) s->userAgent = options->userAgent;
    s->direct = options != nullptr && options->direct != 0;
    if (options != nullptr && options->extraCertFile != nullptr) s->extraCertFile = options->extraCertFile;
    // the loopback never goes through a proxy
    s->noProxy = "localhost,127.0.0.1,::1";
    const char* env = getenv("no_proxy");
    if (env == nullptr) env = getenv("NO_PROXY");
    if (env != nullptr && env[0] != 0) s->noProxy = s->noProxy + "," + env;
    LiveRequests++;
    return s;
}

void InetSessionClose(InetSession* session) {
    if (session == nullptr) return;
    Curl.share_cleanup(session->share);
    delete session;
    Curl.global_cleanup();
    LiveRequests--;
}

InetRequest* InetRequestOpen(InetSession* session, const char* url, int verb, int* error) {
    int ignored;
    if (error == nullptr) error = &ignored;
    *error = INET_ERROR_BAD_URL;
    if (session == nullptr || url == nullptr) return nullptr;
    bool https = strncasecmp(url, "https://", 8) == 0;
    if (!https && strncasecmp(url, "http://", 7) != 0) return nullptr;
    if (verb != INET_GET && verb != INET_HEAD && verb != INET_POST) return nullptr;
    CURLU* parsed = Curl.url();
    bool good = parsed != nullptr && Curl.url_set(parsed, CURLUPART_URL, url, 0) == CURLUE_OK;
    char* host = nullptr;
    if (good) good = Curl.url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK && host != nullptr && host[0] != 0;
    Curl.free(host);
    Curl.url_cleanup(parsed);
    if (!good) return nullptr;

    InetRequest* r = new InetRequest();
    r->session = session;
    r->verb = verb;
    r->https = https;
    r->url = url;
    r->ring.resize(RESPONSE_BUFFER);
    r->easy = Curl.easy_init();
    r->multi = Curl.multi_init();
    if (r->easy == nullptr || r->multi == nullptr) {
        *error = INET_ERROR_OUT_OF_MEMORY;
        if (r->easy) Curl.easy_cleanup(r->easy);
        if (r->multi) Curl.multi_cleanup(r->multi);
        delete r;
        return nullptr;
    }
    CURL* e = r->easy;
    Curl.easy_setopt(e, CURLOPT_URL, url);
    Curl.easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    Curl.easy_setopt(e, CURLOPT_HTTP_VERSION, (long)CURL_HTTP_VERSION_1_1);
    // redirects are followed here, within the request's scheme (followTarget)
    Curl.easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    Curl.easy_setopt(e, CURLOPT_PROTOCOLS_STR, https ? "https" : "http");
    Curl.easy_setopt(e, CURLOPT_SHARE, session->share);
    Curl.easy_setopt(e, CURLOPT_COOKIEFILE, "");
    Curl.easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, (long)session->timeoutMs);
    // without a proxy of the data connection the preset one of the environment holds,
    // unless the session goes direct (an empty proxy turns the environment's off)
    if (session->direct)
        Curl.easy_setopt(e, CURLOPT_PROXY, "");
    else if (!session->proxy.empty())
        Curl.easy_setopt(e, CURLOPT_PROXY, session->proxy.c_str());
    if (!session->userAgent.empty()) Curl.easy_setopt(e, CURLOPT_USERAGENT, session->userAgent.c_str());
    Curl.easy_setopt(e, CURLOPT_NOPROXY, session->noProxy.c_str());
    Curl.easy_setopt(e, CURLOPT_WRITEFUNCTION, writeBody);
    Curl.easy_setopt(e, CURLOPT_WRITEDATA, r);
    Curl.easy_setopt(e, CURLOPT_HEADERFUNCTION, receiveHeader);
    Curl.easy_setopt(e, CURLOPT_HEADERDATA, r);
    Curl.easy_setopt(e, CURLOPT_SOCKOPTFUNCTION, socketMade);
    Curl.easy_setopt(e, CURLOPT_SOCKOPTDATA, r);
    Curl.easy_setopt(e, CURLOPT_CLOSESOCKETFUNCTION, socketClosed);
    Curl.easy_setopt(e, CURLOPT_CLOSESOCKETDATA, r);
    Curl.easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    Curl.easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    Curl.easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, addTrust);
    Curl.easy_setopt(e, CURLOPT_SSL_CTX_DATA, session);
    Curl.easy_setopt(e, CURLOPT_BUFFERSIZE, 16384L);
    Curl.easy_setopt(e, CURLOPT_ERRORBUFFER, r->errorText);
    LiveRequests++;
    *error = INET_OK;
    return r;
}

int InetAddHeader(InetRequest* r, const char* name, int nameLength, const char* value, int valueLength) {
    if (r == nullptr || r->started || name == nullptr || nameLength <= 0 || valueLength < 0) {
        if (r != nullptr) r->error = INET_ERROR_WRONG_STATE;
        return -1;
    }
    std::string n(name, (size_t)nameLength);
    std::string v(value != nullptr ? value : "", value != nullptr ? (size_t)valueLength : 0);
    // a header line may not be split or smuggled in by the caller's bytes
    if (n.find_first_of("\r\n:") != std::string::npos || v.find_first_of("\r\n") != std::string::npos) {
        r->error = INET_ERROR_OTHER;
        return -1;
    }
    for (auto& h : r->headers) {
        if (strcasecmp(h.first.c_str(), n.c_str()) == 0) {
            h.second += ", " + v;
            return 0;
        }
    }
    r->headers.emplace_back(n, v);
    return 0;
}

int InetWriteBody(InetRequest* r, const void* bytes, int length) {
    if (r == nullptr) return -1;
    if (r->verb != INET_POST || r->uploadEnd || length < 0 || (bytes == nullptr && length > 0)) {
        r->error = INET_ERROR_WRONG_STATE;
        return -1;
    }
    if (!start(r, true)) return -1;
    if (r->answeredEarly) return length;
    int n = length < REQUEST_CHUNK ? length : REQUEST_CHUNK;
    r->upload.assign((const char*)bytes, (size_t)n);
    r->uploadPos = 0;
    if (r->readPaused) {
        r->readPaused = false;
        unpause(r);
    }
    // returns once libcurl has taken every byte: it then pauses asking for more, or has
    // all the declared length, or the server has answered already
    bool ok = pump(r, [](InetRequest* q) {
        return q->answeredEarly ||
               (q->uploadPos == q->upload.size() &&
                (q->readPaused || q->finalSeen || (q->uploadDeclared >= 0 && q->uploadTaken >= q->uploadDeclared)));
    });
    if (!ok) return -1;
    if (r->answeredEarly) {
        // the server has answered: what is left of the body is not sent, and the caller
        // goes on to the answer
        r->upload.clear();
        r->uploadPos = 0;
        return length;
    }
    if (r->transferDone && r->uploadPos < r->upload.size()) {
        // the server answered before it took the body: nothing more can go
        r->error = INET_ERROR_CONNECTION_ABORTED;
        return -1;
    }
    r->upload.clear();
    r->uploadPos = 0;
    return n;
}

int InetEndRequest(InetRequest* r) {
    if (r == nullptr) return -1;
    if (r->finalSeen) return 0;
    if (!start(r, false)) return -1;
    r->uploadEnd = true;
    if (r->readPaused) {
        r->readPaused = false;
        unpause(r);
    }
    if (!pump(r, [](InetRequest* q) { return q->finalSeen; })) return -1;
    if (!r->finalSeen) {
        r->error = INET_ERROR_OTHER;
        return -1;
    }
    return 0;
}

int InetRead(InetRequest* r, void* buffer, int length) {
    if (r == nullptr || length < 0 || (buffer == nullptr && length > 0)) return -1;
    if (!r->finalSeen) {
        r->error = INET_ERROR_WRONG_STATE;
        return -1;
    }
    if (length == 0) return 0;
    // after an early answer the transfer may never end (the body it still sends is stuck
    // at a server that does not read it): the answer's length tells where it ends
    auto ended = [](InetRequest* q) {
        return q->answeredEarly && q->contentLength >= 0 && q->bodyReceived >= q->contentLength;
    };
    if (r->ringCount == 0) {
        if (ended(r)) return 0;
        if (!pump(r, [&](InetRequest* q) { return q->ringCount > 0 || ended(q); })) return -1;
        if (r->ringCount == 0) return 0;  // the body has ended
    }
    size_t n = r->ringCount < (size_t)length ? r->ringCount : (size_t)length;
    size_t first = r->ring.size() - r->ringHead < n ? r->ring.size() - r->ringHead : n;
    memcpy(buffer, r->ring.data() + r->ringHead, first);
    memcpy((char*)buffer + first, r->ring.data(), n - first);
    r->ringHead = (r->ringHead + n) % r->ring.size();
    r->ringCount -= n;
    if (r->writePaused && r->ring.size() - r->ringCount >= CURL_MAX_WRITE_SIZE) {
        r->writePaused = false;
        unpause(r);
    }
    return (int)n;
}

int InetBuffered(InetRequest* r) { return r != nullptr ? (int)r->ringCount : 0; }
int InetStatusCode(InetRequest* r) { return r != nullptr ? r->status : 0; }

const char* InetRawHeaders(InetRequest* r, int* length) {
    if (r == nullptr || !r->finalSeen) {
        if (length) *length = 0;
        return nullptr;
    }
    if (length) *length = (int)r->finalHeaders.size();
    return r->finalHeaders.c_str();
}

int64_t InetContentLength(InetRequest* r) { return r != nullptr ? r->contentLength : -1; }
int InetLastError(InetRequest* r) { return r != nullptr ? r->error : INET_ERROR_OTHER; }
const TlsSessionInfo* InetTlsInfo(InetRequest* r) { return r != nullptr && r->hasTls ? &r->tls : nullptr; }

void InetAbort(InetRequest* r) {
    if (r == nullptr) return;
    r->aborted.store(true);
    Curl.multi_wakeup(r->multi);
}

void InetRequestClose(InetRequest* r) {
    if (r == nullptr) return;
    if (r->started) Curl.multi_remove_handle(r->multi, r->easy);
    Curl.easy_cleanup(r->easy);
    Curl.multi_cleanup(r->multi);
    Curl.slist_free_all(r->headerList);
    delete r;
    LiveRequests--;
}

int InetLiveRequests(void) { return LiveRequests.load(); }

int InetEscapeUrl(const uint16_t* chars, int count, char* out, int outSize) {
    static const char hex[] = "0123456789ABCDEF";
    int length = 0;
    auto put = [&](unsigned char b) {
        bool plain = b > 0x20 && b < 0x7F;
        char piece[3] = {(char)b, 0, 0};
        int n = 1;
        if (!plain) {
            piece[0] = '%';
            piece[1] = hex[b >> 4];
            piece[2] = hex[b & 15];
            n = 3;
        }
        for (int i = 0; i < n; i++, length++) {
            if (out != nullptr && length < outSize - 1) out[length] = piece[i];
        }
    };
    for (int i = 0; i < count; i++) {
        uint32_t c = chars[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && chars[i + 1] >= 0xDC00 && chars[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (chars[i + 1] - 0xDC00);
            i++;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;  // a lone surrogate has no UTF-8 form
        }
        if (c < 0x80) {
            put((unsigned char)c);
        } else if (c < 0x800) {
            put((unsigned char)(0xC0 | (c >> 6)));
            put((unsigned char)(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            put((unsigned char)(0xE0 | (c >> 12)));
            put((unsigned char)(0x80 | ((c >> 6) & 0x3F)));
            put((unsigned char)(0x80 | (c & 0x3F)));
        } else {
            put((unsigned char)(0xF0 | (c >> 18)));
            put((unsigned char)(0x80 | ((c >> 12) & 0x3F)));
            put((unsigned char)(0x80 | ((c >> 6) & 0x3F)));
            put((unsigned char)(0x80 | (c & 0x3F)));
        }
    }
    if (out != nullptr && outSize > 0) out[length < outSize - 1 ? length : outSize - 1] = 0;
    return length;
}
