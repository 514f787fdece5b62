// The host shell against a double of the host glue and a manager window in this
// process: the command line, the host state machine, keys and stylus, the back buffer.
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "host/common/hosttrace.h"
#include "host/common/msgbox.h"
#include "host/common/winmsg.h"
#include "host/vm/hostglue.h"
#include "host/vm/textboxpeer.h"
#include "host/vm/vmshell.h"
#include "platform/font.h"
#include "platform/gapi.h"
#include "platform/registry.h"
#include "platform/sip.h"
#include "vm/services/glue/mwe.h"

namespace {

// A runtime folder of this process's own, gone with it: the suite runs this program once
// a test, and thousands of folders were left behind.
struct RuntimeFolder {
    std::string dir = "/tmp/movane-shell-test-" + std::to_string(getpid());
    // Set when this global is built, before any test creates a window, so the window system puts
    // its files here.
    RuntimeFolder() { setenv("MOVANE_RUNTIME_DIR", dir.c_str(), 1); }
    ~RuntimeFolder() {
        // the window system keeps only plain entries (locks, sockets) there
        if (DIR* d = opendir(dir.c_str())) {
            while (dirent* e = readdir(d)) {
                if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
                    unlink((dir + "/" + e->d_name).c_str());
            }
            closedir(d);
        }
        rmdir(dir.c_str());
    }
} runtimeFolder;

// Each double appends here, and the cases compare the logs joined with single spaces.
std::vector<std::string> glueLog, managerLog, boxLog;
std::string glueFailure;  // the reason the glue double gives for the ended run
// The command the box observer posts back to every box; SetUp resets it to IDOK.
int32_t boxAnswer = IDOK;

// Empty vector gives "", and {"a","b"} gives "a b".
std::string join(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& x : v) s += (s.empty() ? "" : " ") + x;
    return s;
}

// snprintf cuts a name or vendor to the field and always ends it with a zero.
QmmsSuiteInfo suite(uint32_t id, const char* name, const char* vendor) {
    QmmsSuiteInfo s = {};
    s.suiteId = id;
    snprintf(s.name, sizeof s.name, "%s", name);
    snprintf(s.vendor, sizeof s.vendor, "%s", vendor);
    return s;
}
// Start index 0 is suite 7 "Alpha" with the default key map, index 1 is suite 9 with the alternate
// one; StateMachine expects suite(7,0) and suite(9,0) from them.
const QmmsSuiteInfo suites[] = {suite(7, "Alpha", "Us"), suite(9, "Billiards", "Motorola")};

// Filled by position, so each lambda must stay in HostGlue's member order; the logging ones record
// calls for the cases, the rest answer fixed values.
const HostGlue fakeGlue = {
    [] { return glueLog.push_back("init"), 0; },
    [](const char* jad, const char* jar, int32_t n) {
        return glueLog.push_back(std::string("files(") + jad + "," + jar + "," + std::to_string(n) + ")"), 0;
    },
    [](const char* url) { return glueLog.push_back(std::string("path(") + url + ")"), 0; },
    [](int32_t id, int32_t midlet) {
        return glueLog.push_back("suite(" + std::to_string(id) + "," + std::to_string(midlet) + ")"), 0;
    },
    [] { glueLog.push_back("pause"); },
    [] { glueLog.push_back("resume"); },
    [] { glueLog.push_back("stop"); },
    [](int32_t kind, int32_t code, int32_t) {
        return glueLog.push_back("key(" + std::to_string(kind) + "," + std::to_string(code) + ")"), 1;
    },
    [](int32_t kind, int32_t x, int32_t y) {
        return glueLog.push_back("pen(" + std::to_string(kind) + "," + std::to_string(x) + "," + std::to_string(y) +
                                 ")"),
               1;
    },
    [](const KeyEntry* table, const KeyExtendedList*) {
        return glueLog.push_back(table == AlternateKeyMap ? "keymap(alternate)" : "keymap(default)"), 1;
    },
    [](int32_t) {},
    [] { return 1; },
    [] {},
    [] { return 1; },
    [](int32_t) { return 2; },
    [](int32_t, QmmsSuiteInfo* array, int32_t max) {
        for (int32_t i = 0; i < max && i < 2; i++) array[i] = suites[i];
        return 2;
    },
    ScreenBlit,
    [] { return 1; },
    [] { return 1; },
    ScreenClear,
    [](char* out, int32_t size) {
        int32_t n = (int32_t)glueFailure.copy(out, (size_t)size - 1);
        out[n] = 0;
        glueFailure.clear();
        return n;
    },
    [](char* out, int32_t size) { return (int32_t)snprintf(out, (size_t)size, "%s", "Launched"); },
};

// Records what reaches the manager window: the stop reason, and each user message by name with its
// lParam.
LRESULT managerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COPYDATA) {
        const COPYDATASTRUCT* copy = (const COPYDATASTRUCT*)lParam;
        std::string text;
        // The reason arrives as two-byte units; the first byte of each is kept, so 'a',0,'b',0
        // gives "ab", and an odd last byte is skipped by i + 1 < cbData.
        for (uint32_t i = 0; copy->dwData == COPY_STOP_REASON && i + 1 < copy->cbData; i += 2)
            text += (char)((const uint8_t*)copy->lpData)[i];
        managerLog.push_back("reason(" + text + ")");
        return 1;
    }
    // Any data other than a stop reason leaves the loop at once and logs "reason()".
    if (message >= WM_USER) {
        std::string name;
        for (const wchar_t* p = GetWindowMessageName(message); *p; p++) name += (char)*p;
        // the window handle of the create notice differs from run to run
        managerLog.push_back(name + (message == VM_NOTIFY_CREATE_VM_PROCESS ? "" : "(" + std::to_string(lParam) + ")"));
        return 0;
    }
    // Zero for WM_CREATE lets the window's creation go on.
    return message == WM_CREATE ? 0 : DefWindowProcW(hwnd, message, wParam, lParam);
}

// Drains the queue, including messages posted while dispatching; WM_QUIT is only logged, so the
// test keeps running after the shell asks to end.
void pump() {
    MSG msg;
    while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            managerLog.push_back("quit");
            continue;
        }
        DispatchMessageW(&msg);
    }
}

