// File-system front end.
#include "storage/qmfs.h"

#include "storage/qmfs_gfs.h"
#include "storage/qmfs_rom.h"

#include "platform/trace.h"

#include <string.h>

// One front-end handle. inUse marks the slot as taken. ops and connector point into the
// qmfsConnectors entry that opened it. connectorHandle is the connector's own handle, which
// differs from the slot index returned to callers.
struct QmfsHandleRecord {
    uint32_t inUse;
    const QmfsOps* ops;
    QmfsConnector* connector;
    int connectorHandle;
};

// Rows are read in order until the first row whose present field is 0, so the terminating row must
// stay last. Each fill function writes one connector record.
static const QmfsConnectorRow qmfsBuiltinConnectors[] = {
    {1, qmfs_gfs_fill},
    {1, qmfs_rom_fill},
    {1, qmfs_drm_fill},
    {0, nullptr},
};

// Read only by qmfs_initialize, so a list set afterwards takes effect at the next initialize.
static const QmfsConnectorRow* qmfsConnectorList = qmfsBuiltinConnectors;
// Only the first qmfsConnectorCount entries are live, and lookups search just those.
static QmfsConnector qmfsConnectors[QMFS_CONNECTORS];
static int qmfsConnectorCount;
// The slot index is the handle callers hold; a zeroed record is free.
static QmfsHandleRecord qmfsHandles[QMFS_HANDLES];
// Cleared at initialize and finalize; finalize closes any in-use record through its connector's
// closedir.
static QmfsHandleRecord qmfsDirRecords[QMFS_DIR_RECORDS];
// Lets initialize and finalize run only from the opposite state; otherwise they return -1 and
// change nothing.
static int qmfsStarted;
// Error of the most recent file operation; each of them resets it to QMFS_OK before its checks, so
// it never describes an earlier call.
static int qmfsLastError;
static QmfsTraceHook qmfsTrace;

void qmfs_setTraceHook(QmfsTraceHook hook) { qmfsTrace = hook; }

// A set hook takes every message. Without one, the text goes to the trace sink one character at a
// time, followed by a newline, and only when tracing is enabled for that level, source and
// function.
void qmfs_trace(int level, const char* source, const char* function, const char* text) {
    if (qmfsTrace != nullptr) {
        qmfsTrace(level, source, function, text);
    } else if (TraceIsEnabled(level, source, function)) {
        for (const char* p = text; *p; p++) TraceSinkPutChar((unsigned char)*p);
        TraceSinkPutChar('\n');
    }
}

void qmfs_setConnectorList(const QmfsConnectorRow* rows) {
    // Null restores the built-in table.
    qmfsConnectorList = rows != nullptr ? rows : qmfsBuiltinConnectors;
}

int qmfs_getLastError(void) { return qmfsLastError; }

int qmfs_initialize(void) {
    if (qmfsStarted) return -1;
    memset(qmfsConnectors, 0, sizeof qmfsConnectors);
    memset(qmfsHandles, 0, sizeof qmfsHandles);
    memset(qmfsDirRecords, 0, sizeof qmfsDirRecords);
    qmfsConnectorCount = 0;
    // A row whose fill is null or returns nonzero is not counted, so the next row reuses its
    // record. The memset on each pass clears what a failed fill left behind. Rows past
    // QMFS_CONNECTORS successful fills are ignored.
    for (const QmfsConnectorRow* row = qmfsConnectorList; row->present; row++) {
        if (qmfsConnectorCount >= QMFS_CONNECTORS) break;
        QmfsConnector* c = &qmfsConnectors[qmfsConnectorCount];
        memset(c, 0, sizeof *c);
        if (row->fill != nullptr && row->fill(c) == 0) qmfsConnectorCount++;
    }
    qmfsStarted = 1;
    qmfsLastError = QMFS_OK;
    return 0;
}

int qmfs_finalize(void) {
    if (!qmfsStarted) return -1;
    // Open files and directory records are closed through their connectors before any connector is
    // finalized, because a finalize may clear the state those closes use; the gfs one zeroes its
    // slots. The results of these closes are not checked.
    for (int i = 0; i < QMFS_HANDLES; i++) {
        QmfsHandleRecord* h = &qmfsHandles[i];
        if (h->inUse && h->ops->close != nullptr) h->ops->close(h->connectorHandle);
    }
    for (int i = 0; i < QMFS_DIR_RECORDS; i++) {
        QmfsHandleRecord* h = &qmfsDirRecords[i];
        if (h->inUse && h->ops->closedir != nullptr) h->ops->closedir(h->connectorHandle);
    }
    for (int i = 0; i < qmfsConnectorCount; i++)
        if (qmfsConnectors[i].ops.finalize != nullptr) qmfsConnectors[i].ops.finalize();
    memset(qmfsConnectors, 0, sizeof qmfsConnectors);
    memset(qmfsHandles, 0, sizeof qmfsHandles);
    memset(qmfsDirRecords, 0, sizeof qmfsDirRecords);
    qmfsConnectorCount = 0;
    qmfsStarted = 0;
    return 0;
}

