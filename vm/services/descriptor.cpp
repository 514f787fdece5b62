// The descriptor interface. No size or offset read from a JAR is trusted: every one is
// checked against the JAR's size before it is used, in memory and through a callback.
#include "vm/services/descriptor.h"

#include <stdlib.h>
#include <string.h>

#include "platform/atomicword.h"
#include "platform/lowmem.h"
#include "platform/vmsections.h"
#include "vm/core/mvheap.h"
#include "vm/zip/crc32.h"
#include "vm/zip/inflate.h"
#include "vm/zip/zipdir.h"

// Stamped into every descriptor built here and zeroed on close; badDescriptor refuses any pointer
// whose kind word differs, so a closed or foreign block is turned away.
enum : uint32_t { DESCRIPTOR_KIND = 0x51414D44 };  // "QAMD"

enum {
    NAME_ROOM = 466,  // longer entry names are not compared
    // Caps each callback read of compressed entry data in readCompressed at 128 bytes.
    READ_AHEAD = 128,
    // readWhole gives up after more than this many zero-byte reads in a row, so a read callback
    // that never advances cannot loop forever.
    ZERO_READ_LIMIT = 10000,
    // A MIDlet-Install-Notify or MIDlet-Delete-Notify value longer than 256 bytes makes
    // checkRequired fail with QAMS_URL_TOO_LONG.
    NOTIFY_URL_LIMIT = 256,
};

// Returned by QamsGetSupportedVersion(0); configurationSupported accepts it and also CLDC-1.0.
static const char ConfigurationValue[] = "CLDC-1.1";
// Returned by QamsGetSupportedVersion(1); profileSupported accepts each of its two words on its
// own.
static const char ProfilesValue[] = "MIDP-2.0 MIDP-1.0";

// A name's position in this table is its attribute index: classifyKey returns it and the KEY_
// constants below name some positions, so reordering the table changes every index.
static const char* const PredefinedKeys[QAMS_PREDEFINED] = {
    "MIDlet-Jar-URL",
    "MIDlet-Jar-Size",
    "MIDlet-Name",
    "MIDlet-Version",
    "MIDlet-Vendor",
    "MicroEdition-Profile",
    "MicroEdition-Configuration",
    "MIDlet-Description",
    "MIDlet-Icon",
    "MIDlet-Info-URL",
    "MIDlet-Data-Size",
    "MIDlet-Permissions",
    "MIDlet-Permissions-Opt",
    "MIDlet-Install-Notify",
    "MIDlet-Delete-Notify",
    "MIDlet-Delete-Confirm",
    "MIDlet-Jar-RSA-SHA1",
};
// Each value must equal the position of its name in PredefinedKeys; for example KEY_ICON 8 is
// "MIDlet-Icon".
enum {
    KEY_JAR_URL = 0,
    KEY_JAR_SIZE = 1,
    KEY_NAME = 2,
    KEY_VERSION = 3,
    KEY_VENDOR = 4,
    KEY_PROFILE = 5,
    KEY_CONFIGURATION = 6,
    KEY_ICON = 8,
    KEY_INSTALL_NOTIFY = 13,
    KEY_DELETE_NOTIFY = 14,
};

// Lets every public function here report through an optional error pointer, so callers may pass
// null.
static inline void setError(int32_t* error, int32_t code) {
    if (error != nullptr) *error = code;
}

// ---------------------------------------------------------------------------------
// Environments

void* QamsAlloc(QamsEnv* env, int32_t size) {
    // Sizes below 1 give null without calling any allocator; an environment made with callbacks
    // uses its alloc (handed the env itself), any other one its mvHeap.
    if (env == nullptr || env == QAMS_NO_ENV || size < 1) return nullptr;
    if (env->alloc != nullptr) return env->alloc.get()(size, env);
    return mvHeap_alloc(env->heap, size);
}

// Frees through the same path QamsAlloc chose for this environment; a null block is ignored.
void QamsFree(QamsEnv* env, void* block) {
    if (env == nullptr || env == QAMS_NO_ENV || block == nullptr) return;
    if (env->free != nullptr)
        env->free.get()(block, env);
    else
        mvHeap_free(env->heap, block);
}

// The heap is laid over the caller's memory and the QamsEnv is its first block, so the env and
// everything later allocated through it live inside that region.
QamsEnv* QamsEnvInitialize(int32_t memorySize, void* memory, int32_t* error) {
    if (memorySize < 1 || memory == nullptr) {
        setError(error, QAMS_BAD_ARGUMENT);
        return QAMS_NO_ENV;
    }
    // A null heap is reported as out of memory, the same as a failed allocation of the env block.
    mvHeapDescriptor* heap = mvHeap_initialize(memory, memorySize);
    QamsEnv* env = heap ? (QamsEnv*)mvHeap_alloc(heap, sizeof(QamsEnv)) : nullptr;
    if (env == nullptr) {
        setError(error, QAMS_OUT_OF_MEMORY);
        return QAMS_NO_ENV;
    }
    env->heap = heap;
    env->alloc = nullptr;
    env->free = nullptr;
    setError(error, 0);
    return env;
}

// The env block itself comes from alloc with a null env argument, since no environment exists yet
// to pass.
QamsEnv* QamsEnvInitializeWith(QamsAllocFn alloc, QamsFreeFn free, int32_t* error) {
    if (alloc == nullptr || free == nullptr) {
        setError(error, QAMS_BAD_ARGUMENT);
        return QAMS_NO_ENV;
    }
    QamsEnv* env = (QamsEnv*)alloc(sizeof(QamsEnv), nullptr);
    if (env == nullptr) {
        setError(error, QAMS_OUT_OF_MEMORY);
        return QAMS_NO_ENV;
    }
    // The heap field is marked with QAMS_NO_HEAP_WORD; QamsAlloc and QamsFree do not reach it
    // while alloc and free are set.
    env->heap.w = QAMS_NO_HEAP_WORD;
    env->alloc = alloc;
    env->free = free;
    setError(error, 0);
    return env;
}

// Adapters from the callback signatures to lowAlloc and lowFree that ignore the env; a size of
// zero or less yields null.
static void* lowBlock(int32_t size, QamsEnv*) { return size > 0 ? lowAlloc((size_t)size) : nullptr; }
static void freeLowBlock(void* block, QamsEnv*) { lowFree(block); }

// QamsGetAttribute uses this for its short-lived environment.
QamsEnv* QamsEnvInitializeLow(int32_t* error) { return QamsEnvInitializeWith(lowBlock, freeLowBlock, error); }

// Frees the env block only, by the path it came from; descriptors and JARs opened with this env
// are not released, so close them before finalizing.
int32_t QamsEnvFinalize(QamsEnv* env) {
    if (env == nullptr || env == QAMS_NO_ENV) return QAMS_BAD_ARGUMENT;
    if (env->free != nullptr)
        env->free.get()(env, env);
    else
        mvHeap_free(env->heap, env);
    return 0;
}

// The QAMS_NO_ sentinels that failed opens return are refused the same as null; descriptors must
// also carry the kind word.
static bool badEnv(QamsEnv* env) { return env == nullptr || env == QAMS_NO_ENV; }
static bool badDescriptor(QamsDescriptor* d) {
    return d == nullptr || d == QAMS_NO_DESCRIPTOR || d->kind != DESCRIPTOR_KIND;
}
static bool badJar(QamsJar* jar) { return jar == nullptr || jar == QAMS_NO_JAR; }

// ---------------------------------------------------------------------------------
// Parsing

