// The date field.
#include "toolkit/guitk_datefield.h"

#include "toolkit/guitk_comp.h"
#include "toolkit/guitk_container.h"
#include "toolkit/guitk_editorpeer.h"
#include "toolkit/guitk_screen.h"
#include "toolkit/guitk_string.h"
#include "toolkit/guitk_text.h"

namespace {

// Pairs a color mode with an explicit color; resolve maps mode 2 to the component's foreground,
// mode 3 to its background and any other mode to the stored color.
struct ColorSpec {
    uint32_t mode;
    uint32_t color;
};

// Class-wide state shared by every date field: the message slots, the two input hooks and the
// colors and frame style used by paint. It is allocated once by KivDateFieldModuleInit, so every
// accessor below assumes that has run.
struct DateFieldClass {
    P32Fn<GuiTkHandler> slots[GUITK_DATEFIELD_SLOTS];
    P32Fn<GuiTkKeyHook> activeKeyHook;
    P32Fn<GuiTkPointerHook> pointerHook;
    ColorSpec unfocusedBorder;
    ColorSpec focusedBorder;
    uint32_t frameStyle;  // 1 dotted, 2 solid, 3 none
    ColorSpec frameColor;
    ColorSpec highlightText;
    ColorSpec highlightBackground;
};
// The assert keeps the allocation size used by KivDateFieldModuleInit tied to this exact layout.
static_assert(sizeof(DateFieldClass) == 48 * 4, "the module state is 48 words");
VMBSS DateFieldClass* DateTable;

enum { TEXT_CAPACITY = 64 };

#define FIELD(name) ((int32_t)offsetof(GuiTkDateField, name))

// Field access goes through the typed accessors with the date-field tag, so a handle whose tag has
// been cleared no longer matches as a date field.
int32_t getField(int32_t c, int32_t position) {
    return GuiTkGetTypedInt(c, GUITK_KIND_TAG_PLACE, GUITK_TAG_DATEFIELD, position);
}
void setField(int32_t c, int32_t position, int32_t value) {
    GuiTkSetTypedInt(c, GUITK_KIND_TAG_PLACE, GUITK_TAG_DATEFIELD, position, value);
}

// Copies the whole record under the lock and unlocks at once, so callers such as paint and sizesOf
// read a stable copy without holding the handle.
bool snapshot(int32_t c, GuiTkDateField* out) {
    GuiTkDateField* r = (GuiTkDateField*)GuiTkLockTyped(c, GUITK_KIND_TAG_PLACE, GUITK_TAG_DATEFIELD);
    if (r == nullptr) return false;
    *out = *r;
    GuiTkUnlockHandle(c);
    return true;
}

// Returns false so a caller can report and leave in one statement, as storeValue does.
bool fail(int32_t code) {
    GuiTkFatalError(code);
    return false;
}

inline bool showsDate(uint32_t mode) { return mode != GUITK_DATEFIELD_TIME; }
inline bool showsTime(uint32_t mode) { return mode != GUITK_DATEFIELD_DATE; }

// True from the fifteenth of the tenth month (index 9, months being zero-based) of 1582 on;
// earlier dates use the Julian leap rule in monthLength.
bool gregorian(int32_t year, int32_t month, int32_t day) {
    return year > 1582 || (year == 1582 && (month > 9 || (month == 9 && day >= 15)));
}

// For months other than February, m is the one-based month and (m - m/8) % 2 alternates lengths
// with a shift at August: m=7 gives 31, m=8 gives (8-1)%2=1 so 31, m=9 gives 30. February in 1900
// is Gregorian and not leap, so 28; in 1500 the Julian rule makes it 29.
int32_t monthLength(int32_t year, int32_t month) {
    int32_t m = month + 1;
    if (m != 2) return 30 + (m - m / 8) % 2;
    bool leap = gregorian(year, 1, 15) ? year % 400 == 0 || (year % 4 == 0 && year % 100 != 0) : year % 4 == 0;
    return leap ? 29 : 28;
}

uint32_t resolve(const ColorSpec& spec, const GuiTkComponent& b) {
    return spec.mode == 2 ? b.foreground : spec.mode == 3 ? b.background : spec.color;
}

// The shown lines, top to bottom: their parts and texts.
int32_t shownLines(const GuiTkDateField& r, int32_t parts[2], int32_t texts[2]) {
    int32_t n = 0;
    if (showsDate(r.inputMode)) parts[n] = GUITK_DATEFIELD_DATE, texts[n++] = r.dateText;
    if (showsTime(r.inputMode)) parts[n] = GUITK_DATEFIELD_TIME, texts[n++] = r.timeText;
    return n;
}

// Minimum width fits one 'W' inside the insets, and minimum height fits one font line per shown
// line. With insets of 2 and a font height of 10, date-and-time mode gives a minimum height of 4 +
// 20 = 24. Preferred width is raised to at least the screen width.
void sizesOf(const GuiTkDateField& r, int32_t* minW, int32_t* minH, int32_t* prefW, int32_t* prefH) {
    const GuiTkComponent& b = r.base;
    int32_t parts[2], texts[2], n = shownLines(r, parts, texts);
    int32_t lineHeight = GuiTkFontGetHeight(b.font), widest = 0, height = 0;
    for (int32_t k = 0; k < n; k++) {
        int32_t w = 0, h = 0;
        GuiTkMeasureString(b.font, texts[k], &w, &h);
        if (w > widest) widest = w;
        height += h;
    }
    const uint16_t wide = 'W';
    *minW = b.insetLeft + b.insetRight + GuiTkFontCharsWidth(b.font, &wide, 1);
    *minH = b.insetTop + b.insetBottom + n * lineHeight;
    *prefW = widest + b.insetLeft + b.insetRight;
    int32_t screen = GuiTkGetScreenWidth();
    if (*prefW < screen) *prefW = screen;
    *prefH = height + b.insetTop + b.insetBottom;
}

void updateSizes(int32_t c) {
    GuiTkDateField r{};
    if (!snapshot(c, &r)) return;
    int32_t minW, minH, prefW, prefH;
    sizesOf(r, &minW, &minH, &prefW, &prefH);
    CompSetMinimumSize(c, minW, minH);
    CompSetPreferredSize(c, prefW, prefH);
}

// Each text is emptied before the editor peer formats into it, so the peer writes into a cleared
// string.
void formatTexts(int32_t c, int32_t dateText, int32_t timeText) {
    StrSetChars(dateText, nullptr, 0);
    GuiTkEditorPeers.MgurDateFieldFormat(c, GUITK_DATEFIELD_DATE, dateText);
    StrSetChars(timeText, nullptr, 0);
    GuiTkEditorPeers.MgurDateFieldFormat(c, GUITK_DATEFIELD_TIME, timeText);
}

// Draws the border, then the face inside it, then the shown lines clipped to the content
// rectangle, with the active line highlighted only while focused. Returns early when too small for
// the next layer.
int32_t paint(int32_t c, GuiTkGraphics gfx) {
    GuiTkDateField r{};
    if (!snapshot(c, &r)) return 0;
    const GuiTkComponent& b = r.base;
    if (b.shown == 0 || b.paintEnable == 0 || b.width < 1 || b.height < 1) return 0;
    bool focused = b.state >= GUITK_STATE_FOCUSED;
    GuiTkGfxSetStrokeStyle(gfx, 0);
    // The border color follows focus, taken from the class table through resolve.
    if (GuiTkUseColor(gfx, resolve(focused ? DateTable->focusedBorder : DateTable->unfocusedBorder, b))) {
        const GuiTkRect border = {b.x, b.y, b.width - 1, b.height - 1};
        GuiTkGfxDrawRect(gfx, &border);
    }
    if (b.width <= 2 || b.height <= 2) return 0;
    if (GuiTkUseColor(gfx, b.background)) {
        const GuiTkRect face = {b.x + 1, b.y + 1, b.width - 2, b.height - 2};
        GuiTkGfxFillRect(gfx, &face);
    }
    GuiTkRect inner;
    CompGetContentRect(&b, &inner);
    if (inner.width <= 0 || inner.height <= 0) return 0;
    GuiTkRect saved;
    // The caller's clip is saved here and restored at the end; the early returns above happen
    // before any clip change.
    GuiTkGfxGetClip(gfx, &saved);
    GuiTkClipTo(gfx, &inner);
    GuiTkGfxSetFont(gfx, b.font);
    uint32_t highlightText = resolve(DateTable->highlightText, b);
    int32_t lineHeight = GuiTkFontGetHeight(b.font);
    bool rtl = CompIsRightToLeft(b.directionMode) != 0;
    int32_t parts[2], texts[2], n = shownLines(r, parts, texts), activeY = -1;
    // Lines are stacked at one font height each from the top of the content area, matching the
    // layout hitPart assumes.
    for (int32_t k = 0, y = inner.y; k < n; k++, y += lineHeight) {
        bool active = focused && parts[k] == (int32_t)r.activePart;
        uint32_t color = b.foreground;
        if (active) {
            activeY = y;
            const GuiTkRect row = {inner.x, y, inner.width, lineHeight};
            if (GuiTkUseColor(gfx, resolve(DateTable->highlightBackground, b))) GuiTkGfxFillRect(gfx, &row);
            color = highlightText;
        }
        if (!GuiTkUseColor(gfx, color)) continue;
        // In right-to-left mode each line is right-aligned by subtracting its measured width from
        // the right edge.
        int32_t x = rtl ? inner.x + inner.width - GuiTkStringWidth(b.font, texts[k]) : inner.x;
        GuiTkDrawString(gfx, texts[k], x, y);
    }
    uint32_t style = DateTable->frameStyle;
    if (activeY != -1 && style != 3) {
        const ColorSpec& spec = DateTable->frameColor;
        // The frame color is chosen differently from resolve: mode 1 is the explicit color, mode 2
        // the foreground, and anything else, including the default mode 4, the resolved highlight
        // text color.
        uint32_t frame = spec.mode == 1 ? spec.color : spec.mode == 2 ? b.foreground : highlightText;
        if (GuiTkUseColor(gfx, frame)) {
            // Frame style 1 draws with stroke style 1 and any other value with stroke style 0; the
            // stroke is reset afterwards so later drawing is unaffected.
            GuiTkGfxSetStrokeStyle(gfx, style == 1 ? 1 : 0);
            const GuiTkRect box = {inner.x, activeY, inner.width - 1, lineHeight - 1};
            GuiTkGfxDrawRect(gfx, &box);
            GuiTkGfxSetStrokeStyle(gfx, 0);
        }
    }
    GuiTkGfxSetClip(gfx, &saved);
    return 0;
}

// Walks the component list from CompGetNext(-1) until it returns -1, so a handle freed since the
// request was posted is never locked.
bool isLive(int32_t c) {
    for (int32_t k = CompGetNext(-1); k != -1; k = CompGetNext(k))
        if (k == c) return true;
    return false;
}

// The deferred opening: the field may have been closed, or deleted, before it runs.
void openLater(int32_t* block) {
    // The component handle travels in the second word of the event block.
    int32_t c = block[1];
    if (!isLive(c)) return;
    GuiTkDateField* r = (GuiTkDateField*)GuiTkLockHandle(c);
    if (r == nullptr) return;
    // KivDateFieldDelete clears the tag and closeEditor clears peerWord, so either one cancels the
    // pending open.
    bool open = r->tag == GUITK_TAG_DATEFIELD && r->peerWord != 0;
    GuiTkUnlockHandle(c);
    if (open) GuiTkEditorPeers.MgurDateFieldOpenEditor(c);
}

void openEditor(int32_t c) {
    // A nonzero peerWord marks the editor as open or opening; a second request is a state error.
    if (getField(c, FIELD(peerWord)) != 0) {
        fail(GUITK_ERROR_STATE);
        return;
    }
    // peerWord is set before the event is queued so that select and pointer presses arriving
    // meanwhile see the editor as open and do not call this again.
    setField(c, FIELD(peerWord), 1);
    CompPostRequest(c, GUITK_EVENT_ACTIVATED);
    CompSendEvent(openLater, c);
}

void closeEditor(int32_t c) {
    GuiTkEditorPeers.MgurDateFieldCloseEditor(c);
    CompPostRequest(c, GUITK_EVENT_EDITOR_CLOSED);
    CompPostRequest(c, GUITK_EVENT_DEACTIVATED);
    CompPostRequest(c, GUITK_EVENT_EDIT_ENDED);
    // peerWord is cleared only after the close events are posted, so the field counts as open
    // until the close sequence is queued.
    setField(c, FIELD(peerWord), 0);
}

// The part under a point of the component: 0 outside the lines.
int32_t hitPart(const GuiTkDateField& r, int32_t x, int32_t y) {
    const GuiTkComponent& b = r.base;
    const GuiTkRect inner = {b.insetLeft, b.insetTop, b.width - b.insetLeft - b.insetRight,
                             b.height - b.insetTop - b.insetBottom};
    const GuiTkRect point = {x, y, 1, 1};
    if (inner.width <= 0 || inner.height <= 0 || !GuiTkRectContainsRect(&inner, &point)) return 0;
    int32_t lineHeight = GuiTkFontGetHeight(b.font);
    if (y < inner.y + lineHeight)
        return r.inputMode == GUITK_DATEFIELD_TIME ? GUITK_DATEFIELD_TIME : GUITK_DATEFIELD_DATE;
    // one shown line has nothing below it to choose
    return r.inputMode == GUITK_DATEFIELD_DATE_TIME ? GUITK_DATEFIELD_TIME : 0;
}

// Message ids outside the slot range go straight to the default handler instead of indexing the
// table.
int32_t dispatch(GuiTkMessage* m) {
    GuiTkHandler slot =
        m->id >= 0 && m->id < GUITK_DATEFIELD_SLOTS ? DateTable->slots[m->id].get() : KivDateFieldDefaultHandler;
    return slot(m);
}

// The hooks are read from the class table on each call, so replacing them later with the setters
// affects fields that already exist.
int32_t activeKeyTrampoline(GuiTkKeyEvent* event) { return DateTable->activeKeyHook.get()(event); }
int32_t pointerTrampoline(GuiTkPointerEvent* event) { return DateTable->pointerHook.get()(event); }

// Months are 0 to 11, hours 0 to 23 and minutes 0 to 59; the days from the fifth to the fourteenth
// of month index 9 in 1582 are refused because the Gregorian switch skips them.
bool validValue(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute) {
    if (month < 0 || month > 11 || hour < 0 || hour > 23 || minute < 0 || minute > 59) return false;
    if (day < 1 || day > monthLength(year, month)) return false;
    return !(year == 1582 && month == 9 && day >= 5 && day <= 14);
}

// Returns false for an unset field, so setting any value on an unset field always stores it and
// sends a message.
bool holds(int32_t c, int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute) {
    GuiTkDateField r{};
    if (!snapshot(c, &r)) return false;
    return r.valueSet != 0 && r.year == year && r.month == month && r.day == day && r.hour == hour &&
           r.minute == minute;
}

bool storeValue(int32_t c, int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute) {
    // a value the formatter cannot show, or the editor cannot start from, is never kept
    if (!validValue(year, month, day, hour, minute)) return fail(GUITK_ERROR_ARGUMENT);
    GuiTkDateField* r = (GuiTkDateField*)GuiTkLockTyped(c, GUITK_KIND_TAG_PLACE, GUITK_TAG_DATEFIELD);
    if (r == nullptr) return false;
    r->valueSet = 1;
    r->year = year;
    // The narrowing casts keep every value because validValue has already limited month, day, hour
    // and minute to small ranges.
    r->month = (int8_t)month;
    r->day = (int8_t)day;
    r->hour = (int8_t)hour;
    r->minute = (int8_t)minute;
    GuiTkUnlockHandle(c);
    return true;
}

int32_t valueByte(int32_t c, int32_t position) {
    if (getField(c, FIELD(valueSet)) == 0) fail(GUITK_ERROR_STATE);
    // The int8_t cast sign-extends the stored byte, so the -1 written by Create and Invalidate
    // reads back as -1.
    return (int8_t)GuiTkGetTypedByte(c, GUITK_KIND_TAG_PLACE, GUITK_TAG_DATEFIELD, position);
}

// Shared range check for color modes 1 to 3, also used for the frame style value.
bool colorMode(int32_t value) { return value >= 1 && value <= 3; }

// A handle of -1 means the string was never created, so it is skipped.
void destroyStrings(int32_t a, int32_t b, int32_t c) {
    if (a != -1) StrDestroy(a);
    if (b != -1) StrDestroy(b);
    if (c != -1) StrDestroy(c);
}

}  // namespace

