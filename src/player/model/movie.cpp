#include "player/model/movie.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "platform/big_endian.h"
#include "platform/fourcc.h"
#include "player/model/conversions.h"
#include "player/model/description.h"
#include "player/model/properties.h"
#include "player/model/vr_world.h"

namespace pelo::player {

namespace {

using platform::FourCC;

constexpr size_t kMaxTrackName = 255;  // what the 'name' user data item holds
constexpr size_t kImageDescriptionSize = 86;
constexpr size_t kSampleDescriptionSize = 16;
constexpr size_t kImageNameBytes = 31;  // a Pascal string in 32 bytes
constexpr uint32_t kRawCodec = FourCC("raw ");
constexpr host::Fixed kSeventyTwoDots = 72 << 16;
constexpr int32_t kNormalQuality = 0x200;
constexpr uint32_t kPrintUserData = FourCC("Prnt");
constexpr uint32_t kNameUserData = FourCC("name");
constexpr platform::AtomType kEventAtom = FourCC("qtev");
constexpr host::Fixed kRateOne = 0x10000;
constexpr size_t kTextCountBytes = 2;

void Store16(std::vector<uint8_t>& bytes, size_t at, uint16_t value) { platform::StoreBigEndian16(&bytes[at], value); }
void Store32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) { platform::StoreBigEndian32(&bytes[at], value); }

int32_t ClampToInt32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// What a track shows with: the mode and colour it gives, else the default for a media
// that draws; sound draws nothing, and nor does another type without a mode of its own.
std::optional<host::GraphicsMode> GraphicsModeOf(const TrackStatement& track) {
  if (track.mode || track.color) {
    OpColor color = track.color.value_or(OpColor{});
    return host::GraphicsMode{track.mode.value_or(kDefaultGraphicsMode.mode), color.red, color.green, color.blue};
  }
  if (track.kind == TrackKind::kSound || track.kind == TrackKind::kOther) return std::nullopt;
  return kDefaultGraphicsMode;
}

int16_t WholePixels(host::Fixed value) { return platform::PinToCoordinate(platform::RoundFixedToWhole(value)); }

}  // namespace

std::vector<uint8_t> ImageDescription(uint32_t codec, int16_t width, int16_t height, int16_t depth,
                                      std::string_view name) {
  std::vector<uint8_t> bytes(kImageDescriptionSize, 0);
  Store32(bytes, 0, kImageDescriptionSize);
  Store32(bytes, 4, codec);
  Store16(bytes, 14, 1);  // data reference index
  Store32(bytes, 28, kNormalQuality);
  Store16(bytes, 32, static_cast<uint16_t>(width));
  Store16(bytes, 34, static_cast<uint16_t>(height));
  Store32(bytes, 36, kSeventyTwoDots);
  Store32(bytes, 40, kSeventyTwoDots);
  Store16(bytes, 48, 1);  // frame count
  size_t length = std::min(name.size(), kImageNameBytes);
  bytes[50] = static_cast<uint8_t>(length);
  std::copy_n(name.begin(), length, bytes.begin() + 51);
  Store16(bytes, 82, static_cast<uint16_t>(depth));
  Store16(bytes, 84, 0xFFFF);  // no colour table
  return bytes;
}

std::vector<uint8_t> SampleDescription(host::MediaType type) {
  std::vector<uint8_t> bytes(kSampleDescriptionSize, 0);
  Store32(bytes, 0, kSampleDescriptionSize);
  Store32(bytes, 4, type);
  Store16(bytes, 14, 1);
  return bytes;
}

int32_t MediaClock::TimeScale() const { return timeScale_.value_or(movie_.TimeScale()); }

// ---- action variables ----

// Fibonacci hashing: variable IDs are often small and consecutive, and the top bits of
// their product with 2^64 / phi spread such runs evenly over the table.
size_t ActionVariables::Home(int32_t variableID) const {
  constexpr uint64_t kGoldenRatio = 0x9E3779B97F4A7C15u;
  return static_cast<size_t>((static_cast<uint64_t>(static_cast<uint32_t>(variableID)) * kGoldenRatio) >> shift_);
}

// Where the variable is, or the free slot where it would go.
size_t ActionVariables::SlotOf(int32_t variableID) const {
  size_t mask = slots_.size() - 1;
  size_t slot = Home(variableID);
  while (slots_[slot].used && slots_[slot].id != variableID) slot = (slot + 1) & mask;  // never full
  return slot;
}

const VariableValue* ActionVariables::Find(int32_t variableID) const {
  if (slots_.empty()) return nullptr;
  const Slot& slot = slots_[SlotOf(variableID)];
  return slot.used ? &slot.value : nullptr;
}

