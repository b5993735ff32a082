#pragma once
// PeloTween: plays a tween taken from a tween track's sample and applies its value to a
// property of a track or a sprite (matrix, graphics mode, volume, balance, image index,
// layer, visibility, or the pan, tilt and field of view of a VR view). The tween adds the
// clock: the length of a cycle in ticks, a loop mode, a direction and the percentage
// reached, and offsets that make the animation relative to the property's value when it
// was attached. Every tween of the process sits in one list that StepTweens advances,
// at most once per tick (tween_list.h).
//
// The clock. Start is the tick at which the current cycle began; whether the clock runs
// at all is a flag of its own, since tick 0 is a tick like any other (the storage text
// still writes a clock that has not started as Start 0, and reads Start 0 so). A cycle of
// 0 ticks is always over: at 100 %, or 0 % reversed. An update after several cycles have
// passed moves Start on by all of them, and a back-and-forth tween changes its direction
// once for each odd number of them. AdvanceTime on a clock that has not started starts
// it, that many ticks on.
//
// The percentage is always what the tween shows, in its direction: reversing it, or
// starting a reversed tween again, goes on from the place it shows.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "host/movie.h"
#include "objects/pelo_object.h"
#include "platform/matrix.h"
#include "platform/tween.h"

namespace pelo {

class PeloTarget;

class PeloTween final : public PeloObject {
  PELO_OBJECT_CLASS();

 public:
  static constexpr uint32_t kTypeCode = platform::FourCC("Wtwn");
  // The time scale the percentage runs the tween on: 100 % is 10000.
  static constexpr int32_t kTweenTimeScale = 10000;

  // The properties a tween drives (the runtime's track-modifier input types).
  enum Modifier : int32_t {
    kMatrix = 1,
    kGraphicsMode = 5,
    kVolume = 3,
    kBalance = 4,
    kSpriteMatrix = 6,
    kSpriteGraphicsMode = 7,
    kImageIndex = 11,
    kLayer = 12,
    kVisibility = 13,
    kPan = static_cast<int32_t>(platform::FourCC("pan ")),
    kTilt = static_cast<int32_t>(platform::FourCC("tilt")),
    kFieldOfView = static_cast<int32_t>(platform::FourCC("fov ")),
  };

  // A new tween in the process-wide list; none when the list is full.
  static PeloObject* Make(ObjectContext* context);
  explicit PeloTween(ObjectContext* context) : PeloObject(context) {}
  ~PeloTween() override;

  // Methods, each traced under its own name.
  void SetDuration(uint32_t ticks);
  void Stop();
  void Start();
  void Reset();
  void Reverse();
  void SetPercentage(int32_t percent);
  float GetPercentage();
  void SetLoopMode(int32_t mode);
  void AdvanceTime(int32_t ticks);
  void SetOffset(PeloObject* object);
  void DetachObject();  // traced as Detach
  void AttachToObject(PeloTarget* target, int32_t modifier, int32_t flags);

  // The getters, untraced.
  uint32_t Duration() const { return duration_; }
  int32_t LoopMode() const { return loop_; }
  int32_t ModifierOf() const { return modifier_; }
  bool IsReversed() const { return reverse_; }
  bool IsActive() const { return active_; }
  const platform::MatrixRecord& OffsetMatrix() const { return offsetMatrix_; }
  // A copy of the attached target, in the movie it was attached in; none without one.
  ObjectRef AttachedObject() const;

  // One step of the process-wide list at tick `now`: an active tween updates its
  // percentage and applies its value; one whose instance closed acts on no movie.
  void ApplyTween(bool forced, uint32_t now);
  // Whether it is in the process-wide list (the list sets it).
  bool Listed() const { return listed_; }
  void SetListed(bool listed) { listed_ = listed; }

 private:
  // What every step reads comes first, the offsets after it.
  uint32_t duration_ = 60;
  int32_t modifier_ = 0;
  int32_t loop_ = 1;
  float percent_ = 0;
  uint32_t start_ = 0;
  bool started_ = false;  // the clock runs: start_ holds a tick
  bool active_ = false;
  bool reverse_ = false;
  bool relative_ = false;
  // The tween atom loaded, read once; tweens loaded from the same atom share it.
  std::shared_ptr<const platform::Tween> tween_;
  ObjectRef attached_;  // a PeloTarget of this tween's own
  host::HostRef<host::Movie> attachedMovie_;  // the movie it was attached in
  // What the attached target is, kept once it is set: a sprite target or not, and its
  // trace level (the target is the tween's own, and nothing else changes it).
  bool attachedIsSprite_ = false;
  bool offsetIsIdentity_ = true;
  bool listed_ = false;
  int32_t attachedTraceLevel_ = 0;
  // The sprite the value went to last, while its track lives: a step whose resolution
  // would trace nothing goes there at once, as the target's own cache would answer.
  struct AppliedSprite {
    host::HostRef<host::Track> track;
    host::SpriteMedia* sprites = nullptr;
    int32_t id = 0;
  };
  AppliedSprite appliedSprite_;
  platform::MatrixRecord offsetMatrix_;
  int32_t colourOffsets_[3] = {0, 0, 0};
  int16_t volumeOffset_ = 0;
  int16_t balanceOffset_ = 0;
  int16_t imageIndexOffset_ = 0;
  int16_t layerOffset_ = 0;
  float angleOffset_ = 0;

  uint32_t Now() const;
  void RestartClock(uint32_t now);
  void UpdatePercentage(uint32_t now);
  void SetAttached(const PeloObject* target, host::Movie* movie);
  void SetOffsetMatrix(const platform::MatrixRecord& matrix);
  bool TargetTraces() const;
  host::SpriteMedia* ResolveSprite(PeloTarget& target, int32_t& id);
  void ReadOffsets(PeloTarget& target);
  void LoadTween(PeloTarget& target);
  void ApplyValue(PeloTarget& target, const platform::TweenValue& value);
  void ApplyToSprite(PeloTarget& target, const platform::TweenValue& value);
  void ApplyToTrack(host::Track& track, const platform::TweenValue& value);
};

}  // namespace pelo
