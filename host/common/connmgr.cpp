#include "host/common/connmgr.h"

#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <mutex>

namespace {

std::atomic<uint32_t> NextHandle{1};
std::atomic<int32_t> Held{0};

std::mutex UseLock;
ConnMgrConnection HttpConnection;
int32_t HttpUsers;
int32_t HttpConnected;

const char* proxyVariable(int https) {
    const char* https_names[] = {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"};
    const char* http_names[] = {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"};
    for (const char* name : https ? https_names : http_names) {
        const char* v = getenv(name);
        if (v != nullptr && v[0] != 0) return v;
    }
    return "";
}

}  // namespace

int32_t ConnMgrEstablish(ConnMgrConnection* connection) {
    if (connection == nullptr) return 0;
    if (*connection != 0) return 1;
    uint32_t h = NextHandle++;
    if (h == 0) h = NextHandle++;
    *connection = h;
    Held++;
    return 1;
}

int32_t ConnMgrReestablish(ConnMgrConnection* connection) {
    // the old handle is released, not dropped: dropping it would leak it
    ConnMgrRelease(connection);
    return ConnMgrEstablish(connection);
}

int32_t ConnMgrRelease(ConnMgrConnection* connection) {
    if (connection == nullptr || *connection == 0) return 1;
    *connection = 0;
    Held--;
    return 1;
}

uint32_t ConnMgrGetStatus(ConnMgrConnection connection) {
    return connection != 0 ? CONNMGR_STATUS_CONNECTED : CONNMGR_STATUS_DISCONNECTED;
}

void ConnMgrGetProxy(ConnMgrConnection connection, int https, char* out, int size) {
    if (out == nullptr || size <= 0) return;
    snprintf(out, (size_t)size, "%s", connection != 0 ? proxyVariable(https) : "");
}

int32_t ConnMgrHeldConnections(void) { return Held.load(); }

int32_t HttpConnectionAcquire(void) {
    std::lock_guard<std::mutex> hold(UseLock);
    if (HttpUsers == 0) HttpConnected = ConnMgrEstablish(&HttpConnection);
    HttpUsers++;
    return HttpConnected;
}

void HttpConnectionRelease(int32_t force) {
    std::lock_guard<std::mutex> hold(UseLock);
    if (HttpUsers > 0) HttpUsers--;
    if (HttpUsers == 0 || force) {
        ConnMgrRelease(&HttpConnection);
        HttpUsers = 0;
        HttpConnected = 0;
    }
}

int32_t HttpConnectionReconnect(void) {
    std::lock_guard<std::mutex> hold(UseLock);
    HttpConnected = ConnMgrReestablish(&HttpConnection);
    return HttpConnected;
}
