// The manager's window in this process, with a stand-in VM program window of class
// "Movane_VM" beside it: the message map, the deferred posts, the run request, the VM
// program's notices and its loss, the list screen, deleting with the notice, the
// command line and the settings of a fresh machine; and the pictures of each screen
// compared with the reviewed ones in data/ (drawn with the tests' bitmap font;
// MOVANE_MANAGER_REGENERATE=1 writes them anew, to be looked at before they are kept).
#include <errno.h>
#include <gtest/gtest.h>

#include "ams_window_fixture.h"
#include "host/common/hosttrace.h"
#include "host/common/movanemsgbox.h"
#include "host/common/pngwrite.h"
#include "host/common/settings.h"
#include "manager/ams.h"
#include "platform/bitmap_font.h"
#include "platform/font.h"
#include "platform/listview.h"
#include "platform/menubar.h"
#include "storage/qmms_ams.h"
#include "support/menubar_label.h"

using namespace amstest;

namespace {

// What the stand-in VM program was sent.
std::vector<MSG> vmReceived;
// The answer fakeVmProc gives to VM_CMD_GET_STATE; beforeWindow sets it to 0 for each test, and a
// test that needs a VM program with a MIDlet already running sets it to 1 before the manager asks.
LRESULT vmState;
// Records every message at or above WM_USER with its handle and both parameters, so a test can
// filter them by number through vmMessages; WM_CREATE gets 0 so the window is made, and all else
// goes to the default procedure.
LRESULT fakeVmProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= WM_USER) vmReceived.push_back({hwnd, message, wParam, lParam, 0, {0, 0}});
    if (message == VM_CMD_GET_STATE) return vmState;
    return message == WM_CREATE ? 0 : DefWindowProcW(hwnd, message, wParam, lParam);
}

// What answerBox saw of one box as it came up: the caption and text shown, and the labels of its
// menu bar's IDOK and IDCANCEL items, empty when the box has no bar.
struct Box {
    std::wstring caption, text;
    bool listKnowsIt;  // the list screen held the box as its open dialog
    std::wstring left, right;
};
// Every box seen since the last clear, in the order they came up; tests clear it just before the
// step they check so that earlier boxes do not count.
std::vector<Box> boxes;
std::vector<bool> boxAnswers;  // true yes, false no; the first button when empty

// Called by the observers as a box opens: records the box, takes the next queued answer (yes when
// none is queued) and posts the key-up that closes it. Posting rather than sending lets the box's
// own modal loop take the key, so the code that opened the box goes on with that answer. Example:
// boxAnswers {false, true} answers the first box with Escape and the second with yesKey.
void answerBox(HWND box, const wchar_t* caption, const wchar_t* text, UINT yesKey) {
    HWND bar = MenuBarFind(box);
    // A box handle of 0 is not counted as known even when the list's modalDialog is also 0, so a
    // list with no dialog never matches.
    boxes.push_back({caption, text, AmsList_View().modalDialog == box && box != 0, bar ? MenuBarLabel(bar, IDOK) : L"",
                     bar ? MenuBarLabel(bar, IDCANCEL) : L""});
    bool yes = true;
    if (!boxAnswers.empty()) {
        yes = boxAnswers.front();
        boxAnswers.erase(boxAnswers.begin());
    }
    PostMessageW(box, WM_KEYUP, yes ? yesKey : VK_ESCAPE, 0);
}
// The window system's plain box takes Return; the manager's own box its left soft key.
void boxObserver(HWND box, const wchar_t* caption, const wchar_t* text) { answerBox(box, caption, text, VK_RETURN); }
void msgBoxObserver(HWND box, const wchar_t* caption, const wchar_t* text) { answerBox(box, caption, text, VK_SOFT1); }

// Each path the manager asked to launch, in order; fakeLauncher derives its made-up process id
// from the count.
std::vector<std::string> launches;
int32_t launchResult;
// Stands in for starting the VM program: a positive launchResult gives 100000 plus the number of
// launches so far (100001 for the first, 100002 for the next), so each launch gets its own id; 0
// or a negated errno comes back unchanged as the failure.
int32_t fakeLauncher(const std::string& path) {
    launches.push_back(path);
    return launchResult > 0 ? 100000 + (int32_t)launches.size() : launchResult;
}

// The messages waiting in the queue, taken without being handled.
std::vector<MSG> drainPosted() {
    // Only the messages posted to the queue are collected; WM_PAINT and WM_TIMER are dispatched
    // instead, so the collected list holds no paints or timers and the loop ends once the queue is
    // empty.
    std::vector<MSG> out;
    MSG msg;
    while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) {
        // a paint stays until it is handled
        if (msg.message == WM_PAINT || msg.message == WM_TIMER) {
            DispatchMessageW(&msg);
        } else {
            out.push_back(msg);
        }
    }
    return out;
}

class AmsWindow : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        if (HasFatalFailure()) return;
        // Tests post to main_ but read the manager's state from ams, so the window the fixture
        // made must be the one the manager recorded as its main window.
        ASSERT_EQ(ams.mainWindow, main_);
    }
    void beforeWindow() override {
        WindowSetMessageBoxObserver(boxObserver);
        MovaneMsgBoxSetObserver(msgBoxObserver);
        vmReceived.clear();
        vmState = 0;
        boxes.clear();
        boxAnswers.clear();
        launches.clear();
        // Launches succeed unless a test sets launchResult to 0 or a negated errno.
        launchResult = 1;
        SetVmLauncher(fakeLauncher);
    }
    void afterWindow() override {
        stopVm();
        WaitDeletionNotices();
        SetVmLauncher(nullptr);
        WindowSetMessageBoxObserver(nullptr);
        MovaneMsgBoxSetObserver(nullptr);
    }
    // A stand-in VM program window.
    HWND startVm() {
        // The return of RegisterClassW is not checked; stopVm unregisters the class, so each
        // startVm after it registers it afresh.
        WNDCLASSW wc = {};
        wc.lpfnWndProc = fakeVmProc;
        wc.lpszClassName = L"Movane_VM";
        RegisterClassW(&wc);
        // A 1x1 window with no parent; its handle is what tests give as the VM window in notices,
        // and the class name is the one the manager looks for.
        vm_ = CreateWindowExW(0, L"Movane_VM", L"", 0, 0, 0, 1, 1, 0, nullptr, nullptr, nullptr);
        return vm_;
    }
    void stopVm() {
        // Destroying the window makes it vanish as a real VM program's window would, with the
        // manager still holding the handle.
        if (vm_ != 0) DestroyWindow(vm_);
        vm_ = 0;
        UnregisterClassW(L"Movane_VM", nullptr);
    }
    // The messages of one number from vmReceived, in the order they arrived.
    std::vector<MSG> vmMessages(UINT message) {
        std::vector<MSG> out;
        for (const MSG& m : vmReceived)
            if (m.message == message) out.push_back(m);
        return out;
    }
    // Builds a SuiteSpec whose MIDlets are named after the suite, numbered from 1 only when there
    // are several: suite("Gamma", 2) gives "Gamma 1" and "Gamma 2", suite("Alpha") a single
    // "Alpha"; each has "Main" as its last field.
    SuiteSpec suite(const std::string& name, int midlets = 1) {
        SuiteSpec s;
        s.name = name;
        for (int i = 0; i < midlets; i++)
            s.midlets.push_back({name + (midlets > 1 ? " " + std::to_string(i + 1) : ""), "", "Main"});
        return s;
    }
    HWND vm_ = 0;
};

