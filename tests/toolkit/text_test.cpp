// Measuring, breaking and drawing toolkit strings in the bitmap test face, whose
// advances are a 4, b 5, c 3, d 4, x 3, "*" 3 and 0 for a LF (a control code).
#include "toolkit/guitk_text.h"

#include "picture.h"
#include "toolkit/guitk_screen.h"
#include "toolkit_host.h"
#include "wrap_cases.h"

namespace {

// Every handle that str makes is recorded in made and destroyed in TearDown, so a case table can
// build a fresh string for each row without freeing it.
class TextTest : public ToolkitTest {
protected:
    // Each text once, destroyed at the end.
    int32_t str(const std::u16string& s) {
        if (s == u"<none>") return -1;
        int32_t h = text(s);
        made.push_back(h);
        return h;
    }
    void TearDown() override {
        for (int32_t h : made) StrDestroy(h);
        ToolkitTest::TearDown();
    }
    std::vector<int32_t> made;
};

TEST_F(TextTest, BreakLineByCharacterAndLineFeed) {
    // start is the first unit, width the room in pixels, and grow forces one unit onto the line
    // when even the first is too wide, unless allowEmpty is set. result is the unit count, or -1
    // past the end. With a 4 and b 5, width 9 takes "ab" (9) but not c (12). From 1, width 8 takes
    // b and c (5+3). "ab\ncd" ends its first line after the LF (3 units), and width 4 fits only a.
    struct Case {
        const char* name;
        std::u16string text;
        int32_t start, width, grow, allowEmpty, result;
    } cases[] = {
        {"what fits", u"abcd", 0, 9, 0, 0, 2},
        {"all of it", u"abcd", 0, 100, 0, 0, 4},
        {"from the middle", u"abcd", 1, 8, 0, 0, 2},
        {"first unit too wide, grown, not empty", u"abcd", 0, 3, 1, 0, 1},
        {"first unit too wide, grown, empty allowed", u"abcd", 0, 3, 1, 1, 0},
        {"first unit too wide, not grown", u"abcd", 0, 3, 0, 0, 0},
        {"at the end", u"abcd", 4, 10, 1, 0, -1},
        {"no string", u"<none>", 0, 10, 1, 0, -1},
        {"up to and with the LF", u"ab\ncd", 0, 100, 0, 0, 3},
        {"after the LF", u"ab\ncd", 3, 100, 0, 0, 2},
        {"narrower than the LF line", u"ab\ncd", 0, 4, 0, 0, 1},
        {"a line of only a LF", u"\n\nx", 1, 100, 0, 0, 1},
    };
    for (const Case& c : cases) {
        int32_t s = str(c.text);
        EXPECT_EQ(c.result, GuiTkBreakLine(font(), s, c.start, c.width, c.grow, c.allowEmpty)) << c.name;
    }
    // Start 4 on "abcd" is the end and gives -1 in the table. Starts of -1 and 5 lie outside 0..4,
    // so each call returns 0 and reports one argument error.
    int32_t s = str(u"abcd");
    for (int32_t start : {-1, 5}) {
        EXPECT_EQ(0, GuiTkBreakLine(font(), s, start, 10, 1, 0)) << "start " << start;
        EXPECT_EQ(std::vector<int32_t>{GUITK_ERROR_ARGUMENT}, host.takeFatals()) << "start " << start;
    }
    // b is 5 wide against a width of 1, yet the next line still takes one unit.
    EXPECT_EQ(1, GuiTkNextLine(font(), s, 1, 1)) << "the next line always advances";
    // None of the calls above leaves a handle locked, not even those that failed.
    EXPECT_EQ(0, host.lockedHandles());
}

// Advances are b 5 and x 3. With a first width of 4 and a wider one of 5, b misses the first
// width, so the line is left empty (0) for the wider one. At 7, b fits but b plus x (8) does not,
// giving 1. From 2, the end, the result is -1.
TEST_F(TextTest, FlexibleBreakLeavesALineEmptyForAWiderOne) {
    int32_t s = str(u"bx");
    EXPECT_EQ(0, GuiTkBreakLineFlexible(font(), s, 0, 4, 5)) << "b fits only the wider width";
    EXPECT_EQ(0, GuiTkBreakLineFlexible(font(), s, 0, 4, 4)) << "fits no width: still empty";
    EXPECT_EQ(1, GuiTkBreakLineFlexible(font(), s, 0, 7, 100));
    EXPECT_EQ(-1, GuiTkBreakLineFlexible(font(), s, 2, 7, 100));
}

TEST_F(TextTest, MeasuringLinesAndGrids) {
    const int32_t h = lineHeight();
    // The grid figures fit cells of 3, the "*" advance. At width 7, "abcde" takes 2 cells a row, 6
    // wide, in 3 rows. An unlimited "ab\ncd" is 5 cells (its LF one of them), 15 wide, in one row.
    // An empty string at width 10 still reports a full row of 3 cells, 9 wide, and one row of
    // height.
    struct Case {
        const char* name;
        std::u16string text;
        int32_t width;
        int32_t textWidth, textLines;  // GuiTkMeasureText
        int32_t gridWidth, gridRows;   // GuiTkMeasureGrid
    } cases[] = {
        {"unlimited, two lines by their LF", u"ab\ncd", -1, 9, 2, 15, 1},
        {"cut by the width", u"abcd", 9, 9, 2, 9, 2},
        {"each line at least one unit, width capped", u"abcd", 2, 2, 4, 3, 4},
        {"grid rounds rows up", u"abcde", 7, 7, 4, 6, 3},
        {"empty string", u"", 10, 0, 1, 9, 1},
        {"no string", u"<none>", 10, 0, 1, 9, 1},
    };
    for (const Case& c : cases) {
        int32_t s = str(c.text);
        // Both start at -1 so that a call which leaves them unwritten fails the checks.
        int32_t w = -1, hh = -1;
        GuiTkMeasureText(font(), s, c.width, &w, &hh);
        EXPECT_EQ(c.textWidth, w) << c.name;
        EXPECT_EQ(c.textLines * h, hh) << c.name;
        GuiTkMeasureGrid(font(), s, c.width, &w, &hh);
        EXPECT_EQ(c.gridWidth, w) << c.name << " (grid)";
        EXPECT_EQ(c.gridRows * h, hh) << c.name << " (grid)";
    }
    int32_t s = str(u"ab\ncd");
    int32_t w, hh;
    // The first line of "ab\ncd" is a 4 plus b 5, 9 wide. GuiTkMeasureString adds every advance,
    // 4+5+0+3+4 = 16, yet reports a single line of height.
    GuiTkMeasureFirstLine(font(), s, &w, &hh);
    EXPECT_EQ(9, w);
    EXPECT_EQ(h, hh);
    GuiTkMeasureString(font(), s, &w, &hh);
    EXPECT_EQ(16, w);
    EXPECT_EQ(h, hh);
    // A missing string measures 0 wide and, unlike the substrings below, raises no error.
    GuiTkMeasureFirstLine(font(), -1, &w, &hh);
    EXPECT_EQ(0, w);
    // From unit 3, two units are c 3 and d 4, 7 in all. Three units would run past the fifth unit,
    // and a start of -1 is out of range, so each of those gives 0 with one argument error.
    EXPECT_EQ(7, GuiTkSubstringWidth(font(), s, 3, 2));
    EXPECT_EQ(0, GuiTkSubstringWidth(font(), s, 3, 3));
    EXPECT_EQ(0, GuiTkSubstringWidth(font(), s, -1, 1));
    EXPECT_EQ((std::vector<int32_t>{GUITK_ERROR_ARGUMENT, GUITK_ERROR_ARGUMENT}), host.takeFatals());
    EXPECT_EQ(0, GuiTkStringWidth(font(), -1));
}

// Draws in black on the screen graphics and reads the host's screen back, where any pixel not of
// the paper colour counts as marked.
class TextDrawTest : public TextTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(TextTest::SetUp());
        gfx = GuiTkGetScreenGraphics();
        GuiTkGfxSetColor(gfx, 0x000000);
    }
    // The leftmost and rightmost marked columns of a band of rows; {-1, -1} when blank.
    std::pair<int, int> span(int y0, int y1) {
        // out.second needs no -1 test: any column found is at least 0 and so exceeds it.
        std::pair<int, int> out = {-1, -1};
        for (auto& p : host.screen.marked(ToolkitHost::kPaper))
            if (p.second >= y0 && p.second < y1) {
                if (out.first == -1 || p.first < out.first) out.first = p.first;
                if (p.first > out.second) out.second = p.first;
            }
        return out;
    }
    void clear() {
        for (int y = 0; y < host.screen.surface.height; y++)
            for (int x = 0; x < host.screen.surface.width; x++) host.screen.set(x, y, ToolkitHost::kPaper);
    }
    GuiTkGraphics gfx = GUITK_NONE;
};

