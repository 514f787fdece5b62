// Per-suite files and record-store files.
#include "storage/qmms_suitefiles.h"

#include "platform/fs.h"
#include "storage/qmfs.h"
#include "storage/qmms_hooks.h"
#include "storage/qmms_index.h"
#include "storage/qmms_journal.h"
#include "storage/qmms_push.h"

#include <stdio.h>
#include <string.h>

// Bounds every built name; build and qmms_makeTempName give an empty name rather than a cut one,
// and copyName copies at most NAME_BUFFER - 1 characters.
enum { NAME_BUFFER = 160 };

static const char GFS_JAVA[] = "gfs://java/";
static const char ROM_MIDLET[] = "rom://midlet/";

// Shared result buffer for suite file names. Each call overwrites it, so callers that need two
// names at once copy the first one out with copyName.
static char fileName[NAME_BUFFER];    // qmms_getSuiteFileName
// qmms_getSuiteFileNameIn and qmms_makeTempName both write here, so one of them overwrites the
// other's result.
static char fileNameIn[NAME_BUFFER];  // qmms_getSuiteFileNameIn, qmms_makeTempName

// Current suite
static int curSuite = -1;
// The current suite's header, valid only while curSuite >= 0. It holds the JAR location at 0 (64
// bytes), the source URL at 64 (256), a tag at 320 (4), the JAD and JAR sizes as 32-bit fields at
// 324 and 328, the version bytes at 332 to 334, and the MIDlet count at 335.
static uint8_t curHeader[QMMS_SUITE_HEADER];
// Room for 10 MIDlet entries of 384 bytes each: the class name at 0 (256 bytes), the name at 256
// (64) and the icon at 320 (64).
static uint8_t curMidlets[QMMS_MAX_MIDLETS * QMMS_MIDLET_ENTRY];

// Current security image
static int secSuite = -1;
// The security image: domain at byte 10, permission count at byte 11, and 4-byte states from
// offset 12. The 132 bytes hold 12 + 30 * 4, the most permissions allowed.
static uint8_t secImage[QMMS_SECURITY_SIZE];

// Current resource entry
static int entSuite = -1;
// entSuite and entIndex together key the cached resource entry; -1 in either means no entry is
// loaded.
static int entIndex = -1;
static uint32_t entSize;
static char entName[200];
static uint32_t entOffset;
static uint8_t entExtra[QMMS_RAW_EXTRA];

// Resource file being written
static int rawSuite = -1;
static int rawCount;
// The entry sizes given to qmms_createRawFile, kept so that each qmms_writeRawEntry can work out
// its data offset.
static uint32_t rawSizes[QMMS_MAX_RAW_ENTRIES];

// Records the status for qmms_lastStatus-style readers and returns -1, so each failure path is one
// return.
static int fail(int status) {
    qmms_setStatus(status);
    return -1;
}

// Writes a whole store file under the store lock: a crash or a full disk leaves its old
// contents or the new ones.
static int replaceStoreFile(const char* name, const void* data, int size) {
    qmms_lockStore();
    int r = qmfs_replaceFile(name, data, size);
    qmms_unlockStore();
    return r == 0 ? 0 : fail(QMMS_STATUS_FILE_ERROR);
}

// Kinds without a per-suite file (index, categories, directory) map to nullptr, which
// qmms_getSuiteFileNameIn turns into an empty name.
static const char* suffixOf(int kind) {
    switch (kind) {
        case QMMS_FILE_SUITE_DATA:
            return ".jdx";
        case QMMS_FILE_JAR:
            return ".jar";
        case QMMS_FILE_RESOURCES:
            return ".raw";
        case QMMS_FILE_SECURITY:
            return ".mss";
        case QMMS_FILE_RECORDS_1:
            return ".rs1";
        case QMMS_FILE_RECORDS_2:
            return ".rs2";
        case QMMS_FILE_RECORDS_3:
            return ".rs3";
        default:
            return nullptr;
    }
}

static void build(char* out, const char* directory, int id, const char* suffix) {
    int n = snprintf(out, NAME_BUFFER, "%s%d%s", directory, id, suffix);
    if (n < 0 || n >= NAME_BUFFER) out[0] = 0;  // a cut name would name another file
}

