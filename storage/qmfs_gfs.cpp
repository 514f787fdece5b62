// Device-file connector over the file porting layer.
#include "storage/qmfs_gfs.h"

#include "platform/fs.h"
#include "platform/gfs.h"

#include <string.h>

// Slot kinds are an open file, a folder listing, and the listing of the roots themselves, which
// has no host object. Kind 0 is rejected by gfsSlot.
enum { GFS_KIND_FILE = 1, GFS_KIND_DIR = 2, GFS_KIND_ROOTS = 3 };

// One handle of either connector, and its index into gfsSlots is the connector handle. path keeps
// the connector path for gfsFstat and, for listings, the prefix put before each entry name.
struct QmfsGfsSlot {
    uint32_t inUse;
    uint32_t kind;
    void* host;      // FsFile*, FsDirListing*, or the root cursor
    uint32_t extra;  // root index of a folder listing
    uint32_t drm;    // opened through the drm connector
    char path[QMFS_GFS_PATH];
};

// Entry i is root i of the porting layer. An entry that could not be read or did not fit stays
// zeroed, with nameLength 0, so no path maps to it.
static QmfsGfsRoot gfsRoots[QMFS_GFS_ROOTS];
static int gfsRootCount;
// The drm scheme's roots ("java", "sd-card") over their own folders; the drm connector's
// operations are the gfs ones with this table chosen.
enum { DRM_ROOTS = 2, DRM_FIRST_ROW = 5 };
// Filled only in gfsStart, which only qmfs_gfs_fill calls, so drm roots exist only once the gfs
// connector has been filled.
static QmfsGfsRoot drmRoots[DRM_ROOTS];
// Chooses which root table gfsMap and root listings use. It is 1 only during a drm call or a
// readdir of a drm slot, and goes back to 0 afterwards.
static int gfsDrm;
// Shared by both connectors, so gfs and drm handles together use at most QMFS_GFS_SLOTS slots.
static QmfsGfsSlot gfsSlots[QMFS_GFS_SLOTS];
static int gfsLastError;
// Scratch buffers for mapped host paths, reused by every call; a mapped path holds only until the
// next call.
static char gfsHostPath[QMFS_GFS_PATH];
static char gfsHostPath2[QMFS_GFS_PATH];
// readdir returns a pointer to these, so each entry is overwritten by the next readdir on any
// listing.
static QmfsDirEntry gfsEntry;
static char gfsEntryName[QMFS_GFS_PATH];

static void gfsStart(void) {
    memset(gfsRoots, 0, sizeof gfsRoots);
    memset(gfsSlots, 0, sizeof gfsSlots);
    gfsLastError = 0;
    // The count is clamped to 0..QMFS_GFS_ROOTS. gfsRootCount also counts roots skipped below,
    // which stay unnamed.
    int n = GfsGetRootCount();
    if (n > QMFS_GFS_ROOTS) n = QMFS_GFS_ROOTS;
    if (n < 0) n = 0;
    gfsRootCount = n;
    for (int i = 0; i < n; i++) {
        GfsRootRecord rec;
        // A root whose record cannot be read is left zeroed and unnamed.
        if (GfsGetRootPath(i, &rec) != 0) continue;
        size_t nameLen = strnlen(rec.name, sizeof rec.name);
        size_t folderLen = strnlen(rec.path, sizeof rec.path);
        // A root whose name or folder does not fit stays unnamed, so nothing maps to it:
        // a cut folder would name another place.
        if (nameLen >= sizeof gfsRoots[i].name || folderLen >= sizeof gfsRoots[i].hostFolder) continue;
        memcpy(gfsRoots[i].name, rec.name, nameLen + 1);
        gfsRoots[i].nameLength = (uint32_t)nameLen;
        memcpy(gfsRoots[i].hostFolder, rec.path, folderLen + 1);
    }
    static const char* const drmNames[DRM_ROOTS] = {"java", "sd-card"};
    memset(drmRoots, 0, sizeof drmRoots);
    for (int i = 0; i < DRM_ROOTS; i++) {
        // The drm roots come from physical-path rows DRM_FIRST_ROW and DRM_FIRST_ROW + 1. A folder
        // without a trailing '\' gets one, which needs a byte besides the terminator. A
        // 63-character folder with no '\' needs 65 bytes and is skipped, while one already ending
        // in '\' fits. A null or empty folder leaves the root unnamed.
        const char* folder = GfsGetPhysicalPath(DRM_FIRST_ROW + i);
        size_t folderLen = folder != nullptr ? strlen(folder) : 0;
        bool slash = folderLen > 0 && folder[folderLen - 1] == '\\';
        if (folderLen == 0 || folderLen + (slash ? 0 : 1) >= sizeof drmRoots[i].hostFolder) continue;
        // No terminator is written; the memset above leaves the rest of hostFolder zero.
        memcpy(drmRoots[i].hostFolder, folder, folderLen);
        if (!slash) drmRoots[i].hostFolder[folderLen] = '\\';
        strcpy(drmRoots[i].name, drmNames[i]);
        drmRoots[i].nameLength = (uint32_t)strlen(drmNames[i]);
    }
}

