/*
 * Drives the manager from a step file named by the environment, for unattended runs. AmsScriptLoad
 * parses every line into a Step before anything runs and refuses the whole file on its first bad
 * line; AmsScriptStart installs pump as the display's pump hook, and AmsScriptFinish removes it
 * and returns the result. Each pump call resumes at the shared index next and returns when a wait
 * is unmet, a pause has time left, or an input step was posted, so the window thread handles each
 * input before the next check. The box callbacks feed the counters and the pending answer that
 * wait and answer steps read.
 */
#include "manager/program/amsscript.h"

#include <SDL2/SDL_keyboard.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/common/hosttrace.h"
#include "host/common/pngwrite.h"
#include "manager/ams.h"
#include "manager/installscreen.h"
#include "platform/display.h"
#include "platform/menu.h"
#include "platform/menubar.h"

namespace {

// The step kinds, one for each first word parse accepts.
enum Kind { WAIT, KEY, TYPE, ANSWER, FRAME, PRINT, PAUSE, EXIT, COMMAND };

// One parsed line: word holds the argument of wait, key, type, answer, frame and print; key is set
// only for key steps; ms holds a pause's milliseconds or a command's number; line is the file line
// used in messages.
struct Step {
    Kind kind;
    std::string word;
    SDL_Keycode key;
    int64_t ms;
    int line;
};

// How long a wait may stay unmet, counted from the pump that first looks at it; AmsScriptLoad
// replaces it with a positive MOVANE_AMS_WAIT_MS.
int64_t waitLimitMs = 60000;
// The question, credentials and handover values the last matching wait consumed, so each later
// wait of that word needs a newer value.
uint64_t lastQuestion;
uint64_t lastCredentials;
uint32_t lastHandover;
uint32_t boxes;  // the boxes shown
// The box count the last wait box consumed.
uint32_t lastBox;
HWND shownBox;  // the last box shown

std::vector<Step> steps;
// Index of the step to run; setting it to steps.size() ends the script early.
size_t next;
std::string framesDir;
std::string scriptName;
// 0, or 3 once a wait timed out or the manager ended before the last step.
int32_t failed;
// Set by answer no and cleared by whichever box callback answers next, so it covers one box.
bool answerNo;
// Cleared each time next advances, so each step's time counts from the pump that first sees it.
bool stepStarted;
std::chrono::steady_clock::time_point stepOrigin;

// Returns false so parse can return its result directly.
bool refuse(int line, const std::string& text, const char* why) {
    fprintf(stderr, "Movane_AMS: MOVANE_AMS_SCRIPT %s line %d: %s: %s\n", scriptName.c_str(), line, why,
            text.c_str());
    return false;
}

// Reads the first word as the kind and at most one more as its argument; a missing argument leaves
// word empty or the number read failed, which each kind's check refuses.
bool parse(int number, const std::string& text, Step* step) {
    std::istringstream in(text);
    std::string what, rest;
    in >> what;
    step->line = number;
    if (what == "wait") {
        step->kind = WAIT;
        in >> step->word;
        static const char* const known[] = {"list",   "midlets", "running", "vm",       "novm",     "notices",
                                            "asking", "queued",  "cancel",  "password", "handover", "dialog",
                                            "nodialog", "box",   "nobox",   "menu"};
        bool ok = false;
        for (const char* k : known) ok = ok || step->word == k;
        if (!ok)
            return refuse(number, text,
                          "not list, midlets, running, vm, novm, notices, asking, queued, cancel, password, "
                          "handover, dialog, nodialog, box, nobox or menu");
    } else if (what == "key") {
        step->kind = KEY;
        in >> step->word;
        step->key = SDL_GetKeyFromName(step->word.c_str());
        if (step->key == SDLK_UNKNOWN) return refuse(number, text, "not a key name");
    } else if (what == "type") {
        step->kind = TYPE;
        in >> step->word;
        if (step->word.empty()) return refuse(number, text, "no text to type");
    } else if (what == "answer") {
        step->kind = ANSWER;
        in >> step->word;
        if (step->word != "yes" && step->word != "no") return refuse(number, text, "not yes or no");
    } else if (what == "frame") {
        step->kind = FRAME;
        in >> step->word;
        if (step->word.empty() || step->word.find('/') != std::string::npos)
            return refuse(number, text, "a frame needs a plain name");
    } else if (what == "print") {
        step->kind = PRINT;
        in >> step->word;
        if (step->word != "rows" && step->word != "menu" && step->word != "state" && step->word != "shown" &&
            step->word != "install" && step->word != "progress" && step->word != "clock" &&
            step->word != "password" && step->word != "messageproc" && step->word != "dialog")
            return refuse(number, text,
                          "not rows, menu, state, shown, install, progress, clock, password, messageproc or dialog");
    } else if (what == "pause") {
        step->kind = PAUSE;
        // A pause of 0 is accepted and passes on the first pump that reaches it.
        if (!(in >> step->ms) || step->ms < 0) return refuse(number, text, "no time in milliseconds");
    } else if (what == "exit") {
        step->kind = EXIT;
    } else if (what == "command") {
        // a menu command as its item sends it, without the menu's own steps
        step->kind = COMMAND;
        // Kept within 1..0xFFFF, the width of a WM_COMMAND identifier, and stored in ms.
        if (!(in >> step->ms) || step->ms <= 0 || step->ms > 0xFFFF) return refuse(number, text, "no command number");
    } else {
        return refuse(number, text, "not wait, key, type, answer, frame, print, pause, command or exit");
    }
    // A word left over, as in key Return Down, refuses the line; typed text therefore cannot hold
    // blanks.
    if (in >> rest) return refuse(number, text, "more than the line takes");
    return true;
}

// asking, handover, password and box consume what they find: a true answer records the current
// value, so the same wait later holds only after a newer event.
bool reached(const std::string& what) {
    // a dialog over the list hides it
    const HWND dialog = AmsList_View().modalDialog;
    // list, midlets and running all test this: the main window exists, is visible and has no modal
    // dialog over it.
    bool shown = ams.mainWindow != 0 && IsWindowVisible(ams.mainWindow) && dialog == 0;
    if (what == "list") return ams.AmsState == AMS_STATE_LIST && shown && AmsList_View().currentList == 0;
    if (what == "midlets") return ams.AmsState == AMS_STATE_LIST && shown && AmsList_View().currentList == 1;
    if (what == "menu") return MenuTrackingWindow() != 0 && GetFocus() == MenuTrackingWindow();
    if (what == "dialog") {
        // a dialog over the list that has the keys (no box over it)
        if (dialog == 0) return false;
        // Walks from the focused window up its parents; focus on the dialog or any descendant
        // counts, while a box that took the focus does not.
        for (HWND w = GetFocus(); w != 0; w = GetParent(w))
            if (w == dialog) return true;
        return false;
    }
    if (what == "running") return ams.AmsState == AMS_STATE_RUNNING && ams.vmSubState == 1 && !shown;
    if (what == "vm") return ams.vmWindow != 0;
    if (what == "novm") return ams.vmWindow == 0;
    if (what == "asking") {
        // a question not waited for before
        InstallScreenView v = AmsInstall_View();
        // With lastQuestion at 4, a question value of 4 is ignored and 5 is accepted and recorded.
        if (!v.asking || v.question <= lastQuestion) return false;
        lastQuestion = v.question;
        return true;
    }
    if (what == "handover") {
        // another instance's command line not waited for before, handled
        if (ams.handedOver <= lastHandover) return false;
        lastHandover = ams.handedOver;
        return true;
    }
    if (what == "nodialog") return AmsList_View().modalDialog == 0;
    if (what == "box") {
        // a box not waited for before
        if (boxes <= lastBox) return false;
        lastBox = boxes;
        return true;
    }
    // the box's answer is taken: the keys go to what is under it again
    if (what == "nobox") return shownBox == 0 || !IsWindow(shownBox);
    if (what == "queued") return AmsInstall_View().queued > 0;
    if (what == "password") {
        // a name and password dialog not waited for before
        InstallScreenView v = AmsInstall_View();
        // A value of 0 means no dialog, so it never satisfies the wait.
        if (v.credentials == 0 || v.credentials <= lastCredentials) return false;
        lastCredentials = v.credentials;
        return true;
    }
    if (what == "cancel") {
        // a download or check under way that the right key cancels
        InstallScreenView v = AmsInstall_View();
        return v.exists && !v.asking && v.softKeys == INST_KEYS_CANCEL;
    }
    // Only notices reaches here, since parse admits no other word left unhandled above.
    return DeletionNoticesPending() == 0;
}

// Typed text goes to the window that has the focus when the keys before it have been
// handled: a message to a window of the script's own, in the queue behind those keys,
// hands the characters on (a key that moves the focus moves where the text goes).
const wchar_t SINK_CLASS[] = L"AmsScriptSink";
enum : UINT { SCRIPT_TYPE = WM_USER + 0x3A0 };
HWND sink;
// Texts waiting to be typed, oldest first; each SCRIPT_TYPE message takes one entry.
std::vector<std::wstring> typed;

LRESULT SinkProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != SCRIPT_TYPE) return DefWindowProcW(hwnd, message, wParam, lParam);
    if (typed.empty()) return 0;
    std::wstring text = typed.front();
    typed.erase(typed.begin());
    // The focus is read again for each character, so a character that moves the focus sends the
    // rest elsewhere; lParam 1 is a repeat count of one.
    for (wchar_t c : text) {
        HWND focus = GetFocus();
        if (focus != 0) SendMessageW(focus, WM_CHAR, (WPARAM)c, 1);
    }
    return 0;
}

