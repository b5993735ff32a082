#include "collections/equal_items.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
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

// Numbers: equal when their difference, computed as a float, lies strictly between -1 and
// 1. For a fixed wanted value the difference grows with the item's value, so the equal
// items are one run of the items sorted by value. Infinite and NaN values equal nothing.
class NumberIndex {
 public:
  void Add(float value, size_t position) {
    if (std::isfinite(value)) entries_.push_back({value, position});
  }
  void Build() {
    std::sort(entries_.begin(), entries_.end(),
              [](const Entry& a, const Entry& b) { return a.value < b.value || (a.value == b.value && a.position < b.position); });
    std::vector<size_t> positions;
    positions.reserve(entries_.size());
    for (const Entry& entry : entries_) positions.push_back(entry.position);
    minimums_.emplace(positions);
  }
  size_t TakeFirstEqual(float wanted) {
    if (!std::isfinite(wanted) || entries_.empty()) return kNone;
    auto first = std::partition_point(entries_.begin(), entries_.end(),
                                      [wanted](const Entry& entry) { return !(entry.value - wanted > -1.0f); });
    auto last = std::partition_point(first, entries_.end(),
                                     [wanted](const Entry& entry) { return entry.value - wanted < 1.0f; });
    return Take(static_cast<size_t>(first - entries_.begin()), static_cast<size_t>(last - entries_.begin()));
  }

 private:
  struct Entry {
    float value;
    size_t position;
  };
  std::vector<Entry> entries_;
  std::optional<MinimumPositions> minimums_;

  size_t Take(size_t first, size_t last) {
    auto [position, slot] = minimums_->Smallest(first, last);
    if (position != kNone) minimums_->Take(slot);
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

}  // namespace

std::vector<bool> FindFirstEqualItems(std::span<PeloObject* const> items, std::span<PeloObject* const> wanted) {
  std::vector<bool> taken(items.size(), false);
  NumberIndex numbers;
  TextIndex texts;
  std::unordered_map<size_t, std::vector<size_t>> listsByCount;  // positions, ascending
  std::unordered_map<size_t, size_t> nextListOfCount;
  std::map<uint32_t, std::vector<size_t>> others;  // by class: positions, ascending
  for (size_t position = 0; position < items.size(); ++position) {
    const PeloObject* item = items[position];
    if (const PeloNumber* number = As<PeloNumber>(item)) {
      numbers.Add(number->Value(), position);
    } else if (const PeloText* text = As<PeloText>(item)) {
      texts.Add(text->Bytes(), position);
    } else if (const PeloList* list = As<PeloList>(item)) {
      listsByCount[list->Items().size()].push_back(position);
    } else {
      others[item->GetTypeCode()].push_back(position);
    }
  }
  numbers.Build();
  texts.Build();

  for (const PeloObject* object : wanted) {
    size_t position = kNone;
    if (const PeloNumber* number = As<PeloNumber>(object)) {
      position = numbers.TakeFirstEqual(number->Value());
    } else if (const PeloText* text = As<PeloText>(object)) {
      position = texts.TakeFirstEqual(text->Bytes());
    } else if (const PeloList* list = As<PeloList>(object)) {
      auto group = listsByCount.find(list->Items().size());
      if (group != listsByCount.end()) {
        size_t& next = nextListOfCount[group->first];
        if (next < group->second.size()) position = group->second[next++];
      }
    } else if (auto group = others.find(object->GetTypeCode()); group != others.end()) {
      for (size_t candidate : group->second) {
        if (!taken[candidate] && items[candidate]->Compare(object) == 0) {
          position = candidate;
          break;
        }
      }
    }
    if (position != kNone) taken[position] = true;
  }
  return taken;
}

}  // namespace pelo
