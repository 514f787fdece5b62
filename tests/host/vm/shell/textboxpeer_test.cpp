// The text box's host peer on a started toolkit: EDIT controls made, re-made and
// destroyed for the toolkit's messages, typed text filtered and carried back into the
// component when editing ends (whole, line breaks as LF), and the focus bookkeeping
// with the main window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/vm/hostglue.h"
#include "host/vm/shell/peer_windows.h"
#include "host/vm/textboxpeer.h"
#include "host/vm/vmshell.h"
#include "platform/edit.h"
#include "toolkit/guitk_label.h"
#include "toolkit/guitk_start.h"
#include "toolkit/text_fixture.h"
#include "vm/services/glue/winmsg_ids.h"

namespace {

std::vector<WPARAM>& textInputNotices() {
    static std::vector<WPARAM> list;
    return list;
}
std::vector<int32_t>& leaveKeys() {
    static std::vector<int32_t> list;
    return list;
}

LRESULT noticeRecordingMainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == MAIN_EVENT_GUI) return PeerOnMainEventGui(hwnd, message, wParam, lParam);
    if (message == MAIN_EVENT_TEXT_INPUT) {
        textInputNotices().push_back(wParam);
        return (LRESULT)wParam;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

class TextBoxPeerTest : public TextEntryTest {
protected:
    static constexpr PeerWindowClasses CLASSES = {L"PeerTestMain", L"PeerTestOther"};
    HWND main = 0;
    HWND other = 0;
    std::vector<int32_t> boxes;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(makePeerMainWindow(CLASSES, noticeRecordingMainProc, &main));
        TextBoxPeerReset();
        TextBoxPeerSetMainWindow(main);
        GuiTkPeers.MgurInit = MgurInit;
        hostGlue.postKeyEvent = [](int32_t kind, int32_t code, int32_t) {
            leaveKeys().push_back(kind);
            leaveKeys().push_back(code);
            return 1;
        };
        textInputNotices().clear();
        leaveKeys().clear();
        ASSERT_NO_FATAL_FAILURE(TextEntryTest::SetUp());
        GuiTkEditorPeerHooks editors = DefaultGuiTkEditorPeers;
        editors.MgurClampTextSize = MgurClampTextSize;
        GuiTkEditorPeers = editors;
    }
    void TearDown() override {
        for (int32_t c : boxes) KivTextBoxDelete(c);
        EXPECT_EQ(0, PeerWindowMapCount()) << "every control left the map";
        TextEntryTest::TearDown();
        GuiTkPeers = DefaultGuiTkPeers;
        hostGlue = hostGlueDefaults;
        SetFocus(0);
        dropPeerWindows(CLASSES, main, other);
        TextBoxPeerReset();
    }

    int32_t make(int32_t maxSize = -1, int32_t constraints = 0) {
        int32_t c = KivTextBoxCreate(0);
        EXPECT_NE(-1, c);
        if (c == -1) return c;
        boxes.push_back(c);
        if (maxSize >= 0) KivTextInputSetMaxSize(c, maxSize);
        KivTextInputSetConstraints(c, constraints);
        return c;
    }
    static std::u16string componentText(int32_t c) {
        int32_t t = KivTextInputGetText(c);
        return t == -1 ? u"" : contentOf(t);
    }
    static std::u16string controlText(HWND control) {
        int32_t n = (int32_t)SendMessageW(control, WM_GETTEXTLENGTH, 0, 0);
        std::vector<wchar_t> text((size_t)n + 1);
        SendMessageW(control, WM_GETTEXT, (WPARAM)n + 1, (LPARAM)text.data());
        return std::u16string(text.begin(), text.begin() + n);
    }
    // Typed as the desktop's text input delivers it (lParam 1); a CR with lParam 0 is
    // what Down at the end of the text sends.
    static void type(HWND control, const std::u16string& s, LPARAM lParam = 1) {
        for (char16_t ch : s) SendMessageW(control, WM_CHAR, (WPARAM)ch, lParam);
    }
    static void startEditing(int32_t c) {
        CompSetState(c, GUITK_STATE_FOCUSED);
        CompSetState(c, GUITK_STATE_ACTIVE);
    }
    static void endEditing(int32_t c) { CompSetState(c, GUITK_STATE_ENABLED); }
};