void typeText(const std::string& text) {
    // The class and window are made on the first type step and reused until AmsScriptFinish
    // destroys the window.
    if (sink == 0) {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = SinkProc;
        wc.lpszClassName = SINK_CLASS;
        RegisterClassW(&wc);
        sink = CreateWindowExW(0, SINK_CLASS, L"", WS_POPUP, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr);
    }
    typed.push_back(Utf8ToWide(text.data(), text.size()));
    PostMessageW(sink, SCRIPT_TYPE, 0, 0);
}

// What waits to be painted is painted first: the frame shows the screen as it stands.
void paintAll(HWND hwnd) {
    // A hidden window is skipped with all its children.
    if (hwnd == 0 || !IsWindowVisible(hwnd)) return;
    UpdateWindow(hwnd);
    for (HWND child = GetWindow(hwnd, GW_CHILD); child != 0; child = GetWindow(child, GW_HWNDNEXT)) paintAll(child);
}

void writeFrame(const std::string& name) {
    // Without MOVANE_AMS_FRAMES nothing is painted or written.
    if (framesDir.empty()) return;
    paintAll(ams.mainWindow);
    paintAll(MenuBarFind(ams.mainWindow));
    // a dialog over the main window, with its own bar
    HWND active = GetActiveWindow();
    if (active != 0 && active != ams.mainWindow) {
        paintAll(active);
        paintAll(MenuBarFind(active));
    }
    int32_t w = 0, h = 0;
    WindowGetScreenSize(&w, &h);
    std::vector<uint16_t> pixels((size_t)w * h);
    std::string path = framesDir + "/" + name + ".png";
    // A failed read-back or write is only reported; the script goes on.
    if (!DisplayReadBack(pixels.data()) || !WritePng16(path.c_str(), pixels.data(), w, h))
        fprintf(stderr, "Movane_AMS: cannot write the frame %s\n", path.c_str());
}

