// The manager's command line: its own at start, or one a second instance handed over
// through AmsCmdLine. "-R s_m" runs MIDlet m of suite s, "-R s" the suite, "-I <path>"
// installs (or queues behind the install under way); anything else shows the list.
#include <wchar.h>

#include "host/common/hosttrace.h"
#include "host/common/settings.h"
#include "manager/ams.h"
#include "manager/installscreen.h"

namespace {

// Splits on spaces and tabs. A token that starts with '<' runs to the first '>' inclusive, spaces
// and all, so "-I <My Game.jad>" gives two tokens. A '<' without a '>' takes the rest of the line.
// A bracket inside a token does not group: "a<b c>" splits at the space.
std::vector<std::wstring> tokens(const std::wstring& line) {
    std::vector<std::wstring> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == L' ' || line[i] == L'\t')) i++;
        if (i >= line.size()) break;
        size_t end;
        if (line[i] == L'<') {
            end = line.find(L'>', i);
            if (end == std::wstring::npos) {
                TraceLogA("No matched Angle Bracket specified in commandline\n");
                end = line.size();
            } else {
                end++;
            }
        } else {
            end = i;
            while (end < line.size() && line[end] != L' ' && line[end] != L'\t') end++;
        }
        out.push_back(line.substr(i, end - i));
        i = end;
    }
    return out;
}

// A decimal number of at most five digits.
bool number(const std::wstring& text, int32_t* out) {
    // Five digits cap the value at 99999, so int32 cannot overflow. "00012" gives 12; "" and "-1"
    // fail and leave *out untouched.
    if (text.empty() || text.size() > 5) return false;
    int32_t n = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return false;
        n = n * 10 + (c - L'0');
    }
    *out = n;
    return true;
}

void closeModalDialog() {
    // Asks an open dialog to end itself through WM_CLOSE_MODAL_DIALOG, so the action that follows
    // does not run beneath it.
    HWND dialog = AmsList_View().modalDialog;
    if (dialog != 0) SendMessageW(dialog, WM_CLOSE_MODAL_DIALOG, 0, 0);
}

// Shows the main window. Focus goes to an open dialog first, else to the suite list when
// currentList is 0, else to the MIDlet list.
void raiseList() {
    ShowMainWindow(SW_SHOW);
    HWND dialog = AmsList_View().modalDialog;
    if (dialog != 0) {
        SetFocus(dialog);
        return;
    }
    HWND list = AmsList_View().currentList == 0 ? AmsList_View().suiteList : AmsList_View().midletList;
    if (list != 0) SetFocus(list);
}

}  // namespace

// Only the first token that starts with '-' decides. The argument is the next token unless that
// one starts with '-'. "-I <a.jad>" gives {3, "a.jad"}; "-I a.jad" and "-X" give {2, ""}; "-R 3_1"
// gives {4, "3_1"}; "-R -I" gives {4, ""}; a line with no option gives {2, ""}.
AmsCommandLine AmsCmdLine_Parse(const std::wstring& line) {
    std::vector<std::wstring> t = tokens(line);
    // the first option with its argument
    for (size_t i = 0; i < t.size(); i++) {
        if (t[i].empty() || t[i][0] != L'-') continue;
        std::wstring argument = i + 1 < t.size() && (t[i + 1].empty() || t[i + 1][0] != L'-') ? t[i + 1] : L"";
        if (t[i] == L"-I") {
            if (argument.size() >= 2 && argument.front() == L'<' && argument.back() == L'>')
                return {3, argument.substr(1, argument.size() - 2)};
            return {2, L""};
        }
        if (t[i] == L"-R") return {4, argument};
        return {2, L""};
    }
    return {2, L""};
}

// Gives a hint only when the first option is -I and its argument lacks the enclosing pair. "-I
// <game.jad" yields the hint with <game.jad>, and a bare -I suggests game.jad. Every other line
// gives an empty string.
std::string AmsCmdLine_Advice(const std::wstring& line) {
    std::vector<std::wstring> t = tokens(line);
    // the option that counts is the first, as for the parse
    for (size_t i = 0; i < t.size(); i++) {
        if (t[i].empty() || t[i][0] != L'-') continue;
        if (t[i] != L"-I") return "";
        std::wstring argument = i + 1 < t.size() && (t[i + 1].empty() || t[i + 1][0] != L'-') ? t[i + 1] : L"";
        if (argument.size() >= 2 && argument.front() == L'<' && argument.back() == L'>') return "";
        if (!argument.empty() && argument.front() == L'<') argument.erase(0, 1);
        if (!argument.empty() && argument.back() == L'>') argument.pop_back();
        // a shell takes bare brackets for redirections: the quotes keep them
        return "Movane_AMS: -I takes the path in angle brackets, quoted for the shell: -I '<" +
               (argument.empty() ? std::string("game.jad") : WideToSystemText(argument)) + ">'";
    }
    return "";
}