static const QmfsGfsRoot* gfsRootTable(int* count) {
    *count = gfsDrm ? (int)DRM_ROOTS : gfsRootCount;
    return gfsDrm ? drmRoots : gfsRoots;
}

// Maps a connector path to a host path in out (128 bytes); answers the root index, -2
// for the empty path (the list of roots), or -1 (error 1) when it does not map.
static int gfsMap(const char* path, char* out) {
    if (path == nullptr) return -1;
    size_t len = strlen(path);
    if (len == 0) {
        out[0] = 0;
        return -2;
    }
    // Needs "//" and at least one more character, so "//" alone or "/x" does not map. Example: in
    // "//java/a/b.txt" the name is "java" (4 characters), matched by length and bytes against each
    // root of the current table. The rest is "a/b.txt", and each '/' in it becomes the host
    // separator after the root's folder.
    if (len <= 2 || path[0] != '/' || path[1] != '/') return -1;
    const char* name = path + 2;
    const char* slash = strchr(name, '/');
    size_t nameLen = slash != nullptr ? (size_t)(slash - name) : strlen(name);
    // Names over 31 characters could not fit a root's 32-byte name field, so they match none.
    if (nameLen == 0 || nameLen > 31) return -1;
    int root = -1, count;
    const QmfsGfsRoot* roots = gfsRootTable(&count);
    for (int i = 0; i < count; i++) {
        if (roots[i].nameLength == nameLen && memcmp(roots[i].name, name, nameLen) == 0) {
            root = i;
            break;
        }
    }
    if (root < 0) return -1;
    // A path with no slash after the name, such as "//java", maps to the root folder itself.
    const char* rest = slash != nullptr ? slash + 1 : "";
    size_t folderLen = strlen(roots[root].hostFolder);
    size_t restLen = strlen(rest);
    // Example: a 10-byte folder and a 7-byte rest need 18 bytes; anything over 128 fails rather
    // than being shortened.
    if (folderLen + restLen + 1 > QMFS_GFS_PATH) return -1;  // never cut
    memcpy(out, roots[root].hostFolder, folderLen);
    char sep = FsGetSeparator();
    for (size_t i = 0; i < restLen; i++) out[folderLen + i] = rest[i] == '/' ? sep : rest[i];
    out[folderLen + restLen] = 0;
    return root;
}

static int gfsFail(int code) {
    gfsLastError = code;
    return -1;
}

// Records the porting layer's last error as this connector's error and answers -1.
static int gfsHostFail(void) { return gfsFail(FsLastError()); }

// Host attributes of a host path with one trailing separator dropped.
static int gfsAttributes(const char* host, FsAttributes* attrs) {
    // host comes from gfsMap, so it is at most 127 characters and fits buf.
    char buf[QMFS_GFS_PATH];
    size_t n = strlen(host);
    memcpy(buf, host, n + 1);
    // Only one trailing separator is dropped, so a root folder ending in the separator is asked
    // for without it.
    if (n > 0 && buf[n - 1] == FsGetSeparator()) buf[n - 1] = 0;
    return FsGetAttributes(buf, attrs);
}

