#pragma once
// This machine's date and time conventions, taken as every program here takes them: the
// time zone from TZ, else the system's; the language and customs of dates and times from
// the first of LC_ALL, LC_TIME and LANG that is set.

#include <functional>
#include <string>
#include <string_view>

#include "pelo/platform/dates.h"

namespace pelo::player {

// Where the conventions are read from; the defaults are this machine's.
struct ConventionSources {
  // An environment variable's value, or null when it is not set.
  std::function<const char*(const char*)> variable;
  std::string localtimePath = "/etc/localtime";  // a link into the zone files
  std::string timezonePath = "/etc/timezone";    // the zone's name, on Debian
};

// The process environment and the files above.
ConventionSources MachineConventionSources();

// The zone: TZ's zone name (an optional leading ':' dropped; a path into the zone files
// gives the name it stands for). When TZ is unset or empty, the system's zone, from the link
// /etc/localtime or else /etc/timezone. A zone that the zone rules do not know gives UTC,
// as the C library does for a zone file it cannot find; POSIX rules in TZ ("JST-9") are
// not read, and give UTC too.
//
// The locale: the first non-empty of LC_ALL, LC_TIME and LANG, without its character set
// (".UTF-8") and modifier ("@euro"). "C" and "POSIX", and no setting at all, are the
// calendar library's own locale for them, "en_US_POSIX": United States English forms.
platform::DateConventions ReadDateConventions(const ConventionSources& sources);
platform::DateConventions MachineDateConventions();

// The locale ID a locale setting such as "de_DE.UTF-8@euro" stands for.
std::string LocaleOfSetting(std::string_view setting);
// The zone name in a path to a zone file, or an empty text when there is none.
std::string ZoneOfZoneFilePath(std::string_view path);

}  // namespace pelo::player
