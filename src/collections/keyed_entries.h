#pragma once
// A dictionary's entries in key order: filed or removed anywhere, found by key and found
// by index, each in O(log n). The entries sit in blocks of bounded size, each sorted and
// all in order; the blocks' records, each with the first bytes of its last key, lie side
// by side, so that finding a key's block reads one contiguous array, and a tree of the
// blocks' sizes turns an index into a block.
//
// An entry is 32 bytes: a key of up to 16 bytes sits inside it, a longer one in a block
// of its own. Keys compare first by their first eight bytes read as one big-endian
// number, which orders as the bytes do, and only when those are equal byte by byte.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "objects/object_sequence.h"

namespace pelo {

// An entry on its way in or out: its key and its item, owned.
struct KeyedObject {
  std::string key;  // never empty, never holds a zero byte
  ItemRef item;
};

// An entry as the dictionary reads it.
struct KeyedItem {
  std::string_view key;
  Item item;
};

class KeyedEntries {
 public:
  // Where an entry is, or where one would go.
  struct Place {
    size_t block = 0;
    size_t offset = 0;
  };

  KeyedEntries() = default;
  KeyedEntries(const KeyedEntries&) = delete;
  KeyedEntries& operator=(const KeyedEntries&) = delete;
  ~KeyedEntries() { Clear(); }

  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // What the entries take beyond their objects, as the allocator lays it out: the blocks
  // of entries, the keys too long to sit inside them, and the tables of the blocks.
  uint64_t Bytes() const;
  // What one more entry under `key` takes, at most.
  static uint64_t BytesOf(std::string_view key);

  KeyedItem operator[](size_t index) const { return At(PlaceOfIndex(index)); }
  KeyedItem At(Place place) const;
  Item ItemAt(Place place) const { return blocks_[place.block].entries[place.offset].item; }
  // The first lookup by index after blocks came or went makes the tree of block sizes,
  // which Bytes counts from then on.
  Place PlaceOfIndex(size_t index) const;
  bool SizesStale() const { return sizesStale_; }

  // The first entry whose key is not less than `key` (keys order by their bytes, read
  // unsigned), or End().
  Place LowerBound(std::string_view key) const;
  Place End() const { return {blocks_.size(), 0}; }
  bool IsEnd(Place place) const { return place.block >= blocks_.size(); }

  void Insert(Place place, std::string_view key, ItemRef item);
  // Puts `item` in the entry's place and hands back what was there.
  ItemRef Replace(Place place, ItemRef item);
  // Makes the number the entry holds in itself an object there (which `object` is, counted
  // by the caller).
  void ReplaceKeptNumber(Place place, ObjectRef object);
  void Erase(Place place);
  void Clear();
  // Replaces every entry with `sorted`, which is in key order.
  void Assign(std::vector<KeyedObject> sorted);
  // The entries out, in order; the dictionary is left empty.
  std::vector<KeyedObject> TakeAll();

  class Iterator {
   public:
    Iterator(const KeyedEntries* entries, Place place) : entries_(entries), place_(place) {}
    KeyedItem operator*() const { return entries_->At(place_); }
    Iterator& operator++() {
      if (++place_.offset == entries_->blocks_[place_.block].entries.size()) place_ = {place_.block + 1, 0};
      return *this;
    }
    bool operator==(const Iterator& other) const {
      return place_.block == other.place_.block && place_.offset == other.place_.offset;
    }
    Place Where() const { return place_; }

   private:
    const KeyedEntries* entries_;
    Place place_;
  };
  Iterator begin() const { return {this, {0, 0}}; }
  Iterator end() const { return {this, End()}; }

 private:
  static constexpr size_t kMaxBlock = 128;
  static constexpr size_t kInlineKey = 16;

  // Plain data, moved by memmove: the key's bytes (a longer key: its first eight, then
  // the address of the whole key), its length, and the item; the entries own both.
  struct Entry {
    char bytes[kInlineKey];
    uint32_t length;
    Item item;

    std::string_view Key() const;
    uint64_t Prefix() const;
  };
  struct Block {
    std::vector<Entry> entries;  // never empty
    uint64_t lastPrefix = 0;     // of the last key
  };

  std::vector<Block> blocks_;
  mutable std::vector<size_t> sizes_;  // a tree of sums over the block sizes
  mutable bool sizesStale_ = false;
  size_t count_ = 0;
  uint64_t keyBytes_ = 0;    // the blocks of keys too long to sit in their entries
  uint64_t blockBytes_ = 0;  // the blocks of entries

  static Entry MakeEntry(std::string_view key, ItemRef item);
  static void FreeKey(Entry& entry);
  static uint64_t KeyBytes(size_t length);
  static uint64_t BlockBytes(const Block& block);
  // Orders an entry against a key whose prefix is worked out already.
  static int CompareToKey(const Entry& entry, std::string_view key, uint64_t prefix);

  void RebuildSizes() const;
  void AddToSize(size_t block, ptrdiff_t change);
  // After a block's entries changed: its last key and its share of the bytes.
  void Refresh(size_t block, uint64_t bytesBefore);
  void SplitIfFull(size_t block, size_t kept);
  void MergeIfSparse(size_t block);
};

}  // namespace pelo
