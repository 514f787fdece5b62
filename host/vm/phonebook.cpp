// The phone-book picker: the list view subclassed, so that its keys, soft keys, double
// taps and focus changes end the picker with one result for the owner control. Every
// message still reaches the list view afterwards, which moves its selection itself.
#include "host/vm/phonebook.h"

#include <stdlib.h>
#include <string.h>

#include "host/common/hosttrace.h"
#include "host/common/winmsg.h"
#include "host/vm/textboxpeer.h"
#include "host/vm/vmshell.h"
#include "platform/gapi.h"
#include "platform/listview.h"

namespace {

// The open picker. No record word holds its address, so it is an ordinary block.
struct PhoneBookListCtrl {
    HWND window;
    int32_t focusCount;  // WM_SETFOCUS messages seen
    uint8_t ended;       // a result has left: no second one may follow
    HWND owner;          // the text box's control that opened the picker
};

// Virtual-key codes for F1, F2, F4 and the left Windows key. F1 and F2 are read as soft keys
// through GetSoftKeyCommandByKey.
enum : UINT { VK_F1_KEY = 112, VK_F2_KEY = 113, VK_F4_KEY = 115, VK_LWIN_KEY = 91 };
enum : uint32_t {
    PHONEBOOK_STYLE = WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_ALIGNLEFT
};
// The assert pins the combined style value, so a change to the flag set shows at compile time.
static_assert(PHONEBOOK_STYLE == 0x5080080D, "the picker's window style");

// The single open picker. PhoneBookOpen refuses while it is set, and PhoneBookWndProc acts only on
// messages for its window.
PhoneBookListCtrl* openPicker = nullptr;
// The procedure that subclassing replaced. passOn uses ListViewWndProc until one has been
// captured.
WNDPROC listViewProc = nullptr;
// Holds one bit per virtual key from 0 to 255. The bit is set on WM_KEYDOWN and taken on WM_KEYUP,
// so a key-up whose key-down this window never saw does nothing.
uint32_t keyDown[256 / 32];

std::vector<PhoneBookEntry>& entries = *new std::vector<PhoneBookEntry>;
std::wstring& chosenNumber = *new std::wstring;

HWND mainWindow(void) { return TextBoxPeerMainWindow(); }

// Every message ends here, so the list view still moves its selection and paints after the picker
// has acted.
LRESULT passOn(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return CallWindowProcW(listViewProc != nullptr ? listViewProc : ListViewWndProc, hwnd, message, wParam, lParam);
}

void trace(const char* name, UINT message, WPARAM wParam, LPARAM lParam) {
    TraceLogA("PhoneBook: %s(0x%04X 0x%08X 0x%08X)\n", name, message, (uint32_t)wParam, (uint32_t)lParam);
}

// For example, key 113 (F2) sets bit 113 % 32 = 17 of word 113 / 32 = 3. Keys of 256 and above are
// ignored.
void setKeyBit(WPARAM key) {
    if (key < 256) keyDown[key / 32] |= 1u << (key % 32);
}

// Reading the bit also clears it, so one key-down leads to at most one action on key-up.
bool takeKeyBit(WPARAM key) {
    if (key >= 256) return false;
    bool was = (keyDown[key / 32] >> (key % 32)) & 1;
    keyDown[key / 32] &= ~(1u << (key % 32));
    return was;
}

// ended is set before posting, so any later choose or cancel returns early. owner is 0 only when
// the focus was lost.
void postResult(PhoneBookListCtrl* p, WPARAM result, LPARAM owner) {
    p->ended = 1;
    PostMessageW(p->owner, WM_PHONEBOOK_END, result, owner);
}

// Column 0 of the row, read whole however long it is.
std::wstring rowNumber(HWND list, int32_t row) {
    // LVM_GETITEMTEXTW returns the units copied, not counting the NUL. A result of size - 1 may be
    // cut short, so the buffer doubles and the read repeats. For a 70-unit number, 64 units yield
    // 63, then 128 units yield 70, which is below 127, so it is returned.
    std::vector<wchar_t> buffer(64);
    for (;;) {
        LVITEMW item = {};
        item.iSubItem = 0;
        item.pszText = buffer.data();
        item.cchTextMax = (int32_t)buffer.size();
        int32_t n = (int32_t)SendMessageW(list, LVM_GETITEMTEXTW, (WPARAM)row, (LPARAM)&item);
        // A negative count gives an empty number.
        if (n < 0) return L"";
        if (n < (int32_t)buffer.size() - 1) return std::wstring(buffer.data(), (size_t)n);
        buffer.resize(buffer.size() * 2);
    }
}

// Once a result has left, a second key or soft key would post another and overwrite the
// chosen number before the owner has read it: the picker waits to be closed instead.
void PhoneBookChoose(PhoneBookListCtrl* p) {
    if (p->ended) return;
    // Starting from -1 finds the first selected row, or -1 when none is selected. In that case the
    // result is still CHOSEN, with an empty number.
    int32_t row = (int32_t)SendMessageW(p->window, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED);
    chosenNumber = row >= 0 ? rowNumber(p->window, row) : std::wstring();
    postResult(p, PHONEBOOK_RESULT_CHOSEN, (LPARAM)p->owner);
}

void PhoneBookCancel(PhoneBookListCtrl* p) {
    if (p->ended) return;
    // Clearing the number makes PhoneBookChosenNumber empty after a cancel.
    chosenNumber.clear();
    postResult(p, PHONEBOOK_RESULT_CANCELLED, (LPARAM)p->owner);
}

// Command values other than the picker's two are ignored.
void handleCommand(PhoneBookListCtrl* p, int32_t command) {
    if (command == PHONEBOOK_COMMAND_CHOOSE) {
        PhoneBookChoose(p);
    } else if (command == PHONEBOOK_COMMAND_CANCEL) {
        PhoneBookCancel(p);
    }
}

// Setting focused as well as selected makes the arrow keys move on from this row. The row is also
// scrolled into view.
void selectRow(HWND list, int32_t row) {
    LVITEMW item = {};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, (WPARAM)row, (LPARAM)&item);
    SendMessageW(list, LVM_ENSUREVISIBLE, (WPARAM)row, 0);
}

