// The list screen: the suite list and the MIDlet list of one suite in two list views,
// the soft-key menu bar, the tap-and-hold menu, and the commands they raise.
#include <string.h>

#include "host/common/hosttrace.h"
#include "host/common/settings.h"
#include "manager/ams.h"
#include "manager/amsui.h"
#include "manager/dialogs.h"
#include "storage/qmms_pcs.h"
#include "platform/listview.h"
#include "platform/menu.h"
#include "storage/qmms_ams.h"

namespace {

// LIST_SUITES and LIST_MIDLETS index listProc and images, and are the values of view.currentList.
// Because there are two, 1 - which is the other list.
enum { LIST_SUITES = 0, LIST_MIDLETS = 1 };
// The menu-bar ids passed to AmsMenuBarShow; the shown bar follows the current list.
enum { MENU_SUITES = 201, MENU_MIDLETS = 202 };
// Image indexes used for a row whose suite or MIDlet has no readable icon.
enum { IMAGE_SUITE = 0, IMAGE_MIDLET = 1 };

// The single screen's state: both list views, their parent window, the saved list procedures and
// one image list per list view.
struct ListScreen {
    AmsListView view;
    HWND parent;
    bool initialised;
    int32_t menuId;
    // Each list view's own procedure, saved when listCtrlProc replaces it; every message
    // listCtrlProc does not end is passed on to it.
    WNDPROC listProc[2];
    AmsImageList images[2];
};
// Starts on the suite list with no suite chosen (0xFFFF).
ListScreen screen = {{LIST_SUITES, 0xFFFF, 0, 0, 0}, 0, false, 0, {nullptr, nullptr}, {}};

HWND listOf(int32_t which) { return which == LIST_SUITES ? screen.view.suiteList : screen.view.midletList; }

// The replacement procedure of both list views. The handle tells which list a message is for, and
// each message not answered here goes to that list's saved procedure.
LRESULT listCtrlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    int32_t which = hwnd == screen.view.midletList ? LIST_MIDLETS : LIST_SUITES;
    WNDPROC previous = screen.listProc[which];
    switch (message) {
        case WM_SETFOCUS:
            CallWindowProcW(previous, hwnd, message, wParam, lParam);
            return 0;
        case WM_KEYDOWN:
            // Enter posts IDOK rather than sending it, so the run command is handled after this
            // key message returns.
            if (wParam == VK_RETURN) {
                PostMessageW(screen.parent, WM_COMMAND, IDOK, (LPARAM)hwnd);
                return 0;
            }
            // Back and Escape leave the MIDlets for the suites, as the bar's Back does
            if (which == LIST_MIDLETS && (wParam == VK_ESCAPE || wParam == VK_BACK)) {
                PostMessageW(screen.parent, WM_COMMAND, IDCANCEL, (LPARAM)hwnd);
                return 0;
            }
            break;
        // The default handling runs first so the row under the pointer is selected before IDOK
        // reads the selection.
        case WM_LBUTTONDBLCLK: {
            LRESULT r = CallWindowProcW(previous, hwnd, message, wParam, lParam);
            PostMessageW(screen.parent, WM_COMMAND, IDOK, (LPARAM)hwnd);
            return r;
        }
        case WM_LBUTTONDOWN:
            // The low and high words are cast through int16_t so negative client coordinates stay
            // negative. When tap-and-hold takes the press, the list never sees it.
            if (AmsListTapAndHold(hwnd, which, (int32_t)(int16_t)(lParam & 0xFFFF), (int32_t)(int16_t)(lParam >> 16)))
                return 0;
            break;
        case WM_CONTEXTMENU: {
            // the right mouse button at its point; the menu key at the chosen row
            int32_t x = (int32_t)(int16_t)(lParam & 0xFFFF), y = (int32_t)(int16_t)((lParam >> 16) & 0xFFFF);
            // An lParam of -1 means the menu key raised the menu; the point is then taken from the
            // selected row in screen coordinates. For example, a window at (10, 40) with the row's
            // left at 0 and bottom at 20 gives (18, 58). With no selection the row stays zeroed,
            // so the menu opens near the window's top-left corner.
            if (lParam == -1) {
                RECT window, row = {0, 0, 0, 0};
                GetWindowRect(hwnd, &window);
                LRESULT selected = SendMessageW(hwnd, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED);
                if (selected >= 0) SendMessageW(hwnd, LVM_GETITEMRECT, (WPARAM)selected, (LPARAM)&row);
                x = window.left + row.left + 8;
                y = window.top + row.bottom - 2;
            }
            AmsListContextMenu(hwnd, which, x, y);
            return 0;
        }
        // Each list's image list is destroyed with it; the message still reaches the list
        // afterwards.
        case WM_DESTROY:
            AmsImageListDestroy(&screen.images[which]);
            break;
    }
    return CallWindowProcW(previous, hwnd, message, wParam, lParam);
}

