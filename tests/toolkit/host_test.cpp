// Starting and stopping the toolkit through its module table.
#include "toolkit/guitk_host.h"

#include <string.h>
#include <fstream>
#include <string>

#include "support/hookscope.h"
#include "toolkit/guitk_alert.h"
#include "toolkit/guitk_handle.h"
#include "toolkit/guitk_layout.h"
#include "toolkit/guitk_menu.h"
#include "toolkit/guitk_screen.h"
#include "toolkit/guitk_start.h"
#include "toolkit_host.h"

namespace {

// Every row's bit: high 0x1..0x80000000 but 0x200 and 0x4000, and the alert's low 0x10.
const uint32_t AllRowsHigh = 0xFFFFBDFFu;
const uint32_t AllRowsLow = 0x10u;

// The font layer is started before each test, and TearDown finalizes the toolkit before stopping
// the font layer, so a test that fails part way still leaves nothing running. Finalizing a toolkit
// that is not running returns 0.
class StartStopTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(0, FontLayerStart(bitmap_font::renderer())); }
    void TearDown() override {
        GuiTkFinalize();
        FontLayerStop();
    }
    // The module mask is returned as a (low, high) pair, so a single expectation can compare both
    // words.
    static std::pair<uint32_t, uint32_t> mask() {
        uint32_t low, high;
        GuiTkGetModuleMask(&low, &high);
        return {low, high};
    }
    ToolkitHost host;
};

TEST_F(StartStopTest, StartedTwiceInOneProcessLeavesNothingBehind) {
    // Two rounds prove that finalizing returns everything and clears the mask, so the same process
    // can start the toolkit again.
    for (int round = 1; round <= 2; round++) {
        ASSERT_EQ(0, GuiTkInitialize(0, nullptr, &host.table)) << "round " << round;
        // Peer startup adds GUITK_MODULE_PEER_LOW to the low word.
        EXPECT_EQ(std::make_pair(AllRowsLow | GUITK_MODULE_PEER_LOW, AllRowsHigh), mask()) << "round " << round;
        EXPECT_EQ(&host.table, GuiTkGetHostServices()) << "the toolkit keeps the table";
        EXPECT_EQ(64, GuiTkGetScreenWidth());
        EXPECT_EQ(48, GuiTkGetScreenHeight());
        EXPECT_EQ(2, GuiTkGetSoftkeyCount());
        EXPECT_EQ(p32Cell(MkFontGetDefault(0)), GuiTkGetDefaultFont());
        // CompGetNext(-1) returning -1 means no component is registered.
        EXPECT_EQ(-1, CompGetNext(-1)) << "round " << round << ": an empty registry";

        // some of everything, destroyed again
        int32_t s = StrCreateWithCapacity(4);
        int32_t layout = LineLayoutCreate();
        LineLayoutSetText(layout, s);
        LineLayoutDestroy(layout);
        StrDestroy(s);

        EXPECT_EQ(0, GuiTkFinalize()) << "round " << round;
        EXPECT_EQ(std::make_pair(0u, 0u), mask()) << "round " << round;
        EXPECT_EQ("0 handles, 0 locked, 0 blocks, 0 contexts", host.leftBehind()) << "round " << round;
    }
    EXPECT_EQ(std::vector<int32_t>{}, host.takeFatals());
}

TEST_F(StartStopTest, StoppingWhatNeverStartedDoesNothing) {
    EXPECT_EQ(0, GuiTkFinalize());
    EXPECT_EQ(std::make_pair(0u, 0u), mask());
    EXPECT_EQ("0 handles, 0 locked, 0 blocks, 0 contexts", host.leftBehind());
}

TEST_F(StartStopTest, ASecondStartWithoutAStopIsFatal) {
    ASSERT_EQ(0, GuiTkInitialize(0, nullptr, &host.table));
    // A second start while running returns a negative result and reports a state fatal.
    EXPECT_GT(0, GuiTkInitialize(0, nullptr, &host.table));
    EXPECT_EQ(std::vector<int32_t>{GUITK_ERROR_STATE}, host.takeFatals());
    EXPECT_EQ(1, host.liveContexts) << "the running toolkit is left as it was";
    EXPECT_EQ(0, GuiTkFinalize());
    EXPECT_EQ("0 handles, 0 locked, 0 blocks, 0 contexts", host.leftBehind());
}

