// The EDIT control: its messages by tables, line breaks, scrolling, notices, long
// texts, subclassing, text and compositions from SDL's text input, and its picture.
#include "platform/edit.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/control_support.h"
#include "platform/display.h"
#include "platform/display_libraries.h"
#include "platform/textinput.h"

namespace {

using control_test::ControlTest;
using control_test::notices;

const wchar_t kHigh = 0xD83D, kLow = 0xDE00;  // U+1F600 as its pair

// The length is read first and the buffer gets one more unit for the terminator. WM_GETTEXT must
// report the same count, and the string is built from that count, so the terminator never enters
// it.
std::wstring editText(HWND h) {
    int32_t n = (int32_t)SendMessageW(h, WM_GETTEXTLENGTH, 0, 0);
    std::vector<wchar_t> buffer((size_t)n + 1);
    LRESULT got = SendMessageW(h, WM_GETTEXT, (WPARAM)buffer.size(), (LPARAM)buffer.data());
    EXPECT_EQ(n, got);
    return std::wstring(buffer.data(), (size_t)got);
}

class EditTest : public ControlTest {
protected:
    // The control is a child of the fixture's parent and gets id 7, passed in the menu argument.
    // Other tests check that id on notices and through GWL_ID.
    HWND make(uint32_t style, int32_t width = 60, int32_t height = 20, int32_t x = 0, int32_t y = 0) {
        HWND h = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | style, x, y, width, height, parent,
                                 (void*)(intptr_t)7, nullptr, nullptr);
        EXPECT_NE(0u, h);
        return h;
    }
    static std::wstring text(HWND h) { return editText(h); }
    // Both out-values start at 99, so a value that is never written shows up. The packed result
    // must hold the start in its low 16 bits and the end in its high 16 bits.
    static std::pair<DWORD, DWORD> selection(HWND h) {
        DWORD from = 99, to = 99;
        LRESULT packed = SendMessageW(h, EM_GETSEL, (WPARAM)&from, (LPARAM)&to);
        EXPECT_EQ((LRESULT)(from | to << 16), packed);
        return {from, to};
    }
    // Each UTF-16 unit goes as its own WM_CHAR with a repeat count of 1. A surrogate pair
    // therefore arrives as two messages, and "\b" and "\r" arrive as control characters.
    static void type(HWND h, const std::wstring& s) {
        for (wchar_t c : s) SendMessageW(h, WM_CHAR, (WPARAM)c, 1);
    }
};

// Each op names the one message the table loop sends for a step. s carries text, a carries the
// number for KEY, LIMIT and READONLY, and a and b carry the range for SETSEL.
enum EditOp { SETTEXT, CHAR, KEY, SETSEL, REPLACE, LIMIT, READONLY, BACK };
struct EditStep {
    EditOp op;
    std::wstring s;
    int32_t a = 0, b = 0;
};

