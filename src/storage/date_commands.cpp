// The Date class as the component knows it before the class is built: its identity
// and its commands, whose parameters are evaluated and which reach no handler yet.

#include "storage/date_commands.h"

#include "platform/fourcc.h"

namespace pelo {

namespace {

using platform::FourCC;

const ClassCommand<PendingObject> kDateCommands[] = {
    {FourCC("WC11"), "SetDate", "nnnn", nullptr},
    {FourCC("WC12"), "SetTime", "nnnn", nullptr},
    {FourCC("WC13"), "SetDateFromString", "ns", nullptr},
    {FourCC("WC14"), "SetTimeFromString", "ns", nullptr},
    {FourCC("WC15"), "GetDateAsString", "nnn", nullptr},
    {FourCC("WC16"), "GetTimeAsString", "nnn", nullptr},
    {FourCC("WC17"), "IsEqualTo", "nnn", nullptr},
    {FourCC("WC18"), "GetDayInYear", "nn", nullptr},
    {FourCC("WC19"), "GetDayOfWeek", "nn", nullptr},
    {FourCC("WC1:"), "GetMonth", "nn", nullptr},
    {FourCC("WC1;"), "GetHours", "nn", nullptr},
    {FourCC("WC1<"), "GetMinutes", "nn", nullptr},
    {FourCC("WC1="), "GetSeconds", "nn", nullptr},
    {FourCC("WC1>"), "GetYear", "nn", nullptr},
    {FourCC("WC1?"), "IsNegative", "nn", nullptr},
    {FourCC("WC1@"), "Add", "nn", nullptr},
    {FourCC("WC1A"), "Subtract", "nn", nullptr},
    {FourCC("WC1B"), "GetDay", "nn", nullptr},
    {FourCC("WC1C"), "AddSeconds", "nn", nullptr},
    {FourCC("WC1D"), "AddDays", "nn", nullptr},
    {FourCC("WC1E"), "GetDiffDays", "nnn", nullptr},
    {FourCC("WC1F"), "GetDiffDaysSeconds", "nnnn", nullptr},
    {FourCC("WC1G"), "SetToToday", "n", nullptr},
    {FourCC("WC1H"), "SetToNow", "n", nullptr},
};

}  // namespace

constexpr ClassDescription kDateClass = DescribePendingClass(
    {'C', FourCC("Wdte"), 0x1B, "Date", "Date", "DATE::", 1}, kDateCommands);

}  // namespace pelo
