#pragma once
// Movies, tracks and the media behind them, as the component relies on them.
// The host owns every object handed out here. Movies and tracks may be disposed of while
// the component still remembers them across commands: each carries a token that tells
// whether it still exists (HostRef), which is how a cached movie or track is never used
// after its disposal.
//
// Every operation has an answer for a host that cannot do it: nothing, false, 0 or an
// empty list, as the runtime's calls fail. A host implements what its movies have.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pelo/export.h"
#include "pelo/platform/atoms.h"
#include "pelo/platform/big_endian.h"
#include "pelo/platform/fixed_point.h"
#include "pelo/platform/matrix.h"
#include "pelo/platform/quickdraw.h"

namespace pelo::host {

using TrackID = int32_t;
using MediaType = uint32_t;  // four-character code: 'sprt', 'text', 'moov', 'vide' ...
using TimeValue = int32_t;   // in the time scale of whatever it is a time of
using platform::Fixed;       // 16.16
using platform::MatrixRecord;

// A point in 16.16 fixed point, as registration points are.
struct FixedPoint {
  Fixed x = 0;
  Fixed y = 0;
};

class Controller;
class Movie;
class SpriteMedia;
class TextMedia;
class MovieMedia;
class VideoMedia;
class Sound;

// Gives whoever remembers the object a token that expires with it.
class PELO_API Disposable {
 public:
  Disposable() : alive_(std::make_shared<char>(0)) {}
  Disposable(const Disposable&) = delete;
  Disposable& operator=(const Disposable&) = delete;
  virtual ~Disposable() = default;
  std::weak_ptr<const void> Token() const { return alive_; }

 private:
  std::shared_ptr<const void> alive_;
};

// A movie or track remembered across commands: null once the host has disposed of it.
template <class T>
class HostRef {
 public:
  HostRef() = default;
  HostRef(T* object) : object_(object), token_(object ? object->Token() : std::weak_ptr<const void>()) {}
  T* get() const { return object_ && !token_.expired() ? object_ : nullptr; }
  explicit operator bool() const { return get() != nullptr; }
  void reset() { *this = HostRef(); }

 private:
  T* object_ = nullptr;
  std::weak_ptr<const void> token_;
};

// The sprite actions for one QuickTime event, as the sprite media finds them.
struct EventActions {
  const platform::AtomContainer* container = nullptr;
  platform::Atom atom = platform::kNoAtom;
};

// One media sample: its bytes, where it starts and how long it lasts (media time), and
// its sample description.
struct MediaSample {
  std::vector<uint8_t> data;
  TimeValue mediaTime = 0;
  TimeValue duration = 0;
  std::vector<uint8_t> description;
};

// A media's graphics mode: a QuickDraw transfer mode and its op colour.
struct GraphicsMode {
  int32_t mode = 0;
  uint16_t red = 0;
  uint16_t green = 0;
  uint16_t blue = 0;
  friend bool operator==(const GraphicsMode&, const GraphicsMode&) = default;
};

// What a track's media handler offers.
class PELO_API Media {
 public:
  virtual ~Media() = default;
  virtual MediaType Type() const = 0;
  virtual int32_t TimeScale() const = 0;
  virtual SpriteMedia* AsSprite() { return nullptr; }
  virtual TextMedia* AsText() { return nullptr; }
  virtual MovieMedia* AsMovie() { return nullptr; }
  virtual VideoMedia* AsVideo() { return nullptr; }

  // Samples, numbered from 1.
  virtual int32_t SampleCount() const { return 0; }
  virtual std::optional<MediaSample> ReadSample(TimeValue /*mediaTime*/) const { return std::nullopt; }
  virtual std::optional<TimeValue> SampleTime(int32_t /*sampleNumber*/) const { return std::nullopt; }
  // Adds one sample at the end of the media within an edit session; the new sample's
  // media time, or nothing when it cannot be added.
  virtual bool BeginEdits() { return false; }
  virtual void EndEdits() {}
  virtual std::optional<TimeValue> AddSample(std::span<const uint8_t> /*data*/, TimeValue /*duration*/,
                                             std::span<const uint8_t> /*description*/) {
    return std::nullopt;
  }

