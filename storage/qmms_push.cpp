// Push registrations.
#include "storage/qmms_push.h"

#include "storage/qmfs.h"
#include "storage/qmms_hooks.h"
#include "storage/qmms_index.h"
#include "storage/qmms_ota.h"
#include "storage/qmms_suitefiles.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

const char QMMS_PUSH_FILE[] = "gfs://java/push_conn.dat";
// The name every function below opens; qmms_setPushFile repoints it, so each call works on
// whichever file was set last.
static const char* pushFile = QMMS_PUSH_FILE;

void qmms_setPushFile(const char* uri) { pushFile = uri != nullptr ? uri : QMMS_PUSH_FILE; }

// The count word sits at byte 20, just before the first entry at byte 24. A scheme of at most 59
// characters plus "://:" and the terminator fills exactly the 64-byte connection field (59 + 4 + 1
// = 64).
enum { COUNT_OFFSET = 20, MAX_SCHEME = 59, MAX_PORT = 65535 };

namespace {

// A handle of -1 means not open; count is the number of valid entries, read from the header.
struct PushFile {
    int handle = -1;
    uint32_t count = 0;
};

// Opens the file and checks its size against its count: 0, 1 when it is missing,
// QMMS_PUSH_BAD_FILE when it is invalid or unreadable.
int openPush(PushFile* f, bool write) {
    QmfsStat st;
    // A failed stat counts as a missing file, which callers treat as an empty list rather than an
    // error.
    if (qmfs_stat(pushFile, &st) != 0) return 1;
    // The size must be the header plus whole entries: 24 + 2 * 332 = 688 passes, 689 does not.
    if (st.size < QMMS_PUSH_HEADER || (st.size - QMMS_PUSH_HEADER) % QMMS_PUSH_ENTRY != 0) return QMMS_PUSH_BAD_FILE;
    QmfsMode mode = write ? QmfsMode{QMFS_ACCESS_4, QMFS_OPEN_EXISTING} : QmfsReadExisting;
    f->handle = qmfs_open(pushFile, &mode);
    if (f->handle < 0) return QMMS_PUSH_BAD_FILE;
    uint8_t word[4];
    bool ok = qmfs_seek(f->handle, COUNT_OFFSET, 0) == 0 && qmfs_read(f->handle, word, 4) == 4;
    f->count = (uint32_t)word[0] | (uint32_t)word[1] << 8 | (uint32_t)word[2] << 16 | (uint32_t)word[3] << 24;
    // The count may be smaller than the entries the file holds, because removal lowers it without
    // shrinking the file; bytes past the count are ignored. The 64-bit product keeps a huge count
    // from wrapping past the size check.
    if (!ok || (uint64_t)f->count * QMMS_PUSH_ENTRY > st.size - QMMS_PUSH_HEADER) {
        qmfs_close(f->handle);
        f->handle = -1;
        return QMMS_PUSH_BAD_FILE;
    }
    return 0;
}

void closePush(PushFile* f) {
    if (f->handle >= 0) qmfs_close(f->handle);
    f->handle = -1;
}

// Little-endian: 1 is stored as 01 00 00 00, matching getU32 and the count read in openPush.
void putU32(uint8_t* p, uint32_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
}

uint32_t getU32(const uint8_t* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// Entry i starts at 24 + i * 332: suite at 0, MIDlet index at 4, connection at 8, port at 72,
// filter at 76 to 331.
bool readEntry(const PushFile* f, uint32_t i, QmmsPushEntry* e) {
    uint8_t b[QMMS_PUSH_ENTRY];
    if (qmfs_seek(f->handle, (int)(QMMS_PUSH_HEADER + i * QMMS_PUSH_ENTRY), 0) != 0 ||
        qmfs_read(f->handle, b, QMMS_PUSH_ENTRY) != QMMS_PUSH_ENTRY)
        return false;
    e->suite = getU32(b);
    e->midletIndex = getU32(b + 4);
    memcpy(e->connection, b + 8, sizeof e->connection);
    e->port = getU32(b + 72);
    memcpy(e->filter, b + 76, sizeof e->filter);
    // Terminating both texts keeps later strcmp and strncmp calls inside the fields even when the
    // file's bytes have no terminator.
    e->connection[sizeof e->connection - 1] = 0;
    e->filter[sizeof e->filter - 1] = 0;
    return true;
}

bool writeEntryAt(int handle, uint32_t i, const QmmsPushEntry* e) {
    uint8_t b[QMMS_PUSH_ENTRY];
    memset(b, 0, sizeof b);
    putU32(b, e->suite);
    putU32(b + 4, e->midletIndex);
    memcpy(b + 8, e->connection, sizeof e->connection);
    putU32(b + 72, e->port);
    memcpy(b + 76, e->filter, sizeof e->filter);
    return qmfs_seek(handle, (int)(QMMS_PUSH_HEADER + i * QMMS_PUSH_ENTRY), 0) == 0 &&
           qmfs_write(handle, b, QMMS_PUSH_ENTRY) == QMMS_PUSH_ENTRY;
}

bool writeCount(int handle, uint32_t n) {
    uint8_t b[4];
    putU32(b, n);
    return qmfs_seek(handle, COUNT_OFFSET, 0) == 0 && qmfs_write(handle, b, 4) == 4;
}

// Only the connection text and port identify a registration; suite, MIDlet and filter are not
// compared.
bool sameConnection(const QmmsPushEntry& e, const char* connection, int port) {
    return e.port == (uint32_t)port && strncmp(e.connection, connection, sizeof e.connection) == 0;
}

// Zeroing first leaves zeros after each text in the file; snprintf cuts the connection to 63
// characters and the filter to 255, and turns null into an empty text.
void fillEntry(QmmsPushEntry* e, int suite, int midletIndex, const char* connection, int port, const char* filter) {
    memset(e, 0, sizeof *e);
    e->suite = (uint32_t)suite;
    e->midletIndex = (uint32_t)midletIndex;
    snprintf(e->connection, sizeof e->connection, "%s", connection != nullptr ? connection : "");
    e->port = (uint32_t)port;
    snprintf(e->filter, sizeof e->filter, "%s", filter != nullptr ? filter : "");
}

}  // namespace

int qmms_readPushConnFile(int query, int a, int b, const char* connection, QmmsPushEntry* out) {
    if (query < QMMS_PUSH_ALL || query > QMMS_PUSH_BY_SUITE) return QMMS_PUSH_BAD_QUERY;
    PushFile f;
    int r = openPush(&f, false);
    // A missing file answers 0 matches, not an error.
    if (r == 1) return 0;
    if (r != 0) return r;
    // A count of everything needs no entry reads; the count survives closePush, which resets only
    // the handle.
    if (query == QMMS_PUSH_ALL && out == nullptr) {
        closePush(&f);
        return (int)f.count;
    }
    int found = 0;
    for (uint32_t i = 0; i < f.count; i++) {
        QmmsPushEntry e;
        if (!readEntry(&f, i, &e)) {
            closePush(&f);
            return QMMS_PUSH_BAD_FILE;
        }
        // A connection query with a null text matches nothing, so it answers 0.
        bool match = query == QMMS_PUSH_ALL ||
                     (query == QMMS_PUSH_BY_MIDLET && e.suite == (uint32_t)a && e.midletIndex == (uint32_t)b) ||
                     (query == QMMS_PUSH_BY_CONNECTION && connection != nullptr && sameConnection(e, connection, a)) ||
                     (query == QMMS_PUSH_BY_SUITE && e.suite == (uint32_t)a);
        if (!match) continue;
        // Without out, matches are only counted, which gives the size out needs.
        if (out != nullptr) out[found] = e;
        found++;
    }
    closePush(&f);
    return found;
}

int qmms_addPushEntry(int suite, int midletIndex, const char* connection, int port, const char* filter) {
    QmmsPushEntry e;
    fillEntry(&e, suite, midletIndex, connection, port, filter);
    PushFile f;
    int r = openPush(&f, true);
    // The new file is 24 + 332 = 356 bytes, written whole by qmfs_replaceFile.
    if (r == 1) {
        // a new file: 20 zero bytes, the count 1 and the entry, in one step
        uint8_t image[QMMS_PUSH_HEADER + QMMS_PUSH_ENTRY];
        memset(image, 0, sizeof image);
        putU32(image + COUNT_OFFSET, 1);
        putU32(image + QMMS_PUSH_HEADER, e.suite);
        putU32(image + QMMS_PUSH_HEADER + 4, e.midletIndex);
        memcpy(image + QMMS_PUSH_HEADER + 8, e.connection, sizeof e.connection);
        putU32(image + QMMS_PUSH_HEADER + 72, e.port);
        memcpy(image + QMMS_PUSH_HEADER + 76, e.filter, sizeof e.filter);
        return qmfs_replaceFile(pushFile, image, (int)sizeof image) == 0 ? 0 : QMMS_PUSH_BAD_FILE;
    }
    if (r != 0) return r;
    for (uint32_t i = 0; i < f.count; i++) {
        QmmsPushEntry old;
        if (!readEntry(&f, i, &old)) {
            closePush(&f);
            return QMMS_PUSH_BAD_FILE;
        }
        // The duplicate test uses the truncated text stored in e, so two connections that differ
        // only after 63 characters collide and answer QMMS_PUSH_REGISTERED.
        if (sameConnection(old, e.connection, port)) {
            closePush(&f);
            return QMMS_PUSH_REGISTERED;
        }
    }
    // the entry first, then the count that makes it count
    bool ok = writeEntryAt(f.handle, f.count, &e) && writeCount(f.handle, f.count + 1);
    // If the count write failed, the new entry lies past the count and readers ignore it.
    closePush(&f);
    return ok ? 0 : QMMS_PUSH_BAD_FILE;
}

int qmms_removePushEntry(const char* connection, int port) {
    // A null connection is refused before the file is opened; a missing file, by contrast, answers
    // 0.
    if (connection == nullptr) return QMMS_PUSH_NOT_FOUND;
    PushFile f;
    int r = openPush(&f, true);
    if (r == 1) return 0;
    if (r != 0) return r;
    uint32_t n = f.count;
    bool removed = false, ok = true;
    for (uint32_t i = 0; i < n && ok; i++) {
        QmmsPushEntry e;
        ok = readEntry(&f, i, &e);
        if (!ok || !sameConnection(e, connection, port)) continue;
        // The last entry moves into the freed slot, so entries stay packed but their order
        // changes; the entry moved in is not tested again, as i then advances.
        if (i != n - 1) {
            QmmsPushEntry last;
            ok = readEntry(&f, n - 1, &last) && writeEntryAt(f.handle, i, &last);
        }
        n--;
        removed = true;
    }
    // The count is written once, after all moves; the file keeps its size and its tail becomes
    // slack.
    if (ok && removed) ok = writeCount(f.handle, n);
    closePush(&f);
    if (!ok) return QMMS_PUSH_BAD_FILE;
    return removed ? 0 : QMMS_PUSH_NOT_FOUND;
}

int qmms_removePushBySuite(int suite) {
    PushFile f;
    int r = openPush(&f, true);
    if (r == 1) return 0;
    if (r != 0) return r;
    uint32_t n = f.count;
    bool ok = true, removed = false;
    // i does not advance after a removal, so the entry moved in is tested too. Suite A in [A, B,
    // A]: slot 0 takes the last A (n 2), then takes B (n 1), and the count written is 1.
    for (uint32_t i = 0; i < n && ok;) {
        QmmsPushEntry e;
        ok = readEntry(&f, i, &e);
        if (!ok || e.suite != (uint32_t)suite) {
            i++;
            continue;
        }
        if (i != n - 1) {
            QmmsPushEntry last;
            ok = readEntry(&f, n - 1, &last) && writeEntryAt(f.handle, i, &last);
        }
        n--;
        removed = true;
    }
    if (ok && removed) ok = writeCount(f.handle, n);
    closePush(&f);
    // Answers 0 even when the suite had no registrations.
    return ok ? 0 : QMMS_PUSH_BAD_FILE;
}

int qmms_dropOrphanPushEntries(void) {
    int n = qmms_readPushConnFile(QMMS_PUSH_ALL, 0, 0, nullptr, nullptr);
    // Answers of 1024 and up are taken as result codes, not as a count.
    if (n >= QMMS_PUSH_REGISTERED) return QMMS_PUSH_BAD_FILE;
    if (n <= 0) return 0;
    std::vector<QmmsPushEntry> entries((size_t)n);
    n = qmms_readPushConnFile(QMMS_PUSH_ALL, 0, 0, nullptr, entries.data());
    // The second read can differ from the first; a result larger than the vector means an error
    // code or a file that grew.
    if (n < 0 || n > (int)entries.size()) return QMMS_PUSH_BAD_FILE;
    std::vector<uint32_t> dropped;
    for (int i = 0; i < n; i++) {
        uint32_t suite = entries[(size_t)i].suite;
        QmmsSuiteInfo info;
        bool seen = false;
        for (uint32_t d : dropped) seen = seen || d == suite;
        // dropped keeps a suite from being looked up and removed again; a suite counts as not
        // installed when qmms_readSuiteInfo answers nonzero.
        if (seen || qmms_readSuiteInfo((int)suite, &info) == 0) continue;
        // Each removal reopens the file; the entries vector is only a snapshot used to find suite
        // ids.
        if (qmms_removePushBySuite((int)suite) != 0) return QMMS_PUSH_BAD_FILE;
        dropped.push_back(suite);
    }
    return (int)dropped.size();
}

int qmms_parsePushAttributes(QamsEnv* env, QamsDescriptor* descriptor, int suite, int midletCount,
                             const QmmsMidletInfo* midlets, int* status) {
    const QmmsDescriptorOps* ops = qmms_getDescriptorOps();
    *status = QMMS_OTA_SUCCESS;
    const QmmsHooks* hooks = qmms_getHooks();
    // Keys are tried as MIDlet-Push-1, MIDlet-Push-2 and so on; the first missing number ends the
    // loop with 0, so a gap hides later numbers.
    for (int n = 1;; n++) {
        char key[32];
        snprintf(key, sizeof key, "MIDlet-Push-%d", n);
        int32_t length = 0, error = 0;
        const char* value = ops->getValueByKey != nullptr
                                ? ops->getValueByKey(env, descriptor, key, (int32_t)strlen(key), &length, &error)
                                : nullptr;
        if (value == nullptr) return 0;
        // the three list elements: connection URL, MIDlet class, filter
        char parts[3][QMMS_PUSH_FILTER];
        for (int k = 0; k < 3; k++) {
            int32_t partLength = 0, partError = 0;
            const char* part = ops->getListElement(value, length, k, &partLength, &partError);
            // Each element must be shorter than 256 bytes to leave room for the terminator added
            // below.
            if (part == nullptr || partLength < 0 || partLength >= (int32_t)sizeof parts[k]) {
                *status = QMMS_OTA_PUSH;
                return QMMS_PUSH_MALFORMED;
            }
            memcpy(parts[k], part, (size_t)partLength);
            parts[k][partLength] = 0;
        }
        // "scheme://:port"
        const char* url = parts[0];
        const char* colon = strchr(url, ':');
        size_t schemeLength = colon != nullptr ? (size_t)(colon - url) : 0;
        const char* digits = colon != nullptr ? colon + 4 : nullptr;
        bool ok = colon != nullptr && schemeLength > 0 && schemeLength <= MAX_SCHEME && strncmp(colon, "://:", 4) == 0;
        long port = -1;
        if (ok) {
            char* end = nullptr;
            port = *digits >= '0' && *digits <= '9' ? strtol(digits, &end, 10) : -1;
            ok = end != nullptr && *end == 0 && port >= 0 && port <= MAX_PORT;
        }
        if (!ok) {
            *status = QMMS_OTA_PUSH;
            return QMMS_PUSH_MALFORMED;
        }
        char connection[QMMS_PUSH_CONNECTION];
        // At most 59 + 4 characters, so the rebuilt text always fits the 64-byte field.
        snprintf(connection, sizeof connection, "%.*s://:", (int)schemeLength, url);
        // With no pushIsAvailable hook, every registration is refused.
        int available = hooks->pushIsAvailable != nullptr ? hooks->pushIsAvailable(connection, (int)port) : 0;
        if (!available) {
            *status = QMMS_OTA_PUSH;
            return QMMS_PUSH_REFUSED;
        }
        int index = -1;
        // The index is the position of the first MIDlet whose class name matches the second
        // element.
        for (int m = 0; m < midletCount && index < 0; m++)
            if (strcmp(midlets[m].className, parts[1]) == 0) index = m;
        if (index < 0) {
            *status = QMMS_OTA_PUSH;
            return QMMS_PUSH_MALFORMED;
        }
        // Registrations added for earlier numbers in this call stay in the file when a later one
        // fails.
        if (qmms_addPushEntry(suite, index, connection, (int)port, parts[2]) != 0) {
            *status = QMMS_OTA_PUSH;
            return QMMS_PUSH_REFUSED;
        }
        int started =
            hooks->pushStartConn != nullptr ? hooks->pushStartConn(suite, index, connection, (int)port, parts[2]) : 0;
        if (!started) {
            // The entry added above is removed by its connection and port, leaving the file as it
            // was before this number.
            qmms_removePushEntry(connection, (int)port);
            *status = QMMS_OTA_PUSH;
            return QMMS_PUSH_REFUSED;
        }
    }
}
