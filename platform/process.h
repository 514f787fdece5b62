// Starting another program: fork and exec of a file in a folder, with no shell between
// (the arguments reach the program as given). The start is reported truly: the child
// tells its parent through a close-on-exec pipe when exec fails, so a missing or
// non-executable program is an error here, not an exit status later. Every started
// child is waited for by a reaper thread of its own, which then calls the exit hook;
// no zombie stays behind.
#pragma once

#include <stdint.h>

// Called on the reaper thread once the child has ended: status as waitpid gives it.
typedef void (*ProcessExitHook)(int32_t pid, int status, void* context);

// Starts folder + "/" + program with args (the arguments after the program's name,
// ending with null; null for none). 1 with *pid when the program runs; 0 with the errno
// value in *error when it could not start (the child, if one was made, is reaped).
// onExit may be null.
int ProcessLaunch(const char* folder, const char* program, const char* const* args, ProcessExitHook onExit,
                  void* context, int32_t* pid, int* error);
