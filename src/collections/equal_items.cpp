#include "collections/equal_items.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "collections/list.h"
#include "collections/text.h"
#include "objects/number.h"

namespace pelo {

namespace {

constexpr size_t kNone = std::numeric_limits<size_t>::max();

// The smallest item position not taken yet over ranges of a sorted order of items: a
// tree of minimums, positions replaced by kNone as they are taken.
class MinimumPositions {
 public:
  explicit MinimumPositions(const std::vector<size_t>& positions) : size_(positions.size()) {
    width_ = 1;
    while (width_ < size_) width_ *= 2;
    tree_.assign(2 * width_, kNone);
    for (size_t i = 0; i < size_; ++i) tree_[width_ + i] = positions[i];
    for (size_t node = width_ - 1; node >= 1; --node) tree_[node] = std::min(tree_[2 * node], tree_[2 * node + 1]);
  }

  // The smallest position in sorted slots [first, last), and its slot; kNone when none.
  std::pair<size_t, size_t> Smallest(size_t first, size_t last) const {
    std::pair<size_t, size_t> best{kNone, kNone};
    for (size_t low = first + width_, high = last + width_; low < high; low /= 2, high /= 2) {
      if (low & 1) Consider(low++, best);
      if (high & 1) Consider(--high, best);
    }
    return best;
  }

  void Take(size_t slot) {
    size_t node = width_ + slot;
    tree_[node] = kNone;
    for (node /= 2; node >= 1; node /= 2) tree_[node] = std::min(tree_[2 * node], tree_[2 * node + 1]);
  }

 private:
  size_t size_;
  size_t width_;
  std::vector<size_t> tree_;

  // Descends from a node to the slot that holds its minimum.
  void Consider(size_t node, std::pair<size_t, size_t>& best) const {
    if (tree_[node] >= best.first) return;
    size_t value = tree_[node];
    while (node < width_) node = tree_[2 * node] == value ? 2 * node : 2 * node + 1;
    best = {value, node - width_};
  }
};

// Orders 32-bit keys by a stable least-significant-digit radix sort, a byte per pass;
// a pass whose byte is the same in every key is left out.
template <class Entry>
void SortByKey(std::vector<Entry>& entries) {
  std::vector<Entry> scratch(entries.size());
  for (int shift = 0; shift < 32; shift += 8) {
    std::array<size_t, 257> starts{};
    for (const Entry& entry : entries) ++starts[((entry.key >> shift) & 0xFF) + 1];
    if (std::find(starts.begin() + 1, starts.end(), entries.size()) != starts.end()) continue;
    for (size_t digit = 1; digit < starts.size(); ++digit) starts[digit] += starts[digit - 1];
    for (const Entry& entry : entries) scratch[starts[(entry.key >> shift) & 0xFF]++] = entry;
    entries.swap(scratch);
  }
}

// A float's bits turned so that unsigned order is the order of the values (for values
// that are not NaN; -0 comes just before +0), and back.
uint32_t OrderedBits(float value) {
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  return bits & 0x80000000u ? ~bits : bits | 0x80000000u;
}
float ValueOfOrderedBits(uint32_t key) { return std::bit_cast<float>(key & 0x80000000u ? key ^ 0x80000000u : ~key); }

// Numbers: equal when their difference, computed as a float, lies strictly between -1 and
// 1. For a fixed wanted value the difference grows with the item's value, so the equal
// items are one run of the items sorted by value, and the runs of larger wanted values
// start and end no earlier. Infinite and NaN values equal nothing.
//
// The plain values are read once and sorted; the wanted values too, so that one sweep
// over both finds every run. Each wanted number then takes the first item of its run not
// taken yet: by a look along a short run, by a tree of minimums over a long one.
template <class Position>
class NumberIndex {
 public:
  void Add(float value, size_t position) {
    if (std::isfinite(value)) entries_.push_back({OrderedBits(value), static_cast<Position>(position)});
  }

  // The positions taken for each wanted value, in the wanted values' order; kNone where
  // none is.
  std::vector<size_t> TakeFirstEqual(const std::vector<float>& wanted) {
    SortByKey(entries_);
    const std::vector<Run> runs = RunsOf(wanted);
    std::vector<size_t> taken(wanted.size(), kNone);
    for (size_t w = 0; w < wanted.size(); ++w) taken[w] = Take(runs[w]);
    return taken;
  }

