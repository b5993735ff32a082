/*
 * Stands in for the host's movie, VR, imaging and port interfaces with objects that live in memory
 * and write the requests that edit, move or draw something into text logs for a test to compare. A
 * StageMovie owns its tracks, and a track owns its media and lends it the address of its own log,
 * so edits of both land in one ordered list. ChildMovieMedia leads to a child movie and
 * controller, and VRController hands out its VR instance when asked about that movie's VR track.
 * Offscreens report their birth and death to RecordingImaging, which must therefore outlive them.
 * Public flags and empty optionals let a test make calls fail.
 */
#pragma once
// A stage for the VR, back-buffer and editing commands: a movie with its own time scale
// whose tracks have durations, dimensions, matrices, edit lists and samples and record
// every edit; sprite media that keep the results; movie tracks that play a child movie
// with its controller; a VR instance that records every call; and offscreens, ports and
// track drawing that record what is drawn where.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "host/controller.h"
#include "host/imaging.h"
#include "host/movie.h"
#include "host/vr.h"
#include "platform/fourcc.h"
#include "player/script.h"

namespace pelo::vr_fakes {

using platform::FourCC;
using player::VariableValue;

// ---- results ----

// Sprite media that keep every action variable as last written.
class ResultSprites : public host::SpriteMedia {
 public:
  host::MediaType Type() const override { return FourCC("sprt"); }
  int32_t TimeScale() const override { return 600; }
  void SetActionVariable(int32_t id, float value) override { variables[id] = value; }
  void SetActionVariableToString(int32_t id, std::string_view text) override { variables[id] = std::string(text); }
  // A variable that holds text reads as none here, just like one that was never written.
  std::optional<float> GetActionVariable(int32_t id) const override {
    auto it = variables.find(id);
    if (it == variables.end()) return std::nullopt;
    if (const float* number = std::get_if<float>(&it->second)) return *number;
    return std::nullopt;
  }
  // Hands text back too, so a test can tell a string result from a variable nobody wrote.
  std::optional<VariableValue> Variable(int32_t id) const {
    auto it = variables.find(id);
    return it == variables.end() ? std::nullopt : std::optional<VariableValue>(it->second);
  }

  // Numbers and text share one map, so a later write of either kind replaces the earlier value.
  std::map<int32_t, VariableValue> variables;
};

// ---- tracks, media and movies ----

// Every call a track or its media is asked to make, in order, as text.
using CallLog = std::vector<std::string>;

// The views may point at temporary strings, which live until the full call expression ends. An
// empty word after the first still gets its space: "AddSample", "" and "5" give two spaces between
// the name and the 5, so a missing field stays visible in the log.
inline std::string Words(std::initializer_list<std::string_view> words) {
  std::string text;
  for (std::string_view word : words) {
    if (!text.empty()) text += ' ';
    text += word;
  }
  return text;
}
// The 64-bit parameter holds signed and unsigned 32-bit values unchanged, so an unsigned
// 0x87654321 prints as 2271560481 and not as a negative number.
inline std::string Number(int64_t value) { return std::to_string(value); }

// The samples of a media, one after the other from media time 0, and its edit sessions.
template <class Base>
class SampleMedia : public Base {
 public:
  // A sample does not store its start: that is the sum of the durations before it, so the order in
  // the vector is the order in time.
  struct Sample {
    std::vector<uint8_t> data;
    host::TimeValue duration = 0;
    std::vector<uint8_t> description;
  };

  // The log is borrowed, not owned; for media made by a StageTrack it is that track's log.
  SampleMedia(host::MediaType type, int32_t timeScale, CallLog* log) : type_(type), timeScale_(timeScale), log_(log) {}