// ---- settings and the second instance ----

TEST_F(AmsWindow, AFreshMachineGetsEveryRequiredSetting) {
    // A registry file that does not exist yet stands for a fresh machine: SoftwareRegInit must
    // return 1 and write every entry of requiredSettings with its declared type, showing no box.
    std::string fresh = dir_ + "/fresh.reg";
    RegistrySetFile(fresh.c_str());
    ASSERT_EQ(SoftwareRegInit("/opt/movane"), 1);
    for (const RequiredSetting& s : requiredSettings) {
        uint32_t type = 0, size = 0;
        EXPECT_EQ(RegistryQueryValue(HKEY_CURRENT_USER, "Software\\Movane", s.name, &type, nullptr, &size), REG_OK)
            << s.name;
        EXPECT_EQ(type, s.type) << s.name;
    }
    char folder[256];
    uint32_t type = 0, size = sizeof folder;
    // The folder value must hold exactly the folder passed to SoftwareRegInit.
    RegistryQueryValue(HKEY_CURRENT_USER, "Software\\Movane", "Movane_Dir", &type, folder, &size);
    EXPECT_STREQ(folder, "/opt/movane");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AmsWindow, AnExistingKeyWithAMissingOrWronglyTypedValueEndsWithTheBox) {
    // Each case spoils one value of an otherwise complete set: with asString a string "3" replaces
    // the value, else the value is deleted.
    struct Case {
        const char* value;
        bool asString;  // else deleted
    } cases[] = {{"Volume", true}, {"Volume", false}, {"Movane_Dir", false}, {"ConnMgr_DestNet", false}};
    for (const Case& c : cases) {
        // The complete settings are written anew each round, so only this case's value is wrong.
        ASSERT_TRUE(WriteFreshMachineSettings(dir_));
        if (c.asString) {
            RegistrySetString(HKEY_CURRENT_USER, "Software\\Movane", c.value, "3");
        } else {
            RegistryDeleteValue(HKEY_CURRENT_USER, "Software\\Movane", c.value);
        }
        boxes.clear();
        // A spoiled value makes SoftwareRegInit return 0 and show exactly one box naming the key
        // and the value, in quotes.
        EXPECT_EQ(SoftwareRegInit(dir_), 0) << c.value;
        ASSERT_EQ(boxes.size(), 1u) << c.value;
        EXPECT_EQ(boxes[0].caption, L"SoftwareReg::Init");
        EXPECT_EQ(boxes[0].text,
                  L"[Software\\Movane] \"" + std::wstring(c.value, c.value + strlen(c.value)) + L"\" not set!");
        // the box did not write the value back
        uint32_t type = 0, size = 0;
        int err = RegistryQueryValue(HKEY_CURRENT_USER, "Software\\Movane", c.value, &type, nullptr, &size);
        // A value written as a string is still a string afterwards, and a deleted value is still
        // absent.
        EXPECT_TRUE(c.asString ? type == REG_SZ : err != REG_OK) << c.value;
    }
}

TEST_F(AmsWindow, ASecondInstanceHandsItsLineOverOnlyWhenItWasStored) {
    // stored: the line is in AmsCmdLine and the first manager reads it
    EXPECT_EQ(HandOverCommandLine(main_, L"-R 0_0"), 1);
    char line[64];
    uint32_t type = 0, size = sizeof line;
    ASSERT_EQ(RegistryQueryValue(HKEY_CURRENT_USER, "Software\\Movane", "AmsCmdLine", &type, line, &size), REG_OK);
    EXPECT_STREQ(line, "-R 0_0");
    std::vector<MSG> posted = drainPosted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].message, (UINT)AMS_COMMANDLINE);
    EXPECT_EQ(posted[0].wParam, 1u);
    // the key gone: a box, and nothing posted that would run a stale line
    RegistrySetFile((dir_ + "/empty.reg").c_str());
    EXPECT_EQ(HandOverCommandLine(main_, L"-R 1_0"), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"WriteParameterFile() failed\n ");
    for (const MSG& m : drainPosted()) EXPECT_NE(m.message, (UINT)AMS_COMMANDLINE);
}

// ---- command line ----

TEST(AmsCommandLineParse, TypesAndArguments) {
    // In the table, type 4 goes with every line that holds -R, type 3 only with an -I whose path
    // is in closed angle brackets, and 2 with every other line, its argument empty. The -R
    // argument is the word after it with its brackets kept ("word -R <2_0>" gives "<2_0>"), while
    // -I drops them; another option right after -R gives an empty argument.
    struct Case {
        const wchar_t* line;
        int32_t type;
        const wchar_t* argument;
    } cases[] = {
        {L"", 2, L""},
        {L"-R 3_1", 4, L"3_1"},
        {L"-R", 4, L""},
        {L"-R -I <x>", 4, L""},
        {L"-I <http://host/a b.jad>", 3, L"http://host/a b.jad"},
        {L"-I http://host/a.jad", 2, L""},
        {L"-X 1", 2, L""},
        {L"word -R <2_0>", 4, L"<2_0>"},
        {L"-I <unclosed", 2, L""},
    };
    for (const Case& c : cases) {
        AmsCommandLine parsed = AmsCmdLine_Parse(c.line);
        // WideToSystemText turns the wide line into narrow text, so a failure names the line.
        EXPECT_EQ(parsed.type, c.type) << WideToSystemText(c.line);
        EXPECT_EQ(parsed.argument, c.argument) << WideToSystemText(c.line);
    }
}