VariableValue& ActionVariables::FindOrAdd(int32_t variableID) {
  if (slots_.empty()) Grow();
  size_t slot = SlotOf(variableID);
  if (slots_[slot].used) return slots_[slot].value;
  if ((count_ + 1) * 2 > slots_.size()) {
    Grow();
    slot = SlotOf(variableID);
  }
  slots_[slot].used = true;
  slots_[slot].id = variableID;
  ++count_;
  return slots_[slot].value;
}

void ActionVariables::Grow() {
  constexpr size_t kFirstSize = 4;  // most sprites have few variables
  std::vector<Slot> old = std::move(slots_);
  slots_ = std::vector<Slot>(old.empty() ? kFirstSize : old.size() * 2);
  shift_ = 64 - std::countr_zero(slots_.size());
  for (Slot& moved : old) {
    if (moved.used) slots_[SlotOf(moved.id)] = std::move(moved);
  }
}

// ---- samples ----

std::optional<host::MediaSample> MediaSamples::Read(host::TimeValue mediaTime) const {
  auto after = std::upper_bound(samples_.begin(), samples_.end(), mediaTime,
                                [](host::TimeValue time, const Sample& sample) { return time < sample.start; });
  if (after == samples_.begin()) return std::nullopt;
  const Sample& sample = *(after - 1);
  if (int64_t{mediaTime} >= int64_t{sample.start} + sample.duration) return std::nullopt;
  std::span<const uint8_t> description = descriptions_[sample.description];
  return host::MediaSample{sample.data, sample.start, sample.duration, {description.begin(), description.end()}};
}

std::optional<host::TimeValue> MediaSamples::TimeOf(int32_t sampleNumber) const {
  if (sampleNumber < 1 || sampleNumber > Count()) return std::nullopt;
  return samples_[static_cast<size_t>(sampleNumber) - 1].start;
}

std::optional<host::TimeValue> MediaSamples::Add(std::span<const uint8_t> data, host::TimeValue duration,
                                                 std::span<const uint8_t> description) {
  if (duration <= 0 || samples_.size() == model_limits::kMaxSamplesPerMedia ||
      data.size() > model_limits::kMaxSampleBytesPerMedia - bytes_ || end_ + duration > EditList::kLongestTrack)
    return std::nullopt;
  auto same = std::find_if(descriptions_.begin(), descriptions_.end(), [&](const std::vector<uint8_t>& held) {
    return std::equal(held.begin(), held.end(), description.begin(), description.end());
  });
  if (same == descriptions_.end()) {
    if (descriptions_.size() == model_limits::kMaxSampleDescriptions) return std::nullopt;
    same = descriptions_.insert(descriptions_.end(), std::vector<uint8_t>(description.begin(), description.end()));
  }
  auto start = static_cast<host::TimeValue>(end_);
  samples_.push_back({start, duration, {data.begin(), data.end()}, static_cast<size_t>(same - descriptions_.begin())});
  end_ += duration;
  bytes_ += data.size();
  return start;
}

// ---- sprites ----

SpriteTrackMedia::SpriteTrackMedia(MediaClock clock, std::optional<host::GraphicsMode> mode)
    : SampledMedia(FourCC("sprt"), clock, mode) {}

void SpriteTrackMedia::SetActionVariable(int32_t variableID, float value) {
  variables_.FindOrAdd(variableID) = value;
  ++writes_;
}

void SpriteTrackMedia::SetActionVariableToString(int32_t variableID, std::string_view text) {
  VariableValue& variable = variables_.FindOrAdd(variableID);
  if (auto* held = std::get_if<std::string>(&variable)) {
    held->assign(text);  // keeps what the string has allocated
  } else {
    variable = std::string(text);
  }
  ++writes_;
}

std::optional<float> SpriteTrackMedia::GetActionVariable(int32_t variableID) const {
  const VariableValue* value = variables_.Find(variableID);
  if (!value) return std::nullopt;
  if (const auto* number = std::get_if<float>(value)) return *number;
  return NarrowToFloat(LeadingNumber(std::get<std::string>(*value)));
}

std::optional<VariableValue> SpriteTrackMedia::Variable(int32_t variableID) const {
  const VariableValue* value = variables_.Find(variableID);
  if (!value) return std::nullopt;
  return *value;
}

const SpriteTrackMedia::Sprite* SpriteTrackMedia::FindSprite(int32_t spriteID) const {
  auto found = indexes_.find(spriteID);
  return found == indexes_.end() ? nullptr : &sprites_[found->second];
}

SpriteTrackMedia::Sprite* SpriteTrackMedia::Find(int32_t spriteID) {
  return const_cast<Sprite*>(std::as_const(*this).FindSprite(spriteID));
}

