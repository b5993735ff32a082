// The Point class's command codes and their parameter signatures. The class itself
// is not built yet: the dispatcher knows these codes, and their category handler
// arrives with the class.

#include "component/command_table.h"
#include "platform/fourcc.h"

namespace pelo {

using platform::FourCC;

const CommandCategory& PointCommands() {
  static const CommandCategory category{'7', FourCC("Wpnt"), nullptr, {
    {FourCC("W711"), "nnn"},  // Set
    {FourCC("W712"), "nnnn"},  // SetFromPointAlongLine
    {FourCC("W713"), "nnnnn"},  // SetFromIntersectingPoint
    {FourCC("W714"), "nnn"},  // IsEqualTo
    {FourCC("W715"), "nnn"},  // Offset
    {FourCC("W716"), "nn"},  // GetLeft
    {FourCC("W717"), "nn"},  // GetTop
    {FourCC("W718"), "nn"},  // SetLeft
    {FourCC("W719"), "nn"},  // SetTop
  }};
  return category;
}

}  // namespace pelo
