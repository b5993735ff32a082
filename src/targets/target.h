#pragma once
// PeloTarget: names something inside a movie (a movie, a track, a sprite, or the event
// or tween a sprite answers to) by selectors the movie fills in, and resolves them on
// demand into the movie, track and sprite ID that everything acting on the movie uses.
// What it resolves is remembered until a selector changes, and never used once the host
// has disposed of it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "pelo/host/controller.h"
#include "pelo/host/movie.h"
#include "objects/pelo_object.h"

namespace pelo {

class PeloTarget final : public PeloObject {
  PELO_OBJECT_CLASS();

 public:
  static constexpr uint32_t kTypeCode = platform::FourCC("Wtrg");
  // A target's movie may be given by another target, whose own movie may be given by
  // another, and so on: a target holds at most this many movie targets below it. A movie
  // target set on top of a chain that is already this long leaves out the chain's bottom.
  static constexpr int kMaxMovieTargetChain = kMaxObjectNesting;

  explicit PeloTarget(ObjectContext* context) : PeloObject(context) {}

  bool IsTarget() const override { return true; }
  TrackRef ResolveTrackTarget() override;
  std::optional<std::string> GetObjectText() override;
  void AppendTextToObject(std::string_view text) override;
  void SetObjectTextFromString(std::string_view text) override;
  void AppendObjectTextFrom(PeloObject* source) override;
  void SetObjectTextFrom(PeloObject* source) override;

  // How many objects Clone makes: the target and the movie targets of its chain; and
  // what they take of the memory budget.
  size_t ObjectsInCopy() const;
  uint64_t BytesInCopy() const;

  // Resolution.
  host::Movie* ResolveMovieTarget();
  host::Track* ResolveTrack() { return ResolveTrackTarget().track; }
  int32_t ResolveSpriteTarget();
  // The track and sprite that ResolveTrackTarget and ResolveSpriteTarget would give, read
  // as they were resolved, when both already are and the object writes nothing of its
  // methods (so that their frames would say nothing); nothing otherwise. A search over
  // many sprites reads each one's this way, and it and IsSpriteTarget are in line for it.
  struct KnownSprite {
    host::Track* track;
    int32_t sprite;
  };
  std::optional<KnownSprite> ResolvedSprite() const {
    if (Admits(message_level::kMethod) || Admits(message_level::kState)) return std::nullopt;
    const auto [track, sprite] = resolved_.TrackAndSprite();
    if (sprite == 0) return std::nullopt;
    return KnownSprite{track.track, sprite};
  }
  int32_t ResolveEventID() const { return eventID_; }
  int32_t TweenID() const { return tweenID_; }
  bool IsSpriteTarget() const {
    return (spriteIndex_ != 0 || spriteID_ != 0 || (spriteName_ && !spriteName_->empty())) && eventID_ == 0 &&
           tweenID_ == 0;
  }
  bool IsTrackTarget() const;

  // Setters. Each clears what depends on it (see the command table in target.cpp).
  void SetTrackOfIndex(int32_t index);
  void SetTrackOfID(int32_t id);
  void SetTrackNamed(const char* name);
  void SetIndexedTrackOfType(int32_t index, uint32_t mediaType);
  void SetSpriteOfID(int32_t id);
  void SetSpriteOfIndex(int32_t index);
  void SetSpriteNamed(const char* name);
  void SetEventID(int32_t id);
  void SetMovieNamed(const char* name, host::Controller* controller);
  void SetMovieID(int32_t id, host::Controller* controller);
  void SetTweenID(int32_t id);
  void SetMovieTarget(const PeloTarget* movieTarget);

  // Readers: untraced, but the resolution they may need is.
  bool CanResolve();
  int32_t GetIndexOfTrack();
  int32_t GetIDOfTrack();
  std::string GetTypeOfTrack();
  int32_t GetIndexOfType();
  int32_t GetIDOfSprite();
  int32_t GetIndexOfSprite();
  int32_t GetEventID() const { return eventID_; }
  int32_t GetIDOfMovie(host::Controller* current);
  std::string GetNameOfTrack();
  std::string GetNameOfSprite();
  std::string GetNameOfMovie(host::Controller* current);

 private:
  // The numeric selectors, in the order the storage text writes them.
  int32_t trackIndex_ = 0;
  int32_t trackID_ = 0;
  uint32_t trackType_ = 0;
  int32_t typeIndex_ = 0;
  int32_t spriteIndex_ = 0;
  int32_t spriteID_ = 0;
  int32_t eventID_ = 0;
  int32_t tweenID_ = 0;
  int32_t movieID_ = 0;
  // What the selectors resolved to: the movie they name, the track and the movie it is
  // in, the sprite. Each level depends on the levels before it, so forgetting a level
  // forgets the ones after it, and a level whose host object, or whatever it depends on,
  // has been disposed of reads as nothing.
  class Resolution {
   public:
    enum Level { kMovie, kTrack, kSprite };

    host::Movie* Movie() const { return movie_.get(); }
    TrackRef Track() const {
      host::Track* track = track_.get();
      host::Movie* movie = trackMovie_.get();
      return track && movie ? TrackRef{movie, track} : TrackRef{};
    }
    int32_t Sprite() const { return Track() ? sprite_ : 0; }
    // The track with its sprite: 0 without a track.
    std::pair<TrackRef, int32_t> TrackAndSprite() const {
      const TrackRef track = Track();
      return {track, track ? sprite_ : 0};
    }

    // Each forgets what lay after its level.
    void SetMovie(host::Movie* movie) {
      Forget(kMovie);
      movie_ = movie;
    }
    void SetTrack(TrackRef track) {
      Forget(kTrack);
      trackMovie_ = track.movie;
      track_ = track.track;
    }
    void SetSprite(int32_t sprite) { sprite_ = sprite; }
    void Forget(Level from) {
      if (from <= kMovie) movie_.reset();
      if (from <= kTrack) {
        trackMovie_.reset();
        track_.reset();
      }
      sprite_ = 0;
    }

   private:
    host::HostRef<host::Movie> movie_;
    host::HostRef<host::Movie> trackMovie_;
    host::HostRef<host::Track> track_;
    int32_t sprite_ = 0;
  };
  Resolution resolved_;
  // The rest of the selectors. The numbers above and the resolution are what testing a
  // sprite target reads, so they lie together.
  ObjectRef movieTarget_;  // a PeloTarget of this target's own
  std::optional<std::string> trackName_;
  std::optional<std::string> spriteName_;
  std::optional<std::string> movieName_;
  host::Controller* hostController_ = nullptr;  // how external movies are asked for

  template <class Set>
  void SetSelector(const char* method, Resolution::Level level, Set set);

  // The names are held memory: counted after every change.
  void RechargeNames();
  ObjectRef CloneChain(int levels) const;
  ObjectRef CloneLevel() const;
  int32_t CompareLevel(const PeloTarget& target) const;
  const PeloTarget* MovieTarget() const;
  void ClearTrackSelectors();
  void ClearSpriteSelectors();
  void ClearBelowMovie();
  bool ReportResolutionFailure(MethodFrame& frame);
  host::Track* FindTrack(host::Movie& movie) const;
  void ResolveTypeOfTrack();
};

}  // namespace pelo
