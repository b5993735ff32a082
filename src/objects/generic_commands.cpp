// The nine commands that every class letter answers, 'W?01' to 'W?09' with '?' the
// class letter. The object comes from the table as any class, created as the letter's.

#include "component/command.h"
#include "component/command_table.h"
#include "objects/pelo_object.h"
#include "platform/fourcc.h"

namespace pelo {

namespace {

using platform::FourCC;

// Parameter 0 is the object the command acts on, already found by RunGenericCommand, so the
// handlers here read their arguments from 1 on.
void SetFromObject(Command& command, PeloObject& object) { object.SetFromObject(command.LookUpObject(1)); }

void SetFromCookie(Command& command, PeloObject& object) {
  object.SetFromCookie(command.String(1), command.String(2));
}

void StoreInCookie(Command& command, PeloObject& object) {
  object.StoreInCookie(command.String(1), command.String(2));
}

void DebugString(Command&, PeloObject& object) { object.DebugString(); }

// The result goes back through parameter 1, as a float whatever type the object counts in.
void GetStorage(Command& command, PeloObject& object) {
  command.WriteNumber(1, static_cast<float>(object.GetStorage()));
}

void GetAsString(Command& command, PeloObject& object) { command.WriteString(1, object.GetAsString()); }

void SetTraceLevel(Command& command, PeloObject& object) { object.SetTraceLevel(command.Integer(1)); }

void SetTraceTarget(Command& command, PeloObject& object) { object.SetTraceTarget(command.LookUpObject(1)); }

void SetWatchTarget(Command& command, PeloObject& object) { object.SetWatchTarget(command.LookUpObject(1)); }

// '?' stands for the class letter.
const ClassCommand<PeloObject> kGenericCommands[] = {
    {FourCC("W?01"), "nn", SetFromObject},  {FourCC("W?02"), "nss", SetFromCookie},
    {FourCC("W?03"), "nss", StoreInCookie}, {FourCC("W?04"), "n", DebugString},
    {FourCC("W?05"), "nn", GetStorage},     {FourCC("W?06"), "nn", GetAsString},
    {FourCC("W?07"), "nn", SetTraceLevel},  {FourCC("W?08"), "nn", SetTraceTarget},
    {FourCC("W?09"), "nn", SetWatchTarget},
};

}  // namespace

// The rows are built on the first call and live until the program ends, so the returned span stays
// valid for callers that keep it.
std::span<const CommandRow> GenericCommandRows() {
  static const std::vector<CommandRow> rows = RowsOf(kGenericCommands);
  return rows;
}

// Matches on the last character of the code alone, since the letter before it varies by class: a
// code ending in "03" has the low byte '3' and runs StoreInCookie. A code whose last character
// fits no row does nothing.
void RunGenericCommand(Command& command) {
  uint32_t sequence = command.code & 0xFF;
  for (const auto& row : kGenericCommands) {
    if ((row.code & 0xFF) != sequence) continue;
    // The object must be of the type the command carries; when the lookup gives null, no handler
    // runs, so handlers may take a reference.
    if (PeloObject* object = command.GetObjectOfType(0, command.typeCode)) row.run(command, *object);
    return;
  }
}

}  // namespace pelo