const char* qmms_getSuiteFileName(int id, int kind) {
    fileName[0] = 0;
    if (kind == QMMS_FILE_INDEX) {
        strcpy(fileName, QMMS_INDEX_FILE);
        return fileName;
    }
    if (kind == QMMS_FILE_CATEGORIES) {
        strcpy(fileName, "gfs://java/category.dat");
        return fileName;
    }
    // Kinds outside 3..10 get the empty name.
    if (kind < QMMS_FILE_SUITE_DATA || kind > QMMS_FILE_DIRECTORY) return fileName;
    if (kind == QMMS_FILE_JAR) {
        // This goes through the current-suite cache. Whether or not the suite was already current,
        // closeSuite(0) afterwards leaves no suite current. A suite without a data file opens
        // zeroed, so its JAR name comes out empty.
        if (qmms_openSuite(id) == 0) {
            char location[65];
            // The stored location may fill all 64 bytes with no terminator, hence the 65-byte copy
            // with a 0 added.
            memcpy(location, curHeader, 64);
            location[64] = 0;
            qmms_closeSuite(0);
            strcpy(fileName, location);
        }
        return fileName;
    }
    char directory[65];
    int preinstalled = 0;
    if (id == QMMS_MEMORY_SUITE) {
        strcpy(directory, GFS_JAVA);
    } else {
        QmmsSuiteInfo info;
        if (qmms_readSuiteInfo(id, &info) != 0) return fileName;
        memcpy(directory, info.directory, 64);
        directory[64] = 0;
        preinstalled = info.preinstalled == 1;
    }
    if (kind == QMMS_FILE_DIRECTORY) {
        strcpy(fileName, directory);
        return fileName;
    }
    const char* dir =
        preinstalled && (kind == QMMS_FILE_SUITE_DATA || kind == QMMS_FILE_RESOURCES) ? ROM_MIDLET : directory;
    build(fileName, dir, id, suffixOf(kind));
    return fileName;
}

// Builds a name without reading any suite info. A null directory or a kind without a suffix gives
// the empty name.
const char* qmms_getSuiteFileNameIn(const char* directory, int id, int kind) {
    fileNameIn[0] = 0;
    const char* suffix = suffixOf(kind);
    if (directory != nullptr && suffix != nullptr) build(fileNameIn, directory, id, suffix);
    return fileNameIn;
}

const char* qmms_makeTempName(int id, int number) {
    int n = snprintf(fileNameIn, NAME_BUFFER, "%s%d_%d%s", GFS_JAVA, id, number, ".tmp");
    if (n < 0 || n >= NAME_BUFFER) fileNameIn[0] = 0;
    return fileNameIn;
}

// Copies a name out of the static buffer so that another builder may run.
static void copyName(char* out, const char* name) {
    // The bound of NAME_BUFFER - 1 keeps the terminator within an out buffer of NAME_BUFFER bytes.
    size_t n = strnlen(name, NAME_BUFFER - 1);
    memcpy(out, name, n);
    out[n] = 0;
}

// Clamped to 10 so that reading, copying or indexing the table never runs past curMidlets,
// whatever byte 335 of a file holds.
static int midletCountOf(const uint8_t* header) {
    int n = header[335];
    return n > QMMS_MAX_MIDLETS ? QMMS_MAX_MIDLETS : n;
}

// Reads exactly size bytes; true on success.
static bool readAll(int h, void* buffer, int size) { return size == 0 || qmfs_read(h, buffer, size) == size; }
// A zero size succeeds without calling qmfs_write; callers pass sizes that may be 0.
static bool writeAll(int h, const void* buffer, int size) { return size == 0 || qmfs_write(h, buffer, size) == size; }

