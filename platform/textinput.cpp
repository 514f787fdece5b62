// The process's one input context: the focus window is the only one that composes.
#include "platform/textinput.h"

#include <string.h>

#include <algorithm>
#include <mutex>

namespace {

// The only handle ImmGetContext ever gives out; ImmReleaseContext and ImmGetCompositionStringW
// refuse any other value.
const HIMC kContext = 1;

// The objects are allocated and never destroyed, so no destructor runs for them at exit. imeLock
// guards composition, result, cursorPos and composing; every message below is posted after it is
// released.
std::mutex& imeLock = *new std::mutex;
std::vector<uint16_t>& composition = *new std::vector<uint16_t>;
std::vector<uint16_t>& result = *new std::vector<uint16_t>;
int32_t cursorPos = 0;
bool composing = false;

// Continuation bytes of a lead byte, and the smallest code point it may encode.
int sequenceLength(uint8_t lead, uint32_t* first, uint32_t* minimum) {
    // Returns the whole sequence length (1 to 4) and 0 for a continuation byte or a lead of 0xF8
    // and above. For example, 0xE3 gives first 0x03, minimum 0x800 and 3.
    if (lead < 0x80) return *first = lead, *minimum = 0, 1;
    if ((lead & 0xE0) == 0xC0) return *first = lead & 0x1F, *minimum = 0x80, 2;
    if ((lead & 0xF0) == 0xE0) return *first = lead & 0x0F, *minimum = 0x800, 3;
    if ((lead & 0xF8) == 0xF0) return *first = lead & 0x07, *minimum = 0x10000, 4;
    return 0;
}

}  // namespace

std::vector<uint16_t> TextInputUtf8ToUtf16(const char* text, size_t n) {
    std::vector<uint16_t> out;
    if (text == nullptr) return out;
    const uint8_t* s = (const uint8_t*)text;
    size_t i = 0;
    while (i < n) {
        uint32_t c = 0, minimum = 0;
        int len = sequenceLength(s[i], &c, &minimum);
        int used = 1;
        // a broken sequence is one U+FFFD for its lead and the continuation bytes it has
        bool good = len > 0;
        for (int k = 1; good && k < len; k++) {
            if (i + (size_t)k >= n || (s[i + k] & 0xC0) != 0x80) {
                good = false;
                break;
            }
            // For example, "é" is C3 A9: c starts as 0x03, then 0x03 << 6 | 0x29 = 0xE9.
            c = c << 6 | (s[i + k] & 0x3F);
            used = k + 1;
        }
        // minimum rejects overlong forms. For example, C0 80 decodes to 0, which is below 0x80, so
        // it becomes U+FFFD.
        if (!good || c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out.push_back(0xFFFD);
        } else if (c >= 0x10000) {
            // For example, U+1F600 leaves 0xF600: the high unit is 0xD800 | 0x3D = 0xD83D and the
            // low unit is 0xDC00 | 0x200 = 0xDE00.
            c -= 0x10000;
            out.push_back((uint16_t)(0xD800 | c >> 10));
            out.push_back((uint16_t)(0xDC00 | (c & 0x3FF)));
        } else {
            out.push_back((uint16_t)c);
        }
        // A broken sequence consumes only the bytes it had. For example, E3 81 41 gives one U+FFFD
        // for E3 81 (used 2), and 0x41 is then read as 'A'.
        i += (size_t)used;
    }
    return out;
}

HIMC ImmGetContext(HWND hwnd) { return IsWindow(hwnd) ? kContext : 0; }

BOOL ImmReleaseContext(HWND, HIMC context) { return context == kContext; }

int32_t ImmGetCompositionStringW(HIMC context, uint32_t index, void* buffer, uint32_t bytes) {
    if (context != kContext) return -1;
    std::lock_guard<std::mutex> g(imeLock);
    if (index == GCS_CURSORPOS) return cursorPos;
    const std::vector<uint16_t>* s = index == GCS_COMPSTR ? &composition : index == GCS_RESULTSTR ? &result : nullptr;
    if (s == nullptr) return -1;
    uint32_t need = (uint32_t)s->size() * 2;
    // This is the size query: the answer is in bytes, twice the unit count.
    if (buffer == nullptr || bytes == 0) return (int32_t)need;
    // An odd byte count rounds down. For example, need 8 and bytes 5 copy 2 units and return 4.
    uint32_t units = std::min<uint32_t>(need, bytes) / 2;
    for (uint32_t i = 0; i < units; i++) ((uint16_t*)buffer)[i] = (*s)[i];
    return (int32_t)(units * 2);
}

int32_t TextInputCommit(const char* utf8) {
    if (utf8 == nullptr) return 0;
    // The text is converted before the focus check, but nothing is posted without a focus window.
    std::vector<uint16_t> units = TextInputUtf8ToUtf16(utf8, strlen(utf8));
    if (GetFocus() == 0) return 0;
    bool ended;
    {
        std::lock_guard<std::mutex> g(imeLock);
        ended = composing;
        if (composing) {
            // result changes only when a composition was open; a commit with no composition leaves
            // the previous result.
            result = units;
            composition.clear();
            cursorPos = 0;
            composing = false;
        }
    }
    if (ended) {
        WindowPostToFocus(WM_IME_COMPOSITION, units.empty() ? 0 : units[0], GCS_RESULTSTR);
        WindowPostToFocus(WM_IME_ENDCOMPOSITION, 0, 0);
    }
    int32_t posted = 0;
    // Counts only the posts that WindowPostToFocus reports as succeeded.
    for (uint16_t u : units) posted += WindowPostToFocus(WM_CHAR, u, 1) ? 1 : 0;
    return posted;
}

void TextInputCompose(const char* utf8, int32_t cursor) {
    std::vector<uint16_t> units = TextInputUtf8ToUtf16(utf8, utf8 ? strlen(utf8) : 0);
    bool started = false, ended = false;
    {
        std::lock_guard<std::mutex> g(imeLock);
        // An empty text with no composition open has nothing to announce, so no message is posted.
        if (units.empty() && !composing) return;
        started = !composing && !units.empty();
        ended = composing && units.empty();
        composing = !units.empty();
        composition = units;
        // For example, cursor 7 with 3 units gives 3, and -2 gives 0.
        cursorPos = std::max<int32_t>(0, std::min<int32_t>(cursor, (int32_t)units.size()));
    }
    if (started) WindowPostToFocus(WM_IME_STARTCOMPOSITION, 0, 0);
    WindowPostToFocus(WM_IME_COMPOSITION, units.empty() ? 0 : units[0], GCS_COMPSTR | GCS_CURSORPOS);
    if (ended) WindowPostToFocus(WM_IME_ENDCOMPOSITION, 0, 0);
}

// result is kept, so a later GCS_RESULTSTR query still sees the last commit.
void TextInputReset(void) {
    std::lock_guard<std::mutex> g(imeLock);
    composition.clear();
    cursorPos = 0;
    composing = false;
}