// Each list fills the parent's client area. Its control id is 100 + which (100 for suites, 101 for
// MIDlets). It has one header-less column as wide as the client area, and its procedure is
// replaced by listCtrlProc. Returns 0 if the control cannot be made.
HWND createList(HWND parent, int32_t which) {
    RECT r;
    GetClientRect(parent, &r);
    TraceLogA("AmsWnd clientRect = (%d, %d) (%d, %d) \n", r.left, r.top, r.right, r.bottom);
    HWND list = CreateWindowExW(0, L"SysListView32", L"",
                                WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
                                    LVS_NOCOLUMNHEADER,
                                0, 0, r.right - r.left, r.bottom - r.top, parent, (void*)(uintptr_t)(100 + which),
                                nullptr, nullptr);
    if (list == 0) return 0;
    AmsImageListCreate(&screen.images[which], list);
    LVCOLUMNW column = {};
    column.mask = LVCF_WIDTH | LVCF_TEXT;
    column.cx = r.right - r.left;
    column.pszText = L"";
    SendMessageW(list, LVM_INSERTCOLUMNW, 0, (LPARAM)&column);
    screen.listProc[which] = SetWindowProc(list, listCtrlProc);
    return list;
}

// The text pointer is only read during the send, so a temporary string is enough here.
void insertItem(HWND list, int32_t index, const std::wstring& text, int32_t image) {
    LVITEMW item = {};
    item.mask = LVIF_TEXT | AmsListImageMask();
    item.iItem = index;
    item.pszText = (wchar_t*)text.c_str();
    item.iImage = image;
    SendMessageW(list, LVM_INSERTITEMW, 0, (LPARAM)&item);
}

// Both selects and focuses the row, then scrolls it into view.
void selectItem(HWND list, int32_t index) {
    LVITEMW item = {};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, (WPARAM)index, (LPARAM)&item);
    SendMessageW(list, LVM_ENSUREVISIBLE, (WPARAM)index, 0);
}

// The icon of the suite (n 0) or of its MIDlet n - 1 in the list's image list; -1 none.
int32_t addIcon(int32_t which, const QmmsSuiteInfo* record, int32_t n) {
    std::vector<uint8_t> bytes;
    if (!QmmsList_LoadSuiteInfo(record, n, &bytes)) return -1;
    return AmsImageListAddIcon(&screen.images[which], bytes);
}

// Rebuilds the suite rows so that row i is cache index i, which makes the selection index the
// suite number. An empty store gets one placeholder row and a menu with all suite actions
// disabled.
void fillSuites() {
    HWND list = screen.view.suiteList;
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    AmsImageListTrim(&screen.images[LIST_SUITES]);
    int32_t count = QmmsList_Count();
    for (int32_t i = 0; i < count; i++) {
        QmmsSuiteInfo record;
        if (!QmmsList_GetSuite(i, &record)) break;
        int32_t image = addIcon(LIST_SUITES, &record, 0);
        insertItem(list, i, Utf8ToWideText(record.name, sizeof record.name), image < 0 ? IMAGE_SUITE : image);
    }
    if (count > 0) {
        // the suite of the MIDlet list stays chosen
        int32_t current = screen.view.currentSuite;
        selectItem(list, current >= 0 && current < count ? current : 0);
        AmsList_UpdateMenu(0);
    } else {
        insertItem(list, 0, LoadResString(STR_NO_APPLICATIONS), IMAGE_SUITE);
        AmsList_UpdateMenu(-1);
    }
}