  host::MediaType Type() const override { return type_; }
  int32_t TimeScale() const override { return timeScale_; }
  int32_t SampleCount() const override { return static_cast<int32_t>(samples.size()); }
  std::optional<host::MediaSample> ReadSample(host::TimeValue mediaTime) const override {
    // Walks the samples while adding up their starts. Each sample covers its start but not its
    // end: with durations 100 and 50, time 100 finds the second sample, starting at 100, and time
    // 150 finds none. A negative time finds none either.
    host::TimeValue start = 0;
    for (const Sample& sample : samples) {
      if (mediaTime >= start && mediaTime < start + sample.duration)
        return host::MediaSample{sample.data, start, sample.duration, sample.description};
      start += sample.duration;
    }
    return std::nullopt;
  }
  bool BeginEdits() override {
    log_->push_back("BeginEdits");
    // A refused session leaves this false, so code that ignores the refusal and adds samples
    // anyway fails the expectation in AddSample.
    editing = editsBegin;
    return editsBegin;
  }
  void EndEdits() override {
    log_->push_back("EndEdits");
    editing = false;
  }
  std::optional<host::TimeValue> AddSample(std::span<const uint8_t> data, host::TimeValue duration,
                                           std::span<const uint8_t> description) override {
    // Logged before any check, so a refused sample still shows up as an attempt. Data and
    // description go in as characters, which suits samples made of readable text.
    log_->push_back(Words({"AddSample", std::string(data.begin(), data.end()), Number(duration),
                           std::string(description.begin(), description.end())}));
    // Samples are only ever added inside an edit session.
    EXPECT_TRUE(editing);
    // Refusal leaves the samples as they were; the caller sees none instead of a media time.
    if (!addsSamples) return std::nullopt;
    // Summed before the new sample is appended, so the result is the time at which it starts:
    // after durations 100 and 50 it is 150, and for the first sample 0.
    host::TimeValue end = 0;
    for (const Sample& sample : samples) end += sample.duration;
    samples.push_back({{data.begin(), data.end()}, duration, {description.begin(), description.end()}});
    return end;
  }
  std::optional<host::GraphicsMode> GetGraphicsMode() const override { return graphicsMode; }

  // Sets up samples that exist beforehand: it writes no log entry and needs no edit session, so
  // the log holds just what the tested code did.
  void AddSampleOf(std::string_view data, host::TimeValue duration, std::string_view description) {
    samples.push_back({{data.begin(), data.end()}, duration, {description.begin(), description.end()}});
  }

  std::vector<Sample> samples;
  bool editsBegin = true;
  bool addsSamples = true;
  // Set by BeginEdits and cleared by EndEdits; AddSample expects it to be true.
  bool editing = false;
  std::optional<host::GraphicsMode> graphicsMode;

 private:
  host::MediaType type_;
  int32_t timeScale_;
  CallLog* log_;
};

using EditableMedia = SampleMedia<host::Media>;

// Video media with the statistics a frame rate is measured by.
class VideoSamples : public SampleMedia<host::VideoMedia> {
 public:
  VideoSamples(int32_t timeScale, CallLog* log) : SampleMedia(FourCC("vide"), timeScale, log) {}
  std::optional<host::Fixed> MeasuredFrameRate() const override { return frameRate; }
  // Counts the call but leaves frameRate alone, so a test can check for the reset and still supply
  // a rate to be read afterwards.
  void ResetStatistics() override { ++resets; }
  std::optional<int16_t> Depth() const override { return depth; }

  std::optional<host::Fixed> frameRate;
  std::optional<int16_t> depth;
  int resets = 0;
};

// A movie track's media: the movie it plays and that movie's controller, either missing.
class ChildMovieMedia : public host::MovieMedia {
 public:
  // Neither pointer is owned; the child movie and its controller must outlive the use of this
  // media.
  ChildMovieMedia(host::Movie* child, host::Controller* controller) : child_(child), controller_(controller) {}
  host::MediaType Type() const override { return FourCC("moov"); }
  int32_t TimeScale() const override { return 600; }
  host::Movie* ChildMovie() override { return child_; }
  host::Controller* ChildController() override { return controller_; }