// A cache hit returns at once; a negative id never hits. curSuite is cleared first so that a
// failed read leaves no suite current. A missing data file makes an all-zero suite current, for an
// install to fill in.
int qmms_openSuite(int id) {
    if (curSuite == id && id >= 0) return 0;
    curSuite = -1;
    char name[NAME_BUFFER];
    copyName(name, qmms_getSuiteFileName(id, QMMS_FILE_SUITE_DATA));
    QmfsStat st;
    if (name[0] == 0 || qmfs_stat(name, &st) != 0) {
        memset(curHeader, 0, sizeof curHeader);
        memset(curMidlets, 0, sizeof curMidlets);
        curSuite = id;
        return 0;
    }
    QmfsMode mode = QmfsReadExisting;
    int h = qmfs_open(name, &mode);
    if (h < 0) return fail(QMMS_STATUS_FILE_ERROR);
    // Cleared first so that entries past the stored count read back as zeros.
    memset(curMidlets, 0, sizeof curMidlets);
    bool ok = readAll(h, curHeader, QMMS_SUITE_HEADER);
    ok = ok && readAll(h, curMidlets, midletCountOf(curHeader) * QMMS_MIDLET_ENTRY);
    qmfs_close(h);
    if (!ok) return fail(QMMS_STATUS_FILE_ERROR);
    curSuite = id;
    return 0;
}

// The current suite's data file: its header and its MIDlet table.
static const uint8_t* suiteImage(int* size) {
    // Static storage: the returned image stays valid only until the next call.
    static uint8_t image[QMMS_SUITE_HEADER + sizeof curMidlets];
    int tableSize = midletCountOf(curHeader) * QMMS_MIDLET_ENTRY;
    memcpy(image, curHeader, QMMS_SUITE_HEADER);
    memcpy(image + QMMS_SUITE_HEADER, curMidlets, (size_t)tableSize);
    *size = QMMS_SUITE_HEADER + tableSize;
    return image;
}

// Commit 0 only drops the cache and writes nothing. Any other value writes the header and the
// counted part of the table under the store lock, and the suite stays current.
int qmms_closeSuite(int commit) {
    if (commit == 0) {
        curSuite = -1;
        return 0;
    }
    if (curSuite < 0) return fail(QMMS_STATUS_FILE_ERROR);
    char name[NAME_BUFFER];
    copyName(name, qmms_getSuiteFileName(curSuite, QMMS_FILE_SUITE_DATA));
    if (name[0] == 0) copyName(name, qmms_getSuiteFileNameIn(GFS_JAVA, curSuite, QMMS_FILE_SUITE_DATA));
    int size = 0;
    const uint8_t* image = suiteImage(&size);
    return replaceStoreFile(name, image, size);
}

int qmms_saveSuiteTo(const char* uri) {
    if (curSuite < 0 || uri == nullptr) return fail(QMMS_STATUS_FILE_ERROR);
    int size = 0;
    const uint8_t* image = suiteImage(&size);
    curSuite = -1;
    // Unlike qmms_closeSuite, this write does not take the store lock.
    return qmfs_replaceFile(uri, image, size) == 0 ? 0 : fail(QMMS_STATUS_FILE_ERROR);
}

// Fields are copied out of the header by their offsets after the output is zeroed. The two strings
// get a forced terminator because the stored bytes may fill the whole field; the 4-byte tag is
// left as stored.
int qmms_getSuiteData(QmmsSuiteData* data) {
    if (curSuite < 0 || data == nullptr) return fail(QMMS_STATUS_FILE_ERROR);
    memset(data, 0, sizeof *data);
    const int n = QMMS_SUITE_HEADER;
    qmms_copyRecordOut(curHeader, n, 0, QMMS_FIELD_BYTES, data->jarLocation, 64);
    qmms_copyRecordOut(curHeader, n, 64, QMMS_FIELD_BYTES, data->sourceUrl, 256);
    qmms_copyRecordOut(curHeader, n, 320, QMMS_FIELD_BYTES, data->tag, 4);
    qmms_copyRecordOut(curHeader, n, 324, QMMS_FIELD_U32, &data->jadSize, 0);
    qmms_copyRecordOut(curHeader, n, 328, QMMS_FIELD_U32, &data->jarSize, 0);
    qmms_copyRecordOut(curHeader, n, 332, QMMS_FIELD_U8, &data->versionMajor, 0);
    qmms_copyRecordOut(curHeader, n, 333, QMMS_FIELD_U8, &data->versionMinor, 0);
    qmms_copyRecordOut(curHeader, n, 334, QMMS_FIELD_U8, &data->versionMicro, 0);
    qmms_copyRecordOut(curHeader, n, 335, QMMS_FIELD_U8, &data->midletCount, 0);
    data->jarLocation[63] = 0;
    data->sourceUrl[255] = 0;
    return 0;
}