// Rows are the chosen suite's MIDlets in entry order; MIDlet i takes icon n = i + 1. An unreadable
// suite leaves the list empty.
void fillMidlets() {
    HWND list = screen.view.midletList;
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    AmsImageListTrim(&screen.images[LIST_MIDLETS]);
    QmmsSuiteInfo record;
    if (!QmmsList_GetSuite(screen.view.currentSuite, &record)) return;
    std::vector<std::string> names = QmmsList_MidletNames(&record);
    for (size_t i = 0; i < names.size(); i++) {
        int32_t image = addIcon(LIST_MIDLETS, &record, (int32_t)i + 1);
        insertItem(list, (int32_t)i, Utf8ToWideText(names[i].c_str(), names[i].size()),
                   image < 0 ? IMAGE_MIDLET : image);
    }
    if (!names.empty()) selectItem(list, 0);
}

void showMenu() { AmsMenuBarShow(screen.view.currentList == LIST_SUITES ? MENU_SUITES : MENU_MIDLETS); }

// On the suite list, 0xFFFF lets AmsList_RunMidlet decide between opening the MIDlet list and
// running the only MIDlet. On the MIDlet list, the run is posted with the suite in the low word
// and the MIDlet in the high word, so suite 3 and MIDlet 1 give 0x00010003.
void runCommand() {
    TraceLogA("AmsList_OnRunCommand()\n");
    int32_t selection = AmsList_GetSelection();
    if (selection < 0) return;
    if (screen.view.currentList == LIST_SUITES) {
        AmsList_RunMidlet(selection, 0xFFFF);
    } else {
        PostMessageW(ams.mainWindow, AMS_LIST_RUN_MIDLET,
                     (WPARAM)(uint16_t)screen.view.currentSuite | (WPARAM)(uint16_t)selection << 16, 0);
    }
}

// Suite numbers move after a deletion, so the cache is reloaded and the chosen suite is forgotten
// before the suite list is refilled.
void afterDeletion() {
    QmmsList_Refresh();
    screen.view.currentSuite = 0xFFFF;
    AmsList_ShowSuites();
}

// Only the suite list has suite records to act on; on the MIDlet list this returns false.
bool selectedRecord(QmmsSuiteInfo* record) {
    if (screen.view.currentList != LIST_SUITES) return false;
    int32_t selection = AmsList_GetSelection();
    return selection >= 0 && QmmsList_GetSuite(selection, record);
}

}  // namespace

const AmsListView& AmsList_View(void) { return screen.view; }

// A second call only shows the menu bar again. On the first call the lists are made in order, with
// the MIDlet list hidden, before layout and focus, since AmsList_Layout returns early until
// initialised is set.
void AmsList_Init(HWND parent) {
    if (screen.initialised) {
        showMenu();
        return;
    }
    screen.view = {LIST_SUITES, 0xFFFF, 0, 0, 0};
    screen.parent = parent;
    screen.menuId = 0;
    showMenu();
    screen.view.suiteList = createList(parent, LIST_SUITES);
    screen.view.midletList = createList(parent, LIST_MIDLETS);
    ShowWindow(screen.view.midletList, SW_HIDE);
    screen.initialised = true;
    AmsList_Layout();
    SetForegroundWindow(parent | 1u);
    SetFocus(screen.view.suiteList);
}

// An open modal dialog is closed first, as it may belong to the lists being destroyed.
void AmsList_Destroy(void) {
    if (screen.view.modalDialog != 0) SendMessageW(screen.view.modalDialog, WM_CLOSE_MODAL_DIALOG, 0, 0);
    screen.view.modalDialog = 0;
    if (screen.view.suiteList != 0) DestroyWindow(screen.view.suiteList);
    if (screen.view.midletList != 0) DestroyWindow(screen.view.midletList);
    AmsMenuBarShow(0);
    screen.view.suiteList = screen.view.midletList = 0;
    screen.initialised = false;
}

