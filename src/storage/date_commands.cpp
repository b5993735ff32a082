// The Date class's command codes and their parameter signatures. The class itself
// is not built yet: the dispatcher knows these codes, and their category handler
// arrives with the class.

#include "component/command_table.h"
#include "platform/fourcc.h"

namespace pelo {

using platform::FourCC;

const CommandCategory& DateCommands() {
  static const CommandCategory category{'C', FourCC("Wdte"), nullptr, {
    {FourCC("WC11"), "nnnn"},  // SetDate
    {FourCC("WC12"), "nnnn"},  // SetTime
    {FourCC("WC13"), "ns"},  // SetDateFromString
    {FourCC("WC14"), "ns"},  // SetTimeFromString
    {FourCC("WC15"), "nnn"},  // GetDateAsString
    {FourCC("WC16"), "nnn"},  // GetTimeAsString
    {FourCC("WC17"), "nnn"},  // IsEqualTo
    {FourCC("WC18"), "nn"},  // GetDayInYear
    {FourCC("WC19"), "nn"},  // GetDayOfWeek
    {FourCC("WC1:"), "nn"},  // GetMonth
    {FourCC("WC1;"), "nn"},  // GetHours
    {FourCC("WC1<"), "nn"},  // GetMinutes
    {FourCC("WC1="), "nn"},  // GetSeconds
    {FourCC("WC1>"), "nn"},  // GetYear
    {FourCC("WC1?"), "nn"},  // IsNegative
    {FourCC("WC1@"), "nn"},  // Add
    {FourCC("WC1A"), "nn"},  // Subtract
    {FourCC("WC1B"), "nn"},  // GetDay
    {FourCC("WC1C"), "nn"},  // 
    {FourCC("WC1D"), "nn"},  // 
    {FourCC("WC1E"), "nnn"},  // GetDiffDays
    {FourCC("WC1F"), "nnnn"},  // GetDiffDaysSeconds
    {FourCC("WC1G"), "n"},  // 
    {FourCC("WC1H"), "n"},  // 
  }};
  return category;
}

}  // namespace pelo