TEST_F(TextBoxPeerTest, ControlsFollowCreationReCreationAndDeletion) {
    int32_t c = make();
    HWND first = TextBoxPeerWindow(c);
    ASSERT_NE(0u, first);
    EXPECT_EQ(c, PeerWindowMapFind(first));
    EXPECT_EQ(1, PeerWindowMapCount());
    EXPECT_FALSE(IsWindowVisible(first)) << "a new control waits for the show message";
    KivTextInputSetPassword(c, 1);
    HWND password = TextBoxPeerWindow(c);
    EXPECT_FALSE(IsWindow(first)) << "the old control is destroyed";
    EXPECT_EQ('*', SendMessageW(password, EM_GETPASSWORDCHAR, 0, 0));
    KivTextInputSetPassword(c, 0);
    HWND plain = TextBoxPeerWindow(c);
    EXPECT_FALSE(IsWindow(password));
    EXPECT_EQ(0, SendMessageW(plain, EM_GETPASSWORDCHAR, 0, 0)) << "no password character left behind";
    EXPECT_EQ(c, PeerWindowMapFind(plain));
    EXPECT_EQ(0, PeerWindowMapFind(password));
    EXPECT_EQ(1, PeerWindowMapCount());
}

// A box whose password mode was on before its control was made (no mode change comes
// then) still hides its text.
TEST_F(TextBoxPeerTest, ControlMadeInPasswordModeHidesTheText) {
    int32_t c = make(8);
    KivTextInputSetPassword(c, 1);
    SendMessageW(main, MAIN_EVENT_GUI, PEER_GUI_DESTROY, (LPARAM)c);
    ASSERT_EQ(0u, TextBoxPeerWindow(c));
    GuiTkMessage created = {c, GUITK_TEXTBOX_MSG_CREATED, 0, 0, 0, 0};
    SendMessageW(main, MAIN_EVENT_GUI, PEER_GUI_CREATE_MULTILINE, (LPARAM)&created);
    HWND control = TextBoxPeerWindow(c);
    ASSERT_NE(0u, control);
    EXPECT_EQ('*', SendMessageW(control, EM_GETPASSWORDCHAR, 0, 0));
    KivTextInputSetPassword(c, 0);
    EXPECT_EQ(0, SendMessageW(TextBoxPeerWindow(c), EM_GETPASSWORDCHAR, 0, 0));
}

// A title change measures the box again: with a maximum size by that many "W", else by
// the wider and taller of title and text; the title takes a second line.
TEST_F(TextBoxPeerTest, TitleChangeMeasuresTheBox) {
    const GuiTkHostServices* services = GuiTkGetHostServices();
    const MkFont* font = (const MkFont*)(uintptr_t)(uint32_t)GuiTkFontGetDefault();
    auto width = [&](const std::u16string& s) {
        return services->fontCharsWidth(font, (const uint16_t*)s.data(), (int32_t)s.size());
    };
    const int32_t line = services->fontGetHeight(font);
    struct Case {
        const char* name;
        int32_t maxSize;
        std::u16string text, title;
        int32_t width, height;
    };
    const Case cases[] = {
        {"maximum size 10 and a title", 10, u"", u"Name", width(u"WWWWWWWWWW") + 8, (line + 5) * 2},
        {"a title wider than the text", -1, u"ab", u"Title", width(u"Title") + 8, (line + 5) * 2},
        {"a text of two lines and a title", -1, u"abcdefgh\nx", u"T", width(u"abcdefgh") + 8, (2 * line + 5) * 2},
    };
    for (const Case& k : cases) {
        int32_t c = make(k.maxSize);
        ASSERT_EQ(0, setText(c, k.text));
        ASSERT_EQ(0, KivTextInputSetTitle(c, (const uint16_t*)k.title.data(), (int32_t)k.title.size())) << k.name;
        EXPECT_EQ(k.width, CompGetPreferredWidth(c)) << k.name;
        EXPECT_EQ(k.height, CompGetPreferredHeight(c)) << k.name;
        EXPECT_EQ(k.width, CompGetMinimumWidth(c)) << k.name;
        EXPECT_EQ(k.height, CompGetMinimumHeight(c)) << k.name;
    }
}

