#include "player/script.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <span>
#include <unordered_map>
#include <utility>

#include "player/command_code.h"
#include "player/conversions.h"

namespace pelo::player {

namespace {

constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
// Script integers: whatever a signed or an unsigned 32-bit number holds.
constexpr int64_t kScriptIntegerMin = std::numeric_limits<int32_t>::min();
constexpr int64_t kScriptIntegerMax = std::numeric_limits<uint32_t>::max();
// How much of a word an error message repeats.
constexpr size_t kMaxQuotedBytes = 64;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool EndsNumber(char c) { return IsBlank(c) || c == '#' || c == '@' || c == '"' || c == '='; }
bool IsKeyCharacter(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }

int32_t WrapToInt32(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

std::optional<int> HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

// A word of the line as a message repeats it: cut short when it is long, so that a
// message stays short whatever the line holds.
std::string Excerpt(std::string_view word) {
  if (word.size() <= kMaxQuotedBytes) return std::string(word);
  return std::string(word.substr(0, kMaxQuotedBytes)) + "...";
}

std::string QuoteWord(std::string_view word) {
  if (word.size() <= kMaxQuotedBytes) return QuoteText(word);
  return QuoteText(word.substr(0, kMaxQuotedBytes)) + "...";
}

// A number as written, before it is fitted to the place that uses it.
struct Number {
  bool isFloat = false;
  int64_t integer = 0;  // the exact value of an integer
  float real = 0;
};

enum class NumberProblem { kNone, kBad, kIntegerOutOfRange, kFloatOutOfRange };

std::string DescribeNumberProblem(NumberProblem problem, std::string_view token) {
  switch (problem) {
    case NumberProblem::kIntegerOutOfRange: return "integer out of range: " + Excerpt(token);
    case NumberProblem::kFloatOutOfRange: return "float out of range: " + Excerpt(token);
    default: return "bad number " + QuoteWord(token);
  }
}

// Digits in base 10 or 16; false when a digit is wrong, `overflow` set past 2^63 - 1.
bool ReadDigits(std::string_view digits, int base, int64_t& value, bool& overflow) {
  if (digits.empty()) return false;
  value = 0;
  for (char c : digits) {
    std::optional<int> digit = HexValue(c);
    if (!digit || *digit >= base) return false;
    int64_t next = 0;
    if (__builtin_mul_overflow(value, base, &next) || __builtin_add_overflow(next, *digit, &next)) overflow = true;
    if (!overflow) value = next;
  }
  return true;
}

// Decimal or 0x hexadecimal integers, optionally negative; a '.' or an exponent makes a
// decimal number a float.
NumberProblem ParseNumber(std::string_view token, Number& number) {
  std::string_view body = token;
  bool negative = !body.empty() && body[0] == '-';
  if (negative) body.remove_prefix(1);
  bool overflow = false;
  int64_t magnitude = 0;
  bool digitsGood = false;
  if (body.size() > 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) {
    digitsGood = ReadDigits(body.substr(2), 16, magnitude, overflow);
  } else if (std::none_of(body.begin(), body.end(), [](char c) { return c == '.' || c == 'e' || c == 'E'; })) {
    digitsGood = ReadDigits(body, 10, magnitude, overflow);
  } else {
    if (body.empty() || !(HexValue(body[0]).value_or(10) < 10 || body[0] == '.')) return NumberProblem::kBad;
    if (body.find_first_of("0123456789") == std::string_view::npos) return NumberProblem::kBad;
    double value = 0;
    auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (end != token.data() + token.size()) return NumberProblem::kBad;
    float real = NarrowToFloat(value);
    if (error == std::errc::result_out_of_range || std::isinf(real)) return NumberProblem::kFloatOutOfRange;
    if (error != std::errc()) return NumberProblem::kBad;
    number = {true, 0, real};
    return NumberProblem::kNone;
  }
  if (!digitsGood) return NumberProblem::kBad;
  if (overflow) return NumberProblem::kIntegerOutOfRange;
  number = {false, negative ? -magnitude : magnitude, 0};
  return NumberProblem::kNone;
}

// One line, read from left to right. The first error sticks; every read after it fails.
class LineReader {
 public:
  explicit LineReader(std::string_view line) : line_(line) {}

  bool Failed() const { return error_.has_value(); }
  const std::string& Error() const { return *error_; }
  void Fail(std::string message) {
    if (!error_) error_ = std::move(message);
  }

  // At the end of the line or of what comes before a comment.
  bool AtEnd() {
    SkipBlanks();
    return position_ == line_.size() || line_[position_] == '#';
  }

  // The next run of bytes up to a blank or a comment.
  std::string_view Word() {
    SkipBlanks();
    size_t start = position_;
    while (position_ < line_.size() && !IsBlank(line_[position_]) && line_[position_] != '#') ++position_;
    return line_.substr(start, position_ - start);
  }

  // Consumes the next word when it is exactly `word`.
  bool Keyword(std::string_view word) {
    size_t saved = position_;
    if (Word() == word) return true;
    position_ = saved;
    return false;
  }

  bool AtString() { return !AtEnd() && line_[position_] == '"'; }

  bool Symbol(char symbol) {
    if (AtEnd() || line_[position_] != symbol) return false;
    ++position_;
    return true;
  }

  // A key of a key=value pair, with its '='.
  std::optional<std::string_view> Key() {
    if (Failed() || AtEnd()) return std::nullopt;
    size_t start = position_;
    while (position_ < line_.size() && IsKeyCharacter(line_[position_])) ++position_;
    if (position_ == start || position_ == line_.size() || line_[position_] != '=') {
      position_ = start;
      Fail("expected key=value, got " + QuoteWord(Word()));
      return std::nullopt;
    }
    std::string_view key = line_.substr(start, position_ - start);
    ++position_;
    return key;
  }

  // Whether a value follows directly (after a key's '='), not after blanks.
  bool ValueFollows() const {
    return position_ < line_.size() && !IsBlank(line_[position_]) && line_[position_] != '#';
  }

  std::optional<std::string> String(std::string_view what) {
    if (Failed()) return std::nullopt;
    if (AtEnd()) {
      Fail("missing " + std::string(what));
      return std::nullopt;
    }
    if (line_[position_] != '"') {
      Fail(std::string(what) + " must be a string, got " + QuoteWord(Word()));
      return std::nullopt;
    }
    return QuotedString();
  }

  std::optional<Number> ReadNumber(std::string_view what) {
    if (Failed()) return std::nullopt;
    if (AtEnd()) {
      Fail("missing " + std::string(what));
      return std::nullopt;
    }
    if (line_[position_] == '"') {
      Fail(std::string(what) + " must be a number, got a string");
      return std::nullopt;
    }
    return NumberToken();
  }

  // An integer from `least` to `most`, checked before it is wrapped to 32 bits.
  std::optional<int64_t> Integer(std::string_view what, int64_t least, int64_t most) {
    std::optional<Number> number = ReadNumber(what);
    if (!number) return std::nullopt;
    if (number->isFloat) {
      Fail(std::string(what) + " must be an integer, got " + FormatFloat(number->real));
      return std::nullopt;
    }
    if (number->integer < least || number->integer > most) {
      Fail(std::string(what) + " must be from " + std::to_string(least) + " to " + std::to_string(most) +
           ", got " + std::to_string(number->integer));
      return std::nullopt;
    }
    return number->integer;
  }

  // Any script integer, wrapped to 32 bits (0xFFFFFFFF is -1).
  std::optional<int32_t> Int32(std::string_view what) {
    std::optional<int64_t> value = Integer(what, kScriptIntegerMin, kScriptIntegerMax);
    if (!value) return std::nullopt;
    return WrapToInt32(*value);
  }

  std::optional<Literal> ReadLiteral(std::string_view what) {
    if (Failed()) return std::nullopt;
    if (AtEnd()) {
      Fail("missing " + std::string(what));
      return std::nullopt;
    }
    if (line_[position_] == '"') {
      std::optional<std::string> text = QuotedString();
      if (!text) return std::nullopt;
      return Literal(std::move(*text));
    }
    std::optional<Number> number = NumberToken();
    if (!number) return std::nullopt;
    if (number->isFloat) return Literal(number->real);
    if (number->integer < kScriptIntegerMin || number->integer > kScriptIntegerMax) {
      Fail("integer out of range: " + std::to_string(number->integer));
      return std::nullopt;
    }
    return Literal(WrapToInt32(number->integer));
  }

  // Nothing more may follow.
  void End() {
    if (!Failed() && !AtEnd()) Fail("unexpected " + QuoteWord(Word()) + " at the end of the line");
  }

 private:
  std::string_view line_;
  size_t position_ = 0;
  std::optional<std::string> error_;

  void SkipBlanks() {
    while (position_ < line_.size() && IsBlank(line_[position_])) ++position_;
  }

  std::optional<Number> NumberToken() {
    size_t start = position_;
    while (position_ < line_.size() && !EndsNumber(line_[position_])) ++position_;
    std::string_view token = line_.substr(start, position_ - start);
    if (token.empty()) token = line_.substr(start, 1);  // a lone '@' or '='
    Number number;
    if (NumberProblem problem = ParseNumber(token, number); problem != NumberProblem::kNone) {
      Fail(DescribeNumberProblem(problem, token));
      return std::nullopt;
    }
    return number;
  }

  // At the opening quote. The bytes between escapes are taken a run at a time.
  std::optional<std::string> QuotedString() {
    std::string text;
    ++position_;
    while (position_ < line_.size()) {
      size_t stop = position_;
      while (stop < line_.size() && line_[stop] != '"' && line_[stop] != '\\') ++stop;
      if (stop == line_.size()) break;
      text.append(line_.substr(position_, stop - position_));
      position_ = stop + 1;
      if (line_[stop] == '"') return text;
      if (position_ == line_.size()) break;
      char escape = line_[position_++];
      switch (escape) {
        case 'r': text += '\r'; break;
        case 'n': text += '\n'; break;
        case 't': text += '\t'; break;
        case '"': text += '"'; break;
        case '\\': text += '\\'; break;
        case 'x': {
          bool twoFollow = position_ + 1 < line_.size();
          std::optional<int> high = twoFollow ? HexValue(line_[position_]) : std::nullopt;
          std::optional<int> low = twoFollow ? HexValue(line_[position_ + 1]) : std::nullopt;
          if (!high || !low) {
            Fail("\\x needs two hexadecimal digits");
            return std::nullopt;
          }
          text += static_cast<char>((*high << 4) | *low);
          position_ += 2;
          break;
        }
        default:
          Fail(escape > 0x20 && escape < 0x7F ? "unknown escape \\" + std::string(1, escape) + " in a string"
                                              : "unknown escape in a string");
          return std::nullopt;
      }
    }
    Fail("unterminated string");
    return std::nullopt;
  }
};

VariableValue ToVariableValue(Literal literal) {
  if (auto* text = std::get_if<std::string>(&literal)) return std::move(*text);
  if (auto* integer = std::get_if<int32_t>(&literal)) return static_cast<float>(*integer);
  return std::get<float>(literal);
}

// A sample as written, before its defaults are known.
struct PendingSample {
  int64_t line = 0;
  host::TrackID track = 0;
  std::optional<int32_t> at;
  std::optional<int32_t> duration;
};

// Each sample starts where the track's previous one ends and lasts one second, unless
// it says otherwise.
class SampleLayout {
 public:
  struct Placed {
    SampleTimes times;                 // cut at the end of time when it ends too late
    std::optional<std::string> error;  // it overlaps the previous sample or ends too late
  };

  Placed Place(const PendingSample& sample, int32_t timeScale) {
    int64_t& trackEnd = trackEnds_[sample.track];
    int64_t at = sample.at.value_or(trackEnd);
    int64_t end = at + sample.duration.value_or(timeScale);
    Placed placed{{static_cast<int32_t>(at), static_cast<int32_t>(std::min(end, kInt32Max) - at)}, std::nullopt};
    if (at < trackEnd) {
      placed.error = "sample starts at " + std::to_string(at) + ", before the previous sample ends at " +
                     std::to_string(trackEnd);
    } else if (end > kInt32Max) {
      placed.error = "sample ends after " + std::to_string(kInt32Max);
    }
    // The track goes on from here even after a wrong sample, so that each wrong sample
    // is reported on its own.
    trackEnd = end;
    return placed;
  }

 private:
  std::unordered_map<host::TrackID, int64_t> trackEnds_;
};

}  // namespace

// ---- the errors ----

void ScriptErrors::Add(ScriptError error) {
  ++count_;
  // Errors come in line order, except for samples, which may be resolved at the end.
  auto place = std::upper_bound(reported_.begin(), reported_.end(), error.line,
                                [](int64_t line, const ScriptError& reported) { return line < reported.line; });
  size_t index = static_cast<size_t>(place - reported_.begin());
  if (index == kMaxReported) return;
  if (reported_.size() == kMaxReported) reported_.pop_back();
  reported_.insert(reported_.begin() + static_cast<std::ptrdiff_t>(index), std::move(error));
}

// ---- the parser ----

class ScriptParser::Reader {
 public:
  explicit Reader(std::optional<int32_t> movieTimeScale) : knownTimeScale_(movieTimeScale) {}