// The first connector whose scheme matches exactly wins, so a later row with a duplicate scheme is
// never found. Before initialize the count is 0 and every lookup answers null.
const QmfsConnector* qmfs_findConnector(const char* scheme) {
    if (scheme == nullptr) return nullptr;
    for (int i = 0; i < qmfsConnectorCount; i++)
        if (strcmp(qmfsConnectors[i].scheme, scheme) == 0) return &qmfsConnectors[i];
    return nullptr;
}

// Splits "scheme:path"; answers the connector and the path after the ':', or null with
// the last error set (1 no ':' or empty, 3 no connector).
static QmfsConnector* qmfsSplit(const char* uri, const char** path) {
    const char* colon = uri[0] != 0 ? strchr(uri, ':') : nullptr;
    if (colon == nullptr) {
        qmfsLastError = QMFS_ERR_BAD_URI;
        return nullptr;
    }
    size_t n = (size_t)(colon - uri);
    char scheme[10];
    // a longer scheme than any connector's matches none
    if (n >= sizeof scheme) {
        qmfsLastError = QMFS_ERR_NO_CONNECTOR;
        return nullptr;
    }
    memcpy(scheme, uri, n);
    scheme[n] = 0;
    // The const is cast away because the front end keeps the connector in handle records and calls
    // its operations.
    QmfsConnector* c = (QmfsConnector*)qmfs_findConnector(scheme);
    if (c == nullptr) {
        qmfsLastError = QMFS_ERR_NO_CONNECTOR;
        return nullptr;
    }
    *path = colon + 1;
    return c;
}

// A connector without a lastError operation reports QMFS_ERR_OTHER for every failure.
static int qmfsConnectorError(const QmfsConnector* c) {
    return c->ops.lastError != nullptr ? c->ops.lastError() : QMFS_ERR_OTHER;
}

// Sets the last error and answers -1.
static int qmfsFail(int error) {
    qmfsLastError = error;
    return -1;
}

// A connector call's result; its failure leaves the connector's own error.
static int qmfsResult(const QmfsConnector* c, int result) {
    // Only exactly -1 counts as failure. Any other result, including other negative values, passes
    // through with the last error left as the caller reset it.
    if (result == -1) qmfsLastError = qmfsConnectorError(c);
    return result;
}

// Answers the front-end slot index as the handle, or -1 with the last error set.
int qmfs_open(const char* uri, const QmfsMode* mode) {
    qmfsLastError = QMFS_OK;
    if (uri == nullptr) return qmfsFail(QMFS_ERR_BAD_ARGUMENT);
    const char* path;
    QmfsConnector* c = qmfsSplit(uri, &path);
    if (c == nullptr) return -1;
    int slot = -1;
    // A free front-end slot is found before the connector opens anything, so running out of slots
    // fails without a connector handle being created.
    for (int i = 0; i < QMFS_HANDLES; i++) {
        if (!qmfsHandles[i].inUse) {
            slot = i;
            break;
        }
    }
    if (slot < 0) return qmfsFail(QMFS_ERR_NO_HANDLE);
    if (c->ops.open == nullptr) return qmfsFail(QMFS_ERR_UNSUPPORTED);
    int ch = c->ops.open(path, mode);
    if (ch == -1) {
        qmfsLastError = qmfsConnectorError(c);
        return -1;
    }
    // The record is filled only after the connector succeeds, so a failed open leaves the slot
    // free.
    QmfsHandleRecord* h = &qmfsHandles[slot];
    h->inUse = 1;
    h->ops = &c->ops;
    h->connector = c;
    h->connectorHandle = ch;
    return slot;
}

static QmfsHandleRecord* qmfsHandle(int handle) {
    qmfsLastError = QMFS_OK;
    // The unsigned cast folds the negative check into one compare: -1 becomes 0xFFFFFFFF, which is
    // never below QMFS_HANDLES.
    if ((uint32_t)handle >= QMFS_HANDLES || !qmfsHandles[handle].inUse) {
        qmfsLastError = QMFS_ERR_BAD_HANDLE;
        return nullptr;
    }
    return &qmfsHandles[handle];
}

