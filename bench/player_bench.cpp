// What the player does around each wired action: building the action's container (the
// direct writer against the general tree builder), running the built action against
// building it ('W915' on a list), parsing a script line, reading and writing sprite
// variables, and whole scripts checked and run from memory, in actions per second.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_support.h"
#include "pelo/platform/atoms.h"
#include "pelo/platform/big_endian.h"
#include "pelo/platform/fourcc.h"
#include "player/run/player.h"
#include "player/script/script.h"

namespace pelo::bench {
namespace {

using platform::FourCC;

constexpr int32_t kListID = 0x18000001;
constexpr int32_t kNumberVariable = 5;
constexpr int32_t kResultVariable = 6;
constexpr size_t kListSize = 1000;
constexpr size_t kPositionCount = 1024;

// 'W915' GetItemCopy: list, position, result variable.
player::ActionStatement ListRead(int32_t position) {
  player::ActionStatement statement;
  statement.code = FourCC("W915");
  statement.arguments = {{kListID, std::nullopt}, {position, std::nullopt}, {kResultVariable, std::nullopt}};
  return statement;
}

std::vector<player::ActionStatement> ListReads() {
  std::vector<player::ActionStatement> reads;
  for (int32_t position : RandomPositions(kListSize, kPositionCount)) reads.push_back(ListRead(position));
  return reads;
}

// A list of kListSize numbers, appended through 'W911' from a variable.
void FillList(BenchMovie& movie) {
  movie.Sprite().SetActionVariable(kNumberVariable, 3.5f);
  const player::WiredAction append = BenchMovie::Action(FourCC("W911"), {kListID, kNumberVariable});
  for (size_t i = 0; i < kListSize; ++i) movie.Execute(append);
}

void BM_Player_BuildWiredAction(benchmark::State& state) {
  const std::vector<player::ActionStatement> reads = ListReads();
  size_t next = 0;
  for (auto _ : state) {
    player::WiredAction action = player::BuildWiredAction(reads[next]);
    benchmark::DoNotOptimize(action.container.Bytes().data());
    next = (next + 1) % reads.size();
  }
}
BENCHMARK(BM_Player_BuildWiredAction);

// The same atoms through the general builder, as the player built them before.
void BM_Player_BuildWithTreeBuilder(benchmark::State& state) {
  const std::vector<player::ActionStatement> reads = ListReads();
  size_t next = 0;
  for (auto _ : state) {
    const player::ActionStatement& statement = reads[next];
    platform::AtomTreeBuilder builder;
    auto action = builder.AddChild(platform::AtomTreeBuilder::kRoot, FourCC("actn"), 1);
    std::vector<uint8_t> code(4);
    platform::StoreBigEndian32(code.data(), statement.code);
    builder.AddLeaf(action, FourCC("whic"), 1, code);
    for (size_t k = 0; k < statement.arguments.size(); ++k)
      builder.AddLeaf(action, FourCC("parm"), static_cast<int32_t>(k + 1),
                      EncodeParameter(player::ValueOf(statement.arguments[k].value)));
    platform::AtomContainer container = builder.Build();
    benchmark::DoNotOptimize(builder.AtomOf(action));
    benchmark::DoNotOptimize(container.Bytes().data());
    next = (next + 1) % reads.size();
  }
}
BENCHMARK(BM_Player_BuildWithTreeBuilder);

// Running an action built beforehand, against building it and running it.
void BM_Player_RunBuiltW915(benchmark::State& state) {
  BenchMovie movie;
  FillList(movie);
  std::vector<player::WiredAction> actions;
  for (const player::ActionStatement& read : ListReads()) actions.push_back(player::BuildWiredAction(read));
  size_t next = 0;
  for (auto _ : state) {
    movie.Execute(actions[next]);
    next = (next + 1) % actions.size();
  }
  if (movie.Sprite().GetActionVariable(kResultVariable) != 3.5f) state.SkipWithError("no result written");
}
BENCHMARK(BM_Player_RunBuiltW915);

void BM_Player_BuildAndRunW915(benchmark::State& state) {
  BenchMovie movie;
  FillList(movie);
  const std::vector<player::ActionStatement> reads = ListReads();
  size_t next = 0;
  for (auto _ : state) {
    movie.Execute(player::BuildWiredAction(reads[next]));
    next = (next + 1) % reads.size();
  }
  if (movie.Sprite().GetActionVariable(kResultVariable) != 3.5f) state.SkipWithError("no result written");
}
BENCHMARK(BM_Player_BuildAndRunW915);

// The three fetches of a 'W915', each asked as an integer, for a new action each time.
void BM_Player_FetchThreeOfANewAction(benchmark::State& state) {
  BenchMovie movie;
  std::vector<player::WiredAction> actions;
  for (const player::ActionStatement& read : ListReads()) actions.push_back(player::BuildWiredAction(read));
  host::Controller& controller = *movie.Target().controller;
  size_t next = 0;
  int32_t value = 0;
  for (auto _ : state) {
    const player::WiredAction& action = actions[next];
    for (int32_t index = 1; index <= 3; ++index) {
      controller.FetchInteger({&action.container, action.action, index}, value);
      benchmark::DoNotOptimize(value);
    }
    next = (next + 1) % actions.size();
  }
  if (value != kResultVariable) state.SkipWithError("wrong parameter");
}
BENCHMARK(BM_Player_FetchThreeOfANewAction);

void BM_Player_ParseActionLine(benchmark::State& state) {
  player::ScriptParser parser(600);
  player::Statement statement;
  for (auto _ : state) {
    bool parsed = parser.ParseLine(1, "W915 0x18000001 517 11   # a read", statement);
    benchmark::DoNotOptimize(parsed);
  }
  if (!std::holds_alternative<player::ActionStatement>(statement.what)) state.SkipWithError("not an action");
}
BENCHMARK(BM_Player_ParseActionLine);

// Writing and reading back one of 64 variables, as a result write and a 'var' read do.
void BM_Player_SpriteVariableWriteRead(benchmark::State& state) {
  BenchMovie movie;
  host::SpriteMedia& sprite = movie.Sprite();
  const std::vector<int32_t> ids = RandomPositions(64, kPositionCount);
  size_t next = 0;
  float value = 1;
  for (auto _ : state) {
    sprite.SetActionVariable(ids[next], value);
    benchmark::DoNotOptimize(sprite.GetActionVariable(ids[(next + 7) % ids.size()]));
    next = (next + 1) % ids.size();
  }
}
BENCHMARK(BM_Player_SpriteVariableWriteRead);

// A script of list reads, 16-bit shifts and version queries with a show now and then,
// checked and run from memory; items are the actions sent.
std::string ActionScript(size_t lines) {
  std::string script = "track 1 sprite\nvar 1 5 = 2.5\n";
  for (size_t i = 0; i < 100; ++i) script += "W911 0x18000001 5\n";
  const std::vector<int32_t> positions = RandomPositions(100, lines);
  for (size_t i = 0; i < lines; ++i) {
    switch (i % 4) {
      case 0: script += "W915 0x18000001 " + std::to_string(positions[i]) + " 6\n"; break;
      case 1: script += "W00e 0x1234 " + std::to_string(i % 32) + " 7   # shift\n"; break;
      case 2: script += "W00I 8\n"; break;
      default: script += i % 16 == 3 ? "show var 1 7\n" : "W00I 9\n"; break;
    }
  }
  return script;
}

void BM_Player_ScriptFromMemory(benchmark::State& state) {
  const std::string text = ActionScript(static_cast<size_t>(state.range(0)));
  uint64_t actions = 0;
  for (auto _ : state) {
    NullStream out;
    player::ScriptText source(text, "bench.pelo");
    player::ScriptCheck check = player::CheckScript(source);
    player::Player player("bench.pelo", player::HostFacts{}, 0, out, out);
    if (player.Play(source, check) != player::kRunSucceeded) state.SkipWithError("the script failed");
    actions += player.ActionCount();
  }
  state.SetItemsProcessed(static_cast<int64_t>(actions));
}
BENCHMARK(BM_Player_ScriptFromMemory)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelo::bench
