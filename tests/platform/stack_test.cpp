#include "platform/stack.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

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

// The main thread's answer comes from the stack limit and the top of the stack, not from
// pthreads: never below pthreads' (a guard would run off the stack), and not far above
// (it would take stack the program has). Run with stacks of other limits and
// environments of other sizes too (below), since the top moves with them.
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

// The case above again in a fresh process of this program for each stack limit and size
// of environment: the file name's place, and so the top, moves with both.
TEST(SysStack, MainThreadLowestUnderOtherLimitsAndEnvironments) {
    struct Case {
        rlim_t limit;
        size_t environment;
    } cases[] = {{8u << 20, 0}, {8u << 20, 100000}, {1u << 20, 5000}, {64u << 20, 3000}, {512u << 10, 70000}};
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = 0;
    struct rlimit saved;
    ASSERT_EQ(0, getrlimit(RLIMIT_STACK, &saved));
    for (const Case& c : cases) {
        std::string filler = "FILLER=" + std::string(c.environment, 'x');
        char* argv[] = {self, (char*)"--gtest_filter=SysStack.MainThreadLowestIsSafeAndClose", nullptr};
        char* envp[] = {&filler[0], nullptr};
        struct rlimit limit = {c.limit, saved.rlim_max};
        ASSERT_EQ(0, setrlimit(RLIMIT_STACK, &limit));
        pid_t child = -1;
        int spawned = posix_spawn(&child, self, nullptr, nullptr, argv, envp);
        setrlimit(RLIMIT_STACK, &saved);
        ASSERT_EQ(0, spawned);
        int status = -1;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (waitpid(child, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
                FAIL() << "the child did not end";
            }
            usleep(1000);
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.limit << " " << c.environment;
    }
}

}  // namespace
