#pragma once
// The player's movies: a time scale, a duration, a current time, a matrix, a box and the
// window that shows it, and tracks in order. Each track has its dimensions, matrix,
// usage, print flag and edit list, and a media of its kind: sprites with their images and
// action variables, text samples over media time, video that reports a frame rate, the
// movie a movie track plays, the nodes and hot spots of a QuickTime VR world, or plain
// samples. A media runs on its movie's time scale unless its track gives it one of its
// own. Whatever the host interfaces can set is kept here, so that what the component
// changes can be shown.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/controller.h"
#include "host/movie.h"
#include "platform/atoms.h"
#include "player/model/call_record.h"
#include "player/model/description.h"
#include "player/model/edit_list.h"

namespace pelo::player {

class PlayerMovie;
class PlayerTrack;
class PlayerVRInstance;

// What a movie takes while it runs: an edit that would go beyond fails.
namespace model_limits {
constexpr size_t kMaxSamplesPerMedia = 100000;
constexpr size_t kMaxSampleBytesPerMedia = 16 << 20;
constexpr size_t kMaxSampleDescriptions = 64;  // of one media
}  // namespace model_limits

// What a sprite or a media that draws shows with when the script gives no mode: dither
// copy with a black op colour.
constexpr host::GraphicsMode kDefaultGraphicsMode{64, 0, 0, 0};
// The depth of a video's sample description when its track gives none.
constexpr int16_t kDefaultVideoDepth = 24;
// The depth of sprite images.
constexpr int16_t kSpriteImageDepth = 32;
// The default window sits below a menu bar this high.
constexpr int16_t kMenuBarHeight = 22;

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

 private:
  const PlayerMovie& movie_;
  std::optional<int32_t> timeScale_;
};

// Action variables by ID, in one flat table with open addressing: a variable is written
// and read at every action, and never removed.
class ActionVariables {
 public:
  const VariableValue* Find(int32_t variableID) const;
  // The variable, added as the number 0 when it is new.
  VariableValue& FindOrAdd(int32_t variableID);

 private:
  struct Slot {
    int32_t id = 0;
    bool used = false;
    VariableValue value;
  };

  std::vector<Slot> slots_;  // empty, or a power of two of them, at most half used
  size_t count_ = 0;
  int shift_ = 64;  // 64 less the bits of a slot index

  size_t Home(int32_t variableID) const;
  size_t SlotOf(int32_t variableID) const;
  void Grow();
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

// A sprite's actions for one QuickTime event. The host is handed its container and atom,
// which stand for the block when the host is asked to run them.
struct EventBlock {
  int32_t sprite = 0;
  int32_t eventType = 0;
  std::shared_ptr<const std::vector<Statement>> body;
  platform::AtomContainer container;
  platform::Atom atom = platform::kNoAtom;
};

struct SpriteImage {
  int16_t width = 0;
  int16_t height = 0;
  std::string name;
  host::FixedPoint registration;
};

class SpriteTrackMedia final : public SampledMedia<host::SpriteMedia> {
 public:
  struct Sprite {
    int32_t id = 0;
    std::string name{};
    int16_t image = 1;
    platform::MatrixRecord matrix{};
    bool visible = true;
    int16_t layer = 0;
    host::GraphicsMode mode = kDefaultGraphicsMode;
    std::vector<std::shared_ptr<const EventBlock>> events{};
    uint32_t refusals = 0;  // of refusal::kGraphicsMode: its mode can be set but not read
  };

  SpriteTrackMedia(MediaClock clock, std::optional<host::GraphicsMode> mode = kDefaultGraphicsMode);

  void SetActionVariable(int32_t variableID, float value) override;
  void SetActionVariableToString(int32_t variableID, std::string_view text) override;
  std::optional<float> GetActionVariable(int32_t variableID) const override;

