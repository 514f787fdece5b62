// The manager's dialogs: templates with string ids (loaded through LoadResString, so a
// UI-language module translates them), one procedure per dialog over a shared part.
// Everything runs on the window thread; one dialog is open at a time.
#include "manager/dialogs.h"

#include <stdio.h>
#include <string.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>

#include <fstream>

#include "host/common/connmgr.h"
#include "host/common/hosttrace.h"
#include "host/common/settings.h"
#include "manager/ams.h"
#include "manager/amsui.h"
#include "platform/button.h"
#include "platform/edit.h"
#include "platform/fs.h"
#include "platform/listbox.h"
#include "platform/menubar.h"
#include "platform/static.h"
#include "platform/updown.h"
#include "storage/qmms_ams.h"
#include "storage/qmms_domainfile.h"
#include "storage/qmms_pcs.h"
#include "storage/qmms_permission.h"

namespace {

// ---- templates ----

struct ItemSpec {
    // A control's class, string id, control id, style and box; AmsFindDialog turns each one into a
    // template item with its text loaded.
    const wchar_t* className;
    uint32_t textId;  // 0: no text
    uint16_t id;
    uint32_t style;
    int16_t x, y, cx, cy;
};
// items null with count 0 gives a template without controls, as for the permissions dialog, whose
// rows fillPermissions creates at run time.
struct DialogSpec {
    uint16_t id;
    uint32_t titleId;
    const ItemSpec* items;
    uint16_t count;
};

// LABEL and FIELD form the read-only pairs of the info dialogs. SPINNER is a horizontal up-down
// that steps through a list. COUNTER is an up-down that writes its position into its buddy edit as
// a number.
enum : uint32_t {
    LABEL = WS_VISIBLE | SS_LEFT,
    FIELD = WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_READONLY | ES_AUTOHSCROLL,
    SPINNER = WS_VISIBLE | UDS_ALIGNRIGHT | UDS_HORZ | UDS_ARROWKEYS,
    COUNTER = WS_VISIBLE | UDS_ALIGNRIGHT | UDS_SETBUDDYINT | UDS_ARROWKEYS,
};

// Row k puts its label at y 4+36k and its 20-high field 15 below it. Row 5 gives label y 184 and
// field y 199, ending at 219, just above the attributes label at 220.
#define INFO_ROW(k, label, labelId, field) \
    {L"STATIC", label, labelId, LABEL, 16, (int16_t)(4 + 36 * (k)), 208, 14}, \
        {L"EDIT", 0, field, FIELD, 16, (int16_t)(19 + 36 * (k)), 208, 20}

const ItemSpec appInfoItems[] = {
    INFO_ROW(0, STR_DLG_INFO_NAME, IDC_INFO_NAME_LABEL, IDC_INFO_NAME),
    INFO_ROW(1, STR_DLG_INFO_VENDOR, IDC_INFO_VENDOR_LABEL, IDC_INFO_VENDOR),
    INFO_ROW(2, STR_DLG_INFO_VERSION, IDC_INFO_VERSION_LABEL, IDC_INFO_VERSION),
    INFO_ROW(3, STR_DLG_INFO_JAR_URL, IDC_INFO_JAR_URL_LABEL, IDC_INFO_JAR_URL),
    INFO_ROW(4, STR_DLG_INFO_JAR_SIZE, IDC_INFO_JAR_SIZE_LABEL, IDC_INFO_JAR_SIZE),
    INFO_ROW(5, STR_DLG_INFO_DOMAIN, IDC_INFO_DOMAIN_LABEL, IDC_INFO_DOMAIN),
    {L"STATIC", STR_DLG_INFO_ATTRIBUTES, IDC_INFO_ATTRIBUTES_LABEL, LABEL, 16, 220, 208, 14},
    // long lines wrap; Up and Down scroll the lines
    {L"EDIT", 0, IDC_INFO_ATTRIBUTES, (FIELD & ~(uint32_t)ES_AUTOHSCROLL) | ES_MULTILINE | ES_AUTOVSCROLL, 16, 235, 208,
     60},
};

// Each label's template text is a format that fillJavaInfo completes through fillFormat. The
// configurations label is 44 high so it can hold two lines.
const ItemSpec javaInfoItems[] = {
    {L"STATIC", STR_DLG_JAVA_CONFIGURATIONS, IDC_JAVA_CONFIGURATIONS, LABEL, 8, 4, 224, 44},
    {L"STATIC", STR_DLG_JAVA_RESOURCES, IDC_JAVA_RESOURCES, LABEL, 8, 54, 224, 14},
    {L"STATIC", STR_DLG_JAVA_MEMORY_USED, IDC_JAVA_MEMORY_USED, LABEL, 8, 72, 224, 14},
    {L"STATIC", STR_DLG_JAVA_MEMORY_FREE, IDC_JAVA_MEMORY_FREE, LABEL, 8, 90, 224, 14},
    {L"STATIC", STR_DLG_JAVA_STORAGE_USED, IDC_JAVA_STORAGE_USED, LABEL, 8, 108, 224, 14},
    {L"STATIC", STR_DLG_JAVA_STORAGE_FREE, IDC_JAVA_STORAGE_FREE, LABEL, 8, 126, 224, 14},
    {L"STATIC", STR_DLG_JAVA_BUILD, IDC_JAVA_BUILD, LABEL, 8, 150, 224, 14},
};

// The up-downs sit at 0,0 with only their width. UDM_SETBUDDY in fillSettings attaches each one to
// its list or edit, and its alignment style moves it beside that control.
const ItemSpec settingsItems[] = {
    {L"STATIC", STR_DLG_SETTINGS_BACKLIGHT_LABEL, IDC_SETTINGS_BACKLIGHT_LABEL, LABEL, 8, 4, 224, 14},
    {L"BUTTON", STR_DLG_SETTINGS_BACKLIGHT, IDC_SETTINGS_BACKLIGHT, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 8, 20,
     224, 18},
    {L"STATIC", STR_DLG_SETTINGS_NETWORK_LABEL, IDC_SETTINGS_NETWORK_LABEL, LABEL, 8, 46, 224, 14},
    {L"LISTBOX", 0, IDC_SETTINGS_NETWORK, WS_VISIBLE | WS_BORDER | WS_TABSTOP | LBS_NOTIFY, 8, 62, 224, 22},
    {L"msctls_updown32", 0, IDC_SETTINGS_NETWORK_UPDOWN, SPINNER, 0, 0, 44, 22},
    {L"STATIC", STR_DLG_SETTINGS_VOLUME_LABEL, IDC_SETTINGS_VOLUME_LABEL, LABEL, 8, 92, 224, 14},
    {L"EDIT", 0, IDC_SETTINGS_VOLUME, WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_NUMBER, 8, 108, 80, 22},
    {L"msctls_updown32", 0, IDC_SETTINGS_VOLUME_UPDOWN, COUNTER, 0, 0, 18, 22},
    {L"STATIC", STR_DLG_SETTINGS_TIMEOUT_LABEL, IDC_SETTINGS_TIMEOUT_LABEL, LABEL, 8, 138, 224, 14},
    {L"EDIT", 0, IDC_SETTINGS_TIMEOUT, WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_NUMBER, 8, 154, 80, 22},
    {L"msctls_updown32", 0, IDC_SETTINGS_TIMEOUT_UPDOWN, COUNTER, 0, 0, 18, 22},
};

// The prompt label has no string id: run's prompt text is put there at WM_INITDIALOG.
const ItemSpec passwordItems[] = {
    {L"STATIC", 0, IDC_PASSWORD_PROMPT, LABEL, 8, 4, 224, 58},
    {L"STATIC", STR_DLG_PASSWORD_USER, IDC_PASSWORD_USER_LABEL, LABEL, 8, 68, 224, 14},
    {L"EDIT", 0, IDC_PASSWORD_USER, WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 8, 84, 224, 22},
    {L"STATIC", STR_DLG_PASSWORD, IDC_PASSWORD_LABEL, LABEL, 8, 114, 224, 14},
    {L"EDIT", 0, IDC_PASSWORD, WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ES_PASSWORD, 8, 130, 224, 22},
};

// Looked up by id in AmsFindDialog. An id that is not listed makes run return -1 without opening
// anything.
const DialogSpec dialogSpecs[] = {
    {IDD_APP_INFO, STR_DLG_INFO_TITLE, appInfoItems, sizeof appInfoItems / sizeof appInfoItems[0]},
    {IDD_APP_PERM, STR_DLG_PERM_TITLE, nullptr, 0},
    {IDD_JAVA_INFO, STR_DLG_JAVA_TITLE, javaInfoItems, sizeof javaInfoItems / sizeof javaInfoItems[0]},
    {IDD_JAVA_SETTINGS, STR_DLG_SETTINGS_TITLE, settingsItems, sizeof settingsItems / sizeof settingsItems[0]},
    {IDD_PASSWORD, STR_DLG_PASSWORD_TITLE, passwordItems, sizeof passwordItems / sizeof passwordItems[0]},
};

// ---- what every dialog does ----

enum { VOLUME_MAX = 5, TIMEOUT_MAX = 0x7FFFFFFF };

struct PermRow {
    // Label, mode list and spinner of one group, created with control ids IDC_PERM_ROW + 3*i, +1
    // and +2.
    HWND label, list, updown;
    int32_t opened;  // the selected position when the dialog opened, -1 none
    // The store's group number, handed back to qmms_pcs_setGroupValue when the row is saved.
    int32_t group;
};

// The dialog that is open (one at a time) and what it works on.
struct OpenDialog {
    // Which template is open; dialogProc branches on it for almost every message.
    uint16_t id;
    // Told of the dialog at WM_INITDIALOG and of its end at WM_DESTROY through
    // WM_SET_MODAL_DIALOG; 0 tells nobody.
    HWND owner;
    HWND window;
    QmmsSuiteInfo suite;
    std::vector<PermRow> rows;
    // The networks offered in the list, matched back by description when the settings are saved.
    std::vector<AmsDestination> destinations;
    // The prompt goes in. user and password come out only when OK ends the password dialog.
    std::wstring prompt, user, password;
};
// run resets it before and after each dialog. The rule of one dialog at a time rests on this being
// a single record.
OpenDialog shown;

const char SETTINGS_KEY[] = "Software\\Movane";

// Stops at the first NUL or at max bytes, so it can read fixed char arrays that are filled to the
// end without a terminator.
std::wstring wide(const char* text, size_t max) { return Utf8ToWideText(text, strnlen(text, max)); }

// The control's own text as the format of its value.
void fillFormat(HWND dialog, int32_t id, const std::wstring& value) {
    // The template text is read back as the format and replaced by the result. A second call on
    // the same control would therefore take the filled text as its format. Formats are cut at 255
    // characters.
    wchar_t format[256];
    GetDlgItemTextW(dialog, id, format, 256);
    SetDlgItemTextW(dialog, id, FormatString(format, {value}).c_str());
}

// Controls made as wide as the dialog less their left margin on each side.
void widen(HWND dialog) {
    RECT client;
    GetClientRect(dialog, &client);
    for (HWND c = GetWindow(dialog, GW_CHILD); c != 0; c = GetWindow(c, GW_HWNDNEXT)) {
        wchar_t cls[32];
        GetClassNameW(c, cls, 32);
        if (wcscmp(cls, L"msctls_updown32") == 0) continue;
        RECT r, d;
        GetWindowRect(c, &r);
        GetWindowRect(dialog, &d);
        const int32_t x = r.left - d.left, y = r.top - d.top;
        if (wcscmp(cls, L"EDIT") == 0 && (GetWindowLongW(c, GWL_STYLE) & ES_NUMBER)) continue;  // numbers stay short
        MoveWindow(c, x, y, client.right - 2 * x, r.bottom - r.top, 1);
    }
}

bool commonInit(HWND dialog, bool twoKeys) {
    // Makes the dialog full-screen and gives it OK, plus Cancel when twoKeys is set. If the bar
    // fails, WM_INITDIALOG returns 0 and nothing is filled.
    SHINITDLGINFO info = {SHIDIM_FLAGS, dialog, SHIDIF_SIZEDLGFULLSCREEN};
    SHInitDialog(&info);
    // menu bar 209 or 206 ("OK"), 210 ("OK", "Cancel")
    std::wstring ok = LoadResString(STR_DLG_OK), cancel = LoadResString(STR_DLG_CANCEL);
    MenuBarButton buttons[2] = {{IDOK, ok.c_str(), -1, nullptr, TBSTATE_ENABLED},
                                {IDCANCEL, cancel.c_str(), -1, nullptr, TBSTATE_ENABLED}};
    if (MenuBarCreate(dialog, buttons, twoKeys ? 2 : 1) == 0) {
        TraceLogA("the menu bar of dialog %d cannot be made\n", shown.id);
        return false;
    }
    return true;
}

// Results used here are 1 for OK and 2 for Cancel; run hands them to the caller.
void endDialog(HWND dialog, INT_PTR result) { EndDialog(dialog, result); }

std::wstring itemText(HWND dialog, int32_t id) {
    wchar_t text[256];
    // At most 255 characters are read; longer text is cut.
    const UINT n = GetDlgItemTextW(dialog, id, text, 256);
    return std::wstring(text, n);
}

// ---- suite information ----

void fillAppInfo(HWND dialog) {
    const QmmsSuiteInfo& s = shown.suite;
    RECT client;
    // The client size is read once, before widen, and sizes the attribute box at the end.
    GetClientRect(dialog, &client);
    widen(dialog);
    SetDlgItemTextW(dialog, IDC_INFO_NAME, wide(s.name, sizeof s.name).c_str());
    SetDlgItemTextW(dialog, IDC_INFO_VENDOR, wide(s.vendor, sizeof s.vendor).c_str());
    SetDlgItemTextW(dialog, IDC_INFO_VERSION, wide(s.version, sizeof s.version).c_str());
    // One QmmsAttribute serves both lookups. Each value is used right after its own call, and a
    // failed lookup shows an empty field.
    QmmsAttribute a;
    SetDlgItemTextW(dialog, IDC_INFO_JAR_URL,
                    qmms_getSuiteAttribute((int)s.suiteId, QMMS_ATTR_JAR_URL, &a) == 0 ? wide(a.value, 256).c_str()
                                                                                      : L"");
    SetDlgItemTextW(dialog, IDC_INFO_JAR_SIZE,
                    qmms_getSuiteAttribute((int)s.suiteId, QMMS_ATTR_JAR_SIZE, &a) == 0 ? wide(a.value, 256).c_str()
                                                                                       : L"");
    std::wstring domain;
    // The domain is loaded by the suite's domain id only to read its name. It is unloaded whether
    // or not the load succeeded.
    if (qmms_loadPermissionDomain((int)s.domain, 0) == 0) domain = wide(qmms_getLoadedDomainName(), 256);
    qmms_unloadPermissionDomain();
    SetDlgItemTextW(dialog, IDC_INFO_DOMAIN, domain.c_str());
    // the stored descriptor's lines, as the suite gave them
    std::vector<char> text(64 * 1024);
    // Up to 64 KiB of descriptor is read; a result of 0 or less leaves the box empty.
    int n = qmms_getSuiteDescriptor((int)s.suiteId, text.data(), (int)text.size());
    std::wstring attributes;
    if (n > 0) {
        std::wstring all = Utf8ToWideText(text.data(), (size_t)n);
        // Line ends become CR LF, which the multi-line edit needs to break lines. Lone CRs are
        // dropped, so "a\r\nb" and "a\nb" both show as two lines.
        for (wchar_t c : all) {
            if (c == L'\r') continue;
            if (c == L'\n') attributes += L"\r\n";
            if (c != L'\n') attributes.push_back(c);
        }
    }
    SetDlgItemTextW(dialog, IDC_INFO_ATTRIBUTES, attributes.c_str());
    // the attributes take the rest of the screen
    HWND box = GetDlgItem(dialog, IDC_INFO_ATTRIBUTES);
    RECT r, d;
    GetWindowRect(box, &r);
    GetWindowRect(dialog, &d);
    // The box reaches 4 pixels above the client bottom, but only if that makes it taller than 20.
    // With its top at 235 on a 294-high client, it gets height 55.
    if (client.bottom - 4 > r.top - d.top + 20)
        MoveWindow(box, r.left - d.left, r.top - d.top, r.right - r.left, client.bottom - 4 - (r.top - d.top), 1);
}

// ---- permissions ----

// The label of a group: the string 2000 + its text id, else the domain's own text.
std::wstring groupLabel(const QmmsGroupValue& v) {
    std::wstring label = LoadResString(STR_PERM_GROUP_TEXTS + (uint32_t)v.textId);
    if (label.empty()) label = wide(v.name, sizeof v.name);
    return label;
}

bool reloadPermissions(int32_t suiteId) {
    // On failure the store's error text is set, so that a later save can show it.
    if (qmms_loadPermissionDomain(suiteId, 1) == 0) return true;
    qmms_pcs_setErrorText("Corrupt MIDlet suite.");
    return false;
}

void fillPermissions(HWND dialog) {
    const int32_t suiteId = (int32_t)shown.suite.suiteId;
    int32_t groups;
    char text[96];
    // groups stays negative on a failed load (-2) or a count of zero or less (-1), so the loop
    // adds no rows.
    if (qmms_loadPermissionDomain(suiteId, 1) != 0) {
        qmms_pcs_setErrorText("Corrupt MIDlet suite.");
        groups = -2;
    } else {
        groups = qmms_getGroupCount();
        if (groups <= 0) {
            snprintf(text, sizeof text, "Incorrect PCS data with %d total groups.", groups);
            qmms_pcs_setErrorText(text);
            groups = -1;
        }
    }
    TraceLogA("numGroup = %d\n", groups);
    std::vector<QmmsGroupValue> available;
    for (int32_t g = 0; g < groups; g++) {
        QmmsGroupValue v;
        // The domain is reloaded before every group read; a group whose reload fails is skipped.
        if (!reloadPermissions(suiteId)) continue;
        int result = qmms_pcs_getGroupValue(g, &v);
        TraceLogA("qmms_pcs_getGroupValue(%d) permGroup.int_mode= 0x%08X = %d\n", g, (unsigned)v.allowed, result);
        // Only groups that offer at least one mode get a row; a fixed group yields no modes and is
        // hidden.
        if (result == 0 && !AmsOfferedModes(v.allowed).empty()) available.push_back(v);
    }
    // All reads finish before any control exists, and the domain is unloaded once, here.
    qmms_unloadPermissionDomain();
    TraceLogA("numAvailGroup = %d\n", (int)available.size());
    RECT client;
    GetClientRect(dialog, &client);
    const int32_t width = client.right - 10;
    for (size_t i = 0; i < available.size(); i++) {
        const QmmsGroupValue& v = available[i];
        // Rows are 54 apart, with the list 26 below its label: row 2 starts at 113 and its list at
        // 139.
        const int32_t top = 5 + 54 * (int32_t)i;
        const uint16_t base = (uint16_t)(IDC_PERM_ROW + 3 * i);
        PermRow row;
        row.group = v.group;
        row.label = CreateWindowExW(0, L"STATIC", groupLabel(v).c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT, 5, top, width,
                                    20, dialog, (void*)(uintptr_t)base, nullptr, nullptr);
        row.list = CreateWindowExW(0, L"LISTBOX", L"", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | LBS_NOTIFY, 5,
                                   top + 26, width, 22, dialog, (void*)(uintptr_t)(base + 1), nullptr, nullptr);
        row.updown = CreateWindowExW(0, L"msctls_updown32", L"", WS_CHILD | SPINNER, 0, 0, 44, 22, dialog,
                                     (void*)(uintptr_t)(base + 2), nullptr, nullptr);
        row.opened = -1;
        static const uint32_t labels[] = {STR_PERM_BLANKET, STR_PERM_SESSION, STR_PERM_ONESHOT, STR_PERM_NO};
        // Each item keeps its mode as item data, so saving reads the mode and not the position.
        for (int32_t mode : AmsOfferedModes(v.allowed)) {
            const uint32_t label = labels[mode == QMMS_MODE_BLANKET ? 0 : mode == QMMS_MODE_SESSION ? 1
                                                                      : mode == QMMS_MODE_ONESHOT ? 2
                                                                                                  : 3];
            LRESULT at = SendMessageW(row.list, LB_ADDSTRING, 0, (LPARAM)LoadResString(label).c_str());
            SendMessageW(row.list, LB_SETITEMDATA, (WPARAM)at, mode);
            // opened stays -1 when the stored mode is not among those offered, and then no item is
            // selected.
            if (mode == v.mode) row.opened = (int32_t)at;
        }
        if (row.opened >= 0) SendMessageW(row.list, LB_SETCURSEL, (WPARAM)row.opened, 0);
        SendMessageW(row.updown, UDM_SETBUDDY, (WPARAM)row.list, 0);
        shown.rows.push_back(row);
    }
}

// Stores the rows the user changed. A change the store refuses or fails is said in
// refusal (false then); the rows stored count as opened with their new mode, so a
// second OK writes only what is still to write.
bool savePermissions(std::wstring* refusal) {
    const int32_t suiteId = (int32_t)shown.suite.suiteId;
    bool all = true;
    for (PermRow& row : shown.rows) {
        const int32_t selected = (int32_t)SendMessageW(row.list, LB_GETCURSEL, 0, 0);
        // Rows with no selection, or with the selection they opened with, are skipped.
        if (selected < 0 || selected == row.opened) continue;
        const int32_t mode = (int32_t)SendMessageW(row.list, LB_GETITEMDATA, (WPARAM)selected, 0);
        // Each write reloads the domain and unloads it afterwards. A failed reload counts as
        // result -1 and sends no write.
        int result = reloadPermissions(suiteId) ? qmms_pcs_setGroupValue(row.group, mode) : -1;
        qmms_unloadPermissionDomain();
        if (result == 0) {
            row.opened = selected;
            continue;
        }
        TraceLogA("qmms_pcs_setGroupValue(%d,%d,%d) failed: %s\n", suiteId, row.group, mode, qmms_pcs_errorText());
        wchar_t label[128] = L"", modeText[64] = L"";
        GetWindowTextW(row.label, label, 128);
        // The mode text is read only when it fits the 64-character buffer; otherwise the message
        // shows it empty.
        if (SendMessageW(row.list, LB_GETTEXTLEN, (WPARAM)selected, 0) < 64)
            SendMessageW(row.list, LB_GETTEXT, (WPARAM)selected, (LPARAM)modeText);
        // -3 shows the restricted text. Any other failure shows the store's error text, or the
        // fixed fallback when that is empty.
        std::wstring reason = result == -3 ? LoadResString(STR_PERM_RESTRICTED)
                                           : AsciiToWide(qmms_pcs_errorText()[0] != 0 ? qmms_pcs_errorText()
                                                                                      : "the store failed.");
        if (!refusal->empty()) *refusal += L"\n";
        *refusal += FormatString(LoadResString(STR_PERM_REFUSED), {label, modeText, reason});
        all = false;
    }
    return all;
}

// ---- system information ----

void fillJavaInfo(HWND dialog) {
    widen(dialog);
    fillFormat(dialog, IDC_JAVA_CONFIGURATIONS, L" JSR 139\n JSR 118\n");
    uint64_t total = 0, available = 0;
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    uint64_t kb;
    std::string unit;
    // Lines read "Key: value kB", and the rest of each line is read away. Values are KiB, so
    // MemTotal 2048000 becomes 2,097,152,000 bytes.
    while (meminfo >> key >> kb) {
        std::getline(meminfo, unit);
        if (key == "MemTotal:") total = kb * 1024;
        if (key == "MemAvailable:") available = kb * 1024;
    }
    // Without a MemTotal line, sysinfo is used, with freeram taking the place of available memory.
    if (total == 0) {
        struct sysinfo si;
        if (sysinfo(&si) == 0) {
            total = (uint64_t)si.totalram * si.mem_unit;
            available = (uint64_t)si.freeram * si.mem_unit;
        }
    }
    // Used memory is total less available, floored at 0.
    fillFormat(dialog, IDC_JAVA_MEMORY_USED, AmsFormatBytes(total > available ? total - available : 0));
    fillFormat(dialog, IDC_JAVA_MEMORY_FREE, AmsFormatBytes(available));
    char root[1024];
    uint64_t used = 0, freeBytes = 0;
    // Sizes are those of the file system holding the mapped root; a failed mapping shows 0 for
    // both.
    if (FsMapDevicePath("\\", root, (int)sizeof root) >= 0) AmsStorageSizes(root, &used, &freeBytes);
    fillFormat(dialog, IDC_JAVA_STORAGE_USED, AmsFormatBytes(used));
    fillFormat(dialog, IDC_JAVA_STORAGE_FREE, AmsFormatBytes(freeBytes));
    fillFormat(dialog, IDC_JAVA_BUILD, AmsBuildText(ReadSettingString("Movane_Dir")));
}

// ---- settings ----

void fillSettings(HWND dialog) {
    widen(dialog);
    CheckDlgButton(dialog, IDC_SETTINGS_BACKLIGHT, ReadSettingDword("BackLightAlways") == 1 ? (UINT)BST_CHECKED : (UINT)BST_UNCHECKED);
    HWND list = GetDlgItem(dialog, IDC_SETTINGS_NETWORK);
    const std::string current = ReadSettingString("ConnMgr_DestNet");
    shown.destinations = AmsDestinations();
    // Falls back to the first destination when the saved name matches none. With no destinations,
    // the selection of 0 selects nothing.
    int32_t chosen = 0;
    for (size_t i = 0; i < shown.destinations.size(); i++) {
        SendMessageW(list, LB_ADDSTRING, 0, (LPARAM)shown.destinations[i].description.c_str());
        if (shown.destinations[i].name == current) chosen = (int32_t)i;
    }
    SendMessageW(list, LB_SETCURSEL, (WPARAM)chosen, 0);
    SendDlgItemMessageW(dialog, IDC_SETTINGS_NETWORK_UPDOWN, UDM_SETBUDDY, (WPARAM)list, 0);
    struct Counter {
        uint16_t updown, edit;
        int32_t high;
        const char* setting;
    };
    const Counter counters[] = {{IDC_SETTINGS_VOLUME_UPDOWN, IDC_SETTINGS_VOLUME, VOLUME_MAX, "Volume"},
                                {IDC_SETTINGS_TIMEOUT_UPDOWN, IDC_SETTINGS_TIMEOUT, TIMEOUT_MAX, "NetworkTimeout"}};
    for (const Counter& c : counters) {
        SendDlgItemMessageW(dialog, c.updown, UDM_SETBUDDY, (WPARAM)GetDlgItem(dialog, c.edit), 0);
        SendDlgItemMessageW(dialog, c.updown, UDM_SETRANGE32, 0, c.high);
        const uint32_t value = ReadSettingDword(c.setting);
        // A stored value above the range is shown at the top: a stored Volume of 9 shows 5.
        SendDlgItemMessageW(dialog, c.updown, UDM_SETPOS32, 0, (LPARAM)(value > (uint32_t)c.high ? c.high : value));
    }
}

void writeDword(const char* name, uint32_t value) {
    int error = RegistrySetDword(HKEY_CURRENT_USER, SETTINGS_KEY, name, value);
    // REG_ERROR_MORE_DATA counts as success too; any other error is only logged, and the dialog
    // still closes.
    if (error != REG_OK && error != REG_ERROR_MORE_DATA)
        TraceLogA("RegSetValueEx Error=%d, ValueName=%s\n", error, name);
}

void saveSettings(HWND dialog) {
    writeDword("BackLightAlways", IsDlgButtonChecked(dialog, IDC_SETTINGS_BACKLIGHT) == BST_CHECKED ? 1 : 0);
    const int32_t selected = (int32_t)SendDlgItemMessageW(dialog, IDC_SETTINGS_NETWORK, LB_GETCURSEL, 0, 0);
    if (selected >= 0) {
        wchar_t text[256] = L"";
        // The selection is matched back by its description text, so of two destinations with the
        // same description the first one's name is saved.
        SendDlgItemMessageW(dialog, IDC_SETTINGS_NETWORK, LB_GETTEXT, (WPARAM)selected, (LPARAM)text);
        for (const AmsDestination& d : shown.destinations) {
            if (d.description != text) continue;
            int error = RegistrySetString(HKEY_CURRENT_USER, SETTINGS_KEY, "ConnMgr_DestNet", d.name.c_str());
            if (error != REG_OK) TraceLogA("RegSetValueEx Error=%d, ValueName=%s\n", error, "ConnMgr_DestNet");
            break;
        }
    }
    // a number that is no number in its range keeps the setting as it was
    struct Counter {
        uint16_t updown;
        const char* setting;
    };
    for (const Counter& c : {Counter{IDC_SETTINGS_VOLUME_UPDOWN, "Volume"},
                             Counter{IDC_SETTINGS_TIMEOUT_UPDOWN, "NetworkTimeout"}}) {
        BOOL bad = 0;
        // bad is set when the buddy's text is no number in the range, for example an empty volume
        // box.
        const int32_t value = (int32_t)SendDlgItemMessageW(dialog, c.updown, UDM_GETPOS32, 0, (LPARAM)&bad);
        if (bad) {
            TraceLogA("%s not saved: the text is no number in its range\n", c.setting);
        } else {
            writeDword(c.setting, (uint32_t)value);
        }
    }
}

// ---- the procedure ----

INT_PTR dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG: {
            shown.window = dialog;
            // a dialog that changes something offers Cancel beside OK, so that its way out is seen
            const bool twoKeys = shown.id == IDD_APP_PERM || shown.id == IDD_PASSWORD || shown.id == IDD_JAVA_SETTINGS;
            // A dialog whose menu bar fails is left unfilled, and its owner is never told of it.
            if (!commonInit(dialog, twoKeys)) return 0;
            if (shown.id == IDD_PASSWORD) {
                widen(dialog);
                SetDlgItemTextW(dialog, IDC_PASSWORD_PROMPT, shown.prompt.c_str());
                SetFocus(GetDlgItem(dialog, IDC_PASSWORD_USER));
            }
            if (shown.id == IDD_APP_INFO) fillAppInfo(dialog);
            if (shown.id == IDD_APP_PERM) fillPermissions(dialog);
            if (shown.id == IDD_JAVA_INFO) fillJavaInfo(dialog);
            if (shown.id == IDD_JAVA_SETTINGS) fillSettings(dialog);
            // The owner is told of the dialog only after it is filled, and told 0 again at
            // WM_DESTROY.
            if (shown.owner != 0) SendMessageW(shown.owner, WM_SET_MODAL_DIALOG, (WPARAM)dialog, 0);
            return 1;
        }
        case WM_DESTROY: {
            // The menu bar is found and destroyed with the dialog.
            HWND bar = MenuBarFind(dialog);
            if (bar != 0) DestroyWindow(bar);
            if (shown.owner != 0) SendMessageW(shown.owner, WM_SET_MODAL_DIALOG, 0, 0);
            return 1;
        }
        case WM_COMMAND: {
            const uint32_t id = (uint32_t)(wParam & 0xFFFF);
            if (id == IDOK) {
                std::wstring refusal;
                if (shown.id == IDD_APP_PERM && !savePermissions(&refusal)) {
                    // the dialog stays for another choice or Cancel
                    MovaneMsgBox(dialog, refusal.c_str(), L"Movane", MB_OK);
                    return 1;
                }
                // The settings are written and the password pair is read before EndDialog, while
                // the controls still exist.
                if (shown.id == IDD_JAVA_SETTINGS) saveSettings(dialog);
                if (shown.id == IDD_PASSWORD) {
                    shown.user = itemText(dialog, IDC_PASSWORD_USER);
                    shown.password = itemText(dialog, IDC_PASSWORD);
                }
                endDialog(dialog, 1);
                return 1;
            }
            if (id == IDCANCEL) {
                // Cancel writes nothing and drops the listed destinations.
                if (shown.id == IDD_JAVA_SETTINGS) shown.destinations.clear();
                endDialog(dialog, 2);
                return 1;
            }
            return 0;
        }
        case WM_CLOSE_MODAL_DIALOG:
            // An outside close counts as Cancel (2) for permissions and password, and as OK (1)
            // for the rest. The settings dialog then closes without saving.
            endDialog(dialog, shown.id == IDD_APP_PERM || shown.id == IDD_PASSWORD ? 2 : 1);
            return 1;
        case WM_KEYUP:
            // Key releases are claimed except in the permissions and password dialogs, where they
            // go on unhandled.
            return shown.id != IDD_APP_PERM && shown.id != IDD_PASSWORD;
        case WM_CTLCOLORSTATIC:
            return shown.id == IDD_APP_INFO;
    }
    return 0;
}

