#pragma once
// The media of the player's tracks: what every media has (a type, a clock on its movie's
// time scale or its own, an edit session, the calls its track refuses, a graphics mode
// when it draws), the samples of a media one after the other, and the media of text,
// video, the movie a movie track plays, a QuickTime VR world and any other type. The
// media of sprites is in sprite_media.h.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pelo/host/controller.h"
#include "pelo/host/movie.h"
#include "pelo/platform/fourcc.h"
#include "player/model/call_record.h"
#include "player/model/description.h"

namespace pelo::player {

class PlayerMovie;
class PlayerVRInstance;

// What a movie takes while it runs: an edit that would go beyond fails.
namespace model_limits {
constexpr size_t kMaxSamplesPerMedia = 100000;
constexpr size_t kMaxSampleBytesPerMedia = 16 << 20;
constexpr size_t kMaxSampleDescriptions = 64;  // of one media
}  // namespace model_limits

// Names to what is found by them, looked up by a view of the name without a copy.
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>{}(name); }
};
template <class Value>
using NameIndex = std::unordered_map<std::string, Value, NameHash, std::equal_to<>>;

// What a sprite or a media that draws shows with when the script gives no mode: dither
// copy with a black op colour.
constexpr host::GraphicsMode kDefaultGraphicsMode{64, 0, 0, 0};
// The depth of a video's sample description when its track gives none.
constexpr int16_t kDefaultVideoDepth = 24;
// The depth of sprite images.
constexpr int16_t kSpriteImageDepth = 32;
// The codec of the player's images: raw pixels.
constexpr uint32_t kRawCodec = platform::FourCC("raw ");

// The classic image description of an image of that size and depth: 86 bytes, each
// field big-endian, the width at byte 32, the height at 34, the depth at 82.
std::vector<uint8_t> ImageDescription(uint32_t codec, int16_t width, int16_t height, int16_t depth,
                                      std::string_view name);
// The general sample description of a media of that type: size, format, six reserved
// bytes and a data reference index, 16 bytes.
std::vector<uint8_t> SampleDescription(host::MediaType type);

// The time scale of a media: its own when the track gives one, else its movie's.
class MediaClock {
 public:
  MediaClock(const PlayerMovie& movie, std::optional<int32_t> timeScale) : movie_(movie), timeScale_(timeScale) {}
  int32_t TimeScale() const;
  // The media's own, for one that knows its movie's already.
  std::optional<int32_t> OwnTimeScale() const { return timeScale_; }

 private:
  const PlayerMovie& movie_;
  std::optional<int32_t> timeScale_;
};

// What a media shares with its track: the track's record of calls, and the calls the
// track's description makes it refuse.
class MediaCalls {
 public:
  virtual ~MediaCalls() = default;
  void Attach(CallRecord* record, uint32_t refusals) {
    record_ = record;
    refusals_ = refusals;
  }

 protected:
  bool Refuses(uint32_t refusal) const { return (refusals_ & refusal) != 0; }
  void Record(std::string call, bool done) const {
    if (record_) record_->Add(std::move(call), done);
  }
  // "AddSample(SIZE, DURATION)"
  static std::string AddSampleCall(size_t size, host::TimeValue duration) {
    return "AddSample(" + std::to_string(size) + ", " + std::to_string(duration) + ")";
  }

 private:
  CallRecord* record_ = nullptr;
  uint32_t refusals_ = 0;
};

// What every media of the player has: a type, a clock, an edit session, and a graphics
// mode when it draws.
template <class Interface>
class PlayerMedia : public Interface, public MediaCalls {
 public:
  PlayerMedia(host::MediaType type, MediaClock clock, std::optional<host::GraphicsMode> mode)
      : type_(type), clock_(clock), mode_(mode) {}

  host::MediaType Type() const override { return type_; }
  int32_t TimeScale() const override { return clock_.TimeScale(); }
  bool BeginEdits() override {
    editing_ = !Refuses(refusal::kEdits);
    Record("BeginEdits()", editing_);
    return editing_;
  }
  void EndEdits() override {
    Record("EndEdits()", true);
    editing_ = false;
  }
  std::optional<host::GraphicsMode> GetGraphicsMode() const override { return mode_; }
  bool SetGraphicsMode(const host::GraphicsMode& mode) override {
    if (!mode_) return false;
    mode_ = mode;
    return true;
  }

  bool Editing() const { return editing_; }
  const MediaClock& Clock() const { return clock_; }

 private:
  host::MediaType type_;
  MediaClock clock_;
  std::optional<host::GraphicsMode> mode_;
  bool editing_ = false;
};

