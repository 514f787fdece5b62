// The connection natives reach the HTTP client through their porting table.
#include "host/vm/httpclient.h"
#include "natives/lib/connection_natives.h"

namespace {
// The porting table passes headers untyped; this casts them to the caller's 16-byte, four-word
// MkHttpHeader entries and forwards the count unchanged to MkHttpWriteHeader.
int32_t writeHeader(int32_t id, const void* headers, int32_t count) {
    return MkHttpWriteHeader(id, (const MkHttpHeader*)headers, count);
}
}  // namespace

void installHttpPorting(void) {
    // Zero-initialised, so any table member not assigned below stays null.
    HttpPortingHooks p = {};
    p.MkHttpOpen = MkHttpOpen;
    p.MkHttpWriteHeader = writeHeader;
    p.MkHttpWrite = MkHttpWrite;
    p.MkHttpFlush = MkHttpFlush;
    p.MkHttpFinishRequest = MkHttpFinishRequest;
    p.MkHttpRead = MkHttpRead;
    p.MkHttpAvailable = MkHttpAvailable;
    p.MkHttpClose = MkHttpClose;
    p.MkServerCertGetSubject = MkServerCertGetSubject;
    p.MkServerCertGetIssuer = MkServerCertGetIssuer;
    p.MkServerCertGetSigAlgName = MkServerCertGetSigAlgName;
    p.MkServerCertGetType = MkServerCertGetType;
    p.MkServerCertGetVersion = MkServerCertGetVersion;
    p.MkServerCertGetNotBefore = MkServerCertGetNotBefore;
    p.MkServerCertGetNotAfter = MkServerCertGetNotAfter;
    p.MkServerCertGetSerialNumber = MkServerCertGetSerialNumber;
    p.MkSecurityInfoGetProtocol = MkSecurityInfoGetProtocol;
    p.MkSecurityInfoGetCipherSuite = MkSecurityInfoGetCipherSuite;
    // The table is built locally and copied in with one assignment, so HttpPorting changes only
    // here, after every entry is set.
    HttpPorting = p;
}