// Builds the template, resets shown and runs the dialog modally. user and password are copied out
// before shown is reset again. Returns -1 when id has no template.
INT_PTR run(uint16_t id, HWND owner, const QmmsSuiteInfo* suite, const std::wstring& prompt = std::wstring(),
            std::wstring* user = nullptr, std::wstring* password = nullptr) {
    // Owns the strings the template points into, so it lives until DialogBoxIndirectParamW has
    // returned.
    AmsDialogResource resource;
    if (!AmsFindDialog(id, &resource)) return -1;
    shown = OpenDialog();
    shown.id = id;
    shown.owner = owner;
    shown.prompt = prompt;
    if (suite != nullptr) shown.suite = *suite;
    INT_PTR result = DialogBoxIndirectParamW(nullptr, &resource.tmpl, owner, dialogProc, 0);
    if (user != nullptr) *user = shown.user;
    if (password != nullptr) *password = shown.password;
    shown = OpenDialog();
    return result;
}

}  // namespace

bool AmsFindDialog(uint16_t id, AmsDialogResource* out) {
    for (const DialogSpec& spec : dialogSpecs) {
        if (spec.id != id) continue;
        // Clearing first lets one resource be used for several lookups.
        out->texts.clear();
        out->items.clear();
        // reserve keeps the strings from moving while the list grows, since the items take
        // pointers into them. Index 0 is the title and item i uses texts[i+1].
        out->texts.reserve((size_t)spec.count + 1);
        out->texts.push_back(LoadResString(spec.titleId));
        for (uint16_t i = 0; i < spec.count; i++) {
            const ItemSpec& s = spec.items[i];
            out->texts.push_back(s.textId ? LoadResString(s.textId) : std::wstring());
        }
        for (uint16_t i = 0; i < spec.count; i++) {
            const ItemSpec& s = spec.items[i];
            out->items.push_back({s.className, out->texts[i + 1].c_str(), s.id, s.style, s.x, s.y, s.cx, s.cy});
        }
        // Every dialog is 240 by 298 at the origin; widen and fillAppInfo later fit the controls
        // to the real client size.
        out->tmpl = {out->texts[0].c_str(), WS_VISIBLE, 0, 0, 240, 298, out->items.data(), spec.count};
        return true;
    }
    return false;
}