int32_t KivDateFieldModuleInit(int32_t, const void*) {
    DateTable = (DateFieldClass*)GuiTkAlloc((int32_t)sizeof(DateFieldClass));
    if (DateTable == nullptr) return -1;
    // Every slot starts at the default handler, so dispatch never calls an empty slot.
    for (P32Fn<GuiTkHandler>& slot : DateTable->slots) slot = KivDateFieldDefaultHandler;
    DateTable->activeKeyHook = KivDateFieldDefaultActiveKeyHook;
    DateTable->pointerHook = KivDateFieldDefaultPointerHook;
    DateTable->unfocusedBorder = {1, 0};
    // Both borders start in mode 1, an explicit color.
    DateTable->focusedBorder = {1, 0xFF000000};
    DateTable->frameStyle = 1;
    // Frame mode 4 makes paint use the resolved highlight text color; text mode 2 and background
    // mode 3 give the highlighted line the component's foreground and background colors.
    DateTable->frameColor = {4, 0};
    DateTable->highlightText = {2, 0};
    DateTable->highlightBackground = {3, 0};
    return 0;
}

int32_t KivDateFieldModuleFini(void) {
    if (DateTable != nullptr) GuiTkFree(DateTable);
    DateTable = nullptr;
    return 0;
}

int32_t KivDateFieldCreate(int32_t createParam) {
    // Each allocation is tried only when the previous one succeeded, so on failure the cleanup
    // below frees exactly what exists.
    int32_t dateText = StrCreateWithCapacity(TEXT_CAPACITY);
    int32_t timeText = dateText != -1 ? StrCreateWithCapacity(TEXT_CAPACITY) : -1;
    int32_t h = timeText != -1 ? GuiTkAllocHandle((int32_t)sizeof(GuiTkDateField)) : -1;
    GuiTkDateField* r = h != -1 ? (GuiTkDateField*)GuiTkLockHandle(h) : nullptr;
    if (r == nullptr || !CompInitObject(h, &r->base, dispatch, CompDefaultKeyHook, activeKeyTrampoline,
                                        pointerTrampoline, createParam, GUITK_TYPE_DATEFIELD)) {
        if (r != nullptr) GuiTkUnlockHandle(h);
        if (h != -1) GuiTkFreeHandle(h);
        destroyStrings(dateText, timeText, -1);
        return -1;
    }
    r->tag = GUITK_TAG_DATEFIELD;
    r->valueSet = 0;
    r->year = 0;
    // Month, day, hour and minute start at -1, the same unset marker KivDateFieldInvalidate
    // writes.
    r->month = r->day = r->hour = r->minute = -1;
    r->inputMode = GUITK_DATEFIELD_DATE;
    r->peerWord = 0;
    r->activePart = GUITK_DATEFIELD_DATE;
    r->dateText = dateText;
    r->timeText = timeText;
    r->title = -1;
    r->base.focusPolicy = GUITK_FOCUS_SMOOTH;
    GuiTkUnlockHandle(h);
    // Insets are set before the texts are formatted and measured, since sizesOf adds them into
    // every size.
    CompSetInsets(h, 2, 2, 2, 2);
    formatTexts(h, dateText, timeText);
    GuiTkDateField s{};
    int32_t minW, minH, prefW, prefH;
    snapshot(h, &s);
    sizesOf(s, &minW, &minH, &prefW, &prefH);
    // Sizes are stored before the created message is sent; updateSizes recomputes them afterwards,
    // once handlers of that message have run.
    CompStoreMinimumSize(h, minW, minH);
    CompStorePreferredSize(h, prefW, prefH);
    CompSendMessage1(h, GUITK_DATEFIELD_MSG_CREATED, createParam);
    updateSizes(h);
    return h;
}

