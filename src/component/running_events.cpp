#include "component/running_events.h"

#include <algorithm>
#include <utility>

namespace pelo {

bool RunningEventList::Append(ObjectRef object, RunningEvent& event) {
  if (!object || Count() >= kMaxRunningEvents) return false;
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
  if (openWalks_ > 0) {
    entries_[index].event = nullptr;
    ++holes_;
  } else {
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
  }
}

void RunningEventList::Clear() {
  std::vector<Entry> released = std::move(entries_);
  entries_.clear();
  holes_ = 0;
}

RunningEventList::OpenWalk::~OpenWalk() {
  if (--list_.openWalks_ > 0 || list_.holes_ == 0) return;
  std::erase_if(list_.entries_, [](const Entry& entry) { return !entry.object; });
  list_.holes_ = 0;
}

}  // namespace pelo
