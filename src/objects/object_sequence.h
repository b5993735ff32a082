#pragma once
// The items of collections and the sequence a list keeps them in.
//
// An item is an object or a number. A number is kept in the item itself until something
// needs it as an object (a holder elsewhere that shares it): it is then made a PeloNumber
// once, which every holder shares from then on. Nothing a movie sees tells the two apart:
// a number's value, text, size and class are the same either way, and a number shared by
// two holders stays one object.
//
// The sequence keeps room at both ends, so adding or removing at either end is O(1)
// amortised, and any shift inside is one memmove of items.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "objects/number.h"
#include "objects/object_ref.h"

namespace pelo {

// One item as it sits in a collection: a plain word, which says whether it is a number
// kept here or an object, and which holds no count of its own (its holder does).
class Item {
 public:
  constexpr Item() = default;
  static Item OfObject(PeloObject* object) { return Item(reinterpret_cast<uintptr_t>(object)); }
  static Item OfNumber(float value) {
    return Item((uintptr_t{std::bit_cast<uint32_t>(value)} << 32) | kNumberKeptHere);
  }

  // A number kept in the item; objects are at least 8-byte aligned, so the low bit tells.
  bool IsKeptNumber() const { return (bits_ & kNumberKeptHere) != 0; }
  float KeptNumber() const { return std::bit_cast<float>(static_cast<uint32_t>(bits_ >> 32)); }
  // The object, or null for a number kept here.
  PeloObject* Object() const { return IsKeptNumber() ? nullptr : reinterpret_cast<PeloObject*>(bits_); }

  // Whether the item is a number, kept here or as an object, and its value.
  bool IsNumber() const { return IsKeptNumber() || As<PeloNumber>(Object()); }
  float Number() const { return IsKeptNumber() ? KeptNumber() : As<PeloNumber>(Object())->Value(); }
  uint32_t TypeCode() const { return IsKeptNumber() ? PeloNumber::kTypeCode : Object()->GetTypeCode(); }

  // The item's class operations, as its object's would answer.
  int32_t Compare(const PeloObject* other) const;
  int32_t Compare(Item other) const;
  std::string StorageText() const;
  int32_t Storage() const;
  // How `object` compares with the item (object.Compare(item)).
  static int32_t CompareWith(const PeloObject& object, Item item);

  // Whether there is an item: collections hold none that is not; lookups that find
  // nothing answer with none.
  explicit operator bool() const { return bits_ != 0; }
  bool operator==(const Item&) const = default;

 private:
  static constexpr uintptr_t kNumberKeptHere = 1;
  constexpr explicit Item(uintptr_t bits) : bits_(bits) {}
  uintptr_t bits_ = 0;
};

// A holder's item: a number, or a counted reference to an object, let go with the holder.
class ItemRef {
 public:
  ItemRef() = default;
  ItemRef(ObjectRef object) : item_(Item::OfObject(object.Surrender())) {}
  static ItemRef Number(float value) { return ItemRef(Item::OfNumber(value)); }
  // An item whose count its holder already took (a collection handing it over).
  static ItemRef Adopt(Item counted) { return ItemRef(counted); }
  ItemRef(ItemRef&& other) noexcept : item_(std::exchange(other.item_, Item())) {}
  ItemRef& operator=(ItemRef&& other) noexcept {
    ItemRef former(std::move(*this));
    item_ = std::exchange(other.item_, Item());
    return *this;
  }
  ItemRef(const ItemRef&) = delete;
  ItemRef& operator=(const ItemRef&) = delete;
  ~ItemRef() {
    if (PeloObject* object = item_.Object()) ObjectRef::Adopt(object);
  }

  Item get() const { return item_; }
  explicit operator bool() const { return item_ != Item(); }
  // The caller now holds the count.
  Item Surrender() { return std::exchange(item_, Item()); }

