// Date commands through the entry point, per command: setting a date, reading a field,
// writing the long date form, the difference of two dates; and sorting a list of dates
// spread over five centuries, which is all Compare.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "bench_support.h"
#include "collections/list.h"
#include "component/object_table.h"
#include "pelo/platform/fourcc.h"
#include "time/date.h"

namespace pelo::bench {
namespace {

using platform::FourCC;

// Measures date work as a script would cause it: each command is built once as a wired action and
// then sent repeatedly through the entry point of an open instance. The single-command runs work
// on two dates set beforehand and put results in sprite variables. The sort run fills a list
// directly through the object interface, outside the timing, and sends only the sort as a command.
constexpr int32_t kDateID = 0x1B000001;
constexpr int32_t kOtherDateID = 0x1B000002;
constexpr ObjectID kListID = 0x18000001;
constexpr int32_t kResultVariable = 6;

// Each capture below supplies a code and its arguments, the first being the ID of the date acted
// on.
void BM_DateCommand(benchmark::State& state, uint32_t code, std::vector<int32_t> arguments) {
  BenchMovie movie;
  // The numbers are day, month and year, so these are 29 February 2024 and 1 June 1850. Both are
  // set before the loop so that the reading commands find filled dates.
  movie.Execute(BenchMovie::Action(FourCC("WC11"), {kDateID, 29, 2, 2024}));
  movie.Execute(BenchMovie::Action(FourCC("WC11"), {kOtherDateID, 1, 6, 1850}));
  const player::WiredAction action = BenchMovie::Action(code, arguments);
  for (auto _ : state) movie.Execute(action);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK_CAPTURE(BM_DateCommand, SetDate_WC11, FourCC("WC11"), {kDateID, 3, 1, 2024});
BENCHMARK_CAPTURE(BM_DateCommand, GetYear_WC1_, FourCC("WC1>"), {kDateID, kResultVariable});
BENCHMARK_CAPTURE(BM_DateCommand, GetDateAsStringLong_WC15, FourCC("WC15"), {kDateID, 1, kResultVariable});
// Variables 6 and 7 receive the answer; two are named so that one part does not overwrite the
// other.
BENCHMARK_CAPTURE(BM_DateCommand, GetDiffDaysSeconds_WC1F, FourCC("WC1F"),
                  {kDateID, kOtherDateID, kResultVariable, kResultVariable + 1});

void BM_DateListSort(benchmark::State& state) {
  BenchMovie movie;
  PeloList& list = *GetObject<PeloList>(movie.Globals(), kListID, movie.Movie());
  std::mt19937_64 random(kSeed);
  // Stopping at day 28 makes every combination a real date in any month. There are 501 × 12 × 28 =
  // 168336 of them, so a list of 100,000 is bound in practice to hold equal dates.
  std::uniform_int_distribution<int32_t> day(1, 28), month(1, 12), year(1700, 2200);
  std::vector<ObjectRef> dates;
  for (int64_t i = 0; i < state.range(0); ++i) {
    auto* date = new PeloDate(movie.Globals().context.get());
    // The reference takes hold of the new object before it is used; the raw pointer stays good
    // even when the vector grows, since only the references move.
    dates.emplace_back(date);
    date->SetDate(day(random), month(random), year(random));
  }
  const player::WiredAction sort = BenchMovie::Action(FourCC("W91C"), {static_cast<int32_t>(kListID)});
  for (auto _ : state) {
    // Refilling in a new order is untimed but needed: without it, every pass after the first would
    // sort a list already in order.
    state.PauseTiming();
    list.ClearList();
    std::shuffle(dates.begin(), dates.end(), random);
    for (const ObjectRef& date : dates) list.AddPeloObjectAt(PeloList::kLastPosition, date.get(), false);
    state.ResumeTiming();
    movie.Execute(sort);
  }
  const auto before = [](Item a, Item b) { return a.Compare(b) < 0; };
  // Looks at the result of the last pass, which is still in the list. Equal neighbours count as
  // sorted.
  if (!std::is_sorted(list.Items().begin(), list.Items().end(), before)) state.SkipWithError("not sorted");
  state.SetItemsProcessed(state.range(0) * static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_DateListSort)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelo::bench
