/*
 * Serves the manager's requests on stored suites: deleting a suite the index knows, pulling one
 * attribute out of the suite's stored descriptor, finding a resource-file entry by name, and
 * reading an entry's bytes or the descriptor text. Each read asks qmms_readRawEntry for the entry
 * first, then takes its size from qmms_getRawEntrySize, then reads that many bytes with
 * qmms_readSuiteFile. Failures set the store's status through fail and return -1; the attribute
 * and descriptor reads set the OK status on success.
 */
#include "storage/qmms_ams.h"

#include <stdlib.h>
#include <string.h>

#include "storage/qmfs.h"
#include "storage/qmms_index.h"
#include "storage/qmms_suitefiles.h"

namespace {

enum { DESCRIPTOR_ENTRY = 1, DESCRIPTOR_MAX = 64 * 1024, NAME_FIELD = 200 };

struct AttributeName {
    int index;
    const char* name;
};
// Maps attribute numbers to descriptor keys; qmms_attributeName searches it in order and returns
// null for any other number.
const AttributeName attributeNames[] = {
    {QMMS_ATTR_JAR_URL, "MIDlet-Jar-URL"},
    {QMMS_ATTR_JAR_SIZE, "MIDlet-Jar-Size"},
    {QMMS_ATTR_ICON, "MIDlet-Icon"},
    {QMMS_ATTR_DELETE_CONFIRM, "MIDlet-Delete-Confirm"},
    {QMMS_ATTR_DELETE_NOTIFY, "MIDlet-Delete-Notify"},
};

int fail(int status) {
    qmms_setStatus(status);
    return -1;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The value of key in text, found only as a whole key at a line's start.
bool findValue(const char* text, int length, const char* key, char* out, int outSize) {
    int keyLength = (int)strlen(key);
    for (int at = 0; at < length;) {
        int end = at;
        while (end < length && text[end] != '\n' && text[end] != '\r') end++;
        // The line must be longer than the key so that the byte after it lies in the line and must
        // be a colon: "MIDlet-Icon: a.png" matches key MIDlet-Icon, "MIDlet-Icon-X: b" does not.
        if (end - at > keyLength && memcmp(text + at, key, (size_t)keyLength) == 0 && text[at + keyLength] == ':') {
            int s = at + keyLength + 1, e = end;
            while (s < e && isBlank(text[s])) s++;
            while (e > s && isBlank(text[e - 1])) e--;
            // Keeps room for the NUL: with outSize 256, a 300-byte value keeps its first 255
            // bytes.
            int n = e - s < outSize - 1 ? e - s : outSize - 1;
            memcpy(out, text + s, (size_t)n);
            out[n] = 0;
            return true;
        }
        // Skips CR, LF and empty lines alike before the next key test.
        at = end;
        while (at < length && (text[at] == '\n' || text[at] == '\r')) at++;
    }
    return false;
}

}  // namespace

const char* qmms_attributeName(int index) {
    for (const AttributeName& a : attributeNames)
        if (a.index == index) return a.name;
    return nullptr;
}

int qmms_deleteSuite(int suiteId) {
    QmmsSuiteInfo info;
    // An id the index does not know is refused before any file is removed.
    if (suiteId < 0 || qmms_readSuiteInfo(suiteId, &info) != 0) return fail(QMMS_STATUS_UNKNOWN_SUITE);
    return qmms_removeSuiteFiles(suiteId) == 0 ? 0 : -1;
}

int qmms_getSuiteAttribute(int suiteId, int index, QmmsAttribute* out) {
    const char* key = qmms_attributeName(index);
    if (key == nullptr || out == nullptr) return fail(QMMS_STATUS_NO_PROPERTY);
    if (qmms_readRawEntry(suiteId, DESCRIPTOR_ENTRY) != 0) return fail(QMMS_STATUS_UNKNOWN_SUITE);
    int size = qmms_getRawEntrySize();
    if (size <= 0) return fail(QMMS_STATUS_NO_PROPERTY);
    // Only the first DESCRIPTOR_MAX bytes are scanned; a key beyond them reads as missing.
    if (size > DESCRIPTOR_MAX) size = DESCRIPTOR_MAX;
    char* text = (char*)malloc((size_t)size);
    if (text == nullptr) return fail(QMMS_STATUS_FILE_ERROR);
    bool found = qmms_readSuiteFile(suiteId, DESCRIPTOR_ENTRY, text, size) == 0 &&
                 findValue(text, size, key, out->value, (int)sizeof out->value);
    free(text);
    if (!found) return fail(QMMS_STATUS_NO_PROPERTY);
    // Zeroing first leaves the name NUL-terminated even when the key fills the field.
    memset(out->name, 0, sizeof out->name);
    strncpy(out->name, key, sizeof out->name - 1);
    qmms_setStatus(QMMS_STATUS_OK);
    return 0;
}

int qmms_findMidletEntry(int suiteId, const char* name) {
    if (name == nullptr) return fail(QMMS_STATUS_FILE_ERROR);
    const char* file = qmms_getSuiteFileName(suiteId, QMMS_FILE_RESOURCES);
    if (file == nullptr || file[0] == 0) return fail(QMMS_STATUS_UNKNOWN_SUITE);
    QmfsMode mode = QmfsReadExisting;
    int h = qmfs_open(file, &mode);
    if (h < 0) return fail(QMMS_STATUS_UNKNOWN_SUITE);
    uint8_t count = 0;
    int found = -1;
    // The file's first byte counts its entries, so at most 255 are searched.
    bool ok = qmfs_read(h, &count, 1) == 1;
    for (int i = 0; ok && i < count && found < 0; i++) {
        char entry[NAME_FIELD];
        // Each entry's name starts 5 + QMMS_RAW_ENTRY * i bytes in; forcing the last byte to NUL
        // keeps strcmp inside the buffer.
        ok = qmfs_seek(h, 5 + QMMS_RAW_ENTRY * i, 0) == 0 && qmfs_read(h, entry, NAME_FIELD) == NAME_FIELD;
        entry[NAME_FIELD - 1] = 0;
        if (ok && strcmp(entry, name) == 0) found = i;
    }
    qmfs_close(h);
    if (found < 0) return fail(QMMS_STATUS_FILE_ERROR);
    return found;
}

int qmms_readMidletEntryData(int suiteId, int index, uint8_t** buffer, int* capacity) {
    int size = qmms_readRawEntry(suiteId, index) == 0 ? qmms_getRawEntrySize() : -1;
    // The buffer grows only when the entry is larger than its capacity; on a failed realloc the
    // old buffer stays until it is freed below.
    if (size >= 1 && size > *capacity) {
        uint8_t* grown = (uint8_t*)realloc(*buffer, (size_t)size);
        if (grown == nullptr) size = -1;
        if (grown != nullptr) {
            *buffer = grown;
            *capacity = size;
        }
    }
    if (size >= 1 && qmms_readSuiteFile(suiteId, index, *buffer, size) == 0) return size;
    // Every failure frees the buffer and zeroes the capacity, so the caller's old pointer must not
    // be used.
    free(*buffer);
    *buffer = nullptr;
    *capacity = 0;
    return -1;
}

int qmms_getSuiteDescriptor(int suiteId, char* out, int size) {
    if (out == nullptr || size < 1) return fail(QMMS_STATUS_FILE_ERROR);
    out[0] = 0;
    if (qmms_readRawEntry(suiteId, DESCRIPTOR_ENTRY) != 0) return fail(QMMS_STATUS_UNKNOWN_SUITE);
    int n = qmms_getRawEntrySize();
    if (n < 0) return fail(QMMS_STATUS_UNKNOWN_SUITE);
    // Leaves room for the NUL: with size 1 the result is an empty string and no read is made.
    if (n > size - 1) n = size - 1;
    if (n > 0 && qmms_readSuiteFile(suiteId, DESCRIPTOR_ENTRY, out, n) != 0) return fail(QMMS_STATUS_UNKNOWN_SUITE);
    out[n] = 0;
    qmms_setStatus(QMMS_STATUS_OK);
    return n;
}
