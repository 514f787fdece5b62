// Natives of MIDlet connections: the scheme registry and URL checker bridges, the
// connection event thread's queue, the HTTP and HTTPS connection natives over the porting
// layer's asynchronous client, the server certificate and security facts, and the list of
// open connections that a VM suspension closes. The client is reached through a table the
// program's start-up fills.
#pragma once

#include <stdint.h>

#include "platform/vmsections.h"

struct HttpPortingHooks {
    int32_t (*MkHttpOpen)(const char* url, int32_t length, int32_t method, int32_t notifyId);
    // headers: {name address, name length, value address, value length} words
    int32_t (*MkHttpWriteHeader)(int32_t id, const void* headers, int32_t count);
    int32_t (*MkHttpWrite)(int32_t id, const void* bytes, int32_t length);
    int32_t (*MkHttpFlush)(int32_t id);
    int32_t (*MkHttpFinishRequest)(int32_t id);
    int32_t (*MkHttpRead)(int32_t id, void* buffer, int32_t size);
    int32_t (*MkHttpAvailable)(int32_t id);
    int32_t (*MkHttpClose)(int32_t id);
    int32_t (*MkServerCertGetSubject)(int32_t id, uint16_t* buffer, int32_t capacity);
    int32_t (*MkServerCertGetIssuer)(int32_t id, uint16_t* buffer, int32_t capacity);
    int32_t (*MkServerCertGetSigAlgName)(int32_t id, uint16_t* buffer, int32_t capacity);
    int32_t (*MkServerCertGetType)(int32_t id, uint16_t* buffer, int32_t capacity);
    int32_t (*MkServerCertGetVersion)(int32_t id);
    int32_t (*MkServerCertGetNotBefore)(int32_t id, uint8_t* buffer, int32_t capacity, int32_t* type);
    int32_t (*MkServerCertGetNotAfter)(int32_t id, uint8_t* buffer, int32_t capacity, int32_t* type);
    int32_t (*MkServerCertGetSerialNumber)(int32_t id, uint8_t* buffer, int32_t capacity);
    int32_t (*MkSecurityInfoGetProtocol)(int32_t id);
    int32_t (*MkSecurityInfoGetCipherSuite)(int32_t id, uint16_t* buffer, int32_t capacity);
};

// Filled by the program's start-up; the defaults refuse every call.
extern VMHOOKS HttpPortingHooks HttpPorting;
extern const HttpPortingHooks DefaultHttpPorting;

// The record behind one Java HTTP connection, held by Java as an int.
struct HttpConnectionEntry {
    int32_t state;  // 0 new, 1 open, 2 closed by a VM suspension
    int32_t reserved;
    int32_t id;  // the client's connection id, -1 none
};
static_assert(sizeof(HttpConnectionEntry) == 12, "an entry is three words");
enum { HTTP_ENTRY_NEW = 0, HTTP_ENTRY_OPEN = 1, HTTP_ENTRY_SUSPENDED = 2 };

// The VM's start registers the connection resource (suspend, resume, finalize).
int32_t mvConnectionResource_init();
// Entries alive in this run, open or closed by a suspension (for tests).
int32_t mvHttpConnectionList_count();

void Java_quelt_cldc_io_j2me_http_HttpNativeConnection_nativeInit();
void Java_quelt_cldc_io_j2me_http_HttpNativeConnection_nativeHttpOpen();
void Java_quelt_cldc_io_j2me_http_HttpNativeConnection_nativeHttpWriteHeader();
void Java_quelt_cldc_io_j2me_http_HttpNativeConnection_nativeHttpWrite();
void Java_quelt_cldc_io_j2me_http_HttpNativeConnection_nativeHttpFlush();
void Java_quelt_cldc_io_j2me_http_HttpNativeConnection_nativeHttpFinishRequest();
void Java_quelt_cldc_io_j2me_http_HttpNativeConnection_nativeHttpAvailable();
void Java_quelt_cldc_io_j2me_http_HttpNativeConnection_nativeHttpRead();
void Java_quelt_cldc_io_j2me_http_HttpNativeConnection_nativeHttpClose();
void Java_quelt_cldc_io_j2me_http_HttpNativeConnection_nativeUnlock();
void Java_quelt_cldc_io_j2me_http_HttpNativeConnection_nativeUnlockHeader();
void Java_quelt_cldc_io_j2me_http_HttpNativeConnection_nativeIsTrusted();
void Java_quelt_cldc_io_j2me_http_HttpNativeConnection_nativeIsTimeoutBackwardCompatible();
void Java_com_movane_io_GenericConnection_nativeGetProtocolName();
void Java_com_movane_io_GenericConnection_nativeSetProtocolName();
void Java_com_movane_io_URLChecker_nativeGetCheckerClassName();
void Java_quelt_cldc_io_MIDPURLChecker_nativeIsTrusted();
void Java_quelt_cldc_io_MIDPURLChecker_nativeIsRestricted();
void Java_quelt_cldc_micro_event_ConnectionEventThread_initEventQueue();
void Java_quelt_cldc_micro_event_ConnectionEventThread_nativeMaxSize();
// Ends the VM run at once with exit code 0 (a test's end through the socket bridge).
[[noreturn]] void Java_com_movane_tck_socket2http_Protocol_nativeExit();
void Java_quelt_cldc_io_j2me_ServerCertificate_nativeGetSubject();
void Java_quelt_cldc_io_j2me_ServerCertificate_nativeGetIssuer();
void Java_quelt_cldc_io_j2me_ServerCertificate_nativeGetSigAlgName();
void Java_quelt_cldc_io_j2me_ServerCertificate_nativeGetType();
void Java_quelt_cldc_io_j2me_ServerCertificate_nativeGetVersion();
void Java_quelt_cldc_io_j2me_ServerCertificate_nativeGetNotBefore();
void Java_quelt_cldc_io_j2me_ServerCertificate_nativeGetNotAfter();
void Java_quelt_cldc_io_j2me_ServerCertificate_nativeGetSerialNumber();
void Java_quelt_cldc_io_j2me_SecurityInfoImpl_nativeGetProtocolVersion();
void Java_quelt_cldc_io_j2me_SecurityInfoImpl_nativeGetProtocolName();
void Java_quelt_cldc_io_j2me_SecurityInfoImpl_nativeGetCipherSuite();
