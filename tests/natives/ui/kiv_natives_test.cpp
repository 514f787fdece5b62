// The component natives' own machinery: the completion callbacks that Java names by
// index (so that no Java int is ever called as code), the event sink that posts toolkit
// events as requests on the UI queues, and the host services the VM lends the toolkit.
#include <gtest/gtest.h>

#include <limits.h>

#include <string>
#include <vector>

#include "graphics/mk_graphics.h"
#include "natives/ui/kiv_natives.h"
#include "platform/events.h"
#include "platform/lowmem.h"
#include "support/vmasm.h"
#include "toolkit/guitk_comp.h"
#include "toolkit/guitk_host.h"
#include "toolkit/guitk_label.h"
#include "toolkit/guitk_start.h"
#include "toolkit/toolkit_host.h"
#include "vm/services/amservice.h"
#include "vm/services/events.h"
#include "vm/services/vmreset.h"
#include "vm/services/vmstate.h"

using vmasm::RunResult;
using vmasm::Vm;

namespace {

// Each call of a completion<N> appends N and then the seven words of its block, so a test can see
// which callback ran and what it was given; SetUp empties it before each test.
std::vector<std::vector<int32_t>> completed;

// A separate function for each N gives every callback its own address for the table, and the N it
// records shows which one ran.
template <int N>
void completion(int32_t* block) {
    completed.push_back({N, block[0], block[1], block[2], block[3], block[4], block[5], block[6]});
}

// Gives the callback's address as the 32-bit word a Java field would hold; kivCompletionIndex maps
// only such words to table indexes.
int32_t wordOf(GuiTkEventCallback callback) { return (int32_t)p32Word((const void*)callback); }

class KivCompletions : public ::testing::Test {
protected:
    // The tests count on the completion table being empty after this reset, since they expect no
    // callback to be entered and the first registration to get index 0.
    void SetUp() override {
        ASSERT_EQ(0, initVmSections(MV_SECTIONS_FULL));
        completed.clear();
    }
    // Resets again so that callbacks entered here are not left in the table for later tests.
    void TearDown() override { initVmSections(MV_SECTIONS_FULL); }
};

TEST_F(KivCompletions, IndexesNameOnlyEnteredCallbacks) {
    GuiTkEventCallback callbacks[KIV_COMPLETION_SLOTS] = {
        completion<0>,  completion<1>,  completion<2>,  completion<3>,  completion<4>,  completion<5>,
        completion<6>,  completion<7>,  completion<8>,  completion<9>,  completion<10>, completion<11>,
        completion<12>, completion<13>, completion<14>, completion<15>,
    };
    // Before any registration, even a real callback's word has no index.
    EXPECT_EQ(KIV_NO_COMPLETION, kivCompletionIndex(wordOf(callbacks[0]))) << "nothing entered yet";
    // Registration hands out the indexes in order, so the sixteen callbacks get 0 through 15 and
    // fill every slot.
    for (int32_t i = 0; i < KIV_COMPLETION_SLOTS; i++) ASSERT_EQ(i, kivRegisterCompletion(callbacks[i])) << i;
    // Registering callbacks[3] again gives back its slot, index 3, instead of taking a new one.
    EXPECT_EQ(3, kivRegisterCompletion(callbacks[3])) << "a callback is entered once";
    // completion<99> is a new callback, and with every slot taken it gets KIV_NO_COMPLETION.
    EXPECT_EQ(KIV_NO_COMPLETION, kivRegisterCompletion(completion<99>)) << "a full table takes no more";

    struct Case {
        const char* name;
        int32_t word, index;
    };
    // Only the exact word of an entered callback finds an index; a word one past a callback's
    // address, zero, and 5, which is a valid index but not a callback's word, all find none.
    const Case lookups[] = {
        {"first entered", wordOf(callbacks[0]), 0},
        {"last entered", wordOf(callbacks[15]), 15},
        {"never entered", wordOf(completion<99>), KIV_NO_COMPLETION},
        {"no callback", 0, KIV_NO_COMPLETION},
        {"a word next to a callback", wordOf(callbacks[2]) + 1, KIV_NO_COMPLETION},
        {"an index as a word", 5, KIV_NO_COMPLETION},
    };
    for (const Case& c : lookups) EXPECT_EQ(c.index, kivCompletionIndex(c.word)) << c.name;

    int32_t block[7] = {10, 11, 12, 13, 14, 15, 16};
    // Index 7 runs callbacks[7], which is completion<7>, so the record is 7 followed by the seven
    // block words 10 to 16.
    EXPECT_EQ(1, kivRunCompletion(7, block));
    ASSERT_EQ(1u, completed.size());
    EXPECT_EQ((std::vector<int32_t>{7, 10, 11, 12, 13, 14, 15, 16}), completed[0]);
}

// Whatever a Java field holds, only an entered callback is ever called.
TEST_F(KivCompletions, IndexesOutOfRangeAreRefused) {
    // Only slots 0 and 1 are entered, so every other index must be refused.
    ASSERT_EQ(0, kivRegisterCompletion(completion<0>));
    ASSERT_EQ(1, kivRegisterCompletion(completion<1>));
    int32_t block[7] = {};
    // The refused indexes lie below and past the table, in its empty slots, at both ends of
    // int32_t, and at a callback's raw address; each must give 0.
    const struct {
        const char* name;
        int32_t index;
    } refused[] = {
        {"no completion", KIV_NO_COMPLETION},
        {"below the table", -2},
        {"most negative", INT_MIN},
        {"an empty slot", 2},
        {"the last slot, empty", KIV_COMPLETION_SLOTS - 1},
        {"just past the table", KIV_COMPLETION_SLOTS},
        {"largest", INT_MAX},
        {"a callback's address", wordOf(completion<0>)},
    };
    for (const auto& c : refused) EXPECT_EQ(0, kivRunCompletion(c.index, block)) << c.name;
    // completion<0> and completion<1> would record any call, so an empty list shows that nothing
    // ran.
    EXPECT_TRUE(completed.empty()) << "a refused index called something";
}

// A run with the UI queues up and the toolkit started on the test host, the sink
// installed as the toolkit's default handler.
RunResult withSink(const std::function<void(ToolkitHost&)>& body) {
    SysTimerInit();
    Vm vm;
    ToolkitHost host;
    return vm.inside([&] {
        // The event service is reset and its UI queues are set up before the sink is installed,
        // because the sink posts to those queues.
        mvK6Event_resetForRun();
        mvK6Event_initialize();
        mvVm_setInKvm(1);
        mvK6Event_initUiQueues();
        EXPECT_EQ(0, FontLayerStart(bitmap_font::renderer()));
        EXPECT_EQ(0, GuiTkInitialize(0, nullptr, &host.table));
        // Events routed through the toolkit now reach kivPostGuiEvent, which posts each one as a
        // request on a UI queue.
        CompSetDefaultHandler(kivPostGuiEvent);
        body(host);
        // Shuts the toolkit, then the font layer, in the reverse order of their start.
        GuiTkFinalize();
        FontLayerStop();
        mvVm_setInKvm(0);
    });
}

// Drains one UI queue into up to 16 words; n reports how many words the queue held.
std::vector<int32_t> take(int32_t which) {
    int32_t words[16], n = 0;
    mvK6Event_takeQueue(mvK6Event_getUiQueueId(which), words, &n);
    return std::vector<int32_t>(words, words + n);
}

TEST_F(KivCompletions, SinkPostsEventsThatCompleteByIndex) {
    struct Case {
        const char* name;
        bool label;  // else no component
        int32_t code, queue, type;
    };
    // A component of -1 is reported with type 0, a label with its own type, and an update event
    // goes to the second request queue, not the first.
    const Case cases[] = {
        {"no component: type 0", false, GUITK_EVENT_CHANGED, UI_QUEUE_REQUEST, 0},
        {"a label's event: its type", true, GUITK_EVENT_CHANGED, UI_QUEUE_REQUEST, GUITK_TYPE_LABEL},
        {"an update goes to the synchronous queue", true, GUITK_EVENT_UPDATE, UI_QUEUE_SECOND_REQUEST,
         GUITK_TYPE_LABEL},
    };
    std::vector<std::string> failures;
    RunResult r = withSink([&](ToolkitHost&) {
        int32_t label = KivLabelCreate(7);
        for (const Case& c : cases) {
            completed.clear();
            int32_t component = c.label ? label : -1;
            // The four data words 21 to 24 must come back both in the request and in the
            // completion's block.
            GuiTkEvent event = {0, component, c.code, {21, 22, 23, 24}};
            if (CompRouteEvent(completion<4>, &event) == 0) failures.push_back(std::string(c.name) + ": not posted");
            std::vector<int32_t> words = take(c.queue);
            // A posted request has ten words: the request tag, component, type, code, the four
            // data words and a 0, then word 9, the completion as Java holds it; only the first
            // nine are compared.
            std::vector<int32_t> expected = {UI_EVENT_REQUEST, component, c.type, c.code, 21, 22, 23, 24, 0};
            if (words.size() != 10 || std::vector<int32_t>(words.begin(), words.begin() + 9) != expected) {
                failures.push_back(std::string(c.name) + ": the request's words differ");
                continue;
            }
            // what Java gets for word 9, and what its answer through that index calls
            int32_t index = kivCompletionIndex(words[9]);
            // The block is built in the order the completion receives it: word 8 (0), the
            // component, the code, then the four data words.
            int32_t block[7] = {words[8], words[1], words[3], words[4], words[5], words[6], words[7]};
            if (index < 0 || kivRunCompletion(index, block) != 1) {
                failures.push_back(std::string(c.name) + ": no completion index");
                continue;
            }
            // Exactly one call, to completion<4>, with that block, e.g. {4, 0, -1, code, 21, 22,
            // 23, 24} for the no-component case.
            if (completed != std::vector<std::vector<int32_t>>{{4, 0, component, c.code, 21, 22, 23, 24}})
                failures.push_back(std::string(c.name) + ": the completion got another block");
        }
        KivLabelDelete(label);
    });
    ASSERT_EQ(0, r.exitCode) << r.trace;
    EXPECT_EQ(std::vector<std::string>{}, failures);
}

TEST_F(KivCompletions, AFullQueueEndsTheRun) {
    int32_t posted = 0;
    RunResult r = withSink([&](ToolkitHost&) {
        // Nothing takes from the queue, so it fills; the run then ends with a nonzero exit code,
        // and posted stays below the 100000 bound that guards against a queue that never fills.
        for (posted = 0; posted < 100000; posted++) {
            GuiTkEvent event = {0, -1, GUITK_EVENT_CHANGED, {posted, 0, 0, 0}};
            CompRouteEvent(completion<0>, &event);
        }
    });
    EXPECT_LT(posted, 100000) << "the queue never filled";
    EXPECT_NE(0, r.exitCode);
    EXPECT_NE(std::string::npos, r.trace.find("GUI event queue full!")) << r.trace;
    EXPECT_NE(std::string::npos, r.trace.find("GUIToolKit error")) << r.trace;
}

TEST_F(KivCompletions, HostServicesAdaptTheVmsConventions) {
    const GuiTkHostServices* host = kivHostServices();
    int32_t refused = 0, granted = 0, traced = -1;
    SysTimerInit();
    Vm vm;
    RunResult r = vm.inside([&] {
        // 0x7FFFFFFF cannot be granted, so the allocator answers -1.
        refused = host->allocHandle(0x7FFFFFFF);
        granted = host->allocHandle(16);
        // The granted handle is freed, so the run ends with no handle held.
        if (granted > 0) host->freeHandle((uint32_t)granted);
        traced = host->traceHook(1, 2, 3);
    });
    ASSERT_EQ(0, r.exitCode) << r.trace;
    EXPECT_EQ(-1, refused) << "the toolkit's allocator answers -1 when nothing could be had";
    EXPECT_GT(granted, 0);
    EXPECT_EQ(0, traced);

    // the toolkit reads a context's font, colour and stroke style through slots 13, 15, 17
    MkFont* font = (MkFont*)lowCalloc(1, sizeof(MkFont));
    // The context and font are placed in the low window, and gfxGetFont is expected to report the
    // font as its 32-bit cell, not as a pointer.
    MkGraphicsContext* gfx = (MkGraphicsContext*)lowCalloc(1, sizeof(MkGraphicsContext));
    gfx->color = 0x00123456;
    gfx->strokeStyle = 1;
    gfx->font = font;
    EXPECT_EQ(p32Cell(font), host->gfxGetFont(gfx));
    EXPECT_EQ(0x00123456, host->gfxGetColor(gfx));
    EXPECT_EQ(1, host->gfxGetStrokeStyle(gfx));
    lowFree(gfx);
    lowFree(font);

    // fatalError ends the run with a nonzero exit code and traces both its code and the general
    // toolkit error line.
    RunResult fatal = vm.inside([&] { host->fatalError(3); });
    EXPECT_NE(0, fatal.exitCode);
    EXPECT_NE(std::string::npos, fatal.trace.find("GUIToolKit throws exception 3")) << fatal.trace;
    EXPECT_NE(std::string::npos, fatal.trace.find("GUIToolKit error")) << fatal.trace;

    // a failed check of the toolkit names its condition and place
    RunResult placed = vm.inside([&] {
        // With the services installed, freeing handle 0 fails the toolkit's isHandle check, which
        // ends the run as exception 4 and names the condition and its source file.
        GuiTkSetHostServices(host);
        GuiTkFreeHandle(0);
    });
    EXPECT_NE(0, placed.exitCode);
    EXPECT_NE(std::string::npos, placed.trace.find("GUIToolKit throws exception 4")) << placed.trace;
    EXPECT_NE(std::string::npos, placed.trace.find("GUIToolKit check failed: isHandle(handle) at ")) << placed.trace;
    EXPECT_NE(std::string::npos, placed.trace.find("guitk_host.cpp:")) << placed.trace;
}

}  // namespace