TEST_F(EditTest, MessagesByTable) {
    const std::wstring pair = {kHigh, kLow};
    struct Case {
        const char* name;
        uint32_t style;
        std::vector<EditStep> steps;
        std::wstring text;
        DWORD from, to;
    };
    // A traced case, "Down keeps the column": in "aaaa\r\naa\r\naaaa" the caret at 3 moves down to
    // the short line that starts at 6 and is cut to its end, 8. A second Down lands at 12, which
    // is 10 + 2, so the shortened column is carried on rather than the first 3.
    const Case cases[] = {
        {"typing inserts at the caret", 0, {{CHAR, L"abc"}}, L"abc", 3, 3},
        {"new text puts the caret at the start", 0, {{CHAR, L"x"}, {SETTEXT, L"hello"}}, L"hello", 0, 0},
        {"typing replaces the selection", 0, {{SETTEXT, L"hello"}, {SETSEL, L"", 1, 4}, {CHAR, L"X"}}, L"hXo", 2, 2},
        {"0, -1 selects all; replace", 0, {{SETTEXT, L"hello"}, {SETSEL, L"", 0, -1}, {REPLACE, L"bye"}}, L"bye", 3, 3},
        {"-1 drops the selection at the caret",
         0,
         {{SETTEXT, L"hello"}, {SETSEL, L"", 1, 3}, {SETSEL, L"", -1, 0}},
         L"hello",
         3,
         3},
        {"a selection past the end ends at the end", 0, {{SETTEXT, L"hello"}, {SETSEL, L"", 2, 99}}, L"hello", 2, 5},
        {"a backwards selection", 0, {{SETTEXT, L"hello"}, {SETSEL, L"", 4, 1}}, L"hello", 1, 4},
        {"backspace deletes before the caret", 0, {{SETTEXT, L"abc"}, {SETSEL, L"", 3, 3}, {CHAR, L"\b"}}, L"ab", 2, 2},
        {"backspace at the start does nothing", 0, {{SETTEXT, L"abc"}, {CHAR, L"\b"}}, L"abc", 0, 0},
        {"backspace deletes the selection", 0, {{SETTEXT, L"abcd"}, {SETSEL, L"", 1, 3}, {CHAR, L"\b"}}, L"ad", 1, 1},
        {"Delete deletes after the caret", 0, {{SETTEXT, L"abc"}, {KEY, L"", VK_DELETE}}, L"bc", 0, 0},
        {"Back (the hot key) deletes before the caret",
         0,
         {{SETTEXT, L"abc"}, {SETSEL, L"", 2, 2}, {BACK, L""}},
         L"ac",
         1,
         1},
        {"the limit refuses typing", 0, {{LIMIT, L"", 3}, {CHAR, L"abcd"}}, L"abc", 3, 3},
        {"at the limit a selection may be replaced",
         0,
         {{LIMIT, L"", 3}, {CHAR, L"abc"}, {SETSEL, L"", 0, 1}, {CHAR, L"x"}},
         L"xbc",
         1,
         1},
        {"replacing cuts to the limit", 0, {{LIMIT, L"", 4}, {REPLACE, L"abcdef"}}, L"abcd", 4, 4},
        {"new text is not cut by the limit", 0, {{LIMIT, L"", 3}, {SETTEXT, L"abcdef"}}, L"abcdef", 0, 0},
        {"read-only refuses typing, backspace, Delete and Back",
         0,
         {{SETTEXT, L"abc"},
          {READONLY, L"", 1},
          {SETSEL, L"", 3, 3},
          {CHAR, L"x\b"},
          {KEY, L"", VK_DELETE},
          {BACK, L""}},
         L"abc",
         3,
         3},
        {"read-only still takes text from the program",
         ES_READONLY,
         {{SETTEXT, L"abc"}, {SETSEL, L"", 0, -1}, {REPLACE, L"q"}},
         L"q",
         1,
         1},
        {"read-only ends", ES_READONLY, {{READONLY, L"", 0}, {CHAR, L"ok"}}, L"ok", 2, 2},
        {"Right, Right, Left",
         0,
         {{SETTEXT, L"abc"}, {KEY, L"", VK_RIGHT}, {KEY, L"", VK_RIGHT}, {KEY, L"", VK_LEFT}},
         L"abc",
         1,
         1},
        {"End and Home", 0, {{SETTEXT, L"abc"}, {KEY, L"", VK_END}}, L"abc", 3, 3},
        {"Home", 0, {{SETTEXT, L"abc"}, {SETSEL, L"", 2, 2}, {KEY, L"", VK_HOME}}, L"abc", 0, 0},
        {"Left collapses a selection to its start",
         0,
         {{SETTEXT, L"abcd"}, {SETSEL, L"", 1, 3}, {KEY, L"", VK_LEFT}},
         L"abcd",
         1,
         1},
        {"Right collapses a selection to its end",
         0,
         {{SETTEXT, L"abcd"}, {SETSEL, L"", 1, 3}, {KEY, L"", VK_RIGHT}},
         L"abcd",
         3,
         3},
        {"one line: Up and Down move as Left and Right",
         0,
         {{SETTEXT, L"abc"}, {KEY, L"", VK_DOWN}, {KEY, L"", VK_DOWN}, {KEY, L"", VK_UP}},
         L"abc",
         1,
         1},
        {"one line: Return inserts nothing", 0, {{CHAR, L"a\rb"}}, L"ab", 2, 2},
        {"many lines: Return inserts CR LF", ES_MULTILINE | ES_WANTRETURN, {{CHAR, L"a\rb"}}, L"a\r\nb", 4, 4},
        {"many lines: Right steps over CR LF at once",
         ES_MULTILINE,
         {{SETTEXT, L"a\r\nb"}, {SETSEL, L"", 1, 1}, {KEY, L"", VK_RIGHT}},
         L"a\r\nb",
         3,
         3},
        {"many lines: Left steps back over CR LF",
         ES_MULTILINE,
         {{SETTEXT, L"a\r\nb"}, {SETSEL, L"", 3, 3}, {KEY, L"", VK_LEFT}},
         L"a\r\nb",
         1,
         1},
        {"many lines: backspace deletes a whole line break",
         ES_MULTILINE,
         {{SETTEXT, L"a\r\nb"}, {SETSEL, L"", 3, 3}, {CHAR, L"\b"}},
         L"ab",
         1,
         1},
        {"many lines: a selection between CR and LF moves before the CR",
         ES_MULTILINE,
         {{SETTEXT, L"a\r\nb"}, {SETSEL, L"", 2, 2}},
         L"a\r\nb",
         1,
         1},
        {"many lines: Down keeps the column, cut to a short line",
         ES_MULTILINE,
         {{SETTEXT, L"aaaa\r\naa\r\naaaa"}, {SETSEL, L"", 3, 3}, {KEY, L"", VK_DOWN}},
         L"aaaa\r\naa\r\naaaa",
         8,
         8},
        {"many lines: Down twice",
         ES_MULTILINE,
         {{SETTEXT, L"aaaa\r\naa\r\naaaa"}, {SETSEL, L"", 3, 3}, {KEY, L"", VK_DOWN}, {KEY, L"", VK_DOWN}},
         L"aaaa\r\naa\r\naaaa",
         12,
         12},
        {"many lines: Up from the first line stays",
         ES_MULTILINE,
         {{SETTEXT, L"aa\r\naa"}, {SETSEL, L"", 1, 1}, {KEY, L"", VK_UP}},
         L"aa\r\naa",
         1,
         1},
        {"many lines: End stops before the break",
         ES_MULTILINE,
         {{SETTEXT, L"ab\r\ncd"}, {KEY, L"", VK_END}},
         L"ab\r\ncd",
         2,
         2},
        {"a surrogate pair enters whole", 0, {{CHAR, L"x" + pair}}, L"x" + pair, 3, 3},
        {"Left steps over a pair", 0, {{CHAR, L"x" + pair}, {KEY, L"", VK_LEFT}}, L"x" + pair, 1, 1},
        {"backspace deletes a whole pair", 0, {{CHAR, L"x" + pair}, {CHAR, L"\b"}}, L"x", 1, 1},
        {"a selection inside a pair moves before it", 0, {{CHAR, L"x" + pair}, {SETSEL, L"", 2, 2}}, L"x" + pair, 1, 1},
        {"half a pair never enters", 0, {{CHAR, std::wstring(1, kLow) + std::wstring(1, kHigh) + L"a"}}, L"a", 1, 1},
        {"a pair that does not fit the limit is refused whole", 0, {{LIMIT, L"", 2}, {CHAR, L"a" + pair}}, L"a", 1, 1},
        {"a replacement is never cut inside a pair", 0, {{LIMIT, L"", 2}, {REPLACE, L"a" + pair}}, L"a", 1, 1},
        {"a replacement is never cut inside a line break",
         ES_MULTILINE,
         {{LIMIT, L"", 2}, {REPLACE, L"a\r\nb"}},
         L"a",
         1,
         1},
        {"control characters are not text", ES_MULTILINE, {{CHAR, L"a\x01\tb\x1b"}}, L"ab", 2, 2},
        {"numbers only", ES_NUMBER, {{CHAR, L"1a2-"}}, L"12", 2, 2},
        {"password text is kept as typed", ES_PASSWORD, {{CHAR, L"pw"}}, L"pw", 2, 2},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh 60 x 40 control with its own style, so no text, limit or
        // read-only state carries over from the case before.
        HWND h = make(c.style, 60, 40);
        for (const EditStep& s : c.steps) {
            switch (s.op) {
                case SETTEXT:
                    EXPECT_EQ(1, SendMessageW(h, WM_SETTEXT, 0, (LPARAM)s.s.c_str())) << c.name;
                    break;
                case CHAR:
                    type(h, s.s);
                    break;
                case KEY:
                    SendMessageW(h, WM_KEYDOWN, (WPARAM)s.a, 1);
                    break;
                case SETSEL:
                    // a goes through intptr_t, so -1 arrives as an all-ones WPARAM, which the "0,
                    // -1 selects all" and "-1 drops the selection" cases rely on.
                    SendMessageW(h, EM_SETSEL, (WPARAM)(intptr_t)s.a, (LPARAM)s.b);
                    break;
                case REPLACE:
                    SendMessageW(h, EM_REPLACESEL, 0, (LPARAM)s.s.c_str());
                    break;
                case LIMIT:
                    SendMessageW(h, EM_LIMITTEXT, (WPARAM)s.a, 0);
                    break;
                case READONLY:
                    SendMessageW(h, EM_SETREADONLY, (WPARAM)s.a, 0);
                    break;
                case BACK:
                    // The Back hot key arrives as WM_HOTKEY with EDIT_HOTKEY_BACK in the high word
                    // of lParam, not as a key or a character.
                    SendMessageW(h, WM_HOTKEY, 2, (LPARAM)(EDIT_HOTKEY_BACK << 16));
                    break;
            }
        }
        // Text and selection are checked only after all the steps, so each case states the end
        // result of its sequence.
        EXPECT_EQ(c.text, text(h)) << c.name;
        std::pair<DWORD, DWORD> sel = selection(h);
        EXPECT_EQ(c.from, sel.first) << c.name;
        EXPECT_EQ(c.to, sel.second) << c.name;
        DestroyWindow(h);
    }
}