// Return chooses, F1 and F2 go through the soft-key table, and Escape cancels, each only after its
// key-down was seen here. F4 and the left Windows key act on the key-up alone.
void keyUp(PhoneBookListCtrl* p, WPARAM key) {
    bool wasDown = takeKeyBit(key);
    if (key == VK_RETURN) {
        if (wasDown) PhoneBookChoose(p);
    } else if (key == VK_F1_KEY || key == VK_F2_KEY) {
        if (wasDown) handleCommand(p, GetSoftKeyCommandByKey((UINT)key));
    } else if (key == VK_ESCAPE) {
        if (wasDown) PhoneBookCancel(p);
    } else if (key == VK_F4_KEY || key == VK_LWIN_KEY) {
        SetForegroundWindow(GetParent(mainWindow()) | 1);
    }
}

// A tap outside every row (the heading, below the last row) chooses nothing: the row
// -1 would stand for every row of the list.
void doubleTap(PhoneBookListCtrl* p, LPARAM lParam) {
    // lParam packs x in the low word and y in the high word. Reading them as signed 16-bit keeps
    // points left of or above the window negative.
    LVHITTESTINFO hit = {};
    hit.pt.x = (int16_t)((uint32_t)lParam & 0xFFFF);
    hit.pt.y = (int16_t)((uint32_t)lParam >> 16);
    int32_t row = (int32_t)SendMessageW(p->window, LVM_HITTEST, 0, (LPARAM)&hit);
    if (row < 0) return;
    selectRow(p->window, row);
    PhoneBookChoose(p);
}

// Game input is closed and the main window is told (1, owner) on every focus loss. Only a picker
// that has not yet posted a result also posts a cancel with lParam 0, followed by text-input event
// 2 naming the picker window.
void focusLost(PhoneBookListCtrl* p) {
    GameInputClose();
    HWND main = mainWindow();
    SendMessageW(main, MAIN_EVENT_TEXT_INPUT, 1, (LPARAM)p->owner);
    if (p->ended) return;
    chosenNumber.clear();
    postResult(p, PHONEBOOK_RESULT_CANCELLED, 0);
    PostMessageW(main, MAIN_EVENT_TEXT_INPUT, 2, (LPARAM)p->window);
}

// The width is the title's string width plus 15 pixels. PhoneBookOpen later sets both widths
// directly.
void addColumn(HWND list, int32_t index, const wchar_t* title) {
    LVCOLUMNW column = {};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = LVCFMT_LEFT;
    column.cx = (int32_t)SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, (LPARAM)title) + 15;
    column.pszText = title;
    column.iSubItem = index;
    SendMessageW(list, LVM_INSERTCOLUMNW, (WPARAM)index, (LPARAM)&column);
}

// The number goes in column 0 of the new item. The name is set on subitem 1 of the row index
// returned, and is skipped if the insert failed.
void addRow(HWND list, int32_t index, const PhoneBookEntry& entry) {
    LVITEMW item = {};
    item.mask = LVIF_TEXT;
    item.iItem = index;
    item.pszText = const_cast<wchar_t*>(entry.number.c_str());
    int32_t row = (int32_t)SendMessageW(list, LVM_INSERTITEMW, 0, (LPARAM)&item);
    if (row < 0) return;
    LVITEMW name = {};
    name.iSubItem = 1;
    name.pszText = const_cast<wchar_t*>(entry.name.c_str());
    SendMessageW(list, LVM_SETITEMTEXTW, (WPARAM)row, (LPARAM)&name);
}

}  // namespace

std::vector<PhoneBookEntry>& PhoneBookEntries(void) { return entries; }