static int32_t classifyKey(const char* key, int32_t length) {
    // Predefined names match exactly and case-sensitively; a match returns the table position.
    for (int32_t i = 0; i < QAMS_PREDEFINED; i++) {
        if ((int32_t)strlen(PredefinedKeys[i]) == length && memcmp(PredefinedKeys[i], key, (size_t)length) == 0)
            return i;
    }
    // True for an all-digit run with at least one nonzero digit: "0" and "00" fail, "01" and "7"
    // pass.
    auto positiveNumber = [](const char* p, int32_t n) {
        if (n < 1) return false;
        bool nonZero = false;
        for (int32_t i = 0; i < n; i++) {
            if (p[i] < '0' || p[i] > '9') return false;
            if (p[i] != '0') nonZero = true;
        }
        return nonZero;
    };
    // "MIDlet-Push-2" classifies as QAMS_MIDLET_PUSH_N, "MIDlet-2" as QAMS_MIDLET_N, and
    // "MIDlet-2a" or "MIDlet-0" as QAMS_OTHER.
    if (length > 12 && memcmp(key, "MIDlet-Push-", 12) == 0 && positiveNumber(key + 12, length - 12))
        return QAMS_MIDLET_PUSH_N;
    if (length > 7 && memcmp(key, "MIDlet-", 7) == 0 && positiveNumber(key + 7, length - 7)) return QAMS_MIDLET_N;
    return QAMS_OTHER;
}

// Refuses control bytes, space and 127, the bytes listed below and the range 0x3B..0x40; bytes of
// 0x80 and above are allowed, so UTF-8 names pass.
static bool badKeyByte(uint8_t c) {
    if (c < 33 || c == 127) return true;
    switch (c) {
        case 0x22:
        case 0x27:
        case 0x28:
        case 0x29:
        case 0x2C:
        case 0x2F:
        case 0x5B:
        case 0x5D:
        case 0x7B:
        case 0x7D:
            return true;
        default:
            return c >= 0x3B && c <= 0x40;
    }
}

// Shared position state for breakAt, continuationAt and normalise; out never runs ahead of in, so
// lines are compacted within the same buffer they are read from.
struct Normaliser {
    uint8_t* text;
    int32_t size;
    int32_t in;
    int32_t out;
    bool jad;
};

// Length of the line break at position i (CR LF counts two), 0 when none; -1 for a bare
// CR inside a JAD.
static int32_t breakAt(const Normaliser& n, int32_t i) {
    // Past the end there is no break.
    if (i >= n.size) return 0;
    if (n.text[i] == '\n') return 1;
    if (n.text[i] != '\r') return 0;
    if (i + 1 < n.size && n.text[i + 1] == '\n') return 2;
    // A bare CR inside a JAD that is not the last byte yields -1 so normalise rejects the text; a
    // final CR, or any bare CR in a manifest, counts as a one-byte break.
    if (n.jad && i + 1 < n.size) return -1;
    return 1;
}

// In a manifest, a break followed by one space continues the line: the bytes to skip.
static int32_t continuationAt(const Normaliser& n, int32_t i) {
    // JAD lines never continue onto the next line.
    if (n.jad) return 0;
    int32_t b = breakAt(n, i);
    // For "ab\r\n c" at i = 2, b is 2 and text[4] is a space, so 3 is returned and the break and
    // space vanish, joining "abc".
    if (b > 0 && i + b < n.size && n.text[i + b] == ' ') return b + 1;
    return 0;
}

// Lines separated by single NULs; the new length, or -4.
static int32_t normalise(uint8_t* text, int32_t size, bool jad) {
    // Rewrites text in place into NUL-separated lines.
    Normaliser n = {text, size, 0, 0, jad};
    // A leading UTF-8 byte order mark is skipped.
    if (size >= 3 && text[0] == 0xEF && text[1] == 0xBB && text[2] == 0xBF) n.in = 3;
    while (n.in < n.size) {
        // Continuations are tested before plain breaks, so a folded line joins its predecessor
        // with no separator.
        int32_t skip = continuationAt(n, n.in);
        if (skip > 0) {
            n.in += skip;
            continue;
        }
        int32_t b = breakAt(n, n.in);
        if (b < 0) return QAMS_SYNTAX;
        if (b > 0) {
            n.in += b;
            // Each break writes at most one NUL and none at the start or after another NUL, so
            // blank lines and leading breaks never produce empty lines for the splitter.
            if (n.out > 0 && text[n.out - 1] != 0) text[n.out++] = 0;
            continue;
        }
        uint8_t c = text[n.in++];
        // Control bytes other than tab, and DEL, reject the whole text.
        if ((c < 0x20 && c != '\t') || c == 0x7F) return QAMS_SYNTAX;
        // The UTF-8 lead byte fixes how many continuation bytes follow: 0xC0..0xDF one, 0xE0..0xEF
        // two; stray 0x80..0xBF bytes and leads of 0xF0 and above are rejected.
        int32_t more = c < 0x80 ? 0 : (c >= 0xC0 && c <= 0xDF) ? 1 : (c >= 0xE0 && c <= 0xEF) ? 2 : -1;
        if (more < 0) return QAMS_SYNTAX;
        text[n.out++] = c;
        while (more-- > 0) {
            // In a manifest a fold can fall inside a multibyte character, so it is skipped before
            // each continuation byte is checked.
            int32_t inner = continuationAt(n, n.in);
            if (inner > 0) n.in += inner;
            if (n.in >= n.size || text[n.in] < 0x80 || text[n.in] > 0xBF) return QAMS_SYNTAX;
            text[n.out++] = text[n.in++];
        }
    }
    // Drops the NUL a final line break left behind.
    if (n.out > 0 && text[n.out - 1] == 0) n.out--;
    // Terminates the content with a NUL when room remains after the compaction.
    if (n.out < size) text[n.out] = 0;
    return n.out;
}

// Frees only the list nodes; their keys and values point into a descriptor's text, which is freed
// separately.
static void freeAttributes(QamsEnv* env, QamsAttribute* a) {
    while (a != nullptr) {
        QamsAttribute* next = a->next;
        QamsFree(env, a);
        a = next;
    }
}

// Names compared so far, the tests' measure of the work: each call counts its own and
// adds them once at its end.
static VMBSS int32_t KeyComparisons;

// A relaxed atomic add lets parses on several threads count without a lock; the total orders
// nothing else.
static void noteComparisons(uint32_t count) {
    atomicDeclare(&KeyComparisons);
    __atomic_fetch_add(&KeyComparisons, (int32_t)count, __ATOMIC_RELAXED);
}

// The running total of name comparisons, read by the tests.
uint32_t QamsKeyComparisons(void) { return (uint32_t)atomicLoad(&KeyComparisons); }

// Every comparison is counted, matching or not.
static bool sameKey(uint32_t* count, const QamsAttribute* a, const char* key, int32_t length) {
    (*count)++;
    return a->keyLength == length && memcmp(a->key, key, (size_t)length) == 0;
}

// Linear scan in list order, first match wins; QamsDescriptorGetValueByKey pays one comparison per
// attribute ahead of the match.
static QamsAttribute* findKey(QamsAttribute* a, const char* key, int32_t length) {
    uint32_t count = 0;
    for (; a != nullptr && !sameKey(&count, a, key, length); a = a->next) {
    }
    noteComparisons(count);
    return a;
}

