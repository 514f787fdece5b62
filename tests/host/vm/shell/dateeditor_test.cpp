// The date and time editor on a started toolkit: the calendar rules against a day-by-day
// walk and the toolkit's own value check, the date field's display texts, the keys of
// the calendar and the clock with their normalisation, saving and leaving with the
// events the field is told, a screen that cannot be had, and the drawn calendar and
// clock against reviewed pictures and computed pixels.
#include <gtest/gtest.h>

#include <math.h>

#include <string>
#include <vector>

#include "graphics/mk_host.h"
#include "host/vm/dateeditor.h"
#include "platform/lowmem.h"
#include "toolkit/guitk_datefield.h"
#include "toolkit/guitk_editorpeer.h"
#include "toolkit/guitk_screen.h"
#include "toolkit/guitk_start.h"
#include "toolkit/picture.h"

namespace {

// Only the low 24 bits of the focus colour are kept, the plain RGB form that pixel() takes and
// that the legend's 'g' entry uses, so the grey focus box can be matched in pictures and single
// pixels.
const uint32_t Grey = DATE_EDITOR_FOCUS_COLOR & 0xFFFFFF;

// Maps the characters of reviewed pictures to screen colours: 'k' black, 'w' white, 'g' the focus
// grey. It is built once on first use and shared by every picture this file takes.
const Legend& editorLegend() {
    static const Legend legend = {{'k', 0xFF000000}, {'w', 0xFFFFFFFF}, {'g', Grey}};
    return legend;
}

// Months count from 0 and weekdays from 0 = Sunday. 1 January 1970 was a Thursday, hence 4. Dates
// before 15 October 1582 follow the Julian rules, so 1500 and 1300 keep 29 February while 1700 and
// 1900 do not.
TEST(DateEditorCalendar, DayOfWeekAndMonthLengths) {
    struct Case {
        const char* name;
        int32_t year, month, day, weekday;
    } days[] = {
        {"1 January 1970", 1970, 0, 1, 4},
        {"4 October 1582, the last Julian day", 1582, 9, 4, 4},
        {"15 October 1582, the first Gregorian", 1582, 9, 15, 5},
        {"1 October 1582", 1582, 9, 1, 1},
        {"31 October 1582", 1582, 9, 31, 0},
        {"1 November 1582", 1582, 10, 1, 1},
        {"30 September 1582", 1582, 8, 30, 0},
        {"1 January of year 1", 1, 0, 1, 6},
        {"29 February 2000", 2000, 1, 29, 2},
        {"29 February 1600", 1600, 1, 29, 2},
        {"31 December 9999", 9999, 11, 31, 5},
        {"1 March 1700", 1700, 2, 1, 1},
        {"29 February 1500, Julian", 1500, 1, 29, 6},
    };
    for (const Case& k : days) EXPECT_EQ(k.weekday, DayOfWeek(k.year, k.month, k.day)) << k.name;
    struct Length {
        const char* name;
        int32_t year, month, days;
    } lengths[] = {
        {"February 1600", 1600, 1, 29},
        {"February 2000", 2000, 1, 29},
        {"February 1700", 1700, 1, 28},
        {"February 1900", 1900, 1, 28},
        {"February 1500, Julian", 1500, 1, 29},
        {"February 1300, Julian", 1300, 1, 29},
        {"February 1582", 1582, 1, 28},
        {"February 2023", 2023, 1, 28},
        {"January", 2023, 0, 31},
        {"April", 2023, 3, 30},
        {"July", 2023, 6, 31},
        {"August", 2023, 7, 31},
        {"September", 2023, 8, 30},
        {"October 1582, numbered to 31", 1582, 9, 31},
        {"November", 2023, 10, 30},
        {"December", 2023, 11, 31},
    };
    // October 1582 still reports 31 days: the missing 5 to 14 are gaps inside the month, not a
    // shorter month.
    for (const Length& k : lengths) EXPECT_EQ(k.days, DaysInMonth(k.year, k.month)) << k.name;
}

// Every day from 1 January 1 to 31 December 9999 is one weekday after the one before
// (5 to 14 October 1582 never were), and every month ends where the toolkit's value
// check says it does.
TEST(DateEditorCalendar, EveryDayFollowsTheDayBefore) {
    // The walk starts from whatever the library says for 1 January 1; the absolute weekday is
    // pinned by the table in the test above. This test checks only that each later day follows on.
    int32_t expected = DayOfWeek(1, 0, 1);
    for (int32_t year = 1; year <= 9999; year++)
        for (int32_t month = 0; month < 12; month++) {
            int32_t length = DaysInMonth(year, month);
            // Returns 1 for a valid date and 0 otherwise. The month's last day must pass and the
            // day after it must fail, so DaysInMonth and the toolkit agree on every month of every
            // year.
            ASSERT_EQ(1, KivDateFieldCheckTime(year, month, length, 0, 0)) << year << "/" << month + 1;
            ASSERT_EQ(0, KivDateFieldCheckTime(year, month, length + 1, 0, 0)) << year << "/" << month + 1;
            for (int32_t day = 1; day <= length; day++) {
                // Jumping from the 5th straight to the 15th skips the ten days that never existed.
                // The Thursday of the 4th is then followed by the Friday of the 15th.
                if (year == 1582 && month == 9 && day == 5) day = 15;
                ASSERT_EQ(expected, DayOfWeek(year, month, day)) << year << "/" << month + 1 << "/" << day;
                // The weekday wraps after Saturday: (6 + 1) % 7 gives 0, Sunday.
                expected = (expected + 1) % 7;
            }
        }
}

TEST(DateEditorCalendar, TheClockReadsAWholeTurnOfSines) {
    for (int32_t i = 0; i < 60; i++)
        EXPECT_EQ((int32_t)lround(fabs(sin(i * 6 * M_PI / 180)) * 65536), DateEditorSine(i)) << "position " << i;
}

// Keeps a copy of each event handed to the default handler, so codes() and runDeferred() can read
// it after the toolkit's own event is gone.
struct Posted {
    GuiTkEventCallback callback;
    GuiTkEvent event;
};

// A started toolkit on a test host whose screen is width x height, with the graphics
// back end's host hooks on that screen: its allocations counted (and refused when
// told), its finished frames and soft-key labels recorded.
template <int W, int H>
class EditorTest : public ::testing::Test {
protected:
    // The host hooks are plain function pointers. Capture-less lambdas convert to them but cannot
    // reach the fixture, so they go through this pointer, which is set for the life of one test.
    static inline EditorTest* current = nullptr;
    ToolkitHost host{W, H};
    std::vector<Posted> posted;
    // Sum of the refresh counts reported at each finished frame. The key tests expect exactly one
    // per handled key.
    int32_t frames = 0;
    // Allocations minus frees through the host memory hooks. The open editor holds one block (its
    // graphics context), and TearDown expects the count to be back to 0.
    int32_t liveBlocks = 0;
    // While true, every host allocation fails. This lets a test stand for a screen that cannot be
    // had.
    bool refuseBlocks = false;
    // Soft keys are numbered from 1, so key 1 lands in labels[0] and key 2 in labels[1]. The
    // editor sets "back" on the first and "save" on the second.
    std::u16string labels[2];
    // Every field made by make() and not yet removed. TearDown deletes them before the toolkit is
    // finalised.
    std::vector<int32_t> fields;

