// The date and time editor.
#include "host/vm/dateeditor.h"

#include "graphics/mk_dialog.h"
#include "graphics/mk_image.h"
#include "host/vm/vmshell.h"
#include "platform/font.h"
#include "toolkit/guitk_comp.h"
#include "toolkit/guitk_datefield.h"
#include "toolkit/guitk_string.h"

// Capital month names padded with spaces to nine characters; DateEditorMonthNameLengths gives the
// real length of each.
const uint16_t DateEditorMonthNames[12][9] = {
    {'J', 'A', 'N', 'U', 'A', 'R', 'Y', ' ', ' '}, {'F', 'E', 'B', 'R', 'U', 'A', 'R', 'Y', ' '},
    {'M', 'A', 'R', 'C', 'H', ' ', ' ', ' ', ' '}, {'A', 'P', 'R', 'I', 'L', ' ', ' ', ' ', ' '},
    {'M', 'A', 'Y', ' ', ' ', ' ', ' ', ' ', ' '}, {'J', 'U', 'N', 'E', ' ', ' ', ' ', ' ', ' '},
    {'J', 'U', 'L', 'Y', ' ', ' ', ' ', ' ', ' '}, {'A', 'U', 'G', 'U', 'S', 'T', ' ', ' ', ' '},
    {'S', 'E', 'P', 'T', 'E', 'M', 'B', 'E', 'R'}, {'O', 'C', 'T', 'O', 'B', 'E', 'R', ' ', ' '},
    {'N', 'O', 'V', 'E', 'M', 'B', 'E', 'R', ' '}, {'D', 'E', 'C', 'E', 'M', 'B', 'E', 'R', ' '},
};
const int32_t DateEditorMonthNameLengths[12] = {7, 8, 5, 5, 3, 4, 4, 6, 9, 7, 8, 8};
const uint16_t DateEditorMonthAbbreviations[12][3] = {
    {'J', 'a', 'n'}, {'F', 'e', 'b'}, {'M', 'a', 'r'}, {'A', 'p', 'r'}, {'M', 'a', 'y'}, {'J', 'u', 'n'},
    {'J', 'u', 'l'}, {'A', 'u', 'g'}, {'S', 'e', 'p'}, {'O', 'c', 't'}, {'N', 'o', 'v'}, {'D', 'e', 'c'},
};
// Index 0 is Sunday, matching the numbering DayOfWeek returns.
const uint16_t DateEditorWeekdayAbbreviations[7][3] = {
    {'S', 'u', 'n'}, {'M', 'o', 'n'}, {'T', 'u', 'e'}, {'W', 'e', 'd'},
    {'T', 'h', 'u'}, {'F', 'r', 'i'}, {'S', 'a', 't'},
};
// Sine in steps of 6 degrees, scaled by 65536. For example, entry 5 is 32768, which is 0.5 at 30
// degrees. Index 15 (90 degrees) is not in the table; DateEditorSine returns 65536 for it.
const int32_t DateEditorSineTable[15] = {0,     6850,  13626, 20252, 26656, 32768, 38521, 43852,
                                         48703, 53020, 56756, 59870, 62328, 64104, 65177};

