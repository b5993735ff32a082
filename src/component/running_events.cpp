/*
 * Keeps the running events and their due hints in two parallel vectors, so whatever moves or drops
 * an entry must do the same to its hint. Append links an event back to its list, through which
 * HintChanged marks the hints stale; removal and Clear cut that link. While a walk is open,
 * removal only leaves a hole, and the last OpenWalk to end packs both vectors.
 */
#include "component/running_events.h"

#include <algorithm>
#include <utility>

namespace pelo {

void RunningEvent::HintChanged() {
  if (runningIn_) runningIn_->HintsChanged();
}

bool RunningEventList::Append(ObjectRef object, RunningEvent& event) {
  if (!object || Count() >= kMaxRunningEvents) return false;
  event.runningIn_ = this;
  hints_.push_back(event.Hint());
  entries_.push_back({std::move(object), &event});
  return true;
}

const RunningEventList::Entry* RunningEventList::FindFirst(int32_t runningID) const {
  for (const Entry& entry : entries_)
    if (entry.object && entry.event->RunningID() == runningID) return &entry;
  return nullptr;
}

bool RunningEventList::RemoveFirst(int32_t runningID) {
  for (size_t index = 0; index < entries_.size(); ++index) {
    if (entries_[index].object && entries_[index].event->RunningID() == runningID) {
      RemoveAt(index);
      return true;
    }
  }
  return false;
}

// The event is released once the list no longer holds it.
void RunningEventList::RemoveAt(size_t index) {
  ObjectRef removed = std::move(entries_[index].object);
  entries_[index].event->runningIn_ = nullptr;
  if (openWalks_ > 0) {
    entries_[index].event = nullptr;
    // With kNever a walk that trusts the hints passes the hole by without reading its entry.
    hints_[index] = {0, DueHint::kNever};
    ++holes_;
  } else {
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
    hints_.erase(hints_.begin() + static_cast<std::ptrdiff_t>(index));
  }
}

void RunningEventList::Clear() {
  std::vector<Entry> released = std::move(entries_);
  entries_.clear();
  hints_.clear();
  holes_ = 0;
  for (Entry& entry : released)
    if (entry.object) entry.event->runningIn_ = nullptr;
}

RunningEventList::OpenWalk::~OpenWalk() {
  if (--list_.openWalks_ > 0 || list_.holes_ == 0) return;
  // With A, a hole and C, kept is 1 when index reaches 2, so C and its hint move to place 1.
  size_t kept = 0;
  for (size_t index = 0; index < list_.entries_.size(); ++index) {
    if (!list_.entries_[index].object) continue;
    if (kept != index) {
      list_.entries_[kept] = std::move(list_.entries_[index]);
      list_.hints_[kept] = list_.hints_[index];
    }
    ++kept;
  }
  list_.entries_.resize(kept);
  list_.hints_.resize(kept);
  list_.holes_ = 0;
}

}  // namespace pelo