void KivDateFieldDelete(int32_t c) {
    // The deleting message goes out while the record is still complete, so handlers can still read
    // it.
    CompSendMessage0(c, GUITK_DATEFIELD_MSG_DELETING);
    // an open editor would be left holding a dead handle
    if (getField(c, FIELD(peerWord)) != 0) GuiTkEditorPeers.MgurDateFieldCloseEditor(c);
    CompDetachFromParent(c);
    GuiTkDateField* r = (GuiTkDateField*)GuiTkLockTyped(c, GUITK_KIND_TAG_PLACE, GUITK_TAG_DATEFIELD);
    if (r == nullptr) return;
    // Clearing the tag makes the typed accessors and openLater treat the handle as no longer a
    // date field.
    r->tag = 0;
    // The string handles are copied out before unlocking so they can be destroyed after the record
    // is released.
    int32_t dateText = r->dateText, timeText = r->timeText, title = r->title;
    CompUnlink(&r->base);
    GuiTkUnlockHandle(c);
    destroyStrings(dateText, timeText, title);
    GuiTkFreeHandle(c);
}

int32_t KivDateFieldIsValid(int32_t c) { return getField(c, FIELD(valueSet)); }

// Only the value fields are reset; the year is left as it was. The value message is sent only when
// a value was actually set, with zero arguments.
void KivDateFieldInvalidate(int32_t c) {
    GuiTkDateField* r = (GuiTkDateField*)GuiTkLockTyped(c, GUITK_KIND_TAG_PLACE, GUITK_TAG_DATEFIELD);
    if (r == nullptr) return;
    bool wasSet = r->valueSet != 0;
    r->valueSet = 0;
    r->month = r->day = r->hour = r->minute = -1;
    GuiTkUnlockHandle(c);
    if (wasSet) CompSendMessage(c, GUITK_DATEFIELD_MSG_VALUE, 0, 0, 0, 0);
}