int32_t PhoneBookOpen(HWND owner) {
    if (openPicker != nullptr) return 0;
    // calloc zeroes the block, so ended and focusCount start at 0.
    PhoneBookListCtrl* p = (PhoneBookListCtrl*)calloc(1, sizeof(PhoneBookListCtrl));
    if (p == nullptr) return 0;
    p->owner = owner;
    openPicker = p;
    HWND main = mainWindow();
    RECT client = {0, 0, 0, 0};
    GetClientRect(main, &client);
    int32_t width = client.right - client.left, height = client.bottom - client.top;
    HWND list = CreateWindowExW(0, L"SysListView32", L"", PHONEBOOK_STYLE, client.left, client.top, width, height, main,
                                nullptr, nullptr, nullptr);
    // On failure the picker is forgotten again, leaving the state as it was before the call.
    if (list == 0) {
        openPicker = nullptr;
        free(p);
        return 0;
    }
    p->window = list;
    WNDPROC previous = SetWindowProc(list, PhoneBookWndProc);
    // If the previous procedure is already PhoneBookWndProc, keeping it would make passOn call
    // itself without end, so it is not stored.
    if (previous != PhoneBookWndProc) listViewProc = previous;
    MoveWindow(list, client.left, client.top, width, height, 0);

    SetSoftKeyLabel(TEXTBOX_SOFTKEY_LEFT, PHONEBOOK_COMMAND_CHOOSE, L"OK");
    SetSoftKeyLabel(TEXTBOX_SOFTKEY_RIGHT, PHONEBOOK_COMMAND_CANCEL, L"Cancel");

    addColumn(list, 0, L"Phone");
    addColumn(list, 1, L"Name");
    // The columns split the width; for a width of 240 they are 120 and 115.
    SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, width / 2);
    SendMessageW(list, LVM_SETCOLUMNWIDTH, 1, width / 2 - 5);

    for (size_t k = 0; k < entries.size(); k++) addRow(list, (int32_t)k, entries[k]);
    // Row 0 is selected, so Return with no movement chooses the first entry.
    if (SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) > 0) selectRow(list, 0);

    ShowWindow(list, SW_SHOW);
    UpdateWindow(list);
    // SetFocus leads to WM_SETFOCUS, which opens game input.
    SetFocus(list);
    return 1;
}

void PhoneBookClose(void) {
    PhoneBookListCtrl* p = openPicker;
    if (p == nullptr) return;
    // openPicker is cleared only after DestroyWindow, so messages sent during destruction still
    // find the picker.
    DestroyWindow(p->window);
    openPicker = nullptr;
    free(p);
}

std::wstring PhoneBookChosenNumber(void) { return chosenNumber; }

HWND PhoneBookWindow(void) { return openPicker != nullptr ? openPicker->window : 0; }

HWND PhoneBookOwner(void) { return openPicker != nullptr ? openPicker->owner : 0; }

LRESULT PhoneBookWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages for any other window go straight to the list view procedure.
    PhoneBookListCtrl* p = openPicker != nullptr && openPicker->window == hwnd ? openPicker : nullptr;
    if (p == nullptr) return passOn(hwnd, message, wParam, lParam);
    switch (message) {
        case WM_KEYDOWN:
            trace("WM_KEYDOWN", message, wParam, lParam);
            setKeyBit(wParam);
            break;
        case WM_KEYUP:
            trace("WM_KEYUP", message, wParam, lParam);
            keyUp(p, wParam);
            break;
        case WM_COMMAND: {
            trace("WM_COMMAND", message, wParam, lParam);
            // The low word of wParam is the control id, here one of the two soft keys.
            int32_t id = (int32_t)(wParam & 0xFFFF);
            if (id == TEXTBOX_SOFTKEY_LEFT || id == TEXTBOX_SOFTKEY_RIGHT) handleCommand(p, GetSoftKeyCommand(id));
            break;
        }
        case WM_LBUTTONDBLCLK:
            trace("WM_LBUTTONDBLCLK", message, wParam, lParam);
            doubleTap(p, lParam);
            break;
        case WM_SETFOCUS:
            trace("WM_SETFOCUS", message, wParam, lParam);
            p->focusCount++;
            // The main window is told that text input is on (1) for this window, and game input
            // opens. focusLost undoes both.
            SendMessageW(mainWindow(), MAIN_EVENT_TEXT_INPUT, 1, (LPARAM)hwnd);
            GameInputOpen();
            break;
        case WM_KILLFOCUS:
            trace("WM_KILLFOCUS", message, wParam, lParam);
            focusLost(p);
            break;
        case WM_ACTIVATE:
            trace("WM_ACTIVATE", message, wParam, lParam);
            break;
        case WM_SETTINGCHANGE:
            trace("WM_SETTINGCHANGE", message, wParam, lParam);
            break;
        default:
            break;
    }
    return passOn(hwnd, message, wParam, lParam);
}

// Closing first lets the window's destruction run against the old state. The entries, the number
// and the held keys are cleared afterwards.
void PhoneBookReset(void) {
    PhoneBookClose();
    entries.clear();
    chosenNumber.clear();
    memset(keyDown, 0, sizeof keyDown);
}
