// The nine commands that every class letter answers, 'W?01' to 'W?09' with '?' the
// class letter. The command table runs them with the object the ID holds, of any class,
// created as the letter's class when the ID is new.

#include "component/command.h"
#include "component/command_table.h"
#include "objects/pelo_object.h"
#include "platform/fourcc.h"

namespace pelo {

namespace {

using platform::FourCC;

// '?' stands for the class letter.
const ClassCommand<PeloObject> kGenericCommands[] = {
    {FourCC("W?01"), "SetFromObject", "nn", &Call<&PeloObject::SetFromObject>},
    {FourCC("W?02"), "SetFromCookie", "nss", &Call<&PeloObject::SetFromCookie>},
    {FourCC("W?03"), "StoreInCookie", "nss", &Call<&PeloObject::StoreInCookie>},
    {FourCC("W?04"), "DebugString", "n", &Call<&PeloObject::DebugString>},
    {FourCC("W?05"), "GetStorage", "nn", &WriteNumberOf<&PeloObject::GetStorage>},
    {FourCC("W?06"), "GetAsString", "nn", &WriteStringOf<&PeloObject::GetAsString>},
    {FourCC("W?07"), "SetTraceLevel", "nn", &Call<&PeloObject::SetTraceLevel>},
    {FourCC("W?08"), "SetTraceTarget", "nn", &Call<&PeloObject::SetTraceTarget>},
    {FourCC("W?09"), "SetWatchTarget", "nn", &Call<&PeloObject::SetWatchTarget>},
};

}  // namespace

std::span<const ClassCommand<PeloObject>> GenericCommands() { return kGenericCommands; }

}  // namespace pelo
