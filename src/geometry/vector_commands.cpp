// The Vector class as the component knows it before the class is built: its identity
// and its commands, whose parameters are evaluated and which reach no handler yet.

#include "geometry/vector_commands.h"

#include "platform/fourcc.h"

namespace pelo {

namespace {

using platform::FourCC;

const ClassCommand<PendingObject> kVectorCommands[] = {
    {FourCC("WF11"), "Set", "nff", nullptr},
    {FourCC("WF12"), "SetFromObjects", "nnn", nullptr},
    {FourCC("WF13"), "Add", "nn", nullptr},
    {FourCC("WF14"), "Subtract", "nn", nullptr},
    {FourCC("WF15"), "GetDirection", "nn", nullptr},
    {FourCC("WF16"), "GetMagnitude", "nn", nullptr},
    {FourCC("WF17"), "SetDirection", "nf", nullptr},
    {FourCC("WF18"), "SetMagnitude", "nf", nullptr},
};

}  // namespace

constexpr ClassDescription kVectorClass = DescribePendingClass(
    {'F', FourCC("Wvtr"), 0x13, "Vector", "Vector", "VECTOR::", 1}, kVectorCommands);

}  // namespace pelo