const SpriteImage* SpriteTrackMedia::FindImage(int32_t imageIndex) const {
  if (imageIndex < 1 || static_cast<size_t>(imageIndex) > images_.size()) return nullptr;
  return &images_[static_cast<size_t>(imageIndex) - 1];
}

bool SpriteTrackMedia::AddSprite(Sprite sprite) {
  if (sprites_.size() == script_limits::kMaxSpritesPerTrack || indexes_.count(sprite.id)) return false;
  indexes_.emplace(sprite.id, sprites_.size());
  sprites_.push_back(std::move(sprite));
  return true;
}

bool SpriteTrackMedia::RemoveSprite(int32_t spriteID) {
  auto found = indexes_.find(spriteID);
  if (found == indexes_.end()) return false;
  size_t place = found->second;
  sprites_.erase(sprites_.begin() + static_cast<std::ptrdiff_t>(place));
  indexes_.erase(found);
  // The sprites after it move up one index.
  for (size_t k = place; k < sprites_.size(); ++k) indexes_[sprites_[k].id] = k;
  return true;
}

bool SpriteTrackMedia::AddImage(SpriteImage image) {
  if (images_.size() == script_limits::kMaxImagesPerTrack) return false;
  images_.push_back(std::move(image));
  return true;
}

bool SpriteTrackMedia::SetEventActions(int32_t spriteID, int32_t eventType,
                                       std::shared_ptr<const std::vector<Statement>> body) {
  Sprite* sprite = Find(spriteID);
  if (!sprite) return false;
  auto block = std::make_shared<EventBlock>();
  block->sprite = spriteID;
  block->eventType = eventType;
  block->body = std::move(body);
  platform::AtomTreeBuilder builder;
  uint8_t spriteBytes[4];
  platform::StoreBigEndian32(spriteBytes, static_cast<uint32_t>(spriteID));
  platform::AtomTreeBuilder::Node node = builder.AddLeaf(platform::AtomTreeBuilder::kRoot, kEventAtom, eventType, spriteBytes);
  block->container = builder.Build();
  block->atom = builder.AtomOf(node);
  auto same = std::find_if(sprite->events.begin(), sprite->events.end(),
                           [&](const auto& held) { return held->eventType == eventType; });
  if (same != sprite->events.end()) {
    *same = std::move(block);
  } else {
    sprite->events.push_back(std::move(block));
  }
  return true;
}

std::shared_ptr<const EventBlock> SpriteTrackMedia::BlockOf(int32_t spriteID, const host::EventActions& actions) const {
  const Sprite* sprite = FindSprite(spriteID);
  if (!sprite) return nullptr;
  for (const auto& block : sprite->events) {
    if (&block->container == actions.container && block->atom == actions.atom) return block;
  }
  return nullptr;
}

int32_t SpriteTrackMedia::SpriteIDOfIndex(int16_t index) const {
  if (index < 1 || static_cast<size_t>(index) > sprites_.size()) return 0;
  return sprites_[static_cast<size_t>(index) - 1].id;
}

int16_t SpriteTrackMedia::SpriteIndexOfID(int32_t spriteID) const {
  auto found = indexes_.find(spriteID);
  return found == indexes_.end() ? 0 : static_cast<int16_t>(found->second + 1);
}

std::optional<std::string> SpriteTrackMedia::SpriteName(int32_t spriteID) const {
  const Sprite* sprite = FindSprite(spriteID);
  if (!sprite) return std::nullopt;
  return sprite->name;
}

std::optional<host::EventActions> SpriteTrackMedia::ActionsForEvent(int32_t spriteID, int32_t eventType) const {
  const Sprite* sprite = FindSprite(spriteID);
  if (!sprite) return std::nullopt;
  for (const auto& block : sprite->events) {
    if (block->eventType == eventType) return host::EventActions{&block->container, block->atom};
  }
  return std::nullopt;
}

std::optional<std::string> SpriteTrackMedia::ImageName(int32_t imageIndex) const {
  const SpriteImage* image = FindImage(imageIndex);
  if (!image) return std::nullopt;
  return image->name;
}

std::optional<platform::MatrixRecord> SpriteTrackMedia::SpriteMatrix(int32_t spriteID) const {
  const Sprite* sprite = FindSprite(spriteID);
  if (!sprite) return std::nullopt;
  return sprite->matrix;
}

bool SpriteTrackMedia::SetSpriteMatrix(int32_t spriteID, const platform::MatrixRecord& matrix) {
  Sprite* sprite = Find(spriteID);
  if (!sprite) return false;
  sprite->matrix = matrix;
  return true;
}

std::optional<std::vector<uint8_t>> SpriteTrackMedia::SpriteImageDescription(int32_t spriteID) const {
  const Sprite* sprite = FindSprite(spriteID);
  const SpriteImage* image = sprite ? FindImage(sprite->image) : nullptr;
  if (!image) return std::nullopt;
  return ImageDescription(kRawCodec, image->width, image->height, kSpriteImageDepth, image->name);
}