// Names hashed to their attributes while a descriptor is built or compared: a scan of the
// list for each of n names would take n * n comparisons, and a hostile file has many.
struct KeyIndex {
    // Open-addressed table of attribute pointers whose size is a power of two; mask is size minus
    // 1, and comparisons is flushed into KeyComparisons by indexFree.
    QamsAttribute** slots;
    uint32_t mask;
    uint32_t comparisons;
};

static uint32_t hashKey(const char* key, int32_t length) {
    // 32-bit FNV-1a over the name bytes.
    uint32_t h = 2166136261u;
    for (int32_t i = 0; i < length; i++) h = (h ^ (uint8_t)key[i]) * 16777619u;
    return h;
}

// Room for count names at most half full; false for no memory.
static bool indexInit(KeyIndex* x, int32_t count) {
    // Starts at 16 and doubles until at least twice count, capped at 2^30: a count of 20 gives 16,
    // 32, then 64 slots.
    uint32_t size = 16;
    while (size < (uint32_t)count * 2u && size < 0x40000000u) size <<= 1;
    // Taken from the C heap rather than the env's allocator and zeroed, so every slot starts
    // empty.
    x->slots = (QamsAttribute**)calloc(size, sizeof(QamsAttribute*));
    x->mask = size - 1;
    x->comparisons = 0;
    return x->slots != nullptr;
}

static void indexFree(KeyIndex* x) {
    free(x->slots);
    x->slots = nullptr;
    noteComparisons(x->comparisons);
    x->comparisons = 0;
}

// The slot that holds the name, or the empty one where it goes.
static QamsAttribute** indexSlot(KeyIndex* x, const char* key, int32_t length) {
    // Linear probing from the hashed slot, wrapping through mask, until a slot is empty or holds
    // the same name.
    for (uint32_t i = hashKey(key, length) & x->mask;; i = (i + 1) & x->mask) {
        QamsAttribute** slot = &x->slots[i];
        if (*slot == nullptr || sameKey(&x->comparisons, *slot, key, length)) return slot;
    }
}

// Used to size an index before it is filled.
static int32_t countAttributes(const QamsAttribute* a) {
    int32_t n = 0;
    for (; a != nullptr; a = a->next) n++;
    return n;
}

// An index of the descriptor's names; false for no memory.
static bool indexOf(KeyIndex* x, QamsAttribute* first) {
    // When a list repeats a name, the first node keeps the slot.
    if (!indexInit(x, countAttributes(first))) return false;
    for (QamsAttribute* a = first; a != nullptr; a = a->next) {
        QamsAttribute** slot = indexSlot(x, a->key, a->keyLength);
        if (*slot == nullptr) *slot = a;
    }
    return true;
}

// Null when the name is absent.
static QamsAttribute* indexFind(KeyIndex* x, const char* key, int32_t length) { return *indexSlot(x, key, length); }

// Adds or replaces (the name keeps its first place); 0 or -1 for no memory.
static int32_t addAttribute(QamsEnv* env, KeyIndex* index, QamsAttribute** first, QamsAttribute** last, const char* key,
                            int32_t keyLength, const char* value, int32_t valueLength) {
    // A repeated name keeps its first place but takes the later value: lines "A: 1", "B: 2", "A:
    // 3" give A=3 then B=2.
    QamsAttribute** slot = indexSlot(index, key, keyLength);
    if (QamsAttribute* a = *slot) {
        a->value = value;
        a->valueLength = valueLength;
        return 0;
    }
    QamsAttribute* a = (QamsAttribute*)QamsAlloc(env, sizeof(QamsAttribute));
    if (a == nullptr) return QAMS_OUT_OF_MEMORY;
    a->keyLength = keyLength;
    a->key = key;
    a->valueLength = valueLength;
    a->value = value;
    // The class is computed once here; QamsDescriptorGetValueByIndex and checkRequired read the
    // stored index.
    a->index = classifyKey(key, keyLength);
    a->next = nullptr;
    // Appending at the tail keeps file order.
    if (*last != nullptr)
        (*last)->next = a;
    else
        *first = a;
    *last = a;
    *slot = a;
    return 0;
}

static bool spaceOrTab(char c) { return c == ' ' || c == '\t'; }

// Each NUL-ended line is split at its first colon and its value trimmed of spaces and tabs:
// "MIDlet-Name:  Game \t" gives key "MIDlet-Name" and value "Game" of length 4.
static int32_t splitIndexed(QamsEnv* env, KeyIndex* index, const char* text, int32_t length, QamsAttribute** first) {
    QamsAttribute* last = nullptr;
    int32_t start = 0;
    while (start < length) {
        int32_t end = start;
        while (end < length && text[end] != 0) end++;
        int32_t colon = start;
        while (colon < end && text[colon] != ':') colon++;
        // A line with no colon, or starting with one, rejects the whole text.
        if (colon == end || colon == start) return QAMS_SYNTAX;
        for (int32_t i = start; i < colon; i++) {
            if (badKeyByte((uint8_t)text[i])) return QAMS_SYNTAX;
        }
        int32_t vs = colon + 1, ve = end;
        while (vs < ve && spaceOrTab(text[vs])) vs++;
        while (ve > vs && spaceOrTab(text[ve - 1])) ve--;
        // Key and value point into text and are not copied.
        int32_t result = addAttribute(env, index, first, &last, text + start, colon - start, text + vs, ve - vs);
        if (result != 0) return result;
        // Steps over the separating NUL.
        start = end + 1;
    }
    return 0;
}

// Splits the normalised lines into attributes; 0 or an error.
static int32_t splitLines(QamsEnv* env, const char* text, int32_t length, QamsAttribute** first) {
    // NUL count plus one bounds the number of attributes and sizes the index.
    int32_t lines = length > 0 ? 1 : 0;
    for (int32_t i = 0; i < length; i++) lines += text[i] == 0;
    KeyIndex index;
    if (!indexInit(&index, lines)) return QAMS_OUT_OF_MEMORY;
    int32_t result = splitIndexed(env, &index, text, length, first);
    indexFree(&index);
    return result;
}

// Takes ownership of copy (size bytes of the env's) and parses it.
static QamsDescriptor* parseOwned(QamsEnv* env, uint8_t* copy, int32_t size, bool jad, int32_t* error) {
    // A null copy (size 0) gives length 0 and a descriptor without attributes.
    int32_t length = copy ? normalise(copy, size, jad) : 0;
    QamsAttribute* first = nullptr;
    // A negative length from normalise is passed on as the error.
    int32_t result = length < 0 ? length : splitLines(env, (const char*)copy, length, &first);
    QamsDescriptor* d = result == 0 ? (QamsDescriptor*)QamsAlloc(env, sizeof(QamsDescriptor)) : nullptr;
    if (result == 0 && d == nullptr) result = QAMS_OUT_OF_MEMORY;
    // The copy is freed on every failure, so ownership passes here whatever the outcome.
    if (result != 0) {
        freeAttributes(env, first);
        QamsFree(env, copy);
        setError(error, result);
        return QAMS_NO_DESCRIPTOR;
    }
    d->kind = DESCRIPTOR_KIND;
    // The descriptor owns the copy its attributes point into; QamsJadClose frees both.
    d->text = (char*)copy;
    d->first = first;
    setError(error, 0);
    return d;
}