// pointersBeforeFailure makes the nth block allocation fail. Each failure must return -1, undo the
// modules started before it, leave nothing behind and report no fatal.
TEST_F(StartStopTest, AFailingModuleTakesTheOnesBeforeItDown) {
    // The modules that allocate a block: screen (row 7), default font (9), registry (10).
    struct Case {
        const char* name;
        int pointersBeforeFailure;
    } cases[] = {
        {"screen", 0},
        {"default font", 1},
        {"registry", 2},
    };
    for (const Case& c : cases) {
        host.pointersBeforeFailure = c.pointersBeforeFailure;
        EXPECT_EQ(-1, GuiTkInitialize(0, nullptr, &host.table)) << c.name;
        host.pointersBeforeFailure = -1;
        EXPECT_EQ(std::make_pair(0u, 0u), mask()) << c.name;
        EXPECT_EQ("0 handles, 0 locked, 0 blocks, 0 contexts", host.leftBehind()) << c.name;
        EXPECT_EQ(std::vector<int32_t>{}, host.takeFatals()) << c.name;
    }
    // TearDown finalizes this successful start.
    ASSERT_EQ(0, GuiTkInitialize(0, nullptr, &host.table)) << "a failed start leaves the toolkit startable";
}

// The pointer value -1 is returned where a default font is expected.
MkFont* noFont(int32_t) { return (MkFont*)(intptr_t)-1; }

TEST_F(StartStopTest, ScreenWithoutAContextOrNoDefaultFontFailsTheStart) {
    host.table.gfxCreateContext = noContext;
    EXPECT_EQ(-1, GuiTkInitialize(0, nullptr, &host.table)) << "no context";
    EXPECT_EQ("0 handles, 0 locked, 0 blocks, 0 contexts", host.leftBehind());
    // A second host gives the next start fresh counters and an unmodified table apart from the
    // font hook.
    ToolkitHost other;
    other.table.fontGetDefault = noFont;
    EXPECT_EQ(-1, GuiTkInitialize(0, nullptr, &other.table)) << "no default font";
    EXPECT_EQ("0 handles, 0 locked, 0 blocks, 0 contexts", other.leftBehind());
    EXPECT_EQ(std::make_pair(0u, 0u), mask());
}

int32_t refusingPeers(int32_t, const void*) { return -3; }
int32_t PeerStarts;
// Returns 5 only for a zero count and null options, which is what GuiTkInitialize(0, nullptr, ...)
// passes on; any other arguments give -1.
int32_t countingPeers(int32_t count, const void* options) {
    PeerStarts++;
    return count == 0 && options == nullptr ? 5 : -1;
}

TEST_F(StartStopTest, ThePeerToolkitStartsLastAndCanRefuse) {
    {
        // The refusing hook is installed only inside these braces.
        HookScope<int32_t (*)(int32_t, const void*)> peers(GuiTkPeers.MgurInit, refusingPeers);
        // The peers' refusal, -3, becomes the start's result, and the modules started before them
        // are taken down again.
        EXPECT_EQ(-3, GuiTkInitialize(0, nullptr, &host.table)) << "its result is the start's";
        EXPECT_EQ(std::make_pair(0u, 0u), mask()) << "everything before it is down again";
        EXPECT_EQ("0 handles, 0 locked, 0 blocks, 0 contexts", host.leftBehind());
    }
    HookScope<int32_t (*)(int32_t, const void*)> peers(GuiTkPeers.MgurInit, countingPeers);
    PeerStarts = 0;
    EXPECT_EQ(5, GuiTkInitialize(0, nullptr, &host.table)) << "its result is the start's";
    EXPECT_EQ(1, PeerStarts);
    // A peer start that succeeds sets the peer bit in the low word.
    EXPECT_EQ(GUITK_MODULE_PEER_LOW, mask().first & GUITK_MODULE_PEER_LOW);
}

TEST_F(StartStopTest, WrapperGuardsKeepEmptyRequestsFromTheHost) {
    ASSERT_EQ(0, GuiTkInitialize(0, nullptr, &host.table));
    GuiTkGraphics gfx = GuiTkGetScreenGraphics();
    GuiTkGfxSetColor(gfx, 0x000000);
    const uint16_t ab[2] = {'a', 'b'};
    // A zero-length run measures 0. A negative width fits no characters, and 8 pixels fit "a" (4)
    // but not "ab" (9).
    EXPECT_EQ(0, GuiTkFontCharsWidth(GuiTkFontGetDefault(), ab, 0));
    EXPECT_EQ(9, GuiTkFontCharsWidth(GuiTkFontGetDefault(), ab, 2)) << "the bitmap face: a 4, b 5";
    EXPECT_EQ(0, GuiTkFontFitChars(GuiTkFontGetDefault(), ab, 2, -1));
    EXPECT_EQ(1, GuiTkFontFitChars(GuiTkFontGetDefault(), ab, 2, 8));
    struct Case {
        const char* name;
        void (*draw)(GuiTkGraphics gfx);
        bool marks;
    } cases[] = {
        {"outline of negative width",
         [](GuiTkGraphics g) {
             GuiTkRect r = {1, 1, -1, 3};
             GuiTkGfxDrawRect(g, &r);
         },
         false},
        {"outline of zero width",
         [](GuiTkGraphics g) {
             GuiTkRect r = {1, 1, 0, 3};
             GuiTkGfxDrawRect(g, &r);
         },
         true},
        {"fill of zero height",
         [](GuiTkGraphics g) {
             GuiTkRect r = {1, 1, 3, 0};
             GuiTkGfxFillRect(g, &r);
         },
         false},
        {"fill",
         [](GuiTkGraphics g) {
             GuiTkRect r = {1, 1, 3, 2};
             GuiTkGfxFillRect(g, &r);
         },
         true},
        {"no characters", [](GuiTkGraphics g) { GuiTkGfxDrawChars(g, nullptr, 0, 0, 0); }, false},
    };
    for (const Case& c : cases) {
        // Every pixel is reset to paper before each case, so marked() reports only what that case
        // drew.
        for (int y = 0; y < 48; y++)
            for (int x = 0; x < 64; x++) host.screen.set(x, y, ToolkitHost::kPaper);
        c.draw(gfx);
        // A non-empty result means the request reached the screen: a zero-width outline still
        // draws, while a negative width, a zero-height fill and an empty character run draw
        // nothing.
        EXPECT_EQ(c.marks, !host.screen.marked(ToolkitHost::kPaper).empty()) << c.name;
    }
    EXPECT_EQ(0, GuiTkFinalize());
}

