/*
 * Checks how the host's zone name is chosen from a TZ value, a localtime link and a timezone name
 * file, and how a year of offsets and summer-time flags is sampled. ZoneFiles makes a fresh
 * temporary folder for each case, so the link and name file under test are never the system's own.
 * The first test passes their paths to HostZoneNameFrom with a TZ value; TZ wins over the link,
 * and the link wins over the name file. The last test sets TZ itself and puts the caller's value
 * back afterwards.
 */
#include "platform/hostzone.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace {

// A folder of its own with a zone link and a name file, removed at the end.
struct ZoneFiles {
    std::string dir, link, names;
    ZoneFiles() {
        char pattern[] = "/tmp/movane-hostzone-XXXXXX";
        dir = mkdtemp(pattern);
        link = dir + "/localtime";
        names = dir + "/timezone";
    }
    // Unlinking a file that was never made only fails, so every case can clean up the same way;
    // both files go before rmdir, which removes only an empty folder.
    ~ZoneFiles() {
        unlink(link.c_str());
        unlink(names.c_str());
        rmdir(dir.c_str());
    }
    void linkTo(const char* target) { EXPECT_EQ(0, symlink(target, link.c_str())); }
    void write(const char* text) {
        FILE* f = fopen(names.c_str(), "w");
        // ASSERT leaves only this helper, and the case then runs with no name file.
        ASSERT_NE(nullptr, f);
        fputs(text, f);
        fclose(f);
    }
};

}  // namespace

TEST(HostZone, NameFromTheEnvironmentOrTheFiles) {
    struct Case {
        const char* name;
        const char* tz;
        const char* linkTarget;  // null: no link
        const char* nameFile;    // null: no file
        const char* expected;    // null: no name
    };
    const Case cases[] = {
        {"a zone name", "Europe/Berlin", nullptr, nullptr, "Europe/Berlin"},
        {"a name after a colon", ":Asia/Tokyo", nullptr, nullptr, "Asia/Tokyo"},
        {"a path to a zone file", "/usr/share/zoneinfo/America/New_York", nullptr, nullptr, "America/New_York"},
        {"the posix variant of a zone", "posix/Europe/Paris", nullptr, nullptr, "Europe/Paris"},
        {"a rule names nothing", "CET-1CEST,M3.5.0,M10.5.0/3", nullptr, nullptr, nullptr},
        {"a name that is no zone file", "Nowhere/Atlantis", nullptr, nullptr, nullptr},
        {"no way out of the zone folder", "../../etc/passwd", nullptr, nullptr, nullptr},
        {"TZ goes before the link", "Asia/Seoul", "/usr/share/zoneinfo/Europe/Rome", nullptr, "Asia/Seoul"},
        {"the zone link", nullptr, "/usr/share/zoneinfo/Europe/Rome", nullptr, "Europe/Rome"},
        {"an empty TZ is unset", "", "/usr/share/zoneinfo/Europe/Rome", nullptr, "Europe/Rome"},
        {"the name file when the link names nothing", nullptr, "/somewhere/else", "Asia/Dubai\n", "Asia/Dubai"},
        {"no TZ, no link, no file", nullptr, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so a link or name file from an earlier case cannot answer
        // for this one.
        ZoneFiles files;
        if (c.linkTarget != nullptr) files.linkTo(c.linkTarget);
        if (c.nameFile != nullptr) files.write(c.nameFile);
        char out[64];
        bool found = HostZoneNameFrom(c.tz, files.link.c_str(), files.names.c_str(), out, sizeof out);
        if (c.expected == nullptr) {
            // On failure out is expected to be empty, as TooLongANameIsNone checks, so printing it
            // shows any name that was given wrongly.
            EXPECT_FALSE(found) << c.name << ": " << out;
        } else {
            EXPECT_TRUE(found) << c.name;
            EXPECT_STREQ(c.expected, out) << c.name;
        }
    }
}

TEST(HostZone, TooLongANameIsNone) {
    char out[8];
    // Europe/Berlin needs 14 bytes with its terminator, more than the 8 given, so the name is
    // refused rather than cut; the null link and file paths leave TZ as the only source.
    EXPECT_FALSE(HostZoneNameFrom("Europe/Berlin", nullptr, nullptr, out, sizeof out));
    EXPECT_STREQ("", out);
}

TEST(HostZone, TheYearAsTheLibraryHasIt) {
    const char* saved = getenv("TZ");
    // Copied because the setenv below may invalidate the pointer getenv returned.
    std::string kept = saved != nullptr ? saved : "";
    setenv("TZ", "Europe/Berlin", 1);
    HostZoneYear year;
    HostZoneSample(2024, &year);
    // CET and CEST: summer time from the last Sunday of March to the last of October
    for (int m = 0; m < 12; m++) {
        // Months count from 0, so April (3) to October (9) are the summer months here.
        bool summer = m >= 3 && m <= 9;
        EXPECT_EQ(summer, year.daylight[m]) << "month " << m;
        // Offsets are in minutes: 60 for CET, one hour ahead, and 120 for CEST.
        EXPECT_EQ(summer ? 120 : 60, year.offset[m]) << "month " << m;
    }
    if (saved != nullptr)
        setenv("TZ", kept.c_str(), 1);
    else
        unsetenv("TZ");
    // tzset makes the C library read TZ again, so the restored value takes effect for later tests.
    tzset();
}