static int gfsOpen(const char* path, const QmfsMode* mode) {
    if (gfsMap(path, gfsHostPath) < 0) return gfsFail(QMFS_ERR_BAD_URI);
    gfsLastError = 0;
    FsAttributes attrs;
    // A path naming a folder cannot be opened as a file. If attributes cannot be read, the open
    // goes ahead and FsOpen decides.
    if (gfsAttributes(gfsHostPath, &attrs) == 0 && FsIsDirectory(attrs.attributes)) return gfsFail(QMFS_ERR_BAD_URI);
    int flags;
    // Without a mode the file is opened for reading only.
    if (mode == nullptr) {
        flags = FS_OPEN_READ;
    } else {
        // the first creation bit and the first access bit present decide
        uint8_t c = mode->creation, a = mode->access;
        // Example: creation bits holding both QMFS_OPEN_OR_CREATE and QMFS_OPEN_EXISTING give
        // QMFS_OPEN_OR_CREATE, and no known bit gives 0. The chosen qmfs values go to FsOpen
        // unchanged as its flags.
        int creation = (c & QMFS_CREATE_OR_TRUNCATE) ? QMFS_CREATE_OR_TRUNCATE
                       : (c & QMFS_OPEN_OR_CREATE)   ? QMFS_OPEN_OR_CREATE
                       : (c & QMFS_OPEN_EXISTING)    ? QMFS_OPEN_EXISTING
                                                     : 0;
        int access = (a & QMFS_READ)       ? QMFS_READ
                     : (a & QMFS_WRITE)    ? QMFS_WRITE
                     : (a & QMFS_ACCESS_4) ? QMFS_ACCESS_4
                     : (a & QMFS_ACCESS_8) ? QMFS_ACCESS_8
                                           : 0;
        flags = creation | access;
    }
    // The slot first: with none free, a create-or-truncate open must not touch the file.
    QmfsGfsSlot* s = nullptr;
    int slot = 0;
    for (; slot < QMFS_GFS_SLOTS; slot++) {
        if (!gfsSlots[slot].inUse) {
            s = &gfsSlots[slot];
            break;
        }
    }
    if (s == nullptr) return gfsFail(QMFS_ERR_SLOTS_FULL);
    // gfsHostPath still holds the mapping made at the top of this call.
    FsFile* f = FsOpen(gfsHostPath, flags);
    if (f == nullptr) return gfsHostFail();
    s->inUse = 1;
    s->drm = (uint32_t)gfsDrm;
    s->kind = GFS_KIND_FILE;
    s->host = f;
    s->extra = 0;
    // The connector path, not the host path, is kept, at most 127 characters; gfsFstat maps it
    // again.
    strncpy(s->path, path, sizeof s->path - 1);
    s->path[sizeof s->path - 1] = 0;
    return slot;
}

static QmfsGfsSlot* gfsSlot(int handle) {
    // As in the front end, negative handles become large unsigned values and fail.
    if ((uint32_t)handle >= QMFS_GFS_SLOTS) return nullptr;
    QmfsGfsSlot* s = &gfsSlots[handle];
    if (!s->inUse || s->kind == 0) return nullptr;
    // A roots listing is the only kind allowed a null host.
    if (s->host == nullptr && s->kind != GFS_KIND_ROOTS) return nullptr;
    return s;
}

static QmfsGfsSlot* gfsFileSlot(int handle) {
    QmfsGfsSlot* s = gfsSlot(handle);
    if (s == nullptr || s->kind != GFS_KIND_FILE) {
        gfsLastError = QMFS_ERR_BAD_HANDLE;
        return nullptr;
    }
    gfsLastError = 0;
    return s;
}

static int gfsClose(int handle) {
    QmfsGfsSlot* s = gfsSlot(handle);
    if (s == nullptr) return gfsFail(QMFS_ERR_BAD_HANDLE);
    gfsLastError = 0;
    // A roots listing owns no host object, so only its slot is cleared; closedir comes here too.
    if (s->kind == GFS_KIND_FILE) FsClose((FsFile*)s->host);
    if (s->kind == GFS_KIND_DIR) FsCloseDir((FsDirListing*)s->host);
    memset(s, 0, sizeof *s);
    return 0;
}