 private:
  host::Movie* child_;
  host::Controller* controller_;
};

// One entry of a track's edit list: a stretch of track time (movie units) that plays the
// media from a media time at the media's own rate.
struct Edit {
  // Half-open like a sample: a stretch from 600 lasting 1200 covers track times 600 to 1799.
  host::TimeValue trackStart = 0;
  host::TimeValue duration = 0;
  host::TimeValue mediaTime = 0;
};

// Declared ahead because a track keeps a reference to its movie. MediaTimeOf asks the movie for
// its time scale, so its body has to follow the full class.
class StageMovie;

// Edit requests are logged and answered with success but not carried out: `edits` and `duration`
// stay as the test set them, so a later MediaTimeOf does not see a deleted, inserted or scaled
// segment.
class StageTrack : public host::Track {
 public:
  StageTrack(const StageMovie& movie, host::TrackID id, std::string name)
      : movie_(movie), id_(id), name_(std::move(name)) {}

  host::TrackID ID() const override { return id_; }
  std::string Name() const override { return name_; }
  host::Media* GetMedia() override { return media.get(); }
  host::TimeValue Duration() const override { return duration; }
  std::optional<std::pair<host::Fixed, host::Fixed>> Dimensions() const override { return dimensions; }
  std::optional<host::MatrixRecord> Matrix() const override { return matrix; }

  std::optional<host::TimeValue> MediaTimeOf(host::TimeValue trackTime) const override;
  bool DeleteSegment(host::TimeValue start, host::TimeValue length) override {
    log.push_back(Words({"DeleteSegment", Number(start), Number(length)}));
    return true;
  }
  bool InsertMedia(host::TimeValue trackStart, host::TimeValue mediaTime, host::TimeValue mediaDuration,
                   host::Fixed rate) override {
    // The rate is written as its raw 16.16 number, so a rate of 1.0 reads 65536.
    log.push_back(Words({"InsertMedia", Number(trackStart), Number(mediaTime), Number(mediaDuration), Number(rate)}));
    return true;
  }
  bool ScaleSegment(host::TimeValue start, host::TimeValue length, host::TimeValue newDuration) override {
    log.push_back(Words({"ScaleSegment", Number(start), Number(length), Number(newDuration)}));
    return true;
  }

  // A media of this track's that logs into the track's log.
  EditableMedia& GiveMedia(host::MediaType type, int32_t timeScale) {
    // The concrete reference is taken before ownership moves into `media`, because host::Media
    // does not show the sample fields. It stays good until the track gets other media or is
    // removed.
    auto owned = std::make_unique<EditableMedia>(type, timeScale, &log);
    EditableMedia& made = *owned;
    media = std::move(owned);
    return made;
  }
  // Replaces whatever media the track had. The concrete type is returned so that a test can set
  // the frame rate and depth and count the resets.
  VideoSamples& GiveVideo(int32_t timeScale) {
    auto owned = std::make_unique<VideoSamples>(timeScale, &log);
    VideoSamples& made = *owned;
    media = std::move(owned);
    return made;
  }
  // Width and height in whole pixels.
  void SetSize(int16_t width, int16_t height) { dimensions = {{width << 16, height << 16}}; }

  // Null until media is given, and GetMedia then returns null. It is declared before `log` and so
  // destroyed after it: a media destructor must not write to the log.
  std::unique_ptr<host::Media> media;
  host::TimeValue duration = 0;
  std::optional<std::pair<host::Fixed, host::Fixed>> dimensions;
  std::optional<host::MatrixRecord> matrix;
  std::vector<Edit> edits;  // empty: track time is media time
  // Mutable because MediaTimeOf is const and logs its question too.
  mutable CallLog log;

 private:
  const StageMovie& movie_;
  host::TrackID id_;
  std::string name_;
};

class StageMovie : public host::Movie {
 public:
  explicit StageMovie(int32_t timeScale = 600) : timeScale(timeScale) {}

  int32_t TimeScale() const override { return timeScale; }
  int32_t CurrentTime() const override { return 0; }
  int32_t TrackCount() const override { return static_cast<int32_t>(tracks_.size()); }
  // Tracks count from 1: with three tracks, 1 to 3 are found, while 0 and 4 give null.
  host::Track* TrackAt(int32_t index) override {
    return index >= 1 && index <= TrackCount() ? tracks_[index - 1].get() : nullptr;
  }
  host::Track* TrackByID(host::TrackID id) override { return Find(id); }
  // The VR track is remembered by ID and looked up afresh, so once it is removed the movie reads
  // as having none, with no stale pointer.
  host::Track* FirstVRTrack() override { return vrTrack ? Find(*vrTrack) : nullptr; }
  host::MatrixRecord Matrix() const override { return matrix; }

