// Driving the VM program: finding or starting it, the run request with its deferred
// re-post, the splash while it loads, its notices, the watch that notices a VM program
// gone without a word, and the exit.
#include <signal.h>
#include <string.h>

#include "host/common/hosttrace.h"
#include "host/common/settings.h"
#include "manager/ams.h"

namespace {

enum { VM_WATCH_TIMER = 7, VM_WATCH_MS = 500 };

VmLauncher launcher;
bool watching;

// The run requests that waited for a VM program that will not come.
void dropWaitingRuns() {
    for (size_t i = 0; i < ams.deferred.size();) {
        if (ams.deferred[i].trigger == VM_NOTIFY_CREATE_VM_PROCESS && ams.deferred[i].message == AMS_LIST_RUN_MIDLET) {
            ams.deferred.erase(ams.deferred.begin() + (ptrdiff_t)i);
        } else {
            i++;
        }
    }
}

// Back to a usable list after the VM program failed or went away.
void backToList() {
    AmsWaitCursor(false);
    SendMessageW(ams.mainWindow, AMS_SHOW_JAVA_LOGO, 0, 0);
    ams.runSuite = ams.runMidlet = 0xFFFF;
    ams.AmsState = AMS_STATE_IDLE;
    ShowMainWindow(SW_SHOW);
    OnAmsListBegin(AMS_LIST_BEGIN, 0, 0);
}

// The VM program is gone: its handle is forgotten; a MIDlet that ran there has ended.
void vmGone(bool wasRunning) {
    KillVmWatch();
    ams.vmWindow = 0;
    ams.vmSubState = 0;
    dropWaitingRuns();
    if (!wasRunning) return;
    backToList();
    MovaneMsgBox(ams.mainWindow, LoadResString(STR_VM_GONE).c_str(), L"Movane", MB_OK | MB_ICONEXCLAMATION);
}

void watchTimer(HWND, UINT, uint32_t, DWORD) { CheckVmWindow(); }

}  // namespace

void SetVmLauncher(VmLauncher l) { launcher = l; }

BOOL VmWindowAlive(HWND hwnd) {
    // another process's window is found through its class: a dead program answers none
    return hwnd != 0 && FindWindowW(L"Movane_VM", nullptr) == hwnd;
}

void StartVmWatch(void) {
    if (ams.mainWindow == 0 || watching) return;
    watching = SetTimer(ams.mainWindow, VM_WATCH_TIMER, VM_WATCH_MS, watchTimer) != 0;
}

void KillVmWatch(void) {
    if (watching && ams.mainWindow != 0) KillTimer(ams.mainWindow, VM_WATCH_TIMER);
    watching = false;
}

void CheckVmWindow(void) {
    if (ams.vmWindow == 0) {
        KillVmWatch();
        return;
    }
    if (VmWindowAlive(ams.vmWindow)) return;
    TraceLogA("the VM window 0x%08X is gone\n", ams.vmWindow);
    vmGone(ams.AmsState == AMS_STATE_RUNNING);
}

void VmWndProxy_Init(bool launch) {
    TraceLogA("VmWndProxy::Init()\n");
    if (ams.vmWindow != 0 && VmWindowAlive(ams.vmWindow)) return;
    ams.vmWindow = 0;
    ams.vmSubState = 0;
    HWND found = FindWindowW(L"Movane_VM", nullptr);
    if (found != 0) {
        ams.vmWindow = found;
        PostMessageW(found, VM_CMD_SET_AMS_WINDOW, ams.mainWindow, 0);
        ams.vmSubState = (int32_t)SendMessageW(found, VM_CMD_GET_STATE, 0, 0);
        if (ams.vmSubState != 0) ams.AmsState = AMS_STATE_RUNNING;
        StartVmWatch();
        return;
    }
    if (!launch || ReadSettingDword("Ams_Run_Vm") != 1) return;
    // the one this manager started is still on its way: its window will come
    if (ams.launchedPid > 0) return;
    std::string path = ReadSettingString("Movane_Dir") + "/Movane_VM";
    SendMessageW(ams.mainWindow, AMS_SHOW_JAVA_LOGO, 1, 0);
    TraceLogA("RunExeThread::run() begin\n");
    int32_t pid = launcher != nullptr ? launcher(path) : StartVmProcess(path);
    ams.launchedPid = pid > 0 ? pid : 0;
    // on failure lParam carries the errno value, for the box to say why
    PostMessageW(ams.mainWindow, AMS_LOAD_VM_RESULT, pid > 0 ? 1 : 0, pid < 0 ? -pid : 0);
    TraceLogA("RunExeThread::finalize()\n");
}