TEST_F(TextDrawTest, AlignedTextPlacesEachLine) {
    // "ab\n" is 9 wide and marks its first column and column 5; "c" is 3 wide, 2 marked.
    int32_t s = str(u"ab\nc");
    const int32_t h = lineHeight();
    // Text is drawn at x 2 in a width of 20. Right alignment puts "ab\n" (9) at 2+20-9 = 13 and
    // "c" (3) at 19. Centring gives 2+11/2 = 7 and 2+17/2 = 10, halves rounded down. Alignment 1
    // is left, 2 right and 0 centred. The wrapped routine takes no alignment and goes left or
    // right by the language direction.
    struct Case {
        const char* name;
        int32_t alignment, direction;
        bool wrapped;
        int first, second;
    } cases[] = {
        {"left", 1, 0, false, 2, 2},
        {"right", 2, 0, false, 13, 19},
        {"centred", 0, 0, false, 7, 10},
        {"any other value is left", 5, 0, false, 2, 2},
        {"wrapped, left-to-right", 0, 0, true, 2, 2},
        {"wrapped, right-to-left", 0, 1, true, 13, 19},
    };
    for (const Case& c : cases) {
        clear();
        CompSetLanguageDirection(c.direction);
        if (c.wrapped)
            GuiTkDrawWrappedText(gfx, s, 2, 1, 20);
        else
            GuiTkDrawAlignedText(gfx, s, 2, 1, 20, c.alignment);
        // The first line is sought in rows 1 to 1+h, its two marks 5 apart, and the second in the
        // next h rows, its marks 1 apart.
        EXPECT_EQ(std::make_pair(c.first, c.first + 5), span(1, 1 + h)) << c.name;
        EXPECT_EQ(std::make_pair(c.second, c.second + 1), span(1 + h, 1 + 2 * h)) << c.name;
    }
    // The language direction is module state, so it is set back to left-to-right for what follows.
    CompSetLanguageDirection(0);
    clear();
    GuiTkDrawAlignedText(gfx, s, 2, 1, 0, 1);
    GuiTkDrawAlignedText(gfx, -1, 2, 1, 20, 1);
    EXPECT_TRUE(host.screen.marked(ToolkitHost::kPaper).empty()) << "no width or no text draws nothing";
}