  // IDs are not checked for duplicates, and Find returns the first match, so a test should give
  // each track its own.
  StageTrack& Add(host::TrackID id, std::string name = {}) {
    tracks_.push_back(std::make_unique<StageTrack>(*this, id, std::move(name)));
    return *tracks_.back();
  }
  ResultSprites& AddResults(host::TrackID id) {
    auto sprites = std::make_unique<ResultSprites>();
    ResultSprites& made = *sprites;
    Add(id).media = std::move(sprites);
    return made;
  }
  StageTrack& AddMovieTrack(host::TrackID id, host::Movie* child, host::Controller* controller) {
    StageTrack& track = Add(id);
    track.media = std::make_unique<ChildMovieMedia>(child, controller);
    return track;
  }
  // A new track after the others, its ID one more than the largest; none when refused.
  host::Track* NewTrack(host::MediaType type, host::Fixed width, host::Fixed height,
                        const host::MatrixRecord& trackMatrix) override {
    // Refuses before anything is added, so the track count stays the same.
    if (refusesNewTracks) return nullptr;
    // Starting from 1 gives an empty movie's first track ID 1. Gaps are not filled: tracks 2 and 7
    // lead to 8.
    host::TrackID id = 1;
    for (const auto& track : tracks_) id = std::max(id, track->ID() + 1);
    StageTrack& track = Add(id);
    // The media gets time scale 600 whatever the movie's own scale is.
    track.GiveMedia(type, 600);
    track.dimensions = {{width, height}};
    track.matrix = trackMatrix;
    return &track;
  }
  StageTrack* Find(host::TrackID id) {
    for (auto& track : tracks_)
      if (track->ID() == id) return track.get();
    return nullptr;
  }
  // For an ID known to exist, as the result of Find is dereferenced unchecked. Use Find where the
  // track may be missing.
  StageTrack& Track(host::TrackID id) { return *Find(id); }
  // Disposes of the track: whoever remembers it must notice.
  void Remove(host::TrackID id) {
    // Destroys the track together with its media and log, so references from Add, GiveMedia or
    // AddResults end here as well.
    std::erase_if(tracks_, [id](const auto& track) { return track->ID() == id; });
  }

  int32_t timeScale;
  host::MatrixRecord matrix;
  std::optional<host::TrackID> vrTrack;
  bool refusesNewTracks = false;

