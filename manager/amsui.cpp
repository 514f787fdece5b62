// The manager's side of the window system: image lists of the suite icons, the soft-key
// menu bar, the tap-and-hold menu, the wait cursor, the splash, the boxes and the start
// of the VM program.
#include "manager/amsui.h"

#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "host/common/hosttrace.h"
#include "host/common/iconimage.h"
#include "host/common/movanemsgbox.h"
#include "host/common/settings.h"
#include "host/common/splash.h"
#include "manager/ams.h"
#include "manager/installscreen.h"
#include "platform/cursor.h"
#include "platform/display.h"
#include "platform/imagelist.h"
#include "platform/listview.h"
#include "platform/menu.h"
#include "platform/menubar.h"
#include "platform/process.h"

// Passed to posix_spawnp in AmsOpenBrowser, so the opener runs with the manager's own environment.
extern char** environ;

namespace {

// The menu id whose bar is wanted (0 for none); AmsMenuBarIsEnabled reads it to tell the MIDlet
// bar from the suite bar.
int32_t shownMenu;
// The bar window of shownMenu, 0 while none is up; dropDown and AmsMenuBarIsEnabled return "no
// menu" while it is 0.
HWND menuBar;
// The cursor that AmsWaitCursor(true) replaced, put back by AmsWaitCursor(false); it only holds a
// meaning while ams.waitCursorShown is set.
HCURSOR savedCursor;

// The default pictures: a suite (a box) and a MIDlet (a page), drawn at the list's size.
HBITMAP defaultIcon(int32_t size, bool midlet) {
    // Every pixel starts as 0xFFFF with alpha 0, so the margin around the shape stays fully
    // transparent.
    std::vector<uint16_t> px((size_t)size * size, 0xFFFF);
    std::vector<uint8_t> alpha((size_t)size * size, 0);
    uint16_t edge = midlet ? 0x3A0E : 0x2A7F, fill = midlet ? 0x9FF3 : 0xAEDF;
    // The margin is one eighth of the size: at size 32, m is 4 and the shape covers rows and
    // columns 4 to 27, with its outermost ring in the edge colour.
    int32_t m = size / 8;
    for (int32_t y = m; y < size - m; y++) {
        for (int32_t x = m; x < size - m; x++) {
            bool border = x == m || y == m || x == size - m - 1 || y == size - m - 1;
            px[(size_t)y * size + x] = border ? edge : fill;
            alpha[(size_t)y * size + x] = 255;
        }
    }
    // a bar across the top of the box, lines across the page
    for (int32_t x = m; x < size - m; x++) {
        if (midlet) {
            // One line every third row, from m + 3 to two rows above the bottom margin: at size 32
            // these are rows 7, 10, ..., 25.
            for (int32_t y = m + 3; y < size - m - 2; y += 3) px[(size_t)y * size + x] = edge;
        } else {
            // The bar fills size / 4 rows from the top margin: at size 32, rows 4 to 11.
            for (int32_t y = m; y < m + size / 4; y++) px[(size_t)y * size + x] = edge;
        }
    }
    // The caller owns the returned bitmap; AmsImageListCreate deletes it once it has been added.
    return CreateBitmap16(size, size, px.data(), alpha.data());
}

int32_t iconSize() {
    uint32_t size = ReadSettingDword("AmsListIconSize");
    // An unset setting (0) or one above 128 falls back to 16; the fresh-machine default of 32 is
    // used as it is.
    return size == 0 || size > 128 ? 16 : (int32_t)size;
}

// The suite list's bar: "Download", and "Menu" with its drop-down.
HWND suiteBar() {
    HMENU drop = CreatePopupMenu();
    HMENU application = CreatePopupMenu();
    AppendMenuW(application, MF_STRING, ID_APP_DEL, LoadResString(STR_MENU_DELETE).c_str());
    AppendMenuW(application, MF_STRING, ID_APP_DEL_ALL, LoadResString(STR_MENU_DELETE_ALL).c_str());
    AppendMenuW(application, MF_STRING, ID_APP_PERM, LoadResString(STR_MENU_PERMISSIONS).c_str());
    AppendMenuW(application, MF_STRING, ID_APP_INFO, LoadResString(STR_MENU_INFO).c_str());
    // The drop-down is the "Menu" button's submenu; dropDown fetches it later so AmsMenuBarEnable
    // can grey its items by command id.
    AppendMenuW(drop, MF_POPUP, (uintptr_t)application, LoadResString(STR_MENU_APPLICATION).c_str());
    AppendMenuW(drop, MF_STRING, ID_PROP_JAVASETTINGS, LoadResString(STR_MENU_JAVA_SETTINGS).c_str());
    AppendMenuW(drop, MF_STRING, ID_PROP_JAVAINFO, LoadResString(STR_MENU_JAVA_INFO).c_str());
    AppendMenuW(drop, MF_STRING, ID_EXIT, LoadResString(STR_MENU_EXIT).c_str());
    std::wstring download = LoadResString(STR_DOWNLOAD), menu = LoadResString(STR_MENU);
    // without a download address the button has no text and does nothing
    bool canDownload = !ReadSettingString("DEFAULT_DOWNLOAD_URL").empty();
    // With no download address, the Download button gets an empty label and lacks TBSTATE_ENABLED.
    MenuBarButton buttons[2] = {
        {(int32_t)ID_AMS_DOWNLOAD, canDownload ? download.c_str() : L"", -1, nullptr,
         (uint8_t)(canDownload ? TBSTATE_ENABLED : 0)},
        {(int32_t)ID_AMS_MENU, menu.c_str(), -1, drop, TBSTATE_ENABLED},
    };
    // The bar belongs to ams.mainWindow; AmsMenuBarShow builds no bar while that is 0.
    return MenuBarCreate(ams.mainWindow, buttons, 2);
}

HWND midletBar() {
    std::wstring exit = LoadResString(STR_MIDLET_EXIT);
    MenuBarButton button = {(int32_t)ID_EXIT, exit.c_str(), -1, nullptr, TBSTATE_ENABLED};
    return MenuBarCreate(ams.mainWindow, &button, 1);
}

// The drop-down of the "Menu" button, where the greyed items are.
HMENU dropDown() {
    // With no bar up this returns null, so AmsMenuBarEnable then does nothing.
    if (menuBar == 0) return nullptr;
    return (HMENU)SendMessageW(menuBar, SHCMBM_GETSUBMENU, 0, ID_AMS_MENU);
}

void vmEnded(int32_t pid, int status, void* context) {
    // It runs on the launcher's reaper thread, so it only posts; context is the main window handle
    // that StartVmProcess passed.
    PostMessageW((HWND)(uintptr_t)context, AMS_VM_ENDED, (WPARAM)pid, (LPARAM)status);
}

}  // namespace

