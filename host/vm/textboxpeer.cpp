// The text box's host peer on the toolkit side: the text-box class's message slots,
// creation and deletion of the EDIT control on the window thread, text and sizes moved
// between the toolkit record and the control, and the state changes that start and end
// editing.
#include "host/vm/textboxpeer.h"

#include <stdlib.h>
#include <string.h>

#include <mutex>

#include "graphics/mk_graphics.h"
#include "host/common/hosttrace.h"
#include "host/vm/vmshell.h"
#include "platform/edit.h"
#include "platform/lowmem.h"
#include "platform/sip.h"
#include "toolkit/guitk_comp.h"
#include "toolkit/guitk_editorpeer.h"
#include "toolkit/guitk_host.h"
#include "toolkit/guitk_string.h"
#include "toolkit/guitk_textbox.h"
#include "toolkit/guitk_textinput.h"

namespace {

// One entry of the window map: ties an EDIT control to its component, together with fields copied
// from the component so that they can be read under mapLock without asking the toolkit.
struct WindowPair {
    HWND window;
    int32_t component;
    int32_t state;  // the component's state as last handed to the peer
    // Filled by inputFieldsOf (constraints masked to 16 bits, maximum size, capital mode, focus
    // policy) and refreshed by PeerWindowMapTakeFields on each message the handler accepts.
    PeerInputFields fields;
};

// A growable block of units; plain data, so that no destructor sits in a frame a
// toolkit fatal error may leave.
struct UnitBuffer {
    // Heap block grown only by reserve through realloc; null until the first reserve, and kept
    // from call to call.
    uint16_t* units;
    // Units allocated, including the slot for the terminating 0 that callers write after the last
    // unit.
    int32_t capacity;
};

// Shared peer state for creation, messages and sizing; both buffers are scratch space, so a result
// left in converted or read holds only until the next conversion or read overwrites it.
struct PeerGlobals {
    // Parent of every control and receiver of the MAIN_EVENT_GUI requests; set by MgurInit.
    HWND mainWindow;
    // Set by TextBoxPeerSetMainWindow; when non-zero, mainWindow() returns it instead of
    // GetMainWindow.
    HWND mainOverride;
    // Client rectangle of the main window as captured by MgurInit; its origin offsets component
    // positions and its width is the wrap width.
    RECT client;
    // One reusable update event; PeerRequestUpdate only rewrites its component before routing it.
    GuiTkEvent update;
    // The control most recently made by TextBoxCreate; TextBoxDelete clears it when it destroys
    // that same control.
    HWND lastCreated;
    UnitBuffer converted;  // the component's text with CR LF line breaks
    UnitBuffer read;       // the control's text as read back
};
// The same values that MgurInit resets: no windows, an empty rectangle, an update event aimed at
// component -1 and empty buffers.
PeerGlobals peer = {0, 0, {0, 0, 0, 0}, {0, -1, GUITK_EVENT_UPDATE, {0, 0, 0, 0}}, 0, {nullptr, 0}, {nullptr, 0}};

// The map is read on the window thread while the VM thread may change it.
std::mutex& mapLock = *new std::mutex;
// Live entries are packed at indexes 0 to windowMapCount - 1, since removal shifts the tail down.
// Adding does not reject a duplicate window; the lookups return the first match, while SetState
// and TakeFields update every match.
WindowPair windowMap[PEER_WINDOW_MAP_SIZE];
int32_t windowMapCount = 0;

// Completion callback for routed events that need no reply; it ignores its argument.
void noCompletion(int32_t*) {}

// Ensures room for units plus a terminating 0, growing by half again: asking for 10 units with
// capacity 0 allocates 10 + 1 + 5 = 16. When realloc fails, the old block and capacity stay as
// they were and false is returned.
bool reserve(UnitBuffer* b, int32_t units) {
    if (units + 1 <= b->capacity) return true;
    int32_t want = units + 1 + units / 2;
    uint16_t* p = (uint16_t*)realloc(b->units, (size_t)want * sizeof(uint16_t));
    if (p == nullptr) return false;
    b->units = p;
    b->capacity = want;
    return true;
}

// Only MgurInit calls this, and it caches the result in peer.mainWindow, so a later override takes
// effect at the next MgurInit.
HWND mainWindow(void) { return peer.mainOverride != 0 ? peer.mainOverride : GetMainWindow(); }

// Finds the control through the peer record stored as the component's peer data. Returns 0 for
// component 0 or -1, for no record, or for a record with no window. The 32-bit peer data is
// widened back to a pointer, so the record has to lie within 32-bit addresses.
HWND controlOf(int32_t component) {
    if (component == 0 || component == -1) return 0;
    TextBoxPeerRecord* record = (TextBoxPeerRecord*)(uintptr_t)(uint32_t)CompGetPeerData(component);
    return record != nullptr ? (HWND)record->window : 0;
}

// Builds a one-off event for the component with the given code and routes it with no completion
// work.
void routeEvent(int32_t component, int32_t code) {
    GuiTkEvent event = {0, component, code, {0, 0, 0, 0}};
    CompRouteEvent(noCompletion, &event);
}

// The component's text with every LF written as CR LF, into peer.converted; the units
// written (0 for no text, or when memory fails).
int32_t PeerConvertText(int32_t string) {
    // Both -1 and 0 mean no string here, as they do in controlOf.
    if (string == -1 || string == 0) return 0;
    int32_t n = StrGetLength(string);
    if (n <= 0) return 0;
    const uint16_t* chars = StrLockChars(string);
    // a CR LF the MIDlet put in is already one line break of the control
    int32_t breaks = 0;
    // Counts the LFs that have no CR before them: "a\nb\r\nc" (6 units) gives 1 break, so 7 units
    // are reserved plus the terminator.
    for (int32_t k = 0; k < n; k++) breaks += chars[k] == '\n' && (k == 0 || chars[k - 1] != '\r');
    if (!reserve(&peer.converted, n + breaks)) {
        StrUnlockChars(string);
        return 0;
    }
    int32_t out = 0;
    for (int32_t k = 0; k < n; k++) {
        // Uses the same test as the counting loop, so out never passes n + breaks.
        if (chars[k] == '\n' && (k == 0 || chars[k - 1] != '\r')) peer.converted.units[out++] = '\r';
        peer.converted.units[out++] = chars[k];
    }
    StrUnlockChars(string);
    peer.converted.units[out] = 0;
    return out;
}

// Sets units as the control's text (WM_SETTEXT carries one unit a character).
void setControlText(HWND control, const uint16_t* units, int32_t n) {
    // Copies each unit as it is into a 0-terminated wchar_t string, so a surrogate pair stays two
    // units; if allocation fails, the control keeps its old text.
    wchar_t* text = (wchar_t*)malloc(((size_t)n + 1) * sizeof(wchar_t));
    if (text == nullptr) return;
    for (int32_t k = 0; k < n; k++) text[k] = units[k];
    text[n] = 0;
    SendMessageW(control, WM_SETTEXT, 0, (LPARAM)text);
    free(text);
}

// The control's whole text in the component's form (CR LF read back as LF) into
// peer.read; its length, -1 when memory fails.
int32_t readControlText(HWND control) {
    // The buffer is sized from WM_GETTEXTLENGTH plus one for the terminator WM_GETTEXT writes; a
    // negative length counts as empty.
    int32_t n = (int32_t)SendMessageW(control, WM_GETTEXTLENGTH, 0, 0);
    if (n < 0) n = 0;
    wchar_t* text = (wchar_t*)malloc(((size_t)n + 1) * sizeof(wchar_t));
    // Either allocation failing gives -1; free of a null pointer does nothing when only malloc
    // failed.
    if (text == nullptr || !reserve(&peer.read, n)) {
        free(text);
        return -1;
    }
    int32_t got = (int32_t)SendMessageW(control, WM_GETTEXT, (WPARAM)n + 1, (LPARAM)text);
    // A result outside 0 to n is taken as no text instead of as a length.
    if (got < 0 || got > n) got = 0;
    int32_t out = 0;
    for (int32_t k = 0; k < got; k++) {
        // Drops the CR of each CR LF: "a\r\nb" (4 units) becomes "a\nb" (3). A CR with no LF after
        // it is kept.
        if (text[k] == '\r' && k + 1 < got && text[k + 1] == '\n') continue;
        peer.read.units[out++] = (uint16_t)text[k];
    }
    free(text);
    peer.read.units[out] = 0;
    return out;
}

// Whether the component's text, each CR LF read as LF as the control gives it back, is
// the n units.
bool sameAsComponent(int32_t component, const uint16_t* units, int32_t n) {
    int32_t string = KivTextInputGetText(component);
    int32_t length = string == -1 || string == 0 ? 0 : StrGetLength(string);
    // An absent or empty component text matches only an empty read.
    if (length <= 0) return n == 0;
    const uint16_t* chars = StrLockChars(string);
    int32_t at = 0;
    bool same = true;
    for (int32_t k = 0; k < length && same; k++) {
        // Skips the CR of each CR LF in the component before comparing, so a component holding
        // "a\r\nb" matches "a\nb" read from the control. A mismatch, or running past n, ends the
        // loop early.
        if (chars[k] == '\r' && k + 1 < length && chars[k + 1] == '\n') continue;
        same = at < n && units[at++] == chars[k];
    }
    StrUnlockChars(string);
    // at == n rejects a component text that matches only a prefix of units.
    return same && at == n;
}

// How many of the first n units may stay under a maximum size m (-1: all), never
// parting a surrogate pair.
int32_t keptUnits(const uint16_t* units, int32_t n, int32_t m) {
    if (m < 0 || n <= m) return n;
    int32_t keep = m;
    // Example: n 5 and m 3 with unit 2 a high surrogate (0xD800 to 0xDBFF) keeps 2 units, so the
    // pair is not split.
    if (keep > 0 && units[keep - 1] >= 0xD800 && units[keep - 1] <= 0xDBFF) keep--;
    return keep;
}

// The control's limit for a maximum size counted in the component's units: a line
// break takes two units in the control, and the character filter keeps the count.
WPARAM controlLimit(int32_t maxSize) {
    // -1 (no maximum), or a size too large to double, gives the control's ceiling; otherwise the
    // limit is twice the size, so 10 gives 20. EM_LIMITTEXT reads 0 as no limit, so a size of 0 is
    // sent as 1.
    if (maxSize < 0 || maxSize > EDIT_TEXT_MAX / 2) return EDIT_TEXT_MAX;
    return maxSize == 0 ? 1 : (WPARAM)maxSize * 2;
}

// Takes the handle WM_GETFONT returns as an MkFont, and falls back to the toolkit default when
// there is no control or the control reports no font.
const MkFont* measuringFont(HWND control) {
    const MkFont* font = control != 0 ? (const MkFont*)SendMessageW(control, WM_GETFONT, 0, 0) : nullptr;
    if (font == nullptr) font = (const MkFont*)(uintptr_t)(uint32_t)GuiTkFontGetDefault();
    return font;
}

// Width and height of the text wrapped at wrap; the sample variant gives the tallest
// segment's height instead of the sum.
void PeerMeasureText(const uint16_t* text, int32_t length, HWND control, int32_t wrap, bool sample, int32_t* width,
                     int32_t* height) {
    *width = *height = 0;
    // Outputs are zeroed first, so empty text, or a missing host or font, reports 0 by 0.
    if (length <= 0) return;
    const GuiTkHostServices* host = GuiTkGetHostServices();
    const MkFont* font = measuringFont(control);
    if (host == nullptr || font == nullptr) return;
    int32_t lineHeight = host->fontGetHeight(font);
    int32_t start = 0;
    // Splits at each LF; a text ending in LF measures one more, empty line: "ab\n" counts two line
    // heights.
    while (start <= length) {
        int32_t end = start;
        while (end < length && text[end] != '\n') end++;
        // A CR just before the LF is not measured, so CR LF and LF measure alike.
        int32_t stop = end > start && text[end - 1] == '\r' ? end - 1 : end;
        int32_t at = start;
        do {
            int32_t rest = stop - at;
            // fontFitChars gives how many units fit within wrap; forcing at least 1 while units
            // remain keeps the loop moving even when one character is wider than wrap.
            int32_t k = rest > 0 ? host->fontFitChars(font, text + at, rest, wrap) : 0;
            if (k <= 0 && rest > 0) k = 1;
            int32_t w = k > 0 ? host->fontCharsWidth(font, text + at, k) : 0;
            if (w > *width) *width = w;
            // Every segment uses the same lineHeight, so in sample mode a non-empty text measures
            // exactly one line height.
            if (sample) {
                if (lineHeight > *height) *height = lineHeight;
            } else {
                *height += lineHeight;
            }
            at += k;
        } while (at < stop);
        if (end >= length) break;
        start = end + 1;
    }
}

// Width of the client rectangle captured by MgurInit; 0 before then or with no main window.
int32_t wrapWidth(void) { return peer.client.right - peer.client.left; }

// Used in false/true pairs around changes to a control, so that it repaints once after the change
// instead of at every message.
void redraw(HWND control, bool on) { SendMessageW(control, WM_SETREDRAW, on ? 1 : 0, 0); }

// Builds a native font from the toolkit font: bit 0 of its type gives weight 700, bit 1 italic,
// bit 2 underline and bit 0x40 the pitch and family, with the height plus 4. The new font is set
// on the control, the font it held before is deleted, and an update is requested. No toolkit font
// means no change.
void PeerCreateFont(HWND control, int32_t component, GuiTkFont toolkitFont) {
    const MkFont* font = (const MkFont*)(uintptr_t)(uint32_t)toolkitFont;
    if (toolkitFont == GUITK_NONE || font == nullptr) return;
    LOGFONTW lf;
    memset(&lf, 0, sizeof lf);
    int32_t type = MkFontGetType(font);
    int32_t style = type & 7, face = type & 0x60;
    lf.lfHeight = MkFontGetHeight(font) + 4;
    lf.lfWeight = (style & 1) ? 700 : 400;
    lf.lfItalic = (style & 2) ? 1 : 0;
    lf.lfUnderline = (style & 4) ? 1 : 0;
    lf.lfCharSet = 128;
    lf.lfPitchAndFamily = (face & 0x40) ? 2 : 1;
    wcscpy(lf.lfFaceName, L"Nina");
    HFONT created = CreateFontIndirectW(&lf);
    HFONT old = (HFONT)SendMessageW(control, WM_GETFONT, 0, 0);
    SendMessageW(control, WM_SETFONT, (WPARAM)created, 0);
    if (old != nullptr) DeleteObject(old);
    PeerRequestUpdate(component);
}

// Moves the control to the component's position offset by the client origin, with the move's own
// repaint off and redraw suppressed around it.
void placeControl(HWND control, int32_t component) {
    redraw(control, false);
    MoveWindow(control, peer.client.left + CompGetX(component), peer.client.top + CompGetY(component),
               CompGetWidth(component), CompGetHeight(component), 0);
    redraw(control, true);
}

// Pushes the component's text into the control as CR LF text. When the converted text is longer
// than the control's limit, it is cut and the cut text is stored back into the component so that
// both agree. The caret then goes to the end, sizes are recomputed and an update is requested.
void newText(HWND control, int32_t component) {
    TraceLogA("txtComEvtHandler [MG_TXT_EVT_TEXT_CHANGED]\n");
    redraw(control, false);
    int32_t n = PeerConvertText(KivTextInputGetText(component));
    int32_t limit = (int32_t)SendMessageW(control, EM_GETLIMITTEXT, 0, 0);
    if (n > limit) {
        // the control cannot hold it all: keep what it holds, whole line breaks only
        n = keptUnits(peer.converted.units, limit, limit);
        if (n > 0 && peer.converted.units[n - 1] == '\r') n--;
        int32_t out = 0;
        for (int32_t k = 0; k < n; k++) {
            if (peer.converted.units[k] == '\r' && k + 1 < n && peer.converted.units[k + 1] == '\n') continue;
            if (reserve(&peer.read, out + 1)) peer.read.units[out++] = peer.converted.units[k];
        }
        KivTextInputStoreText(component, peer.read.units, out);
    }
    setControlText(control, peer.converted.units, n);
    // Start and end both at n collapse the selection into a caret after the last unit.
    SendMessageW(control, EM_SETSEL, (WPARAM)n, n);
    redraw(control, true);
    TextBoxUpdateSizes(component);
    PeerRequestUpdate(component);
}

// Gives the control its new limit and, for a real maximum m (0 or more), trims longer text: the
// control's text is read, cut by keptUnits and stored, then the stored text is converted and set
// in the control with the caret at the end. A failed read returns -1, which passes the n <= m
// test, so nothing is trimmed.
void newMaxSize(HWND control, int32_t component) {
    TraceLogA("MG_TXT_EVT_MAX_SIZE_CHANGED\n");
    int32_t m = KivTextInputGetMaxSize(component);
    SendMessageW(control, EM_LIMITTEXT, controlLimit(m), 0);
    if (m < 0) return;
    int32_t n = readControlText(control);
    if (n <= m) return;
    int32_t keep = keptUnits(peer.read.units, n, m);
    KivTextInputStoreText(component, peer.read.units, keep);
    int32_t shown = PeerConvertText(KivTextInputGetText(component));
    setControlText(control, peer.converted.units, shown);
    SendMessageW(control, EM_SETSEL, (WPARAM)shown, shown);
}

// Declared here so the handler below can call it; its definition follows the handler.
void recreate(HWND control, GuiTkMessage* message, WPARAM kind);

}  // namespace