// Long texts, with and without line breaks, come back whole when editing ends, up to the
// maximum size: one more unit is typed and the whole text is then the component's.
TEST_F(TextBoxPeerTest, EditingEndsWithTheWholeText) {
    struct Case {
        const char* name;
        int32_t length;
        bool lines;
    };
    const Case cases[] = {
        {"256 units", 256, false},       {"260 units", 260, false},   {"512 units", 512, false},
        {"600 units, lines", 600, true}, {"4999 units", 4999, false}, {"4999 units, lines", 4999, true},
    };
    for (const Case& k : cases) {
        int32_t c = make(k.length + 1);
        std::u16string text;
        for (int32_t i = 0; i < k.length; i++) text += k.lines && i % 10 == 9 ? u'\n' : (char16_t)(u'a' + i % 26);
        ASSERT_EQ(0, setText(c, text)) << k.name;
        HWND control = TextBoxPeerWindow(c);
        std::u16string shown = controlText(control);
        EXPECT_EQ(text.size() + (k.lines ? (size_t)k.length / 10 : 0), shown.size()) << k.name << ": all shown";
        startEditing(c);
        SendMessageW(control, EM_SETSEL, shown.size(), (LPARAM)shown.size());
        type(control, u"Z");
        type(control, u"Y") /* past the maximum size */;
        endEditing(c);
        EXPECT_EQ(text + u"Z", componentText(c)) << k.name;
        EXPECT_EQ(std::vector<int32_t>{}, host.takeFatals()) << k.name;
    }
}

// What is typed is the component's text when the MIDlet reads it, before editing ends
// (a command may come while the editor is open), and the editor stays open; a component
// no control holds is left alone.
TEST_F(TextBoxPeerTest, TypedTextIsFetchedWhileTheEditorStaysOpen) {
    struct Case {
        const char* name;
        std::u16string given, typed, fetched, ended;
    };
    const Case cases[] = {
        {"typed into an empty box", u"", u"food", u"food", u"food"},
        {"typed after the MIDlet's text", u"dog ", u"food", u"dog food", u"dog food"},
        {"a line break typed", u"", u"a\rb", u"a\nb", u"a\nb"},
        {"nothing typed", u"kept", u"", u"kept", u"kept"},
        // the MIDlet's own CR LF stays as it gave it until editing ends
        {"nothing typed after a CR LF", u"a\r\nb", u"", u"a\r\nb", u"a\nb"},
        {"typed after a CR LF", u"a\r\nb", u"c", u"a\nbc", u"a\nbc"},
    };
    for (const Case& k : cases) {
        int32_t c = make(40);
        ASSERT_EQ(0, setText(c, k.given)) << k.name;
        HWND control = TextBoxPeerWindow(c);
        startEditing(c);
        // as Down at the end of the text sends a line break
        type(control, k.typed, 0);
        MgurTextFetchEdited(c);
        EXPECT_EQ(k.fetched, componentText(c)) << k.name;
        EXPECT_EQ(GUITK_STATE_ACTIVE, CompGetState(c)) << k.name << ": the editor stays open";
        endEditing(c);
        EXPECT_EQ(k.ended, componentText(c)) << k.name << ": when editing ends";
    }
    int32_t label = KivLabelCreate(0);
    MgurTextFetchEdited(label);
    MgurTextFetchEdited(0);
    MgurTextFetchEdited(-1);
    EXPECT_EQ(std::vector<int32_t>{}, host.takeFatals()) << "a label is not asked for a text";
    KivLabelDelete(label);
}

// The maximum size 5000 is typed to the last unit, line breaks counting one each, and
// a larger maximum is clamped to it.
TEST_F(TextBoxPeerTest, MaximumSizeCountsAsTheComponentDoes) {
    int32_t c = make(6000);
    EXPECT_EQ(5000, KivTextInputGetMaxSize(c));
    std::u16string text;
    for (int32_t i = 0; i < 4998; i++) text += i % 2 ? u'\n' : u'x';
    ASSERT_EQ(0, setText(c, text));
    HWND control = TextBoxPeerWindow(c);
    startEditing(c);
    SendMessageW(control, EM_SETSEL, 7497, 7497);
    type(control, u"\r", 0);
    type(control, u"ab");
    endEditing(c);
    EXPECT_EQ(text + u"\na", componentText(c));
}

