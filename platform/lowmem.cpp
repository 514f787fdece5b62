// Low-memory allocator. Pages come from mmap below 2 GB: MAP_32BIT on x86-64, else (or
// when a tool's memory manager ignores that flag) address hints with
// MAP_FIXED_NOREPLACE. Small blocks are carved from 1 MB slabs in size classes and
// kept on free lists; a large block gets pages of its own.
#include "platform/lowmem.h"

#include <errno.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/p32.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// Under AddressSanitizer, headers and unused slot bytes are kept poisoned between calls, so code
// that reads a header must unpoison it first and poison it again afterwards.
#define LOW_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define LOW_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
// Without the sanitizer the macros only cast their arguments to void, so the calls compile away.
#define LOW_POISON(p, n) ((void)(p), (void)(n))
#define LOW_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

#ifndef MAP_FIXED_NOREPLACE
// Used only when the system headers lack the flag; mapHinted checks the address it gets back in
// case the kernel treated the address as a plain hint.
#define MAP_FIXED_NOREPLACE 0x100000
#endif

namespace {

// Where hinted mappings are searched: above the program and the room its break may
// grow into, below the limit of a word.
const uintptr_t HINT_START = 0x40000000u;
// A mapping must end at or below this address for every byte of it to pass isLowAddress.
const uintptr_t HINT_END = P32_LIMIT;
// Both the slab size and the step of the hinted search; since HINT_START and the rounded cursor
// are multiples of it, hinted mappings begin on 1 MB boundaries.
const size_t SLAB_BYTES = 1u << 20;
// A request whose size plus header exceeds this goes to its own pages; the last size class is
// exactly this size, so every smaller request finds a class.
const size_t LARGE_BYTES = 256u << 10;
// Written into each live header; headerOfBlock aborts on any other value.
const uint32_t BLOCK_MAGIC = 0x4c4f5721u;
// sizeClass value of a block that owns its pages.
const uint32_t LARGE_CLASS = 0xffffffffu;

// Sits just before each block. Its 16 bytes keep user pointers 16-byte aligned, because every slot
// size is a multiple of 16 and slabs start on page boundaries.
struct BlockHeader {
    uint32_t magic;
    uint32_t sizeClass;
    uint64_t bytes;  // asked for
};
static_assert(sizeof(BlockHeader) == 16, "blocks keep 16-byte alignment");

// Overlays the first bytes of a freed slot, header included, to link slots of one class.
struct FreeBlock {
    FreeBlock* next;
};

// Classes: 16-byte steps to 1 KB, then four steps per power of two to LARGE_BYTES.
const int SMALL_STEP_CLASSES = 64;
// 64 + 4 * 8 = 96 classes; the last, c = 95, is 131072 + 4 * 32768 = 262144 bytes, equal to
// LARGE_BYTES.
const int CLASS_COUNT = SMALL_STEP_CLASSES + 4 * 8;

// Guards freeLists, the slab cursor and hintCursor; lowUnmapPages and the large-block path of
// lowFree call munmap without it.
pthread_mutex_t lowLock = PTHREAD_MUTEX_INITIALIZER;
// One LIFO list per class, pushed by lowFree and popped by allocSmall.
FreeBlock* freeLists[CLASS_COUNT];
// slabNext to slabEnd is the uncarved rest of the current slab; null before the first slab.
char* slabNext;
char* slabEnd;
uintptr_t hintCursor = HINT_START;

// Worked values: c = 7 gives 128; c = 64 gives 1024 + 256 = 1280; c = 68 gives 2048 + 512 = 2560.
size_t classSlot(int c) {
    if (c < SMALL_STEP_CLASSES) return (size_t)(c + 1) * 16;
    int k = c - SMALL_STEP_CLASSES;
    size_t base = (size_t)1024 << (k / 4);
    return base + base / 4 * (k % 4 + 1);
}

// Finds the smallest class whose slot holds slot bytes. For example, 116 gives (116 + 15) / 16 - 1
// = 7, a 128-byte slot, and 1025 stops at class 64 (1280). Callers keep slot ≤ LARGE_BYTES, so the
// search ends by class 95.
int classOf(size_t slot) {
    if (slot <= 1024) return (int)((slot + 15) / 16) - 1;
    int c = SMALL_STEP_CLASSES;
    while (classSlot(c) < slot) c++;
    return c;
}

// The mask is only correct for a power-of-two page size; with 4096, 5000 rounds to 8192.
size_t pageRound(size_t bytes) {
    size_t page = (size_t)sysconf(_SC_PAGESIZE);
    return (bytes + page - 1) & ~(page - 1);
}

// Caller holds lowLock. MAP_FIXED_NOREPLACE makes mmap fail with EEXIST rather than replace a
// mapping already at the address, so occupied spots are skipped, not clobbered.
void* mapHinted(size_t bytes) {
    // Two passes: from the cursor to the end, then from the start of the window.
    for (int pass = 0; pass < 2; pass++) {
        uintptr_t from = pass == 0 ? hintCursor : HINT_START;
        // The second test stops the walk if at + bytes wraps past the top of the address space.
        for (uintptr_t at = from; at + bytes <= HINT_END && at + bytes > at; at += SLAB_BYTES) {
            void* p = mmap((void*)at, bytes, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE, -1, 0);
            if (p == MAP_FAILED) {
                // Any other error, such as ENOMEM, ends the search with null.
                if (errno == EEXIST || errno == EPERM) continue;
                return nullptr;
            }
            if ((uintptr_t)p == at) {
                // The next search starts past this mapping, on a 1 MB boundary: a 1 MB slab at
                // 0x40000000 leaves the cursor at 0x40100000.
                hintCursor = (at + bytes + SLAB_BYTES - 1) & ~(uintptr_t)(SLAB_BYTES - 1);
                return p;
            }
            // an old kernel took the hint as a hint only
            munmap(p, bytes);
        }
    }
    // Both passes came up empty, so the window is full.
    return nullptr;
}

void* mapLow(size_t bytes) {
#if defined(__x86_64__) && defined(MAP_32BIT)
    // MAP_32BIT asks the kernel for a low address; the result is still checked against HINT_END
    // before it is kept.
    void* p =
        mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_32BIT, -1, 0);
    if (p != MAP_FAILED) {
        if ((uintptr_t)p + bytes <= HINT_END) return p;
        munmap(p, bytes);
    }
#endif
    return mapHinted(bytes);
}