  bool ParseLine(int64_t lineNumber, std::string_view line, Statement& statement) {
    LineReader reader(line);
    if (reader.AtEnd()) return false;
    pendingSample_.reset();
    bool parsed = ParseStatement(reader.Word(), reader, statement.what);
    reader.End();
    if (reader.Failed() || !parsed) {
      errors_.Add({lineNumber, reader.Failed() ? reader.Error() : "malformed statement"});
      return false;
    }
    statement.line = lineNumber;
    if (pendingSample_) {
      pendingSample_->line = lineNumber;
      return PlaceSample(*pendingSample_, std::get<SampleStatement>(statement.what));
    }
    return true;
  }

  std::vector<SampleTimes> Finish() {
    std::vector<SampleTimes> times;
    times.reserve(samples_.size());
    for (const PendingSample& sample : samples_) {
      SampleLayout::Placed placed = layout_.Place(sample, timeScale_);
      if (placed.error) errors_.Add({sample.line, std::move(*placed.error)});
      times.push_back(placed.times);
    }
    samples_.clear();
    samples_.shrink_to_fit();
    return times;
  }

  const ScriptErrors& Errors() const { return errors_; }
  int32_t MovieTimeScale() const { return timeScale_; }

 private:
  using What = decltype(Statement::what);
  // Writes the statement of the rest of the line into `what`; false, or a failed
  // reader, when the line is malformed.
  using Parse = bool (Reader::*)(LineReader&, What&);