std::optional<bool> SpriteTrackMedia::SpriteVisible(int32_t spriteID) const {
  const Sprite* sprite = FindSprite(spriteID);
  if (!sprite) return std::nullopt;
  return sprite->visible;
}

bool SpriteTrackMedia::SetSpriteVisible(int32_t spriteID, bool visible) {
  Sprite* sprite = Find(spriteID);
  if (!sprite) return false;
  sprite->visible = visible;
  return true;
}

std::optional<int16_t> SpriteTrackMedia::SpriteLayer(int32_t spriteID) const {
  const Sprite* sprite = FindSprite(spriteID);
  if (!sprite) return std::nullopt;
  return sprite->layer;
}

bool SpriteTrackMedia::SetSpriteLayer(int32_t spriteID, int16_t layer) {
  Sprite* sprite = Find(spriteID);
  if (!sprite) return false;
  sprite->layer = layer;
  return true;
}

std::optional<host::GraphicsMode> SpriteTrackMedia::SpriteGraphicsMode(int32_t spriteID) const {
  const Sprite* sprite = FindSprite(spriteID);
  if (!sprite || (sprite->refusals & refusal::kGraphicsMode)) return std::nullopt;
  return sprite->mode;
}

bool SpriteTrackMedia::SetSpriteGraphicsMode(int32_t spriteID, const host::GraphicsMode& mode) {
  Sprite* sprite = Find(spriteID);
  if (!sprite) return false;
  sprite->mode = mode;
  return true;
}

std::optional<int16_t> SpriteTrackMedia::SpriteImageIndex(int32_t spriteID) const {
  const Sprite* sprite = FindSprite(spriteID);
  if (!sprite) return std::nullopt;
  return sprite->image;
}

// Only an image the track has can be shown.
bool SpriteTrackMedia::SetSpriteImageIndex(int32_t spriteID, int16_t imageIndex) {
  Sprite* sprite = Find(spriteID);
  if (!sprite || !FindImage(imageIndex)) return false;
  sprite->image = imageIndex;
  return true;
}

std::optional<host::FixedPoint> SpriteTrackMedia::ImageRegistrationPoint(int32_t imageIndex) const {
  const SpriteImage* image = FindImage(imageIndex);
  if (!image) return std::nullopt;
  return image->registration;
}

// ---- text ----

TextTrackMedia::TextTrackMedia(MediaClock clock, std::string text, std::optional<host::GraphicsMode> mode)
    : PlayerMedia(FourCC("text"), clock, mode) {
  // Beyond both ends of the media time range, so that every time falls inside.
  bytes_ = text.size();
  samples_.push_back({int64_t{std::numeric_limits<int32_t>::min()}, int64_t{std::numeric_limits<int32_t>::max()} + 1,
                      std::move(text), {}});
}

std::optional<size_t> TextTrackMedia::SampleAt(int32_t mediaTime) const {
  auto after = std::upper_bound(samples_.begin(), samples_.end(), int64_t{mediaTime},
                                [](int64_t time, const Sample& sample) { return time < sample.start; });
  if (after == samples_.begin() || mediaTime >= (after - 1)->end) return std::nullopt;
  return static_cast<size_t>(after - samples_.begin()) - 1;
}

std::optional<std::string> TextTrackMedia::TextAt(int32_t mediaTime) const {
  if (std::optional<size_t> sample = SampleAt(mediaTime)) return samples_[*sample].text;
  return std::nullopt;
}

// A text that would make the media hold more than its bound of text is refused.
bool TextTrackMedia::ReplaceTextAt(int32_t mediaTime, std::string_view text) {
  std::optional<size_t> sample = SampleAt(mediaTime);
  if (!sample) return false;
  size_t others = bytes_ - samples_[*sample].text.size();
  if (text.size() > model_limits::kMaxSampleBytesPerMedia - std::min(others, model_limits::kMaxSampleBytesPerMedia))
    return false;
  bytes_ = others + text.size();
  samples_[*sample].text = text;
  ++replacements_;
  return true;
}

int32_t TextTrackMedia::SampleCount() const { return static_cast<int32_t>(samples_.size()); }

std::optional<std::string> TextTrackMedia::SampleText(int32_t sampleNumber) const {
  if (sampleNumber < 1 || sampleNumber > SampleCount()) return std::nullopt;
  return samples_[static_cast<size_t>(sampleNumber) - 1].text;
}

int64_t TextTrackMedia::DefaultDuration() const { return defaultDuration_.value_or(TimeScale()); }

