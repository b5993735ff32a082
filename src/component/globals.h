#pragma once
// The per-instance storage and the context that every object of the instance shares.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "component/message_buffer.h"
#include "component/object_table.h"
#include "host/controller.h"
#include "host/system.h"

namespace pelo {

class CookieStore;

struct ObjectContext {
  int32_t messageReportLevel = -1;  // highest message level written; -1 writes nothing
  MessageBuffer messages;
  CookieStore* cookieStore = nullptr;  // the instance's cookies, once the store exists
  host::TrackID messageTrackID = 0;    // 0: messages go through the movie controller
  int32_t messageLineCount = 0;        // lines the message track keeps; 0 keeps all
  host::Host* host = nullptr;          // desktop services (clipboard, clock, ...)
};

// The instance's one-second timer and the events it fires.
struct EventTimer {
  std::optional<host::EventLoop::TimerID> timer;
  host::Movie* movie = nullptr;               // recorded from the command that installed it
  host::Controller* controller = nullptr;
  std::vector<ObjectRef> runningEvents;       // in start order; each holds one reference
};

struct PeloGlobals {
  host::ComponentInstance* componentInstance = nullptr;
  host::Host* host = nullptr;
  ObjectTable objects;
  std::unique_ptr<ObjectContext> context;
  EventTimer eventTimer;
  uint32_t lastStatisticsResetTick = 0;
};

// Makes sure the instance's event timer runs; the first call fixes the movie and
// controller that the timer's work uses for as long as the instance lives.
void InstallEventTimer(PeloGlobals& globals, const host::TargetRecord& target);

}  // namespace pelo
