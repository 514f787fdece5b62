// The manager's string table and its UI-language module: a string is looked for in
// the module first, when one is loaded, then in the program's own table.

#include "host/common/hosttrace.h"
#include "manager/ams.h"
#include "manager/dialogs.h"
#include "manager/install/installinput.h"
#include "manager/installscreen.h"
#include "platform/uilang.h"

namespace {

// Fallback texts for LoadResString, used when no language module is loaded or the module lacks an
// id. Each entry pairs an id with its text; ids 2000 to 2033 are given as plain numbers, not named
// constants.
const BuiltInString builtIn[] = {
    {STR_DOWNLOAD, L"Download"},
    {STR_MENU, L"Menu"},
    {STR_DELETE_PROMPT, L"Do you really want to delete this application '%s'?"},
    {STR_CONFIRM_DELETE, L"Confirm Delete"},
    {STR_NO_APPLICATIONS, L"No applications installed"},
    {STR_AMS_CAPTION, L"Movane"},
    {STR_MIDLET_EXIT, L"Exit"},
    {STR_DELETE_ALL_PROMPT, L"Do you really want to delete all the MIDlets?\nClick Yes to proceed, No to return."},
    {STR_POPUP_LAUNCH, L"Launch"},
    {STR_POPUP_DELETE, L"Delete"},
    {STR_POPUP_PERMISSIONS, L"Permissions"},
    {STR_POPUP_INFO, L"Info"},
    {STR_MENU_APPLICATION, L"Application"},
    {STR_MENU_DELETE, L"Delete"},
    {STR_MENU_DELETE_ALL, L"Delete All"},
    {STR_MENU_PERMISSIONS, L"Permissions"},
    {STR_MENU_INFO, L"Info"},
    {STR_MENU_JAVA_SETTINGS, L"Java Settings"},
    {STR_MENU_JAVA_INFO, L"Java Info"},
    {STR_MENU_EXIT, L"Exit"},
    {STR_NO_SUCH_MIDLET, L"No such MIDlet %d_%d"},
    {STR_SUITE_UNREADABLE, L"The application %d cannot be read from the store."},
    {STR_VM_NOT_STARTED, L"The VM program could not be started."},
    {STR_VM_GONE, L"The VM program ended while the application ran."},
    {STR_NOW_LOADING, L"Now loading"},
    {STR_NO_BROWSER, L"No web browser could be started to open %s."},
    {STR_PERM_REFUSED, L"%s cannot be set to %s: %s"},
    {STR_PERM_RESTRICTED, L"another permission's setting does not allow it."},
    {STR_RUN_FAILED, L"The application could not run: %s."},
    {STR_DLG_OK, L"OK"},
    {STR_DLG_CANCEL, L"Cancel"},
    {STR_PERM_BLANKET, L"Blanket"},
    {STR_PERM_SESSION, L"Session"},
    {STR_PERM_ONESHOT, L"Oneshot"},
    {STR_PERM_NO, L"Not permitted"},
    {2000, L"Use Network?"},
    {2001, L"%1 is trying to use network."},
    {2002, L"Use Network"},
    {2003, L"Receive Messages?"},
    {2004, L"%1 is trying to receive messages."},
    {2005, L"Receive messages"},
    {2006, L"Send Message?"},
    {2007, L"%1 is trying to send Message."},
    {2008, L"Send Messages"},
    {2009, L"Use Auto Invocation?"},
    {2010, L"%1 is trying to register an auto invocation of Java application."},
    {2011, L"Auto Invocation"},
    {2012, L"Use Local Connection?"},
    {2013, L"%1 is trying to connect to the device to receive and transmit data."},
    {2014, L"Local Connection"},
    {2015, L"Use Recording?"},
    {2016, L"%1 is trying to record audio or image data."},
    {2017, L"Multimedia Recording"},
    {2018, L"Read Data?"},
    {2019, L"%1 is trying to read data in the phone."},
    {2020, L"Read Data"},
    {2021, L"Write Data?"},
    {2022, L"%1 is trying to write data in the phone."},
    {2023, L"Write Data"},
    {2024, L"Share RMS?"},
    {2025, L"%1 is trying to share RecordStore(s)."},
    {2026, L"Share RMS"},
    {2027, L"Warning!"},
    {2028, L"One of the following needs to be set to Session."},
    {2029, L"Use Network"},
    {2030, L"Auto Invocation"},
    {2031, L"Recorded data may be sent over the network without notice."},
    {2032, L"Recorded data may be sent to the device nearby."},
    {2033, L"Recorded data may be sent by SMS without notice."},
    {STR_DLG_INFO_TITLE, L"Java App Info"},
    {STR_DLG_INFO_NAME, L"Name"},
    {STR_DLG_INFO_VENDOR, L"Vendor"},
    {STR_DLG_INFO_VERSION, L"Version"},
    {STR_DLG_INFO_JAR_URL, L"Jar-Url"},
    {STR_DLG_INFO_JAR_SIZE, L"Jar-Size"},
    {STR_DLG_INFO_DOMAIN, L"Domain"},
    {STR_DLG_INFO_ATTRIBUTES, L"Attributes"},
    {STR_DLG_PERM_TITLE, L"Permission"},
    {STR_DLG_JAVA_TITLE, L"About Java[TM]"},
    {STR_DLG_JAVA_CONFIGURATIONS, L"Java Configurations:\n%s"},
    {STR_DLG_JAVA_RESOURCES, L"Resources used by Java:"},
    {STR_DLG_JAVA_MEMORY_USED, L"Memory used: %s"},
    {STR_DLG_JAVA_MEMORY_FREE, L"Memory free: %s"},
    {STR_DLG_JAVA_STORAGE_USED, L"Storage used: %s"},
    {STR_DLG_JAVA_STORAGE_FREE, L"Storage free: %s"},
    {STR_DLG_JAVA_BUILD, L"Build number: %s"},
    {STR_DLG_SETTINGS_TITLE, L"Java Settings"},
    {STR_DLG_SETTINGS_BACKLIGHT_LABEL, L"Backlight:"},
    {STR_DLG_SETTINGS_BACKLIGHT, L"Backlight Always on"},
    {STR_DLG_SETTINGS_NETWORK_LABEL, L"Select Network:"},
    {STR_DLG_SETTINGS_VOLUME_LABEL, L"Volume:"},
    {STR_DLG_SETTINGS_TIMEOUT_LABEL, L"Network time-out:"},
    {STR_DLG_PASSWORD_TITLE, L"Log In"},
    {STR_DLG_PASSWORD_PROMPT, L"The server %s asks for a user name and password.\nRealm: %s"},
    {STR_DLG_PASSWORD_USER, L"User name:"},
    {STR_DLG_PASSWORD, L"Password:"},
    // the installer's
    {STR_INST_DOWNLOAD_PROGRESS, L"JAR Downloading (%d %%)"},
    {STR_INST_JAD_CHECKING, L"JAD Checking (%d/%d)"},
    {STR_INST_INSTALLING, L"Installing ( %d/%d )"},
    {STR_INST_DOWNLOADING, L"Downloading"},
    {STR_INST_CONFIRM, L"Would you like to install?\r\n Midlet Name: %s \r\n Midlet Vendor: %s \r\n Jar size: %s bytes"},
    {STR_INST_COMPLETE_RUN, L"Installation complete. Would you like to run %s?"},
    {STR_INST_ALREADY, L" There is already a MIDlet with %s version installed in system.\r\n Downloaded Version: %s \r\n "
                       L"Stored Version: %s \r\n MIDlet Name: %s \r\n MIDlet Vendor: %s \r\n Jar size: %s bytes"},
    {INSTALL_STRING_NEWER, L"newer"},
    {INSTALL_STRING_OLDER, L"older"},
    {INSTALL_STRING_SAME, L"same"},
    {STR_INST_FAILED_ERRNO, L"Installation failed, errno=%s"},
    {STR_INST_FAILED, L"Installation failed"},
    {STR_INST_CANNOT_CONNECT, L"Cannot connect to server"},
    {STR_INST_INSTALLED_RUN, L"%s is installed successfuly,Would you like to run ?"},
    {STR_INST_NOTIFYING, L"Notifying OTA Server, this might take few minute, please wait..."},
    {STR_INST_TOO_SLOW, L"Network is too slow, WAIT_TIMEOUT(258). Please increase time-out value"},
    {STR_INST_NOTIFY_FAILED, L"Failed to Notify Server"},
    {STR_INST_STILL_RUNNING, L"%s is still running, please exit the MIDlet and try again"},
    {INSTALL_STRING_LOAD_FAILED, L"Error loading Jar file"},
    {INSTALL_STRING_EXTRACT_FAILED, L"Error extracting Jad file"},
    {INSTALL_STRING_NO_PATH, L"Error getting Movane Path. Please set the Movane Path correctly"},
    {INSTALL_STRING_NO_JAR_URL, L"Missing Jar-Url property in Jad file"},
    {INSTALL_STRING_LOW_MEMORY, L"Movane failed to install the MIDlet because memory is dangerously low. Please create "
                                L"more space by removing some files."},
    {INSTALL_STRING_NO_FILES, L"An error occurred while attempting to download files"},
    {INSTALL_STRING_DESCRIPTOR_TOO_LARGE, L"The Jad file is larger than 1 MB, the most a Jad file may have"},
    {STR_INST_OK, L"OK"},
    {STR_INST_CANCEL, L"Cancel"},
    {STR_INST_YES, L"Yes"},
    {STR_INST_NO, L"No"},
    {STR_INST_KEEP_DATA, L"Keep the data of %s (its record stores) for the new version?"},
    {STR_INST_SIGNER_CHANGES, L"\r\n Warning: the installed version is signed, this one is not. It does not get the "
                              L"installed version's trust."},
    {STR_INST_KEEP_DATA_SIGNER, L"The new version is not signed as the installed one is. Give it the data of %s (its "
                                L"record stores) all the same?"},
};

// The loaded language module, or null when none is loaded. It is owned here: it is set only by
// LoadUiLanguageModule and released only by FreeUiLanguageModule.
StringModule* module;
// Empty until AmsSetProgramPath is called. While it is empty, LoadUiLanguageModule looks for
// modules beside ProgramModulePath() instead.
std::string programPath;

}  // namespace

