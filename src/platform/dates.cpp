#include "platform/dates.h"

#include <unicode/basictz.h>
#include <unicode/timezone.h>
#include <unicode/ucal.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace pelo::platform {
namespace {

namespace chrono = std::chrono;

constexpr int64_t kDaysPer400Years = 146097;  // also a whole number of weeks
constexpr size_t kMaxCachedZones = 8;
constexpr size_t kMaxZoneNameLength = 128;  // IANA names are far shorter

constexpr int64_t FloorDivide(int64_t dividend, int64_t divisor) {
  int64_t quotient = dividend / divisor;
  return quotient * divisor > dividend ? quotient - 1 : quotient;
}

struct CivilDate {
  int64_t year;
  int month;
  int day;
};

// Days from 1 January 1970 to a date of any year. The calendar repeats every 400 years,
// so the standard library's calendar only ever sees years 0 to 399; a month outside 1-12
// carries into the year and a day outside the month into the months around it.
constexpr int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
  year += FloorDivide(month - 1, 12);
  month -= 12 * FloorDivide(month - 1, 12);
  int64_t cycles = FloorDivide(year, 400);
  chrono::year_month_day first{chrono::year{static_cast<int>(year - 400 * cycles)},
                               chrono::month{static_cast<unsigned>(month)}, chrono::day{1}};
  return chrono::sys_days{first}.time_since_epoch().count() + cycles * kDaysPer400Years + day - 1;
}

constexpr int64_t kYearZeroDay = DaysFromCivil(0, 1, 1);

constexpr CivilDate CivilFromDays(int64_t days) {
  int64_t cycles = FloorDivide(days - kYearZeroDay, kDaysPer400Years);
  chrono::year_month_day date{chrono::sys_days{chrono::days{days - cycles * kDaysPer400Years}}};
  return {static_cast<int>(date.year()) + 400 * cycles, static_cast<int>(static_cast<unsigned>(date.month())),
          static_cast<int>(static_cast<unsigned>(date.day()))};
}

static_assert(kEarliestRecordTime ==
              DaysFromCivil(kEarliestRecordYear, 1, 1) * kSecondsPerDay + kUnixEpochLongDateTime);
static_assert(kLatestRecordTime ==
              DaysFromCivil(kLatestRecordYear + 1, 1, 1) * kSecondsPerDay + kUnixEpochLongDateTime - 1);
static_assert(DaysFromCivil(1904, 1, 1) * kSecondsPerDay == -kUnixEpochLongDateTime);

constexpr int DaysInMonth(int64_t year, int month) {
  return static_cast<int>(DaysFromCivil(year, month + 1, 1) - DaysFromCivil(year, month, 1));
}

// 0 Sunday to 6 Saturday; 1 January 1970 was a Thursday.
constexpr int WeekdayOfDay(int64_t days) { return static_cast<int>(days - 7 * FloorDivide(days + 4, 7) + 4); }

// The ISO 8601 week that holds the day: the week belongs to the year of its Thursday.
int64_t WeekOfYear(int64_t days) {
  int isoWeekday = WeekdayOfDay(days) == 0 ? 7 : WeekdayOfDay(days);
  int64_t thursday = days + 4 - isoWeekday;
  int64_t weekYear = CivilFromDays(thursday).year;
  return (thursday - DaysFromCivil(weekYear, 1, 1)) / 7 + 1;
}

bool InCalendarSpan(LongDateTime time) {
  return time >= kEarliestCalendarTime && time <= kLatestCalendarTime;
}

std::optional<LongDateTime> WithinCalendarSpan(LongDateTime time) {
  if (!InCalendarSpan(time)) return std::nullopt;
  return time;
}

// The time the six main fields name, with everything carried over. int16 fields keep
// every step far inside int64.
LongDateTime SecondsOfFields(const LongDateRecord& fields) {
  int64_t days = DaysFromCivil(fields.year, fields.month, fields.day);
  return days * kSecondsPerDay + int64_t{fields.hour} * 3600 + int64_t{fields.minute} * 60 + fields.second +
         kUnixEpochLongDateTime;
}

