// The descriptor interface handed to the suite store.
#include "vm/services/descriptor_store.h"

#include "vm/services/descriptor.h"

// Gathers the descriptor functions into one constant table, filled by position in the field order
// of QmmsDescriptorOps; QamsStoreOps hands out its address, which is valid for the whole run.
static const QmmsDescriptorOps StoreOps = {
    QamsEnvInitializeWith,
    QamsEnvFinalize,
    QamsJadOpen,
    QamsManifestOpen,
    QamsJadClose,
    QamsJarOpen,
    QamsJarClose,
    QamsDescriptorCheckProfiles,
    QamsDescriptorCheckRequired,
    QamsDescriptorVerifyMatch,
    QamsDescriptorMerge,
    QamsDescriptorGetValueByKey,
    QamsDescriptorGetVersion,
    QamsGetListElement,
    QamsJarGetEntrySize,
    QamsJarReadEntry,
};

const QmmsDescriptorOps* QamsStoreOps(void) { return &StoreOps; }
