// The phone-book picker opened from a phone-number text box: what it shows, how keys,
// soft keys and double taps choose or cancel, that one picker gives exactly one result,
// and how the text box takes the result (filtered number, focus and soft keys back).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "host/common/hosttrace.h"
#include "host/vm/phonebook.h"
#include "host/vm/shell/peer_windows.h"
#include "host/vm/textboxpeer.h"
#include "host/vm/vmshell.h"
#include "platform/edit.h"
#include "platform/gapi.h"
#include "platform/listview.h"
#include "toolkit/guitk_start.h"
#include "toolkit/text_fixture.h"
#include "vm/services/glue/winmsg_ids.h"

namespace {

// MAIN_EVENT_TEXT_INPUT as the main window got it: wParam and lParam, and whether it
// was posted (it came through the queue).
struct Notice {
    WPARAM wParam;
    HWND window;
    bool posted;
    bool operator==(const Notice& o) const { return wParam == o.wParam && window == o.window && posted == o.posted; }
};
std::ostream& operator<<(std::ostream& os, const Notice& n) {
    return os << "{" << n.wParam << ", 0x" << std::hex << n.window << std::dec << (n.posted ? ", posted}" : "}");
}

std::vector<Notice>& notices() {
    static std::vector<Notice> list;
    return list;
}
bool& dispatching() {
    static bool on = false;
    return on;
}

LRESULT mainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == MAIN_EVENT_GUI) return PeerOnMainEventGui(hwnd, message, wParam, lParam);
    if (message == MAIN_EVENT_TEXT_INPUT) {
        notices().push_back({wParam, (HWND)lParam, dispatching()});
        return (LRESULT)wParam;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

std::vector<std::string>& traceLines() {
    static std::vector<std::string> lines;
    return lines;
}

class PhoneBookTest : public TextEntryTest {
protected:
    static constexpr PeerWindowClasses CLASSES = {L"PhoneBookTestMain", L"PhoneBookTestOther"};
    HWND main = 0;
    HWND other = 0;
    std::vector<int32_t> boxes;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(makePeerMainWindow(CLASSES, mainProc, &main));
        other = CreateWindowExW(0, CLASSES.other, L"", 0, 0, 0, 10, 10, 0, nullptr, nullptr, nullptr);
        ASSERT_NE(0u, other);
        TextBoxPeerReset();
        PhoneBookReset();
        TextBoxPeerSetMainWindow(main);
        GuiTkPeers.MgurInit = MgurInit;
        notices().clear();
        ASSERT_NO_FATAL_FAILURE(TextEntryTest::SetUp());
        GuiTkEditorPeerHooks editors = DefaultGuiTkEditorPeers;
        editors.MgurClampTextSize = MgurClampTextSize;
        GuiTkEditorPeers = editors;
    }
    void TearDown() override {
        HostTraceSetHook(nullptr);
        PhoneBookReset();
        EXPECT_EQ(0u, PhoneBookWindow());
        SetFocus(0);
        for (int32_t c : boxes) KivTextBoxDelete(c);
        TextEntryTest::TearDown();
        GuiTkPeers = DefaultGuiTkPeers;
        dropPeerWindows(CLASSES, main, other);
        TextBoxPeerReset();
        pump();  // nothing is left in the queue for the next case
    }

    // A text box being edited (its control has the focus), holding text.
    HWND editedBox(int32_t constraints, const std::u16string& text, int32_t maxSize = -1) {
        int32_t c = KivTextBoxCreate(0);
        EXPECT_NE(-1, c);
        if (c == -1) return 0;
        boxes.push_back(c);
        if (maxSize >= 0) KivTextInputSetMaxSize(c, maxSize);
        KivTextInputSetConstraints(c, constraints);
        EXPECT_EQ(0, setText(c, text));
        CompSetState(c, GUITK_STATE_FOCUSED);
        CompSetState(c, GUITK_STATE_ACTIVE);
        HWND control = TextBoxPeerWindow(c);
        EXPECT_EQ(control, GetFocus());
        return control;
    }
    // The "PhoneBook" soft key of the box (the menu bar's right button); the picker.
    static HWND openFrom(HWND control) {
        SendMessageW(control, WM_COMMAND, TEXTBOX_SOFTKEY_RIGHT, 0);
        return PhoneBookWindow();
    }
    static void setEntries(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> list) {
        PhoneBookEntries().clear();
        for (const auto& e : list) PhoneBookEntries().push_back({e.first, e.second});
    }

    // The results waiting for the owner, taken from the queue without handling them;
    // everything else posted is handled (the queue takes no filter).
    static std::vector<MSG> takeResults() {
        std::vector<MSG> out;
        dispatching() = true;
        MSG msg;
        while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_PHONEBOOK_END) {
                out.push_back(msg);
            } else {
                DispatchMessageW(&msg);
            }
        }
        dispatching() = false;
        return out;
    }
    // Handles everything posted (the owner's result, the main window's notices).
    static void pump() {
        dispatching() = true;
        MSG msg;
        while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        dispatching() = false;
    }
    static void key(HWND hwnd, WPARAM vk, bool down = true, bool up = true) {
        if (down) SendMessageW(hwnd, WM_KEYDOWN, vk, 0);
        if (up) SendMessageW(hwnd, WM_KEYUP, vk, 0);
    }

    static std::wstring cell(HWND list, int32_t row, int32_t column) {
        wchar_t text[64] = L"";
        LVITEMW item = {};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = 64;
        SendMessageW(list, LVM_GETITEMTEXTW, (WPARAM)row, (LPARAM)&item);
        return text;
    }
    static std::u16string controlText(HWND control) {
        int32_t n = (int32_t)SendMessageW(control, WM_GETTEXTLENGTH, 0, 0);
        std::vector<wchar_t> text((size_t)n + 1);
        SendMessageW(control, WM_GETTEXT, (WPARAM)n + 1, (LPARAM)text.data());
        return std::u16string(text.begin(), text.begin() + n);
    }
    // A point inside the row (the first y whose hit test gives it, one pixel down).
    static LPARAM rowPoint(HWND list, int32_t row) {
        for (int32_t y = 0; y < 320; y++) {
            LVHITTESTINFO hit = {};
            hit.pt = {20, y};
            if (SendMessageW(list, LVM_HITTEST, 0, (LPARAM)&hit) == row) return (LPARAM)((y + 1) << 16 | 20);
        }
        ADD_FAILURE() << "row " << row << " is not on the screen";
        return 0;
    }
};