// The zones looked up lately, the latest first, including names the rules do not know.
// One cache per thread, because the zone objects are not made to be shared while in use.
class ZoneCache {
 public:
  const icu::BasicTimeZone* Find(std::string_view name) {
    auto found = std::find_if(entries_.begin(), entries_.end(),
                              [&](const Entry& entry) { return entry.name == name; });
    if (found == entries_.end()) {
      if (entries_.size() == kMaxCachedZones) entries_.pop_back();
      entries_.insert(entries_.begin(), Entry{std::string(name), Create(name)});
    } else {
      std::rotate(entries_.begin(), found, found + 1);
    }
    return entries_.front().zone.get();
  }

 private:
  struct Entry {
    std::string name;
    std::unique_ptr<icu::BasicTimeZone> zone;  // null for an unknown zone
  };
  std::vector<Entry> entries_;

  static std::unique_ptr<icu::BasicTimeZone> Create(std::string_view name) {
    if (name.empty() || name.size() > kMaxZoneNameLength) return nullptr;
    icu::UnicodeString id =
        icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
    // Only zones of the zone database: the library also makes up zones from names such as
    // "GMT+5", which a POSIX TZ means the other way round.
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString canonical;
    UBool isSystemZone = false;
    icu::TimeZone::getCanonicalID(id, canonical, isSystemZone, status);
    if (U_FAILURE(status) || !isSystemZone) return nullptr;
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(id));
    // An unknown name gives the library's "unknown" zone, which behaves as UTC.
    if (!zone || zone->getID(id) == UNICODE_STRING_SIMPLE(UCAL_UNKNOWN_ZONE_ID)) return nullptr;
    auto* basic = dynamic_cast<icu::BasicTimeZone*>(zone.get());
    if (!basic) return nullptr;
    zone.release();
    return std::unique_ptr<icu::BasicTimeZone>(basic);
  }
};

const icu::BasicTimeZone* ZoneNamed(std::string_view name) {
  thread_local ZoneCache cache;
  return cache.Find(name);
}

LongDateTime SecondsOfOffset(int32_t rawMilliseconds, int32_t daylightMilliseconds) {
  return FloorDivide(int64_t{rawMilliseconds} + daylightMilliseconds, 1000);
}

}  // namespace

std::optional<LongDateRecord> LongSecondsToDate(LongDateTime time) {
  if (time < kEarliestRecordTime || time > kLatestRecordTime) return std::nullopt;
  int64_t fromEpoch = time - kUnixEpochLongDateTime;
  int64_t days = FloorDivide(fromEpoch, kSecondsPerDay);
  int64_t secondOfDay = fromEpoch - days * kSecondsPerDay;
  CivilDate date = CivilFromDays(days);
  LongDateRecord fields;
  fields.era = date.year >= 1 ? 1 : 0;
  fields.year = static_cast<int16_t>(date.year);
  fields.month = static_cast<int16_t>(date.month);
  fields.day = static_cast<int16_t>(date.day);
  fields.hour = static_cast<int16_t>(secondOfDay / 3600);
  fields.minute = static_cast<int16_t>(secondOfDay / 60 % 60);
  fields.second = static_cast<int16_t>(secondOfDay % 60);
  fields.dayOfWeek = static_cast<int16_t>(WeekdayOfDay(days) + 1);
  fields.dayOfYear = static_cast<int16_t>(days - DaysFromCivil(date.year, 1, 1) + 1);
  fields.weekOfYear = static_cast<int16_t>(WeekOfYear(days));
  fields.pm = fields.hour >= 12 ? 1 : 0;
  return fields;
}