  // Where a statement may stand: a description only before the first action, a control
  // statement ends the description, and the others go anywhere.
  enum class Place { kDescription, kControl, kAnywhere };

  struct Rule {
    std::string_view word;
    Place place;
    Parse parse;
  };
  // Every statement but the actions, whose first word is a command code. A statement is
  // its struct in script.h, its parse function below, its row here, and the player's
  // Run for it.
  static std::span<const Rule> Rules();

  std::optional<int32_t> knownTimeScale_;
  ScriptErrors errors_;
  std::unordered_map<host::TrackID, TrackKind> tracks_;
  bool sawMovie_ = false;
  bool sawHost_ = false;
  bool sawAction_ = false;
  int32_t timeScale_ = 600;
  SampleLayout layout_;
  std::vector<PendingSample> samples_;  // waiting for the time scale
  std::optional<PendingSample> pendingSample_;  // of the line being read

  bool ParseStatement(std::string_view word, LineReader& reader, What& what) {
    for (const Rule& rule : Rules()) {
      if (rule.word[0] != word[0] || rule.word != word) continue;
      if (rule.place == Place::kDescription && sawAction_) {
        reader.Fail(std::string(word) + " must come before the first action");
        return false;
      }
      if (rule.place == Place::kControl) sawAction_ = true;
      return (this->*rule.parse)(reader, what);
    }
    if (std::optional<uint32_t> code = ParseCommandCode(word)) {
      sawAction_ = true;
      return ParseAction(*code, reader, what);
    }
    reader.Fail("unknown statement " + QuoteWord(word));
    return false;
  }

