/*
 * Builds movies and their tracks from parsed statements and answers questions about time, place
 * and content. A movie owns its tracks and indexes them by ID and name; a track owns one media
 * object, if its kind has one, and an edit list that maps movie time to media time. Tracks are
 * added first, and EndDescription then makes their samples and edits, so questions about time
 * depend on it having run. Edits and time lookups made through the host interface are also written
 * to the track's call record. Movies can share one live track count, which limits how many tracks
 * NewTrack may make.
 */
#include "player/model/movie.h"

#include <algorithm>
#include <limits>

#include "pelo/platform/big_endian.h"
#include "pelo/platform/fourcc.h"
#include "player/model/conversions.h"
#include "player/model/description.h"
#include "player/model/properties.h"
#include "player/model/vr_world.h"

namespace pelo::player {

namespace {

using platform::FourCC;

constexpr uint32_t kPrintUserData = FourCC("Prnt");
constexpr uint32_t kNameUserData = FourCC("name");
// One in 16.16 fixed point, so 0x8000 would be half speed.
constexpr host::Fixed kRateOne = 0x10000;

// What a track shows with: the mode and colour it gives, else the default for a media
// that draws; sound draws nothing, and nor does another type without a mode of its own.
std::optional<host::GraphicsMode> GraphicsModeOf(const TrackStatement& track) {
  // Either value alone is enough: a colour without a mode takes the default mode, and a mode
  // without a colour takes the default OpColor.
  if (track.mode || track.color) {
    OpColor color = track.color.value_or(OpColor{});
    return host::GraphicsMode{track.mode.value_or(kDefaultGraphicsMode.mode), color.red, color.green, color.blue};
  }
  if (track.kind == TrackKind::kSound || track.kind == TrackKind::kOther) return std::nullopt;
  return kDefaultGraphicsMode;
}

// Rounds before pinning, so a size too large for a coordinate ends at the limit instead of
// wrapping. 0x01400000 gives 320.
int16_t WholePixels(host::Fixed value) { return platform::PinToCoordinate(platform::RoundFixedToWhole(value)); }

}  // namespace

// ---- tracks ----

std::optional<platform::Rect> PlayerTrack::PlacedBounds() const {
  // Gives nothing for a track without dimensions or with a width or height of zero or less, so
  // callers can skip tracks that take up no space.
  std::optional<std::pair<host::Fixed, host::Fixed>> dimensions = Dimensions();
  if (!dimensions) return std::nullopt;
  auto [width, height] = *dimensions;
  if (width <= 0 || height <= 0) return std::nullopt;
  // Rect runs top, left, bottom, right, which is why the height comes before the width. The
  // track's matrix then moves the rectangle from the track's own space into the movie's.
  platform::Rect bounds{0, 0, WholePixels(height), WholePixels(width)};
  platform::TransformRect(matrix_, bounds);
  return bounds;
}

PlayerTrack::PlayerTrack(PlayerMovie& movie, const TrackStatement& description)
    : movie_(movie),
      id_(description.id),
      kind_(description.kind),
      name_(description.name),
      width_(description.width.value_or(0)),
      height_(description.height.value_or(0)),
      matrix_(description.matrix.value_or(platform::MatrixRecord{})),
      volume_(description.volume),
      layer_(description.layer),
      usage_(description.usage),
      printable_(description.printable),
      declaredDuration_(description.duration),
      sampleCount_(description.sampleCount.value_or(0)),
      refusals_(description.refusals) {
  // The clock is tied to the movie as well as to the track's own time scale, so the movie has to
  // outlive the media made here.
  MediaClock clock(movie, description.mediaTimeScale);
  std::optional<host::GraphicsMode> mode = GraphicsModeOf(description);
  switch (description.kind) {
    case TrackKind::kSprite: media_ = std::make_unique<SpriteTrackMedia>(clock, mode); break;
    case TrackKind::kText: media_ = std::make_unique<TextTrackMedia>(clock, description.text, mode); break;
    case TrackKind::kVideo:
      media_ = std::make_unique<VideoTrackMedia>(clock, mode, description.frameRate,
                                                 description.depth.value_or(kDefaultVideoDepth));
      break;
    case TrackKind::kMovie: media_ = std::make_unique<MovieTrackMedia>(clock, mode); break;
    case TrackKind::kVR: media_ = std::make_unique<VRTrackMedia>(clock, mode); break;
    case TrackKind::kTween: media_ = std::make_unique<TweenTrackMedia>(clock); break;
    case TrackKind::kSound: {
      auto sound = std::make_unique<SoundTrackMedia>(clock, mode, description);
      // The callback holds this track's address. That stays valid because a movie keeps its tracks
      // behind unique_ptr, and growing the vector doesn't move them; storing tracks by value would
      // break it.
      sound->SetMediaTimeNow([this] { return MediaTimeNow(); });
      media_ = std::move(sound);
      break;
    }
    case TrackKind::kOther: media_ = std::make_unique<PlainTrackMedia>(description.mediaType, clock, mode); break;
    case TrackKind::kNone: break;
  }
  // Has to come after the switch, once media_ is set. The cast gives null for kNone, which has no
  // media, and for media that doesn't take calls, and both are passed over.
  if (auto* calls = dynamic_cast<MediaCalls*>(media_.get())) calls->Attach(&calls_, description.refusals);
}

PlayerTrack::~PlayerTrack() = default;

// The movie's name index is keyed on this cut form, so two names that differ only beyond
// kMaxTrackName count as the same name.
std::string PlayerTrack::Name() const { return name_.substr(0, host::Movie::kMaxTrackName); }

std::optional<uint8_t> PlayerTrack::FirstUserDataByte(uint32_t type) const {
  if (type == kPrintUserData) return printable_;
  if (type == kNameUserData && !name_.empty()) return static_cast<uint8_t>(name_[0]);
  return std::nullopt;
}

TrackPath PlayerTrack::Path() const {
  TrackPath path = movie_.Path();
  // The movie's path is copied and this track's ID put at its end, so the path names the route
  // from the outer movie down to this track.
  path.tracks.push_back(id_);
  return path;
}

TimeScales PlayerTrack::Scales() const {
  // Without media both scales are the movie's, so a duration has the same number on either side.
  return {movie_.TimeScale(), media_ ? media_->TimeScale() : movie_.TimeScale()};
}

// Like the other typed accessors below, gives null both when the track has no media and when its
// media is of another type.
SpriteTrackMedia* PlayerTrack::Sprite() { return dynamic_cast<SpriteTrackMedia*>(media_.get()); }

namespace {

// Out of line, so that a text track's own addition keeps a short frame.
[[gnu::noinline]] bool AppendTextAsAnyTrack(host::Track& track, host::Movie& movie, std::string_view text) {
  // Naming host::Track switches off virtual dispatch. A plain call would come back to
  // PlayerTrack::AppendTextNow and recurse without end.
  return track.host::Track::AppendTextNow(movie, text);
}

}  // namespace

// The media time is worked out only when the media needs it to find the sample.
bool PlayerTrack::AppendTextNow(host::Movie& movie, std::string_view text) {
  TextTrackMedia* media = Text();
  // The quick path reads the time from movie_, so it holds only when the caller passes that same
  // movie. Another movie, or a track without text media, takes the general route.
  if (&movie != &movie_ || !media) [[unlikely]]
    return AppendTextAsAnyTrack(*this, movie, text);
  return media->AppendTextAtTimeOf(
      [&] {
        const int32_t movieScale = movie_.PlayerMovie::TimeScale();
        // Only the two time scales go into this conversion, so the edit list plays no part in it,
        // unlike in MediaTimeAt. Media without a scale of its own counts in the movie's.
        return host::MediaTimeOfMovieTime(movie_.PlayerMovie::CurrentTime(), movieScale,
                                          media->Clock().OwnTimeScale().value_or(movieScale));
      },
      text);
}
VideoTrackMedia* PlayerTrack::Video() { return dynamic_cast<VideoTrackMedia*>(media_.get()); }
MovieTrackMedia* PlayerTrack::MovieMedia() { return dynamic_cast<MovieTrackMedia*>(media_.get()); }
VRTrackMedia* PlayerTrack::VR() { return dynamic_cast<VRTrackMedia*>(media_.get()); }
SoundTrackMedia* PlayerTrack::Sound() { return dynamic_cast<SoundTrackMedia*>(media_.get()); }
TweenTrackMedia* PlayerTrack::Tween() { return dynamic_cast<TweenTrackMedia*>(media_.get()); }
PlainTrackMedia* PlayerTrack::Plain() { return dynamic_cast<PlainTrackMedia*>(media_.get()); }

// The end of the media in media time, and 0 for a track without media. InsertOwnMedia uses it as
// the limit for what can go in, so a new media class needs a branch here before its material can
// be inserted.
int64_t PlayerTrack::MediaEnd() const {
  host::Media* media = media_.get();
  if (!media) return 0;
  if (auto* text = dynamic_cast<TextTrackMedia*>(media)) return text->End();
  if (auto* sprite = dynamic_cast<SpriteTrackMedia*>(media)) return sprite->Samples().End();
  if (auto* video = dynamic_cast<VideoTrackMedia*>(media)) return video->Samples().End();
  if (auto* movie = dynamic_cast<MovieTrackMedia*>(media)) return movie->Samples().End();
  if (auto* vr = dynamic_cast<VRTrackMedia*>(media)) return vr->Samples().End();
  if (auto* plain = dynamic_cast<PlainTrackMedia*>(media)) return plain->Samples().End();
  if (auto* sound = dynamic_cast<SoundTrackMedia*>(media)) return sound->Samples().End();
  if (auto* tween = dynamic_cast<TweenTrackMedia*>(media)) return tween->End();
  return 0;
}

std::optional<int64_t> PlayerTrack::MediaTimeAt(int64_t now) const {
  if (!media_) return std::nullopt;
  // Inside the edits the edit list decides, and it may answer with nothing.
  if (now >= 0 && now < edits_.Duration()) return edits_.MediaTimeOf(now, Scales());
  // Outside the edits the time is simply scaled: 1200 at a movie scale of 600 becomes 2000 at a
  // media scale of 1000. Multiplying first keeps the precision that dividing first would lose, and
  // the check on the scale prevents a division by zero.
  if (movie_.TimeScale() > 0) return now * media_->TimeScale() / movie_.TimeScale();
  return std::nullopt;
}

std::optional<int64_t> PlayerTrack::MediaTimeNow() const { return MediaTimeAt(movie_.CurrentTime()); }

std::optional<std::string> PlayerTrack::TextShownNow() { return TextShownAt(movie_.CurrentTime()); }

// Keeps two cases apart: nothing at all means this isn't a text track, while an empty string means
// a text track that shows no text at that time.
std::optional<std::string> PlayerTrack::TextShownAt(int64_t now) {
  const TextTrackMedia* text = Text();
  if (!text) return std::nullopt;
  std::optional<int64_t> mediaTime = MediaTimeAt(now);
  if (!mediaTime) return std::string();
  return text->TextAt(ClampToInt32(*mediaTime)).value_or(std::string());
}

// Records the question along with whether it had an answer. The track's own lookups go through
// MediaTimeAt instead, which leaves no entry in the record.
std::optional<host::TimeValue> PlayerTrack::MediaTimeOf(host::TimeValue trackTime) const {
  std::optional<host::TimeValue> mediaTime = edits_.MediaTimeOf(trackTime, Scales());
  calls_.Add("MediaTimeOf(" + std::to_string(trackTime) + ")", mediaTime.has_value());
  return mediaTime;
}

std::optional<host::TimeValue> PlayerTrack::NextSampleTime(host::TimeValue time) const {
  const host::Media* media = media_.get();
  if (!media) return std::nullopt;
  const TimeScales scales = Scales();
  const int32_t count = media->SampleCount();
  int64_t start = 0;
  // Segments lie end to end, so start is the sum of the durations before this one. A negative
  // media time marks an empty stretch, which holds no samples but still takes up time.
  for (const EditSegment& segment : edits_.Segments()) {
    const int64_t end = start + segment.duration;
    // The requested time lies before this segment, so the next thing to appear is whatever the
    // segment opens with, even if no sample starts exactly there.
    if (segment.mediaTime >= 0 && start > time) return static_cast<host::TimeValue>(start);
    if (segment.mediaTime >= 0 && end > time && segment.rate > 0) {
      // The first sample that starts after the media time shown now, found by halving
      // (samples come in time order).
      const int64_t shown = segment.mediaTime + MediaDurationOfMovie(time - start, segment.rate, scales);
      const int64_t mediaEnd = segment.mediaTime + MediaDurationOfMovie(segment.duration, segment.rate, scales);
      // Samples are numbered from 1, and high begins one past the last to stand for "none later".
      // With samples at 0, 200 and 400 and 250 shown, low moves from 1 to 3, and sample 3 at 400
      // is the answer.
      int32_t low = 1, high = count + 1;
      while (low < high) {
        const int32_t middle = low + (high - low) / 2;
        if (media->SampleTime(middle).value_or(0) <= shown) {
          low = middle + 1;
        } else {
          high = middle;
        }
      }
      // A sample whose start rounds back onto the time shown now is passed over.
      for (; low <= count; ++low) {
        std::optional<host::TimeValue> next = media->SampleTime(low);
        // A sample at or beyond the segment's last media time isn't played by this segment, so the
        // search goes on with the next one.
        if (!next || *next >= mediaEnd) break;
        const int64_t at = start + MovieDurationOfMedia(*next - segment.mediaTime, segment.rate, scales).value_or(0);
        if (at >= end) break;
        if (at > time) return static_cast<host::TimeValue>(at);
      }
    }
    start = end;
  }
  return std::nullopt;
}

bool PlayerTrack::DeleteSegment(host::TimeValue start, host::TimeValue duration) {
  const bool done = edits_.Delete(start, duration, Scales());
  calls_.Add("DeleteSegment(" + std::to_string(start) + ", " + std::to_string(duration) + ")", done);
  return done;
}

bool PlayerTrack::InsertMedia(host::TimeValue trackStart, host::TimeValue mediaTime, host::TimeValue mediaDuration,
                              host::Fixed rate) {
  // The work is done first so that the record can hold its outcome; refused insertions are
  // recorded too.
  const bool done = InsertOwnMedia(trackStart, mediaTime, mediaDuration, rate);
  calls_.Add("InsertMedia(" + std::to_string(trackStart) + ", " + std::to_string(mediaTime) + ", " +
                 std::to_string(mediaDuration) + ", " + FormatFixedPoint(rate, 16) + ")",
             done);
  return done;
}

// Only media the track has can go in.
bool PlayerTrack::InsertOwnMedia(host::TimeValue trackStart, host::TimeValue mediaTime, host::TimeValue mediaDuration,
                                 host::Fixed rate) {
  // The sum is made in 64 bits so that two large times can't overflow and slip under the limit.
  // With media ending at 140, inserting 50 units from 100 is refused.
  if (!media_ || mediaTime < 0 || mediaDuration <= 0 || int64_t{mediaTime} + mediaDuration > MediaEnd()) return false;
  // A segment stores its length in movie time, so the media duration is converted at the given
  // rate, and the insertion fails if that gives no duration.
  std::optional<int64_t> duration = MovieDurationOfMedia(mediaDuration, rate, Scales());
  if (!duration) return false;
  return edits_.Insert(trackStart, {*duration, mediaTime, rate}, Scales());
}

bool PlayerTrack::ScaleSegment(host::TimeValue start, host::TimeValue duration, host::TimeValue newDuration) {
  const bool done = edits_.Scale(start, duration, newDuration, Scales());
  calls_.Add("ScaleSegment(" + std::to_string(start) + ", " + std::to_string(duration) + ", " +
                 std::to_string(newDuration) + ")",
             done);
  return done;
}

// Samples of equal length: the track's duration shared among them, the last taking what
// does not divide; one second each when the track gives no duration.
void PlayerTrack::MakeSamples() {
  if (sampleCount_ <= 0) return;
  MediaSamples* samples = nullptr;
  if (SpriteTrackMedia* sprite = Sprite()) samples = &sprite->Samples();
  if (VideoTrackMedia* video = Video()) samples = &video->Samples();
  if (MovieTrackMedia* movie = MovieMedia()) samples = &movie->Samples();
  if (VRTrackMedia* vr = VR()) samples = &vr->Samples();
  if (PlainTrackMedia* plain = Plain()) samples = &plain->Samples();
  if (SoundTrackMedia* sound = Sound()) samples = &sound->Samples();
  // Text and tween media aren't in the list above, so no numbered samples are made for them.
  if (!samples) return;
  const TimeScales scales = Scales();
  const int64_t count = sampleCount_;
  int64_t total = declaredDuration_ ? MediaDurationOfMovie(*declaredDuration_, kRateOne, scales)
                                    : count * int64_t{scales.media};
  // Raising the total to at least the count gives every sample a length of 1 or more: five samples
  // in a duration of 2 get a total of 5.
  total = std::clamp<int64_t>(total, count, EditList::kLongestTrack);
  const int64_t length = total / count;
  std::vector<uint8_t> description =
      Video() ? ImageDescription(kRawCodec, WholePixels(width_), WholePixels(height_), Video()->DescribedDepth(), "")
              : SampleDescription(media_->Type());
  for (int64_t k = 0; k < count; ++k) {
    uint8_t number[4];
    platform::StoreBigEndian32(number, static_cast<uint32_t>(k + 1));
    // A total of 1000 over three samples gives 333, 333 and 334, so the lengths add up to the
    // total exactly.
    int64_t duration = k + 1 == count ? total - length * (count - 1) : length;
    // The data of a sample is its number, counted from 1, as four big-endian bytes; the third
    // holds 00 00 00 03. A refused sample ends the loop, and those already added stay.
    if (!samples->Add(number, static_cast<host::TimeValue>(duration), description)) break;
  }
}

void PlayerTrack::EndDescription() {
  // Makes a second call harmless. NewTrack finishes its track at once, and the movie's
  // EndDescription may reach the same track later; without this check it would get its samples and
  // edits twice.
  if (described_) return;
  described_ = true;
  MakeSamples();
  const TimeScales scales = Scales();
  TextTrackMedia* text = Text();
  if (text && declaredDuration_) {
    // The duration is turned into media time and kept at 1 or more, since a short one could round
    // down to nothing.
    text->SetDefaultDuration(ClampToInt32(std::max<int64_t>(1, MediaDurationOfMovie(*declaredDuration_, kRateOne, scales))));
  }
  // Read after MakeSamples, because the samples made there decide where the media ends and whether
  // the track has anything to play.
  const int64_t mediaEnd = MediaEnd();
  const bool hasSamples = media_ && media_->SampleCount() > 0 && mediaEnd > 0;
  if (hasSamples) {
    // A declared duration wins over the media's own length, so the one segment made here may be
    // longer or shorter than the media.
    int64_t duration = declaredDuration_ ? *declaredDuration_ : MovieDurationOfMedia(mediaEnd, kRateOne, scales).value_or(1);
    if (duration > 0) edits_.Append({std::min(duration, EditList::kLongestTrack), 0, kRateOne});
  } else if (declaredDuration_ && *declaredDuration_ > 0) {
    // A media time of -1 makes the segment empty: the track keeps its declared length but has
    // nothing to show during it.
    edits_.Append({*declaredDuration_, -1, kRateOne});
  }
}

// ---- movies ----

// The tracks go first, with the movies they play.
PlayerMovie::~PlayerMovie() {
  *liveTracks_ -= tracks_.size();
  // The count is lowered before this, while size() still gives the number of tracks. Clearing here
  // also destroys the tracks while the movie they refer to still has its other members.
  tracks_.clear();
}

void PlayerMovie::Describe(const MovieStatement& description) {
  name_ = description.name;
  id_ = description.id;
  timeScale_ = description.timeScale;
  duration_ = description.duration;
  time_ = description.time;
  loadState_ = description.loadState;
  // A matrix is replaced only when one is given, whereas the box and window are overwritten even
  // by an absent value.
  if (description.matrix) matrix_ = *description.matrix;
  box_ = description.box;
  window_ = description.window;
  refusals_ = description.refusals;
}

PlayerMovie::PlayerMovie() : liveTracks_(std::make_shared<size_t>(0)) {}

// Moves this movie's tracks from its old count to the new one: with 3 tracks, a shared count of 10
// becomes 13. It can be called before or after tracks are added.
void PlayerMovie::ShareTrackCount(std::shared_ptr<size_t> count) {
  *count += tracks_.size();
  *liveTracks_ -= tracks_.size();
  liveTracks_ = std::move(count);
}

PlayerTrack& PlayerMovie::AddTrack(const TrackStatement& description) {
  return AddTrack(std::make_unique<PlayerTrack>(*this, description));
}

// Takes ownership and checks no limits; NewTrack does that before it calls. The returned reference
// and the pointers in both indexes stay good until the track is removed, as later additions don't
// move it.
PlayerTrack& PlayerMovie::AddTrack(std::unique_ptr<PlayerTrack> track) {
  ++*liveTracks_;
  tracks_.push_back(std::move(track));
  PlayerTrack& added = *tracks_.back();
  byID_.emplace(added.ID(), &added);  // the first of an ID is the one found by it
  byName_.emplace(added.Name(), &added);  // and so of a name
  return added;
}

bool PlayerMovie::RemoveTrack(host::TrackID id) {
  auto found = byID_.find(id);
  if (found == byID_.end()) return false;
  PlayerTrack* removed = found->second;
  byID_.erase(found);
  auto place = std::find_if(tracks_.begin(), tracks_.end(), [&](const auto& track) { return track.get() == removed; });
  // Copied now because the erase below destroys the track. From there on, removed serves only for
  // comparing addresses and must not be followed.
  const std::string name = removed->Name();
  place = tracks_.erase(place);
  --*liveTracks_;
  // IDs may repeat, and the index holds the first track of each. The next one in order with the
  // same ID takes its place, so a second call with that ID removes that track.
  for (const auto& track : tracks_) {
    if (track->ID() == id) {
      byID_.emplace(id, track.get());
      break;
    }
  }
  // Its name passes to the next track that has it, or leaves the index.
  auto named = byName_.find(name);
  if (named != byName_.end() && named->second == removed) {
    // Searching from the erased place is enough: the index pointed to the removed track as the
    // first of its name, so no earlier track has it. When the index points elsewhere, it needs no
    // change.
    auto next = std::find_if(place, tracks_.end(), [&](const auto& track) { return track->Name() == name; });
    if (next == tracks_.end()) {
      byName_.erase(named);
    } else {
      named->second = next->get();
    }
  }
  return true;
}

host::Track* PlayerMovie::TrackNamed(std::string_view name) {
  auto found = byName_.find(name);
  return found == byName_.end() ? nullptr : found->second;
}

void PlayerMovie::Place(TrackPath path, host::Controller* controller, const PlayerMovie* parent) {
  path_ = std::move(path);
  controller_ = controller;
  // WindowBounds follows this pointer, so the parent has to stay alive for as long as it is set
  // here.
  parent_ = parent;
}

void PlayerMovie::EndDescription(std::ostream& out) {
  for (const auto& track : tracks_) {
    track->EndDescription();
    if (VRTrackMedia* vr = track->VR()) vr->MakeInstance(out);
    MovieTrackMedia* movie = track->MovieMedia();
    PlayerMovie* child = movie ? movie->Child() : nullptr;
    if (!child) continue;
    // The child is finished first so that its VR tracks have their instances by the time the view
    // is handed to them below.
    child->EndDescription(out);
    // A VR movie's view fills the place of the track that plays it, when it has one.
    std::optional<platform::Rect> view = track->PlacedBounds();
    if (!view) continue;
    // PlacedBounds gives the track's place within this movie; the movie's own matrix is applied on
    // top.
    platform::TransformRect(matrix_, *view);
    for (const auto& inner : child->tracks_) {
      VRTrackMedia* vr = inner->VR();
      if (PlayerVRInstance* instance = vr ? vr->Instance() : nullptr) instance->SetViewRect(*view);
    }
  }
}

PlayerTrack* PlayerMovie::FindTrack(host::TrackID id) {
  auto found = byID_.find(id);
  return found == byID_.end() ? nullptr : found->second;
}

// Counts from 1, as TrackAt does, which leaves 0 free to mean that the track isn't in this movie.
int32_t PlayerMovie::IndexOf(const PlayerTrack& track) const {
  for (size_t k = 0; k < tracks_.size(); ++k) {
    if (tracks_[k].get() == &track) return static_cast<int32_t>(k + 1);
  }
  return 0;
}

host::Track* PlayerMovie::TrackAt(int32_t index) {
  if (index < 1 || index > TrackCount()) return nullptr;
  return tracks_[static_cast<size_t>(index) - 1].get();
}

host::TimeValue PlayerMovie::Duration() const {
  // A duration that isn't positive counts as not given, and the longest track then decides; a
  // movie without tracks gives 0.
  if (duration_ > 0) return duration_;
  host::TimeValue longest = 0;
  for (const auto& track : tracks_) longest = std::max(longest, track->Duration());
  return longest;
}

host::Track* PlayerMovie::FirstVRTrack() {
  for (const auto& track : tracks_) {
    if (track->Kind() == TrackKind::kVR) return track.get();
  }
  return nullptr;
}

// The box the script gives, else the bounds of the tracks as their matrices lay them out.
std::optional<platform::Rect> PlayerMovie::NaturalBox() const {
  if (box_) return box_;
  std::optional<platform::Rect> box;
  for (const auto& track : tracks_) {
    std::optional<platform::Rect> bounds = track->PlacedBounds();
    if (!bounds) continue;
    if (box) {
      platform::UnionRect(*box, *bounds, *box);
    } else {
      box = bounds;
    }
  }
  // With no track to place, the result is an empty rectangle and not an absent value. WindowBounds
  // relies on this when it dereferences the result unchecked.
  return box.value_or(platform::Rect{});
}

// The window the script gives; a movie that a track plays shows in its parent's window;
// any other in a window of its box's size just below the menu bar.
std::optional<platform::Rect> PlayerMovie::WindowBounds() const {
  if (window_) return *window_;
  if (parent_) return parent_->WindowBounds();
  platform::Rect shown = *NaturalBox();
  platform::TransformRect(matrix_, shown);
  // Worked out in 64 bits so that neither the subtraction nor adding the menu bar can overflow
  // before the result is pinned. A 320 by 240 box ends at 320 across and kMenuBarHeight + 240
  // down.
  int64_t width = int64_t{shown.right} - shown.left;
  int64_t height = int64_t{shown.bottom} - shown.top;
  return platform::Rect{kMenuBarHeight, 0, platform::PinToCoordinate(kMenuBarHeight + height),
                        platform::PinToCoordinate(width)};
}

host::Track* PlayerMovie::NewTrack(host::MediaType type, host::Fixed width, host::Fixed height,
                                   const platform::MatrixRecord& matrix) {
  if (refusals_ & refusal::kNewTracks) return nullptr;
  // Two limits apply: one on this movie's tracks and one on the live count, which covers all the
  // movies that share it.
  if (tracks_.size() >= script_limits::kMaxTracksPerMovie || *liveTracks_ >= script_limits::kMaxTracks) return nullptr;
  host::TrackID largest = 0;
  for (const auto& track : tracks_) largest = std::max(largest, track->ID());
  // The new ID is one above the largest, so 1, 2 and 5 lead to 6 and gaps aren't filled. At the
  // largest possible value adding one would overflow, so no track is made.
  if (largest == std::numeric_limits<host::TrackID>::max()) return nullptr;
  TrackStatement description;
  description.id = largest + 1;
  description.kind = KindOfMediaType(type);
  description.mediaType = type;
  description.mediaTimeScale = 600;
  description.width = width;
  description.height = height;
  description.matrix = matrix;
  PlayerTrack& track = AddTrack(description);
  // Finishes the track straight away, because the movie's own EndDescription may already have run
  // and wouldn't come back for it.
  track.EndDescription();
  return &track;
}


}  // namespace pelo::player
