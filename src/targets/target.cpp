/*
 * Holds the selectors for something inside a movie, resolves them to a movie, a track and a sprite
 * ID, and exposes both as commands. Setters clear their own level and those below it before
 * storing a new selector. Lookups run the other way: a sprite lookup asks for the track, and a
 * track lookup asks for the movie. Results stay in resolved_, and several getters use them to fill
 * selectors that are still unset, so reading a target can change what it stores. Movie targets
 * form an owned chain, which is cloned, compared and counted in loops but resolved by recursion.
 */
#include "targets/target.h"

#include <algorithm>

#include "component/command.h"
#include "objects/object_context.h"
#include "objects/storage_text.h"
#include "objects/text_output.h"
#include "pelo/platform/fourcc.h"

namespace pelo {

namespace {

using platform::FourCC;

// The media type that a movie target's track must have before ResolveMovieTarget looks for a child
// movie in it.
constexpr uint32_t kMovieMedia = FourCC("moov");
constexpr size_t kMaxName = 255;  // a track's 'name' user data, a movie name

// The error targets report of their own.
constexpr std::string_view kCouldNotResolveTarget = "Could not resolve target";

// A name as a selector holds it: a C string, absent for none.
std::optional<std::string> NameOf(const char* name) {
  // Null and "" stay different: null gives no name, "" a name that is present but empty.
  // GetNameOfTrack, for example, asks the track for its name only in the first case. The test also
  // keeps a null pointer out of the string constructor.
  return name ? std::optional<std::string>(name) : std::nullopt;
}

// For selecting, an empty name counts as none. Code that must tell absent from empty tests the
// optional itself.
bool IsSet(const std::optional<std::string>& name) { return name && !name->empty(); }

// The rows that the calling movie's controller takes part in: external movies are asked
// for through it.
void SetMovieNamed(Command& command, PeloTarget& target) {
  // Parameter 0 is the target, so the command's own arguments start at 1.
  target.SetMovieNamed(command.String(1), command.target.controller);
}
void SetMovieID(Command& command, PeloTarget& target) { target.SetMovieID(command.Integer(1), command.target.controller); }
void GetIDOfMovie(Command& command, PeloTarget& target) {
  command.WriteNumber(1, static_cast<float>(target.GetIDOfMovie(command.target.controller)));
}
void GetNameOfMovie(Command& command, PeloTarget& target) {
  command.WriteString(1, target.GetNameOfMovie(command.target.controller));
}
void SetMovieTarget(Command& command, PeloTarget& target) { target.SetMovieTarget(command.GetObject<PeloTarget>(1)); }

// Parameter 0 of each row is the target itself. The last character of the codes climbs by one
// ASCII position per row, which is why ':' follows '9' and 'A' follows '@'. Most rows bind a
// member function through a template; the handlers written out above serve the rows that also need
// the calling movie's controller or an object argument.
const ClassCommand<PeloTarget> kTargetCommands[] = {
    {FourCC("W311"), "SetTrackOfIndex", "nn", "target index", &Call<&PeloTarget::SetTrackOfIndex>},
    {FourCC("W312"), "SetTrackOfID", "nn", "target track-id", &Call<&PeloTarget::SetTrackOfID>},
    {FourCC("W313"), "SetTrackNamed", "ns", "target name", &Call<&PeloTarget::SetTrackNamed>},
    {FourCC("W314"), "SetIndexedTrackOfType", "nnn", "target index-of-type media-type", &Call<&PeloTarget::SetIndexedTrackOfType>},
    {FourCC("W315"), "SetSpriteOfID", "nn", "target sprite-id", &Call<&PeloTarget::SetSpriteOfID>},
    {FourCC("W316"), "SetSpriteOfIndex", "nn", "target sprite-index", &Call<&PeloTarget::SetSpriteOfIndex>},
    {FourCC("W317"), "SetSpriteNamed", "ns", "target name", &Call<&PeloTarget::SetSpriteNamed>},
    {FourCC("W318"), "SetEventID", "nn", "target event-id", &Call<&PeloTarget::SetEventID>},
    {FourCC("W319"), "SetMovieNamed", "ns", "target movie-name", &SetMovieNamed},
    {FourCC("W31:"), "SetMovieID", "nn", "target movie-id", &SetMovieID},
    {FourCC("W31;"), "SetTweenID", "nn", "target tween-id", &Call<&PeloTarget::SetTweenID>},
    {FourCC("W31<"), "CanResolve", "nn", "target result", &WriteNumberOf<&PeloTarget::CanResolve>},
    {FourCC("W31="), "GetIndexOfTrack", "nn", "target result", &WriteNumberOf<&PeloTarget::GetIndexOfTrack>},
    {FourCC("W31>"), "GetIDOfTrack", "nn", "target result", &WriteNumberOf<&PeloTarget::GetIDOfTrack>},
    {FourCC("W31?"), "GetTypeOfTrack", "nn", "target result", &WriteStringOf<&PeloTarget::GetTypeOfTrack>},
    {FourCC("W31@"), "GetIndexOfType", "nn", "target result", &WriteNumberOf<&PeloTarget::GetIndexOfType>},
    {FourCC("W31A"), "GetIDOfSprite", "nn", "target result", &WriteNumberOf<&PeloTarget::GetIDOfSprite>},
    {FourCC("W31B"), "GetIndexOfSprite", "nn", "target result", &WriteNumberOf<&PeloTarget::GetIndexOfSprite>},
    {FourCC("W31C"), "GetEventID", "nn", "target result", &WriteNumberOf<&PeloTarget::GetEventID>},
    {FourCC("W31D"), "GetTweenID", "nn", "target result", &WriteNumberOf<&PeloTarget::TweenID>},
    {FourCC("W31E"), "GetIDOfMovie", "nn", "target result", &GetIDOfMovie},
    {FourCC("W31F"), "GetNameOfTrack", "nn", "target result", &WriteStringOf<&PeloTarget::GetNameOfTrack>},
    {FourCC("W31G"), "GetNameOfSprite", "nn", "target result", &WriteStringOf<&PeloTarget::GetNameOfSprite>},
    {FourCC("W31H"), "GetNameOfMovie", "nn", "target result", &GetNameOfMovie},
    {FourCC("W31I"), "SetMovieTarget", "nn", "target movie-target", &SetMovieTarget},
};

}  // namespace

constexpr ClassDescription PeloTarget::kDescription =
    DescribeClass<PeloTarget>({'3', PeloTarget::kTypeCode, 0x12, "Target", "Target", "TARGET::", 1}, kTargetCommands);

// Class operations.

ObjectRef PeloTarget::Clone() const { return CloneChain(kMaxMovieTargetChain); }

// Copies the target and at most `levels` movie targets of its chain, one level after the
// other, so that copying a chain takes no stack.
ObjectRef PeloTarget::CloneChain(int levels) const {
  // With levels = 2 and a chain A, B, C, D this copies A, B and C and leaves D out. Each new level
  // is owned by the copy above it, and the top one by the returned reference, so the raw pointer
  // used to walk down stays valid.
  ObjectRef top = CloneLevel();
  auto* copy = static_cast<PeloTarget*>(top.get());
  for (const PeloTarget* level = MovieTarget(); level && levels > 0; level = level->MovieTarget(), --levels) {
    copy->movieTarget_ = level->CloneLevel();
    copy = static_cast<PeloTarget*>(copy->movieTarget_.get());
  }
  return top;
}

// Must stop at the same depth as Clone, or the bytes would not match what is copied. The count
// starts at 1 for the target itself, so the loop admits up to kMaxMovieTargetChain movie targets.
uint64_t PeloTarget::BytesInCopy() const {
  uint64_t bytes = OwnCost() + HeldMemory();
  size_t levels = 1;
  for (const PeloTarget* level = MovieTarget(); level && levels <= kMaxMovieTargetChain; level = level->MovieTarget()) {
    bytes += level->OwnCost() + level->HeldMemory();
    ++levels;
  }
  return bytes;
}

// Sums all three names from scratch instead of tracking differences, so it can be called after any
// change. A name changed without a call here leaves the charged memory out of date.
void PeloTarget::RechargeNames() {
  uint64_t bytes = 0;
  for (const std::optional<std::string>* name : {&trackName_, &spriteName_, &movieName_})
    if (*name) bytes += platform::HeapBytesOf(**name);
  ChargeHeldMemory(bytes);
}

// Gives 1 for a target without a movie target and at most kMaxMovieTargetChain + 1 for a full
// chain.
size_t PeloTarget::ObjectsInCopy() const {
  size_t objects = 1;
  for (const PeloTarget* level = MovieTarget(); level && objects <= kMaxMovieTargetChain; level = level->MovieTarget())
    ++objects;
  return objects;
}

// The target without its movie target; the caches start empty.
ObjectRef PeloTarget::CloneLevel() const {
  ObjectRef held;
  auto* copy = NewCopy<PeloTarget>(held);
  copy->trackIndex_ = trackIndex_;
  copy->trackID_ = trackID_;
  copy->trackType_ = trackType_;
  copy->typeIndex_ = typeIndex_;
  copy->spriteIndex_ = spriteIndex_;
  copy->spriteID_ = spriteID_;
  copy->eventID_ = eventID_;
  copy->tweenID_ = tweenID_;
  copy->movieID_ = movieID_;
  copy->trackName_ = trackName_;
  copy->spriteName_ = spriteName_;
  copy->movieName_ = movieName_;
  // Only the pointer is copied, so the copy asks the same controller for external movies.
  copy->hostController_ = hostController_;
  // The names were assigned directly, so the copy has to count them for itself.
  copy->RechargeNames();
  return held;
}

// The cast needs no check because movieTarget_ is only ever assigned the result of CloneLevel or
// CloneChain, or null.
const PeloTarget* PeloTarget::MovieTarget() const { return static_cast<const PeloTarget*>(movieTarget_.get()); }

// Compares level by level down both chains of movie targets.
int32_t PeloTarget::Compare(const PeloObject* other) const {
  // Anything that is not a target compares as different, with this one placed after it. Resolved
  // objects and the controller take no part in the order.
  const PeloTarget* theirs = As<PeloTarget>(other);
  if (!theirs) return 1;
  // The body returns as soon as one side runs out, so the step to the next level always has two
  // non-null pointers. If the first levels are equal and only this target has a movie target, the
  // second round returns 1.
  for (const PeloTarget* mine = this; mine || theirs; mine = mine->MovieTarget(), theirs = theirs->MovieTarget()) {
    // The shorter chain first, as a missing name comes before a name.
    if (!mine || !theirs) return mine ? 1 : -1;
    if (int32_t order = mine->CompareLevel(*theirs)) return order;
  }
  return 0;
}

// The selectors and names of two targets, leaving their movie targets aside.
int32_t PeloTarget::CompareLevel(const PeloTarget& target) const {
  // The first difference in this order decides: track index 2 against 3 gives -1 whatever the
  // later fields hold. Both arrays must list the fields in the same order.
  const int32_t mine[] = {trackIndex_, trackID_, static_cast<int32_t>(trackType_), typeIndex_, spriteIndex_,
                          spriteID_,   eventID_, tweenID_,                         movieID_};
  const int32_t theirs[] = {target.trackIndex_, target.trackID_,     static_cast<int32_t>(target.trackType_),
                            target.typeIndex_,  target.spriteIndex_, target.spriteID_,
                            target.eventID_,    target.tweenID_,     target.movieID_};
  for (size_t i = 0; i < std::size(mine); ++i)
    if (mine[i] != theirs[i]) return mine[i] < theirs[i] ? -1 : 1;
  for (auto [a, b] : {std::pair{&trackName_, &target.trackName_}, std::pair{&spriteName_, &target.spriteName_},
                      std::pair{&movieName_, &target.movieName_}}) {
    // An absent name sorts before a present one, even an empty one.
    if (a->has_value() != b->has_value()) return a->has_value() ? 1 : -1;
    if (*a && **a != **b) return **a < **b ? -1 : 1;
  }
  return 0;
}

// A base of 44 plus, for each name present, its length and one more byte. A three-character track
// name alone gives 44 + 4 = 48, and a name that is present but empty still adds 1.
int32_t PeloTarget::GetStorage() {
  MethodFrame frame(*this, "GetStorage", MethodFrame::kReads);
  uint32_t storage = 44;
  for (const std::optional<std::string>* name : {&trackName_, &spriteName_, &movieName_})
    if (*name) storage += static_cast<uint32_t>((*name)->size()) + 1;
  return static_cast<int32_t>(storage);
}

// Numbers are written even when zero, but empty names are left out, so after reading the text back
// an empty name is absent. The movie target and the controller are not written.
std::string PeloTarget::GetStorageText() const {
  StorageTextWriter text(GetTypeName());
  if (IsSet(trackName_)) text.Field("TrackName", EscapeMarkup(*trackName_));
  if (IsSet(spriteName_)) text.Field("SpriteName", EscapeMarkup(*spriteName_));
  if (IsSet(movieName_)) text.Field("MovieName", EscapeMarkup(*movieName_));
  // The media type is written as a signed number, not as four characters.
  text.Field("TrackIndex", trackIndex_)
      .Field("TrackID", trackID_)
      .Field("TrackType", static_cast<int32_t>(trackType_))
      .Field("TypeIndex", typeIndex_)
      .Field("SpriteIndex", spriteIndex_)
      .Field("SpriteID", spriteID_)
      .Field("EventID", eventID_)
      .Field("TweenID", tweenID_)
      .Field("MovieID", movieID_);
  return text.Finish();
}

void PeloTarget::SetFromObject(PeloObject* other) {
  MethodFrame frame(*this, "SetFromObject", MethodFrame::kChanges);
  const PeloTarget* source = As<PeloTarget>(other);
  if (!frame.Require(source)) return;
  // Copying from itself would only rebuild the chain and drop the resolved sprite.
  if (source == this) return;
  trackIndex_ = source->trackIndex_;
  trackID_ = source->trackID_;
  trackType_ = source->trackType_;
  typeIndex_ = source->typeIndex_;
  spriteIndex_ = source->spriteIndex_;
  spriteID_ = source->spriteID_;
  eventID_ = source->eventID_;
  tweenID_ = source->tweenID_;
  movieID_ = source->movieID_;
  trackName_ = source->trackName_;
  spriteName_ = source->spriteName_;
  movieName_ = source->movieName_;
  hostController_ = source->hostController_;
  // The source's movie target is itself the first level below this one, so one level less is asked
  // for beneath it and the chain stays within its limit.
  movieTarget_ = source->movieTarget_ ? source->MovieTarget()->CloneChain(kMaxMovieTargetChain - 1) : nullptr;
  // Unlike a clone, this takes over the resolved movie and track and leaves only the sprite to be
  // looked up again.
  resolved_ = source->resolved_;
  resolved_.Forget(Resolution::kSprite);
  RechargeNames();
}

// The movie target and the host callback stay: they are not part of the storage text.
void PeloTarget::SetFromString(std::string_view text) {
  // Everything the text can hold is reset first, so a field missing from it ends up zero or absent
  // instead of keeping its old value. Forgetting from the movie level also drops the track and the
  // sprite.
  SetFromStringFrame frame(*this, text);
  trackName_.reset();
  spriteName_.reset();
  movieName_.reset();
  trackIndex_ = trackID_ = typeIndex_ = spriteIndex_ = spriteID_ = eventID_ = tweenID_ = movieID_ = 0;
  trackType_ = 0;
  resolved_.Forget(Resolution::kMovie);
  ParseStorageText(text);
  // Has to follow the parsing, which is what sets the names.
  RechargeNames();
}

void PeloTarget::ReadChildTag(const LXMLTag& tag) {
  const std::string_view name = tag.Name();
  const std::string_view content = tag.Content();
  // The media type is read as the signed number it is written as.
  int32_t trackType = static_cast<int32_t>(trackType_);
  const bool numeric = ReadNamedField<int32_t>(
      tag, {{"TrackIndex", &trackIndex_}, {"TrackID", &trackID_}, {"TrackType", &trackType}, {"TypeIndex", &typeIndex_},
            {"SpriteIndex", &spriteIndex_}, {"SpriteID", &spriteID_}, {"EventID", &eventID_}, {"TweenID", &tweenID_},
            {"MovieID", &movieID_}});
  trackType_ = static_cast<uint32_t>(trackType);
  if (numeric) return;
  if (name == "TrackName") {
    trackName_ = std::string(content);
  } else if (name == "SpriteName") {
    spriteName_ = std::string(content);
  } else if (name == "MovieName") {
    movieName_ = std::string(content);
  }
}

// Predicates.

bool PeloTarget::IsTrackTarget() const {
  // The kinds exclude one another. Track ID 3 with sprite ID 7 is a sprite target and not a track
  // target; adding an event ID makes it neither.
  return (trackIndex_ != 0 || trackID_ != 0 || trackType_ != 0 || IsSet(trackName_)) && !IsSpriteTarget() &&
         eventID_ == 0 && tweenID_ == 0;
}

// Resolution.

host::Movie* PeloTarget::ResolveMovieTarget() {
  // A movie target takes precedence over a movie ID or name. Without one, the object's own movie
  // is used when no external movie is named or there is no controller to ask. These returns come
  // before the cache, so the object's own movie is read afresh on each call.
  if (!movieTarget_) {
    if (movieID_ == 0 && !IsSet(movieName_)) return Movie();
    if (!hostController_) return Movie();
  }
  if (host::Movie* cached = resolved_.Movie()) return cached;
  if (movieTarget_) {
    // Each level of the chain resolves the one below it: the chain's limit bounds the depth.
    auto* owner = static_cast<PeloTarget*>(movieTarget_.get());
    // The movie target searches from the movie this object belongs to, so it is handed over before
    // each lookup. With a chain this, A, B, B picks a movie track in that movie, A picks one in
    // B's child movie, and this target works in A's child movie.
    owner->SetMovie(Movie());
    host::Media* media = host::MediaOf(owner->ResolveTrack());
    host::MovieMedia* child = media && media->Type() == kMovieMedia ? media->AsMovie() : nullptr;
    // A null result is stored too, but it reads as not cached, so a failed lookup is tried again
    // on the next call.
    resolved_.SetMovie(child ? child->ChildMovie() : nullptr);
  } else {
    std::optional<host::Controller::ExternalMovie> found;
    if (movieID_ != 0)
      found = hostController_->FindMovieWithID(movieID_);
    else
      found = hostController_->FindMovieNamed(std::string_view(*movieName_).substr(0, kMaxName));
    resolved_.SetMovie(found ? found->movie : nullptr);
  }
  return resolved_.Movie();
}

// Returns false for callers that want to pass it on; the resolvers here ignore it and return their
// own empty value.
bool PeloTarget::ReportResolutionFailure(MethodFrame& frame) {
  frame.Error(kCouldNotResolveTarget);
  return false;
}

host::Track* PeloTarget::FindTrack(host::Movie& movie) const {
  host::Track* track = nullptr;
  // The selectors are tried in a fixed order: ID, then index, then name. A non-zero ID that
  // matches no track does not fall back to the index or the name.
  if (trackID_ != 0) {
    track = movie.TrackByID(trackID_);
  } else if (trackIndex_ != 0) {
    track = movie.TrackAt(trackIndex_);
  } else if (IsSet(trackName_)) {
    track = movie.TrackNamed(*trackName_);
  }
  // Independently of the above, a media type and an index of that type win.
  if (trackType_ != 0 && typeIndex_ != 0) {
    // Clearing the earlier find means that a type with too few tracks gives no track at all, even
    // when an ID had matched. For tracks sound, video, video and the second video track, seen
    // reaches 1 at index 2 and 2 at index 3, so track 3 is returned.
    track = nullptr;
    int32_t seen = 0;
    const int32_t count = movie.TrackCount();
    for (int32_t index = 1; index <= count; ++index) {
      host::Track* candidate = movie.TrackAt(index);
      host::Media* media = host::MediaOf(candidate);
      if (media && media->Type() == trackType_ && ++seen == typeIndex_) {
        track = candidate;
        break;
      }
    }
  }
  return track;
}

TrackRef PeloTarget::ResolveTrackTarget() {
  MethodFrame frame(*this, "ResolveTrackTarget", MethodFrame::kReads);
  // An entry counts only while both its track and its movie still exist; otherwise the search runs
  // again from the selectors.
  if (TrackRef cached = resolved_.Track()) return cached;
  host::Movie* movie = ResolveMovieTarget();
  host::Track* track = movie ? FindTrack(*movie) : nullptr;
  if (!track) {
    ReportResolutionFailure(frame);
    return {};
  }
  // Storing a track drops the resolved sprite, since sprite IDs belong to the media of one track,
  // but keeps the resolved movie.
  resolved_.SetTrack({movie, track});
  return {movie, track};
}

int32_t PeloTarget::ResolveSpriteTarget() {
  MethodFrame frame(*this, "ResolveSpriteTarget", MethodFrame::kReads);
  if (int32_t cached = resolved_.Sprite()) return cached;
  // When the track itself cannot be resolved, the error is reported both by that lookup and by
  // this one.
  host::Media* media = host::MediaOf(ResolveTrack());
  if (!media) {
    ReportResolutionFailure(frame);
    return 0;
  }
  host::SpriteMedia* sprites = media->AsSprite();
  int32_t id = 0;
  if (spriteID_ != 0) {
    // An ID is accepted only if the media knows an index for it, so a sprite that is not there is
    // never remembered.
    if (sprites && sprites->SpriteIndexOfID(spriteID_) != 0) id = spriteID_;
  } else if (spriteIndex_ != 0) {
    if (sprites) id = sprites->SpriteIDOfIndex(static_cast<int16_t>(spriteIndex_));
  } else if (IsSet(spriteName_) && sprites) {
    id = sprites->SpriteIDNamed(*spriteName_);
  }
  // 0 stands for no sprite throughout, so media that is not sprite media and a lookup that finds
  // nothing both end here.
  if (id == 0) {
    ReportResolutionFailure(frame);
    return 0;
  }
  resolved_.SetSprite(id);
  return id;
}

// Setters.

void PeloTarget::ClearTrackSelectors() {
  // The resolved movie is kept, because the next track is looked for in the same movie. Sprites
  // depend on the track, so they are cleared as well.
  trackIndex_ = trackID_ = typeIndex_ = 0;
  trackType_ = 0;
  trackName_.reset();
  resolved_.Forget(Resolution::kTrack);
  ClearSpriteSelectors();
}

// The end of every clearing of selectors, so the names are counted again here.

void PeloTarget::ClearSpriteSelectors() {
  spriteID_ = spriteIndex_ = 0;
  spriteName_.reset();
  resolved_.Forget(Resolution::kSprite);
  // The event and the tween are below the sprite, so a new sprite or track selector drops them
  // too.
  eventID_ = tweenID_ = 0;
  RechargeNames();
}

// Everything below the movie: its selectors, the host callback and what was resolved.
void PeloTarget::ClearBelowMovie() {
  // The movie target is not touched here; only SetMovieTarget and SetFromObject replace it.
  movieID_ = 0;
  movieName_.reset();
  hostController_ = nullptr;
  resolved_.Forget(Resolution::kMovie);
  ClearTrackSelectors();
}

// The setters of one level's selectors: that level's selectors and those below it are
// cleared with what was resolved of them, `set` sets the new one, and a track or sprite
// is resolved at once, so that one that cannot be is reported when it is set.
template <class Set>
void PeloTarget::SetSelector(const char* method, Resolution::Level level, Set set) {
  MethodFrame frame(*this, method, MethodFrame::kChanges);
  switch (level) {
    case Resolution::kMovie: ClearBelowMovie(); break;
    case Resolution::kTrack: ClearTrackSelectors(); break;
    case Resolution::kSprite: ClearSpriteSelectors(); break;
  }
  set();
  // Clearing counted the names before the new one was set, so they are counted again.
  RechargeNames();
  // A movie selector is not looked up here; it is resolved when something first needs the movie.
  if (level == Resolution::kTrack) ResolveTrackTarget();
  if (level == Resolution::kSprite) ResolveSpriteTarget();
}

void PeloTarget::SetTrackOfIndex(int32_t index) {
  SetSelector("SetTrackOfIndex", Resolution::kTrack, [&] { trackIndex_ = index; });
}
void PeloTarget::SetTrackOfID(int32_t id) {
  SetSelector("SetTrackOfID", Resolution::kTrack, [&] { trackID_ = id; });
}
void PeloTarget::SetTrackNamed(const char* name) {
  SetSelector("SetTrackNamed", Resolution::kTrack, [&] { trackName_ = NameOf(name); });
}
void PeloTarget::SetIndexedTrackOfType(int32_t index, uint32_t mediaType) {
  // Both values are needed: the search by type runs only when neither is zero.
  SetSelector("SetIndexedTrackOfType", Resolution::kTrack, [&] {
    typeIndex_ = index;
    trackType_ = mediaType;
  });
}
void PeloTarget::SetSpriteOfID(int32_t id) {
  SetSelector("SetSpriteOfID", Resolution::kSprite, [&] { spriteID_ = id; });
}
void PeloTarget::SetSpriteOfIndex(int32_t index) {
  SetSelector("SetSpriteOfIndex", Resolution::kSprite, [&] { spriteIndex_ = index; });
}
void PeloTarget::SetSpriteNamed(const char* name) {
  SetSelector("SetSpriteNamed", Resolution::kSprite, [&] { spriteName_ = NameOf(name); });
}

// The event a target stands for is set beside its selectors.
void PeloTarget::SetEventID(int32_t id) {
  // The sprite selectors and the resolved sprite stay, so the event keeps its sprite. While the
  // event ID is non-zero, the target no longer counts as a sprite or a track target. An event and
  // a tween exclude each other, hence the reset.
  MethodFrame frame(*this, "SetEventID", MethodFrame::kChanges);
  eventID_ = id;
  tweenID_ = 0;
}

void PeloTarget::SetMovieNamed(const char* name, host::Controller* controller) {
  SetSelector("SetMovieNamed", Resolution::kMovie, [&] {
    hostController_ = controller;
    movieName_ = NameOf(name);
  });
}
void PeloTarget::SetMovieID(int32_t id, host::Controller* controller) {
  SetSelector("SetMovieID", Resolution::kMovie, [&] {
    hostController_ = controller;
    movieID_ = id;
  });
}

// The tween a target stands for is set beside its selectors.
void PeloTarget::SetTweenID(int32_t id) {
  MethodFrame frame(*this, "SetTweenID", MethodFrame::kChanges);
  // Must come before the assignment, because it zeroes the tween ID along with the event ID.
  // Unlike SetEventID, this drops the sprite selectors.
  ClearSpriteSelectors();
  tweenID_ = id;
}

// Null removes the movie target. The target's other selectors are cleared in either case.
void PeloTarget::SetMovieTarget(const PeloTarget* movieTarget) {
  MethodFrame frame(*this, "SetMovieTarget", MethodFrame::kChanges);
  // Made before the old one goes: the given target may be this one's own movie target.
  // With the given target on top, the chain keeps its limit: its bottom is left out.
  ObjectRef copy = movieTarget ? movieTarget->CloneChain(kMaxMovieTargetChain - 1) : nullptr;
  ClearBelowMovie();
  movieTarget_ = std::move(copy);
}

// Readers.

bool PeloTarget::CanResolve() {
  // The most specific kind is tested first, and only that one is resolved. A target with an event
  // or tween ID skips the first two tests, so if it also names a movie, the answer depends on that
  // movie alone. A failing track or sprite lookup reports its error here as well.
  if (IsSpriteTarget()) return ResolveSpriteTarget() != 0;
  if (IsTrackTarget()) return ResolveTrack() != nullptr;
  if (movieID_ != 0 || movieName_) return ResolveMovieTarget() != nullptr;
  if (eventID_ != 0) return true;
  return tweenID_ != 0;
}

// Uses only a track that is already resolved and never starts a lookup. The index found is stored
// as a selector: a target set by ID 7 whose track is third then has both ID 7 and index 3.
int32_t PeloTarget::GetIndexOfTrack() {
  TrackRef resolved = resolved_.Track();
  if (trackIndex_ == 0 && resolved) {
    const int32_t count = resolved.movie->TrackCount();
    for (int32_t index = 1; index <= count; ++index) {
      if (resolved.movie->TrackAt(index) == resolved.track) {
        trackIndex_ = index;
        break;
      }
    }
  }
  return trackIndex_;
}

int32_t PeloTarget::GetIDOfTrack() {
  if (trackID_ == 0) {
    // An unresolved track gives a null pointer here, so the result stays 0.
    if (host::Track* track = resolved_.Track().track) trackID_ = track->ID();
  }
  return trackID_;
}

// Finds the track's media type and its place among the movie's tracks of that type.
void PeloTarget::ResolveTypeOfTrack() {
  TrackRef resolved = ResolveTrackTarget();
  host::Media* media = host::MediaOf(resolved.track);
  // Covers a failed lookup as well: type and index keep their values.
  if (!media) return;
  trackType_ = media->Type();
  int32_t seen = 0;
  const int32_t count = resolved.movie->TrackCount();
  for (int32_t index = 1; index <= count; ++index) {
    host::Track* candidate = resolved.movie->TrackAt(index);
    host::Media* candidateMedia = host::MediaOf(candidate);
    // Only tracks of the same type are counted. For tracks sound, video, video with the third one
    // resolved, the index of its type becomes 2.
    if (!candidateMedia || candidateMedia->Type() != trackType_) continue;
    ++seen;
    if (candidate == resolved.track) {
      typeIndex_ = seen;
      break;
    }
  }
}

// Resolves the track if it has to, so it can report a failure, whereas GetIndexOfType fills its
// value only from a track already resolved. An unknown type gives an empty string.
std::string PeloTarget::GetTypeOfTrack() {
  if (trackType_ == 0) ResolveTypeOfTrack();
  return trackType_ == 0 ? std::string() : platform::FourCCToText(trackType_);
}

int32_t PeloTarget::GetIndexOfType() {
  if (typeIndex_ == 0 && resolved_.Track()) ResolveTypeOfTrack();
  return typeIndex_;
}

int32_t PeloTarget::GetIDOfSprite() {
  // Stays 0 until a sprite has been resolved.
  if (spriteID_ == 0) spriteID_ = resolved_.Sprite();
  return spriteID_;
}

int32_t PeloTarget::GetIndexOfSprite() {
  if (spriteIndex_ != 0) return spriteIndex_;
  if (const int32_t sprite = resolved_.Sprite()) {
    // A resolved sprite implies a resolved track, so ResolveTrack answers from what is remembered.
    if (host::SpriteMedia* sprites = host::SpriteMediaOf(ResolveTrack()))
      spriteIndex_ = sprites->SpriteIndexOfID(sprite);
  }
  return spriteIndex_;
}

int32_t PeloTarget::GetIDOfMovie(host::Controller* current) {
  if (movieID_ == 0 && ResolveMovieTarget()) {
    // The calling controller stands in only when none was set, and it is then kept for later
    // calls. If it has no ID to give, value_or leaves the movie ID at 0.
    if (!hostController_) hostController_ = current;
    if (hostController_) movieID_ = hostController_->MovieID().value_or(movieID_);
  }
  return movieID_;
}

std::string PeloTarget::GetNameOfTrack() {
  // A name that was set, even to an empty string, is returned as it is. Otherwise the resolved
  // track's name, cut to 255 characters, is stored and counted as held memory.
  if (!trackName_) {
    if (host::Track* track = resolved_.Track().track) trackName_ = track->Name().substr(0, kMaxName);
    RechargeNames();
  }
  return trackName_.value_or(std::string());
}

std::string PeloTarget::GetNameOfSprite() {
  if (spriteName_) return *spriteName_;
  if (const int32_t sprite = resolved_.Sprite()) {
    if (host::SpriteMedia* sprites = host::SpriteMediaOf(ResolveTrack())) spriteName_ = sprites->SpriteName(sprite);
    RechargeNames();
  }
  return spriteName_.value_or(std::string());
}

std::string PeloTarget::GetNameOfMovie(host::Controller* current) {
  // Needs no resolved movie, only a controller. The first call without one keeps the caller's.
  if (!movieName_) {
    if (!hostController_) hostController_ = current;
    if (hostController_) {
      if (std::optional<std::string> name = hostController_->MovieName()) movieName_ = name->substr(0, kMaxName);
      RechargeNames();
    }
  }
  return movieName_.value_or(std::string());
}

// The text operations, on the text track the target resolves to.

std::optional<std::string> PeloTarget::GetObjectText() {
  TrackRef out = ResolveTrackTarget();
  // Nothing is returned when the track cannot be resolved; the lookup has reported it by then.
  return out ? GetTrackText(out.movie, out.track) : std::nullopt;
}

void PeloTarget::AppendTextToObject(std::string_view text) {
  if (TrackRef out = ResolveTrackTarget()) AppendTextToTrack(out.movie, out.track, text);
}

void PeloTarget::SetObjectTextFromString(std::string_view text) {
  if (TrackRef out = ResolveTrackTarget()) SetTrackText(out.movie, out.track, text);
}

void PeloTarget::AppendObjectTextFrom(PeloObject* source) {
  TrackRef out = ResolveTrackTarget();
  if (!out) return;
  // The namespace is spelled out because the member of the same name would hide the free function.
  // A source without text appends nothing.
  if (std::optional<std::string> bytes = pelo::GetObjectText(source)) AppendTextToTrack(out.movie, out.track, *bytes);
}

void PeloTarget::SetObjectTextFrom(PeloObject* source) {
  // Read before the track is resolved and written: the source may be this target.
  std::optional<std::string> bytes = pelo::GetObjectText(source);
  // A source without text empties the track's text here, while appending from such a source leaves
  // it alone.
  if (TrackRef out = ResolveTrackTarget()) SetTrackText(out.movie, out.track, bytes.value_or(std::string()));
}

}  // namespace pelo