// The source line a fatal error's place names.
std::string sourceLine(const char* file, int32_t line) {
    // The loop body is empty: the condition reads one line at a time until the requested one. A
    // file that cannot be opened gives an empty string.
    std::ifstream in(file);
    std::string text;
    for (int32_t n = 1; n <= line && std::getline(in, text); n++) {
    }
    return text;
}

// Each case checks the recorded fatal place: its code, a file path ending in the given name, the
// condition text or null, and a source line that contains the given fragment.
TEST_F(StartStopTest, AFatalErrorKeepsItsConditionAndPlace) {
    ASSERT_EQ(0, GuiTkInitialize(0, nullptr, &host.table));
    struct Case {
        const char* name;
        void (*fail)();
        int32_t code;
        const char* condition;  // null: the caller's test is not passed on
        const char* file;
        const char* atLine;  // on the place's source line
    } cases[] = {
        {"free of no block", [] { GuiTkFree(nullptr); }, GUITK_ERROR_HANDLE, "block != nullptr", "guitk_host.cpp",
         "block != nullptr"},
        {"lock of handle 0", [] { GuiTkLockHandle(0); }, GUITK_ERROR_HANDLE, "isHandle(handle)", "guitk_host.cpp",
         "isHandle(handle)"},
        {"unlock of handle -1", [] { GuiTkUnlockHandle(-1); }, GUITK_ERROR_HANDLE, "isHandle(handle)", "guitk_host.cpp",
         "isHandle(handle)"},
        {"a second start", [] { GuiTkInitialize(0, nullptr, GuiTkGetHostServices()); }, GUITK_ERROR_STATE,
         "Mask.low == 0 && Mask.high == 0", "guitk_start.cpp", "Mask.low == 0 && Mask.high == 0"},
        {"a flag of 2", [] { GuiTkCheckFlag(2); }, GUITK_ERROR_ARGUMENT, nullptr, "guitk_handle.cpp",
         "GuiTkFatalError("},
        {"a menu slot out of range", [] { KivCommandMenuSetHandler(GUITK_MENU_SLOTS, KivCommandMenuDefaultHandler); },
         GUITK_ERROR_ARGUMENT, "index >= 0 && index < N && handler != nullptr", "guitk_menu.cpp", "GuiTkSetSlot("},
        {"no alert key hook", [] { KivAlertSetKeyHandler(nullptr); }, GUITK_ERROR_ARGUMENT, "handler != nullptr",
         "guitk_alert.cpp", "GuiTkSetHook("},
    };
    for (const Case& c : cases) {
        c.fail();
        EXPECT_EQ(std::vector<int32_t>{c.code}, host.takeFatals()) << c.name;
        const GuiTkFatalPlace* place = GuiTkGetFatalPlace();
        EXPECT_EQ(c.code, place->code) << c.name;
        std::string file = place->file != nullptr ? place->file : "";
        // Checking the length first keeps substr from throwing when the recorded path is shorter
        // than the expected name.
        ASSERT_GE(file.size(), strlen(c.file)) << c.name;
        EXPECT_EQ(c.file, file.substr(file.size() - strlen(c.file))) << c.name;
        if (c.condition != nullptr)
            EXPECT_STREQ(c.condition, place->condition) << c.name;
        else
            EXPECT_EQ(nullptr, place->condition) << c.name;
        // The recorded path is opened as it stands, so the check needs that source file to be
        // readable from where the test runs.
        std::string line = sourceLine(place->file, place->line);
        EXPECT_NE(std::string::npos, line.find(c.atLine)) << c.name << ": line " << place->line << " " << line;
    }
    EXPECT_EQ(0, GuiTkFinalize());
}

}  // namespace
