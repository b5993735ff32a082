#include "session.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include <editline/readline.h>

#include "warnings.h"
#include "player/run/player.h"
#include "player/script/script.h"

namespace pelo_play {

namespace {

using namespace pelo::player;

std::string HistoryFile() {
  if (const char* file = std::getenv("PELO_HISTORY"); file && *file) return file;
  const char* home = std::getenv("HOME");
  return home && *home ? std::string(home) + "/.pelo_history" : std::string();
}

// A line from the terminal, edited and kept in the history; from anything else as it
// comes. Nothing at the end of the input.
class LineSource {
 public:
  LineSource() : terminal_(isatty(STDIN_FILENO) != 0), history_(HistoryFile()) {
    if (!terminal_) return;
    using_history();
    stifle_history(kMaxHistoryLines);
    if (!history_.empty()) read_history(history_.c_str());
  }
  ~LineSource() {
    if (terminal_ && !history_.empty()) write_history(history_.c_str());
  }
  LineSource(const LineSource&) = delete;
  LineSource& operator=(const LineSource&) = delete;

  std::optional<std::string> Next(const char* prompt) {
    if (!terminal_) {
      std::string line;
      if (!std::getline(std::cin, line)) return std::nullopt;
      return line;
    }
    std::cout.flush();
    char* read = readline(prompt);
    if (!read) return std::nullopt;
    std::string line(read);
    std::free(read);
    if (!line.empty()) add_history(line.c_str());
    return line;
  }

 private:
  bool terminal_;
  std::string history_;
};

}  // namespace

int RunInteractiveSession(Player& player, Warnings& warnings) {
  LineSource lines;
  ScriptParser parser(600);
  Statement statement;
  for (int64_t number = 1;; ++number) {
    std::optional<std::string> line = lines.Next(parser.InBlock() ? "... " : "pelo> ");
    if (!line || *line == "quit") break;
    const bool parsed = parser.ParseLine(number, *line, statement);
    for (const ScriptError& error : parser.Errors().Reported())
      std::cerr << "pelo-play: " << FormatScriptError("-i", error) << '\n';
    for (const ScriptError& warning : parser.Warnings().Reported()) warnings.Add(warning.line, warning.message);
    parser.ForgetReports();
    if (parsed) player.Run(statement);
    std::cout.flush();
  }
  return player.Finish();
}

}  // namespace pelo_play
