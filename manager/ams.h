// Movane_AMS, the manager: its entry and main window, the driving of the VM program,
// the suite list and its commands, the command line. Everything runs on the window
// thread; the deletion notices go out on threads of their own.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "host/common/winmsg.h"
#include "storage/qmms_index.h"

enum {
    AMS_STATE_IDLE = 0,
    AMS_STATE_LIST = 2,
    AMS_STATE_DOWNLOADED = 3,
    AMS_STATE_RUNNING = 4,
    AMS_STATE_INSTALLING = 5,
};

// The list screen's own message.
enum : UINT { AmsList_ACTIVATE_SUITE = 0x401 };

// Menu commands of the list screen.
enum : uint32_t {
    ID_AMS_DOWNLOAD = 101,
    ID_AMS_MENU = 102,
    ID_APP_DEL = 103,
    ID_APP_104 = 104,
    ID_APP_PERM = 106,
    ID_APP_INFO = 107,
    ID_PROP_JAVAINFO = 108,
    ID_PROP_JAVASETTINGS = 109,
    ID_EXIT = 110,
    ID_APP_DEL_ALL = 114,
};

// String ids of the manager.
enum : uint32_t {
    STR_DOWNLOAD = 1010,
    STR_MENU = 1014,
    STR_DELETE_PROMPT = 1212,  // "%s": the suite name
    STR_CONFIRM_DELETE = 1213,
    STR_NO_APPLICATIONS = 1273,
    STR_AMS_CAPTION = 1274,
    STR_MIDLET_EXIT = 1476,
    STR_DELETE_ALL_PROMPT = 1483,
    STR_POPUP_LAUNCH = 1501,
    STR_POPUP_DELETE = 1502,
    STR_POPUP_PERMISSIONS = 1503,
    STR_POPUP_INFO = 1504,
    // the manager's own, from 3100 on
    STR_MENU_APPLICATION = 3100,
    STR_MENU_DELETE = 3101,
    STR_MENU_DELETE_ALL = 3102,
    STR_MENU_PERMISSIONS = 3103,
    STR_MENU_INFO = 3104,
    STR_MENU_JAVA_SETTINGS = 3105,
    STR_MENU_JAVA_INFO = 3106,
    STR_MENU_EXIT = 3107,
    STR_NO_SUCH_MIDLET = 3108,    // "%d_%d"
    STR_SUITE_UNREADABLE = 3109,  // "%d"
    STR_VM_NOT_STARTED = 3110,
    STR_VM_GONE = 3111,
    STR_NOW_LOADING = 3112,
    STR_NO_BROWSER = 3113,    // "%s": the download address
    STR_PERM_REFUSED = 3114,  // "%s", "%s", "%s": the group, the mode, the reason
    STR_PERM_RESTRICTED = 3115,
    STR_RUN_FAILED = 3116,  // "%s": the VM program's reason
};

