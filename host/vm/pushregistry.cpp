// PushRegistry over the store's push file, for the running suite only.
#include "host/vm/pushregistry.h"

#include "host/common/jarsign.h"
#include "host/common/push.h"
#include "natives/lib/push_natives.h"
#include "storage/qmms_hooks.h"
#include "storage/qmms_push.h"
#include "storage/qmms_suitefiles.h"

#include <stdio.h>
#include <string.h>

#include <vector>

static int32_t RunningSuite = -1;

void PushRegistrySetSuite(int32_t suite) { RunningSuite = suite; }

// The suite given to PushRegistrySetSuite; while it is -1 every lookup finds no entries.
static std::vector<QmmsPushEntry> suiteEntries() {
    std::vector<QmmsPushEntry> entries;
    if (RunningSuite < 0) return entries;
    int n = qmms_readPushConnFile(QMMS_PUSH_BY_SUITE, RunningSuite, 0, nullptr, nullptr);
    if (n <= 0 || n >= QMMS_PUSH_REGISTERED) return entries;
    entries.resize((size_t)n);
    n = qmms_readPushConnFile(QMMS_PUSH_BY_SUITE, RunningSuite, 0, nullptr, entries.data());
    entries.resize(n > 0 && n <= (int)entries.size() ? (size_t)n : 0);
    return entries;
}

// Each call rereads the push file, so an index from count may name another entry if the file
// changed between calls.
static int32_t count(void) { return (int32_t)suiteEntries().size(); }

// which 0 gives the connection text followed by the port number, 1 the MIDlet's class name, 2 the
// filter; -1 for a bad index, a size under 1 or any other which.
static int32_t field(int32_t index, int32_t which, char* out, int32_t size) {
    std::vector<QmmsPushEntry> entries = suiteEntries();
    if (index < 0 || index >= (int32_t)entries.size() || size < 1) return -1;
    const QmmsPushEntry& e = entries[(size_t)index];
    if (which == 0) {
        snprintf(out, (size_t)size, "%s%u", e.connection, e.port);
    } else if (which == 1) {
        QmmsMidletInfo m;
        // The suite is closed even when opening it failed.
        bool ok = qmms_openSuite(RunningSuite) == 0 && qmms_getMidletEntry((int)e.midletIndex, &m) == 0;
        qmms_closeSuite(0);
        if (!ok) return -1;
        snprintf(out, (size_t)size, "%s", m.className);
    } else if (which == 2) {
        snprintf(out, (size_t)size, "%s", e.filter);
    } else {
        return -1;
    }
    return 0;
}

static int32_t removeEntry(int32_t index) {
    std::vector<QmmsPushEntry> entries = suiteEntries();
    // 1 only when the store removed the entry; 0 for a bad index or a failed removal.
    if (index < 0 || index >= (int32_t)entries.size()) return 0;
    const QmmsPushEntry& e = entries[(size_t)index];
    return qmms_removePushEntry(e.connection, (int)e.port) == 0 ? 1 : 0;
}

void installPushRegistry(void) {
    PushRegistryHooks hooks = {count, field, removeEntry};
    push_setRegistryHooks(&hooks);
    // The store's current hooks are copied so that only the push and signature slots change.
    QmmsHooks store = *qmms_getHooks();
    store.pushIsAvailable = kjava_push_isAvailable;
    store.pushStartConn = kjava_push_startConn;
    store.verifyJarSignature = VerifyJarSignature;
    qmms_setHooks(&store);
}
