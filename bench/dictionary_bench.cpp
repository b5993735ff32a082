// Dictionaries of numbers under random 12-letter keys against std::map and a sorted
// std::vector searched with std::lower_bound: filing a new key, filing over a key that
// is there, looking keys up, and walking every index in order. Filing is measured one
// key at a time into a dictionary of N keys, since filing N random keys from empty grows
// with N squared for a sorted vector and would not finish at a million.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <unordered_set>

#include "bench_support.h"
#include "collections/dictionary.h"
#include "collections/text.h"
#include "component/object_table.h"
#include "objects/number.h"
#include "pelo/platform/fourcc.h"

namespace pelo::bench {
namespace {

// Compares the dictionary with a tree map and a sorted vector that hold the same keys and numbers.
// Keys are drawn once per size and split into those that are filed and those that never are; each
// benchmark fills its container from the first group before timing and then cycles through a small
// pool of present or absent keys. Every timed loop leaves the number of entries as it found it, so
// each result belongs to one size. The sizes are also passed on as N, which lets the library fit a
// growth curve to the times.
constexpr ObjectID kDictionaryID = 0x15000001;
constexpr ObjectID kFirstKeyTextID = 0x1D000001;
constexpr int32_t kResultVariable = 6;
constexpr size_t kKeyLength = 12;  // short enough for every std::string to keep it inline
constexpr size_t kPoolSize = 1024;  // keys cycled through by the per-key benchmarks

// Three sizes spread over three powers of ten, enough for the fitted growth to tell linear from
// logarithmic.
void Sizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(1'000)->Arg(100'000)->Arg(1'000'000);
}

struct Keys {
  std::vector<std::string> filed;  // ascending
  std::vector<float> numbers;      // one per filed key
  std::vector<std::string> absent;  // never filed, in random order
  std::vector<std::string> present;  // drawn from `filed`, in random order
};

// Built once per size: the benchmarks of one size share their keys.
const Keys& KeysOf(size_t count) {
  // A std::map keeps its nodes in place, so references handed out for one size stay valid when
  // another size is added.
  static std::map<size_t, Keys> built;
  auto found = built.find(count);
  if (found != built.end()) return found->second;
  Keys keys;
  std::unordered_set<std::string> seen;
  // Holds twice the letters needed, so that repeated keys can be skipped without running out: for
  // 1000 keys, 2024 × 12 × 2 = 48576 letters, or 4048 candidates. The count serves as the seed,
  // which gives each size its own repeatable keys.
  const std::string letters = RandomText((count + kPoolSize) * kKeyLength * 2, "abcdefghijklmnopqrstuvwxyz", count);
  std::vector<std::string> drawn;
  for (size_t at = 0; drawn.size() < count + kPoolSize; at += kKeyLength) {
    std::string key = letters.substr(at, kKeyLength);
    // The set keeps a copy, so the key itself can still be moved into the list. Only first
    // occurrences get in, which is what makes the absent keys below truly absent.
    if (seen.insert(key).second) drawn.push_back(std::move(key));
  }
  // The surplus past the first `count` keys becomes the absent pool. It must be taken before the
  // list is cut and sorted, while it still stands at the end.
  keys.absent.assign(drawn.begin() + static_cast<std::ptrdiff_t>(count), drawn.end());
  drawn.resize(count);
  // Positions are 1-based and may repeat; with 1000 keys and 1024 draws, some must. The seeds
  // count + 1 and count + 2 keep positions and numbers from following the letters' random
  // sequence.
  for (int32_t position : RandomPositions(count, kPoolSize, count + 1))
    keys.present.push_back(drawn[static_cast<size_t>(position) - 1]);
  // Everything that fills a container relies on this order: the map's hint and the vector's binary
  // search both need ascending keys.
  std::sort(drawn.begin(), drawn.end());
  keys.filed = std::move(drawn);
  keys.numbers = RandomNumbers(count, count + 2);
  return built.emplace(count, std::move(keys)).first->second;
}

const Keys& KeysOf(const benchmark::State& state) { return KeysOf(static_cast<size_t>(state.range(0))); }

// Filed in ascending order, so that each key goes at the end.
PeloDictionary& FilledDictionary(BenchMovie& movie, const Keys& keys) {
  // The dictionary belongs to the movie's instance, so the reference returned is good only while
  // that movie lives.
  auto& dictionary = *GetObject<PeloDictionary>(movie.Globals(), kDictionaryID, movie.Movie());
  for (size_t i = 0; i < keys.filed.size(); ++i) {
    ObjectRef number = MakeNumber(movie.Globals().context.get(), movie.Movie(), keys.numbers[i]);
    dictionary.SetObjectForKey(keys.filed[i], number.get(), false);
  }
  return dictionary;
}

std::map<std::string, float> FilledMap(const Keys& keys) {
  std::map<std::string, float> map;
  // With ascending keys the end is the right place each time, so the hint spares a search from the
  // root. Keys out of order would still be filed correctly, only more slowly.
  for (size_t i = 0; i < keys.filed.size(); ++i) map.emplace_hint(map.end(), keys.filed[i], keys.numbers[i]);
  return map;
}

using SortedVector = std::vector<std::pair<std::string, float>>;

SortedVector FilledSortedVector(const Keys& keys) {
  SortedVector vector;
  // The extra place is for the one key filed during timing. Without it the first insertion would
  // move the whole vector to a larger block.
  vector.reserve(keys.filed.size() + 1);
  for (size_t i = 0; i < keys.filed.size(); ++i) vector.emplace_back(keys.filed[i], keys.numbers[i]);
  return vector;
}

// Gives the first entry whose key is not below the wanted one: the entry itself for a present key,
// the place to insert for an absent one, or the end when every key is smaller. It does not say
// which case it was. Comparing an entry with a bare string avoids building a pair for each search.
SortedVector::iterator LowerBound(SortedVector& vector, const std::string& key) {
  return std::lower_bound(vector.begin(), vector.end(), key,
                          [](const auto& entry, const std::string& wanted) { return entry.first < wanted; });
}

// Cycles through one of the key pools.
class PoolCursor {
 public:
  // Keeps a reference, so the pool must outlive the cursor. The pools live in the static map of
  // KeysOf, which lasts for the whole program.
  explicit PoolCursor(const std::vector<std::string>& pool) : pool_(pool) {}
  const std::string& Next() {
    const std::string& key = pool_[next_];
    // Wraps after the last key: with 1024 keys, 1023 is followed by 0. An empty pool would divide
    // by zero.
    next_ = (next_ + 1) % pool_.size();
    return key;
  }

