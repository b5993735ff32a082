#pragma once
// The names scripts write commands and classes by: a command's method name (SortAscending),
// or its class's type name and the method name (List.SortAscending) where several classes
// share the name; a class's word in object lines (list, drawing-mode).

#include <string>
#include <string_view>
#include <vector>

#include "component/command_table.h"

namespace pelo::player {

// The type name in lower case, a '-' before each word after the first: "drawing-mode".
std::string ClassWord(const ClassDescription& owner);
// Every class that has commands, in the order of their letters.
std::vector<const ClassDescription*> ScriptClasses();
// The class of an object line's word; null for none.
const ClassDescription* ClassOfWord(std::string_view word);

// Every name a script may write a command by, bare and qualified, in byte order.
std::vector<std::string> CommandNames();

// "List.SortAscending", or the bare name of a global command.
std::string QualifiedName(const CommandEntry& command);

// A word looked up as a command name: the command, or an error naming the candidates when
// the name is shared or its class unknown; neither when the word is no name at all.
struct NameLookup {
  const CommandEntry* command = nullptr;
  std::string error;
};
NameLookup FindCommandNamed(std::string_view word);

// The command names, bare and qualified, and the `extra` words within a few edits of
// `word`, nearest first (at most `most`).
std::vector<std::string> NearestNames(std::string_view word, const std::vector<std::string_view>& extra,
                                      size_t most);
// The edits (insertions, deletions, substitutions, swaps of neighbours) that turn one
// word into the other, ignoring case; stops counting past `limit`.
size_t EditDistance(std::string_view a, std::string_view b, size_t limit);

}  // namespace pelo::player