// Reads size bytes from offset through read, repeating until all came; false on failure.
static bool readWhole(QamsReadFn read, uint8_t* buffer, int32_t offset, int32_t size) {
    // The callback returns the count it read; a negative count or more than asked fails the read.
    int32_t zeros = 0;
    while (size > 0) {
        int32_t got = read(buffer, offset, size);
        if (got < 0 || got > size) return false;
        if (got == 0) {
            // The zero count resets after any progress, so only consecutive empty reads count
            // toward the limit.
            if (++zeros > ZERO_READ_LIMIT) return false;
            continue;
        }
        zeros = 0;
        buffer += got;
        offset += got;
        size -= got;
    }
    return true;
}

// The text is copied into env memory, so the caller's buffer need not outlive the descriptor; jad
// chooses the size limit and the JAD line rules.
QamsDescriptor* QamsDescriptorParse(QamsEnv* env, const uint8_t* text, int32_t size, int32_t jad, int32_t* error) {
    if (badEnv(env) || size < 0 || (text == nullptr && size > 0)) {
        setError(error, QAMS_BAD_ARGUMENT);
        return QAMS_NO_DESCRIPTOR;
    }
    // The limit is checked before anything is allocated.
    if (size > (jad ? QAMS_DESCRIPTOR_LIMIT : QAMS_MANIFEST_LIMIT)) {
        setError(error, QAMS_TOO_LARGE);
        return QAMS_NO_DESCRIPTOR;
    }
    uint8_t* copy = size > 0 ? (uint8_t*)QamsAlloc(env, size) : nullptr;
    if (size > 0 && copy == nullptr) {
        setError(error, QAMS_OUT_OF_MEMORY);
        return QAMS_NO_DESCRIPTOR;
    }
    if (size > 0) memcpy(copy, text, (size_t)size);
    return parseOwned(env, copy, size, jad != 0, error);
}

// Unlike QamsDescriptorParse a size of 0 is refused; text is used when given, read only when text
// is null.
QamsDescriptor* QamsJadOpen(QamsEnv* env, int32_t size, const uint8_t* text, QamsReadFn read, int32_t* error) {
    if (badEnv(env) || size < 1 || (text == nullptr && read == nullptr)) {
        setError(error, QAMS_BAD_ARGUMENT);
        return QAMS_NO_DESCRIPTOR;
    }
    if (text != nullptr) return QamsDescriptorParse(env, text, size, 1, error);
    if (size > QAMS_DESCRIPTOR_LIMIT) {
        setError(error, QAMS_TOO_LARGE);
        return QAMS_NO_DESCRIPTOR;
    }
    uint8_t* copy = (uint8_t*)QamsAlloc(env, size);
    if (copy == nullptr) {
        setError(error, QAMS_OUT_OF_MEMORY);
        return QAMS_NO_DESCRIPTOR;
    }
    // The whole declared size is read before parsing begins.
    if (!readWhole(read, copy, 0, size)) {
        QamsFree(env, copy);
        setError(error, QAMS_READ_FAILURE);
        return QAMS_NO_DESCRIPTOR;
    }
    return parseOwned(env, copy, size, true, error);
}

// Zeroing the kind makes a later call with this pointer fail badDescriptor while the freed block
// is unchanged.
int32_t QamsJadClose(QamsEnv* env, QamsDescriptor* d) {
    if (badEnv(env) || badDescriptor(d)) return QAMS_BAD_ARGUMENT;
    freeAttributes(env, d->first);
    QamsFree(env, d->text);
    d->kind = 0;
    QamsFree(env, d);
    return 0;
}

// ---------------------------------------------------------------------------------
// JARs

// Reads count bytes at offset of the JAR into buffer; false when they lie outside it or
// the read fails.
static bool jarBytes(const QamsJar* jar, uint32_t offset, uint8_t* buffer, uint32_t count) {
    // Checks offset first and count against what remains, so the sum never overflows: size 100,
    // offset 90, count 20 fails since 20 > 10.
    if (offset > (uint32_t)jar->size || count > (uint32_t)jar->size - offset) return false;
    // Mode 0 reads the caller's memory, mode 1 the read callback, as QamsJarOpen set them.
    if (jar->mode == 0) {
        memcpy(buffer, (const uint8_t*)jar->source.get() + offset, count);
        return true;
    }
    return readWhole((QamsReadFn)jar->source.get(), buffer, (int32_t)offset, (int32_t)count);
}

// Gives the zip code its reads through jarBytes, so they get the same bounds check.
static bool readZipBytes(void* context, int64_t offset, uint8_t* buffer, int32_t count) {
    return jarBytes((const QamsJar*)context, (uint32_t)offset, buffer, (uint32_t)count);
}

// The JAR as the directory walker reads it, placed where QamsJarOpen found it.
static void zipOf(const QamsJar* jar, ZipArchive* zip) {
    // A fresh walker per use, preloaded with the directory start and archive base so it reads from
    // where the open found them.
    zipInit(zip, readZipBytes, (void*)jar, jar->size);
    zip->directoryStart = jar->centralDirectory;
    zip->base = jar->archiveStart;
}

// 0 with the archive start and the central directory set, or an error. An archive of no
// entry holds no manifest either.
static int32_t locateCentralDirectory(QamsJar* jar) {
    ZipArchive zip;
    zipOf(jar, &zip);
    ZipStatus status = zipOpen(&zip);
    // An unreadable archive reports a read failure; any other bad status, or no end record,
    // reports a syntax error.
    if (status == ZIP_UNREADABLE) return QAMS_READ_FAILURE;
    if (status != ZIP_OK || zip.endRecord == 0) return QAMS_SYNTAX;
    jar->centralDirectory = (uint32_t)zip.directoryStart;
    jar->archiveStart = (uint32_t)zip.base;
    return 0;
}

QamsJar* QamsJarOpen(QamsEnv* env, int32_t size, const uint8_t* memory, QamsReadFn read, int32_t* error) {
    if (badEnv(env) || (memory == nullptr && read == nullptr)) {
        setError(error, QAMS_BAD_ARGUMENT);
        return QAMS_NO_JAR;
    }
    if (size < 0) {
        setError(error, QAMS_NEGATIVE_SIZE);
        return QAMS_NO_JAR;
    }
    QamsJar* jar = (QamsJar*)QamsAlloc(env, sizeof(QamsJar));
    if (jar == nullptr) {
        setError(error, QAMS_OUT_OF_MEMORY);
        return QAMS_NO_JAR;
    }
    *jar = {memory ? (const void*)memory : (const void*)read, 0, 0, size, memory ? 0 : 1};
    // A JAR whose directory cannot be located is refused at open, so later calls start from a
    // known directory.
    int32_t result = locateCentralDirectory(jar);
    if (result != 0) {
        QamsFree(env, jar);
        setError(error, result);
        return QAMS_NO_JAR;
    }
    setError(error, 0);
    return jar;
}

// Frees only the QamsJar; the memory or callback behind it stays the caller's.
int32_t QamsJarClose(QamsEnv* env, QamsJar* jar) {
    if (badEnv(env) || badJar(jar)) return QAMS_BAD_ARGUMENT;
    QamsFree(env, jar);
    return 0;
}

// Exactly 20 bytes, each matching the upper or lower form at its position, so mixed case such as
// "META-INF/manifest.MF" matches too.
static bool manifestName(const uint8_t* name, uint32_t length) {
    static const char Upper[] = "META-INF/MANIFEST.MF", Lower[] = "meta-inf/manifest.mf";
    if (length != 20) return false;
    for (uint32_t i = 0; i < 20; i++) {
        if (name[i] != (uint8_t)Upper[i] && name[i] != (uint8_t)Lower[i]) return false;
    }
    return true;
}

