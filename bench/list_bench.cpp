// Lists of numbers against std::vector<float> on the same data: appending, reading by
// position, searching for a number that is not there, and sorting random numbers.
// Every list number is a PeloNumber object of its own, which is most of the gap.

#include <benchmark/benchmark.h>

#include <algorithm>

#include "bench_support.h"
#include "collections/list.h"
#include "component/object_table.h"
#include "objects/number.h"
#include "pelo/platform/fourcc.h"

namespace pelo::bench {
namespace {

using platform::FourCC;

constexpr ObjectID kListID = 0x18000001;
constexpr int32_t kNumberVariable = 5;
constexpr int32_t kResultVariable = 6;
constexpr float kAbsentNumber = 2e7f;  // outside the range RandomNumbers draws from
constexpr size_t kPositionCount = 1024;  // random positions cycled through by the reads

void Sizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(1'000)->Arg(100'000)->Arg(1'000'000);
}

size_t SizeOf(const benchmark::State& state) { return static_cast<size_t>(state.range(0)); }

PeloList& ListIn(BenchMovie& movie) { return *GetObject<PeloList>(movie.Globals(), kListID, movie.Movie()); }

void Fill(PeloList& list, const std::vector<float>& numbers) {
  list.ClearList();
  for (float value : numbers) list.AddNumberAt(PeloList::kLastPosition, value);
}

// In the list's own order, where numbers less than 1 apart compare equal.
bool IsAscending(const PeloList& list) {
  return std::is_sorted(list.Items().begin(), list.Items().end(),
                        [](Item a, Item b) { return a.Compare(b) < 0; });
}

void CountItems(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
  state.SetComplexityN(state.range(0));
}

// Appending N numbers to an empty list; the clearing between rounds is not timed.

void BM_ListAppend_Method(benchmark::State& state) {
  BenchMovie movie;
  PeloList& list = ListIn(movie);
  const std::vector<float> numbers = RandomNumbers(SizeOf(state));
  for (auto _ : state) {
    for (float value : numbers) list.AddNumberAt(PeloList::kLastPosition, value);
    state.PauseTiming();
    list.ClearList();
    state.ResumeTiming();
  }
  CountItems(state);
}
BENCHMARK(BM_ListAppend_Method)->Apply(Sizes)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

// 'W911' AppendItemCopy through the entry point, the number read from a variable.
void BM_ListAppend_W911Command(benchmark::State& state) {
  BenchMovie movie;
  PeloList& list = ListIn(movie);
  movie.Sprite().SetActionVariable(kNumberVariable, 3.5f);
  const player::WiredAction append =
      BenchMovie::Action(FourCC("W911"), {static_cast<int32_t>(kListID), kNumberVariable});
  const size_t count = SizeOf(state);
  for (auto _ : state) {
    for (size_t i = 0; i < count; ++i) movie.Execute(append);
    state.PauseTiming();
    if (list.Items().size() != count) state.SkipWithError("the command did not append");
    list.ClearList();
    state.ResumeTiming();
  }
  CountItems(state);
}
BENCHMARK(BM_ListAppend_W911Command)->Apply(Sizes)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

void BM_ListAppend_VectorFloor(benchmark::State& state) {
  const std::vector<float> numbers = RandomNumbers(SizeOf(state));
  std::vector<float> vector;
  for (auto _ : state) {
    for (float value : numbers) vector.push_back(value);
    benchmark::ClobberMemory();
    state.PauseTiming();
    vector.clear();
    state.ResumeTiming();
  }
  CountItems(state);
}
BENCHMARK(BM_ListAppend_VectorFloor)->Apply(Sizes)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

// One read at a random position per iteration.

void BM_ListRead_Method(benchmark::State& state) {
  BenchMovie movie;
  PeloList& list = ListIn(movie);
  Fill(list, RandomNumbers(SizeOf(state)));
  const std::vector<int32_t> positions = RandomPositions(SizeOf(state), kPositionCount);
  size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(list.GetNumberAt(positions[next]));
    next = (next + 1) % kPositionCount;
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ListRead_Method)->Apply(Sizes)->Complexity(benchmark::o1);

// 'W915' GetItemCopy into a variable through the entry point.
void BM_ListRead_W915Command(benchmark::State& state) {
  BenchMovie movie;
  PeloList& list = ListIn(movie);
  Fill(list, RandomNumbers(SizeOf(state)));
  std::vector<player::WiredAction> reads;
  for (int32_t position : RandomPositions(SizeOf(state), kPositionCount))
    reads.push_back(BenchMovie::Action(FourCC("W915"), {static_cast<int32_t>(kListID), position, kResultVariable}));
  size_t next = 0;
  for (auto _ : state) {
    movie.Execute(reads[next]);
    next = (next + 1) % kPositionCount;
  }
  if (!movie.Sprite().GetActionVariable(kResultVariable)) state.SkipWithError("no result written");
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ListRead_W915Command)->Apply(Sizes)->Complexity(benchmark::o1);

void BM_ListRead_VectorFloor(benchmark::State& state) {
  const std::vector<float> vector = RandomNumbers(SizeOf(state));
  const std::vector<int32_t> positions = RandomPositions(SizeOf(state), kPositionCount);
  size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(vector[static_cast<size_t>(positions[next]) - 1]);
    next = (next + 1) % kPositionCount;
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ListRead_VectorFloor)->Apply(Sizes)->Complexity(benchmark::o1);

// The worst search: a number the list does not hold.

void BM_ListSearchAbsent_GetIndexOfNumber(benchmark::State& state) {
  BenchMovie movie;
  PeloList& list = ListIn(movie);
  Fill(list, RandomNumbers(SizeOf(state)));
  for (auto _ : state) benchmark::DoNotOptimize(list.GetIndexOfNumber(kAbsentNumber));
  CountItems(state);
}
BENCHMARK(BM_ListSearchAbsent_GetIndexOfNumber)->Apply(Sizes)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

void BM_ListSearchAbsent_FindFloor(benchmark::State& state) {
  const std::vector<float> vector = RandomNumbers(SizeOf(state));
  for (auto _ : state) benchmark::DoNotOptimize(std::find(vector.begin(), vector.end(), kAbsentNumber));
  CountItems(state);
}
BENCHMARK(BM_ListSearchAbsent_FindFloor)->Apply(Sizes)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

// Sorting random numbers ascending; refilling between rounds is not timed.

void BM_ListSort_SortAscending(benchmark::State& state) {
  BenchMovie movie;
  PeloList& list = ListIn(movie);
  const std::vector<float> numbers = RandomNumbers(SizeOf(state));
  for (auto _ : state) {
    state.PauseTiming();
    Fill(list, numbers);
    state.ResumeTiming();
    list.SortAscending();
  }
  if (!IsAscending(list)) state.SkipWithError("not sorted");
  CountItems(state);
}
BENCHMARK(BM_ListSort_SortAscending)->Apply(Sizes)->Complexity(benchmark::oNLogN)->Unit(benchmark::kMillisecond);

void BM_ListSort_StdSortFloor(benchmark::State& state) {
  const std::vector<float> numbers = RandomNumbers(SizeOf(state));
  std::vector<float> vector;
  for (auto _ : state) {
    state.PauseTiming();
    vector = numbers;
    state.ResumeTiming();
    std::sort(vector.begin(), vector.end());
    benchmark::ClobberMemory();
  }
  CountItems(state);
}
BENCHMARK(BM_ListSort_StdSortFloor)->Apply(Sizes)->Complexity(benchmark::oNLogN)->Unit(benchmark::kMillisecond);

// Not a floor: the list's gap sequence (1, 4, 13, 40, ...) on plain floats, to tell the
// algorithm's share of the sort's cost from the objects'.
void BM_ListSort_SameShellSortOnFloats(benchmark::State& state) {
  const std::vector<float> numbers = RandomNumbers(SizeOf(state));
  std::vector<float> vector;
  for (auto _ : state) {
    state.PauseTiming();
    vector = numbers;
    state.ResumeTiming();
    const size_t count = vector.size();
    size_t gap = 1;
    while (gap < count / 9) gap = 3 * gap + 1;
    for (;; gap /= 3) {
      for (size_t i = gap; i < count; ++i) {
        const float moving = vector[i];
        size_t j = i;
        for (; j >= gap && moving < vector[j - gap]; j -= gap) vector[j] = vector[j - gap];
        vector[j] = moving;
      }
      if (gap == 1) break;
    }
    benchmark::ClobberMemory();
  }
  if (!std::is_sorted(vector.begin(), vector.end())) state.SkipWithError("not sorted");
  CountItems(state);
}
BENCHMARK(BM_ListSort_SameShellSortOnFloats)->Apply(Sizes)->Complexity(benchmark::oNLogN)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelo::bench
