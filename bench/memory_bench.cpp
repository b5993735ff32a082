// What objects take. Two kinds of figures, each from one run of its work (pass
// --benchmark_repetitions=5 for medians):
// - bytes per item: a list of N numbers beside a std::vector<float> of them, and a
//   dictionary of N numbers under random 12-letter keys, filed as a movie files them
//   ('W612'), beside a std::map<std::string, float>;
// - what the budget counts against what the process takes: a list holding one object N
//   times is copied ('W913'), which makes N copies, and the heap and resident growth of
//   that copy are set beside the growth of the instance's memory budget count, for
//   texts, targets, regions, dates, lists, dictionaries and numbers. A ratio near 1 is a
//   budget that counts what is really held.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "bench_support.h"
#include "collections/dictionary.h"
#include "collections/list.h"
#include "collections/text.h"
#include "component/object_table.h"
#include "geometry/rectangle.h"
#include "geometry/region.h"
#include "pelo/platform/fourcc.h"
#include "platform/heap.h"
#include "targets/target.h"
#include "time/date.h"

namespace pelo::bench {
namespace {

using platform::FourCC;

constexpr ObjectID kListID = 0x18000001;
constexpr ObjectID kCopiesID = 0x18000002;
constexpr ObjectID kSourceListID = 0x18000003;
constexpr ObjectID kDictionaryID = 0x15000001;
constexpr ObjectID kKeyTextID = 0x1D000001;
constexpr ObjectID kTextID = 0x1D000002;
constexpr ObjectID kTargetID = 0x12000001;
constexpr ObjectID kMovieTargetID = 0x12000002;
constexpr ObjectID kRegionID = 0x19000001;
constexpr ObjectID kRectangleID = 0x10000001;
constexpr ObjectID kDateID = 0x1B000001;
constexpr int32_t kNumberVariable = 5;
constexpr size_t kKeyLength = 12;

struct Growth {
  double heap = 0;
  double resident = 0;
  double budget = 0;
};

// The growth that `work` causes. Free memory goes back to the system first, so that the
// resident growth is the work's own.
template <class Work>
Growth Measure(const BenchMovie& movie, Work work) {
  malloc_trim(0);
  const ObjectContext& context = *movie.Globals().context;
  const uint64_t heap = platform::HeapBytesInUse();
  const uint64_t resident = platform::ResidentBytes();
  const uint64_t budget = context.MemoryInUse();
  work();
  return {static_cast<double>(platform::HeapBytesInUse()) - static_cast<double>(heap),
          static_cast<double>(platform::ResidentBytes()) - static_cast<double>(resident),
          static_cast<double>(context.MemoryInUse()) - static_cast<double>(budget)};
}

void ReportPerItem(benchmark::State& state, const Growth& growth, double items) {
  state.counters["heap_per_item"] = growth.heap / items;
  state.counters["resident_per_item"] = growth.resident / items;
  if (growth.budget > 0) state.counters["budget_per_item"] = growth.budget / items;
}

void Sizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(100'000)->Arg(1'000'000)->Iterations(1)->Unit(benchmark::kMillisecond);
}

size_t SizeOf(const benchmark::State& state) { return static_cast<size_t>(state.range(0)); }

// ---- bytes per number in a list ----

void BM_MemoryPerNumber_List(benchmark::State& state) {
  const std::vector<float> numbers = RandomNumbers(SizeOf(state));
  for (auto _ : state) {
    BenchMovie movie;
    PeloList& list = *GetObject<PeloList>(movie.Globals(), kListID, movie.Movie());
    const Growth growth = Measure(movie, [&] {
      for (float value : numbers) list.AddNumberAt(PeloList::kLastPosition, value);
    });
    if (list.GetCount() != static_cast<int32_t>(numbers.size())) state.SkipWithError("numbers were lost");
    ReportPerItem(state, growth, static_cast<double>(numbers.size()));
  }
}
BENCHMARK(BM_MemoryPerNumber_List)->Apply(Sizes);

void BM_MemoryPerNumber_VectorFloor(benchmark::State& state) {
  const std::vector<float> numbers = RandomNumbers(SizeOf(state));
  for (auto _ : state) {
    BenchMovie movie;
    std::vector<float> vector;
    const Growth growth = Measure(movie, [&] {
      for (float value : numbers) vector.push_back(value);
    });
    benchmark::DoNotOptimize(vector.data());
    ReportPerItem(state, growth, static_cast<double>(numbers.size()));
  }
}
BENCHMARK(BM_MemoryPerNumber_VectorFloor)->Apply(Sizes);

// ---- bytes per entry in a dictionary ----

std::vector<std::string> RandomKeys(size_t count) {
  std::unordered_set<std::string> seen;
  std::vector<std::string> keys;
  const std::string letters = RandomText(count * kKeyLength * 2, "abcdefghijklmnopqrstuvwxyz");
  for (size_t at = 0; keys.size() < count; at += kKeyLength) {
    std::string key = letters.substr(at, kKeyLength);
    if (seen.insert(key).second) keys.push_back(std::move(key));
  }
  return keys;
}

// 'W612' with the key in one text object and the number in a variable, as a movie
// files numbers.
void BM_MemoryPerEntry_DictionaryW612(benchmark::State& state) {
  const std::vector<std::string> keys = RandomKeys(SizeOf(state));
  for (auto _ : state) {
    BenchMovie movie;
    PeloGlobals& globals = movie.Globals();
    PeloDictionary& dictionary = *GetObject<PeloDictionary>(globals, kDictionaryID, movie.Movie());
    PeloText& key = *GetObject<PeloText>(globals, kKeyTextID, movie.Movie());
    movie.Sprite().SetActionVariable(kNumberVariable, 2.5f);
    const player::WiredAction file = BenchMovie::Action(
        FourCC("W612"), {static_cast<int32_t>(kDictionaryID), static_cast<int32_t>(kKeyTextID), kNumberVariable});
    const Growth growth = Measure(movie, [&] {
      for (const std::string& each : keys) {
        key.Clear();
        key.AppendText(each);
        movie.Execute(file);
      }
    });
    if (dictionary.GetObjectCount() != static_cast<int32_t>(keys.size())) state.SkipWithError("keys were lost");
    ReportPerItem(state, growth, static_cast<double>(keys.size()));
  }
}
BENCHMARK(BM_MemoryPerEntry_DictionaryW612)->Apply(Sizes);

void BM_MemoryPerEntry_MapFloor(benchmark::State& state) {
  const std::vector<std::string> keys = RandomKeys(SizeOf(state));
  for (auto _ : state) {
    BenchMovie movie;
    std::map<std::string, float> map;
    const Growth growth = Measure(movie, [&] {
      for (const std::string& each : keys) map.emplace(each, 2.5f);
    });
    benchmark::DoNotOptimize(map.size());
    ReportPerItem(state, growth, static_cast<double>(keys.size()));
  }
}
BENCHMARK(BM_MemoryPerEntry_MapFloor)->Apply(Sizes);

// ---- what the budget counts against what copies take ----

constexpr int kCopyDoublings = 17;  // 131,072 copies

// A list holding the object under `source` 2^kCopyDoublings times, shared.
void HoldManyTimes(BenchMovie& movie, ObjectID source) {
  const auto list = static_cast<int32_t>(kListID);
  movie.Execute(BenchMovie::Action(FourCC("W91E"), {list, static_cast<int32_t>(source)}));
  for (int i = 0; i < kCopyDoublings; ++i) movie.Execute(BenchMovie::Action(FourCC("W91G"), {list, list}));
}

// Copies what the list holds and sets the growth beside the budget's count.
void ReportCopies(benchmark::State& state, BenchMovie& movie) {
  PeloList& copies = *GetObject<PeloList>(movie.Globals(), kCopiesID, movie.Movie());
  const player::WiredAction copy =
      BenchMovie::Action(FourCC("W913"), {static_cast<int32_t>(kCopiesID), static_cast<int32_t>(kListID)});
  const Growth growth = Measure(movie, [&] { movie.Execute(copy); });
  if (copies.GetCount() != GetObject<PeloList>(movie.Globals(), kListID, movie.Movie())->GetCount())
    state.SkipWithError("the copy was refused");
  const double items = static_cast<double>(copies.GetCount());
  ReportPerItem(state, growth, items);
  state.counters["heap_per_budget"] = growth.heap / growth.budget;
  state.counters["resident_per_budget"] = growth.resident / growth.budget;
}

template <class Build>
void CopiesCase(benchmark::State& state, ObjectID source, Build build) {
  for (auto _ : state) {
    BenchMovie movie;
    build(movie);
    HoldManyTimes(movie, source);
    ReportCopies(state, movie);
  }
}

void BM_BudgetCount_Texts(benchmark::State& state) {
  CopiesCase(state, kTextID, [](BenchMovie& movie) {
    GetObject<PeloText>(movie.Globals(), kTextID, movie.Movie())->AppendText("a text of some forty bytes, as names go");
  });
}
BENCHMARK(BM_BudgetCount_Texts)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BudgetCount_Targets(benchmark::State& state) {
  CopiesCase(state, kTargetID, [](BenchMovie& movie) {
    PeloTarget& movieTarget = *GetObject<PeloTarget>(movie.Globals(), kMovieTargetID, movie.Movie());
    movieTarget.SetMovieNamed("an external movie of a long name", nullptr);
    PeloTarget& target = *GetObject<PeloTarget>(movie.Globals(), kTargetID, movie.Movie());
    target.SetTrackNamed("a track whose name is long");
    target.SetMovieTarget(&movieTarget);
  });
}
BENCHMARK(BM_BudgetCount_Targets)->Iterations(1)->Unit(benchmark::kMillisecond);

// A region of a few bands, so that its shape takes a block of its own.
void BM_BudgetCount_Regions(benchmark::State& state) {
  CopiesCase(state, kRegionID, [](BenchMovie& movie) {
    const auto region = static_cast<int32_t>(kRegionID);
    const auto rectangle = static_cast<int32_t>(kRectangleID);
    for (int16_t i = 0; i < 4; ++i) {
      movie.Execute(BenchMovie::Action(FourCC("W111"), {rectangle, 10 * i, 20 * i, 10 * i + 5, 20 * i + 15}));
      movie.Execute(BenchMovie::Action(FourCC("WA14"), {region, rectangle}));
    }
  });
}
BENCHMARK(BM_BudgetCount_Regions)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BudgetCount_Dates(benchmark::State& state) {
  CopiesCase(state, kDateID, [](BenchMovie& movie) { GetObject<PeloDate>(movie.Globals(), kDateID, movie.Movie()); });
}
BENCHMARK(BM_BudgetCount_Dates)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BudgetCount_Lists(benchmark::State& state) {
  CopiesCase(state, kSourceListID, [](BenchMovie& movie) {
    PeloList& list = *GetObject<PeloList>(movie.Globals(), kSourceListID, movie.Movie());
    for (float value : {1.0f, 2.0f, 3.0f}) list.AddNumberAt(PeloList::kLastPosition, value);
  });
}
BENCHMARK(BM_BudgetCount_Lists)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BudgetCount_Dictionaries(benchmark::State& state) {
  CopiesCase(state, kDictionaryID, [](BenchMovie& movie) {
    PeloGlobals& globals = movie.Globals();
    PeloText& key = *GetObject<PeloText>(globals, kKeyTextID, movie.Movie());
    movie.Sprite().SetActionVariable(kNumberVariable, 2.5f);
    for (const char* each : {"alpha", "beta", "a key longer than sixteen bytes"}) {
      key.Clear();
      key.AppendText(each);
      movie.Execute(BenchMovie::Action(FourCC("W612"), {static_cast<int32_t>(kDictionaryID),
                                                        static_cast<int32_t>(kKeyTextID), kNumberVariable}));
    }
  });
}
BENCHMARK(BM_BudgetCount_Dictionaries)->Iterations(1)->Unit(benchmark::kMillisecond);

// A list of numbers, each held once, copied.
void BM_BudgetCount_Numbers(benchmark::State& state) {
  for (auto _ : state) {
    BenchMovie movie;
    PeloList& list = *GetObject<PeloList>(movie.Globals(), kListID, movie.Movie());
    for (float value : RandomNumbers(size_t{1} << kCopyDoublings)) list.AddNumberAt(PeloList::kLastPosition, value);
    ReportCopies(state, movie);
  }
}
BENCHMARK(BM_BudgetCount_Numbers)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelo::bench
