// The Region class's command codes and their parameter signatures. The class itself
// is not built yet: the dispatcher knows these codes, and their category handler
// arrives with the class.

#include "component/command_table.h"
#include "platform/fourcc.h"

namespace pelo {

using platform::FourCC;

const CommandCategory& RegionCommands() {
  static const CommandCategory category{'A', FourCC("Wrgn"), nullptr, {
    {FourCC("WA11"), "nnn"},  // Offset
    {FourCC("WA12"), "nnn"},  // Inset
    {FourCC("WA13"), "nn"},  // InterSect
    {FourCC("WA14"), "nn"},  // Union
    {FourCC("WA15"), "nnn"},  // IsEqualTo
    {FourCC("WA16"), "nn"},  // IsEmpty
    {FourCC("WA17"), "nn"},  // Difference
    {FourCC("WA18"), "n"},  // Clear
    {FourCC("WA19"), "nn"},  // XOR
  }};
  return category;
}

}  // namespace pelo
