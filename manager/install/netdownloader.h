// The manager's HTTP client: GET of a JAR into an output stream and POST of a status
// line, on the internet session layer. The network work runs on a worker thread while
// the calling thread waits in one-second slices, asking its cancel object after each, so
// a user's cancel ends even a stalled request; each wait for the network is bounded by
// the request's time-out.
#pragma once

#include <stdint.h>

#include <string>

#include "host/common/connmgr.h"

enum { OUTPUT_NO_MEMORY = -1, OUTPUT_PAST_LIMIT = -2 };

// Where a download goes.
class IOutputStream {
public:
    virtual ~IOutputStream() {}
    // expected 0: unknown. 0, or an error number (NETDL_TOO_LARGE when expected passes
    // what the stream takes).
    virtual int32_t begin(int64_t expected, const char* contentType) = 0;
    // The bytes taken (length), OUTPUT_NO_MEMORY when they cannot be kept, or
    // OUTPUT_PAST_LIMIT when they would pass what the stream takes.
    virtual int32_t write(const void* data, int32_t length) = 0;
    virtual void close() = 0;
};

// Bytes in one low-memory buffer (the suite store reads installs from low memory), at
// most limit bytes, grown by doubling in whole steps (a body of unknown length costs
// a linear number of copies) and shrunk to the bytes written at close.
class MemoryOutputStream : public IOutputStream {
public:
    // limit 0: 2 GB - 1
    explicit MemoryOutputStream(int32_t growthStep = 4096, int64_t limit = 0);
    ~MemoryOutputStream() override;
    int32_t begin(int64_t expected, const char* contentType) override;
    int32_t write(const void* data, int32_t length) override;
    void close() override;

    uint8_t* data() const { return data_; }
    int32_t size() const { return written_; }
    int32_t capacity() const { return capacity_; }
    const std::string& contentType() const { return contentType_; }
    // Hands the buffer (lowFree it) to the caller; the stream is empty afterwards.
    uint8_t* release();

private:
    bool reserve(int64_t bytes);

    uint8_t* data_ = nullptr;
    int32_t capacity_ = 0;
    int32_t step_;
    int64_t limit_;
    int32_t written_ = 0;
    std::string contentType_;
};

enum {
    NETDL_OK = 0,
    NETDL_WAIT_TIMEOUT = 258,    // the server stayed silent past the time-out
    NETDL_CANCELLED = 1223,      // the user gave up (also at the credentials question)
    NETDL_BAD_URL = 12005,       // not an http or https URL
    NETDL_NO_LENGTH = 12153,     // no chunk size and no Content-Length
    NETDL_OUT_OF_MEMORY = 8,     // the stream could not hold the body
    NETDL_BODY_TRUNCATED = 12030,  // the body ended before its Content-Length
    NETDL_HTTP_STATUS = 12160,     // the server answered other than 2xx (httpStatus tells)
    NETDL_TOO_LARGE = 223,         // the body (or its Content-Length) passes what the stream takes
};

class NetDownloader {
public:
    class IProgressReporter {
    public:
        virtual ~IProgressReporter() {}
        // total 0: unknown
        virtual void onProgress(int64_t done, int64_t total) = 0;
        virtual void onStatus(uint32_t status) = 0;
    };
    class DefProgressReporter : public IProgressReporter {
    public:
        void onProgress(int64_t, int64_t) override {}
        void onStatus(uint32_t) override {}
    };
    class IUserCancel {
    public:
        virtual ~IUserCancel() {}
        virtual bool isCancelled() = 0;
    };
    class DefUserCancel : public IUserCancel {
    public:
        bool isCancelled() override { return false; }
    };
    // Asked on the calling thread when the server of url (or the proxy on the way to it)
    // wants Basic credentials; false declines. A server's answer is kept for further
    // requests to the same scheme, host and port, a proxy's for every request.
    class ICredentials {
    public:
        virtual ~ICredentials() {}
        virtual bool askCredentials(const std::string& url, const std::string& realm, std::string* user,
                                    std::string* password) = 0;
    };

    // Status codes given to onStatus (the internet-session numbering of these steps).
    enum { STATUS_CONNECTING = 20, STATUS_RESPONSE_RECEIVED = 41, STATUS_REQUEST_COMPLETE = 100 };
    // The name of a status code without its "INTERNET_STATUS_" prefix ("CONNECTING_TO_SERVER"),
    // or its number in decimal when it is none of the 23 standard ones.
    static std::string statusName(uint32_t status);

    // Null objects get the default ones.
    NetDownloader(IUserCancel* cancel = nullptr, IProgressReporter* progress = nullptr,
                  ICredentials* credentials = nullptr);
    virtual ~NetDownloader();
    NetDownloader(const NetDownloader&) = delete;
    NetDownloader& operator=(const NetDownloader&) = delete;

    // GET url into out, chunkSize bytes a read (0: the Content-Length). 0 or an error.
    int32_t Download(const char* url, IOutputStream* out, int32_t chunkSize, uint32_t timeoutMs);
    // POST body (narrow text as it stands) to url; 0 only when a 2xx answer came whole.
    int32_t Post(const char* url, const char* body, uint32_t timeoutMs);
    void Clean();
    // Certificates to trust besides the system's (PEM or DER file), for the next session.
    void setExtraCertFile(const char* path);

    // Takes the credentials other holds, for the same server only.
    void copyAuthorization(const NetDownloader& other);

    // The HTTP status of the last answer, 0 when none came.
    int32_t httpStatus() const { return httpStatus_; }
    // The body bytes the last request read from the network.
    int64_t bodyBytes() const { return bodyBytes_; }

    struct Transfer;

private:
    int32_t openSession(uint32_t timeoutMs);
    int32_t request(const char* url, int verb, const char* body, IOutputStream* out, int32_t chunkSize,
                    uint32_t timeoutMs);
    int32_t run(Transfer* t);

    IUserCancel* cancel_;
    IProgressReporter* progress_;
    ICredentials* credentials_;
    DefUserCancel defCancel_;
    DefProgressReporter defProgress_;
    struct InetSession* session_ = nullptr;
    uint32_t sessionTimeoutMs_ = 0;
    std::string extraCertFile_;
    int32_t httpStatus_ = 0;
    int64_t bodyBytes_ = 0;
    ConnMgrConnection connection_ = 0;  // the data connection of the session
    std::string authorization_;
    std::string authOrigin_;  // the scheme, host and port the credentials are for
    std::string proxyAuthorization_;  // the answer to a proxy's 407, for every request
};
