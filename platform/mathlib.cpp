/*
 * Loads the system math library with dlopen on the first call to any of the three functions and
 * calls sin, cos and tan through pointers taken from it. pthread_once runs load exactly once
 * across threads, and each wrapper calls it before using its pointer, so no caller needs to
 * initialise anything. Any failure to load ends the process.
 */
#include "platform/mathlib.h"

#include <dlfcn.h>
#include <gnu/lib-names.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>

namespace {

typedef double (*Function)(double);

pthread_once_t g_once = PTHREAD_ONCE_INIT;
Function g_sin;
Function g_cos;
Function g_tan;

void load() {
    // RTLD_NOW resolves the whole library here; RTLD_LOCAL keeps its symbols out of the global
    // lookup scope. The handle is never closed, so the pointers stay valid.
    void* library = dlopen(LIBM_SO, RTLD_NOW | RTLD_LOCAL);
    if (library != nullptr) {
        g_sin = (Function)dlsym(library, "sin");
        g_cos = (Function)dlsym(library, "cos");
        g_tan = (Function)dlsym(library, "tan");
    }
    if (g_sin == nullptr || g_cos == nullptr || g_tan == nullptr) {
        // the C library's own companion: without it the system cannot run programs at all
        fprintf(stderr, "movane: fatal: the math library %s could not be loaded: %s\n", LIBM_SO,
                library == nullptr ? dlerror() : "a function is missing");
        fflush(stderr);
        abort();
    }
}

}  // namespace

double MkMathSin(double x) {
    pthread_once(&g_once, load);
    return g_sin(x);
}

double MkMathCos(double x) {
    pthread_once(&g_once, load);
    return g_cos(x);
}

double MkMathTan(double x) {
    pthread_once(&g_once, load);
    return g_tan(x);
}
