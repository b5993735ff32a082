/*
 * Checks a date object that holds signed 64-bit seconds since 1904 and a flag telling local time
 * from GMT. The first half calls the object directly, on a host whose clock, locale and zone a
 * test can choose; the second half sends command codes and reads the answers back from variables.
 * Expected times come from At, which does its own calendar arithmetic, so a platform calendar
 * error cannot hide by appearing on both sides. Errors and traces gather as text, which is why the
 * message level is set, and old text cleared, close to the call being checked.
 */
#include "time/date.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "collections/list.h"
#include "component/instance_globals.h"
#include "component_fixture.h"
#include "objects/storage_text.h"
#include "pelo/platform/dates.h"
#include "player/run/host.h"
#include "trace_expectation.h"

namespace pelo {
namespace {

using platform::LongDateTime;

// The two ends of the time range serve twice: as the values arithmetic must stop at, and as times
// too far out to have calendar fields.
constexpr LongDateTime kInt64Min = std::numeric_limits<LongDateTime>::min();
constexpr LongDateTime kInt64Max = std::numeric_limits<LongDateTime>::max();
// The en_US time texts expected below have this character, not a plain space, before "PM"; the two
// look alike in a failure message.
const std::string kNarrowNoBreakSpace = "\u202F";

// Seconds since 1904 of a proleptic Gregorian date and time, worked out apart from the
// platform: days from the civil date, counted in eras of 400 years.
constexpr LongDateTime At(int64_t year, int64_t month, int64_t day, int64_t hour = 0, int64_t minute = 0,
                          int64_t second = 0) {
  // Years run from March here, so a leap day falls at the end of its year. January and February
  // belong to the year before: 2 January 2024 is counted in 2023.
  year -= month <= 2;
  // Division truncates toward zero, so negative years are shifted first to round down: year -1
  // gives (-1 - 399) / 400 = -1, where plain division would give era 0 and a negative year of the
  // era.
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  // With March as month 0, (153 * m + 2) / 5 is the number of days before month m: 0, 31, 61, 92
  // and so on. January is month 10 and gives 306, so 2 January is day 307, counted from 0.
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  // Adds a leap day for each fourth year and takes one back for each hundredth. The 400th-year
  // leap day needs no term, because it falls on the last day of the era.
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // 146097 is the number of days in 400 years, and 719468 the days from 1 March of year 0 to 1
  // January 1970. For 2 January 2024: 5 * 146097 + 8707 - 719468 = 19724.
  const int64_t daysSince1970 = era * 146097 + dayOfEra - 719468;
  // 24107 days lie between the starts of 1904 and 1970: 66 * 365 plus 17 leap days. So 2 January
  // 2024 is day 43831, and 15:04:05 adds 54245 seconds.
  return (daysSince1970 + 24107) * 86400 + hour * 3600 + minute * 60 + second;
}
// Ties the formula to two known values at compile time: the zero point, and the moment the host
// clock shows in kNow.
static_assert(At(1904, 1, 1) == 0);
static_assert(At(2024, 1, 2, 15, 4, 5) == 3787052645);

// Must match the stored form character for character, since tests both feed this text to dates and
// compare it with what dates write.
std::string StorageText(LongDateTime time, bool local) {
  return "<Date><Time>" + std::to_string(time) + "</Time><Local>" + (local ? "1" : "0") + "</Local></Date>";
}

// Reduces a comparison to -1, 0 or 1, so the cases fix the order of two dates but not how large
// the returned number is.
int Sign(int32_t value) { return (value > 0) - (value < 0); }

// ---- a host with date conventions ----

// The player's host with the date conventions the test chooses; the player's own answers
// its default ones.
class ConventionSystemInfo : public player::PlayerSystemInfo {
 public:
  explicit ConventionSystemInfo(std::ostream& out) : PlayerSystemInfo({}, out) {}
  platform::DateConventions DateConventions() const override { return conventions; }
  // The default zone has no offset from GMT, so a test that sets no conventions sees the same
  // clock reading either way.
  platform::DateConventions conventions{"en_US", "Etc/UTC"};
};

// Replaces just the system information of the player's host. The clock stays the player's own and
// starts at the given second.
class ConventionHost : public player::PlayerHost {
 public:
  ConventionHost(uint32_t startSeconds1904, std::ostream& out)
      : PlayerHost({}, startSeconds1904, out), conventionSystem_(out) {}
  host::SystemInfo& GetSystemInfo() override { return conventionSystem_; }
  void SetConventions(std::string locale, std::string zone) {
    // The clock is told while the old zone is still in place; after the next line the old
    // conventions are gone.
    Clock().ZoneWillChange();
    conventionSystem_.conventions = {std::move(locale), std::move(zone)};
  }
  // The cast relies on the player host's clock being a VirtualClock. The count is in ticks, 60 to
  // the second.
  void SetClockTicks(uint64_t ticks) { static_cast<player::VirtualClock&>(GetClock()).SetNow(ticks); }

 private:
  ConventionSystemInfo conventionSystem_;
};

// The host clock reads 2 January 2024, 15:04:05: above 2^31, so a clock read as signed
// 32 bits would come out before 1904.
constexpr uint32_t kNow = 3787052645u;

// Owns the host, the context and the dates of one test. Members are destroyed in reverse order, so
// the dates go first, while the context they were made with and its host still exist.
class DateTest : public testing::Test {
 protected:
  // Has to come before the first date is made, because a new date reads the time now from the
  // host.
  DateTest() { context.host = &host; }

  // The reference stays good until the test ends: dates holds the object, and growing the vector
  // moves the holders, not the dates. The date is first made with the time now and then
  // overwritten through the storage text, so this helper depends on SetFromString working.
  PeloDate& NewDate(LongDateTime time, bool local = true) {
    auto* date = new PeloDate(&context);
    dates.emplace_back(date);
    date->SetFromString(StorageText(time, local));
    return *date;
  }
  // A new date as the object table makes one: holding the time now.
  PeloDate& NewDateNow() {
    auto* date = new PeloDate(&context);
    dates.emplace_back(date);
    return *date;
  }

  std::string Messages() const { return std::string(context.messages.Text()); }
  // Drops what earlier steps wrote, so a following Messages() shows just the errors from here on.
  // Call it after making the dates a test needs.
  void ReportErrors() {
    context.messageReportLevel = message_level::kError;
    context.messages.Clear();
  }

