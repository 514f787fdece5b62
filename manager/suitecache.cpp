// The suite cache over the suite store: the suites of every category in the order the
// VM program lists them too (a suite's list index is its number in a run request), and
// the icons of a suite and of its MIDlets from its resource file.
#include <stdlib.h>
#include <string.h>

#include "host/common/hosttrace.h"
#include "manager/ams.h"
#include "platform/fs.h"
#include "platform/gfs.h"
#include "platform/lowmem.h"
#include "storage/qmmm.h"
#include "storage/qmms_ams.h"
#include "storage/qmms_manager.h"
#include "storage/qmms_suitefiles.h"

namespace {

// ARENA_SIZE is 2u << 20, that is 2,097,152 bytes handed to qmmm_init. SUITE_ICON_ENTRY is the
// entry number read for a suite's own icon (n == 0 in QmmsList_LoadSuiteInfo).
enum { ARENA_SIZE = 2u << 20, SUITE_ICON_ENTRY = 2 };

// Every category's suites, joined in category order. An index into this vector is the suite number
// the list screen shows and runs.
std::vector<QmmsSuiteInfo> suites;
void* arena;
// Set once the drm folders exist, so later Init calls make only the gfs folders.
bool drmFolderMade;

// Makes the folders of a device path that are missing.
void makeDeviceFolders(const char* logical) {
    char folder[GFS_FOLDER_SIZE + 8];
    // If the logical path cannot be mapped, no folder is made.
    if (GfsMapLogicalPath(logical, folder, (int)sizeof folder) != 0) return;
    // Each backslash is cut to 0 in turn to create every parent before the whole path. For
    // example, "\a\b\" makes "\a", then "\a\b", then itself. Starting at folder + 1 skips a
    // leading backslash, which would give an empty name.
    for (char* p = folder + 1; *p != 0; p++) {
        if (*p != '\\') continue;
        *p = 0;
        FsMakeDir(folder);
        *p = '\\';
    }
    FsMakeDir(folder);
}

}  // namespace

int32_t QmmsList_Init(void) {
    GfsInitPhysicalPaths();
    if (FsMakeDeviceRoot() != 0) return 0;
    makeDeviceFolders("gfs://java/");
    if (!drmFolderMade) {
        makeDeviceFolders("drm://java/");
        drmFolderMade = true;
    }
    // The arena is made once and kept across Uninit and a later Init.
    if (arena == nullptr) {
        arena = lowAlloc(ARENA_SIZE);
        if (arena == nullptr) return 0;
        qmmm_init(arena, ARENA_SIZE);
    }
    // A failed qmms_init still counts as success when the store reports it is already started.
    if (qmms_init(0) != 0 || qmms_lastStatus() != QMMS_STATUS_OK) {
        if (qmms_isStarted()) return 1;
        return 0;
    }
    return 1;
}

void QmmsList_Uninit(void) {
    TraceLogA("cQmmsList::Uninit\n");
    suites.clear();
    if (qmms_isStarted()) qmms_fini();
}

// Empty or negative categories are skipped, and a category whose list call fails is left out. The
// store's name sort order is kept within each category.
void QmmsList_Refresh(void) {
    suites.clear();
    int32_t categories = qmms_getCategoryCount();
    for (int32_t c = 0; c < categories; c++) {
        int32_t n = qmms_getSuiteCount(c);
        if (n <= 0) continue;
        std::vector<QmmsSuiteInfo> part((size_t)n);
        if (qmms_getSuiteList(c, part.data(), QMMS_SORT_NAME) == 0) suites.insert(suites.end(), part.begin(), part.end());
    }
}

int32_t QmmsList_Count(void) { return (int32_t)suites.size(); }

int32_t QmmsList_GetSuite(int32_t index, QmmsSuiteInfo* record) {
    if (index < 0 || (size_t)index >= suites.size()) return 0;
    *record = suites[(size_t)index];
    return 1;
}

// The suite is opened for the reads and closed after them. The loop stops at the first entry that
// cannot be read, so there may be fewer names than midletCount. The last byte is forced to 0
// before each name is copied.
std::vector<std::string> QmmsList_MidletNames(const QmmsSuiteInfo* record) {
    std::vector<std::string> names;
    if (qmms_openSuite((int)record->suiteId) != 0) return names;
    for (uint32_t i = 0; i < record->midletCount; i++) {
        QmmsMidletInfo entry;
        if (qmms_getMidletEntry((int)i, &entry) != 0) break;
        entry.name[sizeof entry.name - 1] = 0;
        names.push_back(entry.name);
    }
    qmms_closeSuite(0);
    return names;
}

// Fills buffer with icon bytes and returns 1, or clears it and returns 0. For n 0 it reads the
// fixed suite entry; for n ≥ 1 it reads the icon named by MIDlet n - 1. When that yields nothing,
// it falls back to the suite's MIDlet-Icon attribute.
int32_t QmmsList_LoadSuiteInfo(const QmmsSuiteInfo* record, int32_t n, std::vector<uint8_t>* buffer) {
    int id = (int)record->suiteId;
    int entry = -1;
    if (n == 0) {
        entry = SUITE_ICON_ENTRY;
    } else if (qmms_openSuite(id) == 0) {
        QmmsMidletInfo midlet;
        if (qmms_getMidletEntry(n - 1, &midlet) == 0) {
            midlet.icon[sizeof midlet.icon - 1] = 0;
            // a name with its leading '/' is the same JAR entry
            const char* name = midlet.icon[0] == '/' ? midlet.icon + 1 : midlet.icon;
            if (name[0] != 0) entry = qmms_findMidletEntry(id, name);
            // Retried with the name as written, leading '/' kept.
            if (entry < 0 && midlet.icon[0] != 0) entry = qmms_findMidletEntry(id, midlet.icon);
        }
        qmms_closeSuite(0);
    }
    uint8_t* data = nullptr;
    int capacity = 0;
    int size = entry >= 0 ? qmms_readMidletEntryData(id, entry, &data, &capacity) : -1;
    if (size < 1) {
        // the suite's "MIDlet-Icon" names the entry
        QmmsAttribute icon;
        entry = -1;
        if (qmms_getSuiteAttribute(id, QMMS_ATTR_ICON, &icon) == 0 && icon.value[0] != 0) {
            entry = qmms_findMidletEntry(id, icon.value[0] == '/' ? icon.value + 1 : icon.value);
            if (entry < 0) entry = qmms_findMidletEntry(id, icon.value);
        }
        size = entry >= 0 ? qmms_readMidletEntryData(id, entry, &data, &capacity) : -1;
    }
    if (size < 1) {
        buffer->clear();
        return 0;
    }
    buffer->assign(data, data + size);
    // The data read from the store is released here with free once it has been copied into buffer.
    free(data);
    return 1;
}
