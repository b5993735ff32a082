#pragma once
// Dates and times on the runtime's clock. A long date-time counts seconds from midnight at
// the start of 1 January 1904 in a signed 64-bit number, so it reaches as far before 1904
// as after it; whether it counts local time or UTC is the holder's business. Calendar
// fields follow the proleptic Gregorian calendar (no switch from the Julian calendar), and
// a day always has 86400 seconds: leap seconds do not exist on this clock.
//
// Whatever depends on the user (the zone, the language of the text forms) takes the
// conventions as an argument; nothing here reads the environment. The time zone rules are
// those of the calendar library, kept out of this header.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pelo/export.h"

namespace pelo::platform {

using LongDateTime = int64_t;

constexpr LongDateTime kSecondsPerDay = 86400;
// 1 January 1970, 00:00:00.
constexpr LongDateTime kUnixEpochLongDateTime = 2082844800;

// What the user's machine says about dates: which language and customs the text forms
// follow, and which time zone local time is kept in.
struct DateConventions {
  std::string locale;  // a locale ID: "de_DE", "en_US_POSIX"
  std::string zone;    // an IANA zone name: "Europe/Berlin", "Etc/UTC"
};

// The calendar fields of a long date-time.
struct LongDateRecord {
  int16_t era = 0;         // 1 from year 1 on, 0 before it
  int16_t year = 0;        // astronomical numbering: 1 BC is year 0, 2 BC is year -1
  int16_t month = 0;       // 1-12
  int16_t day = 0;         // 1-31
  int16_t hour = 0;        // 0-23
  int16_t minute = 0;      // 0-59
  int16_t second = 0;      // 0-59
  int16_t dayOfWeek = 0;   // 1 Sunday to 7 Saturday
  int16_t dayOfYear = 0;   // 1-366
  int16_t weekOfYear = 0;  // ISO 8601: weeks start on Monday; week 1 holds the first Thursday
  int16_t pm = 0;          // 1 from noon to midnight

  bool operator==(const LongDateRecord&) const = default;
};

// Names fields of a LongDateRecord, to choose the ones a validation checks.
enum LongDateField : uint16_t {
  kEraField = 1 << 0,
  kYearField = 1 << 1,
  kMonthField = 1 << 2,
  kDayField = 1 << 3,
  kHourField = 1 << 4,
  kMinuteField = 1 << 5,
  kSecondField = 1 << 6,
  kDayOfWeekField = 1 << 7,
  kDayOfYearField = 1 << 8,
  kWeekOfYearField = 1 << 9,
  kPMField = 1 << 10,
};
using LongDateFields = uint16_t;
constexpr LongDateFields kDateFields = kYearField | kMonthField | kDayField;
constexpr LongDateFields kTimeFields = kHourField | kMinuteField | kSecondField;

// The years a record can hold, and the long date-times they span: 1 January -32767,
// 00:00:00 to 31 December 32767, 23:59:59.
constexpr int kEarliestRecordYear = -32767;
constexpr int kLatestRecordYear = 32767;
constexpr LongDateTime kEarliestRecordTime = -1094110934400;
constexpr LongDateTime kLatestRecordTime = 973973807999;

// The span in which time zones and the text forms work: about 4.7 million years either side
// of 1904, well inside what the calendar library can hold.
constexpr LongDateTime kEarliestCalendarTime = -150'000'000'000'000;
constexpr LongDateTime kLatestCalendarTime = 150'000'000'000'000;

// The fields of `time`, or nothing when its year lies outside the record's years.
PELO_API std::optional<LongDateRecord> LongSecondsToDate(LongDateTime time);

// The fields among `checked` that are out of range: year outside the record's years, month
// outside 1-12, day outside the month (of a good year and month, else 1-31), hour, minute or
// second outside 0-23, 0-59, 0-59. Era, day of week, day of year, week of year and pm are
// out of range when they differ from what the year, month, day and hour give.
PELO_API LongDateFields InvalidDateFields(const LongDateRecord& fields, LongDateFields checked);

// The long date-time named by the year, month, day, hour, minute and second of `fields`,
// or nothing when a field among `checked` is out of range. Unchecked fields carry over
// like a sum, as 90 minutes make an hour and a half and day 0 is the last day of the month
// before; era, day of week, day of year, week of year and pm are only ever checked.
PELO_API std::optional<LongDateTime> ValidDate(const LongDateRecord& fields, LongDateFields checked);

// Between local time in the conventions' zone and UTC, with the zone's rules for that
// moment (daylight saving time included). Nothing for a zone the rules do not know, or a
// time or result outside the calendar span. A local time that a change of clocks skips or
// repeats is read with the offset in force just before the change: a skipped 02:30 is the
// same instant as 03:30 after clocks move forward one hour, and a repeated 02:30 is its
// first occurrence, still in daylight saving time.
PELO_API std::optional<LongDateTime> ConvertLocalTimeToUTC(LongDateTime local, const DateConventions& conventions);
PELO_API std::optional<LongDateTime> ConvertUTCToLocalTime(LongDateTime utc, const DateConventions& conventions);

// The time now, as local time in the conventions' zone.
PELO_API std::optional<LongDateTime> CurrentLocalTime(const DateConventions& conventions);

// Whether the zone rules know the zone by that name ("Europe/Berlin", "UTC", "EST5EDT").
PELO_API bool IsKnownTimeZone(std::string_view zone);

// The calendar library counts milliseconds since 1970 in a double. The middle of the
// second stands for it, so that rounding far from 1970 (a few milliseconds at the ends of
// the calendar span) never moves it into a neighbouring second.
PELO_API double MillisecondsSince1970(LongDateTime time);
// The second that holds `milliseconds`, or nothing outside the calendar span.
PELO_API std::optional<LongDateTime> LongDateTimeOfMilliseconds(double milliseconds);

}  // namespace pelo::platform
