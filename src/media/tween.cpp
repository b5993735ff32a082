#include "media/tween.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "component/command.h"
#include "geometry/object_geometry.h"
#include "host/sound.h"
#include "media/tween_list.h"
#include "objects/errors.h"
#include "objects/object_context.h"
#include "objects/storage_text.h"
#include "platform/big_endian.h"
#include "platform/fixed_point.h"
#include "platform/fourcc.h"
#include "targets/target.h"
#include "targets/vr_instance.h"

namespace pelo {

namespace {

using platform::FourCC;
using platform::MatrixRecord;
using platform::TweenValue;

// Loop modes: any other repeats.
constexpr int32_t kPlayOnce = 0;
constexpr int32_t kBackAndForth = 3;

// AttachToObject's flags: bits 0 and 1 as a number (1 relative, 2 read the offsets),
// then from the start, then start.
constexpr int32_t kOffsetBits = 3;
constexpr int32_t kRelative = 1;
constexpr int32_t kReadOffsets = 2;
constexpr int32_t kFromTheStart = 4;
constexpr int32_t kStartNow = 8;

void SetDuration(Command& command, PeloTween& tween) { tween.SetDuration(command.Unsigned(1)); }
void AttachToObject(Command& command, PeloTween& tween) {
  tween.AttachToObject(command.GetObject<PeloTarget>(1), command.Integer(2), command.Integer(3));
}
void SetOffset(Command& command, PeloTween& tween) { tween.SetOffset(command.LookUpObject(1)); }
void GetOffset(Command& command, PeloTween& tween) {
  const MatrixRecord& offset = tween.OffsetMatrix();
  command.WriteNumber(1, platform::FixedToFloat(offset.matrix[2][0]));
  command.WriteNumber(2, platform::FixedToFloat(offset.matrix[2][1]));
}
// The tween's target is stored under the ID as a copy; a tween without one leaves the ID
// without an entry, and an ID of another class gets nothing.
void GetAttachedObject(Command& command, PeloTween& tween) {
  if (!command.GetObject<PeloTarget>(1)) return;
  ObjectRef attached = tween.AttachedObject();
  command.StoreResult(1, attached.get(), false);
}

const ClassCommand<PeloTween> kTweenCommands[] = {
    {FourCC("WG11"), "SetDuration", "nn", &SetDuration},
    {FourCC("WG12"), "Stop", "n", &Call<&PeloTween::Stop>},
    {FourCC("WG13"), "Start", "n", &Call<&PeloTween::Start>},
    {FourCC("WG14"), "Reset", "n", &Call<&PeloTween::Reset>},
    {FourCC("WG15"), "AttachToObject", "nnnn", &AttachToObject},
    {FourCC("WG16"), "Reverse", "n", &Call<&PeloTween::Reverse>},
    {FourCC("WG17"), "SetPercentage", "nn", &Call<&PeloTween::SetPercentage>},
    {FourCC("WG18"), "GetPercentage", "nn", &WriteNumberOf<&PeloTween::GetPercentage>},
    {FourCC("WG19"), "SetLoopMode", "nn", &Call<&PeloTween::SetLoopMode>},
    {FourCC("WG1:"), "AdvanceTime", "nn", &Call<&PeloTween::AdvanceTime>},
    {FourCC("WG1;"), "SetOffset", "nn", &SetOffset},
    {FourCC("WG1<"), "Detach", "n", &Call<&PeloTween::DetachObject>},
    {FourCC("WG1="), "GetLoopMode", "nn", &WriteNumberOf<&PeloTween::LoopMode>},
    {FourCC("WG1>"), "GetOffset", "nnn", &GetOffset},
    {FourCC("WG1?"), "GetDuration", "nn", &WriteNumberOf<&PeloTween::Duration>},
    {FourCC("WG1@"), "GetModifier", "nn", &WriteNumberOf<&PeloTween::ModifierOf>},
    {FourCC("WG1A"), "GetAttachedObject", "nn", &GetAttachedObject},
    {FourCC("WG1B"), "IsReversed", "nn", &WriteNumberOf<&PeloTween::IsReversed>},
    {FourCC("WG1C"), "IsActive", "nn", &WriteNumberOf<&PeloTween::IsActive>},
};

constexpr ClassDescription DescribeTween() {
  ClassDescription description = DescribeClass<PeloTween>(
      {'G', PeloTween::kTypeCode, 0x1E, "Tween", "Tween", "TWEEN::", 1}, kTweenCommands);
  description.construct = &PeloTween::Make;
  return description;
}

// A number of ticks as the clock counts them: truncated toward zero and taken modulo
// 2^32, as the unsigned clock subtracts it; a number that is none counts as 0.
uint32_t TicksOf(double ticks) {
  if (!std::isfinite(ticks)) return 0;
  double wrapped = std::fmod(std::trunc(ticks), 4294967296.0);
  if (wrapped < 0) wrapped += 4294967296.0;
  return static_cast<uint32_t>(wrapped);
}

// The tween time of a percentage: trunc(percent x 100), within what 32 bits hold.
int32_t TweenTimeOf(float percent) {
  const float time = percent * 100;
  if (std::isnan(time)) return 0;
  if (time >= 2147483647.0f) return INT32_MAX;
  if (time <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(time);
}

bool IsIdentity(const MatrixRecord& matrix) { return matrix == MatrixRecord{}; }

// The tween of an atom, shared with the tween loaded last when that came from an atom of
// the same bytes: a movie loads one tween into many objects.
std::shared_ptr<const platform::Tween> SharedTween(const platform::AtomContainer& container, platform::Atom atom) {
  static std::weak_ptr<const platform::Tween> last;
  static std::vector<uint8_t> lastAtom;
  const size_t start = static_cast<size_t>(atom);
  // A found atom lies whole within its container.
  const size_t size = std::min<size_t>(platform::LoadBigEndian32(container.Bytes().data() + start),
                                       container.Bytes().size() - start);
  std::span<const uint8_t> bytes(container.Bytes().data() + start, size);
  std::shared_ptr<const platform::Tween> shared = last.lock();
  if (shared && std::equal(bytes.begin(), bytes.end(), lastAtom.begin(), lastAtom.end())) return shared;
  shared = std::make_shared<const platform::Tween>(platform::ReadTween(container, atom));
  last = shared;
  lastAtom.assign(bytes.begin(), bytes.end());
  return shared;
}

}  // namespace

constexpr ClassDescription PeloTween::kDescription = DescribeTween();

PeloObject* PeloTween::Make(ObjectContext* context) {
  auto* tween = new PeloTween(context);
  if (TweenList::Process().Enter(*tween)) return tween;
  ObjectRef discarded(tween);
  return nullptr;
}

PeloTween::~PeloTween() = default;

uint32_t PeloTween::Now() const { return Context() && Context()->host ? Context()->host->GetClock().Ticks() : 0; }

// Class operations.

// The copy takes a place of its own in the process-wide list; with the list full it
// cannot, and spends the work budget of the operation making it, which then fails whole.
ObjectRef PeloTween::Clone() const {
  ObjectRef held;
  auto* copy = NewCopy<PeloTween>(held);
  if (!TweenList::Process().Enter(*copy)) WorkBudget::Exhaust();
  copy->duration_ = duration_;
  copy->modifier_ = modifier_;
  copy->loop_ = loop_;
  copy->percent_ = percent_;
  copy->SetAttached(attached_.get(), attachedMovie_.get());
  copy->tween_ = tween_;
  copy->relative_ = relative_;
  copy->active_ = active_;
  copy->reverse_ = reverse_;
  copy->started_ = started_;
  copy->start_ = start_;
  copy->SetOffsetMatrix(offsetMatrix_);
  for (size_t k = 0; k < 3; ++k) copy->colourOffsets_[k] = colourOffsets_[k];
  copy->volumeOffset_ = volumeOffset_;
  copy->balanceOffset_ = balanceOffset_;
  copy->imageIndexOffset_ = imageIndexOffset_;
  copy->layerOffset_ = layerOffset_;
  copy->angleOffset_ = angleOffset_;
  return held;
}

int32_t PeloTween::Compare(const PeloObject* other) const {
  const PeloTween* theirs = As<PeloTween>(other);
  if (!theirs || theirs->active_ != active_ || theirs->duration_ != duration_ || theirs->modifier_ != modifier_ ||
      theirs->reverse_ != reverse_ || !attached_ || !theirs->attached_)
    return 1;
  return attached_->Compare(theirs->attached_.get()) == 0 ? 0 : 1;
}

int32_t PeloTween::GetStorage() {
  MethodFrame frame(*this, "GetStorage", MethodFrame::kReads);
  return 64;
}

std::string PeloTween::GetStorageText() const {
  char percent[64];
  std::snprintf(percent, sizeof percent, "%f", static_cast<double>(percent_));
  // Duration and the flags as the format always wrote them: the duration as a signed number.
  StorageTextWriter text(GetTypeName());
  text.Field("Start", int64_t{started_ ? start_ : 0})
      .Field("Duration", static_cast<int32_t>(duration_))
      .Field("Modifier", modifier_)
      .Field("Loop", loop_)
      .Field("Percent", percent)
      .Field("Relative", int32_t{relative_})
      .Field("Active", int32_t{active_})
      .Field("Reverse", int32_t{reverse_});
  // The target's own text, its markup as it is: at the tween's parse depth it stays one
  // element's content, which reads back as the target it was written from (its
  // ampersands escaped once more, as every nested object's are, for the entities its
  // names may hold).
  if (attached_) text.Text(EmbedStorageText(attached_->GetStorageText()));
  return text.Finish();
}

// A target loads the tween atom of its tween ID from its track's sample now; a tween
// takes another's clock, modifier and target.
void PeloTween::SetFromObject(PeloObject* other) {
  MethodFrame frame(*this, "SetFromObject", MethodFrame::kChanges);
  if (PeloTarget* target = As<PeloTarget>(other)) {
    LoadTween(*target);
    return;
  }
  const PeloTween* source = As<PeloTween>(other);
  if (!source || source == this) return;
  started_ = source->started_;
  start_ = source->start_;
  duration_ = source->duration_;
  active_ = source->active_;
  modifier_ = source->modifier_;
  SetAttached(source->attached_.get(), source->attachedMovie_.get());
}

void PeloTween::SetFromString(std::string_view text) {
  MethodFrame frame(*this, "SetFromString", MethodFrame::kChanges);
  AppendMessage(message_level::kState, text);
  AppendMessageNewline(message_level::kState);
  ParseStorageText(text);
}

void PeloTween::ReadChildTag(const LXMLTag& tag) {
  const std::string_view name = tag.Name();
  const std::string_view content = tag.Content();
  if (name == "Start") {
    start_ = ReadUInt32(content).value_or(start_);
    started_ = start_ != 0;
  } else if (name == "Duration") {
    if (std::optional<int32_t> ticks = ReadInt32(content)) duration_ = static_cast<uint32_t>(*ticks);
  } else if (name == "Modifier") {
    modifier_ = ReadInt32(content).value_or(modifier_);
  } else if (name == "Loop") {
    loop_ = ReadInt32(content).value_or(loop_);
  } else if (name == "Percent") {
    percent_ = ReadFloat(content).value_or(percent_);
  } else if (name == "Relative" || name == "Active" || name == "Reverse") {
    bool& flag = name == "Relative" ? relative_ : name == "Active" ? active_ : reverse_;
    if (std::optional<int32_t> value = ReadInt32(content)) flag = *value != 0;
  } else if (name == "Target") {
    // The element as it was written, read as a target of the tween's own.
    auto target = ObjectRef(new PeloTarget(Context()));
    target->SetMovie(Movie());
    target->SetFromString("<Target>" + std::string(content) + "</Target>");
    attachedIsSprite_ = static_cast<PeloTarget&>(*target).IsSpriteTarget();
    attachedTraceLevel_ = target->TraceLevel();
    appliedSprite_ = {};
    attached_ = std::move(target);
    attachedMovie_ = Movie();
  }
}

// Methods.

void PeloTween::SetDuration(uint32_t ticks) {
  MethodFrame frame(*this, "SetDuration", MethodFrame::kChanges);
  duration_ = ticks;
  RestartClock(Now());
}

void PeloTween::Stop() {
  MethodFrame frame(*this, "Stop", MethodFrame::kReads);
  active_ = false;
}

void PeloTween::Start() {
  MethodFrame frame(*this, "Start", MethodFrame::kReads);
  active_ = true;
  RestartClock(Now());
}

void PeloTween::Reset() {
  MethodFrame frame(*this, "Reset", MethodFrame::kReads);
  started_ = false;
  start_ = 0;
  reverse_ = false;
}

// The percentage stays what it shows: the clock goes on from there the other way.
void PeloTween::Reverse() {
  MethodFrame frame(*this, "Reverse", MethodFrame::kReads);
  reverse_ = !reverse_;
  RestartClock(Now());
}

void PeloTween::SetPercentage(int32_t percent) {
  MethodFrame frame(*this, "SetPercentage", MethodFrame::kReads);
  percent_ = percent < 0 ? 0.0f : percent > 100 ? 100.0f : static_cast<float>(percent);
  if (!active_) ApplyTween(true, Now());
}

float PeloTween::GetPercentage() {
  MethodFrame frame(*this, "GetPercentage", MethodFrame::kReads);
  return percent_;
}

void PeloTween::SetLoopMode(int32_t mode) {
  MethodFrame frame(*this, "SetLoopMode", MethodFrame::kChanges);
  loop_ = mode;
}

void PeloTween::AdvanceTime(int32_t ticks) {
  MethodFrame frame(*this, "AdvanceTime", MethodFrame::kChanges);
  // A clock that has not started starts now, that many ticks on.
  if (!started_) {
    started_ = true;
    start_ = Now();
  }
  start_ -= static_cast<uint32_t>(ticks);
}

void PeloTween::SetOffset(PeloObject* object) {
  MethodFrame frame(*this, "SetOffset", MethodFrame::kChanges);
  SetOffsetMatrix(GetObjectMatrix(object).matrix);
}

void PeloTween::DetachObject() {
  MethodFrame frame(*this, "Detach", MethodFrame::kChanges);
  SetAttached(nullptr, nullptr);
}

void PeloTween::AttachToObject(PeloTarget* target, int32_t modifier, int32_t flags) {
  MethodFrame frame(*this, "AttachToObject", MethodFrame::kChanges);
  relative_ = false;
  modifier_ = modifier;
  SetAttached(target, target ? target->Movie() : nullptr);
  // The start of the cycle, which a reversed tween shows as 100 %.
  if (flags & kFromTheStart) {
    percent_ = reverse_ ? 100.0f : 0.0f;
    RestartClock(Now());
  }
  if (flags & kStartNow) {
    active_ = true;
    RestartClock(Now());
  }
  if ((flags & kOffsetBits) == kRelative) {
    relative_ = true;
  } else if ((flags & kOffsetBits) == kReadOffsets && target) {
    ReadOffsets(*target);
  }
}

ObjectRef PeloTween::AttachedObject() const {
  if (!attached_) return nullptr;
  ObjectRef copy = attached_->Clone();
  if (copy) copy->SetMovie(attachedMovie_.get());
  return copy;
}

// The internal operations.

void PeloTween::SetAttached(const PeloObject* target, host::Movie* movie) {
  attached_ = nullptr;
  attachedMovie_ = target ? movie : nullptr;
  appliedSprite_ = {};
  if (!target) return;
  attached_ = target->Clone();
  if (!attached_) return;
  attached_->SetMovie(movie);
  attachedIsSprite_ = static_cast<PeloTarget&>(*attached_).IsSpriteTarget();
  attachedTraceLevel_ = attached_->TraceLevel();
}

void PeloTween::SetOffsetMatrix(const MatrixRecord& matrix) {
  offsetMatrix_ = matrix;
  offsetIsIdentity_ = IsIdentity(matrix);
}

// Whether resolving the target writes its method traces, as its own Admits would say.
bool PeloTween::TargetTraces() const {
  if (attachedTraceLevel_ > 0) return message_level::kMethod <= attachedTraceLevel_;
  if (attachedTraceLevel_ < 0) return false;
  return Context() && message_level::kMethod <= Context()->messageReportLevel;
}

// The sprite media and ID of a sprite target, as ResolveTrackTarget and
// ResolveSpriteTarget give them; the last ones while their track lives and nothing would
// be traced.
host::SpriteMedia* PeloTween::ResolveSprite(PeloTarget& target, int32_t& id) {
  if (appliedSprite_.track && !TargetTraces()) {
    id = appliedSprite_.id;
    return appliedSprite_.sprites;
  }
  appliedSprite_ = {};
  TrackRef track = target.ResolveTrackTarget();
  host::SpriteMedia* sprites = host::SpriteMediaOf(track.track);
  id = sprites ? target.ResolveSpriteTarget() : 0;
  if (id == 0) return nullptr;
  appliedSprite_ = {track.track, sprites, id};
  return sprites;
}

// The clock goes on from the percentage reached: trunc(Duration x elapsed / 100), the
// product in single precision and the division in double, where the elapsed part of the
// cycle is the percentage, or what is left of it for a reversed tween.
void PeloTween::RestartClock(uint32_t now) {
  if (!started_) {
    started_ = true;
    start_ = now;
    return;
  }
  const float elapsed = reverse_ ? 100 - percent_ : percent_;
  const float product = static_cast<float>(duration_) * elapsed;
  start_ = now - TicksOf(static_cast<double>(product) / 100.0);
}

void PeloTween::UpdatePercentage(uint32_t now) {
  if (!started_) {
    started_ = true;
    start_ = now;
  }
  uint32_t elapsed = now - start_;
  // A cycle of no ticks is over as soon as it begins.
  if (duration_ == 0) {
    start_ = now;
    if (loop_ == kPlayOnce) active_ = false;
    percent_ = reverse_ && loop_ != kPlayOnce ? 0.0f : 100.0f;
    return;
  }
  if (elapsed >= duration_) {
    const uint32_t cycles = elapsed / duration_;
    start_ += cycles * duration_;
    elapsed %= duration_;
    // A tween that plays once ends at 100, whatever its direction.
    if (loop_ == kPlayOnce) {
      percent_ = 100;
      active_ = false;
      return;
    }
    if (loop_ == kBackAndForth && cycles % 2 == 1) reverse_ = !reverse_;
  }
  percent_ = static_cast<float>(static_cast<double>(elapsed) * 100.0 / duration_);
  if (reverse_) percent_ = 100 - percent_;
}

void PeloTween::ApplyTween(bool forced, uint32_t now) {
  if (!forced) {
    if (!active_) return;
    UpdatePercentage(now);
  }
  // A tween whose instance closed acts on no movie, and nor does one whose movie is gone.
  host::Movie* movie = attachedMovie_.get();
  if (!Context() || !tween_ || !attached_ || !movie) return;
  std::optional<TweenValue> value = tween_->ValueAt(TweenTimeOf(percent_), kTweenTimeScale);
  if (!value) return;
  // The target is in its movie since it was attached. What a host call sets off may
  // detach it from the tween: it is used only before the host calls that set the value.
  ApplyValue(static_cast<PeloTarget&>(*attached_), *value);
}

void PeloTween::ApplyValue(PeloTarget& target, const TweenValue& value) {
  const uint32_t type = tween_->type;
  const bool isVR = modifier_ == kPan || modifier_ == kTilt || modifier_ == kFieldOfView;
  if (isVR) {
    const float* angle = std::get_if<float>(&value);
    host::VRInstance* vr = type == platform::tween_type::kFloat && angle ? VRInstanceOfTarget(&target) : nullptr;
    if (!vr) return;
    const float degrees = *angle + angleOffset_;
    if (modifier_ == kPan) vr->SetPanAngle(degrees);
    if (modifier_ == kTilt) vr->SetTiltAngle(degrees);
    if (modifier_ == kFieldOfView) vr->SetFieldOfView(degrees);
    return;
  }
  if (attachedIsSprite_) {
    ApplyToSprite(target, value);
  } else if (TrackRef track = target.ResolveTrackTarget()) {
    ApplyToTrack(*track.track, value);
  }
}

void PeloTween::ApplyToSprite(PeloTarget& target, const TweenValue& value) {
  const uint32_t type = tween_->type;
  const bool matrix = (modifier_ == kMatrix || modifier_ == kSpriteMatrix) && platform::IsMatrixTweenType(type);
  const bool mode = (modifier_ == kGraphicsMode || modifier_ == kSpriteGraphicsMode) &&
                    type == platform::tween_type::kGraphicsMode;
  const bool number = (modifier_ == kImageIndex || modifier_ == kLayer || modifier_ == kVisibility) &&
                      type == platform::tween_type::kShort;
  if (!matrix && !mode && !number) return;
  int32_t id = 0;
  host::SpriteMedia* sprites = ResolveSprite(target, id);
  if (!sprites) return;
  if (matrix) {
    MatrixRecord moved = std::get<MatrixRecord>(value);
    if (!offsetIsIdentity_) platform::ConcatMatrix(offsetMatrix_, moved);
    if (sprites->SpriteMatrix(id) != moved) sprites->SetSpriteMatrix(id, moved);
  } else if (mode) {
    const auto& tweened = std::get<platform::TweenGraphicsMode>(value);
    host::GraphicsMode shown{tweened.mode, static_cast<uint16_t>(tweened.red + colourOffsets_[0]),
                             static_cast<uint16_t>(tweened.green + colourOffsets_[1]),
                             static_cast<uint16_t>(tweened.blue + colourOffsets_[2])};
    if (sprites->SpriteGraphicsMode(id) != shown) sprites->SetSpriteGraphicsMode(id, shown);
  } else {
    const int16_t tweened = std::get<int16_t>(value);
    if (modifier_ == kVisibility) {
      sprites->SetSpriteVisible(id, tweened != 0);
    } else if (modifier_ == kImageIndex) {
      const auto index = static_cast<int16_t>(tweened + imageIndexOffset_);
      if (sprites->SpriteImageIndex(id) != index) sprites->SetSpriteImageIndex(id, index);
    } else {
      const auto layer = static_cast<int16_t>(tweened + layerOffset_);
      if (sprites->SpriteLayer(id) != layer) sprites->SetSpriteLayer(id, layer);
    }
  }
}

void PeloTween::ApplyToTrack(host::Track& track, const TweenValue& value) {
  const uint32_t type = tween_->type;
  if ((modifier_ == kMatrix || modifier_ == kSpriteMatrix) && platform::IsMatrixTweenType(type)) {
    MatrixRecord moved = std::get<MatrixRecord>(value);
    if (!offsetIsIdentity_) platform::ConcatMatrix(offsetMatrix_, moved);
    track.SetMatrix(moved);
  } else if ((modifier_ == kGraphicsMode || modifier_ == kSpriteGraphicsMode) &&
             type == platform::tween_type::kGraphicsMode) {
    const auto& tweened = std::get<platform::TweenGraphicsMode>(value);
    if (host::Media* media = track.GetMedia())
      media->SetGraphicsMode({tweened.mode, static_cast<uint16_t>(tweened.red + colourOffsets_[0]),
                              static_cast<uint16_t>(tweened.green + colourOffsets_[1]),
                              static_cast<uint16_t>(tweened.blue + colourOffsets_[2])});
  } else if (type == platform::tween_type::kShort) {
    const int16_t tweened = std::get<int16_t>(value);
    if (modifier_ == kVolume) {
      track.SetVolume(static_cast<int16_t>(tweened + volumeOffset_));
    } else if (modifier_ == kBalance) {
      host::Media* media = track.GetMedia();
      if (host::Sound* sound = media ? media->GetSound() : nullptr)
        sound->SetBalance(static_cast<int16_t>(tweened + balanceOffset_));
    } else if (modifier_ == kLayer) {
      track.SetLayer(static_cast<int16_t>(tweened + layerOffset_));
    }
  }
}

// The property's value now becomes the offset that the tween's values are added to.
void PeloTween::ReadOffsets(PeloTarget& target) {
  switch (modifier_) {
    case kMatrix:
    case kSpriteMatrix: SetOffsetMatrix(GetObjectMatrix(&target).matrix); return;
    case kGraphicsMode:
    case kSpriteGraphicsMode:
      if (std::optional<host::GraphicsMode> mode = GetObjectGraphicsMode(&target)) {
        colourOffsets_[0] = mode->red;
        colourOffsets_[1] = mode->green;
        colourOffsets_[2] = mode->blue;
      }
      return;
    case kPan:
    case kTilt:
    case kFieldOfView:
      if (host::VRInstance* vr = VRInstanceOfTarget(&target)) {
        std::optional<float> angle = modifier_ == kPan    ? vr->PanAngle()
                                     : modifier_ == kTilt ? vr->TiltAngle()
                                                          : vr->FieldOfView();
        if (angle) angleOffset_ = *angle;
      }
      return;
    default: break;
  }
  TrackRef track = target.ResolveTrackTarget();
  if (!track) return;
  host::Media* media = track.track->GetMedia();
  host::SpriteMedia* sprites = host::SpriteMediaOf(media);
  const bool sprite = target.IsSpriteTarget();
  auto spriteValue = [&](std::optional<int16_t> (host::SpriteMedia::*property)(int32_t) const) {
    int32_t id = sprites ? target.ResolveSpriteTarget() : 0;
    return id != 0 ? (sprites->*property)(id) : std::nullopt;
  };
  if (modifier_ == kVolume) {
    volumeOffset_ = track.track->Volume().value_or(volumeOffset_);
  } else if (modifier_ == kBalance) {
    host::Sound* sound = media ? media->GetSound() : nullptr;
    if (std::optional<int16_t> balance = sound ? sound->Balance() : std::nullopt) balanceOffset_ = *balance;
  } else if (modifier_ == kImageIndex && sprite) {
    imageIndexOffset_ = spriteValue(&host::SpriteMedia::SpriteImageIndex).value_or(imageIndexOffset_);
  } else if (modifier_ == kLayer) {
    std::optional<int16_t> layer = sprite ? spriteValue(&host::SpriteMedia::SpriteLayer) : track.track->Layer();
    layerOffset_ = layer.value_or(layerOffset_);
  }
}

// The tween atom of the target's tween ID, in the sample its track shows at its movie's
// current time.
void PeloTween::LoadTween(PeloTarget& target) {
  tween_.reset();
  if (target.TweenID() == 0) return;
  TrackRef track = target.ResolveTrackTarget();
  host::Media* media = host::MediaOf(track.track);
  if (!media) return;
  std::optional<host::TimeValue> mediaTime = track.track->MediaTimeOf(track.movie->CurrentTime());
  std::optional<host::MediaSample> sample = mediaTime ? media->ReadSample(*mediaTime) : std::nullopt;
  if (!sample) return;
  platform::AtomContainer container(std::move(sample->data));
  platform::Atom atom = container.FindChildByID(platform::kParentIsContainer, platform::kTweenAtomType, target.TweenID());
  if (atom != platform::kNoAtom) tween_ = SharedTween(container, atom);
}

}  // namespace pelo