TEST_F(EditTest, StylesAndSettingsAsSet) {
    HWND h = make(ES_PASSWORD);
    // Clearing the password character also clears the ES_PASSWORD style bit, as the next check
    // shows.
    EXPECT_EQ('*', SendMessageW(h, EM_GETPASSWORDCHAR, 0, 0)) << "a password control starts with '*'";
    SendMessageW(h, EM_SETPASSWORDCHAR, 0, 0);
    EXPECT_EQ(0, SendMessageW(h, EM_GETPASSWORDCHAR, 0, 0));
    EXPECT_EQ(0u, GetWindowLongW(h, GWL_STYLE) & ES_PASSWORD) << "no password character, no password style";
    EXPECT_EQ(EDIT_DEFAULT_LIMIT, SendMessageW(h, EM_GETLIMITTEXT, 0, 0));
    SendMessageW(h, EM_LIMITTEXT, 0, 0);
    // A limit of 0 becomes EDIT_TEXT_MAX, not a control that refuses all text.
    EXPECT_EQ(EDIT_TEXT_MAX, SendMessageW(h, EM_GETLIMITTEXT, 0, 0)) << "0 is the largest limit";
    SendMessageW(h, EM_SETREADONLY, 1, 0);
    EXPECT_NE(0u, GetWindowLongW(h, GWL_STYLE) & ES_READONLY);
    EXPECT_EQ(7, GetWindowLongW(h, GWL_ID));
    // The input mode travels in lParam and is read back unchanged.
    SendMessageW(h, EM_SETINPUTMODE, 0, 2);
    EXPECT_EQ(2, SendMessageW(h, EM_GETINPUTMODE, 0, 0));
    EXPECT_EQ(0, SendMessageW(h, WM_GETFONT, 0, 0)) << "the default font until one is set";
    LOGFONTW lf = {};
    lf.lfHeight = 18;
    lf.lfWeight = 700;
    lf.lfPitchAndFamily = 2;
    HFONT f = CreateFontIndirectW(&lf);
    ASSERT_NE(nullptr, f);
    // The created handle must be the very one FontLookup gives for these arguments, so height 18,
    // weight 700 and pitch-and-family 2 map to an existing font. Deleting it afterwards still
    // returns 1.
    EXPECT_EQ(FontLookup(64, 1, 3), f) << "bold, proportional, large";
    SendMessageW(h, WM_SETFONT, (WPARAM)f, 0);
    EXPECT_EQ((LRESULT)f, SendMessageW(h, WM_GETFONT, 0, 0));
    EXPECT_EQ(1, DeleteObject(f));
    DestroyWindow(h);
}