// ---- the window map ----

namespace {

// Snapshot of the fields kept in the map; the callers take it before locking, so no toolkit call
// runs while mapLock is held.
PeerInputFields inputFieldsOf(int32_t component) {
    return {KivTextInputGetConstraints(component) & 0xFFFF, KivTextInputGetMaxSize(component),
            KivTextInputGetCapitalMode(component), CompGetFocusPolicy(component)};
}

}  // namespace

// Appends an entry with state 0 and returns 1, or returns 0 with nothing added when the map is
// full. TextBoxCreate ignores the result, and lookups for a control with no entry give zeros.
int32_t PeerWindowMapAdd(HWND window, int32_t component) {
    PeerInputFields fields = inputFieldsOf(component);
    std::lock_guard<std::mutex> g(mapLock);
    if (windowMapCount >= PEER_WINDOW_MAP_SIZE) return 0;
    windowMap[windowMapCount++] = {window, component, 0, fields};
    return 1;
}

void PeerWindowMapTakeFields(HWND window, int32_t component) {
    PeerInputFields fields = inputFieldsOf(component);
    std::lock_guard<std::mutex> g(mapLock);
    for (int32_t k = 0; k < windowMapCount; k++)
        if (windowMap[k].window == window) windowMap[k].fields = fields;
}