 private:
  // Held by pointer so that growing the vector moves no track: references handed out by Add, and
  // the log addresses inside the media, stay valid.
  std::vector<std::unique_ptr<StageTrack>> tracks_;
};

// Finds the edit that covers the track time and converts the offset into it from movie units to
// media units. With a movie scale of 600, a media scale of 30 and an edit from 600 lasting 1200 at
// media time 15, track time 900 gives 15 + 300 * 30 / 600 = 30.
inline std::optional<host::TimeValue> StageTrack::MediaTimeOf(host::TimeValue trackTime) const {
  log.push_back(Words({"MediaTimeOf", Number(trackTime)}));
  // The time comes back unscaled, even where the media's time scale differs from the movie's.
  if (edits.empty()) return trackTime;
  // Without media both scales are the movie's, so an offset converts to itself.
  const int64_t mediaScale = media ? media->TimeScale() : movie_.TimeScale();
  for (const Edit& edit : edits) {
    // The end is exclusive, so an edit that begins where another stops takes over at exactly that
    // time.
    if (trackTime < edit.trackStart || trackTime >= edit.trackStart + edit.duration) continue;
    // The offset is widened to 64 bits before the multiplication, so long times with large scales
    // do not overflow. The division then drops any fraction of a media unit.
    return static_cast<host::TimeValue>(edit.mediaTime +
                                        (int64_t{trackTime} - edit.trackStart) * mediaScale / movie_.TimeScale());
  }
  return std::nullopt;  // an empty stretch of the track
}

// ---- QuickTime VR ----

// A VR instance that keeps its properties and records every call that changes or moves
// something, in order, as text.
class RecordingVR : public host::VRInstance {
 public:
  // Reads leave no entry in `calls`. A property that was never set gives none, which lets a test
  // reach the caller's fallback.
  std::optional<int32_t> GetInteractionInteger(uint32_t property) const override { return Find(integers, property); }
  // Like the other property setters that keep a value, it logs, stores and reports success, so the
  // matching getter reads the value back.
  bool SetInteractionInteger(uint32_t property, int32_t value) override {
    calls.push_back(Words({"SetInteraction", Number(property), Number(value)}));
    integers[property] = value;
    return true;
  }
  // Floats have a map of their own: an integer stored under the same property number is not found
  // here.
  std::optional<float> GetInteractionFloat(uint32_t property) const override { return Find(floats, property); }
  bool SetInteractionFloat(uint32_t property, float value) override {
    // std::to_string writes six decimals, so 2.5 appears in the log as 2.500000.
    calls.push_back(Words({"SetInteractionFloat", Number(property), std::to_string(value)}));
    floats[property] = value;
    return true;
  }
  std::optional<int32_t> GetImagingProperty(int32_t mode, uint32_t property) const override {
    // Mode and property form the key together, so property 3 of mode 1 and property 3 of mode 2
    // are separate values.
    return Find(imaging, std::pair<int32_t, uint32_t>{mode, property});
  }
  bool SetImagingProperty(int32_t mode, uint32_t property, int32_t value) override {
    calls.push_back(Words({"SetImagingProperty", Number(mode), Number(property), Number(value)}));
    imaging[{mode, property}] = value;
    return true;
  }
  // Logged but not kept; no getter or conversion here depends on the constraints.
  bool SetConstraints(uint16_t kind, float minimum, float maximum) override {
    calls.push_back(Words({"SetConstraints", Number(kind), std::to_string(minimum), std::to_string(maximum)}));
    return true;
  }
  bool EnableTransition(uint32_t type, bool enable) override {
    calls.push_back(Words({"EnableTransition", Number(type), enable ? "on" : "off"}));
    return true;
  }
  bool SetTransitionProperty(uint32_t type, uint32_t property, int32_t value) override {
    calls.push_back(Words({"SetTransitionProperty", Number(type), Number(property), Number(value)}));
    return true;
  }
  // Logs without checking that streams are paired, so a test has to compare the order in `calls`
  // to prove that a begin has its end.
  bool BeginUpdateStream(int32_t mode) override {
    calls.push_back(Words({"BeginUpdateStream", Number(mode)}));
    return true;
  }
  bool EndUpdateStream() override {
    calls.push_back("EndUpdateStream");
    return true;
  }
  bool Update(int32_t mode) override {
    calls.push_back(Words({"Update", Number(mode)}));
    return true;
  }
  // The angle is logged and not remembered, so the conversions below give the same answers
  // whatever the view was turned to.
  bool SetPanAngle(float degrees) override {
    calls.push_back(Words({"SetPanAngle", std::to_string(degrees)}));
    return true;
  }
  bool SetTiltAngle(float degrees) override {
    calls.push_back(Words({"SetTiltAngle", std::to_string(degrees)}));
    return true;
  }
  bool SetFieldOfView(float degrees) override {
    calls.push_back(Words({"SetFieldOfView", std::to_string(degrees)}));
    return true;
  }
  // Does not touch visibleHotSpots; a test that wants a disabled hot spot to vanish changes that
  // list itself.
  bool EnableHotSpot(uint32_t selector, uint32_t value, bool enable) override {
    calls.push_back(Words({"EnableHotSpot", Number(selector), Number(value), enable ? "on" : "off"}));
    return true;
  }
  bool TriggerHotSpot(int32_t hotSpotID) override {
    calls.push_back(Words({"TriggerHotSpot", Number(hotSpotID)}));
    return true;
  }
  std::vector<int32_t> VisibleHotSpots() const override { return visibleHotSpots; }
  std::optional<platform::Region> HotSpotRegion(int32_t hotSpotID) const override {
    return Find(hotSpotRegions, hotSpotID);
  }