TEST_F(TextBoxPeerTest, TypedLineBreaksComeBackAsLineFeeds) {
    int32_t c = make();
    HWND control = TextBoxPeerWindow(c);
    startEditing(c);
    type(control, u"ab");
    type(control, u"\r") /* a real Enter key is swallowed */;
    SendMessageW(control, WM_KEYDOWN, VK_DOWN, 0);  // Down at the end starts a line
    type(control, u"cd");
    EXPECT_EQ(u"ab\r\ncd", controlText(control));
    endEditing(c);
    EXPECT_EQ(u"ab\ncd", componentText(c));
}

// Down at the end of the text starts a line only where the focus policy is not 1 (it
// only moves the caret elsewhere in the text); with policy 1 it adds nothing and its
// key-up leaves the box: the focus to the main window, with the leave key.
TEST_F(TextBoxPeerTest, DownKeyByFocusPolicy) {
    struct Case {
        int32_t policy;
        DWORD caret;
        std::u16string text;
        bool leaves;
    } cases[] = {
        {0, 2, u"ab\r\n", false},
        {0, 1, u"ab", false},
        {1, 2, u"ab", true},
        {1, 1, u"ab", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "policy " << k.policy << " caret " << k.caret);
        int32_t c = make();
        CompSetFocusPolicy(c, k.policy);
        HWND control = TextBoxPeerWindow(c);
        startEditing(c);
        ASSERT_EQ(control, GetFocus());
        type(control, u"ab");
        SendMessageW(control, EM_SETSEL, k.caret, k.caret);
        leaveKeys().clear();
        textInputNotices().clear();
        SendMessageW(control, WM_KEYDOWN, VK_DOWN, 0);
        EXPECT_EQ(k.text, controlText(control));
        SendMessageW(control, WM_KEYUP, VK_DOWN, 0);
        EXPECT_EQ(k.leaves ? main : control, GetFocus());
        std::vector<int32_t> leave = {(int32_t)TEXTBOX_LEAVE_KEY_KIND, (int32_t)TEXTBOX_LEAVE_KEY_CODE};
        EXPECT_EQ(k.leaves ? leave : std::vector<int32_t>{}, leaveKeys());
        // leaving is no loss of the focus to another program: the MIDlet goes on
        EXPECT_EQ(k.leaves ? std::vector<WPARAM>{0} : std::vector<WPARAM>{}, textInputNotices());
        endEditing(c);
        SetFocus(main);
    }
}

TEST_F(TextBoxPeerTest, CharacterFilterByConstraints) {
    struct Case {
        int32_t constraints;
        std::u16string before, typed, after;
    };
    const Case cases[] = {
        {GUITK_CONSTRAINT_NUMERIC, u"", u"5a-", u"5"},      {GUITK_CONSTRAINT_PHONENUMBER, u"", u"+12", u"+12"},
        {GUITK_CONSTRAINT_PHONENUMBER, u"1", u"+", u"1"},   {GUITK_CONSTRAINT_PHONENUMBER, u"", u"+", u"+"},
        {GUITK_CONSTRAINT_DECIMAL, u"", u"12.5", u"12.5"},  {GUITK_CONSTRAINT_DECIMAL, u"0", u"5", u"0"},
        {GUITK_CONSTRAINT_DECIMAL, u"", u"-0", u"-0"},      {GUITK_CONSTRAINT_DECIMAL, u"-1.", u"x", u"-1."},
        {GUITK_CONSTRAINT_DECIMAL, u"1.2", u".3", u"1.23"}, {GUITK_CONSTRAINT_EMAILADDR, u"", u"a@b", u"a@b"},
        {GUITK_CONSTRAINT_URL, u"", u"x:/", u"x:/"},        {9, u"", u"a1", u""},
    };
    for (const Case& k : cases) {
        std::string name = std::to_string(k.constraints) + " '" + std::string(k.before.begin(), k.before.end()) +
                           "' + '" + std::string(k.typed.begin(), k.typed.end()) + "'";
        int32_t c = make(-1, k.constraints);
        HWND control = TextBoxPeerWindow(c);
        std::vector<wchar_t> before(k.before.begin(), k.before.end());
        before.push_back(0);
        SendMessageW(control, WM_SETTEXT, 0, (LPARAM)before.data());
        SendMessageW(control, EM_SETSEL, k.before.size(), (LPARAM)k.before.size());
        type(control, k.typed);
        EXPECT_EQ(k.after, controlText(control)) << name;
    }
    // the text checks on their own
    EXPECT_FALSE(IsDecimalText((const uint16_t*)u"05", 2));
    EXPECT_FALSE(IsDecimalText((const uint16_t*)u"-05", 3));
    EXPECT_FALSE(IsDecimalText((const uint16_t*)u"1.2.3", 5));
    EXPECT_TRUE(IsDecimalText((const uint16_t*)u"-", 1));
    EXPECT_FALSE(IsPhoneNumberText((const uint16_t*)u"1+", 2));
    EXPECT_TRUE(IsPhoneNumberText((const uint16_t*)u"", 0));
}

