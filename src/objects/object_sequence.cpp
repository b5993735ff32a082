#include "objects/object_sequence.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <utility>

#include "objects/pelo_object.h"

namespace pelo {

namespace {

constexpr size_t kFirstCapacity = 8;

// Room for items, left as it is: only the items copied in are written, so room never
// used is never touched.
Item* NewItems(size_t count) { return static_cast<Item*>(::operator new(count * sizeof(Item))); }
void FreeItems(Item* items) { ::operator delete(items); }

}  // namespace

int32_t Item::Compare(const PeloObject* other) const {
  if (!IsKeptNumber()) return Object()->Compare(other);
  return PeloNumber::CompareValueWith(KeptNumber(), other);
}

int32_t Item::Compare(Item other) const {
  if (!IsKeptNumber()) return CompareWith(*Object(), other);
  if (other.IsKeptNumber()) return PeloNumber::CompareValues(KeptNumber(), other.KeptNumber());
  return PeloNumber::CompareValueWith(KeptNumber(), other.Object());
}

// Every class answers Compare against a number its own way, so a kept number is shown to
// it as the object it stands for: one on the stack that nobody holds (Compare reads its
// argument and takes no reference).
int32_t Item::CompareWith(const PeloObject& object, Item item) {
  if (!item.IsKeptNumber()) return object.Compare(item.Object());
  if (const PeloNumber* number = As<PeloNumber>(&object))
    return PeloNumber::CompareValues(number->Value(), item.KeptNumber());
  const PeloNumber standIn(nullptr, item.KeptNumber());
  return object.Compare(&standIn);
}

std::string Item::StorageText() const {
  return IsKeptNumber() ? PeloNumber::StorageTextOf(KeptNumber()) : Object()->GetStorageText();
}

int32_t Item::Storage() const { return IsKeptNumber() ? PeloNumber::kStorage : StorageOfHeld(*Object()); }

ItemRef CloneItem(Item item) {
  if (item.IsNumber()) return ItemRef::Number(item.Number());
  return item.Object()->Clone();
}

uint64_t CopyCost(Item item) { return item.IsNumber() ? 0 : item.Object()->OwnCost(); }

ItemRef ItemOfNew(ObjectRef object) {
  if (const PeloNumber* number = As<PeloNumber>(object.get())) return ItemRef::Number(number->Value());
  return object;
}

ObjectSequence::ObjectSequence(ObjectSequence&& other) noexcept
    : buffer_(std::exchange(other.buffer_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)),
      head_(std::exchange(other.head_, 0)),
      count_(std::exchange(other.count_, 0)),
      stamp_(std::exchange(other.stamp_, 0)) {}

ObjectSequence& ObjectSequence::operator=(ObjectSequence&& other) noexcept {
  if (this == &other) return *this;
  ObjectSequence former(std::move(*this));
  buffer_ = std::exchange(other.buffer_, nullptr);
  capacity_ = std::exchange(other.capacity_, 0);
  head_ = std::exchange(other.head_, 0);
  count_ = std::exchange(other.count_, 0);
  stamp_ = std::exchange(other.stamp_, 0);
  return *this;
}

uint64_t ObjectSequence::Stamp() {
  static std::atomic<uint64_t> last{0};
  stamp_ = last.fetch_add(1, std::memory_order_relaxed) + 1;
  return stamp_;
}

void ObjectSequence::ReleaseItems(Holders holders) {
  stamp_ = 0;
  head_ = 0;
  count_ = 0;
  for (const auto& [object, slots] : holders) object->Release(slots);
}

ObjectSequence::~ObjectSequence() { Clear(); }

// A run of slots holding one object lets go of all its references at once.
void ObjectSequence::ReleaseAll(const Item* items, size_t count) {
  for (size_t i = 0; i < count;) {
    size_t end = i + 1;
    while (end < count && items[end] == items[i]) ++end;
    if (PeloObject* object = items[i].Object()) object->Release(static_cast<uint32_t>(end - i));
    i = end;
  }
}

void ObjectSequence::Clear() {
  stamp_ = 0;
  Item* buffer = std::exchange(buffer_, nullptr);
  size_t head = std::exchange(head_, 0);
  size_t count = std::exchange(count_, 0);
  capacity_ = 0;
  // Released after the sequence is empty, in order.
  ReleaseAll(buffer ? buffer + head : nullptr, count);
  FreeItems(buffer);
}

void ObjectSequence::ReleaseItems() {
  stamp_ = 0;
  const size_t head = std::exchange(head_, 0);
  const size_t count = std::exchange(count_, 0);
  // Released once the sequence is empty, in order; the buffer is not read again.
  ReleaseAll(buffer_ ? buffer_ + head : nullptr, count);
}

void ObjectSequence::Refit(size_t count) {
  if (count <= capacity_ - head_ && capacity_ <= 2 * count + kFirstCapacity) return;
  Reallocate(std::max(count, count_));
}

void ObjectSequence::Reserve(size_t count) {
  if (count > capacity_ - head_) Reallocate(count);
}

// A buffer of `capacity` slots, with the items from its front.
void ObjectSequence::Reallocate(size_t capacity) {
  Item* buffer = NewItems(capacity);
  if (count_) std::memcpy(static_cast<void*>(buffer), buffer_ + head_, count_ * sizeof(Item));
  FreeItems(buffer_);
  buffer_ = buffer;
  capacity_ = capacity;
  head_ = 0;
}

// Makes room at the end that ran out: the items move over when at most half the buffer
// holds them (a list used as a queue keeps its size), otherwise the buffer doubles. The
// end that ran out gets three quarters of the free room.
void ObjectSequence::Grow(bool atFront) {
  size_t capacity = capacity_ >= kFirstCapacity && count_ <= capacity_ / 2 ? capacity_ : std::max(kFirstCapacity, 2 * capacity_);
  size_t room = capacity - count_;
  size_t head = atFront ? room - room / 4 : room / 4;
  if (capacity == capacity_) {
    std::memmove(static_cast<void*>(buffer_ + head), buffer_ + head_, count_ * sizeof(Item));
  } else {
    Item* buffer = NewItems(capacity);
    if (count_) std::memcpy(static_cast<void*>(buffer + head), buffer_ + head_, count_ * sizeof(Item));
    FreeItems(buffer_);
    buffer_ = buffer;
    capacity_ = capacity;
  }
  head_ = head;
}


void ObjectSequence::Append(ObjectSequence&& other) {
  stamp_ = 0;
  if (&other == this || other.empty()) return;
  if (count_ == 0) {
    *this = std::move(other);
    return;
  }
  Reserve(count_ + other.count_);
  std::memcpy(static_cast<void*>(buffer_ + head_ + count_), other.buffer_ + other.head_, other.count_ * sizeof(Item));
  count_ += other.count_;
  other.count_ = 0;
  other.Clear();
}

void ObjectSequence::Replace(size_t index, ObjectRef object) {
  stamp_ = 0;
  buffer_[head_ + index] = Item::OfObject(object.Surrender());
}

void ObjectSequence::Insert(size_t index, ItemRef item) {
  stamp_ = 0;
  index = std::min(index, count_);
  if (index == count_) {
    PushBack(std::move(item));
    return;
  }
  if (index == 0) {
    if (head_ == 0) Grow(true);
    buffer_[--head_] = item.Surrender();
    ++count_;
    return;
  }
  // Shifts the shorter side, into the room on its end.
  bool front = index < count_ / 2;
  if ((front && head_ == 0) || (!front && head_ + count_ == capacity_)) Grow(front);
  Item* items = buffer_ + head_;
  if (front) {
    std::memmove(static_cast<void*>(items - 1), items, index * sizeof(Item));
    --head_;
    buffer_[head_ + index] = item.Surrender();
  } else {
    std::memmove(static_cast<void*>(items + index + 1), items + index, (count_ - index) * sizeof(Item));
    items[index] = item.Surrender();
  }
  ++count_;
}

void ObjectSequence::Erase(size_t first, size_t count) {
  stamp_ = 0;
  if (first >= count_ || count == 0) return;
  count = std::min(count, count_ - first);
  Item* items = buffer_ + head_;
  std::unique_ptr<Item[]> removed(new Item[count]);
  std::memcpy(static_cast<void*>(removed.get()), items + first, count * sizeof(Item));
  size_t after = count_ - first - count;
  if (first < after) {
    std::memmove(static_cast<void*>(items + count), items, first * sizeof(Item));
    head_ += count;
  } else {
    std::memmove(static_cast<void*>(items + first), items + first + count, after * sizeof(Item));
  }
  count_ -= count;
  ReleaseAll(removed.get(), count);
}

}  // namespace pelo
