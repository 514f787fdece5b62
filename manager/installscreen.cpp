// The install screen: a panel over the main window's client area with the progress bar
// at its top and the text below, and the menu bar 210 with two soft keys. The install
// thread puts a text and a soft-key set in the exchange and posts; the window shows them.
// An answer counts only from a key the set enables, and only for the question on the
// screen (installexchange.h). Text that does not fit scrolls, with a mark at the edge
// where more lies.
#include "manager/installscreen.h"

#include <mutex>

#include "host/common/hosttrace.h"
#include "manager/ams.h"
#include "manager/amsui.h"
#include "manager/dialogs.h"
#include "manager/installexchange.h"
#include "platform/control_draw.h"
#include "platform/font.h"
#include "platform/menubar.h"
#include "platform/progress.h"
#include "platform/sip.h"
#include "platform/static.h"
#include "platform/text.h"
#include "platform/textwrap.h"

namespace {

enum { PROGRESS_HEIGHT = 24, SCROLL_STEP = 12, MARK_WIDTH = 7, TEXT_MARGIN = 2 };

// What the install thread shows: a text and its soft keys.
struct Status {
    std::wstring text;
    int32_t softKeys = 0;
};
// The window's word on the VM program, for the install thread's question.
struct RunningMidlet {
    bool runs = false;
    bool known = false;  // its suite's record was found
    QmmsSuiteInfo record{};
};
struct NoQuestion {};
struct Credentials {
    bool given = false;
    std::wstring user, password;
};
InstallExchange<Status, int32_t>& status = *new InstallExchange<Status, int32_t>;
InstallExchange<NoQuestion, RunningMidlet>& midletQuery = *new InstallExchange<NoQuestion, RunningMidlet>;
InstallExchange<std::wstring, Credentials>& credentials = *new InstallExchange<std::wstring, Credentials>;

// The inputs queued behind the running one, and the progress positions shown.
struct Inputs {
    std::mutex lock;
    std::vector<std::wstring> queue;
    std::vector<int32_t> positions;
};
Inputs& inputs = *new Inputs;

// The window thread's own.
struct Screen {
    bool created = false;
    HWND panel = 0;
    HWND progress = 0;
    HWND text = 0;
    HWND menuBar = 0;
    int32_t scroll = 0;
    bool running = false;           // an install thread exists
    int32_t shownKeys = 0;          // the soft-key set shown
    uint64_t credentialsShown = 0;  // the request whose dialog is open
    std::wstring credentialsPrompt;
};
Screen screen;

void stopExchanges() {
    status.stop();
    midletQuery.stop();
    credentials.stop();
}

const wchar_t TEXT_CLASS[] = L"AmsInstallText";

std::vector<std::wstring> wrap(const std::wstring& text, const MkFont* font, int32_t width) {
    return TextWrapLines(font, text, width);
}

int32_t lineHeight(const MkFont* font) { return font ? font->height : 14; }

// The text window's lines as they fit beside the scroll mark, and the most it scrolls.
std::vector<std::wstring> textLines(HWND hwnd, const MkFont* font, int32_t* most) {
    RECT r;
    GetClientRect(hwnd, &r);
    wchar_t buffer[2048];
    int32_t n = GetWindowTextW(hwnd, buffer, 2048);
    std::vector<std::wstring> lines =
        wrap(std::wstring(buffer, (size_t)(n > 0 ? n : 0)), font, r.right - 2 * TEXT_MARGIN - MARK_WIDTH);
    int32_t height = (int32_t)lines.size() * lineHeight(font);
    *most = height > r.bottom ? height - r.bottom : 0;
    return lines;
}

// The scroll position kept within the text: 0 up to the lines below the window.
int32_t clampScroll(HWND hwnd, int32_t scroll) {
    int32_t most = 0;
    textLines(hwnd, FontGetDefaultRecord(0, 0, 0, 0), &most);
    return scroll < 0 ? 0 : scroll > most ? most : scroll;
}

// A small triangle at the right edge, pointing up (at the top) or down (at the bottom):
// more text lies that way.
void drawMark(ControlCanvas* c, int32_t right, int32_t bottom, bool up) {
    const int32_t left = right - TEXT_MARGIN - MARK_WIDTH, rows = (MARK_WIDTH + 1) / 2;
    for (int32_t i = 0; i < rows; i++) {
        int32_t y = up ? TEXT_MARGIN + i : bottom - TEXT_MARGIN - 1 - i;
        ControlFill(c, left + rows - 1 - i, y, left + rows + i, y + 1, STATIC_PIXEL_TEXT);
    }
}

void paintText(HWND hwnd, HDC dc) {
    RECT r;
    GetClientRect(hwnd, &r);
    ControlCanvas c;
    if (!ControlCanvasOpen(&c, r.right, r.bottom)) return;
    ControlFill(&c, 0, 0, r.right, r.bottom, STATIC_PIXEL_BACKGROUND);
    const MkFont* font = FontGetDefaultRecord(0, 0, 0, 0);
    int32_t most = 0;
    std::vector<std::wstring> lines = textLines(hwnd, font, &most);
    int32_t y = -screen.scroll;
    for (const std::wstring& line : lines) {
        if (y + lineHeight(font) > 0 && y < r.bottom) {
            int32_t x = TEXT_MARGIN;
            for (wchar_t ch : line) x += ControlDrawUnit(&c, font, (uint16_t)ch, x, y, STATIC_PIXEL_TEXT);
        }
        y += lineHeight(font);
    }
    if (screen.scroll > 0) drawMark(&c, r.right, r.bottom, true);
    if (screen.scroll < most) drawMark(&c, r.right, r.bottom, false);
    ControlCanvasCopy(&c, dc);
    ControlCanvasClose(&c);
}

// The text window is a STATIC that draws its text scrolled, with the marks, and hands
// the keys to the main window, where the install screen takes them.
LRESULT TextWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            return ControlPaint(hwnd, paintText);
        case WM_KEYDOWN:
        case WM_KEYUP:
            return ams.mainWindow != 0 ? SendMessageW(ams.mainWindow, message, wParam, lParam) : 0;
    }
    return StaticWndProc(hwnd, message, wParam, lParam);
}