// An -I without its brackets shows the list; the advice says how the option is written.
TEST(AmsCommandLineParse, AdviceForAnInstallWithoutBrackets) {
    // The advice ends with the text after -I, angle brackets removed, or with game.jad when
    // nothing follows, another option follows, or only "<" follows; a line with a bracketed path
    // or no -I gets no advice.
    const std::string says = "Movane_AMS: -I takes the path in angle brackets, quoted for the shell: -I '<";
    struct Case {
        const wchar_t* line;
        std::string advice;
    } cases[] = {
        {L"", ""},
        {L"-I <a.jad>", ""},
        {L"-I a.jad", says + "a.jad>'"},
        {L"-I", says + "game.jad>'"},
        {L"-I -R 1", says + "game.jad>'"},
        {L"-I <unclosed", says + "unclosed>'"},
        {L"-I closed>", says + "closed>'"},
        {L"-I <", says + "game.jad>'"},
        {L"-R 1 -I a.jad", ""},
        {L"word -I b.jar", says + "b.jar>'"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AmsCmdLine_Advice(c.line), c.advice) << WideToSystemText(c.line);
        if (!c.advice.empty()) {
            // In each case that gets advice the line also parses as type 2, so the advice never
            // comes with an install.
            EXPECT_EQ(AmsCmdLine_Parse(c.line).type, 2) << WideToSystemText(c.line);
        }
    }
}

// The argument is suite_midlet, optionally in closed angle brackets; a bare suite number gives
// MIDlet 0xFFFF, the value AmsList_RunMidlet takes elsewhere to choose by the suite's MIDlet
// count. Refused: three parts, empty text, letters, an empty part, a sign, suites 65535 and
// 999999, and an unclosed bracket.
TEST(AmsCommandLineParse, RunNumbers) {
    struct Case {
        const wchar_t* argument;
        bool ok;
        int32_t suite, midlet;
    } cases[] = {
        {L"3_1", true, 3, 1},    {L"<3_1>", true, 3, 1}, {L"2", true, 2, 0xFFFF},   {L"<2>", true, 2, 0xFFFF},
        {L"1_2_3", false, 0, 0}, {L"", false, 0, 0},     {L"a_1", false, 0, 0},     {L"1_", false, 0, 0},
        {L"_1", false, 0, 0},    {L"-1_0", false, 0, 0}, {L"65535_0", false, 0, 0}, {L"999999_0", false, 0, 0},
        {L"<1_1", false, 0, 0},
    };
    for (const Case& c : cases) {
        // -7 marks the outputs: a success must overwrite both, while after a refusal they are not
        // checked.
        int32_t suite = -7, midlet = -7;
        EXPECT_EQ(AmsCmdLine_RunNumbers(c.argument, &suite, &midlet), c.ok) << WideToSystemText(c.argument);
        if (c.ok) {
            EXPECT_EQ(suite, c.suite) << WideToSystemText(c.argument);
            EXPECT_EQ(midlet, c.midlet) << WideToSystemText(c.argument);
        }
    }
}

TEST_F(AmsWindow, AMalformedRunValueRunsNothing) {
    installSuite(suite("Alpha"));
    startVm();
    for (const wchar_t* line : {L"-R 0_0_1", L"-R x"}) {
        // The line the AMS_COMMANDLINE handler works on is placed in ams.commandLines directly.
        ams.commandLines = {line};
        boxes.clear();
        PostMessageW(main_, AMS_COMMANDLINE, 0, 0);
        ASSERT_TRUE(pumpUntil([] { return ams.AmsState == AMS_STATE_LIST && !boxes.empty(); }));
        pump();
        EXPECT_TRUE(vmMessages(VM_CMD_START_MIDLET).empty()) << WideToSystemText(line);
    }
}

TEST_F(AmsWindow, ARunRequestOnTheCommandLineRunsTheMidlet) {
    installSuite(suite("Alpha"));
    installSuite(suite("Beta"));
    startVm();
    ams.commandLines = {L"-R <1_0>"};
    PostMessageW(main_, AMS_COMMANDLINE, 0, 0);
    ASSERT_TRUE(pumpUntil([&] { return !vmMessages(VM_CMD_START_MIDLET).empty(); }));
    // wParam packs the suite in its low 16 bits and the MIDlet above them: suite 1, MIDlet 0 gives
    // 1.
    EXPECT_EQ(vmMessages(VM_CMD_START_MIDLET)[0].wParam, 1u);
    EXPECT_EQ(ams.AmsState, AMS_STATE_RUNNING);
}

// ---- the list ----

TEST_F(AmsWindow, AnEmptyStoreShowsNoApplicationsWithTheFiveItemsGrey) {
    showList();
    // An empty store shows the placeholder row, the items that need a suite report 0 (disabled)
    // and no row is selected (-1).
    EXPECT_EQ(AmsList_Rows(0), std::vector<std::wstring>{L"No applications installed"});
    for (uint32_t id : {ID_APP_DEL, ID_APP_DEL_ALL, ID_APP_PERM, ID_APP_INFO})
        EXPECT_EQ(AmsList_MenuItemEnabled(id), 0) << id;
    EXPECT_EQ(AmsList_GetSelection(), -1);
    // Enter on the placeholder runs nothing
    size_t launched = launches.size();
    AmsList_OnCommand(IDOK);
    pump();
    EXPECT_EQ(launches.size(), launched);
    EXPECT_TRUE(ams.deferred.empty());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AmsWindow, SuitesShowInTheOrderTheVmProgramNumbersThem) {
    // Gamma gets two MIDlets; the rows follow install order, the first selected and delete
    // enabled.
    for (const char* name : {"Alpha", "Beta", "Gamma"}) installSuite(suite(name, name[0] == 'G' ? 2 : 1));
    showList();
    EXPECT_EQ(AmsList_Rows(0), (std::vector<std::wstring>{L"Alpha", L"Beta", L"Gamma"}));
    EXPECT_EQ(AmsList_MenuItemEnabled(ID_APP_DEL), 1);
    EXPECT_EQ(AmsList_GetSelection(), 0);
}