  bool PlaceSample(const PendingSample& pending, SampleStatement& sample) {
    if (!knownTimeScale_) {
      samples_.push_back(pending);
      return true;
    }
    SampleLayout::Placed placed = layout_.Place(pending, *knownTimeScale_);
    if (placed.error) {
      errors_.Add({pending.line, std::move(*placed.error)});
      return false;
    }
    sample.at = placed.times.at;
    sample.duration = placed.times.duration;
    return true;
  }

  // key=value pairs up to the end or a string; `take` reads the value of a key it knows
  // and returns false for any other key.
  template <class Take>
  void ParseOptions(LineReader& reader, std::string_view statement, Take take) {
    // An unknown key ends the line, so only the few known keys can pile up here.
    std::vector<std::string_view> seen;
    while (!reader.Failed() && !reader.AtEnd() && !reader.AtString()) {
      std::optional<std::string_view> key = reader.Key();
      if (!key) return;
      if (std::find(seen.begin(), seen.end(), *key) != seen.end()) {
        reader.Fail(Excerpt(*key) + " is given twice");
        return;
      }
      seen.push_back(*key);
      if (!reader.ValueFollows()) {
        reader.Fail("missing value of " + Excerpt(*key));
        return;
      }
      if (!take(*key)) reader.Fail("unknown key " + QuoteWord(*key) + " for " + std::string(statement));
    }
  }

