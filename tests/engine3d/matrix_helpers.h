// 3 x 4 fixed-point matrices as values, so that tests can compare them whole.
#pragma once

#include <stdint.h>

#include <array>

namespace e3t {

using Mat = std::array<int32_t, 12>;

// The matrix with the given rows of the rotation part and the translation column.
inline Mat rows(std::array<int32_t, 3> r0, std::array<int32_t, 3> r1, std::array<int32_t, 3> r2,
                std::array<int32_t, 3> t) {
    return {r0[0], r0[1], r0[2], t[0], r1[0], r1[1], r1[2], t[1], r2[0], r2[1], r2[2], t[2]};
}

}  // namespace e3t