TEST_F(AmsWindow, RunCommandsByMidletCount) {
    installSuite(suite("Alpha"));
    installSuite(suite("Beta", 2));
    startVm();
    showList();
    // one MIDlet: it runs at once
    AmsList_RunMidlet(0, 0xFFFF);
    ASSERT_TRUE(pumpUntil([&] { return vmMessages(VM_CMD_START_MIDLET).size() == 1; }));
    EXPECT_EQ(vmMessages(VM_CMD_START_MIDLET)[0].wParam, 0u);
    SendMessageW(main_, VM_NOTIFY_START_MIDLET, 0, 0);
    EXPECT_FALSE(IsWindowVisible(main_)) << "a running MIDlet hides the manager";
    // The stop notice with STOP_RESULT_LIST shows the manager again and puts it back on the list.
    SendMessageW(main_, VM_NOTIFY_STOP_MIDLET, 0, STOP_RESULT_LIST);
    EXPECT_TRUE(IsWindowVisible(main_));
    EXPECT_EQ(ams.AmsState, AMS_STATE_LIST);
    // two: the MIDlet list, where Enter runs the chosen one and Exit returns
    AmsList_RunMidlet(1, 0xFFFF);
    // A two-MIDlet suite opens the MIDlet list instead (currentList 1): Exit is enabled, and
    // ID_APP_DEL reports -1 there rather than the 0 of a disabled item.
    EXPECT_EQ(AmsList_View().currentList, 1);
    EXPECT_EQ(AmsList_Rows(1), (std::vector<std::wstring>{L"Beta 1", L"Beta 2"}));
    EXPECT_EQ(AmsList_MenuItemEnabled(ID_EXIT), 1);
    EXPECT_EQ(AmsList_MenuItemEnabled(ID_APP_DEL), -1);
    AmsList_OnCommand(ID_EXIT);
    EXPECT_EQ(AmsList_View().currentList, 0);
    AmsList_RunMidlet(1, 0xFFFF);
    // Down then Return in the MIDlet list starts Beta's second MIDlet: suite 1, MIDlet 1, packed
    // as 1 | 1 << 16 = 65537.
    SendMessageW(AmsList_View().midletList, WM_KEYDOWN, VK_DOWN, 0);
    SendMessageW(AmsList_View().midletList, WM_KEYDOWN, VK_RETURN, 0);
    ASSERT_TRUE(pumpUntil([&] { return vmMessages(VM_CMD_START_MIDLET).size() == 2; }));
    EXPECT_EQ(vmMessages(VM_CMD_START_MIDLET)[1].wParam, 1u | 1u << 16);
}

TEST_F(AmsWindow, ABadMidletOrSuiteNumberStopsWithAWord) {
    installSuite(suite("Alpha"));
    installSuite(suite("Beta"));
    installSuite(suite("Gamma"));
    installSuite(suite("Delta", 2));
    startVm();
    showList();
    // Suite 0 is Delta with two MIDlets, so MIDlet 7 is missing; suite 1 has one MIDlet, so MIDlet
    // 1 is missing; suite 9 is past the four installed. Each gives exactly one box with its own
    // text.
    struct Case {
        int32_t suite, midlet;
        const wchar_t* text;
    } cases[] = {{0, 7, L"No such MIDlet 0_7"},
                 {1, 1, L"No such MIDlet 1_1"},
                 {9, 0, L"The application 9 cannot be read from the store."}};
    for (const Case& c : cases) {
        boxes.clear();
        AmsList_RunMidlet(c.suite, c.midlet);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_EQ(boxes[0].caption, L"Movane");
    }
    boxes.clear();
    // the two-MIDlet suite (Delta sorts first) with a MIDlet it lacks
    AmsList_RunMidlet(0, 7);
    pump();
    EXPECT_TRUE(vmMessages(VM_CMD_START_MIDLET).empty());
}

// ---- the VM program ----

TEST_F(AmsWindow, BindingToARunningVmProgramStartsNoOther) {
    vmState = 1;
    HWND vm = startVm();
    // Binding to the existing window takes its handle and its answer as vmSubState, sets the state
    // to running, and sends one VM_CMD_SET_AMS_WINDOW carrying the main window.
    VmWndProxy_Init(false);
    EXPECT_EQ(ams.vmWindow, vm);
    EXPECT_EQ(ams.vmSubState, 1);
    EXPECT_EQ(ams.AmsState, AMS_STATE_RUNNING) << "a MIDlet runs there";
    pump();
    ASSERT_EQ(vmMessages(VM_CMD_SET_AMS_WINDOW).size(), 1u);
    EXPECT_EQ(vmMessages(VM_CMD_SET_AMS_WINDOW)[0].wParam, main_);
    // A second Init, with true, must still launch nothing while the window is there.
    VmWndProxy_Init(true);
    EXPECT_TRUE(launches.empty());
}

TEST_F(AmsWindow, RunsWaitForTheStartedVmProgramAndGoInOrder) {
    installSuite(suite("Alpha"));
    installSuite(suite("Beta"));
    // Ams_Run_Vm 1 and no VM program: the list start launches it
    showList();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0], dir_ + "/Movane_VM");
    // Two runs posted before any VM window exists are held in ams.deferred under the wait cursor,
    // and the launched VM program is not launched again.
    PostMessageW(main_, AMS_LIST_RUN_MIDLET, 0, 0);
    PostMessageW(main_, AMS_LIST_RUN_MIDLET, 1, 0);
    pump();
    EXPECT_EQ(ams.deferred.size(), 2u);
    EXPECT_EQ(launches.size(), 1u) << "the VM program on its way is not started again";
    EXPECT_TRUE(ams.waitCursorShown);
    // the VM program announces its window: both requests go out again, in order; the
    // first reaches it, the second finds a MIDlet running and is dropped
    HWND vm = startVm();
    // The notice carries the new window in wParam; the held requests are then sent again in the
    // order they came.
    PostMessageW(main_, VM_NOTIFY_CREATE_VM_PROCESS, vm, 0);
    ASSERT_TRUE(pumpUntil([&] { return ams.deferred.empty() && !vmMessages(VM_CMD_START_MIDLET).empty(); }));
    pump();
    ASSERT_EQ(vmMessages(VM_CMD_START_MIDLET).size(), 1u);
    EXPECT_EQ(vmMessages(VM_CMD_START_MIDLET)[0].wParam, 0u);
    EXPECT_EQ(ams.runSuite, 0);
    EXPECT_EQ(ams.runMidlet, 0);
}