static int gfsRead(int handle, void* buffer, int count) {
    QmfsGfsSlot* s = gfsFileSlot(handle);
    if (s == nullptr) return -1;
    // FsRead's result is returned as it is, and the error is left untouched.
    return FsRead(buffer, count, (FsFile*)s->host);
}

static int gfsWrite(int handle, const void* buffer, int count) {
    QmfsGfsSlot* s = gfsFileSlot(handle);
    if (s == nullptr) return -1;
    int n = FsWrite(buffer, count, (FsFile*)s->host);
    // A short write counts as failure and records the host error, answering -1 even when some
    // bytes were written.
    if (n < count) return gfsHostFail();
    return n;
}

static int gfsSeek(int handle, int offset, int whence) {
    QmfsGfsSlot* s = gfsFileSlot(handle);
    if (s == nullptr) return -1;
    // Only whence 0, 1 and 2 reach FsSeek; success answers 0, not the new position.
    if (whence < 0 || whence > 2) return gfsFail(QMFS_ERR_BAD_ARGUMENT);
    return FsSeek((FsFile*)s->host, offset, whence) == 0 ? 0 : gfsHostFail();
}

static int gfsTell(int handle) {
    QmfsGfsSlot* s = gfsFileSlot(handle);
    if (s == nullptr) return -1;
    int pos = FsTell((FsFile*)s->host);
    // A negative position from the host is turned into -1 with the host error.
    return pos < 0 ? gfsHostFail() : pos;
}

static int gfsFlush(int handle) {
    QmfsGfsSlot* s = gfsFileSlot(handle);
    if (s == nullptr) return -1;
    return FsFlush((FsFile*)s->host) == 0 ? 0 : gfsHostFail();
}

static int gfsTruncate(int handle, int length) {
    QmfsGfsSlot* s = gfsFileSlot(handle);
    if (s == nullptr) return -1;
    return FsTruncate((FsFile*)s->host, length) == 0 ? 0 : gfsHostFail();
}

static int gfsFstat(int handle, QmfsStat* status) {
    // Any slot kind is accepted. The size comes from the attributes of the stored connector path,
    // not from the open file. A roots listing, whose stored path is empty, fails with
    // QMFS_ERR_BAD_URI. flags and attributes are always 0 here, unlike gfsStat.
    QmfsGfsSlot* s = gfsSlot(handle);
    if (s == nullptr) return gfsFail(QMFS_ERR_BAD_HANDLE);
    gfsLastError = 0;
    if (gfsMap(s->path, gfsHostPath) < 0) return gfsFail(QMFS_ERR_BAD_URI);
    FsAttributes attrs;
    if (gfsAttributes(gfsHostPath, &attrs) != 0) return gfsHostFail();
    status->size = attrs.size;
    status->flags = 0;
    status->attributes = 0;
    return 0;
}

// Returns from the calling function with QMFS_ERR_BAD_URI when the path does not map, the empty
// path included. Otherwise it clears the error and leaves the host path in buf.
#define GFS_MAP_PATH(path, buf)                                      \
    if (gfsMap((path), (buf)) < 0) return gfsFail(QMFS_ERR_BAD_URI); \
    gfsLastError = 0

static int gfsRemove(const char* path) {
    GFS_MAP_PATH(path, gfsHostPath);
    return FsRemove(gfsHostPath) == 0 ? 0 : gfsHostFail();
}

static int gfsRename(const char* path, const char* newPath) {
    // The two paths map into separate buffers; either failing gives QMFS_ERR_BAD_URI.
    if (gfsMap(path, gfsHostPath) < 0 || gfsMap(newPath, gfsHostPath2) < 0) return gfsFail(QMFS_ERR_BAD_URI);
    gfsLastError = 0;
    return FsRename(gfsHostPath, gfsHostPath2) == 0 ? 0 : gfsHostFail();
}

// The front end compares against this pointer to recognize gfs records.
QmfsOpenFn qmfs_gfs_connectorOpen(void) { return gfsOpen; }

int qmfs_gfs_replaceFile(const char* path, const void* data, int size) {
    GFS_MAP_PATH(path, gfsHostPath);
    return FsReplaceFile(gfsHostPath, data, size) == 0 ? 0 : gfsHostFail();
}