  std::optional<int32_t> SpriteCount() const override { return static_cast<int32_t>(sprites_.size()); }
  int32_t SpriteIDOfIndex(int16_t index) const override;
  int16_t SpriteIndexOfID(int32_t spriteID) const override;
  std::optional<std::string> SpriteName(int32_t spriteID) const override;
  std::optional<host::EventActions> ActionsForEvent(int32_t spriteID, int32_t eventType) const override;
  std::optional<int32_t> ImageCount() const override { return static_cast<int32_t>(images_.size()); }
  std::optional<std::string> ImageName(int32_t imageIndex) const override;
  std::optional<platform::MatrixRecord> SpriteMatrix(int32_t spriteID) const override;
  bool SetSpriteMatrix(int32_t spriteID, const platform::MatrixRecord& matrix) override;
  std::optional<std::vector<uint8_t>> SpriteImageDescription(int32_t spriteID) const override;
  std::optional<bool> SpriteVisible(int32_t spriteID) const override;
  bool SetSpriteVisible(int32_t spriteID, bool visible) override;
  std::optional<int16_t> SpriteLayer(int32_t spriteID) const override;
  bool SetSpriteLayer(int32_t spriteID, int16_t layer) override;
  std::optional<host::GraphicsMode> SpriteGraphicsMode(int32_t spriteID) const override;
  bool SetSpriteGraphicsMode(int32_t spriteID, const host::GraphicsMode& mode) override;
  std::optional<int16_t> SpriteImageIndex(int32_t spriteID) const override;
  bool SetSpriteImageIndex(int32_t spriteID, int16_t imageIndex) override;
  std::optional<host::FixedPoint> ImageRegistrationPoint(int32_t imageIndex) const override;

  // The variable as it was written; nothing when it never was.
  std::optional<VariableValue> Variable(int32_t variableID) const;
  // How many times a variable was written.
  int WriteCount() const { return writes_; }

  // False for an ID the track has, or past the bound of sprites.
  bool AddSprite(Sprite sprite);
  bool RemoveSprite(int32_t spriteID);
  bool AddImage(SpriteImage image);
  // The sprite's actions for an event, replacing any it had; false for no such sprite.
  bool SetEventActions(int32_t spriteID, int32_t eventType, std::shared_ptr<const std::vector<Statement>> body);
  const Sprite* FindSprite(int32_t spriteID) const;
  const SpriteImage* FindImage(int32_t imageIndex) const;
  // The block that a host's actions stand for, as ActionsForEvent gave them for the sprite.
  std::shared_ptr<const EventBlock> BlockOf(int32_t spriteID, const host::EventActions& actions) const;

 private:
  ActionVariables variables_;
  int writes_ = 0;
  std::vector<Sprite> sprites_;                  // by index, from 1
  std::unordered_map<int32_t, size_t> indexes_;  // sprite ID -> place in sprites_
  std::vector<SpriteImage> images_;              // by index, from 1

  Sprite* Find(int32_t spriteID);
};

class TextTrackMedia final : public PlayerMedia<host::TextMedia> {
 public:
  // Until the first sample is added, one sample covers all time with `text`.
  TextTrackMedia(MediaClock clock, std::string text, std::optional<host::GraphicsMode> mode = kDefaultGraphicsMode);

  std::optional<std::string> TextAt(int32_t mediaTime) const override;
  bool ReplaceTextAt(int32_t mediaTime, std::string_view text) override;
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

  std::optional<size_t> SampleAt(int32_t mediaTime) const;  // the index of the covering sample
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

class PlayerTrack : public host::Track {
 public:
  PlayerTrack(PlayerMovie& movie, const TrackStatement& description);
  ~PlayerTrack() override;

  host::TrackID ID() const override { return id_; }
  std::string Name() const override;
  host::Media* GetMedia() override { return media_.get(); }
  host::TimeValue Duration() const override { return static_cast<host::TimeValue>(edits_.Duration()); }
  uint32_t Usage() const override { return usage_; }
  std::optional<std::pair<host::Fixed, host::Fixed>> Dimensions() const override {
    if (refusals_ & refusal::kDimensions) return std::nullopt;
    return std::pair{width_, height_};
  }
  // As a host lays a track out anew.
  void SetDimensions(host::Fixed width, host::Fixed height) {
    width_ = width;
    height_ = height;
  }
  std::optional<platform::MatrixRecord> Matrix() const override { return matrix_; }
  bool SetMatrix(const platform::MatrixRecord& matrix) override {
    matrix_ = matrix;
    return true;
  }
  std::optional<uint8_t> FirstUserDataByte(uint32_t type) const override;
  std::optional<host::TimeValue> MediaTimeOf(host::TimeValue trackTime) const override;
  bool DeleteSegment(host::TimeValue start, host::TimeValue duration) override;
  bool InsertMedia(host::TimeValue trackStart, host::TimeValue mediaTime, host::TimeValue mediaDuration,
                   host::Fixed rate) override;
  bool ScaleSegment(host::TimeValue start, host::TimeValue duration, host::TimeValue newDuration) override;

  PlayerMovie& Movie() const { return movie_; }
  TrackKind Kind() const { return kind_; }
  // The path that names this track from the root movie or its movie's ID.
  TrackPath Path() const;
  const EditList& Edits() const { return edits_; }
  // Where the media ends, in its own time units.
  int64_t MediaEnd() const;