std::wstring Utf8ToWideText(const char* text, size_t max) { return Utf8ToWide(text, max); }

void AmsImageListCreate(AmsImageList* images, HWND listView) {
    images->size = iconSize();
    // The two default pictures are added first, suite at index 0 and MIDlet at index 1;
    // AmsImageListTrim relies on them staying at the front.
    HIMAGELIST list = ImageList_Create(images->size, images->size, ILC_COLOR16 | ILC_MASK, 2, 16);
    images->list = list;
    if (list == nullptr) return;
    for (bool midlet : {false, true}) {
        HBITMAP picture = defaultIcon(images->size, midlet);
        ImageList_Add(list, picture, 0);
        DeleteObject(picture);
    }
    // The same list serves both small and normal icons, so either view mode shows the pictures.
    SendMessageW(listView, LVM_SETIMAGELIST, LVSIL_SMALL, (LPARAM)list);
    SendMessageW(listView, LVM_SETIMAGELIST, LVSIL_NORMAL, (LPARAM)list);
}

void AmsImageListDestroy(AmsImageList* images) {
    if (images->list != nullptr && !ImageList_Destroy((HIMAGELIST)images->list))
        TraceLogA("m_imageList.Destroy() failed, Error=%d\n", 0);
    images->list = nullptr;
}

void AmsImageListTrim(AmsImageList* images) {
    if (images->list == nullptr) return;
    HIMAGELIST list = (HIMAGELIST)images->list;
    while (ImageList_GetImageCount(list) > 2) ImageList_Remove(list, ImageList_GetImageCount(list) - 1);
}

int32_t AmsImageListAddIcon(AmsImageList* images, const std::vector<uint8_t>& bytes) {
    // It returns -1 instead of an index when there is no list, no bytes, or bytes that
    // HostIconBitmap cannot turn into a picture.
    if (images->list == nullptr || bytes.empty()) return -1;
    HBITMAP picture = HostIconBitmap(bytes.data(), (uint32_t)bytes.size(), images->size);
    if (picture == nullptr) return -1;
    int32_t index = ImageList_Add((HIMAGELIST)images->list, picture, 0);
    DeleteObject(picture);
    return index;
}

uint32_t AmsListImageMask(void) { return LVIF_IMAGE; }

bool AmsListTapAndHold(HWND list, int32_t which, int32_t x, int32_t y) {
    // With no suites, no gesture is tried; false tells the caller that no menu was shown.
    if (QmmsList_Count() == 0) return false;
    SHRGINFO info = {};
    info.cbSize = sizeof info;
    info.hwndClient = list;
    info.ptDown = {x, y};
    info.dwFlags = SHRG_RETURNCMD;
    // Only a hold recognised as GN_CONTEXTMENU opens the menu; x and y are client points, moved to
    // screen points by the list's window rectangle.
    if (SHRecognizeGesture(&info) != GN_CONTEXTMENU) return false;
    RECT r;
    GetWindowRect(list, &r);
    AmsListContextMenu(list, which, r.left + x, r.top + y);
    return true;
}