// A fresh shell with its main window, a manager and the glue double.
struct Shell : ::testing::Test {
    HWND manager = 0;
    // Every log and the box answer are reset, and hostGlue is copied from the double afresh, so a
    // handler replaced by one case never reaches the next.
    void SetUp() override {
        glueLog.clear();
        glueFailure.clear();
        managerLog.clear();
        boxLog.clear();
        boxAnswer = IDOK;
        hostGlue = fakeGlue;
        ResetHostShell();
        WNDCLASSW wc = {};
        wc.lpfnWndProc = managerProc;
        // The class the shell looks for when it finds its manager, checked just below.
        wc.lpszClassName = L"Movane_AMS";
        RegisterClassW(&wc);
        manager = CreateWindowExW(0, L"Movane_AMS", L"", 0, 0, 0, 240, 320, 0, nullptr, nullptr, nullptr);
        // Records caption:text narrowed to char and answers each box by posting boxAnswer, so
        // modal boxes return without anyone clicking.
        WindowSetMessageBoxObserver([](HWND box, const wchar_t* caption, const wchar_t* text) {
            std::string s;
            for (const wchar_t* p = caption; *p; p++) s += (char)*p;
            s += ":";
            for (const wchar_t* p = text; *p; p++) s += (char)*p;
            boxLog.push_back(s);
            PostMessageW(box, WM_COMMAND, (WPARAM)boxAnswer, 0);
        });
        ASSERT_EQ(FindManagerWindow(), manager);
        ASSERT_EQ(CreateMainWindow(nullptr, 1), 1);
        // Notices from the window's creation are pumped and dropped, so each test sees only its
        // own.
        pump();
        managerLog.clear();
    }
    // Undoes SetUp; cases that call TearDown then SetUp rely on both classes being unregistered,
    // because SetUp registers them again.
    void TearDown() override {
        WindowSetMessageBoxObserver(nullptr);
        SetFocus(0);
        if (IsWindow(GetMainWindow())) DestroyWindow(GetMainWindow());
        pump();
        DestroyWindow(manager);
        UnregisterClassW(L"Movane_VM", nullptr);
        UnregisterClassW(L"Movane_AMS", nullptr);
        // The default glue, font and screen allocator come back so later tests start plain.
        hostGlue = hostGlueDefaults;
        ScreenFontTerm();
        ScreenSetAllocator(nullptr, nullptr);
    }
    // Posts to the shell and pumps, so the handler and anything it posted in turn have run on
    // return.
    void post(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        PostMessageW(GetMainWindow(), message, wParam, lParam);
        pump();
    }
    // Stands for the VM's state report; as the cases use them, 20 is started, 2 paused, 3 resumed
    // and 4 ended.
    void vm(int32_t code) {
        HostVmStateCallback(1, code, 0);
        pump();
    }
};

TEST_F(Shell, CommandLineForms) {
    struct Case {
        const wchar_t* line;
        const char* glue;
        const char* posted;  // the start request the shell posted to itself, or ""
    };
    // For -R the posted wParam holds the suite in its low 16 bits and the MIDlet above, so "3_2"
    // is 3 | 2 << 16, logged "3,2"; a third part or a doubled space posts 0,0, and no argument
    // posts nothing.
    const Case cases[] = {
        {L"-R 3", "", "3,0"},
        {L"-R 3_2", "", "3,2"},
        {L"-R 3_2_1", "", "0,0"},
        {L"-R  3_1", "", "0,0"},
        {L"-R", "", ""},
        {L"-r 3", "", ""},
        {L"-launch a.jad", "", ""},
        {L"-launch a.jad b.jar", "keymap(default) init files(a.jad,b.jar,0)", ""},
        {L"-launch a.jad b.jar 7", "keymap(default) init files(a.jad,b.jar,7)", ""},
        // paths with a space or a non-ASCII character come quoted and reach the glue whole
        {L"-launch \"/home/u/My Games/caf\u00e9.jad\" \"/x y/b.jar\"",
         "keymap(default) init files(/home/u/My Games/caf\xc3\xa9.jad,/x y/b.jar,0)", ""},
        {L"-launch \"a \"\"q\"\".jad\" b.jar 2", "keymap(default) init files(a \"q\".jad,b.jar,2)", ""},
        {L"-tckauto", "", ""},
        {L"-tckauto http://host/x", "init keymap(default) path(http://host/x)", ""},
        {L"", "", ""},
    };
    for (const Case& c : cases) {
        glueLog.clear();
        // Cleared per case so that only a valid -R can set the end-program flag checked below.
        hostState.stopFlags = 0;
        ParseCommandLine(c.line);
        std::string posted;
        MSG msg;
        // Drained here, not by pump, so that the start request is caught before the shell acts on
        // it; WM_QUIT is dropped.
        while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) {
            if (msg.message == VM_CMD_START_MIDLET) {
                posted = std::to_string(msg.wParam & 0xFFFF) + "," + std::to_string(msg.wParam >> 16);
            } else if (msg.message != WM_QUIT) {
                DispatchMessageW(&msg);
            }
        }
        EXPECT_EQ(join(glueLog), c.glue) << (const char*)std::string(c.line, c.line + wcslen(c.line)).c_str();
        EXPECT_EQ(posted, c.posted) << std::string(c.line, c.line + wcslen(c.line));
        // A valid -R start also marks the program to end when that MIDlet stops.
        if (wcsncmp(c.line, L"-R ", 3) == 0 && *c.posted) {
            EXPECT_EQ(hostState.stopFlags, (uint32_t)STOP_END_PROGRAM);
        }
    }
}

// "-tckauto" whose start is refused (its URL, say) ends the program with the status of
// a start that could not be made, instead of leaving it waiting for ever.
TEST_F(Shell, RefusedTestRunEndsTheProgram) {
    struct Case {
        const char* name;
        int32_t startResult;
        int32_t quitStatus;  // -1: the program goes on
    } cases[] = {
        {"refused", -1, MWE_EXIT_NOT_STARTED},
        {"started", 0, -1},
    };
    // Static so the capture-free start handler below can answer the case's value.
    static int32_t startResult;
    for (const Case& c : cases) {
        glueLog.clear();
        startResult = c.startResult;
        hostGlue.startVmByPath = [](const char* url) {
            return glueLog.push_back(std::string("path(") + url + ")"), startResult;
        };
        ParseCommandLine(L"-tckauto http://host/x");
        int32_t quit = -1;
        MSG msg;
        while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // The quit's wParam is the exit status; -1 stays when no quit was posted.
                quit = (int32_t)msg.wParam;
            } else {
                DispatchMessageW(&msg);
            }
        }
        EXPECT_EQ(quit, c.quitStatus) << c.name;
        // the key map is settled before the cycle starts
        ASSERT_GE(glueLog.size(), 3u) << c.name;
        EXPECT_EQ(glueLog.front(), "init") << c.name;
        EXPECT_EQ(glueLog[1], "keymap(default)") << c.name;
        EXPECT_EQ(glueLog[2], "path(http://host/x)") << c.name;
        // The window stays visible only when the run goes on.
        EXPECT_EQ(IsWindowVisible(GetMainWindow()) != 0, c.quitStatus < 0) << c.name;
    }
}

// The program's arguments as one line and back: every argument comes back whole.
TEST_F(Shell, CommandLineKeepsEveryArgumentWhole) {
    // Empty list, empty argument, tab, newline, lone and embedded quotes, backslash and trailing
    // space: each must come back as it went in.
    const std::vector<std::vector<std::wstring>> cases = {
        {},
        {L"-R", L"3_2"},
        {L"-launch", L"/home/u/My Games/caf\u00e9.jad", L"/tmp/\u6e2c\u8a66/b.jar"},
        {L"-launch", L"", L"b.jar"},
        {L"-launch", L"tab\there", L"new\nline", L"\"", L"say \"hi\"", L"a\"b"},
        {L"back\\slash", L"trailing "},
    };
    for (const auto& args : cases) {
        std::wstring line = JoinCommandLine(args);
        std::vector<std::wstring> back;
        SplitCommandLine(line, &back);
        // The joined line is shown in the system's text form when a case fails.
        EXPECT_EQ(back, args) << WideToSystemText(line);
    }
    std::vector<std::wstring> out;
    SplitCommandLine(L"-launch a.jad b.jar", &out);
    EXPECT_EQ(out, (std::vector<std::wstring>{L"-launch", L"a.jad", L"b.jar"})) << "a plain line splits at spaces";
    EXPECT_EQ(JoinCommandLine({L"-R", L"3_2"}), L"-R 3_2") << "plain arguments are not quoted";
}