  SpriteTrackMedia* Sprite();
  TextTrackMedia* Text();
  VideoTrackMedia* Video();
  MovieTrackMedia* MovieMedia();
  VRTrackMedia* VR();
  PlainTrackMedia* Plain();

  // Once the movie is described: the samples the track was given a count of, and an edit
  // list that covers its samples (or its duration, as an empty segment).
  void EndDescription();
  // The editing calls made of the track and its media since the record was last taken.
  CallRecord& Calls() { return calls_; }
  // The text the track shows at its movie's current time, through its edit list within
  // the track (an empty text in an empty segment) and at the movie time in media units
  // outside it, where a text that covers all time still shows; none without text media.
  std::optional<std::string> TextShownNow();

 private:
  PlayerMovie& movie_;
  host::TrackID id_;
  TrackKind kind_;
  std::string name_;
  host::Fixed width_ = 0;
  host::Fixed height_ = 0;
  platform::MatrixRecord matrix_;
  uint32_t usage_ = 0;
  std::optional<uint8_t> printable_;
  std::optional<int32_t> declaredDuration_;
  int32_t sampleCount_ = 0;
  uint32_t refusals_ = 0;
  bool described_ = false;
  EditList edits_;
  mutable CallRecord calls_;
  std::unique_ptr<host::Media> media_;  // after the record it writes into

  TimeScales Scales() const;
  void MakeSamples();
  bool InsertOwnMedia(host::TimeValue trackStart, host::TimeValue mediaTime, host::TimeValue mediaDuration,
                      host::Fixed rate);
};

class PlayerMovie : public host::Movie {
 public:
  PlayerMovie();
  ~PlayerMovie() override;
  PlayerMovie(const PlayerMovie&) = delete;
  PlayerMovie& operator=(const PlayerMovie&) = delete;

  void Describe(const MovieStatement& description);
  PlayerTrack& AddTrack(const TrackStatement& description);
  // A track made for this movie, of a class derived from PlayerTrack perhaps.
  PlayerTrack& AddTrack(std::unique_ptr<PlayerTrack> track);
  // Disposes of the track now (and of the movie it plays); false when there is none.
  bool RemoveTrack(host::TrackID id);
  void SetCurrentTime(int32_t time) { time_ = time; }
  // Where the movie sits among the movies of a script: its path, the controller that
  // plays it and the movie whose track plays it.
  void Place(TrackPath path, host::Controller* controller, const PlayerMovie* parent);
  // Once the movie is described: every track settles, and so do the movies they play.
  void EndDescription(std::ostream& out);
  // The count of tracks that live, shared with other movies so that new tracks stay
  // within the bound of all movies together.
  void ShareTrackCount(std::shared_ptr<size_t> count);

  const std::string& Name() const { return name_; }
  std::optional<int32_t> ID() const { return id_; }
  const TrackPath& Path() const { return path_; }
  host::Controller* Controller() const { return controller_; }
  PlayerTrack* FindTrack(host::TrackID id);
  // The track's position, from 1; 0 for a track of another movie.
  int32_t IndexOf(const PlayerTrack& track) const;

  int32_t TimeScale() const override { return timeScale_; }
  int32_t CurrentTime() const override { return time_; }
  int32_t TrackCount() const override { return static_cast<int32_t>(tracks_.size()); }
  host::Track* TrackAt(int32_t index) override;
  host::Track* TrackByID(host::TrackID id) override { return FindTrack(id); }
  host::TimeValue Duration() const override;
  host::Track* FirstVRTrack() override;
  platform::MatrixRecord Matrix() const override { return matrix_; }
  std::optional<platform::Rect> NaturalBox() const override;
  std::optional<platform::Rect> WindowBounds() const override;
  host::Track* NewTrack(host::MediaType type, host::Fixed width, host::Fixed height,
                        const platform::MatrixRecord& matrix) override;

 private:
  std::string name_;
  std::optional<int32_t> id_;
  int32_t timeScale_ = 600;
  int32_t duration_ = 0;
  int32_t time_ = 0;
  platform::MatrixRecord matrix_;
  std::optional<platform::Rect> box_;
  std::optional<std::optional<platform::Rect>> window_;
  uint32_t refusals_ = 0;
  TrackPath path_;
  host::Controller* controller_ = nullptr;
  const PlayerMovie* parent_ = nullptr;
  std::shared_ptr<size_t> liveTracks_;  // declared before the tracks, which it outlives
  std::vector<std::unique_ptr<PlayerTrack>> tracks_;  // in order
  std::unordered_map<host::TrackID, PlayerTrack*> byID_;  // the first track of each ID
};

}  // namespace pelo::player
