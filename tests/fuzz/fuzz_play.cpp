// Runs arbitrary bytes as a movie script through the player and the component, within
// budgets that keep the player's own work bounded, so that a slow or large run is the
// component's: a short script, a few instances, a small memory budget per instance, and
// few ticks while timers can fire (without timers a tick is one step, however long), and
// transfers that give up after a short silence, with no test server, whose slow and silent
// routes would make one input last as long as they wait.
// A script that passed its check must then run to its end without a parse error. Its
// preferences folder is one temporary folder for the whole run, which no `prefs` line
// can move, and a run ends where a line would write a picture or read a PNG file, so
// that no input reads or writes anywhere else.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "player/run/host.h"
#include "player/run/player.h"
#include "player/script/script.h"

namespace {

using namespace pelo::player;

constexpr size_t kMaxScriptBytes = 1 << 16;
constexpr size_t kMaxInstances = 4;
constexpr uint64_t kMemoryBudgetBytes = 4 << 20;
constexpr uint64_t kMaxTimedTicks = 600;  // ten seconds of timers firing
// Event blocks multiply actions: past this many in all, the run ends.
constexpr uint64_t kMaxActions = 100000;
constexpr double kTransferTimeoutSeconds = 0.25;

const std::filesystem::path& PreferencesFolder() {
  static const pelo::fuzzing::TemporaryFolder folder("fuzz_play");
  return folder.Path();
}

HostFacts FuzzHostFacts() {
  HostFacts facts;
  facts.processorSpeedMHz = 1000;
  facts.freeDiskBytes = uint64_t{1} << 30;
  facts.hostProcessName = "fuzz_play";
  return facts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxScriptBytes) return 0;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  ScriptText source(text, "fuzz.pelo");
  ScriptCheck check = CheckScript(source);
  if (!check.Passed()) return 0;

  pelo::fuzzing::NullStream out;
  // A fixed start, so that a finding replays the same way on any day.
  Player player("fuzz.pelo", FuzzHostFacts(), 3'900'000'000u, out, out);
  player.Host().SetMemoryBudget(kMemoryBudgetBytes);
  player.SetPreferences(PreferencesFolder(), std::nullopt);
  TransferSettings transfers;
  transfers.timeoutSeconds = kTransferTimeoutSeconds;
  player.Host().Transfers().Configure(transfers);
  std::set<int32_t> instances = {1};
  uint64_t timedTicks = 0;
  auto withinBudget = [&](const Statement& statement) {
    if (player.ActionCount() > kMaxActions) return false;
    if (std::holds_alternative<PictureStatement>(statement.what)) return false;
    if (std::holds_alternative<TestServerStatement>(statement.what)) return false;
    if (const auto* image = std::get_if<ImageStatement>(&statement.what); image && !image->png.empty()) return false;
    if (const auto* instance = std::get_if<InstanceStatement>(&statement.what)) {
      instances.insert(instance->number);
      return instances.size() <= kMaxInstances;
    }
    if (const auto* tick = std::get_if<TickStatement>(&statement.what)) {
      if (player.Host().Timers().TimerCount() == 0) return true;
      timedTicks += tick->ticks;
      return timedTicks <= kMaxTimedTicks;
    }
    return true;
  };
  if (player.Play(source, check, withinBudget) == kBadScript) std::abort();
  return 0;
}
