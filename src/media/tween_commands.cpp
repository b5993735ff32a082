// The Tween class's command codes and their parameter signatures. The class itself
// is not built yet: the dispatcher knows these codes, and their category handler
// arrives with the class.

#include "component/command_table.h"
#include "platform/fourcc.h"

namespace pelo {

using platform::FourCC;

const CommandCategory& TweenCommands() {
  static const CommandCategory category{'G', FourCC("Wtwn"), nullptr, {
    {FourCC("WG11"), "nn"},  // SetDuration
    {FourCC("WG12"), "n"},  // Stop
    {FourCC("WG13"), "n"},  // Start
    {FourCC("WG14"), "n"},  // Reset
    {FourCC("WG15"), "nnnn"},  // AttachToObject
    {FourCC("WG16"), "n"},  // Reverse
    {FourCC("WG17"), "nn"},  // SetPercentage
    {FourCC("WG18"), "nn"},  // GetPercentage
    {FourCC("WG19"), "nn"},  // SetLoopMode
    {FourCC("WG1:"), "nn"},  // AdvanceTime
    {FourCC("WG1;"), "nn"},  // SetOffset
    {FourCC("WG1<"), "n"},  // Detach
    {FourCC("WG1="), "nn"},  // GetLoopMode
    {FourCC("WG1>"), "nnn"},  // GetOffset
    {FourCC("WG1?"), "nn"},  // GetDuration
    {FourCC("WG1@"), "nn"},  // GetModifier
    {FourCC("WG1A"), "nn"},  // GetAttachedObject
    {FourCC("WG1B"), "nn"},  // IsReversed
    {FourCC("WG1C"), "nn"},  // IsActive
  }};
  return category;
}

}  // namespace pelo
