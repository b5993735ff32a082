/*
 * Stores the samples of the player's media and answers what lies at a media time or under a sample
 * number. Samples are kept in time order, so a lookup is a binary search for the last one starting
 * at or before the time, then a check of its end. Samples added through an edit session go at the
 * end and are refused whole if they pass a bound. Text media keeps its own store, because it
 * begins with one sample covering all time, which turns into an ordinary one or is dropped when
 * others are added. Movie media answers from the child movie it owns, and VR media collects nodes
 * and hot spots until its instance is made.
 */
#include "player/model/media.h"

#include <algorithm>
#include <limits>

#include "pelo/platform/big_endian.h"
#include "player/model/conversions.h"
#include "player/model/movie.h"
#include "player/model/vr_world.h"

namespace pelo::player {

namespace {

using platform::FourCC;

constexpr size_t kImageDescriptionSize = 86;
constexpr size_t kSampleDescriptionSize = 16;
constexpr size_t kImageNameBytes = 31;  // a Pascal string in 32 bytes
constexpr host::Fixed kSeventyTwoDots = 72 << 16;
constexpr int32_t kNormalQuality = 0x200;
constexpr size_t kTextCountBytes = 2;

// The caller sizes the vector: these helpers do not check that the field fits at that offset.
void Store16(std::vector<uint8_t>& bytes, size_t at, uint16_t value) { platform::StoreBigEndian16(&bytes[at], value); }
void Store32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) { platform::StoreBigEndian32(&bytes[at], value); }

}  // namespace

std::vector<uint8_t> ImageDescription(uint32_t codec, int16_t width, int16_t height, int16_t depth,
                                      std::string_view name) {
  // Starts zeroed, so fields not stored below read as 0, as do the unused bytes of the name.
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
  // A longer name is cut: 40 bytes become a length byte of 31 and bytes 51 to 81, ending just
  // before the depth at 82.
  size_t length = std::min(name.size(), kImageNameBytes);
  bytes[50] = static_cast<uint8_t>(length);
  std::copy_n(name.begin(), length, bytes.begin() + 51);
  Store16(bytes, 82, static_cast<uint16_t>(depth));
  Store16(bytes, 84, 0xFFFF);  // no colour table
  return bytes;
}

// AddTextSample compares against this result to recognise a description that need not be stored,
// and AsMediaSample builds it again, so both must get the same bytes for a type.
std::vector<uint8_t> SampleDescription(host::MediaType type) {
  std::vector<uint8_t> bytes(kSampleDescriptionSize, 0);
  Store32(bytes, 0, kSampleDescriptionSize);
  Store32(bytes, 4, type);
  Store16(bytes, 14, 1);
  return bytes;
}

// The movie is asked only when the media has no time scale of its own.
int32_t MediaClock::TimeScale() const { return timeScale_ ? *timeScale_ : movie_.TimeScale(); }

// ---- samples ----

std::optional<host::MediaSample> MediaSamples::Read(host::TimeValue mediaTime) const {
  // Finds the first sample starting after the time, so the one before it is the only candidate.
  // With starts 0 and 100, time 100 gives the second sample and 99 the first.
  auto after = std::upper_bound(samples_.begin(), samples_.end(), mediaTime,
                                [](host::TimeValue time, const Sample& sample) { return time < sample.start; });
  if (after == samples_.begin()) return std::nullopt;
  const Sample& sample = *(after - 1);
  // Added in 64 bits, and the end is exclusive. As samples here leave no gaps, this refuses just
  // the times past the last one.
  if (int64_t{mediaTime} >= int64_t{sample.start} + sample.duration) return std::nullopt;
  std::span<const uint8_t> description = descriptions_[sample.description];
  return host::MediaSample{sample.data, sample.start, sample.duration, {description.begin(), description.end()}};
}

std::optional<host::TimeValue> MediaSamples::TimeOf(int32_t sampleNumber) const {
  // Sample numbers count from 1, so 0 is as invalid as Count() + 1.
  if (sampleNumber < 1 || sampleNumber > Count()) return std::nullopt;
  return samples_[static_cast<size_t>(sampleNumber) - 1].start;
}

