#pragma once
// The command table: every command code the component knows, each entry with its
// parameter signature, its class's type code and what runs it. It is built once from the
// list of classes: the global commands, each class's own rows and, for every class
// letter, the nine generic object commands.

#include <cstdint>
#include <span>

#include "objects/class_description.h"

namespace pelo {

struct CommandEntry {
  uint32_t code;
  const char* name;       // the method the command stands for
  const char* signature;  // one letter per parameter: n, x, f or s
  const char* roles;      // one word per parameter, joined by blanks
  uint32_t typeCode;      // of the class; 0 for global commands
  const ClassDescription* owner;  // null for global commands
  // Runs the command with the evaluated parameters; null while its class is not built.
  void (*run)(Command& command, const void* row);
  const void* row;  // the class's own row that `run` reads
};

// The entry for a code, or null when the component knows no such command.
const CommandEntry* FindCommand(uint32_t code);
// Every command, in ascending code order.
std::span<const CommandEntry> AllCommands();

// Command category of a code: 0 global, 16 generic object commands, else the class's.
// The dispatcher does not need it (an entry leads to its handler); it is the code
// space's rule, which codes that are no command follow too.
constexpr int kGlobalCategory = 0;
constexpr int kGenericCategory = 16;
int CategoryOfCommand(uint32_t code);
int CategoryOfLetter(char letter);

// The nine generic object commands that every class letter answers, with '?' standing
// for the letter in their codes.
std::span<const ClassCommand<PeloObject>> GenericCommands();

}  // namespace pelo
