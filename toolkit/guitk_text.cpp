// Measuring, breaking and drawing toolkit strings.
#include "toolkit/guitk_text.h"

#include "toolkit/guitk_comp.h"
#include "toolkit/guitk_string.h"

namespace {

// A handle of -1 counts as zero units, so range checks and widths treat no text as an empty
// string.
inline int32_t lengthOf(int32_t string) { return string == -1 ? 0 : StrGetLength(string); }

// start and count name units of the string; fatal 3 otherwise.
bool checkRange(int32_t string, int32_t start, int32_t count) {
    int32_t length = lengthOf(string);
    // Written as count > length - start so that start + count cannot overflow; for length 5, start
    // 3 and count 3, 3 > 2 fails and the error is raised.
    if (start < 0 || count < 0 || start > length || count > length - start) {
        GuiTkFatalError(GUITK_ERROR_ARGUMENT);
        return false;
    }
    return true;
}

int32_t rangeWidth(GuiTkFont font, int32_t string, int32_t start, int32_t count) {
    // No range check here: callers pass ranges they have checked or that the line breakers
    // produced. A failed lock also measures as 0.
    if (string == -1 || count <= 0) return 0;
    const uint16_t* chars = StrLockChars(string);
    if (chars == nullptr) return 0;
    int32_t width = GuiTkFontCharsWidth(font, chars + start, count);
    StrUnlockChars(string);
    return width;
}

inline bool isBlank(uint16_t unit) { return unit == u' '; }

// rest is the line start, n the units left in the string and count the character break; the result
// is the new break. Trace "ab cd" with count 4: rest[3] 'c' and rest[4] 'd' are both in a word,
// the scan back finds the blank at 2, so count becomes 3 and the next line starts at "cd".
int32_t wordBreak(const uint16_t* rest, int32_t n, int32_t count) {
    if (count <= 0 || count > n || rest[count - 1] == GUITK_LF) return count;
    if (count < n && !isBlank(rest[count - 1]) && !isBlank(rest[count]) && rest[count] != GUITK_LF) {
        // The scan starts at count - 2 because rest[count - 1] is already known not to be a blank.
        // It stops before index 0, so a break is never moved to an empty line.
        int32_t blank = count - 2;
        while (blank > 0 && !isBlank(rest[blank])) blank--;
        if (blank > 0) count = blank + 1;
    }
    while (count < n && isBlank(rest[count])) count++;
    // a LF after the blanks ends this line too, or it would make an empty one
    if (count < n && rest[count] == GUITK_LF) count++;
    return count;
}

// The units of a line that are drawn and placed: a word-wrapped line's without the
// blanks it ends with.
int32_t shownUnits(int32_t string, int32_t start, int32_t count, bool words) {
    return words ? GuiTkTrimLine(string, start, count) : count;
}

int32_t nextLine(GuiTkFont font, int32_t string, int32_t start, int32_t width, bool words) {
    return words ? GuiTkNextWordLine(font, string, start, width) : GuiTkNextLine(font, string, start, width);
}

void measureLines(GuiTkFont font, int32_t string, int32_t width, int32_t* outWidth, int32_t* outHeight, bool words) {
    int32_t lineHeight = GuiTkFontGetHeight(font);
    *outWidth = 0;
    *outHeight = lineHeight;
    if (string == -1) return;
    // A negative width is replaced by the whole string's width before breaking and capping.
    if (width < 0) width = GuiTkStringWidth(font, string);
    int32_t widest = 0, lines = 0;
    for (int32_t start = 0;;) {
        int32_t count = nextLine(font, string, start, width, words);
        if (count <= 0) break;
        int32_t w = rangeWidth(font, string, start, shownUnits(string, start, count, words));
        if (w > widest) widest = w;
        lines++;
        start += count;
    }
    *outWidth = widest < width ? widest : width;
    // An empty string yields no lines and keeps the single line height set above.
    if (lines > 1) *outHeight = lines * lineHeight;
}

void drawRange(GuiTkGraphics gfx, int32_t string, int32_t start, int32_t count, int32_t x, int32_t y) {
    if (string == -1 || count <= 0) return;
    const uint16_t* chars = StrLockChars(string);
    if (chars == nullptr) return;
    GuiTkGfxDrawChars(gfx, chars + start, count, x, y);
    StrUnlockChars(string);
}

// A width below 1 draws nothing. Each line is placed by the width of its shown units only, so the
// trailing blanks of a wrapped line don't shift it.
void drawLines(GuiTkGraphics gfx, int32_t string, int32_t x, int32_t y, int32_t width, int32_t alignment, bool words) {
    if (string == -1 || width < 1) return;
    GuiTkFont font = GuiTkGfxGetFont(gfx);
    int32_t lineHeight = GuiTkFontGetHeight(font);
    for (int32_t start = 0;;) {
        int32_t count = nextLine(font, string, start, width, words);
        if (count <= 0) break;
        int32_t shown = shownUnits(string, start, count, words);
        int32_t lineWidth = rangeWidth(font, string, start, shown);
        // With x 10, width 100 and a 40-wide line, centre gives 40, right gives 70 and left keeps
        // 10.
        int32_t lineX = alignment == 0 ? x + (width - lineWidth) / 2 : alignment == 2 ? x + width - lineWidth : x;
        drawRange(gfx, string, start, shown, lineX, y);
        y += lineHeight;
        start += count;
    }
}

}  // namespace