// Precondition: block came from lowAlloc, since the header is read 16 bytes before it. Returns the
// header unpoisoned, and the caller must poison it again.
BlockHeader* headerOfBlock(const void* block) {
    BlockHeader* h = (BlockHeader*)block - 1;
    LOW_UNPOISON(h, sizeof *h);
    if (h->magic != BLOCK_MAGIC) {
        fprintf(stderr, "movane: fatal: %p was not given by the low-memory allocator\n", block);
        abort();
    }
    return h;
}

// Caller holds lowLock. A freed slot of the class is reused first; otherwise the slot is carved
// from the current slab.
void* allocSmall(size_t bytes) {
    int c = classOf(bytes + sizeof(BlockHeader));
    size_t slot = classSlot(c);
    char* raw;
    if (freeLists[c] != nullptr) {
        raw = (char*)freeLists[c];
        LOW_UNPOISON(raw, sizeof(FreeBlock));
        freeLists[c] = freeLists[c]->next;
    } else {
        // A slab whose remainder is smaller than the slot is abandoned for a new one.
        if (slabNext == nullptr || (size_t)(slabEnd - slabNext) < slot) {
            char* slab = (char*)mapLow(SLAB_BYTES);
            if (slab == nullptr) return nullptr;
            // the rest of the old slab is left: a few KB at most
            slabNext = slab;
            slabEnd = slab + SLAB_BYTES;
            LOW_POISON(slab, SLAB_BYTES);
        }
        raw = slabNext;
        slabNext += slot;
    }
    // Header plus the requested bytes only; the slot's tail stays poisoned, so reads past the
    // requested size are reported.
    LOW_UNPOISON(raw, sizeof(BlockHeader) + bytes);
    BlockHeader* h = (BlockHeader*)raw;
    h->magic = BLOCK_MAGIC;
    h->sizeClass = (uint32_t)c;
    h->bytes = bytes;
    LOW_POISON(h, sizeof *h);
    return h + 1;
}

}  // namespace

// Fatal reports; stderr is flushed so the message survives the abort.
void p32Overflow(const void* address) {
    fprintf(stderr, "movane: fatal: address %p does not fit a 32-bit word (it lies above the low window)\n", address);
    fflush(stderr);
    abort();
}

void p32NotInProgram(const void* function) {
    fprintf(stderr, "movane: fatal: function %p kept in a 32-bit word lies outside the program's code\n", function);
    fflush(stderr);
    abort();
}

// Sizes of zero or of at least HINT_END get null. The lock is needed because mapLow can move
// hintCursor.
void* lowMapPages(size_t bytes) {
    if (bytes == 0 || bytes >= HINT_END) return nullptr;
    pthread_mutex_lock(&lowLock);
    void* p = mapLow(pageRound(bytes));
    pthread_mutex_unlock(&lowLock);
    return p;
}

// Rounds the same way lowMapPages did, so the whole mapping is released.
void lowUnmapPages(void* pages, size_t bytes) {
    if (pages != nullptr) munmap(pages, pageRound(bytes));
}

