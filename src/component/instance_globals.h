#pragma once
// What the component keeps per instance: the host, the object table, the context every
// object shares, the cookie store, the back-buffer images, the event timer and the
// transfer. The
// component makes them at open and hands them to the instance, which gives them back with
// every call.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "component/object_table.h"
#include "component/running_events.h"
#include "host/controller.h"
#include "host/system.h"
#include "objects/cookie_store.h"
#include "objects/object_context.h"
#include "objects/object_ref.h"

namespace pelo {

// The instance's one-second timer and the events it fires. The movie and controller are
// recorded from the command that installed it; the controller is used only while that
// movie lives, since a host disposes of a movie's controller with it.
struct EventTimer {
  std::optional<host::EventLoop::TimerID> timer;
  host::HostRef<host::Movie> movie;
  host::Controller* controller = nullptr;
  RunningEventList runningEvents;
};

// What classes above the spine keep per instance (the back-buffer images); the instance
// destroys it at close, where the close order puts it.
class InstanceState {
 public:
  virtual ~InstanceState() = default;
};

// The instance's one transfer, as the timer and the download event see it. The URL class
// makes it for the first download and keeps its states; destroying it ends a transfer
// that runs and deletes what it wrote.
class InstanceTransfer {
 public:
  virtual ~InstanceTransfer() = default;
  // The transfer's time slice: a chunk read and written, or its end.
  virtual void Step() = 0;
  // Whether the last transfer ended whole (not failed, not cancelled), until the next starts.
  virtual bool Finished() const = 0;
};

struct PeloGlobals {
  host::ComponentInstance* componentInstance = nullptr;
  host::Host* host = nullptr;
  ObjectTable objects;
  std::unique_ptr<ObjectContext> context;
  std::unique_ptr<CookieStore> cookies;  // what context->cookieStore points to
  std::unique_ptr<InstanceState> backBufferImages;  // made by the first command that needs it
  EventTimer eventTimer;
  std::unique_ptr<InstanceTransfer> transfer;  // made by the first download
  uint32_t lastStatisticsResetTick = 0;
  // Commands and timer firings under way, one inside the other: a close asked for by
  // what one of them sets off is carried out when the outermost ends.
  int activeCalls = 0;
  bool closeRequested = false;
};

// The transfer's time slice, which the timer gives at every firing; nothing without one.
void StepTransfer(PeloGlobals& globals);
// The finished flag that the download event watches.
bool TransferFinished(const PeloGlobals& globals);

// Makes sure the instance's event timer runs; the first call fixes the movie and
// controller that the timer's work uses for as long as the instance lives.
void InstallEventTimer(PeloGlobals& globals, const host::TargetRecord& target);

// Runs a sprite's actions for a QuickTime event type now, through the controller (the
// runtime's controller action 63); nothing when the track's media finds none.
void RunSpriteEventActions(host::Controller& controller, host::Track& track, int32_t spriteID, int32_t eventType);

}  // namespace pelo