std::optional<host::TimeValue> MediaSamples::Add(std::span<const uint8_t> data, host::TimeValue duration,
                                                 std::span<const uint8_t> description) {
  // bytes_ grows only below, after this check, so it never exceeds the bound and the subtraction
  // cannot wrap. end_ is 64 bits wide, so adding a duration to it does not overflow.
  if (duration <= 0 || samples_.size() == model_limits::kMaxSamplesPerMedia ||
      data.size() > model_limits::kMaxSampleBytesPerMedia - bytes_ || end_ + duration > EditList::kLongestTrack)
    return std::nullopt;
  // Samples with equal description bytes share one entry. The search is linear over a table of at
  // most kMaxSampleDescriptions.
  auto same = std::find_if(descriptions_.begin(), descriptions_.end(), [&](const std::vector<uint8_t>& held) {
    return std::equal(held.begin(), held.end(), description.begin(), description.end());
  });
  if (same == descriptions_.end()) {
    // A full table refuses only a new description; samples using a known one still go in.
    if (descriptions_.size() == model_limits::kMaxSampleDescriptions) return std::nullopt;
    same = descriptions_.insert(descriptions_.end(), std::vector<uint8_t>(description.begin(), description.end()));
  }
  // Fits in 32 bits, since this start plus a duration of at least 1 was found to be within
  // kLongestTrack.
  auto start = static_cast<host::TimeValue>(end_);
  samples_.push_back({start, duration, {data.begin(), data.end()}, static_cast<size_t>(same - descriptions_.begin())});
  end_ += duration;
  bytes_ += data.size();
  return start;
}


// ---- text ----

TextTrackMedia::TextTrackMedia(MediaClock clock, std::string text, std::optional<host::GraphicsMode> mode)
    : PlayerMedia(FourCC("text"), clock, mode) {
  // Beyond both ends of the media time range, so that every time falls inside.
  bytes_ = text.size();
  // The end is exclusive and so lies one past the largest 32-bit time, which is why sample bounds
  // are 64 bits wide.
  samples_.push_back({int64_t{std::numeric_limits<int32_t>::min()}, int64_t{std::numeric_limits<int32_t>::max()} + 1,
                      std::move(text), {}});
}

std::optional<size_t> TextTrackMedia::SearchSampleAt(int32_t mediaTime) const {
  auto after = std::upper_bound(samples_.begin(), samples_.end(), int64_t{mediaTime},
                                [](int64_t time, const Sample& sample) { return time < sample.start; });
  // Text samples may have gaps between them. With samples over 0 to 100 and 200 to 300, time 150
  // finds the first, which has ended, and so gives nothing.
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
  // The old text gives up its bytes before the new one is measured, so a full media can still take
  // a replacement no longer than what it replaces.
  size_t others = bytes_ - samples_[*sample].text.size();
  // The min keeps the subtraction from wrapping: samples added by the script's AddSample are not
  // checked against the bound, so `others` may exceed it, and then only an empty text fits.
  if (text.size() > model_limits::kMaxSampleBytesPerMedia - std::min(others, model_limits::kMaxSampleBytesPerMedia))
    return false;
  bytes_ = others + text.size();
  samples_[*sample].text = text;
  // Counts calls that succeed, even when the new text equals the old.
  ++replacements_;
  return true;
}

int32_t TextTrackMedia::SampleCount() const { return static_cast<int32_t>(samples_.size()); }

std::optional<std::string> TextTrackMedia::SampleText(int32_t sampleNumber) const {
  if (sampleNumber < 1 || sampleNumber > SampleCount()) return std::nullopt;
  return samples_[static_cast<size_t>(sampleNumber) - 1].text;
}

// With no duration set, it lasts as many units as the time scale has in a second: 600 at a scale
// of 600.
int64_t TextTrackMedia::DefaultDuration() const { return defaultDuration_.value_or(TimeScale()); }

// The text pointers lead into samples_, so a listing must be used before samples are added or
// changed.
std::vector<TextTrackMedia::Listed> TextTrackMedia::Listing() const {
  std::vector<Listed> listed;
  listed.reserve(samples_.size());
  // The stored range of this sample is the whole 32-bit range, so its nominal place is listed
  // instead.
  if (hasDefaultSample_) {
    listed.push_back({0, DefaultDuration(), &samples_.front().text});
    return listed;
  }
  for (const Sample& sample : samples_) listed.push_back({sample.start, sample.end - sample.start, &sample.text});
  return listed;
}