  virtual std::optional<GraphicsMode> GetGraphicsMode() const { return std::nullopt; }
  virtual bool SetGraphicsMode(const GraphicsMode& /*mode*/) { return false; }
  // What the media's handler offers of sound (sound.h): a sound media's own, and for a
  // movie track the sound of the movie it plays; null for a media without sound.
  virtual Sound* GetSound() { return nullptr; }
};

// Sprite media: the action variables and the sprites of a sprite track. Sprites are found
// by index (from 1) and by ID.
class PELO_API SpriteMedia : public Media {
 public:
  virtual void SetActionVariable(int32_t variableID, float value) = 0;
  virtual void SetActionVariableToString(int32_t variableID, std::string_view text) = 0;
  // The variable's value as a number; a string variable reads as its leading number.
  virtual std::optional<float> GetActionVariable(int32_t variableID) const = 0;
  SpriteMedia* AsSprite() override { return this; }

  virtual std::optional<int32_t> SpriteCount() const { return std::nullopt; }
  // 0 for an index or ID the media does not know.
  virtual int32_t SpriteIDOfIndex(int16_t /*index*/) const { return 0; }
  virtual int16_t SpriteIndexOfID(int32_t /*spriteID*/) const { return 0; }
  virtual std::optional<std::string> SpriteName(int32_t /*spriteID*/) const { return std::nullopt; }
  // The ID of the first sprite, by index, whose name is exactly `name`; 0 when none has
  // it. A host that keeps its sprites' names in an index answers at once; this asks for
  // every name in turn.
  virtual int32_t SpriteIDNamed(std::string_view name) const {
    const int32_t count = SpriteCount().value_or(0);
    for (int32_t index = 1; index <= count; ++index) {
      const int32_t id = SpriteIDOfIndex(static_cast<int16_t>(index));
      if (SpriteName(id) == name) return id;
    }
    return 0;
  }
  // The sprite's actions for a QuickTime event type.
  virtual std::optional<EventActions> ActionsForEvent(int32_t /*spriteID*/, int32_t /*eventType*/) const {
    return std::nullopt;
  }

  virtual std::optional<int32_t> ImageCount() const { return std::nullopt; }
  virtual std::optional<std::string> ImageName(int32_t /*imageIndex*/) const { return std::nullopt; }

  // Sprite properties: its matrix (1), the image description of its image (2), visible
  // (4), layer (5), graphics mode (6) and image index (100); and the registration point
  // of an image (image property 1000). A sprite the media does not know has none.
  virtual std::optional<MatrixRecord> SpriteMatrix(int32_t /*spriteID*/) const { return std::nullopt; }
  virtual bool SetSpriteMatrix(int32_t /*spriteID*/, const MatrixRecord& /*matrix*/) { return false; }
  virtual std::optional<std::vector<uint8_t>> SpriteImageDescription(int32_t /*spriteID*/) const {
    return std::nullopt;
  }
  virtual std::optional<bool> SpriteVisible(int32_t /*spriteID*/) const { return std::nullopt; }
  virtual bool SetSpriteVisible(int32_t /*spriteID*/, bool /*visible*/) { return false; }
  virtual std::optional<int16_t> SpriteLayer(int32_t /*spriteID*/) const { return std::nullopt; }
  virtual bool SetSpriteLayer(int32_t /*spriteID*/, int16_t /*layer*/) { return false; }
  virtual std::optional<GraphicsMode> SpriteGraphicsMode(int32_t /*spriteID*/) const { return std::nullopt; }
  virtual bool SetSpriteGraphicsMode(int32_t /*spriteID*/, const GraphicsMode& /*mode*/) { return false; }
  virtual std::optional<int16_t> SpriteImageIndex(int32_t /*spriteID*/) const { return std::nullopt; }
  virtual bool SetSpriteImageIndex(int32_t /*spriteID*/, int16_t /*imageIndex*/) { return false; }
  virtual std::optional<FixedPoint> ImageRegistrationPoint(int32_t /*imageIndex*/) const { return std::nullopt; }