std::vector<TextTrackMedia::Listed> TextTrackMedia::Listing() const {
  std::vector<Listed> listed;
  listed.reserve(samples_.size());
  if (hasDefaultSample_) {
    listed.push_back({0, DefaultDuration(), &samples_.front().text});
    return listed;
  }
  for (const Sample& sample : samples_) listed.push_back({sample.start, sample.end - sample.start, &sample.text});
  return listed;
}

int64_t TextTrackMedia::End() const {
  if (hasDefaultSample_) return DefaultDuration();
  return samples_.empty() ? 0 : std::max<int64_t>(0, samples_.back().end);
}

// The sample data as a text media keeps it: a 16-bit count of bytes, then the bytes,
// no more than the count can say.
host::MediaSample TextTrackMedia::AsMediaSample(size_t index) const {
  const Sample& sample = samples_[index];
  size_t length = std::min<size_t>(sample.text.size(), script_limits::kMaxTextSampleBytes);
  std::vector<uint8_t> data(kTextCountBytes + length);
  platform::StoreBigEndian16(data.data(), static_cast<uint16_t>(length));
  std::copy_n(sample.text.begin(), length, data.begin() + kTextCountBytes);
  int64_t start = hasDefaultSample_ ? 0 : sample.start;
  int64_t duration = hasDefaultSample_ ? DefaultDuration() : sample.end - sample.start;
  return host::MediaSample{std::move(data), ClampToInt32(start), ClampToInt32(duration),
                           sample.description.empty() ? SampleDescription(Type()) : sample.description};
}

std::optional<host::MediaSample> TextTrackMedia::ReadSample(host::TimeValue mediaTime) const {
  std::optional<size_t> sample = SampleAt(mediaTime);
  if (!sample) return std::nullopt;
  return AsMediaSample(*sample);
}

std::optional<host::TimeValue> TextTrackMedia::SampleTime(int32_t sampleNumber) const {
  if (sampleNumber < 1 || sampleNumber > SampleCount()) return std::nullopt;
  if (hasDefaultSample_) return 0;
  return ClampToInt32(samples_[static_cast<size_t>(sampleNumber) - 1].start);
}

void TextTrackMedia::PlaceDefaultSample() {
  if (!hasDefaultSample_) return;
  samples_.front().start = 0;
  samples_.front().end = DefaultDuration();
  hasDefaultSample_ = false;
}

std::optional<host::TimeValue> TextTrackMedia::AddSample(std::span<const uint8_t> data, host::TimeValue duration,
                                                         std::span<const uint8_t> description) {
  std::optional<host::TimeValue> added;
  if (Editing() && !Refuses(refusal::kSamples)) added = AddTextSample(data, duration, description);
  Record(AddSampleCall(data.size(), duration), added.has_value());
  return added;
}

std::optional<host::TimeValue> TextTrackMedia::AddTextSample(std::span<const uint8_t> data, host::TimeValue duration,
                                                             std::span<const uint8_t> description) {
  if (duration <= 0 || data.size() < kTextCountBytes) return std::nullopt;
  size_t length = platform::LoadBigEndian16(data.data());
  if (length > data.size() - kTextCountBytes) return std::nullopt;
  if (samples_.size() >= model_limits::kMaxSamplesPerMedia || length > model_limits::kMaxSampleBytesPerMedia - bytes_)
    return std::nullopt;
  int64_t start = End();
  if (start + duration > EditList::kLongestTrack) return std::nullopt;
  PlaceDefaultSample();
  std::string text(reinterpret_cast<const char*>(data.data()) + kTextCountBytes, length);
  std::vector<uint8_t> own;
  if (!std::ranges::equal(description, SampleDescription(Type()))) own.assign(description.begin(), description.end());
  samples_.push_back({start, start + duration, std::move(text), std::move(own)});
  bytes_ += length;
  return static_cast<host::TimeValue>(start);
}

void TextTrackMedia::AddSample(int32_t at, int32_t duration, std::string text) {
  if (hasDefaultSample_) {
    samples_.clear();
    bytes_ = 0;
    hasDefaultSample_ = false;
  }
  bytes_ += text.size();
  samples_.push_back({at, int64_t{at} + duration, std::move(text), {}});
}

// ---- video, movies and VR ----

std::optional<int16_t> VideoTrackMedia::Depth() const {
  if (Samples().Count() == 0) return depth_;
  std::span<const uint8_t> description = Samples().Description(Samples().All().front().description);
  if (description.size() < kImageDescriptionSize) return std::nullopt;
  return static_cast<int16_t>(platform::LoadBigEndian16(description.data() + 82));
}

MovieTrackMedia::MovieTrackMedia(MediaClock clock, std::optional<host::GraphicsMode> mode)
    : SampledMedia(FourCC("moov"), clock, mode) {}

MovieTrackMedia::~MovieTrackMedia() = default;