INT_PTR AmsAppInfoDialog(HWND owner, const QmmsSuiteInfo& suite) { return run(IDD_APP_INFO, owner, &suite); }
INT_PTR AmsAppPermDialog(HWND owner, const QmmsSuiteInfo& suite) { return run(IDD_APP_PERM, owner, &suite); }
INT_PTR AmsJavaInfoDialog(HWND owner) { return run(IDD_JAVA_INFO, owner, nullptr); }
INT_PTR AmsJavaSettingsDialog(HWND owner) { return run(IDD_JAVA_SETTINGS, owner, nullptr); }
INT_PTR AmsPasswordDialog(HWND owner, const std::wstring& prompt, std::wstring* user, std::wstring* password) {
    user->clear();
    password->clear();
    return run(IDD_PASSWORD, owner, nullptr, prompt, user, password);
}

std::wstring AmsFormatBytes(uint64_t count) {
    wchar_t text[64];
    // 0 and 1 say "byte" and up to 1023 "bytes". From 1024 on, three decimals are shown in the
    // largest unit the value reaches: 1536 gives "1.500 KBytes", and 3221225472 gives "3.000
    // GBytes".
    if (count <= 1) {
        swprintf(text, 64, L"%d byte", (int)count);
    } else if (count < 1024) {
        swprintf(text, 64, L"%d bytes", (int)count);
    } else if (count < 1048576) {
        swprintf(text, 64, L"%.3f KBytes", (double)count / 1024);
    } else if (count < 1073741824) {
        swprintf(text, 64, L"%.3f MBytes", (double)count / 1048576);
    } else {
        swprintf(text, 64, L"%.3f GBytes", (double)count / 1073741824);
    }
    return text;
}