// Walks the central directory; a null name finds the manifest, and so does its name in
// either case, as the manifest is found for parsing. True when found.
static bool findEntry(const QamsJar* jar, const char* name, int32_t nameLength, ZipEntry* entry) {
    // A null name, or the manifest's name in any case mix, looks for the manifest.
    bool manifest = name == nullptr || (nameLength == 20 && manifestName((const uint8_t*)name, 20));
    ZipArchive zip;
    zipOf(jar, &zip);
    // Entry names longer than NAME_ROOM are skipped and so can never be found.
    uint8_t entryName[NAME_ROOM];
    // the walk ends at the first header that is not one; each step moves forward
    for (int64_t at = jar->centralDirectory; zipEntryAt(&zip, at, jar->size, entry) == ZIP_OK; at = entry->next) {
        // Name lengths are compared before any name bytes are read, so most entries cost no read.
        uint32_t n = entry->nameLength;
        bool candidate = manifest ? n == 20 : n == (uint32_t)nameLength;
        if (!candidate || n > NAME_ROOM) continue;
        // A failed read of an entry name ends the search as not found.
        if (!jarBytes(jar, (uint32_t)entry->name, entryName, n)) return false;
        if (manifest ? manifestName(entryName, n) : memcmp(entryName, name, n) == 0) return true;
    }
    return false;
}

// Position and bytes left of an entry's compressed data, for inflating through the read callback.
struct EntryReader {
    const QamsJar* jar;
    uint32_t offset, remaining;
};

// Hands the inflater at most the smaller of size, remaining and 128 bytes: size 500 with 300 left
// gives 128; 0 marks the end or a failed read.
static int32_t readCompressed(uint8_t* buffer, int32_t size, void* context) {
    EntryReader* r = (EntryReader*)context;
    uint32_t count = (uint32_t)size < r->remaining ? (uint32_t)size : r->remaining;
    if (count > READ_AHEAD) count = READ_AHEAD;
    if (count == 0 || !jarBytes(r->jar, r->offset, buffer, count)) return 0;
    r->offset += count;
    r->remaining -= count;
    return (int32_t)count;
}

// Route the inflater's table allocations through the env.
static void* tableAlloc(void* context, int32_t size) { return QamsAlloc((QamsEnv*)context, size); }
static void tableFree(void* context, void* block) { QamsFree((QamsEnv*)context, block); }

// Reads the entry into buffer (room for info.size bytes); 0 or -2.
static int32_t readEntryData(QamsEnv* env, const QamsJar* jar, const ZipEntry& info, uint8_t* buffer) {
    // Encrypted entries are refused.
    if (info.flags & ZIP_FLAG_ENCRYPTED) return QAMS_READ_FAILURE;
    ZipArchive zip;
    zipOf(jar, &zip);
    int64_t dataAt = 0;
    // Finds where the entry's data begins from its local header.
    if (zipEntryData(&zip, &info, &dataAt) != ZIP_OK) return QAMS_READ_FAILURE;
    if (info.method == ZIP_METHOD_STORED) {
        // A stored entry must declare equal compressed and uncompressed sizes.
        if (info.compressedSize != info.size || !jarBytes(jar, (uint32_t)dataAt, buffer, info.size))
            return QAMS_READ_FAILURE;
    } else if (info.method == ZIP_METHOD_DEFLATED) {
        InflateSource source;
        EntryReader reader = {jar, (uint32_t)dataAt, info.compressedSize};
        // A memory JAR inflates straight from its buffer; a callback JAR goes through
        // readCompressed.
        if (jar->mode == 0)
            inflateMemorySource(&source, (const uint8_t*)jar->source.get() + dataAt, (int32_t)info.compressedSize);
        else
            inflateReadSource(&source, readCompressed, &reader);
        InflateAllocator allocator = {tableAlloc, tableFree, env};
        uint8_t* output = buffer;
        if (!inflateData(&source, (int32_t)info.compressedSize, &output, (int32_t)info.size, &allocator))
            return QAMS_READ_FAILURE;
    } else {
        return QAMS_READ_FAILURE;
    }
    // The CRC over the full uncompressed size must match the directory's, whichever read path ran.
    return jarCrc32(buffer, (int32_t)info.size) == info.crc ? 0 : QAMS_READ_FAILURE;
}

// A name must be non-null and at least one byte long.
static bool entryNameOk(const char* name, int32_t nameLength) { return name != nullptr && nameLength >= 1; }

int32_t QamsJarGetEntrySize(QamsEnv* env, QamsJar* jar, const char* name, int32_t nameLength) {
    if (badEnv(env) || badJar(jar) || !entryNameOk(name, nameLength)) return QAMS_BAD_ARGUMENT;
    ZipEntry info;
    // A size beyond the int32 range cannot be returned and is reported as a read failure.
    if (!findEntry(jar, name, nameLength, &info) || info.size > 0x7FFFFFFF) return QAMS_READ_FAILURE;
    return (int32_t)info.size;
}

int32_t QamsJarReadEntry(QamsEnv* env, QamsJar* jar, const char* name, int32_t nameLength, uint8_t* buffer,
                         int32_t bufferSize) {
    if (badEnv(env) || badJar(jar) || !entryNameOk(name, nameLength) || buffer == nullptr) return QAMS_BAD_ARGUMENT;
    ZipEntry info;
    if (!findEntry(jar, name, nameLength, &info)) return QAMS_READ_FAILURE;
    // The buffer must hold the whole entry; a missing entry reports read failure before this size
    // check runs.
    if (bufferSize < 0 || info.size > (uint32_t)bufferSize) return QAMS_BAD_ARGUMENT;
    int32_t result = readEntryData(env, jar, info, buffer);
    // Success returns the entry's byte count.
    return result != 0 ? result : (int32_t)info.size;
}

int32_t QamsJarGetManifestSize(QamsEnv* env, QamsJar* jar) {
    if (badEnv(env) || badJar(jar)) return QAMS_BAD_ARGUMENT;
    ZipEntry info;
    if (!findEntry(jar, nullptr, 0, &info) || info.size > 0x7FFFFFFF) return QAMS_READ_FAILURE;
    return (int32_t)info.size;
}

QamsDescriptor* QamsManifestOpen(QamsEnv* env, QamsJar* jar, int32_t* error) {
    if (badEnv(env) || badJar(jar)) {
        setError(error, QAMS_BAD_ARGUMENT);
        return QAMS_NO_DESCRIPTOR;
    }
    ZipEntry info;
    // Caps the declared size at 1032 bytes per JAR byte plus 1024 before allocating: a 1000-byte
    // JAR allows at most 1,033,024.
    if (!findEntry(jar, nullptr, 0, &info) || info.size > (uint32_t)jar->size * 1032u + 1024u) {
        setError(error, QAMS_READ_FAILURE);
        return QAMS_NO_DESCRIPTOR;
    }
    if (info.size > QAMS_MANIFEST_LIMIT) {
        setError(error, QAMS_TOO_LARGE);
        return QAMS_NO_DESCRIPTOR;
    }
    // An empty manifest parses to a descriptor without attributes, which checkRequired later
    // rejects for missing its name.
    uint8_t* text = info.size > 0 ? (uint8_t*)QamsAlloc(env, (int32_t)info.size) : nullptr;
    if (info.size > 0 && text == nullptr) {
        setError(error, QAMS_OUT_OF_MEMORY);
        return QAMS_NO_DESCRIPTOR;
    }
    if (info.size > 0 && readEntryData(env, jar, info, text) != 0) {
        QamsFree(env, text);
        setError(error, QAMS_READ_FAILURE);
        return QAMS_NO_DESCRIPTOR;
    }
    // parseOwned takes ownership of text.
    return parseOwned(env, text, (int32_t)info.size, false, error);
}