host::Movie* MovieTrackMedia::ChildMovie() { return child_.get(); }

host::Controller* MovieTrackMedia::ChildController() { return child_ ? childController_ : nullptr; }

void MovieTrackMedia::Play(std::unique_ptr<PlayerMovie> movie, host::Controller* controller) {
  child_ = std::move(movie);
  childController_ = controller;
}

struct VRTrackMedia::Description {
  std::vector<VRNodeDescription> nodes;
  std::vector<VRHotSpotDescription> hotSpots;
};

VRTrackMedia::VRTrackMedia(MediaClock clock, std::optional<host::GraphicsMode> mode)
    : SampledMedia(FourCC("qtvr"), clock, mode), description_(std::make_unique<Description>()) {}

VRTrackMedia::~VRTrackMedia() = default;

void VRTrackMedia::AddNode(const NodeStatement& node) {
  if (description_) description_->nodes.push_back({node.id, node.name, node.comment, node.current});
}

void VRTrackMedia::AddHotSpot(const HotSpotStatement& hotSpot) {
  if (description_) {
    description_->hotSpots.push_back({hotSpot.node, hotSpot.id, hotSpot.name, hotSpot.comment, hotSpot.visible,
                                      hotSpot.enabled, hotSpot.region, hotSpot.type});
  }
}

void VRTrackMedia::MakeInstance(std::ostream& out) {
  if (!description_) return;
  instance_ = std::make_unique<PlayerVRInstance>(std::move(description_->nodes), std::move(description_->hotSpots), out);
  description_.reset();
}

// ---- tracks ----

PlayerTrack::PlayerTrack(PlayerMovie& movie, const TrackStatement& description)
    : movie_(movie),
      id_(description.id),
      kind_(description.kind),
      name_(description.name),
      width_(description.width.value_or(0)),
      height_(description.height.value_or(0)),
      matrix_(description.matrix.value_or(platform::MatrixRecord{})),
      usage_(description.usage),
      printable_(description.printable),
      declaredDuration_(description.duration),
      sampleCount_(description.sampleCount.value_or(0)),
      refusals_(description.refusals) {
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
    case TrackKind::kSound:
    case TrackKind::kOther: {
      host::MediaType type = description.kind == TrackKind::kSound ? FourCC("soun") : description.mediaType;
      media_ = std::make_unique<PlainTrackMedia>(type, clock, mode);
      break;
    }
    case TrackKind::kNone: break;
  }
  if (auto* calls = dynamic_cast<MediaCalls*>(media_.get())) calls->Attach(&calls_, description.refusals);
}

PlayerTrack::~PlayerTrack() = default;

std::string PlayerTrack::Name() const { return name_.substr(0, kMaxTrackName); }

std::optional<uint8_t> PlayerTrack::FirstUserDataByte(uint32_t type) const {
  if (type == kPrintUserData) return printable_;
  if (type == kNameUserData && !name_.empty()) return static_cast<uint8_t>(name_[0]);
  return std::nullopt;
}

TrackPath PlayerTrack::Path() const {
  TrackPath path = movie_.Path();
  path.tracks.push_back(id_);
  return path;
}

TimeScales PlayerTrack::Scales() const {
  return {movie_.TimeScale(), media_ ? media_->TimeScale() : movie_.TimeScale()};
}

SpriteTrackMedia* PlayerTrack::Sprite() { return dynamic_cast<SpriteTrackMedia*>(media_.get()); }
TextTrackMedia* PlayerTrack::Text() { return dynamic_cast<TextTrackMedia*>(media_.get()); }
VideoTrackMedia* PlayerTrack::Video() { return dynamic_cast<VideoTrackMedia*>(media_.get()); }
MovieTrackMedia* PlayerTrack::MovieMedia() { return dynamic_cast<MovieTrackMedia*>(media_.get()); }
VRTrackMedia* PlayerTrack::VR() { return dynamic_cast<VRTrackMedia*>(media_.get()); }
PlainTrackMedia* PlayerTrack::Plain() { return dynamic_cast<PlainTrackMedia*>(media_.get()); }

int64_t PlayerTrack::MediaEnd() const {
  host::Media* media = media_.get();
  if (!media) return 0;
  if (auto* text = dynamic_cast<TextTrackMedia*>(media)) return text->End();
  if (auto* sprite = dynamic_cast<SpriteTrackMedia*>(media)) return sprite->Samples().End();
  if (auto* video = dynamic_cast<VideoTrackMedia*>(media)) return video->Samples().End();
  if (auto* movie = dynamic_cast<MovieTrackMedia*>(media)) return movie->Samples().End();
  if (auto* vr = dynamic_cast<VRTrackMedia*>(media)) return vr->Samples().End();
  if (auto* plain = dynamic_cast<PlainTrackMedia*>(media)) return plain->Samples().End();
  return 0;
}

