// pelo-play: runs a movie script through the component and prints what the movie shows.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "help.h"
#include "player/command_list.h"
#include "player/player.h"
#include "player/script.h"

namespace {

using namespace pelo::player;

int BadCommandLine(std::string_view problem) {
  std::cerr << "pelo-play: " << problem << '\n' << pelo_play::kUsage;
  return kBadScript;
}

// The whole file, or nothing with errno set.
std::optional<std::string> ReadFile(const char* fileName) {
  std::FILE* file = std::fopen(fileName, "rb");
  if (!file) return std::nullopt;
  std::string text;
  char buffer[65536];
  size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, count);
  bool failed = std::ferror(file);
  int error = errno;
  std::fclose(file);
  errno = error;
  if (failed) return std::nullopt;
  return text;
}

int RunFile(const char* programPath, const char* fileName) {
  std::optional<std::string> text = ReadFile(fileName);
  if (!text) {
    std::cerr << "pelo-play: cannot read " << fileName << ": " << std::strerror(errno) << '\n';
    return kBadScript;
  }
  Script script = ParseScript(*text, fileName);
  for (const ScriptError& error : script.errors)
    std::cerr << "pelo-play: " << FormatScriptError(script, error) << '\n';
  if (!script.errors.empty()) return kBadScript;
  return RunScript(script, MachineHostFacts(programPath), std::cout, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return BadCommandLine(argc < 2 ? "no script given" : "one script at a time");
  std::string_view argument = argv[1];
  if (argument == "--help" || argument == "-h") {
    std::cout << pelo_play::kHelp;
    return 0;
  }
  if (argument == "--commands") {
    WriteCommandList(std::cout);
    return 0;
  }
  if (argument.size() > 1 && argument[0] == '-')
    return BadCommandLine("unknown option " + std::string(argument));
  return RunFile(argv[0], argv[1]);
}