// The text box of every case below keeps this text unless a number replaces it.
const std::u16string kTyped = u"555";

TEST_F(PhoneBookTest, EmptyListShowsTwoColumnsAndNoRows) {
    HWND control = editedBox(GUITK_CONSTRAINT_PHONENUMBER, kTyped);
    EXPECT_EQ(TEXTBOX_COMMAND_PHONEBOOK, GetSoftKeyCommand(TEXTBOX_SOFTKEY_RIGHT));
    notices().clear();
    HWND list = openFrom(control);
    ASSERT_NE(0u, list);
    EXPECT_EQ(1, TextBoxGetInputFlags().phoneBookOpen);
    EXPECT_EQ(0, TextBoxGetInputFlags().focusReturnPending) << "the picker is no other program";
    EXPECT_EQ(0, TextBoxGetInputFlags().focusLostToOtherApp);
    EXPECT_EQ(list, GetFocus());
    EXPECT_EQ(main, GetParent(list));
    wchar_t cls[32] = L"";
    GetClassNameW(list, cls, 32);
    EXPECT_STREQ(L"SysListView32", cls);
    EXPECT_TRUE(IsWindowVisible(list));
    RECT r, client;
    GetWindowRect(list, &r);
    GetClientRect(main, &client);
    EXPECT_EQ(client.right - client.left, r.right - r.left) << "over the whole client area";
    EXPECT_EQ(client.bottom - client.top, r.bottom - r.top);
    EXPECT_EQ(120, SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0)) << "half the width";
    EXPECT_EQ(115, SendMessageW(list, LVM_GETCOLUMNWIDTH, 1, 0)) << "half the width less 5";
    EXPECT_EQ(0, SendMessageW(list, LVM_GETCOLUMNWIDTH, 2, 0)) << "two columns only";
    EXPECT_EQ(0, SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    EXPECT_EQ(-1, SendMessageW(list, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED));
    EXPECT_STREQ(L"OK", GetSoftKeyLabel(TEXTBOX_SOFTKEY_LEFT));
    EXPECT_STREQ(L"Cancel", GetSoftKeyLabel(TEXTBOX_SOFTKEY_RIGHT));
    EXPECT_EQ(PHONEBOOK_COMMAND_CHOOSE, GetSoftKeyCommand(TEXTBOX_SOFTKEY_LEFT));
    EXPECT_EQ(PHONEBOOK_COMMAND_CANCEL, GetSoftKeyCommand(TEXTBOX_SOFTKEY_RIGHT));
    EXPECT_EQ(1, GameInputOpenCount());
    EXPECT_EQ((std::vector<Notice>{{1, list, false}}), notices()) << "the main window's text input is the picker";
}