  // Angles are a plain scaling of what is converted, so that tests can tell the axes apart:
  // a window point (h, v) is (h / 2, v / 4) degrees; a panorama coordinate (x, y) is
  // (x / 10, -y / 10) degrees, and back.
  std::optional<std::pair<float, float>> PointToAngles(platform::Point point) const override {
    if (!converts) return std::nullopt;
    // Unequal divisors expose swapped axes: h 40 and v -80 give 20 and -20, but exchanged they
    // would give -40 and 10.
    return std::pair<float, float>{point.h / 2.0f, point.v / 4.0f};
  }
  std::optional<std::pair<float, float>> CoordToAngles(float x, float y) const override {
    if (!converts) return std::nullopt;
    return std::pair<float, float>{x / 10.0f, -y / 10.0f};
  }
  std::optional<std::pair<float, float>> AnglesToCoord(float pan, float tilt) const override {
    if (!converts) return std::nullopt;
    // The inverse of CoordToAngles: (25, 50) becomes pan 2.5 and tilt -5, and those lead back to
    // (25, 50). Nothing is rounded here, so any truncation a test sees is the caller's.
    return std::pair<float, float>{pan * 10.0f, -tilt * 10.0f};
  }

  std::optional<platform::AtomContainer> WorldInformation() const override { return world; }
  std::optional<platform::AtomContainer> NodeInformation(int32_t nodeID) const override {
    // Records the ID as it was asked, before 0 is replaced, so a test can tell a question about
    // the current node from one that names it.
    nodeIDsAsked.push_back(nodeID);
    // ID 0 stands for the current node: with currentNode 7, asking for 0 returns node 7's atoms.
    // An ID not in the map gives none.
    return Find(nodes, nodeID == 0 ? currentNode : nodeID);
  }

  // Clearing the painter is what allows the next InstallBackBufferImaging to pass its expectation.
  // With nothing installed the call is still logged and changes nothing else.
  void RemoveBackBufferImaging() override {
    calls.push_back("RemoveBackBufferImaging");
    painter = nullptr;
    area.reset();
  }
  // Does not call the painter; it records just the request.
  void RefreshBackBuffer() override { calls.push_back("RefreshBackBuffer"); }
  bool InstallBackBufferImaging(const host::BackBufferArea& installed,
                                host::BackBufferPainter* installedPainter) override {
    calls.push_back("InstallBackBufferImaging");
    // The tested code has to remove the old procedure before installing a new one. The expectation
    // is not fatal, so the new area and painter are stored even when it fails.
    EXPECT_EQ(painter, nullptr) << "one imaging procedure at a time";
    area = installed;
    painter = installedPainter;
    return true;
  }

  std::map<uint32_t, int32_t> integers;
  std::map<uint32_t, float> floats;
  std::map<std::pair<int32_t, uint32_t>, int32_t> imaging;
  std::vector<int32_t> visibleHotSpots;
  std::map<int32_t, platform::Region> hotSpotRegions;
  bool converts = true;
  std::optional<platform::AtomContainer> world;
  std::map<int32_t, platform::AtomContainer> nodes;
  int32_t currentNode = 0;
  mutable std::vector<int32_t> nodeIDsAsked;
  std::optional<host::BackBufferArea> area;
  // Borrowed, and null while no imaging procedure is installed.
  host::BackBufferPainter* painter = nullptr;
  std::vector<std::string> calls;

