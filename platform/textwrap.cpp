// The line layout of wrapped text. Each unit is measured once, and the one that does not
// fit once more on the next line, so a long text costs its length, not length times lines.
#include "platform/textwrap.h"

#include "platform/control_draw.h"

#include <stdint.h>

namespace {

template <typename Unit, typename Measure>
std::vector<TextWrapLine> layout(const Unit* text, int32_t n, int32_t width, Measure measure) {
    std::vector<TextWrapLine> lines;
    if (text == nullptr || n < 0) n = 0;
    int32_t start = 0;
    for (;;) {
        int32_t end = start;
        while (end < n && text[end] != '\n') end++;
        const int32_t shown = end > start && end < n && text[end - 1] == '\r' ? end - 1 : end;
        const int32_t after = end < n ? end + 1 : n;
        int32_t from = start;
        for (;;) {
            int32_t cut = from, blank = -1, next = from;
            int64_t w = 0;
            while (cut < shown) {
                const int32_t u = measure(cut, &next);
                if (next <= cut) next = cut + 1;  // a measure that does not move on still ends
                if (next > shown) next = shown;   // nor does one past the line's end
                if (w + u > width) break;
                if (text[cut] == ' ') blank = cut;
                w += u;
                cut = next;
            }
            if (cut >= shown) {
                lines.push_back({from, shown, after});
                break;
            }
            if (blank > from) {
                cut = blank;
            } else if (cut == from) {
                cut = next;  // not even one character fits: one a line
            }
            if (cut >= shown) {
                lines.push_back({from, shown, after});
                break;
            }
            int32_t skip = cut;
            while (skip < shown && text[skip] == ' ') skip++;
            lines.push_back({from, cut, skip});
            from = skip;
        }
        if (end >= n) break;
        start = end + 1;
    }
    return lines;
}

}  // namespace

std::vector<TextWrapLine> TextWrapLayout(const uint16_t* text, int32_t n, int32_t width, TextWrapMeasure measure,
                                         const void* context) {
    return layout(text, n, width, [&](int32_t at, int32_t* next) {
        *next = at + 1;
        return measure(context, at, next);
    });
}

std::vector<TextWrapLine> TextWrapLayout(const MkFont* font, const wchar_t* text, int32_t n, int32_t width) {
    return layout(text, n, width, [&](int32_t at, int32_t* next) {
        *next = at + 1;
        return ControlUnitWidth(font, (uint16_t)text[at]);
    });
}

std::vector<std::wstring> TextWrapLines(const MkFont* font, const std::wstring& text, int32_t width) {
    std::vector<std::wstring> lines;
    for (const TextWrapLine& l : TextWrapLayout(font, text.data(), (int32_t)text.size(), width))
        lines.push_back(text.substr((size_t)l.start, (size_t)(l.end - l.start)));
    return lines;
}