  // What a sprite's bounds are made of: its matrix, its image's width and height as the
  // image description gives them, and the registration point of its image (0, 0 when
  // the image has none).
  struct SpriteLayout {
    MatrixRecord matrix;
    int16_t width = 0;
    int16_t height = 0;
    FixedPoint registration;
  };
  // Nothing for a sprite the media does not know, or whose matrix or image description
  // cannot be read. This reads the properties one after the other, the whole image
  // description among them; a host that keeps its sprites at hand answers at once.
  virtual std::optional<SpriteLayout> SpriteLayoutOf(int32_t spriteID) const;
  // The layouts of many sprites in one call: layouts[k] becomes SpriteLayoutOf(spriteIDs[k])
  // for every k of the shorter span. This asks for each one in turn; a host that keeps its
  // sprites at hand reads them all without a call for each.
  virtual void SpriteLayoutsOf(std::span<const int32_t> spriteIDs,
                               std::span<std::optional<SpriteLayout>> layouts) const {
    const size_t count = std::min(spriteIDs.size(), layouts.size());
    for (size_t k = 0; k < count; ++k) layouts[k] = SpriteLayoutOf(spriteIDs[k]);
  }
};

// Where an image description keeps the image's width and height: 16 bits each, big-endian.
constexpr size_t kImageDescriptionWidthOffset = 32;
constexpr size_t kImageDescriptionHeightOffset = 34;

// The width and height an image description gives; nothing when it is too short to.
inline std::optional<std::pair<int16_t, int16_t>> ImageSizeOfDescription(std::span<const uint8_t> description) {
  if (description.size() < kImageDescriptionHeightOffset + 2) return std::nullopt;
  return std::pair{static_cast<int16_t>(platform::LoadBigEndian16(description.data() + kImageDescriptionWidthOffset)),
                   static_cast<int16_t>(platform::LoadBigEndian16(description.data() + kImageDescriptionHeightOffset))};
}

inline std::optional<SpriteMedia::SpriteLayout> SpriteMedia::SpriteLayoutOf(int32_t spriteID) const {
  std::optional<MatrixRecord> matrix = SpriteMatrix(spriteID);
  if (!matrix) return std::nullopt;
  std::optional<std::vector<uint8_t>> description = SpriteImageDescription(spriteID);
  std::optional<std::pair<int16_t, int16_t>> size = description ? ImageSizeOfDescription(*description) : std::nullopt;
  if (!size) return std::nullopt;
  SpriteLayout layout{*matrix, size->first, size->second, {}};
  if (std::optional<int16_t> image = SpriteImageIndex(spriteID))
    layout.registration = ImageRegistrationPoint(*image).value_or(FixedPoint{});
  return layout;
}

// Text media: the text sample shown at a media time, and the samples themselves.
class PELO_API TextMedia : public Media {
 public:
  // The text of the sample that covers the media time; nothing when no sample does.
  virtual std::optional<std::string> TextAt(int32_t mediaTime) const = 0;
  // Replaces the text of the sample that covers the media time; false when none does.
  virtual bool ReplaceTextAt(int32_t mediaTime, std::string_view text) = 0;
  // Adds `text` at the end of that sample's text, with ReplaceTextAt's answer for the text
  // and the addition together. A host that keeps its texts where they can grow adds the
  // bytes there, so that an addition costs what it adds rather than the whole text.
  virtual bool AppendTextAt(int32_t mediaTime, std::string_view text) {
    std::optional<std::string> current = TextAt(mediaTime);
    if (!current) return false;
    current->append(text);
    return ReplaceTextAt(mediaTime, *current);
  }
  // The text of sample n (from 1, without its byte count), or nothing when it cannot be read.
  virtual std::optional<std::string> SampleText(int32_t sampleNumber) const = 0;
  TextMedia* AsText() override { return this; }
};

// The media of a movie track: the movie it plays and that movie's controller.
class PELO_API MovieMedia : public Media {
 public:
  virtual Movie* ChildMovie() { return nullptr; }
  virtual Controller* ChildController() { return nullptr; }
  // How long the movie it plays now lasts, in that movie's time units; nothing when it
  // cannot be read.
  virtual std::optional<TimeValue> CurrentMovieDuration() const { return std::nullopt; }
  MovieMedia* AsMovie() override { return this; }
};

// Video media: the frame rate its statistics measure, and the depth of its first sample
// description.
class PELO_API VideoMedia : public Media {
 public:
  virtual std::optional<Fixed> MeasuredFrameRate() const { return std::nullopt; }
  virtual void ResetStatistics() {}
  virtual std::optional<int16_t> Depth() const { return std::nullopt; }
  VideoMedia* AsVideo() override { return this; }
};

class PELO_API Track : public Disposable {
 public:
  virtual TrackID ID() const = 0;
  // The track's 'name' user data, at most 255 bytes; empty when it has none.
  virtual std::string Name() const = 0;
  // The track's media handler, or null for a track without media.
  virtual Media* GetMedia() = 0;

