#include "objects/object_sequence.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "objects/pelo_object.h"

namespace pelo {

namespace {

constexpr size_t kFirstCapacity = 8;

}  // namespace

ObjectSequence::ObjectSequence(ObjectSequence&& other) noexcept
    : buffer_(std::exchange(other.buffer_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)),
      head_(std::exchange(other.head_, 0)),
      count_(std::exchange(other.count_, 0)) {}

ObjectSequence& ObjectSequence::operator=(ObjectSequence&& other) noexcept {
  if (this == &other) return *this;
  ObjectSequence former(std::move(*this));
  buffer_ = std::exchange(other.buffer_, nullptr);
  capacity_ = std::exchange(other.capacity_, 0);
  head_ = std::exchange(other.head_, 0);
  count_ = std::exchange(other.count_, 0);
  return *this;
}

ObjectSequence::~ObjectSequence() { Clear(); }

// A run of slots holding one object lets go of all its references at once.
void ObjectSequence::ReleaseAll(PeloObject* const* items, size_t count) {
  for (size_t i = 0; i < count;) {
    size_t end = i + 1;
    while (end < count && items[end] == items[i]) ++end;
    if (items[i]) items[i]->Release(static_cast<uint32_t>(end - i));
    i = end;
  }
}

void ObjectSequence::Clear() {
  PeloObject** buffer = std::exchange(buffer_, nullptr);
  size_t head = std::exchange(head_, 0);
  size_t count = std::exchange(count_, 0);
  capacity_ = 0;
  // Released after the sequence is empty, in order.
  ReleaseAll(buffer ? buffer + head : nullptr, count);
  delete[] buffer;
}

void ObjectSequence::ReleaseItems() {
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
  auto* buffer = new PeloObject*[capacity];
  if (count_) std::memcpy(buffer, buffer_ + head_, count_ * sizeof(PeloObject*));
  delete[] buffer_;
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
    std::memmove(buffer_ + head, buffer_ + head_, count_ * sizeof(PeloObject*));
  } else {
    auto* buffer = new PeloObject*[capacity];
    if (count_) std::memcpy(buffer + head, buffer_ + head_, count_ * sizeof(PeloObject*));
    delete[] buffer_;
    buffer_ = buffer;
    capacity_ = capacity;
  }
  head_ = head;
}


void ObjectSequence::Insert(size_t index, ObjectRef item) {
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
  PeloObject** items = buffer_ + head_;
  if (front) {
    std::memmove(items - 1, items, index * sizeof(PeloObject*));
    --head_;
    buffer_[head_ + index] = item.Surrender();
  } else {
    std::memmove(items + index + 1, items + index, (count_ - index) * sizeof(PeloObject*));
    items[index] = item.Surrender();
  }
  ++count_;
}

void ObjectSequence::Erase(size_t first, size_t count) {
  if (first >= count_ || count == 0) return;
  count = std::min(count, count_ - first);
  PeloObject** items = buffer_ + head_;
  std::unique_ptr<PeloObject*[]> removed(new PeloObject*[count]);
  std::memcpy(removed.get(), items + first, count * sizeof(PeloObject*));
  size_t after = count_ - first - count;
  if (first < after) {
    std::memmove(items + count, items, first * sizeof(PeloObject*));
    head_ += count;
  } else {
    std::memmove(items + first, items + first + count, after * sizeof(PeloObject*));
  }
  count_ -= count;
  ReleaseAll(removed.get(), count);
}

}  // namespace pelo
