// The events of the HTTP client as a test sees them: collected from the worker, waited
// for with a deadline, and the steps of one whole exchange. Included by one source of
// each test program.
#pragma once

#include <gtest/gtest.h>
#include <string.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "host/common/connmgr.h"
#include "host/vm/httpclient.h"
#include "platform/inet.h"

namespace {

struct Event {
    int32_t id, event, parameter;
};

std::mutex Lock;
std::condition_variable Arrived;
std::vector<Event> Events;
// an open made from inside the CLOSED event: the slots must be free by then
bool ReopenOnClose;
int32_t ReopenResult;
std::string ReopenUrl;

// the worker kept inside the CONNECTED event until released, so that a step queued
// meanwhile is certain to be still in hand
bool HoldConnected;
// the worker came back from the held event
bool LeftHold;
std::condition_variable Released;

int32_t collect(int32_t id, int32_t event, int32_t parameter) {
    if (event == MK_HTTP_EVENT_CLOSED && ReopenOnClose) {
        ReopenOnClose = false;
        ReopenResult = MkHttpOpen(ReopenUrl.c_str(), (int32_t)ReopenUrl.size(), MK_HTTP_GET, 99);
    }
    std::unique_lock<std::mutex> hold(Lock);
    Events.push_back({id, event, parameter});
    Arrived.notify_all();
    if (event == MK_HTTP_EVENT_CONNECTED && HoldConnected) {
        Released.wait_for(hold, std::chrono::seconds(10), [] { return !HoldConnected; });
        LeftHold = true;
    }
    return 1;
}

[[maybe_unused]] void releaseConnected() {
    std::lock_guard<std::mutex> hold(Lock);
    HoldConnected = false;
    Released.notify_all();
}

// The next event, or {-1,-1,-1} after 10 s.
Event next() {
    std::unique_lock<std::mutex> hold(Lock);
    if (!Arrived.wait_for(hold, std::chrono::seconds(10), [] { return !Events.empty(); })) return {-1, -1, -1};
    Event e = Events.front();
    Events.erase(Events.begin());
    return e;
}

struct Client {
    Client() {
        Events.clear();
        HoldConnected = false;
        MkHttpSetNotify(collect);
        EXPECT_EQ(1, HttpInitialize());
    }
    ~Client() {
        HttpShutdown();
        MkHttpSetNotify(nullptr);
        EXPECT_EQ(0, MkHttpWorkerThreads());
        EXPECT_EQ(0, ConnMgrHeldConnections());
        EXPECT_EQ(0, InetLiveRequests());
    }
};

// Reads the whole response stream in pieces of size.
std::string readAll(int32_t id, int size, int32_t* lastError) {
    std::string out;
    std::vector<char> buffer((size_t)size);
    *lastError = 0;
    for (;;) {
        if (MkHttpRead(id, buffer.data(), size) != 0) {
            *lastError = -1;
            return out;
        }
        Event e = next();
        if (e.event != MK_HTTP_EVENT_READ) {
            *lastError = e.event == MK_HTTP_EVENT_ERROR ? e.parameter : -2;
            return out;
        }
        if (e.parameter == 0) return out;
        out.append(buffer.data(), (size_t)e.parameter);
    }
}

void closeAndWait(int32_t id) {
    ASSERT_EQ(0, MkHttpClose(id));
    Event e = next();
    EXPECT_EQ(MK_HTTP_EVENT_CLOSED, e.event);
}

// One whole exchange: open, the headers, the body in one write, finish, and the response
// stream read in pieces of size. error: 0, the error event's code, or -1 for a refused
// step; step names the step that failed.
struct Exchange {
    std::string stream;
    int32_t error = 0;
    const char* step = "";
};

[[maybe_unused]] Exchange exchange(const std::string& url, int32_t method, const std::vector<std::string>& headerLines,
                                   const std::string& body, int size = 4096) {
    Exchange x;
    int32_t id = MkHttpOpen(url.c_str(), (int32_t)url.size(), method, 5);
    if (id <= 0) {
        x.error = -1;
        x.step = "open";
        return x;
    }
    auto await = [&](int32_t wanted, const char* step) {
        Event e = next();
        // an https request tells of its session before it finishes
        if (e.event == MK_HTTP_EVENT_ESTABLISH_SSL_SESSION && wanted == MK_HTTP_EVENT_REQUEST_FINISHED) e = next();
        if (e.event == wanted) return true;
        x.error = e.event == MK_HTTP_EVENT_ERROR ? e.parameter : -2;
        x.step = step;
        return false;
    };
    // the entries name their bytes by 32-bit addresses: the bytes live in a static pool,
    // inside the low window as the VM's heap does
    static char pool[4096];
    size_t used = 0;
    auto place = [&](const std::string& text) {
        uint32_t address = (uint32_t)(uintptr_t)(pool + used);
        EXPECT_LE(used + text.size(), sizeof pool);
        memcpy(pool + used, text.data(), text.size());
        used += text.size();
        return address;
    };
    std::vector<MkHttpHeader> headers;
    for (const std::string& line : headerLines) {
        size_t colon = line.find(": ");
        std::string name = line.substr(0, colon), value = line.substr(colon + 2);
        uint32_t n = place(name), v = place(value);
        headers.push_back({n, (int32_t)name.size(), v, (int32_t)value.size()});
    }
    bool ok = await(MK_HTTP_EVENT_CONNECTED, "connect");
    if (ok && !headers.empty()) {
        ok = MkHttpWriteHeader(id, headers.data(), (int32_t)headers.size()) == 0 &&
             await(MK_HTTP_EVENT_HEADERS_WRITTEN, "headers");
    }
    if (ok && !body.empty()) {
        ok = MkHttpWrite(id, body.data(), (int32_t)body.size()) == 0 && await(MK_HTTP_EVENT_BODY_WRITTEN, "body");
    }
    if (ok) ok = MkHttpFinishRequest(id) == 0 && await(MK_HTTP_EVENT_REQUEST_FINISHED, "finish");
    if (ok) {
        x.stream = readAll(id, size, &x.error);
        if (x.error != 0) x.step = "read";
    }
    closeAndWait(id);
    return x;
}

}  // namespace