  // A declared track, of the kind asked for when there is one.
  std::optional<host::TrackID> DeclaredTrack(LineReader& reader, std::optional<TrackKind> kind) {
    std::optional<int32_t> id = reader.Int32("track ID");
    if (!id) return std::nullopt;
    auto found = tracks_.find(*id);
    if (found == tracks_.end()) {
      reader.Fail("no track " + std::to_string(*id));
      return std::nullopt;
    }
    if (kind && found->second != *kind) {
      reader.Fail("track " + std::to_string(*id) +
                  (*kind == TrackKind::kSprite ? " is not a sprite track" : " is not a text track"));
      return std::nullopt;
    }
    return id;
  }

  void Equals(LineReader& reader) {
    if (!reader.Failed() && !reader.Symbol('=')) reader.Fail("missing \"=\"");
  }

  // A string, or `none` for no text at all.
  std::optional<std::optional<std::string>> TextOrNone(LineReader& reader, std::string_view what) {
    if (reader.Keyword("none")) return std::optional<std::string>();
    std::optional<std::string> text = reader.String(what);
    if (!text) return std::nullopt;
    return text;
  }

  // ---- the description ----

  bool ParseMovie(LineReader& reader, What& what) {
    if (sawMovie_) {
      reader.Fail("the movie is described twice");
      return false;
    }
    sawMovie_ = true;
    MovieStatement movie;
    ParseOptions(reader, "movie", [&](std::string_view key) {
      if (key == "name") {
        movie.name = reader.String("movie name").value_or("");
      } else if (key == "timescale") {
        movie.timeScale = static_cast<int32_t>(reader.Integer("time scale", 1, kInt32Max).value_or(600));
      } else if (key == "duration") {
        movie.duration = static_cast<int32_t>(reader.Integer("duration", 0, kInt32Max).value_or(0));
      } else if (key == "time") {
        movie.time = static_cast<int32_t>(reader.Integer("time", 0, kInt32Max).value_or(0));
      } else {
        return false;
      }
      return true;
    });
    timeScale_ = movie.timeScale;
    what = std::move(movie);
    return true;
  }

  bool ParseTrack(LineReader& reader, What& what) {
    TrackStatement track;
    std::optional<int64_t> id = reader.Integer("track ID", 1, kInt32Max);
    if (!id) return false;
    track.id = static_cast<host::TrackID>(*id);
    if (tracks_.count(track.id)) {
      reader.Fail("track " + std::to_string(track.id) + " is declared twice");
      return false;
    }
    std::string_view kind = reader.Word();
    if (kind == "sprite") {
      track.kind = TrackKind::kSprite;
    } else if (kind == "text") {
      track.kind = TrackKind::kText;
    } else {
      reader.Fail(kind.empty() ? "missing track kind (sprite or text)"
                               : "unknown track kind " + QuoteWord(kind) + " (sprite or text)");
      return false;
    }
    ParseOptions(reader, "track", [&](std::string_view key) {
      if (key == "name") {
        track.name = reader.String("track name").value_or("");
      } else if (key == "text" && track.kind == TrackKind::kText) {
        track.text = reader.String("track text").value_or("");
      } else if (key == "text") {
        reader.Fail("only a text track has text=");
      } else {
        return false;
      }
      return true;
    });
    tracks_[track.id] = track.kind;
    what = std::move(track);
    return true;
  }

  bool ParseVar(LineReader& reader, What& what) {
    std::optional<host::TrackID> track = DeclaredTrack(reader, TrackKind::kSprite);
    std::optional<int32_t> variable = reader.Int32("variable ID");
    Equals(reader);
    std::optional<Literal> value = reader.ReadLiteral("value");
    if (!track || !variable || !value) return false;
    what = VarStatement{*track, *variable, ToVariableValue(std::move(*value))};
    return true;
  }