// Every way out of an empty picker: one result for the owner, and the box as it was
// with its focus and soft keys back.
TEST_F(PhoneBookTest, EmptyListEndsWithoutChangingTheText) {
    struct Case {
        const char* name;
        UINT message;  // WM_COMMAND: the menu-bar button in wParam; WM_KEYUP: a key pressed
        WPARAM wParam;
        WPARAM result;
    };
    const Case cases[] = {
        {"OK soft key", WM_COMMAND, TEXTBOX_SOFTKEY_LEFT, PHONEBOOK_RESULT_CHOSEN},
        {"Cancel soft key", WM_COMMAND, TEXTBOX_SOFTKEY_RIGHT, PHONEBOOK_RESULT_CANCELLED},
        {"left hardware soft key", WM_KEYUP, VK_SOFT1, PHONEBOOK_RESULT_CHOSEN},
        {"right hardware soft key", WM_KEYUP, VK_SOFT2, PHONEBOOK_RESULT_CANCELLED},
        {"Enter", WM_KEYUP, VK_RETURN, PHONEBOOK_RESULT_CHOSEN},
        {"Back", WM_KEYUP, VK_ESCAPE, PHONEBOOK_RESULT_CANCELLED},
    };
    for (const Case& k : cases) {
        HWND control = editedBox(GUITK_CONSTRAINT_PHONENUMBER, kTyped);
        HWND list = openFrom(control);
        ASSERT_NE(0u, list) << k.name;
        notices().clear();
        if (k.message == WM_COMMAND) {
            SendMessageW(list, WM_COMMAND, k.wParam, 0);
        } else {
            key(list, k.wParam);
        }
        std::vector<MSG> results = takeResults();
        ASSERT_EQ(1u, results.size()) << k.name;
        EXPECT_EQ(control, results[0].hwnd) << k.name;
        EXPECT_EQ(k.result, results[0].wParam) << k.name;
        EXPECT_EQ((LPARAM)control, results[0].lParam) << k.name;
        EXPECT_EQ(L"", PhoneBookChosenNumber()) << k.name;
        EXPECT_EQ(list, PhoneBookWindow()) << k.name << ": open until the owner has the result";
        DispatchMessageW(&results[0]);
        EXPECT_EQ(0u, PhoneBookWindow()) << k.name;
        EXPECT_FALSE(IsWindow(list)) << k.name;
        EXPECT_EQ(0, TextBoxGetInputFlags().phoneBookOpen) << k.name;
        EXPECT_EQ(kTyped, controlText(control)) << k.name;
        EXPECT_EQ(control, GetFocus()) << k.name;
        EXPECT_EQ((std::vector<Notice>{{1, control, false}}), notices())
            << k.name << ": the main window hears of the box again";
        EXPECT_EQ(TEXTBOX_COMMAND_PHONEBOOK, GetSoftKeyCommand(TEXTBOX_SOFTKEY_RIGHT)) << k.name;
        EXPECT_EQ(TEXTBOX_COMMAND_LEAVE, GetSoftKeyCommand(TEXTBOX_SOFTKEY_LEFT)) << k.name;
        EXPECT_EQ(1, GameInputOpenCount()) << k.name;
        pump();
        EXPECT_TRUE(takeResults().empty()) << k.name;
    }
}