 private:
  struct Entry {
    uint32_t key;
    Position position;  // kTaken once taken
  };
  struct Run {
    size_t first = 0;
    size_t last = 0;
  };
  static constexpr Position kTaken = std::numeric_limits<Position>::max();
  static constexpr size_t kLongRun = 32;

  std::vector<Entry> entries_;
  std::optional<MinimumPositions> minimums_;  // made for the first long run

  std::vector<Run> RunsOf(const std::vector<float>& wanted) const {
    struct Wanted {
      uint32_t key;
      Position index;
    };
    std::vector<Wanted> order;
    order.reserve(wanted.size());
    for (size_t w = 0; w < wanted.size(); ++w)
      if (std::isfinite(wanted[w])) order.push_back({OrderedBits(wanted[w]), static_cast<Position>(w)});
    SortByKey(order);
    std::vector<Run> runs(wanted.size());
    size_t first = 0;
    size_t last = 0;
    for (const Wanted& each : order) {
      const float value = ValueOfOrderedBits(each.key);
      while (first < entries_.size() && !(ValueOfOrderedBits(entries_[first].key) - value > -1.0f)) ++first;
      last = std::max(last, first);
      while (last < entries_.size() && ValueOfOrderedBits(entries_[last].key) - value < 1.0f) ++last;
      runs[each.index] = {first, last};
    }
    return runs;
  }

  size_t Take(Run run) {
    if (run.first == run.last) return kNone;
    if (run.last - run.first > kLongRun && !minimums_) {
      std::vector<size_t> positions(entries_.size());
      for (size_t i = 0; i < entries_.size(); ++i)
        positions[i] = entries_[i].position == kTaken ? kNone : entries_[i].position;
      minimums_.emplace(positions);
    }
    if (minimums_) {
      auto [position, slot] = minimums_->Smallest(run.first, run.last);
      if (position == kNone) return kNone;
      minimums_->Take(slot);
      entries_[slot].position = kTaken;
      return position;
    }
    size_t best = kNone;
    for (size_t i = run.first; i < run.last; ++i) {
      if (entries_[i].position == kTaken) continue;
      if (best == kNone || entries_[i].position < entries_[best].position) best = i;
    }
    if (best == kNone) return kNone;
    const size_t position = entries_[best].position;
    entries_[best].position = kTaken;
    return position;
  }
};

// Texts: equal when both are empty, or both are not and one begins with the other. The
// texts that begin with the wanted one are a run of the texts in byte order; those it
// begins with are its own beginnings, looked up by the lengths the items have.
class TextIndex {
 public:
  void Add(std::string_view bytes, size_t position) {
    if (bytes.empty()) {
      empties_.push_back(position);
    } else {
      entries_.push_back({bytes, position});
    }
  }
  void Build() {
    std::sort(entries_.begin(), entries_.end(),
              [](const Entry& a, const Entry& b) { return a.bytes < b.bytes || (a.bytes == b.bytes && a.position < b.position); });
    std::vector<size_t> positions;
    positions.reserve(entries_.size());
    for (const Entry& entry : entries_) {
      positions.push_back(entry.position);
      lengths_.push_back(entry.bytes.size());
    }
    std::sort(lengths_.begin(), lengths_.end());
    lengths_.erase(std::unique(lengths_.begin(), lengths_.end()), lengths_.end());
    minimums_.emplace(positions);
  }
  size_t TakeFirstEqual(std::string_view wanted) {
    if (wanted.empty()) {
      if (nextEmpty_ == empties_.size()) return kNone;
      return empties_[nextEmpty_++];
    }
    if (entries_.empty()) return kNone;
    std::pair<size_t, size_t> best{kNone, kNone};
    // Items that begin with the wanted text, itself included.
    auto first = std::lower_bound(entries_.begin(), entries_.end(), wanted,
                                  [](const Entry& entry, std::string_view key) { return entry.bytes < key; });
    auto last = std::partition_point(first, entries_.end(), [wanted](const Entry& entry) {
      return entry.bytes.substr(0, wanted.size()) == wanted;
    });
    Consider(static_cast<size_t>(first - entries_.begin()), static_cast<size_t>(last - entries_.begin()), best);
    // Items the wanted text begins with: one exact run per shorter length the items have.
    for (size_t length : lengths_) {
      if (length >= wanted.size()) break;
      std::string_view beginning = wanted.substr(0, length);
      auto exact = std::lower_bound(entries_.begin(), entries_.end(), beginning,
                                    [](const Entry& entry, std::string_view key) { return entry.bytes < key; });
      auto end = std::partition_point(exact, entries_.end(),
                                      [beginning](const Entry& entry) { return entry.bytes == beginning; });
      Consider(static_cast<size_t>(exact - entries_.begin()), static_cast<size_t>(end - entries_.begin()), best);
    }
    if (best.first != kNone) minimums_->Take(best.second);
    return best.first;
  }

