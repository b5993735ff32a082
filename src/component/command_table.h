#pragma once
// The command table: every command code the component knows, with its parameter
// signature and its class's type code. Each class contributes the rows of its own table.

#include <cstdint>
#include <span>
#include <vector>

#include "component/command.h"

namespace pelo {

struct CommandRow {
  uint32_t code;
  const char* signature;
};

struct CommandSpec {
  uint32_t code;
  const char* signature;
  uint32_t typeCode;  // 0 for global commands
};

// One class letter's commands and the category handler they go to.
struct CommandCategory {
  char letter;          // '0' for the global commands
  uint32_t typeCode;    // 0 for the global commands
  void (*handler)(Command& command);  // null while the class is not built
  std::vector<CommandRow> rows;
};

// The code and signature of every row of a class's or the global commands' table.
template <class Row, size_t N>
std::vector<CommandRow> RowsOf(const Row (&table)[N]) {
  std::vector<CommandRow> rows;
  for (const Row& row : table) rows.push_back({row.code, row.signature});
  return rows;
}

// The row for a code, or null when the component knows no such command.
const CommandSpec* FindCommand(uint32_t code);
// Every command, in ascending code order.
std::span<const CommandSpec> AllCommands();

// Command category of a code: 0 global, 16 generic object commands, else the class's.
int CategoryOfCommand(uint32_t code);
// Runs the handler of the code's category.
void RunCategoryHandler(Command& command);

// Each class folder provides its letter's commands.
const CommandCategory& GlobalCommands();
const CommandCategory& RectangleCommands();
const CommandCategory& EQSampleCommands();
const CommandCategory& TargetCommands();
const CommandCategory& DrawingModeCommands();
const CommandCategory& DictionaryCommands();
const CommandCategory& PointCommands();
const CommandCategory& EventCommands();
const CommandCategory& ListCommands();
const CommandCategory& RegionCommands();
const CommandCategory& MatrixCommands();
const CommandCategory& DateCommands();
const CommandCategory& URLCommands();
const CommandCategory& TextCommands();
const CommandCategory& VectorCommands();
const CommandCategory& TweenCommands();
// The nine generic object commands that every class letter answers.
std::span<const CommandRow> GenericCommandRows();  // codes with '?' as the class letter
void RunGenericCommand(Command& command);

}  // namespace pelo
