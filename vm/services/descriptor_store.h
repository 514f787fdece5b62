// The descriptor interface as the suite store's install requests take it.
#pragma once

#include "storage/qmms_ota.h"

// A table of the descriptor functions for qmms_setDescriptorOps.
const QmmsDescriptorOps* QamsStoreOps(void);