namespace {

const uint16_t kNoDate[] = {'<', 'd', 'a', 't', 'e', '>'};
const uint16_t kNoTime[] = {'<', 't', 'i', 'm', 'e', '>'};
const uint16_t kBack[] = {'b', 'a', 'c', 'k'};
const uint16_t kSave[] = {'s', 'a', 'v', 'e'};

// Key codes as they arrive in GuiTkKeyEvent.key.
enum : int32_t {
    KEY_LEFT = 16,
    KEY_UP = 17,
    KEY_RIGHT = 18,
    KEY_DOWN = 19,
    KEY_SELECT = 20,
    KEY_BACK = 21,
    KEY_SAVE = 22
};
enum : int32_t { DAY_CELL_GAP = 4 };
// Bit flags passed to MkSoftkeySetFocusState to show which arrows can be used.
enum : int32_t { ARROW_UP = 1, ARROW_DOWN = 2, ARROW_RIGHT = 4, ARROW_LEFT = 8 };
// Date fields run 0..2 and time fields 0..1; the two sets share values, and editor.part tells
// which set applies.
enum : int32_t { FIELD_YEAR = 0, FIELD_MONTH = 1, FIELD_DAY = 2, FIELD_HOUR = 0, FIELD_MINUTE = 1 };
// OCTOBER is 9 because months are counted from 0.
enum : int32_t { YEAR_MIN = 1, YEAR_MAX = 9999, OCTOBER = 9 };
enum : uint32_t { WHITE = 0xFFFFFFFFu, BLACK = 0xFF000000u };

// The one shared editor state: opening an editor for another field takes over this state and the
// screen.
DateEditorState editor;

// Dates from 5 October 1582 on count as Gregorian; earlier ones as Julian.
bool gregorian(int32_t year, int32_t month, int32_t day) {
    return year > 1582 || (year == 1582 && (month > OCTOBER || (month == OCTOBER && day >= 5)));
}

// October 1582, whose 5th to 14th were never days.
bool inTheChange(int32_t year, int32_t month) { return year == 1582 && month == OCTOBER; }

int32_t clamp(int32_t v, int32_t low, int32_t high) { return v < low ? low : v > high ? high : v; }

// Appends value with at least digits decimal places.
int32_t putNumber(uint16_t* out, int32_t at, int32_t value, int32_t digits) {
    char buffer[12];
    int32_t n = 0;
    uint32_t v = value < 0 ? 0u : (uint32_t)value;
    do {
        buffer[n++] = (char)('0' + v % 10);
        v /= 10;
    } while (v != 0 || n < digits);
    while (n > 0) out[at++] = (uint16_t)buffer[--n];
    return at;
}

int32_t put(uint16_t* out, int32_t at, const uint16_t* chars, int32_t count) {
    for (int32_t k = 0; k < count; k++) out[at++] = chars[k];
    return at;
}

int32_t widthOf(const uint16_t* chars, int32_t count) { return FontMeasureChars(editor.font, chars, count); }

int32_t fontHeight() { return MkFontGetHeight(editor.font); }

// The context of events nobody waits for: any non-null callback will do.
void noCompletion(int32_t*) {}

// The event is routed with a zero first member and a0, a1 as its first two arguments.
void routeEvent(int32_t component, int32_t code, int32_t a0, int32_t a1) {
    GuiTkEvent event = {0, component, code, {a0, a1, 0, 0}};
    CompRouteEvent(noCompletion, &event);
}

// Three events, always in this order: editor closed, deactivated, edit ended.
void routeEditingEnded(int32_t component) {
    routeEvent(component, GUITK_EVENT_EDITOR_CLOSED, 0, 0);
    routeEvent(component, GUITK_EVENT_DEACTIVATED, 0, 0);
    routeEvent(component, GUITK_EVENT_EDIT_ENDED, 0, 0);
}

void setColor(uint32_t argb) { MkGraphicsSetColor(editor.gc, argb); }

void fill(int32_t x, int32_t y, int32_t w, int32_t h) {
    const int32_t r[4] = {x, y, w, h};
    MkGraphicsFillRect(editor.gc, r);
}

// Text in black at (x, y), on the grey box of its own size when it has the focus.
void drawText(const uint16_t* chars, int32_t count, int32_t x, int32_t y, bool focused) {
    if (focused) {
        setColor(DATE_EDITOR_FOCUS_COLOR);
        fill(x, y, widthOf(chars, count), fontHeight());
    }
    setColor(BLACK);
    MkGraphicsDrawChars(editor.gc, chars, count, x, y);
}

void paintSoftkeys(int32_t arrows) {
    MkSoftkeySetFocusState(arrows);
    MkSoftkeySetScrollState(0);
    MkSoftkeySetLabel(kBack, 4, 1);
    MkSoftkeySetLabel(kSave, 4, 2);
    MkSoftkeyPaint();
}

void clearScreen() {
    setColor(WHITE);
    fill(0, 0, editor.screenWidth, editor.screenHeight);
}

// ---- calendar ----

void layOutCalendar() {
    // The calendar's width starts from the widest run of four equal digits (a year) plus 2, and
    // grows to fit the widest month name plus 2.
    int32_t h = fontHeight(), widest = 0;
    uint16_t digits[4];
    for (int32_t d = 0; d <= 9; d++) {
        for (uint16_t& u : digits) u = (uint16_t)('0' + d);
        int32_t w = widthOf(digits, 4) + 2;
        if (w > widest) widest = w;
    }
    for (int32_t m = 0; m < 12; m++) {
        int32_t w = widthOf(DateEditorMonthNames[m], DateEditorMonthNameLengths[m]) + 2;
        if (w > widest) widest = w;
    }
    // The day cell fits the widest two-digit number from 00 to 99, plus DAY_CELL_GAP.
    int32_t cell = 0;
    for (int32_t n = 0; n <= 99; n++) {
        int32_t w = widthOf(digits, putNumber(digits, 0, n, 2));
        if (w > cell) cell = w;
    }
    // a gap between the numbers: with only the one-pixel column gap, wide numbers of a
    // proportional font ran together ("171819")
    cell += DAY_CELL_GAP;
    editor.dayCellWidth = cell;
    // Seven cells with one pixel around each column; a cell of 18 gives a grid 134 pixels wide.
    if (7 * cell + 8 > widest) widest = 7 * cell + 8;
    editor.calendarWidth = widest;
    editor.calendarHeight = 8 * h + 9;
    // The calendar is centred and never starts at a negative position. When it is larger than the
    // screen, calendarScroll supplies the shift instead.
    editor.calendarLeft = clamp((editor.screenWidth - editor.calendarWidth) / 2, 0, INT32_MAX);
    editor.calendarTop = clamp((editor.screenHeight - editor.calendarHeight) / 2, 0, INT32_MAX);
    editor.dayGridLeft = clamp((editor.screenWidth - 7 * cell - 8) / 2, 0, INT32_MAX);
}

// The shift that keeps the focused item on a screen smaller than the calendar.
void calendarScroll(int32_t* dx, int32_t* dy) {
    *dx = *dy = 0;
    // No shift is needed when the whole calendar fits on the screen.
    if (editor.screenHeight >= editor.calendarHeight && editor.screenWidth >= editor.calendarWidth) return;
    int32_t h = fontHeight(), x, y;
    if (editor.field == FIELD_DAY) {
        int32_t weekday = DayOfWeek(editor.year, editor.month, editor.day);
        int32_t w = weekday < editor.day % 7 ? 1 : 0;
        x = (editor.dayCellWidth + 1) * (weekday + 1) + 1;
        y = (h + 1) * (editor.day / 7 + w + 4) + 1;
    } else {
        x = (editor.calendarWidth + editor.screenWidth) / 2;
        y = editor.field == FIELD_YEAR ? h + 2 : 2 * h + 3;
    }
    // The shift is negative, by how far the item lies at or past the edge: a screen 100 high with
    // y at 130 gives dy = -30.
    if (editor.screenWidth - x <= 0) *dx = editor.screenWidth - x;
    if (editor.screenHeight - y <= 0) *dy = editor.screenHeight - y;
}

void drawCalendar() {
    KveThreadBoostPriority();
    int32_t h = fontHeight(), dx, dy;
    calendarScroll(&dx, &dy);
    clearScreen();

    uint16_t text[8];
    int32_t n = putNumber(text, 0, editor.year, 1);
    int32_t w = widthOf(text, n);
    int32_t y = editor.calendarTop + dy + 1;
    drawText(text, n, editor.calendarLeft + (editor.calendarWidth - w) / 2 + dx + 1, y, editor.field == FIELD_YEAR);
    y += h + 1;
    const uint16_t* name = DateEditorMonthNames[editor.month];
    n = DateEditorMonthNameLengths[editor.month];
    w = widthOf(name, n);
    drawText(name, n, editor.calendarLeft + (editor.calendarWidth - w) / 2 + dx + 1, y, editor.field == FIELD_MONTH);

    int32_t length = DaysInMonth(editor.year, editor.month);
    // The first day goes in the column of its weekday (0 is Sunday), and rows are counted from 1.
    int32_t column = DayOfWeek(editor.year, editor.month, 1), rows = 1;
    y += h + 1;
    for (int32_t day = 1; day <= length; day++) {
        // In October 1582, day 4 is followed by 15 in the next column. DaysInMonth still gives 31,
        // so the loop runs to 31.
        if (inTheChange(editor.year, editor.month) && day == 5) day = 15;
        n = putNumber(text, 0, day, 1);
        w = widthOf(text, n);
        int32_t x = (editor.dayCellWidth - w) / 2 + (editor.dayCellWidth + 1) * column + editor.dayGridLeft + dx + 1;
        drawText(text, n, x, y, editor.field == FIELD_DAY && day == editor.day);
        // After Saturday a new row starts, unless this was the month's last day; no more than
        // seven rows are drawn.
        if (++column == 7 && day < length) {
            if (++rows > 7) break;
            column = 0;
            y += h + 1;
        }
    }

    int32_t arrows = editor.field == FIELD_YEAR    ? ARROW_DOWN | ARROW_RIGHT | ARROW_LEFT
                     : editor.field == FIELD_MONTH ? ARROW_UP | ARROW_DOWN | ARROW_RIGHT | ARROW_LEFT
                                                   : ARROW_UP | ARROW_LEFT;
    if (editor.field == FIELD_DAY) {
        if (editor.day < length) arrows |= ARROW_RIGHT;
        // The down hint is shown whenever day + 7 is at most 31, without checking this month's
        // length.
        if (editor.day + 7 < 32) arrows |= ARROW_DOWN;
    }
    paintSoftkeys(arrows);
    MkVideoEndDraw(1);
}

// ---- clock ----

void layOutClock() {
    int32_t h = fontHeight();
    // The radius is half the smaller of the width less 10 and the height less the text line and
    // 15. On 240x320 with a 16-pixel font, across is 230 and down is 289, so the radius is 115.
    int32_t across = editor.screenWidth - 10, down = editor.screenHeight - h - 15;
    editor.clockRadius = (across < down ? across : down) / 2;
    if (editor.clockRadius < 0) editor.clockRadius = 0;
    // The dial, a 5-pixel gap and the time text are centred vertically together.
    editor.clockTop = (editor.screenHeight - 2 * editor.clockRadius - h - 5) / 2;
    editor.clockLeft = (editor.screenWidth - 2 * editor.clockRadius) / 2;
}

// The hand's end for dial position p (0..59 from 12 o'clock), length radius.
void handEnd(int32_t p, int32_t radius, int32_t* dx, int32_t* dy) {
    // a is the position folded into 0..59, and b is 15 - a, so that the sine of b gives the
    // cosine. Positions past 30 get a negative sign. p=0 gives (0,-radius), straight up; p=15
    // gives (radius,0).
    int32_t a = ((p % 60) + 60) % 60, b = (15 - a + 60) % 60;
    int32_t sa = a < 31 ? 1 : -1, sb = b < 31 ? 1 : -1;
    *dx = (sa * DateEditorSine(a) * radius) >> 16;
    *dy = (-(sb * DateEditorSine(b) * radius)) >> 16;
}

void dot(int32_t cx, int32_t cy, int32_t size) {
    const int32_t r[4] = {cx - size / 2, cy - size / 2, size, size};
    MkGraphicsFillArc(editor.gc, r, 0, 360);
}

void drawClock() {
    KveThreadBoostPriority();
    int32_t r = editor.clockRadius, cx = editor.clockLeft + r, cy = editor.clockTop + r;
    clearScreen();
    setColor(BLACK);
    const int32_t face[4] = {editor.clockLeft, editor.clockTop, 2 * r, 2 * r};
    MkGraphicsDrawArc(editor.gc, face, 0, 360);
    // Dots at 12, 3, 6 and 9 o'clock, three pixels inside the rim, and a larger one at the centre.
    dot(cx, cy - (r - 3), 4);
    dot(cx + (r - 3), cy, 4);
    dot(cx, cy + (r - 3), 4);
    dot(cx - (r - 3), cy, 4);
    dot(cx, cy, 6);

    int32_t dx, dy;
    handEnd(editor.minute, r, &dx, &dy);
    MkGraphicsDrawLine(editor.gc, cx, cy, cx + dx * 3 / 4, cy + dy * 3 / 4);
    // The hour hand moves one dial mark for every 12 minutes: 3:30 gives 15 + 2 = 17. Hours above
    // 11 wrap in handEnd.
    handEnd(editor.hour * 5 + editor.minute * 5 / 60, r, &dx, &dy);
    MkGraphicsDrawLine(editor.gc, cx, cy, cx + dx / 2, cy + dy / 2);

    uint16_t text[5];
    // Writes "HH:MM" in five characters. The focused pair is then drawn again over the grey box,
    // at the width of the characters before it.
    putNumber(text, 0, editor.hour, 2);
    text[2] = ':';
    putNumber(text, 3, editor.minute, 2);
    int32_t x = (editor.screenWidth - widthOf(text, 5)) / 2, y = editor.clockTop + 2 * r + 5;
    drawText(text, 5, x, y, false);
    int32_t at = editor.field == FIELD_HOUR ? 0 : 3;
    drawText(text + at, 2, x + widthOf(text, at), y, true);

    paintSoftkeys(editor.field == FIELD_HOUR ? ARROW_UP | ARROW_DOWN | ARROW_RIGHT
                                             : ARROW_UP | ARROW_DOWN | ARROW_LEFT);
    MkVideoEndDraw(1);
}

// ---- opening, closing, saving ----

// Releases the screen and gives the field's handlers back; the field is told by the
// caller where it must be.
void release(int32_t component) {
    if (editor.gc) MkGraphicsDestroyContext(editor.gc);
    editor.gc = nullptr;
    // A zero peer word unlinks the field from the editor.
    KivDateFieldSetPeerWord(component, 0);
    KivDateFieldSetExtraHandler(KivDateFieldDefaultActiveKeyHook);
    KivDateFieldSetHandler(GUITK_MSG_PAINT, KivDateFieldDefaultHandler);
}

void closeByKey(int32_t component) {
    release(component);
    routeEditingEnded(component);
}

void save(int32_t component) {
    // The editor is closed first, and only then is the value stored, shown and reported.
    closeByKey(component);
    KivDateFieldStoreTime(component, editor.year, editor.month, editor.day, editor.hour, editor.minute);
    // The value is packed as month, day, hour and minute, one byte each from the top: month 2, day
    // 9, 14:05 gives 0x02090E05.
    int32_t packed = (int32_t)((uint32_t)editor.month << 24 | (uint32_t)editor.day << 16 | (uint32_t)editor.hour << 8 |
                               (uint32_t)editor.minute);
    // the value message, so that the field shows the new value in its own texts
    GuiTkMessage value = {component, GUITK_DATEFIELD_MSG_VALUE, editor.year, packed, 1, 0};
    KivDateFieldDefaultHandler(&value);
    routeEvent(component, DATE_EDITOR_EVENT_SAVED, editor.year, packed);
}

// Only event types 2 and 3 act; other events are taken without effect.
bool keyKind(const GuiTkKeyEvent* event) { return event->type == 2 || event->type == 3; }

// Back and save end the editor; true when the key was one of them.
bool endKey(GuiTkKeyEvent* event) {
    if (event->key == KEY_BACK) {
        closeByKey(event->component);
        return true;
    }
    if (event->key == KEY_SAVE) {
        save(event->component);
        return true;
    }
    return false;
}

void normaliseDate() {
    // at the ends of the years the month stops instead of wrapping round
    if (editor.month < 0) {
        // Stepping the month below 0 borrows a year: month -1 of 2000 becomes month 11 of 1999. In
        // year 1 the month stays at 0 instead.
        if (editor.year > YEAR_MIN)
            editor.year--, editor.month += 12;
        else
            editor.month = 0;
    } else if (editor.month > 11) {
        if (editor.year < YEAR_MAX)
            editor.year++, editor.month -= 12;
        else
            editor.month = 11;
    }
    editor.month = ((editor.month % 12) + 12) % 12;
    editor.year = clamp(editor.year, YEAR_MIN, YEAR_MAX);
    // The day is cut back to the new month's length: day 31 stepped into a 28-day February becomes
    // 28.
    editor.day = clamp(editor.day, 1, DaysInMonth(editor.year, editor.month));
    // a year or month step into October 1582 may land in the days that never were
    if (inTheChange(editor.year, editor.month) && editor.day >= 5 && editor.day <= 14) editor.day = 15;
    editor.field = clamp(editor.field, FIELD_YEAR, FIELD_DAY);
}

void normaliseTime() {
    // Minute overflow carries into the hour before both values wrap. For example, 00:00 minus a
    // minute gives hour -1 and minute -1, which wrap to 23:59.
    if (editor.minute < 0) editor.hour--;
    if (editor.minute >= 60) editor.hour++;
    editor.hour = ((editor.hour % 24) + 24) % 24;
    editor.minute = ((editor.minute % 60) + 60) % 60;
    editor.field = clamp(editor.field, FIELD_HOUR, FIELD_MINUTE);
}

void dateKey(int32_t key) {
    // Whether this is the changeover month is decided before the key changes year or month.
    bool change = inTheChange(editor.year, editor.month);
    switch (key) {
        case KEY_LEFT:
            if (editor.field == FIELD_YEAR) editor.year--;
            if (editor.field == FIELD_MONTH) editor.month--;
            // Stepping back from 15 in October 1582 reaches 14, which jumps to 4.
            if (editor.field == FIELD_DAY && --editor.day <= 14 && change && editor.day >= 5) editor.day = 4;
            break;
        case KEY_RIGHT:
            if (editor.field == FIELD_YEAR) editor.year++;
            if (editor.field == FIELD_MONTH) editor.month++;
            if (editor.field == FIELD_DAY && ++editor.day >= 5 && change && editor.day <= 14) editor.day = 15;
            break;
        case KEY_UP:
            if (editor.field == FIELD_MONTH) editor.field = FIELD_YEAR;
            if (editor.field == FIELD_DAY) {
                int32_t day = editor.day - 7;
                // In the changeover month a week back across the gap skips 10 more days: 18
                // becomes 11 and then 1.
                if (change && day < 15) day -= 10;
                // above the first week the focus moves up, and the day stays chosen
                if (day <= 0)
                    editor.field = FIELD_MONTH;
                else
                    editor.day = day;
            }
            break;
        case KEY_DOWN:
            if (editor.field == FIELD_DAY) {
                // Days 1 to 4 of the changeover month add 10 more days: 3 goes to 20. The move is
                // made only if the result lies within the month.
                int32_t day = editor.day + (change && editor.day < 5 ? 10 : 0) + 7;
                if (day <= DaysInMonth(editor.year, editor.month)) editor.day = day;
            } else {
                // Down moves the focus from year to month, and from month to day.
                editor.field++;
            }
            break;
        case KEY_SELECT:
            editor.field = (editor.field + 1) % 3;
            break;
        default:
            break;
    }
}

void timeKey(int32_t key) {
    // The reference is bound before the switch. Up and down change the focused value, and
    // normaliseTime then wraps it.
    int32_t& value = editor.field == FIELD_HOUR ? editor.hour : editor.minute;
    switch (key) {
        case KEY_LEFT:
            if (editor.field > FIELD_HOUR) editor.field--;
            break;
        case KEY_RIGHT:
            if (editor.field < FIELD_MINUTE) editor.field++;
            break;
        case KEY_UP:
            value++;
            break;
        case KEY_DOWN:
            value--;
            break;
        case KEY_SELECT:
            editor.field ^= 1;
            break;
        default:
            break;
    }
}

// The fields' value or the first minute of 1970.
void takeValue(int32_t component) {
    // An invalid field starts the editor at 1970, month 0, day 1, 00:00.
    if (KivDateFieldIsValid(component)) {
        editor.year = KivDateFieldGetYear(component);
        editor.month = KivDateFieldGetMonth(component);
        editor.day = KivDateFieldGetDay(component);
        editor.hour = KivDateFieldGetHour(component);
        editor.minute = KivDateFieldGetMinute(component);
    } else {
        editor.year = 1970;
        editor.month = 0;
        editor.day = 1;
        editor.hour = 0;
        editor.minute = 0;
    }
}

}  // namespace

