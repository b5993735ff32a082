// Dates as text, per call, each beside ICU called directly for the same work: writing a
// date in the short and the long form and a time with seconds, reading a short date, a
// long date and a time, and turning UTC into local time. The floors keep one ready ICU
// object for their one form, as the platform keeps its forms per locale.

#include <benchmark/benchmark.h>

#include <unicode/basictz.h>
#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "platform/date_text.h"
#include "pelo/platform/dates.h"

namespace pelo::bench {
namespace {

using platform::DateForm;
using platform::LongDateTime;

// Times the platform's writing, reading and zone conversion of dates against the same work done by
// ICU. The benchmarks draw on one table of seeded random times, stepped through by a counter that
// wraps, so a measurement and its floor meet the same inputs in the same order. ICU formats, texts
// and zones are prepared before the timed loop. For reading, ICU first writes the table out as
// text and both sides then parse those texts. The ICU calls spell out the locale and zone again,
// so a change to these conventions must be made there too.
const platform::DateConventions kConventions{"en_US", "America/New_York"};
constexpr size_t kTimeCount = 1024;

// Times spread over 1900 to 2100.
const std::vector<LongDateTime>& Times() {
  // Built on the first call and then shared, so drawing the times falls outside the timed loops,
  // which fetch the reference before they start.
  static const std::vector<LongDateTime> times = [] {
    std::mt19937_64 random(kSeed);
    // The bounds need a signed type wider than 32 bits: the lower one is negative and the upper
    // one is above 4294967295.
    std::uniform_int_distribution<LongDateTime> anyTime(-126230400, 6185203200);
    std::vector<LongDateTime> built(kTimeCount);
    for (LongDateTime& time : built) time = anyTime(random);
    return built;
  }();
  return times;
}

// The caller owns the format, since ICU's factories hand over a new object. The flag picks a time
// of day instead of a date, in the given style.
std::unique_ptr<icu::DateFormat> ICUDateFormat(icu::DateFormat::EStyle style, bool time = false) {
  std::unique_ptr<icu::DateFormat> format(time ? icu::DateFormat::createTimeInstance(style, icu::Locale("en_US"))
                                               : icu::DateFormat::createDateInstance(style, icu::Locale("en_US")));
  // The times carry no zone of their own. Left alone, ICU would shift them into the machine's
  // default zone, and a time near midnight could come out as the day before or after. setTimeZone
  // copies the shared GMT object, which must not be deleted.
  format->setTimeZone(*icu::TimeZone::getGMT());
  return format;
}

// ---- writing ----

void DateString(benchmark::State& state, DateForm form) {
  const std::vector<LongDateTime>& times = Times();
  size_t next = 0;
  for (auto _ : state) {
    std::optional<std::string> text = platform::LongDateString(times[next++ % kTimeCount], form, kConventions);
    benchmark::DoNotOptimize(text);
  }
}

// The UTF-8 conversion is part of the timed work because the platform call also ends in a
// std::string; without it the floor would stop at ICU's UTF-16 text.
void ICUFormat(benchmark::State& state, icu::DateFormat& format) {
  const std::vector<LongDateTime>& times = Times();
  size_t next = 0;
  for (auto _ : state) {
    // Both strings are new in each pass because format and toUTF8String append to what they are
    // given.
    icu::UnicodeString text;
    format.format(platform::MillisecondsSince1970(times[next++ % kTimeCount]), text);
    std::string bytes;
    text.toUTF8String(bytes);
    benchmark::DoNotOptimize(bytes);
  }
}

void BM_DateText_ShortDate(benchmark::State& state) { DateString(state, DateForm::kShortDate); }
BENCHMARK(BM_DateText_ShortDate);

void BM_DateText_ShortDate_ICUFloor(benchmark::State& state) {
  // The temporary format lives until the end of this full expression, so the reference stays good
  // for the whole run.
  ICUFormat(state, *ICUDateFormat(icu::DateFormat::kShort));
}
BENCHMARK(BM_DateText_ShortDate_ICUFloor);

void BM_DateText_LongDate(benchmark::State& state) { DateString(state, DateForm::kLongDate); }
BENCHMARK(BM_DateText_LongDate);

void BM_DateText_LongDate_ICUFloor(benchmark::State& state) {
  // kFull is the ICU style that includes the weekday, so it stands against the long form here
  // rather than ICU's own kLong.
  ICUFormat(state, *ICUDateFormat(icu::DateFormat::kFull));
}
BENCHMARK(BM_DateText_LongDate_ICUFloor);

void BM_DateText_TimeWithSeconds(benchmark::State& state) {
  const std::vector<LongDateTime>& times = Times();
  size_t next = 0;
  for (auto _ : state) {
    std::optional<std::string> text = platform::LongTimeString(times[next++ % kTimeCount], true, kConventions);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_DateText_TimeWithSeconds);

void BM_DateText_TimeWithSeconds_ICUFloor(benchmark::State& state) {
  // The medium time style is the shortest one in en_US that shows seconds; kShort stops at the
  // minutes.
  ICUFormat(state, *ICUDateFormat(icu::DateFormat::kMedium, true));
}
BENCHMARK(BM_DateText_TimeWithSeconds_ICUFloor);

// ---- reading ----

// Each text as the locale writes it, so that the floor, which knows the form, reads it too.
std::vector<std::string> Written(icu::DateFormat& format) {
  std::vector<std::string> texts;
  for (LongDateTime time : Times()) {
    icu::UnicodeString text;
    format.format(platform::MillisecondsSince1970(time), text);
    // The empty string is added first and then filled in place, which saves a copy.
    texts.emplace_back();
    text.toUTF8String(texts.back());
  }
  return texts;
}

// Checks only that a text was readable, not which date came back. A short en_US date has a
// two-digit year, so 1924 and 2024 are written alike and the original time can't be recovered from
// it. The texts must not be empty, because the counter is taken modulo their number.
void Read(benchmark::State& state, const std::vector<std::string>& texts, bool timeOfDay) {
  size_t next = 0;
  for (auto _ : state) {
    const std::string& text = texts[next++ % texts.size()];
    platform::DateTextResult read =
        timeOfDay ? platform::StringToTime(text, kConventions) : platform::StringToDate(text, kConventions);
    // An unreadable text turns the run into an error, so that the time of a failed parse is not
    // reported as a result.
    if (!platform::IsUsableDateTextStatus(read.status)) state.SkipWithError("not read");
    benchmark::DoNotOptimize(read);
  }
}

void ICURead(benchmark::State& state, const std::vector<std::string>& texts, icu::DateFormat& format) {
  size_t next = 0;
  for (auto _ : state) {
    const std::string& bytes = texts[next++ % texts.size()];
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(bytes);
    // Parsing starts at this position and moves it, so each text needs a new one set to 0.
    icu::ParsePosition position(0);
    UDate date = format.parse(text, position);
    // The error index is the test because parse returns 0 on failure, which is also the valid date
    // at the start of 1970. It stays at -1 when the text was read.
    if (position.getErrorIndex() >= 0) state.SkipWithError("not read");
    benchmark::DoNotOptimize(date);
  }
}

void BM_DateText_ReadShortDate(benchmark::State& state) {
  Read(state, Written(*ICUDateFormat(icu::DateFormat::kShort)), false);
}
BENCHMARK(BM_DateText_ReadShortDate);

void BM_DateText_ReadShortDate_ICUFloor(benchmark::State& state) {
  auto format = ICUDateFormat(icu::DateFormat::kShort);
  // One format both writes the texts and reads them back, so the pattern is sure to match.
  ICURead(state, Written(*format), *format);
}
BENCHMARK(BM_DateText_ReadShortDate_ICUFloor);

// The long form is the locale's fourth: three others fail first.
void BM_DateText_ReadLongDate(benchmark::State& state) {
  Read(state, Written(*ICUDateFormat(icu::DateFormat::kFull)), false);
}
BENCHMARK(BM_DateText_ReadLongDate);

void BM_DateText_ReadLongDate_ICUFloor(benchmark::State& state) {
  auto format = ICUDateFormat(icu::DateFormat::kFull);
  ICURead(state, Written(*format), *format);
}
BENCHMARK(BM_DateText_ReadLongDate_ICUFloor);

void BM_DateText_ReadTime(benchmark::State& state) {
  Read(state, Written(*ICUDateFormat(icu::DateFormat::kMedium, true)), true);
}
BENCHMARK(BM_DateText_ReadTime);

void BM_DateText_ReadTime_ICUFloor(benchmark::State& state) {
  auto format = ICUDateFormat(icu::DateFormat::kMedium, true);
  ICURead(state, Written(*format), *format);
}
BENCHMARK(BM_DateText_ReadTime_ICUFloor);

// ---- zones and fields ----

void BM_Dates_UTCToLocal(benchmark::State& state) {
  const std::vector<LongDateTime>& times = Times();
  size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(platform::ConvertUTCToLocalTime(times[next++ % kTimeCount], kConventions));
  }
}
BENCHMARK(BM_Dates_UTCToLocal);

void BM_Dates_UTCToLocal_ICUFloor(benchmark::State& state) {
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone("America/New_York"));
  const std::vector<LongDateTime>& times = Times();
  size_t next = 0;
  for (auto _ : state) {
    // Reset for each call, because ICU functions return at once when handed a status that already
    // holds a failure.
    UErrorCode status = U_ZERO_ERROR;
    int32_t raw = 0;
    int32_t daylight = 0;
    LongDateTime time = times[next++ % kTimeCount];
    // The false says that the time is UTC, not local. The two offsets come back separately in
    // milliseconds: in a New York winter -18000000 and 0, in summer -18000000 and 3600000, which
    // the next line turns into -18000 or -14400 seconds.
    zone->getOffset(platform::MillisecondsSince1970(time), false, raw, daylight, status);
    benchmark::DoNotOptimize(time + (raw + daylight) / 1000);
  }
}
BENCHMARK(BM_Dates_UTCToLocal_ICUFloor);

// The same table, now taken as New York local times. Few random times fall in an hour that a
// daylight change skips or repeats, so this is the cost of the ordinary case.
void BM_Dates_LocalToUTC(benchmark::State& state) {
  const std::vector<LongDateTime>& times = Times();
  size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(platform::ConvertLocalTimeToUTC(times[next++ % kTimeCount], kConventions));
  }
}
BENCHMARK(BM_Dates_LocalToUTC);

