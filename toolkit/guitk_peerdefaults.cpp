// The editor peers' defaults, above the kinds whose values they format.
#include "toolkit/guitk_editorpeer.h"

#include "toolkit/guitk_datefield.h"
#include "toolkit/guitk_string.h"

namespace {

// Does nothing; the default table uses it for the second, fourth and fifth hooks.
void noEditor(int32_t) {}

// Appends value in at least digits decimal places.
int32_t putNumber(uint16_t* out, int32_t at, int32_t value, int32_t digits) {
    // Digits are collected least significant first and written back in reverse order. The do-while
    // writes at least one digit, so a zero value gives "0".
    char buffer[12];
    int32_t n = 0;
    bool negative = value < 0;
    // Takes the magnitude by unsigned subtraction, so INT32_MIN becomes 2147483648 without signed
    // overflow.
    uint32_t v = negative ? 0u - (uint32_t)value : (uint32_t)value;
    do {
        buffer[n++] = (char)('0' + v % 10);
        v /= 10;
    } while (v != 0 || n < digits);
    if (negative) out[at++] = '-';
    while (n > 0) out[at++] = (uint16_t)buffer[--n];
    return at;
}

}  // namespace

// Ignores the first argument and caps the size at GUITK_TEXT_SIZE_LIMIT.
int32_t GuiTkDefaultClampTextSize(int32_t, int32_t size) {
    return size > GUITK_TEXT_SIZE_LIMIT ? GUITK_TEXT_SIZE_LIMIT : size;
}

void GuiTkDefaultDateFieldFormat(int32_t component, int32_t part, int32_t string) {
    // An invalid component leaves the string unchanged.
    if (!KivDateFieldIsValid(component)) return;
    uint16_t text[32];
    int32_t n = 0;
    // Date parts give "YYYY-MM-DD". The month is read zero-based, so month 0 is written as "01".
    // Any other part gives "HH:MM", so hour 9 and minute 5 give "09:05".
    if (part == GUITK_DATEFIELD_DATE) {
        n = putNumber(text, n, KivDateFieldGetYear(component), 4);
        text[n++] = '-';
        n = putNumber(text, n, KivDateFieldGetMonth(component) + 1, 2);
        text[n++] = '-';
        n = putNumber(text, n, KivDateFieldGetDay(component), 2);
    } else {
        n = putNumber(text, n, KivDateFieldGetHour(component), 2);
        text[n++] = ':';
        n = putNumber(text, n, KivDateFieldGetMinute(component), 2);
    }
    // Only the n units written are stored.
    StrSetChars(string, text, n);
}

constexpr GuiTkEditorPeerHooks DefaultGuiTkEditorPeers = {GuiTkDefaultClampTextSize, noEditor,
                                                          GuiTkDefaultDateFieldFormat, noEditor, noEditor};
// Starts as a copy of the defaults and can be replaced as a whole.
VMHOOKS GuiTkEditorPeerHooks GuiTkEditorPeers = DefaultGuiTkEditorPeers;
