#pragma once
// The instance's running events: the started copies of events and the print jobs, in
// the order they started, each holding one reference. The timer walks them once a
// second; what a firing sets off (sprite actions sending commands) may start and stop
// running events meanwhile, so a walk sees the events that ran when it began, in their
// places: while any walk is under way, a removed event leaves a hole that the last walk
// to end closes, and new events go after the end of every open walk.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "host/movie.h"
#include "objects/object_ref.h"

namespace pelo {

struct PeloGlobals;

// What the timer asks of each running event at a firing.
struct EventCheck {
  PeloGlobals& globals;
  uint32_t ticks;  // the host's tick count at this firing
};

class RunningEventList;

// What lets a firing pass an event by without asking it: a timer is not due while fewer
// ticks than its period have passed since its period began. A hint only ever spares a
// question whose answer is no: a period of 0 asks at every firing, and one that never
// passes (kNever) still asks once in 2^32 ticks.
struct DueHint {
  uint32_t since = 0;
  uint32_t period = 0;  // ticks
  static constexpr uint32_t kNever = UINT32_MAX;
  bool NotDueAt(uint32_t ticks) const { return uint32_t{ticks - since} < period; }
};

// A running event as the timer sees it; the Event class answers for it.
class RunningEvent {
 public:
  // Where a firing sends the event: the sprite of a track whose actions for the event
  // type run.
  struct CallBack {
    host::Track* track = nullptr;
    int32_t spriteID = 0;
    int32_t eventType = 0;
  };

  // Whether the event fires now. A print job prints its next page here and never fires.
  virtual bool CheckDue(const EventCheck& check) = 0;
  // Where it fires; nothing without a call-back or when the call-back does not resolve.
  virtual std::optional<CallBack> ResolveCallBack() = 0;
  virtual bool Finished() const = 0;
  virtual int32_t RunningID() const = 0;
  // As far as the event's fields tell now. Asked after each check, and when it starts.
  virtual DueHint Hint() const = 0;

 protected:
  ~RunningEvent() = default;
  // What the hint depends on changed (a running event can be reached and changed by the
  // movie): the list no longer trusts the hints it holds.
  void HintChanged();

 private:
  friend class RunningEventList;
  RunningEventList* runningIn_ = nullptr;  // while a list holds the event
};

class RunningEventList {
 public:
  // A movie starts at most this many events and print jobs at a time in one instance.
  static constexpr size_t kMaxRunningEvents = 100000;

  struct Entry {
    ObjectRef object;
    RunningEvent* event = nullptr;  // the same object as the timer sees it
  };

  RunningEventList() = default;
  RunningEventList(const RunningEventList&) = delete;
  RunningEventList& operator=(const RunningEventList&) = delete;
  ~RunningEventList() { Clear(); }

  // At the end; false, holding nothing, at the bound.
  bool Append(ObjectRef object, RunningEvent& event);
  // The first running event with the ID, in start order; null for none.
  const Entry* FindFirst(int32_t runningID) const;
  // Removes and releases the first running event with the ID; false for none.
  bool RemoveFirst(int32_t runningID);
  // Every running event, in start order.
  template <class Visit>
  void ForEach(Visit visit) const {
    for (const Entry& entry : entries_)
      if (entry.object) visit(entry);
  }
  size_t Count() const { return entries_.size() - holes_; }
  bool Empty() const { return Count() == 0; }
  // Releases every event; what their destruction sets off finds the list empty.
  void Clear();

  // One walk, at a tick count, over the events that run as it begins. Visit returns
  // kStop to end the walk early. An event whose visit answers that it fired and that is
  // finished then leaves the list; the walk holds its own reference to each event while
  // it visits it and lets it go last, so that nothing a firing does can destroy the
  // event under the visit. An event whose hint says it cannot be due is passed by, while
  // the hints are trusted.
  enum class Visited { kNotFired, kFired, kStop };
  template <class Visit>
  void Walk(uint32_t ticks, Visit visit) {
    OpenWalk open(*this);
    // After a change of any event's hint, this walk asks every event and so renews
    // every hint; a change during the walk asks the rest, and the next walk all.
    bool trusted = !hintsStale_;
    hintsStale_ = false;
    const size_t end = entries_.size();
    for (size_t index = 0; index < end && index < entries_.size(); ++index) {
      if (trusted && hints_[index].NotDueAt(ticks)) continue;
      const Entry& entry = entries_[index];
      if (!entry.object) continue;
      ObjectRef held = entry.object;
      RunningEvent& event = *entry.event;
      const Visited visited = visit(event);
      if (hintsStale_) trusted = false;
      if (visited == Visited::kStop) return;
      // A nested stop may have taken it out already, leaving its place empty.
      if (entries_[index].object.get() != held.get()) continue;
      if (visited == Visited::kFired && event.Finished()) {
        RemoveAt(index);
      } else {
        hints_[index] = event.Hint();
      }
    }
  }
  void HintsChanged() { hintsStale_ = true; }

 private:
  class OpenWalk {
   public:
    explicit OpenWalk(RunningEventList& list) : list_(list) { ++list_.openWalks_; }
    ~OpenWalk();
    OpenWalk(const OpenWalk&) = delete;
    OpenWalk& operator=(const OpenWalk&) = delete;

   private:
    RunningEventList& list_;
  };

  std::vector<Entry> entries_;  // a null object is a hole left while a walk is open
  std::vector<DueHint> hints_;  // one beside each entry, apart so that a walk reads few bytes
  size_t holes_ = 0;
  int openWalks_ = 0;
  bool hintsStale_ = false;

  void RemoveAt(size_t index);
};

}  // namespace pelo