// A null path is stored as empty, which sends the next module load back to ProgramModulePath().
void AmsSetProgramPath(const char* path) { programPath = path ? path : ""; }

// Returns 1 only when a module was loaded. On every 0 path the module stays null, so LoadResString
// answers from builtIn alone.
int32_t LoadUiLanguageModule(void) {
    // Any earlier module is released first, so a second call replaces the old language instead of
    // keeping it.
    FreeUiLanguageModule();
    std::string path = programPath.empty() ? ProgramModulePath() : programPath;
    uint16_t language = GetUserDefaultUILanguage();
    TraceLogA("User default language ID = %x\n", language);
    std::string file = UiLanguageModuleFile(path, language);
    // No module file for this language: nothing is loaded and the built-in texts stay in use.
    if (file.empty()) {
        TraceLogA("Default locale is used = %x\n", 0x409);
        return 0;
    }
    TraceLogA("Loading %s ...\n", file.c_str());
    std::string why;
    // On failure LoadStringModule leaves its reason in why, which is only traced.
    module = LoadStringModule(file.c_str(), &why);
    if (module == nullptr) {
        TraceLogA("%s load FAILED, err=%s\n", file.c_str(), why.c_str());
        return 0;
    }
    TraceLogA("%s loaded Ok\n", file.c_str());
    return 1;
}

