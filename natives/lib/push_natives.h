// Natives of javax.microedition.io.PushRegistry over the running suite's push
// registrations, which the host lists through a table it fills.
#pragma once

#include <stdint.h>

struct PushRegistryHooks {
    // The number of registrations of the running suite.
    int32_t (*count)(void);
    // Field 0 the connection ("scheme://:port"), 1 the MIDlet's class, 2 the filter of
    // registration index, NUL-terminated in out; 0, or -1 when there is none.
    int32_t (*field)(int32_t index, int32_t which, char* out, int32_t size);
    // Removes registration index; 1 when removed.
    int32_t (*remove)(int32_t index);
};

extern const PushRegistryHooks DefaultPushRegistryHooks;  // no registrations
// Takes the table; null gives the defaults back.
void push_setRegistryHooks(const PushRegistryHooks* hooks);

void Java_javax_microedition_io_PushRegistry_nativeCount();
void Java_javax_microedition_io_PushRegistry_nativeField();
void Java_javax_microedition_io_PushRegistry_nativeRemove();
