/*
 * Holds one condition to wait for, such as a timer, a date, a cookie write, a load state or a
 * finished download, or a print job to step, together with the target to call back. A setter or
 * storage text fills it in, StartRunning ties it to a movie and arms it, and CheckDue then tells
 * whether it is due. ResolveCallBack turns the call-back target into a track, a sprite and an
 * event ID in the running movie. Arming has to precede checking, as it takes the start tick and
 * cookie stamp that CheckDue measures against. Targets and dates are held as copies of the event's
 * own.
 */
#include "media/event.h"

#include <string_view>

#include "component/command.h"
#include "component/instance_globals.h"
#include "objects/errors.h"
#include "objects/object_context.h"
#include "objects/storage_text.h"
#include "targets/target.h"
#include "time/date.h"

namespace pelo {

namespace {

using platform::FourCC;

constexpr uint32_t kMovieMedia = FourCC("moov");
// Hint and CheckDue both turn seconds into ticks with this, so that the forecast and the check
// agree.
constexpr uint64_t kTicksPerSecond = 60;
// What GetStorage counts for an event's own fields.
constexpr uint32_t kFieldStorage = 24;

// A string of a command as an event keeps it: absent when it was missing or empty.
std::optional<std::string> PresentString(const char* text) {
  // The text is copied, so the event does not depend on the command's own string afterwards.
  return text && *text ? std::optional<std::string>(text) : std::nullopt;
}

// The sign of a difference worked out in 64 bits, so that no two 32-bit fields overflow
// the answer.
int32_t SignOf(int64_t difference) { return difference < 0 ? -1 : difference > 0 ? 1 : 0; }

// The library's comparison promises just a sign, not a size; this brings it to -1, 0 or 1.
int32_t CompareTexts(const std::string& a, const std::string& b) { return SignOf(a.compare(b)); }

void SetCookieEvent(Command& command, PeloEvent& event) { event.SetCookieEvent(command.String(1), command.String(2)); }
void SetLoadStateEvent(Command& command, PeloEvent& event) {
  event.SetLoadStateEvent(command.GetObject<PeloTarget>(1), command.Integer(2));
}
void SetDateEvent(Command& command, PeloEvent& event) { event.SetDateEvent(command.GetObject<PeloDate>(1)); }
void SetTimerEvent(Command& command, PeloEvent& event) { event.SetTimerEvent(command.Integer(1), command.Integer(2)); }
void SetCallBack(Command& command, PeloEvent& event) { event.SetCallBack(command.GetObject<PeloTarget>(1)); }

const ClassCommand<PeloEvent> kEventCommands[] = {
    {FourCC("W811"), "SetCookieEvent", "nss", &SetCookieEvent},
    {FourCC("W812"), "SetLoadStateEvent", "nnn", &SetLoadStateEvent},
    {FourCC("W813"), "SetDateEvent", "nn", &SetDateEvent},
    {FourCC("W814"), "SetTimerEvent", "nnn", &SetTimerEvent},
    {FourCC("W815"), "SetCallBack", "nn", &SetCallBack},
    {FourCC("W816"), "SetDownloadEvent", "n", &Call<&PeloEvent::SetDownloadEvent>},
};

// A copy of a target that belongs to the event alone, carrying the event's movie.
ObjectRef OwnCopyOf(ObjectContext* context, host::Movie* movie, const PeloTarget& target) {
  // The reference takes hold of the copy before anything else is done with it. The const_cast is
  // there because SetFromObject takes its source as non-const.
  auto* copy = new PeloTarget(context);
  ObjectRef held(copy);
  copy->SetMovie(movie);
  copy->SetFromObject(const_cast<PeloTarget*>(&target));
  return held;
}

}  // namespace

constexpr ClassDescription PeloEvent::kDescription =
    DescribeClass<PeloEvent>({'8', PeloEvent::kTypeCode, 0x17, "Event", "Event", "EVENT::", 1}, kEventCommands);

PeloEvent::PeloEvent(ObjectContext* context) : PeloObject(context) {}

// The casts here are unchecked. They rest on callBack_ and target_ being filled with PeloTarget
// objects, by OwnCopyOf and ReadChildTag, and date_ with a PeloDate or the clone of one.
const PeloTarget* PeloEvent::CallBackTarget() const { return static_cast<const PeloTarget*>(callBack_.get()); }
const PeloTarget* PeloEvent::Target() const { return static_cast<const PeloTarget*>(target_.get()); }
const PeloDate* PeloEvent::Date() const { return static_cast<const PeloDate*>(date_.get()); }

// Class operations.

ObjectRef PeloEvent::Clone() const {
  ObjectRef held;
  auto* copy = NewCopy<PeloEvent>(held);
  copy->CopyEventFields(*this);
  return held;
}

// Unequal unless both are events of one type with matching call-backs; then by type.
int32_t PeloEvent::Compare(const PeloObject* other) const {
  const PeloEvent* event = As<PeloEvent>(other);
  if (!event || event->eventType_ != eventType_) return 1;
  const PeloTarget* mine = CallBackTarget();
  const PeloTarget* theirs = event->CallBackTarget();
  // Either both events have a call-back or neither has; one alone makes them unequal before
  // Compare is asked.
  if ((mine == nullptr) != (theirs == nullptr)) return 1;
  if (mine && mine->Compare(theirs) != 0) return 1;
  switch (eventType_) {
    case event_type::kNone:
    case event_type::kPrintTrack:
    case event_type::kDownload:
      return 0;
    case event_type::kTimer:
      // Widened before subtracting: 2147483647 against -1 differs by 2147483648, which 32 bits
      // would turn negative.
      return SignOf(int64_t{timer_} - event->timer_);
    case event_type::kLoadState:
      return SignOf(int64_t{loadState_} - event->loadState_);
    case event_type::kCookie:
      // Without an application ID the event equals just another cookie event that has neither ID.
      // From the next line on, both IDs must be there on both sides, and the application ID
      // decides before the data ID.
      if (!applicationID_) return !dataID_ && !event->applicationID_ && !event->dataID_ ? 0 : 1;
      if (!dataID_ || !event->applicationID_ || !event->dataID_) return 1;
      if (int32_t order = CompareTexts(*applicationID_, *event->applicationID_)) return order;
      return CompareTexts(*dataID_, *event->dataID_);
    default:
      return 1;
  }
}

int32_t PeloEvent::GetStorage() {
  // Counts the fixed part, the storage of both targets and the length of each ID; IDs of 5 and 3
  // characters without targets make 32. The date adds nothing.
  uint64_t storage = kFieldStorage;
  for (ObjectRef* target : {&callBack_, &target_})
    if (*target) storage += static_cast<uint32_t>((*target)->GetStorage());
  for (const std::optional<std::string>* text : {&applicationID_, &dataID_})
    if (*text) storage += (*text)->size();
  return static_cast<int32_t>(static_cast<uint32_t>(storage));
}

// The call-back, the target, the cookie IDs (only when both are there), the date, then
// the numeric fields; sized to what they hold.
std::string PeloEvent::GetStorageText() const {
  // An absent target becomes an empty element, which ReadChildTag passes over, so it is still
  // absent after reading back.
  auto embedded = [](const ObjectRef& object) {
    return object ? EmbedStorageText(object->GetStorageText()) : std::string();
  };
  StorageTextWriter text(GetTypeName());
  text.Field("CallBack", embedded(callBack_)).Field("Target", embedded(target_));
  if (applicationID_ && dataID_)
    text.Field("AppID", EscapeMarkup(*applicationID_)).Field("DataID", EscapeMarkup(*dataID_));
  // The date's own text goes in as it is, not wrapped in a field.
  if (date_) text.Text(date_->GetStorageText());
  text.Field("EventType", eventType_)
      .Field("Timer", timer_)
      .Field("Repeating", int32_t{repeating_ ? 1 : 0})
      .Field("Start", start_)
      .Field("End", end_)
      .Field("LoadState", loadState_)
      .Field("Fitting", fitting_);
  return text.Finish();
}

void PeloEvent::SetFromObject(PeloObject* other) {
  MethodFrame frame(*this, "SetFromObject", MethodFrame::kChanges);
  const PeloEvent* source = As<PeloEvent>(other);
  if (!frame.Require(source)) return;
  CopyEventFields(*source);
}

// The elements read overwrite what they name; nothing is reset first.
void PeloEvent::SetFromString(std::string_view text) {
  MethodFrame frame(*this, "SetFromString", MethodFrame::kChanges);
  AppendMessage(message_level::kState, text);
  AppendMessageNewline(message_level::kState);
  ParseStorageText(text);
  HintChanged();
}

void PeloEvent::ReadChildTag(const LXMLTag& tag) {
  const std::string_view name = tag.Name();
  const std::string_view content = tag.Content();
  struct Field {
    std::string_view name;
    int32_t* value;
  };
  // The numeric fields share one rule: a value that cannot be read leaves the field as it was. A
  // match ends the search, as no name occurs twice.
  const Field fields[] = {{"EventType", &eventType_}, {"Timer", &timer_}, {"Start", &start_},
                          {"End", &end_},             {"LoadState", &loadState_}, {"Fitting", &fitting_}};
  for (const Field& field : fields) {
    if (name != field.name) continue;
    if (std::optional<int32_t> value = ReadInt32(content)) *field.value = *value;
    return;
  }
  if (name == "Repeating") {
    if (std::optional<int32_t> value = ReadInt32(content)) repeating_ = *value != 0;
  } else if (name == "AppID" || name == "DataID") {
    (name == "AppID" ? applicationID_ : dataID_) = std::string(content);
    // Charged at once, because a new ID replaces one whose length was already counted.
    ChargeStrings();
  } else if ((name == "Target" || name == "CallBack") && !content.empty()) {
    auto* target = new PeloTarget(Context());
    ObjectRef held(target);
    // The target gets the event's movie before it reads its text. It takes the old one's place
    // after that, so the old target is held until the new one is filled.
    target->SetMovie(Movie());
    target->SetFromString(content);
    (name == "Target" ? target_ : callBack_) = std::move(held);
  } else if (name == "Date") {
    auto* date = new PeloDate(Context());
    ObjectRef held(date);
    date->SetMovie(Movie());
    // The tag hands over what lies inside the element, so the element is put back around it before
    // the date reads the text.
    const std::string text = "<Date>" + std::string(content) + "</Date>";
    date->SetFromString(text);
    date_ = std::move(held);
  }
}

// The setters.

void PeloEvent::SetCookieEvent(const char* applicationID, const char* dataID) {
  std::optional<std::string> application = PresentString(applicationID);
  std::optional<std::string> data = PresentString(dataID);
  // Each ID that is present replaces the stored one, but the event becomes a cookie event just
  // when both came in this call. An application ID with an empty data ID is stored and leaves the
  // type as it was.
  if (application) applicationID_ = application;
  if (data) dataID_ = data;
  ChargeStrings();
  if (application && data) eventType_ = event_type::kCookie;
  HintChanged();
}

void PeloEvent::SetLoadStateEvent(const PeloTarget* target, int32_t loadState) {
  // A null target keeps the one already stored, while the load state and type change regardless.
  SetTarget(target);
  loadState_ = loadState;
  eventType_ = event_type::kLoadState;
  HintChanged();
}

void PeloEvent::SetDateEvent(const PeloDate* date) {
  // The event clones the date, so later changes to the caller's object do not move it. A null date
  // keeps the stored one; with none stored, CheckDue finds the event not due.
  if (date) date_ = date->Clone();
  eventType_ = event_type::kDate;
  HintChanged();
}

void PeloEvent::SetTimerEvent(int32_t seconds, int32_t repeating) {
  // The seconds are kept unchecked, and counting does not start here: Arm sets the start tick.
  timer_ = seconds;
  repeating_ = repeating != 0;
  eventType_ = event_type::kTimer;
  HintChanged();
}

void PeloEvent::SetCallBack(const PeloTarget* target) {
  // Nothing that Hint answers from changes here, so there is no HintChanged as in the other
  // setters.
  if (target) callBack_ = OwnCopyOf(Context(), Movie(), *target);
}

void PeloEvent::SetDownloadEvent() {
  eventType_ = event_type::kDownload;
  // Lets an event that has already fired for one download fire once more.
  fired_ = false;
  HintChanged();
}

void PeloEvent::SetTarget(const PeloTarget* target) {
  if (target) target_ = OwnCopyOf(Context(), Movie(), *target);
}

void PeloEvent::CopyEventFields(const PeloEvent& source) {
  // Copying onto itself would gain nothing, so it stops before any target is rebuilt.
  if (&source == this) return;
  eventType_ = source.eventType_;
  timer_ = source.timer_;
  repeating_ = source.repeating_;
  start_ = source.start_;
  end_ = source.end_;
  loadState_ = source.loadState_;
  fitting_ = source.fitting_;
  // Both setters ignore null, as the date's line below does, so a source without a target,
  // call-back or date leaves this event's own in place. The state of a run, such as startTick_,
  // fired_ and lastCookieStamp_, is not copied.
  SetTarget(source.Target());
  SetCallBack(source.CallBackTarget());
  // The IDs travel just with a cookie event; other types leave this event's IDs alone.
  if (source.eventType_ == event_type::kCookie) {
    applicationID_ = source.applicationID_;
    dataID_ = source.dataID_;
    ChargeStrings();
  }
  if (source.date_) date_ = source.date_->Clone();
  HintChanged();
}

void PeloEvent::SetPrintJob(int32_t type, int32_t fitting, int32_t start, int32_t end, int32_t printFlags) {
  // The type is stored as given. CheckDue steps a print job for kPrintTrack and kPrintMovie.
  eventType_ = type;
  fitting_ = fitting;
  start_ = start;
  end_ = end;
  printFlags_ = printFlags;
  HintChanged();
}

void PeloEvent::StartRunning(int32_t runningID, host::Movie* movie, uint32_t ticks) {
  SetMovie(movie);
  // From here on LiveMovie answers runningMovie_ instead of the event's own movie, so targets
  // resolve in the movie it runs in.
  running_ = true;
  runningMovie_ = movie;
  runningID_ = runningID;
  Arm(ticks);
}

// Takes the baseline that CheckDue compares with: a cookie counts from its present stamp, a timer
// from this tick. Load states and dates need none, so one already reached is due at the first
// check.
void PeloEvent::Arm(uint32_t ticks) {
  switch (eventType_) {
    case event_type::kCookie: lastCookieStamp_ = CookieStamp(); break;
    case event_type::kDownload: fired_ = false; break;
    case event_type::kTimer: startTick_ = ticks; break;
    default: break;
  }
  HintChanged();
}

// Only a timer can tell ahead when it may be due.
DueHint PeloEvent::Hint() const {
  if (eventType_ != event_type::kTimer) return {};
  const uint64_t period = uint64_t{static_cast<uint32_t>(timer_)} * kTicksPerSecond;
  // 71582788 seconds make 4294967280 ticks, which still fit; one second more exceeds the 32-bit
  // counter and can never elapse. A negative timer, read as unsigned, lands here too.
  if (period > UINT32_MAX) return {startTick_, DueHint::kNever};
  return {startTick_, static_cast<uint32_t>(period)};
}

void PeloEvent::ChargeStrings() {
  ChargeHeldMemory((applicationID_ ? applicationID_->size() : 0) + (dataID_ ? dataID_->size() : 0));
}

// Checking and firing.

host::Movie* PeloEvent::LiveMovie() const { return running_ ? runningMovie_.get() : Movie(); }

// Points the target at the live movie each time before it is resolved, since it was made with the
// movie the event had then. Null when there is no target or no movie, which callers take as
// nothing to resolve.
PeloTarget* PeloEvent::Aimed(const ObjectRef& target) const {
  host::Movie* movie = LiveMovie();
  if (!target || !movie) return nullptr;
  target->SetMovie(movie);
  return static_cast<PeloTarget*>(target.get());
}

uint32_t PeloEvent::CookieStamp() const {
  CookieStore* store = Context() ? Context()->cookieStore : nullptr;
  if (!store || !applicationID_) return 0;
  // An empty data ID is passed as null, like an absent one. Storage text can leave an empty ID,
  // which SetCookieEvent does not store.
  const char* data = dataID_ && !dataID_->empty() ? dataID_->c_str() : nullptr;
  return store->GetCookieWriteTime(applicationID_->c_str(), data);
}

// The load state of the Target's movie, or of the movie that the Target's movie track
// plays (0 when it plays none now); nothing when the Target's movie is not found.
std::optional<int32_t> PeloEvent::WatchedLoadState() const {
  PeloTarget* target = Aimed(target_);
  if (!target) return std::nullopt;
  host::Movie* movie = target->ResolveMovieTarget();
  if (!movie) return std::nullopt;
  TrackRef track = target->ResolveTrackTarget();
  host::Media* media = host::MediaOf(track.track);
  // A movie track is judged by the movie it plays; other tracks, and targets without a track, fall
  // through to the target's movie.
  if (media && media->Type() == kMovieMedia) {
    host::MovieMedia* child = media->AsMovie();
    host::Movie* played = child ? child->ChildMovie() : nullptr;
    return played ? played->LoadState() : 0;
  }
  return movie->LoadState();
}

uint32_t PeloEvent::SecondsNow() const {
  return Context() && Context()->host ? Context()->host->GetClock().SecondsSince1904() : 0;
}

bool PeloEvent::CheckDue(const EventCheck& check) {
  switch (eventType_) {
    case event_type::kPrintTrack:
    case event_type::kPrintMovie:
      // A print job advances as a side effect of being checked and is not reported as due, so it
      // leads to no call-back from here.
      StepPrintJob();
      return false;
    case event_type::kTimer: {
      // Both as unsigned 32-bit counts, the period widened: a period past the tick
      // counter's range (a negative Timer among them) never elapses.
      const uint64_t period = uint64_t{static_cast<uint32_t>(timer_)} * kTicksPerSecond;
      // The unsigned subtraction survives the counter's wrap: from start 4294967290 to tick 594 is
      // 600 ticks, just enough for 10 seconds. A timer of 0 seconds is due at every check.
      if (uint32_t{check.ticks - startTick_} < period) return false;
      // The next period starts at this check, not at the moment it was due: a 600-tick timer
      // started at 0 and checked at 630 is next due at 1230. Periods missed in between are not
      // made up.
      startTick_ = check.ticks;
      finished_ = !repeating_;
      return true;
    }
    case event_type::kCookie: {
      if (!Context() || !Context()->cookieStore) return false;
      const uint32_t stamp = CookieStamp();
      // A different stamp is enough, even an earlier one. It is then taken as the new baseline, so
      // each change is reported once and the event goes on waiting.
      if (stamp == lastCookieStamp_) return false;
      lastCookieStamp_ = stamp;
      finished_ = false;
      return true;
    }
    case event_type::kLoadState: {
      std::optional<int32_t> state = WatchedLoadState();
      // The state has to be at least the one asked for, so a state skipped between two checks is
      // not missed. While the movie cannot be found the event keeps waiting.
      if (!state || *state < loadState_) return false;
      finished_ = true;
      return true;
    }
    case event_type::kDate: {
      // As the date comparison orders the event's date against a local date of now: due
      // once the date's seconds are not after now's, whatever its zone.
      const PeloDate* date = Date();
      if (!date || date->Time() > platform::LongDateTime{SecondsNow()}) return false;
      finished_ = true;
      return true;
    }
    case event_type::kDownload:
      // Once fired, the transfer is not asked about again; otherwise a finished download would be
      // due at every check. Arm and SetDownloadEvent clear the mark.
      if (fired_ || !TransferFinished(check.globals)) return false;
      fired_ = true;
      return true;
    default:
      return false;
  }
}

std::optional<RunningEvent::CallBack> PeloEvent::ResolveCallBack() {
  PeloTarget* callBack = Aimed(callBack_);
  if (!callBack) return std::nullopt;
  TrackRef track = callBack->ResolveTrackTarget();
  // A call-back needs a track to go to. Without one, or without a target or live movie, there is
  // none to make.
  if (!track) return std::nullopt;
  return CallBack{track.track, callBack->ResolveSpriteTarget(), callBack->ResolveEventID()};
}

}  // namespace pelo