// Only the in-memory header changes; qmms_closeSuite(1) writes it. The MIDlet count is clamped
// before it is stored, so 12 is stored as 10.
int qmms_setSuiteData(const QmmsSuiteData* data) {
    if (curSuite < 0 || data == nullptr) return fail(QMMS_STATUS_FILE_ERROR);
    const int n = QMMS_SUITE_HEADER;
    qmms_copyRecordIn(curHeader, n, 0, QMMS_FIELD_BYTES, data->jarLocation, 64);
    qmms_copyRecordIn(curHeader, n, 64, QMMS_FIELD_BYTES, data->sourceUrl, 256);
    qmms_copyRecordIn(curHeader, n, 320, QMMS_FIELD_BYTES, data->tag, 4);
    qmms_copyRecordIn(curHeader, n, 324, QMMS_FIELD_U32, &data->jadSize, 0);
    qmms_copyRecordIn(curHeader, n, 328, QMMS_FIELD_U32, &data->jarSize, 0);
    qmms_copyRecordIn(curHeader, n, 332, QMMS_FIELD_U8, &data->versionMajor, 0);
    qmms_copyRecordIn(curHeader, n, 333, QMMS_FIELD_U8, &data->versionMinor, 0);
    qmms_copyRecordIn(curHeader, n, 334, QMMS_FIELD_U8, &data->versionMicro, 0);
    uint32_t count = data->midletCount > (uint32_t)QMMS_MAX_MIDLETS ? (uint32_t)QMMS_MAX_MIDLETS : data->midletCount;
    qmms_copyRecordIn(curHeader, n, 335, QMMS_FIELD_U8, &count, 0);
    return 0;
}

// An index at or beyond the stored MIDlet count returns -1 without setting a status. The bytes are
// laid out class name, name, icon, unlike the struct's member order.
int qmms_getMidletEntry(int index, QmmsMidletInfo* entry) {
    if (curSuite < 0 || entry == nullptr) return fail(QMMS_STATUS_FILE_ERROR);
    if (index < 0 || index >= midletCountOf(curHeader)) return -1;
    const uint8_t* e = curMidlets + index * QMMS_MIDLET_ENTRY;
    memcpy(entry->className, e, 256);
    memcpy(entry->name, e + 256, 64);
    memcpy(entry->icon, e + 320, 64);
    entry->className[255] = entry->name[63] = entry->icon[63] = 0;
    return 0;
}

// Any index below 10 is accepted whatever the current count; the count itself changes only through
// qmms_setSuiteData.
int qmms_setMidletEntry(int index, const QmmsMidletInfo* entry) {
    if (curSuite < 0 || entry == nullptr) return fail(QMMS_STATUS_FILE_ERROR);
    if (index < 0 || index >= QMMS_MAX_MIDLETS) return -1;
    uint8_t* e = curMidlets + index * QMMS_MIDLET_ENTRY;
    memcpy(e, entry->className, 256);
    memcpy(e + 256, entry->name, 64);
    memcpy(e + 320, entry->icon, 64);
    return 0;
}

// --- security file ---

static int loadSecurityFile(int id) {
    // Always re-reads the file, which is how qmms_saveSecurity throws away changes. A missing file
    // makes an all-zero image current.
    secSuite = -1;
    char name[NAME_BUFFER];
    copyName(name, qmms_getSuiteFileName(id, QMMS_FILE_SECURITY));
    memset(secImage, 0, sizeof secImage);
    QmfsStat st;
    if (name[0] == 0 || qmfs_stat(name, &st) != 0) {
        secSuite = id;
        return 0;
    }
    QmfsMode mode = QmfsReadExisting;
    int h = qmfs_open(name, &mode);
    if (h < 0) return fail(QMMS_STATUS_FILE_ERROR);
    int n = qmfs_read(h, secImage, QMMS_SECURITY_SIZE);
    qmfs_close(h);
    // Fewer than 12 bytes holds no complete header; the image is cleared and no suite is left
    // current.
    if (n < 12) {
        memset(secImage, 0, sizeof secImage);
        return fail(QMMS_STATUS_FILE_ERROR);
    }
    // Clamped to 30 so that the state loops and the save size, (30 + 3) * 4 = 132, stay within
    // secImage.
    if (secImage[11] > QMMS_MAX_PERMISSIONS) secImage[11] = QMMS_MAX_PERMISSIONS;
    secSuite = id;
    return 0;
}

