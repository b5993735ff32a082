// The Event class's command codes and their parameter signatures. The class itself
// is not built yet: the dispatcher knows these codes, and their category handler
// arrives with the class.

#include "component/command_table.h"
#include "platform/fourcc.h"

namespace pelo {

using platform::FourCC;

const CommandCategory& EventCommands() {
  static const CommandCategory category{'8', FourCC("Wevt"), nullptr, {
    {FourCC("W811"), "nss"},  // SetCookieEvent
    {FourCC("W812"), "nnn"},  // SetLoadStateEvent
    {FourCC("W813"), "nn"},  // SetDateEvent
    {FourCC("W814"), "nnn"},  // SetTimerEvent
    {FourCC("W815"), "nn"},  // SetCallBack
    {FourCC("W816"), "n"},  // SetDownloadEvent
  }};
  return category;
}

}  // namespace pelo