// Also where AddTextSample puts the next sample. An end before time 0 counts as 0, so additions
// never start at a negative time.
int64_t TextTrackMedia::End() const {
  if (hasDefaultSample_) return DefaultDuration();
  return samples_.empty() ? 0 : std::max<int64_t>(0, samples_.back().end);
}

// The sample data as a text media keeps it: a 16-bit count of bytes, then the bytes,
// no more than the count can say.
host::MediaSample TextTrackMedia::AsMediaSample(size_t index) const {
  const Sample& sample = samples_[index];
  size_t length = std::min<size_t>(sample.text.size(), script_limits::kMaxTextSampleBytes);
  // The text "hi" becomes the four bytes 00 02 68 69.
  std::vector<uint8_t> data(kTextCountBytes + length);
  platform::StoreBigEndian16(data.data(), static_cast<uint16_t>(length));
  std::copy_n(sample.text.begin(), length, data.begin() + kTextCountBytes);
  int64_t start = hasDefaultSample_ ? 0 : sample.start;
  int64_t duration = hasDefaultSample_ ? DefaultDuration() : sample.end - sample.start;
  // Times are held in 64 bits but handed out in 32, so they are clamped. An empty stored
  // description stands for the general one of this type, built afresh here.
  return host::MediaSample{std::move(data), ClampToInt32(start), ClampToInt32(duration),
                           sample.description.empty() ? SampleDescription(Type()) : sample.description};
}

std::optional<host::MediaSample> TextTrackMedia::ReadSample(host::TimeValue mediaTime) const {
  // While the default sample is in place it answers for any time, even one past the duration it is
  // reported with.
  std::optional<size_t> sample = SampleAt(mediaTime);
  if (!sample) return std::nullopt;
  return AsMediaSample(*sample);
}

std::optional<host::TimeValue> TextTrackMedia::SampleTime(int32_t sampleNumber) const {
  if (sampleNumber < 1 || sampleNumber > SampleCount()) return std::nullopt;
  if (hasDefaultSample_) return 0;
  return ClampToInt32(samples_[static_cast<size_t>(sampleNumber) - 1].start);
}

// From here on the sample covers only its own duration, and times outside it find nothing.
// AddTextSample calls this after its last check, so a refused sample leaves the default covering
// all time.
void TextTrackMedia::PlaceDefaultSample() {
  if (!hasDefaultSample_) return;
  samples_.front().start = 0;
  samples_.front().end = DefaultDuration();
  hasDefaultSample_ = false;
}

std::optional<host::TimeValue> TextTrackMedia::AddSample(std::span<const uint8_t> data, host::TimeValue duration,
                                                         std::span<const uint8_t> description) {
  std::optional<host::TimeValue> added;
  // Outside an edit session nothing is tried, yet the call is recorded below as failed.
  if (Editing() && !Refuses(refusal::kSamples)) added = AddTextSample(data, duration, description);
  Record(AddSampleCall(data.size(), duration), added.has_value());
  return added;
}

std::optional<host::TimeValue> TextTrackMedia::AddTextSample(std::span<const uint8_t> data, host::TimeValue duration,
                                                             std::span<const uint8_t> description) {
  if (duration <= 0 || data.size() < kTextCountBytes) return std::nullopt;
  // The count decides the text's length: data longer than it says is accepted and the rest
  // ignored, while a count larger than the data is refused.
  size_t length = platform::LoadBigEndian16(data.data());
  if (length > data.size() - kTextCountBytes) return std::nullopt;
  if (samples_.size() >= model_limits::kMaxSamplesPerMedia || length > model_limits::kMaxSampleBytesPerMedia - bytes_)
    return std::nullopt;
  // The default sample is kept and counted: if it lasts 600, the new sample starts at 600.
  // PlaceDefaultSample then gives it that same end, so the two meet.
  int64_t start = End();
  if (start + duration > EditList::kLongestTrack) return std::nullopt;
  PlaceDefaultSample();
  std::string text(reinterpret_cast<const char*>(data.data()) + kTextCountBytes, length);
  std::vector<uint8_t> own;
  // Left empty for the general description, so that a copy of it is not held with each sample.
  if (!std::ranges::equal(description, SampleDescription(Type()))) own.assign(description.begin(), description.end());
  samples_.push_back({start, start + duration, std::move(text), std::move(own)});
  bytes_ += length;
  return static_cast<host::TimeValue>(start);
}

