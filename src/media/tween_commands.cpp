// The Tween class as the component knows it before the class is built: its identity,
// its commands and the global command that steps every tween, whose parameters are
// evaluated and which reach no handler yet.

#include "media/tween_commands.h"

#include "platform/fourcc.h"

namespace pelo {

namespace {

using platform::FourCC;

const ClassCommand<PendingObject> kTweenCommands[] = {
    {FourCC("WG11"), "SetDuration", "nn", nullptr},
    {FourCC("WG12"), "Stop", "n", nullptr},
    {FourCC("WG13"), "Start", "n", nullptr},
    {FourCC("WG14"), "Reset", "n", nullptr},
    {FourCC("WG15"), "AttachToObject", "nnnn", nullptr},
    {FourCC("WG16"), "Reverse", "n", nullptr},
    {FourCC("WG17"), "SetPercentage", "nn", nullptr},
    {FourCC("WG18"), "GetPercentage", "nn", nullptr},
    {FourCC("WG19"), "SetLoopMode", "nn", nullptr},
    {FourCC("WG1:"), "AdvanceTime", "nn", nullptr},
    {FourCC("WG1;"), "SetOffset", "nn", nullptr},
    {FourCC("WG1<"), "Detach", "n", nullptr},
    {FourCC("WG1="), "GetLoopMode", "nn", nullptr},
    {FourCC("WG1>"), "GetOffset", "nnn", nullptr},
    {FourCC("WG1?"), "GetDuration", "nn", nullptr},
    {FourCC("WG1@"), "GetModifier", "nn", nullptr},
    {FourCC("WG1A"), "GetAttachedObject", "nn", nullptr},
    {FourCC("WG1B"), "IsReversed", "nn", nullptr},
    {FourCC("WG1C"), "IsActive", "nn", nullptr},
};

const GlobalCommand kGlobalRows[] = {
    {FourCC("W00F"), "StepTweens", "", nullptr},
};

}  // namespace

constexpr GlobalCommandTable kTweenGlobalCommands = kGlobalRows;

constexpr ClassDescription kTweenClass = DescribePendingClass(
    {'G', FourCC("Wtwn"), 0x1E, "Tween", "Tween", "TWEEN::", 1}, kTweenCommands);

}  // namespace pelo