  // Declared before host, which is given this stream when it is constructed.
  std::ostringstream printed;
  ConventionHost host{kNow, printed};
  ObjectContext context;
  // Keeps each date alive that NewDate and NewDateNow hand out as a plain reference.
  std::vector<ObjectRef> dates;
};

// ---- the time and the storage text ----

TEST_F(DateTest, NewDateHoldsTheHostClockWidenedAsLocalTime) {
  PeloDate& date = NewDateNow();
  EXPECT_EQ(date.Time(), LongDateTime{kNow});
  EXPECT_TRUE(date.IsLocal());
  EXPECT_EQ(date.GetYear(), 2024);
}

TEST_F(DateTest, StorageTextReadsBackAsWritten) {
  struct Case {
    LongDateTime time;
    bool local;
    const char* text;
  };
  // The times cover both sides of 1904, a value above 2^31 and both ends of the range, so a field
  // narrowed to 32 bits or read as unsigned would show.
  const Case cases[] = {
      {3000000000, true, "<Date><Time>3000000000</Time><Local>1</Local></Date>"},
      {At(1850, 6, 1, 12), false, "<Date><Time>-1690891200</Time><Local>0</Local></Date>"},
      {At(2100, 1, 1), true, "<Date><Time>6185289600</Time><Local>1</Local></Date>"},
      {kInt64Min, false, "<Date><Time>-9223372036854775808</Time><Local>0</Local></Date>"},
      {kInt64Max, true, "<Date><Time>9223372036854775807</Time><Local>1</Local></Date>"},
  };
  for (const Case& c : cases) {
    PeloDate& date = NewDate(c.time, c.local);
    EXPECT_EQ(date.GetStorageText(), c.text) << c.time;
    // Starts with another time and the opposite flag, so a match proves that both were read from
    // the text.
    PeloDate& copy = NewDate(1, !c.local);
    copy.SetFromString(c.text);
    EXPECT_EQ(copy.Time(), c.time);
    EXPECT_EQ(copy.IsLocal(), c.local) << c.time;
    // Zero needs equal times and equal flags, so this checks both at once.
    EXPECT_EQ(copy.Compare(&date), 0) << c.time;
  }
}

TEST_F(DateTest, StorageTextFieldsReadAsNumbersOrKeepTheReset) {
  struct Case {
    const char* text;
    LongDateTime time;
    bool local;
  };
  // Numbers too large stop at the ends of the range, leading spaces are skipped and reading ends
  // at the first character that is no digit, so "  42 seconds" gives 42. For the flag, a number
  // other than 0 means local: 7 and -1 both do. A root element other than Date leaves both fields
  // at the reset.
  const Case cases[] = {
      {"<Date><Time>99999999999999999999</Time><Local>0</Local></Date>", kInt64Max, false},
      {"<Date><Time>-99999999999999999999</Time><Local>0</Local></Date>", kInt64Min, false},
      {"<Date><Time>  42 seconds</Time><Local>7</Local></Date>", 42, true},
      {"<Date><Time>-3</Time><Local>-1</Local></Date>", -3, true},
      // What does not read as a number leaves the reset: the time now, local.
      {"<Date><Time>soon</Time><Local>0</Local></Date>", kNow, false},
      {"<Date><Time/><Local>no</Local></Date>", kNow, true},
      {"<Date><Local>0</Local><Other>5</Other></Date>", kNow, false},
      {"<Point><Time>5</Time><Local>0</Local></Point>", kNow, true},
      {"", kNow, true},
  };
  for (const Case& c : cases) {
    // Neither 1 nor GMT is a reset value, so a field that merely kept its old content cannot pass
    // for one that was reset.
    PeloDate& date = NewDate(1, false);
    date.SetFromString(c.text);
    EXPECT_EQ(date.Time(), c.time) << c.text;
    EXPECT_EQ(date.IsLocal(), c.local) << c.text;
  }
}

TEST_F(DateTest, SetFromStringWritesTheTextAtStateLevel) {
  PeloDate& date = NewDate(5);
  // Set after NewDate, whose own SetFromString would otherwise add a trace. At this level the text
  // holds the state before, the argument and the state after.
  context.messageReportLevel = message_level::kState;
  const std::string text = StorageText(7, false);
  date.SetFromString(text);
  EXPECT_EQ(Messages(), "DATE::SetFromString\rIn: " + StorageText(5, true) + "\r" + text + "\rOut: " + text + "\r\r");
}

TEST_F(DateTest, CloneAndSetFromObject) {
  PeloDate& date = NewDate(At(1850, 6, 1, 12), false);
  // A value set by hand, so that the clone can show it copies the trace level along with the time
  // and the flag.
  date.SetTraceLevel(-1);
  ObjectRef clone = date.Clone();
  const auto* copy = As<PeloDate>(clone.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Time(), date.Time());
  EXPECT_FALSE(copy->IsLocal());
  EXPECT_EQ(copy->TraceLevel(), -1);

  // Only the seconds are taken; the flag stays.
  PeloDate& local = NewDate(5, true);
  local.SetFromObject(&date);
  EXPECT_EQ(local.Time(), date.Time());
  EXPECT_TRUE(local.IsLocal());

  ReportErrors();
  // An object of another class and a null pointer must end alike: the same error, and the time
  // taken from the earlier date still in place.
  ObjectRef list(new PeloList(&context));
  local.SetFromObject(list.get());
  local.SetFromObject(nullptr);
  EXPECT_EQ(local.Time(), date.Time());
  EXPECT_EQ(Messages(), "DATE::SetFromObject Error: Invalid object.\rDATE::SetFromObject Error: Invalid object.\r");
}

// ---- calendar fields ----

TEST_F(DateTest, SetDateReplacesTheDayAndKeepsTheTimeOfDay) {
  struct Case {
    const char* what;
    LongDateTime start;
    int32_t day, month, year;
    std::optional<LongDateTime> time;  // nothing: "Invalid date", unchanged
  };
  // Hour, minute and second are all non-zero and differ, so a lost or swapped time of day would
  // show in the result.
  const LongDateTime start = At(2024, 1, 2, 15, 4, 5);
  // Each accepted row moves the day and keeps the clock reading, also across 1904 and 2040.
  // Refusals include days the Gregorian calendar lacks: 1900 is divisible by 100 but not by 400,
  // so it has no 29 February. 32767 is the highest year a signed 16-bit field holds.
  const Case cases[] = {
      {"a leap day", start, 29, 2, 2024, At(2024, 2, 29, 15, 4, 5)},
      {"before 1904", start, 15, 6, 1850, At(1850, 6, 15, 15, 4, 5)},
      {"after 2040", start, 1, 1, 2100, At(2100, 1, 1, 15, 4, 5)},
      {"from before 1904", At(1850, 6, 1, 12), 1, 3, 2050, At(2050, 3, 1, 12)},
      {"from after 2040", At(2100, 1, 1, 23, 59, 59), 1, 1, 1904, At(1904, 1, 1, 23, 59, 59)},
      {"the last year", start, 31, 12, 32767, At(32767, 12, 31, 15, 4, 5)},
      {"31 February", start, 31, 2, 2024, std::nullopt},
      {"29 February of a common year", start, 29, 2, 2023, std::nullopt},
      {"29 February 1900", start, 29, 2, 1900, std::nullopt},
      {"month 13", start, 1, 13, 2024, std::nullopt},
      {"day 0", start, 0, 1, 2024, std::nullopt},
      // Numbers a 16-bit field cannot hold are refused, not cut to 16 bits (4464, 1).
      {"year 70000", start, 1, 1, 70000, std::nullopt},
      {"day 65537", start, 65537, 1, 2024, std::nullopt},
      {"a time without calendar fields", kInt64Max, 1, 1, 2024, std::nullopt},
  };
  for (const Case& c : cases) {
    // Made as GMT, the opposite of a new date's flag, so the check at the end would notice a
    // setter that resets it.
    PeloDate& date = NewDate(c.start, false);
    ReportErrors();
    date.SetDate(c.day, c.month, c.year);
    // A row without a time expects a refusal that leaves the old seconds untouched, not partly
    // changed.
    EXPECT_EQ(date.Time(), c.time.value_or(c.start)) << c.what;
    EXPECT_EQ(Messages(), c.time ? "" : "DATE::SetDate Error: Invalid date.\r") << c.what;
    EXPECT_FALSE(date.IsLocal()) << c.what;
  }
}

TEST_F(DateTest, SetTimeReplacesTheTimeOfDayAndKeepsTheDate) {
  struct Case {
    const char* what;
    LongDateTime start;
    int32_t hour, minute, second;
    std::optional<LongDateTime> time;  // nothing: "Invalid time", unchanged
  };
  const LongDateTime start = At(2024, 2, 29, 15, 4, 5);
  // The second before 1904 shows why the day must be found by rounding down: -1 belongs to 31
  // December 1903, so noon on that day is -43200, while truncation would pick 1 January 1904. Hour
  // 65537 would become a valid 1 if it were cut to 16 bits.
  const Case cases[] = {
      {"the last second of the day", start, 23, 59, 59, At(2024, 2, 29, 23, 59, 59)},
      {"midnight", start, 0, 0, 0, At(2024, 2, 29)},
      {"before 1904", At(1850, 6, 15, 10), 1, 2, 3, At(1850, 6, 15, 1, 2, 3)},
      {"the last second before 1904", -1, 12, 0, 0, At(1903, 12, 31, 12)},
      {"after 2040", At(2100, 1, 1), 13, 14, 15, At(2100, 1, 1, 13, 14, 15)},
      {"hour 24", start, 24, 0, 0, std::nullopt},
      {"minute 60", start, 1, 60, 0, std::nullopt},
      {"second -1", start, 1, 0, -1, std::nullopt},
      {"hour 65537", start, 65537, 0, 0, std::nullopt},
      {"a time without calendar fields", kInt64Min, 1, 2, 3, std::nullopt},
  };
  for (const Case& c : cases) {
    PeloDate& date = NewDate(c.start);
    ReportErrors();
    date.SetTime(c.hour, c.minute, c.second);
    EXPECT_EQ(date.Time(), c.time.value_or(c.start)) << c.what;
    EXPECT_EQ(Messages(), c.time ? "" : "DATE::SetTime Error: Invalid time.\r") << c.what;
  }
}

TEST_F(DateTest, CalendarFieldsOnBothSidesOf1904And2040) {
  struct Case {
    LongDateTime time;
    int32_t year, month, day, hours, minutes, seconds, dayOfWeek, dayInYear;
  };
  // Weekdays count from Sunday as 1, so Friday, 1 January 1904, is 6; days of the year count from
  // 1, so 29 February is 31 + 29 = 60. The row for 2^32 works out as 49710 whole days and 23296
  // seconds, which is 06:28:16 on 6 February 2040.
  const Case cases[] = {
      {0, 1904, 1, 1, 0, 0, 0, 6, 1},
      {-1, 1903, 12, 31, 23, 59, 59, 5, 365},
      {At(1850, 6, 1, 12), 1850, 6, 1, 12, 0, 0, 7, 152},
      {At(2024, 2, 29, 15, 4, 5), 2024, 2, 29, 15, 4, 5, 5, 60},
      {At(2050, 7, 1, 23, 1, 2), 2050, 7, 1, 23, 1, 2, 6, 182},
      {int64_t{1} << 32, 2040, 2, 6, 6, 28, 16, 2, 37},  // past the unsigned 32-bit clock
      // Beyond the years a record holds there are no fields.
      {kInt64Max, 0, 0, 0, 0, 0, 0, 0, 0},
      {kInt64Min, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    PeloDate& date = NewDate(c.time);
    EXPECT_EQ(date.GetYear(), c.year) << c.time;
    EXPECT_EQ(date.GetMonth(), c.month) << c.time;
    EXPECT_EQ(date.GetDay(), c.day) << c.time;
    EXPECT_EQ(date.GetHours(), c.hours) << c.time;
    EXPECT_EQ(date.GetMinutes(), c.minutes) << c.time;
    EXPECT_EQ(date.GetSeconds(), c.seconds) << c.time;
    EXPECT_EQ(date.GetDayOfWeek(), c.dayOfWeek) << c.time;
    EXPECT_EQ(date.GetDayInYear(), c.dayInYear) << c.time;
  }
}

// ---- comparing ----

TEST_F(DateTest, CompareOrdersAnyTwoTimes) {
  struct Case {
    const char* what;
    LongDateTime a, b;
    int sign;  // of Compare(a, b)
  };
  // The start of 2000 is 3029529600 seconds after 1904. Subtracting it from 0 in 32 bits would
  // wrap to +1265437696 and put 1904 after 2000, so the order has to come from comparing whole
  // 64-bit values.
  const Case cases[] = {
      {"a day apart", At(2024, 1, 2), At(2024, 1, 1), 1},
      // More than 2^31 seconds apart: a 32-bit difference has the wrong sign.
      {"1904 and 2000", 0, At(2000, 1, 1), -1},
      {"1850 and 2100", At(1850, 6, 1), At(2100, 1, 1), -1},
      // The same low 32 bits.
      {"-1 and 2^32 - 1", -1, (int64_t{1} << 32) - 1, -1},
      {"the ends of the range", kInt64Min, kInt64Max, -1},
      {"equal", At(2050, 1, 1), At(2050, 1, 1), 0},
  };
  for (const Case& c : cases) {
    // Both dates share a flag here, so the time alone decides; mixed flags are tested separately
    // below.
    for (bool local : {true, false}) {
      PeloDate& a = NewDate(c.a, local);
      PeloDate& b = NewDate(c.b, local);
      EXPECT_EQ(Sign(a.Compare(&b)), c.sign) << c.what;
      // Swapping the operands must turn the sign round, or a sort could order the same pair
      // differently depending on which comes first.
      EXPECT_EQ(Sign(b.Compare(&a)), -c.sign) << c.what;
    }
  }
}

TEST_F(DateTest, DatesOfDifferentFlagsOrOtherClassesNeverCompareEqual) {
  PeloDate& local = NewDate(At(2024, 1, 2), true);
  PeloDate& gmt = NewDate(At(2024, 1, 2), false);
  EXPECT_NE(local.Compare(&gmt), 0);
  // At equal times the flag breaks the tie. Which of the two comes first is left open; the answers
  // just have to be opposite.
  EXPECT_EQ(Sign(local.Compare(&gmt)), -Sign(gmt.Compare(&local)));
  // The time still decides between different flags.
  PeloDate& earlierLocal = NewDate(At(2024, 1, 1), true);
  EXPECT_LT(earlierLocal.Compare(&gmt), 0);
  ObjectRef list(new PeloList(&context));
  // A list and a null pointer can be compared too, and simply count as different.
  EXPECT_NE(local.Compare(list.get()), 0);
  EXPECT_NE(local.Compare(nullptr), 0);
  // IsEqualTo looks at the times alone.
  EXPECT_TRUE(local.IsEqualTo(&gmt));
  EXPECT_FALSE(local.IsEqualTo(&earlierLocal));
  ReportErrors();
  EXPECT_FALSE(local.IsEqualTo(list.get()));
  EXPECT_FALSE(local.IsEqualTo(nullptr));
  EXPECT_EQ(Messages(), "DATE::IsEqualTo Error: Invalid object.\rDATE::IsEqualTo Error: Invalid object.\r");
}

// Reads the order of a list as plain seconds. Each item has to be a date, because the result of
// the cast is used without a check.
std::vector<LongDateTime> TimesOf(const PeloList& list) {
  std::vector<LongDateTime> times;
  for (const Item item : list.Items()) times.push_back(As<PeloDate>(item.Object())->Time());
  return times;
}

TEST_F(DateTest, ListsSortAndFindDatesByTheirWholeTime) {
  // Out of order on purpose, with -1, 0 and 1 side by side around the start of 1904 and two times
  // more than 2^31 seconds from it.
  const LongDateTime times[] = {At(2100, 1, 1), At(1850, 6, 1), At(2000, 1, 1), 0, -1, At(1904, 1, 1, 0, 0, 1)};
  ObjectRef held(new PeloList(&context));
  auto& list = *As<PeloList>(held.get());
  for (LongDateTime time : times) list.AddPeloObjectAt(PeloList::kLastPosition, &NewDate(time), false);
  list.SortAscending();
  EXPECT_EQ(TimesOf(list), (std::vector<LongDateTime>{At(1850, 6, 1), -1, 0, 1, At(2000, 1, 1), At(2100, 1, 1)}));
  list.SortDescending();
  EXPECT_EQ(TimesOf(list), (std::vector<LongDateTime>{At(2100, 1, 1), At(2000, 1, 1), 1, 0, -1, At(1850, 6, 1)}));

  // A search finds a date only with the same flag.
  EXPECT_EQ(list.GetIndexOfObject(&NewDate(0, true)), 4);
  // Positions count from 1 and 0 means not found. The date searched for is a new object, so the
  // list matches by comparing, not by identity: in descending order time 0 stands fourth, but its
  // GMT twin matches nothing.
  EXPECT_EQ(list.GetIndexOfObject(&NewDate(0, false)), 0);
}

// ---- arithmetic ----

TEST_F(DateTest, AddAndSubtractStopAtTheEndsOfTheRange) {
  struct Case {
    LongDateTime a, b, sum, difference;
  };
  // The other date's seconds count as a plain amount: 3 January 1904 is 172800, so adding it to 2
  // January 2024 moves two days on. Where the true result does not fit, the nearest end is kept: 5
  // - kInt64Min would be 2^63 + 5 and becomes kInt64Max.
  const Case cases[] = {
      {At(2024, 1, 2), At(1904, 1, 3), At(2024, 1, 4), At(2024, 1, 2) - At(1904, 1, 3)},
      {At(1904, 1, 3), At(2024, 1, 2), At(2024, 1, 4), At(1904, 1, 3) - At(2024, 1, 2)},
      {At(1850, 6, 1), At(1850, 6, 1), 2 * At(1850, 6, 1), 0},
      {kInt64Max, 1, kInt64Max, kInt64Max - 1},
      {kInt64Min, 1, kInt64Min + 1, kInt64Min},
      {5, kInt64Min, kInt64Min + 5, kInt64Max},
      {-5, kInt64Max, kInt64Max - 5, kInt64Min},
  };
  for (const Case& c : cases) {
    // The flags differ, so the later check shows that the target keeps its own and does not take
    // over the operand's.
    PeloDate& other = NewDate(c.b, true);
    PeloDate& sum = NewDate(c.a, false);
    sum.Add(&other);
    EXPECT_EQ(sum.Time(), c.sum) << c.a << " + " << c.b;
    EXPECT_FALSE(sum.IsLocal());
    PeloDate& difference = NewDate(c.a, false);
    difference.Subtract(&other);
    EXPECT_EQ(difference.Time(), c.difference) << c.a << " - " << c.b;
    // A difference is stored as an ordinary time, so a negative span is simply a time before 1904.
    EXPECT_EQ(difference.IsNegative(), c.difference < 0) << c.a << " - " << c.b;
  }
  PeloDate& date = NewDate(7);
  ReportErrors();
  date.Add(nullptr);
  date.Subtract(nullptr);
  EXPECT_EQ(date.Time(), 7);
  EXPECT_EQ(Messages(), "DATE::Add Error: Invalid object.\rDATE::Subtract Error: Invalid object.\r");
}

TEST_F(DateTest, AddingSecondsAndDaysIsUntraced) {
  struct Case {
    LongDateTime start;
    bool days;
    int32_t count;
    LongDateTime time;
  };
  // The day counts must be widened before they are multiplied: the largest 32-bit count times
  // 86400 is about 1.9 * 10^14 seconds. Near the ends the time stops as in Add, and the last row
  // steps past what an unsigned 32-bit clock can hold.
  const Case cases[] = {
      {At(2024, 1, 2), true, 30000, At(2024, 1, 2) + 30000 * int64_t{86400}},
      {0, true, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min() * int64_t{86400}},
      {0, true, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max() * int64_t{86400}},
      {kInt64Max - 10, true, 1, kInt64Max},
      {0, false, -1, -1},
      {kInt64Min, false, -1, kInt64Min},
      {At(2040, 2, 6, 6, 28, 15), false, 1, int64_t{1} << 32},
  };
  for (const Case& c : cases) {
    PeloDate& date = NewDate(c.start);
    context.messageReportLevel = message_level::kState;
    // The level stays at kState for the next round, where NewDate leaves its own SetFromString
    // trace. Clearing here, after the date is made, keeps that trace out of the check.
    context.messages.Clear();
    if (c.days)
      date.AddDays(c.count);
    else
      date.AddSeconds(c.count);
    EXPECT_EQ(date.Time(), c.time) << c.start << (c.days ? " days " : " seconds ") << c.count;
    EXPECT_EQ(Messages(), "");
  }
}

TEST(DateDifferenceTest, WholeDaysTruncateTowardZeroAndTheRestKeepsTheSign) {
  struct Case {
    LongDateTime a, b;
    int64_t days, seconds;
  };
  // In the first row 47 hours are 169200 seconds: one day and 82800 left. Swapped, both parts turn
  // negative; rounding down would give -2 days and 3600 instead. The full range apart is 2^64 - 1
  // seconds, too much for a signed 64-bit difference, although its day count fits easily.
  const Case cases[] = {
      {At(2024, 1, 3, 11), At(2024, 1, 1, 12), 1, 82800},
      {At(2024, 1, 1, 12), At(2024, 1, 3, 11), -1, -82800},
      {At(2024, 1, 1), At(2024, 1, 1), 0, 0},
      {At(2024, 1, 1), At(2024, 1, 2), -1, 0},
      {At(1850, 1, 1), At(1904, 1, 1), -19722, 0},
      {At(1850, 1, 1, 0, 0, 1), At(2100, 1, 1), -91310, -86399},
      {-1, 1, 0, -2},
      {86399, -1, 1, 0},
      {-86401, 0, -1, -1},
      {kInt64Max, kInt64Min, 213503982334601, 25215},
      {kInt64Min, kInt64Max, -213503982334601, -25215},
  };
  for (const Case& c : cases) {
    const PeloDate::DayDifference difference = PeloDate::DifferenceInDays(c.a, c.b);
    EXPECT_EQ(difference.days, c.days) << c.a << " - " << c.b;
    EXPECT_EQ(difference.seconds, c.seconds) << c.a << " - " << c.b;
  }
}

TEST(DateDifferenceTest, AgreesWithWideArithmeticAcrossTheRange) {
  // A fixed seed, so a failing pair turns up again on the next run.
  std::mt19937_64 random(1904);
  std::uniform_int_distribution<LongDateTime> anyTime(kInt64Min, kInt64Max);
  std::uniform_int_distribution<LongDateTime> calendarTime(At(1500, 1, 1), At(2500, 1, 1));
  for (int i = 0; i < 20000; ++i) {
    // Half the pairs come from the whole range, where the plain difference often overflows. Such
    // draws almost never land near one another, so the other half comes from the years 1500 to
    // 2500, where real dates lie.
    const bool wide = i % 2 == 0;
    const LongDateTime a = wide ? anyTime(random) : calendarTime(random);
    const LongDateTime b = wide ? anyTime(random) : calendarTime(random);
    // 128 bits hold the difference of any two 64-bit values, and / and % truncate toward zero in
    // C++, which is the very rule the split has to follow.
    const __int128 difference = static_cast<__int128>(a) - b;
    const PeloDate::DayDifference split = PeloDate::DifferenceInDays(a, b);
    // ASSERT stops at the first wrong pair, where EXPECT could repeat the failure for thousands of
    // them.
    ASSERT_EQ(split.days, static_cast<int64_t>(difference / 86400)) << a << " - " << b;
    ASSERT_EQ(split.seconds, static_cast<int64_t>(difference % 86400)) << a << " - " << b;
  }
}

TEST_F(DateTest, DifferencesNeedAnotherDate) {
  PeloDate& date = NewDate(At(2024, 1, 3, 11));
  // GMT against local: the difference uses the stored seconds as they are and converts neither
  // date.
  PeloDate& other = NewDate(At(2024, 1, 1, 12), false);
  EXPECT_EQ(date.GetDiffDays(&other), 1);
  const std::optional<PeloDate::DayDifference> split = date.GetDiffDaysSeconds(&other);
  ASSERT_TRUE(split);
  EXPECT_EQ(split->days, 1);
  EXPECT_EQ(split->seconds, 82800);
  ReportErrors();
  // Each method reports a null date under its own name, and GetDiffDaysSeconds then returns an
  // empty optional, not a difference of zero.
  EXPECT_FALSE(date.GetDiffDays(nullptr));
  EXPECT_FALSE(date.GetDiffDaysSeconds(nullptr));
  EXPECT_EQ(Messages(),
            "DATE::GetDiffDays Error: Invalid object.\rDATE::GetDiffDaysSeconds Error: Invalid object.\r");
}

// ---- local time and GMT ----

TEST_F(DateTest, ConversionsUseTheZoneRulesOfTheirOwnMoment) {
  struct Case {
    const char* zone;
    LongDateTime local, utc;
  };
  // The host clock stands in January, so using the offset of today would turn noon in New York on
  // 1 July into 17:00 GMT and not 16:00. The years 1850, 2050, 2060 and 2100 ask for rules outside
  // the span of a 32-bit clock. No row falls in an hour that a clock change skips or repeats, so
  // the way back is exact.
  const Case cases[] = {
      {"America/New_York", At(2024, 7, 1, 12), At(2024, 7, 1, 16)},  // daylight saving time
      {"America/New_York", At(2024, 1, 15, 12), At(2024, 1, 15, 17)},
      {"America/New_York", At(2050, 7, 1, 12), At(2050, 7, 1, 16)},
      {"America/New_York", At(1850, 6, 1, 12), At(1850, 6, 1, 16, 56, 2)},  // local mean time
      {"Europe/Berlin", At(2024, 7, 1, 12), At(2024, 7, 1, 10)},
      {"Europe/Berlin", At(2024, 1, 15, 12), At(2024, 1, 15, 11)},
      {"Europe/Berlin", At(2100, 1, 15, 12), At(2100, 1, 15, 11)},
      {"Europe/Berlin", At(1850, 6, 1, 12), At(1850, 6, 1, 11, 6, 32)},
      {"Australia/Sydney", At(2024, 1, 15, 12), At(2024, 1, 15, 1)},  // southern summer
      {"Australia/Sydney", At(2024, 7, 1, 12), At(2024, 7, 1, 2)},
      {"Australia/Sydney", At(2060, 1, 15, 12), At(2060, 1, 15, 1)},
      {"Etc/UTC", At(1700, 3, 1), At(1700, 3, 1)},
  };
  for (const Case& c : cases) {
    host.SetConventions("en_US", c.zone);
    PeloDate& date = NewDate(c.local, true);
    date.ConvertToGMT();
    EXPECT_EQ(date.Time(), c.utc) << c.zone << " " << c.local;
    EXPECT_FALSE(date.IsLocal());
    // Starts from the converted time, so this looks up the offset from the GMT side and has to
    // find the same one.
    date.ConvertToLocal();
    EXPECT_EQ(date.Time(), c.local) << c.zone << " " << c.local;
    EXPECT_TRUE(date.IsLocal());
  }
}

TEST_F(DateTest, ConversionsChangeNothingWhenTheyCannotAct) {
  struct Case {
    const char* what;
    const char* zone;
    LongDateTime time;
    bool local;
    bool toGMT;  // ConvertToGMT, else ConvertToLocal
  };
  // The flag matters as much as the time: if an unknown zone or a time beyond the calendar changed
  // it, the date would claim a conversion that never took place.
  const Case cases[] = {
      {"GMT to GMT", "Europe/Berlin", At(2024, 7, 1), false, true},
      {"local to local", "Europe/Berlin", At(2024, 7, 1), true, false},
      {"a zone the rules do not know", "Nowhere/Land", At(2024, 7, 1), true, true},
      {"back from a zone the rules do not know", "Nowhere/Land", At(2024, 7, 1), false, false},
      {"beyond the calendar", "Europe/Berlin", kInt64Max, true, true},
  };
  for (const Case& c : cases) {
    host.SetConventions("en_US", c.zone);
    PeloDate& date = NewDate(c.time, c.local);
    if (c.toGMT)
      date.ConvertToGMT();
    else
      date.ConvertToLocal();
    EXPECT_EQ(date.Time(), c.time) << c.what;
    EXPECT_EQ(date.IsLocal(), c.local) << c.what;
  }
}

// ---- text ----

TEST_F(DateTest, TextsFollowTheHostsLocaleAndShowTheClockReading) {
  struct Case {
    const char* locale;
    const char* zone;
    bool time;  // GetTimeAsString, else GetDateAsString
    int32_t argument;
    std::string text;
  };
  // For dates, 0x101 has the low byte 1 and gives the long form, while -1 has 255 and falls back
  // to the short one. For times, a low byte of 0 leaves out the seconds and the other values tried
  // show them, so 0x100 reads like 0.
  const Case cases[] = {
      {"en_US", "Etc/UTC", false, 0, "1/2/24"},
      {"en_US", "Etc/UTC", false, 1, "Tuesday, January 2, 2024"},
      {"en_US", "Etc/UTC", false, 2, "Tue, Jan 2, 2024"},
      // Forms past the three show the short date; only the low byte counts.
      {"en_US", "Etc/UTC", false, 3, "1/2/24"},
      {"en_US", "Etc/UTC", false, 255, "1/2/24"},
      {"en_US", "Etc/UTC", false, 0x101, "Tuesday, January 2, 2024"},
      {"en_US", "Etc/UTC", false, -1, "1/2/24"},
      {"de_DE", "Europe/Berlin", false, 0, "02.01.24"},
      {"de_DE", "Australia/Sydney", false, 1, "Dienstag, 2. Januar 2024"},
      {"en_US", "Etc/UTC", true, 1, "3:04:05" + kNarrowNoBreakSpace + "PM"},
      {"en_US", "America/New_York", true, 0, "3:04" + kNarrowNoBreakSpace + "PM"},
      {"en_US", "Etc/UTC", true, 0x100, "3:04" + kNarrowNoBreakSpace + "PM"},
      {"de_DE", "Australia/Sydney", true, 7, "15:04:05"},
  };
  for (const Case& c : cases) {
    host.SetConventions(c.locale, c.zone);
    // A local time, so the zone must not move it. Taken as GMT and shifted to Sydney, 15:04 would
    // read 02:04 on 3 January.
    PeloDate& date = NewDate(At(2024, 1, 2, 15, 4, 5));
    EXPECT_EQ(c.time ? date.GetTimeAsString(c.argument) : date.GetDateAsString(c.argument), c.text)
        << c.locale << " " << c.argument;
  }
  // A time without calendar fields gives an empty text for both halves.
  PeloDate& beyond = NewDate(kInt64Max);
  EXPECT_EQ(beyond.GetDateAsString(1), "");
  EXPECT_EQ(beyond.GetTimeAsString(1), "");
}

TEST_F(DateTest, TextsAreTakenWithWarningsAndRefusedWhenFatal) {
  struct Case {
    const char* locale;
    bool time;  // SetTimeFromString, else SetDateFromString
    const char* text;  // null: a missing string
    std::optional<LongDateTime> result;
    const char* error;
  };
  const LongDateTime start = At(2024, 1, 2, 15, 4, 5);
  // The locale decides the order of the numbers: "3/4/2025" is 4 March in en_US, and so is
  // "4.3.2100" in de_DE. Guessed centuries, leftover words and foreign forms are accepted and
  // write nothing at the error level. A date text keeps 15:04:05, a time text keeps 2 January, and
  // seconds not given become 0.
  const Case cases[] = {
      {"en_US", false, "3/4/2025", At(2025, 3, 4, 15, 4, 5), ""},
      {"en_US", false, "3/4/25", At(2025, 3, 4, 15, 4, 5), ""},           // century guessed
      {"en_US", false, "3/4/2025 at noon", At(2025, 3, 4, 15, 4, 5), ""},  // left over
      {"en_US", false, "1850-06-01", At(1850, 6, 1, 15, 4, 5), ""},       // a foreign form
      {"de_DE", false, "4.3.2100", At(2100, 3, 4, 15, 4, 5), ""},
      {"en_US", false, "2/30/2025", std::nullopt, "DATE::SetDateFromString Error: Invalid date string.\r"},
      {"en_US", false, "soon", std::nullopt, "DATE::SetDateFromString Error: Invalid date string.\r"},
      {"en_US", false, "", std::nullopt, "DATE::SetDateFromString Error: Invalid date string.\r"},
      {"en_US", false, nullptr, std::nullopt, "DATE::SetDateFromString Error: Invalid date string.\r"},
      {"en_US", true, "7:08:09 PM", At(2024, 1, 2, 19, 8, 9), ""},
      {"en_US", true, "7:08 PM sharp", At(2024, 1, 2, 19, 8), ""},  // left over
      {"en_US", true, "19:08", At(2024, 1, 2, 19, 8), ""},          // a foreign form
      {"de_DE", true, "9:05:30", At(2024, 1, 2, 9, 5, 30), ""},
      {"en_US", true, "25:00", std::nullopt, "DATE::SetTimeFromString Error: Invalid time string.\r"},
      {"en_US", true, "noon", std::nullopt, "DATE::SetTimeFromString Error: Invalid time string.\r"},
      {"en_US", true, nullptr, std::nullopt, "DATE::SetTimeFromString Error: Invalid time string.\r"},
  };
  for (const Case& c : cases) {
    // New York is five hours behind GMT on this day, so a text wrongly read as GMT would give a
    // visibly shifted result.
    host.SetConventions(c.locale, "America/New_York");
    PeloDate& date = NewDate(start);
    ReportErrors();
    if (c.time)
      date.SetTimeFromString(c.text);
    else
      date.SetDateFromString(c.text);
    // Lets a failure message tell a missing string from an empty one.
    const char* text = c.text ? c.text : "(none)";
    EXPECT_EQ(date.Time(), c.result.value_or(start)) << c.locale << " '" << text << "'";
    EXPECT_EQ(Messages(), c.error) << c.locale << " '" << text << "'";
  }
}

// A date the text names goes through SetDate, with its own trace.
TEST_F(DateTest, AcceptedTextGoesThroughTheSetter) {
  PeloDate& date = NewDate(0);
  // This level writes method names without states, so the calls appear in order: the text method
  // first, then the setter it hands the result to.
  context.messageReportLevel = message_level::kMethod;
  date.SetDateFromString("3/4/2025");
  date.SetTimeFromString("7:08 PM");
  EXPECT_EQ(Messages(), "DATE::SetDateFromString\rDATE::SetDate\rDATE::SetTimeFromString\rDATE::SetTime\r");
}

// ---- today and now ----

TEST_F(DateTest, TodayAndNowTakeTheirHalfFromTheHostClock) {
  PeloDate& date = NewDate(At(1850, 6, 1, 12), false);
  context.messageReportLevel = message_level::kMethod;
  // Replaces the day and keeps 12:00; SetToNow then does the reverse, so it takes both calls to
  // reach the full clock reading.
  date.SetToToday();
  EXPECT_EQ(date.Time(), At(2024, 1, 2, 12));
  date.SetToNow();
  EXPECT_EQ(date.Time(), At(2024, 1, 2, 15, 4, 5));
  EXPECT_FALSE(date.IsLocal());
  // They trace only as the setters they call.
  EXPECT_EQ(Messages(), "DATE::SetDate\rDATE::SetTime\r");

  // 9 hours and 1 second after 15:04:05 is 24:04:06, so the clock has crossed midnight.
  host.SetClockTicks(60 * (9 * 3600 + 1));  // to 3 January, 00:04:06
  date.SetToNow();
  // Still 2 January although the clock is on the 3rd, since SetToNow changes the time of day
  // alone. SetToToday has to follow to move the day.
  EXPECT_EQ(date.Time(), At(2024, 1, 2, 0, 4, 6));
  date.SetToToday();
  EXPECT_EQ(date.Time(), At(2024, 1, 3, 0, 4, 6));
}

// ---- commands ----

using component_testing::ComponentFixture;
using component_testing::ExpectMethodTrace;
using component_testing::Parameter;
using component_testing::RecordingCookieStore;
using platform::FourCC;
using player::VariableValue;

constexpr int32_t kDate = 0x1B000001;
constexpr int32_t kOther = 0x1B000002;
// Stands for a date that no earlier command in the test has made, so its first use must create it.
constexpr int32_t kNewDate = 0x1B000009;
constexpr int32_t kList = 0x18000001;

// Drives dates as a movie would: a command names its date by id, and results land in numbered
// variables that the tests read back.
class DateCommandTest : public ComponentFixture {
 protected:
  // The player's clock starts at 1904 here, and its conventions are the default ones.
  void SetDateTime(int32_t id, int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                   int32_t second) {
    // The command takes day, month, year, the reverse of this helper's order. It also makes the
    // date if the id has none yet; the second command then fills in the time of day.
    Send(FourCC("WC11"), {id, day, month, year});
    Send(FourCC("WC12"), {id, hour, minute, second});
  }
  // Numbers are compared as floats. The ones expected here are whole and far below 2^24, so they
  // are exact.
  std::optional<VariableValue> Number(float value) { return VariableValue(value); }
  std::optional<VariableValue> Text(std::string text) { return VariableValue(std::move(text)); }
};

TEST_F(DateCommandTest, NewDateHoldsTheHostClock) {
  // Nothing has used this id before, so the command makes the date, which takes the clock's 0 as a
  // local time.
  Send(FourCC("WC06"), {kNewDate, 1});
  EXPECT_EQ(Variable(1), Text(StorageText(0, true)));
  // 120 ticks are 2 seconds, which SetToNow must then bring into the date.
  host.Timers().Advance(120);
  Send(FourCC("WC1H"), {kNewDate});
  Send(FourCC("WC1="), {kNewDate, 2});
  EXPECT_EQ(Variable(2), Number(2));
}

TEST_F(DateCommandTest, CommandsTakeTheirParametersInOrder) {
  SetDateTime(kDate, 2024, 2, 29, 15, 4, 5);
  struct Case {
    uint32_t code;
    std::optional<VariableValue> result;
  };
  const Case cases[] = {
      {FourCC("WC18"), Number(60)},   {FourCC("WC19"), Number(5)},    {FourCC("WC1:"), Number(2)},
      {FourCC("WC1;"), Number(15)},   {FourCC("WC1<"), Number(4)},    {FourCC("WC1="), Number(5)},
      {FourCC("WC1>"), Number(2024)}, {FourCC("WC1?"), Number(0)},    {FourCC("WC1B"), Number(29)},
  };
  // A fresh variable for each command, so one that writes nothing cannot pass on the result of the
  // one before.
  int32_t variable = 10;
  for (const Case& c : cases) {
    Send(c.code, {kDate, variable});
    EXPECT_EQ(Variable(variable), c.result) << platform::FourCCToText(c.code);
    ++variable;
  }
  // The form comes before the variable for the result; swapped, the text would end up in variable
  // 1.
  Send(FourCC("WC15"), {kDate, 1, 30});
  EXPECT_EQ(Variable(30), Text("Thursday, February 29, 2024"));
  Send(FourCC("WC16"), {kDate, 0, 31});
  EXPECT_EQ(Variable(31), Text("3:04" + kNarrowNoBreakSpace + "PM"));
  // Sets both halves from text and reads them back through the storage text, which shows day, time
  // and flag in one go.
  Send(FourCC("WC13"), {kDate, std::string("3/4/2025")});
  Send(FourCC("WC14"), {kDate, std::string("7:08:09 AM")});
  Send(FourCC("WC06"), {kDate, 32});
  EXPECT_EQ(Variable(32), Text(StorageText(At(2025, 3, 4, 7, 8, 9), true)));
}

TEST_F(DateCommandTest, DifferencesAndEqualityOfTwoDates) {
  SetDateTime(kDate, 2024, 1, 3, 11, 0, 0);
  SetDateTime(kOther, 2024, 1, 1, 12, 0, 0);
  // The days go to the first variable and the remaining seconds to the second: 47 hours are 1 and
  // 82800.
  Send(FourCC("WC1F"), {kDate, kOther, 10, 11});
  EXPECT_EQ(Variable(10), Number(1));
  EXPECT_EQ(Variable(11), Number(82800));
  Send(FourCC("WC1F"), {kOther, kDate, 12, 13});
  EXPECT_EQ(Variable(12), Number(-1));
  EXPECT_EQ(Variable(13), Number(-82800));
  Send(FourCC("WC1E"), {kOther, kDate, 14});
  EXPECT_EQ(Variable(14), Number(-1));
  Send(FourCC("WC17"), {kDate, kOther, 15});
  EXPECT_EQ(Variable(15), Number(0));
  Send(FourCC("WC17"), {kDate, kDate, 16});
  EXPECT_EQ(Variable(16), Number(1));
}

TEST_F(DateCommandTest, SubtractingBelowZeroMakesANegativeSpan) {
  SetDateTime(kDate, 2024, 1, 1, 0, 0, 0);
  SetDateTime(kOther, 2025, 1, 1, 0, 0, 0);
  // 2024 has 366 days, so taking 1 January 2025 from 1 January 2024 leaves a span of -366 days in
  // the date itself.
  Send(FourCC("WC1A"), {kDate, kOther});
  Send(FourCC("WC1?"), {kDate, 10});
  EXPECT_EQ(Variable(10), Number(1));
  Send(FourCC("WC1E"), {kDate, kNewDate, 11});  // a new date holds 1904: a span of -366 days
  EXPECT_EQ(Variable(11), Number(-366));
  // The first Add undoes the subtraction and gives back 1 January 2024; the second counts on from
  // there, so the time is well above zero.
  Send(FourCC("WC1@"), {kDate, kOther});
  Send(FourCC("WC1@"), {kDate, kOther});
  Send(FourCC("WC1?"), {kDate, 12});
  EXPECT_EQ(Variable(12), Number(0));
}

TEST_F(DateCommandTest, AddDaysAndSecondsMoveTheTime) {
  // The date is made by this command and starts at 0. 30000 days are 2592000000 seconds, above
  // 2^31, so the sum must not pass through signed 32 bits.
  Send(FourCC("WC1D"), {kDate, 30000});
  Send(FourCC("WC1C"), {kDate, -1});
  Send(FourCC("WC06"), {kDate, 10});
  EXPECT_EQ(Variable(10), Text(StorageText(30000 * int64_t{86400} - 1, true)));
}

TEST_F(DateCommandTest, AnObjectThatIsNoDateWritesZeroAndReportsIt) {
  Send(FourCC("W914"), {kList});
  SetDateTime(kDate, 2024, 1, 3, 11, 0, 0);
  // Filled with 7 first, so a 0 afterwards proves that the failed command wrote its result and did
  // not just leave the variable alone.
  for (int32_t variable : {10, 11, 12, 13}) movie.Sprite(kCallingTrack).SetActionVariable(variable, 7);
  SetMessageLevel(1);
  // Emptied after the setup, so the text compared below comes from the two difference commands
  // alone.
  controller.shown.clear();
  Send(FourCC("WC1E"), {kDate, kList, 10});
  Send(FourCC("WC1F"), {kDate, kList, 11, 12});
  EXPECT_EQ(Variable(10), Number(0));
  EXPECT_EQ(Variable(11), Number(0));
  EXPECT_EQ(Variable(12), Number(0));
  EXPECT_EQ(ShownText(), "DATE::GetDiffDays Error: Invalid object.\rDATE::GetDiffDaysSeconds Error: Invalid object.\r");

  // IsEqualTo looks its object up and makes none.
  controller.shown.clear();
  // The contrast is with WC1E, which makes a date for a second id it does not know, as the span of
  // -366 days above relies on.
  Send(FourCC("WC17"), {kDate, kNewDate, 13});
  EXPECT_EQ(Variable(13), Number(0));
  EXPECT_EQ(Globals().objects.Find(static_cast<ObjectID>(kNewDate)), nullptr);
  EXPECT_EQ(ShownText(), "DATE::IsEqualTo Error: Invalid object.\r");
}

// Every date command at message level 4: its own name, and the "Out: " state only when
// it changes the date.
struct DateTraceCase {
  const char* label;
  uint32_t code;
  std::vector<Parameter> parameters;
  const char* entry;  // null for a command that traces nothing
  // Also true for the refused SetDate of 31 February: the state is written after the attempt, even
  // if it equals the one before.
  bool changes;
};

// GoogleTest prints the parameter of a failing test through this operator; without it the message
// would show raw bytes.
std::ostream& operator<<(std::ostream& out, const DateTraceCase& c) { return out << c.label; }

class DateTraceTest : public ComponentFixture, public testing::WithParamInterface<DateTraceCase> {
 protected:
  // Makes both dates before the level goes up and then empties the shown text, so a case sees the
  // trace of its own command and nothing from the setup.
  void SetUp() override {
    ComponentFixture::SetUp();
    Context().cookieStore = &cookies;
    // Stored under the names the SetFromCookie case asks for, and different from the date's state,
    // so loading it makes a real change.
    cookies.cookies[{"app", "date"}] = StorageText(5, false);
    Send(FourCC("WC11"), {kDate, 2, 1, 2024});
    Send(FourCC("WC11"), {kOther, 1, 1, 2024});
    SetMessageLevel(4);
    controller.shown.clear();
  }
  // Reads the object directly, because asking by command would add a trace of its own. The date
  // must exist, which SetUp sees to.
  std::string State() { return Globals().objects.Find(static_cast<ObjectID>(kDate))->GetStorageText(); }

  RecordingCookieStore cookies;
};

TEST_P(DateTraceTest, AnnouncesItselfAndReportsWhetherItChanged) {
  const DateTraceCase& c = GetParam();
  // Taken before the command is sent, since the expected trace may need the old state as well as
  // the new one.
  const std::string before = State();
  Send(c.code, c.parameters);
  const std::string shown = ShownText();
  ExpectMethodTrace(shown, c.entry, before, State(), c.changes);
}

// Each row has kDate as its first parameter, because State() looks at that object alone. Variables
// 10 and 11 merely receive results. A nullptr entry means that the command must stay silent even
// at this level.
const DateTraceCase kDateTraceCases[] = {
    {"SetDate", FourCC("WC11"), {kDate, 3, 1, 2024}, "DATE::SetDate", true},
    {"SetDate fails", FourCC("WC11"), {kDate, 31, 2, 2024}, "DATE::SetDate", true},
    {"SetTime", FourCC("WC12"), {kDate, 1, 2, 3}, "DATE::SetTime", true},
    {"SetDateFromString", FourCC("WC13"), {kDate, std::string("1/5/2024")}, "DATE::SetDateFromString", true},
    {"SetTimeFromString", FourCC("WC14"), {kDate, std::string("1:02 AM")}, "DATE::SetTimeFromString", true},
    {"GetDateAsString", FourCC("WC15"), {kDate, 0, 10}, "DATE::GetDateAsString", false},
    {"GetTimeAsString", FourCC("WC16"), {kDate, 0, 10}, "DATE::GetTimeAsString", false},
    {"IsEqualTo", FourCC("WC17"), {kDate, kOther, 10}, "DATE::IsEqualTo", false},
    {"GetDayInYear", FourCC("WC18"), {kDate, 10}, "DATE::GetDayInYear", false},
    {"GetDayOfWeek", FourCC("WC19"), {kDate, 10}, "DATE::GetDayOfWeek", false},
    {"GetMonth", FourCC("WC1:"), {kDate, 10}, "DATE::GetMonth", false},
    {"GetHours", FourCC("WC1;"), {kDate, 10}, "DATE::GetHours", false},
    {"GetMinutes", FourCC("WC1<"), {kDate, 10}, "DATE::GetMinutes", false},
    {"GetSeconds", FourCC("WC1="), {kDate, 10}, "DATE::GetSeconds", false},
    {"GetYear", FourCC("WC1>"), {kDate, 10}, "DATE::GetYear", false},
    {"IsNegative", FourCC("WC1?"), {kDate, 10}, "DATE::IsNegative", false},
    {"Add", FourCC("WC1@"), {kDate, kOther}, "DATE::Add", true},
    {"Subtract", FourCC("WC1A"), {kDate, kOther}, "DATE::Subtract", true},
    {"GetDay", FourCC("WC1B"), {kDate, 10}, "DATE::GetDay", false},
    {"add seconds", FourCC("WC1C"), {kDate, 5}, nullptr, false},
    {"add days", FourCC("WC1D"), {kDate, 5}, nullptr, false},
    {"GetDiffDays", FourCC("WC1E"), {kDate, kOther, 10}, "DATE::GetDiffDays", false},
    {"GetDiffDaysSeconds", FourCC("WC1F"), {kDate, kOther, 10, 11}, "DATE::GetDiffDaysSeconds", false},
    {"today", FourCC("WC1G"), {kDate}, "DATE::SetDate", true},
    {"now", FourCC("WC1H"), {kDate}, "DATE::SetTime", true},
    {"SetFromObject", FourCC("WC01"), {kDate, kOther}, "DATE::SetFromObject", true},
    {"SetFromCookie", FourCC("WC02"), {kDate, std::string("app"), std::string("date")}, "DATE::SetFromCookie", true},
    {"GetStorage", FourCC("WC05"), {kDate, 10}, "DATE::GetStorage", false},
};
// Each row runs as a test of its own with a new fixture, so the changes one command makes cannot
// reach the next.
INSTANTIATE_TEST_SUITE_P(Date, DateTraceTest, testing::ValuesIn(kDateTraceCases));

TEST_F(DateCommandTest, StorageSizeAndCookiesOfADate) {
  RecordingCookieStore cookies;
  Context().cookieStore = &cookies;
  SetDateTime(kDate, 1850, 6, 1, 12, 0, 0);
  Send(FourCC("WC05"), {kDate, 10});
  EXPECT_EQ(Variable(10), Number(8));
  Send(FourCC("WC03"), {kDate, std::string("app"), std::string("when")});
  EXPECT_EQ((cookies.cookies[{"app", "when"}]), StorageText(At(1850, 6, 1, 12), true));
  // Loads what kDate saved into a date not used before, so the equality that follows shows the
  // time survived the trip through the cookie, even from before 1904.
  Send(FourCC("WC02"), {kOther, std::string("app"), std::string("when")});
  Send(FourCC("WC17"), {kOther, kDate, 11});
  EXPECT_EQ(Variable(11), Number(1));
  // The store is a local variable and ends with this function, while the context lives on in the
  // fixture, so the pointer has to be taken back.
  Context().cookieStore = nullptr;
}

}  // namespace
}  // namespace pelo