  bool ParseHost(LineReader& reader, What& what) {
    if (sawHost_) {
      reader.Fail("the host is described twice");
      return false;
    }
    sawHost_ = true;
    HostStatement host;
    ParseOptions(reader, "host", [&](std::string_view key) {
      if (key == "cpu-mhz") {
        host.processorSpeedMHz = reader.Integer("processor speed", 0, kInt32Max).value_or(0);
      } else if (key == "free-bytes") {
        // `none`: the fact is fixed, as a query that fails.
        if (reader.Keyword("none")) {
          host.freeDiskBytes = std::optional<uint64_t>();
        } else {
          std::optional<int64_t> bytes = reader.Integer("free bytes", 0, kInt64Max);
          host.freeDiskBytes = std::optional<uint64_t>(bytes.value_or(0));
        }
      } else if (key == "name") {
        if (reader.Keyword("none")) {
          host.hostProcessName = std::optional<std::string>();
        } else {
          host.hostProcessName = reader.String("host name");
        }
      } else if (key == "language") {
        host.systemScriptLanguage = reader.Int32("language code").value_or(0);
      } else {
        return false;
      }
      return true;
    });
    what = std::move(host);
    return true;
  }

  bool ParseSample(LineReader& reader, What& what) {
    std::optional<host::TrackID> track = DeclaredTrack(reader, TrackKind::kText);
    PendingSample pending;
    ParseOptions(reader, "sample", [&](std::string_view key) {
      if (key == "at") {
        pending.at = static_cast<int32_t>(reader.Integer("sample time", 0, kInt32Max).value_or(0));
      } else if (key == "duration") {
        pending.duration = static_cast<int32_t>(reader.Integer("sample duration", 1, kInt32Max).value_or(1));
      } else {
        return false;
      }
      return true;
    });
    std::optional<std::string> text = reader.String("sample text");
    if (!track || !text) return false;
    pending.track = *track;
    pendingSample_ = pending;
    what = SampleStatement{*track, 0, 0, std::move(*text)};
    return true;
  }

  // ---- actions and control ----

  // The statement's argument list is reused from the action before, so that a run of
  // actions does not allocate one per line.
  bool ParseAction(uint32_t code, LineReader& reader, What& what) {
    auto* action = std::get_if<ActionStatement>(&what);
    if (!action) action = &what.emplace<ActionStatement>();
    action->code = code;
    action->arguments.clear();
    while (!reader.Failed() && !reader.AtEnd()) {
      std::optional<Literal> value = reader.ReadLiteral("argument");
      if (!value) return false;
      Argument& argument = action->arguments.emplace_back(Argument{std::move(*value), std::nullopt});
      if (reader.Symbol('@')) {
        argument.target = reader.Int32("track ID after @");
        if (!argument.target) return false;
      }
    }
    return true;
  }

  bool ParseFrom(LineReader& reader, What& what) {
    std::optional<host::TrackID> track = DeclaredTrack(reader, std::nullopt);
    if (!track) return false;
    what = FromStatement{*track};
    return true;
  }

  bool ParseInstance(LineReader& reader, What& what) {
    std::optional<int64_t> number = reader.Integer("instance number", 1, kInt32Max);
    if (!number) return false;
    what = InstanceStatement{static_cast<int32_t>(*number)};
    return true;
  }

  bool ParseClose(LineReader& reader, What& what) {
    std::optional<int64_t> number = reader.Integer("instance number", 1, kInt32Max);
    if (!number) return false;
    what = CloseStatement{static_cast<int32_t>(*number)};
    return true;
  }

  bool ParseTick(LineReader& reader, What& what) {
    std::optional<int64_t> ticks = reader.Integer("tick count", 0, kScriptIntegerMax);
    if (!ticks) return false;
    what = TickStatement{static_cast<uint32_t>(*ticks)};
    return true;
  }

  bool ParseTime(LineReader& reader, What& what) {
    std::optional<int64_t> time = reader.Integer("time", 0, kInt32Max);
    if (!time) return false;
    what = TimeStatement{static_cast<int32_t>(*time)};
    return true;
  }

  bool ParseClipboard(LineReader& reader, What& what) {
    std::optional<std::optional<std::string>> text = TextOrNone(reader, "clipboard text or none");
    if (!text) return false;
    what = ClipboardStatement{std::move(*text)};
    return true;
  }

  // ---- what the movie shows ----

