// The services' hook table and its defaults.
#include "vm/services/hooks.h"

#include "vm/core/hooks.h"
#include "vm/loader/hooks.h"
#include "vm/services/events.h"
#include "vm/services/properties.h"
#include "vm/services/vmreset.h"
#include "vm/services/vmstate.h"

// Sets *valueLength to 0 when a pointer is given and returns null, so a caller that reads the
// length before testing the result still sees an empty value.
static const uint16_t* noPlatformProperty(const uint16_t*, int32_t, int32_t* valueLength) {
    if (valueLength != nullptr) *valueLength = 0;
    return nullptr;
}

static void noSoftkeys() {}
static void noExitStatus(int32_t) {}
static void noStartFailure(const char*) {}

// The entries follow the field order of VmServiceHooks: property lookup, soft-key reset, exit
// status, start failure.
constexpr VmServiceHooks DefaultServiceHooks = {noPlatformProperty, noSoftkeys, noExitStatus, noStartFailure};

// Starts as the defaults, so every hook can be called before start-up fills the table.
VMHOOKS VmServiceHooks ServiceHooks = DefaultServiceHooks;

static void abortRun() { mvVmAbort(mvVm_getVmId()); }

// Uses | rather than ||, so all three wake calls run even when an earlier one returns non-zero.
static int32_t wakeEveryKind() { return mvK6Event_wakeKind1() | mvK6Event_wakeKind2() | mvK6Event_wakeKind3(); }

// Only writes entries of CoreHooks and LoaderHooks, so it must run before the core or kvm_main
// calls through them.
void installRuntimeServices() {
    CoreHooks.isStopRequested = mvVm_isStopRequested;
    CoreHooks.abortRun = abortRun;
    CoreHooks.pendingEventTotal = mvK6Event_pendingTotal;
    CoreHooks.threadsWaitingForEvents = mvK6Event_waitingThreads;
    CoreHooks.wakeEventThreads = wakeEveryKind;
    CoreHooks.hasPendingVmEvents = mvK6Event_hasPendingEvents;
    CoreHooks.clearWake = mvVm_clearWake;
    CoreHooks.resendPendingVmEvents = mvK6Event_resendPendingWhenReady;
    LoaderHooks.mvK6Event_initialize = mvK6Event_initialize;
    LoaderHooks.mvVm_isExitRequested = mvVm_isExitRequested;
    LoaderHooks.mvVm_allocWorkBuffer = mvVm_allocWorkBuffer;
    LoaderHooks.mvVmEvent_started = mvVmEvent_started;
    LoaderHooks.mvVmClock_start = mvVmClock_start;
}
