// The built-in class image's interface: the image a program hands the loader
// (LoaderHooks.classImage), and its areas for tests that check what a run may change:
// the read-only areas never, the writable ones only until the end of the run. The image
// generator (tools/imagegen) writes the definitions; movane_classimage (classes/) builds
// them.
#pragma once

#include <stdint.h>

#include "vm/core/romimage.h"

struct ClassImageArea {
    const char* name;
    const void* start;
    uint32_t bytes;
    int32_t writable;
};

// The image itself.
extern const RomImage MovaneClassImage;

extern const ClassImageArea MovaneClassImageAreas[];
extern const int32_t MovaneClassImageAreaCount;
