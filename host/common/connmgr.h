// The data connection the HTTP clients of both programs hold while they talk to the
// network. A desktop is always connected: establishing hands out a handle at once, the
// status is connected, and the proxy is the one the usual environment variables name.
#pragma once

#include <stdint.h>

enum { CONNMGR_STATUS_CONNECTED = 0x10, CONNMGR_STATUS_DISCONNECTED = 0x20 };

// A connection handle, 0 when none is held.
typedef uint32_t ConnMgrConnection;

// 1 (a held handle is kept); 0 never happens on a desktop.
int32_t ConnMgrEstablish(ConnMgrConnection* connection);
// Releases a held handle first, then establishes a new one.
int32_t ConnMgrReestablish(ConnMgrConnection* connection);
// 1; a handle of 0 is released without a call.
int32_t ConnMgrRelease(ConnMgrConnection* connection);
// CONNMGR_STATUS_CONNECTED for a held handle, else CONNMGR_STATUS_DISCONNECTED.
uint32_t ConnMgrGetStatus(ConnMgrConnection connection);
// The proxy of https_proxy / http_proxy / all_proxy (either case) for the scheme; ""
// when none or without a handle. Copies at most size - 1 bytes and a NUL.
void ConnMgrGetProxy(ConnMgrConnection connection, int https, char* out, int size);
// Handles held in the process (a leak check).
int32_t ConnMgrHeldConnections(void);

// The HTTP client's use of one shared connection: acquire adds a user (establishing on
// the first) and answers the connected result; release removes one, and the last user, or
// force, releases the connection; reconnect re-establishes it.
int32_t HttpConnectionAcquire(void);
void HttpConnectionRelease(int32_t force);
int32_t HttpConnectionReconnect(void);
