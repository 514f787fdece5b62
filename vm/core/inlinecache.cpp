// The inline cache ring and the restoring of rewritten call sites.
#include "vm/core/inlinecache.h"

#include "platform/bytes.h"
#include "vm/core/exceptions.h"
#include "vm/core/heap.h"
#include "vm/core/interp.h"
#include "vm/core/resolve.h"
#include "vm/core/tables.h"
#include "vm/trace/tracelog.h"

VMBSS InlineCacheEntry* InlineCacheTable;
VMBSS P32<ClassRecord>* InlineCacheReceiverClasses;
VMBSS InlineCacheSecond InlineCacheSeconds[INLINE_CACHE_SIZE];
VMBSS InlineCacheSecond InlineCacheThirds[INLINE_CACHE_SIZE];
VMBSS int32_t InlineCacheNextIndex;
VMBSS int32_t InlineCacheWrapped;
VMBSS ImageSiteEntry ImageSites[IMAGE_SITE_ENTRIES];

// Each 12-byte entry takes three words and each receiver class one, plus one word more for each
// table: 385 and 129 words for 128 entries.
enum { TABLE_WORDS = INLINE_CACHE_SIZE * 3 + 1, RECEIVER_WORDS = INLINE_CACHE_SIZE + 1 };

// Must run before the first createInlineCacheEntry. The ring starts empty and unwrapped.
void InitializeInlineCaching() {
    // permanent space comes cleared
    InlineCacheTable = (InlineCacheEntry*)callocPermanentObject(TABLE_WORDS);
    InlineCacheReceiverClasses = (P32<ClassRecord>*)callocPermanentObject(RECEIVER_WORDS);
    InlineCacheNextIndex = 0;
    InlineCacheWrapped = 0;
}

InlineCacheEntry* getInlineCacheEntry(int index) { return &InlineCacheTable[index]; }

// An entry whose site is null, as every one is before its first use in the cleared table, restores
// nothing. The operand goes back high byte first, the order be16 read it in.
void releaseInlineCacheEntry(int index) {
    InlineCacheEntry* e = &InlineCacheTable[index];
    uint8_t* site = e->site;
    if (site == nullptr) return;
    site[0] = e->originalOpcode;
    site[1] = (uint8_t)(e->originalOperand >> 8);
    site[2] = (uint8_t)e->originalOperand;
}

// Once the ring has wrapped, the slot's old site gets its original instruction back before reuse.
// After index 127 the next index is 0 and the wrap flag stays set. The original bytes are read
// here, so the site must not be rewritten yet. The receiver classes are cleared so that no stale
// class matches.
int createInlineCacheEntry(MethodRecord* method, uint8_t* site) {
    int index = InlineCacheNextIndex;
    if (InlineCacheWrapped) releaseInlineCacheEntry(index);
    if (++InlineCacheNextIndex == INLINE_CACHE_SIZE) {
        InlineCacheNextIndex = 0;
        InlineCacheWrapped = 1;
    }
    InlineCacheEntry* e = &InlineCacheTable[index];
    e->method = method;
    e->site = site;
    e->originalOpcode = site[0];
    e->originalOperand = be16(site + 1);
    InlineCacheReceiverClasses[index] = nullptr;
    InlineCacheSeconds[index] = {nullptr, nullptr};
    InlineCacheThirds[index] = {nullptr, nullptr};
    return index;
}

void FinalizeInlineCaching() {
    if (InlineCacheTable != nullptr) {
        // Only the entries in use are restored: unwrapped with the next index at 5, that is
        // entries 4 down to 0.
        int top = InlineCacheWrapped ? INLINE_CACHE_SIZE : InlineCacheNextIndex;
        for (int i = top - 1; i >= 0; i--) releaseInlineCacheEntry(i);
    }
    InlineCacheNextIndex = 0;
    InlineCacheWrapped = 0;
}

void fatalNoSuchCachedMethod(int index) {
    MethodRecord* m = InlineCacheTable[index].method;
    char signature[MESSAGE_BUFFER_SIZE];
    const char* name = changeKeyToName(m->nt.k.nameKey, nullptr);
    change_Key_to_MethodSignature_inBuffer(m->nt.k.typeKey, signature, sizeof signature);
    mvSprintf(MessageBuffer, MESSAGE_BUFFER_SIZE, "No such method %s.%s", name ? name : "", signature);
    fatalError(MessageBuffer);
}

// The entry's second pair steps down to its third place and its first pair to the
// second before a new pair takes the first; an entry without a receiver class stands
// for its method's own class.
static void keepAsSecond(int index) {
    InlineCacheEntry* e = &InlineCacheTable[index];
    ClassRecord* c = InlineCacheReceiverClasses[index];
    InlineCacheThirds[index] = InlineCacheSeconds[index];
    InlineCacheSeconds[index] = {c != nullptr ? c : (ClassRecord*)e->method->ofClass, e->method};
}

MethodRecord* relookupCachedMethod(int index, OBJECT receiver, bool interface) {
    // the third place's method was prepared when it held the first
    if (InlineCacheThirds[index].receiverClass == receiver->clazz) return InlineCacheThirds[index].method;
    InlineCacheEntry* e = &InlineCacheTable[index];
    // An interface call looks the method up by name and type from the calling frame's class, so
    // the registers must be stored first.
    MethodRecord* m = interface ? lookupMethod(receiver->clazz, e->method->nt.nameTypeKey, Regs.fp->thisMethod->ofClass)
                                : lookupMethodForInvoke(receiver->clazz, e->method);
    // Both bits are tested together, so a public static method fails just as a non-public one
    // does.
    if (m == nullptr || (interface && (m->accessFlags & (ACC_PUBLIC | ACC_STATIC)) != ACC_PUBLIC))
        fatalNoSuchCachedMethod(index);
    // The old first pair moves to second before the entry's method is overwritten; the reverse
    // order would lose it.
    keepAsSecond(index);
    e->method = m;
    InlineCacheReceiverClasses[index] = receiver->clazz;
    prepareForInvoke(m, &receiver);
    return m;
}
