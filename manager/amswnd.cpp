// The manager's main window: the state word that routes each message to the list
// screen or to the window's own message map, the map itself, and the deferred posts
// that go out once the message they wait for has been handled.
#include <map>

#include "host/common/hosttrace.h"
#include "manager/ams.h"
#include "manager/installscreen.h"

// The one state record read and written by the window procedure, the command line, the dialogs and
// the deletion code; ResetAms replaces it as a whole.
AmsRecord ams;

namespace {

typedef LRESULT (*Handler)(UINT message, WPARAM wParam, LPARAM lParam);
// Built on the first message AMS_WndProc sees and never freed. Handlers get no window handle, so
// they reach the window through ams.mainWindow.
std::map<UINT, Handler>* messageMap;

// Only a WM_SETTINGCHANGE carrying this wParam lays the window out again; any other setting change
// returns 0 and changes nothing.
enum { SETTINGCHANGE_RESET = 0x3002 };

// Takes the full screen width and leaves the menu bar's height free below: a 240x320 screen with a
// 26-pixel bar gives a 240x294 window at the origin.
void placeMainWindow() {
    int32_t w = 0, h = 0;
    WindowGetScreenSize(&w, &h);
    MoveWindow(ams.mainWindow, 0, 0, w, h - AmsMenuBarHeight(), 1);
}

LRESULT OnCreate(UINT, WPARAM, LPARAM) {
    ams.listAfterMidlet = 0;
    return 0;
}

// Shuts down in this order: install, splash, list, store list, VM watch. The state returns to idle
// before the quit message ends the message loop.
LRESULT OnDestroy(UINT, WPARAM, LPARAM) {
    AmsInstall_Shutdown();
    // the splash is a window of its own: it goes with the main window
    if (ams.splash != 0 && DestroyWindow(ams.splash)) ams.splash = 0;
    AmsList_Destroy();
    QmmsList_Uninit();
    KillVmWatch();
    ams.AmsState = AMS_STATE_IDLE;
    PostQuitMessage(0);
    return 1;
}

// The window is moved first, and the list and install screens lay themselves out after it.
LRESULT OnSize(UINT, WPARAM, LPARAM) {
    placeMainWindow();
    AmsList_Layout();
    AmsInstall_Layout();
    return 0;
}

LRESULT OnSettingChange(UINT message, WPARAM wParam, LPARAM lParam) {
    return wParam == SETTINGCHANGE_RESET ? OnSize(message, wParam, lParam) : 0;
}

LRESULT OnActivate(UINT, WPARAM wParam, LPARAM) {
    // Only plain activation counts, not a click activation. After a download the main window comes
    // forward; while a MIDlet has a sub-state, the manager hides and gives the foreground to the
    // VM's window.
    if ((wParam & 0xFFFF) != WA_ACTIVE) return 0;
    if (ams.AmsState == AMS_STATE_DOWNLOADED) {
        SetForegroundWindow(ams.mainWindow | 1u);
    } else if (ams.AmsState == AMS_STATE_RUNNING && ams.vmSubState != 0) {
        ShowWindow(ams.mainWindow, SW_HIDE);
        AmsPresentVisibility();
        SetForegroundWindow(ams.vmWindow | 1u);
    }
    return 0;
}

LRESULT OnPaint(UINT, WPARAM, LPARAM) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(ams.mainWindow, &ps);
    RECT r;
    GetClientRect(ams.mainWindow, &r);
    FillRectPixel(dc, &r, 0xFFFF);
    EndPaint(ams.mainWindow, &ps);
    return 1;
}

// Position changes and key presses are claimed with 0, so they never reach DefWindowProcW.
LRESULT OnWindowPosChanged(UINT, WPARAM, LPARAM) { return 0; }
LRESULT OnKey(UINT, WPARAM, LPARAM) { return 0; }

LRESULT OnDlComplete(UINT, WPARAM, LPARAM) {
    ams.AmsState = AMS_STATE_DOWNLOADED;
    return 1;
}

LRESULT OnAnimation(UINT, WPARAM wParam, LPARAM) {
    // wParam 1 shows the wait cursor and 0 hides it; any other value changes nothing but still
    // counts as handled.
    if (wParam == 1) {
        AmsWaitCursor(true);
    } else if (wParam == 0) {
        AmsWaitCursor(false);
    }
    return 1;
}

LRESULT OnLoadVm(UINT, WPARAM, LPARAM) {
    VmWndProxy_Init(true);
    return 1;
}

LRESULT OnShowWindow(UINT, WPARAM wParam, LPARAM) {
    ShowMainWindow((int32_t)wParam);
    return 1;
}

