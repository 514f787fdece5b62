// The manager's descriptor interface: JAD files and JAR manifests read into attribute
// lists, checked, matched and merged, and named JAR entries read, all from one pool in a
// block the caller supplies (from lowAlloc: the records keep 32-bit pointers), of 8192
// bytes or of the size a manifest needs. It is a thin face over the VM's descriptor
// parser, not a second parser.
#pragma once

#include <stdint.h>

#include "vm/services/descriptor.h"

typedef QamsEnv* JadpHandle;
typedef QamsDescriptor JadpDescriptor;
typedef QamsAttribute JadpAttribute;
typedef QamsJar JadpJar;
typedef QamsReadFn JadpReadFn;

#define JADP_INVALID_HANDLE ((JadpHandle)QAMS_NO_ENV)
#define JADP_INVALID_DESCRIPTOR QAMS_NO_DESCRIPTOR
#define JADP_INVALID_JAR QAMS_NO_JAR

enum {
    JADP_POOL_SIZE = 8192,
    JADP_ENTRY_BUFFER_SIZE = 4096,
    // the longest notify URL the manager's records hold
    JADP_NOTIFY_URL_LIMIT = 255,
    JADP_CONTEXT_MAGIC = 0x12132623,
};

// The head of the caller's block; the pool follows it.
struct JadpContext {
    P32<JadpContext> self;
    uint32_t poolSize;
    uint32_t magic;
};
static_assert(sizeof(JadpContext) == 12, "the context head is three words");

// Error codes: those of the VM's parser (QAMS_*), the same numbers.
enum {
    JADP_OUT_OF_MEMORY = QAMS_OUT_OF_MEMORY,
    JADP_READ_FAILURE = QAMS_READ_FAILURE,
    JADP_BAD_ARGUMENT = QAMS_BAD_ARGUMENT,
    JADP_SYNTAX = QAMS_SYNTAX,
    JADP_NEGATIVE_SIZE = QAMS_NEGATIVE_SIZE,
    JADP_ABSENT = QAMS_ABSENT,
    JADP_INDEX_RANGE = QAMS_INDEX_RANGE,
    JADP_NOT_FOUND = QAMS_NOT_FOUND,
    JADP_URL_TOO_LONG = QAMS_URL_TOO_LONG,
};

// The pool spans blockSize bytes of block, and never fewer than JADP_POOL_SIZE.
JadpHandle jadp_createContext(int32_t blockSize, void* block, int32_t* err);
// The pool that parses a manifest of manifestSize bytes, whatever its lines; -3 above the
// manifest limit.
int32_t jadp_poolSizeFor(int32_t manifestSize);
void jadp_destroyContext(JadpHandle h);

JadpDescriptor* jadp_parseJad(JadpHandle h, int32_t length, const uint8_t* buffer, JadpReadFn reader, int32_t* err);
// buffer, when given, lies in low memory and stays valid while the JAR is open.
JadpJar* jadp_openJar(JadpHandle h, int32_t length, const uint8_t* buffer, JadpReadFn reader, int32_t* err);
int32_t jadp_closeJar(JadpHandle h, JadpJar* jar);
JadpDescriptor* jadp_parseManifest(JadpHandle h, JadpJar* jar, int32_t* err);
// The manifest's size as the JAR's directory gives it; -2 without a manifest.
int32_t jadp_getManifestSize(JadpHandle h, JadpJar* jar);
int32_t jadp_freeDescriptor(JadpHandle h, JadpDescriptor* d);

const char* jadp_getValueByName(JadpHandle h, JadpDescriptor* d, const char* name, int32_t nameLength,
                                int32_t* valueLength, int32_t* err);
const char* jadp_getValueByIndex(JadpHandle h, JadpDescriptor* d, int32_t index, int32_t* valueLength, int32_t* err);
int32_t jadp_getVersion(JadpHandle h, JadpDescriptor* d, int32_t* major, int32_t* minor, int32_t* micro);
const char* jadp_getListItem(const char* value, int32_t length, int32_t n, int32_t* itemLength, int32_t* err);
int32_t jadp_countListItems(const char* value, int32_t length);

// mode 1 descriptor, 0 manifest.
int32_t jadp_validateAttributes(JadpHandle h, JadpDescriptor* d, int32_t mode);
int32_t jadp_checkProfile(JadpHandle h, JadpDescriptor* d);
// jad may be null: the manifest alone.
int32_t jadp_matchJadManifest(JadpHandle h, JadpDescriptor* jad, JadpDescriptor* manifest);
// The manifest's attributes with the descriptor's values winning, then the descriptor's others.
JadpDescriptor* jadp_mergeAttributes(JadpHandle h, JadpDescriptor* jad, JadpDescriptor* manifest, int32_t* err);

// Entries are read into one shared buffer (jadp_entryBuffer), overwritten by each read.
int32_t jadp_getIconSize(JadpHandle h, JadpDescriptor* d, JadpJar* jar);
int32_t jadp_readIcon(JadpHandle h, JadpDescriptor* d, JadpJar* jar);
int32_t jadp_readEntry(JadpHandle h, JadpJar* jar, const char* name, int32_t nameLength);
const uint8_t* jadp_entryBuffer(void);