// The wrapped routines cut, measure and draw alike, words whole; a right-aligned line
// ends with its last shown unit at the right edge, whatever blanks follow it.
TEST_F(TextDrawTest, WrappedTextKeepsWordsWhole) {
    const int32_t h = lineHeight();
    for (const WrapCase& c : wrapCases()) {
        int32_t s = str(c.text);
        std::vector<std::u16string> lines;
        // Cuts the text as a caller would, each start taken from the end of the last line, until a
        // count of 0 or -1 marks the end.
        for (int32_t start = 0;;) {
            int32_t count = GuiTkNextWordLine(font(), s, start, c.width);
            if (count <= 0) break;
            lines.push_back(c.text.substr((size_t)start, (size_t)count));
            start += count;
        }
        EXPECT_EQ(joined(c.lines), joined(lines)) << c.name;
        int32_t w = -1, hh = -1;
        GuiTkMeasureWrappedText(font(), s, c.width, &w, &hh);
        EXPECT_EQ(widestOf(c), w) << c.name;
        EXPECT_EQ((int32_t)c.lines.size() * h, hh) << c.name;
        // In each direction the routine's drawing and the expected lines are rendered to the same
        // 64 by 48 picture, with a clear in between, and the two must match.
        for (int32_t direction : {0, 1}) {
            CompSetLanguageDirection(direction);
            clear();
            GuiTkDrawWrappedText(gfx, s, 2, 1, c.width);
            std::string drawn = pictureOf(host, 64, 48);
            clear();
            drawExpected(gfx, c, 2, 1, h, direction == 1);
            EXPECT_EQ(pictureOf(host, 64, 48), drawn) << c.name << (direction == 1 ? ", right-to-left" : "");
        }
    }
    CompSetLanguageDirection(0);
    EXPECT_EQ(0, host.lockedHandles());
}

TEST_F(TextDrawTest, StringsAndSubstrings) {
    int32_t s = str(u"abc");
    // a is drawn at 3, b at 3+4 = 7 and c at 7+5 = 12, so the marks span 3 to 13.
    GuiTkDrawString(gfx, s, 3, 2);
    EXPECT_EQ(std::make_pair(3, 13), span(0, 48)) << "a at 3, b at 7, c at 12 and 13";
    clear();
    // Unit 1 alone is drawn at x 3, placed as if it began the string.
    GuiTkDrawSubstring(gfx, s, 1, 1, 3, 2);
    EXPECT_EQ(std::make_pair(3, 4), span(0, 48)) << "only b";
    clear();
    // Two units from unit 2 of a three-unit string run past its end: one argument error and
    // nothing drawn. The missing string draws nothing and raises no error, so only one fatal is
    // expected.
    GuiTkDrawSubstring(gfx, s, 2, 2, 3, 2);
    GuiTkDrawString(gfx, -1, 3, 2);
    EXPECT_EQ(std::vector<int32_t>{GUITK_ERROR_ARGUMENT}, host.takeFatals());
    EXPECT_TRUE(host.screen.marked(ToolkitHost::kPaper).empty());
}

}  // namespace