TEST_F(AmsWindow, AVmProgramThatCannotStartGivesABoxAndTheListStaysUsable) {
    installSuite(suite("Alpha"));
    // the box says why when the launcher knows
    struct Case {
        int32_t launched;
        const wchar_t* text;
    } cases[] = {
        {-EACCES, L"Load VM Failed\nPermission denied"},
        {-ENOENT, L"Load VM Failed\nNo such file or directory"},
        {0, L"Load VM Failed"},
    };
    for (const Case& c : cases) {
        launchResult = c.launched;
        // After each failed launch nothing may be left waiting, the wait cursor and splash must be
        // gone and the state must still be the list.
        showList();
        boxes.clear();
        PostMessageW(main_, AMS_LIST_RUN_MIDLET, 0, 0);
        ASSERT_TRUE(pumpUntil([] { return !boxes.empty(); })) << c.launched;
        pump();
        EXPECT_EQ(boxes[0].text, c.text) << c.launched;
        EXPECT_EQ(boxes[0].caption, L"AmsWnd") << c.launched;
        EXPECT_TRUE(ams.deferred.empty()) << c.launched << ": no request waits for a VM program that will not come";
        EXPECT_FALSE(ams.waitCursorShown) << c.launched;
        EXPECT_EQ(ams.splash, 0u) << c.launched;
        EXPECT_EQ(ams.AmsState, AMS_STATE_LIST) << c.launched;
    }
    // a VM program started later runs the next request
    launchResult = 1;
    startVm();
    PostMessageW(main_, AMS_LIST_RUN_MIDLET, 0, 0);
    ASSERT_TRUE(pumpUntil([&] { return !vmMessages(VM_CMD_START_MIDLET).empty(); }));
}

TEST_F(AmsWindow, AStartedVmProgramThatEndsBeforeItsWindowFreesTheWaitingRun) {
    installSuite(suite("Alpha"));
    showList();
    PostMessageW(main_, AMS_LIST_RUN_MIDLET, 0, 0);
    ASSERT_TRUE(pumpUntil([] { return ams.deferred.size() == 1; }));
    boxes.clear();
    // launchedPid is the id fakeLauncher returned; AMS_VM_ENDED carries that id in wParam to say
    // the launched program ended before announcing a window.
    ASSERT_GT(ams.launchedPid, 0);
    PostMessageW(main_, AMS_VM_ENDED, (WPARAM)ams.launchedPid, 256);
    ASSERT_TRUE(pumpUntil([] { return !boxes.empty(); }));
    EXPECT_EQ(boxes[0].text, L"The VM program could not be started.");
    EXPECT_TRUE(ams.deferred.empty());
    EXPECT_FALSE(ams.waitCursorShown);
    // The id is cleared, so the next run launches a new program, the second entry of launches.
    EXPECT_EQ(ams.launchedPid, 0);
    // the next run starts another
    PostMessageW(main_, AMS_LIST_RUN_MIDLET, 0, 0);
    ASSERT_TRUE(pumpUntil([] { return launches.size() == 2; }));
}

TEST_F(AmsWindow, AVmWindowThatIsGoneIsNotSentTheRun) {
    installSuite(suite("Alpha"));
    startVm();
    showList();
    ASSERT_NE(ams.vmWindow, 0u);
    // The window is destroyed while the manager still holds its handle.
    stopVm();
    launches.clear();
    PostMessageW(main_, AMS_LIST_RUN_MIDLET, 0, 0);
    // The run must find the handle stale and launch a new VM program rather than send to it; the
    // message lists the manager's state should that not happen.
    ASSERT_TRUE(pumpUntil([] { return !launches.empty(); }))
        << "VM 0x" << std::hex << ams.vmWindow << " found 0x" << FindWindowW(L"Movane_VM", nullptr) << std::dec
        << " run-vm " << ReadSettingDword("Ams_Run_Vm") << " launched " << ams.launchedPid << " deferred "
        << ams.deferred.size() << " state " << ams.AmsState;
    // The stale handle is dropped, and the run waits in deferred until a new window is announced.
    EXPECT_EQ(ams.vmWindow, 0u);
    EXPECT_NE(ams.AmsState, AMS_STATE_RUNNING) << "nothing runs until the new program confirms";
    EXPECT_EQ(ams.deferred.size(), 1u);
}

TEST_F(AmsWindow, AVmProgramLostWhileAMidletRunsBringsTheListBack) {
    installSuite(suite("Alpha"));
    startVm();
    showList();
    PostMessageW(main_, AMS_LIST_RUN_MIDLET, 0, 0);
    ASSERT_TRUE(pumpUntil([&] { return !vmMessages(VM_CMD_START_MIDLET).empty(); }));
    SendMessageW(main_, VM_NOTIFY_START_MIDLET, 0, 0);
    ASSERT_FALSE(IsWindowVisible(main_));
    boxes.clear();
    // Losing the VM window while a MIDlet runs must bring the list back, show the main window and
    // raise exactly one box.
    stopVm();
    // the watch of the main window's timer notices it
    ASSERT_TRUE(pumpUntil([] { return ams.AmsState == AMS_STATE_LIST; }));
    EXPECT_EQ(ams.vmWindow, 0u);
    EXPECT_TRUE(IsWindowVisible(main_));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"The VM program ended while the application ran.");
    EXPECT_EQ(boxes[0].caption, L"Movane") << "the product's name, not a window's";
}

// The desktop's focus coming back to the manager: with the list up the manager is simply
// active again; while a MIDlet runs its window stays hidden and the VM program's window
// is brought to the front.
TEST_F(AmsWindow, TheDesktopsFocusComingBackActivatesAsTheStateSays) {
    installSuite(suite("Alpha"));
    HWND vm = startVm();
    showList();
    // The main window must be active before the desktop's focus is taken away.
    SetForegroundWindow(main_);
    pump();
    ASSERT_EQ(GetActiveWindow(), main_);
    struct Case {
        const char* name;
        bool run;  // a MIDlet started while another program had the focus
        HWND activeAfter;
        bool shownAfter;
    };
    const Case cases[] = {
        {"the list", false, main_, true},
        {"a MIDlet running", true, vm, false},
    };
    for (const Case& c : cases) {
        // WindowDesktopFocus(0) takes the desktop's focus away, leaving no window active; 1 gives
        // it back.
        WindowDesktopFocus(0);
        pump();
        EXPECT_EQ(GetActiveWindow(), 0u) << c.name;
        if (c.run) {
            // Here the MIDlet starts while nothing is active, so on the focus's return the manager
            // must raise the VM window and stay hidden.
            PostMessageW(main_, AMS_LIST_RUN_MIDLET, 0, 0);
            ASSERT_TRUE(pumpUntil([&] { return !vmMessages(VM_CMD_START_MIDLET).empty(); }));
            SendMessageW(main_, VM_NOTIFY_START_MIDLET, 0, 0);
            ASSERT_EQ(ams.AmsState, AMS_STATE_RUNNING);
        }
        WindowDesktopFocus(1);
        pump();
        pump();  // the VM window's raise is taken on its own
        EXPECT_EQ(GetActiveWindow(), c.activeAfter) << c.name;
        EXPECT_EQ(IsWindowVisible(main_) != 0, c.shownAfter) << c.name;
    }
}