void KivDateFieldSetTime(int32_t c, int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute) {
    if (holds(c, year, month, day, hour, minute)) return;
    if (!storeValue(c, year, month, day, hour, minute)) return;
    // Month, day, hour and minute are packed one byte each from high to low; month 11, day 31,
    // hour 23, minute 59 gives 0x0B1F173B.
    int32_t packed = (int32_t)((uint32_t)month << 24 | (uint32_t)day << 16 | (uint32_t)hour << 8 | (uint32_t)minute);
    CompSendMessage(c, GUITK_DATEFIELD_MSG_VALUE, year, packed, 1, 0);
}

// Stores without sending the value message, so the shown texts and sizes are not refreshed.
void KivDateFieldStoreTime(int32_t c, int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute) {
    storeValue(c, year, month, day, hour, minute);
}

int32_t KivDateFieldCheckTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute) {
    return validValue(year, month, day, hour, minute) ? 1 : 0;
}

int32_t KivDateFieldGetYear(int32_t c) {
    if (getField(c, FIELD(valueSet)) == 0) fail(GUITK_ERROR_STATE);
    return getField(c, FIELD(year));
}
int32_t KivDateFieldGetMonth(int32_t c) { return valueByte(c, FIELD(month)); }
int32_t KivDateFieldGetDay(int32_t c) { return valueByte(c, FIELD(day)); }
int32_t KivDateFieldGetHour(int32_t c) { return valueByte(c, FIELD(hour)); }
int32_t KivDateFieldGetMinute(int32_t c) { return valueByte(c, FIELD(minute)); }