// Both lists are sized, the hidden one too, so switching lists shows no stale size. The current
// list's selection is then scrolled back into view.
void AmsList_Layout(void) {
    if (!screen.initialised) return;
    RECT r;
    GetClientRect(screen.parent, &r);
    TraceLogA("AmsWnd ClientRect= (%d,%d) (%d,%d) \n", r.left, r.top, r.right, r.bottom);
    for (int32_t which : {LIST_SUITES, LIST_MIDLETS}) {
        HWND list = listOf(which);
        MoveWindow(list, 0, 0, r.right - r.left, r.bottom - r.top, 1);
        SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, (LPARAM)(r.right - r.left));
    }
    HWND current = listOf(screen.view.currentList);
    LRESULT selected = SendMessageW(current, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED);
    if (selected >= 0) SendMessageW(current, LVM_ENSUREVISIBLE, (WPARAM)selected, 0);
}

// Shows one list and hides the other. The suite list is always refilled; the MIDlet list only when
// refill is true.
void AmsList_ShowList(int32_t which, bool refill) {
    screen.view.currentList = which;
    showMenu();
    HWND shown = listOf(which), hidden = listOf(1 - which);
    ShowWindow(hidden, SW_HIDE);
    ShowWindow(shown, SW_SHOW);
    SetFocus(shown);
    if (which == LIST_SUITES) {
        fillSuites();
    } else if (refill) {
        fillMidlets();
    }
    InvalidateRect(shown, nullptr, 1);
}

void AmsList_ShowSuites(void) { AmsList_ShowList(LIST_SUITES, true); }

// Returns -1 before Init or when the store is empty, so the placeholder row is never taken for a
// suite. Otherwise it returns the selected row of the current list, or -1 with none.
int32_t AmsList_GetSelection(void) {
    if (!screen.initialised || QmmsList_Count() == 0) return -1;
    return (int32_t)SendMessageW(listOf(screen.view.currentList), LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED);
}

// An index of -1 disables every suite action. Otherwise Delete and Delete All are enabled unless
// the suite's preinstalled field is 1, and the remaining items are enabled.
void AmsList_UpdateMenu(int32_t index) {
    if (index < 0) {
        for (uint32_t id : {ID_APP_DEL, ID_APP_DEL_ALL, ID_APP_104, ID_APP_PERM, ID_APP_INFO})
            AmsMenuBarEnable(id, false);
        return;
    }
    QmmsSuiteInfo record;
    bool deletable = QmmsList_GetSuite(index, &record) && record.preinstalled != 1;
    AmsMenuBarEnable(ID_APP_DEL, deletable);
    AmsMenuBarEnable(ID_APP_DEL_ALL, deletable);
    for (uint32_t id : {ID_APP_104, ID_APP_PERM, ID_APP_INFO}) AmsMenuBarEnable(id, true);
}

int32_t AmsList_MenuItemEnabled(uint32_t command) { return AmsMenuBarIsEnabled(command); }

// The texts of a list's rows, each cut to at most 255 characters. An absent list gives no rows.
std::vector<std::wstring> AmsList_Rows(int32_t which) {
    std::vector<std::wstring> rows;
    HWND list = listOf(which);
    int32_t n = list != 0 ? (int32_t)SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) : 0;
    for (int32_t i = 0; i < n; i++) {
        wchar_t text[256] = L"";
        LVITEMW item = {};
        item.pszText = text;
        item.cchTextMax = 256;
        SendMessageW(list, LVM_GETITEMTEXTW, (WPARAM)i, (LPARAM)&item);
        rows.push_back(text);
    }
    return rows;
}