int qmfs_gfs_replace(const char* path, const char* targetPath) {
    if (gfsMap(path, gfsHostPath) < 0 || gfsMap(targetPath, gfsHostPath2) < 0) return gfsFail(QMFS_ERR_BAD_URI);
    gfsLastError = 0;
    return FsReplace(gfsHostPath, gfsHostPath2) == 0 ? 0 : gfsHostFail();
}

FsLock* qmfs_gfs_openLock(const char* path) {
    // A lock pointer cannot carry -1, so failure answers null with the error set.
    if (gfsMap(path, gfsHostPath) < 0) {
        gfsFail(QMFS_ERR_BAD_URI);
        return nullptr;
    }
    gfsLastError = 0;
    FsLock* lock = FsLockOpen(gfsHostPath);
    if (lock == nullptr) gfsHostFail();
    return lock;
}

static int gfsFreeSpace(const char* path) {
    GFS_MAP_PATH(path, gfsHostPath);
    uint32_t n = FsGetFreeSpace(gfsHostPath);
    // Free space above 2147483647 is capped there so it never reads as negative or -1: 3000000000
    // becomes 2147483647. No host error is checked.
    return n > 0x7FFFFFFFu ? 0x7FFFFFFF : (int)n;
}

static int gfsStat(const char* path, QmfsStat* status) {
    GFS_MAP_PATH(path, gfsHostPath);
    FsAttributes attrs;
    if (gfsAttributes(gfsHostPath, &attrs) != 0) return gfsHostFail();
    status->size = attrs.size;
    status->flags = 0;
    // Only the directory bit is translated, and size is passed through.
    status->attributes = FsIsDirectory(attrs.attributes) ? QMFS_ATTR_DIRECTORY : 0;
    return 0;
}

static int gfsMkdir(const char* path) {
    GFS_MAP_PATH(path, gfsHostPath);
    return FsMakeDir(gfsHostPath) == 0 ? 0 : gfsHostFail();
}

static int gfsRmdir(const char* path) {
    GFS_MAP_PATH(path, gfsHostPath);
    return FsRemoveDir(gfsHostPath) == 0 ? 0 : gfsHostFail();
}

static int gfsTruncateByPath(const char* path, int length) {
    GFS_MAP_PATH(path, gfsHostPath);
    return FsTruncateByPath(gfsHostPath, length) == 0 ? 0 : gfsHostFail();
}

static int gfsOpendir(const char* path) {
    // Unlike the other path operations, -2 is accepted here, so the empty path opens a listing of
    // the roots.
    int root = gfsMap(path, gfsHostPath);
    if (root == -1) return gfsFail(QMFS_ERR_BAD_URI);
    gfsLastError = 0;
    size_t len = strlen(path);
    // the stored path gets a '/' when it lacks one, and must still fit
    size_t stored = len + (root >= 0 && path[len - 1] != '/' ? 1 : 0);
    if (stored + 1 > QMFS_GFS_PATH) return gfsFail(QMFS_ERR_BAD_URI);
    FsDirListing* listing = nullptr;
    if (root >= 0) {
        // The host listing is opened before a slot is found, and it is closed again below when no
        // slot is free.
        listing = FsOpenDir(gfsHostPath);
        if (listing == nullptr) return gfsHostFail();
    }
    for (int i = 0; i < QMFS_GFS_SLOTS; i++) {
        QmfsGfsSlot* s = &gfsSlots[i];
        if (s->inUse) continue;
        s->inUse = 1;
        s->drm = (uint32_t)gfsDrm;
        if (root == -2) {
            s->kind = GFS_KIND_ROOTS;
            s->host = nullptr;
            s->extra = 0;  // cursor
            s->path[0] = 0;
        } else {
            s->kind = GFS_KIND_DIR;
            s->host = listing;
            s->extra = (uint32_t)root;
            // The trailing '/' lets gfsReadEntry build each entry's full path by appending its
            // name.
            memcpy(s->path, path, len + 1);
            if (path[len - 1] != '/') {
                s->path[len] = '/';
                s->path[len + 1] = 0;
            }
        }
        return i;
    }
    if (listing != nullptr) FsCloseDir(listing);
    return gfsFail(QMFS_ERR_NO_HANDLE);
}

