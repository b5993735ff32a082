#pragma once
// The statements of a movie script, as the parser hands them to the player: what a line
// says, with its numbers already fitted to the places that take them. The statements
// that describe the movies are the model's words (description.h).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "host/movie.h"
#include "platform/quickdraw.h"
#include "player/model/description.h"

namespace pelo::player {

// A literal as written: an integer (wrapped to 32 bits), a float, or bytes.
using Literal = std::variant<int32_t, float, std::string>;

// An event type as four characters in single quotes ('clik') when they are all
// printable, else as a decimal number.
std::string FormatEventType(int32_t eventType);

// ---- the host, the preferences and event blocks ----

// Host facts the script fixes; an inner nothing stands for a query that fails.
struct HostStatement {
  std::optional<int32_t> processorSpeedMHz;
  std::optional<std::optional<uint64_t>> freeDiskBytes;
  std::optional<std::optional<std::string>> hostProcessName;
  std::optional<int32_t> systemScriptLanguage;
  std::optional<uint32_t> now{};  // local seconds since 1904 at tick 0
  std::optional<uint32_t> ticks{};  // the tick count at the start
  std::optional<std::string> zone{};
  std::optional<std::string> locale{};
  std::optional<std::optional<platform::Rect>> screen{};
  uint32_t refusals{};  // of refusal::kOffscreens, kTrackDrawing and the print refusals
  std::optional<platform::Rect> paper{};  // the printed pages' rectangle
  // The folder file URLs start at, the home folder and the current folder.
  std::optional<std::string> files{};
  std::optional<std::string> home{};
  std::optional<std::string> cwd{};
  bool operator==(const HostStatement&) const = default;
};

// The player's own HTTP server for the run, with a TLS listener too when asked.
struct TestServerStatement {
  bool tls = false;
  bool operator==(const TestServerStatement&) const = default;
};

// A volume of the desktop: the folder of its name at the top of the files folder.
struct VolumeStatement {
  std::string name;
  bool locked = false;
  bool network = false;
  bool isDefault = false;
  bool operator==(const VolumeStatement&) const = default;
};

// The dialogs that answer lines answer, each kind in the order its lines come.
enum class DialogKind { kChoose, kSave, kAlert, kPageSetup, kPrint };
constexpr size_t kDialogKinds = 5;
// Choose and save dialogs are answered by a path; the others by ok or cancel.
constexpr bool DialogTakesPath(DialogKind kind) { return kind == DialogKind::kChoose || kind == DialogKind::kSave; }

struct AnswerStatement {
  DialogKind dialog = DialogKind::kChoose;
  bool accepted = false;  // a path given, or ok; false: cancel
  std::string path;       // as written, for choose and save
  bool operator==(const AnswerStatement&) const = default;
};

struct PrefsStatement {
  std::string folder;
  bool operator==(const PrefsStatement&) const = default;
};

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
// The load state of the root movie, or of the movie a path names.
struct LoadStateStatement {
  std::optional<TrackPath> movie;
  int32_t state = 0;
  bool operator==(const LoadStateStatement&) const = default;
};
// The root movie's window as a PNG file.
struct PictureStatement {
  std::string file;
  bool operator==(const PictureStatement&) const = default;
};
// The movie that a movie track plays comes to last this long.
struct MovieDurationStatement {
  TrackPath track;
  int32_t duration = 0;
  bool operator==(const MovieDurationStatement&) const = default;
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
// A file or a folder of the machine, from the current folder (host cwd=) when relative.
struct ShowFileStatement {
  std::string path;
  bool folder = false;
  bool operator==(const ShowFileStatement&) const = default;
};
struct ShowCookieAsideStatement {
  bool operator==(const ShowCookieAsideStatement&) const = default;
};
struct ShowTimersStatement {
  bool operator==(const ShowTimersStatement&) const = default;
};
// A pixel of the root movie's window, as it shows now.
struct ShowPixelStatement {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const ShowPixelStatement&) const = default;
};
struct ShowTweensStatement {
  bool operator==(const ShowTweensStatement&) const = default;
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
               ImageStatement, NodeStatement, HotSpotStatement, TweenStatement, LevelsStatement, PrefsStatement,
               OnStatement, ActionStatement, MovieDurationStatement,
               FromStatement, InstanceStatement, CloseStatement, TickStatement, TimeStatement, ClipboardStatement,
               RemoveTrackStatement, RemoveSpriteStatement, CookieFileStatement, CookieLockStatement, PaintVRStatement,
               DrawTrackStatement, TestServerStatement, VolumeStatement, AnswerStatement, LoadStateStatement,
               PictureStatement, ShowVarStatement, ShowTextStatement, ShowClipboardStatement, ShowPropertyStatement,
               ShowSamplesStatement, ShowEditsStatement, ShowCallsStatement, ShowCookieFileStatement,
               ShowCookieAsideStatement, ShowFileStatement, ShowTimersStatement, ShowPixelStatement,
               ShowTweensStatement,
               ExpectVarStatement, ExpectTextStatement, ExpectClipboardStatement, ExpectPropertyStatement,
               ExpectCookieFileStatement>
      what;
  bool operator==(const Statement&) const = default;
};

// What a statement says, whichever statement it is.
using StatementWhat = decltype(Statement::what);

inline bool OnStatement::operator==(const OnStatement& other) const {
  if (track != other.track || sprite != other.sprite || eventType != other.eventType) return false;
  if (!body || !other.body) return body == other.body;
  return *body == *other.body;
}

}  // namespace pelo::player
