// The low-memory allocator and the checked 32-bit address words.
#include "platform/lowmem.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "platform/p32.h"

namespace {

// Ranges are half-open, [first, first + second); two overlap when each starts before the other
// ends, so touching blocks such as (0, 16) and (16, 16) do not count, since 16 < 16 fails.
bool overlaps(const std::pair<uintptr_t, size_t>& a, const std::pair<uintptr_t, size_t>& b) {
    return a.first < b.first + b.second && b.first < a.first + a.second;
}

// Whether the mapping holding the address carries the large-page advice ("hg" among
// its flags in /proc/self/smaps).
bool largePagesAdvised(uintptr_t address) {
    // If smaps cannot be opened the answer is false, so every probe would then read as not
    // advised.
    FILE* f = fopen("/proc/self/smaps", "r");
    if (f == nullptr) return false;
    char line[512];
    bool inside = false, advised = false;
    while (fgets(line, sizeof line, f) != nullptr) {
        // a mapping's own line starts with its range; its fields' names end in ':'
        const char* space = strchr(line, ' ');
        // A field line such as "Size:   4 kB" has a colon just before its first space, and a
        // mapping's range line does not, so only range lines reach the sscanf below.
        bool field = space != nullptr && space > line && space[-1] == ':';
        unsigned long from, to;
        if (!field && sscanf(line, "%lx-%lx ", &from, &to) == 2) {
            // The range's end is exclusive; inside follows whichever mapping line came last, so
            // only the VmFlags of the mapping holding the address can set the answer.
            inside = address >= from && address < to;
        } else if (inside && strncmp(line, "VmFlags:", 8) == 0) {
            // The first VmFlags seen inside the matching mapping decides, and reading stops there.
            advised = strstr(line, " hg") != nullptr;
            break;
        }
    }
    fclose(f);
    return advised;
}

}  // namespace

