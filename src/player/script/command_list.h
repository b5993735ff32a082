#pragma once

#include <iosfwd>
#include <string>

#include "component/command_table.h"

namespace pelo::player {

// The parameters of a command as a call shows them: "list, position, result".
std::string ParameterRoles(const CommandEntry& command);

// Every command the component knows, one line each: the code as a script writes it, the
// parameter signature ('-' when it has none), the class's type code ('none' for 0), and
// the name a script may write with the role of each parameter:
//   W915 nnn Wlst List.GetItemCopy(list, position, result)
void WriteCommandList(std::ostream& out);

// The command reference in Markdown (docs/commands.md): every command by class, with its
// code, name, parameters and what it does.
void WriteCommandReference(std::ostream& out);

}  // namespace pelo::player