std::wstring AmsBuildText(const std::string& folder) {
    std::ifstream in(folder + "/version.txt");
    int number = 0;
    std::string word;
    // version.txt must start with a number and then a word, otherwise N/A is returned. "412 beta"
    // gives "v3.2.5, 412beta", with no space before the word. The word is cut to 100 characters to
    // fit the 160-character buffer.
    if (!in || !(in >> number >> word)) return L"N/A";
    wchar_t text[160];
    swprintf(text, 160, L"%ls, %d%ls", L"v3.2.5", number, AsciiToWide(word.substr(0, 100).c_str()).c_str());
    return text;
}

bool AmsStorageSizes(const char* path, uint64_t* used, uint64_t* available) {
    *used = *available = 0;
    struct statvfs v;
    // Both values stay 0 when path is null or statvfs fails. Free space is f_bavail, the blocks
    // open to unprivileged users, so used also counts the reserved blocks.
    if (path == nullptr || statvfs(path, &v) != 0) return false;
    const uint64_t total = (uint64_t)v.f_blocks * v.f_frsize;
    *available = (uint64_t)v.f_bavail * v.f_frsize;
    *used = total > *available ? total - *available : 0;
    return true;
}

std::vector<int32_t> AmsOfferedModes(int32_t allowedMask) {
    std::vector<int32_t> modes;
    // Otherwise each mode bit set in the mask is offered, in the order blanket, session, one-shot,
    // no; a mask with none of them offers nothing.
    if (allowedMask == QMMS_PCS_FIXED) return modes;  // the mode cannot be chosen
    for (int32_t mode : {QMMS_MODE_BLANKET, QMMS_MODE_SESSION, QMMS_MODE_ONESHOT, QMMS_MODE_NO}) {
        if (allowedMask & mode) modes.push_back(mode);
    }
    return modes;
}

std::vector<AmsDestination> AmsDestinations(void) {
    std::vector<AmsDestination> out;
    ConnMgrDestinationInfo info;
    // Stops at the first index the connection manager does not fill, or at an empty description.
    // The log numbers destinations from 1.
    for (int32_t i = 0; ConnMgrEnumDestinations(i, &info) == 1 && info.description[0] != 0; i++) {
        TraceLogA("The Conn Mgr Emu id %d: %s\n", i + 1, info.description);
        if (ConnMgrFindDestination(info.name) == nullptr) continue;  // not one of the four known
        out.push_back({AsciiToWide(info.description), info.name});
    }
    return out;
}