int qmfs_close(int handle) {
    QmfsHandleRecord* h = qmfsHandle(handle);
    if (h == nullptr) return -1;
    int result;
    if (h->ops->close == nullptr) {
        result = qmfsFail(QMFS_ERR_UNSUPPORTED);
    } else {
        result = qmfsResult(h->connector, h->ops->close(h->connectorHandle));
    }
    // The record is cleared whatever the connector answers, so the handle is freed even when the
    // close fails or is unsupported.
    memset(h, 0, sizeof *h);
    return result;
}

int qmfs_read(int handle, void* buffer, int count) {
    QmfsHandleRecord* h = qmfsHandle(handle);
    if (h == nullptr) return -1;
    if (buffer == nullptr) return qmfsFail(QMFS_ERR_BAD_ARGUMENT);
    if (h->ops->read == nullptr) return qmfsFail(QMFS_ERR_UNSUPPORTED);
    // count is passed to the connector unchecked, and its result comes back unchanged.
    return qmfsResult(h->connector, h->ops->read(h->connectorHandle, buffer, count));
}

int qmfs_write(int handle, const void* buffer, int count) {
    QmfsHandleRecord* h = qmfsHandle(handle);
    if (h == nullptr) return -1;
    if (buffer == nullptr) return qmfsFail(QMFS_ERR_BAD_ARGUMENT);
    if (h->ops->write == nullptr) return qmfsFail(QMFS_ERR_UNSUPPORTED);
    return qmfsResult(h->connector, h->ops->write(h->connectorHandle, buffer, count));
}

int qmfs_seek(int handle, int offset, int whence) {
    QmfsHandleRecord* h = qmfsHandle(handle);
    if (h == nullptr) return -1;
    if (h->ops->seek == nullptr) return qmfsFail(QMFS_ERR_UNSUPPORTED);
    // whence is not checked here; the gfs connector rejects values outside 0 to 2.
    return qmfsResult(h->connector, h->ops->seek(h->connectorHandle, offset, whence));
}

int qmfs_tell(int handle) {
    QmfsHandleRecord* h = qmfsHandle(handle);
    if (h == nullptr) return -1;
    if (h->ops->tell == nullptr) return qmfsFail(QMFS_ERR_UNSUPPORTED);
    return qmfsResult(h->connector, h->ops->tell(h->connectorHandle));
}

int qmfs_truncate(int handle, int length) {
    QmfsHandleRecord* h = qmfsHandle(handle);
    if (h == nullptr) return -1;
    if (h->ops->truncate == nullptr) return qmfsFail(QMFS_ERR_UNSUPPORTED);
    return qmfsResult(h->connector, h->ops->truncate(h->connectorHandle, length));
}

int qmfs_fstat(int handle, QmfsStat* status) {
    QmfsHandleRecord* h = qmfsHandle(handle);
    if (h == nullptr) return -1;
    if (status == nullptr) return qmfsFail(QMFS_ERR_BAD_ARGUMENT);
    if (h->ops->fstat == nullptr) return qmfsFail(QMFS_ERR_UNSUPPORTED);
    return qmfsResult(h->connector, h->ops->fstat(h->connectorHandle, status));
}

int qmfs_remove(const char* uri) {
    qmfsLastError = QMFS_OK;
    if (uri == nullptr) return qmfsFail(QMFS_ERR_BAD_ARGUMENT);
    const char* path;
    QmfsConnector* c = qmfsSplit(uri, &path);
    if (c == nullptr) return -1;
    if (c->ops.remove == nullptr) return qmfsFail(QMFS_ERR_UNSUPPORTED);
    return qmfsResult(c, c->ops.remove(path));
}

int qmfs_rename(const char* uri, const char* newUri) {
    qmfsLastError = QMFS_OK;
    if (uri == nullptr || newUri == nullptr) return qmfsFail(QMFS_ERR_BAD_ARGUMENT);
    const char* path;
    const char* newPath;
    QmfsConnector* c = qmfsSplit(uri, &path);
    if (c == nullptr) return -1;
    QmfsConnector* c2 = qmfsSplit(newUri, &newPath);
    if (c2 == nullptr) return -1;
    // Both URIs must resolve to the same connector record, so a rename across connectors fails
    // with QMFS_ERR_BAD_URI after both lookups succeed. If the second lookup fails, its own error
    // stands.
    if (c2 != c) return qmfsFail(QMFS_ERR_BAD_URI);
    if (c->ops.rename == nullptr) return qmfsFail(QMFS_ERR_UNSUPPORTED);
    return qmfsResult(c, c->ops.rename(path, newPath));
}