// A copy of the entry's fields, or all zeros when the window has no entry.
PeerInputFields PeerWindowMapFields(HWND window) {
    std::lock_guard<std::mutex> g(mapLock);
    for (int32_t k = 0; k < windowMapCount; k++)
        if (windowMap[k].window == window) return windowMap[k].fields;
    return {0, 0, 0, 0};
}

// The component for the window, 0 when it has no entry.
int32_t PeerWindowMapFind(HWND window) {
    std::lock_guard<std::mutex> g(mapLock);
    for (int32_t k = 0; k < windowMapCount; k++)
        if (windowMap[k].window == window) return windowMap[k].component;
    return 0;
}

// The last state recorded for the window, 0 when it has no entry.
int32_t PeerWindowMapState(HWND window) {
    std::lock_guard<std::mutex> g(mapLock);
    for (int32_t k = 0; k < windowMapCount; k++)
        if (windowMap[k].window == window) return windowMap[k].state;
    return 0;
}

void PeerWindowMapSetState(HWND window, int32_t state) {
    std::lock_guard<std::mutex> g(mapLock);
    for (int32_t k = 0; k < windowMapCount; k++)
        if (windowMap[k].window == window) windowMap[k].state = state;
}

// Removes the first entry for the window by shifting the later ones down, keeping their order:
// with 3 entries and a match at index 1, one entry moves and the count becomes 2.
void PeerWindowMapRemove(HWND window) {
    std::lock_guard<std::mutex> g(mapLock);
    for (int32_t k = 0; k < windowMapCount; k++) {
        if (windowMap[k].window != window) continue;
        memmove(&windowMap[k], &windowMap[k + 1], (size_t)(windowMapCount - k - 1) * sizeof windowMap[0]);
        windowMapCount--;
        return;
    }
}

