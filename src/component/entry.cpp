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

// The timer's periodic work: the transfer's time slice and the running events that are
// due. Events are started only by commands of the Event class, so until it exists a
// firing steps the transfer alone.
void RunEventTimer(PeloGlobals& globals) { StepTransfer(globals); }

ComponentResult Close(PeloGlobals* globals) {
  if (!globals) return result::kNoError;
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
  globals->eventTimer.runningEvents.clear();
  delete globals;
  return result::kNoError;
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
                                                          [owner] { RunEventTimer(*owner); });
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
  // Nothing may unwind into the host: a failure that throws (memory running out, most
  // of all) ends the call as quietly as every other failure of the component.
  try {
    return Dispatch(params, static_cast<PeloGlobals*>(instanceGlobals));
  } catch (...) {
    if (auto* globals = static_cast<PeloGlobals*>(instanceGlobals); globals && globals->context)
      globals->context->messages.Clear();
    return params.what == selector::kOpen ? result::kMemoryFull : result::kNoError;
  }
}


}  // namespace pelo
