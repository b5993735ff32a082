// The EQSample class's command codes and their parameter signatures. The class itself
// is not built yet: the dispatcher knows these codes, and their category handler
// arrives with the class.

#include "component/command_table.h"
#include "platform/fourcc.h"

namespace pelo {

using platform::FourCC;

const CommandCategory& EQSampleCommands() {
  static const CommandCategory category{'2', FourCC("Weqs"), nullptr, {
    {FourCC("W211"), "nn"},  // AddBand
    {FourCC("W212"), "nn"},  // AttachToTrack
    {FourCC("W213"), "nnn"},  // GetBandSample
    {FourCC("W214"), "nnn"},  // GetChannelLevels
  }};
  return category;
}

}  // namespace pelo