int32_t PeerWindowMapCount(void) {
    std::lock_guard<std::mutex> g(mapLock);
    return windowMapCount;
}

HWND TextBoxPeerWindow(int32_t component) { return controlOf(component); }

// ---- toolkit side ----

int32_t MgurClampTextSize(int32_t, int32_t size) { return size > GUITK_TEXT_SIZE_LIMIT ? GUITK_TEXT_SIZE_LIMIT : size; }

// Captures the main window and its client rectangle, resets the shared update event, and installs
// txtComEvtHandler for each id in the listed ranges, both ends included; ids outside them get no
// handler from here.
int32_t MgurInit(int32_t, const void*) {
    TraceLogA("MgurToolKit  MgurInit()\n");
    peer.mainWindow = mainWindow();
    peer.client = {0, 0, 0, 0};
    // With no main window the rectangle stays empty, so the wrap width and the placement offsets
    // are 0.
    if (peer.mainWindow != 0) GetClientRect(peer.mainWindow, &peer.client);
    peer.update = {0, -1, GUITK_EVENT_UPDATE, {0, 0, 0, 0}};
    static const int32_t slots[][2] = {{0, 6}, {8, 18}, {29, 39}, {41, 42}};
    for (const auto& range : slots)
        for (int32_t id = range[0]; id <= range[1]; id++) KivTextBoxSetHandler(id, txtComEvtHandler);
    return 0;
}