std::optional<std::string> PlayerTrack::TextShownNow() {
  const TextTrackMedia* text = Text();
  if (!text) return std::nullopt;
  const int64_t now = movie_.CurrentTime();
  std::optional<int64_t> mediaTime;
  if (now >= 0 && now < edits_.Duration()) {
    mediaTime = edits_.MediaTimeOf(now, Scales());
  } else if (movie_.TimeScale() > 0) {
    mediaTime = now * text->TimeScale() / movie_.TimeScale();
  }
  if (!mediaTime) return std::string();
  return text->TextAt(ClampToInt32(*mediaTime)).value_or(std::string());
}

std::optional<host::TimeValue> PlayerTrack::MediaTimeOf(host::TimeValue trackTime) const {
  std::optional<host::TimeValue> mediaTime = edits_.MediaTimeOf(trackTime, Scales());
  calls_.Add("MediaTimeOf(" + std::to_string(trackTime) + ")", mediaTime.has_value());
  return mediaTime;
}

bool PlayerTrack::DeleteSegment(host::TimeValue start, host::TimeValue duration) {
  const bool done = edits_.Delete(start, duration, Scales());
  calls_.Add("DeleteSegment(" + std::to_string(start) + ", " + std::to_string(duration) + ")", done);
  return done;
}

bool PlayerTrack::InsertMedia(host::TimeValue trackStart, host::TimeValue mediaTime, host::TimeValue mediaDuration,
                              host::Fixed rate) {
  const bool done = InsertOwnMedia(trackStart, mediaTime, mediaDuration, rate);
  calls_.Add("InsertMedia(" + std::to_string(trackStart) + ", " + std::to_string(mediaTime) + ", " +
                 std::to_string(mediaDuration) + ", " + FormatFixedPoint(rate, 16) + ")",
             done);
  return done;
}

// Only media the track has can go in.
bool PlayerTrack::InsertOwnMedia(host::TimeValue trackStart, host::TimeValue mediaTime, host::TimeValue mediaDuration,
                                 host::Fixed rate) {
  if (!media_ || mediaTime < 0 || mediaDuration <= 0 || int64_t{mediaTime} + mediaDuration > MediaEnd()) return false;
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
  if (!samples) return;
  const TimeScales scales = Scales();
  const int64_t count = sampleCount_;
  int64_t total = declaredDuration_ ? MediaDurationOfMovie(*declaredDuration_, kRateOne, scales)
                                    : count * int64_t{scales.media};
  total = std::clamp<int64_t>(total, count, EditList::kLongestTrack);
  const int64_t length = total / count;
  std::vector<uint8_t> description =
      Video() ? ImageDescription(kRawCodec, WholePixels(width_), WholePixels(height_), Video()->DescribedDepth(), "")
              : SampleDescription(media_->Type());
  for (int64_t k = 0; k < count; ++k) {
    uint8_t number[4];
    platform::StoreBigEndian32(number, static_cast<uint32_t>(k + 1));
    int64_t duration = k + 1 == count ? total - length * (count - 1) : length;
    if (!samples->Add(number, static_cast<host::TimeValue>(duration), description)) break;
  }
}

void PlayerTrack::EndDescription() {
  if (described_) return;
  described_ = true;
  MakeSamples();
  const TimeScales scales = Scales();
  TextTrackMedia* text = Text();
  if (text && declaredDuration_) {
    text->SetDefaultDuration(ClampToInt32(std::max<int64_t>(1, MediaDurationOfMovie(*declaredDuration_, kRateOne, scales))));
  }
  const int64_t mediaEnd = MediaEnd();
  const bool hasSamples = media_ && media_->SampleCount() > 0 && mediaEnd > 0;
  if (hasSamples) {
    int64_t duration = declaredDuration_ ? *declaredDuration_ : MovieDurationOfMedia(mediaEnd, kRateOne, scales).value_or(1);
    if (duration > 0) edits_.Append({std::min(duration, EditList::kLongestTrack), 0, kRateOne});
  } else if (declaredDuration_ && *declaredDuration_ > 0) {
    edits_.Append({*declaredDuration_, -1, kRateOne});
  }
}

// ---- movies ----

// The tracks go first, with the movies they play.
PlayerMovie::~PlayerMovie() {
  *liveTracks_ -= tracks_.size();
  tracks_.clear();
}

void PlayerMovie::Describe(const MovieStatement& description) {
  name_ = description.name;
  id_ = description.id;
  timeScale_ = description.timeScale;
  duration_ = description.duration;
  time_ = description.time;
  if (description.matrix) matrix_ = *description.matrix;
  box_ = description.box;
  window_ = description.window;
  refusals_ = description.refusals;
}