LRESULT OnAmsListRunMidlet(UINT, WPARAM wParam, LPARAM lParam) {
    if (ams.vmWindow != 0 && !VmWindowAlive(ams.vmWindow)) vmGone(false);
    if (ams.vmWindow == 0) {
        AmsWaitCursor(true);
        DeferredPost_Add(VM_NOTIFY_CREATE_VM_PROCESS, ams.mainWindow, AMS_LIST_RUN_MIDLET, wParam, lParam);
        VmWndProxy_Init(true);
        // a running VM program was found: the request goes there now
        if (ams.vmWindow != 0) {
            dropWaitingRuns();
            PostMessageW(ams.mainWindow, AMS_LIST_RUN_MIDLET, wParam, lParam);
        }
        return 0;
    }
    if (ams.AmsState == AMS_STATE_RUNNING) return 0;
    // the start is sent; the VM program answers it with its start or stop notice
    if (!PostMessageW(ams.vmWindow, VM_CMD_START_MIDLET, wParam, 0)) {
        vmGone(false);
        backToList();
        return 0;
    }
    ams.runSuite = (uint16_t)(wParam & 0xFFFF);
    ams.runMidlet = (uint16_t)(wParam >> 16);
    ams.AmsState = AMS_STATE_RUNNING;
    return 0;
}

LRESULT OnAmsLoadVmResult(UINT, WPARAM wParam, LPARAM lParam) {
    TraceLogA("OnAmsLoadVmResult(), bResult == %d\n", (int)wParam);
    if (wParam != 0) return 1;
    // nothing will announce itself: the requests that waited for it go, with the splash
    dropWaitingRuns();
    AmsWaitCursor(false);
    SendMessageW(ams.mainWindow, AMS_SHOW_JAVA_LOGO, 0, 0);
    std::wstring text = L"Load VM Failed";
    if (lParam > 0) text += L"\n" + AsciiToWide(strerror((int)lParam));
    MovaneMsgBox(ams.mainWindow, text.c_str(), L"AmsWnd", MB_OK | MB_ICONEXCLAMATION);
    return 1;
}

LRESULT OnAmsVmEnded(UINT, WPARAM wParam, LPARAM lParam) {
    TraceLogA("the VM program %d ended (status 0x%X)\n", (int)wParam, (unsigned)lParam);
    if ((int32_t)wParam == ams.launchedPid) ams.launchedPid = 0;
    if (ams.vmWindow != 0) {
        // it announced itself: the watch decides (a second VM program may hold the class)
        CheckVmWindow();
        return 1;
    }
    bool waited = false;
    for (const DeferredPost& d : ams.deferred)
        waited = waited || (d.trigger == VM_NOTIFY_CREATE_VM_PROCESS && d.message == AMS_LIST_RUN_MIDLET);
    if (!waited) return 1;
    dropWaitingRuns();
    AmsWaitCursor(false);
    SendMessageW(ams.mainWindow, AMS_SHOW_JAVA_LOGO, 0, 0);
    MovaneMsgBox(ams.mainWindow, LoadResString(STR_VM_NOT_STARTED).c_str(), L"Movane", MB_OK | MB_ICONEXCLAMATION);
    return 1;
}

LRESULT OnAmsListExit(UINT, WPARAM, LPARAM) {
    PostMessageW(ams.mainWindow, WM_CLOSE, 0, 0);
    if (ReadSettingDword("Ams_Run_Vm") != 1) return 1;
    // a VM program that has not announced itself yet may have its window by now
    if (ams.vmWindow == 0 && ams.launchedPid > 0) ams.vmWindow = FindWindowW(L"Movane_VM", nullptr);
    if (ams.vmWindow != 0 && PostMessageW(ams.vmWindow, VM_CMD_KILL_VM_PROCESS, 0, 0)) ams.launchedPid = 0;
    return 1;
}

