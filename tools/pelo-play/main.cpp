// pelo-play: runs a movie script through the component and prints what the movie shows.

#include <getopt.h>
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
#include <vector>

#include "help.h"
#include "output_lines.h"
#include "session.h"
#include "warnings.h"
#include "pelo/version.h"
#include "player/run/host.h"
#include "player/run/player.h"
#include "player/run/transfers.h"
#include "player/script/command_list.h"
#include "player/script/script.h"

namespace {

using namespace pelo::player;

// Filled by ReadOptions, except for the script name, which main adds; the functions that run the
// script only read it. An empty optional means the option was not given, so a memory limit of 0
// differs from no limit.
struct Options {
  // Points into argv and is not owned here; "-" stands for standard input.
  const char* scriptName = nullptr;
  std::vector<std::string> lines;  // of -e, one line each
  bool session = false;            // -i
  bool statistics = false;
  std::optional<uint64_t> memoryLimit;
  std::optional<std::filesystem::path> preferences;
  TransferSettings transfers;
  std::optional<std::filesystem::path> printTo;
  bool interactive = false;
  bool allowOpen = false;
  bool strict = false;
  bool quiet = false;
  std::optional<int32_t> messageLevel;
};

using pelo_play::Warnings;

// One day in seconds. MissingArgument spells the same limit out in its message, so the two have to
// change together.
constexpr uint64_t kMaxTransferTimeout = 86400;

int BadCommandLine(std::string_view problem) {
  std::cerr << "pelo-play: " << problem << '\n' << pelo_play::kUsage;
  return kBadScript;
}

// The whole text has to be one decimal number. from_chars stops at the first character that is no
// digit, so "64k" ends early and is refused, as are a sign, a leading blank and a number too large
// for 64 bits. "0" passes; a caller that cannot use zero, as for the transfer timeout, tests for
// it itself.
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

// unique_ptr calls its deleter only for a pointer that is not null, so fclose is not reached when
// fopen failed.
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
      // Lines with another label convert nothing and are passed over. The blank in the format
      // matches any run of blanks and tabs, so "VmHWM:     5120 kB" gives 5120 * 1024 = 5242880
      // bytes.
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
  // fread returns 0 at the end of the file and on an error alike; only ferror tells them apart. An
  // empty input is therefore an empty string, not a failure.
  if (std::ferror(file)) return std::nullopt;
  return text;
}

int CannotRead(const char* fileName, int error) {
  std::cerr << "pelo-play: cannot read " << fileName << ": " << std::strerror(error) << '\n';
  return kBadScript;
}

// Has to run before the player plays anything. The warning sink keeps a reference to `warnings`,
// so that object must outlive the player: both callers declare it first, which destroys it last.
void Configure(Player& player, const Options& options, Warnings& warnings) {
  if (options.memoryLimit) player.Host().SetMemoryBudget(*options.memoryLimit);
  player.Host().Transfers().Configure(options.transfers);
  player.Host().Files().SetAllowOpen(options.allowOpen);
  player.Host().Printing().SetOutput(options.printTo);
  if (options.interactive) player.Host().Dialogs().SetTerminal(&std::cin, &std::cerr);
  player.SetPreferences(options.preferences, DefaultPreferencesFolder([](const char* name) { return std::getenv(name); }));
  player.SetWarningSink([&warnings](int64_t line, const std::string& message) { warnings.Add(line, message); });
  player.SetStartMessageLevel(options.messageLevel);
}

// --strict makes a run that warned fail, as an expectation that failed does.
int WithWarnings(int status, const Options& options, const Warnings& warnings) {
  // Only a success is turned into a failure; a run that already ended with another status keeps
  // it, so the first cause is not hidden.
  if (status == kRunSucceeded && options.strict && warnings.Count() > 0) return kExpectationFailed;
  return status;
}

