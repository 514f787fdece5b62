// The launcher. Between fork and exec the child calls only async-signal-safe functions:
// it was forked from a threaded process.
#include "platform/process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// waitpid is retried when a signal interrupts it. The hook runs only if this pid was actually
// reaped, so a failed wait skips it.
void reap(pid_t pid, ProcessExitHook onExit, void* context) {
    int status = 0;
    pid_t got;
    do {
        got = waitpid(pid, &status, 0);
    } while (got < 0 && errno == EINTR);
    if (got == pid && onExit) onExit((int32_t)pid, status, context);
}

}  // namespace

int ProcessLaunch(const char* folder, const char* program, const char* const* args, ProcessExitHook onExit,
                  void* context, int32_t* pid, int* error) {
    int dummy;
    if (error == nullptr) error = &dummy;
    *error = 0;
    // A name containing '/' is refused, so the path stays directly inside folder.
    if (folder == nullptr || program == nullptr || program[0] == 0 || strchr(program, '/') != nullptr) {
        *error = EINVAL;
        return 0;
    }
    std::string path = std::string(folder) + "/" + program;
    // argv is built before fork, because allocating in the child afterwards would not be
    // async-signal-safe.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (size_t i = 0; args && args[i]; i++) argv.push_back(const_cast<char*>(args[i]));
    argv.push_back(nullptr);

    int pipeFds[2];
    // With close-on-exec, a successful exec closes the child's write end and the parent reads
    // end-of-file. A failed exec writes its errno into the pipe instead.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        *error = errno;
        return 0;
    }
    pid_t child = fork();
    if (child < 0) {
        *error = errno;
        close(pipeFds[0]);
        close(pipeFds[1]);
        return 0;
    }
    if (child == 0) {
        // the parent's blocked signals and ignored SIGPIPE would stay with the program
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        signal(SIGPIPE, SIG_DFL);
        close(pipeFds[0]);
        execv(argv[0], argv.data());
        int why = errno;
        ssize_t n = write(pipeFds[1], &why, sizeof why);
        (void)n;
        // _exit skips the atexit handlers and stdio flushing that the child inherited from the
        // parent.
        _exit(127);
    }
    // The parent must close its write end, or read would never see end-of-file.
    close(pipeFds[1]);
    int why = 0;
    ssize_t n;
    do {
        n = read(pipeFds[0], &why, sizeof why);
    } while (n < 0 && errno == EINTR);
    close(pipeFds[0]);
    // A full int means exec failed; 0 bytes means it succeeded.
    if (n == (ssize_t)sizeof why) {
        // exec failed: the child ends at once; wait for it here
        int status;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        *error = why != 0 ? why : ENOEXEC;
        return 0;
    }
    // The detached thread owns the wait from here on.
    std::thread(reap, child, onExit, context).detach();
    if (pid) *pid = (int32_t)child;
    return 1;
}
