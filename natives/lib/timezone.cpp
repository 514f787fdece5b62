// The time-zone natives over the generated table.
#include "natives/lib/timezone.h"

#include <string.h>
#include <time.h>

#include "natives/lib/nativestack.h"
#include "platform/hostzone.h"
#include "vm/core/classes.h"
#include "vm/core/exceptions.h"
#include "vm/core/native.h"
#include "vm/loader/startup.h"

// Walks TimeZoneIdList, where each entry is a length byte followed by that many name bytes and a
// zero length byte ends the list. It returns the entry's position counting from 0, or -1 when
// nothing matches. Each UTF-16 unit is compared with one byte, so a unit above 255 never matches.
// Example: with entries 3 "UTC" then 3 "GMT", the chars "GMT" of length 3 skip the first entry by
// 4 bytes and return 1.
int32_t timeZoneIndex(const uint16_t* chars, int32_t length) {
    const uint8_t* entry = TimeZoneIdList;
    for (int32_t index = 0; *entry != 0; index++) {
        int32_t n = *entry;
        if (n == length) {
            int32_t i = 0;
            while (i < n && chars[i] == entry[1 + i]) i++;
            if (i == n) return index;
        }
        // Moves past the length byte and the n name bytes whether or not the lengths matched.
        entry += 1 + n;
    }
    return -1;
}

// Widens each byte to one unit unchanged, so a C string can be looked up through timeZoneIndex.
static int32_t indexOfName(const char* name, size_t length) {
    uint16_t units[64];
    // Empty names and names too long for the 64-unit buffer return -1 before anything is copied,
    // so the loop below stays inside units.
    if (length == 0 || length > 64) return -1;
    for (size_t i = 0; i < length; i++) units[i] = (uint8_t)name[i];
    return timeZoneIndex(units, (int32_t)length);
}