    // The order matters. current must be set before any hook can fire, fonts and host hooks must
    // be in place before GuiTkInitialize, and the date field's three editor hooks are swapped in
    // only after the toolkit is up.
    void SetUp() override {
        current = this;
        ASSERT_EQ(0, FontLayerStart(bitmap_font::renderer()));
        // Zero-initialised, so every hook not set here stays null.
        MkHostHooks hooks = {};
        hooks.screenGetVideoProperty = video;
        hooks.threadDrawDone = [](int32_t refresh) { current->frames += refresh; };
        hooks.menuBarSetSoftkeyLabel = [](int32_t key, const uint16_t* chars, int32_t count) {
            current->labels[key - 1].assign((const char16_t*)chars, (size_t)count);
        };
        // Blocks come zeroed from lowCalloc and are counted only when actually handed out. A
        // refused request returns null without touching the count.
        hooks.memAllocPointer = [](uint32_t size) -> void* {
            if (current->refuseBlocks) return nullptr;
            current->liveBlocks++;
            return lowCalloc(1, size);
        };
        hooks.memFreePointer = [](void* block) {
            current->liveBlocks--;
            lowFree(block);
        };
        // Installs the hooks before GuiTkInitialize, so the toolkit's first screen query already
        // reaches video().
        mk_setHostHooks(&hooks);
        ASSERT_EQ(0, GuiTkInitialize(0, nullptr, &host.table));
        // Every event the toolkit posts now lands in sink() instead of being dispatched. Deferred
        // calls therefore run only when runDeferred() is called.
        CompSetDefaultHandler(sink);
        GuiTkEditorPeerHooks editors = DefaultGuiTkEditorPeers;
        editors.MgurDateFieldFormat = MgurDateFieldFormat;
        editors.MgurDateFieldOpenEditor = MgurDateFieldOpenEditor;
        editors.MgurDateFieldCloseEditor = MgurDateFieldCloseEditor;
        GuiTkEditorPeers = editors;
    }
    // Fields are deleted before GuiTkFinalize so any open editor is closed while the toolkit still
    // exists. Hooks and peers are then reset in the reverse order of SetUp.
    void TearDown() override {
        for (int32_t f : fields) KivDateFieldDelete(f);
        EXPECT_EQ(0, GuiTkFinalize());
        EXPECT_EQ("0 handles, 0 locked, 0 blocks, 0 contexts", host.leftBehind());
        EXPECT_EQ(0, liveBlocks) << "the editor's graphics context was released";
        EXPECT_EQ(std::vector<int32_t>{}, host.takeFatals()) << "fatal errors nobody expected";
        GuiTkEditorPeers = DefaultGuiTkEditorPeers;
        mk_setHostHooks(nullptr);
        FontLayerStop();
        current = nullptr;
    }

