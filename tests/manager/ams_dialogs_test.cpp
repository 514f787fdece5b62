// The manager's four dialogs opened from the list's commands as a person uses them:
// what each shows, what OK, Cancel and the owner's close keep, the registry and the
// suite's permission settings they change, and their frames (reviewed pictures).
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/statvfs.h>

#include "ams_window_fixture.h"
#include "host/common/settings.h"
#include "manager/dialogs.h"
#include "platform/edit.h"
#include "platform/listbox.h"
#include "platform/menubar.h"
#include "storage/qmms_ams.h"
#include "storage/qmms_domainfile.h"
#include "storage/qmms_pcs.h"

using namespace amstest;

namespace {

void type(const char* text) {
    for (const char* p = text; *p; p++) WindowPostToFocus(WM_CHAR, (WPARAM)*p, 0);
}

HWND dialog() { return AmsList_View().modalDialog; }
std::wstring field(int32_t id) {
    wchar_t text[2048] = L"";
    GetDlgItemTextW(dialog(), id, text, 2048);
    return text;
}

// The dialogs are drawn over the list screen; the pictures compared are the whole screen
// (the dialog and its bar).
class AmsDialogs : public WindowFixture {
protected:
    AmsDialogs() { bitmapFont_ = true; }
    void beforeWindow() override {
        SetVmLauncher([](const std::string&) { return (int32_t)0; });
        RegistrySetDword(HKEY_CURRENT_USER, "Software\\Movane", "Ams_Run_Vm", 0);
    }
    void afterWindow() override { SetVmLauncher(nullptr); }
    // A suite of one MIDlet with more descriptor lines, installed and listed.
    int installShown(const std::string& name, const std::vector<std::string>& attributes = {}) {
        SuiteSpec s;
        s.name = name;
        s.midlets.push_back({name, "", "Main"});
        s.attributes = attributes;
        s.jar.assign(1234, 0);  // what the descriptor says; its bytes are not read here
        int id = installSuite(s);
        QmmsList_Refresh();
        AmsList_ShowSuites();
        pump();
        return id;
    }
    uint32_t dword(const char* name) { return ReadSettingDword(name); }
};

// ---- suite information ----

TEST_F(AmsDialogs, InformationShowsTheSuite) {
    showList();
    installShown("Star Catcher", {"MIDlet-Description: Catch the falling stars", "MIDlet-Info-URL: http://x.test/"});
    std::map<int32_t, std::wstring> seen;
    std::string picture;
    HWND opened = 0;
    script(main_, {[&] {
                       opened = dialog();
                       for (int32_t id : {IDC_INFO_NAME, IDC_INFO_VENDOR, IDC_INFO_VERSION, IDC_INFO_JAR_URL,
                                          IDC_INFO_JAR_SIZE, IDC_INFO_DOMAIN, IDC_INFO_ATTRIBUTES})
                           seen[id] = field(id);
                       picture = comparePicture("dialog_app_info");
                   },
                   [] { key(VK_SOFT1); }});
    AmsList_OnCommand(ID_APP_INFO);
    ASSERT_NE(0u, opened) << "the dialog told its owner";
    EXPECT_EQ(0u, dialog()) << "and told it again when it closed";
    EXPECT_FALSE(IsWindow(opened));
    EXPECT_EQ(L"Star Catcher", seen[IDC_INFO_NAME]);
    EXPECT_EQ(L"Movane", seen[IDC_INFO_VENDOR]);
    EXPECT_EQ(L"1.0", seen[IDC_INFO_VERSION]);
    EXPECT_EQ(L"suite.jar", seen[IDC_INFO_JAR_URL]);
    EXPECT_EQ(L"1234", seen[IDC_INFO_JAR_SIZE]);
    EXPECT_EQ(L"untrusted", seen[IDC_INFO_DOMAIN]);
    for (const wchar_t* line : {L"MIDlet-Name: Star Catcher\r\n", L"MIDlet-Description: Catch the falling stars\r\n",
                                L"MIDlet-Info-URL: http://x.test/\r\n", L"MIDlet-Jar-Size: 1234\r\n"})
        EXPECT_NE(std::wstring::npos, seen[IDC_INFO_ATTRIBUTES].find(line)) << "missing line " << line;
    EXPECT_EQ("", picture);
    EXPECT_TRUE(IsWindowEnabled(main_));
}

TEST_F(AmsDialogs, EachDialogEndsAsItsKeysSay) {
    showList();
    installShown("Alpha");
    struct Case {
        const char* name;
        uint32_t command;
        std::function<void()> end;
        INT_PTR result;
    };
    const Case cases[] = {
        {"info: OK", ID_APP_INFO, [] { key(VK_SOFT1); }, 1},
        {"info: Back", ID_APP_INFO, [] { key(VK_ESCAPE); }, 2},
        {"info: closed by the owner", ID_APP_INFO, [] { SendMessageW(dialog(), WM_CLOSE_MODAL_DIALOG, 0, 0); }, 1},
        {"permission: OK", ID_APP_PERM, [] { key(VK_SOFT1); }, 1},
        {"permission: Cancel", ID_APP_PERM, [] { key(VK_SOFT2); }, 2},
        {"permission: closed by the owner", ID_APP_PERM, [] { SendMessageW(dialog(), WM_CLOSE_MODAL_DIALOG, 0, 0); },
         2},
        {"system information: OK", ID_PROP_JAVAINFO, [] { key(VK_SOFT1); }, 1},
        {"settings: Cancel", ID_PROP_JAVASETTINGS, [] { key(VK_SOFT2); }, 2},
        {"settings: closed by the owner", ID_PROP_JAVASETTINGS,
         [] { SendMessageW(dialog(), WM_CLOSE_MODAL_DIALOG, 0, 0); }, 1},
    };
    for (const Case& c : cases) {
        HWND opened = 0;
        script(main_, {[&] { opened = dialog(); }, c.end});
        QmmsSuiteInfo record;
        ASSERT_TRUE(QmmsList_GetSuite(0, &record));
        INT_PTR result = c.command == ID_APP_INFO        ? AmsAppInfoDialog(main_, record)
                         : c.command == ID_APP_PERM      ? AmsAppPermDialog(main_, record)
                         : c.command == ID_PROP_JAVAINFO ? AmsJavaInfoDialog(main_)
                                                         : AmsJavaSettingsDialog(main_);
        EXPECT_EQ(c.result, result) << c.name;
        EXPECT_NE(0u, opened) << c.name;
        EXPECT_EQ(0u, dialog()) << c.name;
        EXPECT_EQ(0u, MenuBarFind(opened)) << c.name << ": its bar went with it";
    }
}

// ---- permissions ----

// The state words of the suite's permissions, as the VM program loads them at a start.
std::vector<uint32_t> storedStates(int suite) {
    std::vector<uint32_t> states(QMMS_MAX_PERMISSIONS + 1, 0);
    if (qmms_loadPermissionDomain(suite, 1) != 0 || qmms_loadSuitePermissions(states.data()) != 0) states.clear();
    qmms_unloadPermissionDomain();
    return states;
}

// The mode of the first permission of a group by name.
int32_t groupState(int suite, const char* permission) {
    if (qmms_loadPermissionDomain(suite, 1) != 0) return -1;
    int i = qmms_findPermission(permission, strlen(permission));
    qmms_unloadPermissionDomain();
    std::vector<uint32_t> states = storedStates(suite);
    return i < 0 || states.empty() ? -1 : (int32_t)states[i];
}

TEST_F(AmsDialogs, PermissionRowsOfferWhatTheGroupAllows) {
    showList();
    installShown("Alpha");
    std::vector<std::wstring> labels;
    std::vector<std::vector<std::wstring>> entries;
    std::vector<int32_t> selected;
    std::string picture;
    script(main_, {[&] {
                       for (int32_t row = 0; GetDlgItem(dialog(), IDC_PERM_ROW + 3 * row) != 0; row++) {
                           labels.push_back(field(IDC_PERM_ROW + 3 * row));
                           HWND list = GetDlgItem(dialog(), IDC_PERM_ROW + 3 * row + 1);
                           std::vector<std::wstring> texts;
                           for (int32_t i = 0; i < SendMessageW(list, LB_GETCOUNT, 0, 0); i++) {
                               wchar_t t[64];
                               SendMessageW(list, LB_GETTEXT, (WPARAM)i, (LPARAM)t);
                               texts.push_back(t);
                           }
                           entries.push_back(texts);
                           selected.push_back((int32_t)SendMessageW(list, LB_GETCURSEL, 0, 0));
                       }
                       picture = comparePicture("dialog_permission");
                   },
                   [] { key(VK_SOFT2); }});
    AmsList_OnCommand(ID_APP_PERM);
    // the unsigned domain: every group asks at each use at first
    ASSERT_EQ(9u, labels.size());
    EXPECT_EQ(L"Use Network?", labels[0]);
    EXPECT_EQ(L"Send Message?", labels[1]);
    EXPECT_EQ(L"Use Protected Test Function?", labels[8]) << "a group without a string of its own: the domain's text";
    EXPECT_EQ((std::vector<std::wstring>{L"Session", L"Oneshot", L"Not permitted"}), entries[0]);
    EXPECT_EQ((std::vector<std::wstring>{L"Oneshot", L"Not permitted"}), entries[1]);
    EXPECT_EQ((std::vector<std::wstring>{L"Blanket", L"Session", L"Oneshot", L"Not permitted"}), entries[8]);
    EXPECT_EQ(1, selected[0]);
    EXPECT_EQ(0, selected[1]);
    EXPECT_EQ(2, selected[8]);
    EXPECT_EQ("", picture);
}

TEST_F(AmsDialogs, APermissionChangeIsStoredForTheNextRun) {
    showList();
    int id = installShown("Alpha");
    const std::vector<uint32_t> before = storedStates(id);
    ASSERT_FALSE(before.empty());
    // Cancel and the owner's close keep everything; OK without a change writes nothing.
    struct Keep {
        const char* name;
        std::vector<UINT> keys;
    };
    const Keep keeps[] = {{"Cancel", {VK_RIGHT, VK_SOFT2}}, {"OK unchanged", {VK_RIGHT, VK_LEFT, VK_SOFT1}}};
    for (const Keep& k : keeps) {
        std::vector<std::function<void()>> s;
        for (UINT key_ : k.keys) s.push_back([key_] { key(key_); });
        script(main_, s);
        AmsList_OnCommand(ID_APP_PERM);
        EXPECT_EQ(before, storedStates(id)) << k.name;
    }
    // The test group (the last row) from Oneshot to Blanket, the network to Not permitted.
    std::vector<std::function<void()>> s = {[] { key(VK_RIGHT); }};  // network: Oneshot -> Not permitted
    for (int i = 0; i < 8; i++) s.push_back([] { key(VK_DOWN); });
    s.push_back([] { key(VK_LEFT); });
    s.push_back([] { key(VK_LEFT); });
    s.push_back([] { key(VK_SOFT1); });
    script(main_, s);
    AmsList_OnCommand(ID_APP_PERM);
    const int32_t network = groupState(id, "javax.microedition.io.Connector.http");
    const int32_t https = groupState(id, "javax.microedition.io.Connector.https");
    ASSERT_EQ(0, qmms_loadPermissionDomain(id, 1));
    const int https_ = qmms_findPermission("javax.microedition.io.Connector.https", 37);
    qmms_unloadPermissionDomain();
    ASSERT_GE(https_, 0);
    const int32_t test = groupState(id, "com.movane.test.Protected");
    EXPECT_EQ(QMMS_MODE_NO, network & QMMS_MODE_MASK);
    EXPECT_EQ(QMMS_MODE_NO, https & QMMS_MODE_MASK) << "every member of the group";
    EXPECT_EQ(before[https_] & ~0x1Fu, (uint32_t)https & ~0x1Fu) << "the other bits are kept";
    EXPECT_EQ(QMMS_MODE_BLANKET | QMMS_STATE_USER_SET, test & (QMMS_MODE_MASK | QMMS_STATE_USER_SET))
        << "a blanket the user chose: the next run grants without a prompt";
    // what the dialog shows when it opens again
    QmmsGroupValue v;
    ASSERT_EQ(0, qmms_loadPermissionDomain(id, 1));
    ASSERT_EQ(0, qmms_pcs_getGroupValue(8, &v)) << qmms_pcs_errorText();
    EXPECT_EQ(QMMS_MODE_BLANKET, v.mode);
    EXPECT_EQ(-1, qmms_getLoadedDomain()) << "a read releases the loaded data";
}

TEST_F(AmsDialogs, OnlyModesAStateHoldsAreOffered) {
    // The mode field of a state is four bits: 256 (granted outright) and 4096 (fixed)
    // are no modes to offer or store.
    struct Case {
        int32_t allowed;
        std::vector<int32_t> offered;
    };
    const Case cases[] = {
        {0x0F, {1, 2, 4, 8}}, {0x03, {1, 2}}, {0x0C, {4, 8}}, {QMMS_PCS_FIXED, {}}, {0x100, {}}, {0x102, {2}}, {0, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.offered, AmsOfferedModes(c.allowed)) << c.allowed;
    showList();
    int id = installShown("Alpha");
    const std::vector<uint32_t> before = storedStates(id);
    for (int mode :
         {(int)QMMS_PCS_ALLOWED, (int)QMMS_PCS_FIXED, 3, 0, (int)QMMS_MODE_BLANKET /* not offered to the network */}) {
        ASSERT_EQ(0, qmms_loadPermissionDomain(id, 1));
        EXPECT_EQ(-1, qmms_pcs_setGroupValue(0, mode)) << mode;
        EXPECT_STRNE("", qmms_pcs_errorText()) << mode;
        qmms_unloadPermissionDomain();
    }
    EXPECT_EQ(before, storedStates(id)) << "nothing written";
    EXPECT_EQ(-1, qmms_pcs_setGroupValue(0, QMMS_MODE_NO)) << "nothing loaded";
    EXPECT_STREQ("Incorrect PCS data with -1 total groups.", qmms_pcs_errorText());
}

// A restriction of the domain refuses a mode next to another group's, and writes nothing.
TEST_F(AmsDialogs, ARestrictedPairIsRefused) {
    showList();
    int id = installShown("Alpha");
    // the suite moves to the trusted domain (index 1) with its default states
    moveToTrustedDomain(id);
    if (HasFatalFailure()) return;
    enum { NET = 0, RECORDING = 5 };
    ASSERT_EQ(0, qmms_loadPermissionDomain(id, 1));
    EXPECT_EQ(0, qmms_pcs_setGroupValue(NET, QMMS_MODE_BLANKET)) << qmms_pcs_errorText();
    const std::vector<uint32_t> before = storedStates(id);
    ASSERT_EQ(0, qmms_loadPermissionDomain(id, 1));
    EXPECT_EQ(-3, qmms_pcs_setGroupValue(RECORDING, QMMS_MODE_BLANKET));
    EXPECT_STREQ("Restriction for group 5 and 0.", qmms_pcs_errorText());
    qmms_unloadPermissionDomain();
    EXPECT_EQ(before, storedStates(id));
}

// ---- system information ----

TEST_F(AmsDialogs, SystemInformationSizesAndBuild) {
    struct Case {
        uint64_t bytes;
        const wchar_t* text;
    };
    const Case cases[] = {
        {0, L"0 byte"},
        {1, L"1 byte"},
        {2, L"2 bytes"},
        {1023, L"1023 bytes"},
        {1024, L"1.000 KBytes"},
        {1536, L"1.500 KBytes"},
        {1048576, L"1.000 MBytes"},
        {1073741824, L"1.000 GBytes"},
        {4294967295ull, L"4.000 GBytes"},
        {5ull * 1073741824 + 536870912, L"5.500 GBytes"},  // past 32 bits
    };
    for (const Case& c : cases) EXPECT_EQ(std::wstring(c.text), AmsFormatBytes(c.bytes)) << c.bytes;
    EXPECT_EQ(L"N/A", AmsBuildText(dir_));
    FILE* f = fopen((dir_ + "/version.txt").c_str(), "w");
    ASSERT_NE(nullptr, f);
    fputs("1207 beta\n", f);
    fclose(f);
    EXPECT_EQ(L"v3.2.5, 1207beta", AmsBuildText(dir_));
    f = fopen((dir_ + "/version.txt").c_str(), "w");
    fputs("no number\n", f);
    fclose(f);
    EXPECT_EQ(L"N/A", AmsBuildText(dir_));
    // the volume's sizes in 64 bits, as the system gives them
    uint64_t used = 0, freeBytes = 0;
    ASSERT_TRUE(AmsStorageSizes(dir_.c_str(), &used, &freeBytes));
    struct statvfs v;
    ASSERT_EQ(0, statvfs(dir_.c_str(), &v));
    EXPECT_EQ((uint64_t)v.f_blocks * v.f_frsize, used + freeBytes);
    EXPECT_FALSE(AmsStorageSizes((dir_ + "/missing").c_str(), &used, &freeBytes));
    EXPECT_EQ(0u, used + freeBytes);
}

TEST_F(AmsDialogs, SystemInformationShowsItsTexts) {
    showList();
    std::map<int32_t, std::wstring> seen;
    script(main_, {[&] {
                       for (int32_t id : {IDC_JAVA_CONFIGURATIONS, IDC_JAVA_MEMORY_USED, IDC_JAVA_MEMORY_FREE,
                                          IDC_JAVA_STORAGE_USED, IDC_JAVA_STORAGE_FREE, IDC_JAVA_BUILD})
                           seen[id] = field(id);
                   },
                   [] { key(VK_SOFT1); }});
    AmsList_OnCommand(ID_PROP_JAVAINFO);
    EXPECT_EQ(L"Java Configurations:\n JSR 139\n JSR 118\n", seen[IDC_JAVA_CONFIGURATIONS]);
    EXPECT_EQ(L"Build number: N/A", seen[IDC_JAVA_BUILD]);
    for (int32_t id : {IDC_JAVA_MEMORY_USED, IDC_JAVA_MEMORY_FREE, IDC_JAVA_STORAGE_USED, IDC_JAVA_STORAGE_FREE}) {
        const std::wstring& t = seen[id];
        EXPECT_TRUE(t.find(L"Bytes") != std::wstring::npos || t.find(L"byte") != std::wstring::npos) << id;
        EXPECT_EQ(std::wstring::npos, t.find(L"%s")) << id;
        EXPECT_EQ(std::wstring::npos, t.find(L"4294967295")) << id;
    }
    EXPECT_EQ(0u, seen[IDC_JAVA_STORAGE_FREE].find(L"Storage free: "));
}

// ---- settings ----

TEST_F(AmsDialogs, SettingsChangeTheRegistry) {
    showList();
    RegistrySetString(HKEY_CURRENT_USER, "Software\\Movane", "ConnMgr_DestNet", "IID_DestNetCorp");
    RegistrySetDword(HKEY_CURRENT_USER, "Software\\Movane", "NetworkTimeout", 30);
    std::wstring network;
    std::string picture;
    script(main_, {[&] {
                       HWND list = GetDlgItem(dialog(), IDC_SETTINGS_NETWORK);
                       wchar_t t[128] = L"";
                       SendMessageW(list, LB_GETTEXT, (WPARAM)SendMessageW(list, LB_GETCURSEL, 0, 0), (LPARAM)t);
                       network = t;
                       picture = comparePicture("dialog_settings");
                   },
                   [] { key(' '); },       // the backlight on
                   [] { key(VK_DOWN); },   // to the network
                   [] { key(VK_RIGHT); },  // the next one
                   [] { key(VK_DOWN); },   // to the volume
                   [] { key(VK_UP); },     // 3 -> 4 (a number takes Up and Down)
                   [] { key(VK_TAB); },    // to the time-out
                   [] { SendMessageW(GetFocus(), EM_SETSEL, 0, -1); }, [] { type("45"); }, [] { key(VK_SOFT1); }});
    AmsList_OnCommand(ID_PROP_JAVASETTINGS);
    EXPECT_EQ(L"Work", network) << "the stored destination is chosen";
    EXPECT_EQ("", picture);
    EXPECT_EQ(1u, dword("BackLightAlways"));
    EXPECT_EQ("IID_DestNetWAP", ReadSettingString("ConnMgr_DestNet"));
    EXPECT_EQ(4u, dword("Volume"));
    EXPECT_EQ(45u, dword("NetworkTimeout"));
}

TEST_F(AmsDialogs, SettingsKeepWhatIsNotChosen) {
    showList();
    struct Case {
        const char* name;
        const char* destination;  // stored before
        std::vector<std::function<void()>> keys;
        const char* destinationAfter;
        uint32_t volumeAfter, timeoutAfter;
    };
    const Case cases[] = {
        {"an unknown destination: the first is saved",
         "IID_DestNetMoon",
         {[] { key(VK_SOFT1); }},
         "IID_DestNetInternet",
         3,
         30000},
        {"Back saves nothing",
         "IID_DestNetMoon",
         {[] { key(' '); }, [] { key(VK_ESCAPE); }},
         "IID_DestNetMoon",
         3,
         30000},
        {"a time-out that is no number is kept",
         "IID_DestNetWAP",
         {[] { key(VK_TAB); }, [] { key(VK_TAB); }, [] { key(VK_TAB); },
          [] { SendMessageW(GetFocus(), WM_SETTEXT, 0, (LPARAM)L""); }, [] { key(VK_SOFT1); }},
         "IID_DestNetWAP",
         3,
         30000},
        {"the volume stops at 5",
         "IID_DestNetWAP",
         {[] { key(VK_DOWN); }, [] { key(VK_DOWN); }, [] { key(VK_UP); }, [] { key(VK_UP); }, [] { key(VK_UP); },
          [] { key(VK_SOFT1); }},
         "IID_DestNetWAP",
         5,
         30000},
    };
    for (const Case& c : cases) {
        RegistrySetString(HKEY_CURRENT_USER, "Software\\Movane", "ConnMgr_DestNet", c.destination);
        RegistrySetDword(HKEY_CURRENT_USER, "Software\\Movane", "Volume", 3);
        RegistrySetDword(HKEY_CURRENT_USER, "Software\\Movane", "NetworkTimeout", 30000);
        RegistrySetDword(HKEY_CURRENT_USER, "Software\\Movane", "BackLightAlways", 0);
        script(main_, c.keys);
        AmsList_OnCommand(ID_PROP_JAVASETTINGS);
        EXPECT_EQ(c.destinationAfter, ReadSettingString("ConnMgr_DestNet")) << c.name;
        EXPECT_EQ(c.volumeAfter, dword("Volume")) << c.name;
        EXPECT_EQ(c.timeoutAfter, dword("NetworkTimeout")) << c.name;
        EXPECT_EQ(scriptNext, c.keys.size()) << c.name << ": every step ran";
    }
}

TEST_F(AmsDialogs, SystemInformationPicture) {
    showList();
    std::string picture;
    script(main_, {[&] {
                       // the numbers of this machine vary: the picture is of the texts without them
                       for (int32_t id :
                            {IDC_JAVA_MEMORY_USED, IDC_JAVA_MEMORY_FREE, IDC_JAVA_STORAGE_USED, IDC_JAVA_STORAGE_FREE})
                           SetDlgItemTextW(dialog(), id, field(id).substr(0, field(id).find(L':') + 1).c_str());
                   },
                   [&] { picture = comparePicture("dialog_java_info"); }, [] { key(VK_SOFT1); }});
    AmsList_OnCommand(ID_PROP_JAVAINFO);
    EXPECT_EQ("", picture);
}

// The name and password an install asks of a server's user: the prompt, the name typed,
// the password masked on the screen; OK hands both over as typed, Cancel nothing.
TEST_F(AmsDialogs, ThePasswordDialogHandsOverWhatWasTyped) {
    showList();
    std::string picture;
    std::wstring user = L"old", password = L"old";
    script(main_, {[] { type("tester"); }, [] { key(VK_DOWN); }, [] { type("secret"); },
                   [&] { picture = comparePicture("dialog_password"); }, [] { key(VK_SOFT1); }});
    EXPECT_EQ(1,
              AmsPasswordDialog(main_, L"The server 127.0.0.1:8080 asks for a user name and password.\nRealm: Suites",
                                &user, &password));
    EXPECT_EQ(L"tester", user);
    EXPECT_EQ(L"secret", password);
    EXPECT_EQ("", picture);
    EXPECT_EQ(0u, dialog()) << "the owner forgot it";
    script(main_, {[] { type("someone"); }, [] { key(VK_SOFT2); }});
    EXPECT_EQ(2, AmsPasswordDialog(main_, L"Again", &user, &password));
    EXPECT_EQ(L"", user);
    EXPECT_EQ(L"", password);
}

TEST_F(AmsDialogs, TemplatesTakeTheTextsOfTheLanguageModule) {
    AmsDialogResource r;
    EXPECT_FALSE(AmsFindDialog(999, &r));
    ASSERT_TRUE(AmsFindDialog(IDD_APP_INFO, &r));
    EXPECT_EQ(std::wstring(L"Java App Info"), r.tmpl.title);
    ASSERT_GT(r.tmpl.count, 0);
    EXPECT_EQ(std::wstring(L"Name"), r.tmpl.items[0].text);
    // a module for German: its texts replace the program's own
    const std::string module = dir_ + "/Movane_AMS.0407.mui";
    FILE* f = fopen(module.c_str(), "w");
    ASSERT_NE(nullptr, f);
    fprintf(f, "MOVANE-MUI 1\n%u\tAnwendung\n%u\tName der Anwendung\n", (unsigned)STR_DLG_INFO_TITLE,
            (unsigned)STR_DLG_INFO_NAME);
    fclose(f);
    AmsSetProgramPath((dir_ + "/Movane_AMS").c_str());
    const char* was = getenv("LC_ALL");
    const std::string previous = was ? was : "";
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    EXPECT_EQ(1, LoadUiLanguageModule());
    ASSERT_TRUE(AmsFindDialog(IDD_APP_INFO, &r));
    EXPECT_EQ(std::wstring(L"Anwendung"), r.tmpl.title);
    EXPECT_EQ(std::wstring(L"Name der Anwendung"), r.tmpl.items[0].text);
    EXPECT_EQ(std::wstring(L"Vendor"), r.tmpl.items[2].text) << "what the module lacks stays the program's";
    FreeUiLanguageModule();
    if (was) {
        setenv("LC_ALL", previous.c_str(), 1);
    } else {
        unsetenv("LC_ALL");
    }
    AmsSetProgramPath(nullptr);
}

}  // namespace