 private:
  const std::vector<std::string>& pool_;
  size_t next_ = 0;
};

// Filing a new key, then removing it again so that the size stays N.

void BM_DictFileNewKey_SetObjectForKey(benchmark::State& state) {
  BenchMovie movie;
  const Keys& keys = KeysOf(state);
  PeloDictionary& dictionary = FilledDictionary(movie, keys);
  ObjectRef number = MakeNumber(movie.Globals().context.get(), movie.Movie(), 1.5f);
  PoolCursor absent(keys.absent);
  // The time reported covers the filing and the removal together. Pausing the clock around the
  // removal would cost more than the work itself.
  for (auto _ : state) {
    const std::string& key = absent.Next();
    dictionary.SetObjectForKey(key, number.get(), false);
    dictionary.RemoveObjectForKey(key);
  }
  // Had removals failed, the dictionary would have grown beyond N, and the time would belong to
  // another size.
  if (dictionary.Entries().size() != keys.filed.size()) state.SkipWithError("the size changed");
  state.SetComplexityN(state.range(0));
}
// The order given here is the curve that the library fits to the measured times; it checks
// nothing, but the reported error shows how well the curve matches.
BENCHMARK(BM_DictFileNewKey_SetObjectForKey)->Apply(Sizes)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

void BM_DictFileNewKey_MapFloor(benchmark::State& state) {
  const Keys& keys = KeysOf(state);
  std::map<std::string, float> map = FilledMap(keys);
  PoolCursor absent(keys.absent);
  for (auto _ : state) {
    const std::string& key = absent.Next();
    map.emplace(key, 1.5f);
    // Erased by key, which means a second search, just as the dictionary is asked to remove by
    // key.
    map.erase(key);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DictFileNewKey_MapFloor)->Apply(Sizes)->Complexity(benchmark::oLogN)->Unit(benchmark::kMicrosecond);

void BM_DictFileNewKey_SortedVectorFloor(benchmark::State& state) {
  const Keys& keys = KeysOf(state);
  SortedVector vector = FilledSortedVector(keys);
  PoolCursor absent(keys.absent);
  for (auto _ : state) {
    const std::string& key = absent.Next();
    // Inserting returns the new entry's position and erase uses it directly, so there is one
    // search and two shifts of the tail. Between "ant" and "dog", "cat" goes in at index 1; "dog"
    // moves up one place and then back.
    vector.erase(vector.emplace(LowerBound(vector, key), key, 1.5f));
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DictFileNewKey_SortedVectorFloor)->Apply(Sizes)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

// Filing over a key that is already there.

void BM_DictRefileKey_SetObjectForKey(benchmark::State& state) {
  BenchMovie movie;
  const Keys& keys = KeysOf(state);
  PeloDictionary& dictionary = FilledDictionary(movie, keys);
  // One number serves for every filing, so creating objects stays out of the timing. From the
  // second round of the pool on, a key already holds this same number.
  ObjectRef number = MakeNumber(movie.Globals().context.get(), movie.Movie(), 1.5f);
  PoolCursor present(keys.present);
  for (auto _ : state) dictionary.SetObjectForKey(present.Next(), number.get(), false);
  // An unchanged size shows that filing over a key replaced its entry and did not add a second
  // one.
  if (dictionary.Entries().size() != keys.filed.size()) state.SkipWithError("the size changed");
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DictRefileKey_SetObjectForKey)->Apply(Sizes)->Complexity(benchmark::oLogN)->Unit(benchmark::kMicrosecond);

void BM_DictRefileKey_MapFloor(benchmark::State& state) {
  const Keys& keys = KeysOf(state);
  std::map<std::string, float> map = FilledMap(keys);
  PoolCursor present(keys.present);
  // insert_or_assign overwrites the value; emplace would leave the old one in place and measure
  // only the search.
  for (auto _ : state) map.insert_or_assign(present.Next(), 1.5f);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DictRefileKey_MapFloor)->Apply(Sizes)->Complexity(benchmark::oLogN)->Unit(benchmark::kMicrosecond);

void BM_DictRefileKey_SortedVectorFloor(benchmark::State& state) {
  const Keys& keys = KeysOf(state);
  SortedVector vector = FilledSortedVector(keys);
  PoolCursor present(keys.present);
  for (auto _ : state) {
    // Written through without a test for the end, which holds only because the pool is drawn from
    // the filed keys.
    auto at = LowerBound(vector, present.Next());
    at->second = 1.5f;
    // Makes the compiler treat the stored number as seen by others, so that the write is carried
    // out in each pass.
    benchmark::ClobberMemory();
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DictRefileKey_SortedVectorFloor)->Apply(Sizes)->Complexity(benchmark::oLogN)->Unit(benchmark::kMicrosecond);

// Looking up a key that is there.

void BM_DictLookup_GetObjectForKey(benchmark::State& state) {
  BenchMovie movie;
  const Keys& keys = KeysOf(state);
  PeloDictionary& dictionary = FilledDictionary(movie, keys);
  PoolCursor present(keys.present);
  for (auto _ : state) {
    PeloObject* found = dictionary.GetObjectForKey(present.Next());
    if (!found) state.SkipWithError("a filed key was not found");
    benchmark::DoNotOptimize(found);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DictLookup_GetObjectForKey)->Apply(Sizes)->Complexity(benchmark::oLogN);

// 'W61=' GetObjectForKeyShared through the entry point: each key in a text object of its
// own, the number written to a variable.
void BM_DictLookup_W61SharedCommand(benchmark::State& state) {
  BenchMovie movie;
  const Keys& keys = KeysOf(state);
  FilledDictionary(movie, keys);
  std::vector<player::WiredAction> lookups;
  // Makes 1024 text objects, with IDs 0x1D000001 to 0x1D000400, and one finished action for each,
  // so that the loop only sends commands. A key drawn twice gets two text objects.
  for (size_t k = 0; k < keys.present.size(); ++k) {
    const ObjectID keyID = kFirstKeyTextID + static_cast<ObjectID>(k);
    GetObject<PeloText>(movie.Globals(), keyID, movie.Movie())->AppendText(keys.present[k]);
    lookups.push_back(BenchMovie::Action(platform::FourCC("W61="), {static_cast<int32_t>(kDictionaryID),
                                                                   static_cast<int32_t>(keyID), kResultVariable}));
  }
  size_t next = 0;
  for (auto _ : state) {
    movie.Execute(lookups[next]);
    next = (next + 1) % lookups.size();
  }
  // Tested once, after the timing, since every lookup writes the same variable. It shows that a
  // result arrived, not that each one was right.
  if (!movie.Sprite().GetActionVariable(kResultVariable)) state.SkipWithError("no result written");
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DictLookup_W61SharedCommand)->Apply(Sizes)->Complexity(benchmark::oLogN);

void BM_DictLookup_MapFloor(benchmark::State& state) {
  const Keys& keys = KeysOf(state);
  const std::map<std::string, float> map = FilledMap(keys);
  PoolCursor present(keys.present);
  for (auto _ : state) benchmark::DoNotOptimize(map.find(present.Next()));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DictLookup_MapFloor)->Apply(Sizes)->Complexity(benchmark::oLogN);

void BM_DictLookup_SortedVectorFloor(benchmark::State& state) {
  const Keys& keys = KeysOf(state);
  SortedVector vector = FilledSortedVector(keys);
  PoolCursor present(keys.present);
  // Only the position is kept. The key is known to be present, so no comparison for equality
  // follows.
  for (auto _ : state) benchmark::DoNotOptimize(LowerBound(vector, present.Next()));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DictLookup_SortedVectorFloor)->Apply(Sizes)->Complexity(benchmark::oLogN);

// Walking indexes 1..N in key order: one whole walk per iteration.

void CountWalked(benchmark::State& state) {
  // One iteration visits N entries, so 50 walks over 1000 keys count as 50000 items and the rates
  // of different sizes can be compared.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
  state.SetComplexityN(state.range(0));
}

void BM_DictWalk_GetObjectAtIndex(benchmark::State& state) {
  BenchMovie movie;
  const Keys& keys = KeysOf(state);
  PeloDictionary& dictionary = FilledDictionary(movie, keys);
  const auto count = static_cast<int32_t>(keys.filed.size());
  for (auto _ : state) {
    // Indexes start at 1 and include the count itself, unlike the vector's below. Each step is a
    // separate call, as for a script that asks for one index after another.
    for (int32_t index = 1; index <= count; ++index) benchmark::DoNotOptimize(dictionary.GetObjectAtIndex(index));
  }
  CountWalked(state);
}
BENCHMARK(BM_DictWalk_GetObjectAtIndex)->Apply(Sizes)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

void BM_DictWalk_MapIterationFloor(benchmark::State& state) {
  const std::map<std::string, float> map = FilledMap(KeysOf(state));
  for (auto _ : state) {
    // Taking the address keeps the visit from being dropped without copying the number. Getting
    // from entry to entry still means following the tree's links.
    for (const auto& entry : map) benchmark::DoNotOptimize(&entry.second);
  }
  CountWalked(state);
}
BENCHMARK(BM_DictWalk_MapIterationFloor)->Apply(Sizes)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

void BM_DictWalk_SortedVectorFloor(benchmark::State& state) {
  const SortedVector vector = FilledSortedVector(KeysOf(state));
  for (auto _ : state) {
    // Here the address follows from the index alone and the entry need not be loaded, so this is
    // the least that any walk by index could cost.
    for (size_t index = 0; index < vector.size(); ++index) benchmark::DoNotOptimize(&vector[index].second);
  }
  CountWalked(state);
}
BENCHMARK(BM_DictWalk_SortedVectorFloor)->Apply(Sizes)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pelo::bench