TEST_F(PhoneBookTest, EntriesShownNumberThenNameInOrder) {
    setEntries({{L"Alice", L"+49 30 1"}, {L"Bob", L"0301234"}, {L"Carol", L"112"}});
    HWND list = openFrom(editedBox(GUITK_CONSTRAINT_PHONENUMBER, kTyped));
    ASSERT_NE(0u, list);
    ASSERT_EQ(3, SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    const wchar_t* expected[3][2] = {{L"+49 30 1", L"Alice"}, {L"0301234", L"Bob"}, {L"112", L"Carol"}};
    for (int32_t row = 0; row < 3; row++) {
        EXPECT_EQ(expected[row][0], cell(list, row, 0)) << "row " << row;
        EXPECT_EQ(expected[row][1], cell(list, row, 1)) << "row " << row;
    }
    EXPECT_EQ((LRESULT)(LVIS_SELECTED | LVIS_FOCUSED),
              SendMessageW(list, LVM_GETITEMSTATE, 0, LVIS_SELECTED | LVIS_FOCUSED))
        << "row 0 selected and focused";
    EXPECT_EQ(0, SendMessageW(list, LVM_GETITEMSTATE, 1, LVIS_SELECTED | LVIS_FOCUSED));
    EXPECT_EQ(0, SendMessageW(list, LVM_GETTOPINDEX, 0, 0));
}

// A chosen row's number goes into the box: a leading "+" and the digits, cut to the
// maximum size, with the caret at the start.
TEST_F(PhoneBookTest, ChosenNumberReplacesTheText) {
    struct Case {
        const char* name;
        int32_t maxSize;
        std::vector<std::pair<UINT, WPARAM>> steps;  // key presses, or WM_COMMAND buttons
        int32_t tapRow;                              // -1: no double tap
        std::wstring number;
        std::u16string text;
    };
    const std::vector<std::pair<UINT, WPARAM>> ok = {{WM_COMMAND, TEXTBOX_SOFTKEY_LEFT}};
    const Case cases[] = {
        {"OK on row 0", -1, ok, -1, L"+49 (0) 30-123", u"+49030123"},
        {"OK on row 0, maximum size 6", 6, ok, -1, L"+49 (0) 30-123", u"+49030"},
        {"Down, then OK",
         -1,
         {{WM_KEYDOWN, VK_DOWN}, {WM_COMMAND, TEXTBOX_SOFTKEY_LEFT}},
         -1,
         L"030 / 1234",
         u"0301234"},
        {"Down, Down, then Enter",
         -1,
         {{WM_KEYDOWN, VK_DOWN}, {WM_KEYDOWN, VK_DOWN}, {WM_KEYDOWN, VK_RETURN}},
         -1,
         L"11+2",
         u"112"},
        {"Down, then the left hardware soft key",
         -1,
         {{WM_KEYDOWN, VK_DOWN}, {WM_KEYDOWN, VK_SOFT1}},
         -1,
         L"030 / 1234",
         u"0301234"},
        {"double tap on row 2", -1, {}, 2, L"11+2", u"112"},
        {"double tap on row 1", -1, {}, 1, L"030 / 1234", u"0301234"},
        {"a number with no digit", -1, {{WM_KEYDOWN, VK_END}, {WM_COMMAND, TEXTBOX_SOFTKEY_LEFT}}, -1, L"N/A", kTyped},
    };
    for (const Case& k : cases) {
        setEntries({{L"Alice", L"+49 (0) 30-123"}, {L"Bob", L"030 / 1234"}, {L"Carol", L"11+2"}, {L"Nobody", L"N/A"}});
        HWND control = editedBox(GUITK_CONSTRAINT_PHONENUMBER, kTyped, k.maxSize);
        HWND list = openFrom(control);
        ASSERT_NE(0u, list) << k.name;
        for (const auto& step : k.steps) {
            if (step.first == WM_COMMAND) {
                SendMessageW(list, WM_COMMAND, step.second, 0);
            } else {
                key(list, step.second);
            }
        }
        if (k.tapRow >= 0) SendMessageW(list, WM_LBUTTONDBLCLK, 0, rowPoint(list, k.tapRow));
        std::vector<MSG> results = takeResults();
        ASSERT_EQ(1u, results.size()) << k.name;
        EXPECT_EQ(PHONEBOOK_RESULT_CHOSEN, results[0].wParam) << k.name;
        EXPECT_EQ(k.number, PhoneBookChosenNumber()) << k.name << ": the row's text as it is";
        DispatchMessageW(&results[0]);
        EXPECT_EQ(k.text, controlText(control)) << k.name;
        DWORD start = 1, end = 1;
        SendMessageW(control, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
        DWORD caret = k.text == kTyped ? (DWORD)kTyped.size() : 0;  // a kept text keeps its caret
        EXPECT_EQ(caret, start) << k.name;
        EXPECT_EQ(caret, end) << k.name;
        EXPECT_EQ(0u, PhoneBookWindow()) << k.name;
        EXPECT_EQ(control, GetFocus()) << k.name;
        // the component takes the text when editing ends
        int32_t c = PeerWindowMapFind(control);
        CompSetState(c, GUITK_STATE_ENABLED);
        int32_t t = KivTextInputGetText(c);
        EXPECT_EQ(k.text, t == -1 ? u"" : contentOf(t)) << k.name;
    }
}

// A key-up counts only when its key-down reached the picker; a double tap on no row
// chooses nothing.
TEST_F(PhoneBookTest, StrayKeyUpsAndTapsOutsideTheRowsDoNothing) {
    setEntries({{L"Alice", L"123"}});
    HWND control = editedBox(GUITK_CONSTRAINT_PHONENUMBER, kTyped);
    SendMessageW(control, WM_KEYDOWN, VK_ESCAPE, 0);  // Back went down on the text box
    HWND list = openFrom(control);
    ASSERT_NE(0u, list);
    struct Case {
        const char* name;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    const Case cases[] = {
        {"Enter up", WM_KEYUP, VK_RETURN, 0},
        {"Back up, down on the text box", WM_KEYUP, VK_ESCAPE, 0},
        {"left soft key up", WM_KEYUP, VK_SOFT1, 0},
        {"right soft key up", WM_KEYUP, VK_SOFT2, 0},
        {"a key code past the set", WM_KEYUP, 0x10D, 0},
        {"double tap on the heading", WM_LBUTTONDBLCLK, 0, (LPARAM)(1 << 16 | 20)},
        {"double tap below the rows", WM_LBUTTONDBLCLK, 0, (LPARAM)(300 << 16 | 20)},
        {"a menu id of no soft key", WM_COMMAND, 403, 0},
    };
    for (const Case& k : cases) {
        SendMessageW(list, k.message, k.wParam, k.lParam);
        EXPECT_TRUE(takeResults().empty()) << k.name;
        EXPECT_EQ(list, PhoneBookWindow()) << k.name;
    }
    // a key-down that reached it arms its key-up once
    key(list, VK_RETURN);
    EXPECT_EQ(1u, takeResults().size());
}

// Two results cannot leave one picker: a focus loss after OK posts nothing, and
// nothing tells the main window the focus went elsewhere.
TEST_F(PhoneBookTest, FocusLossAfterAResultPostsNothing) {
    setEntries({{L"Alice", L"123"}});
    HWND control = editedBox(GUITK_CONSTRAINT_PHONENUMBER, kTyped);
    HWND list = openFrom(control);
    ASSERT_NE(0u, list);
    SendMessageW(list, WM_COMMAND, TEXTBOX_SOFTKEY_LEFT, 0);
    notices().clear();
    SetFocus(other);
    std::vector<MSG> results = takeResults();
    ASSERT_EQ(1u, results.size());
    EXPECT_EQ(PHONEBOOK_RESULT_CHOSEN, results[0].wParam);
    // nor may a later key: it would overwrite the number before the owner reads it
    struct Later {
        const char* name;
        UINT message;
        WPARAM wParam;
    };
    const Later later[] = {{"Back", WM_KEYUP, VK_ESCAPE},
                           {"Enter", WM_KEYUP, VK_RETURN},
                           {"Cancel soft key", WM_COMMAND, TEXTBOX_SOFTKEY_RIGHT},
                           {"OK soft key", WM_COMMAND, TEXTBOX_SOFTKEY_LEFT}};
    for (const Later& k : later) {
        if (k.message == WM_KEYUP) {
            key(list, k.wParam);
        } else {
            SendMessageW(list, WM_COMMAND, k.wParam, 0);
        }
        EXPECT_TRUE(takeResults().empty()) << k.name << " after the result";
        EXPECT_EQ(L"123", PhoneBookChosenNumber()) << k.name;
    }
    DispatchMessageW(&results[0]);
    pump();
    EXPECT_EQ((std::vector<Notice>{{1, control, false}}), notices()) << "no focus-lost notice";
    EXPECT_EQ(u"123", controlText(control));
    EXPECT_EQ(other, GetFocus()) << "the focus stays where the user put it";
}

// Losing the focus without a result cancels with no owner named, and tells the main
// window that the focus went elsewhere; the owner then leaves the focus there.
TEST_F(PhoneBookTest, FocusLossWithoutAResultCancels) {
    setEntries({{L"Alice", L"123"}});
    HWND control = editedBox(GUITK_CONSTRAINT_PHONENUMBER, kTyped);
    HWND list = openFrom(control);
    ASSERT_NE(0u, list);
    notices().clear();
    SetFocus(other);
    EXPECT_EQ(0, GameInputOpenCount());
    std::vector<MSG> results = takeResults();
    ASSERT_EQ(1u, results.size());
    EXPECT_EQ(PHONEBOOK_RESULT_CANCELLED, results[0].wParam);
    EXPECT_EQ(0, results[0].lParam);
    EXPECT_EQ(control, results[0].hwnd);
    DispatchMessageW(&results[0]);
    pump();
    EXPECT_EQ((std::vector<Notice>{{1, control, false}, {2, list, true}}), notices());
    EXPECT_EQ(0u, PhoneBookWindow());
    EXPECT_EQ(0, TextBoxGetInputFlags().phoneBookOpen);
    EXPECT_EQ(kTyped, controlText(control));
    EXPECT_EQ(other, GetFocus());
}

TEST_F(PhoneBookTest, SecondOpenWhileOneIsOpenChangesNothing) {
    setEntries({{L"Alice", L"123"}});
    HWND control = editedBox(GUITK_CONSTRAINT_PHONENUMBER, kTyped);
    HWND list = openFrom(control);
    ASSERT_NE(0u, list);
    SendMessageW(list, WM_KEYDOWN, VK_DOWN, 0);
    setEntries({{L"Bob", L"456"}, {L"Carol", L"789"}});
    EXPECT_EQ(0, PhoneBookOpen(control));
    EXPECT_EQ(0, PhoneBookOpen(other));
    EXPECT_EQ(list, PhoneBookWindow());
    EXPECT_EQ(list, GetFocus());
    EXPECT_EQ(1, SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    // the box's own hot key (F2) does not open a second one either, nor clear the flag
    SendMessageW(control, WM_HOTKEY, 2, (LPARAM)(VK_F2 << 16));
    EXPECT_EQ(list, PhoneBookWindow());
    EXPECT_EQ(1, TextBoxGetInputFlags().phoneBookOpen);
    SendMessageW(list, WM_COMMAND, TEXTBOX_SOFTKEY_LEFT, 0);
    pump();
    EXPECT_EQ(u"123", controlText(control));
    EXPECT_EQ(0u, PhoneBookWindow());
    PhoneBookClose();  // a close with none open does nothing
    EXPECT_EQ(1, PhoneBookOpen(control)) << "a new one opens once the first is gone";
}

// The box is deleted while its picker is open (the MIDlet changed screens): the picker
// goes with it, nothing is posted to the dead control, and a later focus loss counts as
// one again.
TEST_F(PhoneBookTest, DeletingTheBoxClosesItsPicker) {
    setEntries({{L"Alice", L"123"}});
    HWND control = editedBox(GUITK_CONSTRAINT_PHONENUMBER, kTyped);
    HWND list = openFrom(control);
    ASSERT_NE(0u, list);
    ASSERT_EQ(control, PhoneBookOwner());
    int32_t c = boxes.back();
    boxes.pop_back();
    KivTextBoxDelete(c);
    pump();
    EXPECT_EQ(0u, PhoneBookWindow());
    EXPECT_EQ(0, TextBoxGetInputFlags().phoneBookOpen);
    EXPECT_TRUE(takeResults().empty());
}

// Only a phone-number box opens the picker, by its soft key or the F2 hot key.
TEST_F(PhoneBookTest, OnlyAPhoneNumberBoxOpensThePicker) {
    struct Case {
        const char* name;
        int32_t constraints;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        bool opens;
    };
    const Case cases[] = {
        {"phone number, soft key", GUITK_CONSTRAINT_PHONENUMBER, WM_COMMAND, TEXTBOX_SOFTKEY_RIGHT, 0, true},
        {"phone number, F2 hot key", GUITK_CONSTRAINT_PHONENUMBER, WM_HOTKEY, 2, (LPARAM)(VK_F2 << 16), true},
        {"numeric, soft key", GUITK_CONSTRAINT_NUMERIC, WM_COMMAND, TEXTBOX_SOFTKEY_RIGHT, 0, false},
        {"any, F2 hot key", GUITK_CONSTRAINT_ANY, WM_HOTKEY, 2, (LPARAM)(VK_F2 << 16), false},
    };
    for (const Case& k : cases) {
        HWND control = editedBox(k.constraints, u"1");
        SendMessageW(control, k.message, k.wParam, k.lParam);
        EXPECT_EQ(k.opens, PhoneBookWindow() != 0) << k.name;
        EXPECT_EQ(k.opens ? 1 : 0, TextBoxGetInputFlags().phoneBookOpen) << k.name;
        if (HWND list = PhoneBookWindow()) {
            key(list, VK_ESCAPE);
            pump();
        }
        EXPECT_EQ(0, TextBoxGetInputFlags().phoneBookOpen) << k.name;
    }
}

TEST_F(PhoneBookTest, MessagesAreTraced) {
    HWND list = openFrom(editedBox(GUITK_CONSTRAINT_PHONENUMBER, kTyped));
    ASSERT_NE(0u, list);
    traceLines().clear();
    HostTraceSetHook([](const char* line) { traceLines().push_back(line); });
    SendMessageW(list, WM_KEYUP, VK_RETURN, 0x00010001);
    HostTraceSetHook(nullptr);
    std::vector<std::string> mine;
    for (const std::string& l : traceLines())
        if (l.rfind("PhoneBook:", 0) == 0) mine.push_back(l);
    EXPECT_EQ(std::vector<std::string>{"PhoneBook: WM_KEYUP(0x0101 0x0000000D 0x00010001)\n"}, mine);
}

}  // namespace
