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

void SetFromObject(Command& command, PeloObject& object) { object.SetFromObject(command.LookUpObject(1)); }

void SetFromCookie(Command& command, PeloObject& object) {
  object.SetFromCookie(command.String(1), command.String(2));
}

void StoreInCookie(Command& command, PeloObject& object) {
  object.StoreInCookie(command.String(1), command.String(2));
}

void DebugString(Command&, PeloObject& object) { object.DebugString(); }

void GetStorage(Command& command, PeloObject& object) {
  command.WriteNumber(1, static_cast<float>(object.GetStorage()));
}

void GetAsString(Command& command, PeloObject& object) {
  if (std::optional<std::string> text = object.GetAsString()) command.WriteString(1, *text);
}

void SetTraceLevel(Command& command, PeloObject& object) { object.SetTraceLevel(command.Integer(1)); }

void SetTraceTarget(Command& command, PeloObject& object) { object.SetTraceTarget(command.LookUpObject(1)); }

void SetWatchTarget(Command& command, PeloObject& object) { object.SetWatchTarget(command.LookUpObject(1)); }

// '?' stands for the class letter.
const ClassCommand<PeloObject> kGenericCommands[] = {
    {FourCC("W?01"), "SetFromObject", "nn", &SetFromObject},
    {FourCC("W?02"), "SetFromCookie", "nss", &SetFromCookie},
    {FourCC("W?03"), "StoreInCookie", "nss", &StoreInCookie},
    {FourCC("W?04"), "DebugString", "n", &DebugString},
    {FourCC("W?05"), "GetStorage", "nn", &GetStorage},
    {FourCC("W?06"), "GetAsString", "nn", &GetAsString},
    {FourCC("W?07"), "SetTraceLevel", "nn", &SetTraceLevel},
    {FourCC("W?08"), "SetTraceTarget", "nn", &SetTraceTarget},
    {FourCC("W?09"), "SetWatchTarget", "nn", &SetWatchTarget},
};

}  // namespace

std::span<const ClassCommand<PeloObject>> GenericCommands() { return kGenericCommands; }

}  // namespace pelo