void AmsListContextMenu(HWND list, int32_t which, int32_t screenX, int32_t screenY) {
    if (QmmsList_Count() == 0) return;
    // the row under the point becomes the chosen one
    RECT r;
    GetWindowRect(list, &r);
    LVHITTESTINFO hit = {};
    hit.pt = {screenX - r.left, screenY - r.top};
    LRESULT row = SendMessageW(list, LVM_HITTEST, 0, (LPARAM)&hit);
    // A point off every row (-1) leaves the current selection as it is.
    if (row >= 0) {
        LVITEMW item = {};
        item.stateMask = item.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageW(list, LVM_SETITEMSTATE, (WPARAM)row, (LPARAM)&item);
    }
    HMENU menu = CreatePopupMenu();
    // Item ids 1 to 4 index the commands table below; only the suite list (which 0) also gets
    // Delete, Permissions and Info.
    AppendMenuW(menu, MF_STRING, 1, LoadResString(STR_POPUP_LAUNCH).c_str());
    if (which == 0) {
        AppendMenuW(menu, MF_STRING, 2, LoadResString(STR_POPUP_DELETE).c_str());
        AppendMenuW(menu, MF_STRING, 3, LoadResString(STR_POPUP_PERMISSIONS).c_str());
        AppendMenuW(menu, MF_STRING, 4, LoadResString(STR_POPUP_INFO).c_str());
    }
    // TPM_RETURNCMD makes the call return the chosen id, or 0 when dismissed, rather than send a
    // command.
    int32_t chosen = TrackPopupMenuEx(menu, TPM_RETURNCMD, screenX, screenY, ams.mainWindow, nullptr);
    DestroyMenu(menu);
    static const uint32_t commands[] = {0, IDOK, ID_APP_DEL, ID_APP_PERM, ID_APP_INFO};
    // It posts rather than sends, so the command runs after the popup is gone; Launch maps to
    // IDOK, and item 2, for example, posts ID_APP_DEL (103).
    if (chosen >= 1 && chosen <= 4) PostMessageW(ams.mainWindow, WM_COMMAND, commands[chosen], 0);
}

void AmsMenuBarShow(int32_t menuId) {
    // A request for the menu already up does nothing; a matching id whose bar is still 0 is
    // rebuilt.
    if (menuId == shownMenu && (menuId == 0 || menuBar != 0)) return;
    if (menuBar != 0) DestroyWindow(menuBar);
    menuBar = 0;
    shownMenu = menuId;
    // Without a main window the id is kept but no bar is made, so a later call with the same id
    // builds it.
    if (menuId == 0 || ams.mainWindow == 0) return;
    // Id 201 gets the suite bar; any other nonzero id gets the MIDlet bar with Exit alone.
    menuBar = menuId == 201 ? suiteBar() : midletBar();
}

void AmsMenuBarEnable(uint32_t command, bool enable) {
    HMENU drop = dropDown();
    if (drop != nullptr) EnableMenuItem(drop, command, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
}

int32_t AmsMenuBarIsEnabled(uint32_t command) {
    if (menuBar == 0) return -1;
    // Download, and Exit on bar 202, are buttons read through their toolbar state; every other
    // command, including Exit on bar 201, is looked up in the drop-down.
    if (command == ID_AMS_DOWNLOAD || (shownMenu == 202 && command == ID_EXIT)) {
        TBBUTTONINFOW info = {};
        info.cbSize = sizeof info;
        info.dwMask = TBIF_STATE;
        if (SendMessageW(menuBar, TB_GETBUTTONINFOW, command, (LPARAM)&info) < 0) return -1;
        return (info.fsState & TBSTATE_ENABLED) ? 1 : 0;
    }
    HMENU drop = dropDown();
    if (drop == nullptr) return -1;
    UINT state = GetMenuState(drop, command, MF_BYCOMMAND);
    // GetMenuState gives 0xFFFFFFFF when the command is not in the drop-down, which is reported as
    // -1.
    if (state == 0xFFFFFFFFu) return -1;
    return (state & MF_GRAYED) ? 0 : 1;
}

void AmsOpenBrowser(const std::string& url) {
    pid_t pid = 0;
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    // A spawn that fails is reported at once with status 127, through the same box a failing
    // opener gets.
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, (char* const*)argv, environ) != 0) {
        TraceLogA("AmsOpenBrowser(): xdg-open cannot be started\n");
        AmsBrowserFailed(127);
        return;
    }
    // the opener may return only when the browser ends: its failure is told when it comes
    HWND main = ams.mainWindow;
    std::thread([pid, main] {
        int status = 0;
        // Only a nonzero exit or a death by signal posts the failure; a signal is reported as 128.
        if (waitpid(pid, &status, 0) == pid && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
            PostMessageW(main, AMS_BROWSER_FAILED, WIFEXITED(status) ? WEXITSTATUS(status) : 128, 0);
    }).detach();
}

