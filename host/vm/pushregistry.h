// The running suite's push registrations for the PushRegistry natives.
#pragma once

#include <stdint.h>

// The suite whose registrations PushRegistry sees (set before each run; -1 none).
void PushRegistrySetSuite(int32_t suite);
// Fills the natives' table and the store's push porting and signature check slots.
void installPushRegistry(void);
