// The inline cache: a ring of 128 call sites rewritten to cached calls, each with the
// method it last dispatched to and the receiver class that method was found for.
// Every rewritten site gets its original instruction back when its entry is reused
// and at the end of the run.
// Call sites in the image's read-only code keep a method per site in a table of their own.
#pragma once

#include <stddef.h>

#include "platform/vmsections.h"
#include "vm/core/records.h"

enum { INLINE_CACHE_SIZE = 128 };

struct InlineCacheEntry {
    P32<MethodRecord> method;  // for the anewarray form: the array class
    P32<uint8_t> site;
    uint16_t originalOperand;  // first operand byte high
    uint8_t originalOpcode;
    uint8_t spare;
};
static_assert(sizeof(InlineCacheEntry) == 12, "InlineCacheEntry is three words");
static_assert(offsetof(InlineCacheEntry, originalOperand) == 8 && offsetof(InlineCacheEntry, originalOpcode) == 10,
              "InlineCacheEntry field offsets");

extern VMBSS InlineCacheEntry* InlineCacheTable;
// The receiver class each entry's method was last looked up for.
extern VMBSS P32<ClassRecord>* InlineCacheReceiverClasses;
// A second and a third receiver class per entry and the methods found for them, so
// that a site that meets up to three classes in turn looks none of them up again.
struct InlineCacheSecond {
    ClassRecord* receiverClass;
    MethodRecord* method;
};
extern VMBSS InlineCacheSecond InlineCacheSeconds[INLINE_CACHE_SIZE];
extern VMBSS InlineCacheSecond InlineCacheThirds[INLINE_CACHE_SIZE];
extern VMBSS int32_t InlineCacheNextIndex;
extern VMBSS int32_t InlineCacheWrapped;

void InitializeInlineCaching();
void FinalizeInlineCaching();
int createInlineCacheEntry(MethodRecord* method, uint8_t* site);
InlineCacheEntry* getInlineCacheEntry(int index);
void releaseInlineCacheEntry(int index);
[[noreturn]] void fatalNoSuchCachedMethod(int index);
// A cached call whose receiver class is neither the entry's first nor its second: the
// third's method, or else the method looked up again (for an interface call only a
// public instance method will do), kept with the receiver class in the entry's first
// place and prepared. Registers stored.
MethodRecord* relookupCachedMethod(int index, OBJECT receiver, bool interface);

// Call sites in the image's read-only code cannot be rewritten to a cached form: each
// keeps the method found for its last receiver class here instead, by site address.
struct ImageSiteEntry {
    const uint8_t* site;
    ClassRecord* receiverClass;
    MethodRecord* method;
};
enum { IMAGE_SITE_ENTRIES = 512 };
extern VMBSS ImageSiteEntry ImageSites[IMAGE_SITE_ENTRIES];

static inline ImageSiteEntry* imageSiteEntry(const uint8_t* site) {
    uintptr_t a = (uintptr_t)site;
    return &ImageSites[(a ^ (a >> 9)) & (IMAGE_SITE_ENTRIES - 1)];
}

// The method kept for the site and receiver class, or null.
static inline MethodRecord* imageSiteMethod(const uint8_t* site, ClassRecord* receiverClass) {
    ImageSiteEntry* e = imageSiteEntry(site);
    return e->site == site && e->receiverClass == receiverClass ? e->method : nullptr;
}

static inline void keepAtImageSite(const uint8_t* site, ClassRecord* receiverClass, MethodRecord* m) {
    ImageSiteEntry* e = imageSiteEntry(site);
    e->site = site;
    e->receiverClass = receiverClass;
    e->method = m;
}