TEST_F(AmsWindow, StopNoticeFlags) {
    installSuite(suite("Alpha"));
    startVm();
    struct Case {
        LPARAM flags;
        bool closes;
        bool reruns;
        int32_t state;
    } cases[] = {{0x05, true, false, AMS_STATE_IDLE},
                 {0x01, true, false, AMS_STATE_IDLE},
                 {0x04, false, false, AMS_STATE_LIST},
                 {0x24, false, false, AMS_STATE_LIST},
                 {0x02, false, true, AMS_STATE_IDLE}};
    for (const Case& c : cases) {
        showList();
        // Each round fakes a running MIDlet of suite 0 with the manager hidden, as a start notice
        // would leave it.
        ams.runSuite = 0;
        ams.runMidlet = 0;
        ams.AmsState = AMS_STATE_RUNNING;
        SendMessageW(main_, AMS_SHOWWINDOW, SW_HIDE, 0);
        SendMessageW(main_, VM_NOTIFY_STOP_MIDLET, 0, c.flags);
        // what it posted, taken without being handled
        bool closes = false, rerun = false;
        // Posted messages are taken unhandled, so a WM_CLOSE does not destroy the window before
        // the next case.
        for (const MSG& m : drainPosted()) {
            closes = closes || m.message == WM_CLOSE;
            rerun = rerun || (m.message == AMS_LIST_RUN_MIDLET && m.wParam == 0);
        }
        EXPECT_EQ(closes, c.closes) << c.flags;
        EXPECT_EQ(rerun, c.reruns) << c.flags;
        if (!c.closes && !c.reruns) {
            EXPECT_EQ(ams.AmsState, c.state) << c.flags;
            EXPECT_TRUE(IsWindowVisible(main_)) << c.flags;
            // Going back to the list resets runSuite to 0xFFFF.
            EXPECT_EQ(ams.runSuite, 0xFFFF) << c.flags;
        }
    }
}

// The reason of a failed run is taken only from the VM program's window, with its tag,
// an even length within the bound; what is no text is replaced. The failed stop notice
// shows it over the list, once.
TEST_F(AmsWindow, AStopReasonIsShownOnlyAsTheVmProgramSentIt) {
    installSuite(suite("Alpha"));
    HWND vm = startVm();
    showList();
    ASSERT_EQ(ams.vmWindow, vm);
    // bound is the longest reason taken, STOP_REASON_BYTES bytes of UTF-16 units; one unit more is
    // refused.
    const std::u16string bound(STOP_REASON_BYTES / 2, u'a');
    struct Case {
        const char* what;
        bool fromVm;
        uint32_t tag;
        std::u16string units;
        int32_t extraByte;  // 1: one byte more than the units
        LRESULT taken;
        std::wstring box;  // empty: none
    };
    // The no-text case shows the replacing: the lone surrogates and the control unit 0x01 each
    // become U+FFFD and the newline becomes a space; a complete surrogate pair is kept as one
    // character.
    const Case cases[] = {
        {"the VM program's reason", true, COPY_STOP_REASON, u"no level data", 0, 1,
         L"The application could not run: no level data."},
        {"another window's", false, COPY_STOP_REASON, u"forged", 0, 0, L""},
        {"another tag", true, 1, u"other", 0, 0, L""},
        {"an odd length", true, COPY_STOP_REASON, u"ab", 1, 0, L""},
        {"longer than the bound", true, COPY_STOP_REASON, bound + u"b", 0, 0, L""},
        {"at the bound", true, COPY_STOP_REASON, bound, 0, 1,
         L"The application could not run: " + std::wstring(bound.begin(), bound.end()) + L"."},
        {"no text", true, COPY_STOP_REASON,
         u"a\xD800"
         u"b\nc\x01\xDC00",
         0, 1,
         L"The application could not run: a\xFFFD"
         L"b c\xFFFD\xFFFD."},
        {"a surrogate pair", true, COPY_STOP_REASON, u"\xD83D\xDE00", 0, 1,
         L"The application could not run: \U0001F600."},
    };
    for (const Case& c : cases) {
        // The units are copied as raw bytes, two per unit in host order, with an optional zero
        // byte after them to make the length odd.
        std::vector<uint8_t> bytes(c.units.size() * 2 + (size_t)c.extraByte, 0);
        memcpy(bytes.data(), c.units.data(), c.units.size() * 2);
        // dwData carries the tag, and the size counts every byte, the extra one included.
        COPYDATASTRUCT copy = {c.tag, (uint32_t)bytes.size(), bytes.data()};
        EXPECT_EQ(SendMessageW(main_, WM_COPYDATA, c.fromVm ? vm : main_, (LPARAM)&copy), c.taken) << c.what;
        boxes.clear();
        ams.AmsState = AMS_STATE_RUNNING;
        // A failed stop that returns to the list shows the stored reason, when there is one, in a
        // box.
        SendMessageW(main_, VM_NOTIFY_STOP_MIDLET, 0, STOP_RESULT_FAILED | STOP_RESULT_LIST);
        if (c.box.empty()) {
            EXPECT_TRUE(boxes.empty()) << c.what;
        } else {
            ASSERT_EQ(boxes.size(), 1u) << c.what;
            EXPECT_EQ(boxes[0].text, c.box) << c.what;
        }
        EXPECT_EQ(ams.AmsState, AMS_STATE_LIST) << c.what;
        // the reason went with its notice: the next failed stop has none
        boxes.clear();
        ams.AmsState = AMS_STATE_RUNNING;
        SendMessageW(main_, VM_NOTIFY_STOP_MIDLET, 0, STOP_RESULT_FAILED | STOP_RESULT_LIST);
        EXPECT_TRUE(boxes.empty()) << c.what;
    }
}

TEST_F(AmsWindow, ExitKillsTheVmProgram) {
    HWND vm = startVm();
    showList();
    ASSERT_EQ(ams.vmWindow, vm);
    AmsList_OnCommand(ID_EXIT);
    ASSERT_TRUE(pumpUntil([&] { return !IsWindow(main_); }));
    pump();
    EXPECT_EQ(vmMessages(VM_CMD_KILL_VM_PROCESS).size(), 1u);
}

