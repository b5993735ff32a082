#pragma once
// The per-instance storage and the context that every object of the instance shares.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "component/message_buffer.h"
#include "component/object_table.h"
#include "host/controller.h"
#include "host/movie.h"
#include "host/system.h"
#include "objects/cookie_store.h"

namespace pelo {

struct ObjectContext {
  ObjectContext() = default;
  ObjectContext(const ObjectContext&) = delete;
  ObjectContext& operator=(const ObjectContext&) = delete;
  // Detaches the objects that outlive the context (see PeloObject).
  ~ObjectContext();

  int32_t messageReportLevel = -1;  // highest message level written; -1 writes nothing
  MessageBuffer messages;
  CookieStore* cookieStore = nullptr;  // the instance's cookies, when it can keep any
  host::TrackID messageTrackID = 0;    // 0: messages go through the movie controller
  // The movie of the message track, as the Target that named it resolved it (none once
  // that movie is gone); without one, the movie that sends the command.
  std::optional<host::HostRef<host::Movie>> messageMovie;
  int32_t messageLineCount = 0;        // lines the message track keeps; 0 keeps all
  host::Host* host = nullptr;          // desktop services (clipboard, clock, ...)

  // The memory the instance's objects and texts may hold together. Every object counts
  // kObjectCost while it lives; texts and collections reserve what they allocate beyond
  // that. A command that would cross the budget makes nothing more and reports the
  // class's error (kNotEnoughMemory).
  static constexpr uint64_t kDefaultMemoryBudget = uint64_t{1} << 30;  // 1 GiB
  static constexpr uint64_t kObjectCost = 128;
  uint64_t memoryBudget = kDefaultMemoryBudget;
  // Whether `bytes` more fit; Reserve takes them when they do.
  bool Fits(uint64_t bytes) const { return bytes <= memoryBudget && memoryInUse_ <= memoryBudget - bytes; }
  bool Reserve(uint64_t bytes) {
    if (!Fits(bytes)) return false;
    memoryInUse_ += bytes;
    return true;
  }
  // Counts what is held already, whatever the budget says; callers check Fits first.
  void Charge(uint64_t bytes) { memoryInUse_ += bytes; }
  void Release(uint64_t bytes) { memoryInUse_ -= bytes < memoryInUse_ ? bytes : memoryInUse_; }
  uint64_t MemoryInUse() const { return memoryInUse_; }

  // The objects made with this context that are alive, newest first.
  void Adopt(PeloObject& object);
  void Forget(PeloObject& object);
  size_t LivingObjectCount() const { return livingObjects_; }

 private:
  PeloObject* newestObject_ = nullptr;
  size_t livingObjects_ = 0;
  uint64_t memoryInUse_ = 0;
};

// The instance's one-second timer and the events it fires.
struct EventTimer {
  std::optional<host::EventLoop::TimerID> timer;
  host::Movie* movie = nullptr;               // recorded from the command that installed it
  host::Controller* controller = nullptr;
  std::vector<ObjectRef> runningEvents;       // in start order; each holds one reference
};

// What classes above the spine keep per instance (the back-buffer images); the instance
// destroys it at close, where the close order puts it.
class InstanceState {
 public:
  virtual ~InstanceState() = default;
};

struct PeloGlobals {
  host::ComponentInstance* componentInstance = nullptr;
  host::Host* host = nullptr;
  ObjectTable objects;
  std::unique_ptr<ObjectContext> context;
  std::unique_ptr<CookieStore> cookies;  // what context->cookieStore points to
  std::unique_ptr<InstanceState> backBufferImages;  // made by the first command that needs it
  EventTimer eventTimer;
  uint32_t lastStatisticsResetTick = 0;
};

// Makes sure the instance's event timer runs; the first call fixes the movie and
// controller that the timer's work uses for as long as the instance lives.
void InstallEventTimer(PeloGlobals& globals, const host::TargetRecord& target);

}  // namespace pelo
