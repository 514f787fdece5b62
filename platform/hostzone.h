// The host's time zone: its name as the host gives it, and what its clocks do over a year.
#pragma once

#include <stddef.h>
#include <stdint.h>

// The zone's name ("Europe/Berlin") from a TZ value, else from the zone file link
// (".../zoneinfo/<name>") or, when that is a plain file, the first line of the name file.
// tz null means unset; a TZ that is a rule ("CET-1CEST,M3.5.0,M10.5.0/3") names nothing.
// False when no name is found (out is then empty).
bool HostZoneNameFrom(const char* tz, const char* localtimePath, const char* timezonePath, char* out, size_t size);
// The same for this host: TZ, "/etc/localtime" and "/etc/timezone".
bool HostZoneName(char* out, size_t size);
// Whether the host has a zone at all: a TZ value, or the zone file.
bool HostZoneSet(void);

// Minutes east of UTC at noon (UTC) on the 15th of each month of the given year, and
// whether daylight saving is in force then, as the C library's zone says.
struct HostZoneYear {
    int32_t offset[12];
    bool daylight[12];
};
void HostZoneSample(int32_t year, HostZoneYear* out);
