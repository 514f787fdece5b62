// Whole host files read into memory.
#include "platform/hostfile.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/lowmem.h"

HostFileResult HostFileReadBounded(const char* path, uint32_t maxBytes, std::vector<uint8_t>* bytes) {
    // stat first: opening a FIFO for reading would wait for a writer
    struct stat info;
    if (stat(path, &info) != 0) return HOSTFILE_UNREADABLE;
    if (!S_ISREG(info.st_mode)) return HOSTFILE_NOT_REGULAR;
    if ((uint64_t)info.st_size > maxBytes) return HOSTFILE_TOO_LARGE;
    FILE* f = fopen(path, "rb");
    if (f == nullptr) return HOSTFILE_UNREADABLE;
    // straight into the vector at the size the stat gave: no buffer to copy through and
    // no growing copies of the whole file (pages a program start pays for)
    size_t start = bytes->size();
    size_t expected = (size_t)info.st_size;
    bytes->resize(start + expected);
    size_t got = expected > 0 ? fread(bytes->data() + start, 1, expected, f) : 0;
    bytes->resize(start + got);
    // a file that grew since the stat is read on, to be refused when it is too large
    uint8_t buffer[4096];
    size_t n;
    bool tooLarge = false;
    while (got == expected && !tooLarge && (n = fread(buffer, 1, sizeof buffer, f)) > 0) {
        bytes->insert(bytes->end(), buffer, buffer + n);
        tooLarge = bytes->size() - start > maxBytes;
    }
    bool ok = !ferror(f);
    fclose(f);
    if (tooLarge) {
        bytes->resize(start);
        return HOSTFILE_TOO_LARGE;
    }
    return ok ? HOSTFILE_OK : HOSTFILE_UNREADABLE;
}

HostFileResult HostFileReadBoundedLow(const char* path, uint32_t maxBytes, uint8_t** block, uint32_t* size) {
    struct stat info;
    if (stat(path, &info) != 0) return HOSTFILE_UNREADABLE;
    if (!S_ISREG(info.st_mode)) return HOSTFILE_NOT_REGULAR;
    if ((uint64_t)info.st_size > maxBytes) return HOSTFILE_TOO_LARGE;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return HOSTFILE_UNREADABLE;
    // Read where the bytes will stay: the pages of a copy are what a program start pays
    // for. One byte more than the stat gave tells a file that grew since.
    size_t expected = (size_t)info.st_size;
    uint8_t* low = (uint8_t*)lowAlloc(expected + 1);
    size_t got = 0;
    bool failed = low == nullptr;
    while (!failed && got < expected + 1) {
        ssize_t n = read(fd, low + got, expected + 1 - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failed = n < 0;
            break;
        }
        got += (size_t)n;
    }
    close(fd);
    if (failed || got > expected) {
        lowFree(low);
        if (failed) return HOSTFILE_UNREADABLE;
        // it changed while read: take it as the vector reading takes a growing file
        std::vector<uint8_t> bytes;
        HostFileResult result = HostFileReadBounded(path, maxBytes, &bytes);
        if (result != HOSTFILE_OK) return result;
        got = bytes.size();
        low = got > 0 ? (uint8_t*)lowAlloc(got) : nullptr;
        if (got > 0 && low == nullptr) return HOSTFILE_UNREADABLE;
        if (got > 0) memcpy(low, bytes.data(), got);
    }
    if (got == 0) {
        lowFree(low);
        low = nullptr;
    }
    *block = low;
    *size = (uint32_t)got;
    return HOSTFILE_OK;
}

bool HostFileReadAll(const char* path, std::vector<uint8_t>* bytes) {
    return HostFileReadBounded(path, 0x7FFFFFFE, bytes) == HOSTFILE_OK;
}
