// The Point class as the component knows it before the class is built: its identity
// and its commands, whose parameters are evaluated and which reach no handler yet.

#include "geometry/point_commands.h"

#include "platform/fourcc.h"

namespace pelo {

namespace {

using platform::FourCC;

const ClassCommand<PendingObject> kPointCommands[] = {
    {FourCC("W711"), "Set", "nnn", nullptr},
    {FourCC("W712"), "SetFromPointAlongLine", "nnnn", nullptr},
    {FourCC("W713"), "SetFromIntersectingPoint", "nnnnn", nullptr},
    {FourCC("W714"), "IsEqualTo", "nnn", nullptr},
    {FourCC("W715"), "Offset", "nnn", nullptr},
    {FourCC("W716"), "GetLeft", "nn", nullptr},
    {FourCC("W717"), "GetTop", "nn", nullptr},
    {FourCC("W718"), "SetLeft", "nn", nullptr},
    {FourCC("W719"), "SetTop", "nn", nullptr},
};

}  // namespace

constexpr ClassDescription kPointClass = DescribePendingClass(
    {'7', FourCC("Wpnt"), 0x16, "Point", "Point", "POINT::", 1}, kPointCommands);

}  // namespace pelo