TEST_F(EditTest, LongTextsAreNeverCut) {
    HWND h = make(ES_MULTILINE | ES_AUTOVSCROLL, 60, 40);
    std::wstring big;
    for (int i = 0; i < 5000; i++) big += (wchar_t)(L'a' + i % 26);
    ASSERT_EQ(1, SendMessageW(h, WM_SETTEXT, 0, (LPARAM)big.c_str()));
    EXPECT_EQ(big, text(h)) << "5000 units set and read back";
    // typed up to a limit of 5000: every unit stays, the next is refused
    SendMessageW(h, WM_SETTEXT, 0, (LPARAM)L"");
    SendMessageW(h, EM_LIMITTEXT, 5000, 0);
    type(h, big);
    EXPECT_EQ(big, text(h));
    // Clearing the notices leaves only those caused by the refused 'z', so the last one must be
    // EN_MAXTEXT.
    notices().clear();
    type(h, L"z");
    EXPECT_EQ(5000, SendMessageW(h, WM_GETTEXTLENGTH, 0, 0));
    ASSERT_FALSE(notices().empty());
    EXPECT_EQ((int32_t)EN_MAXTEXT, notices().back().code) << "the parent hears of the refusal";
    // a short buffer gets what fits, terminated
    wchar_t small[5] = {1, 1, 1, 1, 1};
    // A buffer of 5 holds 4 units and the terminator, so 4 is returned. A size of 0 writes nothing
    // and returns 0.
    EXPECT_EQ(4, SendMessageW(h, WM_GETTEXT, 5, (LPARAM)small));
    EXPECT_EQ(std::wstring(L"abcd"), std::wstring(small));
    EXPECT_EQ(0, SendMessageW(h, WM_GETTEXT, 0, (LPARAM)small)) << "no room, nothing written";
    // more than the control can ever hold is refused whole, the old text kept
    std::wstring huge((size_t)EDIT_TEXT_MAX + 1, L'x');
    // WM_SETTEXT ignored the limit of 5000 above, but a text over EDIT_TEXT_MAX is refused,
    // returns 0, and the 5000-unit text stays.
    EXPECT_EQ(0, SendMessageW(h, WM_SETTEXT, 0, (LPARAM)huge.c_str()));
    EXPECT_EQ(big, text(h));
    DestroyWindow(h);
}

