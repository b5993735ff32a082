#pragma once
// The movies as a script describes them, in the words the model is built from: the kinds
// of track, the paths that name tracks and movies, op colours, the host calls a script
// can make fail, what action variables hold, whose properties a script looks at, and the
// description statements of movies, tracks, sprites, images, variables, text samples and
// VR nodes and hot spots, with their numbers already fitted to the places that take them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "host/movie.h"
#include "platform/fourcc.h"
#include "platform/matrix.h"
#include "platform/quickdraw.h"

namespace pelo::player {

// What a script may describe: the check pass reports a line that goes beyond, and the
// model holds no more while it runs.
namespace script_limits {
constexpr size_t kMaxMovies = 256;
constexpr size_t kMaxTracksPerMovie = 10000;
constexpr size_t kMaxTracks = 100000;  // in all movies
constexpr size_t kMaxSpritesPerTrack = 32767;  // sprite indexes are 16-bit
constexpr size_t kMaxSprites = 200000;
constexpr size_t kMaxImagesPerTrack = 32767;
constexpr size_t kMaxImages = 200000;
constexpr size_t kMaxSamplesPerTrack = 100000;  // sample lines, or samples=
constexpr size_t kMaxSamples = 1000000;
constexpr size_t kMaxTextSampleBytes = 65535;  // a text sample counts its bytes in 16 bits
constexpr size_t kMaxPathTracks = 16;          // how deep movies nest in movie tracks
constexpr size_t kMaxTweensPerTrack = 65535;   // tween atoms, in all its samples
constexpr size_t kMaxTweens = 1000000;         // tween atoms in the script
constexpr size_t kMaxSoundBands = 1024;        // of a levels line, and what an equalizer takes
// The nodes, hot spots and texts of a vr track are bounded by its VR instance (vr_world.h).
}  // namespace script_limits

// What an action variable holds: a 32-bit float or a string.
using VariableValue = std::variant<float, std::string>;

// kNone: a track without media; kOther: a media of the four-character type the script
// gives.
enum class TrackKind { kSprite, kText, kNone, kVideo, kSound, kMovie, kVR, kTween, kOther };

// The kind of a media type: 'sprt', 'text', 'vide', 'soun', 'moov', 'qtvr' and 'twen'
// have their own, any other is kOther. And back: the media type of a kind (0 for kNone and kOther).
TrackKind KindOfMediaType(host::MediaType type);
host::MediaType MediaTypeOfKind(TrackKind kind);

// Where something is among the movies of a script: a track of the root movie (5), of the
// movie that a track plays (5/2: track 2 of the movie played by track 5), or of the movie
// with an ID (7:3). As the name of a movie, the path names the movie its last track plays
// ("7:" alone: the movie with ID 7; no path at all: the root movie).
struct TrackPath {
  std::optional<int32_t> movieID;     // where the path starts; nothing: the root movie
  std::vector<host::TrackID> tracks;  // from there
  bool operator==(const TrackPath&) const = default;
};

// "5/2", "7:3", "7:"
std::string FormatPath(const TrackPath& path);

// A path of one track of the root movie.
inline TrackPath RootTrack(host::TrackID track) { return {std::nullopt, {track}}; }

// An op colour: red, green and blue from 0 to 65535.
struct OpColor {
  uint16_t red = 0;
  uint16_t green = 0;
  uint16_t blue = 0;
  bool operator==(const OpColor&) const = default;
};

// Host calls that a script can make fail, to see how the component copes: the words of
// `refuse=`, as bits.
namespace refusal {
constexpr uint32_t kDimensions = 1;    // a track's dimensions cannot be read
constexpr uint32_t kGraphicsMode = 2;  // a sprite's graphics mode cannot be read
constexpr uint32_t kEdits = 4;         // a track's media does not begin edits
constexpr uint32_t kSamples = 8;       // a track's media takes no new sample
constexpr uint32_t kNewTracks = 16;    // a movie makes no new track
constexpr uint32_t kOffscreens = 32;   // the host makes no offscreen
constexpr uint32_t kTrackDrawing = 64;  // no track draws into an offscreen
constexpr uint32_t kPrintSetup = 128;     // the host makes no print session
constexpr uint32_t kPrintDocument = 256;  // a print session begins no document
constexpr uint32_t kPrintPages = 512;     // a print document begins no page
constexpr uint32_t kPrintDrawing = 1024;  // a printed page has no drawing context
constexpr uint32_t kEqualizer = 2048;    // a sound's equalizer takes no bands
constexpr uint32_t kMetering = 4096;     // a sound's level metering cannot be enabled
}  // namespace refusal

// What a sound track's equalizer accepts when the script gives no bound.
constexpr size_t kDefaultEqualizerBands = 32;
// A track's volume when the script gives none: full, in 8.8.
constexpr int16_t kFullVolume = 256;

// A statement of a script. The model holds the statements of a sprite's event blocks
// for the run to carry out, and never looks into them.
struct Statement;

// ---- the movie description ----

struct MovieStatement {
  std::string name;
  int32_t timeScale = 600;
  int32_t duration = 0;  // 0: as long as its longest track
  int32_t time = 0;
  std::optional<int32_t> id{};
  std::optional<TrackPath> in{};  // the movie track that plays it
  bool external = false;          // a movie the host finds by its name or ID
  std::optional<std::optional<platform::Rect>> window{};  // an inner nothing: no window
  std::optional<platform::Rect> box{};
  std::optional<platform::MatrixRecord> matrix{};
  uint32_t refusals{};  // of refusal::kNewTracks
  int32_t loadState = host::load_state::kComplete;
  bool operator==(const MovieStatement&) const = default;
};

struct TrackStatement {
  host::TrackID id = 0;
  TrackKind kind = TrackKind::kSprite;
  std::string name;
  std::string text;  // what a text track without samples shows
  std::optional<int32_t> mediaTimeScale;  // nothing: the movie's
  host::MediaType mediaType{};            // of kOther
  std::optional<host::Fixed> width{};
  std::optional<host::Fixed> height{};
  std::optional<platform::MatrixRecord> matrix{};
  std::optional<int32_t> duration{};  // movie time units
  std::optional<int32_t> sampleCount{};
  uint32_t usage{};
  std::optional<uint8_t> printable{};  // the first byte of its 'Prnt' user data
  std::optional<int32_t> mode{};
  std::optional<OpColor> color{};
  std::optional<host::Fixed> frameRate{};
  std::optional<int16_t> depth{};
  int16_t volume = kFullVolume;  // 8.8
  int16_t balance = 0;           // -128 to 127, of a sound
  int16_t layer = 0;             // lower layers show in front
  size_t maxBands = kDefaultEqualizerBands;  // of a sound's equalizer
  uint32_t refusals{};  // of refusal::kDimensions, kEdits, kSamples, kEqualizer and kMetering
  bool operator==(const TrackStatement&) const = default;
};

struct SpriteStatement {
  host::TrackID track = 0;
  int32_t id = 0;
  std::string name;
  std::optional<int16_t> image;
  std::optional<platform::MatrixRecord> matrix;
  std::optional<bool> visible;
  std::optional<int16_t> layer;
  std::optional<int32_t> mode;
  std::optional<OpColor> color;
  uint32_t refusals{};  // of refusal::kGraphicsMode
  bool operator==(const SpriteStatement&) const = default;
};

// What an image shows when it gives neither a colour nor a picture: a flat grey.
constexpr OpColor kDefaultImageColor{0x8080, 0x8080, 0x8080};

struct ImageStatement {
  host::TrackID track = 0;
  int32_t index = 0;
  int16_t width = 0;
  int16_t height = 0;
  std::string name;
  host::FixedPoint registration;
  OpColor color = kDefaultImageColor;
  std::string png{};  // a PNG file that the image shows, scaled to its size; none when empty
  bool operator==(const ImageStatement& other) const {
    return track == other.track && index == other.index && width == other.width && height == other.height &&
           name == other.name && registration.x == other.registration.x && registration.y == other.registration.y &&
           color == other.color && png == other.png;
  }
};

struct VarStatement {
  host::TrackID track = 0;
  int32_t variable = 0;
  VariableValue value;
  bool operator==(const VarStatement&) const = default;
};

// A text sample covering [at, at + duration) of media time; the parser fills in the
// defaults, so both are always set.
struct SampleStatement {
  host::TrackID track = 0;
  int32_t at = 0;
  int32_t duration = 0;
  std::string text;
  bool operator==(const SampleStatement&) const = default;
};

// A tween atom of a tween track's sample: the sample that starts at `at` (media time),
// made by the first tween of that time, lasting `duration` (one second of media time
// without one; no further than the next sample's start); the atom's type and its
// 'twdt' data, the two values already written in the type's record.
struct TweenStatement {
  host::TrackID track = 0;
  int32_t id = 0;
  uint32_t type = 0;
  std::vector<uint8_t> data;
  int32_t at = 0;
  std::optional<int32_t> duration;
  bool operator==(const TweenStatement&) const = default;
};

// What a sound track's meters read over [at, at + duration) of media time: the two
// channels, and the level of each frequency listed (Hz), in the order listed. The parser
// fills in the times, so both are always set.
struct LevelsStatement {
  host::TrackID track = 0;
  int32_t at = 0;
  int32_t duration = 0;
  uint8_t left = 0;
  uint8_t right = 0;
  std::vector<int32_t> bands;
  std::vector<uint8_t> bandLevels;
  bool operator==(const LevelsStatement&) const = default;
};

struct NodeStatement {
  host::TrackID track = 0;
  int32_t id = 0;
  std::string name;
  std::string comment;
  bool current = false;
  bool operator==(const NodeStatement&) const = default;
};

struct HotSpotStatement {
  host::TrackID track = 0;
  int32_t node = 0;
  int32_t id = 0;
  std::string name;
  std::string comment;
  bool visible = true;
  bool enabled = true;
  std::optional<platform::Rect> region;
  uint32_t type = platform::FourCC("undf");
  bool operator==(const HotSpotStatement&) const = default;
};

// Whose property a `show` or `expect` line names.
enum class PropertyOwner { kMovie, kTrack, kSprite, kImage, kVR };

}  // namespace pelo::player
