#pragma once
// The statements of a movie script, as the parser hands them to the player: what a line
// says, with its numbers already fitted to the places that take them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "host/movie.h"
#include "platform/fourcc.h"
#include "platform/matrix.h"
#include "platform/quickdraw.h"

namespace pelo::player {

// A literal as written: an integer (wrapped to 32 bits), a float, or bytes.
using Literal = std::variant<int32_t, float, std::string>;
// What an action variable holds: a 32-bit float or a string.
using VariableValue = std::variant<float, std::string>;

// kNone: a track without media; kOther: a media of the four-character type the script
// gives.
enum class TrackKind { kSprite, kText, kNone, kVideo, kSound, kMovie, kVR, kOther };

// The kind of a media type: 'sprt', 'text', 'vide', 'soun', 'moov' and 'qtvr' have their
// own, any other is kOther. And back: the media type of a kind (0 for kNone and kOther).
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
// An event type as four characters in single quotes ('clik') when they are all
// printable, else as a decimal number.
std::string FormatEventType(int32_t eventType);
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
}  // namespace refusal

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
  uint32_t refusals{};  // of refusal::kDimensions, kEdits and kSamples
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

struct ImageStatement {
  host::TrackID track = 0;
  int32_t index = 0;
  int16_t width = 0;
  int16_t height = 0;
  std::string name;
  host::FixedPoint registration;
  bool operator==(const ImageStatement& other) const {
    return track == other.track && index == other.index && width == other.width && height == other.height &&
           name == other.name && registration.x == other.registration.x && registration.y == other.registration.y;
  }
};

struct VarStatement {
  host::TrackID track = 0;
  int32_t variable = 0;
  VariableValue value;
  bool operator==(const VarStatement&) const = default;
};

