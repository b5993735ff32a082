// The Event class as the component knows it before the class is built: its identity,
// its commands and the global commands of running events, whose parameters are evaluated
// and which reach no handler yet.

#include "media/event_commands.h"

#include "platform/fourcc.h"

namespace pelo {

namespace {

using platform::FourCC;

const ClassCommand<PendingObject> kEventCommands[] = {
    {FourCC("W811"), "SetCookieEvent", "nss", nullptr},
    {FourCC("W812"), "SetLoadStateEvent", "nnn", nullptr},
    {FourCC("W813"), "SetDateEvent", "nn", nullptr},
    {FourCC("W814"), "SetTimerEvent", "nnn", nullptr},
    {FourCC("W815"), "SetCallBack", "nn", nullptr},
    {FourCC("W816"), "SetDownloadEvent", "n", nullptr},
};

const GlobalCommand kGlobalRows[] = {
    {FourCC("W009"), "StartEvent", "nn", nullptr},
    {FourCC("W00:"), "StopEvent", "n", nullptr},
    {FourCC("W00;"), "GetRunningEvent", "nn", nullptr},
    {FourCC("W00<"), "GetRunningEvents", "n", nullptr},
};

}  // namespace

constexpr GlobalCommandTable kEventGlobalCommands = kGlobalRows;

constexpr ClassDescription kEventClass = DescribePendingClass(
    {'8', FourCC("Wevt"), 0x17, "Event", "Event", "EVENT::", 1}, kEventCommands);

}  // namespace pelo
