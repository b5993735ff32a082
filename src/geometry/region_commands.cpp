// The Region class as the component knows it before the class is built: its identity
// and its commands, whose parameters are evaluated and which reach no handler yet.

#include "geometry/region_commands.h"

#include "platform/fourcc.h"

namespace pelo {

namespace {

using platform::FourCC;

const ClassCommand<PendingObject> kRegionCommands[] = {
    {FourCC("WA11"), "Offset", "nnn", nullptr},
    {FourCC("WA12"), "Inset", "nnn", nullptr},
    {FourCC("WA13"), "InterSect", "nn", nullptr},
    {FourCC("WA14"), "Union", "nn", nullptr},
    {FourCC("WA15"), "IsEqualTo", "nnn", nullptr},
    {FourCC("WA16"), "IsEmpty", "nn", nullptr},
    {FourCC("WA17"), "Difference", "nn", nullptr},
    {FourCC("WA18"), "Clear", "n", nullptr},
    {FourCC("WA19"), "XOR", "nn", nullptr},
};

}  // namespace

constexpr ClassDescription kRegionClass = DescribePendingClass(
    {'A', FourCC("Wrgn"), 0x19, "Region", "Region", "REGION::", 1}, kRegionCommands);

}  // namespace pelo