// The icon's entry name: the value of "MIDlet-Icon" without one leading "/".
static const char* iconName(QamsEnv* env, QamsDescriptor* d, int32_t* length, int32_t* error) {
    const char* value = QamsDescriptorGetValueByIndex(env, d, KEY_ICON, length, error);
    // Removes one leading slash: "/icons/a.png" becomes "icons/a.png", while "//x" keeps one
    // slash.
    if (value != nullptr && *length > 0 && value[0] == '/') {
        value++;
        (*length)--;
    }
    return value;
}

// Reads the JAR entry named by the descriptor's MIDlet-Icon; without that attribute the lookup's
// error is returned.
int32_t QamsJarGetAttributeEntrySize(QamsEnv* env, QamsDescriptor* d, QamsJar* jar) {
    int32_t length = 0, error = 0;
    const char* name = iconName(env, d, &length, &error);
    return name ? QamsJarGetEntrySize(env, jar, name, length) : error;
}

int32_t QamsJarReadAttributeEntry(QamsEnv* env, QamsDescriptor* d, QamsJar* jar, uint8_t* buffer, int32_t bufferSize) {
    int32_t length = 0, error = 0;
    const char* name = iconName(env, d, &length, &error);
    return name ? QamsJarReadEntry(env, jar, name, length, buffer, bufferSize) : error;
}

// ---------------------------------------------------------------------------------
// Reading attributes

const char* QamsDescriptorGetValueByIndex(QamsEnv* env, QamsDescriptor* d, int32_t index, int32_t* length,
                                          int32_t* error) {
    if (badEnv(env) || badDescriptor(d)) {
        setError(error, QAMS_BAD_ARGUMENT);
        return nullptr;
    }
    // Only predefined table positions are valid here.
    if (index < 0 || index >= QAMS_PREDEFINED) {
        setError(error, QAMS_INDEX_RANGE);
        return nullptr;
    }
    // Returns the first attribute carrying this index; addAttribute merges repeated names, so
    // there is one per predefined name.
    for (QamsAttribute* a = d->first; a != nullptr; a = a->next) {
        if (a->index == index) {
            if (length) *length = a->valueLength;
            setError(error, 0);
            return a->value;
        }
    }
    setError(error, QAMS_ABSENT);
    return nullptr;
}

const char* QamsDescriptorGetValueByKey(QamsEnv* env, QamsDescriptor* d, const char* key, int32_t keyLength,
                                        int32_t* length, int32_t* error) {
    if (badEnv(env) || badDescriptor(d) || key == nullptr || keyLength < 1) {
        setError(error, QAMS_BAD_ARGUMENT);
        return nullptr;
    }
    // Exact, case-sensitive match on the name.
    QamsAttribute* a = findKey(d->first, key, keyLength);
    if (a == nullptr) {
        setError(error, QAMS_ABSENT);
        return nullptr;
    }
    if (length) *length = a->valueLength;
    setError(error, 0);
    return a->value;
}

int32_t QamsDescriptorGetVersion(QamsEnv* env, QamsDescriptor* d, int32_t* major, int32_t* minor, int32_t* micro) {
    int32_t length = 0, error = 0;
    // Splits MIDlet-Version at its dots: "2.1" gives 2, 1, 0, "2.1.3" gives 2, 1, 3, and "2" gives
    // QAMS_NOT_FOUND.
    const char* v = QamsDescriptorGetValueByIndex(env, d, KEY_VERSION, &length, &error);
    if (v == nullptr) return error;
    int32_t dot = QamsFindSeparator(v, 0, length, ".", 1);
    if (dot < 0) return QAMS_NOT_FOUND;
    int32_t dot2 = QamsFindSeparator(v, dot + 1, length, ".", 1);
    int32_t minorEnd = dot2 < 0 ? length : dot2;
    int32_t parts[3] = {0, 0, 0};
    struct {
        int32_t start, end;
    } ranges[3] = {{0, dot}, {dot + 1, minorEnd}, {minorEnd + 1, length}};
    // Two or three parts are parsed; a third part containing a further dot fails QamsParseInt with
    // a syntax error.
    for (int32_t i = 0; i < (dot2 < 0 ? 2 : 3); i++) {
        parts[i] = QamsParseInt(v + ranges[i].start, ranges[i].end - ranges[i].start, &error);
        if (error != 0) return error;
    }
    if (major) *major = parts[0];
    if (minor) *minor = parts[1];
    if (micro) *micro = parts[2];
    return 0;
}

const char* QamsGetSupportedVersion(int32_t which, int32_t* length, int32_t* error) {
    // which 0 is the configuration and 1 the profiles; anything else yields null, length -1 and
    // QAMS_INDEX_RANGE.
    const char* value = which == 0 ? ConfigurationValue : which == 1 ? ProfilesValue : nullptr;
    if (length) *length = value ? (int32_t)strlen(value) : -1;
    setError(error, value ? 0 : QAMS_INDEX_RANGE);
    return value;
}

// ---------------------------------------------------------------------------------
// Checks and merging

// major.minor[.micro], each part 0..99.
static bool versionOk(const char* v, int32_t length) {
    // Parts must be non-empty runs of digits of value 99 or less: "1.0" and "01.2" pass, "1.100",
    // "1." and "1..2" fail.
    int32_t parts = 0, digits = 0, value = 0;
    for (int32_t i = 0; i <= length; i++) {
        if (i == length || v[i] == '.') {
            if (digits == 0 || value > 99) return false;
            parts++;
            digits = value = 0;
            continue;
        }
        if (v[i] < '0' || v[i] > '9') return false;
        digits++;
        value = value * 10 + (v[i] - '0');
        if (value > 999) return false;
    }
    return parts == 2 || parts == 3;
}

// name "," [icon] "," class, name not empty, something after the second comma.
static bool midletValueOk(const char* v, int32_t length) {
    // "Game,/i.png,Main" passes with commas at 4 and 11; "Game,,Main" passes; "Game,x," and
    // ",,Main" fail.
    int32_t first = QamsFindSeparator(v, 0, length, ",", 1);
    if (first <= 0) return false;
    int32_t second = QamsFindSeparator(v, first + 1, length, ",", 1);
    return second > 0 && second + 1 < length;
}

// The first bad attribute in file order decides; after that missing names are reported in the
// order name, vendor, version, then for a JAD the URL and size.
static int32_t checkRequired(QamsDescriptor* d, bool jad) {
    bool url = false, size = false, name = false, vendor = false, version = false;
    for (QamsAttribute* a = d->first; a != nullptr; a = a->next) {
        switch (a->index) {
            case KEY_JAR_URL:
            case KEY_JAR_SIZE:
                if (jad && a->valueLength == 0) return QAMS_SYNTAX;
                (a->index == KEY_JAR_URL ? url : size) = true;
                break;
            case KEY_NAME:
            case KEY_VENDOR:
                if (a->valueLength == 0) return QAMS_SYNTAX;
                (a->index == KEY_NAME ? name : vendor) = true;
                break;
            case KEY_VERSION:
                if (!versionOk(a->value, a->valueLength)) return QAMS_SYNTAX;
                version = true;
                break;
            case KEY_INSTALL_NOTIFY:
            case KEY_DELETE_NOTIFY:
                if (a->valueLength > NOTIFY_URL_LIMIT) return QAMS_URL_TOO_LONG;
                break;
            case QAMS_MIDLET_N:
                if (!midletValueOk(a->value, a->valueLength)) return QAMS_SYNTAX;
                break;
            default:
                break;
        }
    }
    if (!name) return QAMS_NO_NAME;
    if (!vendor) return QAMS_NO_VENDOR;
    if (!version) return QAMS_NO_VERSION;
    if (jad && !url) return QAMS_NO_JAR_URL;
    if (jad && !size) return QAMS_NO_JAR_SIZE;
    return 0;
}