TEST_F(EditTest, LinesWrapsAndScrolling) {
    struct Case {
        const char* name;
        uint32_t style;
        const wchar_t* text;
        int32_t lines;
    };
    // the bitmap font's 'a' is 4 pixels wide; the text area of 60 pixels is 54 wide
    const Case cases[] = {
        {"one line holds everything", 0, L"a\r\nb", 1},
        {"line breaks make lines", ES_MULTILINE | ES_AUTOHSCROLL, L"a\r\nb\r\n", 3},
        {"a bare LF breaks a line too", ES_MULTILINE | ES_AUTOHSCROLL, L"a\nb", 2},
        {"scrolling sideways: no wrap", ES_MULTILINE | ES_AUTOHSCROLL, L"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 1},
        {"no sideways scrolling: 30 letters wrap", ES_MULTILINE, L"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 3},
        {"wrapping after a blank", ES_MULTILINE, L"aaaaaaaa aaaaaaaa", 2},
    };
    for (const Case& c : cases) {
        HWND h = make(c.style, 60, 40);
        SendMessageW(h, WM_SETTEXT, 0, (LPARAM)c.text);
        EXPECT_EQ(c.lines, SendMessageW(h, EM_GETLINECOUNT, 0, 0)) << c.name;
        DestroyWindow(h);
    }
    HWND h = make(ES_MULTILINE | ES_AUTOHSCROLL, 60, 40);
    SendMessageW(h, WM_SETTEXT, 0, (LPARAM)L"aa\r\nbb\r\ncc");
    EXPECT_EQ(4, SendMessageW(h, EM_LINEINDEX, 1, 0));
    EXPECT_EQ(-1, SendMessageW(h, EM_LINEINDEX, 5, 0));
    EXPECT_EQ(2, SendMessageW(h, EM_LINEFROMCHAR, 9, 0));
    EXPECT_EQ(2, SendMessageW(h, EM_LINELENGTH, 5, 0));
    // the caret at the end of ten lines in a two-line control: the view follows it
    std::wstring many;
    for (int i = 0; i < 10; i++) many += L"line\r\n";
    SendMessageW(h, WM_SETTEXT, 0, (LPARAM)many.c_str());
    EXPECT_EQ(0, SendMessageW(h, EM_GETFIRSTVISIBLELINE, 0, 0));
    SendMessageW(h, EM_SETSEL, (WPARAM)many.size(), (LPARAM)many.size());
    int32_t first = (int32_t)SendMessageW(h, EM_GETFIRSTVISIBLELINE, 0, 0);
    EXPECT_GT(first, 7) << "the last line is in view";
    // The packed position holds y in the high word and x in the low word; both tests decode it
    // that way.
    LRESULT at = SendMessageW(h, EM_POSFROMCHAR, many.size(), 0);
    EXPECT_LT((int32_t)(at >> 16), 40) << "the caret's line is inside the control";
    DestroyWindow(h);
    // one line: a long text scrolls sideways so that the caret stays inside
    h = make(0, 40, 20);
    std::wstring wide(40, L'a');
    SendMessageW(h, WM_SETTEXT, 0, (LPARAM)wide.c_str());
    SendMessageW(h, EM_SETSEL, 40, 40);
    int32_t x = (int16_t)(SendMessageW(h, EM_POSFROMCHAR, 40, 0) & 0xFFFF);
    EXPECT_GT(x, 0);
    EXPECT_LT(x, 40);
    SendMessageW(h, WM_KEYDOWN, VK_HOME, 1);
    EXPECT_EQ(2, (int16_t)(SendMessageW(h, EM_POSFROMCHAR, 0, 0) & 0xFFFF)) << "back at the start: the margin";
    DestroyWindow(h);
}

// Text and caret set while the control has no size yet, then moved and sized: a view
// scrolled to the caret by the zero-size control would show nothing of the text.
TEST_F(EditTest, SizedAfterItsTextShowsTheTextFromTheStart) {
    struct Case {
        const char* name;
        uint32_t style;
        const wchar_t* text;
    };
    const Case cases[] = {
        {"two lines, the caret on the second", ES_MULTILINE | ES_AUTOHSCROLL, L"Dear Ann,\r\nsee you at five."},
        {"one line", ES_AUTOHSCROLL, L"-1234"},
        {"a password", ES_AUTOHSCROLL | ES_PASSWORD, L"1234"},
        {"more lines than the control holds", ES_MULTILINE | ES_AUTOHSCROLL, L"a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng"},
    };
    for (const Case& c : cases) {
        HWND h = make(c.style, 0, 0);
        int32_t n = (int32_t)wcslen(c.text);
        SendMessageW(h, WM_SETTEXT, 0, (LPARAM)c.text);
        SendMessageW(h, EM_SETSEL, (WPARAM)n, n);
        MoveWindow(h, 5, 5, 60, 40, 0);
        EXPECT_EQ(0, SendMessageW(h, EM_GETFIRSTVISIBLELINE, 0, 0)) << c.name;
        EXPECT_EQ(2, (int16_t)(SendMessageW(h, EM_POSFROMCHAR, 0, 0) & 0xFFFF))
            << c.name << ": the first letter in view";
        EXPECT_EQ(std::make_pair((DWORD)n, (DWORD)n), selection(h)) << c.name << ": the caret stays";
        // moving the caret brings it back into view
        SendMessageW(h, WM_KEYDOWN, VK_END, 1);
        LRESULT at = SendMessageW(h, EM_POSFROMCHAR, (WPARAM)n, 0);
        EXPECT_LT((int16_t)(at >> 16), 40) << c.name;
        EXPECT_GE((int16_t)(at >> 16), 0) << c.name;
        DestroyWindow(h);
    }
}

TEST_F(EditTest, TellsItsParent) {
    HWND h = make(0);
    // Focusing, typing one letter and unfocusing must produce exactly three notices, in that
    // order, each carrying id 7.
    SetFocus(h);
    type(h, L"a");
    SetFocus(0);
    std::vector<int32_t> codes;
    for (const control_test::Notice& n : notices()) {
        EXPECT_EQ(7u, n.id);
        codes.push_back(n.code);
    }
    EXPECT_EQ((std::vector<int32_t>{EN_SETFOCUS, EN_CHANGE, EN_KILLFOCUS}), codes);
    DestroyWindow(h);
}

// A subclass as a text box makes one: digits swallowed, letters upper-cased, the rest
// handed on to the saved class procedure.
WNDPROC savedProc = nullptr;
// Digits return 0 without reaching the class procedure. Lower-case ASCII letters are shifted by 32
// to upper case before being handed on.
LRESULT filterProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CHAR) {
        if (wParam >= '0' && wParam <= '9') return 0;
        if (wParam >= 'a' && wParam <= 'z') wParam -= 32;
    }
    return CallWindowProcW(savedProc, hwnd, message, wParam, lParam);
}

