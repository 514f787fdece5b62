// What only the manager asks of the suite store: deleting a suite whole, reading one
// attribute of its stored descriptor, and finding an entry of its resource file by name.
#pragma once

#include <stdint.h>

// Attribute numbers the manager reads.
enum {
    QMMS_ATTR_JAR_URL = 20,
    QMMS_ATTR_JAR_SIZE = 21,
    QMMS_ATTR_ICON = 33,
    QMMS_ATTR_DELETE_CONFIRM = 37,
    QMMS_ATTR_DELETE_NOTIFY = 39,
};

enum { QMMS_STATUS_NO_PROPERTY = 6 };

struct QmmsAttribute {
    char name[64];
    char value[256];
};
static_assert(sizeof(QmmsAttribute) == 320, "QmmsAttribute size");

// The attribute's name for its number; null for a number the table does not name.
const char* qmms_attributeName(int index);
// Removes the suite's files, its index slot and its push registrations. 0, or -1 with
// the store's status set when the suite could not be removed.
int qmms_deleteSuite(int suiteId);
// The attribute of the suite's stored descriptor: its name and its value (spaces
// trimmed, cut to 255 bytes). 0 when found; -1 when the number names no attribute
// (status 6), the suite has no stored descriptor (status 3), or the descriptor lacks
// it (status 6). A key counts only at the start of a line followed by its colon.
int qmms_getSuiteAttribute(int suiteId, int index, QmmsAttribute* out);
// The number of the first resource-file entry of the suite named name; -1 (status 3
// when the file cannot be opened, else 256) when there is none.
int qmms_findMidletEntry(int suiteId, const char* name);
// The suite's stored descriptor text: at most size - 1 bytes and a NUL; its length, or
// -1 (status 3) when the suite has none.
int qmms_getSuiteDescriptor(int suiteId, char* out, int size);
// Reads the entry's bytes into a grown buffer; its size, or -1 (buffer emptied).
int qmms_readMidletEntryData(int suiteId, int index, uint8_t** buffer, int* capacity);
