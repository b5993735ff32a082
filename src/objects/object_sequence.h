#pragma once
// The items of a list: counted references to objects in order. Room is kept at both ends,
// so adding or removing at either end is O(1) amortised, and any shift inside is one
// memmove of pointers.

#include <cstddef>
#include <cstdint>
#include <span>

#include "objects/object_ref.h"

namespace pelo {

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
  PeloObject* operator[](size_t index) const { return buffer_[head_ + index]; }
  std::span<PeloObject* const> View() const { return {buffer_ + head_, count_}; }
  PeloObject* const* begin() const { return buffer_ + head_; }
  PeloObject* const* end() const { return buffer_ + head_ + count_; }

  // Each takes over the reference it is given. An index past the end appends.
  void Insert(size_t index, ObjectRef item);
  void PushBack(ObjectRef item) {
    if (head_ + count_ == capacity_) Grow(false);
    buffer_[head_ + count_++] = item.Surrender();
  }
  // Removes `count` items from `first` on (cut at the end) and releases them, once the
  // sequence is whole again: what their destruction does sees no gap.
  void Erase(size_t first, size_t count);
  void Clear();
  // Appends `count` items that `fill` writes into the slots it is handed, each with a
  // reference its caller has already counted.
  template <class Fill>
  void AppendCounted(size_t count, Fill fill) {
    Reserve(count_ + count);
    fill(buffer_ + head_ + count_);
    count_ += count;
  }
  // Releases every item, keeping the buffer for items about to come.
  void ReleaseItems();
  void Reserve(size_t count);
  // Room for `count` items and not much more: a buffer more than twice as large as that
  // gives back the rest.
  void Refit(size_t count);
  // Keeps the items for which `keep` answers true, in order, in one pass.
  template <class Keep>
  void KeepIf(Keep keep);
  // The items in place, for reordering them without touching their counts.
  std::span<PeloObject*> Reorder() { return {buffer_ + head_, count_}; }

 private:
  PeloObject** buffer_ = nullptr;
  size_t capacity_ = 0;
  size_t head_ = 0;  // items occupy [head_, head_ + count_)
  size_t count_ = 0;

  // Makes room for one more item at the front (atFront) or the back.
  void Grow(bool atFront);
  void Reallocate(size_t capacity);
  static void ReleaseAll(PeloObject* const* items, size_t count);
};

template <class Keep>
void ObjectSequence::KeepIf(Keep keep) {
  PeloObject** items = buffer_ + head_;
  size_t kept = 0;
  size_t dropped = 0;
  // Dropped items are gathered behind the kept ones and released when the order is whole.
  PeloObject** scratch = nullptr;
  for (size_t i = 0; i < count_; ++i) {
    if (keep(static_cast<const PeloObject*>(items[i]))) {
      items[kept++] = items[i];
    } else {
      if (!scratch) scratch = new PeloObject*[count_ - i];
      scratch[dropped++] = items[i];
    }
  }
  count_ = kept;
  ReleaseAll(scratch, dropped);
  delete[] scratch;
}

}  // namespace pelo