static QmfsDirEntry* gfsReadEntry(QmfsGfsSlot* s);

static QmfsDirEntry* gfsReaddir(int handle) {
    QmfsGfsSlot* s = gfsSlot(handle);
    if (s == nullptr || s->kind == GFS_KIND_FILE) {
        gfsLastError = QMFS_ERR_BAD_HANDLE;
        return nullptr;
    }
    gfsLastError = 0;
    // Entries are mapped with the table of the connector that opened the listing, then the table
    // goes back to gfs.
    gfsDrm = (int)s->drm;
    QmfsDirEntry* entry = gfsReadEntry(s);
    gfsDrm = 0;
    return entry;
}

static QmfsDirEntry* gfsReadEntry(QmfsGfsSlot* s) {
    if (s->kind == GFS_KIND_ROOTS) {
        int count;
        const QmfsGfsRoot* roots = gfsRootTable(&count);
        while (s->extra < (uint32_t)count && roots[s->extra].nameLength == 0) s->extra++;
        if (s->extra >= (uint32_t)count) return nullptr;
        const QmfsGfsRoot* r = &roots[s->extra++];
        // The entry name is "//" followed by the root name, the path under which that root maps.
        memcpy(gfsEntryName, "//", 2);
        memcpy(gfsEntryName + 2, r->name, r->nameLength + 1);
        gfsEntry.flags = 1;
        gfsEntry.attributes = 26;
        gfsEntry.size = 0;
        gfsEntry.name = gfsEntryName;
        return &gfsEntry;
    }
    const char* name;
    do {
        name = FsReadDir((FsDirListing*)s->host);
        if (name == nullptr) return nullptr;
    } while (strcmp(name, ".") == 0 || strcmp(name, "..") == 0);
    size_t plen = strlen(s->path), nlen = strlen(name);
    gfsEntry.flags = 0;
    gfsEntry.attributes = 0;
    gfsEntry.size = 0;
    gfsEntry.name = gfsEntryName;
    // An entry whose full path would not fit comes back with an empty name and zero attributes and
    // size, rather than ending the listing.
    if (plen + nlen + 1 > sizeof gfsEntryName) {
        gfsEntryName[0] = 0;
        return &gfsEntry;
    }
    memcpy(gfsEntryName, s->path, plen);
    memcpy(gfsEntryName + plen, name, nlen + 1);
    FsAttributes attrs;
    // The full entry path is mapped back to a host path for its attributes; if that fails,
    // attributes and size stay 0.
    if (gfsMap(gfsEntryName, gfsHostPath) >= 0 && FsGetAttributes(gfsHostPath, &attrs) == 0) {
        gfsEntry.attributes = FsIsDirectory(attrs.attributes) ? QMFS_ATTR_DIRECTORY : 0;
        gfsEntry.size = attrs.size;
    }
    return &gfsEntry;
}

static int gfsRewinddir(int handle) {
    QmfsGfsSlot* s = gfsSlot(handle);
    if (s == nullptr || s->kind == GFS_KIND_FILE) return gfsFail(QMFS_ERR_BAD_HANDLE);
    gfsLastError = 0;
    // Rewinding a roots listing restarts its cursor at the first root.
    if (s->kind == GFS_KIND_ROOTS)
        s->extra = 0;
    else
        FsRewindDir((FsDirListing*)s->host);
    return 0;
}

// Listings are closed the same way as files.
static int gfsClosedir(int handle) { return gfsClose(handle); }

static int gfsFinalize(void) {
    // Closes every open host object in the shared slots, including those opened through drm; the
    // root tables are left as they are.
    for (int i = 0; i < QMFS_GFS_SLOTS; i++) {
        QmfsGfsSlot* s = &gfsSlots[i];
        if (!s->inUse) continue;
        if (s->kind == GFS_KIND_FILE && s->host != nullptr) FsClose((FsFile*)s->host);
        if (s->kind == GFS_KIND_DIR && s->host != nullptr) FsCloseDir((FsDirListing*)s->host);
    }
    memset(gfsSlots, 0, sizeof gfsSlots);
    return 0;
}

static int gfsGetLastError(void) { return gfsLastError; }

