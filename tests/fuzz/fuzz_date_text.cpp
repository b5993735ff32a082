// Reads arbitrary bytes as a date and as a time of day, in a locale chosen by the first
// byte: a 12-hour clock, a 24-hour one, Buddhist years, and an Islamic calendar with its
// own digits (four, so that every locale stays in the cache of forms). Whatever the text,
// a usable reading names a day and time that exist, and that the locale can write; any
// other reading is fatal.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/date_text.h"
#include "pelo/platform/dates.h"

namespace {

using namespace pelo::platform;

constexpr LongDateFields kAllFields = 0x7FF;

void Check(const DateTextResult& read, bool timeOfDay, const DateConventions& conventions) {
  if (!IsUsableDateTextStatus(read.status)) {
    if (!(read.status & kDateTextFatal)) __builtin_trap();
    return;
  }
  std::optional<LongDateTime> time = ValidDate(read.fields, kAllFields);
  if (!time || LongSecondsToDate(*time) != read.fields) __builtin_trap();
  if (timeOfDay && (*time < 0 || *time >= kSecondsPerDay)) __builtin_trap();
  if (!timeOfDay && (read.fields.hour != 0 || read.fields.minute != 0 || read.fields.second != 0)) __builtin_trap();
  if (!LongDateString(*time, DateForm::kLongDate, conventions) || !LongTimeString(*time, true, conventions)) {
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const char* const kLocales[] = {"en_US", "de_DE", "th_TH", "ar_SA"};
  const DateConventions conventions{kLocales[data[0] % 4], "Etc/UTC"};
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  Check(StringToDate(text, conventions), false, conventions);
  Check(StringToTime(text, conventions), true, conventions);
  return 0;
}