TEST_F(AmsWindow, DeferredPostsLeaveInOrderAfterTheirMessageEvenUnhandled) {
    // A user message the main window is taken not to handle, to show deferred posts leave even
    // then.
    const UINT unmapped = WM_USER + 0x300;
    // Each entry waits for its trigger: the two keyed to unmapped leave, in the order added, when
    // that message is sent, while the WM_NULL one stays, leaving one entry.
    DeferredPost_Add(unmapped, main_, AMS_SHOWWINDOW, SW_HIDE, 0);
    DeferredPost_Add(WM_NULL, main_, AMS_SHOWWINDOW, SW_SHOW, 0);
    DeferredPost_Add(unmapped, main_, AMS_ANIMATION, 1, 0);
    // Whatever is already queued is removed, so only what the send released is counted.
    drainPosted();
    SendMessageW(main_, unmapped, 0, 0);
    ASSERT_EQ(ams.deferred.size(), 1u);
    std::vector<MSG> posted = drainPosted();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].message, (UINT)AMS_SHOWWINDOW);
    EXPECT_EQ(posted[0].wParam, (WPARAM)SW_HIDE);
    EXPECT_EQ(posted[1].message, (UINT)AMS_ANIMATION);
}

// ---- deleting ----

TEST_F(AmsWindow, DeleteAsksAndKeepsWhatItMust) {
    installSuite(suite("Alpha"));
    SuiteSpec confirm = suite("Beta");
    confirm.attributes.push_back("MIDlet-Delete-Confirm: Beta keeps your scores. Delete it?");
    installSuite(confirm);
    int protectedId = installSuite(suite("Gamma"));
    showList();
    // the protected suite: no menu item, no deletion
    QmmsSuiteInfo g;
    ASSERT_EQ(qmms_readSuiteInfo(protectedId, &g), 0);
    // Marking Gamma preinstalled in the store protects it; the list is refreshed and the menu
    // rebuilt for row 2, Gamma, so the item follows the change.
    g.preinstalled = 1;
    ASSERT_EQ(qmms_updateSuite(&g, protectedId), 0);
    QmmsList_Refresh();
    AmsList_ShowSuites();
    AmsList_UpdateMenu(2);
    EXPECT_EQ(AmsList_MenuItemEnabled(ID_APP_DEL), 0);
    // Deleting the protected suite returns 0 without asking.
    EXPECT_EQ(AmsList_DeleteSuite(&g, true), 0);
    EXPECT_TRUE(boxes.empty());

    QmmsSuiteInfo alpha, beta;
    ASSERT_TRUE(QmmsList_GetSuite(0, &alpha));
    ASSERT_TRUE(QmmsList_GetSuite(1, &beta));
    // No keeps it; the descriptor's own text asks for Beta
    boxAnswers = {false, true};
    EXPECT_EQ(AmsList_DeleteSuite(&alpha, true), 0);
    // Beta's own confirm text replaces the standard question, and Yes deletes it, returning 1.
    EXPECT_EQ(AmsList_DeleteSuite(&beta, true), 1);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, L"Do you really want to delete this application 'Alpha'?");
    EXPECT_EQ(boxes[0].caption, L"Confirm Delete");
    EXPECT_EQ(boxes[1].text, L"Beta keeps your scores. Delete it?");
    for (const Box& b : boxes) {
        EXPECT_TRUE(b.listKnowsIt) << "the box told the list it is up";
        EXPECT_EQ(b.left, L"Yes");
        EXPECT_EQ(b.right, L"No");
    }
    EXPECT_EQ(AmsList_View().modalDialog, 0u) << "and that it went";
    QmmsList_Refresh();
    // Two suites remain, Alpha and the protected Gamma.
    EXPECT_EQ(QmmsList_Count(), 2);
    QmmsSuiteInfo info;
    EXPECT_NE(qmms_readSuiteInfo((int)beta.suiteId, &info), 0) << "Beta is gone from the store";
    EXPECT_EQ(qmms_readSuiteInfo((int)alpha.suiteId, &info), 0);
}

TEST_F(AmsWindow, DeleteAllAsksOnceForAllAndAgainForASuiteWithItsOwnText) {
    installSuite(suite("Alpha"));
    SuiteSpec confirm = suite("Beta");
    confirm.attributes.push_back("MIDlet-Delete-Confirm: Really remove Beta?");
    installSuite(confirm);
    installSuite(suite("Gamma"));
    showList();
    // Yes to the question for all, then No to Beta's own question, deletes Alpha and Gamma and
    // keeps Beta.
    boxAnswers = {true, false};
    AmsList_DeleteAll();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, L"Do you really want to delete all the MIDlets?\nClick Yes to proceed, No to return.");
    EXPECT_EQ(boxes[1].text, L"Really remove Beta?");
    EXPECT_EQ(AmsList_Rows(0), std::vector<std::wstring>{L"Beta"});
}

TEST_F(AmsWindow, TheDeletionNoticeIsPostedOffTheWindowThread) {
    SuiteServer server;
    // The server holds its answer back, so the notice can only finish after the delete has
    // returned.
    server.hold(true);
    SuiteSpec s = suite("Alpha");
    s.attributes.push_back("MIDlet-Delete-Notify: " + server.url("/deleted?id=7"));
    installSuite(s);
    showList();
    // Deletes the only suite, whose descriptor names a delete-notify address.
    AmsList_OnCommand(ID_APP_DEL);
    // the delete returned while the server still holds its answer back
    ASSERT_TRUE(server.waitRequests(1));
    // One notice is pending while the list already shows the empty store.
    EXPECT_EQ(DeletionNoticesPending(), 1);
    EXPECT_EQ(AmsList_Rows(0), std::vector<std::wstring>{L"No applications installed"});
    server.hold(false);
    WaitDeletionNotices();
    std::string request = server.requests()[0];
    // The notice is a POST to the named path, and its body starts with the 912 status line.
    EXPECT_EQ(request.rfind("POST /deleted?id=7 HTTP/1.1\r\n", 0), 0u) << request;
    EXPECT_NE(request.find("\r\n\r\n912 Deletion Notification"), std::string::npos) << request;
    EXPECT_EQ(deviceFile(DEL_NOTIFY_FILE), "") << "a notice that went out is not kept";
}

TEST_F(AmsWindow, ANoticeThatCannotBeSentIsKeptInDelNotify) {
    DeadPort dead;
    SuiteServer stalled;
    stalled.hold(true);
    // a server that is down, then one that never answers within the time-out
    SendDeletionNotice(dead.url(), 5000);
    WaitDeletionNotices();
    SendDeletionNotice(stalled.url("/slow"), 300);
    WaitDeletionNotices();
    stalled.hold(false);
    // Unsent addresses are appended in order, each followed by a tab.
    EXPECT_EQ(deviceFile(DEL_NOTIFY_FILE), dead.url() + "\t" + stalled.url("/slow") + "\t");
}

