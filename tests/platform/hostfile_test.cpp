#include "platform/hostfile.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/lowmem.h"

namespace {

class HostFileTest : public ::testing::Test {
protected:
    std::string dir;

    void SetUp() override {
        std::string pattern = std::string(::testing::TempDir()) + "movane_hostfile_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(&pattern[0]));
        dir = pattern;
    }
    void TearDown() override {
        std::string clean = "rm -rf '" + dir + "'";
        EXPECT_EQ(0, system(clean.c_str()));
    }
    std::string file(const char* name, size_t size) {
        std::string path = dir + "/" + name;
        FILE* f = fopen(path.c_str(), "wb");
        for (size_t i = 0; i < size; i++) fputc((int)(i * 7 % 251), f);
        fclose(f);
        return path;
    }
};

// Files of sizes around the readings' own chunks and pages (300000: beyond the small
// blocks of low memory, pages of its own); the bound is inclusive.
const struct SizeCase {
    size_t size;
    uint32_t bound;
    HostFileResult result;
} SizeCases[] = {
    {0, 10, HOSTFILE_OK},
    {1, 10, HOSTFILE_OK},
    {4095, 1 << 20, HOSTFILE_OK},
    {4097, 1 << 20, HOSTFILE_OK},
    {65537, 1 << 20, HOSTFILE_OK},
    {300000, 300000, HOSTFILE_OK},
    {300001, 300000, HOSTFILE_TOO_LARGE},
};

// Read whole and appended to what the vector held.
TEST_F(HostFileTest, RegularFilesAreAppendedWhole) {
    for (const SizeCase& c : SizeCases) {
        std::string path = file("input.jar", c.size);
        std::vector<uint8_t> bytes = {1, 2, 3};
        EXPECT_EQ(c.result, HostFileReadBounded(path.c_str(), c.bound, &bytes)) << c.size;
        if (c.result != HOSTFILE_OK) {
            EXPECT_EQ(3u, bytes.size()) << "a refused file leaves what was there";
            continue;
        }
        ASSERT_EQ(3 + c.size, bytes.size()) << c.size;
        bool same = true;
        for (size_t i = 0; i < c.size; i++) same = same && bytes[3 + i] == (uint8_t)(i * 7 % 251);
        EXPECT_TRUE(same) << c.size;
    }
}

TEST_F(HostFileTest, WhatIsNoRegularFileIsNeverRead) {
    std::vector<uint8_t> bytes;
    std::string fifo = dir + "/pipe";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    // opening a FIFO for reading would wait for a writer that never comes
    EXPECT_EQ(HOSTFILE_NOT_REGULAR, HostFileReadBounded(fifo.c_str(), 100, &bytes));
    EXPECT_EQ(HOSTFILE_NOT_REGULAR, HostFileReadBounded(dir.c_str(), 100, &bytes));
    EXPECT_EQ(HOSTFILE_UNREADABLE, HostFileReadBounded((dir + "/missing").c_str(), 100, &bytes));
    EXPECT_TRUE(bytes.empty());
}

// The low-memory form: the same files whole in one block below the word limit, no block
// for an empty one, and the outputs untouched when a file is refused.
TEST_F(HostFileTest, RegularFilesReadIntoLowMemory) {
    for (const SizeCase& c : SizeCases) {
        std::string path = file("input.jar", c.size);
        uint8_t marker = 0;
        uint8_t* block = &marker;
        uint32_t size = 12345;
        EXPECT_EQ(c.result, HostFileReadBoundedLow(path.c_str(), c.bound, &block, &size)) << c.size;
        if (c.result != HOSTFILE_OK) {
            EXPECT_EQ(&marker, block) << c.size;
            EXPECT_EQ(12345u, size) << c.size;
            continue;
        }
        ASSERT_EQ(c.size, size);
        if (c.size == 0) {
            EXPECT_EQ(nullptr, block);
            continue;
        }
        ASSERT_NE(nullptr, block);
        EXPECT_LT((uintptr_t)block + size, (uintptr_t)1 << 32);
        bool same = true;
        for (size_t i = 0; i < c.size; i++) same = same && block[i] == (uint8_t)(i * 7 % 251);
        EXPECT_TRUE(same) << c.size;
        lowFree(block);
    }
    uint8_t* block = nullptr;
    uint32_t size = 0;
    std::string fifo = dir + "/pipe";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    EXPECT_EQ(HOSTFILE_NOT_REGULAR, HostFileReadBoundedLow(fifo.c_str(), 100, &block, &size));
    EXPECT_EQ(HOSTFILE_NOT_REGULAR, HostFileReadBoundedLow(dir.c_str(), 100, &block, &size));
    EXPECT_EQ(HOSTFILE_UNREADABLE, HostFileReadBoundedLow((dir + "/missing").c_str(), 100, &block, &size));
    EXPECT_EQ(nullptr, block);
    // a file with more bytes than its stat gave (as one that grew while read) is read whole
    ASSERT_EQ(HOSTFILE_OK, HostFileReadBoundedLow("/proc/self/status", 1 << 20, &block, &size));
    ASSERT_NE(nullptr, block);
    EXPECT_GT(size, 5u);
    EXPECT_EQ("Name:", std::string((const char*)block, 5));
    lowFree(block);
}

}  // namespace
