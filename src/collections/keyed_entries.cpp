#include "collections/keyed_entries.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace pelo {

namespace {

bool KeyBefore(const KeyedObject& entry, std::string_view key) { return std::string_view(entry.key) < key; }

}  // namespace

// The sizes tree is a Fenwick tree: node i (from 1) sums the sizes of the blocks in
// (i - lowbit(i), i].
void KeyedEntries::RebuildSizes() {
  sizes_.assign(blocks_.size() + 1, 0);
  for (size_t i = 1; i <= blocks_.size(); ++i) {
    sizes_[i] += blocks_[i - 1].size();
    size_t parent = i + (i & (~i + 1));
    if (parent <= blocks_.size()) sizes_[parent] += sizes_[i];
  }
}

void KeyedEntries::AddToSize(size_t block, ptrdiff_t change) {
  for (size_t i = block + 1; i < sizes_.size(); i += i & (~i + 1)) sizes_[i] += static_cast<size_t>(change);
}

KeyedEntries::Place KeyedEntries::PlaceOfIndex(size_t index) const {
  // Descends the tree to the block whose entries cover the index.
  size_t block = 0;
  size_t step = 1;
  while (2 * step < sizes_.size()) step *= 2;
  for (; step > 0; step /= 2) {
    if (block + step < sizes_.size() && sizes_[block + step] <= index) {
      block += step;
      index -= sizes_[block];
    }
  }
  return {block, index};
}

KeyedEntries::Place KeyedEntries::LowerBound(std::string_view key) const {
  // The first block whose last key is not below the key holds the place, or the end.
  auto block = std::partition_point(blocks_.begin(), blocks_.end(),
                                    [key](const std::vector<KeyedObject>& entries) { return KeyBefore(entries.back(), key); });
  if (block == blocks_.end()) return End();
  auto entry = std::lower_bound(block->begin(), block->end(), key, KeyBefore);
  return {static_cast<size_t>(block - blocks_.begin()), static_cast<size_t>(entry - block->begin())};
}

void KeyedEntries::Insert(Place place, KeyedObject entry) {
  if (blocks_.empty()) {
    blocks_.emplace_back();
    blocks_.back().reserve(kMaxBlock);
    place = {0, 0};
    RebuildSizes();
  } else if (IsEnd(place)) {
    place = {blocks_.size() - 1, blocks_.back().size()};
  }
  std::vector<KeyedObject>& block = blocks_[place.block];
  bytes_ += BytesOf(entry.key);
  block.insert(block.begin() + static_cast<ptrdiff_t>(place.offset), std::move(entry));
  ++count_;
  if (block.size() < kMaxBlock) {
    AddToSize(place.block, 1);
    return;
  }
  // A full block splits in two halves; the tree is made anew, once per half a block of
  // insertions at the most.
  std::vector<KeyedObject> upper;
  upper.reserve(kMaxBlock);
  std::move(block.begin() + kMaxBlock / 2, block.end(), std::back_inserter(upper));
  block.erase(block.begin() + kMaxBlock / 2, block.end());
  blocks_.insert(blocks_.begin() + static_cast<ptrdiff_t>(place.block) + 1, std::move(upper));
  RebuildSizes();
}

void KeyedEntries::Erase(Place place) {
  if (IsEnd(place)) return;
  std::vector<KeyedObject>& block = blocks_[place.block];
  // The entry leaves before its object is released: a destruction sees whole entries.
  KeyedObject leaving = std::move(block[place.offset]);
  block.erase(block.begin() + static_cast<ptrdiff_t>(place.offset));
  --count_;
  bytes_ -= BytesOf(leaving.key);
  if (block.empty()) {
    blocks_.erase(blocks_.begin() + static_cast<ptrdiff_t>(place.block));
    RebuildSizes();
  } else {
    AddToSize(place.block, -1);
  }
}

void KeyedEntries::Clear() {
  std::vector<std::vector<KeyedObject>> blocks = std::move(blocks_);
  blocks_.clear();
  sizes_.clear();
  count_ = 0;
  bytes_ = 0;
}

void KeyedEntries::Assign(std::vector<KeyedObject> sorted) {
  std::vector<std::vector<KeyedObject>> former = std::move(blocks_);
  blocks_.clear();
  count_ = sorted.size();
  bytes_ = 0;
  for (const KeyedObject& entry : sorted) bytes_ += BytesOf(entry.key);
  // Blocks start half full, with room to grow.
  constexpr size_t kFill = kMaxBlock / 2;
  for (size_t first = 0; first < sorted.size(); first += kFill) {
    blocks_.emplace_back();
    std::vector<KeyedObject>& block = blocks_.back();
    block.reserve(kMaxBlock);
    size_t last = std::min(sorted.size(), first + kFill);
    std::move(sorted.begin() + static_cast<ptrdiff_t>(first), sorted.begin() + static_cast<ptrdiff_t>(last),
              std::back_inserter(block));
  }
  RebuildSizes();
}

std::vector<KeyedObject> KeyedEntries::TakeAll() {
  std::vector<KeyedObject> all;
  all.reserve(count_);
  for (std::vector<KeyedObject>& block : blocks_) std::move(block.begin(), block.end(), std::back_inserter(all));
  blocks_.clear();
  sizes_.clear();
  count_ = 0;
  bytes_ = 0;
  return all;
}

}  // namespace pelo