// Goes through the source twice: once to check it, once to play it with the result of that check.
// The player is not even made until the check has passed, so a script with a malformed line near
// its end runs none of its earlier lines.
int RunSource(const char* programPath, const Options& options, ScriptSource& source) {
  const std::string& fileName = source.FileName();
  Clock::time_point checkStart = Clock::now();
  ScriptCheck check = CheckScript(source);
  double checkSeconds = SecondsSince(checkStart);
  // A read error is an errno value and comes first, since findings about a source that was only
  // partly read would mislead.
  if (check.readError != 0) return CannotRead(fileName.c_str(), check.readError);
  for (const ScriptError& error : check.errors.Reported())
    std::cerr << "pelo-play: " << FormatScriptError(fileName, error) << '\n';
  if (uint64_t more = check.errors.Unreported())
    std::cerr << "pelo-play: " << fileName << ": " << more << " more malformed lines are not shown\n";
  if (!check.Passed()) return kBadScript;
  Warnings warnings(fileName, options.quiet);
  // Warnings of the check go into the same collection as those the player reports while running,
  // so --strict looks at both.
  for (const ScriptError& warning : check.warnings.Reported()) warnings.Add(warning.line, warning.message);
  if (uint64_t more = check.warnings.Unreported()) {
    warnings.CountUnshown(more);
    if (!options.quiet) std::cerr << "pelo-play: " << fileName << ": " << more << " more warnings are not shown\n";
  }

  Player player(fileName, MachineHostFacts(programPath), LocalSecondsSince1904(), std::cout, std::cerr);
  Configure(player, options, warnings);
  Clock::time_point runStart = Clock::now();
  int result = player.Play(source, check);
  double runSeconds = SecondsSince(runStart);
  // Hands on what the movie printed before the statistics go to the other stream.
  std::cout.flush();

  if (options.statistics) {
    uint64_t actions = player.ActionCount();
    // The test keeps a run too short for the clock to measure from dividing by zero. 5000 actions
    // in 2 seconds give 2500; the cast below drops any fraction.
    double perSecond = runSeconds > 0 ? static_cast<double>(actions) / runSeconds : 0;
    std::cerr << "pelo-play: lines=" << check.lineCount << " actions=" << actions
              << " check-seconds=" << checkSeconds << " run-seconds=" << runSeconds
              << " actions-per-second=" << static_cast<uint64_t>(perSecond)
              << " peak-memory-bytes=" << PeakMemoryBytes() << '\n';
  }
  return WithWarnings(result, options, warnings);
}

int RunFile(const char* programPath, const Options& options) {
  const char* fileName = options.scriptName;
  const bool standardInput = std::string_view(fileName) == "-";
  // For "-" the owning pointer stays null, so standard input is used but not closed here. A file
  // opened by name is closed on return, after `source`, which is declared later and so destroyed
  // earlier.
  File opened(standardInput ? nullptr : std::fopen(fileName, "rb"));
  std::FILE* file = standardInput ? stdin : opened.get();
  if (!file) return CannotRead(fileName, errno);
  // A regular file is read twice, a piece at a time; anything else is read once, into
  // memory, and checked and run from there.
  struct stat status {};
  // Declared outside the branch and ahead of `source`, so that the text lives at least as long as
  // the ScriptText made from it.
  std::optional<std::string> text;
  std::unique_ptr<ScriptSource> source;
  // Standard input takes the other branch even when it is redirected from a regular file, and so
  // does a file whose fstat fails.
  if (!standardInput && fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode)) {
    source = std::make_unique<ScriptFile>(file, fileName);
  } else {
    text = ReadRest(file);
    if (!text) return CannotRead(fileName, errno);
    source = std::make_unique<ScriptText>(*text, fileName);
  }
  return RunSource(programPath, options, *source);
}

// Each -e is one line of the script, named "-e" in messages.
int RunLines(const char* programPath, const Options& options) {
  std::string text;
  for (const std::string& line : options.lines) text += line + "\n";
  ScriptText source(text, "-e");
  return RunSource(programPath, options, source);
}