// Nulling after the free makes repeated calls harmless; LoadUiLanguageModule relies on this when
// it calls it first.
void FreeUiLanguageModule(void) {
    if (module != nullptr) FreeStringModule(module);
    module = nullptr;
}

// The module is asked first, then builtIn. An id found in neither gives an empty string, not an
// error.
std::wstring LoadResString(uint32_t id) {
    std::wstring text;
    if (module != nullptr && StringModuleFind(module, id, &text)) return text;
    const wchar_t* own = FindBuiltInString(builtIn, id);
    return own != nullptr ? own : std::wstring();
}

// Replaces each %s or %d with the next argument in order and turns %% into one %. Each argument is
// written by its own kind (isText), not by the letter, so a number given for %s still prints as
// decimal. For example, "Installing ( %d/%d )" with {3, 7} gives "Installing ( 3/7 )". Extra
// arguments are ignored.
std::wstring FormatString(const std::wstring& format, std::initializer_list<FormatArg> args) {
    std::wstring out;
    const FormatArg* next = args.begin();
    for (size_t i = 0; i < format.size(); i++) {
        wchar_t c = format[i];
        // A % that is the last character cannot start a specifier and is copied as is.
        if (c != L'%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        wchar_t k = format[i + 1];
        if (k == L'%') {
            out += L'%';
        } else if ((k == L's' || k == L'd') && next != args.end()) {
            out += next->isText ? next->text : std::to_wstring(next->number);
            next++;
        } else {
            // Any other letter after %, such as %1, is kept. The continue skips the i++ below, so
            // that letter is copied on the next pass as an ordinary character.
            out += c;
            continue;
        }
        // Steps over the specifier letter already handled.
        i++;
    }
    return out;
}
