#include "platform/date_text.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace pelo::platform {
namespace {

constexpr size_t kMaxCachedLocales = 4;
constexpr size_t kMaxLocaleNameLength = 100;

// To tell a year the user wrote with two digits from one written in full, the short
// forms read two-digit years into a century window moved this far into the future; no
// year written in fewer than five digits lands there. 40000 years are a whole number of
// 400-year cycles, so every date keeps its weekday and leap days stay where they were.
constexpr LongDateTime kCenturyProbeSeconds = int64_t{100} * 146097 * kSecondsPerDay;
constexpr int32_t kDigitsOfAYearOutsideTheProbe = 5;

bool InCalendarSpan(LongDateTime time) { return time >= kEarliestCalendarTime && time <= kLatestCalendarTime; }

icu::Locale LocaleNamed(const std::string& name) {
  if (name.size() > kMaxLocaleNameLength || name.find('\0') != std::string::npos) return icu::Locale::getRoot();
  icu::Locale locale = icu::Locale::createCanonical(name.c_str());
  return locale.isBogus() ? icu::Locale::getRoot() : locale;
}

// Forms show and read the clock reading itself: no zone, and Gregorian calendars without
// the switch from the Julian calendar, as the calendar fields have it. Out-of-range fields
// make a reading fail instead of rolling over into the next month.
bool PrepareCalendar(icu::DateFormat& format) {
  std::unique_ptr<icu::Calendar> calendar(format.getCalendar()->clone());
  if (!calendar) return false;
  calendar->setTimeZone(*icu::TimeZone::getGMT());
  calendar->setLenient(false);
  if (auto* gregorian = dynamic_cast<icu::GregorianCalendar*>(calendar.get())) {
    UErrorCode status = U_ZERO_ERROR;
    gregorian->setGregorianChange(U_DATE_MIN, status);
    if (U_FAILURE(status)) return false;
  }
  format.adoptCalendar(calendar.release());
  return true;
}

std::unique_ptr<icu::DateFormat> Prepared(icu::DateFormat* created) {
  std::unique_ptr<icu::DateFormat> format(created);
  if (!format || !PrepareCalendar(*format)) return nullptr;
  return format;
}

// A date pattern cut into fields (a run of one pattern letter) and literal text.
struct PatternPiece {
  char16_t letter;  // 0 for literal text
  int32_t count;    // letters in the field
  icu::UnicodeString literal;
};

std::vector<PatternPiece> PiecesOfPattern(const icu::UnicodeString& pattern) {
  std::vector<PatternPiece> pieces;
  auto literal = [&]() -> icu::UnicodeString& {
    if (pieces.empty() || pieces.back().letter != 0) pieces.push_back({0, 0, {}});
    return pieces.back().literal;
  };
  bool quoted = false;
  for (int32_t index = 0; index < pattern.length();) {
    char16_t c = pattern[index];
    bool letter = !quoted && ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'));
    if (!letter) {
      if (c == u'\'') quoted = !quoted;  // the quote stays in the literal, which stays quoted
      literal().append(c);
      ++index;
      continue;
    }
    int32_t end = index;
    while (end < pattern.length() && pattern[end] == c) ++end;
    pieces.push_back({c, end - index, {}});
    index = end;
  }
  return pieces;
}

bool HasShortYear(const std::vector<PatternPiece>& pieces) {
  return std::any_of(pieces.begin(), pieces.end(),
                     [](const PatternPiece& piece) { return piece.letter == u'y' && piece.count <= 2; });
}

// The pattern a form is read with. The locale's own blanks (English times hold a narrow
// no-break space) become plain spaces, as every blank of the text read does, and a
// two-digit day, month, hour, minute or second also takes one digit: the library insists
// on two for "dd", where people type "2.1.2024". A field that abuts another keeps its
// width, which is what tells the two apart.
icu::UnicodeString ReadingPattern(const std::vector<PatternPiece>& pieces) {
  constexpr std::u16string_view kNumericLetters = u"dMLHhKkms";
  icu::UnicodeString pattern;
  for (size_t index = 0; index < pieces.size(); ++index) {
    const PatternPiece& piece = pieces[index];
    if (piece.letter == 0) {
      for (int32_t at = 0; at < piece.literal.length(); ++at) {
        pattern.append(u_isUWhiteSpace(piece.literal[at]) ? u' ' : piece.literal[at]);
      }
      continue;
    }
    bool abuts = (index > 0 && pieces[index - 1].letter != 0) ||
                 (index + 1 < pieces.size() && pieces[index + 1].letter != 0);
    bool numeric = kNumericLetters.find(piece.letter) != std::u16string_view::npos;
    int32_t count = piece.count == 2 && numeric && !abuts ? 1 : piece.count;
    for (int32_t n = 0; n < count; ++n) pattern.append(piece.letter);
  }
  return pattern;
}

icu::UnicodeString PatternOf(const icu::DateFormat* format) {
  icu::UnicodeString pattern;
  if (auto* simple = dynamic_cast<const icu::SimpleDateFormat*>(format)) simple->toPattern(pattern);
  return pattern;
}

// What a form's text starts with. A form that starts with a number is only tried on text
// that starts with one, and a form that starts with a name (weekday, month, era, AM or PM)
// only on text that does not: a failed try costs nearly as much as a reading, and the
// library's leniency would otherwise take a month's number for its name.
enum class FormStart { kAnything, kNumber, kName };

FormStart StartOfPattern(const std::vector<PatternPiece>& pieces) {
  if (pieces.empty() || pieces.front().letter == 0) return FormStart::kAnything;
  constexpr std::u16string_view kNumberLetters = u"dDyuHhKkmsS";
  constexpr std::u16string_view kNameLetters = u"EGabB";
  const PatternPiece& first = pieces.front();
  if (first.letter == u'M' || first.letter == u'L') return first.count <= 2 ? FormStart::kNumber : FormStart::kName;
  if (kNumberLetters.find(first.letter) != std::u16string_view::npos) return FormStart::kNumber;
  if (kNameLetters.find(first.letter) != std::u16string_view::npos) return FormStart::kName;
  return FormStart::kAnything;
}

// One form that text is read with.
struct ReadingForm {
  std::unique_ptr<icu::SimpleDateFormat> format;
  std::unique_ptr<icu::Calendar> work;  // receives the fields of each reading
  bool foreign = false;
  FormStart start = FormStart::kAnything;
  // With a century probe: readings from this time on come from the moved window, and
  // `plain` reads with the locale's own window.
  std::optional<LongDateTime> probeStart;
  std::unique_ptr<icu::SimpleDateFormat> plain;
};

std::unique_ptr<icu::SimpleDateFormat> ReadingFormat(const icu::UnicodeString& pattern, const icu::Locale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
  if (U_FAILURE(status) || !PrepareCalendar(*format)) return nullptr;
  // Lenient text matching (blanks, case, partial literals), strict calendar fields.
  format->setLenient(true);
  format->setCalendarLenient(false);
  return format;
}

// The calendars whose years run with the Gregorian ones, so that the probe's shift of
// 40000 Gregorian years moves their years by as much. Elsewhere the library's guess of
// the century stands unflagged.
bool YearsRunWithGregorian(const icu::Calendar& calendar) {
  const char* type = calendar.getType();
  return std::strcmp(type, "gregorian") == 0 || std::strcmp(type, "buddhist") == 0;
}

// Moves the form's window for two-digit years 40000 years on, and keeps a copy that reads
// with the locale's own window.
void AddCenturyProbe(ReadingForm& form, const icu::UnicodeString& pattern, const icu::Locale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  double movedStart = form.format->get2DigitYearStart(status) + static_cast<double>(kCenturyProbeSeconds) * 1000.0;
  std::optional<LongDateTime> probeStart = LongDateTimeOfMilliseconds(movedStart);
  std::unique_ptr<icu::SimpleDateFormat> plain = ReadingFormat(pattern, locale);
  if (U_FAILURE(status) || !probeStart || !plain) return;
  form.format->set2DigitYearStart(movedStart, status);
  if (U_FAILURE(status)) return;
  form.probeStart = probeStart;
  form.plain = std::move(plain);
}

void AddReadingForm(std::vector<ReadingForm>& forms, const icu::UnicodeString& written, bool foreign,
                    const icu::Locale& locale) {
  if (written.isEmpty()) return;
  std::vector<PatternPiece> pieces = PiecesOfPattern(written);
  icu::UnicodeString pattern = ReadingPattern(pieces);
  for (const ReadingForm& form : forms) {
    if (PatternOf(form.format.get()) == pattern) return;
  }
  ReadingForm form;
  form.format = ReadingFormat(pattern, locale);
  if (!form.format) return;
  form.work.reset(form.format->getCalendar()->clone());
  if (!form.work) return;
  form.foreign = foreign;
  form.start = StartOfPattern(pieces);
  if (HasShortYear(pieces) && YearsRunWithGregorian(*form.format->getCalendar())) {
    AddCenturyProbe(form, pattern, locale);
  }
  forms.push_back(std::move(form));
}

// The forms of one locale, each made when first needed: making one costs far more than
// using it.
class LocaleForms {
 public:
  explicit LocaleForms(std::string name) : name_(std::move(name)), locale_(LocaleNamed(name_)) {}