void EndStartingVm(void) {
    if (ams.launchedPid > 0 && ReadSettingDword("Ams_Run_Vm") == 1) kill(ams.launchedPid, SIGTERM);
    ams.launchedPid = 0;
}

// Only the VM program's own reason is kept, and no more of it than the bound; units that
// are no text become U+FFFD, line breaks spaces.
LRESULT OnVmStopReason(UINT, WPARAM wParam, LPARAM lParam) {
    const COPYDATASTRUCT* copy = (const COPYDATASTRUCT*)lParam;
    if (copy == nullptr || copy->dwData != COPY_STOP_REASON || ams.vmWindow == 0 || (HWND)wParam != ams.vmWindow)
        return 0;
    if (copy->cbData > STOP_REASON_BYTES || copy->cbData % 2 != 0 || (copy->cbData > 0 && copy->lpData == nullptr))
        return 0;
    std::vector<char16_t> units(copy->cbData / 2);
    if (!units.empty()) memcpy(units.data(), copy->lpData, copy->cbData);
    std::wstring text;
    for (size_t i = 0; i < units.size(); i++) {
        char32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        } else if (c == '\n' || c == '\r' || c == '\t') {
            c = ' ';
        } else if (c < 0x20 || c == 0x7F) {
            c = 0xFFFD;
        }
        text += (wchar_t)c;
    }
    ams.stopReason = text;
    return 1;
}

LRESULT OnVmNotifyStopMidlet(UINT, WPARAM, LPARAM lParam) {
    uint32_t flags = (uint32_t)lParam;
    std::wstring reason;
    reason.swap(ams.stopReason);
    if (AmsInstalling()) {
        // the install screen stays; the list follows the install
        ams.vmSubState = 0;
        ams.runSuite = ams.runMidlet = 0xFFFF;
        ams.listAfterMidlet = 0;
        AmsWaitCursor(false);
        SendMessageW(ams.mainWindow, AMS_SHOW_JAVA_LOGO, 0, 0);
        return 1;
    }
    ams.AmsState = AMS_STATE_IDLE;
    ams.vmSubState = 0;
    AmsWaitCursor(false);
    SendMessageW(ams.mainWindow, AMS_SHOW_JAVA_LOGO, 0, 0);
    if (flags & 0x02) {
        PostMessageW(ams.mainWindow, AMS_LIST_RUN_MIDLET, (WPARAM)ams.runSuite | (WPARAM)ams.runMidlet << 16, 0);
        return 1;
    }
    ams.runSuite = ams.runMidlet = 0xFFFF;
    if (flags & STOP_RESULT_CLOSE) {
        PostMessageW(ams.mainWindow, WM_CLOSE, 0, 0);
        return 1;
    }
    if (flags & STOP_RESULT_LIST) {
        ams.AmsState = AMS_STATE_LIST;
        ShowMainWindow(SW_SHOW);
    }
    if (!ams.listAfterMidlet) {
        OnAmsListBegin(AMS_LIST_BEGIN, 0, 0);
    } else {
        ams.listAfterMidlet = 0;
        PostMessageW(ams.mainWindow, AMS_LIST_BEGIN, 1, 0);
    }
    // over the list: why the MIDlet did not run
    if ((flags & STOP_RESULT_FAILED) && !reason.empty())
        MovaneMsgBox(ams.mainWindow, FormatString(LoadResString(STR_RUN_FAILED), {reason}).c_str(), L"Movane",
                     MB_OK | MB_ICONEXCLAMATION);
    return 1;
}

LRESULT OnVmNotifyKillVmProcess(UINT, WPARAM, LPARAM) {
    bool wasRunning = ams.AmsState == AMS_STATE_RUNNING;
    KillVmWatch();
    ams.vmWindow = 0;
    ams.vmSubState = 0;
    SendMessageW(ams.mainWindow, AMS_SHOW_JAVA_LOGO, 0, 0);
    AmsWaitCursor(false);
    if (AmsInstalling()) return 1;
    ShowMainWindow(SW_SHOW);
    ams.AmsState = AMS_STATE_LIST;
    if (wasRunning) OnAmsListBegin(AMS_LIST_BEGIN, 1, 0);
    return 1;
}
