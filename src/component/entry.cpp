#include "component/entry.h"

#include <new>

#include "component/catalog.h"
#include "component/dispatcher.h"
#include "component/instance_globals.h"
#include "objects/cookie_store.h"

namespace pelo {

namespace {

constexpr double kTimerInterval = 1.0;  // seconds

ComponentResult Open(host::ComponentInstance* instance) {
  if (!instance) return result::kMemoryFull;
  // Everything is made before the globals are handed to the instance, so a failure leaves nothing.
  try {
    auto globals = std::make_unique<PeloGlobals>();
    globals->componentInstance = instance;
    globals->host = &instance->GetHost();
    globals->context = std::make_unique<ObjectContext>();
    globals->context->host = globals->host;
    globals->context->memoryBudget = globals->host->MemoryBudget().value_or(ObjectContext::kDefaultMemoryBudget);
    globals->objects.ChargeTo(globals->context.get());
    globals->cookies = ComponentCatalog().newCookieStore(*globals->host);
    globals->context->cookieStore = globals->cookies.get();
    instance->SetGlobals(globals.release());
    return result::kNoError;
  } catch (...) {
    return result::kMemoryFull;
  }
}

void ReleaseInstance(PeloGlobals* globals) {
  // A transfer still running is cancelled, and what it wrote is deleted.
  globals->transfer.reset();
  globals->objects.ReleaseAll();
  if (globals->context->cookieStore) globals->context->cookieStore->Save();
  globals->context->cookieStore = nullptr;
  // The back-buffer table takes its imaging procedure off the VR instance that has it, so
  // that no VR movie calls into an instance that is gone; the host need do nothing.
  globals->backBufferImages.reset();
  // The timer goes before the running events, so no firing sees a half-closed instance.
  if (globals->eventTimer.timer) globals->host->GetEventLoop().RemoveTimer(*globals->eventTimer.timer);
  globals->eventTimer.timer.reset();
  globals->eventTimer.runningEvents.Clear();
  delete globals;
}

// A close asked for while a command or a firing of the instance is under way (by what
// it set off) waits for the outermost of them to end: the objects, the running events
// and the storage they walk stay until then.
ComponentResult Close(PeloGlobals* globals) {
  if (!globals) return result::kNoError;
  if (globals->activeCalls > 0) {
    globals->closeRequested = true;
    return result::kNoError;
  }
  ReleaseInstance(globals);
  return result::kNoError;
}

void EnterCall(PeloGlobals& globals) { ++globals.activeCalls; }

// Nothing unwinds into the host from here either.
void LeaveCall(PeloGlobals* globals) {
  if (--globals->activeCalls > 0 || !globals->closeRequested) return;
  try {
    ReleaseInstance(globals);
  } catch (...) {
  }
}

// Fires a due event: the call-back sprite's actions for its event type, run through the
// controller recorded with the timer. While the movie that installed the timer is gone,
// its controller is too, and events fire nothing.
void Fire(PeloGlobals& globals, RunningEvent& event) {
  EventTimer& timer = globals.eventTimer;
  if (!timer.movie || !timer.controller) return;
  std::optional<RunningEvent::CallBack> callBack = event.ResolveCallBack();
  if (callBack && callBack->track)
    RunSpriteEventActions(*timer.controller, *callBack->track, callBack->spriteID, callBack->eventType);
}

// The timer's periodic work: the transfer's time slice, then every event that ran when
// the firing began, in start order; a due one fires, and one that fired and is finished
// leaves the list. A close asked for meanwhile ends the walk.
void RunEventTimer(PeloGlobals& globals) {
  StepTransfer(globals);
  const EventCheck check{globals, globals.host->GetClock().Ticks()};
  globals.eventTimer.runningEvents.Walk(check.ticks, [&](RunningEvent& event) {
    if (globals.closeRequested) return RunningEventList::Visited::kStop;
    if (!event.CheckDue(check)) return RunningEventList::Visited::kNotFired;
    Fire(globals, event);
    return RunningEventList::Visited::kFired;
  });
}

// The timer's task as the event loop runs it: one call into the instance, which no
// failure leaves.
void RunEventTimerTask(PeloGlobals* globals) {
  EnterCall(*globals);
  try {
    RunEventTimer(*globals);
  } catch (...) {
    globals->context->messages.Clear();
  }
  LeaveCall(globals);
}

bool CanDo(intptr_t selector) {
  switch (selector) {
    case selector::kOpen:
    case selector::kClose:
    case selector::kCanDo:
    case selector::kVersion:
    case selector::kRegister:
    case selector::kTarget:
    case selector::kExecuteWiredAction:
      return true;
    default:
      return false;
  }
}

}  // namespace

void StepTransfer(PeloGlobals& globals) {
  if (globals.transfer) globals.transfer->Step();
}

bool TransferFinished(const PeloGlobals& globals) { return globals.transfer && globals.transfer->Finished(); }

void InstallEventTimer(PeloGlobals& globals, const host::TargetRecord& target) {
  EventTimer& timer = globals.eventTimer;
  if (timer.timer) return;
  timer.movie = target.movie;
  timer.controller = target.controller;
  PeloGlobals* owner = &globals;
  timer.timer = globals.host->GetEventLoop().InstallTimer(kTimerInterval, kTimerInterval,
                                                          [owner] { RunEventTimerTask(owner); });
}

void RunSpriteEventActions(host::Controller& controller, host::Track& track, int32_t spriteID, int32_t eventType) {
  host::SpriteMedia* sprites = host::SpriteMediaOf(&track);
  std::optional<host::EventActions> actions = sprites ? sprites->ActionsForEvent(spriteID, eventType) : std::nullopt;
  if (actions) controller.ExecuteEventActions(*actions, &track, spriteID);
}

namespace {

ComponentResult Dispatch(ComponentParameters& params, PeloGlobals* globals) {
  switch (params.what) {
    case selector::kOpen:
      return Open(reinterpret_cast<host::ComponentInstance*>(params.params[0]));
    case selector::kClose:
      return Close(globals);
    case selector::kCanDo:
      // The selector arrives as the first 32-bit word of the parameter list.
      return CanDo(static_cast<int32_t>(params.params[0])) ? 1 : 0;
    case selector::kVersion:
      return kInterfaceVersion;
    case selector::kRegister:
      return result::kNoError;
    case selector::kTarget:
      if (globals) globals->componentInstance = reinterpret_cast<host::ComponentInstance*>(params.params[0]);
      return result::kNoError;
    case selector::kExecuteWiredAction: {
      const auto* container = reinterpret_cast<const platform::AtomContainer*>(params.params[0]);
      const auto* target = reinterpret_cast<const host::TargetRecord*>(params.params[2]);
      if (!globals || !container || !target) return result::kNoError;
      return ExecuteWiredAction(*globals, *container, static_cast<platform::Atom>(params.params[1]), *target);
    }
    default:
      return result::kBadSelector;
  }
}

}  // namespace

ComponentResult PeloComponent(ComponentParameters& params, void* instanceGlobals) {
  auto* globals = static_cast<PeloGlobals*>(instanceGlobals);
  // A command is one call into the instance: a close that it sets off waits for its end.
  const bool command = globals && params.what == selector::kExecuteWiredAction;
  if (command) EnterCall(*globals);
  ComponentResult answer;
  // Nothing may unwind into the host: a failure that throws (memory running out, most
  // of all) ends the call as quietly as every other failure of the component.
  try {
    answer = Dispatch(params, globals);
  } catch (...) {
    if (globals && globals->context) globals->context->messages.Clear();
    answer = params.what == selector::kOpen ? result::kMemoryFull : result::kNoError;
  }
  if (command) LeaveCall(globals);
  return answer;
}


}  // namespace pelo
