// The component registry, the base record and messages, with a tiny kind of the test's
// own ("TST$") whose handler logs every message and passes it to the base.
#include "toolkit/guitk_comp.h"

#include <algorithm>

#include "toolkit/guitk_screen.h"
#include "toolkit_host.h"

namespace {

// The kind's own tag. testCreate stores it in the word after the base record. Every typed read and
// write below passes it along with GUITK_KIND_TAG_PLACE to name the record kind it expects.
const uint32_t TestTag = guiTkTag("TST$");
// The type number handed to CompInitDefault. ANewComponentTakesItsDefaultsFromTheRegistry reads it
// back through CompGetType.
enum { TEST_TYPE = 30 };

// The base record comes first, so testCreate can hand &r->base to CompInitDefault from the same
// locked pointer. The kind's own words follow it and are reached by their offsetof positions
// through the typed accessors.
struct TestComponent {
    GuiTkComponent base;
    uint32_t tag;           // "TST$"
    // SizesAreAskedOfTheKind sets it to 77 with setKindWord, after which every message 20 answers
    // 77 instead of the base's value.
    int32_t reportedWidth;  // -1: the base answers message 20
    int32_t handles19;      // 1: paints nothing while hidden
};

// A function-local static, so the log outlives each test. SetUp clears it and takeMessages drains
// it.
std::vector<GuiTkMessage>& messages() {
    static std::vector<GuiTkMessage> log;
    return log;
}

// Logs a copy of every message before deciding anything, so the tests also see the messages the
// base ends up answering. The two kind words are read through typed access on the handle, not
// through a cast of the message.
int32_t testHandler(GuiTkMessage* m) {
    messages().push_back(*m);
    int32_t reported =
        GuiTkGetTypedInt(m->component, GUITK_KIND_TAG_PLACE, TestTag, (int32_t)offsetof(TestComponent, reportedWidth));
    // Only a reportedWidth other than -1 overrides the base. With 77 stored, message 20 returns 77
    // and CompDefaultHandler is never called for it.
    if (m->id == GUITK_MSG_GET_PREFERRED_WIDTH && reported != -1) return reported;
    // With handles19 set, message 19 returns 0 here without reaching the base. ShowHideAndPaint
    // shows that message 14 then no longer follows.
    if (m->id == GUITK_MSG_PAINT_HIDDEN &&
        GuiTkGetTypedInt(m->component, GUITK_KIND_TAG_PLACE, TestTag, (int32_t)offsetof(TestComponent, handles19)))
        return 0;
    return CompDefaultHandler(m);
}

// Returns -1 when the handle cannot be allocated, before anything is locked or linked. Otherwise
// it returns the handle unlocked.
int32_t testCreate(int32_t param) {
    int32_t h = GuiTkAllocHandle((int32_t)sizeof(TestComponent));
    if (h == -1) return -1;
    TestComponent* r = (TestComponent*)GuiTkLockHandle(h);
    // The base record is set up with this handler, the occupy key hook, the caller's parameter and
    // TEST_TYPE. RegistryListsComponentsInCreationOrder shows the component is in the registry
    // afterwards, yet no message is logged.
    CompInitDefault(h, &r->base, testHandler, CompActiveKeyHookOccupy, nullptr, param, TEST_TYPE);
    r->tag = TestTag;
    // -1 leaves message 20 to the base until a test stores a width.
    r->reportedWidth = -1;
    r->handles19 = 0;
    GuiTkUnlockHandle(h);
    return h;
}

// The registry unlink runs while the record is still locked and before the handle is freed. The
// tag is cleared before the unlock.
void testDestroy(int32_t h) {
    TestComponent* r = (TestComponent*)GuiTkLockTyped(h, GUITK_KIND_TAG_PLACE, TestTag);
    CompUnlink(&r->base);
    r->tag = 0;
    GuiTkUnlockHandle(h);
    GuiTkFreeHandle(h);
}

// Writes one int of the kind's words at a byte position, normally an offsetof into TestComponent.
void setKindWord(int32_t h, size_t position, int32_t value) {
    GuiTkSetTypedInt(h, GUITK_KIND_TAG_PLACE, TestTag, (int32_t)position, value);
}

// live holds every handle made through make and not yet destroyed, so TearDown can destroy the
// leftovers and check that the registry is empty.
class CompTest : public ToolkitTest {
protected:
    void SetUp() override {
        // Stops before clearing the log if the base SetUp failed fatally.
        ASSERT_NO_FATAL_FAILURE(ToolkitTest::SetUp());
        // The log is static, so messages from an earlier test would otherwise show up in this
        // one's first takeMessages.
        messages().clear();
    }
    void TearDown() override {
        // After a fatal failure the leftovers are not destroyed and the empty-registry checks are
        // skipped. The base TearDown still runs.
        if (!HasFatalFailure()) {
            for (int32_t c : live) testDestroy(c);
            // CompGetNext(-1) gives the first component and CompGetPrev(-1) the last, so -1 from
            // both means no component is linked.
            EXPECT_EQ(-1, CompGetNext(-1)) << "the registry is empty again";
            EXPECT_EQ(-1, CompGetPrev(-1));
        }
        ToolkitTest::TearDown();
    }
    int32_t make(int32_t param = 0) {
        int32_t c = testCreate(param);
        live.push_back(c);
        return c;
    }
    // c must be a handle from make that has not been destroyed yet, since the erase takes whatever
    // std::find returns.
    void destroy(int32_t c) {
        testDestroy(c);
        live.erase(std::find(live.begin(), live.end(), c));
    }
    // "id(a1,a2,...)" for each message since the last call, the trailing zeros left out.
    static std::string takeMessages() {
        std::string out;
        for (const GuiTkMessage& m : messages()) {
            // Only trailing zeros are trimmed, interior ones stay. a1=7 with the rest 0 prints
            // "12(7)", while a1=0, a2=-1 prints "3(0,-1)".
            int32_t args[4] = {m.a1, m.a2, m.a3, m.a4};
            int n = 4;
            while (n > 0 && args[n - 1] == 0) n--;
            out += (out.empty() ? "" : " ") + std::to_string(m.id);
            if (n > 0) {
                out += "(";
                for (int i = 0; i < n; i++) out += (i ? "," : "") + std::to_string(args[i]);
                out += ")";
            }
        }
        // Draining the log means each call reports only what happened since the previous call.
        messages().clear();
        return out;
    }
    // Walks forward from CompGetNext(-1) until -1 comes back.
    std::vector<int32_t> registryOrder() {
        std::vector<int32_t> out;
        for (int32_t c = CompGetNext(-1); c != -1; c = CompGetNext(c)) out.push_back(c);
        return out;
    }
    std::vector<int32_t> live;
};

TEST_F(CompTest, TheRegistryListsComponentsInCreationOrder) {
    EXPECT_EQ(std::vector<int32_t>{}, registryOrder());
    int32_t a = make(), b = make(), c = make();
    EXPECT_EQ((std::vector<int32_t>{a, b, c}), registryOrder());
    // From -1, CompGetPrev wraps to the last component.
    EXPECT_EQ(c, CompGetPrev(-1));
    EXPECT_EQ(a, CompGetPrev(b));
    EXPECT_EQ(-1, CompGetPrev(a));
    // Removing the middle component links a and c to each other, as the next two checks show.
    destroy(b);
    EXPECT_EQ((std::vector<int32_t>{a, c}), registryOrder());
    EXPECT_EQ(a, CompGetPrev(c));
    destroy(a);
    EXPECT_EQ(std::vector<int32_t>{c}, registryOrder());
    EXPECT_EQ(c, CompGetPrev(-1));
    // The new component goes after c, the current last one, even though a and b were freed before
    // it.
    int32_t d = make();
    EXPECT_EQ((std::vector<int32_t>{c, d}), registryOrder());
    EXPECT_EQ("", takeMessages()) << "creation and removal send nothing";
}

TEST_F(CompTest, ANewComponentTakesItsDefaultsFromTheRegistry) {
    // The registry colors are set before make, so the new component starts with them.
    CompSetGlobalColor(GUITK_COLOR_FOREGROUND, 0xFF112233);
    CompSetGlobalColor(GUITK_COLOR_BACKGROUND, 0x00445566);
    // Direction 1 is set only around make. The component keeps overflow alignment X 1 after the
    // direction goes back to 0, which shows the value is taken at creation.
    CompSetLanguageDirection(1);
    int32_t c = make(1234);
    CompSetLanguageDirection(0);
    struct Field {
        const char* name;
        int32_t (*get)(int32_t c);
        int32_t value;
    } fields[] = {
        {"type", CompGetType, TEST_TYPE},
        {"creation parameter", CompGetCreateParam, 1234},
        {"state", CompGetState, GUITK_STATE_ENABLED},
        {"focus policy", CompGetFocusPolicy, GUITK_FOCUS_OCCUPY},
        {"direction mode", CompGetDirectionMode, 0},
        {"shown", CompIsShown, 0},
        {"parent", CompGetParent, -1},
        {"paint enable", CompGetPaintEnable, 1},
        {"foreground", [](int32_t h) { return (int32_t)CompGetForeground(h); }, (int32_t)0xFF112233},
        {"background", [](int32_t h) { return (int32_t)CompGetBackground(h); }, 0x00445566},
        {"font", CompGetFont, GuiTkFontGetDefault()},
        {"overflow alignment X, right-to-left", CompGetOverflowAlignmentX, 1},
        {"alignment X", CompGetAlignmentX, 0},
        {"x", CompGetX, 0},
        {"width", CompGetWidth, 0},
        {"inset bottom", CompGetInsetBottom, 0},
        {"preferred width", CompGetPreferredWidth, 0},
        {"minimum height", CompGetMinimumHeight, 0},
        {"peer data", CompGetPeerData, 0},
        {"editing", CompGetEditingFlag, 0},
        {"truncate mode", CompGetTruncateMode, 0},
        {"event hook", [](int32_t h) { return CompGetEventHook(h) == nullptr ? 0 : 1; }, 0},
    };
    // The getters run in table order.
    for (const Field& f : fields) EXPECT_EQ(f.value, f.get(c)) << f.name;
    // Of all the getters, only preferred width and minimum height reach the handler, in table
    // order.
    EXPECT_EQ("20 23", takeMessages()) << "preferred and minimum sizes are asked of the kind";
    // The raw record carries GUITK_TAG_COMP in the base's own tag word, apart from the kind's
    // TestTag. Its kind words and spare word start zeroed.
    const GuiTkComponent* raw = (const GuiTkComponent*)host.peek(c);
    EXPECT_EQ((uint32_t)GUITK_TAG_COMP, raw->tag);
    EXPECT_EQ(0, raw->kindWords[0] | raw->kindWords[1] | raw->kindWords[2] | raw->spareWord);
}

// Each message's arguments are the new value then the old one, read as signed. Foreground
// 0xFF0000FF over 0xFF000000 prints "2(-16776961,-16777216)", and background 0 over 0xFFFFFFFF
// prints "3(0,-1)".
TEST_F(CompTest, SettersSendTheirMessageOnlyForAChange) {
    int32_t c = make();
    struct Case {
        const char* name;
        void (*set)(int32_t c);
        const char* sent;
    } cases[] = {
        {"location", [](int32_t h) { CompSetLocation(h, 3, 4); }, "0(3,4)"},
        {"size", [](int32_t h) { CompSetSize(h, 30, 40); }, "1(30,40)"},
        {"foreground", [](int32_t h) { CompSetForeground(h, 0xFF0000FF); }, "2(-16776961,-16777216)"},
        {"background", [](int32_t h) { CompSetBackground(h, 0); }, "3(0,-1)"},
        {"paint enable", [](int32_t h) { CompSetPaintEnable(h, 0); }, "4(0,1)"},
        {"state", [](int32_t h) { CompSetState(h, 0); }, "5(0,1)"},
        {"alignment X", [](int32_t h) { CompSetAlignmentX(h, 2); }, "7(2)"},
        {"alignment Y", [](int32_t h) { CompSetAlignmentY(h, 1); }, "8(1)"},
        {"overflow alignment X", [](int32_t h) { CompSetOverflowAlignmentX(h, 2); }, "9(2)"},
        {"overflow alignment Y", [](int32_t h) { CompSetOverflowAlignmentY(h, 1); }, "10(1)"},
        {"preferred size", [](int32_t h) { CompSetPreferredSize(h, 5, 6); }, "20 21 11(5,6)"},
        {"minimum size", [](int32_t h) { CompSetMinimumSize(h, 7, 0); }, "22 23 12(7)"},
        {"focus policy", [](int32_t h) { CompSetFocusPolicy(h, 1); }, "16(1)"},
        {"truncate mode", [](int32_t h) { CompSetTruncateMode(h, 1); }, "24(1)"},
        {"direction mode", [](int32_t h) { CompSetDirectionMode(h, 2); }, "27(2)"},
    };
    // The first round runs on a hidden component and the second on a shown one.
    for (bool shown : {false, true}) {
        if (shown) {
            // A fresh component for the shown round, so every setter is again a change from the
            // defaults.
            destroy(c);
            c = make();
            CompShow(c, 0);
            // Drains the 13 sent by CompShow so that it does not count against the first case.
            takeMessages();
        }
        for (const Case& k : cases) {
            k.set(c);
            EXPECT_EQ(k.sent, takeMessages()) << k.name << (shown ? ", shown" : ", hidden");
            std::vector<int32_t> updates = takeEventCodes();
            // Location and the two size hints never post an update, even when shown.
            bool repaints = k.name != std::string("location") && k.name != std::string("preferred size") &&
                            k.name != std::string("minimum size");
            EXPECT_EQ(shown && repaints ? std::vector<int32_t>{GUITK_EVENT_UPDATE} : std::vector<int32_t>{}, updates)
                << k.name << (shown ? ", shown" : ", hidden");
            // Setting the same value a second time must send no change message and post no event.
            k.set(c);
            std::string again = takeMessages();
            // pair setters ask the kind for the old size before they compare
            EXPECT_TRUE(again.empty() || again == "20 21" || again == "22 23") << k.name << ": " << again;
            EXPECT_EQ(std::vector<int32_t>{}, takeEventCodes()) << k.name << " set again";
        }
    }
    // The values left over from the shown round.
    EXPECT_EQ(3, CompGetX(c));
    EXPECT_EQ(40, CompGetHeight(c));
    EXPECT_EQ(2, CompGetDirectionMode(c));
}

TEST_F(CompTest, FontChangesAreMessagedToo) {
    int32_t c = make();
    const GuiTkFont other = 0x1234;  // a word the registry never dereferences
    CompSetFont(c, other);
    // The old font in the message is the default one the component started with.
    EXPECT_EQ("6(" + std::to_string(other) + "," + std::to_string(GuiTkFontGetDefault()) + ")", takeMessages());
    EXPECT_EQ(other, CompGetFont(c));
}

// Each case names the one fatal code it expects. The alignment setters and the missing font raise
// GUITK_ERROR_HANDLE, not GUITK_ERROR_ARGUMENT.
TEST_F(CompTest, OutOfRangeValuesAreFatalAndNotStored) {
    int32_t c = make();
    struct Case {
        const char* name;
        void (*set)(int32_t c);
        int32_t fatal;
    } cases[] = {
        {"negative width", [](int32_t h) { CompSetSize(h, -1, 5); }, GUITK_ERROR_ARGUMENT},
        {"negative preferred height", [](int32_t h) { CompSetPreferredSize(h, 1, -1); }, GUITK_ERROR_ARGUMENT},
        {"negative minimum width", [](int32_t h) { CompStoreMinimumSize(h, -3, 0); }, GUITK_ERROR_ARGUMENT},
        {"focus policy 2", [](int32_t h) { CompSetFocusPolicy(h, 2); }, GUITK_ERROR_ARGUMENT},
        {"alignment X 3", [](int32_t h) { CompSetAlignmentX(h, 3); }, GUITK_ERROR_HANDLE},
        {"alignment Y -1", [](int32_t h) { CompSetAlignmentY(h, -1); }, GUITK_ERROR_HANDLE},
        {"direction mode 3", [](int32_t h) { CompSetDirectionMode(h, 3); }, GUITK_ERROR_ARGUMENT},
        {"no font", [](int32_t h) { CompSetFont(h, GUITK_NONE); }, GUITK_ERROR_HANDLE},
        {"paint enable 2", [](int32_t h) { CompSetPaintEnable(h, 2); }, GUITK_ERROR_ARGUMENT},
        {"truncate mode -1", [](int32_t h) { CompSetTruncateMode(h, -1); }, GUITK_ERROR_ARGUMENT},
        {"inset 32768", [](int32_t h) { CompSetInsets(h, 0, 32768, 0, 0); }, GUITK_ERROR_ARGUMENT},
        {"negative inset", [](int32_t h) { CompSetInsets(h, 0, 0, 0, -1); }, GUITK_ERROR_ARGUMENT},
        {"preferred width for a negative height",
         [](int32_t h) { EXPECT_EQ(0, CompGetPreferredWidthForHeight(h, -1)); }, GUITK_ERROR_ARGUMENT},
        {"preferred height for a negative width",
         [](int32_t h) { EXPECT_EQ(0, CompGetPreferredHeightForWidth(h, -1)); }, GUITK_ERROR_ARGUMENT},
    };
    for (const Case& k : cases) {
        k.set(c);
        // Exactly one fatal per case.
        EXPECT_EQ(std::vector<int32_t>{k.fatal}, host.takeFatals()) << k.name;
        std::string sent = takeMessages();
        // The pair setters may still ask the kind for the old size before they reject the value.
        EXPECT_TRUE(sent.empty() || sent == "20 21" || sent == "22 23") << k.name << ": " << sent;
    }
    // Every stored value is still its default, so no refused value was written.
    EXPECT_EQ(0, CompGetWidth(c));
    EXPECT_EQ(0, CompGetMinimumWidth(c));
    EXPECT_EQ(0, CompGetFocusPolicy(c));
    EXPECT_EQ(0, CompGetAlignmentX(c));
    EXPECT_EQ(0, CompGetDirectionMode(c));
    EXPECT_EQ(1, CompGetPaintEnable(c));
    EXPECT_EQ(GuiTkFontGetDefault(), CompGetFont(c));
    EXPECT_EQ(0, CompGetInsetLeft(c));
    EXPECT_EQ(0, CompGetInsetBottom(c));
    // A refused value posts no event.
    EXPECT_EQ(std::vector<int32_t>{}, takeEventCodes());
}

TEST_F(CompTest, InsetsAreSixteenBitsReadBackSignExtended) {
    int32_t c = make();
    // 32767 is the largest inset accepted, since 32768 was fatal in the previous test.
    CompSetInsets(c, 32767, 1, 2, 3);
    EXPECT_EQ(32767, CompGetInsetTop(c));
    EXPECT_EQ(3, CompGetInsetBottom(c));
    // Writes 0xFFFE straight into the 16-bit field, past the setter's range check. Reading it back
    // gives -2, which shows the getter sign-extends.
    GuiTkSetTypedShort(c, 0, GUITK_TAG_COMP, (int32_t)offsetof(GuiTkComponent, insetLeft), 0xFFFE);
    EXPECT_EQ(-2, CompGetInsetLeft(c));
    // Setting insets sends no message.
    EXPECT_EQ("", takeMessages());
}

// x 10 plus left 2 gives 12, y 20 plus top 1 gives 21, width 50-2-3 gives 45 and height 40-1-4
// gives 35. In the second case 4-3-3 would be -2, and 0 is expected instead.
TEST_F(CompTest, ContentRectIsTheBoundsLessTheInsets) {
    struct Case {
        GuiTkRect bounds;
        int16_t top, left, right, bottom;
        GuiTkRect content;
    } cases[] = {
        {{10, 20, 50, 40}, 1, 2, 3, 4, {12, 21, 45, 35}},
        {{0, 0, 4, 4}, 3, 3, 3, 3, {3, 3, 0, 0}},
    };
    for (const Case& k : cases) {
        // CompGetContentRect works on a plain record, with no handle or registry involved.
        GuiTkComponent r = {};
        r.x = k.bounds.x;
        r.y = k.bounds.y;
        r.width = k.bounds.width;
        r.height = k.bounds.height;
        r.insetTop = k.top;
        r.insetLeft = k.left;
        r.insetRight = k.right;
        r.insetBottom = k.bottom;
        GuiTkRect out;
        CompGetContentRect(&r, &out);
        EXPECT_EQ(k.content.x, out.x);
        EXPECT_EQ(k.content.y, out.y);
        EXPECT_EQ(k.content.width, out.width);
        EXPECT_EQ(k.content.height, out.height);
    }
}

// The occupy component is shown, so each change also posts an update.
TEST_F(CompTest, StateRuleOfTheFocusPolicies) {
    int32_t occupy = make();
    CompShow(occupy, 0);
    takeMessages();
    struct Step {
        int32_t state;
        std::vector<int32_t> events;
    } steps[] = {
        {GUITK_STATE_FOCUSED, {GUITK_EVENT_UPDATE}},
        {GUITK_STATE_ACTIVE, {GUITK_EVENT_ACTIVATED, GUITK_EVENT_UPDATE}},
        {GUITK_STATE_FOCUSED, {GUITK_EVENT_DEACTIVATED, GUITK_EVENT_UPDATE}},
        {GUITK_STATE_DISABLED, {GUITK_EVENT_UPDATE}},
    };
    // Into Active posts ACTIVATED, back out of it posts DEACTIVATED, and any other change only
    // posts UPDATE.
    for (const Step& s : steps) {
        CompSetState(occupy, s.state);
        EXPECT_EQ(s.events, takeEventCodes()) << "occupy, to state " << s.state;
    }

    // The smooth component stays hidden, so no update is posted for it.
    int32_t smooth = make();
    CompSetFocusPolicy(smooth, GUITK_FOCUS_SMOOTH);
    takeMessages();
    CompSetState(smooth, GUITK_STATE_FOCUSED);
    EXPECT_EQ(GUITK_STATE_ACTIVE, CompGetState(smooth)) << "a smooth component is Active once focused";
    // Two state messages, each new then old: first the step to Focused, then Focused to Active.
    EXPECT_EQ("5(2,1) 5(3,2)", takeMessages());
    EXPECT_EQ(std::vector<int32_t>{}, takeEventCodes()) << "hidden, and smooth posts no activation";
}

// A key hook that claims every key.
int32_t handledKey(GuiTkKeyEvent*) { return 1; }

TEST_F(CompTest, KeysReachTheHookOfTheState) {
    int32_t c = make();
    CompShow(c, 0);
    GuiTkKeyEvent select = {c, GUITK_KEY_EVENT_PRESSED, GUITK_KEY_SELECT, 0};
    GuiTkKeyEvent other = {c, GUITK_KEY_EVENT_PRESSED, 19, 0};
    // The select key with an event type other than GUITK_KEY_EVENT_PRESSED.
    GuiTkKeyEvent release = {c, 4, GUITK_KEY_SELECT, 0};
    takeMessages();
    takeEventCodes();
    // While Enabled, neither another key nor the non-press select changes the state.
    EXPECT_EQ(0, CompProcessKeyEvent(&other));
    EXPECT_EQ(0, CompProcessKeyEvent(&release));
    EXPECT_EQ(GUITK_STATE_ENABLED, CompGetState(c));
    // The result stays 0 even though the select press made the component Active.
    EXPECT_EQ(0, CompProcessKeyEvent(&select));
    EXPECT_EQ(GUITK_STATE_ACTIVE, CompGetState(c)) << "select activates";
    EXPECT_EQ((std::vector<int32_t>{GUITK_EVENT_ACTIVATED, GUITK_EVENT_UPDATE}), takeEventCodes());
    EXPECT_EQ(0, CompProcessKeyEvent(&other));
    EXPECT_EQ(GUITK_STATE_ACTIVE, CompGetState(c));
    // A second select leaves Active for Focused, not Enabled.
    EXPECT_EQ(0, CompProcessKeyEvent(&select));
    EXPECT_EQ(GUITK_STATE_FOCUSED, CompGetState(c)) << "select again returns an occupying component to Focused";
    EXPECT_EQ((std::vector<int32_t>{GUITK_EVENT_DEACTIVATED, GUITK_EVENT_UPDATE}), takeEventCodes());

    // The hook is swapped straight into the locked record. CompProcessKeyEvent then returns the
    // hook's 1.
    GuiTkComponent* r = CompLock(c);
    r->keyHook = handledKey;
    GuiTkUnlockHandle(c);
    EXPECT_EQ(1, CompProcessKeyEvent(&other)) << "a hook's 1 keeps the key";
    GuiTkPointerEvent tap = {c, {1, 2, 3, 4}};
    EXPECT_EQ(0, CompProcessPointerEvent(&tap)) << "no pointer hook";
}

TEST_F(CompTest, ShowHideAndPaint) {
    int32_t c = make();
    GuiTkGraphics gfx = GuiTkGetScreenGraphics();
    // Hidden, the component gets 19 first. testHandler passes 19 to the base, and 14 follows.
    CompPaint(c, gfx);
    EXPECT_EQ("19(" + std::to_string(gfx) + ") 14(" + std::to_string(gfx) + ")", takeMessages())
        << "hidden components paint unless their kind says otherwise";
    // With handles19 set, the handler returns 0 for 19, and no 14 follows it.
    setKindWord(c, offsetof(TestComponent, handles19), 1);
    CompPaint(c, gfx);
    EXPECT_EQ("19(" + std::to_string(gfx) + ")", takeMessages());

    // Only the first show sends 13, with that call's argument 7.
    CompShow(c, 7);
    CompShow(c, 8);
    EXPECT_EQ("13(7)", takeMessages()) << "shown once";
    // A shown component gets 14 with no 19 before it.
    CompPaint(c, gfx);
    EXPECT_EQ("14(" + std::to_string(gfx) + ")", takeMessages());
    // Only the first hide sends 15.
    CompHide(c);
    CompHide(c);
    EXPECT_EQ("15", takeMessages());
    EXPECT_EQ(std::vector<int32_t>{}, takeEventCodes());
}

TEST_F(CompTest, SizesAreAskedOfTheKind) {
    int32_t c = make();
    // The handler now answers 77 to message 20.
    setKindWord(c, offsetof(TestComponent, reportedWidth), 77);
    EXPECT_EQ(77, CompGetPreferredWidthForHeight(c, 5));
    // CompGetPreferredWidthForHeight sends 17 with the height and then asks 20, and returns the
    // kind's 77.
    EXPECT_EQ("17(5) 20", takeMessages());
    // The old size is asked first: 20 answers 77 and 21 answers 0. Since (77,0) matches that, no
    // 11 follows.
    CompSetPreferredSize(c, 77, 0);
    EXPECT_EQ("20 21", takeMessages()) << "equal to what the kind reports: no message";
    CompSetPreferredSize(c, 77, 9);
    // New width 77, new height 9, then old width 77. The old height 0 is trimmed.
    EXPECT_EQ("20 21 11(77,9,77)", takeMessages());
    EXPECT_EQ(9, CompGetPreferredHeightForWidth(c, 0));
}

TEST_F(CompTest, RelayoutFollowsTheLanguageDirection) {
    // With no components linked, relayout sends nothing.
    CompRelayoutAll();
    EXPECT_EQ("", takeMessages()) << "an empty registry";
    int32_t a = make(), b = make();
    CompSetLanguageDirection(1);
    CompRelayoutAll();
    // Each component gets 25, then 9 for the new overflow alignment, then 26, in registry order.
    EXPECT_EQ("25 9(1) 26 25 9(1) 26", takeMessages());
    EXPECT_EQ(1, CompGetOverflowAlignmentX(a));
    EXPECT_EQ(1, CompGetOverflowAlignmentX(b));
    // Mode 0 follows the language direction, which is 1 at this point.
    EXPECT_EQ(1, CompIsRightToLeft(0));
    CompSetLanguageDirection(0);
    EXPECT_EQ(0, CompRelayout(a)) << "26's result";
    EXPECT_EQ(0, CompGetOverflowAlignmentX(a));
    struct Case {
        int32_t mode, rtl;
    } modes[] = {{0, 0}, {1, 0}, {2, 1}};
    for (const Case& m : modes) EXPECT_EQ(m.rtl, CompIsRightToLeft(m.mode)) << "mode " << m.mode;
    // Drains the log from CompRelayout(a).
    takeMessages();
}

TEST_F(CompTest, RegistrySettingsCheckTheirArguments) {
    // Direction 2, color index 6 and color index -1 each raise one GUITK_ERROR_ARGUMENT. The bad
    // read returns 0.
    CompSetLanguageDirection(2);
    CompSetGlobalColor(6, 1);
    EXPECT_EQ(0u, CompGetGlobalColor(-1));
    EXPECT_EQ((std::vector<int32_t>(3, GUITK_ERROR_ARGUMENT)), host.takeFatals());
    EXPECT_EQ(0, CompGetLanguageDirection());
    // The expected value of each global color index, from 0 to GUITK_GLOBAL_COLORS-1.
    const uint32_t defaults[GUITK_GLOBAL_COLORS] = {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF,
                                                    0xFF000000, 0xFF000000, 0xFF000000};
    for (int32_t i = 0; i < GUITK_GLOBAL_COLORS; i++) EXPECT_EQ(defaults[i], CompGetGlobalColor(i)) << i;
    EXPECT_EQ(GuiTkFontGetDefault(), CompGetDefaultFont());
}

TEST_F(CompTest, AParentIsSetOnce) {
    int32_t c = make();
    // The second parent is refused with GUITK_ERROR_STATE while one is still set.
    CompSetParent(c, 5);
    CompSetParent(c, 6);
    EXPECT_EQ(std::vector<int32_t>{GUITK_ERROR_STATE}, host.takeFatals());
    EXPECT_EQ(5, CompGetParent(c));
    // -1 clears the parent, after which a new one is accepted.
    CompSetParent(c, -1);
    CompSetParent(c, 6);
    EXPECT_EQ(6, CompGetParent(c));
}

TEST_F(CompTest, TypedAccessRefusesWhatIsNoComponent) {
    // A text handle from the fixture, which is not a component record.
    int32_t s = text(u"x");
    // Each refused access returns its zero value and raises one GUITK_ERROR_HANDLE.
    EXPECT_EQ(0, CompGetX(s));
    EXPECT_EQ(nullptr, CompLock(s));
    EXPECT_EQ((std::vector<int32_t>{GUITK_ERROR_HANDLE, GUITK_ERROR_HANDLE}), host.takeFatals());
    StrDestroy(s);
    // Message 99 with no component.
    GuiTkMessage m = {-1, 99, 0, 0, 0, 0};
    EXPECT_EQ(0, GuiTkAbstractHandler(&m));
    EXPECT_EQ(std::vector<int32_t>{GUITK_ERROR_ABSTRACT}, host.takeFatals());
}

// The event route.

int32_t takingHook(GuiTkEventCallback, GuiTkEvent* e) { return e->code == GUITK_EVENT_CHANGED ? 42 : 0; }
// Counts calls of countingCallback. It must still be 0 at the end of the event test.
int32_t CallbackRuns;
void countingCallback(int32_t*) { CallbackRuns++; }
// The context contextSink last received. The test later calls it with nullptr.
GuiTkEventCallback SeenContext;
int32_t contextSink(GuiTkEventCallback context, GuiTkEvent*) {
    SeenContext = context;
    return 9;
}

TEST_F(CompTest, EventsGoToTheComponentsHookThenTheDefaultHandler) {
    int32_t c = make();
    // With no hook, the event is posted and 1 comes back. The arguments given fill args in order,
    // and the unfilled ones stay 0.
    EXPECT_EQ(1, CompCallDefaultHandler5(c, GUITK_EVENT_CHANGED, 4, 1, 0));
    EXPECT_EQ(1u, events().size());
    const GuiTkEvent& e = events()[0];
    EXPECT_EQ((std::vector<int32_t>{0, c, GUITK_EVENT_CHANGED, 4, 1, 0, 0}),
              (std::vector<int32_t>{e.word0, e.component, e.code, e.args[0], e.args[1], e.args[2], e.args[3]}));
    events().clear();

    // takingHook answers 42 to CHANGED and 0 to anything else.
    CompSetEventHook(c, takingHook);
    EXPECT_EQ(42, CompCallDefaultHandler4(c, GUITK_EVENT_CHANGED, 2, 1)) << "the hook takes it";
    EXPECT_EQ(std::vector<int32_t>{}, takeEventCodes());
    EXPECT_EQ(1, CompCallDefaultHandler3(c, GUITK_EVENT_CHOICE, 0)) << "the hook's 0 passes it on";
    EXPECT_EQ(std::vector<int32_t>{GUITK_EVENT_CHOICE}, takeEventCodes());
    // With component -1 there is no hook to ask, so the request goes straight to the default
    // handler.
    EXPECT_EQ(1, CompPostRequest(-1, GUITK_EVENT_UPDATE)) << "no component, no hook";
    EXPECT_EQ(std::vector<int32_t>{GUITK_EVENT_UPDATE}, takeEventCodes());

    // contextSink replaces the default handler. Its 9 becomes CompSendEvent's result.
    CompSetDefaultHandler(contextSink);
    EXPECT_EQ(contextSink, CompGetDefaultHandler());
    EXPECT_EQ(9, CompSendEvent(countingCallback, c));
    EXPECT_EQ(countingCallback, SeenContext) << "a deferred call carries its callback";
    CompPostRequest(c, GUITK_EVENT_EDIT_ENDED);
    EXPECT_NE(nullptr, SeenContext) << "requests carry a callback that does nothing";
    // The callback carried by the request can be called with nullptr.
    SeenContext(nullptr);

    GuiTkEvent bare = {0, c, GUITK_EVENT_UPDATE, {0, 0, 0, 0}};
    // Routing with no callback returns 0 and raises the GUITK_ERROR_STATE below. The
    // GUITK_ERROR_ARGUMENT comes from the null handler on the next line.
    EXPECT_EQ(0, CompRouteEvent(nullptr, &bare));
    CompSetDefaultHandler(nullptr);
    EXPECT_EQ((std::vector<int32_t>{GUITK_ERROR_STATE, GUITK_ERROR_ARGUMENT}), host.takeFatals());
    EXPECT_EQ(contextSink, CompGetDefaultHandler()) << "a null handler is not installed";
    EXPECT_EQ(0, CallbackRuns) << "the route never calls the callback itself";
}

TEST_F(CompTest, UntilTheVmInstallsItsHandlerTheSinkIsFatal) {
    // Module init puts back the sink that refuses events. A request then returns 0 and raises
    // GUITK_ERROR_STATE.
    EXPECT_EQ(0, EventSinkModuleInit(0, nullptr));
    EXPECT_EQ(0, CompPostRequest(-1, GUITK_EVENT_UPDATE));
    EXPECT_EQ(std::vector<int32_t>{GUITK_ERROR_STATE}, host.takeFatals());
}

}  // namespace
