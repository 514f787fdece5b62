/*
 * Looks up the host's time zone name from TZ, then from the target of the localtime link, then
 * from the first line of the name file, stopping at the first source that is set, present or gives
 * a name. Every name goes through copyName, which strips a "posix/" or "right/" prefix and checks
 * that it fits the caller's buffer. HostZoneSample does not use the name: after tzset it asks the
 * C library for the offset and daylight flag at noon UTC on the 15th of each month.
 */
#include "platform/hostzone.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static const char ZoneDirs[] = "/usr/share/zoneinfo";

static bool copyName(const char* name, char* out, size_t size) {
    // the C library's variants of the zone folders hold the same zones
    static const char* const Prefixes[] = {"posix/", "right/"};
    for (const char* p : Prefixes) {
        // The prefixes are tried in order, so "posix/Europe/Berlin" becomes "Europe/Berlin".
        if (strncmp(name, p, strlen(p)) == 0) name += strlen(p);
    }
    size_t n = strlen(name);
    // Fails when nothing is left after the prefix or when the name and its terminator do not fit,
    // so a size of 0 always fails.
    if (n == 0 || n >= size) return false;
    memcpy(out, name, n + 1);
    return true;
}

// The part of a zone file's path after "zoneinfo/".
static bool nameFromPath(const char* path, char* out, size_t size) {
    const char* at = strstr(path, "zoneinfo/");
    // The first "zoneinfo/" counts: "/usr/share/zoneinfo/right/Asia/Tokyo" gives "Asia/Tokyo".
    return at != nullptr && copyName(at + strlen("zoneinfo/"), out, size);
}

// A TZ value that is a file of the zone folder (not a rule) is a name.
static bool isZoneFile(const char* name) {
    // A name with ".." is refused, so it cannot reach a file outside the zone folder.
    if (name[0] == 0 || strstr(name, "..") != nullptr) return false;
    char path[512];
    if (snprintf(path, sizeof path, "%s/%s", ZoneDirs, name) >= (int)sizeof path) return false;
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool HostZoneNameFrom(const char* tz, const char* localtimePath, const char* timezonePath, char* out, size_t size) {
    if (size > 0) out[0] = 0;
    if (tz != nullptr && tz[0] != 0) {
        if (tz[0] == ':') tz++;
        // A leading ':' is dropped first, then an absolute path is read as a path.
        if (tz[0] == '/') return nameFromPath(tz, out, size);
        // A TZ that is set but is not a zone file gives false with no fallback to the link or the
        // name file.
        return isZoneFile(tz) && copyName(tz, out, size);
    }
    char link[512];
    // One byte is kept back because readlink does not write a terminator; when localtime is a
    // plain file readlink fails and the name file is tried.
    ssize_t n = localtimePath != nullptr ? readlink(localtimePath, link, sizeof link - 1) : -1;
    if (n > 0) {
        link[n] = 0;
        if (nameFromPath(link, out, size)) return true;
    }
    FILE* f = timezonePath != nullptr ? fopen(timezonePath, "r") : nullptr;
    if (f == nullptr) return false;
    char line[256];
    bool found = false;
    if (fgets(line, sizeof line, f) != nullptr) {
        // Cuts at the first blank or line end, so "Europe/Paris\n" gives "Europe/Paris".
        line[strcspn(line, " \t\r\n")] = 0;
        found = copyName(line, out, size);
    }
    fclose(f);
    return found;
}

bool HostZoneName(char* out, size_t size) {
    return HostZoneNameFrom(getenv("TZ"), "/etc/localtime", "/etc/timezone", out, size);
}

bool HostZoneSet(void) {
    const char* tz = getenv("TZ");
    if (tz != nullptr && tz[0] != 0) return true;
    struct stat st;
    // Only checks that the path exists, whatever kind of file it is.
    return stat("/etc/localtime", &st) == 0;
}

void HostZoneSample(int32_t year, HostZoneYear* out) {
    // Called first so that a change to TZ is seen; localtime_r is not required to do this itself.
    tzset();
    for (int month = 0; month < 12; month++) {
        struct tm utc = {};
        utc.tm_year = year - 1900;
        utc.tm_mon = month;
        utc.tm_mday = 15;
        utc.tm_hour = 12;
        time_t t = timegm(&utc);
        struct tm local;
        localtime_r(&t, &local);
        // tm_gmtoff is in seconds: 7200 becomes 120 minutes. A negative tm_isdst, meaning unknown,
        // counts as no daylight saving.
        out->offset[month] = (int32_t)(local.tm_gmtoff / 60);
        out->daylight[month] = local.tm_isdst > 0;
    }
}
