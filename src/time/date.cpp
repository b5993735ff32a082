#include "time/date.h"

#include <limits>
#include <string_view>

#include "component/command.h"
#include "objects/object_context.h"
#include "objects/storage_text.h"
#include "platform/date_text.h"
#include "platform/fourcc.h"

namespace pelo {

namespace {

using platform::FourCC;
using platform::kSecondsPerDay;
using platform::LongDateRecord;
using platform::LongDateTime;

// The errors dates report of their own.
constexpr std::string_view kInvalidDate = "Invalid date";
constexpr std::string_view kInvalidDateString = "Invalid date string";
constexpr std::string_view kInvalidTime = "Invalid time";
constexpr std::string_view kInvalidTimeString = "Invalid time string";

// What a date without a host (one whose instance has closed) works in.
const platform::DateConventions kConventionsWithoutHost{"en_US_POSIX", "Etc/UTC"};

// The time now. Movies have always read it from the host clock, whose local seconds since
// 1904 are an unsigned 32-bit count, widened; the player's clock is virtual, so this is
// also what lets a script fix "now". A date without a host reads 0.
LongDateTime ClockNow(const ObjectContext* context) {
  if (!context || !context->host) return 0;
  return LongDateTime{context->host->GetClock().SecondsSince1904()};
}

platform::DateConventions ConventionsOf(const ObjectContext* context) {
  if (!context || !context->host) return kConventionsWithoutHost;
  return context->host->GetSystemInfo().DateConventions();
}

// Sums and differences stop at the ends of the 64-bit range instead of wrapping round to
// the other end, so that a date never changes sign by growing.
LongDateTime SaturatingAdd(LongDateTime a, LongDateTime b) {
  LongDateTime sum;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<LongDateTime>::max() : std::numeric_limits<LongDateTime>::min();
}

LongDateTime SaturatingSubtract(LongDateTime a, LongDateTime b) {
  LongDateTime difference;
  if (!__builtin_sub_overflow(a, b, &difference)) return difference;
  return b < 0 ? std::numeric_limits<LongDateTime>::max() : std::numeric_limits<LongDateTime>::min();
}

// A command's number as a calendar field; nothing when a field cannot hold it, which no
// valid date or time has (a plain narrowing would let year 70000 pass as 4464).
std::optional<int16_t> FieldValue(int32_t value) {
  if (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<int16_t>::max()) return std::nullopt;
  return static_cast<int16_t>(value);
}

// Without the other date both results are 0.
void GetDiffDays(Command& command, PeloDate& date) {
  std::optional<int64_t> days = date.GetDiffDays(command.GetObject<PeloDate>(1));
  command.WriteNumber(2, static_cast<float>(days.value_or(0)));
}
void GetDiffDaysSeconds(Command& command, PeloDate& date) {
  std::optional<PeloDate::DayDifference> difference = date.GetDiffDaysSeconds(command.GetObject<PeloDate>(1));
  command.WriteNumber(2, difference ? static_cast<float>(difference->days) : 0.0f);
  command.WriteNumber(3, difference ? static_cast<float>(difference->seconds) : 0.0f);
}

const ClassCommand<PeloDate> kDateCommands[] = {
    {FourCC("WC11"), "SetDate", "nnnn", &Call<&PeloDate::SetDate>},
    {FourCC("WC12"), "SetTime", "nnnn", &Call<&PeloDate::SetTime>},
    {FourCC("WC13"), "SetDateFromString", "ns", &Call<&PeloDate::SetDateFromString>},
    {FourCC("WC14"), "SetTimeFromString", "ns", &Call<&PeloDate::SetTimeFromString>},
    {FourCC("WC15"), "GetDateAsString", "nnn", &WriteStringOf<&PeloDate::GetDateAsString>},
    {FourCC("WC16"), "GetTimeAsString", "nnn", &WriteStringOf<&PeloDate::GetTimeAsString>},
    {FourCC("WC17"), "IsEqualTo", "nnn", &WriteNumberOf<&PeloDate::IsEqualTo>},
    {FourCC("WC18"), "GetDayInYear", "nn", &WriteNumberOf<&PeloDate::GetDayInYear>},
    {FourCC("WC19"), "GetDayOfWeek", "nn", &WriteNumberOf<&PeloDate::GetDayOfWeek>},
    {FourCC("WC1:"), "GetMonth", "nn", &WriteNumberOf<&PeloDate::GetMonth>},
    {FourCC("WC1;"), "GetHours", "nn", &WriteNumberOf<&PeloDate::GetHours>},
    {FourCC("WC1<"), "GetMinutes", "nn", &WriteNumberOf<&PeloDate::GetMinutes>},
    {FourCC("WC1="), "GetSeconds", "nn", &WriteNumberOf<&PeloDate::GetSeconds>},
    {FourCC("WC1>"), "GetYear", "nn", &WriteNumberOf<&PeloDate::GetYear>},
    {FourCC("WC1?"), "IsNegative", "nn", &WriteNumberOf<&PeloDate::IsNegative>},
    {FourCC("WC1@"), "Add", "nn", &Call<&PeloDate::Add>},
    {FourCC("WC1A"), "Subtract", "nn", &Call<&PeloDate::Subtract>},
    {FourCC("WC1B"), "GetDay", "nn", &WriteNumberOf<&PeloDate::GetDay>},
    {FourCC("WC1C"), "AddSeconds", "nn", &Call<&PeloDate::AddSeconds>},
    {FourCC("WC1D"), "AddDays", "nn", &Call<&PeloDate::AddDays>},
    {FourCC("WC1E"), "GetDiffDays", "nnn", &GetDiffDays},
    {FourCC("WC1F"), "GetDiffDaysSeconds", "nnnn", &GetDiffDaysSeconds},
    {FourCC("WC1G"), "SetToToday", "n", &Call<&PeloDate::SetToToday>},
    {FourCC("WC1H"), "SetToNow", "n", &Call<&PeloDate::SetToNow>},
};

}  // namespace

constexpr ClassDescription PeloDate::kDescription =
    DescribeClass<PeloDate>({'C', PeloDate::kTypeCode, 0x1B, "Date", "Date", "DATE::", 1}, kDateCommands);

PeloDate::PeloDate(ObjectContext* context) : PeloObject(context), time_(ClockNow(context)) {}

// Class operations.

ObjectRef PeloDate::Clone() const {
  ObjectRef held;
  auto* copy = NewCopy<PeloDate>(held);
  copy->time_ = time_;
  copy->local_ = local_;
  return held;
}

// Orders by the whole 64-bit time; equal times order GMT before local, so that dates of
// different flags never compare equal and sorting still sees one consistent order.
int32_t PeloDate::Compare(const PeloObject* other) const {
  const PeloDate* date = As<PeloDate>(other);
  if (!date) return 1;
  if (time_ != date->time_) return time_ < date->time_ ? -1 : 1;
  if (local_ != date->local_) return local_ ? 1 : -1;
  return 0;
}

int32_t PeloDate::GetStorage() {
  MethodFrame frame(*this, "GetStorage", MethodFrame::kReads);
  return 8;
}

std::string PeloDate::GetStorageText() const {
  return StorageTextWriter(GetTypeName()).Field("Time", time_).Field("Local", int32_t{local_ ? 1 : 0}).Finish();
}

// The local flag stays: only the seconds are taken.
void PeloDate::SetFromObject(PeloObject* other) {
  MethodFrame frame(*this, "SetFromObject", MethodFrame::kChanges);
  const PeloDate* source = As<PeloDate>(other);
  if (!frame.Require(source)) return;
  time_ = source->time_;
}

void PeloDate::SetFromString(std::string_view text) {
  SetFromStringFrame frame(*this, text);
  time_ = ClockNow(Context());
  local_ = true;
  ParseStorageText(text);
}

// A field without a number leaves what the reset gave.
void PeloDate::ReadChildTag(const LXMLTag& tag) {
  if (tag.Name() == "Time") {
    if (std::optional<int64_t> time = ReadInt64(tag.Content())) time_ = *time;
  } else if (tag.Name() == "Local") {
    if (std::optional<int32_t> local = ReadInt32(tag.Content())) local_ = *local != 0;
  }
}

// Methods.

// What SetDate and SetTime replace: three fields of the calendar record, which the record
// is then checked for, the setter's name and errors, and how the setter's text form is read.
struct CalendarFields {
  const char* setter;
  int16_t LongDateRecord::*fields[3];
  platform::LongDateFields checked;
  std::string_view invalid;
  std::string_view invalidText;
  platform::DateTextResult (*read)(std::string_view text, const platform::DateConventions& conventions);
};

namespace {
constexpr CalendarFields kDateSetter{"SetDate",
                                     {&LongDateRecord::day, &LongDateRecord::month, &LongDateRecord::year},
                                     platform::kDateFields,
                                     kInvalidDate,
                                     kInvalidDateString,
                                     &platform::StringToDate};
constexpr CalendarFields kTimeSetter{"SetTime",
                                     {&LongDateRecord::hour, &LongDateRecord::minute, &LongDateRecord::second},
                                     platform::kTimeFields,
                                     kInvalidTime,
                                     kInvalidTimeString,
                                     &platform::StringToTime};
}  // namespace

void PeloDate::SetDate(int32_t day, int32_t month, int32_t year) { SetFields(kDateSetter, {day, month, year}); }
void PeloDate::SetTime(int32_t hour, int32_t minute, int32_t second) { SetFields(kTimeSetter, {hour, minute, second}); }

// A time beyond the years a calendar record holds has no fields to replace, so neither
// setter can act on it.
void PeloDate::SetFields(const CalendarFields& set, const int32_t (&values)[3]) {
  MethodFrame frame(*this, set.setter, MethodFrame::kChanges);
  std::optional<LongDateRecord> fields = platform::LongSecondsToDate(time_);
  if (!frame.Require(fields, set.invalid)) return;
  for (size_t i = 0; i < std::size(values); ++i) {
    const std::optional<int16_t> value = FieldValue(values[i]);
    if (!frame.Require(value, set.invalid)) return;
    (*fields).*set.fields[i] = *value;
  }
  std::optional<LongDateTime> time = platform::ValidDate(*fields, set.checked);
  if (!frame.Require(time, set.invalid)) return;
  time_ = *time;
}

void PeloDate::SetDateFromString(const char* text) { SetFieldsFromString("SetDateFromString", kDateSetter, text); }
void PeloDate::SetTimeFromString(const char* text) { SetFieldsFromString("SetTimeFromString", kTimeSetter, text); }

// A text is accepted when it was read whole or with warnings only; the fields it names
// then go through the setter, with the setter's own check and message.
void PeloDate::SetFieldsFromString(const char* method, const CalendarFields& set, const char* text) {
  MethodFrame frame(*this, method, MethodFrame::kChanges);
  if (!frame.Require(text && *text, set.invalidText)) return;
  const platform::DateTextResult read = set.read(text, ConventionsOf(Context()));
  if (!frame.Require(platform::IsUsableDateTextStatus(read.status), set.invalidText)) return;
  SetFields(set, {read.fields.*set.fields[0], read.fields.*set.fields[1], read.fields.*set.fields[2]});
}

// The low byte chooses the form: 0 short, 1 long, 2 abbreviated. Any other form shows
// the short date, the one form every locale writes in digits alone.
std::string PeloDate::GetDateAsString(int32_t format) {
  MethodFrame frame(*this, "GetDateAsString", MethodFrame::kReads);
  const uint8_t form = static_cast<uint8_t>(format & 0xFF);
  const platform::DateForm dateForm =
      form <= static_cast<uint8_t>(platform::DateForm::kAbbreviatedDate) ? static_cast<platform::DateForm>(form)
                                                                          : platform::DateForm::kShortDate;
  return platform::LongDateString(time_, dateForm, ConventionsOf(Context())).value_or(std::string());
}

std::string PeloDate::GetTimeAsString(int32_t withSeconds) {
  MethodFrame frame(*this, "GetTimeAsString", MethodFrame::kReads);
  return platform::LongTimeString(time_, (withSeconds & 0xFF) != 0, ConventionsOf(Context())).value_or(std::string());
}

// A time beyond the years a calendar record holds has no fields: each reads 0.
int32_t PeloDate::Field(const char* method, int16_t LongDateRecord::*field) {
  MethodFrame frame(*this, method, MethodFrame::kReads);
  std::optional<LongDateRecord> fields = platform::LongSecondsToDate(time_);
  return fields ? (*fields).*field : 0;
}

int32_t PeloDate::GetDay() { return Field("GetDay", &LongDateRecord::day); }
int32_t PeloDate::GetDayInYear() { return Field("GetDayInYear", &LongDateRecord::dayOfYear); }
int32_t PeloDate::GetDayOfWeek() { return Field("GetDayOfWeek", &LongDateRecord::dayOfWeek); }
int32_t PeloDate::GetYear() { return Field("GetYear", &LongDateRecord::year); }
int32_t PeloDate::GetMonth() { return Field("GetMonth", &LongDateRecord::month); }
int32_t PeloDate::GetHours() { return Field("GetHours", &LongDateRecord::hour); }
int32_t PeloDate::GetMinutes() { return Field("GetMinutes", &LongDateRecord::minute); }
int32_t PeloDate::GetSeconds() { return Field("GetSeconds", &LongDateRecord::second); }

// The local flags are not compared, though Compare tells them apart.
bool PeloDate::IsEqualTo(const PeloObject* other) {
  MethodFrame frame(*this, "IsEqualTo", MethodFrame::kReads);
  const PeloDate* date = As<PeloDate>(other);
  if (!frame.Require(date)) return false;
  return date->time_ == time_;
}

bool PeloDate::IsNegative() {
  MethodFrame frame(*this, "IsNegative", MethodFrame::kReads);
  return time_ < 0;
}

void PeloDate::Add(const PeloDate* other) {
  MethodFrame frame(*this, "Add", MethodFrame::kChanges);
  if (!frame.Require(other)) return;
  time_ = SaturatingAdd(time_, other->time_);
}

void PeloDate::Subtract(const PeloDate* other) {
  MethodFrame frame(*this, "Subtract", MethodFrame::kChanges);
  if (!frame.Require(other)) return;
  time_ = SaturatingSubtract(time_, other->time_);
}

PeloDate::DayDifference PeloDate::DifferenceInDays(LongDateTime a, LongDateTime b) {
  // Worked out from the days and the rests of each time, so that no step leaves 64 bits
  // even when a - b would.
  int64_t days = a / kSecondsPerDay - b / kSecondsPerDay;
  int64_t seconds = a % kSecondsPerDay - b % kSecondsPerDay;
  if (seconds >= kSecondsPerDay) {
    ++days;
    seconds -= kSecondsPerDay;
  } else if (seconds <= -kSecondsPerDay) {
    --days;
    seconds += kSecondsPerDay;
  }
  // The rest takes the sign of the whole difference.
  if (days > 0 && seconds < 0) {
    --days;
    seconds += kSecondsPerDay;
  } else if (days < 0 && seconds > 0) {
    ++days;
    seconds -= kSecondsPerDay;
  }
  return {days, seconds};
}

std::optional<int64_t> PeloDate::GetDiffDays(const PeloDate* other) {
  MethodFrame frame(*this, "GetDiffDays", MethodFrame::kReads);
  if (!frame.Require(other)) return std::nullopt;
  return DifferenceInDays(time_, other->time_).days;
}

std::optional<PeloDate::DayDifference> PeloDate::GetDiffDaysSeconds(const PeloDate* other) {
  MethodFrame frame(*this, "GetDiffDaysSeconds", MethodFrame::kReads);
  if (!frame.Require(other)) return std::nullopt;
  return DifferenceInDays(time_, other->time_);
}

// Both conversions take the whole 64-bit time, so dates before 1904 and after 2040 convert
// with the zone's rules for their own moment.
void PeloDate::ConvertToGMT() {
  MethodFrame frame(*this, "ConvertToGMT", MethodFrame::kChanges);
  if (!local_) return;
  std::optional<LongDateTime> utc = platform::ConvertLocalTimeToUTC(time_, ConventionsOf(Context()));
  if (!utc) return;
  time_ = *utc;
  local_ = false;
}

void PeloDate::ConvertToLocal() {
  MethodFrame frame(*this, "ConvertToLocal", MethodFrame::kChanges);
  if (local_) return;
  std::optional<LongDateTime> local = platform::ConvertUTCToLocalTime(time_, ConventionsOf(Context()));
  if (!local) return;
  time_ = *local;
  local_ = true;
}

void PeloDate::AddSeconds(int32_t seconds) { time_ = SaturatingAdd(time_, seconds); }

void PeloDate::AddDays(int32_t days) { time_ = SaturatingAdd(time_, int64_t{days} * kSecondsPerDay); }

void PeloDate::SetToToday() {
  if (std::optional<LongDateRecord> today = platform::LongSecondsToDate(ClockNow(Context())))
    SetDate(today->day, today->month, today->year);
}

void PeloDate::SetToNow() {
  if (std::optional<LongDateRecord> now = platform::LongSecondsToDate(ClockNow(Context())))
    SetTime(now->hour, now->minute, now->second);
}

}  // namespace pelo
