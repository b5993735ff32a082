// pelo-play: runs a movie script through the component and prints what the movie shows.

#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "help.h"
#include "player/run/host.h"
#include "player/run/player.h"
#include "player/run/transfers.h"
#include "player/script/command_list.h"
#include "player/script/script.h"

namespace {

using namespace pelo::player;

struct Options {
  const char* scriptName = nullptr;
  bool statistics = false;
  std::optional<uint64_t> memoryLimit;
  std::optional<std::filesystem::path> preferences;
  TransferSettings transfers;
  std::optional<std::filesystem::path> printTo;
  bool interactive = false;
  bool allowOpen = false;
};

constexpr uint64_t kMaxTransferTimeout = 86400;

int BadCommandLine(std::string_view problem) {
  std::cerr << "pelo-play: " << problem << '\n' << pelo_play::kUsage;
  return kBadScript;
}

std::optional<uint64_t> ParseByteCount(std::string_view text) {
  uint64_t bytes = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), bytes);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return bytes;
}

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The process's own high-water mark of resident memory, which starts again at exec
// (VmHWM); the resource usage's maximum carries the peak of whatever the process was
// before exec, so it serves only where the kernel offers no status file.
uint64_t PeakMemoryBytes() {
  if (File status{std::fopen("/proc/self/status", "r")}) {
    char line[256];
    while (std::fgets(line, sizeof line, status.get())) {
      unsigned long long kibibytes = 0;
      if (std::sscanf(line, "VmHWM: %llu kB", &kibibytes) == 1) return uint64_t{kibibytes} * 1024;
    }
  }
  struct rusage usage {};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  return static_cast<uint64_t>(usage.ru_maxrss) * 1024;  // Linux counts in KiB
}

// The rest of a file that cannot be read twice (a pipe, a terminal), or nothing with errno
// set.
std::optional<std::string> ReadRest(std::FILE* file) {
  std::string text;
  char buffer[65536];
  size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, count);
  if (std::ferror(file)) return std::nullopt;
  return text;
}

int CannotRead(const char* fileName, int error) {
  std::cerr << "pelo-play: cannot read " << fileName << ": " << std::strerror(error) << '\n';
  return kBadScript;
}