// For samples the script states, with no edit session and no record of the call. Unlike
// AddTextSample, the first one discards the default sample and its text, and the start is given
// rather than taken from the end.
void TextTrackMedia::AddSample(int32_t at, int32_t duration, std::string text) {
  if (hasDefaultSample_) {
    samples_.clear();
    bytes_ = 0;
    hasDefaultSample_ = false;
  }
  bytes_ += text.size();
  // Widened before adding, so a sample near the top of the 32-bit range keeps its true end.
  samples_.push_back({at, int64_t{at} + duration, std::move(text), {}});
}

// ---- video, movies and VR ----

std::optional<int16_t> VideoTrackMedia::Depth() const {
  if (Samples().Count() == 0) return depth_;
  // Only the first sample's description counts, even if later samples have others. One too short
  // to be an image description gives no depth; otherwise it is read at 82, where ImageDescription
  // stores it.
  std::span<const uint8_t> description = Samples().Description(Samples().All().front().description);
  if (description.size() < kImageDescriptionSize) return std::nullopt;
  return static_cast<int16_t>(platform::LoadBigEndian16(description.data() + 82));
}

MovieTrackMedia::MovieTrackMedia(MediaClock clock, std::optional<host::GraphicsMode> mode)
    : SampledMedia(FourCC("moov"), clock, mode) {}

// Defined here because destroying child_ needs the full PlayerMovie, which the header only
// declares.
MovieTrackMedia::~MovieTrackMedia() = default;

host::Movie* MovieTrackMedia::ChildMovie() { return child_.get(); }

// Tied to the child, so a controller passed without a movie is not handed out.
host::Controller* MovieTrackMedia::ChildController() { return child_ ? childController_ : nullptr; }

std::optional<host::TimeValue> MovieTrackMedia::CurrentMovieDuration() const {
  if (!child_) return std::nullopt;
  return child_->Duration();
}

host::Sound* MovieTrackMedia::GetSound() {
  if (!child_) return nullptr;
  // Tracks are numbered from 1. The cast relies on the child being a PlayerMovie, whose tracks are
  // PlayerTracks; those that are not sound give null and are passed over.
  for (int32_t index = 1; index <= child_->TrackCount(); ++index) {
    auto* track = static_cast<PlayerTrack*>(child_->TrackAt(index));
    if (SoundTrackMedia* sound = track->Sound()) return sound;
  }
  return nullptr;
}

// Takes ownership of the movie and destroys the one played before, so pointers got from ChildMovie
// or Child go stale. The controller stays the caller's.
void MovieTrackMedia::Play(std::unique_ptr<PlayerMovie> movie, host::Controller* controller) {
  child_ = std::move(movie);
  childController_ = controller;
}

// Gathers what the script states until MakeInstance moves it into the instance.
struct VRTrackMedia::Description {
  std::vector<VRNodeDescription> nodes;
  std::vector<VRHotSpotDescription> hotSpots;
};

VRTrackMedia::VRTrackMedia(MediaClock clock, std::optional<host::GraphicsMode> mode)
    : SampledMedia(FourCC("qtvr"), clock, mode), description_(std::make_unique<Description>()) {}

VRTrackMedia::~VRTrackMedia() = default;

// Has no effect once the instance is made, as the description is gone by then; the same holds for
// hot spots.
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
  // A null description marks the instance as made, so a second call keeps the existing one.
  if (!description_) return;
  instance_ = std::make_unique<PlayerVRInstance>(std::move(description_->nodes), std::move(description_->hotSpots), out);
  // Dropped only after its lists have been moved out above.
  description_.reset();
}


}  // namespace pelo::player