// The samples of a media other than text, one after the other from media time 0.
class MediaSamples {
 public:
  struct Sample {
    host::TimeValue start = 0;
    host::TimeValue duration = 0;
    std::vector<uint8_t> data;
    size_t description = 0;  // into the media's descriptions
  };

  int32_t Count() const { return static_cast<int32_t>(samples_.size()); }
  const std::vector<Sample>& All() const { return samples_; }
  int64_t End() const { return end_; }
  std::span<const uint8_t> Description(size_t index) const { return descriptions_[index]; }
  std::optional<host::MediaSample> Read(host::TimeValue mediaTime) const;
  std::optional<host::TimeValue> TimeOf(int32_t sampleNumber) const;
  // At the end of the media; its media time, or nothing past a bound.
  std::optional<host::TimeValue> Add(std::span<const uint8_t> data, host::TimeValue duration,
                                     std::span<const uint8_t> description);

 private:
  std::vector<Sample> samples_;
  std::vector<std::vector<uint8_t>> descriptions_;
  int64_t end_ = 0;
  size_t bytes_ = 0;
};

// A media with samples of its own, as most are.
template <class Interface>
class SampledMedia : public PlayerMedia<Interface> {
 public:
  using PlayerMedia<Interface>::PlayerMedia;

  int32_t SampleCount() const override { return samples_.Count(); }
  std::optional<host::MediaSample> ReadSample(host::TimeValue mediaTime) const override {
    return samples_.Read(mediaTime);
  }
  std::optional<host::TimeValue> SampleTime(int32_t sampleNumber) const override {
    return samples_.TimeOf(sampleNumber);
  }
  std::optional<host::TimeValue> AddSample(std::span<const uint8_t> data, host::TimeValue duration,
                                           std::span<const uint8_t> description) override {
    std::optional<host::TimeValue> added;
    if (this->Editing() && !this->Refuses(refusal::kSamples)) added = samples_.Add(data, duration, description);
    this->Record(this->AddSampleCall(data.size(), duration), added.has_value());
    return added;
  }

  const MediaSamples& Samples() const { return samples_; }
  MediaSamples& Samples() { return samples_; }

 private:
  MediaSamples samples_;
};

class TextTrackMedia final : public PlayerMedia<host::TextMedia> {
 public:
  // Until the first sample is added, one sample covers all time with `text`.
  TextTrackMedia(MediaClock clock, std::string text, std::optional<host::GraphicsMode> mode = kDefaultGraphicsMode);

  std::optional<std::string> TextAt(int32_t mediaTime) const override;
  bool ReplaceTextAt(int32_t mediaTime, std::string_view text) override;
  // In place, with ReplaceTextAt's bound: the sample's text grows as a string does, so an
  // addition costs what it adds. Here, so that a track's own call adds it where it is.
  bool AppendTextAt(int32_t mediaTime, std::string_view text) override {
    return AppendTextAtTimeOf([mediaTime] { return mediaTime; }, text);
  }
  // AppendTextAt at the media time mediaTime() gives, which is asked for only where the
  // samples do not make it plain: the sample that covers all time, or the one the last
  // addition went to, when it covers that time, takes the text without a search.
  template <class MediaTime>
  bool AppendTextAtTimeOf(MediaTime mediaTime, std::string_view text) {
    size_t sample = 0;
    if (!hasDefaultSample_) {
      const int32_t time = mediaTime();
      if (lastAppended_ >= samples_.size() || time < samples_[lastAppended_].start ||
          time >= samples_[lastAppended_].end) {
        const std::optional<size_t> found = SearchSampleAt(time);
        if (!found) return false;
        lastAppended_ = *found;
      }
      sample = lastAppended_;
    }
    std::string& current = samples_[sample].text;
    const size_t others = bytes_ - current.size();
    if (current.size() + text.size() >
        model_limits::kMaxSampleBytesPerMedia - std::min(others, model_limits::kMaxSampleBytesPerMedia))
      return false;
    bytes_ += text.size();
    if (text.size() == 1)
      current.push_back(text.front());  // one byte, as a message track often takes, without a copy call
    else
      current.append(text);
    ++replacements_;
    return true;
  }
  int32_t SampleCount() const override;
  std::optional<std::string> SampleText(int32_t sampleNumber) const override;
  std::optional<host::MediaSample> ReadSample(host::TimeValue mediaTime) const override;
  std::optional<host::TimeValue> SampleTime(int32_t sampleNumber) const override;
  std::optional<host::TimeValue> AddSample(std::span<const uint8_t> data, host::TimeValue duration,
                                           std::span<const uint8_t> description) override;

