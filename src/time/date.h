#pragma once
// PeloDate: a point in time or a span of time in seconds on the 1904 clock, counting
// local time or GMT. Calendar work and the text forms follow the host's date
// conventions (its locale and time zone).

#include <cstdint>
#include <optional>
#include <string>

#include "objects/pelo_object.h"
#include "platform/dates.h"

namespace pelo {

struct CalendarFields;

class PeloDate final : public PeloObject {
  PELO_OBJECT_CLASS();

 public:
  static constexpr uint32_t kTypeCode = platform::FourCC("Wdte");

  // Whole days, truncated toward zero, and the seconds left over with the sign of the
  // whole difference.
  struct DayDifference {
    int64_t days;
    int64_t seconds;
  };

  // A new date holds the time now, as local time.
  explicit PeloDate(ObjectContext* context);

  // Untraced.
  platform::LongDateTime Time() const { return time_; }
  bool IsLocal() const { return local_; }

  // Methods, each traced under its own name; numbers are the command's 32-bit integers.
  void SetDate(int32_t day, int32_t month, int32_t year);
  void SetTime(int32_t hour, int32_t minute, int32_t second);
  // Null stands for a missing string.
  void SetDateFromString(const char* text);
  void SetTimeFromString(const char* text);
  // In the host's conventions; empty when the date lies outside what they can show.
  std::string GetDateAsString(int32_t format);
  std::string GetTimeAsString(int32_t withSeconds);
  int32_t GetDay();
  int32_t GetDayInYear();
  int32_t GetDayOfWeek();
  int32_t GetYear();
  int32_t GetMonth();
  int32_t GetHours();
  int32_t GetMinutes();
  int32_t GetSeconds();
  bool IsEqualTo(const PeloObject* other);
  bool IsNegative();
  void Add(const PeloDate* other);
  void Subtract(const PeloDate* other);
  // This date less the other; nothing without another date.
  std::optional<int64_t> GetDiffDays(const PeloDate* other);
  std::optional<DayDifference> GetDiffDaysSeconds(const PeloDate* other);
  void ConvertToGMT();
  void ConvertToLocal();

  // Untraced.
  void AddSeconds(int32_t seconds);
  void AddDays(int32_t days);
  // Traced only through the SetDate and SetTime they call.
  void SetToToday();
  void SetToNow();

  // a - b, exact for any two 64-bit times.
  static DayDifference DifferenceInDays(platform::LongDateTime a, platform::LongDateTime b);

 private:
  platform::LongDateTime time_;
  bool local_ = true;

  int32_t Field(const char* method, int16_t platform::LongDateRecord::*field);
  void SetFields(const CalendarFields& set, const int32_t (&values)[3]);
  void SetFieldsFromString(const char* method, const CalendarFields& set, const char* text);
};

}  // namespace pelo
