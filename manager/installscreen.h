// Installing from the manager: the install screen of the main window (progress bar, text,
// two soft keys) and the install thread that works through the queue of "-I" inputs,
// drives the store's install requests, asks the user on that screen and tells the main
// window at the end (AMS_INST_COMPLETE). The two threads share only the exchanges of
// installexchange.h and the queue; the install thread waits for the window thread only
// for an answer, and a stop ends that wait.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "host/common/winmsg.h"
#include "storage/qmms_index.h"

// Messages of the install screen.
enum : UINT {
    AMS_INST_SHOW_CONFIRM = 0x40A,  // show the stored text
    AMS_INST_SET_MENUBAR = 0x40B,   // wParam the soft-key set
    AMS_INST_PROGRESS = 0x40E,      // wParam the progress position, 0-100
    AMS_INST_QUERY = 0x40F,         // lParam the number of the install thread's question
    AMS_INST_CREDENTIALS = 0x410,   // lParam the number of the request: ask a name and password
};

// Soft-key sets: bits of the left ("Yes" wins over "OK") and right ("No" over "Cancel") key.
enum : int32_t {
    INST_KEY_YES = 0x01,
    INST_KEY_NO = 0x08,
    INST_KEY_OK = 0x10,
    INST_KEY_CANCEL = 0x80,
    INST_KEYS_YES_NO = 9,
    INST_KEYS_OK = 16,
    INST_KEYS_CANCEL = 128,
    INST_KEYS_OK_CANCEL = 144,
};
// Answers.
enum : int32_t { INST_ANSWER_OK = 1, INST_ANSWER_CANCEL = 2, INST_ANSWER_YES = 6, INST_ANSWER_NO = 7 };

// The menu bar of the install screen and its commands.
enum : int32_t { INST_MENUBAR_ID = 210 };

// String ids of the installer.
enum : uint32_t {
    STR_INST_DOWNLOAD_PROGRESS = 1290,  // "%d": percent
    STR_INST_JAD_CHECKING = 1291,       // "%d/%d"
    STR_INST_INSTALLING = 1292,         // "%d/%d"
    STR_INST_DOWNLOADING = 1293,
    STR_INST_CONFIRM = 1295,          // name, vendor, size
    STR_INST_COMPLETE_RUN = 1301,     // name
    STR_INST_ALREADY = 1302,          // word, new version, stored version, name, vendor, size
    STR_INST_FAILED_ERRNO = 1306,     // "%s": status text
    STR_INST_FAILED = 1307,
    STR_INST_CANNOT_CONNECT = 1308,
    STR_INST_INSTALLED_RUN = 1309,    // name, while a MIDlet runs
    STR_INST_NOTIFYING = 1310,
    STR_INST_TOO_SLOW = 1311,
    STR_INST_NOTIFY_FAILED = 1312,
    STR_INST_STILL_RUNNING = 1313,    // name
    STR_INST_OK = 1470,
    STR_INST_CANCEL = 1471,
    STR_INST_YES = 1472,
    STR_INST_NO = 1473,
    // the manager's own
    STR_INST_KEEP_DATA = 3240,  // name (3200-3235 are the dialogs')
    STR_INST_SIGNER_CHANGES = 3241,  // after the update question: the new version is unsigned
    STR_INST_KEEP_DATA_SIGNER = 3242,  // name: the keep question of such an update
};

// What the script and the tests read of the install screen (a copy).
struct InstallScreenView {
    bool exists;          // the screen is up
    bool asking;          // the install thread waits for an answer to what is shown
    uint64_t question;    // while asking: the number of the question, growing
    int32_t answer;       // an answer the install thread has not taken yet (0 none)
    int32_t softKeys;     // the set shown
    std::wstring text;    // the text shown
    int32_t queued;       // inputs waiting behind the current one
    std::vector<int32_t> positions;  // the progress positions shown, each change once
    int32_t scroll;       // the text's scroll position in pixels
    uint64_t credentials;  // the number of the name and password request shown, 0 none
    std::wstring credentialsPrompt;  // what that dialog says
};
InstallScreenView AmsInstall_View(void);

// Starts an install of path (a host path of a ".jad" or ".jar"), or queues it behind the
// one that runs.
void Ams_StartOtaInstall(const std::wstring& path);
// The install screen over the main window (state 5), without a thread (Ams_StartOtaInstall
// starts one; tests drive the screen from a thread of their own).
void AmsInstall_OpenScreen(void);
// The install screen's share of the main window's messages (states 3 and 5).
LRESULT AmsInstall_WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, BOOL* handled);
LRESULT OnAmsInstComplete(UINT message, WPARAM wParam, LPARAM lParam);
void AmsInstall_Layout(void);
// Raises the install screen and focuses its text.
void AmsInstall_Raise(void);
// The manager ends: a running install is told to stop (every question answered with
// cancel, a download cancelled) and its thread joined.
void AmsInstall_Shutdown(void);
// 1 while an install thread exists.
int32_t AmsInstall_Running(void);

// ---- between the install thread and the window (installscreen.cpp) ----
// Stores the text and the soft-key set and has the window show them.
void AmsInstall_SetStatus(const std::wstring& text, int32_t softKeys);
// Asks: the answer is cleared, the text and set shown, and the thread waits for an answer
// of an enabled key (or the manager's end, which answers as the negative key).
int32_t AmsInstall_Ask(const std::wstring& text, int32_t softKeys);
// Without waiting: INST_ANSWER_CANCEL when the user cancelled (or the manager ends) since
// the last look, else 0; the answer is cleared.
int32_t AmsInstall_AskUserInput(void);
void AmsInstall_SetProgress(int32_t position);
// A server wants a name and password: the window asks them in a dialog saying prompt.
// False when the user cancelled (or the manager ends).
bool AmsInstall_AskCredentials(const std::wstring& prompt, std::string* user, std::string* password);
// The next queued input; false when none.
bool AmsInstall_NextQueued(std::wstring* path);
bool AmsInstall_Aborted(void);
// Whether a MIDlet runs in the VM program, and (record not null) the record of its suite,
// as the window thread knows them; false also when the manager ends meanwhile.
bool AmsInstall_RunningSuite(QmmsSuiteInfo* record);

// The install thread (installthread.cpp): starts the thread on the first input.
struct OtaInstallStart {
    bool listShown;       // the suite list had been shown
};
void OtaInstall_Start(const std::wstring& path, const OtaInstallStart& start);
// Joins a thread that has ended (it posted AMS_INST_COMPLETE) or was told to end.
void OtaInstall_Join(void);
// The store and its hooks as the installer needs them (once).
void OtaInstall_PrepareStore(void);
// Why the store refused this thread's last request with status: the store's reason, else
// for 909 and 256 the signature check's; "" when neither said.
std::string OtaInstall_Reason(int32_t status);