  virtual TimeValue Duration() const { return 0; }  // movie time units
  virtual uint32_t Usage() const { return 0; }
  // The track's dimensions (width, height) and its matrix, as the movie lays the track out.
  virtual std::optional<std::pair<Fixed, Fixed>> Dimensions() const { return std::nullopt; }
  virtual std::optional<MatrixRecord> Matrix() const { return std::nullopt; }
  virtual bool SetMatrix(const MatrixRecord& /*matrix*/) { return false; }
  // Its volume in 8.8 (256 is full) and its layer (lower layers are drawn in front).
  virtual std::optional<int16_t> Volume() const { return std::nullopt; }
  virtual bool SetVolume(int16_t /*volume*/) { return false; }
  virtual std::optional<int16_t> Layer() const { return std::nullopt; }
  virtual bool SetLayer(int16_t /*layer*/) { return false; }
  // The first byte of the first user data item of that type, when there is one.
  virtual std::optional<uint8_t> FirstUserDataByte(uint32_t /*type*/) const { return std::nullopt; }

  // Editing, in movie time units (media times in the media's).
  virtual std::optional<TimeValue> MediaTimeOf(TimeValue /*trackTime*/) const { return std::nullopt; }
  virtual bool DeleteSegment(TimeValue /*start*/, TimeValue /*duration*/) { return false; }
  virtual bool InsertMedia(TimeValue /*trackStart*/, TimeValue /*mediaTime*/, TimeValue /*mediaDuration*/,
                           Fixed /*rate*/) {
    return false;
  }
  virtual bool ScaleSegment(TimeValue /*start*/, TimeValue /*duration*/, TimeValue /*newDuration*/) { return false; }

  // Adds `text` at the end of the text that the track's text media shows at the current
  // time of `movie`, the movie the track is in, as TextMedia::AppendTextAt does at that
  // media time; false without text media. A host that knows its tracks' movies and media
  // answers in this one call, which is what adding a little text costs (text_output.h
  // gives the steps it takes otherwise).
  virtual bool AppendTextNow(Movie& movie, std::string_view text);