// wParam is the string id and lParam the window that asked. The text goes back by WM_COPYDATA with
// dwData 1 as 16-bit units. A wchar_t above 0xFFFF becomes U+FFFD, so 5 characters always send 10
// bytes. SendMessageW returns only after the receiver is done, so units lives long enough.
LRESULT OnGetResourceString(UINT, WPARAM wParam, LPARAM lParam) {
    std::wstring text = LoadResString((uint32_t)wParam);
    std::u16string units;
    for (wchar_t c : text) units += (char16_t)(c > 0xFFFF ? 0xFFFD : c);
    COPYDATASTRUCT copy = {1, (uint32_t)(units.size() * 2), (void*)units.data()};
    return SendMessageW((HWND)lParam, WM_COPYDATA, ams.mainWindow, (LPARAM)&copy);
}

LRESULT OnCreateVmProcess(UINT, WPARAM wParam, LPARAM lParam) {
    // wParam is the VM's window and lParam its first sub-state; the watch starts only once both
    // are stored.
    ams.vmWindow = (HWND)wParam;
    ams.vmSubState = (int32_t)lParam;
    StartVmWatch();
    return 1;
}

// While an install runs a VM notice records only the VM's sub-state: the install screen
// stays and the install thread goes on.

LRESULT OnStartMidlet(UINT, WPARAM, LPARAM) {
    // During an install only the sub-state, the cursor and the logo change: the state and the
    // shown main window stay.
    if (AmsInstalling()) {
        ams.vmSubState = 1;
        AmsWaitCursor(false);
        SendMessageW(ams.mainWindow, AMS_SHOW_JAVA_LOGO, 0, 0);
        return 1;
    }
    // Outside an install the manager becomes RUNNING and hides behind the MIDlet. The logo message
    // is handled synchronously before the hide.
    ams.AmsState = AMS_STATE_RUNNING;
    ams.vmSubState = 1;
    AmsWaitCursor(false);
    SendMessageW(ams.mainWindow, AMS_SHOW_JAVA_LOGO, 0, 0);
    ShowMainWindow(SW_HIDE);
    return 1;
}

LRESULT OnSuspendMidlet(UINT, WPARAM, LPARAM) {
    if (!AmsInstalling()) ams.AmsState = AMS_STATE_RUNNING;
    // Sub-state 2 marks a suspended MIDlet and 1 a running one; both are non-zero, so OnActivate
    // still hands over to the VM.
    ams.vmSubState = 2;
    return 1;
}

LRESULT OnResumeMidlet(UINT, WPARAM, LPARAM) {
    if (!AmsInstalling()) ams.AmsState = AMS_STATE_RUNNING;
    ams.vmSubState = 1;
    return 1;
}

void buildMessageMap() {
    // Messages not listed fall through to DefWindowProcW. Key down and key up share one handler,
    // and a WM_COPYDATA that reaches the manager goes to OnVmStopReason.
    messageMap = new std::map<UINT, Handler>{
        {WM_CREATE, OnCreate},
        {WM_DESTROY, OnDestroy},
        {WM_SIZE, OnSize},
        {WM_SETTINGCHANGE, OnSettingChange},
        {WM_ACTIVATE, OnActivate},
        {WM_PAINT, OnPaint},
        {WM_WINDOWPOSCHANGED, OnWindowPosChanged},
        {WM_KEYDOWN, OnKey},
        {WM_KEYUP, OnKey},
        {AMS_COMMANDLINE, AMS_OnCommandLine},
        {AMS_LIST_BEGIN, OnAmsListBegin},
        {AMS_LIST_RUN_MIDLET, OnAmsListRunMidlet},
        {AMS_LIST_EXIT, OnAmsListExit},
        {AMS_DL_COMPLETE, OnDlComplete},
        {AMS_INST_COMPLETE, OnAmsInstComplete},
        {AMS_ANIMATION, OnAnimation},
        {AMS_LOAD_VM_RESULT, OnAmsLoadVmResult},
        {AMS_LOAD_VM, OnLoadVm},
        {AMS_SHOW_JAVA_LOGO, OnAmsShowJavaLogo},
        {AMS_SHOWWINDOW, OnShowWindow},
        {AMS_CMD_GET_RESOURCE_STRING, OnGetResourceString},
        {VM_NOTIFY_CREATE_VM_PROCESS, OnCreateVmProcess},
        {VM_NOTIFY_KILL_VM_PROCESS, OnVmNotifyKillVmProcess},
        {VM_NOTIFY_START_MIDLET, OnStartMidlet},
        {VM_NOTIFY_SUSPEND_MIDLET, OnSuspendMidlet},
        {VM_NOTIFY_RESUME_MIDLET, OnResumeMidlet},
        {VM_NOTIFY_STOP_MIDLET, OnVmNotifyStopMidlet},
        {AMS_VM_ENDED, OnAmsVmEnded},
        {AMS_BROWSER_FAILED, OnAmsBrowserFailed},
        {WM_COPYDATA, OnVmStopReason},
    };
}

