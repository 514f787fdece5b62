// Push registrations: inbound connections bound to MIDlets of installed suites, kept in
// "gfs://java/push_conn.dat" (20 zero bytes, a u32 count, 332-byte entries).
#pragma once

#include <stdint.h>

struct QamsEnv;
struct QamsDescriptor;
struct QmmsMidletInfo;

enum {
    QMMS_PUSH_HEADER = 24,
    QMMS_PUSH_ENTRY = 332,
    QMMS_PUSH_CONNECTION = 64,
    QMMS_PUSH_FILTER = 256,
};

struct QmmsPushEntry {
    uint32_t suite;
    uint32_t midletIndex;
    char connection[QMMS_PUSH_CONNECTION];  // the scheme and "://:"
    uint32_t port;
    char filter[QMMS_PUSH_FILTER];
};
static_assert(sizeof(QmmsPushEntry) == QMMS_PUSH_ENTRY, "QmmsPushEntry size");

enum {
    QMMS_PUSH_OK = 0,
    QMMS_PUSH_REGISTERED = 1024,
    QMMS_PUSH_NOT_FOUND = 1025,
    QMMS_PUSH_NO_MEMORY = 1026,
    QMMS_PUSH_MALFORMED = 1027,
    QMMS_PUSH_REFUSED = 1028,
    QMMS_PUSH_BAD_FILE = 1029,
    QMMS_PUSH_BAD_QUERY = 1030,
};

// Query kinds.
enum { QMMS_PUSH_ALL = 996, QMMS_PUSH_BY_MIDLET = 997, QMMS_PUSH_BY_CONNECTION = 998, QMMS_PUSH_BY_SUITE = 999 };

extern const char QMMS_PUSH_FILE[];  // "gfs://java/push_conn.dat"

// Makes the functions below work on another file (an update's copy beside the push file);
// null: the push file again. The name must stay valid until then.
void qmms_setPushFile(const char* uri);

// 996 all; 997 suite a, MIDlet index b; 998 connection text and port a; 999 suite a. Copies
// the matches into out (when given) and answers their number; 0 without a file; 1029 for
// an invalid file; 1030 for another kind. 996 without out answers the count alone.
// out must hold every match: ask for the number first (out null).
int qmms_readPushConnFile(int query, int a, int b, const char* connection, QmmsPushEntry* out);
int qmms_addPushEntry(int suite, int midletIndex, const char* connection, int port, const char* filter);
int qmms_removePushBySuite(int suite);
int qmms_removePushEntry(const char* connection, int port);
// Removes the registrations of suites that are not installed; the number of suites whose
// registrations went, or QMMS_PUSH_BAD_FILE.
int qmms_dropOrphanPushEntries(void);
// Registers every "MIDlet-Push-<n>" of a suite being installed; *status 900 or 911.
// Answers the result code of the registration that failed, or 0.
int qmms_parsePushAttributes(QamsEnv* env, QamsDescriptor* descriptor, int suite, int midletCount,
                             const QmmsMidletInfo* midlets, int* status);