// There is no source to check beforehand, so warnings come only from the session and the player.
// The settings and the --strict rule are the same as for a script.
int RunSession(const char* programPath, const Options& options) {
  Warnings warnings("-i", options.quiet);
  Player player("-i", MachineHostFacts(programPath), LocalSecondsSince1904(), std::cout, std::cerr);
  Configure(player, options, warnings);
  return WithWarnings(pelo_play::RunInteractiveSession(player, warnings), options, warnings);
}

}  // namespace

namespace {

// Options with a short form use their letter as the code. The others start at 256, above every
// character value, so the two kinds cannot collide; TakeArgument relies on that bound when it
// names an unknown option.
enum OptionCode {
  kHelp = 'h', kLine = 'e', kSession = 'i',
  kCommands = 256, kReference, kManPage, kCompletion, kVersion, kStats, kMemoryLimit, kPrefs, kTransfers,
  kTransferTimeout, kCaFile, kAllowNetwork, kAllowFileURLs, kTraceTransfers, kInteractive, kAllowOpen, kPrintTo,
  kStrict, kQuiet, kMessages, kUTF8, kJSON,
};

// With a null flag pointer getopt_long returns the last field as the code. The row of nulls ends
// the table and has to stay last. A new row also needs a case in TakeFlag, TakeArgument or
// ReadOptions, or its option is reported as unknown.
const struct option kLongOptions[] = {
    {"help", no_argument, nullptr, kHelp},
    {"commands", no_argument, nullptr, kCommands},
    {"reference", no_argument, nullptr, kReference},
    {"man-page", no_argument, nullptr, kManPage},
    {"bash-completion", no_argument, nullptr, kCompletion},
    {"version", no_argument, nullptr, kVersion},
    {"stats", no_argument, nullptr, kStats},
    {"memory-limit", required_argument, nullptr, kMemoryLimit},
    {"prefs", required_argument, nullptr, kPrefs},
    {"transfers", required_argument, nullptr, kTransfers},
    {"transfer-timeout", required_argument, nullptr, kTransferTimeout},
    {"ca-file", required_argument, nullptr, kCaFile},
    {"allow-network", no_argument, nullptr, kAllowNetwork},
    {"allow-file-urls", no_argument, nullptr, kAllowFileURLs},
    {"trace-transfers", no_argument, nullptr, kTraceTransfers},
    {"interactive", no_argument, nullptr, kInteractive},
    {"allow-open", no_argument, nullptr, kAllowOpen},
    {"print-to", required_argument, nullptr, kPrintTo},
    {"strict", no_argument, nullptr, kStrict},
    {"quiet", no_argument, nullptr, kQuiet},
    {"messages", required_argument, nullptr, kMessages},
    {"utf8", no_argument, nullptr, kUTF8},
    {"json", no_argument, nullptr, kJSON},
    {nullptr, 0, nullptr, 0},
};

// What a missing argument of an option says.
std::string MissingArgument(int code) {
  // Also used for an argument that is present but not acceptable: "--transfers fast" gets the same
  // text as "--transfers" with nothing after it.
  switch (code) {
    case kMemoryLimit: return "--memory-limit needs a number of bytes";
    case kPrefs: return "--prefs needs a folder";
    case kTransfers: return "--transfers takes wait or live";
    case kTransferTimeout: return "--transfer-timeout takes whole seconds from 1 to 86400";
    case kCaFile: return "--ca-file needs a file";
    case kPrintTo: return "--print-to needs a folder or a file NAME.pdf";
    case kMessages: return "--messages needs a level from -1 to 4";
    case kLine: return "-e needs a line";
    default: return "an option needs an argument";
  }
}

// What the command line asks for.
struct CommandLine {
  Options options;
  // The modes that print something about pelo-play itself and run nothing.
  int mode = 0;
  bool utf8 = false, json = false;
};

// An option that takes no argument; false when `code` is none of them.
bool TakeFlag(int code, CommandLine& line) {
  Options& options = line.options;
  switch (code) {
    case kSession: options.session = true; break;
    case kStats: options.statistics = true; break;
    case kAllowNetwork: options.transfers.allowNetwork = true; break;
    case kAllowFileURLs: options.transfers.allowFileURLs = true; break;
    case kTraceTransfers: options.transfers.trace = true; break;
    case kInteractive: options.interactive = true; break;
    case kAllowOpen: options.allowOpen = true; break;
    case kStrict: options.strict = true; break;
    case kQuiet: options.quiet = true; break;
    case kUTF8: line.utf8 = true; break;
    case kJSON: line.json = true; break;
    default: return false;
  }
  return true;
}

// An option with its argument, or one pelo-play does not know: what is wrong, if anything.
std::optional<std::string> TakeArgument(int code, const char* value, char** argv, Options& options) {
  switch (code) {
    case kLine: options.lines.emplace_back(value); break;
    case kMemoryLimit:
      // The parsed value is stored before it is tested, which does no harm because a bad one ends
      // the program's command line handling.
      options.memoryLimit = ParseByteCount(value);
      if (!options.memoryLimit) return "bad memory limit " + std::string(value);
      break;
    case kPrefs:
      // An empty argument, as in "--prefs=", counts as a missing one.
      if (!*value) return MissingArgument(code);
      options.preferences = std::filesystem::path(value);
      break;
    case kTransfers:
      if (std::string_view(value) != "wait" && std::string_view(value) != "live") return MissingArgument(code);
      options.transfers.wait = std::string_view(value) == "wait";
      break;
    case kTransferTimeout: {
      std::optional<uint64_t> seconds = ParseByteCount(value);
      // The empty optional is tested first, so the value is read only when there is one. 1 and
      // 86400 are both accepted.
      if (!seconds || *seconds == 0 || *seconds > kMaxTransferTimeout) return MissingArgument(code);
      options.transfers.timeoutSeconds = static_cast<double>(*seconds);
      break;
    }
    case kCaFile:
      if (!*value) return MissingArgument(code);
      options.transfers.caFile = value;
      break;
    case kPrintTo:
      if (!*value) return MissingArgument(code);
      options.printTo = std::filesystem::path(value);
      break;
    case kMessages: {
      int32_t level = 0;
      // `*end` is not zero when text is left over, so "2x" is refused, and so is an empty
      // argument, through the error code. -1 and 4 are the outermost levels that pass.
      auto [end, error] = std::from_chars(value, value + std::strlen(value), level);
      if (error != std::errc() || *end || level < -1 || level > 4) return MissingArgument(code);
      options.messageLevel = level;
      break;
    }
    default:
      // For an unknown short option getopt leaves its letter in optopt, which names "-z" even
      // inside "-iz". For an unknown long one optopt is 0, so the word just read is quoted from
      // argv instead.
      return "unknown option " + std::string(optopt && optopt < 256 ? std::string("-") + char(optopt)
                                                                     : std::string(argv[optind - 1]));
  }
  return std::nullopt;
}

// Reads the options into `line`: the exit status when they are bad, else nothing.
std::optional<int> ReadOptions(int argc, char** argv, CommandLine& line) {
  // Silences getopt's own messages; BadCommandLine prints the problem instead.
  opterr = 0;
  for (;;) {
    int index = 0;
    // The leading colon makes a missing argument come back as ':' rather than as '?', which would
    // look like an unknown option. "e:" takes an argument, h and i take none.
    int code = getopt_long(argc, argv, ":he:i", kLongOptions, &index);
    if (code == -1) return std::nullopt;
    switch (code) {
      case kHelp: case kCommands: case kReference: case kManPage: case kCompletion: case kVersion:
        // Such an option has to be the only argument, so "--version --quiet" is refused rather
        // than half obeyed.
        if (argc != 2) return BadCommandLine(std::string(argv[1]) + " stands alone");
        line.mode = code;
        break;
      case ':': {
        int missing = optopt;
        // When optopt does not tell which option it was, the word just read, without its two
        // dashes, is looked up in the table. The name test skips the closing row of nulls.
        if (missing == 0)
          for (const struct option& known : kLongOptions)
            if (known.name && std::string_view(argv[optind - 1]).substr(2).starts_with(known.name)) missing = known.val;
        return BadCommandLine(MissingArgument(missing));
      }
      default:
        // Flags go first because they have no argument and optarg is null for them. TakeArgument
        // reads its value only for options declared with a required argument; its default case
        // leaves it alone.
        if (TakeFlag(code, line)) break;
        if (std::optional<std::string> problem = TakeArgument(code, optarg, argv, line.options))
          return BadCommandLine(*problem);
    }
  }
}

// Prints what a mode prints about pelo-play itself; false when `mode` is none.
bool PrintAbout(int mode) {
  // Mode 0, when no such option was given, falls to the default, and main goes on to run
  // something.
  switch (mode) {
    case kHelp: std::cout << pelo_play::Help(); return true;
    case kCommands: WriteCommandList(std::cout); return true;
    case kReference: WriteCommandReference(std::cout); return true;
    case kManPage: std::cout << pelo_play::ManPage(); return true;
    case kCompletion: std::cout << pelo_play::BashCompletion(); return true;
    case kVersion: std::cout << "pelo-play " << PELO_VERSION_STRING << '\n'; return true;
    default: return false;
  }
}

// --utf8 and --json rewrite each line of standard output as it is printed.
int RunThroughFilter(const char* programPath, const CommandLine& line) {
  const Options& options = line.options;
  std::unique_ptr<pelo_play::LineFilter> filter;
  // Kept so that the filter can write to it and so that it can be put back afterwards. The run
  // functions print to std::cout as usual and need not know of a filter.
  std::streambuf* standardOutput = std::cout.rdbuf();
  // --json wins when both options are given.
  if (line.json) {
    filter = std::make_unique<pelo_play::LineFilter>(standardOutput, &pelo_play::AsJSON);
  } else if (line.utf8) {
    filter = std::make_unique<pelo_play::LineFilter>(standardOutput, &pelo_play::WithUTF8);
  }
  if (filter) std::cout.rdbuf(filter.get());
  int status = options.session        ? RunSession(programPath, options)
               : options.lines.empty() ? RunFile(programPath, options)
                                       : RunLines(programPath, options);
  // The order matters. The flush comes while the filter is still in place; destroying the filter
  // then writes out a last line that had no newline; only then does std::cout get its own buffer
  // back. Nothing may print between the reset and that exchange, as std::cout still points to the
  // destroyed filter. Without the exchange, the flush at program exit would use it too.
  std::cout.flush();
  filter.reset();
  std::cout.rdbuf(standardOutput);
  std::cout.flush();
  return status;
}

}  // namespace

// Settles the whole command line before anything runs: options, then modes that only print, then
// the script name, then combinations that exclude each other.
int main(int argc, char** argv) {
  CommandLine line;
  if (std::optional<int> bad = ReadOptions(argc, argv, line)) return *bad;
  if (PrintAbout(line.mode)) return 0;
  Options& options = line.options;
  // getopt_long has moved the words that are no options to the end, starting at optind, so options
  // may also follow the script name. A lone "-" counts as such a word.
  for (int k = optind; k < argc; ++k) {
    if (options.scriptName) return BadCommandLine("one script at a time");
    options.scriptName = argv[k];
  }
  // Each way counts once, however often it was given: three -e lines make 1, and with -i added 2,
  // which is refused. RunThroughFilter can then choose by simple tests, since exactly one way is
  // left.
  int ways = (options.scriptName ? 1 : 0) + (options.lines.empty() ? 0 : 1) + (options.session ? 1 : 0);
  if (ways == 0) return BadCommandLine("no script given");
  if (ways > 1) return BadCommandLine("a script, -e lines and -i go one at a time");
  if (options.session && options.interactive)
    return BadCommandLine("--interactive answers dialogs from standard input, which -i reads");
  return RunThroughFilter(argv[0], line);
}