void registerClasses() {
    static bool registered;
    if (registered) return;
    WNDCLASSW wc = {};
    wc.lpfnWndProc = TextWndProc;
    wc.lpszClassName = TEXT_CLASS;
    registered = RegisterClassW(&wc) != 0;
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
    std::lock_guard<std::mutex> g(inputs.lock);
    if (inputs.positions.empty() || inputs.positions.back() != position) inputs.positions.push_back(position);
}

void createScreen() {
    registerClasses();
    screen.panel = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, ams.mainWindow, nullptr,
                                   nullptr, nullptr);
    screen.progress = CreateWindowExW(0, L"msctls_progress32", L"", WS_CHILD | WS_VISIBLE | PBS_SMOOTH, 0, 0, 0, 0,
                                      screen.panel, nullptr, nullptr, nullptr);
    if (screen.progress != 0) SendMessageW(screen.progress, PBM_SETRANGE, 0, (LPARAM)(100 << 16));
    screen.text =
        CreateWindowExW(0, TEXT_CLASS, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, screen.panel, nullptr, nullptr, nullptr);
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
    screen.shownKeys = 0;
}

// A key of the bar: the left one (true) or the right one; a key the set shown does not
// enable answers nothing.
void softKey(bool left) {
    // a press answers the question on the screen, read by the keys shown with it
    const int32_t set = screen.shownKeys;
    int32_t answer;
    if (left) {
        if (!(set & (INST_KEY_YES | INST_KEY_OK))) return;
        answer = set == INST_KEYS_OK_CANCEL ? INST_ANSWER_OK : INST_ANSWER_YES;
    } else {
        if (!(set & (INST_KEY_NO | INST_KEY_CANCEL))) return;
        answer = set == INST_KEYS_OK_CANCEL ? INST_ANSWER_CANCEL : INST_ANSWER_NO;
    }
    if (!status.answer(status.seen().shown, answer)) return;
    TraceLogA("AmsInstall: answer %d to the set %d\n", answer, set);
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
    auto seen = status.seen();
    v.exists = screen.created;
    bool current = seen.shown == seen.number;
    v.asking = seen.asking && !seen.answered && !seen.stopped && current;
    v.question = v.asking ? seen.shown : 0;
    v.answer = seen.answered ? seen.answer : 0;
    v.softKeys = screen.shownKeys;
    v.text = current ? seen.question.text : std::wstring();
    {
        std::lock_guard<std::mutex> g(inputs.lock);
        v.queued = (int32_t)inputs.queue.size();
        v.positions = inputs.positions;
    }
    v.scroll = screen.scroll;
    v.credentials = screen.credentialsShown;
    v.credentialsPrompt = screen.credentialsShown != 0 ? screen.credentialsPrompt : std::wstring();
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
            std::lock_guard<std::mutex> g(inputs.lock);
            inputs.queue.push_back(path);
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
    status.reset();
    midletQuery.reset();
    credentials.reset();
    screen.shownKeys = 0;
    {
        std::lock_guard<std::mutex> g(inputs.lock);
        inputs.queue.clear();
        inputs.positions.clear();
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
            auto seen = status.seen();
            const std::wstring& text = seen.question.text;
            // a question waits for the user: no bar full from the work before it
            if (seen.asking) setPosition(0);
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
            // text and keys are both on the screen: from now a press answers
            screen.shownKeys = (int32_t)wParam;
            status.show((uint64_t)lParam, nullptr);
            return 0;
        }
        case AMS_INST_PROGRESS:
            setPosition((int32_t)wParam);
            return 0;
        case AMS_INST_QUERY: {
            RunningMidlet midlet;
            midlet.runs = ams.vmWindow != 0 && ams.vmSubState != 0 && VmWindowAlive(ams.vmWindow);
            midlet.known = midlet.runs && ams.runSuite != 0xFFFF && QmmsList_GetSuite(ams.runSuite, &midlet.record);
            midletQuery.answer((uint64_t)lParam, midlet);
            return 0;
        }
        case AMS_INST_CREDENTIALS: {
            trace("OnCredentials", message, wParam, lParam);
            const uint64_t number = (uint64_t)lParam;
            std::wstring prompt;
            if (!credentials.show(number, &prompt)) return 0;
            screen.credentialsShown = number;
            screen.credentialsPrompt = prompt;
            Credentials given;
            given.given = AmsPasswordDialog(ams.mainWindow, prompt, &given.user, &given.password) == 1;
            if (!given.given) given = Credentials();
            screen.credentialsShown = 0;
            screen.credentialsPrompt.clear();
            credentials.answer(number, given);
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
    stopExchanges();
    {
        std::lock_guard<std::mutex> g(inputs.lock);
        inputs.queue.clear();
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
uint64_t putStatus(const std::wstring& text, int32_t softKeys, bool asking) {
    Status shown;
    shown.text = text;
    shown.softKeys = softKeys;
    uint64_t number = status.put(shown, asking);
    PostMessageW(ams.mainWindow, AMS_INST_SHOW_CONFIRM, 0, 0);
    PostMessageW(ams.mainWindow, AMS_INST_SET_MENUBAR, (WPARAM)softKeys, (LPARAM)number);
    return number;
}

}  // namespace

void AmsInstall_SetStatus(const std::wstring& text, int32_t softKeys) { putStatus(text, softKeys, false); }

int32_t AmsInstall_Ask(const std::wstring& text, int32_t softKeys) {
    int32_t answer = 0;
    // the manager's end answers as the negative key
    if (!status.wait(putStatus(text, softKeys, true), &answer))
        answer = softKeys == INST_KEYS_OK_CANCEL ? INST_ANSWER_CANCEL : INST_ANSWER_NO;
    return answer;
}

int32_t AmsInstall_AskUserInput(void) {
    int32_t answer = 0;
    bool pressed = status.poll(&answer);
    return status.stopped() || (pressed && (answer == INST_ANSWER_CANCEL || answer == INST_ANSWER_NO))
               ? INST_ANSWER_CANCEL
               : 0;
}

bool AmsInstall_AskCredentials(const std::wstring& prompt, std::string* user, std::string* password) {
    if (credentials.stopped()) return false;
    uint64_t asked = credentials.put(prompt, true);
    PostMessageW(ams.mainWindow, AMS_INST_CREDENTIALS, 0, (LPARAM)asked);
    Credentials given;
    if (!credentials.wait(asked, &given) || !given.given) return false;
    *user = WideToUtf8(given.user.data(), given.user.size());
    *password = WideToUtf8(given.password.data(), given.password.size());
    return true;
}

void AmsInstall_SetProgress(int32_t position) { PostMessageW(ams.mainWindow, AMS_INST_PROGRESS, (WPARAM)position, 0); }

bool AmsInstall_NextQueued(std::wstring* path) {
    if (status.stopped()) return false;
    std::lock_guard<std::mutex> g(inputs.lock);
    if (inputs.queue.empty()) return false;
    *path = inputs.queue.front();
    inputs.queue.erase(inputs.queue.begin());
    return true;
}

bool AmsInstall_RunningSuite(QmmsSuiteInfo* record) {
    uint64_t asked = midletQuery.put(NoQuestion(), true);
    PostMessageW(ams.mainWindow, AMS_INST_QUERY, 0, (LPARAM)asked);
    RunningMidlet midlet;
    if (!midletQuery.wait(asked, &midlet) || !midlet.runs) return false;
    if (record == nullptr) return true;
    *record = midlet.record;
    return midlet.known;
}

bool AmsInstall_Aborted(void) { return status.stopped(); }