void BM_Dates_LongSecondsToDate(benchmark::State& state) {
  const std::vector<LongDateTime>& times = Times();
  size_t next = 0;
  for (auto _ : state) benchmark::DoNotOptimize(platform::LongSecondsToDate(times[next++ % kTimeCount]));
}
BENCHMARK(BM_Dates_LongSecondsToDate);

// The same fields from an ICU calendar.
void BM_Dates_LongSecondsToDate_ICUFloor(benchmark::State& state) {
  UErrorCode status = U_ZERO_ERROR;
  // The calendar takes ownership of the zone it is given, hence the clone of the shared GMT
  // object.
  std::unique_ptr<icu::Calendar> calendar(
      icu::Calendar::createInstance(icu::TimeZone::getGMT()->clone(), icu::Locale("en_US"), status));
  const std::vector<LongDateTime>& times = Times();
  size_t next = 0;
  for (auto _ : state) {
    // setTime only stores the time and marks the fields stale; the first get computes them.
    // Without the reads below, the floor would leave out the work it is there to measure.
    calendar->setTime(platform::MillisecondsSince1970(times[next++ % kTimeCount]), status);
    // The sum means nothing in itself. It gives every field read a use, so that none can be
    // dropped.
    int32_t sum = 0;
    for (UCalendarDateFields field : {UCAL_ERA, UCAL_YEAR, UCAL_MONTH, UCAL_DATE, UCAL_HOUR_OF_DAY, UCAL_MINUTE,
                                      UCAL_SECOND, UCAL_DAY_OF_WEEK, UCAL_DAY_OF_YEAR, UCAL_WEEK_OF_YEAR, UCAL_AM_PM}) {
      sum += calendar->get(field, status);
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_Dates_LongSecondsToDate_ICUFloor);

}  // namespace
}  // namespace pelo::bench
