// Text laid out in lines that fit a width in pixels: the one wrapping rule of the
// controls, the manager's screens and the programs' boxes. A line feed ends a line (a
// carriage return just before it belongs to the break). A line wider than the width
// breaks at the last blank that fits, or else inside the word where it fills the line;
// every line takes at least one character. The blanks at such a break belong to neither
// line; blanks that begin a paragraph stay.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "platform/font.h"

struct TextWrapLine {
    int32_t start;  // the first unit shown
    int32_t end;    // after the last unit shown
    int32_t next;   // where the next line starts: past the line break, or past the blanks of a wrap
};

// A width that breaks lines only at their line feeds.
enum : int32_t { TEXTWRAP_NONE = INT32_MAX };

// The width of the character at `at` (one unit, or a pair of them) and, in *next, where
// the character after it starts.
typedef int32_t (*TextWrapMeasure)(const void* context, int32_t at, int32_t* next);

// The lines of n UTF-16 units measured by the caller (an editor with its own font, its
// password character and its pairs). Always at least one line.
std::vector<TextWrapLine> TextWrapLayout(const uint16_t* text, int32_t n, int32_t width, TextWrapMeasure measure,
                                         const void* context);
// The lines of wide text measured unit by unit in font.
std::vector<TextWrapLine> TextWrapLayout(const MkFont* font, const wchar_t* text, int32_t n, int32_t width);
// The same lines as the text they show.
std::vector<std::wstring> TextWrapLines(const MkFont* font, const std::wstring& text, int32_t width);