TEST_F(Shell, SplitStringEdges) {
    struct Case {
        const wchar_t* text;
        std::vector<std::wstring> items;
    };
    // Each separator character ends an item: two spaces give an empty item, a leading one gives a
    // leading empty item, a trailing one adds nothing, and empty text gives no items.
    const Case cases[] = {
        {L"", {}}, {L"a b", {L"a", L"b"}}, {L"a  b", {L"a", L"", L"b"}}, {L"a ", {L"a"}}, {L" a", {L"", L"a"}},
    };
    for (const Case& c : cases) {
        std::vector<std::wstring> out;
        SplitString(c.text, L" \t", &out);
        EXPECT_EQ(out, c.items) << std::string(c.text, c.text + wcslen(c.text));
    }
}

// The host state machine as message sequences.
TEST_F(Shell, StateMachine) {
    struct Case {
        const char* name;
        std::function<void(Shell*)> script;
        int32_t state;
        const char* manager;
        const char* boxes;
    };
    // The suite index travels in wParam; 5 is past the two suites the double lists.
    auto start = [](Shell* s, int suite) { s->post(VM_CMD_START_MIDLET, (WPARAM)suite); };
    const Case cases[] = {
        {"a start runs the suite and reports when the MIDlet has started",
         [&](Shell* s) {
             start(s, 0);
             EXPECT_EQ(hostState.HostState, HOST_STARTING);
             s->vm(20);
         },
         HOST_RUNNING, "VM_NOTIFY_START_MIDLET(0)", ""},
        {"an unknown suite tells the manager to show its list and leaves the host idle", [&](Shell* s) { start(s, 5); },
         HOST_NONE, "VM_NOTIFY_STOP_MIDLET(4)", "Movane :not exist suiteIndex=5"},
        {"a MIDlet that ends by itself brings the manager's list back",
         [&](Shell* s) {
             start(s, 0);
             s->vm(20);
             s->vm(4);
         },
         HOST_NONE, "VM_NOTIFY_START_MIDLET(0) VM_NOTIFY_STOP_MIDLET(4)", ""},
        // the manager takes sent notices before posted ones: a start or resume notice
        // posted just before the stop came after it there, and hid the list for good
        {"a MIDlet that ends as soon as it has started is told in that order",
         [&](Shell* s) {
             start(s, 0);
             // Both reports come before any pump, so both are queued before the window thread
             // takes either, and their order must still reach the manager.
             HostVmStateCallback(1, 20, 0);
             HostVmStateCallback(1, 4, 0);
             pump();
         },
         HOST_NONE, "VM_NOTIFY_START_MIDLET(0) VM_NOTIFY_STOP_MIDLET(4)", ""},
        {"a MIDlet that ends as soon as it has resumed is told in that order",
         [&](Shell* s) {
             start(s, 0);
             s->vm(20);
             // The glue's own pause and resume handlers, delivered to the window thread by the
             // pumps.
             HostGlueStateNotice(2);
             HostGlueMidletPaused();
             pump();
             HostGlueStateNotice(1);
             HostGlueMidletResumed();
             HostVmStateCallback(1, 4, 0);
             pump();
         },
         HOST_NONE,
         "VM_NOTIFY_START_MIDLET(0) VM_NOTIFY_SUSPEND_MIDLET(0) VM_NOTIFY_RESUME_MIDLET(0) VM_NOTIFY_STOP_MIDLET(4)",
         ""},
        {"a start that fails is reported as failed",
         [&](Shell* s) {
             start(s, 0);
             // An end with no started report is a failed start: stop notice 36 and the box.
             s->vm(4);
         },
         HOST_NONE, "VM_NOTIFY_STOP_MIDLET(36)", "Movane :Cannot run MIDlet!"},
        {"a MIDlet whose start threw after its first frame: the manager has the reason, then the failed stop",
         [&](Shell* s) {
             start(s, 0);
             s->vm(20);
             // The reason is set before the end, so it is fetched at the stop and precedes the
             // stop notice.
             glueFailure = "the MIDlet's startApp threw java.lang.Error";
             s->vm(4);
         },
         HOST_NONE,
         "VM_NOTIFY_START_MIDLET(0) reason(the MIDlet's startApp threw java.lang.Error) VM_NOTIFY_STOP_MIDLET(36)", ""},
        {"a failed start with a reason: the manager's box says it, the shell shows none",
         [&](Shell* s) {
             start(s, 0);
             glueFailure = "the VM stopped on a fatal error: out of memory";
             s->vm(4);
         },
         HOST_NONE, "reason(the VM stopped on a fatal error: out of memory) VM_NOTIFY_STOP_MIDLET(36)", ""},
        {"a start the glue refuses ends at once as a failed start",
         [&](Shell* s) {
             // Replaced on the copy SetUp made, so the refusal lasts only for this case.
             hostGlue.startVmBySuite = [](int32_t, int32_t) { return glueLog.push_back("refused"), -1; };
             start(s, 0);
         },
         HOST_NONE, "VM_NOTIFY_STOP_MIDLET(36)", "Movane :Cannot run MIDlet!"},
        {"a MIDlet that started and ended before its first frame is no failed start",
         [&](Shell* s) {
             start(s, 0);
             // Notice 1 marks the MIDlet started and 3 clears it; the stop then reads 4, not 36,
             // though no report 20 came.
             HostGlueStateNotice(1);
             EXPECT_EQ(hostState.started, 1);
             HostGlueStateNotice(3);
             EXPECT_EQ(hostState.started, 0);
             s->post(VM_NOTIFY_STOP_MIDLET);
         },
         HOST_NONE, "VM_NOTIFY_STOP_MIDLET(4)", ""},
        {"the glue's paused and resumed handlers reach the window thread",
         [&](Shell* s) {
             start(s, 0);
             s->vm(20);
             HostGlueStateNotice(2);
             HostGlueMidletPaused();
             pump();
             EXPECT_EQ(hostState.HostState, HOST_PAUSED);
             EXPECT_EQ(hostState.paused, 1);
             HostGlueStateNotice(1);
             HostGlueMidletResumed();
             pump();
             EXPECT_EQ(hostState.paused, 0);
         },
         HOST_RUNNING, "VM_NOTIFY_START_MIDLET(0) VM_NOTIFY_SUSPEND_MIDLET(0) VM_NOTIFY_RESUME_MIDLET(0)", ""},
        {"a start while a MIDlet runs stops it and starts the new one unseen by the manager",
         [&](Shell* s) {
             start(s, 0);
             s->vm(20);
             // A second start while running asks the glue to stop first; the state stays running
             // until the end report, then suite 9 starts with the alternate key map and the
             // manager hears no stop.
             start(s, 1);
             EXPECT_EQ(hostState.HostState, HOST_RUNNING);
             s->vm(4);
             EXPECT_EQ(hostState.HostState, HOST_STARTING);
             EXPECT_EQ(join(glueLog), "keymap(default) init suite(7,0) stop keymap(alternate) init suite(9,0)");
         },
         HOST_STARTING, "VM_NOTIFY_START_MIDLET(0)", ""},
        {"a kill while idle destroys the window",
         [&](Shell* s) {
             s->post(VM_CMD_KILL_VM_PROCESS);
             EXPECT_EQ(IsWindow(GetMainWindow()), 0);
         },
         HOST_NONE, "VM_NOTIFY_KILL_VM_PROCESS(0) quit", ""},
        {"a kill while running stops the MIDlet and ends the program without a stop notice",
         [&](Shell* s) {
             start(s, 0);
             s->vm(20);
             s->post(VM_CMD_KILL_VM_PROCESS);
             EXPECT_EQ(hostState.HostState, HOST_STOPPING);
             s->vm(4);
         },
         HOST_NONE, "VM_NOTIFY_START_MIDLET(0) VM_NOTIFY_KILL_VM_PROCESS(0) quit", ""},
        // a close (SIGTERM, SIGINT, the close button) takes the kill's way: nothing is
        // torn down while the VM still runs
        {"a close while idle ends the program", [&](Shell* s) { s->post(WM_CLOSE); }, HOST_NONE, "quit", ""},
        {"a close while starting stops the start; the window stays until the VM has stopped",
         [&](Shell* s) {
             start(s, 0);
             s->post(WM_CLOSE);
             EXPECT_EQ(hostState.HostState, HOST_STOPPING);
             EXPECT_NE(IsWindow(GetMainWindow()), 0);
             EXPECT_EQ(join(glueLog), "keymap(default) init suite(7,0) stop");
             s->vm(4);
         },
         HOST_NONE, "quit", ""},
        {"a close while running stops the MIDlet first and ends the program without a stop notice",
         [&](Shell* s) {
             start(s, 0);
             s->vm(20);
             s->post(WM_CLOSE);
             EXPECT_EQ(hostState.HostState, HOST_STOPPING);
             EXPECT_NE(IsWindow(GetMainWindow()), 0);
             s->vm(4);
         },
         HOST_NONE, "VM_NOTIFY_START_MIDLET(0) quit", ""},
        {"a close or a kill during a stop waits for the VM to stop",
         [&](Shell* s) {
             start(s, 0);
             s->vm(20);
             // STOP_NOTIFY in lParam; the close and the kill that follow must not tear down the
             // window while the VM still runs.
             s->post(VM_CMD_STOP_MIDLET, 0, STOP_NOTIFY);
             s->post(WM_CLOSE);
             s->post(VM_CMD_KILL_VM_PROCESS);
             EXPECT_EQ(hostState.HostState, HOST_STOPPING);
             EXPECT_NE(IsWindow(GetMainWindow()), 0) << "no teardown under the running VM";
             s->vm(4);
         },
         HOST_NONE, "VM_NOTIFY_START_MIDLET(0) VM_NOTIFY_KILL_VM_PROCESS(0) VM_NOTIFY_STOP_MIDLET(0) quit", ""},
        {"a suspend during a blocking network call is ignored",
         [&](Shell* s) {
             start(s, 0);
             s->vm(20);
             // With the gate at 0 the suspend command is dropped and the MIDlet runs on.
             hostState.suspendGate = 0;
             s->post(VM_CMD_SUSPEND_MIDLET);
         },
         HOST_RUNNING, "VM_NOTIFY_START_MIDLET(0)", ""},
        {"suspend, pause report, resume, resume report",
         [&](Shell* s) {
             start(s, 0);
             s->vm(20);
             s->post(VM_CMD_SUSPEND_MIDLET);
             EXPECT_EQ(hostState.HostState, HOST_SUSPENDING);
             s->vm(2);
             EXPECT_EQ(hostState.HostState, HOST_PAUSED);
             // Sent rather than posted, so the resume has been handled when SendMessageW returns
             // and the state can be checked at once.
             SendMessageW(GetMainWindow(), VM_CMD_RESUME_MIDLET, 0, 0);
             EXPECT_EQ(hostState.HostState, HOST_RESUMING);
             s->vm(3);
         },
         HOST_RUNNING, "VM_NOTIFY_START_MIDLET(0) VM_NOTIFY_SUSPEND_MIDLET(0) VM_NOTIFY_RESUME_MIDLET(0)", ""},
        {"losing the focus to another program suspends; declining the resume prompt shows the list",
         [&](Shell* s) {
             start(s, 0);
             s->vm(20);
             // The manager window stands for another program taking the focus.
             SetFocus(s->manager);
             pump();
             s->vm(2);
             boxAnswer = IDNO;
             SetFocus(GetMainWindow());
             pump();
             EXPECT_EQ(hostState.HostState, HOST_STOPPING);
             s->vm(4);
         },
         HOST_NONE, "VM_NOTIFY_START_MIDLET(0) VM_NOTIFY_SUSPEND_MIDLET(0) VM_NOTIFY_STOP_MIDLET(4)",
         "Movane Resume or Stop:The application Alpha is paused. Do you want to resume?"},
        {"the state is answered to the manager",
         [&](Shell* s) {
             start(s, 0);
             EXPECT_EQ(SendMessageW(GetMainWindow(), VM_CMD_GET_STATE, 0, 0), HOST_STARTING);
         },
         HOST_STARTING, "", ""},
    };
    // Each case gets a fresh shell; the main window takes the focus first, so that a later loss of
    // it is seen.
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        SetFocus(GetMainWindow());
        pump();
        c.script(this);
        EXPECT_EQ(hostState.HostState, c.state) << c.name;
        EXPECT_EQ(join(managerLog), c.manager) << c.name;
        EXPECT_EQ(join(boxLog), c.boxes) << c.name;
    }
}

