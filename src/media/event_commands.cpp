// The global commands of running events and print jobs. A running event is never the
// Event object itself but a copy of it, started under a running ID; print jobs run under
// the ID -1. None of them reports an error of its own: past the bound of running events,
// or past the memory budget, nothing starts.

#include "media/event_commands.h"

#include <string>

#include "collections/dictionary.h"
#include "component/command.h"
#include "component/instance_globals.h"
#include "media/event.h"
#include "objects/object_context.h"
#include "platform/fourcc.h"
#include "targets/target.h"

namespace pelo {

namespace {

using platform::FourCC;

RunningEventList& RunningEvents(Command& command) { return command.globals.eventTimer.runningEvents; }

uint32_t TicksNow(Command& command) { return command.globals.host->GetClock().Ticks(); }

void Start(Command& command, ObjectRef copy, int32_t runningID) {
  auto* event = static_cast<PeloEvent*>(copy.get());
  event->StartRunning(runningID, command.Movie(), TicksNow(command));
  RunningEvents(command).Append(std::move(copy), *event);
}

void StartPrintJob(Command& command, int32_t type, const PeloTarget* target, int32_t fitting, int32_t start,
                   int32_t end, int32_t printFlags) {
  InstallEventTimer(command.globals, command.target);
  if (RunningEvents(command).Count() >= RunningEventList::kMaxRunningEvents) return;
  if (!command.Context().Fits(ObjectCost<PeloEvent>())) return;
  auto* job = new PeloEvent(&command.Context());
  ObjectRef held(job);
  job->SetMovie(command.Movie());
  job->SetTarget(target);
  job->SetPrintJob(type, fitting, start, end, printFlags);
  Start(command, std::move(held), kPrintJobRunningID);
}

// Nothing at all, not even the timer, when the Target does not resolve to a track.
void PrintTrack(Command& command) {
  PeloTarget* target = command.GetObject<PeloTarget>(0);
  if (!target || !target->ResolveTrack()) return;
  StartPrintJob(command, event_type::kPrintTrack, target, command.Integer(1), command.Integer(2),
                command.Integer(3), command.Integer(4));
}

void PrintMovie(Command& command) {
  StartPrintJob(command, event_type::kPrintMovie, nullptr, command.Integer(0), command.Integer(1),
                command.Integer(2), command.Integer(3));
}

void StartEvent(Command& command) {
  PeloEvent* event = command.GetObject<PeloEvent>(0);
  if (!event) return;
  InstallEventTimer(command.globals, command.target);
  if (RunningEvents(command).Count() >= RunningEventList::kMaxRunningEvents) return;
  if (ObjectRef copy = BoundedClone(*event)) Start(command, std::move(copy), command.Integer(1));
}

void StopEvent(Command& command) { RunningEvents(command).RemoveFirst(command.Integer(0)); }

// The Event object is fetched, or made, only when a running event has the ID.
void GetRunningEvent(Command& command) {
  const RunningEventList::Entry* running = RunningEvents(command).FindFirst(command.Integer(0));
  if (!running) return;
  ObjectRef source = running->object;
  if (PeloEvent* event = command.GetObject<PeloEvent>(1))
    event->CopyEventFields(*static_cast<const PeloEvent*>(source.get()));
}

// Each running event itself (not a copy) under its ID as decimal text; a later one of an
// ID replaces an earlier one, and print jobs are left out.
void GetRunningEvents(Command& command) {
  PeloDictionary* dictionary = command.GetObject<PeloDictionary>(0);
  if (!dictionary) return;
  // What the dictionary stores may set off messages and traces, never a change of the
  // list, but the events are held while it does.
  std::vector<ObjectRef> events;
  RunningEvents(command).ForEach([&](const RunningEventList::Entry& entry) {
    if (entry.event->RunningID() != kPrintJobRunningID) events.push_back(entry.object);
  });
  for (const ObjectRef& event : events) {
    const std::string key = std::to_string(static_cast<PeloEvent*>(event.get())->RunningID());
    dictionary->SetObjectForKey(key, event.get(), false);
  }
}

const GlobalCommand kGlobalRows[] = {
    {FourCC("W008"), "PrintTrack", "nnnnn", &PrintTrack},
    {FourCC("W009"), "StartEvent", "nn", &StartEvent},
    {FourCC("W00:"), "StopEvent", "n", &StopEvent},
    {FourCC("W00;"), "GetRunningEvent", "nn", &GetRunningEvent},
    {FourCC("W00<"), "GetRunningEvents", "n", &GetRunningEvents},
    {FourCC("W00M"), "PrintMovie", "nnnn", &PrintMovie},
};

}  // namespace

constexpr GlobalCommandTable kEventGlobalCommands = kGlobalRows;

}  // namespace pelo