  const std::string& Name() const { return name_; }

  icu::DateFormat* DateFormat(DateForm form) {
    auto& format = dateFormats_[static_cast<size_t>(form)];
    if (!format) {
      switch (form) {
        case DateForm::kShortDate:
          format = Prepared(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, locale_));
          break;
        case DateForm::kLongDate:
          format = Prepared(icu::DateFormat::createDateInstance(icu::DateFormat::kFull, locale_));
          break;
        case DateForm::kAbbreviatedDate:
          format = FromSkeleton(u"yMMMEd");
          break;
      }
    }
    return format.get();
  }

  icu::DateFormat* TimeFormat(bool withSeconds) {
    auto& format = timeFormats_[withSeconds ? 1 : 0];
    if (!format) {
      format = Prepared(icu::DateFormat::createTimeInstance(
          withSeconds ? icu::DateFormat::kMedium : icu::DateFormat::kShort, locale_));
    }
    return format.get();
  }

  // The locale's own date forms from the fullest to the shortest, then the date as
  // year-month-day, which no locale writes with another meaning.
  std::vector<ReadingForm>& DateReadingForms() {
    if (!dateReadingForms_) {
      dateReadingForms_.emplace();
      std::vector<ReadingForm>& forms = *dateReadingForms_;
      AddReadingForm(forms, PatternOf(DateFormat(DateForm::kLongDate)), false, locale_);
      AddReadingForm(forms, PatternOf(DateFormat(DateForm::kAbbreviatedDate)), false, locale_);
      for (auto style : {icu::DateFormat::kLong, icu::DateFormat::kMedium, icu::DateFormat::kShort}) {
        std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateInstance(style, locale_));
        AddReadingForm(forms, PatternOf(format.get()), false, locale_);
      }
      AddReadingForm(forms, u"y-MM-dd", true, locale_);
    }
    return *dateReadingForms_;
  }

  // The locale's own clock with and without seconds, then the other clock.
  std::vector<ReadingForm>& TimeReadingForms() {
    if (!timeReadingForms_) {
      timeReadingForms_.emplace();
      std::vector<ReadingForm>& forms = *timeReadingForms_;
      AddReadingForm(forms, PatternOf(TimeFormat(true)), false, locale_);
      AddReadingForm(forms, PatternOf(TimeFormat(false)), false, locale_);
      for (const char16_t* skeleton : {u"Hms", u"Hm", u"hmsa", u"hma"}) {
        AddReadingForm(forms, BestPattern(skeleton), true, locale_);
      }
    }
    return *timeReadingForms_;
  }

 private:
  std::string name_;
  icu::Locale locale_;
  std::unique_ptr<icu::DateTimePatternGenerator> generator_;
  std::array<std::unique_ptr<icu::DateFormat>, 3> dateFormats_;
  std::array<std::unique_ptr<icu::DateFormat>, 2> timeFormats_;  // without, with seconds
  std::optional<std::vector<ReadingForm>> dateReadingForms_;
  std::optional<std::vector<ReadingForm>> timeReadingForms_;

  icu::UnicodeString BestPattern(const char16_t* skeleton) {
    UErrorCode status = U_ZERO_ERROR;
    if (!generator_) {
      generator_.reset(icu::DateTimePatternGenerator::createInstance(locale_, status));
      if (U_FAILURE(status)) generator_.reset();
    }
    if (!generator_) return {};
    icu::UnicodeString pattern = generator_->getBestPattern(icu::UnicodeString(skeleton), status);
    return U_SUCCESS(status) ? pattern : icu::UnicodeString();
  }

  std::unique_ptr<icu::DateFormat> FromSkeleton(const char16_t* skeleton) {
    icu::UnicodeString pattern = BestPattern(skeleton);
    if (pattern.isEmpty()) return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale_, status);
    if (U_FAILURE(status)) return nullptr;
    return Prepared(format.release());
  }
};