// The LF itself is counted in the line, so the next line starts just after it.
int32_t GuiTkLineLength(const uint16_t* chars, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        if (chars[i] == GUITK_LF) return i + 1;
    return n;
}

int32_t GuiTkStringWidth(GuiTkFont font, int32_t string) { return rangeWidth(font, string, 0, lengthOf(string)); }

int32_t GuiTkSubstringWidth(GuiTkFont font, int32_t string, int32_t start, int32_t count) {
    if (!checkRange(string, start, count)) return 0;
    return rangeWidth(font, string, start, count);
}

// The line is the units that fit the width, capped at the first LF. A LF right after the fitting
// units is added to the line, so it does not start the next one. For "abc\nde" from 0, a width
// fitting 3 units gives 4 and one fitting 2 gives 2. A failed lock returns 0, which stops the
// callers' loops.
int32_t GuiTkBreakLine(GuiTkFont font, int32_t string, int32_t start, int32_t width, int32_t grow, int32_t allowEmpty) {
    int32_t length = lengthOf(string);
    if (start < 0 || start > length) {
        GuiTkFatalError(GUITK_ERROR_ARGUMENT);
        return 0;
    }
    // The end of the string is -1 rather than 0, so that 0 stays free for "nothing fits".
    if (start == length) return -1;
    const uint16_t* chars = StrLockChars(string);
    if (chars == nullptr) return 0;
    const uint16_t* rest = chars + start;
    int32_t n = length - start;
    int32_t fit = GuiTkFontFitChars(font, rest, n, width);
    if (fit < n && rest[fit] == GUITK_LF) fit++;
    int32_t line = GuiTkLineLength(rest, n);
    int32_t result = fit < line ? fit : line;
    if (result == 0 && grow) {
        while (result < line && GuiTkFontCharsWidth(font, rest, result + 1) <= width) result++;
        if (result == 0 && !allowEmpty) result = 1;
    }
    StrUnlockChars(string);
    return result;
}

int32_t GuiTkNextLine(GuiTkFont font, int32_t string, int32_t start, int32_t width) {
    return GuiTkBreakLine(font, string, start, width, 1, 0);
}

// First tries the width without growing. If nothing fits there but something fits widerWidth, it
// returns 0 so the unit waits for the wider line. Only when the wider width fits nothing either
// does it grow within width, still allowing an empty result.
int32_t GuiTkBreakLineFlexible(GuiTkFont font, int32_t string, int32_t start, int32_t width, int32_t widerWidth) {
    int32_t result = GuiTkBreakLine(font, string, start, width, 0, 1);
    if (result != 0) return result;
    if (GuiTkBreakLine(font, string, start, widerWidth, 0, 1) != 0) return 0;
    return GuiTkBreakLine(font, string, start, width, 1, 1);
}

