#pragma once
// A dictionary's entries in key order: filed or removed anywhere, found by key and found
// by index, each in O(log n). The entries sit in blocks of bounded size, each sorted and
// all in order; a tree of the blocks' sizes turns an index into a block.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "objects/object_ref.h"

namespace pelo {

struct KeyedObject {
  std::string key;  // never empty, never holds a zero byte
  ObjectRef object;
};

class KeyedEntries {
 public:
  // Where an entry is, or where one would go.
  struct Place {
    size_t block = 0;
    size_t offset = 0;
  };

  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // What the entries take beyond their objects: the keys' bytes and a record each.
  uint64_t Bytes() const { return bytes_; }
  static uint64_t BytesOf(std::string_view key) { return key.size() + sizeof(KeyedObject); }

  KeyedObject& operator[](size_t index) { return At(PlaceOfIndex(index)); }
  const KeyedObject& operator[](size_t index) const { return At(PlaceOfIndex(index)); }
  KeyedObject& At(Place place) { return blocks_[place.block][place.offset]; }
  const KeyedObject& At(Place place) const { return blocks_[place.block][place.offset]; }

  // The first entry whose key is not less than `key` (keys order by their bytes, read
  // unsigned), or End().
  Place LowerBound(std::string_view key) const;
  Place End() const { return {blocks_.size(), 0}; }
  bool IsEnd(Place place) const { return place.block >= blocks_.size(); }

  void Insert(Place place, KeyedObject entry);
  void Erase(Place place);
  void Clear();
  // Replaces every entry with `sorted`, which is in key order.
  void Assign(std::vector<KeyedObject> sorted);
  // The entries out, in order; the dictionary is left empty.
  std::vector<KeyedObject> TakeAll();

  class Iterator {
   public:
    Iterator(const KeyedEntries* entries, Place place) : entries_(entries), place_(place) {}
    const KeyedObject& operator*() const { return entries_->At(place_); }
    const KeyedObject* operator->() const { return &entries_->At(place_); }
    Iterator& operator++() {
      if (++place_.offset == entries_->blocks_[place_.block].size()) place_ = {place_.block + 1, 0};
      return *this;
    }
    bool operator==(const Iterator& other) const {
      return place_.block == other.place_.block && place_.offset == other.place_.offset;
    }

   private:
    const KeyedEntries* entries_;
    Place place_;
  };
  Iterator begin() const { return {this, {0, 0}}; }
  Iterator end() const { return {this, End()}; }

 private:
  static constexpr size_t kMaxBlock = 256;

  std::vector<std::vector<KeyedObject>> blocks_;  // none empty
  std::vector<size_t> sizes_;                     // a tree of sums over the block sizes
  size_t count_ = 0;
  uint64_t bytes_ = 0;

  Place PlaceOfIndex(size_t index) const;
  void RebuildSizes();
  void AddToSize(size_t block, ptrdiff_t change);
};

}  // namespace pelo
