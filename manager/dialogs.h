// The manager's four dialogs over the list: a suite's information and its permissions,
// the system information and the settings. Each is built from its template in the
// manager's resources (the texts come from the UI-language module when one is loaded),
// fills the screen above its soft-key bar, and tells its owner while it is open
// (WM_SET_MODAL_DIALOG with the dialog, then 0), so that the owner can close it with
// WM_CLOSE_MODAL_DIALOG.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "platform/dialog.h"
#include "storage/qmms_index.h"

enum : uint16_t {
    IDD_JAVA_INFO = 303,
    IDD_JAVA_SETTINGS = 304,
    IDD_APP_PERM = 305,
    IDD_APP_INFO = 306,
    IDD_PASSWORD = 307,  // a server's name and password, asked during an install
};

// Controls of the dialogs.
enum : uint16_t {
    IDC_INFO_NAME_LABEL = 411,
    IDC_INFO_VENDOR_LABEL = 412,
    IDC_INFO_NAME = 413,
    IDC_INFO_VERSION = 414,
    IDC_INFO_VENDOR = 415,
    IDC_INFO_VERSION_LABEL = 416,
    IDC_INFO_JAR_URL_LABEL = 417,
    IDC_INFO_JAR_URL = 418,
    IDC_INFO_JAR_SIZE_LABEL = 419,
    IDC_INFO_JAR_SIZE = 420,
    IDC_INFO_DOMAIN_LABEL = 421,
    IDC_INFO_DOMAIN = 422,
    IDC_INFO_ATTRIBUTES_LABEL = 423,
    IDC_INFO_ATTRIBUTES = 424,
    IDC_SETTINGS_BACKLIGHT = 440,
    IDC_SETTINGS_BACKLIGHT_LABEL = 441,
    IDC_SETTINGS_NETWORK_LABEL = 442,
    IDC_SETTINGS_NETWORK_UPDOWN = 443,
    IDC_SETTINGS_VOLUME_LABEL = 444,
    IDC_SETTINGS_VOLUME = 445,
    IDC_SETTINGS_VOLUME_UPDOWN = 446,
    IDC_SETTINGS_TIMEOUT_LABEL = 447,
    IDC_SETTINGS_TIMEOUT = 448,
    IDC_SETTINGS_TIMEOUT_UPDOWN = 449,
    IDC_JAVA_MEMORY_USED = 451,
    IDC_JAVA_MEMORY_FREE = 452,
    IDC_JAVA_STORAGE_USED = 453,
    IDC_JAVA_STORAGE_FREE = 454,
    IDC_JAVA_BUILD = 455,
    IDC_JAVA_CONFIGURATIONS = 456,
    IDC_JAVA_RESOURCES = 457,
    IDC_SETTINGS_NETWORK = 458,
    IDC_PASSWORD_PROMPT = 460,
    IDC_PASSWORD_USER_LABEL = 461,
    IDC_PASSWORD_USER = 462,
    IDC_PASSWORD_LABEL = 463,
    IDC_PASSWORD = 464,
    // the permission dialog's rows: label, list and up-down of row i
    IDC_PERM_ROW = 500,  // + 3 * i, + 1, + 2
};

// String ids of the dialogs (the soft keys' and the permission modes' are the device's own).
enum : uint32_t {
    STR_DLG_OK = 1012,
    STR_DLG_CANCEL = 1013,
    STR_PERM_BLANKET = 1460,
    STR_PERM_SESSION = 1461,
    STR_PERM_ONESHOT = 1462,
    STR_PERM_NO = 1463,
    STR_PERM_GROUP_TEXTS = 2000,  // + the group's text id: the label of its row (2000 to 2033)
    STR_DLG_INFO_TITLE = 3200,
    STR_DLG_INFO_NAME,
    STR_DLG_INFO_VENDOR,
    STR_DLG_INFO_VERSION,
    STR_DLG_INFO_JAR_URL,
    STR_DLG_INFO_JAR_SIZE,
    STR_DLG_INFO_DOMAIN,
    STR_DLG_INFO_ATTRIBUTES,
    STR_DLG_PERM_TITLE = 3210,
    STR_DLG_JAVA_TITLE = 3220,
    STR_DLG_JAVA_CONFIGURATIONS,
    STR_DLG_JAVA_RESOURCES,
    STR_DLG_JAVA_MEMORY_USED,
    STR_DLG_JAVA_MEMORY_FREE,
    STR_DLG_JAVA_STORAGE_USED,
    STR_DLG_JAVA_STORAGE_FREE,
    STR_DLG_JAVA_BUILD,
    STR_DLG_SETTINGS_TITLE = 3230,
    STR_DLG_SETTINGS_BACKLIGHT_LABEL,
    STR_DLG_SETTINGS_BACKLIGHT,
    STR_DLG_SETTINGS_NETWORK_LABEL,
    STR_DLG_SETTINGS_VOLUME_LABEL,
    STR_DLG_SETTINGS_TIMEOUT_LABEL,
    STR_DLG_PASSWORD_TITLE = 3250,
    STR_DLG_PASSWORD_PROMPT,  // the server's address and the realm it names
    STR_DLG_PASSWORD_USER,
    STR_DLG_PASSWORD,
};

// A dialog template of the manager with its texts loaded; the template points into the
// texts, so the record must stay put while the dialog runs.
struct AmsDialogResource {
    std::vector<std::wstring> texts;
    std::vector<DialogItemTemplate> items;
    DialogTemplate tmpl;
};
// False for an id that names no dialog.
bool AmsFindDialog(uint16_t id, AmsDialogResource* out);

// Each runs modally over owner: 1 (OK, or closed by the owner), 2 (Cancel), -1 when it
// cannot be made.
INT_PTR AmsAppInfoDialog(HWND owner, const QmmsSuiteInfo& suite);
INT_PTR AmsAppPermDialog(HWND owner, const QmmsSuiteInfo& suite);
INT_PTR AmsJavaInfoDialog(HWND owner);
INT_PTR AmsJavaSettingsDialog(HWND owner);
// Asks a name and a password under the prompt: 1 with both filled in (OK), 2 (Cancel, or
// closed by the owner), -1 when it cannot be made.
INT_PTR AmsPasswordDialog(HWND owner, const std::wstring& prompt, std::wstring* user, std::wstring* password);

// A byte count as the system information shows it ("1 byte", "1.500 KBytes", ...).
std::wstring AmsFormatBytes(uint64_t count);
// The build text from version.txt in the folder: "v3.2.5, <number><word>", "N/A" without it.
std::wstring AmsBuildText(const std::string& folder);
// Storage of the volume of path: used and free bytes for the caller; false when it
// cannot be asked (both 0 then).
bool AmsStorageSizes(const char* path, uint64_t* used, uint64_t* available);
// The permission modes a group offers in the dialog, in their order (only the four that
// a state's mode field holds).
std::vector<int32_t> AmsOfferedModes(int32_t allowedMask);
// The network destinations the settings dialog offers: description and name.
struct AmsDestination {
    std::wstring description;
    std::string name;
};
std::vector<AmsDestination> AmsDestinations(void);
