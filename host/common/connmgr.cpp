/*
 * Keeps a process-wide table of connection handles, each tied to the destination row named by the
 * ConnMgr_DestNet setting, and answers status and proxy questions from that table. Establish adds
 * a handle with its row's proxy flags under HandleLock, release erases it, and
 * ConnMgrDropConnections marks every held handle dropped so its status turns disconnected. The
 * HttpConnection functions share one handle among users under UseLock: the first acquire
 * establishes it and the last release frees it, and the optional suspend gate is lowered around
 * each establish. Held rises on each successful establish and falls on each release of a nonzero
 * handle.
 */
#include "host/common/connmgr.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>

#include "host/common/hosttrace.h"
#include "host/common/settings.h"

namespace {

// Each row's proxy flags are copied into the handle at establish. Only rows carrying
// CONNMGR_FLAG_PROXY_HTTP yield a proxy, so the two WAP rows always answer "". The Descriptions of
// ConnMgrEnumDestinations follow this row order.
const ConnMgrDestination Destinations[] = {
    {"IID_DestNetInternet", CONNMGR_FLAG_PROXY_HTTP},
    {"IID_DestNetCorp",
     CONNMGR_FLAG_PROXY_HTTP | CONNMGR_FLAG_PROXY_WAP | CONNMGR_FLAG_PROXY_SOCKS4 | CONNMGR_FLAG_PROXY_SOCKS5},
    {"IID_DestNetWAP", CONNMGR_FLAG_PROXY_WAP},
    {"IID_DestNetSecureWAP", CONNMGR_FLAG_PROXY_WAP},
};

// Starts at 1 because 0 means no handle; on wrap-around, establish skips the 0 it would otherwise
// hand out.
std::atomic<uint32_t> NextHandle{1};
std::atomic<int32_t> Held{0};

// the destination of every held handle, and the handles whose network went away
std::mutex HandleLock;
// Ordered and found by handle alone, so a probe built as {handle, 0, false} finds the entry
// whatever its flags. Set elements are const, which is why dropping rebuilds the whole set.
struct HandleFacts {
    ConnMgrConnection handle;
    uint32_t proxyFlags;
    bool dropped;
    bool operator<(const HandleFacts& o) const { return handle < o.handle; }
};
std::set<HandleFacts> Handles;

std::atomic<ConnMgrGateFn> Gate{nullptr};

std::mutex UseLock;
// The one handle all HTTP users share. HttpConnected holds the result of its last establish, and
// HttpUsers counts acquires not yet released.
ConnMgrConnection HttpConnection;
int32_t HttpUsers;
int32_t HttpConnected;

// The first non-empty variable wins, scheme-specific before all_proxy and lower case before upper.
// With only ALL_PROXY set, both schemes get its value.
const char* proxyVariable(int https) {
    const char* https_names[] = {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"};
    const char* http_names[] = {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"};
    for (const char* name : https ? https_names : http_names) {
        const char* v = getenv(name);
        if (v != nullptr && v[0] != 0) return v;
    }
    return "";
}

void gate(int32_t open) {
    // Loaded once, so a concurrent ConnMgrSetSuspendGate(nullptr) cannot clear it between the test
    // and the call.
    ConnMgrGateFn g = Gate.load();
    if (g != nullptr) g(open);
}

}  // namespace

const ConnMgrDestination* ConnMgrFindDestination(const char* name) {
    if (name == nullptr) return nullptr;
    for (const ConnMgrDestination& d : Destinations) {
        if (strcmp(d.name, name) == 0) return &d;
    }
    return nullptr;
}

int32_t ConnMgrEstablish(ConnMgrConnection* connection) {
    if (connection == nullptr) return 0;
    // A nonzero handle answers 1 without a table look-up or a read of the setting.
    if (*connection != 0) return 1;
    // The setting is read for every new handle, so a changed destination takes effect at the next
    // establish.
    std::string name = ReadSettingString("ConnMgr_DestNet");
    const ConnMgrDestination* destination = ConnMgrFindDestination(name.c_str());
    if (destination == nullptr) {
        TraceLogA("Undefined ConnMgrDestNet string \"%s\"\n", name.c_str());
        return 0;
    }
    // NextHandle++ answers the old value: after 0xFFFFFFFF the counter yields 0, and that 0 is
    // skipped for the next value.
    uint32_t h = NextHandle++;
    if (h == 0) h = NextHandle++;
    {
        std::lock_guard<std::mutex> hold(HandleLock);
        Handles.insert({h, destination->proxyFlags, false});
    }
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
    {
        std::lock_guard<std::mutex> hold(HandleLock);
        // Erasing a handle that is not in the table does nothing.
        Handles.erase({*connection, 0, false});
    }
    *connection = 0;
    Held--;
    return 1;
}

uint32_t ConnMgrGetStatus(ConnMgrConnection connection) {
    if (connection == 0) return 0;
    std::lock_guard<std::mutex> hold(HandleLock);
    auto it = Handles.find({connection, 0, false});
    if (it == Handles.end()) return 0;
    // A handle not in the table, such as one already released, reads as 0, like no handle.
    return it->dropped ? CONNMGR_STATUS_DISCONNECTED : CONNMGR_STATUS_CONNECTED;
}

void ConnMgrGetProxy(ConnMgrConnection connection, int https, char* out, int size) {
    if (out == nullptr || size <= 0) return;
    uint32_t flags = 0;
    {
        std::lock_guard<std::mutex> hold(HandleLock);
        auto it = Handles.find({connection, 0, false});
        if (it != Handles.end()) flags = it->proxyFlags;
    }
    // Example: a IID_DestNetCorp handle with https 0 and only HTTP_PROXY set copies that value,
    // while an unknown handle has flags 0 and gets "".
    snprintf(out, (size_t)size, "%s", (flags & CONNMGR_FLAG_PROXY_HTTP) != 0 ? proxyVariable(https) : "");
}

const char* ConnMgrStatusName(uint32_t status) {
    static const struct {
        uint32_t status;
        const char* name;
    } Names[] = {
        {0x00, "CONNMGR_STATUS_UNKNOWN"},
        {0x10, "CONNMGR_STATUS_CONNECTED"},
        {0x20, "CONNMGR_STATUS_DISCONNECTED"},
        {0x21, "CONNMGR_STATUS_CONNECTIONFAILED"},
        {0x22, "CONNMGR_STATUS_CONNECTIONCANCELED"},
        {0x23, "CONNMGR_STATUS_CONNECTIONDISABLED"},
        {0x24, "CONNMGR_STATUS_NOPATHTODESTINATION"},
        {0x25, "CONNMGR_STATUS_WAITINGFORPATH"},
        {0x26, "CONNMGR_STATUS_WAITINGFORPHONE"},
        {0x40, "CONNMGR_STATUS_WAITINGCONNECTION"},
        {0x41, "CONNMGR_STATUS_WAITINGFORRESOURCE"},
        {0x42, "CONNMGR_STATUS_WAITINGFORNETWORK"},
        {0x80, "CONNMGR_STATUS_WAITINGDISCONNECTION"},
        {0x81, "CONNMGR_STATUS_WAITINGCONNECTIONABORT"},
    };
    // Linear scan; any code not listed, including combined bits, gets the unknown name.
    for (const auto& n : Names)
        if (n.status == status) return n.name;
    return "CONNMGR_STATUS_UNKNOWN";
}

std::string HttpUserAgent(void) {
    // a device without the setting still says what it is
    std::string agent;
    // Both a failed registry read and an empty value fall back to the built-in agent string.
    if (RegReadString(HKEY_LOCAL_MACHINE,
                      "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\5.0\\User Agent", nullptr,
                      &agent) == 0 ||
        agent.empty())
        agent = "Movane/1.0 Profile/MIDP-2.0 Configuration/CLDC-1.1";
    return agent;
}

int32_t ConnMgrHeldConnections(void) { return Held.load(); }

void ConnMgrDropConnections(void) {
    // Rebuilds the set under HandleLock, keeping every handle and its flags with dropped set.
    // Handles established afterwards start undropped.
    std::lock_guard<std::mutex> hold(HandleLock);
    std::set<HandleFacts> dropped;
    for (HandleFacts facts : Handles) {
        facts.dropped = true;
        dropped.insert(facts);
    }
    Handles.swap(dropped);
}

void ConnMgrSetSuspendGate(ConnMgrGateFn g) { Gate.store(g); }
ConnMgrGateFn ConnMgrSuspendGate(void) { return Gate.load(); }

int32_t HttpConnectionAcquire(void) {
    std::lock_guard<std::mutex> hold(UseLock);
    // Only the first user establishes; later users get the stored result. A 0 from a failed first
    // establish therefore repeats until every user has released.
    if (HttpUsers == 0) {
        // The gate is lowered before and raised after the establish, both inside UseLock, so no
        // second acquire or reconnect can interleave with it.
        gate(0);
        HttpConnected = ConnMgrEstablish(&HttpConnection);
        gate(1);
    }
    HttpUsers++;
    return HttpConnected;
}

void HttpConnectionRelease(int32_t force) {
    std::lock_guard<std::mutex> hold(UseLock);
    if (HttpUsers > 0) HttpUsers--;
    // Force drops the shared handle and zeroes the count even while other users hold it. Those
    // users then see status 0 until the next establish.
    if (HttpUsers == 0 || force) {
        ConnMgrRelease(&HttpConnection);
        HttpUsers = 0;
        HttpConnected = 0;
    }
}

int32_t HttpConnectionReconnect(void) {
    std::lock_guard<std::mutex> hold(UseLock);
    gate(0);
    // HttpUsers is left as it is; only the handle is replaced, and the new handle has a new value.
    HttpConnected = ConnMgrReestablish(&HttpConnection);
    gate(1);
    return HttpConnected;
}

uint32_t HttpConnectionStatus(void) {
    std::lock_guard<std::mutex> hold(UseLock);
    return ConnMgrGetStatus(HttpConnection);
}

int32_t ConnMgrEnumDestinations(int32_t index, ConnMgrDestinationInfo* out) {
    // A desktop offers each destination of the table; the descriptions are those a
    // person picks from.
    static const char* const Descriptions[] = {"The Internet", "Work", "WAP Network", "Secure WAP Network"};
    // The table has four rows, so indexes 0 to 3 succeed. Descriptions has to stay parallel to
    // Destinations.
    const int32_t count = (int32_t)(sizeof Destinations / sizeof Destinations[0]);
    if (out == nullptr || index < 0 || index >= count) return 0;
    // snprintf cuts to the field size and always writes the NUL.
    snprintf(out->description, sizeof out->description, "%s", Descriptions[index]);
    snprintf(out->name, sizeof out->name, "%s", Destinations[index].name);
    return 1;
}
