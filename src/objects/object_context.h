#pragma once
// The context that every object of an instance shares: where its messages are written,
// its cookie store, its host and its memory budget.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "pelo/host/movie.h"
#include "pelo/host/system.h"
#include "objects/cookie_store.h"
#include "objects/message_buffer.h"

namespace pelo {

class PeloObject;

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

  // A host that wants to hear of what the movie cannot see: each error or debug message
  // that a report level below 1 withholds (built only when someone listens), and each
  // save of the cookies that fails, the one at close too.
  std::function<void(std::string_view message)> withheldMessage;
  std::function<void(std::string_view problem)> cookiesNotSaved;
  // Whether messages are off for a message of `level` that the report level withholds.
  bool WithholdsWhileOff(int32_t level) const {
    return withheldMessage && messageReportLevel < 1 && level <= 2;
  }

  // The memory the instance's objects and texts may hold together, counted as the
  // allocator lays out each block: every object counts its own block while it is held
  // (PeloObject::OwnCost), texts and collections what they allocate beyond it, and the
  // object table its records. A command that would cross the budget makes nothing more
  // and reports the class's error (kNotEnoughMemory).
  static constexpr uint64_t kDefaultMemoryBudget = uint64_t{1} << 30;  // 1 GiB
  uint64_t memoryBudget = kDefaultMemoryBudget;
  // Whether `bytes` more fit; Reserve takes them when they do.
  bool Fits(uint64_t bytes) const { return bytes <= memoryBudget && memoryInUse_ <= memoryBudget - bytes; }
  // Whether what is counted now is within the budget: an object made before it could be
  // weighed is let go again when it is not.
  bool WithinBudget() const { return memoryInUse_ <= memoryBudget; }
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

}  // namespace pelo