// The desktop's focus going to another program and coming back, as the window system
// hands it on: each case the focus steps tell apart keeps its own way.
void (*duringBox)() = nullptr;  // done while a box is up, before its answer

TEST_F(Shell, TheDesktopsFocusReachesTheFocusSteps) {
    // Tells the shell the desktop focus changed, then lets it act.
    auto desktop = [](BOOL gained) {
        WindowDesktopFocus(gained);
        pump();
    };
    auto start = [](Shell* s) {
        s->post(VM_CMD_START_MIDLET, 0);
        s->vm(20);
    };
    const char* question = "Movane Resume or Stop:The application Alpha is paused. Do you want to resume?";
    struct Case {
        const char* name;
        std::function<void(Shell*)> script;
        int32_t state;
        const char* manager;
        std::string boxes;
    };
    const Case cases[] = {
        {"a running MIDlet is suspended as the focus leaves; on its return Yes resumes it",
         [&](Shell* s) {
             start(s);
             desktop(0);
             EXPECT_EQ(hostState.HostState, HOST_SUSPENDING);
             EXPECT_EQ(join(boxLog), "") << "nothing is asked while the other program has the focus";
             s->vm(2);
             boxAnswer = IDYES;
             desktop(1);
             EXPECT_EQ(hostState.HostState, HOST_RESUMING);
             s->vm(3);
         },
         HOST_RUNNING, "VM_NOTIFY_START_MIDLET(0) VM_NOTIFY_SUSPEND_MIDLET(0) VM_NOTIFY_RESUME_MIDLET(0)", question},
        {"any other answer stops it, and the manager shows its list",
         [&](Shell* s) {
             start(s);
             desktop(0);
             s->vm(2);
             boxAnswer = IDNO;
             desktop(1);
             EXPECT_EQ(hostState.HostState, HOST_STOPPING);
             s->vm(4);
         },
         HOST_NONE, "VM_NOTIFY_START_MIDLET(0) VM_NOTIFY_SUSPEND_MIDLET(0) VM_NOTIFY_STOP_MIDLET(4)", question},
        {"a MIDlet not yet started is suspended as its start comes without the focus, and asked on the return",
         [&](Shell* s) {
             s->post(VM_CMD_START_MIDLET, 0);
             desktop(0);
             EXPECT_EQ(hostState.HostState, HOST_STARTING);
             s->vm(20);
             EXPECT_EQ(hostState.HostState, HOST_SUSPENDING);
             s->vm(2);
             boxAnswer = IDYES;
             desktop(1);
             s->vm(3);
         },
         HOST_RUNNING, "VM_NOTIFY_SUSPEND_MIDLET(0) VM_NOTIFY_RESUME_MIDLET(0)", question},
        // the desktop hands the focus back before the suspend its loss posted is taken
        {"the focus back before the suspend is taken: the MIDlet runs on and nothing is asked",
         [&](Shell* s) {
             start(s);
             // Loss and return are both queued before any pump, so the return arrives before the
             // suspend the loss posted is taken.
             WindowDesktopFocus(0);
             WindowDesktopFocus(1);
             pump();
         },
         HOST_RUNNING, "VM_NOTIFY_START_MIDLET(0)", ""},
        {"a start without the focus, the focus back before its suspend is taken: the start is told",
         [&](Shell* s) {
             s->post(VM_CMD_START_MIDLET, 0);
             desktop(0);
             HostVmStateCallback(1, 20, 0);
             WindowDesktopFocus(1);
             pump();
         },
         HOST_RUNNING, "VM_NOTIFY_START_MIDLET(0)", ""},
        {"while a message box is up the box has the focus: the MIDlet runs on",
         [&](Shell* s) {
             start(s);
             // Runs inside the observer, that is while the box is up and before its answer is
             // posted.
             duringBox = [] {
                 WindowDesktopFocus(0);
                 WindowDesktopFocus(1);
             };
             ShowMessageBox(GetMainWindow(), MSGBOX_ERROR, L"Low memory");
             duringBox = nullptr;
             pump();
         },
         HOST_RUNNING, "VM_NOTIFY_START_MIDLET(0)", "Movane :Low memory"},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        // The fixture's observer is replaced by one that also runs duringBox before the answer.
        WindowSetMessageBoxObserver([](HWND box, const wchar_t* caption, const wchar_t* text) {
            std::string s;
            for (const wchar_t* p = caption; *p; p++) s += (char)*p;
            s += ":";
            for (const wchar_t* p = text; *p; p++) s += (char)*p;
            boxLog.push_back(s);
            if (duringBox) duringBox();
            PostMessageW(box, WM_COMMAND, (WPARAM)boxAnswer, 0);
        });
        SetFocus(GetMainWindow());
        pump();
        c.script(this);
        EXPECT_EQ(hostState.HostState, c.state) << c.name;
        EXPECT_EQ(join(managerLog), c.manager) << c.name;
        EXPECT_EQ(join(boxLog), c.boxes) << c.name;
    }
}

