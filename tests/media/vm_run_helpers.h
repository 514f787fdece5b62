// Running test code inside a VM run of the media tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "support/vmasm.h"

namespace mt {

// Runs fn inside a VM run with a small heap; the run must end cleanly.
inline void insideRun(const std::function<void()>& fn) {
    vmasm::Vm vm;
    vm.heapBytes = 256 * 1024;
    vmasm::RunResult r = vm.inside(fn);
    ASSERT_EQ(0, r.exitCode) << r.trace;
}

}  // namespace mt