TEST_F(TextBoxPeerTest, CapitalModes) {
    struct Case {
        int32_t mode;
        std::u16string typed, after;
    };
    const Case cases[] = {
        {0, u"hi there", u"hi there"},
        {1, u"hi there", u"Hi There"},
        {2, u"hi. there", u"Hi. There"},
        {2, u"hi.there", u"Hi.there"},
    };
    for (const Case& k : cases) {
        int32_t c = make();
        KivTextInputSetCapitalMode(c, k.mode);
        HWND control = TextBoxPeerWindow(c);
        type(control, k.typed);
        EXPECT_EQ(k.after, controlText(control))
            << "mode " << k.mode << " " << std::string(k.typed.begin(), k.typed.end());
    }
}

TEST_F(TextBoxPeerTest, EditingTellsTheMainWindowAndTheToolkit) {
    int32_t c = make();
    HWND control = TextBoxPeerWindow(c);
    takeEventCodes();
    startEditing(c);
    EXPECT_EQ(control, GetFocus());
    EXPECT_EQ(std::vector<WPARAM>{1}, textInputNotices());
    EXPECT_EQ(std::vector<int32_t>{GUITK_EVENT_ACTIVATED}, takeEventCodes());
    textInputNotices().clear();
    type(control, u"ok");
    endEditing(c);
    EXPECT_EQ(main, GetFocus());
    EXPECT_EQ(std::vector<WPARAM>{0}, textInputNotices());
    std::vector<int32_t> codes = takeEventCodes();
    EXPECT_NE(codes.end(), std::find(codes.begin(), codes.end(), GUITK_EVENT_EDIT_ENDED));
    EXPECT_NE(codes.end(), std::find(codes.begin(), codes.end(), GUITK_EVENT_DEACTIVATED));
    EXPECT_EQ(u"ok", componentText(c));
}

// Losing the focus to another program suspends the MIDlet and keeps the focus from
// coming back until the resume says so; the symbol menu does neither.
TEST_F(TextBoxPeerTest, FocusLostToAnotherProgramWaitsForTheResume) {
    struct Case {
        const wchar_t* className;
        WPARAM notice;  // 0: none
        int32_t pending;
    };
    const Case cases[] = {{L"PeerTestOther", 2, 1}, {L"MS_SymMenu", 0, 0}};
    for (const Case& k : cases) {
        if (wcscmp(k.className, L"MS_SymMenu") == 0) {
            WNDCLASSW wc = {};
            wc.lpfnWndProc = DefWindowProcW;
            wc.lpszClassName = L"MS_SymMenu";
            ASSERT_TRUE(RegisterClassW(&wc));
        }
        int32_t c = make();
        HWND control = TextBoxPeerWindow(c);
        startEditing(c);
        textInputNotices().clear();
        HWND to = CreateWindowExW(0, k.className, L"", 0, 0, 0, 10, 10, 0, nullptr, nullptr, nullptr);
        SendMessageW(control, WM_KILLFOCUS, (WPARAM)to, 0);
        EXPECT_EQ(k.notice ? std::vector<WPARAM>{k.notice} : std::vector<WPARAM>{}, textInputNotices());
        EXPECT_EQ(k.pending, TextBoxGetInputFlags().focusReturnPending);
        EXPECT_EQ(k.pending, TextBoxGetInputFlags().focusLostToOtherApp);
        EXPECT_EQ(0, SendMessageW(control, VM_TEXT_BOX_SET_VM_STATE, 1, 0));
        EXPECT_EQ(0, TextBoxGetInputFlags().focusReturnPending) << "the resume clears it";
        DestroyWindow(to);
        TextBoxPeerReset();
        TextBoxPeerSetMainWindow(main);
        PeerWindowMapAdd(control, c);
        endEditing(c);
    }
    UnregisterClassW(L"MS_SymMenu", nullptr);
}

