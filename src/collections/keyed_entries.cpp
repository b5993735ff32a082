#include "collections/keyed_entries.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "platform/heap.h"

namespace pelo {

namespace {

uint64_t BigEndian64(const char* eight) {
  uint64_t value = 0;
  std::memcpy(&value, eight, sizeof value);
  if constexpr (std::endian::native == std::endian::little) value = __builtin_bswap64(value);
  return value;
}

// The first eight bytes of a key as one number, zero past the key's end: since keys hold
// no zero byte, numbers that differ order as the keys do.
uint64_t PrefixOf(std::string_view key) {
  char eight[8] = {};
  std::memcpy(eight, key.data(), std::min(key.size(), sizeof eight));
  return BigEndian64(eight);
}

}  // namespace

std::string_view KeyedEntries::Entry::Key() const {
  if (length <= kInlineKey) return {bytes, length};
  const char* whole = nullptr;
  std::memcpy(&whole, bytes + 8, sizeof whole);
  return {whole, length};
}

uint64_t KeyedEntries::Entry::Prefix() const { return BigEndian64(bytes); }

KeyedEntries::Entry KeyedEntries::MakeEntry(std::string_view key, ItemRef item) {
  Entry entry{};
  entry.length = static_cast<uint32_t>(key.size());
  if (key.size() <= kInlineKey) {
    std::memcpy(entry.bytes, key.data(), key.size());
  } else {
    char* whole = new char[key.size()];
    std::memcpy(whole, key.data(), key.size());
    std::memcpy(entry.bytes, key.data(), 8);
    std::memcpy(entry.bytes + 8, &whole, sizeof whole);
  }
  entry.item = item.Surrender();
  return entry;
}

void KeyedEntries::FreeKey(Entry& entry) {
  if (entry.length > kInlineKey) delete[] entry.Key().data();
  entry.length = 0;
}

uint64_t KeyedEntries::KeyBytes(size_t length) { return length > kInlineKey ? platform::HeapBlockBytes(length) : 0; }

uint64_t KeyedEntries::BlockBytes(const Block& block) {
  return platform::HeapBlockBytes(block.entries.capacity() * sizeof(Entry));
}

uint64_t KeyedEntries::BytesOf(std::string_view key) { return sizeof(Entry) + KeyBytes(key.size()); }

uint64_t KeyedEntries::Bytes() const {
  return keyBytes_ + blockBytes_ + platform::HeapBlockBytes(blocks_.capacity() * sizeof(Block)) +
         platform::HeapBlockBytes(sizes_.capacity() * sizeof(size_t));
}

int KeyedEntries::CompareToKey(const Entry& entry, std::string_view key, uint64_t prefix) {
  const uint64_t own = entry.Prefix();
  if (own != prefix) return own < prefix ? -1 : 1;
  return entry.Key().compare(key);
}

KeyedItem KeyedEntries::At(Place place) const {
  const Entry& entry = blocks_[place.block].entries[place.offset];
  return {entry.Key(), entry.item};
}

// The sizes tree is a Fenwick tree: node i (from 1) sums the sizes of the blocks in
// (i - lowbit(i), i]. It is made anew only when an index is looked up after blocks came
// or went, so that filing many keys does not remake it for every split.
void KeyedEntries::RebuildSizes() const {
  sizes_.assign(blocks_.size() + 1, 0);
  for (size_t i = 1; i <= blocks_.size(); ++i) {
    sizes_[i] += blocks_[i - 1].entries.size();
    size_t parent = i + (i & (~i + 1));
    if (parent <= blocks_.size()) sizes_[parent] += sizes_[i];
  }
  sizesStale_ = false;
}

void KeyedEntries::AddToSize(size_t block, ptrdiff_t change) {
  if (sizesStale_) return;
  for (size_t i = block + 1; i < sizes_.size(); i += i & (~i + 1)) sizes_[i] += static_cast<size_t>(change);
}

KeyedEntries::Place KeyedEntries::PlaceOfIndex(size_t index) const {
  if (sizesStale_) RebuildSizes();
  // Descends the tree to the block whose entries cover the index.
  size_t block = 0;
  for (size_t step = std::bit_floor(sizes_.size() - 1); step > 0; step /= 2) {
    if (block + step < sizes_.size() && sizes_[block + step] <= index) {
      block += step;
      index -= sizes_[block];
    }
  }
  return {block, index};
}

KeyedEntries::Place KeyedEntries::LowerBound(std::string_view key) const {
  const uint64_t prefix = PrefixOf(key);
  // The first block whose last key is not below the key holds the place, or the end.
  size_t low = 0;
  size_t high = blocks_.size();
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    const uint64_t last = blocks_[middle].lastPrefix;
    const bool before = last != prefix ? last < prefix : CompareToKey(blocks_[middle].entries.back(), key, prefix) < 0;
    if (before)
      low = middle + 1;
    else
      high = middle;
  }
  if (low == blocks_.size()) return End();
  const std::vector<Entry>& block = blocks_[low].entries;
  auto entry = std::partition_point(block.begin(), block.end(),
                                    [&](const Entry& each) { return CompareToKey(each, key, prefix) < 0; });
  return {low, static_cast<size_t>(entry - block.begin())};
}

