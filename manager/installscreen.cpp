// The install screen: a panel over the main window's client area with the progress bar
// at its top and the text below, and the menu bar 210 with two soft keys. The install
// thread stores a text and a soft-key set and posts; the window shows them. An answer
// counts only from a key the set enables, and each question starts with no answer, so
// an old press never answers a new question.
#include "manager/installscreen.h"

#include <string.h>

#include <condition_variable>
#include <mutex>

#include "host/common/hosttrace.h"
#include "manager/ams.h"
#include "manager/amsui.h"
#include "manager/dialogs.h"
#include "platform/control_draw.h"
#include "platform/font.h"
#include "platform/menubar.h"
#include "platform/progress.h"
#include "platform/sip.h"
#include "platform/static.h"
#include "platform/text.h"

namespace {

enum { PROGRESS_HEIGHT = 24, SCROLL_STEP = 12 };
enum : uint16_t { TEXT_PIXEL_BACKGROUND = 0xFFFF, TEXT_PIXEL = 0x0000 };

struct Shared {
    std::mutex lock;
    std::condition_variable changed;
    std::wstring text;
    int32_t softKeys = 0;  // the set last requested
    int32_t shownKeys = 0;  // the set the window shows
    int32_t answer = 0;
    bool asking = false;
    uint64_t stored = 0;  // the number of the text and set last stored
    uint64_t shown = 0;   // the number of those the window shows
    bool abort = false;
    std::vector<std::wstring> queue;
    std::vector<int32_t> positions;
    // the install thread's question about the running MIDlet, and the window's answer
    uint64_t queryAsked = 0;
    uint64_t queryAnswered = 0;
    bool midletRuns = false;
    bool suiteKnown = false;
    QmmsSuiteInfo runningSuite;
    // the install thread's request for a name and password, and the window's answer
    uint64_t credentialsAsked = 0;
    uint64_t credentialsAnswered = 0;
    uint64_t credentialsShown = 0;  // the request whose dialog is open
    std::wstring credentialsPrompt;
    bool credentialsGiven = false;
    std::wstring user, password;
};
Shared& shared = *new Shared;

struct Screen {
    bool created = false;
    HWND panel = 0;
    HWND progress = 0;
    HWND text = 0;
    HWND menuBar = 0;
    int32_t scroll = 0;
    bool running = false;  // an install thread exists
};
Screen screen;

const wchar_t TEXT_CLASS[] = L"AmsInstallText";
const wchar_t PANEL_CLASS[] = L"AmsInstallPanel";

// The text's lines as they fit the width: at line breaks, else before the word that
// does not fit (a word wider than the line is cut).
std::vector<std::wstring> wrap(const std::wstring& text, const MkFont* font, int32_t width) {
    std::vector<std::wstring> lines;
    std::wstring line;
    int32_t lineWidth = 0;
    size_t lastBlank = std::wstring::npos;
    for (size_t i = 0; i < text.size(); i++) {
        wchar_t c = text[i];
        if (c == L'\r') continue;
        if (c == L'\n') {
            lines.push_back(line);
            line.clear();
            lineWidth = 0;
            lastBlank = std::wstring::npos;
            continue;
        }
        int32_t w = ControlUnitWidth(font, (uint16_t)c);
        if (lineWidth + w > width && !line.empty()) {
            if (c == L' ') {
                lines.push_back(line);
                line.clear();
                lineWidth = 0;
                lastBlank = std::wstring::npos;
                continue;
            }
            std::wstring rest;
            if (lastBlank != std::wstring::npos) {
                rest = line.substr(lastBlank + 1);
                line.erase(lastBlank);
            }
            lines.push_back(line);
            line = rest;
            lineWidth = 0;
            for (wchar_t r : line) lineWidth += ControlUnitWidth(font, (uint16_t)r);
            lastBlank = std::wstring::npos;
        }
        if (c == L' ') lastBlank = line.size();
        line += c;
        lineWidth += w;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

int32_t lineHeight(const MkFont* font) { return font ? font->height : 14; }

// The scroll position kept within the text: 0 up to the lines below the window.
int32_t clampScroll(HWND hwnd, int32_t scroll) {
    RECT r;
    GetClientRect(hwnd, &r);
    const MkFont* font = FontGetDefaultRecord(0, 0, 0, 0);
    wchar_t buffer[2048];
    int32_t n = GetWindowTextW(hwnd, buffer, 2048);
    int32_t height = (int32_t)wrap(std::wstring(buffer, (size_t)(n > 0 ? n : 0)), font, r.right - 4).size() *
                     lineHeight(font);
    int32_t most = height > r.bottom ? height - r.bottom : 0;
    return scroll < 0 ? 0 : scroll > most ? most : scroll;
}

void paintText(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    ControlCanvas c;
    if (ControlCanvasOpen(&c, r.right, r.bottom)) {
        ControlFill(&c, 0, 0, r.right, r.bottom, TEXT_PIXEL_BACKGROUND);
        const MkFont* font = FontGetDefaultRecord(0, 0, 0, 0);
        wchar_t buffer[2048];
        int32_t n = GetWindowTextW(hwnd, buffer, 2048);
        std::vector<std::wstring> lines = wrap(std::wstring(buffer, (size_t)(n > 0 ? n : 0)), font, r.right - 4);
        int32_t y = -screen.scroll;
        for (const std::wstring& line : lines) {
            if (y + lineHeight(font) > 0 && y < r.bottom) {
                int32_t x = 2;
                for (wchar_t ch : line) x += ControlDrawUnit(&c, font, (uint16_t)ch, x, y, TEXT_PIXEL);
            }
            y += lineHeight(font);
        }
        ControlCanvasCopy(&c, dc);
        ControlCanvasClose(&c);
    }
    EndPaint(hwnd, &ps);
}

// The text window draws its text over several lines and hands the keys to the main
// window, where the install screen takes them.
LRESULT TextWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            paintText(hwnd);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_SETTEXT: {
            LRESULT done = DefWindowProcW(hwnd, message, wParam, lParam);
            InvalidateRect(hwnd, nullptr, 0);
            return done;
        }
        case WM_KEYDOWN:
        case WM_KEYUP:
            return ams.mainWindow != 0 ? SendMessageW(ams.mainWindow, message, wParam, lParam) : 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The panel: its children (the bar and the text) cover it whole, so it paints nothing
// over them.
LRESULT PanelWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

void registerClasses() {
    static bool registered;
    if (registered) return;
    WNDCLASSW wc = {};
    wc.lpfnWndProc = TextWndProc;
    wc.lpszClassName = TEXT_CLASS;
    WNDCLASSW panel = {};
    panel.lpfnWndProc = PanelWndProc;
    panel.lpszClassName = PANEL_CLASS;
    registered = RegisterClassW(&wc) != 0 && RegisterClassW(&panel) != 0;
}

void showMenuBar(int32_t set) {
    static int32_t shownSet = -1;
    bool barLives = screen.menuBar != 0 && IsWindow(screen.menuBar) && MenuBarFind(ams.mainWindow) == screen.menuBar;
    // the same keys again: the bar stays as it is
    if (barLives && set == shownSet) return;
    shownSet = set;
    MenuBarButton buttons[2] = {
        {IDOK, L"", -1, nullptr, 0},
        {IDCANCEL, L"", -1, nullptr, 0},
    };
    std::wstring left, right;
    if (set & INST_KEY_YES) {
        left = LoadResString(STR_INST_YES);
    } else if (set & INST_KEY_OK) {
        left = LoadResString(STR_INST_OK);
    }
    if (set & INST_KEY_NO) {
        right = LoadResString(STR_INST_NO);
    } else if (set & INST_KEY_CANCEL) {
        right = LoadResString(STR_INST_CANCEL);
    }
    buttons[0].text = left.c_str();
    buttons[0].fsState = left.empty() ? 0 : TBSTATE_ENABLED;
    buttons[1].text = right.c_str();
    buttons[1].fsState = right.empty() ? 0 : TBSTATE_ENABLED;
    if (barLives) {
        for (const MenuBarButton& b : buttons) {
            TBBUTTONINFOW info = {};
            info.cbSize = sizeof info;
            info.dwMask = TBIF_TEXT | TBIF_STATE;
            info.pszText = (wchar_t*)b.text;
            info.fsState = b.fsState;
            SendMessageW(screen.menuBar, TB_SETBUTTONINFOW, (WPARAM)b.idCommand, (LPARAM)&info);
        }
        InvalidateRect(screen.menuBar, nullptr, 0);
        return;
    }
    // the list's bar gives way to this one
    AmsMenuBarShow(0);
    screen.menuBar = MenuBarCreate(ams.mainWindow, buttons, 2);
}

void setPosition(int32_t position) {
    if (screen.progress != 0) SendMessageW(screen.progress, PBM_SETPOS, (WPARAM)position, 0);
    std::lock_guard<std::mutex> g(shared.lock);
    if (shared.positions.empty() || shared.positions.back() != position) shared.positions.push_back(position);
}

void createScreen() {
    registerClasses();
    screen.panel = CreateWindowExW(0, PANEL_CLASS, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, ams.mainWindow, nullptr, nullptr, nullptr);
    screen.progress = CreateWindowExW(0, L"msctls_progress32", L"", WS_CHILD | WS_VISIBLE | PBS_SMOOTH, 0, 0, 0, 0, screen.panel,
                                      nullptr, nullptr, nullptr);
    if (screen.progress != 0) SendMessageW(screen.progress, PBM_SETRANGE, 0, (LPARAM)(100 << 16));
    screen.text = CreateWindowExW(0, TEXT_CLASS, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, screen.panel, nullptr, nullptr, nullptr);
    screen.scroll = 0;
    screen.created = true;
    showMenuBar(0);
    AmsInstall_Layout();
}

void destroyScreen() {
    if (!screen.created) return;
    if (screen.menuBar != 0 && IsWindow(screen.menuBar)) DestroyWindow(screen.menuBar);
    screen.menuBar = 0;
    if (screen.text != 0) DestroyWindow(screen.text);
    if (screen.progress != 0) DestroyWindow(screen.progress);
    if (screen.panel != 0) DestroyWindow(screen.panel);
    screen.text = screen.progress = screen.panel = 0;
    screen.created = false;
    std::lock_guard<std::mutex> g(shared.lock);
    shared.answer = 0;
    shared.asking = false;
    shared.shownKeys = 0;
}

// A key of the bar: the left one (true) or the right one; a key the set shown does not
// enable answers nothing.
void softKey(bool left) {
    {
        std::lock_guard<std::mutex> g(shared.lock);
        // a question counts only once it is on the screen; a press is read by the keys shown
        if (shared.asking && shared.shown != shared.stored) return;
        int32_t set = shared.shownKeys;
        if (left) {
            if (!(set & (INST_KEY_YES | INST_KEY_OK))) return;
            shared.answer = set == INST_KEYS_OK_CANCEL ? INST_ANSWER_OK : INST_ANSWER_YES;
        } else {
            if (!(set & (INST_KEY_NO | INST_KEY_CANCEL))) return;
            shared.answer = set == INST_KEYS_OK_CANCEL ? INST_ANSWER_CANCEL : INST_ANSWER_NO;
        }
        TraceLogA("AmsInstall: answer %d to the set %d\n", shared.answer, set);
        shared.changed.notify_all();
    }
    if (left && screen.progress != 0) SendMessageW(screen.progress, PBM_SETPOS, 0, 0);
}

void scrollText(int32_t by) {
    if (screen.text == 0) return;
    int32_t next = clampScroll(screen.text, screen.scroll + by);
    if (next == screen.scroll) return;
    screen.scroll = next;
    InvalidateRect(screen.text, nullptr, 0);
}

// The shell's step when an install goes back to the list: the input panel, which typing
// a name and password may have brought up, goes down (the list takes no text).
void shellBackToList() {
    SIPINFO info = {};
    info.cbSize = sizeof info;
    if (SipGetInfo(&info) && (info.fdwFlags & SIPF_ON)) SipShowIM(SIPF_OFF);
}

void trace(const char* name, UINT message, WPARAM wParam, LPARAM lParam) {
    TraceLogA("AmsInstall_%s(0x%04X 0x%08llX 0x%08llX)\n", name, message, (unsigned long long)wParam,
              (unsigned long long)lParam);
}

}  // namespace

InstallScreenView AmsInstall_View(void) {
    InstallScreenView v;
    std::lock_guard<std::mutex> g(shared.lock);
    v.exists = screen.created;
    bool current = shared.shown == shared.stored;
    v.asking = shared.asking && current;
    v.question = v.asking ? shared.shown : 0;
    v.answer = shared.answer;
    v.softKeys = shared.shownKeys;
    v.text = current ? shared.text : std::wstring();
    v.queued = (int32_t)shared.queue.size();
    v.positions = shared.positions;
    v.scroll = screen.scroll;
    v.credentials = shared.credentialsShown;
    v.credentialsPrompt = shared.credentialsShown != 0 ? shared.credentialsPrompt : std::wstring();
    return v;
}

void AmsInstall_Layout(void) {
    if (!screen.created) return;
    RECT r;
    GetClientRect(ams.mainWindow, &r);
    TraceLogA("AmsWnd ClientRect= (%d,%d) (%d,%d) \n", r.left, r.top, r.right, r.bottom);
    int32_t w = r.right - r.left, h = r.bottom - r.top;
    MoveWindow(screen.panel, 0, 0, w, h, 1);
    ShowWindow(screen.panel, SW_SHOW);
    int32_t top = 0;
    if (screen.progress != 0) {
        MoveWindow(screen.progress, 0, 0, w, PROGRESS_HEIGHT, 1);
        top = PROGRESS_HEIGHT;
    }
    MoveWindow(screen.text, 0, top, w, h > top ? h - top : 0, 1);
    screen.scroll = clampScroll(screen.text, screen.scroll);
    SetFocus(screen.text);
}

void AmsInstall_Raise(void) {
    ShowMainWindow(SW_SHOW);
    if (!screen.created) return;
    ShowWindow(screen.panel, SW_SHOW);
    SetFocus(screen.text);
}

int32_t AmsInstall_Running(void) { return screen.running ? 1 : 0; }

void Ams_StartOtaInstall(const std::wstring& path) {
    if (screen.running) {
        {
            std::lock_guard<std::mutex> g(shared.lock);
            shared.queue.push_back(path);
        }
        TraceLogA("cOtaInstThread::queueRequest(%s)\n", WideToSystemText(path).c_str());
        AmsInstall_Raise();
        return;
    }
    OtaInstallStart start;
    start.listShown = AmsList_View().suiteList != 0;
    AmsInstall_OpenScreen();
    screen.running = true;
    OtaInstall_Start(path, start);
}

void AmsInstall_OpenScreen(void) {
    {
        std::lock_guard<std::mutex> g(shared.lock);
        shared.abort = false;
        shared.answer = 0;
        shared.asking = false;
        shared.text.clear();
        shared.softKeys = shared.shownKeys = 0;
        shared.queue.clear();
        shared.positions.clear();
    }
    // the list's views stay under the panel, hidden until the list comes back
    if (AmsList_View().suiteList != 0) ShowWindow(AmsList_View().suiteList, SW_HIDE);
    if (AmsList_View().midletList != 0) ShowWindow(AmsList_View().midletList, SW_HIDE);
    if (!screen.created) {
        createScreen();
    } else {
        AmsInstall_Raise();
    }
    ShowMainWindow(SW_SHOW);
    ams.AmsState = AMS_STATE_INSTALLING;
}

LRESULT AmsInstall_WndProc(HWND, UINT message, WPARAM wParam, LPARAM lParam, BOOL* handled) {
    *handled = 1;
    switch (message) {
        case WM_KEYDOWN:
            trace("OnKeyDown", message, wParam, lParam);
            return 0;
        case WM_KEYUP:
            trace("OnKeyUp", message, wParam, lParam);
            if (wParam == VK_SOFT1) {
                softKey(true);
            } else if (wParam == VK_SOFT2 || wParam == VK_ESCAPE) {
                softKey(false);
            } else if (wParam == VK_DOWN) {
                scrollText(SCROLL_STEP);
            } else if (wParam == VK_UP) {
                scrollText(-SCROLL_STEP);
            }
            return 0;
        case WM_COMMAND:
            trace("OnCommand", message, wParam, lParam);
            if ((wParam & 0xFFFF) == IDOK) {
                TraceLogA("MidletList_OnCommand(%s)\n", "IDOK");
                softKey(true);
            } else if ((wParam & 0xFFFF) == IDCANCEL) {
                TraceLogA("MidletList_OnCommand(%s)\n", "IDCANCEL");
                softKey(false);
            }
            return 0;
        case AMS_INST_SHOW_CONFIRM: {
            trace("OnShowConfirm", message, wParam, lParam);
            std::wstring text;
            bool asking;
            {
                std::lock_guard<std::mutex> g(shared.lock);
                text = shared.text;
                asking = shared.asking;
            }
            // a question waits for the user: no bar full from the work before it
            if (asking) setPosition(0);
            if (screen.text != 0) {
                // setting the text does not repaint the window
                SetWindowTextW(screen.text, text.c_str());
                screen.scroll = 0;
                InvalidateRect(screen.text, nullptr, 0);
            }
            return 0;
        }
        case AMS_INST_SET_MENUBAR: {
            trace("OnSetMenubar", message, wParam, lParam);
            if (screen.created) showMenuBar((int32_t)wParam);
            {
                std::lock_guard<std::mutex> g(shared.lock);
                shared.shownKeys = (int32_t)wParam;
                if ((uint64_t)lParam > shared.shown) shared.shown = (uint64_t)lParam;
                shared.changed.notify_all();
            }
            return 0;
        }
        case AMS_INST_PROGRESS:
            setPosition((int32_t)wParam);
            return 0;
        case AMS_INST_QUERY: {
            bool runs = ams.vmWindow != 0 && ams.vmSubState != 0 && VmWindowAlive(ams.vmWindow);
            QmmsSuiteInfo record;
            memset(&record, 0, sizeof record);
            bool known = runs && ams.runSuite != 0xFFFF && QmmsList_GetSuite(ams.runSuite, &record);
            {
                std::lock_guard<std::mutex> g(shared.lock);
                shared.midletRuns = runs;
                shared.suiteKnown = known;
                shared.runningSuite = record;
                if ((uint64_t)lParam > shared.queryAnswered) shared.queryAnswered = (uint64_t)lParam;
                shared.changed.notify_all();
            }
            return 0;
        }
        case AMS_INST_CREDENTIALS: {
            trace("OnCredentials", message, wParam, lParam);
            const uint64_t number = (uint64_t)lParam;
            std::wstring prompt;
            {
                std::lock_guard<std::mutex> g(shared.lock);
                if (shared.abort || number <= shared.credentialsAnswered) return 0;
                prompt = shared.credentialsPrompt;
                shared.credentialsShown = number;
            }
            std::wstring user, password;
            const INT_PTR result = AmsPasswordDialog(ams.mainWindow, prompt, &user, &password);
            {
                std::lock_guard<std::mutex> g(shared.lock);
                shared.credentialsShown = 0;
                shared.credentialsGiven = result == 1;
                shared.user = result == 1 ? user : std::wstring();
                shared.password = result == 1 ? password : std::wstring();
                if (number > shared.credentialsAnswered) shared.credentialsAnswered = number;
                shared.changed.notify_all();
            }
            return 0;
        }
        case WM_SIZE:
            *handled = 0;
            AmsInstall_Layout();
            return 0;
    }
    *handled = 0;
    return 0;
}

LRESULT OnAmsInstComplete(UINT, WPARAM wParam, LPARAM lParam) {
    // the thread has posted this as its last act: it ends, and is joined
    OtaInstall_Join();
    screen.running = false;
    ams.AmsState = AMS_STATE_IDLE;
    destroyScreen();
    // the store changed on the install thread: the cache is read again here
    QmmsList_Refresh();
    bool vmRuns = ams.vmWindow != 0 && ams.vmSubState != 0;
    switch (wParam) {
        case 1: {
            int32_t index = 0xFFFF;
            for (int32_t i = 0; i < QmmsList_Count(); i++) {
                QmmsSuiteInfo record;
                if (QmmsList_GetSuite(i, &record) && (int32_t)record.suiteId == (int32_t)lParam) index = i;
            }
            PostMessageW(ams.mainWindow, AMS_LIST_BEGIN, 0x11, (LPARAM)((uint32_t)index << 16 | 0xFFFF));
            break;
        }
        case 2:
            shellBackToList();
            if (vmRuns) {
                // back to the MIDlet; the list follows its end
                ams.listAfterMidlet = 1;
                ams.AmsState = AMS_STATE_RUNNING;
                ShowMainWindow(SW_HIDE);
                if (VmWindowAlive(ams.vmWindow)) SetForegroundWindow(ams.vmWindow | 1u);
            } else {
                PostMessageW(ams.mainWindow, AMS_LIST_BEGIN, 1, 0);
            }
            break;
        case 4:
            // a run asked for meanwhile keeps the manager for the list it comes back to
            if (ams.runWaiting) {
                PostMessageW(ams.mainWindow, AMS_LIST_BEGIN, 1, 0);
                break;
            }
            PostMessageW(ams.mainWindow, WM_CLOSE, 0, 0);
            break;
        default:
            if (ams.vmWindow != 0) {
                PostMessageW(ams.mainWindow, AMS_LIST_BEGIN, 1, 0);
            } else {
                TraceLogA("OnAmsInstComplete() put msg chaining\n");
                DeferredPost_Add(WM_PAINT, ams.mainWindow, AMS_LOAD_VM, 0, 0);
                DeferredPost_Add(AMS_LOAD_VM, ams.mainWindow, AMS_LIST_BEGIN, 1, 0);
            }
            break;
    }
    return 0;
}

void AmsInstall_Shutdown(void) {
    {
        std::lock_guard<std::mutex> g(shared.lock);
        shared.abort = true;
        shared.queue.clear();
        shared.changed.notify_all();
    }
    OtaInstall_Join();
    screen.running = false;
    destroyScreen();
}

// ---- the install thread's side ----

namespace {

// The text, its keys and whether they ask change at once: a question must never seem to
// be on the screen while the text before it still is, or a press on that text would
// answer it.
void storeStatus(const std::wstring& text, int32_t softKeys, bool asking) {
    uint64_t number;
    {
        std::lock_guard<std::mutex> g(shared.lock);
        if (asking) {
            shared.answer = 0;
            shared.asking = true;
        }
        shared.text = text;
        shared.softKeys = softKeys;
        number = ++shared.stored;
    }
    PostMessageW(ams.mainWindow, AMS_INST_SHOW_CONFIRM, 0, 0);
    PostMessageW(ams.mainWindow, AMS_INST_SET_MENUBAR, (WPARAM)softKeys, (LPARAM)number);
}

}  // namespace

void AmsInstall_SetStatus(const std::wstring& text, int32_t softKeys) { storeStatus(text, softKeys, false); }

int32_t AmsInstall_Ask(const std::wstring& text, int32_t softKeys) {
    storeStatus(text, softKeys, true);
    std::unique_lock<std::mutex> g(shared.lock);
    shared.changed.wait(g, [] { return shared.answer != 0 || shared.abort; });
    int32_t answer = shared.answer;
    if (answer == 0) answer = softKeys == INST_KEYS_OK_CANCEL ? INST_ANSWER_CANCEL : INST_ANSWER_NO;
    shared.answer = 0;
    shared.asking = false;
    return answer;
}

int32_t AmsInstall_AskUserInput(void) {
    std::lock_guard<std::mutex> g(shared.lock);
    int32_t answer = shared.answer;
    shared.answer = 0;
    return shared.abort || answer == INST_ANSWER_CANCEL || answer == INST_ANSWER_NO ? 2 : 0;
}

bool AmsInstall_AskCredentials(const std::wstring& prompt, std::string* user, std::string* password) {
    uint64_t asked;
    {
        std::lock_guard<std::mutex> g(shared.lock);
        if (shared.abort) return false;
        asked = ++shared.credentialsAsked;
        shared.credentialsPrompt = prompt;
    }
    PostMessageW(ams.mainWindow, AMS_INST_CREDENTIALS, 0, (LPARAM)asked);
    std::unique_lock<std::mutex> g(shared.lock);
    shared.changed.wait(g, [asked] { return shared.credentialsAnswered >= asked || shared.abort; });
    if (shared.abort || !shared.credentialsGiven) return false;
    *user = WideToUtf8(shared.user.data(), shared.user.size());
    *password = WideToUtf8(shared.password.data(), shared.password.size());
    shared.user.clear();
    shared.password.clear();
    return true;
}

void AmsInstall_SetProgress(int32_t position) {
    PostMessageW(ams.mainWindow, AMS_INST_PROGRESS, (WPARAM)position, 0);
}

bool AmsInstall_NextQueued(std::wstring* path) {
    std::lock_guard<std::mutex> g(shared.lock);
    if (shared.queue.empty() || shared.abort) return false;
    *path = shared.queue.front();
    shared.queue.erase(shared.queue.begin());
    return true;
}

bool AmsInstall_RunningSuite(QmmsSuiteInfo* record) {
    uint64_t asked;
    {
        std::lock_guard<std::mutex> g(shared.lock);
        asked = ++shared.queryAsked;
    }
    PostMessageW(ams.mainWindow, AMS_INST_QUERY, 0, (LPARAM)asked);
    std::unique_lock<std::mutex> g(shared.lock);
    shared.changed.wait(g, [asked] { return shared.queryAnswered >= asked || shared.abort; });
    if (shared.abort || !shared.midletRuns) return false;
    if (record == nullptr) return true;
    *record = shared.runningSuite;
    return shared.suiteKnown;
}

bool AmsInstall_Aborted(void) {
    std::lock_guard<std::mutex> g(shared.lock);
    return shared.abort;
}