// Enters the list state. Bit 0x01 of wParam, or the first call, shows the window and refills the
// suites. Bit 0x10 then asks for suite and MIDlet lParam to be activated; otherwise a run held
// back during an install is started.
LRESULT OnAmsListBegin(UINT, WPARAM wParam, LPARAM lParam) {
    ams.AmsState = AMS_STATE_LIST;
    bool first = !screen.initialised;
    AmsList_Init(ams.mainWindow);
    // The cache is filled on the first call only; later changes call QmmsList_Refresh themselves.
    if (first) QmmsList_Refresh();
    VmWndProxy_Init(true);
    if ((wParam & 0x01) || first) {
        if (!IsWindowVisible(ams.mainWindow)) ShowMainWindow(SW_SHOW);
        SendMessageW(ams.mainWindow, AMS_SHOW_JAVA_LOGO, 1, 0);
        AmsList_ShowSuites();
    }
    // The logo shown before the suite list was refilled is taken down after it.
    SendMessageW(ams.mainWindow, AMS_SHOW_JAVA_LOGO, 0, 0);
    // the keys go to the list shown, also after the window was hidden
    if (IsWindowVisible(ams.mainWindow)) SetFocus(listOf(screen.view.currentList));
    if (wParam & 0x10) {
        if (!IsWindowVisible(ams.mainWindow)) ShowMainWindow(SW_SHOW);
        PostMessageW(ams.mainWindow, AmsList_ACTIVATE_SUITE, 0, lParam);
    } else if (ams.runWaiting) {
        // the run asked for during an install; one the install's own run goes first
        ams.runWaiting = false;
        AmsCmdLine_Run(ams.runArgument);
    }
    return 1;
}

// A midlet of 0xFFFF means none was chosen. A suite with several MIDlets then only opens its
// MIDlet list, refilled if the suite changed or that list was not showing. A suite with one MIDlet
// runs MIDlet 0. The run is posted packed as in runCommand.
void AmsList_RunMidlet(int32_t suite, int32_t midlet) {
    QmmsSuiteInfo record;
    if (!QmmsList_GetSuite(suite, &record)) {
        // no such suite (a stale number): the run stops with a word
        std::wstring text = FormatString(LoadResString(STR_SUITE_UNREADABLE), {suite});
        MovaneMsgBox(screen.parent, text.c_str(), L"Movane", MB_OK);
        return;
    }
    if (record.midletCount > 1) {
        bool changed = screen.view.currentSuite != suite;
        screen.view.currentSuite = suite;
        AmsList_ShowList(LIST_MIDLETS, changed || screen.view.currentList != LIST_MIDLETS);
        if (midlet == 0xFFFF) return;
    } else if (midlet == 0xFFFF) {
        midlet = 0;
    }
    // A number outside 0 to midletCount - 1 is reported in a box instead of being posted.
    if (midlet < 0 || (uint32_t)midlet >= record.midletCount) {
        std::wstring text = FormatString(LoadResString(STR_NO_SUCH_MIDLET), {suite, midlet});
        MovaneMsgBox(screen.parent, text.c_str(), L"Movane", MB_OK);
        return;
    }
    PostMessageW(ams.mainWindow, AMS_LIST_RUN_MIDLET, (WPARAM)(uint16_t)suite | (WPARAM)(uint16_t)midlet << 16, 0);
}

void AmsList_OnCommand(uint32_t command) {
    switch (command) {
        case IDOK:
            TraceLogA("AmsList_OnCommand(%s)\n", "IDOK");
            runCommand();
            break;
        case IDCANCEL:
        case ID_EXIT:
            TraceLogA("AmsList_OnCommand(%s)\n", command == IDCANCEL ? "IDCANCEL" : "ID_EXIT");
            // Back on the MIDlet list returns to the suites without refilling; on the suite list
            // it asks the main window to exit.
            if (screen.view.currentList == LIST_MIDLETS) {
                AmsList_ShowList(LIST_SUITES, false);
            } else {
                PostMessageW(ams.mainWindow, AMS_LIST_EXIT, 0, 0);
            }
            break;
        case ID_AMS_DOWNLOAD: {
            TraceLogA("AmsList_OnCommand(%s)\n", "ID_AMS_DOWNLOAD");
            // With no download URL set, nothing happens.
            std::string url = ReadSettingString("DEFAULT_DOWNLOAD_URL");
            if (!url.empty()) AmsOpenBrowser(url);
            break;
        }
        case ID_APP_DEL: {
            TraceLogA("AmsList_OnCommand(%s)\n", "ID_APP_DEL");
            QmmsSuiteInfo record;
            // Only a suite selected on the suite list can be deleted, and the list is rebuilt only
            // when the deletion reports success.
            if (selectedRecord(&record) && AmsList_DeleteSuite(&record, true)) afterDeletion();
            break;
        }
        case ID_APP_DEL_ALL:
            TraceLogA("AmsList_OnCommand(%s)\n", "ID_APP_DEL_ALL");
            AmsList_DeleteAll();
            break;
        case ID_APP_PERM: {
            TraceLogA("AmsList_OnCommand(%s)\n", "ID_APP_PERM");
            QmmsSuiteInfo record;
            if (!selectedRecord(&record)) break;
            TraceLogA("OnAppPerm() MidletList = 0x%08X\n", (unsigned)screen.parent);
            qmms_pcs_setErrorText("");
            AmsAppPermDialog(screen.parent, record);
            if (qmms_pcs_errorText()[0] != 0) TraceLogA("%s\n", qmms_pcs_errorText());
            break;
        }
        case ID_APP_INFO: {
            TraceLogA("AmsList_OnCommand(%s)\n", "ID_APP_INFO");
            QmmsSuiteInfo record;
            if (QmmsList_Count() > 0 && selectedRecord(&record)) AmsAppInfoDialog(screen.parent, record);
            break;
        }
        case ID_PROP_JAVAINFO:
            TraceLogA("AmsList_OnCommand(%s)\n", "ID_PROP_JAVAINFO");
            AmsJavaInfoDialog(ams.mainWindow);
            break;
        case ID_PROP_JAVASETTINGS:
            TraceLogA("AmsList_OnCommand(%s)\n", "ID_PROP_JAVASETTINGS");
            AmsJavaSettingsDialog(ams.mainWindow);
            break;
        default:
            break;
    }
}