int qmms_loadSecurity(int id) {
    if (secSuite == id && id >= 0) return 0;
    return loadSecurityFile(id);
}

int qmms_saveSecurity(int commit) {
    if (secSuite < 0) return fail(QMMS_STATUS_FILE_ERROR);
    // Any commit value other than 1 reloads the file, dropping in-memory changes; the reload may
    // fail and leave no suite current.
    if (commit != 1) return loadSecurityFile(secSuite);
    char name[NAME_BUFFER];
    copyName(name, qmms_getSuiteFileName(secSuite, QMMS_FILE_SECURITY));
    if (name[0] == 0) return fail(QMMS_STATUS_FILE_ERROR);
    // 12 header bytes plus 4 per state: for example, 5 permissions give (5 + 3) * 4 = 32 bytes.
    return replaceStoreFile(name, secImage, (secImage[11] + 3) * 4);
}

int qmms_saveSecurityTo(const char* uri) {
    if (secSuite < 0 || uri == nullptr) return fail(QMMS_STATUS_FILE_ERROR);
    secSuite = -1;
    return qmfs_replaceFile(uri, secImage, (secImage[11] + 3) * 4) == 0 ? 0 : fail(QMMS_STATUS_FILE_ERROR);
}

int qmms_getSecurityHeader(uint32_t* domain, uint32_t* count) {
    if (secSuite < 0) return fail(QMMS_STATUS_FILE_ERROR);
    if (domain != nullptr) *domain = secImage[10];
    if (count != nullptr) *count = secImage[11];
    return 0;
}

int qmms_setSecurityHeader(uint32_t domain, uint32_t count) {
    if (secSuite < 0) return fail(QMMS_STATUS_FILE_ERROR);
    // Values out of range return -1 without setting a status and change nothing.
    if (domain > 255 || count > QMMS_MAX_PERMISSIONS) return -1;
    secImage[10] = (uint8_t)domain;
    secImage[11] = (uint8_t)count;
    return 0;
}

int qmms_getSecurityStates(uint32_t* states) {
    if (secSuite < 0 || states == nullptr) return fail(QMMS_STATUS_FILE_ERROR);
    // The caller's array must hold as many entries as the count that qmms_getSecurityHeader
    // reports.
    for (int i = 0; i < secImage[11]; i++)
        qmms_copyRecordOut(secImage, QMMS_SECURITY_SIZE, 12 + i * 4, QMMS_FIELD_U32, &states[i], 0);
    return 0;
}

int qmms_setSecurityStates(const uint32_t* states) {
    if (secSuite < 0 || states == nullptr) return fail(QMMS_STATUS_FILE_ERROR);
    for (int i = 0; i < secImage[11]; i++)
        qmms_copyRecordIn(secImage, QMMS_SECURITY_SIZE, 12 + i * 4, QMMS_FIELD_U32, &states[i], 0);
    return 0;
}

int qmms_setSecurityState(int index, uint32_t value) {
    if (secSuite < 0) return fail(QMMS_STATUS_FILE_ERROR);
    // Only indices below the current permission count are written.
    if (index < 0 || index >= secImage[11]) return -1;
    qmms_copyRecordIn(secImage, QMMS_SECURITY_SIZE, 12 + index * 4, QMMS_FIELD_U32, &value, 0);
    return 0;
}

// --- resource file ---

