#include "host/vm/program/testaid.h"

#include "host/common/pngwrite.h"

#include <SDL2/SDL_keyboard.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "host/vm/mkservices.h"
#include "host/vm/vmshell.h"
#include "natives/lib/dialog_natives.h"
#include "platform/atomicword.h"
#include "platform/display.h"
#include "platform/textinput.h"
#include "platform/window.h"
#include "vm/core/interp.h"
#include "vm/services/events.h"
#include "vm/services/hooks.h"

namespace {

enum { TEXT_EVENT_BYTES = 31, WAIT_LIMIT_MS = 20000, PROPERTY_KEY_BYTES = 100 };

enum Kind {
    KEY_PRESS,
    KEY_RELEASE,
    KEY_REPEAT,
    PEN_PRESS,
    PEN_DRAG,
    PEN_RELEASE,
    FRAME,
    STOP,
    CLOSE,
    PAUSE,
    RESUME,
    ANSWER,
    TEXT,
    COMPOSE,
    WAIT_EDITOR,
    WAIT_PAUSED,
    WAIT_RESUMED,
    WAIT_SHOWN,
    WAIT_PAINTED,
    WAIT_CHANGED,
    WAIT_PROMPT,
    PROPERTY,
};

struct Step {
    int64_t at;
    int line;
    Kind kind;
    SDL_Keycode key;
    int32_t x, y;
    std::string name;
    std::vector<uint16_t> value;  // a property's
};

std::vector<Step> steps;
size_t next;
std::string framesDir;
bool started;
std::chrono::steady_clock::time_point origin;
uint32_t editorStartsAtOrigin;  // text input turned on before the MIDlet started
uint32_t editorsWaitedFor;      // editor waits passed so far
uint32_t pausesAtOrigin;        // the host's paused reports before the MIDlet started
uint32_t pausesWaitedFor;       // pause waits passed so far
uint32_t resumesAtOrigin;       // the host's resumed reports before the MIDlet started
uint32_t resumesWaitedFor;      // resume waits passed so far
int32_t promptsWaitedFor;       // prompt waits passed so far
int64_t waitLimitMs = WAIT_LIMIT_MS;
uint32_t showings;                // the window shown since the MIDlet started
uint32_t showingsWaitedFor;       // shown waits passed so far
bool shownBefore;                 // the window was shown at the last pump
uint32_t pumpsSinceInput;         // pumps since the last input step was given
int64_t copiesAtHandled = -1;     // the window's frame copies when all was seen handled
int32_t drawnAtShowing;           // frames drawn when the window was last seen shown
std::vector<uint16_t> lastFrame;  // the pixels of the frame last written
bool anyAnswer;                   // the script answers message boxes
int32_t nextAnswer;               // the answer of the next box: IDYES, IDNO, or 0 for none

// The properties the script has set: written by the window thread's pump, read by the VM
// thread's property lookup.
struct ScriptProperty {
    std::string key;
    std::vector<uint16_t> value;
};
std::mutex propertiesLock;
std::vector<ScriptProperty> properties;
uint16_t propertyValue[MK_PROPERTY_UNITS];  // the value last looked up, the VM thread's

bool refuse(const char* file, int line, const std::string& text, const char* why) {
    fprintf(stderr, "Movane_VM: MOVANE_INPUT %s line %d: %s: %s\n", file, line, why, text.c_str());
    return false;
}

bool parse(const char* file, int number, const std::string& line, Step* step) {
    std::istringstream in(line);
    std::string what, action;
    long long at = -1;
    if (!(in >> at) || at < 0) return refuse(file, number, line, "no time in milliseconds");
    if (step->at > at) return refuse(file, number, line, "earlier than the line before");
    step->at = at;
    step->line = number;
    if (!(in >> what)) return refuse(file, number, line, "nothing to do");
    if (what == "key" || what == "pen") {
        if (!(in >> action)) return refuse(file, number, line, "no press, release, repeat or drag");
    }
    if (what == "key") {
        std::string name;
        if (!(in >> name)) return refuse(file, number, line, "no key name");
        step->key = SDL_GetKeyFromName(name.c_str());
        if (step->key == SDLK_UNKNOWN) return refuse(file, number, line, "not a key name");
        if (action == "press") {
            step->kind = KEY_PRESS;
        } else if (action == "release") {
            step->kind = KEY_RELEASE;
        } else if (action == "repeat") {
            step->kind = KEY_REPEAT;
        } else {
            return refuse(file, number, line, "a key is pressed, released or repeated");
        }
    } else if (what == "pen") {
        if (!(in >> step->x >> step->y) || step->x < 0 || step->y < 0) {
            return refuse(file, number, line, "no screen position");
        }
        if (action == "press") {
            step->kind = PEN_PRESS;
        } else if (action == "drag") {
            step->kind = PEN_DRAG;
        } else if (action == "release") {
            step->kind = PEN_RELEASE;
        } else {
            return refuse(file, number, line, "a pen is pressed, dragged or released");
        }
    } else if (what == "frame") {
        if (!(in >> step->name) || step->name.find('/') != std::string::npos) {
            return refuse(file, number, line, "a frame needs a plain name");
        }
        step->kind = FRAME;
    } else if (what == "stop") {
        step->kind = STOP;
    } else if (what == "close") {
        step->kind = CLOSE;
    } else if (what == "text" || what == "compose") {
        // the rest of the line after one space, spaces and all
        std::getline(in, step->name);
        if (!step->name.empty() && step->name[0] == ' ') step->name.erase(0, 1);
        if (!step->name.empty() && step->name.back() == '\r') step->name.pop_back();
        if (what == "text") {
            if (step->name.empty()) return refuse(file, number, line, "no text to type");
            step->kind = TEXT;
        } else {
            if (step->name.size() > TEXT_EVENT_BYTES) {
                return refuse(file, number, line, "a composition of more than 31 bytes");
            }
            step->kind = COMPOSE;
        }
        return true;
    } else if (what == "property") {
        if (!(in >> step->name)) return refuse(file, number, line, "no property key");
        if (step->name.size() > PROPERTY_KEY_BYTES) return refuse(file, number, line, "a key of more than 100 bytes");
        for (char c : step->name) {
            if ((unsigned char)c >= 0x80) return refuse(file, number, line, "a key is ASCII");
        }
        // the value is the rest of the line after one space, spaces and all
        std::string value;
        std::getline(in, value);
        if (!value.empty() && value[0] == ' ') value.erase(0, 1);
        if (!value.empty() && value.back() == '\r') value.pop_back();
        step->value = TextInputUtf8ToUtf16(value.data(), value.size());
        if (step->value.size() > MK_PROPERTY_UNITS) {
            return refuse(file, number, line, "a value of more than 128 characters");
        }
        step->kind = PROPERTY;
        return true;
    } else if (what == "pause") {
        step->kind = PAUSE;
    } else if (what == "resume") {
        step->kind = RESUME;
    } else if (what == "answer") {
        std::string answer;
        in >> answer;
        if (answer != "yes" && answer != "no") return refuse(file, number, line, "a box is answered yes or no");
        step->kind = ANSWER;
        step->x = answer == "yes" ? IDYES : IDNO;
    } else if (what == "wait") {
        std::string on;
        in >> on;
        if (on == "editor") {
            step->kind = WAIT_EDITOR;
        } else if (on == "paused") {
            step->kind = WAIT_PAUSED;
        } else if (on == "resumed") {
            step->kind = WAIT_RESUMED;
        } else if (on == "shown") {
            step->kind = WAIT_SHOWN;
        } else if (on == "painted") {
            step->kind = WAIT_PAINTED;
        } else if (on == "changed") {
            step->kind = WAIT_CHANGED;
        } else if (on == "prompt") {
            step->kind = WAIT_PROMPT;
        } else {
            return refuse(
                file, number, line,
                "only the editor, a pause, a resume, a prompt, the screen shown, painted or changed is waited for");
        }
    } else {
        return refuse(file, number, line,
                      "not key, pen, text, compose, frame, pause, resume, answer, wait, property, stop or close");
    }
    std::string rest;
    if (in >> rest) return refuse(file, number, line, "more than the line takes");
    return true;
}

// Typed text goes as SDL text events of at most this many bytes, parted between
// characters, never inside one.
void injectText(const std::string& text) {
    size_t at = 0;
    while (at < text.size()) {
        size_t n = std::min(text.size() - at, (size_t)TEXT_EVENT_BYTES);
        if (at + n < text.size()) {
            while (n > 1 && ((unsigned char)text[at + n] & 0xC0) == 0x80) n--;
        }
        DisplayInjectText(text.substr(at, n).c_str());
        at += n;
    }
}

void setProperty(const std::string& key, const std::vector<uint16_t>& value) {
    std::lock_guard<std::mutex> hold(propertiesLock);
    for (ScriptProperty& p : properties) {
        if (p.key == key) {
            p.value = value;
            return;
        }
    }
    properties.push_back({key, value});
}

void clearProperties() {
    std::lock_guard<std::mutex> hold(propertiesLock);
    properties.clear();
}

// The script's properties come before the platform's: while a screen of the VM's own,
// such as the date editor, takes every key and pen event, a MIDlet that asks for one is
// how a script reaches it.
const uint16_t* scriptProperty(const uint16_t* key, int32_t keyLength, int32_t* valueLength) {
    if (key != nullptr && keyLength > 0) {
        std::lock_guard<std::mutex> hold(propertiesLock);
        for (const ScriptProperty& p : properties) {
            if ((size_t)keyLength != p.key.size()) continue;
            int32_t i = 0;
            while (i < keyLength && key[i] == (unsigned char)p.key[i]) i++;
            if (i < keyLength) continue;
            std::copy(p.value.begin(), p.value.end(), propertyValue);
            *valueLength = (int32_t)p.value.size();
            return propertyValue;
        }
    }
    return MkPropertyGetString(key, keyLength, valueLength);
}

// A device pixel's centre in window coordinates.
void toWindow(int32_t x, int32_t y, int32_t* wx, int32_t* wy) {
    int32_t w = 0, h = 0, scale = 1, sw = 0, sh = 0;
    DisplayOutputSize(&w, &h, &scale);
    ScreenGetDeviceSize(&sw, &sh, nullptr);
    *wx = (w - sw * scale) / 2 + x * scale + scale / 2;
    *wy = (h - sh * scale) / 2 + y * scale + scale / 2;
}

// Kept even with no folder for frames: a changed wait compares with it.
bool writeFrame(const std::string& name) {
    int32_t w = 0, h = 0;
    ScreenGetDeviceSize(&w, &h, nullptr);
    std::vector<uint16_t> pixels((size_t)w * h);
    if (framesDir.empty()) {
        if (DisplayReadBack(pixels.data())) lastFrame.swap(pixels);
        return true;
    }
    std::string path = framesDir + "/" + name + ".png";
    if (!DisplayReadBack(pixels.data()) || !TestAidWritePng(path.c_str(), pixels.data(), w, h)) {
        fprintf(stderr, "Movane_VM: cannot write the frame %s\n", path.c_str());
        return false;
    }
    lastFrame.swap(pixels);
    return true;
}

// Whether the window shows other pixels than the frame last written (something moved on
// its own, by the MIDlet's clock).
bool changedSinceFrame() {
    int32_t w = 0, h = 0;
    ScreenGetDeviceSize(&w, &h, nullptr);
    std::vector<uint16_t> pixels((size_t)w * h);
    if (lastFrame.size() != pixels.size() || !DisplayReadBack(pixels.data())) return false;
    return pixels != lastFrame;
}

void play(const Step& s) {
    int32_t wx = 0, wy = 0;
    switch (s.kind) {
        case KEY_PRESS:
        case KEY_REPEAT:
            DisplayInjectKey(s.key, 1);
            break;
        case KEY_RELEASE:
            DisplayInjectKey(s.key, 0);
            break;
        case PEN_PRESS:
        case PEN_RELEASE:
            toWindow(s.x, s.y, &wx, &wy);
            DisplayInjectMouse(wx, wy, 1, s.kind == PEN_PRESS);
            break;
        case PEN_DRAG:
            toWindow(s.x, s.y, &wx, &wy);
            DisplayInjectMotion(wx, wy);
            break;
        case FRAME:
            writeFrame(s.name);
            break;
        case STOP:
            PostToMainWindow(VM_CMD_STOP_MIDLET, 0, STOP_END_PROGRAM);
            break;
        // the desktop's close button
        case CLOSE:
            DisplayInjectClose();
            break;
        // the desktop's focus going to another program and coming back, the way the
        // display hears it
        case PAUSE:
            DisplayInjectFocus(0);
            break;
        case RESUME:
            DisplayInjectFocus(1);
            break;
        case ANSWER:
            nextAnswer = s.x;
            break;
        case TEXT:
            injectText(s.name);
            break;
        case PROPERTY:
            setProperty(s.name, s.value);
            break;
        case COMPOSE:
            DisplayInjectComposition(s.name.c_str(),
                                     (int32_t)TextInputUtf8ToUtf16(s.name.data(), s.name.size()).size());
            break;
        case WAIT_EDITOR:
        case WAIT_PAUSED:
        case WAIT_RESUMED:
        case WAIT_SHOWN:
        case WAIT_PAINTED:
        case WAIT_CHANGED:
        case WAIT_PROMPT:
            break;
    }
}

bool isWait(Kind k) {
    return k == WAIT_EDITOR || k == WAIT_PAUSED || k == WAIT_RESUMED || k == WAIT_SHOWN || k == WAIT_PAINTED ||
           k == WAIT_CHANGED || k == WAIT_PROMPT;
}

bool isInput(Kind k) {
    return k == KEY_PRESS || k == KEY_RELEASE || k == KEY_REPEAT || k == PEN_PRESS || k == PEN_DRAG ||
           k == PEN_RELEASE || k == TEXT || k == COMPOSE || k == PAUSE || k == RESUME;
}

// Whether all that was given has been handled: the input injected has left the display's
// queue (a pump has passed since), the window thread has no message or painting waiting,
// and the VM has each event reader back at its wait with every event taken (a game that
// draws all the time never sleeps), or sleeps with no Java thread that can run and no
// event posted since it found so (an event for a reader busy elsewhere, such as one
// asking the user, waits for it).
bool handled() {
    return pumpsSinceInput > 0 && WindowQueueSettled() && (mvK6Event_allTakenAndWaiting() || atomicLoad(&VmThreadIdle));
}

// Handled, and what was drawn is on the window: the last frame drawn has been copied
// there, or (while a game keeps drawing) a copy came after all was handled.
bool settled() {
    if (!handled()) {
        copiesAtHandled = -1;
        return false;
    }
    if (ScreenFrameShown()) return true;
    if (copiesAtHandled < 0) copiesAtHandled = (int64_t)ScreenBlits();
    return (int64_t)ScreenBlits() > copiesAtHandled;
}

// Whether what the wait step is for came: the editor it is due for opened, the host had
// the MIDlet paused (its VM suspended) or running again, a prompt was painted, or the
// window was shown, each once more than the waits of its kind before it saw; the screen
// shown or resumed is also painted, as for a painted wait. Or the step waited its limit.
bool waitOver(const Step& s, int64_t now) {
    bool over = false;
    const char* missing = "";
    switch (s.kind) {
        case WAIT_EDITOR:
            over = DisplayTextInputStarts() - editorStartsAtOrigin > editorsWaitedFor;
            missing = "no editor opened";
            break;
        case WAIT_PAUSED:
            over = hostState.pausedReports - pausesAtOrigin > pausesWaitedFor;
            missing = "the MIDlet was not paused";
            break;
        case WAIT_RESUMED:
            // reported running, then as a painted wait: what the resume brings is drawn
            over = hostState.resumedReports - resumesAtOrigin > resumesWaitedFor && settled();
            missing = "the MIDlet was not resumed and painted";
            break;
        case WAIT_SHOWN:
            // the window may show before the MIDlet has drawn into it
            over = showings > showingsWaitedFor && ScreenFramesDrawn() > drawnAtShowing && settled();
            missing = showings > showingsWaitedFor ? "the screen shown was not painted" : "the screen was not shown";
            break;
        case WAIT_PROMPT:
            // the thread that asked may be the event reader, busy until the answer, while
            // a game draws on: the VM need not settle, the prompt's own frame shows it
            over = confirmDialog_promptsShown() > promptsWaitedFor && ScreenFrameShown();
            missing = "no permission prompt was shown";
            break;
        case WAIT_CHANGED:
            over = settled() && changedSinceFrame();
            missing = "the screen did not change from the last frame";
            break;
        default:
            over = settled();
            missing = "the MIDlet did not settle with its screen painted";
            break;
    }
    if (over) return true;
    if (now - s.at < waitLimitMs) return false;
    fprintf(stderr, "Movane_VM: MOVANE_INPUT line %d: %s within %lld ms (window %s, %d VM events, VM %s, frame %s)\n",
            s.line, missing, (long long)waitLimitMs, WindowQueueSettled() ? "settled" : "busy",
            mvK6Event_pendingTotal(),
            mvK6Event_allTakenAndWaiting() ? "waiting"
            : atomicLoad(&VmThreadIdle)    ? "idle"
                                           : "running",
            ScreenFrameShown() ? "shown" : "not shown");
    return true;
}

// The clock starts when the MIDlet has started; the steps then come due in order.
void pump(void) {
    // a MIDlet that ended: the next one the manager starts plays the script again
    if (started && hostState.HostState == HOST_NONE) {
        started = false;
        next = 0;
    }
    if (!started) {
        if (hostState.HostState != HOST_RUNNING) return;
        started = true;
        origin = std::chrono::steady_clock::now();
        editorStartsAtOrigin = DisplayTextInputStarts();
        editorsWaitedFor = 0;
        pausesAtOrigin = hostState.pausedReports;
        pausesWaitedFor = 0;
        resumesAtOrigin = hostState.resumedReports;
        resumesWaitedFor = 0;
        promptsWaitedFor = 0;
        shownBefore = DisplayIsShown() != 0;
        showings = shownBefore ? 1 : 0;
        // shown at the start: any frame the VM has drawn counts
        drawnAtShowing = 0;
        showingsWaitedFor = 0;
        pumpsSinceInput = 1;
        copiesAtHandled = -1;
        clearProperties();
    } else {
        // the display shows and hides its window later in the same pump: each change is
        // seen here once
        bool shown = DisplayIsShown() != 0;
        if (shown && !shownBefore) {
            showings++;
            // the first time any frame counts: the MIDlet may draw before its window shows
            drawnAtShowing = showings == 1 ? 0 : ScreenFramesDrawn();
        }
        shownBefore = shown;
        pumpsSinceInput++;
    }
    int64_t now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - origin).count();
    while (next < steps.size() && steps[next].at <= now) {
        const Step& s = steps[next];
        if (isWait(s.kind)) {
            if (!waitOver(s, now)) return;
            if (s.kind == WAIT_EDITOR) editorsWaitedFor++;
            if (s.kind == WAIT_PAUSED) pausesWaitedFor++;
            if (s.kind == WAIT_RESUMED) resumesWaitedFor++;
            if (s.kind == WAIT_SHOWN) showingsWaitedFor++;
            if (s.kind == WAIT_PROMPT) promptsWaitedFor++;
            copiesAtHandled = -1;
            // the steps after it keep their distance from the moment the wait ended
            origin += std::chrono::milliseconds(now - s.at);
            now = s.at;
        }
        if (isInput(s.kind)) pumpsSinceInput = 0;
        play(steps[next++]);
    }
}

}  // namespace