// Modes outside the DATE to DATE_TIME range are fatal. A single-line mode also forces the active
// part to match it, while DATE_TIME keeps whatever part was active.
void KivDateFieldSetInputMode(int32_t c, int32_t mode) {
    if (mode < GUITK_DATEFIELD_DATE || mode > GUITK_DATEFIELD_DATE_TIME) {
        fail(GUITK_ERROR_ARGUMENT);
        return;
    }
    int32_t old = getField(c, FIELD(inputMode));
    if (old == mode) return;
    setField(c, FIELD(inputMode), mode);
    CompSendMessage2(c, GUITK_DATEFIELD_MSG_INPUT_MODE, mode, old);
    if (mode != GUITK_DATEFIELD_DATE_TIME) KivDateFieldSetActivePart(c, mode);
}

int32_t KivDateFieldGetInputMode(int32_t c) { return getField(c, FIELD(inputMode)); }

void KivDateFieldSetActivePart(int32_t c, int32_t part) {
    if (part != GUITK_DATEFIELD_DATE && part != GUITK_DATEFIELD_TIME) {
        fail(GUITK_ERROR_ARGUMENT);
        return;
    }
    // Setting the part it already has sends no message.
    int32_t old = getField(c, FIELD(activePart));
    if (old == part) return;
    setField(c, FIELD(activePart), part);
    CompSendMessage2(c, GUITK_DATEFIELD_MSG_ACTIVE_PART, part, old);
}