// A Zeller-style weekday sum with 0 meaning Sunday. January and February count as months 13 and 14
// of the year before. The Julian branch drops the century terms and adds 5.
int32_t DayOfWeek(int32_t year, int32_t month, int32_t day) {
    bool newStyle = gregorian(year, month, day);
    int32_t m = month + 1, y = year;
    if (m <= 2) y--, m += 12;
    int32_t t = (13 * m + 8) / 5;
    int32_t sum = newStyle ? t + y + y / 4 - y / 100 + y / 400 + day : t + y + y / 4 + day + 5;
    return ((sum % 7) + 7) % 7;
}

// For months other than February, (m - m/8) % 2 + 30 gives 31 for odd months up to July and for
// even months from August: m=4 gives 30, m=8 gives 31.
int32_t DaysInMonth(int32_t year, int32_t month) {
    int32_t m = month + 1;
    if (m != 2) return (m - m / 8) % 2 + 30;
    // From 1582 on the Gregorian leap rule applies; before that every fourth year is a leap year.
    bool leap = year >= 1582 ? year % 400 == 0 || (year % 100 != 0 && year % 4 == 0) : year % 4 == 0;
    return leap ? 29 : 28;
}

// Folds i into a quarter wave; the result is never negative. i=20 gives k=10 and 56756; i=35 gives
// k=5 and 32768; i=45 gives k=15 and 65536.
int32_t DateEditorSine(int32_t i) {
    int32_t q = i / 15, k = q % 2 == 0 ? i - 15 * q : 15 * (q + 1) - i;
    return k >= 15 ? 65536 : DateEditorSineTable[k];
}

