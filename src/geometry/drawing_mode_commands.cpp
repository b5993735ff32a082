// The DrawingMode class's command codes and their parameter signatures. The class itself
// is not built yet: the dispatcher knows these codes, and their category handler
// arrives with the class.

#include "component/command_table.h"
#include "platform/fourcc.h"

namespace pelo {

using platform::FourCC;

const CommandCategory& DrawingModeCommands() {
  static const CommandCategory category{'5', FourCC("Wdrw"), nullptr, {
    {FourCC("W511"), "nnnnn"},  // Set
    {FourCC("W512"), "nn"},  // Add
    {FourCC("W513"), "nn"},  // Subtract
    {FourCC("W514"), "nn"},  // AddToRed
    {FourCC("W515"), "nn"},  // AddToGreen
    {FourCC("W516"), "nn"},  // AddToBlue
    {FourCC("W517"), "nn"},  // GetRed
    {FourCC("W518"), "nn"},  // GetGreen
    {FourCC("W519"), "nn"},  // GetBlue
    {FourCC("W51:"), "nn"},  // GetMode
    {FourCC("W51;"), "nn"},  // SetRed
    {FourCC("W51<"), "nn"},  // SetGreen
    {FourCC("W51="), "nn"},  // SetBlue
    {FourCC("W51>"), "nn"},  // SetMode
  }};
  return category;
}

}  // namespace pelo
