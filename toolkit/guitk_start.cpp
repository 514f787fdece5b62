// The toolkit's start and stop over the module table.
#include "toolkit/guitk_start.h"

#include "toolkit/guitk_alert.h"
#include "toolkit/guitk_button.h"
#include "toolkit/guitk_choice.h"
#include "toolkit/guitk_comp.h"
#include "toolkit/guitk_confirm.h"
#include "toolkit/guitk_datefield.h"
#include "toolkit/guitk_gauge.h"
#include "toolkit/guitk_label.h"
#include "toolkit/guitk_layout.h"
#include "toolkit/guitk_list.h"
#include "toolkit/guitk_listbox.h"
#include "toolkit/guitk_menu.h"
#include "toolkit/guitk_popup.h"
#include "toolkit/guitk_screen.h"
#include "toolkit/guitk_textbox.h"
#include "toolkit/guitk_textinput.h"
#include "toolkit/guitk_ticker.h"

namespace {

int32_t noPeerToolkit(int32_t, const void*) { return 0; }

typedef int32_t (*ModuleInitFn)(int32_t optionCount, const void* options);
typedef int32_t (*ModuleFiniFn)(void);

// A row of the module table; a null function is a module with nothing to set up or
// take down (it still records its bit).
struct GuiTkModuleEntry {
    uint32_t maskLow;
    uint32_t maskHigh;
    ModuleInitFn init;
    ModuleFiniFn fini;
};

// Started top to bottom, stopped bottom to top: each module may use the ones above it.
// Rows of component kinds that have no module of their own yet are empty.
const GuiTkModuleEntry Modules[] = {
    {0, 0x1, nullptr, nullptr},                                           // memory wrappers
    {0, 0x2, nullptr, nullptr},                                           // handle wrappers
    {0, 0x4, nullptr, nullptr},                                           // toolkit strings
    {0, 0x8, EventSinkModuleInit, EventSinkModuleFini},                   // event sink
    {0, 0x10, nullptr, nullptr},                                          // text drawing
    {0, 0x20, nullptr, nullptr},                                          // protocol
    {0, 0x40, nullptr, nullptr},                                          // host-table accessors
    {0, 0x80, ScreenModuleInit, ScreenModuleFini},                        // screen
    {0, 0x100, nullptr, nullptr},                                         // line layout
    {0, 0x400, FontModuleInit, FontModuleFini},                           // default font
    {0, 0x800, CompModuleInit, CompModuleFini},                           // component registry
    {0, 0x1000, KivButtonModuleInit, KivButtonModuleFini},                // button
    {0, 0x2000, KivTextInputModuleInit, KivTextInputModuleFini},          // text input
    {0, 0x8000, ListBodyModuleInit, ListBodyModuleFini},                  // list items
    {0, 0x10000, KivListModuleInit, KivListModuleFini},                   // list
    {0, 0x20000, StyleColorModuleInit, StyleColorModuleFini},             // list style colours
    {0, 0x40000, KivCheckBoxModuleInit, KivCheckBoxModuleFini},           // check box
    {0, 0x80000, KivRadioButtonModuleInit, KivRadioButtonModuleFini},     // radio button
    {0, 0x100000, KivTickerModuleInit, KivTickerModuleFini},              // ticker
    {0, 0x200000, KivLabelModuleInit, KivLabelModuleFini},                // label
    {0, 0x400000, KivTitleModuleInit, KivTitleModuleFini},                // title
    {0, 0x800000, KivImplicitListModuleInit, KivImplicitListModuleFini},  // implicit list
    {0, 0x1000000, KivTextBoxModuleInit, KivTextBoxModuleFini},           // text box
    {0, 0x2000000, KivGaugeModuleInit, KivGaugeModuleFini},               // gauge
    {0, 0x4000000, KivDateFieldModuleInit, KivDateFieldModuleFini},       // date field
    {0, 0x8000000, KivCommandMenuModuleInit, KivCommandMenuModuleFini},   // command menu
    {0, 0x10000000, KivPopUpListModuleInit, KivPopUpListModuleFini},      // pop-up list
    {0, 0x20000000, KivConfirmModuleInit, KivConfirmModuleFini},          // confirmation
    {0, 0x40000000, PopupWindowModuleInit, PopupWindowModuleFini},        // pop-up window
    {0, 0x80000000, nullptr, nullptr},                                    // container
    {0x10, 0, KivAlertModuleInit, KivAlertModuleFini},                    // alert
};
const int32_t ModuleCount = (int32_t)(sizeof Modules / sizeof Modules[0]);
static_assert(sizeof Modules / sizeof Modules[0] == 31, "31 modules run");

struct ModuleMask {
    uint32_t low;
    uint32_t high;
};
VMBSS ModuleMask Mask;

}  // namespace

constexpr GuiTkPeerHooks DefaultGuiTkPeers = {noPeerToolkit};
VMHOOKS GuiTkPeerHooks GuiTkPeers = DefaultGuiTkPeers;

int32_t GuiTkInitialize(int32_t optionCount, const void* options, const GuiTkHostServices* table) {
    GuiTkSetHostServices(table);
    if (!GUITK_CHECK(Mask.low == 0 && Mask.high == 0, GUITK_ERROR_STATE)) return -1;
    for (int32_t row = 0; row < ModuleCount; row++) {
        const GuiTkModuleEntry& m = Modules[row];
        int32_t result = m.init != nullptr ? m.init(optionCount, options) : 0;
        if (result < 0) {
            GuiTkFinalize();
            return result;
        }
        Mask.low |= m.maskLow;
        Mask.high |= m.maskHigh;
    }
    int32_t result = GuiTkPeers.MgurInit(optionCount, options);
    if (result < 0) {
        GuiTkFinalize();
        return result;
    }
    Mask.low |= GUITK_MODULE_PEER_LOW;
    return result;
}

int32_t GuiTkFinalize(void) {
    // the peer toolkit has no stop of its own
    Mask.low &= ~GUITK_MODULE_PEER_LOW;
    int32_t result = 0;
    for (int32_t row = ModuleCount - 1; row >= 0; row--) {
        const GuiTkModuleEntry& m = Modules[row];
        if ((Mask.low & m.maskLow) == 0 && (Mask.high & m.maskHigh) == 0) continue;
        result = m.fini != nullptr ? m.fini() : 0;
        if (result < 0) return result;
        Mask.low &= ~m.maskLow;
        Mask.high &= ~m.maskHigh;
    }
    return result;
}

void GuiTkGetModuleMask(uint32_t* low, uint32_t* high) {
    *low = Mask.low;
    *high = Mask.high;
}
