// Commands whose work does not grow with their collection, at 1,000, 100,000 and
// 1,000,000 items, each beside a floor that does the same work on a plain container:
// removing at the front of a list, filing new keys in random order, making an object
// under an ID below many others, and removing one list's items from another.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <deque>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "bench_support.h"
#include "collections/dictionary.h"
#include "collections/list.h"
#include "collections/text.h"
#include "component/object_table.h"
#include "objects/number.h"
#include "pelo/platform/fourcc.h"

namespace pelo::bench {
namespace {

using platform::FourCC;

// Each command or method case has a partner that does matching work and takes the same sizes, so
// the two can be compared row by row. Set-up stays out of the timing by running before the loop or
// between PauseTiming and ResumeTiming, and several cases check the resulting size so that a
// command that did nothing is reported as an error. A case builds its own BenchMovie, which lets
// these IDs be reused without objects carrying over.
constexpr ObjectID kListID = 0x18000001;
constexpr ObjectID kOtherListID = 0x18000002;
constexpr int32_t kNumberVariable = 5;

// The argument comes back as state.range(0), which is also the N given to SetComplexityN;
// Complexity needs several sizes to fit its curve.
void Sizes(benchmark::internal::Benchmark* benchmark) { benchmark->Arg(1'000)->Arg(100'000)->Arg(1'000'000); }
size_t SizeOf(const benchmark::State& state) { return static_cast<size_t>(state.range(0)); }

// GetObject makes the list the first time its ID is asked for. The result is dereferenced
// unchecked, and the reference is only for use while the movie lives.
PeloList& ListIn(BenchMovie& movie, ObjectID id) { return *GetObject<PeloList>(movie.Globals(), id, movie.Movie()); }

// ---- the front of a list: 'W91<' at position 1, and 'W911' to keep the size ----

void BM_ListFront_DeleteAndAppendCommands(benchmark::State& state) {
  BenchMovie movie;
  PeloList& list = ListIn(movie, kListID);
  for (size_t i = 0; i < SizeOf(state); ++i) list.AddNumberAt(PeloList::kLastPosition, 1);
  // 'W911' reads the number to append from this variable, so it is set before the loop.
  movie.Sprite().SetActionVariable(kNumberVariable, 2);
  const player::WiredAction removeFirst = BenchMovie::Action(FourCC("W91<"), {static_cast<int32_t>(kListID), 1, 1});
  const player::WiredAction append = BenchMovie::Action(FourCC("W911"), {static_cast<int32_t>(kListID), kNumberVariable});
  for (auto _ : state) {
    // One removal and one append leave the length at N, so every iteration meets a list of the
    // same size.
    movie.Execute(removeFirst);
    movie.Execute(append);
  }
  // If only the append worked, 500 iterations on 1,000 items would leave 1,500.
  if (list.Items().size() != SizeOf(state)) state.SkipWithError("the size changed");
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ListFront_DeleteAndAppendCommands)->Apply(Sizes)->Complexity(benchmark::o1);

void BM_ListFront_DequeFloor(benchmark::State& state) {
  std::deque<float> deque(SizeOf(state), 1.0f);
  for (auto _ : state) {
    deque.pop_front();
    deque.push_back(2.0f);
    // A compiler barrier: writes to memory have to be carried out before it.
    benchmark::ClobberMemory();
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ListFront_DequeFloor)->Apply(Sizes)->Complexity(benchmark::o1);

// ---- filing N new keys in random order into an empty dictionary ----

std::vector<std::string> RandomKeys(size_t count) {
  // The index makes every key distinct, which the size check in the dictionary case relies on. The
  // fixed seed gives both cases the same order for the same count.
  std::vector<std::string> keys(count);
  for (size_t i = 0; i < count; ++i) keys[i] = "key" + std::to_string(i);
  std::shuffle(keys.begin(), keys.end(), std::mt19937_64(kSeed));
  return keys;
}

void BM_DictionaryFileNewKeys_Method(benchmark::State& state) {
  BenchMovie movie;
  const std::vector<std::string> keys = RandomKeys(SizeOf(state));
  // Made once and passed for every key, so that making numbers is not part of the timing.
  ObjectRef number = MakeNumber(movie.Globals().context.get(), movie.Movie(), 1);
  for (auto _ : state) {
    state.PauseTiming();
    // A fresh dictionary each round, since in a filled one the keys would no longer be new.
    ObjectRef held(new PeloDictionary(movie.Globals().context.get()));
    auto& dictionary = static_cast<PeloDictionary&>(*held);
    state.ResumeTiming();
    for (const std::string& key : keys) dictionary.SetObjectForKey(key, number.get(), false);
    state.PauseTiming();
    if (dictionary.Entries().size() != keys.size()) state.SkipWithError("keys were lost");
    // Let go while timing is paused; at the end of the scope the release would fall after
    // ResumeTiming and be counted.
    held = nullptr;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DictionaryFileNewKeys_Method)->Apply(Sizes)->Complexity(benchmark::oNLogN)->Unit(benchmark::kMillisecond);

void BM_DictionaryFileNewKeys_MapFloor(benchmark::State& state) {
  const std::vector<std::string> keys = RandomKeys(SizeOf(state));
  for (auto _ : state) {
    std::map<std::string, int> map;
    for (const std::string& key : keys) map.emplace(key, 1);
    benchmark::DoNotOptimize(map.size());
    state.PauseTiming();
    // Emptied off the clock, so the destructor that runs after ResumeTiming has no nodes left to
    // free.
    map.clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DictionaryFileNewKeys_MapFloor)->Apply(Sizes)->Complexity(benchmark::oNLogN)->Unit(benchmark::kMillisecond);

// ---- an object made under an ID below N others, then let go, against above them ----

void ObjectTableCase(benchmark::State& state, ObjectID made) {
  BenchMovie movie;
  PeloGlobals& globals = movie.Globals();
  // At 1,000,000 items the IDs run from 0x18100000 to 0x181F423F, so 0x18000001 is below and
  // 0x18FFFFFF above them at every size.
  for (size_t i = 0; i < SizeOf(state); ++i) GetObject<PeloList>(globals, 0x18100000u + static_cast<ObjectID>(i), movie.Movie());
  for (auto _ : state) {
    benchmark::DoNotOptimize(GetObject<PeloList>(globals, made, movie.Movie()));
    // Takes the object out again; otherwise later iterations would find it instead of making it.
    globals.objects.Take(made);
  }
  state.SetComplexityN(state.range(0));
}

void BM_ObjectTable_MakeBelowTheOthers(benchmark::State& state) { ObjectTableCase(state, 0x18000001); }
BENCHMARK(BM_ObjectTable_MakeBelowTheOthers)->Apply(Sizes)->Complexity(benchmark::o1);

void BM_ObjectTable_MakeAboveTheOthersFloor(benchmark::State& state) { ObjectTableCase(state, 0x18FFFFFF); }
BENCHMARK(BM_ObjectTable_MakeAboveTheOthersFloor)->Apply(Sizes)->Complexity(benchmark::o1);

// ---- 'W91;': one tenth of a list's numbers removed through another list ----

void BM_ListDeleteObjects_W91Command(benchmark::State& state) {
  BenchMovie movie;
  const size_t count = SizeOf(state);
  PeloList& list = ListIn(movie, kListID);
  PeloList& unwanted = ListIn(movie, kOtherListID);
  std::vector<float> values(count);
  // Whole numbers from 0 to N-1, all exact in a float at these sizes. Being a full 1 apart, they
  // stay distinct even where numbers less than 1 apart compare equal, so each unwanted number
  // matches one item.
  std::iota(values.begin(), values.end(), 0.0f);
  std::shuffle(values.begin(), values.end(), std::mt19937_64(kSeed));
  // Every tenth shuffled value: for 1,000 items, those at indexes 0, 10, ... 990, which is 100
  // numbers.
  for (size_t i = 0; i < count / 10; ++i) unwanted.AddNumberAt(PeloList::kLastPosition, values[i * 10] * 1.0f);
  const player::WiredAction remove =
      BenchMovie::Action(FourCC("W91;"), {static_cast<int32_t>(kListID), static_cast<int32_t>(kOtherListID)});
  for (auto _ : state) {
    state.PauseTiming();
    // The command has shortened the list, so it is cleared and refilled untimed before each round.
    list.ClearList();
    for (float value : values) list.AddNumberAt(PeloList::kLastPosition, value);
    state.ResumeTiming();
    movie.Execute(remove);
    state.PauseTiming();
    // 1,000 items less 100 must leave 900.
    if (list.Items().size() != count - count / 10) state.SkipWithError("wrong removals");
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ListDeleteObjects_W91Command)->Apply(Sizes)->Complexity(benchmark::oNLogN)->Unit(benchmark::kMillisecond);

// One pass over the values with the unwanted ones in a hash set.
void BM_ListDeleteObjects_OnePassFloor(benchmark::State& state) {
  const size_t count = SizeOf(state);
  std::vector<float> values(count);
  std::iota(values.begin(), values.end(), 0.0f);
  // The same seed and count as in the command case, hence the same order and the same unwanted
  // values.
  std::shuffle(values.begin(), values.end(), std::mt19937_64(kSeed));
  std::unordered_set<float> unwanted;
  for (size_t i = 0; i < count / 10; ++i) unwanted.insert(values[i * 10]);
  for (auto _ : state) {
    state.PauseTiming();
    // A new copy each round, because the erase below shortens it.
    std::vector<float> list = values;
    state.ResumeTiming();
    // remove_if moves the kept values forward in one pass and erase cuts off the tail; with a hash
    // lookup per value the work grows as N.
    list.erase(std::remove_if(list.begin(), list.end(), [&](float value) { return unwanted.count(value) != 0; }),
               list.end());
    benchmark::DoNotOptimize(list.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ListDeleteObjects_OnePassFloor)->Apply(Sizes)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelo::bench
