// The EQSample class as the component knows it before the class is built: its identity
// and its commands, whose parameters are evaluated and which reach no handler yet.

#include "media/eq_sample_commands.h"

#include "platform/fourcc.h"

namespace pelo {

namespace {

using platform::FourCC;

const ClassCommand<PendingObject> kEQSampleCommands[] = {
    {FourCC("W211"), "AddBand", "nn", nullptr},
    {FourCC("W212"), "AttachToTrack", "nn", nullptr},
    {FourCC("W213"), "GetBandSample", "nnn", nullptr},
    {FourCC("W214"), "GetChannelLevels", "nnn", nullptr},
};

}  // namespace

constexpr ClassDescription kEQSampleClass = DescribePendingClass(
    {'2', FourCC("Weqs"), 0x11, "EQSample", "Equalizer", "EQUALIZER::", 1}, kEQSampleCommands);

}  // namespace pelo
