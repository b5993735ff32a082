/*
 * Checks the conversion between clock times and localized text in both directions. Writing turns a
 * count of seconds, with 0 at the start of 1904, into a date or time string, or into nothing when
 * the time or form is out of range. Reading turns text into a record of fields plus a status, in
 * which warnings can be combined and leave the fields usable, while fatal values do not. Tables of
 * cases pin down each direction by itself, and the round trips then feed written text back to the
 * reader under the same conventions.
 */
#include "platform/date_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <optional>
#include <string>

namespace pelo::platform {
namespace {

// Tuesday 2 January 2024, 15:04:05.
constexpr LongDateTime kJanuary2nd2024 = 3787052645;
// The expected en_US times have this character before PM. An ordinary space looks the same but
// would not compare equal.
constexpr const char* kNarrowNoBreakSpace = "\u202F";

// The zone is fixed because it does not affect the result, as a test below shows.
DateConventions In(const char* locale) { return {locale, "Etc/UTC"}; }

// Arguments must fit in 16 bits, because the casts narrow without notice. Year 0 is allowed and
// stands for 1 BC.
LongDateTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  LongDateRecord fields;
  fields.year = static_cast<int16_t>(year);
  fields.month = static_cast<int16_t>(month);
  fields.day = static_cast<int16_t>(day);
  fields.hour = static_cast<int16_t>(hour);
  fields.minute = static_cast<int16_t>(minute);
  fields.second = static_cast<int16_t>(second);
  return ValidDate(fields, kDateFields | kTimeFields).value();
}

// The year is not padded, so year 3 gives "3-01-02" in the tables below. The buffer is large
// enough for any 16-bit field values.
std::string DateOf(const LongDateRecord& fields) {
  char text[32];
  std::snprintf(text, sizeof text, "%d-%02d-%02d", fields.year, fields.month, fields.day);
  return text;
}

// Hours are on the 24-hour clock, whatever the locale of the text that was read.
std::string TimeOf(const LongDateRecord& fields) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", fields.hour, fields.minute, fields.second);
  return text;
}

// ---- writing ----

TEST(DateTextTest, WritesEveryFormInTheLocalesWay) {
  struct Case {
    const char* locale;
    const char* shortDate;
    const char* longDate;
    const char* abbreviatedDate;
    std::string time;
    std::string timeWithSeconds;
  };
  const std::string pm = std::string(kNarrowNoBreakSpace) + "PM";
  // Locales differ in the year of the short date: en_US and de_DE write two digits, fr_FR and
  // ja_JP four. That decides whether reading such text back has to guess the century.
  const Case cases[] = {
      {"en_US", "1/2/24", "Tuesday, January 2, 2024", "Tue, Jan 2, 2024", "3:04" + pm, "3:04:05" + pm},
      {"de_DE", "02.01.24", "Dienstag, 2. Januar 2024", "Di., 2. Jan. 2024", "15:04", "15:04:05"},
      {"fr_FR", "02/01/2024", "mardi 2 janvier 2024", "mar. 2 janv. 2024", "15:04", "15:04:05"},
      {"ja_JP", "2024/01/02", "2024年1月2日火曜日", "2024年1月2日(火)", "15:04", "15:04:05"},
      {"en_US_POSIX", "1/2/24", "Tuesday, January 2, 2024", "Tue, Jan 2, 2024", "3:04" + pm, "3:04:05" + pm},
      // Thai dates count Buddhist years, 543 ahead.
      {"th_TH", "2/1/67", "วันอังคารที่ 2 มกราคม พ.ศ. 2567", "อ. 2 ม.ค. 2567", "15:04", "15:04:05"},
  };
  for (const Case& c : cases) {
    // The writers return an optional. An empty one never equals a string, so a failure to write
    // shows up as a mismatch.
    EXPECT_EQ(LongDateString(kJanuary2nd2024, DateForm::kShortDate, In(c.locale)), c.shortDate) << c.locale;
    EXPECT_EQ(LongDateString(kJanuary2nd2024, DateForm::kLongDate, In(c.locale)), c.longDate) << c.locale;
    EXPECT_EQ(LongDateString(kJanuary2nd2024, DateForm::kAbbreviatedDate, In(c.locale)), c.abbreviatedDate)
        << c.locale;
    EXPECT_EQ(LongTimeString(kJanuary2nd2024, false, In(c.locale)), c.time) << c.locale;
    EXPECT_EQ(LongTimeString(kJanuary2nd2024, true, In(c.locale)), c.timeWithSeconds) << c.locale;
  }
}