void AmsBrowserFailed(int32_t status) {
    TraceLogA("AmsBrowserFailed(%d)\n", status);
    // The box names the download address from the settings, not the url argument that was opened.
    std::wstring url = AsciiToWide(ReadSettingString("DEFAULT_DOWNLOAD_URL").c_str());
    std::wstring text = FormatString(LoadResString(STR_NO_BROWSER), {url});
    MovaneMsgBox(ams.mainWindow, text.c_str(), L"Movane", MB_OK);
}

LRESULT OnAmsBrowserFailed(UINT, WPARAM wParam, LPARAM) {
    AmsBrowserFailed((int32_t)wParam);
    return 1;
}

int32_t AmsMenuBarHeight(void) { return MenuBarHeight(); }

void AmsWaitCursor(bool on) {
    if (on && !ams.waitCursorShown) {
        // SetCursor returns the previous cursor; the flag stops a second "on" from saving the wait
        // cursor itself.
        savedCursor = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        ams.waitCursorShown = 1;
    } else if (!on && ams.waitCursorShown) {
        SetCursor(savedCursor);
        ams.waitCursorShown = 0;
    }
}

void AmsPresentVisibility(void) {
    // the desktop window is the device's screen: off the desktop while the VM program's is up
    if (DisplayIsOpen() && ams.mainWindow != 0) DisplaySetShown(IsWindowVisible(ams.mainWindow) ? 1 : 0);
}

LRESULT OnAmsShowJavaLogo(UINT, WPARAM wParam, LPARAM) {
    // wParam 1 shows the splash once and 0 removes it; other values do nothing. The splash leaves
    // room for the bar: a 240x320 screen with a 26-pixel bar gives 240x294.
    if (wParam == 1 && ams.splash == 0) {
        int32_t w = 0, h = 0;
        WindowGetScreenSize(&w, &h);
        RECT r = {0, 0, w, h - AmsMenuBarHeight()};
        std::string logo = ReadSettingString("Movane_Dir") + "/java_logo.png";
        ams.splash = SplashShow(ams.mainWindow, &r, logo.c_str());
    } else if (wParam == 0 && ams.splash != 0) {
        // If DestroyWindow fails, the handle is kept so a later 0 tries again.
        if (DestroyWindow(ams.splash)) ams.splash = 0;
    }
    return 0;
}

int32_t MovaneMsgBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) {
    MovaneMsgBoxRecord box = {};
    box.owner = owner;
    box.text = text ? text : L"";
    box.caption = caption ? caption : L"";
    // Only the button-group bits are used, so icon bits such as 0x10 do not change the soft keys.
    switch (type & 0xF) {
        case MB_YESNO:
            box.leftLabel = LoadResString(STR_INST_YES);
            box.rightLabel = LoadResString(STR_INST_NO);
            // results maps the left (IDOK) and right (IDCANCEL) keys to what the box returns;
            // closeResult, the answer when told to close, matches the right key.
            box.results[IDOK] = IDYES;
            box.results[IDCANCEL] = box.closeResult = IDNO;
            break;
        case MB_OKCANCEL:
            box.leftLabel = LoadResString(STR_INST_OK);
            box.rightLabel = LoadResString(STR_INST_CANCEL);
            box.results[IDOK] = IDOK;
            box.results[IDCANCEL] = box.closeResult = IDCANCEL;
            break;
        default:
            // a notice: OK on the left; Back ends it the same way
            box.leftLabel = LoadResString(STR_INST_OK);
            box.results[IDOK] = box.results[IDCANCEL] = box.closeResult = IDOK;
            break;
    }
    return MovaneMsgBoxRun(&box);
}

int32_t StartVmProcess(const std::string& path) {
    size_t slash = path.rfind('/');
    // The path splits at its last '/': "/opt/m/vm" gives folder "/opt/m" and program "vm"; a bare
    // "vm" runs from ".".
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    std::string program = slash == std::string::npos ? path : path.substr(slash + 1);
    int32_t pid = 0;
    int error = 0;
    if (!ProcessLaunch(folder.c_str(), program.c_str(), nullptr, vmEnded, (void*)(uintptr_t)ams.mainWindow, &pid,
                       &error)) {
        TraceLogA("%s cannot be started: %s\n", path.c_str(), strerror(error));
        // A failure returns the negative errno, e.g. ENOENT (2) as -2; an unknown reason (error 0)
        // returns 0, the same as "none".
        return error > 0 ? -error : 0;
    }
    return pid;
}