TEST_F(Shell, KeysAndStylusReachTheVm) {
    struct Case {
        const char* name;
        int32_t state;
        UINT message;
        UINT key;
        uint32_t lParam;
        const char* glue;
    };
    // Repeat count 1, bit 30 the key was down, bit 31 it is going up.
    const uint32_t up = 1u | 1u << 30 | 1u << 31;
    // A key-up after its key-down gives two glue calls, one without it only the release; stylus
    // lParam holds y in the high word, so 75 << 16 | 50 is (50,75), and stylus goes on even in
    // HOST_NONE.
    const Case cases[] = {
        {"digit 5 pressed", HOST_RUNNING, WM_KEYDOWN, 53, 1, "key(0,5)"},
        {"digit 5 released after its press", HOST_RUNNING, WM_KEYUP, 53, up, "key(3,5) key(1,5)"},
        {"auto-repeat of up", HOST_RUNNING, WM_KEYDOWN, 38, 1u | 1u << 30, "key(2,17)"},
        {"a repeat count above 1 is dropped", HOST_RUNNING, WM_KEYDOWN, 38, 2, ""},
        {"star", HOST_RUNNING, WM_KEYDOWN, 119, 1, "key(0,10)"},
        {"pound", HOST_RUNNING, WM_KEYDOWN, 120, 1, "key(0,11)"},
        {"left soft key", HOST_RUNNING, WM_KEYDOWN, 112, 1, "key(0,21)"},
        {"back", HOST_RUNNING, WM_KEYDOWN, 27, 1, "key(0,23)"},
        {"clear", HOST_RUNNING, WM_KEYDOWN, 8, 1, "key(0,26)"},
        {"a key the map does not know", HOST_RUNNING, WM_KEYDOWN, 65, 1, ""},
        {"a key-up without its key-down posts only the release", HOST_RUNNING, WM_KEYUP, 50, up, "key(1,2)"},
        {"a key-up while paused is still taken", HOST_PAUSED, WM_KEYUP, 52, up, "key(1,4)"},
        {"stylus down", HOST_NONE, WM_LBUTTONDOWN, 0, 75u << 16 | 50, "pen(0,50,75)"},
        {"stylus up", HOST_PAUSED, WM_LBUTTONUP, 0, 75u << 16 | 50, "pen(2,50,75) pen(1,50,75)"},
        {"stylus move", HOST_RUNNING, WM_MOUSEMOVE, 0, 3u << 16 | 2, "pen(3,2,3)"},
    };
    for (const Case& c : cases) {
        // The state is set straight, with no start, since only the forwarding is tested.
        hostState.HostState = c.state;
        glueLog.clear();
        SendMessageW(GetMainWindow(), c.message, c.key, (LPARAM)c.lParam);
        EXPECT_EQ(join(glueLog), c.glue) << c.name;
    }
    glueLog.clear();
    hostState.HostState = HOST_RUNNING;
    // Command 402 gives three key calls for the second soft key.
    SendMessageW(GetMainWindow(), WM_COMMAND, 402, 0);
    EXPECT_EQ(join(glueLog), "key(0,22) key(1,22) key(3,22)") << "the second soft key's command";
}

// The volume keys step the wave-out volume through five levels and are passed on like
// any other key (the key map does not know them, so the VM hears nothing).
TEST_F(Shell, VolumeKeys) {
    struct Case {
        const char* name;
        uint32_t before;
        UINT key;
        uint32_t after;
    };
    // Steps are 0x3333 wide on the low 16 bits: 0x7FFF is 2.49 steps, rounded to 2, up to 3 gives
    // 0x9999; 0x8000 is 2.5 rounded to 3, up to 4 gives 0xCCCC; the result is written to both
    // halves.
    const Case cases[] = {
        {"up at full stays full", 0xFFFFFFFFu, 117, 0xFFFFFFFFu},
        {"down from full", 0xFFFFFFFFu, 118, 0xCCCCCCCCu},
        {"down at silence stays silent", 0, 118, 0},
        {"up from silence", 0, 117, 0x33333333u},
        {"just below half a step rounds down", 0x7FFF, 117, 0x99999999u},
        {"half a step rounds up", 0x8000, 117, 0xCCCCCCCCu},
        {"only the low channel counts", 0xFFFF0000u, 117, 0x33333333u},
    };
    static uint32_t volume;
    // Capture-free access to the static volume above; nulls later put the shell's own value back.
    SetWaveOutVolumeAccess([] { return volume; }, [](uint32_t v) { volume = v; });
    hostState.HostState = HOST_RUNNING;
    for (const Case& c : cases) {
        volume = c.before;
        glueLog.clear();
        SendMessageW(GetMainWindow(), WM_KEYDOWN, c.key, 1);
        SendMessageW(GetMainWindow(), WM_KEYUP, c.key, 1u | 1u << 30 | 1u << 31);
        EXPECT_EQ(volume, c.after) << c.name;
        EXPECT_EQ(join(glueLog), "") << c.name;
    }
    SetWaveOutVolumeAccess(nullptr, nullptr);
    EXPECT_EQ(GetWaveOutVolume(), 0xFFFFFFFFu) << "the shell's own volume starts full";
}

