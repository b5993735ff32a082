#pragma once
// Dates and times as text in a user's language and customs: the three date forms, the
// time with or without seconds, and reading dates and times back from what a user types.
//
// Texts are UTF-8, and show exactly what the locale writes, including its own digits and
// spaces (English times put a narrow no-break space before "PM"). A long date-time is
// shown as the clock reading it holds: no zone is applied, so a time that counts local
// time shows local time. Calendars follow the locale (a Thai user sees Buddhist years),
// with the Gregorian ones proleptic, as the calendar fields are.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pelo/platform/dates.h"

namespace pelo::platform {

enum class DateForm : uint8_t {
  kShortDate = 0,        // numeric: 1/2/24, 02.01.24
  kLongDate = 1,         // weekday and month spelled out: Tuesday, January 2, 2024
  kAbbreviatedDate = 2,  // the same, abbreviated: Tue, Jan 2, 2024
};

// The date `time` falls on, in that form; nothing outside the calendar span.
std::optional<std::string> LongDateString(LongDateTime time, DateForm form, const DateConventions& conventions);
// The time of day of `time` on the locale's clock (12 or 24 hours), with or without seconds.
std::optional<std::string> LongTimeString(LongDateTime time, bool withSeconds, const DateConventions& conventions);

// How well a text was read. 0: all of it, in one of the locale's own forms. Otherwise a
// combination of warning flags (all below 64; the fields are usable), or a fatal status
// with the top bit set (the fields are not).
using DateTextStatus = uint16_t;
// Something other than blanks follows the date or time, or lies beyond the first
// kMaxDateTextLength bytes; the rest was not read.
constexpr DateTextStatus kDateTextLeftOver = 0x0001;
// The year was written with two digits and was put in the century the locale assumes
// for them: from 80 years before now to 20 years after.
constexpr DateTextStatus kDateTextCenturyGuessed = 0x0002;
// Read in a form the locale does not write: a 24-hour time where it uses a 12-hour clock
// or the other way round, or a date as year-month-day.
constexpr DateTextStatus kDateTextForeignForm = 0x0004;
constexpr DateTextStatus kDateTextFatal = 0x8000;
// No date or time at the start of the text.
constexpr DateTextStatus kDateTextNotFound = kDateTextFatal | 0x0400;
// A date or time is written there, but no such day or time exists (31 February, 25:00),
// or its year lies outside the record's years.
constexpr DateTextStatus kDateTextInvalid = kDateTextFatal | 0x0800;

// The most bytes of a text that are read; a date or a time takes far fewer.
constexpr size_t kMaxDateTextLength = 256;

constexpr bool IsUsableDateTextStatus(DateTextStatus status) { return status <= 64; }

struct DateTextResult {
  DateTextStatus status = kDateTextNotFound;
  // When usable: a date's fields at midnight, or a time's fields on 1 January 1904.
  LongDateRecord fields;
};

// Reads a date (or a time of day) at the start of `text`, blanks before it skipped, in
// the locale's date forms (or its clocks); case, blanks and the width of numbers may
// differ from what the locale writes. Any bytes are safe: only the first
// kMaxDateTextLength after the blanks are read, and bytes that are not UTF-8 match nothing.
DateTextResult StringToDate(std::string_view text, const DateConventions& conventions);
DateTextResult StringToTime(std::string_view text, const DateConventions& conventions);

}  // namespace pelo::platform
