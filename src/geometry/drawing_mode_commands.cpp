// The DrawingMode class as the component knows it before the class is built: its identity
// and its commands, whose parameters are evaluated and which reach no handler yet.

#include "geometry/drawing_mode_commands.h"

#include "platform/fourcc.h"

namespace pelo {

namespace {

using platform::FourCC;

const ClassCommand<PendingObject> kDrawingModeCommands[] = {
    {FourCC("W511"), "Set", "nnnnn", nullptr},
    {FourCC("W512"), "Add", "nn", nullptr},
    {FourCC("W513"), "Subtract", "nn", nullptr},
    {FourCC("W514"), "AddToRed", "nn", nullptr},
    {FourCC("W515"), "AddToGreen", "nn", nullptr},
    {FourCC("W516"), "AddToBlue", "nn", nullptr},
    {FourCC("W517"), "GetRed", "nn", nullptr},
    {FourCC("W518"), "GetGreen", "nn", nullptr},
    {FourCC("W519"), "GetBlue", "nn", nullptr},
    {FourCC("W51:"), "GetMode", "nn", nullptr},
    {FourCC("W51;"), "SetRed", "nn", nullptr},
    {FourCC("W51<"), "SetGreen", "nn", nullptr},
    {FourCC("W51="), "SetBlue", "nn", nullptr},
    {FourCC("W51>"), "SetMode", "nn", nullptr},
};

}  // namespace

constexpr ClassDescription kDrawingModeClass = DescribePendingClass(
    {'5', FourCC("Wdrw"), 0x14, "DrawingMode", "DrawingMode", "DRAWING_MODE::", 1}, kDrawingModeCommands);

}  // namespace pelo