int qmms_createRawFile(int id, int count, const uint32_t* sizes) {
    // The file holds one count byte, then one 256-byte header per entry, then each entry's data in
    // order. For example, sizes 100 and 50 give 1 + 512 + 150 = 663 bytes. The file is zero-filled
    // to full size, so entries can then be written in any order.
    char temp[NAME_BUFFER];
    copyName(temp, qmms_makeTempName(id, QMMS_RAW_TEMP_NUMBER));
    // Bad arguments also remove a temporary file left by an earlier attempt.
    if (count < 0 || count > QMMS_MAX_RAW_ENTRIES || (count > 0 && sizes == nullptr)) {
        qmfs_remove(temp);
        return fail(QMMS_STATUS_FILE_ERROR);
    }
    uint64_t total = 1 + (uint64_t)count * QMMS_RAW_ENTRY;
    for (int i = 0; i < count; i++) total += sizes[i];
    // The total must fit a signed int, because offsets are later passed to qmfs_seek as int.
    if (total > 0x7FFFFFFF) return fail(QMMS_STATUS_FILE_ERROR);
    QmfsMode mode = QmfsWriteNew;
    int h = qmfs_open(temp, &mode);
    if (h < 0) return fail(QMMS_STATUS_FILE_ERROR);
    uint8_t countByte = (uint8_t)count;
    bool ok = writeAll(h, &countByte, 1);
    static const uint8_t zeros[200] = {0};
    // Zeros go out in pieces of at most 200 bytes until total - 1 bytes follow the count byte.
    for (uint64_t left = total - 1; ok && left > 0;) {
        int piece = left > sizeof zeros ? (int)sizeof zeros : (int)left;
        ok = writeAll(h, zeros, piece);
        left -= (uint64_t)piece;
    }
    qmfs_close(h);
    if (!ok) {
        qmfs_remove(temp);
        return fail(QMMS_STATUS_FILE_ERROR);
    }
    // The write state is set only once the file exists in full. Any cached entry of this suite is
    // dropped because its file is being replaced.
    rawSuite = id;
    rawCount = count;
    for (int i = 0; i < count; i++) rawSizes[i] = sizes[i];
    if (entSuite == id) entSuite = entIndex = -1;
    return 0;
}

// Each entry header holds the size as a u32 at 0, the name at 4 (up to 199 characters and a 0),
// the data offset as a u32 at 204, and up to 48 extra bytes at 208. With sizes 100 and 50, entry
// 1's offset is 1 + 512 + 100 = 613.
int qmms_writeRawEntry(int index, const char* name, const void* data, const void* extra, int extraLength) {
    if (rawSuite < 0 || index < 0 || index >= rawCount) return fail(QMMS_STATUS_FILE_ERROR);
    // 199 characters at most, so the name and its terminator fit the 200-byte field.
    if (name == nullptr || strlen(name) >= 200) return fail(QMMS_STATUS_FILE_ERROR);
    if (extraLength < 0 || extraLength > QMMS_RAW_EXTRA || (extraLength > 0 && extra == nullptr))
        return fail(QMMS_STATUS_FILE_ERROR);
    uint32_t size = rawSizes[index];
    if (size > 0 && data == nullptr) return fail(QMMS_STATUS_FILE_ERROR);
    uint32_t offset = 1 + (uint32_t)rawCount * QMMS_RAW_ENTRY;
    for (int i = 0; i < index; i++) offset += rawSizes[i];
    uint8_t header[QMMS_RAW_ENTRY];
    memset(header, 0, sizeof header);
    qmms_copyRecordIn(header, sizeof header, 0, QMMS_FIELD_U32, &size, 0);
    memcpy(header + 4, name, strlen(name) + 1);
    qmms_copyRecordIn(header, sizeof header, 204, QMMS_FIELD_U32, &offset, 0);
    if (extraLength > 0) memcpy(header + 208, extra, (size_t)extraLength);
    char temp[NAME_BUFFER];
    copyName(temp, qmms_makeTempName(rawSuite, QMMS_RAW_TEMP_NUMBER));
    // Opens the existing temporary file, so qmms_createRawFile must have run for this suite.
    QmfsMode mode = QmfsWriteExisting;
    int h = qmfs_open(temp, &mode);
    if (h < 0) return fail(QMMS_STATUS_FILE_ERROR);
    // The header goes to slot index, at 1 + index * 256; the data goes to the computed offset.
    bool ok = qmfs_seek(h, 1 + index * QMMS_RAW_ENTRY, 0) == 0 && writeAll(h, header, sizeof header);
    if (ok && size > 0) ok = qmfs_seek(h, (int)offset, 0) == 0 && writeAll(h, data, (int)size);
    qmfs_close(h);
    return ok ? 0 : fail(QMMS_STATUS_FILE_ERROR);
}