PlayerMovie::PlayerMovie() : liveTracks_(std::make_shared<size_t>(0)) {}

void PlayerMovie::ShareTrackCount(std::shared_ptr<size_t> count) {
  *count += tracks_.size();
  *liveTracks_ -= tracks_.size();
  liveTracks_ = std::move(count);
}

PlayerTrack& PlayerMovie::AddTrack(const TrackStatement& description) {
  return AddTrack(std::make_unique<PlayerTrack>(*this, description));
}

PlayerTrack& PlayerMovie::AddTrack(std::unique_ptr<PlayerTrack> track) {
  ++*liveTracks_;
  tracks_.push_back(std::move(track));
  PlayerTrack& added = *tracks_.back();
  byID_.emplace(added.ID(), &added);  // the first of an ID is the one found by it
  return added;
}

bool PlayerMovie::RemoveTrack(host::TrackID id) {
  auto found = byID_.find(id);
  if (found == byID_.end()) return false;
  PlayerTrack* removed = found->second;
  byID_.erase(found);
  auto place = std::find_if(tracks_.begin(), tracks_.end(), [&](const auto& track) { return track.get() == removed; });
  tracks_.erase(place);
  --*liveTracks_;
  for (const auto& track : tracks_) {
    if (track->ID() == id) {
      byID_.emplace(id, track.get());
      break;
    }
  }
  return true;
}

void PlayerMovie::Place(TrackPath path, host::Controller* controller, const PlayerMovie* parent) {
  path_ = std::move(path);
  controller_ = controller;
  parent_ = parent;
}

void PlayerMovie::EndDescription(std::ostream& out) {
  for (const auto& track : tracks_) {
    track->EndDescription();
    if (VRTrackMedia* vr = track->VR()) vr->MakeInstance(out);
    MovieTrackMedia* movie = track->MovieMedia();
    PlayerMovie* child = movie ? movie->Child() : nullptr;
    if (!child) continue;
    child->EndDescription(out);
    // A VR movie's view fills the place of the track that plays it, when it has one.
    std::optional<std::pair<host::Fixed, host::Fixed>> dimensions = track->Dimensions();
    if (!dimensions) continue;  // a track that refuses them takes no room
    auto [width, height] = *dimensions;
    if (width <= 0 || height <= 0) continue;
    platform::Rect view{0, 0, WholePixels(height), WholePixels(width)};
    platform::TransformRect(*track->Matrix(), view);
    platform::TransformRect(matrix_, view);
    for (const auto& inner : child->tracks_) {
      VRTrackMedia* vr = inner->VR();
      if (PlayerVRInstance* instance = vr ? vr->Instance() : nullptr) instance->SetViewRect(view);
    }
  }
}

PlayerTrack* PlayerMovie::FindTrack(host::TrackID id) {
  auto found = byID_.find(id);
  return found == byID_.end() ? nullptr : found->second;
}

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
    std::optional<std::pair<host::Fixed, host::Fixed>> dimensions = track->Dimensions();
    if (!dimensions) continue;  // a track that refuses them takes no room
    auto [width, height] = *dimensions;
    if (width <= 0 || height <= 0) continue;
    platform::Rect bounds{0, 0, WholePixels(height), WholePixels(width)};
    platform::TransformRect(*track->Matrix(), bounds);
    if (box) {
      platform::UnionRect(*box, bounds, *box);
    } else {
      box = bounds;
    }
  }
  return box.value_or(platform::Rect{});
}

// The window the script gives; a movie that a track plays shows in its parent's window;
// any other in a window of its box's size just below the menu bar.
std::optional<platform::Rect> PlayerMovie::WindowBounds() const {
  if (window_) return *window_;
  if (parent_) return parent_->WindowBounds();
  platform::Rect shown = *NaturalBox();
  platform::TransformRect(matrix_, shown);
  int64_t width = int64_t{shown.right} - shown.left;
  int64_t height = int64_t{shown.bottom} - shown.top;
  return platform::Rect{kMenuBarHeight, 0, platform::PinToCoordinate(kMenuBarHeight + height),
                        platform::PinToCoordinate(width)};
}

host::Track* PlayerMovie::NewTrack(host::MediaType type, host::Fixed width, host::Fixed height,
                                   const platform::MatrixRecord& matrix) {
  if (refusals_ & refusal::kNewTracks) return nullptr;
  if (tracks_.size() >= script_limits::kMaxTracksPerMovie || *liveTracks_ >= script_limits::kMaxTracks) return nullptr;
  host::TrackID largest = 0;
  for (const auto& track : tracks_) largest = std::max(largest, track->ID());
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
  track.EndDescription();
  return &track;
}

}  // namespace pelo::player