  bool ParseShow(LineReader& reader, What& what) {
    if (reader.Keyword("var")) {
      std::optional<host::TrackID> track = DeclaredTrack(reader, TrackKind::kSprite);
      std::optional<int32_t> variable = reader.Int32("variable ID");
      if (!track || !variable) return false;
      what = ShowVarStatement{*track, *variable};
      return true;
    }
    if (reader.Keyword("text")) {
      std::optional<host::TrackID> track = DeclaredTrack(reader, TrackKind::kText);
      if (!track) return false;
      what = ShowTextStatement{*track};
      return true;
    }
    if (reader.Keyword("clipboard")) {
      what = ShowClipboardStatement{};
      return true;
    }
    reader.Fail("show what? (var, text or clipboard)");
    return false;
  }

  bool ParseExpect(LineReader& reader, What& what) {
    if (reader.Keyword("var")) {
      std::optional<host::TrackID> track = DeclaredTrack(reader, TrackKind::kSprite);
      std::optional<int32_t> variable = reader.Int32("variable ID");
      Equals(reader);
      if (reader.Keyword("unset")) {
        if (!track || !variable) return false;
        what = ExpectVarStatement{*track, *variable, std::nullopt};
        return true;
      }
      std::optional<Literal> value = reader.ReadLiteral("expected value");
      if (!track || !variable || !value) return false;
      what = ExpectVarStatement{*track, *variable, ToVariableValue(std::move(*value))};
      return true;
    }
    if (reader.Keyword("text")) {
      std::optional<host::TrackID> track = DeclaredTrack(reader, TrackKind::kText);
      Equals(reader);
      std::optional<std::string> text = reader.String("expected text");
      if (!track || !text) return false;
      what = ExpectTextStatement{*track, std::move(*text)};
      return true;
    }
    if (reader.Keyword("clipboard")) {
      Equals(reader);
      std::optional<std::optional<std::string>> text = TextOrNone(reader, "expected clipboard text or none");
      if (!text) return false;
      what = ExpectClipboardStatement{std::move(*text)};
      return true;
    }
    reader.Fail("expect what? (var, text or clipboard)");
    return false;
  }
};

std::span<const ScriptParser::Reader::Rule> ScriptParser::Reader::Rules() {
  static constexpr Rule kRules[] = {
      {"movie", Place::kDescription, &Reader::ParseMovie},
      {"track", Place::kDescription, &Reader::ParseTrack},
      {"var", Place::kDescription, &Reader::ParseVar},
      {"host", Place::kDescription, &Reader::ParseHost},
      {"sample", Place::kDescription, &Reader::ParseSample},
      {"from", Place::kControl, &Reader::ParseFrom},
      {"instance", Place::kControl, &Reader::ParseInstance},
      {"close", Place::kControl, &Reader::ParseClose},
      {"tick", Place::kControl, &Reader::ParseTick},
      {"time", Place::kControl, &Reader::ParseTime},
      {"clipboard", Place::kAnywhere, &Reader::ParseClipboard},
      {"show", Place::kAnywhere, &Reader::ParseShow},
      {"expect", Place::kAnywhere, &Reader::ParseExpect},
  };
  return kRules;
}

ScriptParser::ScriptParser(std::optional<int32_t> movieTimeScale)
    : reader_(std::make_unique<Reader>(movieTimeScale)) {}

ScriptParser::~ScriptParser() = default;

bool ScriptParser::ParseLine(int64_t lineNumber, std::string_view line, Statement& statement) {
  return reader_->ParseLine(lineNumber, line, statement);
}

std::vector<SampleTimes> ScriptParser::Finish() { return reader_->Finish(); }

const ScriptErrors& ScriptParser::Errors() const { return reader_->Errors(); }

int32_t ScriptParser::MovieTimeScale() const { return reader_->MovieTimeScale(); }

// ---- where the lines come from ----

bool ScriptText::ReadLines(const LineVisitor& visit) {
  ForEachLine(text_, visit);
  return true;
}

namespace {

// Bytes that grow without copying what they hold where the allocator can help (a large
// block is moved by remapping its pages), and without touching what is not yet used.
class LineBuffer {
 public:
  explicit LineBuffer(size_t size) : bytes_(static_cast<char*>(std::malloc(size))), size_(bytes_ ? size : 0) {}
  ~LineBuffer() { std::free(bytes_); }
  LineBuffer(const LineBuffer&) = delete;
  LineBuffer& operator=(const LineBuffer&) = delete;