static void rawFileName(int id, char* out) {
    copyName(out, qmms_getSuiteFileName(id, QMMS_FILE_RESOURCES));
    // a suite being installed has no index slot yet: its files go to gfs://java/
    if (out[0] == 0) copyName(out, qmms_getSuiteFileNameIn(GFS_JAVA, id, QMMS_FILE_RESOURCES));
}

// Whatever the mode, the write ends here: rawSuite is cleared and any cached entry of the suite is
// dropped before the mode is looked at.
int qmms_commitRawFile(int mode) {
    if (rawSuite < 0) return fail(QMMS_STATUS_FILE_ERROR);
    char temp[NAME_BUFFER];
    copyName(temp, qmms_makeTempName(rawSuite, QMMS_RAW_TEMP_NUMBER));
    int id = rawSuite;
    rawSuite = -1;
    if (entSuite == id) entSuite = entIndex = -1;
    if (mode == 2) return 0;
    if (mode != 1) {
        qmfs_remove(temp);
        return 0;
    }
    char raw[NAME_BUFFER];
    rawFileName(id, raw);
    // The old file stays until the new one replaces it in one step.
    qmms_lockStore();
    // On failure the temporary file is removed, so the resource file must be written again from
    // qmms_createRawFile.
    int r = qmfs_replace(temp, raw);
    qmms_unlockStore();
    if (r != 0) {
        qmfs_remove(temp);
        return fail(QMMS_STATUS_FILE_ERROR);
    }
    return 0;
}

// The cache is keyed by (id, index) and cleared first, so a failure leaves no entry. A file that
// will not open reports an unknown suite; an index outside the stored count or a short read
// reports a file error.
int qmms_readRawEntry(int id, int index) {
    if (entSuite == id && entIndex == index && id >= 0) return 0;
    entSuite = entIndex = -1;
    char raw[NAME_BUFFER];
    rawFileName(id, raw);
    QmfsMode mode = QmfsReadExisting;
    int h = qmfs_open(raw, &mode);
    if (h < 0) return fail(QMMS_STATUS_UNKNOWN_SUITE);
    uint8_t count = 0;
    uint8_t header[QMMS_RAW_ENTRY];
    QmfsStat st;
    // fstat supplies the file size for the bounds check below.
    bool ok = readAll(h, &count, 1) && index >= 0 && index < count && qmfs_fstat(h, &st) == 0;
    ok = ok && qmfs_seek(h, 1 + index * QMMS_RAW_ENTRY, 0) == 0 && readAll(h, header, sizeof header);
    qmfs_close(h);
    if (!ok) return fail(QMMS_STATUS_FILE_ERROR);
    uint32_t size = 0, offset = 0;
    qmms_copyRecordOut(header, sizeof header, 0, QMMS_FIELD_U32, &size, 0);
    qmms_copyRecordOut(header, sizeof header, 204, QMMS_FIELD_U32, &offset, 0);
    // a damaged file's entry that runs past its end is refused before anyone sizes a
    // buffer by it
    if ((uint64_t)offset + size > (uint64_t)st.size) return fail(QMMS_STATUS_FILE_ERROR);
    entSize = size;
    entOffset = offset;
    // The stored name may lack a terminator, so byte 199 is forced to 0.
    memcpy(entName, header + 4, 200);
    entName[199] = 0;
    memcpy(entExtra, header + 208, QMMS_RAW_EXTRA);
    entSuite = id;
    entIndex = index;
    return 0;
}

int qmms_getRawEntrySize(void) { return entSuite >= 0 ? (int)entSize : -1; }

// The entry comes from the cache or from qmms_readRawEntry. Then min(entry size, size) bytes are
// read from its offset: an entry of 500 bytes into a buffer of 100 reads 100 bytes and returns 0.
int qmms_readSuiteFile(int id, int index, void* buffer, int size) {
    if (buffer == nullptr || size < 0) return fail(QMMS_STATUS_FILE_ERROR);
    if (qmms_readRawEntry(id, index) != 0) return -1;
    char raw[NAME_BUFFER];
    rawFileName(id, raw);
    QmfsMode mode = QmfsReadExisting;
    int h = qmfs_open(raw, &mode);
    if (h < 0) return fail(QMMS_STATUS_UNKNOWN_SUITE);
    int n = entSize < (uint32_t)size ? (int)entSize : size;
    // The offset must fit a signed int for qmfs_seek.
    bool ok = entOffset <= 0x7FFFFFFFu && qmfs_seek(h, (int)entOffset, 0) == 0 && readAll(h, buffer, n);
    qmfs_close(h);
    return ok ? 0 : fail(QMMS_STATUS_FILE_ERROR);
}