 private:
  // Returns a copy, so callers cannot change the stored value, and looking up an absent key adds
  // nothing to the map.
  template <class Map, class Key>
  static std::optional<typename Map::mapped_type> Find(const Map& map, const Key& key) {
    auto it = map.find(key);
    return it == map.end() ? std::nullopt : std::optional<typename Map::mapped_type>(it->second);
  }
};

// The controller of a child movie: it evaluates nothing, and answers controller action 4255
// with the VR instance of its movie's VR track.
class VRController : public host::Controller {
 public:
  VRController(StageMovie& movie, host::VRInstance* vr) : movie_(movie), vr_(vr) {}
  // The three fetches leave their output argument untouched and report that nothing was evaluated.
  bool FetchInteger(const host::ParameterRequest&, int32_t&) override { return false; }
  bool FetchFloat(const host::ParameterRequest&, float&) override { return false; }
  bool FetchText(const host::ParameterRequest&, std::string&) override { return false; }
  void ShowMessage(std::string_view) override {}
  host::VRInstance* VRInstanceOf(host::Track* track) override {
    // Recorded before the answer is decided, so a question about a wrong track, or about null,
    // shows up too.
    tracksAsked.push_back(track);
    // The null check matters: in a movie without a VR track FirstVRTrack is null as well, and
    // comparing alone would hand the instance out for a null track.
    return track && track == movie_.FirstVRTrack() ? vr_ : nullptr;
  }

  std::vector<host::Track*> tracksAsked;

 private:
  StageMovie& movie_;
  host::VRInstance* vr_;
};

// A VR movie as a movie track plays it: a child movie whose track 1 is its VR track, the
// child's controller and the VR instance.
struct VRMovie {
  VRMovie() {
    child.Add(1, "panorama").GiveMedia(FourCC("qtvr"), 600);
    // Must name the ID added just above; without it FirstVRTrack is null and the controller gives
    // no instance.
    child.vrTrack = 1;
  }
  StageMovie child;
  RecordingVR vr;
  // Declared last because it refers to `child` and points at `vr`. The whole stage must stay where
  // it was built, as those links would not follow a move.
  VRController controller{child, &vr};
};

// ---- offscreens and drawing ----

class RecordingImaging;

class FakeOffscreen : public host::Offscreen {
 public:
  FakeOffscreen(RecordingImaging& imaging, const platform::Rect& bounds, int16_t depth, std::string label);
  ~FakeOffscreen() override;
  platform::Rect Bounds() const override { return bounds_; }
  int16_t Depth() const override { return depth_; }
  // Keeps width and height: (10,20,30,60), read as top, left, bottom, right, moved to left 0 and
  // top 0 becomes (0,0,20,40). The new rectangle is complete before it is assigned, so the old
  // edges are still there to measure by.
  void MoveTo(int16_t left, int16_t top) override {
    bounds_ = {top, left, static_cast<int16_t>(top + bounds_.bottom - bounds_.top),
               static_cast<int16_t>(left + bounds_.right - bounds_.left)};
  }
  const std::string& Label() const { return label_; }

 private:
  RecordingImaging& imaging_;
  platform::Rect bounds_;
  int16_t depth_;
  std::string label_;
};

// Written in the order top, left, bottom, right, so a rectangle with left 5, top 6, right 25 and
// bottom 16 reads (6,5,16,25).
inline std::string RectText(const platform::Rect& rect) {
  return "(" + Number(rect.top) + "," + Number(rect.left) + "," + Number(rect.bottom) + "," + Number(rect.right) + ")";
}

// Offscreens it makes are numbered from 1 ("offscreen 1", "picture 2"); it knows which
// offscreen each track draws into and which offscreens are alive.
class RecordingImaging : public host::Imaging {
 public:
  std::unique_ptr<host::Offscreen> NewOffscreen(const platform::Rect& bounds, int16_t depth) override {
    calls.push_back(Words({"NewOffscreen", RectText(bounds), Number(depth)}));
    // A refused request is logged but uses up no number, so later labels still count the
    // offscreens really made.
    if (!makesOffscreens) return nullptr;
    return std::make_unique<FakeOffscreen>(*this, bounds, depth, "offscreen " + Number(++made_));
  }
  bool DrawTrackInto(host::Track& track, host::Offscreen& offscreen, host::TrackDrawnObserver* observer) override {
    // The cast relies on the offscreen being one of this stage's own; no other kind may be passed
    // in.
    const auto& fake = static_cast<const FakeOffscreen&>(offscreen);
    calls.push_back(Words({"DrawTrackInto", Number(track.ID()), fake.Label()}));
    if (!drawsTracks) return false;
    // A second call for the same track replaces its offscreen and observer, so a track has one
    // target at a time.
    drawing[&track] = {&fake, observer};
    return true;
  }
  void StopDrawingTrackOffscreen(host::Track& track) override {
    calls.push_back(Words({"StopDrawingTrackOffscreen", Number(track.ID())}));
    // Harmless for a track that draws nowhere: the call is logged and there is nothing to erase.
    drawing.erase(&track);
  }
  std::unique_ptr<host::Offscreen> TrackPicture(host::Track& track, host::TimeValue time, const platform::Rect& bounds,
                                                int16_t depth) override {
    calls.push_back(Words({"TrackPicture", Number(track.ID()), Number(time), RectText(bounds), Number(depth)}));
    if (!hasPictures) return nullptr;
    // Pictures share the counter with the offscreens, so the number in a label also tells the
    // order in which both were made.
    return std::make_unique<FakeOffscreen>(*this, bounds, depth, "picture " + Number(++made_));
  }