// Only shown components are updated; the shared event is rewritten each time, so it carries the
// component most recently set.
void PeerRequestUpdate(int32_t component) {
    if (!CompIsShown(component)) return;
    peer.update.component = component;
    CompRouteEvent(noCompletion, &peer.update);
}

// Stores one size as both minimum and preferred. With a maximum m above 0, the size comes from m
// 'W's measured in sample mode, whatever the text is; otherwise from the larger of title and text,
// from the text alone, or from a fixed word. Width always gains 8. Example: no maximum, no title
// and text of 40 by 12 give 48 by 20.
void TextBoxUpdateSizes(int32_t component) {
    HWND control = controlOf(component);
    int32_t wrap = wrapWidth();
    int32_t m = KivTextInputGetMaxSize(component);
    int32_t sampleW = 0, sampleH = 0, textW = 0, textH = 0, titleW = 0, titleH = 0, defW = 0, defH = 0;
    if (m > 0) {
        uint16_t* ws = (uint16_t*)malloc((size_t)m * sizeof(uint16_t));
        if (ws != nullptr) {
            for (int32_t k = 0; k < m; k++) ws[k] = 'W';
            PeerMeasureText(ws, m, control, wrap, true, &sampleW, &sampleH);
            free(ws);
        }
    }
    int32_t n = PeerConvertText(KivTextInputGetText(component));
    if (n > 0) PeerMeasureText(peer.converted.units, n, control, wrap, false, &textW, &textH);
    // The title overwrites peer.converted here, after the text's measurement has used it.
    int32_t t = PeerConvertText(KivTextInputGetTitle(component));
    if (t > 0) PeerMeasureText(peer.converted.units, t, control, wrap, false, &titleW, &titleH);
    static const uint16_t deflt[8] = {'T', 'e', 'x', 't', 'B', 'o', 'x', 0};
    PeerMeasureText(deflt, 8, control, wrap, false, &defW, &defH);
    int32_t w, h;
    if (m > 0) {
        w = sampleW + 8;
        // Example: sampleH 12 gives (12 + 5) * 2 = 34 with a title and 20 without.
        h = t > 0 ? (sampleH + 5) * 2 : sampleH + 8;
    } else if (t > 0) {
        w = titleW, h = titleH;
        if (n > 0) {
            if (textW > w) w = textW;
            if (textH > h) h = textH;
        }
        w += 8;
        h = (h + 5) * 2;
    } else if (n > 0) {
        w = textW + 8, h = textH + 8;
    } else {
        w = defW + 8, h = defH + 8;
    }
    CompStoreMinimumSize(component, w, h);
    CompStorePreferredSize(component, w, h);
}

// Copies the control's text into the component, CR LF read as LF and cut to the maximum without
// splitting a surrogate pair; a failed read changes nothing.
void TextBoxStoreControlText(int32_t component, HWND control) {
    int32_t n = readControlText(control);
    if (n < 0) return;
    int32_t keep = keptUnits(peer.read.units, n, KivTextInputGetMaxSize(component));
    KivTextInputStoreText(component, peer.read.units, keep);
}

// The control mirrors the component except for what was typed into it (every change the
// MIDlet makes is sent to the control at once), so reading it back is always right. With
// nothing typed the component keeps the text as the MIDlet gave it (a CR LF of its own
// stays until editing ends).
void MgurTextFetchEdited(int32_t component) {
    // Only a text box with a live control is read back.
    if (component == 0 || component == -1 || CompGetType(component) != GUITK_TYPE_TEXTBOX) return;
    HWND control = controlOf(component);
    if (control == 0) return;
    int32_t n = readControlText(control);
    if (n < 0) return;
    int32_t keep = keptUnits(peer.read.units, n, KivTextInputGetMaxSize(component));
    // The comparison uses the cut text, so a control holding more than the maximum still matches a
    // component that holds the cut part.
    if (!sameAsComponent(component, peer.read.units, keep)) KivTextInputStoreText(component, peer.read.units, keep);
}