  char* Data() { return bytes_; }
  size_t Size() const { return size_; }
  bool Grow(size_t size) {
    void* grown = std::realloc(bytes_, size);
    if (!grown) return false;
    bytes_ = static_cast<char*>(grown);
    size_ = size;
    return true;
  }

 private:
  char* bytes_;
  size_t size_;
};

}  // namespace

bool ScriptFile::ReadLines(const LineVisitor& visit) {
  if (std::fseek(file_, 0, SEEK_SET) != 0) return false;
  LineBuffer buffer(pieceSize_);
  if (buffer.Size() == 0) {
    errno = ENOMEM;
    return false;
  }
  // The bytes of the file not read yet, as far as its size tells.
  uint64_t unread = 0;
  struct stat status {};
  if (fstat(fileno(file_), &status) == 0 && status.st_size > 0) unread = static_cast<uint64_t>(status.st_size);
  int64_t number = 0;
  size_t held = 0;  // bytes of lines not yet visited, at the start of the buffer
  for (;;) {
    if (held == buffer.Size()) {
      // A line fills the buffer: half as much room again, but no more than the rest of
      // the file and a piece, so that a line as long as the file is held about once.
      size_t most = std::numeric_limits<size_t>::max();
      if (buffer.Size() > most / 2) {
        errno = ENOMEM;
        return false;
      }
      size_t grown = buffer.Size() + buffer.Size() / 2 + 1;
      if (unread < most - held - pieceSize_) grown = std::min<size_t>(grown, held + unread + pieceSize_);
      if (!buffer.Grow(grown)) {
        errno = ENOMEM;
        return false;
      }
    }
    size_t read = std::fread(buffer.Data() + held, 1, buffer.Size() - held, file_);
    if (read == 0 && std::ferror(file_)) return false;
    unread -= std::min<uint64_t>(unread, read);
    bool atEnd = read == 0;
    size_t filled = held + read;
    size_t start = 0;
    // Only the bytes just read can hold the line end of the line held so far.
    size_t searchFrom = held;
    while (const void* found = std::memchr(buffer.Data() + searchFrom, '\n', filled - searchFrom)) {
      size_t end = static_cast<size_t>(static_cast<const char*>(found) - buffer.Data());
      std::string_view line(buffer.Data() + start, end - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (!visit(++number, line)) return true;
      start = searchFrom = end + 1;
    }
    held = filled - start;
    if (atEnd) {
      if (held == 0) return true;
      std::string_view line(buffer.Data() + start, held);
      if (line.back() == '\r') line.remove_suffix(1);
      visit(++number, line);
      return true;
    }
    if (start > 0) std::memmove(buffer.Data(), buffer.Data() + start, held);
  }
}

// ---- whole scripts ----

ScriptCheck CheckScript(ScriptSource& source) {
  ScriptCheck check;
  ScriptParser parser;
  Statement statement;
  bool read = source.ReadLines([&](int64_t number, std::string_view line) {
    parser.ParseLine(number, line, statement);
    check.lineCount = number;
    return true;
  });
  if (!read) check.readError = errno != 0 ? errno : EIO;
  parser.Finish();
  check.errors = parser.Errors();
  check.movieTimeScale = parser.MovieTimeScale();
  return check;
}

Script ParseScript(std::string_view text, std::string_view fileName) {
  Script script{std::string(fileName), {}, {}, 0};
  ScriptParser parser;
  std::vector<size_t> samples;  // the statements that are samples, in order
  Statement statement;
  ForEachLine(text, [&](int64_t number, std::string_view line) {
    if (parser.ParseLine(number, line, statement)) {
      if (std::holds_alternative<SampleStatement>(statement.what)) samples.push_back(script.statements.size());
      script.statements.push_back(std::move(statement));
    }
    return true;
  });
  std::vector<SampleTimes> times = parser.Finish();
  for (size_t k = 0; k < samples.size() && k < times.size(); ++k) {
    auto& sample = std::get<SampleStatement>(script.statements[samples[k]].what);
    sample.at = times[k].at;
    sample.duration = times[k].duration;
  }
  script.errors = parser.Errors().Reported();
  script.unreportedErrors = parser.Errors().Unreported();
  return script;
}

std::string FormatScriptError(std::string_view fileName, const ScriptError& error) {
  return std::string(fileName) + ":" + std::to_string(error.line) + ": " + error.message;
}

std::string FormatScriptError(const Script& script, const ScriptError& error) {
  return FormatScriptError(script.fileName, error);
}

}  // namespace pelo::player