int32_t KivDateFieldGetActivePart(int32_t c) { return getField(c, FIELD(activePart)); }
void KivDateFieldSetPeerWord(int32_t c, int32_t word) { setField(c, FIELD(peerWord), word); }
int32_t KivDateFieldGetPeerWord(int32_t c) { return getField(c, FIELD(peerWord)); }

// A null or empty text clears the title to -1. The new string is created before the old one is
// destroyed, so a failed creation leaves the old title in place.
int32_t KivDateFieldSetTitle(int32_t c, const uint16_t* chars, int32_t length) {
    if (length < 0) return fail(GUITK_ERROR_ARGUMENT), -1;
    int32_t title = -1;
    if (chars != nullptr && length != 0) {
        title = StrCreateFromChars(chars, length);
        if (title == -1) return -1;
    }
    int32_t old = getField(c, FIELD(title));
    setField(c, FIELD(title), title);
    if (old != -1) StrDestroy(old);
    CompSendMessage1(c, GUITK_DATEFIELD_MSG_TITLE, title);
    return 0;
}

int32_t KivDateFieldGetTitle(int32_t c) { return getField(c, FIELD(title)); }

// Returns the handle the field owns; KivDateFieldDelete destroys it.
int32_t KivDateFieldGetText(int32_t c, int32_t part) {
    if (part == GUITK_DATEFIELD_DATE) return getField(c, FIELD(dateText));
    if (part == GUITK_DATEFIELD_TIME) return getField(c, FIELD(timeText));
    fail(GUITK_ERROR_ARGUMENT);
    return -1;
}

