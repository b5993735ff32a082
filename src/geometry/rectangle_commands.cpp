// The Rectangle class's command codes and their parameter signatures. The class itself
// is not built yet: the dispatcher knows these codes, and their category handler
// arrives with the class.

#include "component/command_table.h"
#include "platform/fourcc.h"

namespace pelo {

using platform::FourCC;

const CommandCategory& RectangleCommands() {
  static const CommandCategory category{'1', FourCC("Wrct"), nullptr, {
    {FourCC("W111"), "nnnnn"},  // Set
    {FourCC("W112"), "nnn"},  // SetFromObjects
    {FourCC("W113"), "n"},  // SetFromMainMonitorSize
    {FourCC("W114"), "n"},  // SetFromWindowSize
    {FourCC("W115"), "nnn"},  // Offset
    {FourCC("W116"), "nnn"},  // Inset
    {FourCC("W117"), "nn"},  // InterSect
    {FourCC("W118"), "nn"},  // Union
    {FourCC("W119"), "nnn"},  // IsEqualTo
    {FourCC("W11:"), "nn"},  // IsEmpty
    {FourCC("W11;"), "nn"},  // GetLeft
    {FourCC("W11<"), "nn"},  // GetTop
    {FourCC("W11="), "nn"},  // GetRight
    {FourCC("W11>"), "nn"},  // GetBottom
    {FourCC("W11?"), "nn"},  // SetLeft
    {FourCC("W11@"), "nn"},  // SetTop
    {FourCC("W11A"), "nn"},  // SetRight
    {FourCC("W11B"), "nn"},  // SetBottom
  }};
  return category;
}

}  // namespace pelo
