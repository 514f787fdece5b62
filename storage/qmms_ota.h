// Installing suites: the descriptor check before a JAR is fetched, the check of a JAR that
// came alone, and the install that stores a suite from its descriptor and JAR, each
// reporting its steps and a MIDP 2.0 OTA status through a callback. Also the store's text
// functions: attribute look-up, string search, URL splitting and Base64.
#pragma once

#include <stdint.h>

#include "platform/p32.h"

struct QamsEnv;
struct QamsDescriptor;
struct QamsJar;

// Where a descriptor or a JAR comes from.
enum : uint32_t {
    QMMS_SOURCE_FILE = 0,    // fileName in "gfs://java/"
    QMMS_SOURCE_DRM = 1,     // fileName in "drm://java/" (a JAR only)
    QMMS_SOURCE_MEMORY = 2,  // size bytes at address (low memory)
    QMMS_SOURCE_NONE = 255,  // no descriptor
};

struct QmmsSource {
    uint32_t kind;
    char fileName[64];
    P32<const void> address;
    uint32_t size;
};
static_assert(sizeof(QmmsSource) == 76, "QmmsSource size");

// MIDP 2.0 OTA status codes.
enum {
    QMMS_OTA_SUCCESS = 900,
    QMMS_OTA_NO_MEMORY = 901,
    QMMS_OTA_CANCELLED = 902,
    QMMS_OTA_LOSS_OF_SERVICE = 903,
    QMMS_OTA_SIZE_MISMATCH = 904,
    QMMS_OTA_ATTRIBUTE_MISMATCH = 905,
    QMMS_OTA_BAD_DESCRIPTOR = 906,
    QMMS_OTA_BAD_JAR = 907,
    QMMS_OTA_INCOMPATIBLE = 908,
    QMMS_OTA_AUTHENTICATION = 909,
    QMMS_OTA_AUTHORIZATION = 910,
    QMMS_OTA_PUSH = 911,
    QMMS_OTA_INTERNAL = 256,
};

enum {
    QMMS_MAX_JAR_SIZE = 2097152,
    QMMS_MAX_ICON_SIZE = 65536,  // a larger icon entry fails the install with 907
    // the largest descriptor and manifest texts, whoever reads them
    QMMS_MAX_DESCRIPTOR_SIZE = 1 << 20,
    QMMS_MAX_MANIFEST_SIZE = 4 << 20,
    QMMS_CHECK_STEPS = 6,
    QMMS_INSTALL_BLOCK = 4096,
    QMMS_INSTALL_FIXED_STEPS = 10,  // total = JAR size / 4096 + 10
    QMMS_JAR_TEMP_NUMBER = 4,
    // an update's other files beside the old ones (the resource file's is 5)
    QMMS_SECURITY_TEMP_NUMBER = 6,
    QMMS_DATA_TEMP_NUMBER = 7,
    QMMS_PUSH_TEMP_NUMBER = 8,
    QMMS_INDEX_TEMP_NUMBER = 9,
};

// Payload byte 0 of a request record (kinds 9 and 10 of the VM program's dispatcher).
enum { QMMS_OTA_CHECK_JAD = 1, QMMS_OTA_INSTALL = 2, QMMS_OTA_CHECK_JAR = 3 };

// What a check found; texts NUL-terminated, the record zeroed first.
struct QmmsCheckResult {
    char name[256];
    char version[256];
    char vendor[256];
    char jarUrl[256];   // made absolute; empty when it is 256 bytes or longer
    char jarSize[256];  // decimal text
    char midlet1[256];
    char configuration[256];
    char profile[256];
    char installNotify[256];
    uint32_t installed;      // 1 when a suite of this name and vendor exists
    uint32_t updateAllowed;  // 0 when an unsigned descriptor would replace a trusted suite
    int8_t versionCompare;   // 1 newer, 0 same, -1 older than the installed one
    uint8_t pad[3];
    char newVersion[256];
    char installedVersion[256];
};
static_assert(sizeof(QmmsCheckResult) == 2828, "QmmsCheckResult size");

// A request's callback; 0 cancels. Checks call (6, step, 0, null) for steps 0 to 4,
// (6, 5, 0, result), then (6, 6, 0, result) on success or (-1, status, 0, null). The
// install calls (total, step, -1, null) with total = JAR size / 4096 + 10: steps 0 to 8,
// then 9, 10, ... after each full 4096-byte block of the JAR, then total - 1 before the
// JAR is put in place; finally (total, total, id, null) or (-1, status, -1, null).
typedef int32_t (*QmmsOtaCallback)(int32_t first, int32_t second, int32_t third, void* result);

