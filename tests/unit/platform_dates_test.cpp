/*
 * Checks the conversions between a signed count of seconds from the start of 1904 and calendar
 * fields, local times in named zones, and the calendar library's milliseconds since 1970. Seconds
 * to fields is compared with counted values first, then fields to seconds, then both together as a
 * round trip. The zone tests build their times through At, which relies on ValidDate, so a fault
 * there shows up in them too. One table of instants serves both zone directions; local times that
 * are skipped or repeated have their own. Input that cannot be converted is expected to give an
 * empty optional.
 */
#include "pelo/platform/dates.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>

namespace pelo::platform {
namespace {

// The ends of the integer range, where shifting by an epoch or an offset before the range check
// would overflow.
constexpr LongDateTime kInt64Min = std::numeric_limits<LongDateTime>::min();
constexpr LongDateTime kInt64Max = std::numeric_limits<LongDateTime>::max();
constexpr LongDateTime kHour = 3600;
// The calendar repeats every 400 years, weekdays included.
constexpr LongDateTime k400Years = int64_t{146097} * kSecondsPerDay;

// Puts all eleven fields into one string, so a failed comparison shows the whole date at once.
// Eleven 16-bit numbers of at most six characters and 30 characters of text stay below the 128 of
// the buffer.
std::string Describe(const LongDateRecord& r) {
  char text[128];
  std::snprintf(text, sizeof text, "%d-%02d-%02d %02d:%02d:%02d era %d dow %d doy %d week %d pm %d", r.year, r.month,
                r.day, r.hour, r.minute, r.second, r.era, r.dayOfWeek, r.dayOfYear, r.weekOfYear, r.pm);
  return text;
}

// Takes int so that the tables can use plain literals, which include invalid ones such as month 13
// or year -32768. Era, weekday, day of year, week and pm are not set, so callers check only the
// six fields given here.
LongDateRecord Fields(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  LongDateRecord fields;
  fields.year = static_cast<int16_t>(year);
  fields.month = static_cast<int16_t>(month);
  fields.day = static_cast<int16_t>(day);
  fields.hour = static_cast<int16_t>(hour);
  fields.minute = static_cast<int16_t>(minute);
  fields.second = static_cast<int16_t>(second);
  return fields;
}

// The long date-time of a civil time; ValidDate itself is checked against counted
// seconds below.
LongDateTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  // value() throws on an invalid date, so a mistyped date in a table cannot slip through as some
  // other time.
  return ValidDate(Fields(year, month, day, hour, minute, second), kDateFields | kTimeFields).value();
}

// ---- seconds to fields ----

TEST(LongSecondsToDateTest, FieldsOfCountedSeconds) {
  struct Case {
    LongDateTime time;
    LongDateRecord expected;  // era, year, month, day, hour, minute, second, dow, doy, week, pm
  };
  // Worked for 3787052645: 43831 whole days and 54245 seconds. 43830 days are the 120 years from
  // 1904 to 2024 with 30 leap days, so the date is 2 January 2024, and 54245 seconds are 15:04:05.
  // 43831 leaves 4 when divided by 7, and Friday plus 4 is Tuesday, day 3 when Sunday is 1. Era 0
  // goes with years up to 0, and pm is 1 from 12:00 on.
  const Case cases[] = {
      {0, {1, 1904, 1, 1, 0, 0, 0, 6, 1, 53, 0}},  // a Friday, in the last ISO week of 1903
      {-1, {1, 1903, 12, 31, 23, 59, 59, 5, 365, 53, 1}},
      {3787052645, {1, 2024, 1, 2, 15, 4, 5, 3, 2, 1, 1}},
      {3034670400, {1, 2000, 2, 29, 12, 0, 0, 3, 60, 9, 1}},        // 2000 is a leap year
      {6190387200, {1, 2100, 3, 1, 0, 0, 0, 2, 60, 9, 0}},          // 2100 is not
      {-121046400, {1, 1900, 3, 1, 0, 0, 0, 5, 60, 9, 0}},          // nor is 1900
      {4294967296, {1, 2040, 2, 6, 6, 28, 16, 2, 37, 6, 0}},        // past the unsigned 32-bit clock
      {34602206400, {1, 3000, 7, 1, 12, 0, 0, 3, 182, 27, 1}},
      {-1690891200, {1, 1850, 6, 1, 12, 0, 0, 7, 152, 22, 1}},
      {-12748924800, {1, 1500, 1, 1, 0, 0, 0, 2, 1, 1, 0}},         // Gregorian, not Julian
      {-60052752000, {1, 1, 1, 1, 0, 0, 0, 2, 1, 1, 0}},
      {-60052752000 - 1, {0, 0, 12, 31, 23, 59, 59, 1, 366, 52, 1}},  // 1 BC, a leap year
      {3692476800, {1, 2021, 1, 3, 0, 0, 0, 1, 3, 53, 0}},          // a Sunday still in 2020's week 53
      {3818361600, {1, 2024, 12, 30, 0, 0, 0, 2, 365, 1, 0}},       // a Monday already in 2025's week 1
      {3881520000, {1, 2026, 12, 31, 0, 0, 0, 5, 365, 53, 0}},
      {kEarliestRecordTime, {0, -32767, 1, 1, 0, 0, 0, 7, 1, 53, 0}},
      {kLatestRecordTime, {1, 32767, 12, 31, 23, 59, 59, 1, 365, 52, 1}},
  };
  for (const Case& c : cases) {
    std::optional<LongDateRecord> fields = LongSecondsToDate(c.time);
    // Stops the test before an empty result is dereferenced below.
    ASSERT_TRUE(fields) << c.time;
    EXPECT_EQ(Describe(*fields), Describe(c.expected)) << c.time;
  }
}

TEST(LongSecondsToDateTest, RefusesYearsTheRecordCannotHold) {
  // One second beyond each end, then the extremes of the integer. The lower end is the start of
  // year -32767, although a 16-bit year could also hold -32768.
  for (LongDateTime time : {kEarliestRecordTime - 1, kLatestRecordTime + 1, kInt64Min, kInt64Max}) {
    EXPECT_FALSE(LongSecondsToDate(time)) << time;
  }
}

// ---- fields to seconds ----

TEST(ValidDateTest, ChecksTheChosenFields) {
  struct Case {
    const char* what;
    LongDateRecord fields;
    // Which fields to verify, and below it which of them are expected to be refused. The time is
    // present exactly when none is.
    LongDateFields checked;
    LongDateFields invalid;
    std::optional<LongDateTime> time;
  };
  // The day's limit comes from month and year even when only the day is checked, as for 31 April.
  // With an impossible month there is no such limit, so month 13, day 31 reports the month alone.
  // Unchecked values are added up instead: 13:00 plus 124 minutes is 15:04, and month 13 of 2023
  // is January 2024.
  const Case cases[] = {
      {"a day", Fields(2024, 1, 2, 15, 4, 5), kDateFields | kTimeFields, 0, 3787052645},
      {"29 February of a leap year", Fields(2000, 2, 29, 12), kDateFields, 0, 3034670400},
      {"29 February of another year", Fields(2023, 2, 29), kDateFields, kDayField, std::nullopt},
      {"31 February", Fields(2024, 2, 31), kDateFields, kDayField, std::nullopt},
      {"31 April", Fields(2024, 4, 31), kDayField, kDayField, std::nullopt},
      {"month 13, day 31", Fields(2024, 13, 31), kDateFields, kMonthField, std::nullopt},
      {"month 0", Fields(2024, 0, 1), kMonthField, kMonthField, std::nullopt},
      {"day 0", Fields(2024, 1, 0), kDateFields, kDayField, std::nullopt},
      {"year -32768", Fields(-32768, 1, 1), kYearField, kYearField, std::nullopt},
      {"the earliest day", Fields(-32767, 1, 1), kDateFields, 0, kEarliestRecordTime},
      {"the latest second", Fields(32767, 12, 31, 23, 59, 59), kDateFields | kTimeFields, 0, kLatestRecordTime},
      {"hour 24", Fields(2024, 1, 2, 24, 0, 0), kTimeFields, kHourField, std::nullopt},
      {"minute 60 and second 60", Fields(2024, 1, 2, 1, 60, 60), kTimeFields, kMinuteField | kSecondField,
       std::nullopt},
      {"negative second", Fields(2024, 1, 2, 1, 0, -1), kTimeFields, kSecondField, std::nullopt},
      // What is not checked carries over.
      {"unchecked day 0", Fields(2024, 3, 0, 12), kTimeFields, 0, 3792052800},  // 29 February 2024, 12:00
      {"unchecked minute 124", Fields(2024, 1, 2, 13, 124, 5), kDateFields, 0, 3787052645},
      {"unchecked month 13", Fields(2023, 13, 2, 15, 4, 5), kDayField | kTimeFields, 0, 3787052645},
  };
  for (const Case& c : cases) {
    // Both functions get the same input, so the set of refused fields and the presence of a time
    // cannot drift apart.
    EXPECT_EQ(InvalidDateFields(c.fields, c.checked), c.invalid) << c.what;
    EXPECT_EQ(ValidDate(c.fields, c.checked), c.time) << c.what;
  }
}

TEST(ValidDateTest, DerivedFieldsMustAgreeWithTheDate) {
  LongDateRecord fields = LongSecondsToDate(3787052645).value();  // Tuesday 2 January 2024, 15:04:05
  constexpr LongDateFields kDerived = kEraField | kDayOfWeekField | kDayOfYearField | kWeekOfYearField | kPMField;
  // Only the derived fields are verified here, but the time is still computed from the date and
  // time fields.
  EXPECT_EQ(ValidDate(fields, kDerived), 3787052645);
  struct Case {
    // A pointer to member lets one loop spoil a different field in each case.
    int16_t LongDateRecord::*field;
    int16_t wrong;
    LongDateField flag;
  };
  // The true values are era 1, weekday 3, day of year 2, week 1 and pm 1. Each wrong value here is
  // within its field's normal range, so it can only be refused by comparing it with the date.
  const Case cases[] = {{&LongDateRecord::era, 0, kEraField},
                        {&LongDateRecord::dayOfWeek, 2, kDayOfWeekField},
                        {&LongDateRecord::dayOfYear, 3, kDayOfYearField},
                        {&LongDateRecord::weekOfYear, 2, kWeekOfYearField},
                        {&LongDateRecord::pm, 0, kPMField}};
  for (const Case& c : cases) {
    // A fresh copy each time keeps a single field wrong, so the result must be exactly that
    // field's flag.
    LongDateRecord changed = fields;
    changed.*(c.field) = c.wrong;
    EXPECT_EQ(InvalidDateFields(changed, kDerived), c.flag) << c.flag;
    EXPECT_EQ(ValidDate(changed, kDerived & ~c.flag), 3787052645) << c.flag;  // unchecked, it is ignored
  }
}

// Seconds to fields and back is the identity across the record's whole span.
TEST(ValidDateTest, ReversesLongSecondsToDate) {
  // The fixed seed makes the 20000 times the same on every run with the same library.
  std::mt19937_64 random(20240601);
  std::uniform_int_distribution<LongDateTime> anyTime(kEarliestRecordTime, kLatestRecordTime);
  // Eleven bits for the record's eleven fields, so the derived ones are verified on the way back
  // as well.
  constexpr LongDateFields kAllFields = 0x7FF;
  for (int n = 0; n < 20000; ++n) {
    // The first four rounds take both ends of the span and the two seconds around the epoch, which
    // random draws would hardly hit. At -1, division that truncates instead of rounding down would
    // land on the wrong day. The explicit LongDateTime on 0 and -1 gives the array a single
    // element type to deduce.
    LongDateTime time = n < 4 ? std::array{kEarliestRecordTime, kLatestRecordTime, LongDateTime{0}, LongDateTime{-1}}[n]
                              : anyTime(random);
    std::optional<LongDateRecord> fields = LongSecondsToDate(time);
    ASSERT_TRUE(fields) << time;
    ASSERT_EQ(ValidDate(*fields, kAllFields), time) << Describe(*fields);
  }
}

// ---- time zones ----

struct ZoneCase {
  const char* zone;
  // The same instant on two clocks, so local minus utc is the zone's offset: 12:00 and 07:00 in
  // New York's January row make -18000 seconds.
  LongDateTime utc;
  LongDateTime local;
};

// Offsets from the zone rules: New York -5 / -4 (before 1883 its mean time, -4:56:02),
// Berlin +1 / +2 (before 1893 +0:53:28), Sydney +10 / +11 in the southern summer (before
// 1895 +10:04:52).
const ZoneCase kZoneCases[] = {
    {"America/New_York", At(2024, 1, 15, 12), At(2024, 1, 15, 7)},
    {"America/New_York", At(2024, 7, 1, 12), At(2024, 7, 1, 8)},
    {"America/New_York", At(2050, 7, 1, 12), At(2050, 7, 1, 8)},
    {"America/New_York", At(1850, 6, 1, 12), At(1850, 6, 1, 7, 3, 58)},
    {"America/New_York", At(2024, 7, 1, 12) + 2000 * k400Years, At(2024, 7, 1, 8) + 2000 * k400Years},
    {"America/New_York", At(2024, 3, 10, 6, 59, 59), At(2024, 3, 10, 1, 59, 59)},  // the last second of EST
    {"America/New_York", At(2024, 3, 10, 7), At(2024, 3, 10, 3)},                 // the first of EDT
    {"Europe/Berlin", At(2024, 1, 15, 12), At(2024, 1, 15, 13)},
    {"Europe/Berlin", At(2024, 7, 1, 12), At(2024, 7, 1, 14)},
    {"Europe/Berlin", At(2100, 7, 1, 12), At(2100, 7, 1, 14)},
    {"Europe/Berlin", At(1850, 6, 1, 12), At(1850, 6, 1, 12, 53, 28)},
    {"Europe/Berlin", At(-5000, 6, 1, 12), At(-5000, 6, 1, 12, 53, 28)},
    {"Australia/Sydney", At(2024, 1, 15, 12), At(2024, 1, 15, 23)},
    {"Australia/Sydney", At(2024, 7, 1, 12), At(2024, 7, 1, 22)},
    {"Australia/Sydney", At(2060, 1, 15, 12), At(2060, 1, 15, 23)},
    {"Australia/Sydney", At(1850, 6, 1, 12), At(1850, 6, 1, 22, 4, 52)},
    {"Etc/UTC", At(1850, 6, 1, 12), At(1850, 6, 1, 12)},
    {"Etc/UTC", kLatestCalendarTime, kLatestCalendarTime},
    {"Etc/UTC", kEarliestCalendarTime, kEarliestCalendarTime},
};

// The row for 1850 in New York shows the mean time: 12:00 less 4:56:02 is 07:03:58. The row
// shifted by 2000 times 400 years lies far beyond the record's 16-bit years, yet keeps the July
// offset of -4 hours because the calendar and its rules repeat.
TEST(TimeZoneTest, UTCToLocalFollowsTheZoneRules) {
  for (const ZoneCase& c : kZoneCases) {
    EXPECT_EQ(ConvertUTCToLocalTime(c.utc, {"en_US", c.zone}), c.local) << c.zone << ' ' << c.utc;
  }
}

TEST(TimeZoneTest, LocalToUTCReversesItOutsideChangesOfClocks) {
  // The same table can be read backwards because none of its local times is skipped or repeated.
  // Even the two rows around New York's change in March, 01:59:59 and 03:00:00 local, each belong
  // to a single instant.
  for (const ZoneCase& c : kZoneCases) {
    EXPECT_EQ(ConvertLocalTimeToUTC(c.local, {"en_US", c.zone}), c.utc) << c.zone << ' ' << c.local;
  }
}

// A local time that the change to daylight saving time skips, or the change back repeats,
// is read with the offset in force before the change.
TEST(TimeZoneTest, SkippedAndRepeatedLocalTimesTakeTheOffsetBeforeTheChange) {
  // Worked for New York: the skipped 02:30 is read with -5 hours and gives 07:30 UTC; the repeated
  // 01:30 is read with -4 hours and gives 05:30 UTC, its first occurrence. In Sydney the skipped
  // 02:30 takes +10 hours and the repeated one +11.
  const ZoneCase cases[] = {
      // New York: 02:00 EST becomes 03:00 EDT on 10 March; 02:00 EDT becomes 01:00 EST on 3 November.
      {"America/New_York", At(2024, 3, 10, 7, 30), At(2024, 3, 10, 2, 30)},
      {"America/New_York", At(2024, 11, 3, 5, 30), At(2024, 11, 3, 1, 30)},
      // Berlin: 02:00 CET becomes 03:00 CEST on 31 March; 03:00 CEST becomes 02:00 CET on 27 October.
      {"Europe/Berlin", At(2024, 3, 31, 1, 30), At(2024, 3, 31, 2, 30)},
      {"Europe/Berlin", At(2024, 10, 27, 0, 30), At(2024, 10, 27, 2, 30)},
      // Sydney: 02:00 AEST becomes 03:00 AEDT on 6 October; 03:00 AEDT becomes 02:00 AEST on 7 April.
      {"Australia/Sydney", At(2024, 10, 5, 16, 30), At(2024, 10, 6, 2, 30)},
      {"Australia/Sydney", At(2024, 4, 6, 15, 30), At(2024, 4, 7, 2, 30)},
  };
  // Tested in this direction only, since a skipped local time is never the result of a conversion
  // from UTC.
  for (const ZoneCase& c : cases) {
    EXPECT_EQ(ConvertLocalTimeToUTC(c.local, {"en_US", c.zone}), c.utc) << c.zone << ' ' << c.local;
  }
  // The skipped 02:30 reads back as 03:30; the second 01:30 in New York as the first.
  EXPECT_EQ(ConvertUTCToLocalTime(At(2024, 3, 10, 7, 30), {"en_US", "America/New_York"}), At(2024, 3, 10, 3, 30));
  // 05:30 and 06:30 UTC both show 01:30 here, so converting this local time back yields the
  // earlier instant, an hour off.
  EXPECT_EQ(ConvertUTCToLocalTime(At(2024, 11, 3, 6, 30), {"en_US", "America/New_York"}), At(2024, 11, 3, 1, 30));
}

TEST(TimeZoneTest, RefusesUnknownZonesAndTimesOutsideTheCalendarSpan) {
  struct Case {
    const char* zone;
    LongDateTime time;
  };
  // The first three rows pair a valid time with an unusable zone, the rest a valid zone with a
  // time outside the span, by one second or at the integer's ends.
  const Case cases[] = {
      {"Nowhere/Land", At(2024, 1, 1)},
      {"", At(2024, 1, 1)},
      {"Etc/Unknown", At(2024, 1, 1)},
      {"Europe/Berlin", kLatestCalendarTime + 1},
      {"Europe/Berlin", kEarliestCalendarTime - 1},
      {"Europe/Berlin", kInt64Max},
      {"Europe/Berlin", kInt64Min},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(ConvertUTCToLocalTime(c.time, {"en_US", c.zone})) << c.zone << ' ' << c.time;
    EXPECT_FALSE(ConvertLocalTimeToUTC(c.time, {"en_US", c.zone})) << c.zone << ' ' << c.time;
  }
  // A result that would leave the span is refused too; the other direction stays inside.
  const DateConventions sydney{"en_US", "Australia/Sydney"};
  // Sydney is ahead of UTC, so adding its offset to the latest time, or subtracting it from the
  // earliest, crosses the edge of the span.
  EXPECT_FALSE(ConvertUTCToLocalTime(kLatestCalendarTime, sydney));
  EXPECT_FALSE(ConvertLocalTimeToUTC(kEarliestCalendarTime, sydney));
  std::optional<LongDateTime> farUTC = ConvertLocalTimeToUTC(kLatestCalendarTime, sydney);
  ASSERT_TRUE(farUTC);
  // Either of Sydney's offsets is accepted, since the test does not settle whether summer time is
  // in force at that distant moment.
  EXPECT_TRUE(*farUTC == kLatestCalendarTime - 10 * kHour || *farUTC == kLatestCalendarTime - 11 * kHour) << *farUTC;
  const DateConventions newYork{"en_US", "America/New_York"};
  // New York is behind UTC, so the edges swap: the earliest time would leave the span, while the
  // latest moves inward.
  EXPECT_FALSE(ConvertUTCToLocalTime(kEarliestCalendarTime, newYork));
  EXPECT_TRUE(ConvertUTCToLocalTime(kLatestCalendarTime, newYork));
}

TEST(TimeZoneTest, KnowsZonesByTheirNames) {
  struct Case {
    const char* zone;
    bool known;
  };
  // Only names count: Etc/GMT+5 is a zone's name, whereas GMT+5 and GMT+05:00 merely spell out an
  // offset and are refused.
  const Case cases[] = {{"Europe/Berlin", true}, {"America/Sao_Paulo", true}, {"UTC", true},
                        {"EST5EDT", true},       {"Nowhere/Land", false},    {"", false},
                        {"Etc/Unknown", false},  {"Etc/GMT+5", true},       {"GMT+5", false},
                        {"GMT+05:00", false}};
  for (const Case& c : cases) EXPECT_EQ(IsKnownTimeZone(c.zone), c.known) << c.zone;
  // The length of 15 takes in the null character and the x after the 13 letters of the name. A
  // lookup that stopped at the null would see Europe/Berlin and accept it.
  EXPECT_FALSE(IsKnownTimeZone(std::string("Europe/Berlin\0x", 15)));
  // An overlong name has to count as unknown like any other.
  EXPECT_FALSE(IsKnownTimeZone(std::string(200, 'A')));
}

TEST(TimeZoneTest, CurrentLocalTimeIsNowInTheZone) {
  const DateConventions sydney{"en_US", "Australia/Sydney"};
  auto utcNow = [] {
    // The system clock counts from 1970, so the constant shifts it to the 1904 epoch. floor drops
    // the fraction, which puts the reading on whole seconds like a LongDateTime.
    return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()).time_since_epoch().count() +
           kUnixEpochLongDateTime;
  };
  // Readings on both sides of the call bracket its result, so the test holds even if a second
  // ticks over in between.
  LongDateTime before = utcNow();
  std::optional<LongDateTime> now = CurrentLocalTime(sydney);
  LongDateTime after = utcNow();
  ASSERT_TRUE(now);
  EXPECT_GE(*now, ConvertUTCToLocalTime(before, sydney).value());
  EXPECT_LE(*now, ConvertUTCToLocalTime(after, sydney).value());
  // An unknown zone gives no time at all instead of falling back to UTC.
  EXPECT_FALSE(CurrentLocalTime({"en_US", "Nowhere/Land"}));
}