LongDateFields InvalidDateFields(const LongDateRecord& fields, LongDateFields checked) {
  auto outside = [](int value, int low, int high) { return value < low || value > high; };
  bool yearInRange = !outside(fields.year, kEarliestRecordYear, kLatestRecordYear);
  bool monthInRange = !outside(fields.month, 1, 12);
  int lastDay = yearInRange && monthInRange ? DaysInMonth(fields.year, fields.month) : 31;
  LongDateFields invalid = 0;
  if (!yearInRange) invalid |= kYearField;
  if (!monthInRange) invalid |= kMonthField;
  if (outside(fields.day, 1, lastDay)) invalid |= kDayField;
  if (outside(fields.hour, 0, 23)) invalid |= kHourField;
  if (outside(fields.minute, 0, 59)) invalid |= kMinuteField;
  if (outside(fields.second, 0, 59)) invalid |= kSecondField;

  constexpr LongDateFields kDerivedFields = kEraField | kDayOfWeekField | kDayOfYearField | kWeekOfYearField | kPMField;
  if (checked & kDerivedFields) {
    std::optional<LongDateRecord> named = LongSecondsToDate(SecondsOfFields(fields));
    if (!named) {
      invalid |= kDerivedFields;
    } else {
      if (named->era != fields.era) invalid |= kEraField;
      if (named->dayOfWeek != fields.dayOfWeek) invalid |= kDayOfWeekField;
      if (named->dayOfYear != fields.dayOfYear) invalid |= kDayOfYearField;
      if (named->weekOfYear != fields.weekOfYear) invalid |= kWeekOfYearField;
      if (named->pm != fields.pm) invalid |= kPMField;
    }
  }
  return invalid & checked;
}

std::optional<LongDateTime> ValidDate(const LongDateRecord& fields, LongDateFields checked) {
  if (InvalidDateFields(fields, checked) != 0) return std::nullopt;
  return SecondsOfFields(fields);
}

namespace {

enum class TimeKind { kLocal, kUTC };

// The zone's offset at a time in seconds, the time read as local time or as UTC: what
// converting it to the other adds or takes away.
std::optional<LongDateTime> OffsetAt(LongDateTime time, TimeKind kind, const DateConventions& conventions) {
  if (!InCalendarSpan(time)) return std::nullopt;
  const icu::BasicTimeZone* zone = ZoneNamed(conventions.zone);
  if (!zone) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  int32_t raw = 0;
  int32_t daylight = 0;
  if (kind == TimeKind::kLocal)
    zone->getOffsetFromLocal(MillisecondsSince1970(time), UCAL_TZ_LOCAL_FORMER, UCAL_TZ_LOCAL_FORMER, raw, daylight,
                             status);
  else
    zone->getOffset(MillisecondsSince1970(time), false, raw, daylight, status);
  if (U_FAILURE(status)) return std::nullopt;
  return SecondsOfOffset(raw, daylight);
}

}  // namespace

std::optional<LongDateTime> ConvertLocalTimeToUTC(LongDateTime local, const DateConventions& conventions) {
  std::optional<LongDateTime> offset = OffsetAt(local, TimeKind::kLocal, conventions);
  return offset ? WithinCalendarSpan(local - *offset) : std::nullopt;
}

std::optional<LongDateTime> ConvertUTCToLocalTime(LongDateTime utc, const DateConventions& conventions) {
  std::optional<LongDateTime> offset = OffsetAt(utc, TimeKind::kUTC, conventions);
  return offset ? WithinCalendarSpan(utc + *offset) : std::nullopt;
}

std::optional<LongDateTime> CurrentLocalTime(const DateConventions& conventions) {
  auto now = chrono::floor<chrono::seconds>(chrono::system_clock::now());
  return ConvertUTCToLocalTime(now.time_since_epoch().count() + kUnixEpochLongDateTime, conventions);
}

bool IsKnownTimeZone(std::string_view zone) { return ZoneNamed(zone) != nullptr; }

double MillisecondsSince1970(LongDateTime time) {
  // In doubles, so that no time can overflow; exact for every time in the calendar span.
  return (static_cast<double>(time) - static_cast<double>(kUnixEpochLongDateTime)) * 1000.0 + 500.0;
}

std::optional<LongDateTime> LongDateTimeOfMilliseconds(double milliseconds) {
  double seconds = std::floor(milliseconds / 1000.0) + static_cast<double>(kUnixEpochLongDateTime);
  if (!(seconds >= static_cast<double>(kEarliestCalendarTime) && seconds <= static_cast<double>(kLatestCalendarTime))) {
    return std::nullopt;
  }
  return static_cast<LongDateTime>(seconds);
}

}  // namespace pelo::platform