// The screen is kept on while a MIDlet runs in front, only with BackLightAlways at 1.
TEST_F(Shell, BackLightFollowsTheSetting) {
    struct Case {
        const char* name;
        uint32_t setting;
        int32_t heldWhileRunning;
    };
    const Case cases[] = {{"BackLightAlways 1", 1, 1}, {"BackLightAlways 0", 0, 0}};
    // a registry of the test's own
    std::string previous = RegistryGetFile();
    std::string file = "/tmp/movane-shell-test-" + std::to_string(getpid()) + ".reg";
    RegistrySetFile(file.c_str());
    for (const Case& c : cases) {
        // A fresh shell for each case, with the setting written before the start.
        TearDown();
        SetUp();
        RegistrySetDword(HKEY_CURRENT_USER, "Software\\Movane", "BackLightAlways", c.setting);
        SetFocus(GetMainWindow());
        pump();
        post(VM_CMD_START_MIDLET, 0);
        vm(20);
        EXPECT_EQ(BackLightHeld(), c.heldWhileRunning) << c.name;
        post(VM_CMD_SUSPEND_MIDLET);
        EXPECT_EQ(BackLightHeld(), 0) << c.name << ": released on suspend";
        vm(2);
        SendMessageW(GetMainWindow(), VM_CMD_RESUME_MIDLET, 0, 0);
        vm(3);
        EXPECT_EQ(BackLightHeld(), c.heldWhileRunning) << c.name << ": held again on resume";
        vm(4);
        EXPECT_EQ(BackLightHeld(), 0) << c.name << ": released at the end";
    }
    RegistrySetFile(previous.c_str());
    unlink(file.c_str());
    // the registry's lock file beside it
    unlink((file + ".lock").c_str());
}

TEST_F(Shell, GameKeyStates) {
    // Starts from the default key states, so nothing latched by earlier tests shows.
    ResetKeyStateDefault();
    hostState.HostState = HOST_RUNNING;
    const uint32_t up = 1u | 1u << 30 | 1u << 31;
    HWND main = GetMainWindow();
    // 5 pressed and released between two reads: FIRE once
    SendMessageW(main, WM_KEYDOWN, 53, 1);
    SendMessageW(main, WM_KEYUP, 53, (LPARAM)up);
    // A read clears what was latched, so the second read gives 0.
    EXPECT_EQ(GetGameKeyStates(), 0x100u);
    EXPECT_EQ(GetGameKeyStates(), 0u);
    // 2 held with auto-repeat: UP at every read until released
    SendMessageW(main, WM_KEYDOWN, 50, 1);
    SendMessageW(main, WM_KEYDOWN, 50, 1 | 1 << 30);
    EXPECT_EQ(GetGameKeyStates(), 0x2u);
    EXPECT_EQ(GetGameKeyStates(), 0x2u);
    SendMessageW(main, WM_KEYUP, 50, (LPARAM)up);
    EXPECT_EQ(GetGameKeyStates(), 0u);
    // the arrows and select, and game A to D on 1, 3, 7, 9
    const struct {
        UINT key;
        uint32_t bit;
    } keys[] = {{37, 0x4},   {38, 0x2},   {39, 0x20},  {40, 0x40},  {13, 0x100},
                {49, 0x200}, {51, 0x400}, {55, 0x800}, {57, 0x1000}};
    for (const auto& k : keys) {
        SendMessageW(main, WM_KEYDOWN, k.key, 1);
        EXPECT_EQ(GetGameKeyStates(), k.bit) << k.key;
        SendMessageW(main, WM_KEYUP, k.key, (LPARAM)up);
        // A read after each release clears the latch, so the next key's read holds only its own
        // bit.
        GetGameKeyStates();
    }
}

TEST_F(Shell, KeyMapByNameAndVendor) {
    struct Case {
        const char* name;
        const char* vendor;
        const KeyEntry* map;
    };
    // The alternate map is chosen by name and vendor together; the same name with another vendor
    // gets the default.
    const Case cases[] = {
        {"Billiards", "Motorola", AlternateKeyMap},
        {"Billiards", "Other", DefaultKeyMap},
        {"6 in 1 Capone Casino", "Superscape", AlternateKeyMap},
        {"\xE9\x9B\x85\xE8\x96\x87-\xE6\x80\xAA\xE5\x85\xBD\xE9\x98\xBF"
         "D\xE5\xA1\x94",
         "\xE9\x9B\x85\xE8\x96\x87\xE9\x80\x9A\xE4\xBF\xA1", AlternateKeyMap},
        {"Alpha", "Us", DefaultKeyMap},
    };
    for (const Case& c : cases) {
        QmmsSuiteInfo s = suite(1, c.name, c.vendor);
        EXPECT_EQ(SelectKeyMap(&s), c.map) << c.name << " / " << c.vendor;
    }
    // Entry 21 tells the two maps apart: -7 in the alternate, -6 in the default.
    EXPECT_EQ(AlternateKeyMap[21].code, -7);
    EXPECT_EQ(DefaultKeyMap[21].code, -6);
}

