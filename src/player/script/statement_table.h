#pragma once
// The statements of a movie script, one row each: its keyword, where it may stand, its
// parse function and its help. The parser finds a line's statement here and `pelo-play
// --help` lists every statement from here, so a statement is added with one row, and
// its keyword is spelled nowhere else. An action is no row: its first word is a command
// code.

#include <span>
#include <string>
#include <string_view>

#include "player/script/line_reader.h"
#include "player/script/statements.h"

namespace pelo::player {

struct ParseContext;

// Where a statement may stand: a description only before the first action; a control
// statement ends the description; the others go anywhere.
enum class Place { kDescription, kControl, kAnywhere };

// What a statement has to do with blocks: it may be held in an on block (besides
// actions), it opens an on block, it opens a block of logic (which an on block may hold
// too), it divides an if's block, it closes a block, or none of these.
enum class BlockRole { kNone, kHeld, kOpens, kOpensHeld, kElse, kCloses };

// The part of the help that lists a statement.
enum class HelpSection { kMovies, kControl, kLogic, kOutput };

using StatementParse = bool (*)(ParseContext& context, LineReader& reader, StatementWhat& what);

struct StatementRule {
  std::string_view keyword;
  Place place;
  BlockRole block;
  StatementParse parse;
  HelpSection section;
  // Its lines in the help after a first line break (the table's rows show them as they
  // are printed), where '%' stands for the keyword and "%%" for a '%'.
  std::string_view help;
};

// In the order the help lists them.
std::span<const StatementRule> StatementRules();

// The statement of a word whose first letter is lower case, as every keyword's is; null
// for none.
const StatementRule* FindLowerCaseStatement(std::string_view word);

// The statement of a line's first word; null for a word that is none. Most lines are
// actions, whose command code starts with a capital: they are told at once.
inline const StatementRule* FindStatement(std::string_view word) {
  if (word.empty() || word[0] < 'a' || word[0] > 'z') return nullptr;
  return FindLowerCaseStatement(word);
}

// The help of the statements of a section, in order, their keywords written out.
std::string StatementHelp(HelpSection section);

}  // namespace pelo::player