// Brackets around the whole argument are dropped. Without '_' the suite runs alone and midlet
// becomes 0xFFFF. With one '_' both halves must be numbers below 0xFFFF. "12_3" gives 12 and 3,
// "<7>" gives 7 and 0xFFFF, while "1_2_3" and "70000_1" fail.
bool AmsCmdLine_RunNumbers(const std::wstring& argument, int32_t* suite, int32_t* midlet) {
    std::wstring a = argument;
    if (a.size() >= 2 && a.front() == L'<' && a.back() == L'>') a = a.substr(1, a.size() - 2);
    size_t bar = a.find(L'_');
    if (bar == std::wstring::npos) {
        *midlet = 0xFFFF;
        return number(a, suite) && *suite < 0xFFFF;
    }
    if (a.find(L'_', bar + 1) != std::wstring::npos) return false;
    return number(a.substr(0, bar), suite) && number(a.substr(bar + 1), midlet) && *suite < 0xFFFF &&
           *midlet < 0xFFFF;
}

void AmsCmdLine_Run(const std::wstring& argument) {
    int32_t suite = 0, midlet = 0;
    if (!AmsCmdLine_RunNumbers(argument, &suite, &midlet)) {
        // a malformed value runs nothing: the list is shown, with a word
        TraceLogA("AmsCmdLine_Run(): \"%s\" is not suite_midlet\n", WideToSystemText(argument).c_str());
        std::wstring text = L"-R " + argument + L": not a suite and MIDlet number";
        PostMessageW(ams.mainWindow, AMS_LIST_BEGIN, 1, 0);
        MovaneMsgBox(ams.mainWindow, text.c_str(), L"Movane", MB_OK);
        return;
    }
    // Suite in the high 16 bits and MIDlet in the low: suite 12 with MIDlet 3 gives 0x000C0003,
    // and suite 12 alone gives 0x000CFFFF.
    PostMessageW(ams.mainWindow, AMS_LIST_BEGIN, 0x11, (LPARAM)((uint32_t)suite << 16 | (uint32_t)midlet));
}

// Used once the manager has left IDLE. In LIST, RUNNING and the remaining states, a run closes any
// dialog first. During an install or with a download waiting, a run is parked in runWaiting and
// runArgument instead.
void AmsCmdLine_Dispatch(const AmsCommandLine& line) {
    switch (ams.AmsState) {
        case AMS_STATE_LIST:
            if (line.type == 4) {
                closeModalDialog();
                AmsCmdLine_Run(line.argument);
            } else if (line.type == 3) {
                closeModalDialog();
                Ams_StartOtaInstall(line.argument);
                ShowMainWindow(SW_SHOW);
            } else {
                raiseList();
            }
            break;
        case AMS_STATE_INSTALLING:
        case AMS_STATE_DOWNLOADED:
            // a further install waits in the queue and a run for the list's return; the
            // install under way and its question stay
            if (line.type == 4) {
                TraceLogA("AmsCmdLine_Dispatch(): the run waits for the install\n");
                ams.runWaiting = true;
                ams.runArgument = line.argument;
                AmsInstall_Raise();
            } else if (line.type == 3) {
                Ams_StartOtaInstall(line.argument);
            } else {
                AmsInstall_Raise();
            }
            break;
        case AMS_STATE_RUNNING:
            if (line.type == 4) {
                closeModalDialog();
                AmsCmdLine_Run(line.argument);
            } else if (line.type == 3) {
                Ams_StartOtaInstall(line.argument);
                ShowMainWindow(SW_SHOW);
            } else if (ams.vmWindow != 0 && VmWindowAlive(ams.vmWindow)) {
                ShowMainWindow(SW_HIDE);
                SetForegroundWindow(ams.vmWindow | 1u);
            } else {
                PostMessageW(ams.mainWindow, VM_NOTIFY_STOP_MIDLET, 0, STOP_RESULT_LIST);
            }
            break;
        default:
            if (line.type == 4) {
                closeModalDialog();
                AmsCmdLine_Run(line.argument);
            } else {
                raiseList();
            }
            break;
    }
}

// wParam 0 takes the newest queued line, the back of commandLines; an empty queue gives an empty
// line, and so the list. wParam 1 reads the line a second instance stored in the AmsCmdLine
// setting and counts that hand-over. Any other wParam parses an empty line.
LRESULT AMS_OnCommandLine(UINT, WPARAM wParam, LPARAM) {
    std::wstring line;
    if (wParam == 0) {
        if (!ams.commandLines.empty()) {
            line = ams.commandLines.back();
            ams.commandLines.pop_back();
        }
    } else if (wParam == 1) {
        line = AsciiToWide(ReadSettingString("AmsCmdLine").c_str());
    }
    TraceLogA("AMS_OnCommandLine() strCmdLine=%s\n", WideToSystemText(line).c_str());
    if (wParam == 1) ams.handedOver++;
    AmsCommandLine parsed = AmsCmdLine_Parse(line);
    // In IDLE the line starts the first screen directly; in every other state AmsCmdLine_Dispatch
    // decides.
    if (ams.AmsState == AMS_STATE_IDLE) {
        if (parsed.type == 4) {
            AmsCmdLine_Run(parsed.argument);
        } else if (parsed.type == 3) {
            Ams_StartOtaInstall(parsed.argument);
        } else {
            PostMessageW(ams.mainWindow, AMS_LIST_BEGIN, 0, 0);
        }
        return 1;
    }
    AmsCmdLine_Dispatch(parsed);
    return 1;
}