// Keeps what is given for the next request; a null source or URL keeps the old one.
// keepData 1: an update keeps the old record stores and security file.
void qmms_setDownloadInfo(int category, const QmmsSource* descriptor, const char* descriptorUrl, const QmmsSource* jar,
                          int keepData, QmmsCheckResult* result, QmmsOtaCallback checkCallback,
                          QmmsOtaCallback installCallback);
// Runs the request named by payload byte 0 of a 208-byte request record: 1 when it ran
// one (its outcome goes to the callback), 0 for another kind.
int qmms_ota_processRequest(const void* record);
int qmms_ota_checkJADInternal(void);
int qmms_ota_checkJar(void);
// The install; answers the status it reported.
int qmms_parseManifest(void);
int qmms_ota_mapStatus(int error);
// Why the last check or install refused, naming the attribute it found at fault (for
// the user, after the status); empty when the status says all there is.
const char* qmms_ota_lastReason(void);

// The size of a source (kind 2 its size, a file its file size), or -1.
int qmms_getSourceSize(const QmmsSource* source);

// The value of key in a descriptor or manifest text: the key only at the start of a line
// and followed by its colon; blanks after the colon skipped; the value runs to the line's
// end. trim 1 drops trailing blanks. 0, or -1 when missing or when it does not fit in
// outSize - 1 bytes.
int qmms_getAttribute(const char* text, int length, const char* key, char* out, int outSize, int trim);
// The first place of needle in the first length bytes of text, skipping "#" lines; null.
const char* qmms_strFind(const char* text, const char* needle, int length);
// Splits a URL into nine words: scheme start, scheme length, host start, host length,
// port, path start, path length and two zeros. Starts are offsets into text. 0 or -1.
int ParseUrl(const char* text, int length, int32_t* url);
// RFC 4648 Base64 with padding, no line breaks, no NUL; the number of characters.
int qmms_base64Encode(const void* data, int length, char* out);

// The descriptor interface that the install reads descriptors and JARs through (it lives
// in a higher layer; the program's start-up hands it over). Errors are the interface's
// negative codes; a failed open answers null or the all-ones pointer.
typedef int32_t (*QmmsReadFn)(uint8_t* buffer, int32_t offset, int32_t size);
struct QmmsDescriptorOps {
    QamsEnv* (*envInitializeWith)(void* (*alloc)(int32_t size, QamsEnv* env), void (*free)(void* block, QamsEnv* env),
                                  int32_t* error);
    int32_t (*envFinalize)(QamsEnv* env);
    QamsDescriptor* (*jadOpen)(QamsEnv* env, int32_t size, const uint8_t* text, QmmsReadFn read, int32_t* error);
    QamsDescriptor* (*manifestOpen)(QamsEnv* env, QamsJar* jar, int32_t* error);
    int32_t (*jadClose)(QamsEnv* env, QamsDescriptor* descriptor);
    QamsJar* (*jarOpen)(QamsEnv* env, int32_t size, const uint8_t* memory, QmmsReadFn read, int32_t* error);
    int32_t (*jarClose)(QamsEnv* env, QamsJar* jar);
    int32_t (*checkProfiles)(QamsEnv* env, QamsDescriptor* d);
    int32_t (*checkRequired)(QamsEnv* env, QamsDescriptor* d);
    int32_t (*verifyMatch)(QamsEnv* env, QamsDescriptor* jad, QamsDescriptor* manifest, int32_t strict);
    QamsDescriptor* (*merge)(QamsEnv* env, QamsDescriptor* jad, QamsDescriptor* manifest, int32_t* error);
    const char* (*getValueByKey)(QamsEnv* env, QamsDescriptor* d, const char* key, int32_t keyLength, int32_t* length,
                                 int32_t* error);
    int32_t (*getVersion)(QamsEnv* env, QamsDescriptor* d, int32_t* major, int32_t* minor, int32_t* micro);
    const char* (*getListElement)(const char* text, int32_t length, int32_t n, int32_t* outLength, int32_t* error);
    int32_t (*jarGetEntrySize)(QamsEnv* env, QamsJar* jar, const char* name, int32_t nameLength);
    int32_t (*jarReadEntry)(QamsEnv* env, QamsJar* jar, const char* name, int32_t nameLength, uint8_t* buffer,
                            int32_t bufferSize);
};
// Copies the table; null empties it (every request then fails with 256).
void qmms_setDescriptorOps(const QmmsDescriptorOps* ops);
const QmmsDescriptorOps* qmms_getDescriptorOps(void);
