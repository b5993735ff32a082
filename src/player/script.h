#pragma once
// Movie scripts: the text that pelo-play reads, parsed into statements before anything
// runs. Parsing is pure: the same text always gives the same statements and errors.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/movie.h"

namespace pelo::player {

// A literal as written: an integer (wrapped to 32 bits), a float, or bytes.
using Literal = std::variant<int32_t, float, std::string>;
// What an action variable holds: a 32-bit float or a string.
using VariableValue = std::variant<float, std::string>;

enum class TrackKind { kSprite, kText, kNone };  // kNone: a track without media

struct MovieStatement {
  std::string name;
  int32_t timeScale = 600;
  int32_t duration = 0;
  int32_t time = 0;
};

struct TrackStatement {
  host::TrackID id = 0;
  TrackKind kind = TrackKind::kSprite;
  std::string name;
  std::string text;  // what a text track without samples shows
  std::optional<int32_t> mediaTimeScale;  // nothing: the movie's
};

struct VarStatement {
  host::TrackID track = 0;
  int32_t variable = 0;
  VariableValue value;
};

// Host facts the script fixes; an inner nothing stands for a query that fails.
struct HostStatement {
  std::optional<int32_t> processorSpeedMHz;
  std::optional<std::optional<uint64_t>> freeDiskBytes;
  std::optional<std::optional<std::string>> hostProcessName;
  std::optional<int32_t> systemScriptLanguage;
};

// A text sample covering [at, at + duration) of movie time; the parser fills in the
// defaults, so both are always set.
struct SampleStatement {
  host::TrackID track = 0;
  int32_t at = 0;
  int32_t duration = 0;
  std::string text;
};

struct Argument {
  Literal value;
  std::optional<host::TrackID> target;  // a 'TARG' atom for this parameter
};

struct ActionStatement {
  uint32_t code = 0;
  std::vector<Argument> arguments;
};

struct FromStatement { host::TrackID track = 0; };
struct InstanceStatement { int32_t number = 0; };
struct CloseStatement { int32_t number = 0; };
struct TickStatement { uint32_t ticks = 0; };
struct TimeStatement { int32_t time = 0; };
struct ClipboardStatement { std::optional<std::string> text; };  // nothing empties it

struct ShowVarStatement {
  host::TrackID track = 0;
  int32_t variable = 0;
};
struct ShowTextStatement { host::TrackID track = 0; };
struct ShowClipboardStatement {};

struct ExpectVarStatement {
  host::TrackID track = 0;
  int32_t variable = 0;
  std::optional<VariableValue> value;  // nothing: the variable was never written
};
struct ExpectTextStatement {
  host::TrackID track = 0;
  std::string text;
};
struct ExpectClipboardStatement { std::optional<std::string> text; };

struct Statement {
  int line = 0;
  std::variant<MovieStatement, TrackStatement, VarStatement, HostStatement, SampleStatement,
               ActionStatement, FromStatement, InstanceStatement, CloseStatement, TickStatement,
               TimeStatement, ClipboardStatement, ShowVarStatement, ShowTextStatement,
               ShowClipboardStatement, ExpectVarStatement, ExpectTextStatement,
               ExpectClipboardStatement>
      what;
};

struct ScriptError {
  int line = 0;
  std::string message;
};

struct Script {
  std::string fileName;
  std::vector<Statement> statements;
  std::vector<ScriptError> errors;  // by line; a script with errors must not run
};

Script ParseScript(std::string_view text, std::string_view fileName);

// "FILE:LINE: message"
std::string FormatScriptError(const Script& script, const ScriptError& error);

}  // namespace pelo::player