    // The whole property record is zeroed first, so only the surface and the two soft keys are
    // reported.
    static void video(MkVideoProperty* out) {
        memset(out, 0, sizeof *out);
        out->surface = &current->host.screen.surface;
        out->softkeyCount = 2;
    }
    // Records the event and reports it as handled.
    static int32_t sink(GuiTkEventCallback callback, GuiTkEvent* event) {
        current->posted.push_back({callback, *event});
        return 1;
    }
    // Runs the deferred calls posted so far (the toolkit opens the editor in one).
    void runDeferred() {
        // Works on a copy because a deferred callback may post further events. Those would grow
        // posted, and growing the vector would invalidate a loop running over it.
        std::vector<Posted> now = posted;
        for (Posted& p : now)
            if (p.event.code == GUITK_EVENT_DEFERRED) p.callback((int32_t*)&p.event);
    }
    // The posted codes less 0x10000, updates and deferred calls left out; forgotten.
    std::string codes() {
        // Codes are shown relative to 0x10000, so an event code of 0x10005 appears as "5". With
        // nothing left after filtering, the result is the empty string.
        std::string out;
        for (const Posted& p : posted)
            if (p.event.code != GUITK_EVENT_UPDATE && p.event.code != GUITK_EVENT_DEFERRED)
                out += (out.empty() ? "" : " ") + std::to_string(p.event.code - 0x10000);
        // Clearing makes each call report only what was posted since the previous one.
        posted.clear();
        return out;
    }