// Every operation of the gfs connector; the drm connector takes these and then its own
// path operations.
static void gfsFillOps(QmfsOps* o) {
    o->open = gfsOpen;
    o->close = gfsClose;
    o->read = gfsRead;
    o->write = gfsWrite;
    o->seek = gfsSeek;
    o->tell = gfsTell;
    o->flush = gfsFlush;
    o->fstat = gfsFstat;
    o->truncate = gfsTruncate;
    o->remove = gfsRemove;
    o->rename = gfsRename;
    o->freeSpace = gfsFreeSpace;
    o->stat = gfsStat;
    o->mkdir = gfsMkdir;
    o->rmdir = gfsRmdir;
    o->truncateByPath = gfsTruncateByPath;
    o->opendir = gfsOpendir;
    o->readdir = gfsReaddir;
    o->closedir = gfsClosedir;
    o->rewinddir = gfsRewinddir;
    o->finalize = gfsFinalize;
    o->lastError = gfsGetLastError;
}

int qmfs_gfs_fill(QmfsConnector* record) {
    // The record is cleared and filled. gfsStart then reloads both root tables and zeroes all
    // slots, the drm ones included.
    memset(record, 0, sizeof *record);
    strcpy(record->name, "General-File-System Connector");
    strcpy(record->scheme, "gfs");
    gfsFillOps(&record->ops);
    gfsStart();
    return 0;
}

// ---------------------------------------------------------------------------------
// The drm connector: the same operations over the drm roots. Handles share the gfs slots,
// so only the operations that take a path choose the table.

#define DRM_WRAP(call)  \
    gfsDrm = 1;         \
    auto result = call; \
    gfsDrm = 0;         \
    return result

// Each wrapper runs the gfs operation with gfsDrm set to 1, so its paths map through the drm
// roots, then restores 0 and returns the result.
static int drmOpen(const char* path, const QmfsMode* mode) { DRM_WRAP(gfsOpen(path, mode)); }
static int drmRemove(const char* path) { DRM_WRAP(gfsRemove(path)); }
static int drmRename(const char* path, const char* newPath) { DRM_WRAP(gfsRename(path, newPath)); }
static int drmFreeSpace(const char* path) { DRM_WRAP(gfsFreeSpace(path)); }
static int drmStat(const char* path, QmfsStat* status) { DRM_WRAP(gfsStat(path, status)); }
static int drmMkdir(const char* path) { DRM_WRAP(gfsMkdir(path)); }
static int drmRmdir(const char* path) { DRM_WRAP(gfsRmdir(path)); }
static int drmTruncateByPath(const char* path, int length) { DRM_WRAP(gfsTruncateByPath(path, length)); }
static int drmOpendir(const char* path) { DRM_WRAP(gfsOpendir(path)); }
// the gfs connector's finalize closes the shared slots
static int drmFinalize(void) { return 0; }

// Starts from the gfs operations and replaces only the path-taking ones and finalize, so the
// handle operations, readdir and lastError are shared with gfs. It does not call gfsStart, so its
// roots come from the gfs fill.
int qmfs_drm_fill(QmfsConnector* record) {
    memset(record, 0, sizeof *record);
    strcpy(record->name, "DRM-File-System Connector");
    strcpy(record->scheme, "drm");
    QmfsOps* o = &record->ops;
    gfsFillOps(o);
    o->open = drmOpen;
    o->remove = drmRemove;
    o->rename = drmRename;
    o->freeSpace = drmFreeSpace;
    o->stat = drmStat;
    o->mkdir = drmMkdir;
    o->rmdir = drmRmdir;
    o->truncateByPath = drmTruncateByPath;
    o->opendir = drmOpendir;
    o->finalize = drmFinalize;
    return 0;
}

// The front end compares against this pointer to recognize drm records and route replace calls
// here.
QmfsOpenFn qmfs_drm_connectorOpen(void) { return drmOpen; }

// Maps through the drm roots, like the wrapped operations.
int qmfs_drm_replaceFile(const char* path, const void* data, int size) {
    DRM_WRAP(qmfs_gfs_replaceFile(path, data, size));
}

int qmfs_drm_replace(const char* path, const char* targetPath) { DRM_WRAP(qmfs_gfs_replace(path, targetPath)); }