void MgurDateFieldFormat(int32_t component, int32_t part, int32_t string) {
    if (part != DATE_EDITOR_DATE && part != DATE_EDITOR_TIME) return;
    if (!KivDateFieldIsValid(component)) {
        StrSetChars(string, part == DATE_EDITOR_DATE ? kNoDate : kNoTime, 6);
        return;
    }
    // The longest date text is 16 characters: "Www, DD Mmm YYYY".
    uint16_t text[24];
    int32_t n = 0;
    if (part == DATE_EDITOR_DATE) {
        int32_t year = KivDateFieldGetYear(component), month = KivDateFieldGetMonth(component);
        int32_t day = KivDateFieldGetDay(component);
        n = put(text, n, DateEditorWeekdayAbbreviations[DayOfWeek(year, month, day)], 3);
        text[n++] = ',';
        text[n++] = ' ';
        n = putNumber(text, n, day, 2);
        text[n++] = ' ';
        n = put(text, n, DateEditorMonthAbbreviations[month], 3);
        text[n++] = ' ';
        n = putNumber(text, n, year, 1);
    } else {
        int32_t hour = KivDateFieldGetHour(component);
        // twelve o'clock reads 12, noon as PM and midnight as AM
        n = putNumber(text, n, hour % 12 == 0 ? 12 : hour % 12, 2);
        text[n++] = ':';
        n = putNumber(text, n, KivDateFieldGetMinute(component), 2);
        static const uint16_t kTail[] = {':', '0', '0', ' '};
        n = put(text, n, kTail, 4);
        text[n++] = hour < 12 ? 'A' : 'P';
        text[n++] = 'M';
    }
    StrSetChars(string, text, n);
}

