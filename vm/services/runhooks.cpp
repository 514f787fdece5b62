// The run's table of loader services, with defaults that do the least.
#include "vm/services/runhooks.h"

#include "platform/vmsections.h"

// Returns -1, so a run started without loader hooks fails in kvm_main's place.
static int32_t noKvmMain(int, char**) { return -1; }
static int32_t noMemoryFile(const char*, const uint8_t*, int32_t (*)(uint8_t*, int32_t, int32_t), int32_t) {
    return -1;
}
static void noUnregister(const char*, int32_t) {}
static void nothing(void) {}
// Its -1 is the answer the header gives for a scheme that is taken or the table full.
static int32_t noScheme(const char*, const char*) { return -1; }

// The entries follow the field order of VmRunHooks; nothing stands in for each of the five entries
// that take and return nothing.
static const VmRunHooks DefaultRunHooks = {noKvmMain, noMemoryFile, noUnregister, nothing, nothing,
                                           nothing,   nothing,      nothing,      nothing, noScheme};

// Kept across the run reset by the run start, like the key map the host installs.
static VMBSS VmRunHooks RunHooks;
// Non-zero only after a non-null table was given; mvRunHooks reads it to pick RunHooks over the
// defaults.
static VMBSS int32_t RunHooksSet;

// Never returns a table with a null entry: RunHooks is only chosen after mvVm_setRunHooks has
// filled every slot.
const VmRunHooks* mvRunHooks(void) { return RunHooksSet ? &RunHooks : &DefaultRunHooks; }

// A null entry in the given table is replaced by the default, which keeps the rule that every
// entry of the table in force is set.
template <typename Fn>
static void take(Fn* slot, Fn given, Fn fallback) {
    *slot = given != nullptr ? given : fallback;
}

// Copies each entry, so the caller's table need not outlive the call; null clears the flag and
// leaves RunHooks as it was, unused until another table is set.
void mvVm_setRunHooks(const VmRunHooks* hooks) {
    RunHooksSet = hooks != nullptr;
    if (hooks == nullptr) return;
    const VmRunHooks& d = DefaultRunHooks;
    take(&RunHooks.kvmMain, hooks->kvmMain, d.kvmMain);
    take(&RunHooks.registerMemoryFile, hooks->registerMemoryFile, d.registerMemoryFile);
    take(&RunHooks.unregisterMemoryFile, hooks->unregisterMemoryFile, d.unregisterMemoryFile);
    take(&RunHooks.resetRegistries, hooks->resetRegistries, d.resetRegistries);
    take(&RunHooks.initNativeStackLimit, hooks->initNativeStackLimit, d.initNativeStackLimit);
    take(&RunHooks.suspendPlatformResources, hooks->suspendPlatformResources, d.suspendPlatformResources);
    take(&RunHooks.resumePlatformResources, hooks->resumePlatformResources, d.resumePlatformResources);
    take(&RunHooks.finalizePlatformResources, hooks->finalizePlatformResources, d.finalizePlatformResources);
    take(&RunHooks.closeOpenFiles, hooks->closeOpenFiles, d.closeOpenFiles);
    take(&RunHooks.registerScheme, hooks->registerScheme, d.registerScheme);
}
