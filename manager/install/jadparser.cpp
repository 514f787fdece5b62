// The manager's descriptor interface over the VM's parser. The context head sits at the
// start of the caller's block and the parser's environment is made in the rest, so
// nothing comes from the system allocator.
#include "manager/install/jadparser.h"

#include <string.h>

#include "platform/lowmem.h"
#include "vm/core/mvheap.h"

// One static buffer serves every entry read, icons and named entries alike. Each read overwrites
// it, and jadp_entryBuffer hands out its address, so a caller must copy what it needs before the
// next read.
static uint8_t EntryBuffer[JADP_ENTRY_BUFFER_SIZE];

// Writes the code only when the caller gave somewhere to put it.
static void setError(int32_t* err, int32_t code) {
    if (err != nullptr) *err = code;
}

JadpHandle jadp_createContext(int32_t blockSize, void* block, int32_t* err) {
    // A blockSize below JADP_POOL_SIZE is raised to it. For example, 4096 becomes 8192, while
    // 20000 stays 20000.
    int32_t poolSize = blockSize > JADP_POOL_SIZE ? blockSize : JADP_POOL_SIZE;
    // Both the first and the last byte of the pool must lie in low memory, because the records
    // keep 32-bit pointers. A null block, or one reaching past low memory, gives JADP_BAD_ARGUMENT
    // and the invalid handle.
    if (block == nullptr || !isLowAddress(block) || !isLowAddress((uint8_t*)block + poolSize - 1)) {
        setError(err, JADP_BAD_ARGUMENT);
        return JADP_INVALID_HANDLE;
    }
    JadpContext* context = (JadpContext*)block;
    // The head records its own address, the pool size and the magic number before the parser's
    // environment is built right behind it.
    context->self = context;
    context->poolSize = (uint32_t)poolSize;
    context->magic = JADP_CONTEXT_MAGIC;
    // The environment gets the pool minus the 12-byte head, starting just past it. Its result is
    // the handle, and it sets err itself.
    return QamsEnvInitialize(poolSize - (int32_t)sizeof(JadpContext), context + 1, err);
}

int32_t jadp_poolSizeFor(int32_t manifestSize) {
    // A negative size, or one above the parser's manifest limit, is refused with
    // JADP_BAD_ARGUMENT.
    if (manifestSize < 0 || manifestSize > QAMS_MANIFEST_LIMIT) return JADP_BAD_ARGUMENT;
    // the fixed pool holds the handles and the inflater's tables; the text and one
    // attribute for each line it can hold ("a:" and a line break) come on top
    int32_t lines = manifestSize / 3 + 1;
    // Worked example: a 300-byte manifest gives 300 / 3 + 1 = 101 lines, so the pool is 8192 + 300
    // + 101 × (attribute size + heap header).
    return JADP_POOL_SIZE + manifestSize + lines * (int32_t)(sizeof(JadpAttribute) + MVHEAP_HEADER);
}

void jadp_destroyContext(JadpHandle h) {
    // Null and the invalid handle are both ignored, so the result of a failed create can be
    // destroyed without a check.
    if (h == nullptr || h == JADP_INVALID_HANDLE) return;
    QamsEnvFinalize(h);
}

JadpDescriptor* jadp_parseJad(JadpHandle h, int32_t length, const uint8_t* buffer, JadpReadFn reader, int32_t* err) {
    return QamsJadOpen(h, length, buffer, reader, err);
}

JadpJar* jadp_openJar(JadpHandle h, int32_t length, const uint8_t* buffer, JadpReadFn reader, int32_t* err) {
    // Only a buffer the caller supplies is checked for low memory. A null buffer skips the check
    // and goes to the parser as it is.
    if (buffer != nullptr && !isLowAddress(buffer)) {
        setError(err, JADP_BAD_ARGUMENT);
        return JADP_INVALID_JAR;
    }
    return QamsJarOpen(h, length, buffer, reader, err);
}

int32_t jadp_closeJar(JadpHandle h, JadpJar* jar) { return QamsJarClose(h, jar); }

JadpDescriptor* jadp_parseManifest(JadpHandle h, JadpJar* jar, int32_t* err) { return QamsManifestOpen(h, jar, err); }