TEST_F(AmsWindow, SuiteAttributesAreFoundOnlyAsWholeKeys) {
    SuiteSpec s = suite("Alpha");
    // A key with a prefix must not match, and a matched value comes back without its surrounding
    // spaces.
    s.attributes = {"X-MIDlet-Delete-Confirm: wrong", "MIDlet-Delete-Notify:   http://a/b  ", "MIDlet-Icon: /i.png"};
    int id = installSuite(s);
    QmmsAttribute a;
    EXPECT_EQ(qmms_getSuiteAttribute(id, QMMS_ATTR_DELETE_CONFIRM, &a), -1);
    ASSERT_EQ(qmms_getSuiteAttribute(id, QMMS_ATTR_DELETE_NOTIFY, &a), 0);
    EXPECT_STREQ(a.name, "MIDlet-Delete-Notify");
    EXPECT_STREQ(a.value, "http://a/b");
    EXPECT_EQ(qmms_getSuiteAttribute(id, 5, &a), -1) << "a number the table does not name";
    EXPECT_EQ(qmms_getSuiteAttribute(id + 1, QMMS_ATTR_ICON, &a), -1) << "no such suite";
}

TEST_F(AmsWindow, IconsComeFromTheResourceFileByName) {
    SuiteSpec s = suite("Alpha", 2);
    // The MIDlet's icon path starts with a slash while the resource is stored as m2.png, so the
    // lookup must match it without the slash.
    s.midlets[1].icon = "/m2.png";
    s.attributes.push_back("MIDlet-Icon: s.png");
    s.icons["s.png"] = {1, 2, 3};
    s.icons["m2.png"] = {4, 5};
    installSuite(s);
    installSuite(suite("Beta"));
    QmmsList_Refresh();
    QmmsSuiteInfo alpha, beta;
    ASSERT_TRUE(QmmsList_GetSuite(0, &alpha));
    ASSERT_TRUE(QmmsList_GetSuite(1, &beta));
    std::vector<uint8_t> bytes;
    // The second argument picks the suite (0) or a MIDlet counted from 1; Alpha's suite icon is
    // s.png.
    ASSERT_TRUE(QmmsList_LoadSuiteInfo(&alpha, 0, &bytes));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3}));
    ASSERT_TRUE(QmmsList_LoadSuiteInfo(&alpha, 2, &bytes));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{4, 5}));
    // MIDlet 1 names no icon: the suite's
    ASSERT_TRUE(QmmsList_LoadSuiteInfo(&alpha, 1, &bytes));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3}));
    // A suite with no icon attribute gives false and an empty vector.
    EXPECT_FALSE(QmmsList_LoadSuiteInfo(&beta, 0, &bytes));
    EXPECT_TRUE(bytes.empty());
}

// ---- the pictures of the screens ----

class AmsScreens : public AmsWindow {
protected:
    AmsScreens() {
        // Set in the constructor because WindowFixture::SetUp reads both before the window is
        // made.
        bitmapFont_ = true;
        // what no window paints keeps this colour and shows in the picture
        screenFill_ = 0x1234;
    }
    void SetUp() override {
        AmsWindow::SetUp();
        // The manager's own boxes are left unanswered, so they stay on screen to be pictured and
        // the script's keys close them.
        MovaneMsgBoxSetObserver(nullptr);
    }
    void threeSuites() {
        // Alpha with a suite icon, Beta with none, Gamma with two MIDlets of which only the second
        // has its own icon.
        SuiteSpec alpha = suite("Alpha");
        alpha.attributes.push_back("MIDlet-Icon: /a.png");
        alpha.icons["a.png"] = squarePng(0xF800, 24, dir_);
        installSuite(alpha);
        installSuite(suite("Beta"));
        SuiteSpec gamma = suite("Gamma", 2);
        gamma.midlets[1].icon = "/g2.png";
        gamma.icons["g2.png"] = squarePng(0x07E0, 40, dir_);
        installSuite(gamma);
    }
};

TEST_F(AmsScreens, TheEmptyStore) {
    showList();
    // The extra pump lets the paints queued by showing the list finish before the screen is read.
    pump();
    EXPECT_EQ(comparePicture("ams_empty"), "");
}

TEST_F(AmsScreens, ThreeSuitesWithTheirIconsAndTheMidletList) {
    threeSuites();
    showList();
    pump();
    EXPECT_EQ(comparePicture("ams_suites"), "");
    // Suite 2 is Gamma with two MIDlets, so the MIDlet list comes up and is pictured.
    AmsList_RunMidlet(2, 0xFFFF);
    pump();
    ASSERT_EQ(AmsList_View().currentList, 1);
    EXPECT_EQ(comparePicture("ams_midlets"), "");
}

TEST_F(AmsScreens, TheDeleteConfirmation) {
    threeSuites();
    showList();
    std::string seen = "not shown";
    // The delete command is posted, so its box opens on the next tick and the box's modal loop
    // plays the later steps: the picture is taken with the box up, then VK_SOFT2 answers No, as
    // the unchanged rows show.
    play({[] { PostMessageW(ams.mainWindow, WM_COMMAND, ID_APP_DEL, 0); },
          [&] { seen = comparePicture("ams_delete_box"); }, [] { key(VK_SOFT2); }});
    EXPECT_EQ(seen, "");
    EXPECT_EQ(AmsList_Rows(0), (std::vector<std::wstring>{L"Alpha", L"Beta", L"Gamma"})) << "No keeps it";
    EXPECT_EQ(comparePicture("ams_suites"), "") << "the list as it was";
}

TEST_F(AmsScreens, TheMenuBarDropDownAndItsSubMenu) {
    threeSuites();
    showList();
    std::string dropDown = "not shown", application = "not shown";
    // The right soft key opens the drop-down, Down then Right opens its sub-menu, and two Escapes
    // close the sub-menu and then the drop-down, so play ends outside every modal loop.
    play({[] { key(VK_SOFT2); }, [&] { dropDown = comparePicture("ams_dropdown"); }, [] { key(VK_DOWN); },
          [] { key(VK_RIGHT); }, [&] { application = comparePicture("ams_dropdown_application"); },
          [] { key(VK_ESCAPE); }, [] { key(VK_ESCAPE); }});
    EXPECT_EQ(dropDown, "");
    EXPECT_EQ(application, "");
}

TEST_F(AmsScreens, ThePopUpMenuOfASuite) {
    threeSuites();
    showList();
    // Down selects the second suite before the applications key opens its pop-up menu; the pump
    // lets the selection paint.
    key(VK_DOWN);
    pump();
    std::string popup = "not shown";
    play({[] { key(VK_APPS); }, [&] { popup = comparePicture("ams_popup"); }, [] { key(VK_ESCAPE); }});
    EXPECT_EQ(popup, "");
}

}  // namespace