int RunFile(const char* programPath, const Options& options) {
  const char* fileName = options.scriptName;
  File file(std::fopen(fileName, "rb"));
  if (!file) return CannotRead(fileName, errno);
  // A regular file is read twice, a piece at a time; anything else is read once, into
  // memory, and checked and run from there.
  struct stat status {};
  std::optional<std::string> text;
  std::unique_ptr<ScriptSource> source;
  if (fstat(fileno(file.get()), &status) == 0 && S_ISREG(status.st_mode)) {
    source = std::make_unique<ScriptFile>(file.get(), fileName);
  } else {
    text = ReadRest(file.get());
    if (!text) return CannotRead(fileName, errno);
    source = std::make_unique<ScriptText>(*text, fileName);
  }

  Clock::time_point checkStart = Clock::now();
  ScriptCheck check = CheckScript(*source);
  double checkSeconds = SecondsSince(checkStart);
  if (check.readError != 0) return CannotRead(fileName, check.readError);
  for (const ScriptError& error : check.errors.Reported())
    std::cerr << "pelo-play: " << FormatScriptError(fileName, error) << '\n';
  if (uint64_t more = check.errors.Unreported())
    std::cerr << "pelo-play: " << fileName << ": " << more << " more malformed lines are not shown\n";
  if (!check.Passed()) return kBadScript;

  Player player(fileName, MachineHostFacts(programPath), LocalSecondsSince1904(), std::cout, std::cerr);
  if (options.memoryLimit) player.Host().SetMemoryBudget(*options.memoryLimit);
  player.Host().Transfers().Configure(options.transfers);
  player.Host().Files().SetAllowOpen(options.allowOpen);
  player.Host().Printing().SetOutput(options.printTo);
  if (options.interactive) player.Host().Dialogs().SetTerminal(&std::cin, &std::cerr);
  player.SetPreferences(options.preferences, DefaultPreferencesFolder([](const char* name) { return std::getenv(name); }));
  Clock::time_point runStart = Clock::now();
  int result = player.Play(*source, check);
  double runSeconds = SecondsSince(runStart);
  std::cout.flush();

  if (options.statistics) {
    uint64_t actions = player.ActionCount();
    double perSecond = runSeconds > 0 ? static_cast<double>(actions) / runSeconds : 0;
    std::cerr << "pelo-play: lines=" << check.lineCount << " actions=" << actions
              << " check-seconds=" << checkSeconds << " run-seconds=" << runSeconds
              << " actions-per-second=" << static_cast<uint64_t>(perSecond)
              << " peak-memory-bytes=" << PeakMemoryBytes() << '\n';
  }
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int k = 1; k < argc; ++k) {
    std::string_view argument = argv[k];
    if (argument == "--help" || argument == "-h" || argument == "--commands") {
      if (argc != 2) return BadCommandLine(std::string(argument) + " stands alone");
      if (argument == "--commands") {
        WriteCommandList(std::cout);
      } else {
        std::cout << pelo_play::Help();
      }
      return 0;
    }
    if (argument == "--stats") {
      options.statistics = true;
    } else if (argument == "--memory-limit") {
      if (k + 1 == argc) return BadCommandLine("--memory-limit needs a number of bytes");
      std::string_view bytes = argv[++k];
      options.memoryLimit = ParseByteCount(bytes);
      if (!options.memoryLimit) return BadCommandLine("bad memory limit " + std::string(bytes));
    } else if (argument == "--prefs") {
      if (k + 1 == argc) return BadCommandLine("--prefs needs a folder");
      std::string_view folder = argv[++k];
      if (folder.empty()) return BadCommandLine("--prefs needs a folder");
      options.preferences = std::filesystem::path(folder);
    } else if (argument == "--transfers") {
      std::string_view mode = k + 1 < argc ? argv[++k] : "";
      if (mode != "wait" && mode != "live") return BadCommandLine("--transfers takes wait or live");
      options.transfers.wait = mode == "wait";
    } else if (argument == "--transfer-timeout") {
      std::optional<uint64_t> seconds = k + 1 < argc ? ParseByteCount(argv[++k]) : std::nullopt;
      if (!seconds || *seconds == 0 || *seconds > kMaxTransferTimeout)
        return BadCommandLine("--transfer-timeout takes whole seconds from 1 to 86400");
      options.transfers.timeoutSeconds = static_cast<double>(*seconds);
    } else if (argument == "--ca-file") {
      if (k + 1 == argc || !*argv[k + 1]) return BadCommandLine("--ca-file needs a file");
      options.transfers.caFile = argv[++k];
    } else if (argument == "--allow-network") {
      options.transfers.allowNetwork = true;
    } else if (argument == "--allow-file-urls") {
      options.transfers.allowFileURLs = true;
    } else if (argument == "--trace-transfers") {
      options.transfers.trace = true;
    } else if (argument == "--interactive") {
      options.interactive = true;
    } else if (argument == "--allow-open") {
      options.allowOpen = true;
    } else if (argument == "--print-to") {
      if (k + 1 == argc) return BadCommandLine("--print-to needs a folder or a file NAME.pdf");
      std::string_view target = argv[++k];
      if (target.empty()) return BadCommandLine("--print-to needs a folder or a file NAME.pdf");
      options.printTo = std::filesystem::path(target);
    } else if (argument.size() > 1 && argument[0] == '-') {
      return BadCommandLine("unknown option " + std::string(argument));
    } else if (options.scriptName) {
      return BadCommandLine("one script at a time");
    } else {
      options.scriptName = argv[k];
    }
  }
  if (!options.scriptName) return BadCommandLine("no script given");
  return RunFile(argv[0], options);
}
