// The data connection the HTTP clients of both programs hold while they talk to the
// network. The destination network is the setting ConnMgr_DestNet, one of the four names
// of the destination table; a missing or unknown name makes no connection (the clients
// then go to the network directly). A desktop's known destination is always connected,
// and its HTTP proxy is the one the usual environment variables name.
#pragma once

#include <stdint.h>

#include <string>

enum { CONNMGR_STATUS_CONNECTED = 0x10, CONNMGR_STATUS_DISCONNECTED = 0x20 };
enum {
    CONNMGR_FLAG_PROXY_HTTP = 0x1,
    CONNMGR_FLAG_PROXY_WAP = 0x2,
    CONNMGR_FLAG_PROXY_SOCKS4 = 0x4,
    CONNMGR_FLAG_PROXY_SOCKS5 = 0x8,
};

// The destination networks this machine offers, by index from 0: 1 with the description
// shown to the user and the table name; 0 past the last (or for a bad argument).
struct ConnMgrDestinationInfo {
    char description[128];
    char name[32];
};
int32_t ConnMgrEnumDestinations(int32_t index, ConnMgrDestinationInfo* out);

// A connection handle, 0 when none is held.
typedef uint32_t ConnMgrConnection;

// One row of the destination table.
struct ConnMgrDestination {
    const char* name;
    uint32_t proxyFlags;
};
// The row of a destination name (exact, case-sensitive, the whole name); null when unknown.
const ConnMgrDestination* ConnMgrFindDestination(const char* name);

// 1 at once for a held handle; else opens one to the destination of ConnMgr_DestNet: 1,
// or 0 with the handle left 0 for an unknown name (traced).
int32_t ConnMgrEstablish(ConnMgrConnection* connection);
// Releases a held handle first, then establishes a new one.
int32_t ConnMgrReestablish(ConnMgrConnection* connection);
// 1; a handle of 0 is released without a call.
int32_t ConnMgrRelease(ConnMgrConnection* connection);
// CONNMGR_STATUS_CONNECTED for a held handle, CONNMGR_STATUS_DISCONNECTED for one whose
// network went away, 0 for no handle (there is nothing to ask).
uint32_t ConnMgrGetStatus(ConnMgrConnection connection);
// The HTTP proxy of the connection's destination (https_proxy / http_proxy / all_proxy,
// either case, for the scheme); "" when none, without a handle, or for a destination
// without the HTTP proxy. Copies at most size - 1 bytes and a NUL.
void ConnMgrGetProxy(ConnMgrConnection connection, int https, char* out, int size);
// The CONNMGR_STATUS_ name of a status word ("CONNMGR_STATUS_UNKNOWN" for an unknown one).
const char* ConnMgrStatusName(uint32_t status);
// The User-Agent of both programs' HTTP clients: the system's Internet settings value,
// or our own when it is missing or empty.
std::string HttpUserAgent(void);
// Handles held in the process (a leak check).
int32_t ConnMgrHeldConnections(void);
// Test seam: the network goes away, and every held handle turns disconnected.
void ConnMgrDropConnections(void);

// The host's suspend gate: lowered (0) while the HTTP client's connection is being
// opened, raised (1) after, so that a suspend request is ignored meanwhile. Null: none.
typedef void (*ConnMgrGateFn)(int32_t open);
void ConnMgrSetSuspendGate(ConnMgrGateFn gate);
ConnMgrGateFn ConnMgrSuspendGate(void);

// The HTTP client's use of one shared connection: acquire adds a user (establishing on
// the first; a failed first establish is kept, not retried) and answers the connected
// result; release removes one, and the last user, or force, releases the connection;
// reconnect re-establishes it; status is that of its handle.
int32_t HttpConnectionAcquire(void);
void HttpConnectionRelease(int32_t force);
int32_t HttpConnectionReconnect(void);
uint32_t HttpConnectionStatus(void);
