// The cost of one wired action, peeled layer by layer: through the entry point with the
// player's parameter fetch, through ExecuteWiredAction without the selector switch, the
// player's fetch alone, the category handler alone on a command built by hand, and the
// bare variable write that every one of them ends in.

#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "component/command.h"
#include "component/command_table.h"
#include "component/dispatcher.h"
#include "pelo/platform/fourcc.h"

namespace pelo::bench {
namespace {

using platform::FourCC;

struct DispatchCase {
  uint32_t code;
  std::vector<int32_t> arguments;  // the last one is the result variable
  float result;
};

// Whether the last run wrote the command's result.
bool WroteResult(const BenchMovie& movie, const DispatchCase& which) {
  return movie.Sprite().GetActionVariable(which.arguments.back()) == which.result;
}

// 'W00I' GetVersion "n": one fetch, one write.
const DispatchCase kGetVersion{FourCC("W00I"), {1}, 3};
// 'W00e' ShiftLeft16 "nnn": three fetches, one write.
const DispatchCase kShiftLeft16{FourCC("W00e"), {0x1234, 3, 2}, 0x91A0};

void BM_Dispatch_EntryPoint(benchmark::State& state, const DispatchCase& which) {
  BenchMovie movie;
  const player::WiredAction action = BenchMovie::Action(which.code, which.arguments);
  for (auto _ : state) benchmark::DoNotOptimize(movie.Execute(action));
  if (!WroteResult(movie, which)) state.SkipWithError("no result written");
}

void BM_Dispatch_ExecuteWiredAction(benchmark::State& state, const DispatchCase& which) {
  BenchMovie movie;
  const player::WiredAction action = BenchMovie::Action(which.code, which.arguments);
  for (auto _ : state)
    benchmark::DoNotOptimize(ExecuteWiredAction(movie.Globals(), action.container, action.action, movie.Target()));
  if (!WroteResult(movie, which)) state.SkipWithError("no result written");
}

// The player's share of the parameter fetch alone: one FetchInteger per parameter.
void BM_Dispatch_PlayerFetchOnly(benchmark::State& state, const DispatchCase& which) {
  BenchMovie movie;
  const player::WiredAction action = BenchMovie::Action(which.code, which.arguments);
  host::Controller& controller = *movie.Target().controller;
  const auto count = static_cast<int32_t>(which.arguments.size());
  int32_t value = 0;
  for (auto _ : state) {
    for (int32_t index = 1; index <= count; ++index) {
      controller.FetchInteger({&action.container, action.action, index}, value);
      benchmark::DoNotOptimize(value);
    }
  }
  if (value != which.arguments.back()) state.SkipWithError("wrong parameter");
}

// The handler's own work: no command lookup, no parameter fetch, no media search, no
// message flush.
void BM_Dispatch_HandlerOnly(benchmark::State& state, const DispatchCase& which) {
  BenchMovie movie;
  const CommandEntry* entry = FindCommand(which.code);
  if (!entry || !entry->run) {
    state.SkipWithError("unknown command");
    return;
  }
  Command command(movie.Globals(), movie.Target(), entry->code, entry->typeCode);
  for (size_t k = 0; k < which.arguments.size(); ++k) command.integers[k] = which.arguments[k];
  command.media.fill(&movie.Sprite());
  for (auto _ : state) {
    entry->run(command, entry->row);
    benchmark::ClobberMemory();
  }
  if (!WroteResult(movie, which)) state.SkipWithError("no result written");
}

void BM_Dispatch_VariableWriteOnly(benchmark::State& state, const DispatchCase& which) {
  BenchMovie movie;
  host::SpriteMedia& sprite = movie.Sprite();
  float value = 3;
  for (auto _ : state) {
    sprite.SetActionVariable(which.arguments.back(), value);
    benchmark::ClobberMemory();
  }
}

BENCHMARK_CAPTURE(BM_Dispatch_EntryPoint, GetVersion_W00I, kGetVersion);
BENCHMARK_CAPTURE(BM_Dispatch_ExecuteWiredAction, GetVersion_W00I, kGetVersion);
BENCHMARK_CAPTURE(BM_Dispatch_PlayerFetchOnly, GetVersion_W00I, kGetVersion);
BENCHMARK_CAPTURE(BM_Dispatch_HandlerOnly, GetVersion_W00I, kGetVersion);
BENCHMARK_CAPTURE(BM_Dispatch_VariableWriteOnly, GetVersion_W00I, kGetVersion);
BENCHMARK_CAPTURE(BM_Dispatch_EntryPoint, ShiftLeft16_W00e, kShiftLeft16);
BENCHMARK_CAPTURE(BM_Dispatch_ExecuteWiredAction, ShiftLeft16_W00e, kShiftLeft16);
BENCHMARK_CAPTURE(BM_Dispatch_PlayerFetchOnly, ShiftLeft16_W00e, kShiftLeft16);
BENCHMARK_CAPTURE(BM_Dispatch_HandlerOnly, ShiftLeft16_W00e, kShiftLeft16);
BENCHMARK_CAPTURE(BM_Dispatch_VariableWriteOnly, ShiftLeft16_W00e, kShiftLeft16);

}  // namespace
}  // namespace pelo::bench