int32_t GuiTkWordBreak(int32_t string, int32_t start, int32_t count) {
    // Any count that is not a usable break, including -1 at the string's end and ranges past the
    // string, comes back unchanged.
    if (string == -1 || count <= 0 || start < 0 || count > StrGetLength(string) - start) return count;
    const uint16_t* chars = StrLockChars(string);
    if (chars == nullptr) return count;
    count = wordBreak(chars + start, StrGetLength(string) - start, count);
    StrUnlockChars(string);
    return count;
}

// Drops one ending LF, then the spaces before it: "ab  \n" with count 5 gives 2.
int32_t GuiTkTrimLine(int32_t string, int32_t start, int32_t count) {
    if (string == -1 || count <= 0 || start < 0 || count > StrGetLength(string) - start) return count;
    const uint16_t* chars = StrLockChars(string);
    if (chars == nullptr) return count;
    const uint16_t* line = chars + start;
    if (line[count - 1] == GUITK_LF) count--;
    while (count > 0 && isBlank(line[count - 1])) count--;
    StrUnlockChars(string);
    return count;
}

int32_t GuiTkNextWordLine(GuiTkFont font, int32_t string, int32_t start, int32_t width) {
    // The -1 at the end passes through GuiTkWordBreak unchanged, so callers still see the end.
    return GuiTkWordBreak(string, start, GuiTkNextLine(font, string, start, width));
}

void GuiTkMeasureString(GuiTkFont font, int32_t string, int32_t* width, int32_t* height) {
    *width = GuiTkStringWidth(font, string);
    *height = GuiTkFontGetHeight(font);
}

void GuiTkMeasureFirstLine(GuiTkFont font, int32_t string, int32_t* width, int32_t* height) {
    *width = 0;
    *height = GuiTkFontGetHeight(font);
    if (string == -1) return;
    const uint16_t* chars = StrLockChars(string);
    if (chars == nullptr) return;
    *width = GuiTkFontCharsWidth(font, chars, GuiTkLineLength(chars, StrGetLength(string)));
    StrUnlockChars(string);
}

void GuiTkMeasureText(GuiTkFont font, int32_t string, int32_t width, int32_t* outWidth, int32_t* outHeight) {
    measureLines(font, string, width, outWidth, outHeight, false);
}

void GuiTkMeasureWrappedText(GuiTkFont font, int32_t string, int32_t width, int32_t* outWidth, int32_t* outHeight) {
    measureLines(font, string, width, outWidth, outHeight, true);
}

// With "*" 6 wide, 10 units and width 25, there are 4 columns and 3 rows, so the result is 24 wide
// and three line heights tall. A negative width puts all units in one row, and a "*" narrower than
// 1 gives one column.
void GuiTkMeasureGrid(GuiTkFont font, int32_t string, int32_t width, int32_t* outWidth, int32_t* outHeight) {
    const uint16_t star = u'*';
    int32_t cell = GuiTkFontCharsWidth(font, &star, 1);
    int32_t length = lengthOf(string);
    if (width < 0) width = cell * length;
    int32_t columns = cell < 1 ? 1 : width / cell;
    if (columns < 1) columns = 1;
    int32_t rows = (length + columns - 1) / columns;
    if (rows < 1) rows = 1;
    *outWidth = cell * columns;
    *outHeight = GuiTkFontGetHeight(font) * rows;
}

void GuiTkDrawString(GuiTkGraphics gfx, int32_t string, int32_t x, int32_t y) {
    drawRange(gfx, string, 0, lengthOf(string), x, y);
}

void GuiTkDrawSubstring(GuiTkGraphics gfx, int32_t string, int32_t start, int32_t count, int32_t x, int32_t y) {
    if (!checkRange(string, start, count)) return;
    drawRange(gfx, string, start, count, x, y);
}

void GuiTkDrawAlignedText(GuiTkGraphics gfx, int32_t string, int32_t x, int32_t y, int32_t width, int32_t alignment) {
    drawLines(gfx, string, x, y, width, alignment, false);
}

void GuiTkDrawWrappedText(GuiTkGraphics gfx, int32_t string, int32_t x, int32_t y, int32_t width) {
    // Direction 1 gives alignment 2, right; otherwise the alignment is 1, which drawLines treats
    // as left.
    drawLines(gfx, string, x, y, width, CompGetLanguageDirection() == 1 ? 2 : 1, true);
}
