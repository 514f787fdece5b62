// The toolkit's start and stop: the module table of every part and kind, brought up in
// order for a run and taken down in reverse, and the start of the platform's GUI peers.
#pragma once

#include <stdint.h>

#include "platform/vmsections.h"
#include "toolkit/guitk_host.h"

// What the toolkit asks of the platform's GUI peers (the host shell): filled by the
// program's start-up, kept across runs. The default peer start does nothing and succeeds.
struct GuiTkPeerHooks {
    int32_t (*MgurInit)(int32_t optionCount, const void* options);
};
extern VMHOOKS GuiTkPeerHooks GuiTkPeers;
extern const GuiTkPeerHooks DefaultGuiTkPeers;

// Start and stop. The start keeps the table for the run and brings the modules up in
// order; a failing module takes the ones before it down again.
int32_t GuiTkInitialize(int32_t optionCount, const void* options, const GuiTkHostServices* table);
int32_t GuiTkFinalize(void);
// The two words of the module mask: which modules are up (both 0 while down).
void GuiTkGetModuleMask(uint32_t* low, uint32_t* high);
enum { GUITK_MODULE_PEER_LOW = 0x10000000u };