struct DeferredPost {
    UINT trigger;
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// The manager's process-wide state.
struct AmsRecord {
    int32_t AmsState;
    HWND mainWindow;
    HWND vmWindow;
    int32_t vmSubState;
    uint16_t runSuite;   // 0xFFFF none
    uint16_t runMidlet;  // 0xFFFF none
    uint8_t listAfterMidlet;
    uint8_t waitCursorShown;
    HWND splash;
    int32_t launchedPid;  // the VM program this manager started, until it ends; 0 none
    std::vector<DeferredPost> deferred;
    std::vector<std::wstring> commandLines;
    // a run request that came while an install asked or worked: it runs when the list is
    // back (the latest one when several came)
    bool runWaiting;
    std::wstring runArgument;
    uint32_t handedOver;      // command lines of other instances handled
    std::wstring stopReason;  // why the VM program's run failed, until its stop notice
};
extern AmsRecord ams;

// An install is under way (states 3 and 5): its screen stays over whatever the VM
// program does meanwhile.
inline bool AmsInstalling(void) { return ams.AmsState == AMS_STATE_DOWNLOADED || ams.AmsState == AMS_STATE_INSTALLING; }

// ---- entry and start-up ----
// Runs the manager on the command line; the quit code, or 0 when start-up ends early.
int32_t AmsWinMain(void* instance, const wchar_t* commandLine, int32_t showCommand);
// 1 when the eleven required settings are there with their types; else the box and 0.
// Where the key Software\Movane does not exist at all, it is first written with the
// defaults of this machine (programDir: the folder of the programs).
int32_t SoftwareRegInit(const std::string& programDir);
// The eleven required settings, in the order they are checked.
struct RequiredSetting {
    const char* name;
    uint32_t type;
};
extern const RequiredSetting requiredSettings[11];
// Writes the defaults of a fresh machine under Software\Movane; 1 when all were written.
int32_t WriteFreshMachineSettings(const std::string& programDir);
// The folder of this program, without its trailing '/'.
std::string ProgramFolder(void);
// A second instance: the command line is handed to the first through AmsCmdLine and
// AMS_COMMANDLINE. 1 when it was posted.
int32_t HandOverCommandLine(HWND running, const wchar_t* commandLine);

// ---- main window ----
// Posted from the launcher's reaper when the VM program the manager started has ended:
// wParam its process id, lParam its wait status.
enum : UINT { AMS_VM_ENDED = 0x8001 };
// Posted from the browser opener's reaper when no browser could be started: wParam its
// exit status.
enum : UINT { AMS_BROWSER_FAILED = 0x8002 };
LRESULT OnAmsBrowserFailed(UINT message, WPARAM wParam, LPARAM lParam);
LRESULT OnAmsVmEnded(UINT message, WPARAM wParam, LPARAM lParam);
// The height of the soft-key menu bar below the main window.
int32_t AmsMenuBarHeight(void);
// The wait cursor on or off (the previous cursor kept while it is on).
void AmsWaitCursor(bool on);
// The desktop window follows the main window: hidden while it is hidden.
void AmsPresentVisibility(void);
// The watch on a known VM window (a timer of the main window).
void StartVmWatch(void);
void KillVmWatch(void);
LRESULT AmsWndProc_Route(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT AMS_WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, BOOL* handled);
HWND AmsWnd_Create(void* instance);
size_t DeferredPost_Add(UINT trigger, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void ShowMainWindow(int32_t command);
// Forgets the manager's state (tests: one fresh manager per case).
void ResetAms(void);

// ---- the VM program ----
// Binds to a running VM program, or with launch starts one.
void VmWndProxy_Init(bool launch);
// 1 when the handle is the live main window of a VM program.
BOOL VmWindowAlive(HWND hwnd);
// How the VM program is started: the path of the program; its process id, or when it
// could not be started the negative errno value saying why (0: no reason known). The default runs it as a child
// process, reaped when it ends (AMS_VM_ENDED then tells the main window); tests set another.
typedef int32_t (*VmLauncher)(const std::string& path);
void SetVmLauncher(VmLauncher launcher);  // null: the default
int32_t StartVmProcess(const std::string& path);
LRESULT OnAmsListRunMidlet(UINT message, WPARAM wParam, LPARAM lParam);
LRESULT OnAmsListExit(UINT message, WPARAM wParam, LPARAM lParam);
LRESULT OnAmsLoadVmResult(UINT message, WPARAM wParam, LPARAM lParam);
LRESULT OnAmsShowJavaLogo(UINT message, WPARAM wParam, LPARAM lParam);
LRESULT OnVmNotifyStopMidlet(UINT message, WPARAM wParam, LPARAM lParam);
LRESULT OnVmNotifyKillVmProcess(UINT message, WPARAM wParam, LPARAM lParam);
LRESULT OnVmStopReason(UINT message, WPARAM wParam, LPARAM lParam);
// The watch on the VM window: a VM program that went away without a word brings the
// list back.
void CheckVmWindow(void);
// At the exit: a VM program this manager started that never showed its window is told
// to end (SIGTERM, which it takes as the manager's kill).
void EndStartingVm(void);

// ---- suite cache ----
int32_t QmmsList_Init(void);
void QmmsList_Uninit(void);
void QmmsList_Refresh(void);
int32_t QmmsList_Count(void);
int32_t QmmsList_GetSuite(int32_t index, QmmsSuiteInfo* record);
// The icon bytes of the suite (n 0) or of its MIDlet n - 1; 1 when loaded.
int32_t QmmsList_LoadSuiteInfo(const QmmsSuiteInfo* record, int32_t n, std::vector<uint8_t>* buffer);
// The names of the suite's MIDlets from its suite data.
std::vector<std::string> QmmsList_MidletNames(const QmmsSuiteInfo* record);

// ---- list screen ----
LRESULT OnAmsListBegin(UINT message, WPARAM wParam, LPARAM lParam);
LRESULT AmsList_WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, BOOL* handled);
void AmsList_Init(HWND parent);
void AmsList_Destroy(void);
void AmsList_Layout(void);
void AmsList_ShowSuites(void);
void AmsList_ShowList(int32_t which, bool refill);
int32_t AmsList_GetSelection(void);
void AmsList_UpdateMenu(int32_t index);
void AmsList_OnCommand(uint32_t command);
void AmsList_RunMidlet(int32_t suite, int32_t midlet);
int32_t AmsList_DeleteSuite(const QmmsSuiteInfo* record, bool ask);
void AmsList_DeleteAll(void);
// What the list screen shows, for tests and the scripted run.
struct AmsListView {
    int32_t currentList;  // 0 suites, 1 MIDlets
    int32_t currentSuite;
    HWND suiteList;
    HWND midletList;
    HWND modalDialog;
};
const AmsListView& AmsList_View(void);
// The texts of the rows of a list.
std::vector<std::wstring> AmsList_Rows(int32_t which);
// The state of a menu command: 1 enabled, 0 greyed, -1 not in the menu.
int32_t AmsList_MenuItemEnabled(uint32_t command);

// ---- deleting ----
// The deletion notice of a deleted suite, sent on a thread of its own: "912 Deletion
// Notification" POSTed to url; when that fails, url and a TAB are appended to
// "\DelNotify". timeoutMs bounds each wait for the server.
void SendDeletionNotice(const std::string& url, uint32_t timeoutMs);
// Waits until no notice is under way (the manager's exit).
void WaitDeletionNotices(void);
// Number of notices under way.
int32_t DeletionNoticesPending(void);
// Where the failed notices go (a device path); tests set another.
extern const char DEL_NOTIFY_FILE[];

// ---- command line ----
struct AmsCommandLine {
    int32_t type;  // 2 list, 3 install, 4 run, 0 refused
    std::wstring argument;
};
AmsCommandLine AmsCmdLine_Parse(const std::wstring& line);
// How an "-I" of the line without its angle brackets is written, for standard error; ""
// when the line has none.
std::string AmsCmdLine_Advice(const std::wstring& line);
// The suite and MIDlet numbers of a run argument "s_m" or "s" (MIDlet 0xFFFF), the
// brackets of "<s_m>" taken off; false for anything else.
bool AmsCmdLine_RunNumbers(const std::wstring& argument, int32_t* suite, int32_t* midlet);
void AmsCmdLine_Run(const std::wstring& argument);
void AmsCmdLine_Dispatch(const AmsCommandLine& line);
LRESULT AMS_OnCommandLine(UINT message, WPARAM wParam, LPARAM lParam);

// ---- strings ----
std::wstring LoadResString(uint32_t id);
// Fills "%s" and "%d" in order from the arguments ("%%" is one '%'); any other '%'
// stays, so a translated text is never a format the C library reads.
struct FormatArg {
    FormatArg(const std::wstring& t) : text(t), isText(true) {}
    FormatArg(const wchar_t* t) : text(t), isText(true) {}
    FormatArg(int32_t n) : number(n), isText(false) {}
    std::wstring text;
    int32_t number = 0;
    bool isText;
};
std::wstring FormatString(const std::wstring& format, std::initializer_list<FormatArg> args);
int32_t LoadUiLanguageModule(void);
void FreeUiLanguageModule(void);
// Test seam: the program path the language module is named after (null: the program's).
void AmsSetProgramPath(const char* path);

// ---- boxes ----
// The manager's full-screen box with its own soft keys: MB_YESNO ("Yes" IDYES, "No"
// IDNO), MB_OKCANCEL ("OK" IDOK, "Cancel" IDCANCEL), else a notice ("OK" IDOK). Told to
// close, it answers as its right soft key.
int32_t MovaneMsgBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);