// An empty value passes; otherwise exactly CLDC-1.1 or CLDC-1.0.
static bool configurationSupported(const char* v, int32_t length) {
    return length == 0 || (length == 8 && (memcmp(v, ConfigurationValue, 8) == 0 || memcmp(v, "CLDC-1.0", 8) == 0));
}

// Every space- or tab-separated word must be MIDP-1.0 or MIDP-2.0, and a blank value passes:
// "MIDP-2.0 MIDP-1.0" passes, "MIDP-2.1" fails.
static bool profileSupported(const char* v, int32_t length) {
    int32_t i = 0;
    while (i < length) {
        while (i < length && spaceOrTab(v[i])) i++;
        int32_t start = i;
        while (i < length && !spaceOrTab(v[i])) i++;
        int32_t n = i - start;
        if (n == 0) break;
        if (n != 8 || (memcmp(v + start, "MIDP-1.0", 8) != 0 && memcmp(v + start, "MIDP-2.0", 8) != 0)) return false;
    }
    return true;
}

// Applies the manifest rules, which need no JAR URL or size.
int32_t QamsDescriptorCheckRequired(QamsEnv* env, QamsDescriptor* d) {
    if (badEnv(env) || badDescriptor(d)) return QAMS_BAD_ARGUMENT;
    return checkRequired(d, false);
}

// A nonzero jad selects the JAD rules.
int32_t QamsDescriptorCheckAttributes(QamsEnv* env, QamsDescriptor* d, int32_t jad) {
    if (badEnv(env) || badDescriptor(d)) return QAMS_BAD_ARGUMENT;
    return checkRequired(d, jad != 0);
}

// Uses the JAD rules, then checks configuration and profile only when present; here an absent one
// passes, unlike in QamsDescriptorVerifyMatch.
int32_t QamsDescriptorCheckProfiles(QamsEnv* env, QamsDescriptor* d) {
    if (badEnv(env) || badDescriptor(d)) return QAMS_BAD_ARGUMENT;
    int32_t result = checkRequired(d, true);
    if (result != 0) return result;
    int32_t length = 0;
    const char* v = QamsDescriptorGetValueByIndex(env, d, KEY_CONFIGURATION, &length, nullptr);
    if (v != nullptr && !configurationSupported(v, length)) return QAMS_CONFIGURATION_UNSUPPORTED;
    v = QamsDescriptorGetValueByIndex(env, d, KEY_PROFILE, &length, nullptr);
    if (v != nullptr && !profileSupported(v, length)) return QAMS_PROFILE_UNSUPPORTED;
    return 0;
}

// True only when both hold the value and its bytes are equal; absence on either side counts as
// differing.
static bool sameValue(QamsEnv* env, QamsDescriptor* a, QamsDescriptor* b, int32_t index) {
    int32_t la = 0, lb = 0;
    const char* va = QamsDescriptorGetValueByIndex(env, a, index, &la, nullptr);
    const char* vb = QamsDescriptorGetValueByIndex(env, b, index, &lb, nullptr);
    return va != nullptr && vb != nullptr && la == lb && memcmp(va, vb, (size_t)la) == 0;
}

// The JAD's value when it has one, else the manifest's.
static const char* preferredValue(QamsEnv* env, QamsDescriptor* jad, QamsDescriptor* manifest, int32_t index,
                                  int32_t* length) {
    // jad may be null, in which case the manifest's value is used.
    const char* v = jad ? QamsDescriptorGetValueByIndex(env, jad, index, length, nullptr) : nullptr;
    return v ? v : QamsDescriptorGetValueByIndex(env, manifest, index, length, nullptr);
}

// Looks for the exact name "MIDlet-1"; a null descriptor has none.
static bool hasMidlet1(QamsEnv* env, QamsDescriptor* d) {
    int32_t length = 0;
    return d != nullptr && QamsDescriptorGetValueByKey(env, d, "MIDlet-1", 8, &length, nullptr) != nullptr;
}

// QAMS_NO_DESCRIPTOR as jad counts as no JAD, so a manifest can be verified alone unless strict.
int32_t QamsDescriptorVerifyMatch(QamsEnv* env, QamsDescriptor* jad, QamsDescriptor* manifest, int32_t strict) {
    if (jad == QAMS_NO_DESCRIPTOR) jad = nullptr;
    if (badEnv(env) || badDescriptor(manifest) || (jad != nullptr && badDescriptor(jad))) return QAMS_BAD_ARGUMENT;
    // Strict: every name in both descriptors must carry identical bytes; names present on one side
    // only are ignored.
    if (strict) {
        if (jad == nullptr) return QAMS_BAD_ARGUMENT;
        KeyIndex names;
        if (!indexOf(&names, manifest->first)) return QAMS_OUT_OF_MEMORY;
        bool differ = false;
        // Stops at the first differing value.
        for (QamsAttribute* a = jad->first; a != nullptr && !differ; a = a->next) {
            QamsAttribute* m = indexFind(&names, a->key, a->keyLength);
            differ = m != nullptr &&
                     (m->valueLength != a->valueLength || memcmp(m->value, a->value, (size_t)a->valueLength) != 0);
        }
        indexFree(&names);
        if (differ) return QAMS_VALUE_MISMATCH;
    } else if (jad != nullptr) {
        if (!sameValue(env, jad, manifest, KEY_NAME)) return QAMS_NAME_MISMATCH;
        if (!sameValue(env, jad, manifest, KEY_VENDOR)) return QAMS_VENDOR_MISMATCH;
        if (!sameValue(env, jad, manifest, KEY_VERSION)) return QAMS_VERSION_MISMATCH;
    }
    // At least one of the two must declare MIDlet-1.
    if (!hasMidlet1(env, manifest) && !hasMidlet1(env, jad)) return QAMS_NO_MIDLET;
    int32_t length = 0;
    // The JAD's value wins when present; absent in both gives QAMS_NO_CONFIGURATION, present but
    // empty a syntax error.
    const char* v = preferredValue(env, jad, manifest, KEY_CONFIGURATION, &length);
    if (v == nullptr) return QAMS_NO_CONFIGURATION;
    if (length == 0) return QAMS_SYNTAX;
    if (!configurationSupported(v, length)) return QAMS_CONFIGURATION_UNSUPPORTED;
    v = preferredValue(env, jad, manifest, KEY_PROFILE, &length);
    if (v == nullptr) return QAMS_NO_PROFILE;
    if (length == 0) return QAMS_SYNTAX;
    if (!profileSupported(v, length)) return QAMS_PROFILE_UNSUPPORTED;
    return 0;
}

