// The date and time editor behind the toolkit's date field: the field's display texts,
// the calendar rules (Julian before 15 October 1582), and the full-screen month calendar
// and clock that take over the field's paint message and keys while it is open.
#pragma once

#include <stdint.h>

#include "graphics/mk_graphics.h"
#include "platform/p32.h"
#include "toolkit/guitk_comp.h"

// One per process; one editor open at a time. The values survive between openings.
struct DateEditorState {
    int32_t screenHeight;
    int32_t screenWidth;
    int32_t dayCellWidth;  // the widest two-digit day number
    int32_t year;          // 1..9999
    int32_t month;         // 0..11
    int32_t day;           // 1..31
    int32_t hour;          // 0..23
    int32_t minute;        // 0..59
    int32_t calendarWidth;
    int32_t calendarHeight;
    int32_t calendarLeft;
    int32_t calendarTop;
    int32_t dayGridLeft;
    int32_t field;  // date: 0 year, 1 month, 2 day; time: 0 hour, 1 minute
    P32<MkFont> font;
    P32<MkGraphicsContext> gc;  // null while closed
    int32_t clockTop;
    int32_t clockLeft;
    int32_t clockRadius;
    int32_t component;  // the field being edited
    int32_t part;       // what it edits: 1 date, 2 time
};
static_assert(sizeof(DateEditorState) == 21 * 4, "the editor's state is 32-bit words");

enum {
    DATE_EDITOR_DATE = 1,
    DATE_EDITOR_TIME = 2,
    // An edited value leaves the editor with this event: the year, then the packed
    // month << 24 | day << 16 | hour << 8 | minute.
    DATE_EDITOR_EVENT_SAVED = 0x10008,
};

// The editor's grey focus box.
enum : uint32_t { DATE_EDITOR_FOCUS_COLOR = 0x88888888u };

extern const uint16_t DateEditorMonthNames[12][9];
extern const int32_t DateEditorMonthNameLengths[12];
extern const uint16_t DateEditorMonthAbbreviations[12][3];
extern const uint16_t DateEditorWeekdayAbbreviations[7][3];
extern const int32_t DateEditorSineTable[15];

// 0 Sunday .. 6 Saturday; month 0..11.
int32_t DayOfWeek(int32_t year, int32_t month, int32_t day);
// 28..31; October 1582 counts to 31 although 5 to 14 never were.
int32_t DaysInMonth(int32_t year, int32_t month);
// |sin(6 i degrees)| x 65536 for a dial position i in 0..59; the hands add the sign.
int32_t DateEditorSine(int32_t i);

// The date field's editor peer (filled into GuiTkEditorPeers at start-up).
void MgurDateFieldFormat(int32_t component, int32_t part, int32_t string);
void MgurDateFieldOpenEditor(int32_t component);
void MgurDateFieldCloseEditor(int32_t component);

// The editor's key handlers and paint hook, as they are installed into the date field.
int32_t DateEditorDateKeys(GuiTkKeyEvent* event);
int32_t DateEditorTimeKeys(GuiTkKeyEvent* event);
int32_t DateEditorPaint(GuiTkMessage* message);

// The state, for the shell's tests.
DateEditorState* DateEditorGetState(void);