// A resource file being written for the suite is not affected; qmms_commitRawFile ends that.
void qmms_forgetSuiteCaches(int id) {
    if (curSuite == id) curSuite = -1;
    if (secSuite == id) secSuite = -1;
    if (entSuite == id) entSuite = entIndex = -1;
}

void qmms_forgetAllSuiteCaches(void) { curSuite = secSuite = entSuite = entIndex = rawSuite = -1; }

// The lock file a run holds on the suite's record stores ("12.rs1.lock") goes with the
// suite, unless a program holds it still: a new file under the same name would let a
// second program take a lock the first one still counts on.
static void removeRecordStoreLock(const char* records) {
    // The name is records + ".lock". An empty records name or one that does not fit is skipped.
    char name[NAME_BUFFER + 8];
    int n = snprintf(name, sizeof name, "%s.lock", records);
    if (records[0] == 0 || n < 0 || n >= (int)sizeof name) return;
    QmfsStat st;
    if (qmfs_stat(name, &st) != 0) return;
    FsLock* lock = qmfs_openLock(name);
    if (lock == nullptr) return;
    // The file is removed only while this process holds the lock through FsLockTry, and the lock
    // is released afterwards.
    if (FsLockTry(lock, 1) == 0) {
        qmfs_remove(name);
        FsLockRelease(lock);
    }
    FsLockClose(lock);
}

// All seven names are built before anything is removed: the JAR's name is read from the suite data
// file, and the other names from the suite's slot, and both go below.
int qmms_removeSuiteFiles(int id) {
    static const int kinds[] = {QMMS_FILE_JAR,       QMMS_FILE_SECURITY,  QMMS_FILE_RECORDS_1, QMMS_FILE_RECORDS_2,
                                QMMS_FILE_RECORDS_3, QMMS_FILE_RESOURCES, QMMS_FILE_SUITE_DATA};
    enum { KINDS = sizeof kinds / sizeof kinds[0] };
    // The suite data file goes first: an install writes it last, so it marks a whole suite,
    // and the next start takes a slot without it for an install or removal cut short (and
    // frees it with the files left), and a suite data file without a slot for a damaged
    // slot. Then the slot is committed free, then the other files go, all under the lock,
    // so that no other process reuses the id meanwhile.
    qmms_lockStore();
    // a switch another process's crash left would put files of this suite back
    if (qmms_finishJournal() < 0) {
        qmms_unlockStore();
        return fail(QMMS_STATUS_FILE_ERROR);
    }
    char names[KINDS][NAME_BUFFER];
    for (int k = 0; k < KINDS; k++) copyName(names[k], qmms_getSuiteFileName(id, kinds[k]));
    qmms_forgetSuiteCaches(id);
    const char* dataFile = names[KINDS - 1];  // kind 3, listed last
    if (dataFile[0] != 0) qmfs_remove(dataFile);
    // A slot already unused, as after an install cut short, does not stop the removal of the files
    // that are left.
    if (qmms_removeSuite(id) != 0 && qmms_lastStatus() != QMMS_STATUS_SLOT_UNUSED) {
        qmms_unlockStore();
        return -1;
    }
    for (int k = 0; k < KINDS - 1; k++)
        if (names[k][0] != 0) qmfs_remove(names[k]);
    // The lock file sits beside the first record-store file, as "<.rs1 name>.lock".
    removeRecordStoreLock(names[2]);
    qmms_closeIndex(1);
    qmms_openIndex();
    qmms_removePushBySuite(id);
    qmms_unlockStore();
    // The hook runs after the store lock is released.
    const QmmsHooks* hooks = qmms_getHooks();
    if (hooks->removePushRegistrations != nullptr) hooks->removePushRegistrations(id);
    return 0;
}
