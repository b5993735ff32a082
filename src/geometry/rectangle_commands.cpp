// The Rectangle class as the component knows it before the class is built: its identity
// and its commands, whose parameters are evaluated and which reach no handler yet.

#include "geometry/rectangle_commands.h"

#include "platform/fourcc.h"

namespace pelo {

namespace {

using platform::FourCC;

const ClassCommand<PendingObject> kRectangleCommands[] = {
    {FourCC("W111"), "Set", "nnnnn", nullptr},
    {FourCC("W112"), "SetFromObjects", "nnn", nullptr},
    {FourCC("W113"), "SetFromMainMonitorSize", "n", nullptr},
    {FourCC("W114"), "SetFromWindowSize", "n", nullptr},
    {FourCC("W115"), "Offset", "nnn", nullptr},
    {FourCC("W116"), "Inset", "nnn", nullptr},
    {FourCC("W117"), "InterSect", "nn", nullptr},
    {FourCC("W118"), "Union", "nn", nullptr},
    {FourCC("W119"), "IsEqualTo", "nnn", nullptr},
    {FourCC("W11:"), "IsEmpty", "nn", nullptr},
    {FourCC("W11;"), "GetLeft", "nn", nullptr},
    {FourCC("W11<"), "GetTop", "nn", nullptr},
    {FourCC("W11="), "GetRight", "nn", nullptr},
    {FourCC("W11>"), "GetBottom", "nn", nullptr},
    {FourCC("W11?"), "SetLeft", "nn", nullptr},
    {FourCC("W11@"), "SetTop", "nn", nullptr},
    {FourCC("W11A"), "SetRight", "nn", nullptr},
    {FourCC("W11B"), "SetBottom", "nn", nullptr},
};

}  // namespace

constexpr ClassDescription kRectangleClass = DescribePendingClass(
    {'1', FourCC("Wrct"), 0x10, "Rectangle", "Rectangle", "RECTANGLE::", 1}, kRectangleCommands);

}  // namespace pelo