 private:
  struct Entry {
    std::string_view bytes;
    size_t position;
  };
  std::vector<Entry> entries_;
  std::vector<size_t> lengths_;  // distinct lengths of the non-empty texts
  std::vector<size_t> empties_;  // positions of the empty texts, ascending
  size_t nextEmpty_ = 0;
  std::optional<MinimumPositions> minimums_;

  void Consider(size_t first, size_t last, std::pair<size_t, size_t>& best) const {
    if (first >= last) return;
    std::pair<size_t, size_t> found = minimums_->Smallest(first, last);
    if (found.first < best.first) best = found;
  }
};

template <class Position>
std::vector<bool> FindFirstEqualItemsOf(std::span<const Item> items, std::span<const Item> wanted) {
  std::vector<bool> taken(items.size(), false);
  NumberIndex<Position> numbers;
  TextIndex texts;
  std::unordered_map<size_t, std::vector<size_t>> listsByCount;  // positions, ascending
  std::unordered_map<size_t, size_t> nextListOfCount;
  std::map<uint32_t, std::vector<size_t>> others;  // by class: positions, ascending
  for (size_t position = 0; position < items.size(); ++position) {
    const Item item = items[position];
    if (item.IsNumber()) {
      numbers.Add(item.Number(), position);
    } else if (const PeloText* text = As<PeloText>(item.Object())) {
      texts.Add(text->Bytes(), position);
    } else if (const PeloList* list = As<PeloList>(item.Object())) {
      listsByCount[list->Items().size()].push_back(position);
    } else {
      others[item.TypeCode()].push_back(position);
    }
  }
  texts.Build();

  // The wanted numbers take their items first: no wanted object of another class can
  // take a number, nor a wanted number anything else, so the order between the classes
  // does not change what is taken.
  std::vector<float> wantedNumbers;
  for (const Item object : wanted)
    if (object.IsNumber()) wantedNumbers.push_back(object.Number());
  for (size_t position : numbers.TakeFirstEqual(wantedNumbers))
    if (position != kNone) taken[position] = true;

  for (const Item item : wanted) {
    if (item.IsNumber()) continue;
    const PeloObject* object = item.Object();
    size_t position = kNone;
    if (const PeloText* text = As<PeloText>(object)) {
      position = texts.TakeFirstEqual(text->Bytes());
    } else if (const PeloList* list = As<PeloList>(object)) {
      auto group = listsByCount.find(list->Items().size());
      if (group != listsByCount.end()) {
        size_t& next = nextListOfCount[group->first];
        if (next < group->second.size()) position = group->second[next++];
      }
    } else if (auto group = others.find(object->GetTypeCode()); group != others.end()) {
      for (size_t candidate : group->second) {
        if (!taken[candidate] && items[candidate].Compare(object) == 0) {
          position = candidate;
          break;
        }
      }
    }
    if (position != kNone) taken[position] = true;
  }
  return taken;
}

}  // namespace

std::vector<bool> FindFirstEqualItems(std::span<const Item> items, std::span<const Item> wanted) {
  if (items.size() < std::numeric_limits<uint32_t>::max() && wanted.size() < std::numeric_limits<uint32_t>::max())
    return FindFirstEqualItemsOf<uint32_t>(items, wanted);
  return FindFirstEqualItemsOf<size_t>(items, wanted);
}

}  // namespace pelo