// The shell's boxes show the UI-language library's texts, filled in by the shell.
TEST_F(Shell, BoxesShowTheUiLanguageLibrarysTexts) {
    std::string program = "/tmp/movane-shell-test-" + std::to_string(getpid()) + "-Movane_VM";
    // LC_ALL de_DE selects the .0407 library beside the program path set below; after its header
    // line, each line holds an id, a tab and the text.
    FILE* f = fopen((program + ".0407.mui").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("MOVANE-MUI 1\n3002\tSuite %d fehlt (%s)\n1211\t%s pausiert. Fortsetzen?\n", f);
    fclose(f);
    const char* saved = getenv("LC_ALL");
    std::string savedText = saved ? saved : "";
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    ResourceSetProgramPath(program.c_str());
    ResourceModuleRecord record = {};
    ASSERT_EQ(LoadMuiResourceLibrary(&record, nullptr), 1);

    SetFocus(GetMainWindow());
    pump();
    // The unknown suite 5 fills the first text: %d gets 5 and %s stays empty; the focus loss then
    // brings the second, with the suite name.
    post(VM_CMD_START_MIDLET, 5);
    post(VM_CMD_START_MIDLET, 0);
    vm(20);
    SetFocus(manager);
    pump();
    vm(2);
    boxAnswer = IDNO;
    SetFocus(GetMainWindow());
    pump();
    vm(4);
    EXPECT_EQ(join(boxLog), "Movane :Suite 5 fehlt () Movane Resume or Stop:Alpha pausiert. Fortsetzen?");

    FreeMuiResourceLibrary(&record);
    ResourceSetProgramPath(nullptr);
    // LC_ALL is put back as it was, or removed if it was not set.
    if (saved) {
        setenv("LC_ALL", savedText.c_str(), 1);
    } else {
        unsetenv("LC_ALL");
    }
    unlink((program + ".0407.mui").c_str());
}

TEST_F(Shell, BackBufferThatCannotBeHadFailsTheStartCleanly) {
    // Every buffer request fails, so the screen cannot be built at all.
    ScreenSetAllocator([](uint32_t) -> void* { return nullptr; }, [](void*) {});
    SetFocus(GetMainWindow());
    pump();
    post(VM_CMD_START_MIDLET, 0);
    EXPECT_EQ(ScreenFontInit(), 0);
    EXPECT_EQ(ScreenGetSurface(), nullptr) << "no screen with a null buffer";
    EXPECT_EQ(ScreenGetVideoProperty(), nullptr);
    // the run ends before it started: the manager hears of a failed start
    vm(4);
    // The out-of-memory box comes first, then the failed start is reported as 36.
    EXPECT_EQ(join(boxLog), "Movane :Out of memory Movane :Cannot run MIDlet!");
    EXPECT_EQ(join(managerLog), "VM_NOTIFY_STOP_MIDLET(36)");
    EXPECT_EQ(hostState.HostState, HOST_NONE);
}

// A MIDlet started after another shows none of the other's picture before it paints.
TEST_F(Shell, AStartBeginsWithABlankScreen) {
    ScreenSetDeviceSize(240, 320, 0);
    ASSERT_EQ(ScreenFontInit(), 1);
    MkSurface* s = ScreenGetSurface();
    ASSERT_NE(s, nullptr);
    uint16_t* pixels = s->pixels;
    // Any value other than white, left behind as if by the last run.
    std::fill(pixels, pixels + 240 * 320, (uint16_t)0x1234);  // the last MIDlet's frame
    SetFocus(GetMainWindow());
    pump();
    post(VM_CMD_START_MIDLET, 0);
    // All 240 x 320 pixels must be white right after the start.
    EXPECT_EQ(std::count(pixels, pixels + 240 * 320, (uint16_t)0xFFFF), 240 * 320);
    vm(4);
}

// The fonts a run made go with its end, and the font files with them (nothing draws text
// between runs); the next run opens them again and measures text as the first did.
TEST_F(Shell, ARunsEndClosesTheFontFiles) {
    // The font file shows in /proc/self/maps only while it is mapped.
    auto fontFileMapped = [] {
        std::ifstream maps("/proc/self/maps");
        std::string line;
        while (std::getline(maps, line))
            if (line.find("LiberationSans-Regular.ttf") != std::string::npos) return true;
        return false;
    };
    ScreenSetDeviceSize(240, 320, 0);
    const uint16_t text[] = {'W', 'a', 'v', 'e'};
    int32_t width = 0;
    for (int run = 0; run < 2; run++) {
        ASSERT_EQ(ScreenFontInit(), 1);
        const MkFont* font = FontLookup(0, 0, 2);
        ASSERT_NE(font, nullptr);
        int32_t measured = FontMeasureChars(font, text, 4);
        EXPECT_GT(measured, 0) << "run " << run;
        if (run == 0) width = measured;
        // The second run must measure "Wave" as wide as the first did.
        EXPECT_EQ(measured, width) << "run " << run;
        EXPECT_TRUE(fontFileMapped()) << "run " << run;
        ScreenFontTerm();
        EXPECT_FALSE(fontFileMapped()) << "run " << run << ": the font file stayed mapped after the run";
    }
}

TEST_F(Shell, BackBufferLayoutAndCopy) {
    // The last argument adds rows below the screen: 320 + 16 = 336 rows, so the last pixel is 240
    // * 336 - 1.
    ScreenSetDeviceSize(240, 320, 16);
    ASSERT_EQ(ScreenFontInit(), 1);
    MkSurface* s = ScreenGetSurface();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->width, 240);
    EXPECT_EQ(s->height, 320);
    EXPECT_EQ(s->writable, 1u);
    EXPECT_EQ(s->pixels[240 * 336 - 1], 0xFFFF) << "the band below the screen is white too";
    EXPECT_EQ(ScreenGetVideoProperty()->softkeyCount, 2);
    // Full-screen mode with policy 2 leaves no soft keys.
    hostState.fullScreenPolicy = 2;
    DisplaySetFullScreenMode(1);
    EXPECT_EQ(ScreenGetVideoProperty()->softkeyCount, 0);
    // a copy into a device context of a window at (0, 0) over a 240 x 320 image
    std::vector<uint16_t> image(240 * 320, 0);
    WindowSetScreen(image.data(), 240, 320);
    // The cast keeps the low 16 bits of i * 7, so neighbouring pixels differ.
    for (int i = 0; i < 240 * 320; i++) s->pixels[i] = (uint16_t)(i * 7);
    MoveWindow(GetMainWindow(), 0, 0, 240, 320, 0);
    // The copy happens only once the MIDlet counts as started, as the null-context way 2 below
    // shows.
    hostState.started = 1;
    HDC dc = GetDC(GetMainWindow());
    ScreenBlit(dc, 1);
    ReleaseDC(GetMainWindow(), dc);
    EXPECT_EQ(memcmp(image.data(), s->pixels, image.size() * 2), 0);
    EXPECT_EQ(ScreenIsActive(), 0) << "a copy clears the frame-ready flag";
    // nothing is copied before the MIDlet has started
    hostState.started = 0;
    s->pixels[0] = 0x1234;
    ScreenBlit(nullptr, 2);
    EXPECT_NE(image[0], 0x1234);
    WindowSetScreen(nullptr, 0, 0);
    // The band goes back to zero rows for later tests.
    ScreenSetDeviceSize(240, 320, 0);
}