 private:
  explicit ItemRef(Item item) : item_(item) {}
  Item item_;
};

// A copy of an item for another holder: a number, kept or an object, becomes a kept
// number; any other object is cloned, as its Clone does (within the open work budget).
ItemRef CloneItem(Item item);
// What CloneItem makes of the item, as walks spend it from the work budget: the clone's
// own block, nothing for a number.
uint64_t CopyCost(Item item);
// A new object as a holder keeps it: a number kept in the item.
ItemRef ItemOfNew(ObjectRef object);

class ObjectSequence {
 public:
  ObjectSequence() = default;
  ObjectSequence(const ObjectSequence&) = delete;
  ObjectSequence& operator=(const ObjectSequence&) = delete;
  ObjectSequence(ObjectSequence&& other) noexcept;
  ObjectSequence& operator=(ObjectSequence&& other) noexcept;
  ~ObjectSequence();

  size_t size() const { return count_; }
  size_t capacity() const { return capacity_; }
  bool empty() const { return count_ == 0; }
  Item operator[](size_t index) const { return buffer_[head_ + index]; }
  std::span<const Item> View() const { return {buffer_ + head_, count_}; }
  const Item* begin() const { return buffer_ + head_; }
  const Item* end() const { return buffer_ + head_ + count_; }

  // Each takes over the item it is given. An index past the end appends.
  void Insert(size_t index, ItemRef item);
  void PushBack(ItemRef item) {
    stamp_ = 0;
    if (head_ + count_ == capacity_) Grow(false);
    buffer_[head_ + count_++] = item.Surrender();
  }
  // Appends the other sequence's items, which it gives up.
  void Append(ObjectSequence&& other);
  // Puts `object` (counted by the caller) where a kept number was: the number made an
  // object. The sequence takes over the count.
  void Replace(size_t index, ObjectRef object);
  // Removes `count` items from `first` on (cut at the end) and releases them, once the
  // sequence is whole again: what their destruction does sees no gap.
  void Erase(size_t first, size_t count);
  void Clear();
  // Appends `count` items that `fill` writes into the slots it is handed, each with a
  // reference its caller has already counted.
  template <class Fill>
  void AppendCounted(size_t count, Fill fill) {
    Reserve(count_ + count);
    stamp_ = 0;
    fill(buffer_ + head_ + count_);
    count_ += count;
  }
  // Releases every item, keeping the buffer for items about to come.
  void ReleaseItems();
  // A mark the sequence keeps until its items change, which no other mark ever had: who
  // filled the sequence can tell later that it still holds what it was filled with.
  uint64_t Stamp();
  uint64_t CurrentStamp() const { return stamp_; }  // 0 once the items changed
  // Releases every item as ReleaseItems does, told how many slots hold each object: for
  // a sequence whose stamp shows it holds what its filler, who counted them, put in.
  using Holders = std::span<const std::pair<PeloObject*, uint32_t>>;
  void ReleaseItems(Holders holders);
  void Reserve(size_t count);
  // Room for `count` items and not much more: a buffer more than twice as large as that
  // gives back the rest.
  void Refit(size_t count);
  // Keeps the items for which `keep` answers true, in order, in one pass.
  template <class Keep>
  void KeepIf(Keep keep);
  // The items in place, for reordering them without touching their counts.
  std::span<Item> Reorder() {
    stamp_ = 0;
    return {buffer_ + head_, count_};
  }

 private:
  Item* buffer_ = nullptr;
  size_t capacity_ = 0;
  size_t head_ = 0;  // items occupy [head_, head_ + count_)
  size_t count_ = 0;
  uint64_t stamp_ = 0;  // none

  // Makes room for one more item at the front (atFront) or the back.
  void Grow(bool atFront);
  void Reallocate(size_t capacity);
  static void ReleaseAll(const Item* items, size_t count);
};

template <class Keep>
void ObjectSequence::KeepIf(Keep keep) {
  stamp_ = 0;
  Item* items = buffer_ + head_;
  size_t kept = 0;
  size_t dropped = 0;
  // Dropped objects are gathered behind the kept items and released when the order is
  // whole; dropped numbers need nothing.
  Item* scratch = nullptr;
  for (size_t i = 0; i < count_; ++i) {
    const Item item = items[i];
    if (keep(item)) {
      items[kept++] = item;
    } else if (item.Object()) {
      if (!scratch) scratch = new Item[count_ - i];
      scratch[dropped++] = item;
    }
  }
  count_ = kept;
  ReleaseAll(scratch, dropped);
  delete[] scratch;
}

}  // namespace pelo
