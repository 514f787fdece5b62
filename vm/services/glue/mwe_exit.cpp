// The program's exit status, kept apart from the launch code: the MIDlet natives note it
// and need nothing else of the glue.
#include <pthread.h>
#include <string.h>

#include "platform/atomicword.h"
#include "vm/services/glue/mwe.h"
#include "vm/services/glue/mwe_internal.h"
#include "vm/services/hooks.h"

static int32_t ExitStatus;

void mwe_noteExitStatus(int32_t status) {
    int32_t none = 0;
    atomicDeclare(&ExitStatus);
    if (status == 0) return;
    if (__atomic_compare_exchange_n(&ExitStatus, &none, status, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) return;
    // the run's end may have been noted as a failed start before its cause was known
    int32_t notStarted = MWE_EXIT_NOT_STARTED;
    if (status == MWE_EXIT_FATAL)
        __atomic_compare_exchange_n(&ExitStatus, &notStarted, status, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
}

int32_t mwe_exitStatus(void) { return atomicLoad(&ExitStatus); }

// Noted on the VM thread, taken on the window thread when the run's end is reported.
static pthread_mutex_t FailureLock = PTHREAD_MUTEX_INITIALIZER;
static char StartFailure[START_FAILURE_TEXT_MAX];

static void noteFailure(const char* reason, bool replace) {
    if (reason == nullptr || reason[0] == 0) return;
    pthread_mutex_lock(&FailureLock);
    if (replace || StartFailure[0] == 0) {
        strncpy(StartFailure, reason, sizeof StartFailure - 1);
        StartFailure[sizeof StartFailure - 1] = 0;
    }
    pthread_mutex_unlock(&FailureLock);
}

void mwe_noteStartFailure(const char* reason) { noteFailure(reason, false); }
void mwe_noteFatalStartFailure(const char* reason) { noteFailure(reason, true); }

int32_t mweCopyText(const char* text, char* out, int32_t size) {
    int32_t length = (int32_t)strlen(text);
    if (out != nullptr && size > 0) {
        if (length > size - 1) length = size - 1;
        memcpy(out, text, (size_t)length);
        out[length] = 0;
    }
    return length;
}

int32_t mwe_takeStartFailure(char* out, int32_t size) {
    pthread_mutex_lock(&FailureLock);
    int32_t length = mweCopyText(StartFailure, out, size);
    StartFailure[0] = 0;
    pthread_mutex_unlock(&FailureLock);
    return length;
}
