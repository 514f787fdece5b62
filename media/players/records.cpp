// The block is taken with room to move the record up to the next aligned address; the
// word just below the record says how far it moved.
#include "media/players/records.h"

#include <string.h>

#include "storage/qmmm.h"

void* mediaRecordAlloc(uint32_t size) {
    const uint32_t room = MEDIA_RECORD_ALIGN + 4;
    if (size > UINT32_MAX - room) return nullptr;
    uint8_t* block = (uint8_t*)qmmm_alloc(size + room);
    if (block == nullptr) return nullptr;
    // at least one word below the record for the shift
    uintptr_t at = ((uintptr_t)block + 4 + MEDIA_RECORD_ALIGN - 1) & ~(uintptr_t)(MEDIA_RECORD_ALIGN - 1);
    uint32_t shift = (uint32_t)(at - (uintptr_t)block);
    memcpy((void*)(at - 4), &shift, 4);
    memset((void*)at, 0, size);
    return (void*)at;
}

void mediaRecordFree(void* record) {
    if (record == nullptr) return;
    uint32_t shift;
    memcpy(&shift, (uint8_t*)record - 4, 4);
    qmmm_free((uint8_t*)record - shift);
}