void print(const std::string& what) {
    if (what == "rows") {
        for (const std::wstring& row : AmsList_Rows(AmsList_View().currentList))
            printf("row %s\n", WideToSystemText(row).c_str());
    } else if (what == "menu") {
        for (uint32_t id : {ID_AMS_DOWNLOAD, ID_APP_DEL, ID_APP_DEL_ALL, ID_APP_PERM, ID_APP_INFO, ID_PROP_JAVASETTINGS,
                            ID_PROP_JAVAINFO, ID_EXIT}) {
            // Items with a negative state are left out.
            int32_t state = AmsList_MenuItemEnabled(id);
            if (state >= 0) printf("menu %u %d\n", id, state);
        }
    } else if (what == "dialog") {
        // whether a dialog is open over the list
        printf("dialog %d\n", AmsList_View().modalDialog != 0 ? 1 : 0);
    } else if (what == "shown") {
        printf("shown %d\n", DisplayIsShown());
    } else if (what == "install") {
        // the question on one line: its soft-key set and its text, line breaks as " | "
        InstallScreenView v = AmsInstall_View();
        std::wstring text;
        for (wchar_t c : v.text) {
            // Carriage returns are dropped, so Install?\r\nNow prints as Install? | Now.
            if (c == L'\r') continue;
            text += c == L'\n' ? std::wstring(L" | ") : std::wstring(1, c);
        }
        printf("ask %d %s\n", v.softKeys, WideToSystemText(text).c_str());
    } else if (what == "password") {
        // the name and password dialog's prompt, line breaks as " | "
        std::wstring text;
        for (wchar_t c : AmsInstall_View().credentialsPrompt) text += c == L'\n' ? std::wstring(L" | ") : std::wstring(1, c);
        printf("password %s\n", WideToSystemText(text).c_str());
    } else if (what == "messageproc") {
        // the exported procedure as another module finds it by name, called once
        using Proc = long (*)(int, unsigned int, long);
        // Looked up by name among all loaded symbols, as another module would find it.
        Proc proc = (Proc)dlsym(RTLD_DEFAULT, "MessageProc");
        if (proc == nullptr) {
            printf("messageproc missing\n");
        } else {
            printf("messageproc %ld\n", proc(1, 2, 3));
        }
    } else if (what == "clock") {
        // the program's steady clock in milliseconds (benchmarks)
        printf("clock %lld\n", (long long)std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now().time_since_epoch())
                                    .count());
    } else if (what == "progress") {
        // One line such as progress 0 50 100.
        std::string line = "progress";
        for (int32_t p : AmsInstall_View().positions) line += " " + std::to_string(p);
        printf("%s\n", line.c_str());
    } else {
        // Only state reaches here, the last word parse admits.
        printf("state %d\n", ams.AmsState);
    }
    // Flushed after each print so a reader on a pipe sees the line when its step runs.
    fflush(stdout);
}