// Lists second's names first with first's value where first has the name, then names only in
// first: {A:1, C:3} and {A:9, B:2} give A:1, B:2, C:3. Keys and values point into both inputs, so
// keep them open while the result is used.
QamsDescriptor* QamsDescriptorMerge(QamsEnv* env, QamsDescriptor* first, QamsDescriptor* second, int32_t* error) {
    if (badEnv(env) || badDescriptor(first) || badDescriptor(second)) {
        setError(error, QAMS_BAD_ARGUMENT);
        return QAMS_NO_DESCRIPTOR;
    }
    QamsAttribute *head = nullptr, *last = nullptr;
    KeyIndex firstNames = {nullptr, 0, 0}, secondNames = {nullptr, 0, 0}, merged = {nullptr, 0, 0};
    // A failure to build any of the three indexes is reported as out of memory.
    int32_t result = indexOf(&firstNames, first->first) && indexOf(&secondNames, second->first) &&
                             indexInit(&merged, countAttributes(first->first) + countAttributes(second->first))
                         ? 0
                         : QAMS_OUT_OF_MEMORY;
    for (QamsAttribute* a = second->first; a != nullptr && result == 0; a = a->next) {
        QamsAttribute* f = indexFind(&firstNames, a->key, a->keyLength);
        const QamsAttribute* source = f ? f : a;
        result = addAttribute(env, &merged, &head, &last, a->key, a->keyLength, source->value, source->valueLength);
    }
    for (QamsAttribute* a = first->first; a != nullptr && result == 0; a = a->next) {
        if (indexFind(&secondNames, a->key, a->keyLength) == nullptr)
            result = addAttribute(env, &merged, &head, &last, a->key, a->keyLength, a->value, a->valueLength);
    }
    indexFree(&firstNames);
    indexFree(&secondNames);
    indexFree(&merged);
    // addAttribute fails only for lack of memory, so any failure here is reported as out of
    // memory.
    QamsDescriptor* d = result == 0 ? (QamsDescriptor*)QamsAlloc(env, sizeof(QamsDescriptor)) : nullptr;
    if (d == nullptr) {
        freeAttributes(env, head);
        setError(error, QAMS_OUT_OF_MEMORY);
        return QAMS_NO_DESCRIPTOR;
    }
    // The merged descriptor owns no text; QamsJadClose frees its nodes and QamsFree ignores the
    // null text.
    d->kind = DESCRIPTOR_KIND;
    d->text = nullptr;
    d->first = head;
    setError(error, 0);
    return d;
}

// ---------------------------------------------------------------------------------
// Text operations

int32_t QamsParseInt(const char* text, int32_t length, int32_t* error) {
    // Every failure returns 0x7FFFFFFF together with its error code.
    if (text == nullptr || length < 1) {
        setError(error, QAMS_BAD_ARGUMENT);
        return 0x7FFFFFFF;
    }
    int32_t i = 0;
    bool negative = false;
    // One optional sign is allowed.
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        i = 1;
    }
    // A sign with no digits is a syntax error.
    if (i == length) {
        setError(error, QAMS_SYNTAX);
        return 0x7FFFFFFF;
    }
    int64_t value = 0;
    bool overflow = false;
    for (; i < length; i++) {
        if (text[i] < '0' || text[i] > '9') {
            setError(error, QAMS_SYNTAX);
            return 0x7FFFFFFF;
        }
        value = value * 10 + (text[i] - '0');
        // Clamping at 2^31 keeps the int64 from overflowing on long digit strings: "-2147483648"
        // returns INT32_MIN with no error, "2147483648" a range error with INT32_MAX,
        // "-2147483649" a range error with INT32_MIN.
        if (value > 0x80000000LL) overflow = true, value = 0x80000000LL;
    }
    if (overflow || (!negative && value > 0x7FFFFFFF)) {
        setError(error, QAMS_NUMBER_RANGE);
        return negative ? (int32_t)0x80000000 : 0x7FFFFFFF;
    }
    setError(error, 0);
    return negative ? (int32_t)-value : (int32_t)value;
}

// Returns the first match starting at or after start that ends at or before end.
int32_t QamsFindSeparator(const char* text, int32_t start, int32_t end, const char* pattern, int32_t patternLength) {
    if (text == nullptr || pattern == nullptr || patternLength < 1 || start < 0 || end < start)
        return QAMS_BAD_ARGUMENT;
    // For "a,b" from 0 to 3 with pattern ",", the match is at 1.
    for (int32_t i = start; i + patternLength <= end; i++) {
        if (memcmp(text + i, pattern, (size_t)patternLength) == 0) return i;
    }
    return QAMS_NOT_FOUND;
}

// Returns a pointer into text, not a copy; outLength is required.
const char* QamsTrimRange(const char* text, int32_t length, int32_t* outLength, int32_t* error) {
    if (text == nullptr || length < 0 || outLength == nullptr) {
        setError(error, QAMS_BAD_ARGUMENT);
        return nullptr;
    }
    int32_t s = 0, e = length;
    while (s < e && spaceOrTab(text[s])) s++;
    while (e > s && spaceOrTab(text[e - 1])) e--;
    *outLength = e - s;
    setError(error, 0);
    return text + s;
}

// Element n counts from 0 between commas and is trimmed: "a, b ,c" with n 1 gives "b" of length 1;
// an n past the last element gives QAMS_NOT_FOUND.
const char* QamsGetListElement(const char* text, int32_t length, int32_t n, int32_t* outLength, int32_t* error) {
    if (text == nullptr || length < 0 || n < 0 || outLength == nullptr) {
        setError(error, QAMS_BAD_ARGUMENT);
        return nullptr;
    }
    int32_t start = 0;
    for (int32_t k = 0; k < n; k++) {
        int32_t comma = QamsFindSeparator(text, start, length, ",", 1);
        if (comma < 0) {
            setError(error, QAMS_NOT_FOUND);
            return nullptr;
        }
        start = comma + 1;
    }
    int32_t end = QamsFindSeparator(text, start, length, ",", 1);
    if (end < 0) end = length;
    return QamsTrimRange(text + start, end - start, outLength, error);
}

// Commas plus one, so empty text counts as one element.
int32_t QamsCountListElements(const char* text, int32_t length) {
    if (text == nullptr || length < 0) return QAMS_BAD_ARGUMENT;
    int32_t count = 1;
    for (int32_t i = 0; i < length; i++) count += text[i] == ',';
    return count;
}

// Parses the JAD text in a short-lived low-memory environment, copies the value into out and frees
// everything before returning; 0 on success, -1 otherwise.
int32_t QamsGetAttribute(const char* text, int32_t length, const char* key, char* out, int32_t outSize, int32_t trim) {
    (void)trim;  // the parser trims every value
    // key must be NUL-terminated, since its length comes from strlen.
    if (text == nullptr || length < 0 || key == nullptr || out == nullptr || outSize < 1) return -1;
    int32_t error = 0, n = 0, result = -1;
    QamsEnv* env = QamsEnvInitializeLow(&error);
    QamsDescriptor* d =
        env != QAMS_NO_ENV ? QamsDescriptorParse(env, (const uint8_t*)text, length, 1, &error) : QAMS_NO_DESCRIPTOR;
    const char* value =
        d != QAMS_NO_DESCRIPTOR ? QamsDescriptorGetValueByKey(env, d, key, (int32_t)strlen(key), &n, &error) : nullptr;
    if (value != nullptr) {
        // Truncates to outSize - 1 bytes: outSize 4 and value "abcdef" give "abc".
        if (n > outSize - 1) n = outSize - 1;
        memcpy(out, value, (size_t)n);
        out[n] = 0;
        result = 0;
    }
    if (d != QAMS_NO_DESCRIPTOR) QamsJadClose(env, d);
    if (env != QAMS_NO_ENV) QamsEnvFinalize(env);
    return result;
}