TEST_F(EditTest, SubclassFiltersAndHandsOn) {
    HWND h = make(0);
    // SetWindowProc returns the procedure it replaces, which must be EditWndProc for handing on to
    // work.
    savedProc = SetWindowProc(h, filterProc);
    EXPECT_EQ(EditWndProc, savedProc) << "the class procedure comes back";
    // posted and dispatched as keyboard input is, and sent
    for (wchar_t c : std::wstring(L"a1b")) PostMessageW(h, WM_CHAR, c, 1);
    paintAll();
    type(h, L"c2");
    EXPECT_EQ(L"ABC", text(h));
    // Putting the class procedure back returns filterProc, and later characters pass unfiltered,
    // as "d3" shows.
    EXPECT_EQ(filterProc, SetWindowProc(h, savedProc));
    type(h, L"d3");
    EXPECT_EQ(L"ABCd3", text(h)) << "the class procedure again";
    DestroyWindow(h);
}

std::vector<UINT>* pointerJournal = nullptr;
// Messages are recorded only while a journal is set. The range from WM_MOUSEMOVE to
// WM_LBUTTONDBLCLK covers move, left down, left up and double click.
LRESULT pointerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (pointerJournal && (message == WM_SETCURSOR || (message >= WM_MOUSEMOVE && message <= WM_LBUTTONDBLCLK)))
        pointerJournal->push_back(message);
    return CallWindowProcW(EditWndProc, hwnd, message, wParam, lParam);
}

TEST_F(EditTest, TapsReachTheControlUnderThePointAndDragsStayWithIt) {
    // 'a' is 4 pixels wide; the text starts 3 pixels into a bordered control at (10, 10)
    HWND h = make(WS_BORDER, 60, 20, 10, 10);
    SendMessageW(h, WM_SETTEXT, 0, (LPARAM)L"aaaaaaaa");
    SetWindowProc(h, pointerProc);
    std::vector<UINT> journal;
    pointerJournal = &journal;
    SetActiveWindow(parent);
    // Worked point: the control starts at x 10, the text 3 pixels in, and two letters of 4 pixels
    // each make x 21. That puts the caret at 2.
    WindowPostPointer(WM_LBUTTONDOWN, 10 + 3 + 8, 15);  // between the second and the third letter
    paintAll();
    EXPECT_EQ(h, GetFocus()) << "a tap on the control gives it the focus";
    EXPECT_EQ((std::vector<UINT>{WM_SETCURSOR, WM_LBUTTONDOWN}), journal);
    EXPECT_EQ(2u, selection(h).first);
    // The move and release lie outside the control, yet the control still gets them and extends
    // the selection to the end, 8.
    WindowPostPointer(WM_MOUSEMOVE, 150, 15);  // dragged out of the control to the right
    WindowPostPointer(WM_LBUTTONUP, 150, 15);
    paintAll();
    EXPECT_EQ((std::pair<DWORD, DWORD>{2, 8}), selection(h)) << "the drag selects to the end";
    journal.clear();
    // This point is below the control, in the parent, so the control's journal must stay empty.
    WindowPostPointer(WM_LBUTTONDOWN, 150, 80);  // beside the control: the parent's
    WindowPostPointer(WM_LBUTTONUP, 150, 80);
    paintAll();
    EXPECT_TRUE(journal.empty());
    EnableWindow(h, 0);
    // The point (15, 15) is inside the control, but the control is disabled, so nothing reaches
    // it.
    WindowPostPointer(WM_LBUTTONDOWN, 15, 15);
    paintAll();
    EXPECT_TRUE(journal.empty()) << "a disabled control takes no taps";
    pointerJournal = nullptr;
    SetActiveWindow(0);
    DestroyWindow(h);
}

