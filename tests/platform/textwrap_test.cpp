// The wrapping rule by table (the bitmap face: x 3 pixels, a blank 2, an ideograph 12,
// other letters 3 to 5), the caller-measured layout's positions, and how many unit
// widths long texts take: once over, not once a line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bitmap_font.h"
#include "platform/font.h"
#include "platform/textwrap.h"

namespace {

// Cycles through 500 code points starting at U+4E00, each 12 pixels wide in the bitmap face.
std::wstring ideographs(int n) {
    std::wstring s((size_t)n, L' ');
    for (int i = 0; i < n; i++) s[(size_t)i] = (wchar_t)(0x4E00 + i % 500);
    return s;
}

class TextWrap : public ::testing::Test {
protected:
    // Every test draws from the bitmap renderer, so widths are the fixed ones the table relies on.
    void SetUp() override {
        ASSERT_EQ(0, FontLayerStart(bitmap_font::renderer()));
        font = FontGetDefaultRecord(0, 0, 0, 0);
    }
    void TearDown() override { FontLayerStop(); }
    const MkFont* font = nullptr;
};

TEST_F(TextWrap, LinesOfATableOfTexts) {
    const std::wstring x13(13, L'x');
    struct Case {
        const char* name;
        std::wstring text;
        int32_t width;
        std::vector<std::wstring> lines;
    } cases[] = {
        {"empty text: one empty line", L"", 40, {L""}},
        {"fits", L"xxx xxx", 40, {L"xxx xxx"}},
        {"breaks at the last blank that fits", L"xxxxx xxxxx xxxxx", 40, {L"xxxxx xxxxx", L"xxxxx"}},
        {"fills the width exactly", x13 + L"x", 42, {x13 + L"x"}},
        {"one pixel short", x13 + L"x", 41, {x13, L"x"}},
        {"a blank just past the width", x13 + L" xxxxx", 40, {x13, L"xxxxx"}},
        {"blanks at a break belong to neither line", x13 + L"     xxxxx", 40, {x13, L"xxxxx"}},
        {"blanks past the width end in an empty line", x13 + L"   ", 40, {x13, L""}},
        {"two blanks at a break, then a long word: no empty line between",
         x13 + L"  " + x13 + L"x",
         40,
         {x13, x13, L"x"}},
        {"blanks that begin a paragraph stay", L"   xxxxx\n  x", 40, {L"   xxxxx", L"  x"}},
        {"a word wider than the width is cut where it fills the line", std::wstring(30, L'x'), 40, {x13, x13, L"xxxx"}},
        {"a long word after a short one starts its own line",
         L"xx " + std::wstring(20, L'x'),
         40,
         {L"xx", x13, L"xxxxxxx"}},
        {"line feeds, empty lines and a last one", L"x\n\nx\n", 40, {L"x", L"", L"x", L""}},
        {"CR LF is one break", L"xx\r\nxx\r\n\r\nx", 40, {L"xx", L"xx", L"", L"x"}},
        {"CR LF after a wrapped line", x13 + L"x\r\nx", 40, {x13, L"x", L"x"}},
        {"a short last word is not cut where a character break would cut it",
         L"The requested protocol does not exist: ssl",
         75,
         {L"The requested", L"protocol does not", L"exist: ssl"}},
        {"a short last word alone on its line",
         L"The requested protocol does not exist: ssl",
         150,
         {L"The requested protocol does not exist:", L"ssl"}},
        {"width of one character", L"xx x", 3, {L"x", L"x", L"x"}},
        {"ideographs", ideographs(7), 40, {ideographs(3), ideographs(6).substr(3), ideographs(7).substr(6)}},
        {"nothing fits: a character a line", L"xx", 0, {L"x", L"x"}},
        {"no room at all", L"xx\nx", -5, {L"x", L"x", L"x"}},
        {"no wrap: breaks only", x13 + L" " + x13 + L"\nx", TEXTWRAP_NONE, {x13 + L" " + x13, L"x"}},
    };
    // TextWrapLines gives the lines' text without the blanks or line breaks where they were split.
    for (const Case& c : cases) EXPECT_EQ(c.lines, TextWrapLines(font, c.text, c.width)) << c.name;
}

// An editor measures its own characters (a pair is one) and keeps the positions: where
// each line's text ends and where the next begins.
TEST_F(TextWrap, CallerMeasuredLinesKeepPairsWholeAndSayWhereTheNextBegins) {
    struct Case {
        const char* name;
        std::vector<uint16_t> text;
        int32_t width;
        // Each TextWrapLine gives start, the end of its text, and next, where the following line
        // begins, all as indices into text.
        std::vector<TextWrapLine> lines;
    } cases[] = {
        {"a pair is never split", {'a', 0xD83D, 0xDE00, 'b'}, 15, {{0, 1, 1}, {1, 3, 3}, {3, 4, 4}}},
        {"blanks of a wrap are skipped to the next line", {'a', ' ', ' ', 'b'}, 10, {{0, 1, 3}, {3, 4, 4}}},
        {"CR LF: the line ends before the CR, the next begins after the LF",
         {'a', '\r', '\n', 'b'},
         100,
         {{0, 1, 3}, {3, 4, 4}}},
        {"empty", {}, 100, {{0, 0, 0}}},
    };
    // every character 10 wide, a pair one character
    TextWrapMeasure measure = [](const void* context, int32_t at, int32_t* next) -> int32_t {
        // context is the vector passed as TextWrapLayout's last argument.
        const std::vector<uint16_t>& t = *(const std::vector<uint16_t>*)context;
        *next = at + ((t[at] >= 0xD800 && t[at] <= 0xDBFF) ? 2 : 1);
        return 10;
    };
    for (const Case& c : cases) {
        std::vector<TextWrapLine> got =
            TextWrapLayout(c.text.data(), (int32_t)c.text.size(), c.width, measure, &c.text);
        ASSERT_EQ(c.lines.size(), got.size()) << c.name;
        for (size_t i = 0; i < got.size(); i++) {
            EXPECT_EQ(c.lines[i].start, got[i].start) << c.name << ", line " << i;
            EXPECT_EQ(c.lines[i].end, got[i].end) << c.name << ", line " << i;
            EXPECT_EQ(c.lines[i].next, got[i].next) << c.name << ", line " << i;
        }
    }
}

TEST_F(TextWrap, LongTextsAreMeasuredOnceOver) {
    for (int n : {2000, 4000, 16000}) {
        // FontWidthLookups counts width lookups over the whole run, so only the difference belongs
        // to this call.
        uint64_t before = FontWidthLookups();
        std::vector<std::wstring> lines = TextWrapLines(font, ideographs(n), 120);
        uint64_t lookups = FontWidthLookups() - before;
        // At width 120 a line holds 10 ideographs of 12 pixels, so n ideographs make n/10 lines;
        // 2000 make 200.
        EXPECT_EQ((size_t)n / 10, lines.size()) << n;
        EXPECT_LE(lookups, (uint64_t)n + lines.size()) << n << " ideographs: each measured once, and one a line more";
    }
}

}  // namespace
