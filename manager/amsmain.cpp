// The entry of Movane_AMS: a second instance hands its command line to the first; the
// first checks its settings (writing those of a fresh machine), starts the suite store
// and its window, binds to a running VM program and runs its message loop.
#include <stdio.h>
#include <string.h>

#include "host/common/hosttrace.h"
#include "host/common/settings.h"
#include "manager/ams.h"
#include "platform/registry.h"
#include "platform/uilang.h"

namespace {
const char KEY[] = "Software\\Movane";
enum : UINT { MB_ICONERROR = 0x10 };
}  // namespace

const RequiredSetting requiredSettings[11] = {
    {"Ams_Run_Vm", REG_DWORD},     {"Movane_Dir", REG_SZ},           {"TraceLog", REG_DWORD},
    {"Volume", REG_DWORD},         {"BackLightAlways", REG_DWORD},   {"DEFAULT_DOWNLOAD_URL", REG_SZ},
    {"Gfs_Java_PhysicalPath", REG_SZ}, {"NetworkTimeout", REG_DWORD}, {"JavaHeapSize", REG_DWORD},
    {"AmsListIconSize", REG_DWORD}, {"ConnMgr_DestNet", REG_SZ},
};

std::string ProgramFolder(void) {
    std::string path = ProgramModulePath();
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

int32_t WriteFreshMachineSettings(const std::string& programDir) {
    struct Value {
        const char* name;
        uint32_t dword;
        const char* text;
    };
    // as the device's installer left them: the programs' folder, the store in the device
    // folder (under the XDG data folder), the VM program started by the manager
    const Value values[] = {
        {"Ams_Run_Vm", 1, nullptr},
        {"Movane_Dir", 0, programDir.c_str()},
        {"TraceLog", 0, nullptr},
        {"Volume", 3, nullptr},
        {"BackLightAlways", 0, nullptr},
        {"DEFAULT_DOWNLOAD_URL", 0, ""},
        {"Gfs_Java_PhysicalPath", 0, "\\Storage\\Movane\\java"},
        {"NetworkTimeout", 30, nullptr},  // seconds
        {"JavaHeapSize", 1945600, nullptr},
        {"AmsListIconSize", 32, nullptr},
        {"ConnMgr_DestNet", 0, ""},
    };
    int32_t ok = 1;
    for (const Value& v : values) {
        int err = v.text != nullptr ? RegistrySetString(HKEY_CURRENT_USER, KEY, v.name, v.text)
                                    : RegistrySetDword(HKEY_CURRENT_USER, KEY, v.name, v.dword);
        if (err != REG_OK) {
            TraceLogA("RegSetValueEx Error=%d, ValueName=%s\n", err, v.name);
            ok = 0;
        }
    }
    return ok;
}

int32_t SoftwareRegInit(const std::string& programDir) {
    if (RegistryOpenKey(HKEY_CURRENT_USER, KEY) != REG_OK) {
        // nothing has written the settings on this machine yet
        if (!WriteFreshMachineSettings(programDir) || RegistryOpenKey(HKEY_CURRENT_USER, KEY) != REG_OK) {
            std::wstring text = FormatString(L"[%s] cannot be written in %s", {AsciiToWide(KEY),
                                                                                 AsciiToWide(RegistryGetFile())});
            MessageBoxW(0, text.c_str(), L"SoftwareReg::Init", MB_OK | MB_ICONERROR);
            return 0;
        }
    }
    for (const RequiredSetting& s : requiredSettings) {
        uint32_t type = 0, size = 0;
        int err = RegistryQueryValue(HKEY_CURRENT_USER, KEY, s.name, &type, nullptr, &size);
        if (err == REG_OK && type == s.type && (s.type != REG_DWORD || size == 4)) continue;
        std::wstring text = FormatString(L"[%s] \"%s\" not set!", {AsciiToWide(KEY), AsciiToWide(s.name)});
        MessageBoxW(0, text.c_str(), L"SoftwareReg::Init", MB_OK | MB_ICONERROR);
        return 0;
    }
    return 1;
}

int32_t HandOverCommandLine(HWND running, const wchar_t* commandLine) {
    std::string line = WideToSystemText(commandLine ? commandLine : L"");
    // the key is opened, not created
    int err = RegistryOpenKey(HKEY_CURRENT_USER, KEY);
    if (err != REG_OK) {
        TraceLogA("RegOpenKeyEx Error=%d, Path=%s\n", err, KEY);
    } else {
        err = RegistrySetString(HKEY_CURRENT_USER, KEY, "AmsCmdLine", line.c_str());
        if (err != REG_OK && err != REG_ERROR_MORE_DATA) TraceLogA("RegSetValueEx Error=%d, ValueName=%s\n", err, "AmsCmdLine");
    }
    if (err != REG_OK) {
        // the first manager would run a stale line: nothing is posted
        MessageBoxW(running, L"WriteParameterFile() failed\n ", L"", MB_OK);
        return 0;
    }
    return PostMessageW(running, AMS_COMMANDLINE, 1, 0);
}

int32_t AmsWinMain(void* instance, const wchar_t* commandLine, int32_t showCommand) {
    std::string advice = AmsCmdLine_Advice(commandLine ? commandLine : L"");
    if (!advice.empty()) fprintf(stderr, "%s\n", advice.c_str());
    HWND running = FindWindowW(L"Movane_AMS", nullptr);
    if (running != 0) {
        HandOverCommandLine(running, commandLine);
        return 0;
    }
    if (!SoftwareRegInit(ProgramFolder())) return 0;
    OpenTraceLog("Movane_ams.trace.txt");
    if (!QmmsList_Init()) {
        TraceLogA("qmms_init failed\n");
        CloseTraceLog();
        return 0;
    }
    LoadUiLanguageModule();
    ResetAms();
    WNDCLASSW wc = {};
    wc.lpfnWndProc = AmsWndProc_Route;
    wc.hInstance = instance;
    wc.lpszClassName = L"Movane_AMS";
    HWND main = RegisterClassW(&wc) ? AmsWnd_Create(instance) : 0;
    if (main == 0) {
        UnregisterClassW(L"Movane_AMS", instance);
        QmmsList_Uninit();
        CloseTraceLog();
        FreeUiLanguageModule();
        return 0;
    }
    ShowWindow(main, showCommand == 0 ? SW_SHOW : showCommand);
    UpdateWindow(main);
    ams.commandLines.clear();
    ams.commandLines.push_back(commandLine ? commandLine : L"");
    PostMessageW(main, AMS_COMMANDLINE, 0, 0);
    VmWndProxy_Init(false);
    MSG msg;
    while (GetMessageW(&msg, 0, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    if (IsWindow(ams.mainWindow)) {
        SetWindowProc(ams.mainWindow, DefWindowProcW);
        DestroyWindow(ams.mainWindow);
    }
    UnregisterClassW(L"Movane_AMS", instance);
    EndStartingVm();
    // a notice under way still reaches its server, or its file
    WaitDeletionNotices();
    ams.vmWindow = 0;
    ams.mainWindow = 0;
    CloseTraceLog();
    FreeUiLanguageModule();
    return (int32_t)msg.wParam;
}