int32_t jadp_getManifestSize(JadpHandle h, JadpJar* jar) { return QamsJarGetManifestSize(h, jar); }

int32_t jadp_freeDescriptor(JadpHandle h, JadpDescriptor* d) { return QamsJadClose(h, d); }

const char* jadp_getValueByName(JadpHandle h, JadpDescriptor* d, const char* name, int32_t nameLength,
                                int32_t* valueLength, int32_t* err) {
    return QamsDescriptorGetValueByKey(h, d, name, nameLength, valueLength, err);
}

const char* jadp_getValueByIndex(JadpHandle h, JadpDescriptor* d, int32_t index, int32_t* valueLength, int32_t* err) {
    return QamsDescriptorGetValueByIndex(h, d, index, valueLength, err);
}

int32_t jadp_getVersion(JadpHandle h, JadpDescriptor* d, int32_t* major, int32_t* minor, int32_t* micro) {
    return QamsDescriptorGetVersion(h, d, major, minor, micro);
}

const char* jadp_getListItem(const char* value, int32_t length, int32_t n, int32_t* itemLength, int32_t* err) {
    return QamsGetListElement(value, length, n, itemLength, err);
}

int32_t jadp_countListItems(const char* value, int32_t length) { return QamsCountListElements(value, length); }

// The manager keeps notify URLs in records of 255 characters and a NUL: a longer one is
// refused here rather than cut short later.
static int32_t notifyUrlsFit(JadpDescriptor* d) {
    // Walks the whole attribute list. The values at indexes 13 and 14, the ones the code treats as
    // notify URLs, are held to the limit, so a 256-character value there gives JADP_URL_TOO_LONG.
    for (JadpAttribute* a = d->first; a != nullptr; a = a->next) {
        bool notify = a->index == 13 || a->index == 14;
        if (notify && a->valueLength > JADP_NOTIFY_URL_LIMIT) return JADP_URL_TOO_LONG;
    }
    return 0;
}

int32_t jadp_validateAttributes(JadpHandle h, JadpDescriptor* d, int32_t mode) {
    int32_t result = QamsDescriptorCheckAttributes(h, d, mode);
    // These three parser results stand as they are. Any other result, 0 included, is still checked
    // for notify URL length, and a too-long URL replaces it.
    if (result == JADP_BAD_ARGUMENT || result == JADP_SYNTAX || result == JADP_URL_TOO_LONG) return result;
    int32_t urls = notifyUrlsFit(d);
    return urls != 0 ? urls : result;
}

int32_t jadp_checkProfile(JadpHandle h, JadpDescriptor* d) {
    // Profiles are checked only after the attributes validate in descriptor mode. The first
    // nonzero result is the answer.
    int32_t result = jadp_validateAttributes(h, d, 1);
    return result != 0 ? result : QamsDescriptorCheckProfiles(h, d);
}

int32_t jadp_matchJadManifest(JadpHandle h, JadpDescriptor* jad, JadpDescriptor* manifest) {
    return QamsDescriptorVerifyMatch(h, jad, manifest, 0);
}

JadpDescriptor* jadp_mergeAttributes(JadpHandle h, JadpDescriptor* jad, JadpDescriptor* manifest, int32_t* err) {
    return QamsDescriptorMerge(h, jad, manifest, err);
}

int32_t jadp_getIconSize(JadpHandle h, JadpDescriptor* d, JadpJar* jar) {
    return QamsJarGetAttributeEntrySize(h, d, jar);
}

int32_t jadp_readIcon(JadpHandle h, JadpDescriptor* d, JadpJar* jar) {
    // Both reads are capped at the 4096 bytes of the shared buffer.
    return QamsJarReadAttributeEntry(h, d, jar, EntryBuffer, JADP_ENTRY_BUFFER_SIZE);
}

int32_t jadp_readEntry(JadpHandle h, JadpJar* jar, const char* name, int32_t nameLength) {
    return QamsJarReadEntry(h, jar, name, nameLength, EntryBuffer, JADP_ENTRY_BUFFER_SIZE);
}

const uint8_t* jadp_entryBuffer(void) { return EntryBuffer; }
