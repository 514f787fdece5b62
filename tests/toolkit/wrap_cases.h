// Test support: the word-wrap cases that the wrapped-text routines, the alert's message
// and the confirmation dialog's message all must cut alike, in the bitmap test face
// (advances a 4, b 5, c 3, d 4, x 3, a blank 2, LF 0), and the picture each case
// should give: its lines' shown units, one line height apart, left- or right-aligned.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/bitmap_font.h"
#include "toolkit/guitk_host.h"
#include "toolkit/guitk_text.h"

namespace {

struct WrapCase {
    const char* name;
    std::u16string text;
    int32_t width;
    // Each line's units as the break gives them: the blanks at a break (and a LF after
    // them) end the line before.
    std::vector<std::u16string> lines;
};

inline const std::vector<WrapCase>& wrapCases() {
    static const std::vector<WrapCase> cases = {
        {"fits", u"ab cd", 40, {u"ab cd"}},
        {"breaks after the last blank", u"ab cd ab", 26, {u"ab cd ", u"ab"}},
        {"a word wider than the width is cut by character", u"abcdab cd", 16, {u"abcd", u"ab ", u"cd"}},
        {"several blanks at a break stay on the line they end", u"ab   cd", 12, {u"ab   ", u"cd"}},
        {"a LF ends its line", u"ab\ncd ab", 40, {u"ab\n", u"cd ab"}},
        {"a LF after the blanks at a break makes no empty line", u"ab \ncd", 9, {u"ab \n", u"cd"}},
        {"a text ending in blanks", u"ab cd  ", 19, {u"ab cd  "}},
        {"one character wide", u"ab cd", 5, {u"a", u"b ", u"c", u"d"}},
        {"no blank at all", u"abcdabcd", 9, {u"ab", u"cd", u"ab", u"cd"}},
        {"a blank only before the first unit: the word is cut", u" abcd", 12, {u" ab", u"cd"}},
    };
    return cases;
}

// The units of a line that are drawn: without the blanks and the LF it ends with.
inline std::u16string shownOf(std::u16string line) {
    if (!line.empty() && line.back() == u'\n') line.pop_back();
    while (!line.empty() && line.back() == u' ') line.pop_back();
    return line;
}

inline int32_t shownWidth(const std::u16string& line) {
    int32_t w = 0;
    for (char16_t ch : shownOf(line)) w += bitmap_font::advance(0, (uint16_t)ch);
    return w;
}

// The widest shown line, capped at the width, as the wrapped measure reports it.
inline int32_t widestOf(const WrapCase& c) {
    int32_t widest = 0;
    for (const std::u16string& line : c.lines) widest = std::max(widest, shownWidth(line));
    return widest < c.width ? widest : c.width;
}

// Draws the case's lines as they should show, from (x, y) in the context's colour and
// font: each at the left, or at the right of the width.
inline void drawExpected(GuiTkGraphics g, const WrapCase& c, int32_t x, int32_t y, int32_t lineHeight, bool right) {
    for (const std::u16string& line : c.lines) {
        std::u16string shown = shownOf(line);
        int32_t at = right ? x + c.width - shownWidth(line) : x;
        if (!shown.empty()) GuiTkGfxDrawChars(g, (const uint16_t*)shown.data(), (int32_t)shown.size(), at, y);
        y += lineHeight;
    }
}

// "ab |cd": the lines joined, for messages.
inline std::string joined(const std::vector<std::u16string>& lines) {
    std::string out;
    for (size_t i = 0; i < lines.size(); i++) {
        if (i > 0) out += '|';
        for (char16_t ch : lines[i]) out += ch == u'\n' ? '/' : (char)ch;
    }
    return out;
}

}  // namespace