// The desktop's focus leaving while a text box is edited reaches the control itself, as a
// loss to no window of ours: it asks for the pause; when the focus comes back the control
// passes it to the main window until the resume.
TEST_F(TextBoxPeerTest, TheDesktopsFocusLeavingWhileEditingAsksForThePause) {
    auto takeQueue = [] {
        MSG msg;
        while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    };
    int32_t c = make();
    HWND control = TextBoxPeerWindow(c);
    startEditing(c);
    ASSERT_EQ(control, GetFocus());
    textInputNotices().clear();
    WindowDesktopFocus(0);
    takeQueue();
    EXPECT_EQ(std::vector<WPARAM>{2}, textInputNotices());
    EXPECT_EQ(1, TextBoxGetInputFlags().focusReturnPending);
    EXPECT_EQ(1, TextBoxGetInputFlags().focusLostToOtherApp);
    WindowDesktopFocus(1);
    takeQueue();
    EXPECT_EQ(main, GetFocus()) << "the control passes the focus on until the resume";
    EXPECT_EQ(0, SendMessageW(control, VM_TEXT_BOX_SET_VM_STATE, 1, 0));
    EXPECT_EQ(0, TextBoxGetInputFlags().focusReturnPending) << "the resume clears it";
    TextBoxPeerReset();
    TextBoxPeerSetMainWindow(main);
    PeerWindowMapAdd(control, c);
    endEditing(c);
}

TEST_F(TextBoxPeerTest, SoftKeyLeavesTheTextBox) {
    int32_t c = make();
    HWND control = TextBoxPeerWindow(c);
    startEditing(c);
    EXPECT_EQ(TEXTBOX_COMMAND_LEAVE, GetSoftKeyCommand(TEXTBOX_SOFTKEY_LEFT));
    // the hardware soft keys and select stay the MIDlet's commands: they go to the main window
    SendMessageW(control, WM_KEYDOWN, VK_SOFT1, 0);
    SendMessageW(control, WM_KEYUP, VK_SOFT1, 0);
    EXPECT_EQ(std::vector<int32_t>{}, leaveKeys()) << "the soft key is the MIDlet's";
    EXPECT_EQ(control, GetFocus());
    SendMessageW(control, WM_COMMAND, TEXTBOX_SOFTKEY_LEFT, 0);
    EXPECT_EQ((std::vector<int32_t>{(int32_t)TEXTBOX_LEAVE_KEY_KIND, (int32_t)TEXTBOX_LEAVE_KEY_CODE}), leaveKeys());
    EXPECT_EQ(main, GetFocus());
}

// A CR LF the MIDlet put in is one line break of the control, not two, and comes back as
// one LF when editing ends.
TEST_F(TextBoxPeerTest, MidletLineBreaksShowOnce) {
    int32_t c = make();
    ASSERT_EQ(0, setText(c, u"a\r\nb\nc"));
    HWND control = TextBoxPeerWindow(c);
    EXPECT_EQ(u"a\r\nb\r\nc", controlText(control));
    startEditing(c);
    endEditing(c);
    EXPECT_EQ(u"a\nb\nc", componentText(c));
}

// A control re-created for a new password or line-break mode shows the box's text and
// keeps its place and visibility: the toolkit sends them only when they change.
TEST_F(TextBoxPeerTest, ReCreatedControlKeepsTheText) {
    int32_t c = make(40);
    ASSERT_EQ(0, setText(c, u"1234"));
    KivTextInputSetPassword(c, 1);
    HWND control = TextBoxPeerWindow(c);
    EXPECT_EQ(u"1234", controlText(control));
    EXPECT_EQ(80, SendMessageW(control, EM_GETLIMITTEXT, 0, 0)) << "the limit of the maximum size";
    startEditing(c);
    endEditing(c);
    EXPECT_EQ(u"1234", componentText(c)) << "the empty new control did not overwrite the text";
}

}  // namespace