  // The track has drawn into its offscreen: its transfer procedure runs.
  void TrackDrew(host::Track& track, host::Port& port) {
    auto it = drawing.find(&track);
    // The assertion leaves the function when the track has no entry, which keeps the next line
    // from using the end iterator. The observer must not be null for a track that is made to draw.
    ASSERT_NE(it, drawing.end()) << "track " << track.ID() << " draws into no offscreen";
    it->second.observer->TrackDrew(track, port);
  }
  // The offscreen a track draws into, or null.
  const FakeOffscreen* DrawnInto(const host::Track& track) const {
    auto it = drawing.find(&track);
    return it == drawing.end() ? nullptr : it->second.offscreen;
  }

  void Born(const FakeOffscreen* offscreen) { alive.push_back(offscreen); }
  // Checks the order of clean-up: a track has to be stopped or sent to another offscreen before
  // its old offscreen is disposed of, or it would go on drawing into memory that is gone.
  void Died(const FakeOffscreen* offscreen) {
    std::erase(alive, offscreen);
    for (const auto& [track, target] : drawing)
      EXPECT_NE(target.offscreen, offscreen) << offscreen->Label() << " disposed while track " << track->ID()
                                             << " still draws into it";
  }

  struct Drawing {
    const FakeOffscreen* offscreen = nullptr;
    host::TrackDrawnObserver* observer = nullptr;
  };
  // Keyed by the track's address, so an entry stays until StopDrawingTrackOffscreen is called,
  // even if the track itself has been removed.
  std::map<const host::Track*, Drawing> drawing;
  // Empty once every offscreen has been disposed of, which lets a test check for leftovers.
  std::vector<const FakeOffscreen*> alive;
  std::vector<std::string> calls;
  bool makesOffscreens = true;
  bool drawsTracks = true;
  bool hasPictures = true;

 private:
  int made_ = 0;
};

inline FakeOffscreen::FakeOffscreen(RecordingImaging& imaging, const platform::Rect& bounds, int16_t depth,
                                    std::string label)
    : imaging_(imaging), bounds_(bounds), depth_(depth), label_(std::move(label)) {
  // Comes after the members are set, so the label is ready when the offscreen is listed as alive.
  imaging_.Born(this);
}
inline FakeOffscreen::~FakeOffscreen() { imaging_.Died(this); }

// A port that records each copy: which offscreen, where, with which mode.
class RecordingPort : public host::Port {
 public:
  explicit RecordingPort(platform::Point origin = {}) : origin_(origin) {}
  platform::Point Origin() const override { return origin_; }
  // The destination is recorded as given, without adding the port's origin. A copy of picture 2
  // with mode 32 might read "picture 2 (6,5,16,25) 32 100 200 300", the last three being the
  // mode's red, green and blue.
  void CopyBits(const host::Offscreen& source, const platform::Rect& destination,
                const host::GraphicsMode& mode) override {
    copies.push_back(Words({static_cast<const FakeOffscreen&>(source).Label(), RectText(destination), Number(mode.mode),
                            Number(mode.red), Number(mode.green), Number(mode.blue)}));
  }

  std::vector<std::string> copies;

 private:
  platform::Point origin_;
};

}  // namespace pelo::vr_fakes