bool TestAidWritePng(const char* path, const uint16_t* pixels, int32_t width, int32_t height) {
    return WritePng16(path, pixels, width, height);
}

bool TestAidLoad(void) {
    const char* frames = getenv("MOVANE_FRAMES");
    framesDir = frames != nullptr ? frames : "";
    const char* file = getenv("MOVANE_INPUT");
    const char* limit = getenv("MOVANE_WAIT_LIMIT");
    waitLimitMs = WAIT_LIMIT_MS;
    if (limit != nullptr && *limit != 0) {
        char* end = nullptr;
        long long ms = strtoll(limit, &end, 10);
        if (*end != 0 || ms <= 0 || ms > WAIT_LIMIT_MS) {
            fprintf(stderr, "Movane_VM: MOVANE_WAIT_LIMIT %s is not a number of milliseconds from 1 to %d\n", limit,
                    (int)WAIT_LIMIT_MS);
            return false;
        }
        waitLimitMs = ms;
    }
    steps.clear();
    lastFrame.clear();
    anyAnswer = false;
    nextAnswer = 0;
    next = 0;
    started = false;
    if (file == nullptr || *file == 0) return true;
    std::ifstream in(file);
    if (!in) {
        fprintf(stderr, "Movane_VM: MOVANE_INPUT %s cannot be read\n", file);
        return false;
    }
    std::string line;
    Step step = {0, 0, STOP, SDLK_UNKNOWN, 0, 0, "", {}};
    for (int number = 1; std::getline(in, line); number++) {
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        if (!parse(file, number, line, &step)) return false;
        if (step.kind == ANSWER) anyAnswer = true;
        steps.push_back(step);
        step.name.clear();
        step.value.clear();
    }
    return true;
}

void TestAidStart(void) {
    if (steps.empty()) return;
    DisplaySetPumpHook(pump);
    clearProperties();
    for (const Step& s : steps) {
        if (s.kind == PROPERTY) ServiceHooks.MkPropertyGetString = scriptProperty;
    }
}

bool TestAidAnswersBoxes(void) { return anyAnswer; }

void TestAidAnswerBox(HWND box, const wchar_t*, const wchar_t*) {
    // the script's answer, else headless the first button: nobody else would answer
    int32_t answer = nextAnswer != 0 ? nextAnswer : DisplayIsHeadless() ? IDYES : 0;
    nextAnswer = 0;
    if (answer != 0) PostMessageW(box, WM_KEYUP, answer == IDNO ? VK_ESCAPE : VK_RETURN, 0);
}

void TestAidFinish(void) {
    DisplaySetPumpHook(nullptr);
    if (!framesDir.empty()) writeFrame("end");
}
