/*
 * Carries the behaviour script objects share: lifetime, memory accounting, bounded copying,
 * tracing and cookies. An object links itself into its context when constructed, charges its
 * memory there, and gives both back when destroyed; a context that goes first detaches the objects
 * still linked. Cloning and writing storage text run under a per-thread work budget, so a result
 * that grows too large is dropped. Script-facing methods open a MethodFrame, check what they need,
 * and write messages to the context's buffer and to a track if a trace target is set.
 */
#include "objects/pelo_object.h"

#include <algorithm>
#include <vector>

#include "objects/cookie_store.h"
#include "objects/object_context.h"
#include "objects/storage_text.h"
#include "objects/text_output.h"

namespace pelo {

// The error SetFromCookie reports besides the store's own.
constexpr std::string_view kNoCookie = "No Cookie";

void RetainObject(PeloObject* object) {
  if (object) object->Retain();
}

void ReleaseObject(PeloObject* object) {
  if (object) object->Release();
}

PeloObject::PeloObject(ObjectContext* context) : context_(context) {
  if (context_) context_->Adopt(*this);
}

PeloObject::~PeloObject() {
  // A detached object has no context left to settle with, so it skips both the refund and the
  // unlinking.
  if (!context_) return;
  context_->Release(heldMemory_ + ownMemory_);
  context_->Forget(*this);
}

// Counted whatever the budget says, as what a class holds is: a single object is made
// whatever the budget, and makers of many check first.
void PeloObject::ChargeOwnMemory() {
  // A nonzero ownMemory_ marks the charge as made, so calling again does not charge twice.
  if (!context_ || ownMemory_) return;
  ownMemory_ = static_cast<uint32_t>(OwnCost());
  context_->Charge(ownMemory_);
}

// Takes the new total, not an increment, and passes on the difference: going from 100 to 160
// charges 60, then going to 40 releases 120.
void PeloObject::ChargeHeldMemory(uint64_t bytes) {
  if (!context_) return;
  if (bytes > heldMemory_)
    context_->Charge(bytes - heldMemory_);
  else
    context_->Release(heldMemory_ - bytes);
  heldMemory_ = bytes;
}

bool PeloObject::MemoryFits(uint64_t bytes) const { return !context_ || context_->Fits(bytes); }

bool PeloObject::WithinBudget() const { return !context_ || context_->WithinBudget(); }

void PeloObject::Detach() {
  context_ = nullptr;
  movie_ = nullptr;
  previousInContext_ = nextInContext_ = nullptr;
}

// Puts the object at the head of a doubly linked list that runs from newest to oldest through
// nextInContext_.
void ObjectContext::Adopt(PeloObject& object) {
  object.nextInContext_ = newestObject_;
  if (newestObject_) newestObject_->previousInContext_ = &object;
  newestObject_ = &object;
  ++livingObjects_;
}

// The object must be in this context's list: one without a previous neighbour is taken to be the
// head, and newestObject_ moves to its successor.
void ObjectContext::Forget(PeloObject& object) {
  if (object.previousInContext_)
    object.previousInContext_->nextInContext_ = object.nextInContext_;
  else
    newestObject_ = object.nextInContext_;
  if (object.nextInContext_) object.nextInContext_->previousInContext_ = object.previousInContext_;
  --livingObjects_;
}

ObjectContext::~ObjectContext() {
  while (PeloObject* object = newestObject_) {
    // The head moves on before Detach, which clears the object's links. Nothing is deleted here;
    // objects still belong to their holders.
    newestObject_ = object->nextInContext_;
    object->Detach();
  }
}

// Destroying a collection releases what it holds, which may destroy further collections.
// Objects that die while another is being destroyed wait in a queue, so that a deep
// chain of collections is destroyed one after the other rather than recursively.
void PeloObject::Die() {
  // Points at the queue on the stack of this thread's outermost Die, or null when none is running.
  static thread_local std::vector<PeloObject*>* dying = nullptr;
  if (dying) {
    dying->push_back(this);
    return;
  }
  std::vector<PeloObject*> queue{this};
  dying = &queue;
  while (!queue.empty()) {
    // Taken off the queue before the delete, because destruction can push more objects and
    // reallocate the vector. If A holds B and B holds C, deleting A queues B, and deleting B
    // queues C, with the stack no deeper.
    PeloObject* object = queue.back();
    queue.pop_back();
    delete object;
  }
  // Without this reset the next Die would push into a queue that no longer exists.
  dying = nullptr;
}

// A Target copy that belongs to this object alone and never writes messages itself.
ObjectRef PeloObject::CopyOfTarget(const PeloObject* target) {
  // Anything but a Target gives null, so setting such a target removes the former one.
  if (!target || !target->IsTarget()) return nullptr;
  ObjectRef copy = target->Clone();
  if (copy) copy->SetTraceLevel(-1);
  return copy;
}

bool PeloObject::HoldsObject(const PeloObject* object) const {
  ObjectSet seen;
  return HoldsWithin(object, seen);
}

namespace {
thread_local WorkBudget::State openBudget{false, false, 0};
}  // namespace

// A nested budget replaces the outer one until it ends, when the outer state returns unchanged:
// work done inside is not deducted from it. Budgets must therefore end in reverse order of their
// start.
WorkBudget::WorkBudget(uint64_t bytes) : outer_(openBudget) { openBudget = {true, false, bytes}; }

WorkBudget::~WorkBudget() { openBudget = outer_; }

uint64_t WorkBudget::For(const ObjectContext* context) {
  if (!context) return kMaxWork;
  // Compared before subtracting because the values are unsigned: a budget of 100 with 130 in use
  // gives 0 instead of wrapping round.
  uint64_t free = context->memoryBudget > context->MemoryInUse() ? context->memoryBudget - context->MemoryInUse() : 0;
  return std::min(free, kMaxWork);
}

// With no budget open, everything is granted. A refusal is final for the open budget: with 100
// left, spending 60 leaves 40, a request for 50 fails, and a later request for 10 fails too.
bool WorkBudget::Spend(uint64_t bytes) {
  State& state = openBudget;
  if (!state.open) return true;
  if (state.spent) return false;
  if (bytes > state.remaining) {
    state.spent = true;
    return false;
  }
  state.remaining -= bytes;
  return true;
}

void WorkBudget::Exhaust() {
  if (openBudget.open) openBudget.spent = true;
}

bool WorkBudget::Spent() { return openBudget.open && openBudget.spent; }

ObjectRef BoundedClone(const PeloObject& object) {
  WorkBudget budget(WorkBudget::For(object.Context()));
  ObjectRef copy = object.Clone();
  // A copy cut short by the budget is dropped, so the caller gets null instead of a partial
  // object.
  if (budget.Exceeded()) return nullptr;
  return copy;
}

std::optional<std::string> BoundedStorageText(const PeloObject& object, uint64_t limit) {
  WorkBudget budget(limit);
  std::string text = object.GetStorageText();
  if (budget.Exceeded()) return std::nullopt;
  return text;
}

int32_t StorageOfHeld(PeloObject& object) {
  StorageMemo memo;
  auto& values = StorageMemo::Values();
  auto found = values.find(&object);
  if (found != values.end()) return found->second;
  int32_t storage = object.GetStorage();
  // Inserted by key instead of through the earlier lookup, since GetStorage may measure held
  // objects and add entries to the same map.
  values.emplace(&object, storage);
  return storage;
}

void PeloObject::SetTraceTarget(const PeloObject* target) { traceTarget_ = CopyOfTarget(target); }

void PeloObject::SetWatchTarget(const PeloObject* target) { watchTarget_ = CopyOfTarget(target); }

// The setters clone the targets again, so the two objects never share a target copy.
void PeloObject::CopyObjectBase(PeloObject& destination) const {
  destination.traceLevel_ = traceLevel_;
  destination.movie_ = movie_;
  destination.SetTraceTarget(traceTarget_.get());
  destination.SetWatchTarget(watchTarget_.get());
}

void PeloObject::AppendMessage(int32_t level, std::string_view text) {
  if (!Admits(level)) return;
  if (context_) context_->messages.Append(text);
  if (traceTarget_) {
    // The target copy gets this object's present movie before resolving, as movie_ may have
    // changed since the copy was made.
    traceTarget_->SetMovie(movie_);
    TrackRef out = traceTarget_->ResolveTrackTarget();
    if (out) AppendTextToTrack(out.movie, out.track, text);
  }
}

void PeloObject::AppendMessageNumber(int32_t level, std::string_view label, int32_t number) {
  if (!Admits(level)) return;
  std::string text(label);
  text += std::to_string(number);
  AppendMessage(level, text);
}

// A state that could not be shown whole is not built past what could be shown: the
// buffer's room, or its whole size when a trace target also takes it.
void PeloObject::AppendState(int32_t level, bool entering) {
  if (!Admits(level)) return;
  AppendMessage(level, entering ? "In: " : "Out: ");
  uint64_t room = MessageBuffer::kCapacity;
  // Measured after the label went in, so the label counts against the room. A state that does not
  // fit is left out, but its label and line end stay.
  if (context_ && !traceTarget_) room -= std::min<uint64_t>(context_->messages.Length(), room);
  if (std::optional<std::string> state = BoundedStorageText(*this, room)) AppendMessage(level, *state);
  AppendMessage(level, "\r");
}

void PeloObject::EnterMethod(const char* method) {
  if (Admits(message_level::kMethod)) {
    AppendMessage(message_level::kMethod, GetMessagePrefix());
    AppendMessage(message_level::kMethod, method);
    AppendMessage(message_level::kMethod, "\r");
  }
  AppendState(message_level::kState, true);
}

void PeloObject::LeaveMethod(bool changed) {
  if (changed) {
    // Taken before the state is written so the new part can be cut out: with 40 before and 65
    // after, the watch track gets the text from 40 on. If nothing was added, the track is just
    // cleared.
    size_t before = context_ ? context_->messages.Length() : 0;
    AppendState(message_level::kState, false);
    if (watchTarget_) {
      watchTarget_->SetMovie(movie_);
      TrackRef out = watchTarget_->ResolveTrackTarget();
      if (out) {
        // The watch track shows only the state just written, not a history.
        std::string_view written;
        if (context_ && context_->messages.Length() > before)
          written = context_->messages.Text().substr(before);
        SetTrackText(out.movie, out.track, {});
        AppendTextToTrack(out.movie, out.track, written);
      }
    }
  }
  AppendMessage(message_level::kState, "\r");
}

void PeloObject::ReportError(const char* method, std::string_view message) {
  if (!Admits(message_level::kError)) {
    // Needs a level of exactly 0; an object with a negative level stays silent here too.
    if (traceLevel_ == 0 && context_ && context_->WithholdsWhileOff(message_level::kError))
      context_->withheldMessage(std::string(GetMessagePrefix()) + method + " Error: " + std::string(message) + ".");
    return;
  }
  for (std::string_view piece : {std::string_view(GetMessagePrefix()), std::string_view(method),
                                 std::string_view(" Error: "), message, std::string_view("."),
                                 std::string_view("\r")})
    AppendMessage(message_level::kError, piece);
}

std::optional<std::string> PeloObject::GetAsString() {
  MethodFrame frame(*this, "GetAsString", MethodFrame::kReads);
  std::optional<std::string> text = BoundedStorageText(*this, WorkBudget::For(context_));
  // Failure gives nullopt, which a caller can tell from an empty text.
  if (!frame.Require(text, kNotEnoughMemory)) return std::nullopt;
  AppendMessage(message_level::kState, *text);
  AppendMessage(message_level::kState, "\r");
  return text;
}

void PeloObject::DebugString() {
  MethodFrame frame(*this, "DebugString", MethodFrame::kReads);
  if (traceLevel_ == 0 && context_ && context_->WithholdsWhileOff(message_level::kDebug))
    context_->withheldMessage(std::string(GetMessagePrefix()) + "DebugString");
  AppendState(message_level::kDebug, true);
  AppendMessageNewline(message_level::kDebug);
}

void PeloObject::StoreInCookie(const char* applicationID, const char* dataID) {
  MethodFrame frame(*this, "StoreInCookie", MethodFrame::kReads);
  // The store is checked first, so no text is built when there is nowhere to put it.
  if (!frame.Require(context_ && context_->cookieStore, CookieErrorText(CookieError::kBadCookies))) return;
  std::optional<std::string> text = BoundedStorageText(*this, WorkBudget::For(context_));
  if (!frame.Require(text, kNotEnoughMemory)) return;
  // An ID that is no element name, or a store already at its budget, refuses the cookie.
  const CookieError error = context_->cookieStore->StoreCookie(applicationID, dataID, std::move(*text));
  if (error != CookieError::kNone) frame.Error(CookieErrorText(error));
}

void PeloObject::SetFromCookie(const char* applicationID, const char* dataID) {
  MethodFrame frame(*this, "SetFromCookie", MethodFrame::kChanges);
  if (!frame.Require(context_ && context_->cookieStore, CookieErrorText(CookieError::kBadCookies))) return;
  std::optional<std::string> text = context_->cookieStore->ReadCookie(applicationID, dataID);
  // Both checks return before SetFromString, so a missing store or cookie leaves the object's
  // value alone.
  if (!frame.Require(text, kNoCookie)) return;
  SetFromString(*text);
}

void PeloObject::ParseStorageText(std::string_view text) {
  std::unique_ptr<LXMLTag> root = ParseMarkup(text, GetParseDepth());
  // The root must carry this class's own type name: an object whose type name is List reads no
  // child from a Dictionary root.
  if (!root || root->Name() != GetTypeName()) return;
  for (const auto& child : root->Children()) ReadChildTag(*child);
}

}  // namespace pelo
