// The peak memory of a pelo-play run whose one action carries a long string literal
// (64 MiB), set beside the literal's size: the script sets a Text object to the literal
// ('WE11') and reads its length back. The literal is plain bytes, or written with an
// escape every 64 bytes. "over_literal" is the run's peak less the peak of the same
// script with a literal of one byte, divided by the literal's size: the copies of the
// literal held at once ("peak_over_literal" is the whole peak over it). Each figure is
// the median of the runs (one pelo-play run an iteration, as --stats reports its peak).

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace pelo::bench {
namespace {

constexpr size_t kLiteralBytes = size_t{64} << 20;

// A folder of the run's own, removed at the end of the process.
const std::filesystem::path& WorkFolder() {
  static const std::filesystem::path folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "pelo-script-memory-XXXXXX").string();
    const char* made = mkdtemp(pattern.data());
    return std::filesystem::path(made ? made : ".");
  }();
  static const struct Remover {
    ~Remover() {
      std::error_code ignored;
      std::filesystem::remove_all(WorkFolder(), ignored);
    }
  } remover;
  return folder;
}

// The script, written once: its literal `literal` as the line gives it.
std::filesystem::path WriteScript(const std::string& name, const std::string& literal) {
  const std::filesystem::path path = WorkFolder() / name;
  if (std::filesystem::exists(path)) return path;
  std::ofstream out(path, std::ios::binary);
  out << "movie name=\"Long\" timescale=600\n"
      << "track 1 sprite name=\"Sprites\"\n"
      << "WE11 0x1D000001 \"" << literal << "\"\n"
      << "WE1W 0x1D000001 2\n"
      << "show var 1 2\n";
  return path;
}

std::string PlainLiteral(size_t bytes) { return std::string(bytes, 'a'); }

// 63 plain bytes, then "\x41" (one byte), over and over: `bytes` bytes once read.
std::string EscapedLiteral(size_t bytes) {
  std::string literal;
  literal.reserve(bytes + bytes / 64 * 3);
  for (size_t k = 0; k < bytes; ++k) literal += (k % 64 == 63) ? std::string("\\x41") : std::string(1, 'a');
  return literal;
}

// The peak memory pelo-play reports for the script; 0 when the run failed.
uint64_t PeakOfRun(const std::filesystem::path& script) {
  const std::filesystem::path report = WorkFolder() / "stats.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, report.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::string player = PELO_PLAY_PATH, stats = "--stats", file = script.string();
  char* arguments[] = {player.data(), stats.data(), file.data(), nullptr};
  // The preferences of the run go to its own folder.
  std::vector<std::string> variables = {"XDG_CONFIG_HOME=" + (WorkFolder() / "config").string()};
  for (char** variable = environ; *variable; ++variable)
    if (std::string_view(*variable).substr(0, 16) != "XDG_CONFIG_HOME=") variables.emplace_back(*variable);
  std::vector<char*> environment;
  for (std::string& variable : variables) environment.push_back(variable.data());
  environment.push_back(nullptr);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, player.c_str(), &actions, nullptr, arguments, environment.data());
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return 0;
  std::ifstream in(report);
  std::stringstream text;
  text << in.rdbuf();
  const std::string line = text.str();
  const size_t at = line.find("peak-memory-bytes=");
  if (at == std::string::npos) return 0;
  return std::strtoull(line.c_str() + at + 18, nullptr, 10);
}

double MedianPeak(benchmark::State& state, const std::filesystem::path& script) {
  std::vector<double> peaks;
  for (auto _ : state) {
    const uint64_t peak = PeakOfRun(script);
    if (peak == 0) {
      state.SkipWithError("pelo-play failed");
      return 0;
    }
    peaks.push_back(static_cast<double>(peak));
  }
  std::sort(peaks.begin(), peaks.end());
  return peaks.empty() ? 0 : peaks[peaks.size() / 2];
}

// The same script with a literal of one byte: what the run takes whatever its literal.
double BaselinePeak() {
  static const double peak = [] {
    const std::filesystem::path script = WriteScript("one-byte.pelo", "a");
    std::vector<double> peaks;
    for (int run = 0; run < 5; ++run) peaks.push_back(static_cast<double>(PeakOfRun(script)));
    std::sort(peaks.begin(), peaks.end());
    return peaks[peaks.size() / 2];
  }();
  return peak;
}

void ReportPeak(benchmark::State& state, double peak) {
  const double baseline = BaselinePeak();
  const double literal = static_cast<double>(kLiteralBytes);
  state.counters["peak_bytes"] = peak;
  state.counters["baseline_bytes"] = baseline;
  state.counters["literal_bytes"] = literal;
  state.counters["over_literal"] = (peak - baseline) / literal;
  state.counters["peak_over_literal"] = peak / literal;
}

void BM_ScriptMemory_LongLiteral(benchmark::State& state) {
  const std::filesystem::path script = WriteScript("plain.pelo", PlainLiteral(kLiteralBytes));
  ReportPeak(state, MedianPeak(state, script));
}
BENCHMARK(BM_ScriptMemory_LongLiteral)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_ScriptMemory_LongEscapedLiteral(benchmark::State& state) {
  const std::filesystem::path script = WriteScript("escaped.pelo", EscapedLiteral(kLiteralBytes));
  ReportPeak(state, MedianPeak(state, script));
}
BENCHMARK(BM_ScriptMemory_LongEscapedLiteral)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelo::bench
