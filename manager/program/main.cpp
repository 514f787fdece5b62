// Movane_AMS: opens the desktop display (the device screen at its scale) and runs the
// manager on the command line. Headless, a box that nobody can see takes the answer the
// script gives (else its first button) and its text goes to standard error; the script
// of MOVANE_AMS_SCRIPT plays the user.
#include <stdio.h>

#include <string>
#include <vector>

#include "host/common/hosttrace.h"
#include "host/common/movanemsgbox.h"
#include "host/common/settings.h"
#include "manager/ams.h"
#include "manager/messagehook.h"
#include "manager/program/amsscript.h"
#include "platform/display.h"
#include "platform/font.h"
#include "platform/font_freetype.h"

namespace {
uint32_t settingOr(const char* name, uint32_t fallback, uint32_t min, uint32_t max) {
    uint32_t v = ReadSettingDword(name);
    return v >= min && v <= max ? v : fallback;
}

// The arguments joined with blanks, as the manager's own line reads them.
std::wstring joinArguments(int argc, char** argv) {
    std::wstring line;
    for (int i = 1; i < argc; i++) {
        if (i > 1) line += L' ';
        line += Utf8ToWide(argv[i], (size_t)-1);
    }
    return line;
}
}  // namespace

// Exported by name from the program (see CMakeLists.txt): the call goes to the manager's
// hook slot.
extern "C" long MessageProc(int code, unsigned int wParam, long lParam);
extern "C" __attribute__((visibility("default"), used)) long MessageProc(int code, unsigned int wParam,
                                                                         long lParam) {
    return AmsCallMessageHook(code, wParam, lParam);
}

int main(int argc, char** argv) {
    std::wstring commandLine = joinArguments(argc, argv);
    if (!AmsScriptLoad()) return 2;
    int32_t width = (int32_t)settingOr("ScreenWidth", 240, 64, 2048);
    int32_t height = (int32_t)settingOr("ScreenHeight", 320, 64, 2048);
    int32_t scale = (int32_t)settingOr("ScreenScale", 2, 1, 8);
    // a second instance hands its line over without a window of its own
    HWND running = FindWindowW(L"Movane_AMS", nullptr);
    if (running != 0) {
        // nobody would see its box: the text goes to standard error, and it is answered
        WindowSetMessageBoxObserver(AmsScriptAnswerBox);
        MovaneMsgBoxSetObserver(AmsScriptAnswerMsgBox);
        return AmsWinMain(nullptr, commandLine.c_str(), SW_SHOW);
    }
    FontLayerStartOnUse(FontFreeTypeRenderer, [] { fprintf(stderr, "Movane_AMS: no fonts; text is not drawn\n"); });
    int32_t count = 0;
    const DisplayKeyBinding* keys = DisplayDefaultKeys(&count);
    if (!DisplayOpen(width, height, scale, "Movane", keys, count)) return 1;
    if (DisplayIsHeadless()) {
        WindowSetMessageBoxObserver(AmsScriptAnswerBox);
        MovaneMsgBoxSetObserver(AmsScriptAnswerMsgBox);
    }
    AmsScriptStart();
    int32_t code = AmsWinMain(nullptr, commandLine.c_str(), SW_SHOW);
    int32_t scripted = AmsScriptFinish();
    DisplayClose();
    return scripted != 0 ? scripted : code;
}