void pump(void) {
    while (next < steps.size()) {
        const Step& s = steps[next];
        auto now = std::chrono::steady_clock::now();
        if (!stepStarted) {
            stepStarted = true;
            stepOrigin = now;
        }
        // A wait first seen at 1000 ms and still unmet at 61000 ms has waited the default 60000
        // and fails.
        int64_t waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - stepOrigin).count();
        if (s.kind == WAIT && !reached(s.word)) {
            if (waited < waitLimitMs) return;
            fprintf(stderr, "Movane_AMS: MOVANE_AMS_SCRIPT line %d: still not %s (state %d, %s, list %d, VM 0x%X)\n",
                    s.line, s.word.c_str(), ams.AmsState,
                    ams.mainWindow != 0 && IsWindowVisible(ams.mainWindow) ? "shown" : "hidden",
                    AmsList_View().currentList, ams.vmWindow);
            // The timeout ends the script: next jumps past the last step so later pumps do
            // nothing, and the list is told to exit.
            failed = 3;
            next = steps.size();
            PostMessageW(ams.mainWindow, AMS_LIST_EXIT, 0, 0);
            return;
        }
        // pause 500 first seen at t returns on every pump until t+500, then falls through the
        // switch and advances.
        if (s.kind == PAUSE && waited < s.ms) return;
        switch (s.kind) {
            case KEY:
                DisplayInjectKey(s.key, 1);
                DisplayInjectKey(s.key, 0);
                break;
            case TYPE:
                typeText(s.word);
                break;
            case ANSWER:
                // Only records the answer; the next box callback uses and clears it.
                answerNo = s.word == "no";
                break;
            case FRAME:
                writeFrame(s.word);
                break;
            case PRINT:
                print(s.word);
                break;
            case EXIT:
                // Posted, so the window thread runs it after this pump returns.
                PostMessageW(ams.mainWindow, WM_COMMAND, ID_EXIT, 0);
                break;
            case COMMAND:
                PostMessageW(ams.mainWindow, WM_COMMAND, (WPARAM)s.ms, 0);
                break;
            default:
                break;
        }
        next++;
        stepStarted = false;
        // one input step a pump: the window thread handles it before the next step looks
        if (s.kind == KEY || s.kind == TYPE || s.kind == EXIT || s.kind == COMMAND) return;
    }
}

}  // namespace