// Handles a state change from o to s, each checked by the handler to be 0 to 3. It records s in
// the map, makes the enabled state follow editability, then acts by focus policy: policy 1, any
// other non-zero policy, and policy 0 split by editability. Only a drop to 0 on a path that left
// stopped false disables the control at the end.
void TextBoxStateChanged(int32_t component, int32_t s, int32_t o) {
    HWND control = controlOf(component);
    if (control == 0) return;
    PeerWindowMapSetState(control, s);
    TraceLogA("ComEvent [MG_COM_EVT_STATE_CHANGED]\n");
    TraceLogA("[MG_COM_EVT_STATE_CHANGED](0x%08X) %d -> %d\n", control, o, s);
    int32_t editable = KivTextInputIsEditable(component);
    if ((IsWindowEnabled(control) != 0) != (editable != 0)) EnableWindow(control, editable);
    redraw(control, false);
    int32_t policy = CompGetFocusPolicy(component);
    bool stopped = false;
    if (policy == 1) {
        // Example: o 1 to s 2 sends a focus request and stores state 3; the WM_SETFOCUS test below
        // also holds, since s >= 2 and o < 2.
        if (o < 2 && s == 2) {
            SendMessageW(control, WM_USER_GUI_SETFOCUS, 1, 0);
            CompStoreState(component, 3);
        }
        if (o == 0 && s > 0) SendMessageW(control, WM_ENABLE, 1, 0);
        if (s >= 2 && o < 2) SendMessageW(control, WM_SETFOCUS, 0, 0);
        if (s >= 2) {
            stopped = true;
        } else if (o >= 2) {
            // the end of the edit, as for an occupying box: a bare focus loss would read
            // as the focus gone to another program, which suspends the MIDlet
            SendMessageW(control, WM_USER_GUI_SETFOCUS, 0, 0);
        }
    } else if (policy != 0) {
        // Every other non-zero policy only syncs enabling and redraw; setting stopped keeps the
        // control enabled even when s becomes 0.
        stopped = true;
    } else if (!editable) {
        // A non-editable box that was below state 3 gets nothing more.
        if (o < 3) {
            stopped = true;
        } else {
            if (s < 3) {
                routeEvent(component, GUITK_EVENT_DEACTIVATED);
                routeEvent(component, GUITK_EVENT_EDITOR_CLOSED);
            }
            if (s >= 2) {
                stopped = true;
            } else if (o >= 2) {
                SendMessageW(control, WM_USER_GUI_TXT_SETSTATE, 0, 0);
            }
        }
    } else {
        // Editable box under policy 0, example o 0 to s 3: WM_ENABLE, edit state on with the
        // component in lParam, ACTIVATED routed, then focus taken.
        if (o == 0 && s > 0) SendMessageW(control, WM_ENABLE, 1, 0);
        if (s >= 2) {
            if (o < 2) SendMessageW(control, WM_USER_GUI_TXT_SETSTATE, 1, component);
            if (s >= 3 && o < 3) {
                routeEvent(component, GUITK_EVENT_ACTIVATED);
                SendMessageW(control, WM_USER_GUI_SETFOCUS, 1, 0);
            }
        }
        if (s >= 3) {
            stopped = true;
        } else {
            // Example o 3 to s 1: deactivation, input panel off, text stored, EDIT_ENDED routed
            // and focus released; then, since s < 2 and o >= 2, the edit state is turned off.
            if (o >= 3) {
                routeEvent(component, GUITK_EVENT_DEACTIVATED);
                SipShowIM(SIPF_OFF);
                // the text is the component's before the VM hears that editing ended
                TextBoxStoreControlText(component, control);
                routeEvent(component, GUITK_EVENT_EDIT_ENDED);
                SendMessageW(control, WM_USER_GUI_SETFOCUS, 0, 0);
            }
            if (s >= 2) {
                stopped = true;
            } else if (o >= 2) {
                SendMessageW(control, WM_USER_GUI_TXT_SETSTATE, 0, 0);
            }
        }
    }
    if (!stopped && s == 0 && o > 0) SendMessageW(control, WM_ENABLE, 0, 0);
    redraw(control, true);
}