    // Year 0 means no value is set at all: the field then shows "<date>" and "<time>", and opening
    // it starts from 1970.
    int32_t make(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute) {
        int32_t f = KivDateFieldCreate(0);
        EXPECT_NE(-1, f);
        fields.push_back(f);
        KivDateFieldSetInputMode(f, GUITK_DATEFIELD_DATE_TIME);
        if (year != 0) KivDateFieldSetTime(f, year, month, day, hour, minute);
        CompSetLocation(f, 2, 2);
        CompSetSize(f, 60, 40);
        return f;
    }
    // Takes the field off the list as well, so TearDown does not delete it a second time. Only
    // fields made by make() may be passed.
    void remove(int32_t f) {
        KivDateFieldDelete(f);
        fields.erase(std::find(fields.begin(), fields.end(), f));
    }
    // Focus, select and the deferred call: the editor opens on the given part.
    void open(int32_t f, int32_t part) {
        KivDateFieldSetActivePart(f, part);
        CompSetState(f, GUITK_STATE_FOCUSED);
        ASSERT_EQ(GUITK_STATE_ACTIVE, CompGetState(f));
        ASSERT_EQ(1, key(f, GUITK_KEY_SELECT));
        runDeferred();
        // Forgets the opening's events, so codes() later shows only what closing or saving posted.
        posted.clear();
    }
    // Type defaults to a press. Tests pass other types to show which kinds the editor acts on.
    static int32_t key(int32_t f, int32_t code, int32_t type = GUITK_KEY_EVENT_PRESSED) {
        GuiTkKeyEvent e = {f, type, code, 0};
        return CompProcessKeyEvent(&e);
    }
    // Presses each key in turn: every one is taken and redraws the editor.
    void pressAll(int32_t f, const std::vector<int32_t>& keys, const char* name) {
        // Both each key's return value and the total redraw count are checked. A key that was
        // taken but not redrawn, or redrawn twice, fails the name given.
        int32_t before = frames;
        for (int32_t code : keys) EXPECT_EQ(1, key(f, code)) << name;
        EXPECT_EQ(before + (int32_t)keys.size(), frames) << name << ": every key redraws";
    }
    // Each UTF-16 unit becomes one char, which is enough for the ASCII display texts compared
    // here.
    static std::string text(int32_t f, int32_t part) {
        const int32_t s = KivDateFieldGetText(f, part);
        const uint16_t* chars = StrLockChars(s);
        std::string out(chars, chars + StrGetLength(s));
        StrUnlockChars(s);
        return out;
    }
    std::string picture() { return pictureOf(host, W, H, editorLegend()); }
    // What the screen shows when the field paints itself through the toolkit.
    std::string paintedBy(int32_t f) {
        // Clears the screen and clips to all of it, so the picture holds only what the field's own
        // paint path drew.
        clearScreen(host);
        GuiTkGraphics g = GuiTkGetScreenGraphics();
        const GuiTkRect all = {0, 0, W, H};
        GuiTkGfxSetClip(g, &all);
        CompShow(f, 0);
        CompPaint(f, g);
        return picture();
    }
    uint16_t at(int x, int y) { return host.screen.at(x, y); }
    uint16_t pixel(uint32_t rgb) { return surfacePixel(host, rgb); }
};

// Two screen sizes: the larger fits the whole calendar, while the smaller forces it to scroll.
class DateEditorTest : public EditorTest<96, 128> {};
class DateEditorSmallScreenTest : public EditorTest<64, 48> {};

// Times use a 12-hour clock: hour 0 shows as 12 AM, 12 as 12 PM, and 13 as 01 PM. Seconds are
// always 00, and the year is not padded ("01 Jan 1").
TEST_F(DateEditorTest, DisplayTexts) {
    struct Case {
        const char* name;
        int32_t year, month, day, hour, minute;
        const char* date;
        const char* time;
    } cases[] = {
        {"no value", 0, 0, 0, 0, 0, "<date>", "<time>"},
        {"1 January 1970, midnight", 1970, 0, 1, 0, 0, "Thu, 01 Jan 1970", "12:00:00 AM"},
        {"after noon", 1970, 0, 1, 13, 5, "Thu, 01 Jan 1970", "01:05:00 PM"},
        {"five past noon", 1970, 0, 1, 12, 5, "Thu, 01 Jan 1970", "12:05:00 PM"},
        {"half past midnight", 1970, 0, 1, 0, 30, "Thu, 01 Jan 1970", "12:30:00 AM"},
        {"a minute to noon", 1970, 0, 1, 11, 59, "Thu, 01 Jan 1970", "11:59:00 AM"},
        {"a minute to midnight", 1970, 0, 1, 23, 59, "Thu, 01 Jan 1970", "11:59:00 PM"},
        {"the last Julian day", 1582, 9, 4, 9, 0, "Thu, 04 Oct 1582", "09:00:00 AM"},
        {"the first Gregorian day", 1582, 9, 15, 21, 7, "Fri, 15 Oct 1582", "09:07:00 PM"},
        {"year 1", 1, 0, 1, 0, 0, "Sat, 01 Jan 1", "12:00:00 AM"},
        {"year 9999", 9999, 11, 31, 23, 59, "Fri, 31 Dec 9999", "11:59:00 PM"},
        {"a leap day", 2000, 1, 29, 12, 0, "Tue, 29 Feb 2000", "12:00:00 PM"},
    };
    for (const Case& k : cases) {
        int32_t f = make(k.year, k.month, k.day, k.hour, k.minute);
        EXPECT_EQ(k.date, text(f, GUITK_DATEFIELD_DATE)) << k.name;
        EXPECT_EQ(k.time, text(f, GUITK_DATEFIELD_TIME)) << k.name;
        remove(f);
    }
    // Formatting for a part other than date or time must leave the target string empty.
    int32_t f = make(2024, 0, 1, 0, 0);
    int32_t s = StrCreateWithCapacity(8);
    for (int32_t part : {0, 3, -1}) MgurDateFieldFormat(f, part, s);
    EXPECT_EQ(0, StrGetLength(s)) << "other parts write nothing";
    StrDestroy(s);
}

TEST_F(DateEditorTest, CalendarKeys) {
    // Left, up, right, down and select key codes as the editor reads them. wantField numbers the
    // calendar parts 0 year, 1 month, 2 day, the order select steps through from the day.
    const int32_t L = 16, U = 17, R = 18, D = 19, S = 20;
    struct Case {
        const char* name;
        int32_t year, month, day;
        std::vector<int32_t> keys;
        int32_t wantYear, wantMonth, wantDay, wantField;
    } cases[] = {
        {"right from 4 October 1582", 1582, 9, 4, {R}, 1582, 9, 15, 2},
        {"left from 15 October 1582", 1582, 9, 15, {L}, 1582, 9, 4, 2},
        {"right and left elsewhere", 2024, 4, 4, {R, R, L}, 2024, 4, 5, 2},
        {"up a week", 2024, 1, 20, {U}, 2024, 1, 13, 2},
        {"down a week", 2024, 1, 20, {D}, 2024, 1, 27, 2},
        {"down beyond the month's end stays", 2024, 1, 25, {D}, 2024, 1, 25, 2},
        {"up from the first week keeps the day", 2024, 1, 5, {U}, 2024, 1, 5, 1},
        {"up across the change", 1582, 9, 18, {U}, 1582, 9, 1, 2},
        {"up across the change from the 20th", 1582, 9, 20, {U}, 1582, 9, 3, 2},
        {"up from the 15th leaves the days", 1582, 9, 15, {U}, 1582, 9, 15, 1},
        {"down across the change", 1582, 9, 4, {D}, 1582, 9, 21, 2},
        {"down across the change from the 1st", 1582, 9, 1, {D}, 1582, 9, 18, 2},
        {"right on the last day stays", 2024, 1, 29, {R}, 2024, 1, 29, 2},
        {"left on the first day stays", 2024, 0, 1, {L}, 2024, 0, 1, 2},
        {"select cycles day, year", 2024, 0, 10, {S}, 2024, 0, 10, 0},
        {"select cycles to the month", 2024, 0, 10, {S, S}, 2024, 0, 10, 1},
        {"select cycles back to the day", 2024, 0, 10, {S, S, S}, 2024, 0, 10, 2},
        {"down from the year to the month", 2024, 0, 10, {S, D}, 2024, 0, 10, 1},
        {"down from the month to the day", 2024, 0, 10, {S, D, D}, 2024, 0, 10, 2},
        {"up from the month to the year", 2024, 0, 10, {S, S, U}, 2024, 0, 10, 0},
        {"up on the year stays", 2024, 0, 10, {S, U}, 2024, 0, 10, 0},
        {"year 9999 right stays", 9999, 11, 31, {S, R}, 9999, 11, 31, 0},
        {"year 1 left stays", 1, 0, 1, {S, L}, 1, 0, 1, 0},
        {"December into January", 2023, 11, 15, {S, S, R}, 2024, 0, 15, 1},
        {"January into December", 2024, 0, 15, {S, S, L}, 2023, 11, 15, 1},
        {"December 9999 stays", 9999, 11, 15, {S, S, R}, 9999, 11, 15, 1},
        {"January of year 1 stays", 1, 0, 15, {S, S, L}, 1, 0, 15, 1},
        {"29 February into 2001", 2000, 1, 29, {S, R}, 2001, 1, 28, 0},
        {"29 March back into February 1600", 1600, 2, 29, {S, S, L}, 1600, 1, 29, 1},
        {"29 March back into February 1700", 1700, 2, 29, {S, S, L}, 1700, 1, 28, 1},
        {"29 March back into February 1500, Julian", 1500, 2, 29, {S, S, L}, 1500, 1, 29, 1},
        {"29 March back into February 1300, Julian", 1300, 2, 29, {S, S, L}, 1300, 1, 29, 1},
        {"31 January into February", 2024, 0, 31, {S, S, R}, 2024, 1, 29, 1},
        {"a month into the days that never were", 1582, 8, 10, {S, S, R}, 1582, 9, 15, 1},
        {"a year into the days that never were", 1581, 9, 10, {S, R}, 1582, 9, 15, 0},
        {"another key only redraws", 2024, 0, 10, {23, 50, 0}, 2024, 0, 10, 2},
    };
    // Up and down move by a row of the Monday-first grid, not by seven days. In October 1582, the
    // 18th (Monday) sits under the 1st, and the 4th (Thursday) above the 21st. From the first row,
    // up moves the focus to the month and keeps the day.
    for (const Case& k : cases) {
        int32_t f = make(k.year, k.month, k.day, 8, 30);
        open(f, GUITK_DATEFIELD_DATE);
        // Points at the editor's live state, so the checks after the keys read the values the keys
        // produced.
        const DateEditorState* s = DateEditorGetState();
        EXPECT_EQ(2, s->field) << k.name << ": the day has the focus first";
        pressAll(f, k.keys, k.name);
        EXPECT_EQ(k.wantYear, s->year) << k.name;
        EXPECT_EQ(k.wantMonth, s->month) << k.name;
        EXPECT_EQ(k.wantDay, s->day) << k.name;
        EXPECT_EQ(k.wantField, s->field) << k.name;
        // The peer word reads 1 while the editor is open on this field and 0 once it has closed.
        EXPECT_EQ(1, KivDateFieldGetPeerWord(f)) << k.name;
        EXPECT_EQ(k.year, KivDateFieldGetYear(f)) << k.name << ": nothing stored before save";
        remove(f);
        // Deleting the field closes the editor, and the field gets no close notice.
        EXPECT_EQ("", codes()) << k.name << ": deletion closes without telling";
    }
}

// Field 0 is the hour and 1 the minute. Minute steps carry into the hour and wrap the day: 23:59
// plus one gives 00:00, and 00:00 less one gives 23:59. Hour steps wrap on their own and leave the
// minute.
TEST_F(DateEditorTest, ClockKeys) {
    const int32_t L = 16, U = 17, R = 18, D = 19, S = 20;
    struct Case {
        const char* name;
        int32_t hour, minute;
        std::vector<int32_t> keys;
        int32_t wantHour, wantMinute, wantField;
    } cases[] = {
        {"23:59 and a minute", 23, 59, {R, U}, 0, 0, 1},
        {"10:59 and a minute", 10, 59, {R, U}, 11, 0, 1},
        {"00:00 less a minute", 0, 0, {R, D}, 23, 59, 1},
        {"an hour less than 00", 0, 0, {D}, 23, 0, 0},
        {"an hour after 23", 23, 15, {U}, 0, 15, 0},
        {"left on the hour stays", 12, 30, {L}, 12, 30, 0},
        {"right on the minute stays", 12, 30, {R, R}, 12, 30, 1},
        {"left back to the hour", 12, 30, {R, L}, 12, 30, 0},
        {"select toggles", 12, 30, {S}, 12, 30, 1},
        {"select toggles back", 12, 30, {S, S}, 12, 30, 0},
        {"another key only redraws", 12, 30, {23}, 12, 30, 0},
    };
    for (const Case& k : cases) {
        int32_t f = make(2024, 5, 1, k.hour, k.minute);
        open(f, GUITK_DATEFIELD_TIME);
        const DateEditorState* s = DateEditorGetState();
        EXPECT_EQ(0, s->field) << k.name << ": the hour has the focus first";
        pressAll(f, k.keys, k.name);
        EXPECT_EQ(k.wantHour, s->hour) << k.name;
        EXPECT_EQ(k.wantMinute, s->minute) << k.name;
        EXPECT_EQ(k.wantField, s->field) << k.name;
        remove(f);
    }
}

// Type 2 is a repeat and acts like a press. Type 1 is taken but changes nothing and draws nothing,
// not even for the back key.
TEST_F(DateEditorTest, OnlyPressesAndRepeatsAct) {
    int32_t f = make(2024, 0, 10, 8, 30);
    open(f, GUITK_DATEFIELD_DATE);
    int32_t before = frames;
    EXPECT_EQ(1, key(f, 18, 1)) << "a release is taken while the editor is open";
    EXPECT_EQ(1, key(f, 18, 0));
    EXPECT_EQ(10, DateEditorGetState()->day);
    EXPECT_EQ(before, frames) << "and nothing is drawn for it";
    EXPECT_EQ(1, key(f, 18, 2));
    EXPECT_EQ(11, DateEditorGetState()->day) << "a repeat acts";
    EXPECT_EQ(1, key(f, 21, 1));
    EXPECT_EQ(1, KivDateFieldGetPeerWord(f)) << "a released back key does not close";
}

// A field without a value opens at 1 January 1970, 00:00.
TEST_F(DateEditorTest, AFieldWithoutAValueStartsAt1970) {
    int32_t f = make(0, 0, 0, 0, 0);
    open(f, GUITK_DATEFIELD_DATE);
    const DateEditorState* s = DateEditorGetState();
    EXPECT_EQ(1970, s->year);
    EXPECT_EQ(0, s->month);
    EXPECT_EQ(1, s->day);
    EXPECT_EQ(0, s->hour);
    EXPECT_EQ(0, s->minute);
    EXPECT_EQ(0, KivDateFieldIsValid(f));
    // Back leaves the field without a value and keeps its "<date>" text.
    key(f, 21);
    EXPECT_EQ(0, KivDateFieldIsValid(f)) << "back stores nothing";
    EXPECT_EQ("<date>", text(f, GUITK_DATEFIELD_DATE));
}

// Every case starts from 4 October 1582, 23:45. Eleven downs on the hour walk 23 back to 12. Up,
// right and two ups go to hour 0, then to minute 47.
TEST_F(DateEditorTest, SaveStoresTheValueAndTellsTheField) {
    struct Case {
        const char* name;
        int32_t part;
        std::vector<int32_t> keys;
        int32_t year, month, day, hour, minute;
        const char* text;
    } cases[] = {
        {"a date across the change", GUITK_DATEFIELD_DATE, {18}, 1582, 9, 15, 23, 45, "Fri, 15 Oct 1582"},
        {"an hour past midnight", GUITK_DATEFIELD_TIME, {17, 17}, 1582, 9, 4, 1, 45, "01:45:00 AM"},
        {"past midnight", GUITK_DATEFIELD_TIME, {17, 18, 17, 17}, 1582, 9, 4, 0, 47, "12:47:00 AM"},
        {"noon", GUITK_DATEFIELD_TIME, std::vector<int32_t>(11, 19), 1582, 9, 4, 12, 45, "12:45:00 PM"},
    };
    for (const Case& k : cases) {
        int32_t f = make(1582, 9, 4, 23, 45);
        // Measured after make(), so the check below isolates the one block the editor takes.
        int32_t baseline = liveBlocks;
        open(f, k.part);
        EXPECT_EQ(baseline + 1, liveBlocks) << k.name << ": the editor has a graphics context";
        for (int32_t code : k.keys) key(f, code);
        EXPECT_EQ(1, key(f, 22)) << k.name;
        EXPECT_EQ(0, KivDateFieldGetPeerWord(f)) << k.name;
        EXPECT_EQ(baseline, liveBlocks) << k.name << ": and gave it back";
        EXPECT_EQ(k.year, KivDateFieldGetYear(f)) << k.name;
        EXPECT_EQ(k.month, KivDateFieldGetMonth(f)) << k.name;
        EXPECT_EQ(k.day, KivDateFieldGetDay(f)) << k.name;
        EXPECT_EQ(k.hour, KivDateFieldGetHour(f)) << k.name;
        EXPECT_EQ(k.minute, KivDateFieldGetMinute(f)) << k.name;
        EXPECT_EQ(k.text, text(f, k.part)) << k.name << ": the field shows the new value";
        // Saving posts four events besides any updates. The last carries the saved value.
        ASSERT_EQ(4u, posted.size() - std::count_if(posted.begin(), posted.end(),
                                                    [](const Posted& p) { return p.event.code == GUITK_EVENT_UPDATE; }))
            << k.name;
        const GuiTkEvent& saved = posted.back().event;
        EXPECT_EQ(f, saved.component) << k.name;
        EXPECT_EQ(k.year, saved.args[0]) << k.name;
        // The time is packed one byte per part. For 15 October 1582, 23:45 this is 9 << 24 | 15 <<
        // 16 | 23 << 8 | 45.
        EXPECT_EQ(k.month << 24 | k.day << 16 | k.hour << 8 | k.minute, saved.args[1]) << k.name;
        // Back posts only "5 7 2" (see BackLeavesTheValue), so the trailing 8 is the notice that
        // carries the saved value.
        EXPECT_EQ("5 7 2 8", codes()) << k.name;
        // Once the editor has closed, the field no longer takes the arrow keys itself and returns
        // 0.
        EXPECT_EQ(0, key(f, 18)) << k.name << ": the field's own keys are back";
        std::string painted = paintedBy(f);
        // Taken as the sign that the field painted itself rather than the editor, whose picture
        // ends differently.
        EXPECT_EQ('.', painted[painted.size() - 2]) << k.name << ": the field's own paint is back";
        remove(f);
    }
}

// Left moves the day to 28, select moves to the year, and right moves to 2025. Back then drops all
// of this, and the stored 29 February 2024 stays.
TEST_F(DateEditorTest, BackLeavesTheValue) {
    int32_t f = make(2024, 1, 29, 23, 59);
    open(f, GUITK_DATEFIELD_DATE);
    key(f, 16);
    key(f, 20);
    key(f, 18);
    int32_t before = frames;
    EXPECT_EQ(1, key(f, 21));
    EXPECT_EQ(before, frames) << "nothing drawn after back";
    EXPECT_EQ("5 7 2", codes());
    EXPECT_EQ(0, KivDateFieldGetPeerWord(f));
    EXPECT_EQ(2024, KivDateFieldGetYear(f));
    EXPECT_EQ(29, KivDateFieldGetDay(f));
    EXPECT_EQ("Thu, 29 Feb 2024", text(f, GUITK_DATEFIELD_DATE));
    EXPECT_EQ(0, key(f, 18)) << "the field's own keys are back";
    // Reopening reads the stored value again, with the day focused, and not the edits discarded by
    // back.
    EXPECT_EQ(1, key(f, GUITK_KEY_SELECT)) << "and select opens again";
    runDeferred();
    EXPECT_EQ(1, KivDateFieldGetPeerWord(f));
    EXPECT_EQ(29, DateEditorGetState()->day) << "from the stored value";
    EXPECT_EQ(2, DateEditorGetState()->field);
    key(f, 21);
}

// Taking the focus away closes the editor through the toolkit. It posts the same three events as
// back and no more, frees the context and stores nothing.
TEST_F(DateEditorTest, LosingTheFocusClosesWithoutASecondNotice) {
    int32_t f = make(2024, 1, 29, 23, 59);
    int32_t baseline = liveBlocks;
    open(f, GUITK_DATEFIELD_TIME);
    key(f, 17);
    CompSetState(f, GUITK_STATE_ENABLED);
    EXPECT_EQ("5 7 2", codes()) << "the toolkit tells the field once";
    EXPECT_EQ(0, KivDateFieldGetPeerWord(f));
    EXPECT_EQ(baseline, liveBlocks);
    EXPECT_EQ(23, KivDateFieldGetHour(f)) << "nothing saved";
    CompSetState(f, GUITK_STATE_FOCUSED);
    EXPECT_EQ(0, key(f, 18)) << "the field's own keys are back";
}

TEST_F(DateEditorTest, ClosingAnotherFieldLeavesTheEditorOpen) {
    int32_t a = make(2024, 1, 29, 23, 59), b = make(2024, 1, 1, 0, 0);
    int32_t baseline = liveBlocks;
    open(a, GUITK_DATEFIELD_DATE);
    KivDateFieldSetPeerWord(b, 1);  // as between b's select and its deferred opening
    // Deleting a field that only looks open must close nothing else. The editor still belongs to
    // a.
    remove(b);
    EXPECT_EQ(baseline + 1, liveBlocks) << "a's editor keeps its graphics context";
    EXPECT_EQ(1, KivDateFieldGetPeerWord(a));
    EXPECT_EQ(1, key(a, 16));
    EXPECT_EQ(28, DateEditorGetState()->day) << "and its keys";
    key(a, 21);
    EXPECT_EQ(baseline, liveBlocks);
}

// With every allocation refused, the editor cannot get its graphics context. It ends at once,
// reporting the same close as back, and installs neither key handler nor paint hook.
TEST_F(DateEditorTest, NoGraphicsContextTellsTheFieldEditingEnded) {
    int32_t f = make(2024, 1, 29, 23, 59);
    KivDateFieldSetActivePart(f, GUITK_DATEFIELD_DATE);
    CompSetState(f, GUITK_STATE_FOCUSED);
    refuseBlocks = true;
    EXPECT_EQ(1, key(f, GUITK_KEY_SELECT));
    runDeferred();
    refuseBlocks = false;
    EXPECT_EQ("6 5 7 2", codes()) << "activated, then ended as by back";
    EXPECT_EQ(0, KivDateFieldGetPeerWord(f));
    EXPECT_EQ(0, frames) << "nothing drawn";
    EXPECT_EQ(0, key(f, 18)) << "no key handler installed";
    std::string painted = paintedBy(f);
    EXPECT_EQ('.', painted[painted.size() - 2]) << "no paint hook installed";
    // Failure leaves nothing behind, so the next select opens normally and draws one frame.
    EXPECT_EQ(1, key(f, GUITK_KEY_SELECT)) << "a later select tries again";
    runDeferred();
    EXPECT_EQ(1, KivDateFieldGetPeerWord(f));
    EXPECT_EQ(1, frames);
    key(f, 21);
}

// Checks the soft-key labels and a reviewed picture, then one focus box by computed pixels. The
// guards confirm nothing was drawn outside the screen buffer.
TEST_F(DateEditorTest, TheCalendarOfOctober1582) {
    int32_t f = make(1582, 9, 15, 10, 10);
    open(f, GUITK_DATEFIELD_DATE);
    EXPECT_EQ(u"back", labels[0]);
    EXPECT_EQ(u"save", labels[1]);
    std::string shown = picture();
    EXPECT_EQ("", comparePicture("dateeditor_october_1582", shown));
    EXPECT_TRUE(host.screen.guardsIntact());

    // The focus box behind the 15th: row 0, column 5 (Friday) after 1-4 from Monday.
    const DateEditorState* s = DateEditorGetState();
    const int32_t h = MkFontGetHeight(s->font), cell = s->dayCellWidth;
    const uint16_t fifteen[] = {'1', '5'};
    // The text is centred in its cell. Cells are cell + 1 wide including the grid line, Friday is
    // column 5 of a Monday-first week, and 1 more is added for the left border.
    const int32_t x = (cell - FontMeasureChars(s->font, fifteen, 2)) / 2 + (cell + 1) * 5 + s->dayGridLeft + 1;
    // The first week sits two rows of h + 1 below the calendar's top line.
    const int32_t y = s->calendarTop + 1 + 2 * (h + 1);
    EXPECT_EQ(pixel(Grey), at(x + 1, y)) << "the grey box behind the 15th";
    EXPECT_EQ(pixel(0xFFFFFF), at(x - 1, y)) << "and white left of it";
    EXPECT_EQ(pixel(0x000000), at(x, y + 3)) << "the stem of its 1";

    // Select moves the focus to the year. Two more selects step through the month back to the day,
    // so the first picture must return exactly.
    key(f, 20);
    EXPECT_EQ("", comparePicture("dateeditor_october_1582_year", picture())) << "the year has the focus";
    key(f, 20);
    key(f, 20);
    EXPECT_EQ(shown, picture());
    // While the editor is open, the field's paint draws the editor.
    EXPECT_EQ(shown, paintedBy(f)) << "the field's paint shows the editor again";
    key(f, 21);
}

TEST_F(DateEditorTest, TheClock) {
    int32_t f = make(2024, 1, 29, 10, 10);
    open(f, GUITK_DATEFIELD_TIME);
    EXPECT_EQ("", comparePicture("dateeditor_clock_1010", picture()));
    EXPECT_TRUE(host.screen.guardsIntact());
    key(f, 21);

    // At 3 o'clock the minute hand points up and the hour hand right.
    f = make(2024, 1, 29, 15, 0);
    open(f, GUITK_DATEFIELD_TIME);
    // Right moves the focus to the minute, so the minute hand is the one drawn as focused.
    key(f, 18);
    const DateEditorState* s = DateEditorGetState();
    // The clock face is a circle of radius r whose bounding square starts at clockLeft, clockTop.
    const int32_t r = s->clockRadius, cx = s->clockLeft + r, cy = s->clockTop + r;
    const uint16_t black = pixel(0x000000), white = pixel(0xFFFFFF);
    EXPECT_EQ(black, at(cx, s->clockTop)) << "the face's top";
    EXPECT_EQ(black, at(s->clockLeft, cy)) << "the face's left";
    EXPECT_EQ(black, at(cx, cy - r + 3)) << "the 12 o'clock dot";
    // The hands are checked from 4 pixels out, leaving the centre and its hub aside. With r = 20,
    // the minute hand fills 4 to 15 upward and 16 is white.
    for (int32_t k = 4; k <= r * 3 / 4; k++) EXPECT_EQ(black, at(cx, cy - k)) << "the minute hand, " << k << " up";
    EXPECT_EQ(white, at(cx, cy - r * 3 / 4 - 1)) << "no longer than three quarters";
    for (int32_t k = 4; k <= r / 2; k++) EXPECT_EQ(black, at(cx + k, cy)) << "the hour hand, " << k << " right";
    EXPECT_EQ(white, at(cx + r / 2 + 1, cy)) << "no longer than half";
    EXPECT_EQ(white, at(cx - 5, cy - 5)) << "nothing between the hands";
    EXPECT_EQ("", comparePicture("dateeditor_clock_1500_minute", picture()));
    key(f, 21);
}

// The calendar does not fit: it moves so that the focused item shows.
TEST_F(DateEditorSmallScreenTest, TheCalendarScrollsToTheFocus) {
    // 31 December 2024 lies in the last calendar row, which does not fit the 48-pixel-high screen.
    // Moving the focus to the year must scroll back up.
    int32_t f = make(2024, 11, 31, 0, 0);
    open(f, GUITK_DATEFIELD_DATE);
    EXPECT_EQ("", comparePicture("dateeditor_scrolled_day", picture()));
    key(f, 20);
    EXPECT_EQ("", comparePicture("dateeditor_scrolled_year", picture()));
    EXPECT_TRUE(host.screen.guardsIntact());
    key(f, 21);
}

}  // namespace
