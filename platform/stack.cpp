// Thread stack bounds from pthreads; for the main thread they follow the stack limit.
#include "platform/stack.h"

#include <pthread.h>
#include <string.h>
#include <sys/auxv.h>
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
    // For the main thread pthreads reads /proc/self/maps, a tenth of a millisecond of every
    // start here. The stack may grow down to the limit below the top of its mapping, and
    // that top lies just above the program's file name, the last string the kernel put
    // there; anything unexpected asks pthreads.
    if (getpid() == gettid()) {
        const char* name = (const char*)getauxval(AT_EXECFN);
        struct rlimit limit;
        if (name != nullptr && getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
            uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
            uintptr_t top = ((uintptr_t)name + strlen(name) + 1 + sizeof(void*) + page - 1) & ~(page - 1);
            uintptr_t end = (uintptr_t)__libc_stack_end;
            if (top > end && top - end < limit.rlim_cur && limit.rlim_cur < top) return top - (uintptr_t)limit.rlim_cur;
        }
    }
    return lowestByPthreads();
}