void KeyedEntries::Refresh(size_t block, uint64_t bytesBefore) {
  blocks_[block].lastPrefix = blocks_[block].entries.back().Prefix();
  blockBytes_ = blockBytes_ - bytesBefore + BlockBytes(blocks_[block]);
}

void KeyedEntries::Insert(Place place, std::string_view key, ItemRef item) {
  if (blocks_.empty()) {
    blocks_.emplace_back();
    sizesStale_ = true;
    place = {0, 0};
  } else if (IsEnd(place)) {
    place = {blocks_.size() - 1, blocks_.back().entries.size()};
  }
  std::vector<Entry>& block = blocks_[place.block].entries;
  const uint64_t before = BlockBytes(blocks_[place.block]);
  // A block grows by doubling up to its bound, never past it.
  if (block.size() == block.capacity()) block.reserve(std::min(std::max<size_t>(2 * block.capacity(), 4), kMaxBlock));
  const Entry entry = MakeEntry(key, std::move(item));
  block.insert(block.begin() + static_cast<ptrdiff_t>(place.offset), entry);
  keyBytes_ += KeyBytes(entry.length);
  ++count_;
  Refresh(place.block, before);
  AddToSize(place.block, 1);
  const bool atTheEnd = place.block + 1 == blocks_.size() && place.offset + 1 == block.size();
  SplitIfFull(place.block, atTheEnd ? kMaxBlock - kMaxBlock / 8 : kMaxBlock / 2);
}

// A full block splits in two, in halves; one that filled at the end of the entries (keys
// filed in order) keeps most of them, since the next ones go after it too.
void KeyedEntries::SplitIfFull(size_t block, size_t kept) {
  std::vector<Entry>& lower = blocks_[block].entries;
  if (lower.size() < kMaxBlock) return;
  Block upper{std::vector<Entry>(lower.begin() + static_cast<ptrdiff_t>(kept), lower.end()), 0};
  lower.erase(lower.begin() + static_cast<ptrdiff_t>(kept), lower.end());
  upper.lastPrefix = upper.entries.back().Prefix();
  blockBytes_ += BlockBytes(upper);
  blocks_[block].lastPrefix = lower.back().Prefix();
  blocks_.insert(blocks_.begin() + static_cast<ptrdiff_t>(block) + 1, std::move(upper));
  sizesStale_ = true;
}

