// The Vector class's command codes and their parameter signatures. The class itself
// is not built yet: the dispatcher knows these codes, and their category handler
// arrives with the class.

#include "component/command_table.h"
#include "platform/fourcc.h"

namespace pelo {

using platform::FourCC;

const CommandCategory& VectorCommands() {
  static const CommandCategory category{'F', FourCC("Wvtr"), nullptr, {
    {FourCC("WF11"), "nff"},  // Set
    {FourCC("WF12"), "nnn"},  // SetFromObjects
    {FourCC("WF13"), "nn"},  // Add
    {FourCC("WF14"), "nn"},  // Subtract
    {FourCC("WF15"), "nn"},  // GetDirection
    {FourCC("WF16"), "nn"},  // GetMagnitude
    {FourCC("WF17"), "nf"},  // SetDirection
    {FourCC("WF18"), "nf"},  // SetMagnitude
  }};
  return category;
}

}  // namespace pelo