// Ways 2 and 3 copy the visible rows of the back buffer straight into the display's
// frame memory between a begin and an end draw; way 3 then invalidates the children.
std::vector<std::string> painted;
LRESULT childProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        painted.push_back("child");
        return 0;
    }
    return message == WM_CREATE ? 0 : DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST_F(Shell, StraightWaysCopyIntoTheFrameMemory) {
    ScreenSetDeviceSize(240, 320, 16);
    ASSERT_EQ(ScreenFontInit(), 1);
    MkSurface* s = ScreenGetSurface();
    ASSERT_NE(s, nullptr);
    // The band below the screen is filled too, to show that only the 320 visible rows are copied.
    for (int i = 0; i < 240 * 336; i++) s->pixels[i] = (uint16_t)(i * 7 + 1);
    std::vector<uint16_t> image(240 * 320, 0);
    WindowSetScreen(image.data(), 240, 320);
    ScreenDisplayInit();
    GapiDisplayInfo info = {};
    ASSERT_EQ(ScreenDisplayInfo(&info), 1);
    EXPECT_EQ(info.raw, 1) << "the screen image is the raw frame";
    EXPECT_EQ(info.frame, (uint8_t*)image.data());
    WNDCLASSW wc = {};
    wc.lpfnWndProc = childProc;
    wc.lpszClassName = L"ChildClass";
    RegisterClassW(&wc);
    HWND child = CreateWindowExW(0, L"ChildClass", L"", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, GetMainWindow(), nullptr,
                                 nullptr, nullptr);
    pump();
    hostState.started = 1;

    for (int32_t mode : {2, 3}) {
        std::fill(image.begin(), image.end(), 0);
        painted.clear();
        // Read once to clear the changed flag, so the check below sees only this copy.
        WindowTakeScreenChanged();
        ScreenSetActive(1);
        ScreenBlit(nullptr, mode);
        EXPECT_EQ(memcmp(image.data(), s->pixels, image.size() * 2), 0) << "way " << mode << ": rows unchanged";
        EXPECT_EQ(ScreenIsActive(), 0) << "way " << mode << " clears the frame-ready flag";
        EXPECT_EQ(WindowTakeScreenChanged(), 1) << "way " << mode << ": the end draw marks the frame";
        EXPECT_EQ(GapiEndDraw(), 0) << "way " << mode << " ended its draw";
        pump();
        EXPECT_EQ(join(painted), mode == 3 ? "child" : "") << "way " << mode;
    }
    // the rows above the window's visible top are skipped, top x width x 2 bytes
    std::fill(image.begin(), image.end(), 0);
    // Rows 10 to 19 only; column 5 of every row is checked, zero outside them.
    ScreenCopy(nullptr, 2, 10, 20);
    for (int y = 0; y < 320; y++) {
        bool copied = y >= 10 && y < 20;
        EXPECT_EQ(image[y * 240 + 5], copied ? s->pixels[y * 240 + 5] : 0) << "row " << y;
    }
    // a frame whose rows are not the back buffer's rows is not written
    std::vector<uint16_t> narrow(200 * 320, 0);
    // 200-pixel rows do not match the back buffer's 240, so nothing is written and no draw stays
    // open.
    WindowSetScreen(narrow.data(), 200, 320);
    ScreenBlit(nullptr, 2);
    EXPECT_EQ(std::count(narrow.begin(), narrow.end(), 0), (long)narrow.size());
    EXPECT_EQ(GapiEndDraw(), 0);
    WindowSetScreen(nullptr, 0, 0);
    ScreenBlit(nullptr, 2);  // no frame: nothing, and nothing held
    EXPECT_EQ(GapiEndDraw(), 0);
    DestroyWindow(child);
    UnregisterClassW(L"ChildClass", nullptr);
    ScreenSetDeviceSize(240, 320, 0);
}

// The display opens with the focus and the resume, and closes with their loss; the
// game-input mode opens with the focus only.
TEST_F(Shell, DisplayAndGameInputFollowTheFocus) {
    // Display open and close go to the screen, so GapiIsDisplayOpen reflects what the shell asked
    // for.
    hostGlue.openDisplay = [] { return ScreenDisplayOpen(); };
    hostGlue.closeDisplay = [] {
        ScreenDisplayClose();
        return 1;
    };
    struct Step {
        const char* name;
        std::function<void(Shell*)> action;
        int32_t open, gameInput;
    };
    const Step steps[] = {
        {"before the start, the focus opens nothing",
         [](Shell*) {
             SetFocus(GetMainWindow());
             pump();
         },
         0, 0},
        {"a start brings the window forward and away",
         [](Shell* s) {
             SetFocus(s->manager);
             s->post(VM_CMD_START_MIDLET, 0);
         },
         1, 1},
        {"the MIDlet runs", [](Shell* s) { s->vm(20); }, 1, 1},
        {"a suspend with the focus", [](Shell* s) { s->post(VM_CMD_SUSPEND_MIDLET); }, 0, 0},
        {"the pause", [](Shell* s) { s->vm(2); }, 0, 0},
        {"the resume",
         [](Shell* s) {
             SendMessageW(GetMainWindow(), VM_CMD_RESUME_MIDLET, 0, 0);
             s->vm(3);
         },
         1, 0},
        {"the focus lost to another program",
         [](Shell* s) {
             SetFocus(s->manager);
             pump();
         },
         0, 0},
    };
    // Steps run in order on one shell, each building on the state the last one left.
    for (const Step& step : steps) {
        step.action(this);
        EXPECT_EQ(GapiIsDisplayOpen(), step.open) << step.name;
        EXPECT_EQ(GameInputOpenCount(), step.gameInput) << step.name;
    }
}

// When the input panel goes down the window is drawn again; while it stays down nothing
// is redrawn for a setting change.
std::vector<std::string> mainPaints;
// Logs each paint, then hands the message to the shell's own procedure.
LRESULT spyProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) mainPaints.push_back("paint");
    return MainWndProc(hwnd, message, wParam, lParam);
}

TEST_F(Shell, InputPanelGoingDownRedrawsTheWindow) {
    // The panel starts down, so the first step is a real change.
    SipShowIM(SIPF_OFF);
    pump();
    SetWindowProc(GetMainWindow(), spyProc);
    struct Step {
        const char* name;
        std::function<void()> action;
        int32_t up, ready;
        const char* paints;
    };
    const Step steps[] = {
        {"the panel comes up", [] { SipShowIM(SIPF_ON); }, 1, 0, ""},
        {"another setting change while it is up", [] { PostMessageW(GetMainWindow(), WM_SETTINGCHANGE, 0, 0); }, 1, 0,
         ""},
        {"the panel goes down", [] { SipShowIM(SIPF_OFF); }, 0, 1, "paint"},
        {"another setting change while it is down", [] { PostMessageW(GetMainWindow(), WM_SETTINGCHANGE, 0, 0); }, 0, 0,
         ""},
    };
    for (const Step& step : steps) {
        // The frame flag and the window's dirty area are cleared before each step, so only that
        // step's own redraw counts.
        ScreenSetActive(0);
        ValidateRect(GetMainWindow(), nullptr);
        mainPaints.clear();
        step.action();
        pump();
        EXPECT_EQ(hostState.inputPanelUp, step.up) << step.name;
        EXPECT_EQ(ScreenIsActive(), step.ready) << step.name;
        EXPECT_EQ(join(mainPaints), step.paints) << step.name;
    }
    SetWindowProc(GetMainWindow(), MainWndProc);
}

// The resume tells the current text box that the VM runs again (so that it takes the
// focus back), with the text box's own message, never the manager's resume command.
std::vector<std::pair<UINT, WPARAM>> textBoxMessages;
// Records each user message with its wParam, then handles it in the default way.
LRESULT textBoxSpy(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= WM_USER) textBoxMessages.push_back({message, wParam});
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST_F(Shell, ResumeTellsTheTextBox) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = textBoxSpy;
    wc.lpszClassName = L"ShellTestTextBox";
    ASSERT_TRUE(RegisterClassW(&wc));
    HWND box = CreateWindowExW(0, L"ShellTestTextBox", L"", WS_CHILD, 0, 0, 10, 10, GetMainWindow(), nullptr, nullptr,
                               nullptr);
    ASSERT_NE(0u, box);
    post(VM_CMD_START_MIDLET, 0);
    vm(20);
    post(VM_CMD_SUSPEND_MIDLET);
    vm(2);
    ASSERT_EQ(hostState.HostState, HOST_PAUSED);
    // Set only around the resume send, so no other message reaches the spy.
    hostState.textBox = box;
    textBoxMessages.clear();
    SendMessageW(GetMainWindow(), VM_CMD_RESUME_MIDLET, 0, 0);
    hostState.textBox = 0;
    // Exactly one message, the text box's own with wParam 1.
    EXPECT_EQ((std::vector<std::pair<UINT, WPARAM>>{{VM_TEXT_BOX_SET_VM_STATE, 1}}), textBoxMessages);
    vm(3);
    DestroyWindow(box);
    UnregisterClassW(L"ShellTestTextBox", nullptr);
}

}  // namespace