int qmfs_getFreeSpace(const char* uri) {
    qmfsLastError = QMFS_OK;
    if (uri == nullptr) return qmfsFail(QMFS_ERR_BAD_ARGUMENT);
    const char* path;
    QmfsConnector* c = qmfsSplit(uri, &path);
    if (c == nullptr) return -1;
    if (c->ops.freeSpace == nullptr) return qmfsFail(QMFS_ERR_UNSUPPORTED);
    // The connector's result is the free space itself, so only -1 is read as failure.
    return qmfsResult(c, c->ops.freeSpace(path));
}

int qmfs_stat(const char* uri, QmfsStat* status) {
    qmfsLastError = QMFS_OK;
    if (uri == nullptr || status == nullptr) return qmfsFail(QMFS_ERR_BAD_ARGUMENT);
    const char* path;
    QmfsConnector* c = qmfsSplit(uri, &path);
    if (c == nullptr) return -1;
    if (c->ops.stat == nullptr) return qmfsFail(QMFS_ERR_UNSUPPORTED);
    return qmfsResult(c, c->ops.stat(path, status));
}

int qmfs_flush(int handle) {
    QmfsHandleRecord* h = qmfsHandle(handle);
    if (h == nullptr) return -1;
    if (h->ops->flush == nullptr) return qmfsFail(QMFS_ERR_UNSUPPORTED);
    return qmfsResult(h->connector, h->ops->flush(h->connectorHandle));
}

// The device-file connector behind a "gfs:" URI, or null (error set).
static QmfsConnector* qmfsDeviceFiles(const char* uri, const char** path) {
    // Lets through only URIs whose connector is the gfs or drm one.
    qmfsLastError = QMFS_OK;
    if (uri == nullptr) {
        qmfsLastError = QMFS_ERR_BAD_ARGUMENT;
        return nullptr;
    }
    QmfsConnector* c = qmfsSplit(uri, path);
    if (c == nullptr) return nullptr;
    // Connectors are recognized by comparing their open function with the ones the gfs and drm
    // code hand out, not by scheme, so a replaced connector list with other schemes still works.
    if (c->ops.open != qmfs_gfs_connectorOpen() && c->ops.open != qmfs_drm_connectorOpen()) {
        qmfsLastError = QMFS_ERR_UNSUPPORTED;
        return nullptr;
    }
    return c;
}

// A drm record is told apart by its open function, the same test as above.
static bool qmfsIsDrm(const QmfsConnector* c) { return c->ops.open == qmfs_drm_connectorOpen(); }

int qmfs_replaceFile(const char* uri, const void* data, int size) {
    const char* path;
    QmfsConnector* c = qmfsDeviceFiles(uri, &path);
    if (c == nullptr) return -1;
    // A null data pointer is accepted when size is 0 or less.
    if (data == nullptr && size > 0) return qmfsFail(QMFS_ERR_BAD_ARGUMENT);
    // The call goes straight to the connector functions rather than through ops, and qmfsResult
    // still reads the connector's own error.
    return qmfsResult(c,
                      qmfsIsDrm(c) ? qmfs_drm_replaceFile(path, data, size) : qmfs_gfs_replaceFile(path, data, size));
}

int qmfs_replace(const char* uri, const char* targetUri) {
    const char* path;
    const char* targetPath;
    QmfsConnector* c = qmfsDeviceFiles(uri, &path);
    if (c == nullptr) return -1;
    QmfsConnector* c2 = qmfsDeviceFiles(targetUri, &targetPath);
    if (c2 == nullptr) return -1;
    // Both URIs must be gfs or drm and on the same connector.
    if (c2 != c) return qmfsFail(QMFS_ERR_BAD_URI);
    return qmfsResult(c, qmfsIsDrm(c) ? qmfs_drm_replace(path, targetPath) : qmfs_gfs_replace(path, targetPath));
}

FsLock* qmfs_openLock(const char* uri) {
    const char* path;
    QmfsConnector* c = qmfsDeviceFiles(uri, &path);
    if (c == nullptr) return nullptr;
    // Locks exist only for the gfs connector; drm URIs fail as unsupported.
    if (qmfsIsDrm(c)) {
        qmfsLastError = QMFS_ERR_UNSUPPORTED;
        return nullptr;
    }
    FsLock* lock = qmfs_gfs_openLock(path);
    // On failure the gfs connector's error is copied; success leaves the QMFS_OK set by
    // qmfsDeviceFiles.
    if (lock == nullptr) qmfsLastError = qmfsConnectorError(c);
    return lock;
}
