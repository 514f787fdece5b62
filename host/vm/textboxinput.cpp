// The text box's input handling: the subclass procedure of every peer EDIT control.
// Soft keys and hardware keys while a text box has the focus, the character filter of
// the constraints, capital modes and maximum size, the check of input-method results,
// the focus bookkeeping with the main window and the frame of a focused box.
#include <stdlib.h>
#include <string.h>
#include <wctype.h>

#include <string>

#include "host/common/hosttrace.h"
#include "host/common/winmsg.h"
#include "host/vm/hostglue.h"
#include "host/vm/phonebook.h"
#include "host/vm/textboxpeer.h"
#include "host/vm/vmshell.h"
#include "platform/edit.h"
#include "platform/gapi.h"
#include "platform/textinput.h"
#include "toolkit/guitk_textinput.h"

namespace {

TextBoxInputFlags flags = {0, 0, 0};
uint32_t keyDown[256 / 32];

enum : UINT { VK_DOWN_KEY = 40, VK_UP_KEY = 38, VK_F1_KEY = 112, VK_F2_KEY = 113, VK_F4_KEY = 115, VK_LWIN_KEY = 91 };
enum : uint16_t { PIXEL_BLACK = 0x0000, PIXEL_WHITE = 0xFFFF };

bool isDigit(uint16_t ch) { return ch >= '0' && ch <= '9'; }

int32_t componentOf(HWND hwnd) { return PeerWindowMapFind(hwnd); }
// The component's fields as the peer last heard them: the VM may be moving the component.
PeerInputFields fieldsOf(HWND hwnd) { return PeerWindowMapFields(hwnd); }

void trace(const char* name, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    TraceLogA("TextBox: %s(0x%08X, 0x%04X 0x%08X 0x%08X)\n", name, hwnd, message, (uint32_t)wParam, (uint32_t)lParam);
}

LRESULT passOn(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return CallWindowProcW(EditWndProc, hwnd, message, wParam, lParam);
}

// The control's text (CR LF as the control keeps it) with insert placed at the
// selection end: a malloc'd block the caller frees, its length in *n.
uint16_t* candidateText(HWND hwnd, const uint16_t* insert, int32_t count, int32_t* n, int32_t* selEnd) {
    int32_t length = (int32_t)CallWindowProcW(EditWndProc, hwnd, WM_GETTEXTLENGTH, 0, 0);
    DWORD start = 0, end = 0;
    CallWindowProcW(EditWndProc, hwnd, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
    wchar_t* text = (wchar_t*)malloc(((size_t)length + 1) * sizeof(wchar_t));
    uint16_t* out = (uint16_t*)malloc(((size_t)length + (size_t)count + 1) * sizeof(uint16_t));
    if (text == nullptr || out == nullptr) {
        free(text);
        free(out);
        return nullptr;
    }
    int32_t got = (int32_t)CallWindowProcW(EditWndProc, hwnd, WM_GETTEXT, (WPARAM)length + 1, (LPARAM)text);
    if (got < 0 || got > length) got = 0;
    int32_t at = (int32_t)end > got ? got : (int32_t)end;
    int32_t k = 0;
    for (int32_t i = 0; i < at; i++) out[k++] = (uint16_t)text[i];
    for (int32_t i = 0; i < count; i++) out[k++] = insert[i];
    for (int32_t i = at; i < got; i++) out[k++] = (uint16_t)text[i];
    out[k] = 0;
    free(text);
    *n = k;
    if (selEnd != nullptr) *selEnd = at;
    return out;
}

// Units of the text as the component counts them: a CR LF pair is its one LF.
int32_t componentLength(const uint16_t* s, int32_t n) {
    int32_t count = 0;
    for (int32_t k = 0; k < n; k++) count += !(s[k] == '\r' && k + 1 < n && s[k + 1] == '\n');
    return count;
}

void leaveTextBox(void) {
    SetFocus(TextBoxPeerMainWindow());
    hostGlue.postKeyEvent((int32_t)TEXTBOX_LEAVE_KEY_KIND, (int32_t)TEXTBOX_LEAVE_KEY_CODE, 0);
}

// The flag is set first: the picker takes the focus as it opens, and the focus loss
// must not read as a move to another program.
void openPhoneBook(HWND hwnd) {
    flags.phoneBookOpen = 1;
    if (!PhoneBookOpen(hwnd) && PhoneBookWindow() == 0) flags.phoneBookOpen = 0;
}

// A chosen number as the phone-number filter takes it: a leading "+" and the digits,
// cut to the smaller of the control's limit and the component's maximum size.
std::wstring phoneBookText(HWND hwnd, const std::wstring& number) {
    std::wstring text;
    if (!number.empty() && number[0] == L'+') text += L'+';
    for (wchar_t ch : number)
        if (ch >= L'0' && ch <= L'9') text += ch;
    int32_t limit = (int32_t)CallWindowProcW(EditWndProc, hwnd, EM_GETLIMITTEXT, 0, 0);
    int32_t m = componentOf(hwnd) != 0 ? fieldsOf(hwnd).maxSize : -1;
    if (m >= 0 && m < limit) limit = m;
    if (limit >= 0 && (int32_t)text.size() > limit) text.resize((size_t)limit);
    return text;
}

void phoneBookEnded(HWND hwnd, WPARAM result) {
    flags.phoneBookOpen = 0;
    // The focus comes back before the picker goes, so that the main window hears of the
    // control again (a destroyed focus window tells nobody). A picker that lost the focus
    // elsewhere leaves it there: the resume gives it back.
    HWND picker = PhoneBookWindow();
    if (picker != 0 && GetFocus() == picker) SetFocus(hwnd);
    PhoneBookClose();
    if (result != PHONEBOOK_RESULT_CHOSEN) return;
    std::wstring number = PhoneBookChosenNumber();
    if (number.empty()) return;
    std::wstring text = phoneBookText(hwnd, number);
    // a number with no digit (or a box that holds none) would only wipe what was typed
    if (text.empty() || text == L"+") return;
    SendMessageW(hwnd, WM_SETTEXT, 0, (LPARAM)text.c_str());
    SendMessageW(hwnd, EM_SETSEL, 0, 0);
    SendMessageW(hwnd, EM_SCROLLCARET, 0, 0);
}

void handleCommand(HWND hwnd, int32_t command) {
    if (command == TEXTBOX_COMMAND_LEAVE) {
        leaveTextBox();
    } else if (command == TEXTBOX_COMMAND_PHONEBOOK && fieldsOf(hwnd).constraints == GUITK_CONSTRAINT_PHONENUMBER) {
        openPhoneBook(hwnd);
    }
}

void drawFrame(HWND hwnd, uint16_t pixel, bool dashed) {
    RECT r;
    if (!GetClientRect(hwnd, &r)) return;
    HDC dc = GetDC(hwnd);
    if (dc == nullptr) return;
    int32_t w = r.right - r.left, h = r.bottom - r.top;
    for (int32_t x = 0; x < w; x++) {
        if (dashed && (x & 2)) continue;
        RECT top = {x, 0, x + 1, 1}, bottom = {x, h - 1, x + 1, h};
        FillRectPixel(dc, &top, pixel);
        FillRectPixel(dc, &bottom, pixel);
    }
    for (int32_t y = 0; y < h; y++) {
        if (dashed && (y & 2)) continue;
        RECT left = {0, y, 1, y + 1}, right = {w - 1, y, w, y + 1};
        FillRectPixel(dc, &left, pixel);
        FillRectPixel(dc, &right, pixel);
    }
    ReleaseDC(hwnd, dc);
}

void focusGained(HWND hwnd) {
    if (flags.focusReturnPending) {
        SetFocus(TextBoxPeerMainWindow());
        return;
    }
    SetSoftKeyLabel(TEXTBOX_SOFTKEY_RIGHT, TEXTBOX_COMMAND_NONE, L" ");
    SetSoftKeyLabel(TEXTBOX_SOFTKEY_LEFT, TEXTBOX_COMMAND_LEAVE, L"OK");
    GameInputOpen();
    int32_t constraints = fieldsOf(hwnd).constraints;
    int32_t mode = 0;
    if (constraints == GUITK_CONSTRAINT_PHONENUMBER) {
        SetSoftKeyLabel(TEXTBOX_SOFTKEY_RIGHT, TEXTBOX_COMMAND_PHONEBOOK, L"PhoneBook");
        mode = 2;
    } else if (constraints == GUITK_CONSTRAINT_NUMERIC || constraints == GUITK_CONSTRAINT_DECIMAL) {
        mode = 2;
    }
    CallWindowProcW(EditWndProc, hwnd, EM_SETINPUTMODE, 0, mode);
}

void focusLost(HWND hwnd, HWND to) {
    if (flags.focusReturnPending) {
        flags.focusReturnPending = 0;
        return;
    }
    GameInputClose();
    HWND main = TextBoxPeerMainWindow();
    if (to != 0 && to == main) {
        int32_t c = componentOf(hwnd);
        if (c == 0) return;
        int32_t old = CompGetState(c);
        if (old >= 2) CompStoreState(c, 1);
        TextBoxStateChanged(c, 1, old);
        return;
    }
    flags.focusReturnPending = 1;
    if (flags.phoneBookOpen || (to != 0 && GetParent(to) == main)) {
        flags.focusReturnPending = 0;
        return;
    }
    wchar_t name[261] = L"";
    if (to != 0) GetClassNameW(to, name, 260);
    TraceLogW(L"ClassName = \"%ls\" \n", name);
    if (to == 0 || wcscmp(name, L"MS_SymMenu") != 0) {
        flags.focusLostToOtherApp = 1;
        SendMessageW(main, MAIN_EVENT_TEXT_INPUT, 2, (LPARAM)hwnd);
    } else {
        flags.focusReturnPending = 0;
    }
}

void focusRequest(HWND hwnd, WPARAM wParam) {
    HWND main = TextBoxPeerMainWindow();
    if (wParam != 0) {
        SendMessageW(main, MAIN_EVENT_TEXT_INPUT, 1, (LPARAM)hwnd);
        SetFocus(hwnd);
        return;
    }
    if (flags.focusReturnPending) return;
    if (flags.focusLostToOtherApp) {
        flags.focusLostToOtherApp = 0;
    } else {
        SendMessageW(main, MAIN_EVENT_TEXT_INPUT, 0, (LPARAM)hwnd);
        SetFocus(main);
    }
}

void startEditing(HWND hwnd) {
    int32_t c = componentOf(hwnd);
    if (c != 0) {
        int32_t old = CompGetState(c);
        if (old < 3) CompStoreState(c, 3);
        TextBoxStateChanged(c, 3, old);
    }
    SendMessageW(TextBoxPeerMainWindow(), MAIN_EVENT_TEXT_INPUT, 1, (LPARAM)hwnd);
    SetFocus(hwnd);
}

// The soft keys and select stay the MIDlet's while its text box is edited: its commands
// and the end of editing come from them, as with the toolkit's own text box.
bool isMidletKey(WPARAM wParam) {
    UINT key = (UINT)(wParam & 0xFF);
    return wParam < 256 && (key == VK_F1_KEY || key == VK_F2_KEY || key == VK_RETURN);
}

bool takeKeyBit(UINT key) {
    if (key >= 256) return false;
    bool was = (keyDown[key / 32] >> (key % 32)) & 1;
    keyDown[key / 32] &= ~(1u << (key % 32));
    return was;
}

void keyDownMessage(HWND hwnd, WPARAM wParam) {
    UINT key = (UINT)(wParam & 0xFF);
    if (wParam < 256) keyDown[key / 32] |= 1u << (key % 32);
    int32_t c = componentOf(hwnd);
    if (key == VK_DOWN_KEY && (c == 0 || fieldsOf(hwnd).focusPolicy != 1)) {
        DWORD end = 0;
        CallWindowProcW(EditWndProc, hwnd, EM_GETSEL, 0, (LPARAM)&end);
        int32_t length = (int32_t)CallWindowProcW(EditWndProc, hwnd, WM_GETTEXTLENGTH, 0, 0);
        // Down at the end of the text starts a new line
        if ((int32_t)end == length) SendMessageW(hwnd, WM_CHAR, '\r', 0);
    }
}

void keyUpMessage(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    UINT key = (UINT)(wParam & 0xFF);
    bool wasDown = wParam < 256 && takeKeyBit(key);
    int32_t c = componentOf(hwnd);
    if (c != 0 && fieldsOf(hwnd).focusPolicy == 1 && (key == VK_UP_KEY || key == VK_DOWN_KEY)) {
        leaveTextBox();
        SendMessageW(TextBoxPeerMainWindow(), WM_KEYUP, wParam, lParam);
        return;
    }
    if (key == VK_RETURN) return;
    if ((key == VK_F1_KEY || key == VK_F2_KEY) && wasDown) {
        handleCommand(hwnd, GetSoftKeyCommandByKey(key));
    } else if (key == VK_ESCAPE && wasDown) {
        SHSendBackToFocusWindow(WM_HOTKEY, 2, 0x001B0000);
    } else if ((key == VK_F4_KEY || key == VK_LWIN_KEY) && wasDown) {
        SetForegroundWindow(GetParent(TextBoxPeerMainWindow()) | 1);
    }
}

// 0 when the character is swallowed.
bool acceptChar(HWND hwnd, uint16_t* ch, LPARAM lParam) {
    int32_t c = componentOf(hwnd);
    uint16_t insert[2] = {*ch, 0};
    int32_t count = 1;
    if (*ch == '\r') insert[0] = '\r', insert[1] = '\n', count = 2;
    int32_t n = 0, at = 0;
    uint16_t* candidate = candidateText(hwnd, insert, count, &n, &at);
    if (candidate == nullptr) return false;
    bool ok = true;
    PeerInputFields fields = fieldsOf(hwnd);
    int32_t m = c != 0 ? fields.maxSize : -1;
    if (*ch != 8 && m >= 0) {
        // counted as the component counts, so that the whole maximum size can be typed
        int32_t need = componentLength(candidate, n);
        bool high = *ch >= 0xD800 && *ch <= 0xDBFF;
        if (need > m || (high && need + 1 > m)) ok = false;
    }
    if (ok && *ch != '\r' && *ch != 8 && !TextBoxAcceptsChar(fields.constraints, *ch, candidate, n)) ok = false;
    if (ok && *ch == '\r' && lParam != 0) ok = false;
    if (ok && c != 0 && *ch >= 'a' && *ch <= 'z') {
        int32_t mode = fields.capitalMode;
        bool upper = false;
        if (mode == 1) upper = at == 0 || candidate[at - 1] == ' ';
        if (mode == 2) upper = at == 0 || (at >= 2 && candidate[at - 2] == '.' && candidate[at - 1] == ' ');
        if (upper) *ch = (uint16_t)(*ch - 'a' + 'A');
    }
    free(candidate);
    return ok;
}

bool acceptComposition(HWND hwnd, LPARAM lParam) {
    if (!(lParam & GCS_RESULTSTR)) return true;
    HIMC context = ImmGetContext(hwnd);
    uint16_t result[8] = {0};
    int32_t bytes = ImmGetCompositionStringW(context, GCS_RESULTSTR, result, sizeof result);
    bool ok = true;
    if (bytes >= 2) {
        char shown[9];
        int32_t units = bytes / 2;
        for (int32_t k = 0; k < units; k++) shown[k] = result[k] < 0x80 ? (char)result[k] : '?';
        shown[units] = 0;
        TraceLogA("Input Mode Composition String = [%s]\n", shown);
        int32_t n = 0;
        uint16_t* candidate = candidateText(hwnd, result, 1, &n, nullptr);
        if (candidate != nullptr) {
            ok = TextBoxAcceptsChar(fieldsOf(hwnd).constraints, result[0], candidate, n) != 0;
            free(candidate);
        }
    }
    ImmReleaseContext(hwnd, context);
    return ok;
}

}  // namespace

int32_t IsPhoneNumberText(const uint16_t* s, int32_t n) {
    char shown[64];
    int32_t k = 0;
    for (; k < n && k < (int32_t)sizeof shown - 1; k++) shown[k] = s[k] < 0x80 ? (char)s[k] : '?';
    shown[k] = 0;
    TraceLogA("Str = %d,\"%s\"\n", n, shown);
    if (n == 0) return 1;
    if (!isDigit(s[0]) && s[0] != '+') return 0;
    for (int32_t i = 1; i < n; i++)
        if (!isDigit(s[i])) return 0;
    return 1;
}

int32_t IsDecimalText(const uint16_t* s, int32_t n) {
    int32_t dot = 0;
    while (dot < n && s[dot] != '.') dot++;
    int32_t intLength = dot;
    if (intLength > 1) {
        int32_t first = s[0] == '-' ? 1 : 0;
        if (s[first] == '0' && first != intLength - 1) return 0;
        for (int32_t i = first; i < intLength; i++)
            if (!isDigit(s[i])) return 0;
    }
    for (int32_t i = dot + 1; i < n; i++)
        if (!isDigit(s[i])) return 0;
    return 1;
}

int32_t TextBoxAcceptsChar(int32_t constraints, uint16_t ch, const uint16_t* candidate, int32_t n) {
    switch (constraints) {
        case GUITK_CONSTRAINT_ANY:
        case GUITK_CONSTRAINT_EMAILADDR:
        case GUITK_CONSTRAINT_URL:
            return 1;
        case GUITK_CONSTRAINT_NUMERIC:
            return iswdigit(ch) ? 1 : 0;
        case GUITK_CONSTRAINT_PHONENUMBER:
            return IsPhoneNumberText(candidate, n);
        case GUITK_CONSTRAINT_DECIMAL:
            return IsDecimalText(candidate, n);
        default:
            return 0;
    }
}

LRESULT TextBoxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ACTIVATE:
            trace("WM_ACTIVATE", hwnd, message, wParam, lParam);
            break;
        case WM_SETFOCUS:
            trace("WM_SETFOCUS", hwnd, message, wParam, lParam);
            focusGained(hwnd);
            break;
        case WM_KILLFOCUS:
            trace("WM_KILLFOCUS", hwnd, message, wParam, lParam);
            focusLost(hwnd, (HWND)wParam);
            break;
        case WM_PAINT: {
            trace("WM_PAINT", hwnd, message, wParam, lParam);
            LRESULT r = passOn(hwnd, message, wParam, lParam);
            if (PeerWindowMapState(hwnd) >= 2) drawFrame(hwnd, PIXEL_BLACK, false);
            return r;
        }
        case WM_SETCURSOR:
            trace("WM_SETCURSOR", hwnd, message, wParam, lParam);
            startEditing(hwnd);
            break;
        case WM_KEYDOWN:
            trace("WM_KEYDOWN", hwnd, message, wParam, lParam);
            if (isMidletKey(wParam)) return SendMessageW(TextBoxPeerMainWindow(), message, wParam, lParam);
            keyDownMessage(hwnd, wParam);
            break;
        case WM_KEYUP:
            trace("WM_KEYUP", hwnd, message, wParam, lParam);
            if (isMidletKey(wParam)) return SendMessageW(TextBoxPeerMainWindow(), message, wParam, lParam);
            keyUpMessage(hwnd, wParam, lParam);
            break;
        case WM_CHAR: {
            trace("WM_CHAR", hwnd, message, wParam, lParam);
            uint16_t ch = (uint16_t)wParam;
            if (!acceptChar(hwnd, &ch, lParam)) return 0;
            return passOn(hwnd, message, ch, lParam);
        }
        case WM_IME_COMPOSITION:
            trace("WM_IME_COMPOSITION", hwnd, message, wParam, lParam);
            if (!acceptComposition(hwnd, lParam)) return 0;
            break;
        case WM_COMMAND: {
            trace("WM_COMMAND", hwnd, message, wParam, lParam);
            int32_t id = (int32_t)(wParam & 0xFFFF);
            if (id == TEXTBOX_SOFTKEY_LEFT || id == TEXTBOX_SOFTKEY_RIGHT) handleCommand(hwnd, GetSoftKeyCommand(id));
            break;
        }
        case WM_HOTKEY:
            trace("WM_HOTKEY", hwnd, message, wParam, lParam);
            if (((uint32_t)lParam >> 16) == VK_F2_KEY && fieldsOf(hwnd).constraints == GUITK_CONSTRAINT_PHONENUMBER)
                openPhoneBook(hwnd);
            break;
        case WM_PHONEBOOK_END:
            trace("WM_PHONEBOOK_END", hwnd, message, wParam, lParam);
            phoneBookEnded(hwnd, wParam);
            break;
        case WM_USER_GUI_SETFOCUS:
            trace("WM_USER_GUI_SETFOCUS", hwnd, message, wParam, lParam);
            focusRequest(hwnd, wParam);
            break;
        case WM_USER_GUI_TXT_SETSTATE: {
            trace("WM_USER_GUI_TXT_SETSTATE", hwnd, message, wParam, lParam);
            drawFrame(hwnd, PIXEL_WHITE, true);
            InvalidateRect(hwnd, nullptr, 0);
            passOn(hwnd, WM_PAINT, 0, 0);
            if (PeerWindowMapState(hwnd) >= 2) drawFrame(hwnd, PIXEL_BLACK, false);
            return 0;
        }
        case VM_TEXT_BOX_SET_VM_STATE:
            trace("VM_TEXT_BOX_SET_VM_STATE", hwnd, message, wParam, lParam);
            if (wParam == 1) flags.focusReturnPending = 0;
            return 0;
        default:
            break;
    }
    return passOn(hwnd, message, wParam, lParam);
}

TextBoxInputFlags TextBoxGetInputFlags(void) { return flags; }

// A picker left open would post its result to a control that no longer exists, and the
// flag would keep the next real focus loss from pausing the MIDlet.
void TextBoxEndPhoneBookOf(HWND control) {
    if (control == 0 || PhoneBookOwner() != control) return;
    PhoneBookClose();
    flags.phoneBookOpen = 0;
}

void TextBoxPeerReset(void) {
    flags = {0, 0, 0};
    memset(keyDown, 0, sizeof keyDown);
    PeerWindowMapClear();
    TextBoxPeerSetMainWindow(0);
}