// Entry point for every text-box message. Creation and deletion are handed with SendMessageW to
// the main window so that its thread performs them; the other messages need the component's
// control and change it here. Returns 0 except for the two preferred-size queries.
int32_t txtComEvtHandler(GuiTkMessage* message) {
    int32_t c = message->component;
    if (c == -1 || c == -2) return 0;
    TraceLogA("comEvent->type = 0x%08X\n", message->id);
    // Any id after GUITK_TEXTBOX_MSG_DELETING never reaches the switch.
    if (message->id > GUITK_TEXTBOX_MSG_DELETING) return 0;
    if (message->id == GUITK_TEXTBOX_MSG_CREATED) {
        // SendMessageW waits for TextBoxCreate, so the message pointer passed in lParam stays
        // valid while it is read.
        SendMessageW(peer.mainWindow, MAIN_EVENT_GUI, PEER_GUI_CREATE_MULTILINE, (LPARAM)message);
        return 0;
    }
    HWND control = controlOf(c);
    if (control == 0) return 0;
    // every change of a field the window thread reads comes by here
    PeerWindowMapTakeFields(control, c);
    int32_t a1 = message->a1, a2 = message->a2;
    switch (message->id) {
        case GUITK_MSG_LOCATION:
        case GUITK_MSG_SIZE:
            placeControl(control, c);
            break;
        case GUITK_MSG_STATE:
            // a1 is the new state and a2 the old; states outside 0 to 3 and components that are
            // not text boxes are dropped.
            if (a1 < 4 && a2 < 4 && a1 >= 0 && a2 >= 0 && CompGetType(c) == GUITK_TYPE_TEXTBOX)
                TextBoxStateChanged(c, a1, a2);
            break;
        case GUITK_MSG_FONT:
            PeerCreateFont(control, c, a1);
            break;
        case GUITK_MSG_SHOW:
            SendMessageW(peer.mainWindow, MAIN_EVENT_GUI, PEER_GUI_SHOWN, 0);
            redraw(control, false);
            ShowWindow(control, SW_SHOW);
            redraw(control, true);
            break;
        case GUITK_MSG_PAINT:
            // Invalidates without erasing, then paints at once with a direct WM_PAINT.
            InvalidateRect(control, nullptr, 0);
            SendMessageW(control, WM_PAINT, 0, 0);
            break;
        case GUITK_MSG_HIDE:
            redraw(control, false);
            ShowWindow(control, SW_HIDE);
            redraw(control, true);
            SendMessageW(peer.mainWindow, MAIN_EVENT_GUI, PEER_GUI_HIDDEN, 0);
            break;
        case GUITK_MSG_PREFERRED_WIDTH_FOR_HEIGHT:
            // Nothing is measured for the given height; the stored preferred width is returned.
            return CompGetPreferredWidth(c);
        case GUITK_MSG_PREFERRED_HEIGHT_FOR_WIDTH: {
            int32_t w = 0, h = 0;
            int32_t n = PeerConvertText(KivTextInputGetText(c));
            // Height for the width a1: the text wrapped at a1 plus 8, the padding
            // TextBoxUpdateSizes uses; three wrapped lines of height 12 give 44.
            PeerMeasureText(peer.converted.units, n, control, a1, false, &w, &h);
            return h + 8;
        }
        case GUITK_TEXT_MSG_TEXT:
            newText(control, c);
            break;
        case GUITK_TEXT_MSG_MAX_SIZE:
            newMaxSize(control, c);
            break;
        case GUITK_TEXT_MSG_CONSTRAINTS:
            TraceLogA("MG_TXT_EVT_CONSTRAINTS_CHANGED\n");
            // The mode is sent again only on a real change, by the creation rule: a numeric
            // constraint in the low 16 bits gives 2, anything else 3.
            if (a1 != a2) SendMessageW(control, EM_SETINPUTMODE, 0, (a1 & 0xFFFF) == GUITK_CONSTRAINT_NUMERIC ? 2 : 3);
            break;
        case GUITK_TEXT_MSG_INPUT_MODE_TEXT:
            TraceLogA("MG_TXT_EVT_INPUTMODE_TEXT_CHANGED\n");
            break;
        case GUITK_TEXT_MSG_EDITABLE:
            TraceLogA("MG_TXT_EVT_EDITABLED_CHANGED\n");
            break;
        case GUITK_TEXT_MSG_PASSWORD:
            TraceLogA("MG_TXT_EVT_PASSWORD_MODE_CHANGED\n");
            if (a1 == a2) break;
            // Turning the password mode on makes a single-line control and turning it off a
            // multi-line one; the character is then set on the new control, found again through
            // controlOf.
            recreate(control, message, a1 ? PEER_GUI_CREATE_SINGLELINE : PEER_GUI_CREATE_MULTILINE);
            if (HWND now = controlOf(c)) SendMessageW(now, EM_SETPASSWORDCHAR, a1 ? '*' : 0, 0);
            break;
        case GUITK_TEXT_MSG_CAPITAL_MODE:
            TraceLogA("MG_TXT_EVT_CAPITAL_MODE_CHANGED\n");
            break;
        case GUITK_TEXT_MSG_LINE_BREAK:
            TraceLogA("MG_TXT_EVT_ALLOWED_LINEBREAK_CHANGED\n");
            if (a1 == a2) break;
            TraceLogA("EvtAllowedLb(): HWND = 0x%08X  MultiLine=%d\n", control, a1);
            // a1 non-zero allows line breaks and gives a multi-line control.
            recreate(control, message, a1 ? PEER_GUI_CREATE_MULTILINE : PEER_GUI_CREATE_SINGLELINE);
            break;
        case GUITK_TEXT_MSG_TITLE:
            TraceLogA("MG_TXT_EVT_TITLE_TEXT_CHANGED\n");
            TextBoxUpdateSizes(c);
            // A title change alters only the sizes; the control's text stays as it is.
            PeerRequestUpdate(c);
            break;
        case GUITK_TEXTBOX_MSG_DELETING:
            SendMessageW(peer.mainWindow, MAIN_EVENT_GUI, PEER_GUI_DESTROY, (LPARAM)c);
            break;
        default:
            break;
    }
    return 0;
}