// Posts the deferred records waiting for this message, in the order they were added.
void releaseDeferred(UINT message) {
    // i advances only past records with another trigger. After an erase the next record slides
    // into slot i and is checked there. For example, [A(t1), B(t2), C(t1)] released for t1 posts
    // A, then C, and leaves [B]. The record is copied before the erase, which invalidates it.
    for (size_t i = 0; i < ams.deferred.size();) {
        if (ams.deferred[i].trigger != message) {
            i++;
            continue;
        }
        DeferredPost d = ams.deferred[i];
        ams.deferred.erase(ams.deferred.begin() + (ptrdiff_t)i);
        PostMessageW(d.hwnd, d.message, d.wParam, d.lParam);
    }
}

}  // namespace

// Returns the queue length after the add: 3 when two records already wait. Release happens only in
// AMS_WndProc, so a trigger that the list or install screen claims in AmsWndProc_Route releases
// nothing.
size_t DeferredPost_Add(UINT trigger, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ams.deferred.push_back({trigger, hwnd, message, wParam, lParam});
    return ams.deferred.size();
}

LRESULT AMS_WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, BOOL* handled) {
    if (messageMap == nullptr) buildMessageMap();
    // The handle is recorded before dispatch, so OnCreate and every later handler can use
    // ams.mainWindow.
    if (message == WM_CREATE) ams.mainWindow = hwnd;
    auto it = messageMap->find(message);
    if (message != WM_PAINT && message != WM_TIMER) {
        TraceLogW(L"AMS_WndProc: %ls(0x%04X, 0x%08llX, 0x%08llX)\n", GetWindowMessageName(message), message,
                  (unsigned long long)wParam, (unsigned long long)lParam);
    }
    LRESULT result;
    if (it != messageMap->end()) {
        *handled = 1;
        result = it->second(message, wParam, lParam);
    } else {
        *handled = 0;
        result = DefWindowProcW(hwnd, message, wParam, lParam);
    }
    // Deferred posts go out after the handler or DefWindowProcW has returned, whichever ran.
    releaseDeferred(message);
    return result;
}

// Tries up to three layers in turn: the list screen (LIST state only), then the install screen,
// then the main map. A layer that leaves handled at 0 passes the message on.
LRESULT AmsWndProc_Route(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    BOOL handled = 0;
    if (ams.AmsState == AMS_STATE_LIST) {
        LRESULT r = AmsList_WndProc(hwnd, message, wParam, lParam, &handled);
        if (handled) return r;
    }
    // the install thread's messages reach the install screen in any state
    bool fromInstall = message >= AMS_INST_SHOW_CONFIRM && message <= AMS_INST_CREDENTIALS;
    if (AmsInstalling() || fromInstall) {
        LRESULT r = AmsInstall_WndProc(hwnd, message, wParam, lParam, &handled);
        if (handled) return r;
    }
    return AMS_WndProc(hwnd, message, wParam, lParam, &handled);
}

// Same size that placeMainWindow keeps later. The window class must already be registered when
// this is called.
HWND AmsWnd_Create(void* instance) {
    int32_t w = 0, h = 0;
    WindowGetScreenSize(&w, &h);
    std::wstring caption = LoadResString(STR_AMS_CAPTION);
    return CreateWindowExW(0, L"Movane_AMS", caption.c_str(), WS_VISIBLE, 0, 0, w, h - AmsMenuBarHeight(), 0,
                           nullptr, instance, nullptr);
}

void ShowMainWindow(int32_t command) {
    // Does nothing until WM_CREATE has recorded the window. Only SW_SHOW also takes the
    // foreground, and every command ends with AmsPresentVisibility.
    if (ams.mainWindow == 0) return;
    ShowWindow(ams.mainWindow, command);
    if (command == SW_SHOW) SetForegroundWindow(ams.mainWindow | 1u);
    AmsPresentVisibility();
}

void ResetAms(void) {
    // The watch and the cursor are stopped before the record is replaced. 0xFFFF then marks that
    // no suite and no MIDlet are to run, the same value the command line uses for no MIDlet.
    KillVmWatch();
    AmsWaitCursor(false);
    ams = AmsRecord();
    ams.runSuite = ams.runMidlet = 0xFFFF;
}