TEST_F(EditTest, TranslateMessageMakesCharactersOfKeys) {
    HWND h = make(ES_MULTILINE | ES_WANTRETURN);
    SendMessageW(h, WM_SETTEXT, 0, (LPARAM)L"ab");
    SendMessageW(h, EM_SETSEL, 2, 2);
    struct Case {
        UINT vk;
        const wchar_t* text;
    };
    // Trace from "ab" with the caret at 2: Back gives "a", Return gives "a\r\n", and Left and '5'
    // yield no character, so the text stays.
    const Case cases[] = {{VK_BACK, L"a"}, {VK_RETURN, L"a\r\n"}, {VK_LEFT, L"a\r\n"}, {'5', L"a\r\n"}};
    for (const Case& c : cases) {
        MSG down = {h, WM_KEYDOWN, c.vk, 1, 0, {0, 0}};
        // TranslateMessage returns nonzero only for the keys that make a character here. The
        // character it posts takes effect when paintAll runs the queue.
        EXPECT_EQ(c.vk == VK_BACK || c.vk == VK_RETURN, TranslateMessage(&down) != 0) << c.vk;
        paintAll();
        EXPECT_EQ(c.text, text(h)) << c.vk;
    }
    DestroyWindow(h);
}

TEST_F(EditTest, PicturesOfTheControl) {
    struct Case {
        const char* name;
        uint32_t style;
        const wchar_t* text;
        int32_t from, to;
        bool focus, enabled;
    };
    const Case cases[] = {
        {"edit_selection", WS_BORDER, L"Hello there", 2, 5, true, true},
        {"edit_password", WS_BORDER | ES_PASSWORD, L"secret", 6, 6, true, true},
        {"edit_lines", WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL, L"One\r\ntwo two\r\nthree", 9, 9, false, true},
        {"edit_disabled", WS_BORDER, L"grey", 0, 0, false, false},
    };
    for (const Case& c : cases) {
        // Each picture is of a 56 x 40 control at (4, 4). The focus and the disabled state are set
        // before UpdateWindow, so the caret, the selection or the grey text are in the painted
        // picture.
        HWND h = make(c.style, 56, 40, 4, 4);
        SendMessageW(h, WM_SETTEXT, 0, (LPARAM)c.text);
        SendMessageW(h, EM_SETSEL, (WPARAM)c.from, (LPARAM)c.to);
        if (c.focus) SetFocus(h);
        if (!c.enabled) EnableWindow(h, 0);
        UpdateWindow(h);
        // comparePicture returns an empty string when the control matches the stored picture of
        // that name.
        EXPECT_EQ("", comparePicture(h, c.name)) << c.name;
        SetFocus(0);
        DestroyWindow(h);
    }
}

TEST(EditText, Utf8ToUtf16ByTable) {
    struct Case {
        const char* name;
        std::string in;
        std::vector<uint16_t> out;
    };
    const Case cases[] = {
        {"ASCII", "ab", {'a', 'b'}},
        {"two bytes", "\xC3\xA9", {0xE9}},
        {"three bytes", "\xE2\x82\xAC", {0x20AC}},
        {"four bytes: a pair", "\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
        {"overlong", "\xC0\xAF", {0xFFFD}},
        {"an encoded surrogate", "\xED\xA0\x80", {0xFFFD}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {0xFFFD}},
        {"cut short at the end", "a\xE2\x82", {'a', 0xFFFD}},
        {"a lone continuation byte", "\x80z", {0xFFFD, 'z'}},
        {"a lead byte followed by ASCII", "\xE2z", {0xFFFD, 'z'}},
    };
    // Each invalid sequence becomes a single U+FFFD. A lead byte followed by ASCII does not
    // swallow the ASCII byte, and neither does a lone continuation byte.
    for (const Case& c : cases) EXPECT_EQ(c.out, TextInputUtf8ToUtf16(c.in.data(), c.in.size())) << c.name;
}

std::vector<std::string>* imeJournal = nullptr;
LRESULT imeJournalProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (imeJournal != nullptr) {
        if (message == WM_CHAR) imeJournal->push_back("char " + std::to_string(wParam));
        if (message == WM_IME_STARTCOMPOSITION) imeJournal->push_back("start");
        if (message == WM_IME_ENDCOMPOSITION) imeJournal->push_back("end");
        // A WM_IME_COMPOSITION is logged as "result" when lParam has GCS_RESULTSTR set, and as
        // "composition" otherwise.
        if (message == WM_IME_COMPOSITION) imeJournal->push_back(lParam & GCS_RESULTSTR ? "result" : "composition");
    }
    return CallWindowProcW(EditWndProc, hwnd, message, wParam, lParam);
}