namespace {

// The new control gets the box's limit, text, place and visibility at once: the toolkit
// sends them only when they change, and a box re-created while shown would stay empty.
void recreate(HWND, GuiTkMessage* message, WPARAM kind) {
    // Destroy is sent before create, so controlOf afterwards finds the new control's record.
    int32_t c = message->component;
    SendMessageW(peer.mainWindow, MAIN_EVENT_GUI, PEER_GUI_DESTROY, (LPARAM)c);
    SendMessageW(peer.mainWindow, MAIN_EVENT_GUI, kind, (LPARAM)message);
    HWND control = controlOf(c);
    if (control == 0) return;
    // The limit goes first so that newText cuts the text against the new control's limit.
    newMaxSize(control, c);
    newText(control, c);
    placeControl(control, c);
    if (CompIsShown(c)) ShowWindow(control, SW_SHOW);
}

// On the window thread, as creation is, so that the window procedure never finds a
// half-removed control.
void TextBoxDelete(int32_t component) {
    // Tears down in order: ends the phone-book use, deletes and detaches the font, puts back
    // EditWndProc so TextBoxWndProc gets no messages while the control is destroyed, destroys it,
    // then frees the peer record, clears the peer data and removes the map entry.
    HWND control = controlOf(component);
    if (control == 0) return;
    TraceLogA("txtComEvtHandler [MG_TXT_EVT_DELETING]\n");
    TextBoxEndPhoneBookOf(control);
    HFONT font = (HFONT)SendMessageW(control, WM_GETFONT, 0, 0);
    if (font != nullptr) {
        DeleteObject(font);
        // Clearing the font after deleting it leaves the control with no handle to the deleted
        // font.
        SendMessageW(control, WM_SETFONT, 0, 0);
    }
    SetWindowProc(control, EditWndProc);
    DestroyWindow(control);
    if (peer.lastCreated == control) peer.lastCreated = 0;
    lowFree((void*)(uintptr_t)(uint32_t)CompGetPeerData(component));
    CompSetPeerData(component, 0);
    PeerWindowMapRemove(control);
}

}  // namespace

// Reached through PeerOnMainEventGui. Creates an EDIT child of the main window, multi-line with
// returns kept or single-line by kind, swaps in TextBoxWndProc and attaches a peer record, then
// applies the limit, sizes, map entry and state, input mode and password character. Returns the
// control, or 0 when creation fails.
HWND TextBoxCreate(GuiTkMessage* message, int32_t kind) {
    TraceLogA("txtComEvtHandler [MG_TXT_EVT_CREATED]\n");
    int32_t c = message->component;
    uint32_t style = kind == PEER_GUI_CREATE_MULTILINE ? WS_CHILD | WS_VISIBLE | WS_BORDER | ES_MULTILINE |
                                                             ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN
                                                       : WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL;
    HWND control =
        CreateWindowExW(0, L"EDIT", L"", style, 0, 0, 0, 0, peer.mainWindow, (void*)(intptr_t)-1, nullptr, nullptr);
    if (control == 0) return 0;
    peer.lastCreated = control;
    // Created with WS_VISIBLE but hidden at once; GUITK_MSG_SHOW or recreate shows it.
    ShowWindow(control, SW_HIDE);
    TraceLogA("TextBoxCreate(): HWND = 0x%08X  MultiLine=%d\n", control, kind == PEER_GUI_CREATE_MULTILINE ? 1 : 0);
    SetWindowProc(control, TextBoxWndProc);
    // If the record cannot be allocated, the component gets no peer data, so controlOf finds no
    // control and later messages for it do nothing.
    TextBoxPeerRecord* record = (TextBoxPeerRecord*)lowAlloc(sizeof(TextBoxPeerRecord));
    if (record != nullptr) {
        record->window = control;
        record->unused = 0;
        CompSetPeerData(c, (int32_t)(uint32_t)(uintptr_t)record);
    }
    SendMessageW(control, EM_LIMITTEXT, controlLimit(KivTextInputGetMaxSize(c)), 0);
    TextBoxUpdateSizes(c);
    PeerWindowMapAdd(control, c);
    PeerWindowMapSetState(control, CompGetState(c));
    int32_t mode = KivTextInputGetInputModeText(c);
    if (mode != -1 && mode != 0) {
        int32_t n = PeerConvertText(mode);
        char text[128];
        int32_t k = 0;
        // The trace copy takes at most 127 units and shows units outside ASCII as '?', leaving
        // room for the 0.
        for (; k < n && k < (int32_t)sizeof text - 1; k++)
            text[k] = peer.converted.units[k] < 0x80 ? (char)peer.converted.units[k] : '?';
        text[k] = 0;
        TraceLogA("InputMode = \"%s\"\n", text);
    }
    SendMessageW(control, EM_SETINPUTMODE, 0,
                 (KivTextInputGetConstraints(c) & 0xFFFF) == GUITK_CONSTRAINT_NUMERIC ? 2 : 3);
    // a box made with the password mode already on gets no mode change, and would show
    // its secret in the clear
    if (KivTextInputIsPassword(c)) SendMessageW(control, EM_SETPASSWORDCHAR, '*', 0);
    return control;
}

// Dispatches MAIN_EVENT_GUI requests: create returns the new control as the result, destroy takes
// the component in lParam, and every other message or request returns 0.
LRESULT PeerOnMainEventGui(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != MAIN_EVENT_GUI) return 0;
    switch (wParam) {
        case PEER_GUI_CREATE_MULTILINE:
        case PEER_GUI_CREATE_SINGLELINE:
            return lParam != 0 ? (LRESULT)TextBoxCreate((GuiTkMessage*)lParam, (int32_t)wParam) : 0;
        case PEER_GUI_DESTROY:
            TextBoxDelete((int32_t)lParam);
            return 0;
        default:
            return 0;
    }
}

// Read only by mainWindow(), so it takes effect at the next MgurInit.
void TextBoxPeerSetMainWindow(HWND hwnd) { peer.mainOverride = hwnd; }

// Forgets every entry without touching the controls or their records.
void PeerWindowMapClear(void) {
    std::lock_guard<std::mutex> g(mapLock);
    windowMapCount = 0;
}
HWND TextBoxPeerMainWindow(void) { return peer.mainWindow; }
