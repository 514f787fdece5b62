#include "platform/stack.h"

#include <gtest/gtest.h>
#include <pthread.h>

namespace {

uintptr_t pthreadsLowest() {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
    void* low = nullptr;
    size_t size = 0;
    pthread_attr_getstack(&attr, &low, &size);
    pthread_attr_destroy(&attr);
    return (uintptr_t)low;
}

// The main thread's answer comes from the stack limit, not from pthreads: it may stand
// above pthreads' (never below, which would let a guard run off the stack), by no more
// than what lies above the start's stack end (arguments and environment).
TEST(SysStack, MainThreadLowestIsSafeAndClose) {
    uintptr_t here = (uintptr_t)__builtin_frame_address(0);
    uintptr_t ours = SysStackLowest();
    uintptr_t theirs = pthreadsLowest();
    ASSERT_NE(0u, ours);
    ASSERT_NE(0u, theirs);
    EXPECT_LT(ours, here);
    EXPECT_GE(ours, theirs);
    EXPECT_LT(ours - theirs, (uintptr_t)1 << 20);
}

TEST(SysStack, OtherThreadsAskPthreads) {
    struct Result {
        uintptr_t ours, theirs, here;
    } r = {};
    pthread_t t;
    ASSERT_EQ(0, pthread_create(
                     &t, nullptr,
                     [](void* p) -> void* {
                         Result* out = (Result*)p;
                         out->here = (uintptr_t)__builtin_frame_address(0);
                         out->ours = SysStackLowest();
                         out->theirs = pthreadsLowest();
                         return nullptr;
                     },
                     &r));
    pthread_join(t, nullptr);
    EXPECT_EQ(r.theirs, r.ours);
    EXPECT_NE(0u, r.ours);
    EXPECT_LT(r.ours, r.here);
}

}  // namespace
