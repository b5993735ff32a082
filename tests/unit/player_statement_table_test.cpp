// The statement table that drives both the parser and the help: every row is reached by
// its keyword and by no other word, and every row's help is whole lines that start with
// its synopsis.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "player/script/script.h"
#include "player/script/statement_table.h"

namespace pelo::player {
namespace {

TEST(StatementTable, EveryKeywordFindsItsOwnRow) {
  for (const StatementRule& rule : StatementRules()) {
    EXPECT_EQ(FindStatement(rule.keyword), &rule) << rule.keyword;
  }
}

TEST(StatementTable, WordsThatAreNoKeywordFindNothing) {
  for (std::string_view word : {"", "Movie", "mov", "movies", "show2", "W911", "end#", "cookie", "-"}) {
    EXPECT_EQ(FindStatement(word), nullptr) << word;
  }
}

// A line of nothing but a keyword reaches that statement's parse function, which says
// what is missing or takes the line; it is never an unknown statement.
TEST(StatementTable, EveryKeywordParsesAsItsStatement) {
  for (const StatementRule& rule : StatementRules()) {
    Script script = ParseScript(std::string(rule.keyword) + "\n", "test.pelo");
    for (const ScriptError& error : script.errors) {
      EXPECT_EQ(error.message.find("unknown statement"), std::string::npos) << rule.keyword << ": " << error.message;
    }
  }
}

TEST(StatementTable, EveryHelpIsWholeLinesThatStartWithItsSynopsis) {
  for (const StatementRule& rule : StatementRules()) {
    EXPECT_TRUE(rule.help.starts_with("\n  %")) << rule.keyword;
    EXPECT_TRUE(rule.help.ends_with('\n')) << rule.keyword;
  }
}

TEST(StatementTable, HelpWritesOutTheKeywordOfEveryRowOfItsSection) {
  for (HelpSection section : {HelpSection::kMovies, HelpSection::kControl, HelpSection::kOutput}) {
    std::string help = StatementHelp(section);
    EXPECT_EQ(help.find('%'), std::string::npos);
    size_t from = 0;
    for (const StatementRule& rule : StatementRules()) {
      if (rule.section != section) continue;
      size_t at = help.find("  " + std::string(rule.keyword), from);
      ASSERT_NE(at, std::string::npos) << rule.keyword << " is missing or out of order";
      from = at + 1;
    }
  }
}

}  // namespace
}  // namespace pelo::player