// Slots are class-wide, so a handler set here applies to every date field.
void KivDateFieldSetHandler(int32_t slot, GuiTkHandler handler) {
    if (slot < 0 || slot >= GUITK_DATEFIELD_SLOTS || handler == nullptr)
        fail(GUITK_ERROR_ARGUMENT);
    else
        DateTable->slots[slot] = handler;
}

void KivDateFieldSetExtraHandler(GuiTkKeyHook hook) {
    if (hook == nullptr)
        fail(GUITK_ERROR_ARGUMENT);
    else
        DateTable->activeKeyHook = hook;
}

void KivDateFieldSetPointerHook(GuiTkPointerHook hook) {
    if (hook == nullptr)
        fail(GUITK_ERROR_ARGUMENT);
    else
        DateTable->pointerHook = hook;
}

// The low byte selects the attribute and bits 8 to 23 carry flags. Borders need bit 0x200, bit
// 0x800 or both, and nothing else, with 0x200 setting the unfocused border and 0x800 the focused
// one. Other attributes accept no flags, and frame color accepts modes 1, 2 or 4 but not 3.
void KivDateFieldSetStyle(int32_t attribute, int32_t value, uint32_t color) {
    int32_t which = attribute & 0xFF;
    uint32_t flags = (uint32_t)attribute & 0xFFFF00u;
    bool ok = false;
    if (which == GUITK_DATEFIELD_STYLE_BORDER) {
        ok = flags != 0 && (flags & ~0xA00u) == 0 && colorMode(value);
        if (ok && (flags & 0x200u)) DateTable->unfocusedBorder = {(uint32_t)value, color};
        if (ok && (flags & 0x800u)) DateTable->focusedBorder = {(uint32_t)value, color};
    } else if (flags == 0) {
        switch (which) {
            case GUITK_DATEFIELD_STYLE_FRAME:
                if ((ok = colorMode(value))) DateTable->frameStyle = (uint32_t)value;
                break;
            case GUITK_DATEFIELD_STYLE_FRAME_COLOR:
                if ((ok = value == 1 || value == 2 || value == 4)) DateTable->frameColor = {(uint32_t)value, color};
                break;
            case GUITK_DATEFIELD_STYLE_TEXT:
                if ((ok = colorMode(value))) DateTable->highlightText = {(uint32_t)value, color};
                break;
            case GUITK_DATEFIELD_STYLE_BACKGROUND:
                if ((ok = colorMode(value))) DateTable->highlightBackground = {(uint32_t)value, color};
                break;
            default:
                break;
        }
    }
    if (!ok) fail(GUITK_ERROR_ARGUMENT);
}