// The locales used lately, the latest first. One cache per thread, because a format
// changes its own state while it works.
LocaleForms& FormsOf(const DateConventions& conventions) {
  thread_local std::vector<std::unique_ptr<LocaleForms>> cache;
  auto found = std::find_if(cache.begin(), cache.end(),
                            [&](const auto& forms) { return forms->Name() == conventions.locale; });
  if (found == cache.end()) {
    if (cache.size() == kMaxCachedLocales) cache.pop_back();
    cache.insert(cache.begin(), std::make_unique<LocaleForms>(conventions.locale));
  } else {
    std::rotate(cache.begin(), found, found + 1);
  }
  return *cache.front();
}

std::optional<std::string> Format(icu::DateFormat* format, LongDateTime time) {
  if (!format || !InCalendarSpan(time)) return std::nullopt;
  icu::UnicodeString text;
  format->format(MillisecondsSince1970(time), text);
  std::string bytes;
  text.toUTF8String(bytes);
  return bytes;
}

bool IsBlankByte(char byte) { return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n'; }

// What the reading forms see: at most kMaxDateTextLength bytes from the first that is
// not blank, with every kind of blank made a plain space. Only blanks are looked for
// beyond that.
struct PreparedText {
  icu::UnicodeString text;
  int32_t start = 0;       // the first character that is not blank
  int32_t contentEnd = 0;  // after the last character that is not blank
  bool cut = false;
};

PreparedText PrepareText(std::string_view bytes) {
  size_t first = 0;
  while (first < bytes.size() && IsBlankByte(bytes[first])) ++first;
  bytes.remove_prefix(first);
  PreparedText prepared;
  std::string_view beyond = bytes.substr(std::min(bytes.size(), kMaxDateTextLength));
  prepared.cut = !std::all_of(beyond.begin(), beyond.end(), IsBlankByte);
  bytes = bytes.substr(0, kMaxDateTextLength);
  prepared.text = icu::UnicodeString::fromUTF8(icu::StringPiece(bytes.data(), static_cast<int32_t>(bytes.size())));
  for (int32_t at = 0; at < prepared.text.length(); ++at) {
    if (u_isUWhiteSpace(prepared.text[at])) prepared.text.setCharAt(at, u' ');
  }
  int32_t length = prepared.text.length();
  while (prepared.start < length && prepared.text[prepared.start] == u' ') ++prepared.start;
  prepared.contentEnd = length;
  while (prepared.contentEnd > prepared.start && prepared.text[prepared.contentEnd - 1] == u' ') --prepared.contentEnd;
  return prepared;
}

bool HasLongDigitRun(const icu::UnicodeString& text, int32_t start, int32_t end) {
  int32_t run = 0;
  for (int32_t at = start; at < end; at = text.moveIndex32(at, 1)) {
    run = u_isdigit(text.char32At(at)) ? run + 1 : 0;
    if (run >= kDigitsOfAYearOutsideTheProbe) return true;
  }
  return false;
}

struct Reading {
  int32_t end = 0;
  std::optional<LongDateTime> time;  // nothing when the fields name no moment
  bool guessedCentury = false;
};

std::optional<LongDateTime> Parse(icu::SimpleDateFormat& format, icu::Calendar& work, const icu::UnicodeString& text,
                                  int32_t start, int32_t* end) {
  work.clear();
  icu::ParsePosition position(start);
  format.parse(text, work, position);
  *end = position.getErrorIndex() >= 0 ? start : position.getIndex();
  if (*end == start) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  double milliseconds = work.getTime(status);
  if (U_FAILURE(status)) return std::nullopt;
  return LongDateTimeOfMilliseconds(milliseconds);
}

Reading Read(ReadingForm& form, const PreparedText& prepared) {
  Reading reading;
  reading.time = Parse(*form.format, *form.work, prepared.text, prepared.start, &reading.end);
  if (!reading.time || !form.probeStart || *reading.time < *form.probeStart) return reading;
  // The moved window, or a literal year of five digits or more.
  if (!HasLongDigitRun(prepared.text, prepared.start, reading.end)) {
    *reading.time -= kCenturyProbeSeconds;
    reading.guessedCentury = true;
    return reading;
  }
  int32_t plainEnd = 0;
  std::optional<LongDateTime> plain = Parse(*form.plain, *form.work, prepared.text, prepared.start, &plainEnd);
  reading.guessedCentury = plain != reading.time;
  reading.time = plain;
  return reading;
}

// Whether the text starts with a number: a digit of any script, after any direction marks
// and a sign (years before the locale's era are written with one).
FormStart StartOfText(const PreparedText& prepared) {
  for (int32_t at = prepared.start; at < prepared.contentEnd; at = prepared.text.moveIndex32(at, 1)) {
    UChar32 c = prepared.text.char32At(at);
    if (u_isdigit(c)) return FormStart::kNumber;
    if (u_charType(c) != U_FORMAT_CHAR && c != u'-' && c != u'+' && c != 0x2212) break;
  }
  return FormStart::kName;
}

// The reading that gets farthest into the text wins, the first form among equals; one
// that names no day or time only counts when no other reading does.
DateTextResult ReadText(std::string_view bytes, std::vector<ReadingForm>& forms, bool timeOfDay) {
  PreparedText prepared = PrepareText(bytes);
  DateTextResult result;
  if (prepared.start == prepared.contentEnd) return result;

  const FormStart textStart = StartOfText(prepared);
  const ReadingForm* bestForm = nullptr;
  Reading best;
  bool somethingWritten = false;
  for (ReadingForm& form : forms) {
    if (form.start != FormStart::kAnything && form.start != textStart) continue;
    Reading reading = Read(form, prepared);
    if (reading.end == prepared.start) continue;
    somethingWritten = true;
    if (!reading.time) continue;
    std::optional<LongDateRecord> fields;
    if (timeOfDay) {
      LongDateTime secondOfDay = *reading.time % kSecondsPerDay;
      if (secondOfDay < 0) secondOfDay += kSecondsPerDay;
      fields = LongSecondsToDate(secondOfDay);
    } else {
      fields = LongSecondsToDate(*reading.time);
    }
    if (!fields) continue;
    if (!bestForm || reading.end > best.end) {
      bestForm = &form;
      best = reading;
      result.fields = *fields;
    }
    if (best.end >= prepared.contentEnd) break;
  }
  if (!bestForm) {
    result.status = somethingWritten ? kDateTextInvalid : kDateTextNotFound;
    return result;
  }
  result.status = 0;
  if (best.end < prepared.contentEnd || prepared.cut) result.status |= kDateTextLeftOver;
  if (best.guessedCentury) result.status |= kDateTextCenturyGuessed;
  if (bestForm->foreign) result.status |= kDateTextForeignForm;
  return result;
}

}  // namespace

std::optional<std::string> LongDateString(LongDateTime time, DateForm form, const DateConventions& conventions) {
  if (static_cast<size_t>(form) > static_cast<size_t>(DateForm::kAbbreviatedDate)) return std::nullopt;
  return Format(FormsOf(conventions).DateFormat(form), time);
}

std::optional<std::string> LongTimeString(LongDateTime time, bool withSeconds, const DateConventions& conventions) {
  return Format(FormsOf(conventions).TimeFormat(withSeconds), time);
}

DateTextResult StringToDate(std::string_view text, const DateConventions& conventions) {
  return ReadText(text, FormsOf(conventions).DateReadingForms(), false);
}

DateTextResult StringToTime(std::string_view text, const DateConventions& conventions) {
  return ReadText(text, FormsOf(conventions).TimeReadingForms(), true);
}

}  // namespace pelo::platform