  // The track time of its next media sample after `time`, at rate 1; nothing after the
  // last one.
  virtual std::optional<TimeValue> NextSampleTime(TimeValue /*time*/) const { return std::nullopt; }
};

// How far a movie has loaded (the runtime's movie load states).
namespace load_state {
constexpr int32_t kError = -1;
constexpr int32_t kLoading = 1000;
constexpr int32_t kLoaded = 2000;
constexpr int32_t kPlayable = 10000;
constexpr int32_t kPlaythroughOK = 20000;
constexpr int32_t kComplete = 100000;
}  // namespace load_state

class PELO_API Movie : public Disposable {
 public:
  virtual int32_t TimeScale() const = 0;
  virtual int32_t CurrentTime() const = 0;
  virtual int32_t TrackCount() const = 0;
  virtual Track* TrackAt(int32_t index) = 0;  // from 1; null outside
  virtual Track* TrackByID(TrackID id) = 0;   // null when the movie has no such track
  // The first track, by index, whose name cut to kMaxTrackName bytes is exactly `name`;
  // null when none has it. A host that keeps its tracks' names in an index answers at
  // once; this asks for every name in turn.
  static constexpr size_t kMaxTrackName = 255;  // what a track's 'name' user data holds
  virtual Track* TrackNamed(std::string_view name) {
    const int32_t count = TrackCount();
    for (int32_t index = 1; index <= count; ++index) {
      Track* track = TrackAt(index);
      if (track && std::string_view(track->Name()).substr(0, kMaxTrackName) == name) return track;
    }
    return nullptr;
  }

  virtual TimeValue Duration() const { return 0; }
  virtual int32_t LoadState() const { return load_state::kComplete; }
  // The movie's first QuickTime VR track, or null.
  virtual Track* FirstVRTrack() { return nullptr; }

  virtual MatrixRecord Matrix() const { return {}; }
  virtual std::optional<platform::Rect> NaturalBox() const { return std::nullopt; }
  // The bounds of the window that shows the movie, in global coordinates; nothing when no
  // window shows it.
  virtual std::optional<platform::Rect> WindowBounds() const { return std::nullopt; }
  // A new track at the end of the movie with media of that type on a time scale of 600,
  // its dimensions and matrix as given and the volume of its kind; null when none can be
  // made.
  virtual Track* NewTrack(MediaType /*type*/, Fixed /*width*/, Fixed /*height*/, const MatrixRecord& /*matrix*/) {
    return nullptr;
  }
};

// The media time that a movie time falls on, in the runtime's 32-bit signed arithmetic:
// the product is cut to 32 bits before the division, and a movie without a time scale
// has media time 0.
inline int32_t MediaTimeOfMovieTime(int32_t movieTime, int32_t movieScale, int32_t mediaScale) {
  // Media on its movie's time scale, where the product does not wrap, is at the movie
  // time itself: the common case, without a division.
  int32_t same = 0;
  if (mediaScale == movieScale && movieScale != 0 && !__builtin_mul_overflow(movieTime, mediaScale, &same))
    return movieTime;
  const int64_t product = static_cast<int64_t>(movieTime) * mediaScale;
  const auto wrapped = static_cast<int32_t>(static_cast<uint32_t>(product));
  // In 64 bits, so that the one quotient past 32 bits (by -1) wraps instead of trapping.
  return movieScale != 0 ? static_cast<int32_t>(static_cast<int64_t>(wrapped) / movieScale) : 0;
}

inline bool Track::AppendTextNow(Movie& movie, std::string_view text) {
  Media* media = GetMedia();
  TextMedia* textMedia = media ? media->AsText() : nullptr;
  if (!textMedia) return false;
  return textMedia->AppendTextAt(MediaTimeOfMovieTime(movie.CurrentTime(), movie.TimeScale(), textMedia->TimeScale()),
                                 text);
}

// A track's media, and its sprite media: null for no track, a track without media, or
// media of another kind.
inline Media* MediaOf(Track* track) { return track ? track->GetMedia() : nullptr; }
inline SpriteMedia* SpriteMediaOf(Media* media) { return media ? media->AsSprite() : nullptr; }
inline SpriteMedia* SpriteMediaOf(Track* track) { return SpriteMediaOf(MediaOf(track)); }

}  // namespace pelo::host