// After one confirmation, each suite is deleted without its own prompt. The loop goes from the
// last index down, and the list is rebuilt even if some deletions fail.
void AmsList_DeleteAll(void) {
    if (screen.view.currentList != LIST_SUITES) return;
    std::wstring text = LoadResString(STR_DELETE_ALL_PROMPT);
    if (MovaneMsgBox(screen.parent, text.c_str(), LoadResString(STR_CONFIRM_DELETE).c_str(),
                     MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return;
    for (int32_t i = QmmsList_Count() - 1; i >= 0; i--) {
        QmmsSuiteInfo record;
        if (QmmsList_GetSuite(i, &record)) AmsList_DeleteSuite(&record, false);
    }
    afterDeletion();
}

// handled is set only for the three messages below, so the caller does its default for every other
// message.
LRESULT AmsList_WndProc(HWND, UINT message, WPARAM wParam, LPARAM lParam, BOOL* handled) {
    *handled = 0;
    switch (message) {
        case WM_COMMAND:
            TraceLogA("AmsList_%s(0x%04X 0x%08X 0x%08X)\n", "WM_COMMAND", message, (unsigned)wParam, (unsigned)lParam);
            *handled = 1;
            AmsList_OnCommand((uint32_t)(wParam & 0xFFFF));
            return 1;
        case AmsList_ACTIVATE_SUITE: {
            TraceLogA("AmsList_%s(0x%04X 0x%08X 0x%08X)\n", "AmsList_ACTIVATE_SUITE", message, (unsigned)wParam,
                      (unsigned)lParam);
            *handled = 1;
            if (screen.view.currentList == LIST_MIDLETS) AmsList_ShowList(LIST_SUITES, false);
            // lParam carries the suite in its high word and the MIDlet in its low word; 0x00020001
            // means suite 2, MIDlet 1. A suite number past the end is not selected, and
            // AmsList_RunMidlet reports it.
            int32_t suite = (int32_t)((uint32_t)lParam >> 16), midlet = (int32_t)(lParam & 0xFFFF);
            if (suite < QmmsList_Count()) selectItem(listOf(screen.view.currentList), suite);
            AmsList_RunMidlet(suite, midlet);
            return 1;
        }
        case WM_SET_MODAL_DIALOG:
            TraceLogA("AmsList_%s(0x%04X 0x%08X 0x%08X)\n", "WM_SET_MODAL_DIALOG", message, (unsigned)wParam,
                      (unsigned)lParam);
            *handled = 1;
            // The dialog is remembered so that AmsList_Destroy can close it.
            screen.view.modalDialog = (HWND)wParam;
            return 1;
    }
    return 0;
}