// Days are counted in the year from 0; months from 0; days of week from 1 (Sunday).
static bool isLeap(int32_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// Gives the 0-based day of the year on which a 0-based month starts. Leap years add one day from
// March on; for example, month 2 of 2024 gives 59 + 1 = 60.
static int32_t dayOfYear(int32_t year, int32_t month) {
    static const int32_t Before[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    return Before[month] + (month > 1 && isLeap(year) ? 1 : 0);
}

static int32_t monthLength(int32_t year, int32_t month) {
    // December is handled on its own because Before has no thirteenth slot. Other months take the
    // gap to the next month's start; for example, February 2024 gives 60 - 31 = 29.
    return month == 11 ? 31 : dayOfYear(year, month + 1) - dayOfYear(year, month);
}

static int32_t dayOfWeek(int32_t year, int32_t month, int32_t day) {
    int64_t y = year - 1;
    // Counts days from the start of year 1 under Gregorian leap rules and reduces them mod 7, so 1
    // is Sunday and 7 is Saturday. Example: 1 January of year 1 gives y = 0, days = 1, and a
    // result of 2, which is Monday.
    int64_t days = y * 365 + y / 4 - y / 100 + y / 400 + dayOfYear(year, month) + day;
    return (int32_t)(days % 7) + 1;  // day 1 of year 1 was a Monday
}

// The day of the month a rule names, read as the Java class reads it.
static int32_t ruleDay(int32_t year, int32_t month, int32_t day, int32_t dow) {
    // A zero day of week means day is the date itself.
    if (dow == 0) return day;
    if (dow > 0) {
        // A positive day asks for the day-th such weekday. Example: the second Sunday (dow 1, day
        // 2) in a month whose 1st is a Wednesday (4) gives 1 + 4 + 7 = 12.
        if (day > 0) return 1 + (dow - dayOfWeek(year, month, 1) + 7) % 7 + (day - 1) * 7;
        int32_t length = monthLength(year, month);
        // A zero or negative day counts back from the month's end, with -1 as the last. Example:
        // the last Sunday of a 31-day month ending on a Tuesday (3) gives 31 - 2 + 0 = 29.
        return length - (dayOfWeek(year, month, length) - dow + 7) % 7 + (day + 1) * 7;
    }
    // A negative dow asks for that weekday on or after day, or on or before -day when day is
    // negative.
    int32_t wanted = -dow;
    // Example: the Sunday on or after the 8th, when the 8th is a Thursday (5), gives 8 + 3 = 11.
    if (day > 0) return day + (wanted - dayOfWeek(year, month, day) + 7) % 7;
    return -day - (dayOfWeek(year, month, -day) - wanted + 7) % 7;
}

// Whether the zone's rules have daylight saving on the 15th of the month.
static bool zoneDaylight(const TimeZoneRecord& r, int32_t year, int32_t month) {
    // A zone without savings never counts as in daylight.
    if (r.dstSavings == 0) return false;
    // The 15th becomes a 0-based day of the year, and start and end below are 0-based as well. The
    // rules' times of day are not used.
    int32_t day = dayOfYear(year, month) + 14;
    int32_t start = dayOfYear(year, r.startMonth) + ruleDay(year, r.startMonth, r.startDay, r.startDayOfWeek) - 1;
    int32_t end = dayOfYear(year, r.endMonth) + ruleDay(year, r.endMonth, r.endDay, r.endDayOfWeek) - 1;
    // When start is not before end, the saving period wraps over the year's end, so a day counts
    // if it is on or after start or before end.
    return start < end ? day >= start && day < end : day >= start || day < end;
}

// Returns a record index for the host zone. It tries the exact name first, then two rewrites of
// the name, and then compares the host's sampled year with each record's rules. It returns -1 when
// nothing fits.
int32_t hostZoneIndex(const char* name, const HostZoneYear* sampled, int32_t year) {
    if (name != nullptr) {
        int32_t index = indexOfName(name, strlen(name));
        if (index >= 0) return index;
        // "Etc/UTC" is "UTC"; "America/Argentina/Buenos_Aires" is "America/Buenos_Aires"
        const char* slash = strchr(name, '/');
        const char* last = strrchr(name, '/');
        // Only names beginning with "Etc/" are retried with the text after the first slash.
        if (slash != nullptr && strncmp(name, "Etc/", 4) == 0) {
            index = indexOfName(slash + 1, strlen(slash + 1));
            if (index >= 0) return index;
        }
        // With two or more slashes, the first segment and its slash are joined to the last
        // segment. For example, "A/B/C" gives head 2 and tail 1, so the result is "A/C".
        if (slash != nullptr && last != slash) {
            char joined[64];
            size_t head = (size_t)(slash - name) + 1, tail = strlen(last + 1);
            // joined is never nul-terminated, because indexOfName takes the length. Joined names
            // of 64 bytes or more are skipped.
            if (head + tail < sizeof joined) {
                memcpy(joined, name, head);
                memcpy(joined + head, last + 1, tail);
                index = indexOfName(joined, head + tail);
                if (index >= 0) return index;
            }
        }
    }
    // by the rules: the standard offset must agree, then the most months alike win
    int32_t standard = 0, saving = 0;
    bool haveStandard = false;
    // The standard offset is the offset of the first month not in daylight.
    for (int32_t m = 0; m < 12; m++) {
        if (!sampled->daylight[m] && !haveStandard) {
            standard = sampled->offset[m];
            haveStandard = true;
        }
    }
    // A host in daylight all year yields no standard offset, so no record can be chosen.
    if (!haveStandard) return -1;
    // The saving is taken from the last daylight month, less the standard offset.
    for (int32_t m = 0; m < 12; m++) {
        if (sampled->daylight[m]) saving = sampled->offset[m] - standard;
    }
    int32_t best = -1, bestScore = -1;
    // Records with a different raw offset are skipped. The score counts the months where the
    // record's daylight agrees with the sample; in daylight months the saving must also be equal.
    // The strict comparison keeps the earliest record on a tie. Sampled offsets must use the same
    // unit as rawOffset, which setFields treats as minutes.
    for (int32_t i = 0; i < TIME_ZONE_COUNT; i++) {
        const TimeZoneRecord& r = TimeZoneRecords[i];
        if (r.rawOffset != standard) continue;
        int32_t score = 0;
        for (int32_t m = 0; m < 12; m++) {
            bool saves = zoneDaylight(r, year, m);
            if (saves == sampled->daylight[m] && (!saves || r.dstSavings == saving)) score++;
        }
        if (score > bestScore) {
            best = i;
            bestScore = score;
        }
    }
    return best;
}

void Java_com_sun_cldc_util_j2me_TimeZoneImpl_native_getCount() { pushInt(TIME_ZONE_COUNT); }

void Java_com_sun_cldc_util_j2me_TimeZoneImpl_native_getIndex() {
    StringInstance* id = (StringInstance*)popObject();
    // A null id raises NullPointerException, and an id not in the list pushes -1.
    if (id == nullptr) raiseException(NullPointerException);
    pushInt(timeZoneIndex(getStringCharsPointer(id), getStringLength(id)));
}

void Java_com_sun_cldc_util_j2me_TimeZoneImpl_native_getID() {
    int32_t index = popInt();
    // An out-of-range index pushes null instead of raising.
    if (index < 0 || index >= TIME_ZONE_COUNT) {
        pushObject(nullptr);
        return;
    }
    // idOffset points at the entry's length byte, and that many name bytes follow it.
    const uint8_t* entry = TimeZoneIdList + TimeZoneRecords[index].idOffset;
    StringInstance* id = tryInstantiateString((const char*)entry + 1, entry[0]);
    // A null string means creation failed, so the pending exception is thrown instead of a push.
    if (id == nullptr) throwPendingException();
    pushObject(id);
}

// A field whose value is 0 keeps what the object holds.
static void setField(OBJECT zone, const char* name, int32_t value) {
    if (value != 0) setIntFieldByName(zone, name, "I", value);
}

void Java_com_sun_cldc_util_j2me_TimeZoneImpl_native_setFields() {
    // The index is popped before the object because it was pushed last.
    int32_t index = popInt();
    OBJECT zone = popObject();
    if (index < 0 || index >= TIME_ZONE_COUNT) raiseException(ArrayIndexOutOfBoundsException);
    const TimeZoneRecord* r = &TimeZoneRecords[index];
    // Record offsets and times are in minutes, while the fields take milliseconds; for example, 60
    // becomes 3,600,000.
    const int32_t minute = 60000;
    setField(zone, "rawOffset", r->rawOffset * minute);
    setField(zone, "startTime", r->startTime * minute);
    setField(zone, "endTime", r->endTime * minute);
    setField(zone, "dstSavings", r->dstSavings * minute);
    setField(zone, "startMonth", r->startMonth);
    setField(zone, "startDay", r->startDay);
    setField(zone, "startDayOfWeek", r->startDayOfWeek);
    setField(zone, "endMonth", r->endMonth);
    setField(zone, "endDay", r->endDay);
    setField(zone, "endDayOfWeek", r->endDayOfWeek);
    // Bit 0 of the mode byte is the start mode and bit 1 is the end mode. For example, 2 gives a
    // startTimeMode of 0 and an endTimeMode of 1.
    setField(zone, "startTimeMode", TimeZoneTimeModes[index] & 1);
    setField(zone, "endTimeMode", TimeZoneTimeModes[index] >> 1 & 1);
}

// The device's setting first; then the host's zone; the built-in default only when the
// host has none.
static const char* defaultZoneName(char* id, size_t size) {
    // A configured device option wins over anything the host reports.
    const char* name = mvOption_getDeviceUtf8("default.timezone");
    if (name != nullptr) return name;
    if (HostZoneSet()) {
        char host[128];
        bool named = HostZoneName(host, sizeof host);
        // The host zone is sampled for the current year taken in UTC. A name is passed only when
        // the host supplied one.
        time_t now = time(nullptr);
        struct tm utc;
        gmtime_r(&now, &utc);
        int32_t year = utc.tm_year + 1900;
        HostZoneYear sampled;
        HostZoneSample(year, &sampled);
        int32_t index = hostZoneIndex(named ? host : nullptr, &sampled, year);
        const uint8_t* entry = index >= 0 ? TimeZoneIdList + TimeZoneRecords[index].idOffset : nullptr;
        // The length must be below size to leave room for the terminator. A longer id, or no match
        // at all, falls through to the built-in default.
        if (entry != nullptr && entry[0] < size) {
            memcpy(id, entry + 1, entry[0]);
            id[entry[0]] = 0;
            return id;
        }
    }
    return mvOption_getDefault("default.timezone");
}

void Java_com_sun_cldc_util_j2me_TimeZoneImpl_getDefaultTimeZone() {
    // host receives a copied id of at most 63 bytes plus its terminator.
    char host[64];
    const char* name = defaultZoneName(host, sizeof host);
    // A null or empty name pushes null rather than an empty string.
    if (name == nullptr || *name == 0) {
        pushObject(nullptr);
        return;
    }
    StringInstance* id = tryInstantiateString(name, (int32_t)strlen(name));
    if (id == nullptr) throwPendingException();
    pushObject(id);
}