// A block left with few entries takes in its neighbour when both fit in half a block,
// so that entries removed leave no spread of near-empty blocks behind.
void KeyedEntries::MergeIfSparse(size_t block) {
  if (blocks_[block].entries.size() >= kMaxBlock / 4) return;
  const size_t lower = block + 1 < blocks_.size() ? block : (block > 0 ? block - 1 : block);
  if (lower + 1 >= blocks_.size()) return;
  std::vector<Entry>& into = blocks_[lower].entries;
  const std::vector<Entry>& from = blocks_[lower + 1].entries;
  if (into.size() + from.size() > kMaxBlock / 2) return;
  const uint64_t before = BlockBytes(blocks_[lower]) + BlockBytes(blocks_[lower + 1]);
  into.insert(into.end(), from.begin(), from.end());
  blocks_.erase(blocks_.begin() + static_cast<ptrdiff_t>(lower) + 1);
  Refresh(lower, before);
  sizesStale_ = true;
}

ItemRef KeyedEntries::Replace(Place place, ItemRef item) {
  Entry& entry = blocks_[place.block].entries[place.offset];
  ItemRef former = ItemRef::Adopt(entry.item);
  entry.item = item.Surrender();
  return former;
}

void KeyedEntries::ReplaceKeptNumber(Place place, ObjectRef object) {
  blocks_[place.block].entries[place.offset].item = Item::OfObject(object.Surrender());
}

void KeyedEntries::Erase(Place place) {
  if (IsEnd(place)) return;
  std::vector<Entry>& block = blocks_[place.block].entries;
  const uint64_t before = BlockBytes(blocks_[place.block]);
  // The entry leaves before its item is released: a destruction sees whole entries.
  Entry leaving = block[place.offset];
  block.erase(block.begin() + static_cast<ptrdiff_t>(place.offset));
  --count_;
  keyBytes_ -= KeyBytes(leaving.length);
  if (block.empty()) {
    blockBytes_ -= before;
    blocks_.erase(blocks_.begin() + static_cast<ptrdiff_t>(place.block));
    sizesStale_ = true;
  } else {
    Refresh(place.block, before);
    AddToSize(place.block, -1);
    MergeIfSparse(place.block);
  }
  FreeKey(leaving);
  ItemRef::Adopt(leaving.item);
}

void KeyedEntries::Clear() {
  std::vector<Block> blocks = std::exchange(blocks_, std::vector<Block>());
  sizes_ = std::vector<size_t>();
  sizesStale_ = false;
  count_ = 0;
  keyBytes_ = 0;
  blockBytes_ = 0;
  // Released once the dictionary is empty, in order.
  for (Block& block : blocks) {
    for (Entry& entry : block.entries) {
      FreeKey(entry);
      ItemRef::Adopt(entry.item);
    }
  }
}

void KeyedEntries::Assign(std::vector<KeyedObject> sorted) {
  Clear();
  // Blocks start three quarters full, with room to grow.
  constexpr size_t kFill = kMaxBlock * 3 / 4;
  blocks_.reserve((sorted.size() + kFill - 1) / kFill);
  for (size_t first = 0; first < sorted.size(); first += kFill) {
    const size_t last = std::min(sorted.size(), first + kFill);
    Block& block = blocks_.emplace_back();
    block.entries.reserve(last - first);
    for (size_t i = first; i < last; ++i) {
      block.entries.push_back(MakeEntry(sorted[i].key, std::move(sorted[i].item)));
      keyBytes_ += KeyBytes(sorted[i].key.size());
    }
    blockBytes_ += BlockBytes(block);
    block.lastPrefix = block.entries.back().Prefix();
  }
  count_ = sorted.size();
  sizesStale_ = true;
}

std::vector<KeyedObject> KeyedEntries::TakeAll() {
  std::vector<KeyedObject> all;
  all.reserve(count_);
  for (Block& block : blocks_) {
    for (Entry& entry : block.entries) {
      all.push_back({std::string(entry.Key()), ItemRef::Adopt(std::exchange(entry.item, Item()))});
      FreeKey(entry);
    }
  }
  Clear();
  return all;
}

}  // namespace pelo
