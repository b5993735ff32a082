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
#include "host/controller.h"
#include "host/system.h"
#include "objects/cookie_store.h"
#include "objects/object_context.h"
#include "objects/object_ref.h"

namespace pelo {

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
};

// The transfer's time slice, which the timer gives at every firing; nothing without one.
void StepTransfer(PeloGlobals& globals);
// The finished flag that the download event watches.
bool TransferFinished(const PeloGlobals& globals);

// Makes sure the instance's event timer runs; the first call fixes the movie and
// controller that the timer's work uses for as long as the instance lives.
void InstallEventTimer(PeloGlobals& globals, const host::TargetRecord& target);

}  // namespace pelo