class EditDesktopTest : public ControlTest {
protected:
    void SetUp() override {
        // The off-screen driver is chosen only when there is neither an X nor a Wayland display.
        // The final 0 keeps an SDL_VIDEODRIVER that is already set.
        if (SDL_getenv("DISPLAY") == nullptr && SDL_getenv("WAYLAND_DISPLAY") == nullptr)
            setenv("SDL_VIDEODRIVER", "offscreen", 0);
        // The display opens before the control fixture is set up, and TearDown reverses that
        // order, closing the display last.
        ASSERT_EQ(1, DisplayOpen(kScreenW, kScreenH, 1, "edit test", nullptr, 0));
        ControlTest::SetUp();
    }
    void TearDown() override {
        ControlTest::TearDown();
        DisplayClose();
    }
    // Pumps SDL's queue and dispatches what it became.
    void deliver() {
        DisplayPump();
        paintAll();
    }
    // As a member, it is constructed before SetUp and destroyed after TearDown, so its scope
    // covers both DisplayOpen and DisplayClose.
    DisplayLibraries libraries;
};

TEST_F(EditDesktopTest, TextAndCompositionsArriveAsMessages) {
    // A second, non-EDIT child that exists only to take the focus away later.
    HWND other =
        CreateWindowExW(0, L"ControlTestParent", L"", WS_CHILD, 0, 0, 10, 10, parent, nullptr, nullptr, nullptr);
    HWND h = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_BORDER, 4, 4, 100, 22, parent, nullptr,
                             nullptr, nullptr);
    SetWindowProc(h, imeJournalProc);
    std::vector<std::string> journal;
    imeJournal = &journal;
    // Text input stays off until an EDIT control holds the focus, and each check needs a pump to
    // see the change.
    deliver();
    EXPECT_EQ(0, DisplayTextInputActive()) << "no text input without a focused EDIT control";
    SetFocus(h);
    deliver();
    EXPECT_EQ(1, DisplayTextInputActive()) << "the focused EDIT control turns it on";

    // The ten UTF-8 bytes arrive as five WM_CHARs, one per UTF-16 unit, so U+1F600 comes as its
    // two surrogates.
    DisplayInjectText("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");  // a, e acute, euro, U+1F600
    deliver();
    EXPECT_EQ((std::wstring{L'a', 0xE9, 0x20AC, kHigh, kLow}), editText(h));
    EXPECT_EQ((std::vector<std::string>{"char 97", "char 233", "char 8364", "char 55357", "char 56832"}), journal);

    // the composition stands at the caret, not in the text, until it is committed
    journal.clear();
    SendMessageW(h, WM_SETTEXT, 0, (LPARAM)L"ab");
    SendMessageW(h, EM_SETSEL, 1, 1);
    DisplayInjectComposition("\xE3\x81\x8B\xE3\x81\xAA", 1);  // two kana, the cursor between them
    deliver();
    EXPECT_EQ(L"ab", editText(h));
    uint16_t comp[8] = {};
    HIMC context = ImmGetContext(h);
    // The length is in bytes: two kana are 2 units, which is 4 bytes. The cursor position of 1 is
    // reported as given.
    EXPECT_EQ(4, ImmGetCompositionStringW(context, GCS_COMPSTR, comp, sizeof comp));
    EXPECT_EQ(0x304B, comp[0]);
    EXPECT_EQ(1, ImmGetCompositionStringW(context, GCS_CURSORPOS, nullptr, 0));
    UpdateWindow(h);
    EXPECT_EQ("", comparePicture(h, "edit_composition"));

    DisplayInjectText("\xE4\xBB\xAE");  // the committed kanji
    deliver();
    // The committed kanji replaces the composition at the caret, between 'a' and 'b'. The result
    // string of 2 bytes is one unit.
    EXPECT_EQ((std::wstring{L'a', 0x4EEE, L'b'}), editText(h)) << "committed at the caret, composition gone";
    EXPECT_EQ(0, ImmGetCompositionStringW(context, GCS_COMPSTR, nullptr, 0));
    EXPECT_EQ(2, ImmGetCompositionStringW(context, GCS_RESULTSTR, nullptr, 0));
    ImmReleaseContext(h, context);
    // The commit arrives as a start, a composition, a composition marked with GCS_RESULTSTR, an
    // end, and one WM_CHAR carrying 0x4EEE.
    EXPECT_EQ((std::vector<std::string>{"start", "composition", "result", "end", "char 20206"}), journal);

    // a composition given up (empty) ends without text
    journal.clear();
    DisplayInjectComposition("x", 1);
    // An empty composition after "x" gives a second composition message and an end, but no
    // character, so the length stays 3.
    DisplayInjectComposition("", 0);
    deliver();
    EXPECT_EQ((std::vector<std::string>{"start", "composition", "composition", "end"}), journal);
    EXPECT_EQ(3, SendMessageW(h, WM_GETTEXTLENGTH, 0, 0));

    // Once the focus moves to the other child, text input turns off. An injected "z" then reaches
    // nothing that the EDIT control records.
    SetFocus(other);
    deliver();
    EXPECT_EQ(0, DisplayTextInputActive()) << "leaving the EDIT control turns it off";
    journal.clear();
    DisplayInjectText("z");
    deliver();
    EXPECT_TRUE(journal.empty()) << "text goes to the focus window only";
    imeJournal = nullptr;
    DestroyWindow(h);
    DestroyWindow(other);
}

}  // namespace