TEST(LowMemory, LargePagesAreAskedForWholeAlignedStretchesOnly) {
    if (access("/sys/kernel/mm/transparent_hugepage/enabled", F_OK) != 0)
        GTEST_SKIP() << "the kernel has no large pages";
    // The large-page stretch is 2 MB; advice is expected only on whole stretches lying wholly
    // inside the advised block.
    const uintptr_t mb2 = (uintptr_t)2 << 20;
    struct Case {
        const char* name;
        size_t offset, bytes;             // of the advised block, from a 2 MB boundary
        size_t firstAdvised, endAdvised;  // from the same boundary; equal: none
    } cases[] = {
        {"aligned whole stretches", 0, 2 * mb2, 0, 2 * mb2},
        {"unaligned ends", 4096 + 16, 3 * mb2, mb2, 3 * mb2},
        {"less than one stretch", 16, mb2, 0, 0},
        {"one stretch between two part ones", mb2 / 2, 2 * mb2, mb2, 2 * mb2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Twelve MB leaves room for a 2 MB boundary plus the eight probed MB after it, wherever
        // the mapping starts: the boundary lies less than 2 MB past the start, and the largest
        // block ends 6 MB + 4112 past the boundary.
        size_t mapped = 6 * mb2;
        char* pages = (char*)lowMapPages(mapped);
        ASSERT_NE(nullptr, pages);
        // Rounds up to the next 2 MB boundary, e.g. 0x40123000 becomes 0x40200000; an address
        // already on a boundary stays.
        uintptr_t boundary = ((uintptr_t)pages + mb2 - 1) & ~(mb2 - 1);
        lowPreferLargePages((void*)(boundary + c.offset), c.bytes);
        // Probes every 1 MB over the first 8 MB, two probes per stretch. For "one stretch between
        // two part ones" the block runs from 1 MB to 5 MB, so only the probes at 2 MB and 3 MB
        // should be advised.
        for (uintptr_t at = boundary; at < boundary + 4 * mb2; at += mb2 / 2) {
            uintptr_t from = at - boundary;
            bool expected = from >= c.firstAdvised && from < c.endAdvised;
            EXPECT_EQ(expected, largePagesAdvised(at)) << "at " << from / 1024 << " KB";
        }
        // the pages stay usable either way
        memset(pages, 0x5A, mapped);
        EXPECT_EQ(0x5A, pages[mapped - 1]);
        lowUnmapPages(pages, mapped);
    }
}

TEST(LowMemory, BlocksLieInTheWindowAlignedAndApart) {
    // Sizes straddle 16, 1024 and 256 KB as well as zero, and three blocks of each size are taken
    // so that blocks of equal size are checked against each other too.
    const size_t sizes[] = {0, 1, 15, 16, 17, 100, 1000, 1024, 1025, 4000, 70000, 255 << 10, 256 << 10, 3 << 20};
    std::vector<std::pair<uintptr_t, size_t>> blocks;
    for (size_t size : sizes) {
        for (int copy = 0; copy < 3; copy++) {
            uint8_t* p = (uint8_t*)lowAlloc(size);
            ASSERT_NE(nullptr, p) << size;
            // Tests the block's end as well as its start, so a block running past the window's top
            // would fail.
            EXPECT_TRUE(isLowAddress(p + size)) << size;
            EXPECT_EQ(0u, (uintptr_t)p % 16) << size;
            // The size given back is the one asked for, e.g. 17 and not a rounded-up 32.
            EXPECT_EQ(size, lowSize(p)) << size;
            memset(p, 0xA5, size);
            // A zero-size block is recorded as one byte, so two zero-size blocks handed the same
            // address would show as overlapping.
            blocks.push_back({(uintptr_t)p, std::max<size_t>(size, 1)});
        }
    }
    for (size_t i = 0; i < blocks.size(); i++) {
        for (size_t j = i + 1; j < blocks.size(); j++)
            EXPECT_FALSE(overlaps(blocks[i], blocks[j])) << "blocks " << i << " and " << j;
    }
    for (auto& b : blocks) lowFree((void*)b.first);
}

TEST(LowMemory, CallocClearsAndReallocKeepsTheContent) {
    struct Case {
        const char* name;
        size_t from, to;
    };
    const Case cases[] = {
        {"grows within its slot", 20, 24},
        {"grows to another class", 40, 3000},
        {"shrinks", 3000, 10},
        {"small to large", 100, 1 << 20},
        {"large to small", 1 << 20, 64},
        {"large to larger", 300 << 10, 2 << 20},
    };
    for (const Case& k : cases) {
        // a reused block must come back cleared too
        uint8_t* dirty = (uint8_t*)lowAlloc(k.from);
        memset(dirty, 0xFF, k.from);
        lowFree(dirty);
        uint8_t* p = (uint8_t*)lowCalloc(k.from, 1);
        ASSERT_NE(nullptr, p) << k.name;
        EXPECT_TRUE(std::all_of(p, p + k.from, [](uint8_t b) { return b == 0; })) << k.name;
        // A byte pattern of i * 7, cut to eight bits, shows any shifted or lost byte after the
        // move.
        for (size_t i = 0; i < k.from; i++) p[i] = (uint8_t)(i * 7);
        uint8_t* q = (uint8_t*)lowRealloc(p, k.to);
        ASSERT_NE(nullptr, q) << k.name;
        EXPECT_TRUE(isLowAddress(q + k.to)) << k.name;
        EXPECT_EQ(k.to, lowSize(q)) << k.name;
        // Only the shorter length must survive: shrinking 3000 to 10 checks ten bytes.
        size_t kept = std::min(k.from, k.to);
        bool same = true;
        for (size_t i = 0; i < kept; i++) same &= q[i] == (uint8_t)(i * 7);
        EXPECT_TRUE(same) << k.name;
        lowFree(q);
    }
    // SIZE_MAX / 2 times 4 overflows size_t; the test expects null here rather than a block sized
    // by the wrapped product.
    EXPECT_EQ(nullptr, lowCalloc(SIZE_MAX / 2, 4)) << "an overflowing product";
}

// When the window is full, an allocation answers null and the process goes on; freed
// room can be had again.
TEST(LowMemory, AnExhaustedWindowAnswersNull) {
    // 64 chunks of 64 MB would be 4 GB, so the loop must stop on a null before its last round.
    const size_t chunk = 64u << 20;
    std::vector<void*> taken;
    for (int i = 0; i < 64; i++) {
        void* p = lowMapPages(chunk);
        if (p == nullptr) break;
        taken.push_back(p);
    }
    ASSERT_FALSE(taken.empty());
    ASSERT_LT(taken.size(), 64u) << "the window holds less than 4 GB";
    // what is left is less than a chunk, however the rest was split
    EXPECT_EQ(nullptr, lowMapPages(chunk));
    EXPECT_EQ(nullptr, lowAlloc(chunk));
    EXPECT_EQ(nullptr, lowAlloc((size_t)1 << 40)) << "larger than the window";
    // A request for zero pages is expected to be refused too.
    EXPECT_EQ(nullptr, lowMapPages(0));
    for (void* p : taken) lowUnmapPages(p, chunk);
    // With all chunks unmapped, a chunk-sized block must fit again.
    void* again = lowAlloc(chunk);
    EXPECT_NE(nullptr, again);
    lowFree(again);
}

TEST(LowMemory, ThreadsAllocateAndFreeAtOnce) {
    const int threads = 4, rounds = 2000;
    std::vector<std::vector<std::pair<uintptr_t, size_t>>> kept(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; t++) {
        workers.emplace_back([t, &kept] {
            std::vector<uint8_t*> live;
            for (int i = 0; i < rounds; i++) {
                // Sizes cycle through 1 to 900 in steps of 37, mixing small and larger blocks.
                size_t size = (size_t)(i * 37 % 900) + 1;
                uint8_t* p = (uint8_t*)lowAlloc(size);
                // A refused block ends this worker early, leaving its list short; the count check
                // after the join reports that.
                if (p == nullptr) return;
                // Each thread fills with its own index, so a block handed to two threads shows up
                // in the content check.
                memset(p, t, size);
                live.push_back(p);
                // Every third round frees the oldest live block, so each thread keeps 2000 - 666 =
                // 1334 blocks.
                if (i % 3 == 2) {
                    lowFree(live.front());
                    live.erase(live.begin());
                }
            }
            for (uint8_t* p : live) kept[t].push_back({(uintptr_t)p, lowSize(p)});
        });
    }
    for (auto& w : workers) w.join();
    std::vector<std::pair<uintptr_t, size_t>> all;
    for (int t = 0; t < threads; t++) {
        ASSERT_EQ((size_t)(rounds - rounds / 3), kept[t].size()) << "thread " << t << " was refused a block";
        for (auto& b : kept[t]) {
            // each block still holds its own thread's bytes
            const uint8_t* p = (const uint8_t*)b.first;
            EXPECT_TRUE(std::all_of(p, p + b.second, [t](uint8_t v) { return v == t; })) << "thread " << t;
            all.push_back(b);
        }
    }
    // Once sorted by address, any overlap must also show between some pair of neighbours, since
    // every size is at least one; neighbours are all that is compared.
    std::sort(all.begin(), all.end());
    for (size_t i = 1; i < all.size(); i++) EXPECT_FALSE(overlaps(all[i - 1], all[i]));
    for (auto& b : all) lowFree((void*)b.first);
}

TEST(CheckedWords, LowAddressesRoundTrip) {
    int* p = (int*)lowAlloc(sizeof(int));
    // The word is built from a low address and must give back the same pointer.
    P32<int> word = p;
    EXPECT_EQ(p, word.get());
    EXPECT_EQ(p32Word(p), word.w);
    EXPECT_EQ(p, p32Ptr<int>(p32Cell(p)));
    // A null pointer is taken as a word, and the test expects it to read as false and as a null
    // pointer again.
    P32<int> none = nullptr;
    EXPECT_FALSE(none);
    EXPECT_EQ(nullptr, (int*)none);
    lowFree(p);
}

// A store of an address above the window ends the program and names the address.
TEST(CheckedWordsDeathTest, AnAddressAboveTheWindowIsFatal) {
    // An ordinary mmap with no hint; the assertion below stops the test if it happens to land low.
    void* high = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(MAP_FAILED, high);
    ASSERT_FALSE(isLowAddress(high));
    char expected[64];
    snprintf(expected, sizeof expected, "address %p does not fit a 32-bit word", high);
    // The store runs in a child process, so the death ends only that process, and its output must
    // match the message naming the address.
    EXPECT_DEATH(
        {
            P32<char> word;
            word = (char*)high;
        },
        expected);
    EXPECT_DEATH(p32Cell(high), expected);
    int local = 0;
    // Only the fixed part of the message is matched here, with no address in the pattern.
    EXPECT_DEATH(p32Word(&local), "does not fit a 32-bit word") << "a stack address";
    munmap(high, 4096);
}

namespace {
// An empty function defined in this program, so its address lies in the program's own code.
void programFunction() {}
}  // namespace

// A function kept in a word must be the program's own: a library's code lies above the
// window (the program names it through its own entry), and data is no function.
TEST(CheckedWordsDeathTest, OnlyTheProgramsFunctionsFitAFunctionWord) {
    P32Fn<void (*)()> word = programFunction;
    EXPECT_EQ((void (*)())programFunction, word.get());
    EXPECT_TRUE(isProgramCode((const void*)&programFunction));
    // memcpy looked up through dlsym gives the C library's code, not this program's.
    const void* library = dlsym(RTLD_DEFAULT, "memcpy");
    ASSERT_NE(nullptr, library);
    EXPECT_FALSE(isProgramCode(library)) << "the C library's own code";
    // Static data belongs to the program's image but is no code, so storing it as a function must
    // end the program too.
    static int data;
    EXPECT_DEATH(p32Function(&data), "lies outside the program's code");
    EXPECT_DEATH(p32Function(library), "lies outside the program's code");
}