// ---- the calendar library's clock ----

TEST(MillisecondsTest, EverySecondOfTheSpanComesBack) {
  // The ends of the span are the largest magnitudes, where the rounding of a double would show
  // first; -1 and 0 lie on either side of the 1904 epoch.
  for (LongDateTime time : {kEarliestCalendarTime, kEarliestCalendarTime + 1, LongDateTime{-1}, LongDateTime{0},
                            kUnixEpochLongDateTime, kLatestCalendarTime - 1, kLatestCalendarTime}) {
    EXPECT_EQ(LongDateTimeOfMilliseconds(MillisecondsSince1970(time)), time) << time;
  }
  // A second is represented by its middle, 500 ms in, so a small rounding error in either
  // direction still falls within the same second.
  EXPECT_EQ(MillisecondsSince1970(kUnixEpochLongDateTime), 500.0);
  // One millisecond before 1970 belongs to the second before it, so the way back rounds down.
  // Truncating toward zero would give the epoch itself.
  EXPECT_EQ(LongDateTimeOfMilliseconds(-1.0), kUnixEpochLongDateTime - 1);
  // Converting a double that does not fit to an integer is undefined, so the range has to be
  // tested before the cast. NaN makes every ordered comparison false, so a test that only looks
  // for values too small or too large would let it pass.
  for (double outside : {std::nan(""), std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity(), 1e300, MillisecondsSince1970(kInt64Max)}) {
    EXPECT_FALSE(LongDateTimeOfMilliseconds(outside)) << outside;
  }
}

}  // namespace
}  // namespace pelo::platform
