// The manager's side of the window system: image lists, the menu bar, the wait cursor,
// the splash, the boxes and the start of the VM program.
#include "manager/amsui.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <thread>

#include "host/common/hosttrace.h"
#include "manager/ams.h"
#include "platform/display.h"

extern char** environ;

namespace {

struct MenuItem {
    uint32_t command;
    bool enabled;
};
int32_t shownMenu;
std::map<uint32_t, bool> menuState;

}  // namespace

std::wstring Utf8ToWideText(const char* text, size_t max) { return Utf8ToWide(text, max); }

void AmsImageListCreate(AmsImageList* images, HWND) {
    images->list = nullptr;
    images->size = 16;
}
void AmsImageListDestroy(AmsImageList* images) { images->list = nullptr; }
void AmsImageListTrim(AmsImageList*) {}
int32_t AmsImageListAddIcon(AmsImageList*, const std::vector<uint8_t>&) { return -1; }
uint32_t AmsListImageMask(void) { return 0; }

bool AmsListTapAndHold(HWND, int32_t, int32_t, int32_t) { return false; }

void AmsMenuBarShow(int32_t menuId) {
    if (menuId == shownMenu) return;
    shownMenu = menuId;
    menuState.clear();
    if (menuId == 201) {
        for (uint32_t id : {ID_AMS_DOWNLOAD, ID_APP_DEL, ID_APP_DEL_ALL, ID_APP_PERM, ID_APP_INFO, ID_PROP_JAVASETTINGS,
                            ID_PROP_JAVAINFO, ID_EXIT})
            menuState[id] = true;
    } else if (menuId == 202) {
        menuState[ID_EXIT] = true;
    }
}

void AmsMenuBarEnable(uint32_t command, bool enable) {
    auto it = menuState.find(command);
    if (it != menuState.end()) it->second = enable;
}

int32_t AmsMenuBarIsEnabled(uint32_t command) {
    auto it = menuState.find(command);
    return it == menuState.end() ? -1 : it->second ? 1 : 0;
}

void AmsOpenBrowser(const std::string& url) {
    pid_t pid = 0;
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, (char* const*)argv, environ) == 0) {
        std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    }
}

int32_t AmsMenuBarHeight(void) { return 0; }

void AmsWaitCursor(bool on) { ams.waitCursorShown = on ? 1 : 0; }

void AmsPresentVisibility(void) {}

LRESULT OnAmsShowJavaLogo(UINT, WPARAM wParam, LPARAM) {
    if (wParam == 0 && ams.splash != 0) {
        if (DestroyWindow(ams.splash)) ams.splash = 0;
    }
    return 0;
}

int32_t MovaneMsgBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) {
    return MessageBoxW(owner, text, caption, type);
}

int32_t StartVmProcess(const std::string& path) {
    pid_t pid = 0;
    const char* argv[] = {path.c_str(), nullptr};
    if (access(path.c_str(), X_OK) != 0) return 0;
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, (char* const*)argv, environ) != 0) return 0;
    HWND main = ams.mainWindow;
    std::thread([pid, main] {
        int status = 0;
        waitpid(pid, &status, 0);
        PostMessageW(main, AMS_VM_ENDED, (WPARAM)pid, (LPARAM)status);
    }).detach();
    return pid;
}