void MgurDateFieldOpenEditor(int32_t component) {
    // a second field's editor replaces the first
    if (editor.gc) MkGraphicsDestroyContext(editor.gc);
    editor.gc = nullptr;
    MkVideoProperty video;
    MkVideoGetProperty(&video);
    MkSurface* screen = video.surface;
    // No screen surface, or a context that cannot be made, ends the edit at once; nothing is
    // drawn.
    MkGraphicsContext* gc = screen != nullptr ? MkGraphicsCreateContext(screen) : MK_NO_CONTEXT;
    if (gc == MK_NO_CONTEXT || gc == nullptr) {
        KivDateFieldSetPeerWord(component, 0);
        routeEditingEnded(component);
        return;
    }
    editor.gc = gc;
    editor.screenWidth = screen->width;
    editor.screenHeight = screen->height;
    editor.font = MkFontCreate(12, 32);
    MkGraphicsSetFont(gc, editor.font);
    editor.component = component;
    takeValue(component);
    // Any active part other than time opens the calendar, with the focus on the day. The clock
    // opens with the focus on the hour.
    if (KivDateFieldGetActivePart(component) != DATE_EDITOR_TIME) {
        editor.part = DATE_EDITOR_DATE;
        layOutCalendar();
        editor.field = FIELD_DAY;
        KivDateFieldSetExtraHandler(DateEditorDateKeys);
        drawCalendar();
    } else {
        editor.part = DATE_EDITOR_TIME;
        layOutClock();
        editor.field = FIELD_HOUR;
        KivDateFieldSetExtraHandler(DateEditorTimeKeys);
        drawClock();
    }
    // Repaints of the field now go through DateEditorPaint, which draws the editor over whatever
    // the field drew.
    KivDateFieldSetHandler(GUITK_MSG_PAINT, DateEditorPaint);
    MkSoftkeySetLabel(kBack, 4, 1);
    MkSoftkeySetLabel(kSave, 4, 2);
    MkSoftkeyPaint();
}

void MgurDateFieldCloseEditor(int32_t component) {
    // a field whose editor never opened leaves another field's open editor alone
    if (editor.gc && component != editor.component) return;
    release(component);
}

int32_t DateEditorDateKeys(GuiTkKeyEvent* event) {
    // while open every key is the editor's; releases are taken and do nothing
    if (!keyKind(event) || endKey(event)) return 1;
    dateKey(event->key);
    normaliseDate();
    drawCalendar();
    return 1;
}

int32_t DateEditorTimeKeys(GuiTkKeyEvent* event) {
    if (!keyKind(event) || endKey(event)) return 1;
    timeKey(event->key);
    normaliseTime();
    drawClock();
    return 1;
}

int32_t DateEditorPaint(GuiTkMessage* message) {
    // The field's own handler always runs first, and its result is the one returned.
    int32_t result = KivDateFieldDefaultHandler(message);
    if (message->id != GUITK_MSG_PAINT || !editor.gc) return result;
    // the editor covers the whole screen, whatever the field drew
    if (editor.part == DATE_EDITOR_TIME)
        drawClock();
    else
        drawCalendar();
    return result;
}

DateEditorState* DateEditorGetState(void) { return &editor; }
