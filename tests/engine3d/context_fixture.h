// A 3D engine context over a counting allocator, released when the test ends.
#pragma once

#include "engine3d/engine3d_support.h"
#include "engine3d/m3d_context.h"

namespace e3t {

struct Engine {
    TestAllocator allocator;
    m3d_Context context;
    Engine() { m3d_initContext(&context, allocator.get()); }
    ~Engine() { m3d_releaseContext(&context); }
};

}  // namespace e3t