// For example, 100 bytes needs a 116-byte slot and goes to class 7; 300000 bytes exceeds
// LARGE_BYTES and gets about 293 KB of pages of its own.
void* lowAlloc(size_t bytes) {
    if (bytes >= HINT_END) return nullptr;
    if (bytes + sizeof(BlockHeader) > LARGE_BYTES) {
        // The header starts the pages, so a large block's pointer is its page start plus 16.
        size_t mapped = pageRound(bytes + sizeof(BlockHeader));
        BlockHeader* h = (BlockHeader*)lowMapPages(mapped);
        if (h == nullptr) return nullptr;
        h->magic = BLOCK_MAGIC;
        h->sizeClass = LARGE_CLASS;
        h->bytes = bytes;
        LOW_POISON(h, sizeof *h);
        return h + 1;
    }
    pthread_mutex_lock(&lowLock);
    void* p = allocSmall(bytes);
    pthread_mutex_unlock(&lowLock);
    return p;
}

void* lowCalloc(size_t count, size_t size) {
    // Refuses products that would pass HINT_END before multiplying, so count * size cannot wrap.
    if (size != 0 && count > (size_t)HINT_END / size) return nullptr;
    size_t bytes = count * size;
    void* p = lowAlloc(bytes);
    if (p == nullptr) return nullptr;
    // large blocks come zero-filled from mmap
    BlockHeader* h = headerOfBlock(p);
    bool fresh = h->sizeClass == LARGE_CLASS;
    LOW_POISON(h, sizeof *h);
    // A small slot may be reused from a free list, so it is cleared.
    if (!fresh) memset(p, 0, bytes);
    return p;
}

// This is the size that was asked for, not the slot size.
size_t lowSize(const void* block) {
    BlockHeader* h = headerOfBlock(block);
    size_t n = h->bytes;
    LOW_POISON(h, sizeof *h);
    return n;
}

void* lowRealloc(void* block, size_t bytes) {
    if (block == nullptr) return lowAlloc(bytes);
    BlockHeader* h = headerOfBlock(block);
    size_t old = h->bytes;
    // Stays in place while the new size plus header fits the slot: a 100-byte block in a 128-byte
    // slot can grow to 112 bytes. Large blocks always move, even when shrinking.
    if (h->sizeClass != LARGE_CLASS && bytes + sizeof(BlockHeader) <= classSlot((int)h->sizeClass)) {
        // it still fits its slot
        LOW_UNPOISON(block, bytes);
        // Shrinking poisons the tail that is no longer part of the block.
        if (bytes < old) LOW_POISON((char*)block + bytes, old - bytes);
        h->bytes = bytes;
        LOW_POISON(h, sizeof *h);
        return block;
    }
    LOW_POISON(h, sizeof *h);
    void* p = lowAlloc(bytes);
    if (p == nullptr) return nullptr;
    memcpy(p, block, old < bytes ? old : bytes);
    // The old block is freed only after the copy. A failed lowAlloc returns before this point, so
    // the old block is left untouched.
    lowFree(block);
    return p;
}

void lowFree(void* block) {
    if (block == nullptr) return;
    BlockHeader* h = headerOfBlock(block);
    if (h->sizeClass == LARGE_CLASS) {
        // Recomputes the mapped length exactly as lowAlloc did.
        size_t mapped = pageRound(h->bytes + sizeof(BlockHeader));
        h->magic = 0;
        munmap(h, mapped);
        return;
    }
    uint32_t c = h->sizeClass;
    // A class outside the table would index past freeLists, so it is treated as a corrupt header.
    if (c >= (uint32_t)CLASS_COUNT) {
        fprintf(stderr, "movane: fatal: the block at %p has a broken header\n", block);
        abort();
    }
    // The next link written below overlays the header's first bytes as well.
    h->magic = 0;
    pthread_mutex_lock(&lowLock);
    FreeBlock* f = (FreeBlock*)h;
    f->next = freeLists[c];
    freeLists[c] = f;
    // Everything after the link is poisoned, so the link stays readable for allocSmall.
    LOW_POISON((char*)h + sizeof(FreeBlock), classSlot((int)c) - sizeof(FreeBlock));
    pthread_mutex_unlock(&lowLock);
}

bool isLowAddress(const void* address) { return (uintptr_t)address < P32_LIMIT; }

void lowPreferLargePages(void* block, size_t bytes) {
#ifdef MADV_HUGEPAGE
    const uintptr_t large = (uintptr_t)2 << 20;
    // Start rounds up and end rounds down to 2 MB: a 6 MB block at 0x40100000 gives 0x40200000 to
    // 0x40600000, which is 4 MB of advice.
    uintptr_t from = ((uintptr_t)block + large - 1) & ~(large - 1);
    uintptr_t to = ((uintptr_t)block + bytes) & ~(large - 1);
    // only advice: a kernel without large pages keeps small ones
    if (to > from) madvise((void*)from, to - from, MADV_HUGEPAGE);
#else
    (void)block;
    (void)bytes;
#endif
}