  // Samples come in time order and do not overlap (the script parser sees to that).
  void AddSample(int32_t at, int32_t duration, std::string text);
  // How many times a sample's text was replaced.
  int ReplacementCount() const { return replacements_; }

  // Where each sample lies, as a listing shows them: the sample that covers all time
  // lies at 0 for the default duration.
  struct Listed {
    int64_t start;
    int64_t duration;
    const std::string* text;
  };
  std::vector<Listed> Listing() const;
  // Where the media ends: the end of its last sample.
  int64_t End() const;
  // How long the sample that covers all time lasts where media time counts.
  void SetDefaultDuration(int32_t duration) { defaultDuration_ = duration; }

 private:
  struct Sample {
    int64_t start;
    int64_t end;  // exclusive
    std::string text;
    std::vector<uint8_t> description;  // empty: the media's own
  };

  std::vector<Sample> samples_;
  int replacements_ = 0;
  bool hasDefaultSample_ = true;
  std::optional<int32_t> defaultDuration_;
  size_t bytes_ = 0;
  // The sample the last addition went to. Samples do not overlap, so one that covers a
  // time is the one a search would find, whatever was added since.
  size_t lastAppended_ = 0;

  // The index of the covering sample.
  std::optional<size_t> SampleAt(int32_t mediaTime) const {
    if (hasDefaultSample_) return 0;  // it covers all time
    return SearchSampleAt(mediaTime);
  }
  std::optional<size_t> SearchSampleAt(int32_t mediaTime) const;
  std::optional<host::TimeValue> AddTextSample(std::span<const uint8_t> data, host::TimeValue duration,
                                               std::span<const uint8_t> description);
  int64_t DefaultDuration() const;
  host::MediaSample AsMediaSample(size_t index) const;
  // The sample that covers all time becomes one of its duration from time 0.
  void PlaceDefaultSample();
};

class VideoTrackMedia final : public SampledMedia<host::VideoMedia> {
 public:
  VideoTrackMedia(MediaClock clock, std::optional<host::GraphicsMode> mode, std::optional<host::Fixed> frameRate,
                  int16_t depth = kDefaultVideoDepth)
      : SampledMedia(platform::FourCC("vide"), clock, mode), frameRate_(frameRate), depth_(depth) {}

  std::optional<host::Fixed> MeasuredFrameRate() const override { return frameRate_; }
  void ResetStatistics() override { ++resets_; }
  // The depth of its first sample's description; before it has samples, the depth its
  // samples are described with.
  std::optional<int16_t> Depth() const override;
  int16_t DescribedDepth() const { return depth_; }
  int ResetCount() const { return resets_; }

 private:
  std::optional<host::Fixed> frameRate_;
  int16_t depth_;
  int resets_ = 0;
};

class MovieTrackMedia final : public SampledMedia<host::MovieMedia> {
 public:
  MovieTrackMedia(MediaClock clock, std::optional<host::GraphicsMode> mode);
  ~MovieTrackMedia() override;

  host::Movie* ChildMovie() override;
  host::Controller* ChildController() override;
  std::optional<host::TimeValue> CurrentMovieDuration() const override;
  // The sound of the movie it plays: that movie's first sound track's.
  host::Sound* GetSound() override;

  // The movie this track plays, with its controller (which outlives the movie).
  void Play(std::unique_ptr<PlayerMovie> movie, host::Controller* controller);
  PlayerMovie* Child() { return child_.get(); }

 private:
  std::unique_ptr<PlayerMovie> child_;
  host::Controller* childController_ = nullptr;
};

// A QuickTime VR world: its nodes and hot spots as the script gives them, and the VR
// instance made of them once the movie is described.
class VRTrackMedia final : public SampledMedia<host::Media> {
 public:
  VRTrackMedia(MediaClock clock, std::optional<host::GraphicsMode> mode);
  ~VRTrackMedia() override;

  void AddNode(const NodeStatement& node);
  void AddHotSpot(const HotSpotStatement& hotSpot);
  void MakeInstance(std::ostream& out);
  PlayerVRInstance* Instance() { return instance_.get(); }

 private:
  struct Description;
  std::unique_ptr<Description> description_;  // until the instance is made
  std::unique_ptr<PlayerVRInstance> instance_;
};

// Sound, and media of any other type.
class PlainTrackMedia final : public SampledMedia<host::Media> {
 public:
  using SampledMedia::SampledMedia;
};

}  // namespace pelo::player