// Resets next and failed and parses the whole script; false on an unreadable file or a bad line,
// true with no steps when no script is named.
bool AmsScriptLoad(void) {
    const char* frames = getenv("MOVANE_AMS_FRAMES");
    framesDir = frames != nullptr ? frames : "";
    const char* limit = getenv("MOVANE_AMS_WAIT_MS");
    // A missing, zero, negative or non-numeric limit keeps 60000.
    waitLimitMs = limit != nullptr && atoll(limit) > 0 ? atoll(limit) : 60000;
    const char* file = getenv("MOVANE_AMS_SCRIPT");
    steps.clear();
    next = 0;
    failed = 0;
    if (file == nullptr || *file == 0) return true;
    scriptName = file;
    std::ifstream in(file);
    if (!in) {
        fprintf(stderr, "Movane_AMS: MOVANE_AMS_SCRIPT %s cannot be read\n", file);
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); number++) {
        // Text from # on is dropped; lines left with only blanks, tabs or carriage returns are
        // skipped but still counted.
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        Step step = {WAIT, "", SDLK_UNKNOWN, 0, number};
        if (!parse(number, line, &step)) return false;
        steps.push_back(step);
    }
    return true;
}

void AmsScriptStart(void) {
    // With no steps no hook is set, so the manager runs unscripted.
    if (!steps.empty()) DisplaySetPumpHook(pump);
}

int32_t AmsScriptFinish(void) {
    // Removed first so no step runs during teardown.
    DisplaySetPumpHook(nullptr);
    if (sink != 0) DestroyWindow(sink);
    sink = 0;
    if (!framesDir.empty()) writeFrame("end");
    // Steps left after a run that did not fail mean the manager quit early; the result becomes 3,
    // naming the first step not run.
    if (failed == 0 && next < steps.size()) {
        fprintf(stderr, "Movane_AMS: MOVANE_AMS_SCRIPT line %d: the manager ended before it\n", steps[next].line);
        failed = 3;
    }
    return failed;
}

void AmsScriptAnswerBox(HWND box, const wchar_t*, const wchar_t*) {
    // Answers with a posted key-up: Escape for no, else Return.
    PostMessageW(box, WM_KEYUP, answerNo ? VK_ESCAPE : VK_RETURN, 0);
    answerNo = false;
}

void AmsScriptAnswerMsgBox(HWND box, const wchar_t*, const wchar_t*) {
    // Counted and recorded before answering, for wait box and wait nobox.
    boxes++;
    shownBox = box;
    // each box is kept as a frame of its own for review ("box1", "box2", ...)
    if (!framesDir.empty()) {
        paintAll(box);
        paintAll(MenuBarFind(box));
        int32_t w = 0, h = 0;
        WindowGetScreenSize(&w, &h);
        std::vector<uint16_t> pixels((size_t)w * h);
        std::string path = framesDir + "/box" + std::to_string(boxes) + ".png";
        if (!DisplayReadBack(pixels.data()) || !WritePng16(path.c_str(), pixels.data(), w, h))
            fprintf(stderr, "Movane_AMS: cannot write the frame %s\n", path.c_str());
    }
    // Escape for no, else the left soft key.
    PostMessageW(box, WM_KEYUP, answerNo ? VK_ESCAPE : VK_SOFT1, 0);
    answerNo = false;
}