int32_t KivDateFieldDefaultHandler(GuiTkMessage* m) {
    int32_t c = m->component;
    switch (m->id) {
        case GUITK_MSG_STATE:
            // When a1 is the focused state and a2 is below it, the component default handler takes
            // the message.
            if (m->a1 == GUITK_STATE_FOCUSED && m->a2 < GUITK_STATE_FOCUSED) return CompDefaultHandler(m);
            // When a2 is at or above the active state, a1 is below it and the editor is open, the
            // editor is closed and no repaint is requested here.
            if (m->a2 >= GUITK_STATE_ACTIVE && m->a1 < GUITK_STATE_ACTIVE && getField(c, FIELD(peerWord)) != 0) {
                closeEditor(c);
                return 0;
            }
            CompRequestUpdate(c);
            return 0;
        case GUITK_MSG_FONT:
            updateSizes(c);
            return 0;
        case GUITK_MSG_PAINT:
            return paint(c, m->a1);
        case GUITK_MSG_PAINT_HIDDEN:
            return 0;
        case GUITK_DATEFIELD_MSG_CREATED:
        case GUITK_DATEFIELD_MSG_DELETING:
        case GUITK_DATEFIELD_MSG_TITLE:
            return 0;
        // A value change reformats both texts, resizes and repaints, which is why StoreTime,
        // sending no message, leaves the texts stale.
        case GUITK_DATEFIELD_MSG_VALUE:
            formatTexts(c, getField(c, FIELD(dateText)), getField(c, FIELD(timeText)));
            updateSizes(c);
            CompRequestUpdate(c);
            return 0;
        case GUITK_DATEFIELD_MSG_INPUT_MODE:
            updateSizes(c);
            CompRequestUpdate(c);
            return 0;
        case GUITK_DATEFIELD_MSG_ACTIVE_PART:
            CompRequestUpdate(c);
            return 0;
        default:
            return CompDefaultHandler(m);
    }
}

int32_t KivDateFieldDefaultActiveKeyHook(GuiTkKeyEvent* event) {
    int32_t c = event->component;
    // Keys 17 and 19 switch between the date and time lines only in DATE_TIME mode and only in
    // event types 2 or 3; they return 1 just when the part changed, so other key handling still
    // sees them otherwise.
    if ((event->key == 17 || event->key == 19) && (event->type == 2 || event->type == 3)) {
        if (KivDateFieldGetInputMode(c) != GUITK_DATEFIELD_DATE_TIME) return 0;
        int32_t part = KivDateFieldGetActivePart(c);
        if (event->key == 17 && part == GUITK_DATEFIELD_TIME) {
            KivDateFieldSetActivePart(c, GUITK_DATEFIELD_DATE);
            return 1;
        }
        if (event->key == 19 && part == GUITK_DATEFIELD_DATE) {
            KivDateFieldSetActivePart(c, GUITK_DATEFIELD_TIME);
            return 1;
        }
        return 0;
    }
    // The select press is consumed even when the editor is already open.
    if (event->key == GUITK_KEY_SELECT && event->type == GUITK_KEY_EVENT_PRESSED) {
        // a second select while the editor is open is the user's, not an error
        if (KivDateFieldGetPeerWord(c) == 0) openEditor(c);
        return 1;
    }
    return 0;
}

int32_t KivDateFieldDefaultPointerHook(GuiTkPointerEvent* event) {
    int32_t c = event->component;
    GuiTkDateField r{};
    // Only acts when values[1] is 0 and the state is exactly the active state; values[2] and
    // values[3] are the point passed to hitPart.
    if (event->values[1] != 0 || !snapshot(c, &r) || r.base.state != GUITK_STATE_ACTIVE) return 0;
    int32_t part = hitPart(r, event->values[2], event->values[3]);
    if (part == 0) return 0;
    // Value 0 in values[0] selects the line under the point; value 2 on the line that is already
    // active opens the editor.
    if (event->values[0] == 0) {
        KivDateFieldSetActivePart(c, part);
        return 1;
    }
    if (event->values[0] == 2 && part == (int32_t)r.activePart) {
        if (r.peerWord == 0) openEditor(c);
        return 1;
    }
    return 0;
}
