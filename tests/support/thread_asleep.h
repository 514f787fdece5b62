// Test support: waits until another thread has blocked in the kernel, so that a test
// that checks that a lock or a wait holds a thread back looks only once the thread
// has tried and is held (or has got through, which the test then sees).
#pragma once

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

inline pid_t ThreadKernelId() { return (pid_t)syscall(SYS_gettid); }

// The state letter of a thread of this process in /proc ('R', 'S', 'D' ...), or 0.
inline char ThreadState(pid_t tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return 0;
    // the name in parentheses may hold spaces: the state follows the last ')'
    size_t close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size()) return 0;
    return line[close + 2];
}

// Until the thread sleeps in the kernel or passed() holds (it got through); false when
// neither came within the limit.
inline bool WaitUntilAsleepOrPassed(pid_t tid, const std::function<bool()>& passed,
                                    std::chrono::milliseconds limit = std::chrono::milliseconds(20000)) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (passed()) return true;
        char state = ThreadState(tid);
        if (state == 'S') return true;
        std::this_thread::yield();
    }
    return false;
}
