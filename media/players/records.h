// Records of the players from the storage arena at their natural alignment. The arena's
// blocks are 4-byte aligned, as its 32-bit layout keeps them; the players' records hold
// 8-byte pointers and times, which must not sit at an address that is not a multiple
// of 8.
#pragma once

#include <stdint.h>

enum { MEDIA_RECORD_ALIGN = 8 };

// A zero-filled record of size bytes at a multiple of MEDIA_RECORD_ALIGN; null when the
// arena has no room.
void* mediaRecordAlloc(uint32_t size);
// Releases a record of mediaRecordAlloc; null does nothing.
void mediaRecordFree(void* record);