// Host facts the script fixes; an inner nothing stands for a query that fails.
struct HostStatement {
  std::optional<int32_t> processorSpeedMHz;
  std::optional<std::optional<uint64_t>> freeDiskBytes;
  std::optional<std::optional<std::string>> hostProcessName;
  std::optional<int32_t> systemScriptLanguage;
  std::optional<uint32_t> now{};  // local seconds since 1904 at tick 0
  std::optional<std::string> zone{};
  std::optional<std::string> locale{};
  std::optional<std::optional<platform::Rect>> screen{};
  uint32_t refusals{};  // of refusal::kOffscreens and kTrackDrawing
  bool operator==(const HostStatement&) const = default;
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

struct PrefsStatement {
  std::string folder;
  bool operator==(const PrefsStatement&) const = default;
};

struct Statement;

// A sprite's actions for one QuickTime event: the lines between `on` and `end`, held
// whole (they are shared, not copied, with the statement).
struct OnStatement {
  host::TrackID track = 0;
  int32_t sprite = 0;
  int32_t eventType = 0;
  std::shared_ptr<const std::vector<Statement>> body;
  bool operator==(const OnStatement& other) const;
};

// ---- actions and control ----

struct Argument {
  Literal value;
  std::optional<host::TrackID> target;  // a 'TARG' atom for this parameter
  bool operator==(const Argument&) const = default;
};

struct ActionStatement {
  uint32_t code = 0;
  std::vector<Argument> arguments;
  bool operator==(const ActionStatement&) const = default;
};

struct FromStatement {
  TrackPath track;
  bool operator==(const FromStatement&) const = default;
};
struct InstanceStatement {
  int32_t number = 0;
  bool operator==(const InstanceStatement&) const = default;
};
struct CloseStatement {
  int32_t number = 0;
  bool operator==(const CloseStatement&) const = default;
};
struct TickStatement {
  uint32_t ticks = 0;
  bool operator==(const TickStatement&) const = default;
};
struct TimeStatement {
  int32_t time = 0;
  bool operator==(const TimeStatement&) const = default;
};
struct ClipboardStatement {
  std::optional<std::string> text;  // nothing empties it
  bool operator==(const ClipboardStatement&) const = default;
};
struct RemoveTrackStatement {
  TrackPath track;
  bool operator==(const RemoveTrackStatement&) const = default;
};
struct RemoveSpriteStatement {
  TrackPath track;
  int32_t sprite = 0;
  bool operator==(const RemoveSpriteStatement&) const = default;
};
struct CookieFileStatement {
  std::optional<std::string> text;  // nothing deletes the file
  bool operator==(const CookieFileStatement&) const = default;
};
struct CookieLockStatement {
  bool hold = false;  // false lets it go
  bool operator==(const CookieLockStatement&) const = default;
};
struct DrawTrackStatement {
  TrackPath track;
  bool operator==(const DrawTrackStatement&) const = default;
};
struct PaintVRStatement {
  TrackPath track;
  bool visible = false;
  bool refreshed = false;
  bool operator==(const PaintVRStatement&) const = default;
};

// ---- what the movie shows ----

// One item of a value as `show` prints it and `expect` gives it: a number, a text, or a
// word such as none.
struct ValueWord {
  std::string word;
  bool operator==(const ValueWord&) const = default;
};
using ValueItem = std::variant<double, std::string, ValueWord>;
using ValueItems = std::vector<ValueItem>;  // printed with commas between

// Numbers compare by value (1 and 1.0 are the same), texts and words exactly.
bool SameValue(const ValueItems& a, const ValueItems& b);

// Whose property a `show` or `expect` line names.
enum class PropertyOwner { kMovie, kTrack, kSprite, kImage, kVR };

struct PropertyRef {
  PropertyOwner owner = PropertyOwner::kMovie;
  std::optional<TrackPath> path;  // nothing only for the root movie
  int32_t item = 0;               // the sprite ID or the image index
  std::string key;
  bool operator==(const PropertyRef&) const = default;
};

// "track 5 name", "sprite 1 3 layer", "movie tracks", "movie 5 name"
std::string FormatProperty(const PropertyRef& property);

struct ShowVarStatement {
  TrackPath track;
  int32_t variable = 0;
  bool operator==(const ShowVarStatement&) const = default;
};
struct ShowTextStatement {
  TrackPath track;
  bool operator==(const ShowTextStatement&) const = default;
};
struct ShowClipboardStatement {
  bool operator==(const ShowClipboardStatement&) const = default;
};
struct ShowPropertyStatement {
  PropertyRef property;
  bool operator==(const ShowPropertyStatement&) const = default;
};
struct ShowSamplesStatement {
  TrackPath track;
  bool operator==(const ShowSamplesStatement&) const = default;
};
struct ShowEditsStatement {
  TrackPath track;
  bool operator==(const ShowEditsStatement&) const = default;
};
struct ShowCallsStatement {
  TrackPath track;
  bool operator==(const ShowCallsStatement&) const = default;
};
struct ShowCookieFileStatement {
  bool operator==(const ShowCookieFileStatement&) const = default;
};
struct ShowCookieAsideStatement {
  bool operator==(const ShowCookieAsideStatement&) const = default;
};

struct ExpectVarStatement {
  TrackPath track;
  int32_t variable = 0;
  std::optional<VariableValue> value;  // nothing: the variable was never written
  bool operator==(const ExpectVarStatement&) const = default;
};
struct ExpectTextStatement {
  TrackPath track;
  std::string text;
  bool operator==(const ExpectTextStatement&) const = default;
};
struct ExpectClipboardStatement {
  std::optional<std::string> text;
  bool operator==(const ExpectClipboardStatement&) const = default;
};
struct ExpectPropertyStatement {
  PropertyRef property;
  ValueItems value;
  std::string text;  // as written, for a value that is not a list of items (a VR state)
  bool operator==(const ExpectPropertyStatement&) const = default;
};
struct ExpectCookieFileStatement {
  std::optional<std::string> text;  // nothing: there is no file
  bool operator==(const ExpectCookieFileStatement&) const = default;
};

struct Statement {
  int64_t line = 0;
  std::variant<MovieStatement, TrackStatement, VarStatement, HostStatement, SampleStatement, SpriteStatement,
               ImageStatement, NodeStatement, HotSpotStatement, PrefsStatement, OnStatement, ActionStatement,
               FromStatement, InstanceStatement, CloseStatement, TickStatement, TimeStatement, ClipboardStatement,
               RemoveTrackStatement, RemoveSpriteStatement, CookieFileStatement, CookieLockStatement, PaintVRStatement,
               DrawTrackStatement,
               ShowVarStatement, ShowTextStatement, ShowClipboardStatement, ShowPropertyStatement,
               ShowSamplesStatement, ShowEditsStatement, ShowCallsStatement, ShowCookieFileStatement,
               ShowCookieAsideStatement,
               ExpectVarStatement, ExpectTextStatement, ExpectClipboardStatement, ExpectPropertyStatement,
               ExpectCookieFileStatement>
      what;
  bool operator==(const Statement&) const = default;
};

inline bool OnStatement::operator==(const OnStatement& other) const {
  if (track != other.track || sprite != other.sprite || eventType != other.eventType) return false;
  if (!body || !other.body) return body == other.body;
  return *body == *other.body;
}

}  // namespace pelo::player