TEST(DateTextTest, WritesDatesFarFrom1904) {
  struct Case {
    const char* locale;
    LongDateTime time;
    DateForm form;
    const char* text;
  };
  // Time -1 is the last second of 1903, so the day has to be rounded down rather than toward zero.
  // The 2040 entry is 4294967296 seconds after the start of 1904, one more than 32 unsigned bits
  // can hold.
  const Case cases[] = {
      {"en_US", -1, DateForm::kShortDate, "12/31/03"},
      {"en_US", At(1850, 6, 1, 12), DateForm::kLongDate, "Saturday, June 1, 1850"},
      {"en_US", At(1500, 1, 1), DateForm::kLongDate, "Monday, January 1, 1500"},  // no Julian calendar
      {"en_US", At(2100, 3, 1), DateForm::kAbbreviatedDate, "Mon, Mar 1, 2100"},
      {"de_DE", At(3000, 7, 1, 12), DateForm::kLongDate, "Dienstag, 1. Juli 3000"},
      {"de_DE", At(2040, 2, 6, 6, 28, 16), DateForm::kShortDate, "06.02.40"},
      {"fr_FR", At(9999, 12, 31), DateForm::kShortDate, "31/12/9999"},
      // The forms name the year of the era without the era: 1 BC shows as 1.
      {"en_US", At(0, 12, 31), DateForm::kLongDate, "Sunday, December 31, 1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LongDateString(c.time, c.form, In(c.locale)), c.text) << c.locale << ' ' << c.time;
  }
  // -1 splits into day -1 and second 86399 of that day, which is 23:59:59. A plain remainder would
  // be negative.
  EXPECT_EQ(LongTimeString(-1, true, In("de_DE")), "23:59:59");
  EXPECT_EQ(LongTimeString(At(1850, 6, 1, 0, 5), false, In("fr_FR")), "00:05");
}

TEST(DateTextTest, WritesNothingOutsideTheCalendarSpan) {
  // Both limits belong to the span, so the first failures are one second beyond them. The extremes
  // of the type check that the range test comes before any arithmetic that could overflow.
  for (LongDateTime time : {kEarliestCalendarTime - 1, kLatestCalendarTime + 1,
                            std::numeric_limits<LongDateTime>::min(), std::numeric_limits<LongDateTime>::max()}) {
    EXPECT_FALSE(LongDateString(time, DateForm::kLongDate, In("en_US"))) << time;
    EXPECT_FALSE(LongTimeString(time, true, In("en_US"))) << time;
  }
  EXPECT_TRUE(LongDateString(kLatestCalendarTime, DateForm::kLongDate, In("en_US")));
  // The time is a good one here, so the empty result is due to the form value alone, which names
  // none of the three forms.
  EXPECT_FALSE(LongDateString(kJanuary2nd2024, static_cast<DateForm>(3), In("en_US")));
}

// The zone of the conventions plays no part: the clock reading is shown as it is.
TEST(DateTextTest, ShowsTheClockReadingWhateverTheZone) {
  // Applying the zone would shift the hour: New York is five hours behind UTC in January. The last
  // name is no real zone and must not make the call fail either.
  for (const char* zone : {"Etc/UTC", "Australia/Sydney", "America/New_York", "Nowhere/Land"}) {
    EXPECT_EQ(LongTimeString(kJanuary2nd2024, true, {"de_DE", zone}), "15:04:05") << zone;
  }
}

// Locale names that name nothing still give the library's neutral forms, which read back.
TEST(DateTextTest, UnknownLocalesFallBackToNeutralForms) {
  // The last name needs its explicit length of 7. Without it the string would end at the zero byte
  // and be plain de_DE.
  for (const std::string& locale : {std::string("xx_YY"), std::string(), std::string("!!"), std::string(300, 'a'),
                                    std::string("de_DE\0x", 7)}) {
    for (DateForm form : {DateForm::kShortDate, DateForm::kLongDate, DateForm::kAbbreviatedDate}) {
      std::optional<std::string> text = LongDateString(kJanuary2nd2024, form, {locale, "Etc/UTC"});
      ASSERT_TRUE(text && !text->empty()) << locale.size();
      DateTextResult read = StringToDate(*text, {locale, "Etc/UTC"});
      // Warnings are accepted here, since a neutral form may write a year that the reader has to
      // guess at.
      EXPECT_TRUE(IsUsableDateTextStatus(read.status)) << *text;
      EXPECT_EQ(DateOf(read.fields), "2024-01-02") << *text;
    }
  }
}

// ---- reading ----

struct ReadingCase {
  const char* locale;
  std::string text;
  DateTextStatus status;
  const char* fields;  // the date or the time read
};

TEST(DateTextTest, ReadsDatesInTheLocalesForms) {
  constexpr DateTextStatus kGuessed = kDateTextCenturyGuessed;
  // Two-digit years get a century and a warning: 24 becomes 2024 and 99 becomes 1999, while Thai
  // 67 becomes 2567, less 543 is 2024. The locale decides the order, so 1/2 is January 2 in en_US
  // but 2/1 is the same day in fr_FR. Blanks and line ends around the date are not left-over text,
  // but a time after it is.
  const ReadingCase cases[] = {
      {"en_US", "1/2/2024", 0, "2024-01-02"},
      {"en_US", "01/02/2024", 0, "2024-01-02"},
      {"en_US", "1/2/24", kGuessed, "2024-01-02"},
      {"en_US", "1/2/99", kGuessed, "1999-01-02"},
      {"en_US", "2/29/00", kGuessed, "2000-02-29"},
      {"en_US", "2/29/2000", 0, "2000-02-29"},
      {"en_US", "1/2/1850", 0, "1850-01-02"},
      {"en_US", "12/31/9999", 0, "9999-12-31"},
      {"en_US", "1/2/3", 0, "3-01-02"},  // one digit is a year as written
      {"en_US", "Jan 2, 2024", 0, "2024-01-02"},
      {"en_US", "  january 2, 2024\r", 0, "2024-01-02"},
      {"en_US", "Tuesday, January 2, 2024", 0, "2024-01-02"},
      {"en_US", "Tue, Jan 2, 2024", 0, "2024-01-02"},
      {"en_US", "2024-01-02", kDateTextForeignForm, "2024-01-02"},
      {"en_US", "1/2/2024 3:04 PM", kDateTextLeftOver, "2024-01-02"},
      {"en_US", "1/2/24 and more", kDateTextLeftOver | kGuessed, "2024-01-02"},
      {"de_DE", "2.1.2024", 0, "2024-01-02"},
      {"de_DE", "02.01.2024", 0, "2024-01-02"},
      {"de_DE", "02.01.24", kGuessed, "2024-01-02"},
      {"de_DE", "2. Januar 2024", 0, "2024-01-02"},
      {"de_DE", "Dienstag, 2. Januar 2024", 0, "2024-01-02"},
      {"de_DE", "Di., 2. Jan. 2024", 0, "2024-01-02"},
      {"de_DE", "1.3.1700", 0, "1700-03-01"},
      {"fr_FR", "02/01/2024", 0, "2024-01-02"},
      {"fr_FR", "2/1/24", kGuessed, "2024-01-02"},
      {"fr_FR", "2 janv. 2024", 0, "2024-01-02"},
      {"fr_FR", "mardi 2 janvier 2024", 0, "2024-01-02"},
      {"ja_JP", "2024/01/02", 0, "2024-01-02"},
      {"ja_JP", "2024年1月2日", 0, "2024-01-02"},
      {"th_TH", "2/1/2567", 0, "2024-01-02"},
      {"th_TH", "2/1/67", kGuessed, "2024-01-02"},
  };
  for (const ReadingCase& c : cases) {
    DateTextResult read = StringToDate(c.text, In(c.locale));
    EXPECT_EQ(read.status, c.status) << c.locale << " '" << c.text << "'";
    EXPECT_EQ(DateOf(read.fields), c.fields) << c.locale << " '" << c.text << "'";
    // Reading a date leaves the time at midnight, even when a time follows in the text.
    EXPECT_EQ(TimeOf(read.fields), "00:00:00") << c.locale << " '" << c.text << "'";
  }
}

TEST(DateTextTest, ReadsTimesOnTheLocalesClock) {
  const std::string narrowPM = std::string(kNarrowNoBreakSpace) + "PM";
  // On the 12-hour clock 12 AM is hour 0 and 12 PM stays 12, while other PM hours gain 12. Either
  // clock is understood in en_US and de_DE, but the one foreign to the locale adds a warning.
  const ReadingCase cases[] = {
      {"en_US", "3:04 PM", 0, "15:04:00"},
      {"en_US", "3:04" + narrowPM, 0, "15:04:00"},
      {"en_US", "3:04pm", 0, "15:04:00"},
      {"en_US", "3:04:05 PM", 0, "15:04:05"},
      {"en_US", "12:00 AM", 0, "00:00:00"},
      {"en_US", "12:30 PM", 0, "12:30:00"},
      {"en_US", "11:59:59 PM\n", 0, "23:59:59"},
      {"en_US", "15:04", kDateTextForeignForm, "15:04:00"},
      {"en_US", "3:04", kDateTextForeignForm, "03:04:00"},  // no AM or PM: taken on the 24-hour clock
      {"en_US", "3:04 PM sharp", kDateTextLeftOver, "15:04:00"},
      {"de_DE", "15:04", 0, "15:04:00"},
      {"de_DE", "9:05:30", 0, "09:05:30"},
      {"de_DE", "3:04 PM", kDateTextForeignForm, "15:04:00"},
      {"fr_FR", "15:04:05", 0, "15:04:05"},
      {"fr_FR", "0:00", 0, "00:00:00"},
      {"ja_JP", "15:04", 0, "15:04:00"},
  };
  for (const ReadingCase& c : cases) {
    DateTextResult read = StringToTime(c.text, In(c.locale));
    EXPECT_EQ(read.status, c.status) << c.locale << " '" << c.text << "'";
    EXPECT_EQ(TimeOf(read.fields), c.fields) << c.locale << " '" << c.text << "'";
    // A time alone gets the first day of the count, so the date fields still hold a real date.
    EXPECT_EQ(DateOf(read.fields), "1904-01-01") << c.locale << " '" << c.text << "'";
  }
}

TEST(DateTextTest, TextWithoutAUsableDateOrTimeIsFatal) {
  struct Case {
    const char* locale;
    std::string text;
    bool time;
    DateTextStatus status;
  };
  // Not found means that no date or time form matches at the start; invalid means that one matches
  // but its numbers name nothing real. 13/2/2024 is therefore invalid in en_US and is not tried
  // again with the day first. The bytes FF FE stand in a literal of their own because the hex
  // escape would otherwise take in the digit 1.
  const Case cases[] = {
      {"en_US", "", false, kDateTextNotFound},
      {"en_US", " \t\r\n", false, kDateTextNotFound},
      {"en_US", "hello", false, kDateTextNotFound},
      {"en_US", "on 1/2/2024", false, kDateTextNotFound},  // the date must come first
      {"en_US", "\xFF\xFE" "1/2/2024", false, kDateTextNotFound},
      {"de_DE", "2/1/2024", false, kDateTextNotFound},
      {"en_US", "2/31/2024", false, kDateTextInvalid},
      {"en_US", "2/29/2023", false, kDateTextInvalid},
      {"en_US", "13/2/2024", false, kDateTextInvalid},
      {"en_US", "1/2/41950", false, kDateTextInvalid},  // a year the record cannot hold
      {"de_DE", "31.02.2024", false, kDateTextInvalid},
      {"en_US", "", true, kDateTextNotFound},
      {"en_US", "noon", true, kDateTextNotFound},
      {"de_DE", "24:00", true, kDateTextInvalid},
      {"de_DE", "12:60", true, kDateTextInvalid},
  };
  for (const Case& c : cases) {
    // Only the status is compared, since the fields of a fatal result carry no meaning for these
    // cases.
    DateTextResult read = c.time ? StringToTime(c.text, In(c.locale)) : StringToDate(c.text, In(c.locale));
    EXPECT_EQ(read.status, c.status) << c.locale << " '" << c.text << "'";
  }
}

// Usable readings answer 0 to 64, as warnings only; fatal ones have the top bit set.
TEST(DateTextTest, StatusesSeparateWarningsFromFatalResults) {
  // The three low bits of the counter choose which warnings to combine. Counting from 1 to 7
  // covers every combination except none.
  for (DateTextStatus warnings = 1; warnings < 8; ++warnings) {
    DateTextStatus combined = (warnings & 1 ? kDateTextLeftOver : 0) | (warnings & 2 ? kDateTextCenturyGuessed : 0) |
                              (warnings & 4 ? kDateTextForeignForm : 0);
    EXPECT_GE(combined, 1);
    EXPECT_LE(combined, 64);
    EXPECT_TRUE(IsUsableDateTextStatus(combined)) << combined;
  }
  for (DateTextStatus fatal : {kDateTextNotFound, kDateTextInvalid}) {
    // The status type has to hold 0x8000 as a positive number. In a signed 16-bit type it would be
    // negative and fail this comparison.
    EXPECT_GT(fatal, 64);
    EXPECT_TRUE(fatal & 0x8000);
    EXPECT_FALSE(IsUsableDateTextStatus(fatal));
  }
  EXPECT_TRUE(IsUsableDateTextStatus(0));
  // The usable range ends at exactly 64.
  EXPECT_TRUE(IsUsableDateTextStatus(64));
  EXPECT_FALSE(IsUsableDateTextStatus(65));
}

// Whatever a locale writes, it reads back: the long forms exactly, the short ones with the
// century guessed where they write two digits. Going round the locales also pushes each
// out of the cache of forms again and again.
TEST(DateTextTest, ReadsBackWhatItWrites) {
  const char* locales[] = {"en_US", "de_DE", "fr_FR", "ja_JP", "th_TH", "fa_IR", "en_US_POSIX", "en_AU"};
  // Year 200 has three digits and must come back as written, without a guessed century. The other
  // times lie on both sides of 0 and reach the last second of year 9999.
  const LongDateTime times[] = {At(1850, 6, 1, 0, 0, 1), -1, 0, kJanuary2nd2024, At(2040, 2, 6, 6, 28, 16),
                                At(2100, 3, 1, 12), At(9999, 12, 31, 23, 59, 59), At(200, 7, 4, 9, 30)};
  for (LongDateTime time : times) {
    // The expected fields come from the count itself, which also serves the times given as bare
    // numbers, such as -1.
    LongDateRecord expected = LongSecondsToDate(time).value();
    for (const char* locale : locales) {
      for (DateForm form : {DateForm::kLongDate, DateForm::kAbbreviatedDate}) {
        // If nothing was written, value() throws and the test fails at once instead of reading an
        // empty string.
        std::string text = LongDateString(time, form, In(locale)).value();
        DateTextResult read = StringToDate(text, In(locale));
        EXPECT_EQ(read.status, 0) << locale << " '" << text << "'";
        EXPECT_EQ(DateOf(read.fields), DateOf(expected)) << locale << " '" << text << "'";
      }
      for (bool withSeconds : {false, true}) {
        std::string text = LongTimeString(time, withSeconds, In(locale)).value();
        DateTextResult read = StringToTime(text, In(locale));
        EXPECT_EQ(read.status, 0) << locale << " '" << text << "'";
        EXPECT_EQ(read.fields.hour, expected.hour) << locale << " '" << text << "'";
        EXPECT_EQ(read.fields.minute, expected.minute) << locale << " '" << text << "'";
        // Text without seconds must read as second 0. The 1850 time has second 1, so a value
        // carried over from elsewhere would be noticed.
        EXPECT_EQ(read.fields.second, withSeconds ? expected.second : 0) << locale << " '" << text << "'";
      }
    }
  }
  // Short forms are tried with the 2024 date alone. Where the year has two digits, 1850 would be
  // written as 50 and its century could not be recovered.
  for (const char* locale : locales) {
    std::string text = LongDateString(kJanuary2nd2024, DateForm::kShortDate, In(locale)).value();
    DateTextResult read = StringToDate(text, In(locale));
    // The mask forgives only the guessed century; any other warning still fails.
    EXPECT_EQ(read.status & ~kDateTextCenturyGuessed, 0) << locale << " '" << text << "'";
    EXPECT_EQ(DateOf(read.fields), "2024-01-02") << locale << " '" << text << "'";
  }
}

TEST(DateTextTest, ReadsOnlyTheStartOfLongOrHostileText) {
  const std::string blanks(1 << 20, ' ');
  const std::string junk(1 << 20, 'x');
  struct Case {
    std::string text;
    DateTextStatus status;
    const char* fields;
  };
  // Leading blanks are skipped before the length limit applies. The last case is one byte longer
  // than the limit, so cutting first would lose the final digit and read year 202. Text past the
  // limit still counts: the x after kMaxDateTextLength blanks is reported as left over, while
  // blanks alone are not. A zero byte or a malformed byte after the date is left-over text as
  // well.
  const Case cases[] = {
      {blanks + "1/2/2024", 0, "2024-01-02"},
      {"1/2/2024" + blanks, 0, "2024-01-02"},
      {"1/2/2024" + junk, kDateTextLeftOver, "2024-01-02"},
      {"1/2/2024" + std::string(kMaxDateTextLength, ' ') + "x", kDateTextLeftOver, "2024-01-02"},
      {std::string("1/2/2024\0junk", 13), kDateTextLeftOver, "2024-01-02"},
      {"1/2/2024\xFF", kDateTextLeftOver, "2024-01-02"},
      {std::string(kMaxDateTextLength - 8, ' ') + "\t" + "1/2/2024", 0, "2024-01-02"},
  };
  for (const Case& c : cases) {
    DateTextResult read = StringToDate(c.text, In("en_US"));
    // Failures print the size, because some of these texts are a megabyte long.
    EXPECT_EQ(read.status, c.status) << c.text.size();
    EXPECT_EQ(DateOf(read.fields), c.fields) << c.text.size();
  }
  // None of these may give a usable result: a million digits must not overflow into a plausible
  // year or hour, and FF bytes never occur in UTF-8. Both readers get each text, since they look
  // for different forms.
  for (const std::string& hostile : {junk, std::string(1 << 20, '1'), std::string(1 << 16, '/'),
                                     std::string(1 << 16, '\0'), std::string(4096, '\xFF')}) {
    EXPECT_FALSE(IsUsableDateTextStatus(StringToDate(hostile, In("en_US")).status)) << hostile.size();
    EXPECT_FALSE(IsUsableDateTextStatus(StringToTime(hostile, In("de_DE")).status)) << hostile.size();
  }
}

}  // namespace
}  // namespace pelo::platform
