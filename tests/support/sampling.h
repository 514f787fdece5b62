// Long enumerations (every crash step) run whole in one build and sampled in the other:
// MOVANE_TEST_SAMPLE=n in a test's environment keeps the first and the last case and
// every n-th between them.
#pragma once

#include <cstdlib>

inline int testSampleStride() {
    const char* setting = getenv("MOVANE_TEST_SAMPLE");
    int n = setting != nullptr ? atoi(setting) : 1;
    return n > 1 ? n : 1;
}

// Whether case `at` of first..last runs.
inline bool sampledCase(int at, int first, int last) {
    int n = testSampleStride();
    return n == 1 || at == first || at == last || (at - first) % n == 0;
}
