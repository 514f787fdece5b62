// Thread stack bounds from pthreads; for the main thread they follow the stack limit.
#include "platform/stack.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

// The highest address of the main thread's stack in use at program start (glibc's own).
extern "C" void* __libc_stack_end;

namespace {

uintptr_t lowestByPthreads() {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
    void* low = nullptr;
    size_t size = 0;
    int rc = pthread_attr_getstack(&attr, &low, &size);
    pthread_attr_destroy(&attr);
    return rc == 0 ? (uintptr_t)low : 0;
}

}  // namespace

uintptr_t SysStackLowest(void) {
    // For the main thread pthreads reads /proc/self/maps, a third of a millisecond of every
    // start here. The stack may grow to the limit below the top of its mapping; counted
    // from the start's stack end, a little below that top, and leaving the lowest page as
    // the guard, the answer errs on the safe side.
    if (getpid() == gettid()) {
        struct rlimit limit;
        uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
        uintptr_t top = ((uintptr_t)__libc_stack_end + page - 1) & ~(page - 1);
        if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < top)
            return top - (uintptr_t)limit.rlim_cur + page;
    }
    return lowestByPthreads();
}
