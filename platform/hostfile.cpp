// Whole host files read into memory.
#include "platform/hostfile.h"

#include <stdio.h>
#include <sys/stat.h>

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

bool HostFileReadAll(const char* path, std::vector<uint8_t>* bytes) {
    return HostFileReadBounded(path, 0x7FFFFFFE, bytes) == HOSTFILE_OK;
}
