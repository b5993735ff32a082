#include "player/script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <set>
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

// A number as written, before it is fitted to the place that uses it.
struct Number {
  bool isFloat = false;
  int64_t integer = 0;  // the exact value of an integer
  float real = 0;
};

// Digits in base 10 or 16; nothing when a digit is wrong, `overflow` set past 2^63 - 1.
std::optional<int64_t> ReadDigits(std::string_view digits, int base, bool& overflow) {
  if (digits.empty()) return std::nullopt;
  int64_t value = 0;
  for (char c : digits) {
    std::optional<int> digit = HexValue(c);
    if (!digit || *digit >= base) return std::nullopt;
    if (value > (kInt64Max - *digit) / base) overflow = true;
    if (!overflow) value = value * base + *digit;
  }
  return value;
}

// Decimal or 0x hexadecimal integers, optionally negative; a '.' or an exponent makes a
// decimal number a float. The error, when there is one, is the whole message.
std::variant<Number, std::string> ParseNumber(std::string_view token) {
  std::string bad = "bad number " + QuoteText(token);
  std::string_view body = token;
  bool negative = !body.empty() && body[0] == '-';
  if (negative) body.remove_prefix(1);
  bool overflow = false;
  std::optional<int64_t> magnitude;
  if (body.size() > 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) {
    magnitude = ReadDigits(body.substr(2), 16, overflow);
  } else if (body.find_first_of(".eE") == std::string_view::npos) {
    magnitude = ReadDigits(body, 10, overflow);
  } else {
    if (body.empty() || !(HexValue(body[0]).value_or(10) < 10 || body[0] == '.')) return bad;
    if (body.find_first_of("0123456789") == std::string_view::npos) return bad;
    double value = 0;
    auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (end != token.data() + token.size()) return bad;
    float real = NarrowToFloat(value);
    if (error == std::errc::result_out_of_range || std::isinf(real))
      return "float out of range: " + std::string(token);
    if (error != std::errc()) return bad;
    return Number{true, 0, real};
  }
  if (!magnitude) return bad;
  if (overflow) return "integer out of range: " + std::string(token);
  return Number{false, negative ? -*magnitude : *magnitude, 0};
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
      Fail("expected key=value, got " + QuoteText(Word()));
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
      Fail(std::string(what) + " must be a string, got " + QuoteText(Word()));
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
    if (!Failed() && !AtEnd()) Fail("unexpected " + QuoteText(Word()) + " at the end of the line");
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
    std::variant<Number, std::string> parsed = ParseNumber(token);
    if (auto* error = std::get_if<std::string>(&parsed)) {
      Fail(std::move(*error));
      return std::nullopt;
    }
    return std::get<Number>(parsed);
  }

  // At the opening quote.
  std::optional<std::string> QuotedString() {
    std::string text;
    ++position_;
    while (position_ < line_.size()) {
      char c = line_[position_++];
      if (c == '"') return text;
      if (c != '\\') {
        text += c;
        continue;
      }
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
  size_t statement = 0;
  std::optional<int32_t> at;
  std::optional<int32_t> duration;
};

class ScriptParser {
 public:
  explicit ScriptParser(std::string_view fileName) { script_.fileName = fileName; }

  void ParseLine(int lineNumber, std::string_view line) {
    LineReader reader(line);
    if (reader.AtEnd()) return;
    pendingSample_.reset();
    std::string_view word = reader.Word();
    std::optional<What> statement = ParseStatement(word, reader);
    reader.End();
    if (reader.Failed() || !statement) {
      script_.errors.push_back({lineNumber, reader.Failed() ? reader.Error() : "malformed statement"});
      return;
    }
    if (pendingSample_) {
      pendingSample_->statement = script_.statements.size();
      samples_.push_back(*pendingSample_);
    }
    script_.statements.push_back({lineNumber, std::move(*statement)});
  }

  Script Finish() && {
    ResolveSamples();
    std::stable_sort(script_.errors.begin(), script_.errors.end(),
                     [](const ScriptError& a, const ScriptError& b) { return a.line < b.line; });
    return std::move(script_);
  }

 private:
  using What = decltype(Statement::what);

  Script script_;
  std::map<host::TrackID, TrackKind> tracks_;
  bool sawMovie_ = false;
  bool sawHost_ = false;
  bool sawAction_ = false;
  int32_t timeScale_ = 600;
  std::vector<PendingSample> samples_;
  std::optional<PendingSample> pendingSample_;  // of the line being read

  std::optional<What> ParseStatement(std::string_view word, LineReader& reader) {
    if (word == "movie") return Description(word, reader, &ScriptParser::ParseMovie);
    if (word == "track") return Description(word, reader, &ScriptParser::ParseTrack);
    if (word == "var") return Description(word, reader, &ScriptParser::ParseVar);
    if (word == "host") return Description(word, reader, &ScriptParser::ParseHost);
    if (word == "sample") return Description(word, reader, &ScriptParser::ParseSample);
    if (word == "from") return Action(reader, &ScriptParser::ParseFrom);
    if (word == "instance") return Action(reader, &ScriptParser::ParseInstance);
    if (word == "close") return Action(reader, &ScriptParser::ParseClose);
    if (word == "tick") return Action(reader, &ScriptParser::ParseTick);
    if (word == "time") return Action(reader, &ScriptParser::ParseTime);
    if (word == "clipboard") return ParseClipboard(reader);
    if (word == "show") return ParseShow(reader);
    if (word == "expect") return ParseExpect(reader);
    if (std::optional<uint32_t> code = ParseCommandCode(word)) {
      sawAction_ = true;
      return ParseAction(*code, reader);
    }
    reader.Fail("unknown statement " + QuoteText(word));
    return std::nullopt;
  }

  using Parse = std::optional<What> (ScriptParser::*)(LineReader&);

  std::optional<What> Description(std::string_view word, LineReader& reader, Parse parse) {
    if (sawAction_) {
      reader.Fail(std::string(word) + " must come before the first action");
      return std::nullopt;
    }
    return (this->*parse)(reader);
  }

  std::optional<What> Action(LineReader& reader, Parse parse) {
    sawAction_ = true;
    return (this->*parse)(reader);
  }

  // key=value pairs up to the end or a string; `take` reads the value of a key it knows
  // and returns false for any other key.
  template <class Take>
  void ParseOptions(LineReader& reader, std::string_view statement, Take take) {
    std::set<std::string, std::less<>> seen;
    while (!reader.Failed() && !reader.AtEnd() && !reader.AtString()) {
      std::optional<std::string_view> key = reader.Key();
      if (!key) return;
      if (!seen.insert(std::string(*key)).second) {
        reader.Fail(std::string(*key) + " is given twice");
        return;
      }
      if (!reader.ValueFollows()) {
        reader.Fail("missing value of " + std::string(*key));
        return;
      }
      if (!take(*key)) reader.Fail("unknown key " + QuoteText(*key) + " for " + std::string(statement));
    }
  }

  std::optional<What> ParseMovie(LineReader& reader) {
    if (sawMovie_) {
      reader.Fail("the movie is described twice");
      return std::nullopt;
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
    return movie;
  }

  std::optional<What> ParseTrack(LineReader& reader) {
    TrackStatement track;
    std::optional<int64_t> id = reader.Integer("track ID", 1, kInt32Max);
    if (!id) return std::nullopt;
    track.id = static_cast<host::TrackID>(*id);
    if (tracks_.count(track.id)) {
      reader.Fail("track " + std::to_string(track.id) + " is declared twice");
      return std::nullopt;
    }
    std::string_view kind = reader.Word();
    if (kind == "sprite") {
      track.kind = TrackKind::kSprite;
    } else if (kind == "text") {
      track.kind = TrackKind::kText;
    } else {
      reader.Fail(kind.empty() ? "missing track kind (sprite or text)"
                               : "unknown track kind " + QuoteText(kind) + " (sprite or text)");
      return std::nullopt;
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
    return track;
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

  std::optional<What> ParseVar(LineReader& reader) {
    VarStatement var;
    std::optional<host::TrackID> track = DeclaredTrack(reader, TrackKind::kSprite);
    std::optional<int32_t> variable = reader.Int32("variable ID");
    Equals(reader);
    std::optional<Literal> value = reader.ReadLiteral("value");
    if (!track || !variable || !value) return std::nullopt;
    return VarStatement{*track, *variable, ToVariableValue(std::move(*value))};
  }

  std::optional<What> ParseHost(LineReader& reader) {
    if (sawHost_) {
      reader.Fail("the host is described twice");
      return std::nullopt;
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
    return host;
  }

  std::optional<What> ParseSample(LineReader& reader) {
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
    if (!track || !text) return std::nullopt;
    pendingSample_ = pending;
    return SampleStatement{*track, 0, 0, std::move(*text)};
  }

  std::optional<What> ParseFrom(LineReader& reader) {
    std::optional<host::TrackID> track = DeclaredTrack(reader, std::nullopt);
    if (!track) return std::nullopt;
    return FromStatement{*track};
  }

  std::optional<What> ParseInstance(LineReader& reader) {
    std::optional<int64_t> number = reader.Integer("instance number", 1, kInt32Max);
    if (!number) return std::nullopt;
    return InstanceStatement{static_cast<int32_t>(*number)};
  }

  std::optional<What> ParseClose(LineReader& reader) {
    std::optional<int64_t> number = reader.Integer("instance number", 1, kInt32Max);
    if (!number) return std::nullopt;
    return CloseStatement{static_cast<int32_t>(*number)};
  }

  std::optional<What> ParseTick(LineReader& reader) {
    std::optional<int64_t> ticks = reader.Integer("tick count", 0, kScriptIntegerMax);
    if (!ticks) return std::nullopt;
    return TickStatement{static_cast<uint32_t>(*ticks)};
  }

  std::optional<What> ParseTime(LineReader& reader) {
    std::optional<int64_t> time = reader.Integer("time", 0, kInt32Max);
    if (!time) return std::nullopt;
    return TimeStatement{static_cast<int32_t>(*time)};
  }

  // A string, or `none` for no text at all.
  std::optional<std::optional<std::string>> TextOrNone(LineReader& reader, std::string_view what) {
    if (reader.Keyword("none")) return std::optional<std::string>();
    std::optional<std::string> text = reader.String(what);
    if (!text) return std::nullopt;
    return text;
  }

  std::optional<What> ParseClipboard(LineReader& reader) {
    std::optional<std::optional<std::string>> text = TextOrNone(reader, "clipboard text or none");
    if (!text) return std::nullopt;
    return ClipboardStatement{std::move(*text)};
  }

  std::optional<What> ParseShow(LineReader& reader) {
    if (reader.Keyword("var")) {
      std::optional<host::TrackID> track = DeclaredTrack(reader, TrackKind::kSprite);
      std::optional<int32_t> variable = reader.Int32("variable ID");
      if (!track || !variable) return std::nullopt;
      return ShowVarStatement{*track, *variable};
    }
    if (reader.Keyword("text")) {
      std::optional<host::TrackID> track = DeclaredTrack(reader, TrackKind::kText);
      if (!track) return std::nullopt;
      return ShowTextStatement{*track};
    }
    if (reader.Keyword("clipboard")) return ShowClipboardStatement{};
    reader.Fail("show what? (var, text or clipboard)");
    return std::nullopt;
  }

  std::optional<What> ParseExpect(LineReader& reader) {
    if (reader.Keyword("var")) {
      std::optional<host::TrackID> track = DeclaredTrack(reader, TrackKind::kSprite);
      std::optional<int32_t> variable = reader.Int32("variable ID");
      Equals(reader);
      if (reader.Keyword("unset")) {
        if (!track || !variable) return std::nullopt;
        return ExpectVarStatement{*track, *variable, std::nullopt};
      }
      std::optional<Literal> value = reader.ReadLiteral("expected value");
      if (!track || !variable || !value) return std::nullopt;
      return ExpectVarStatement{*track, *variable, ToVariableValue(std::move(*value))};
    }
    if (reader.Keyword("text")) {
      std::optional<host::TrackID> track = DeclaredTrack(reader, TrackKind::kText);
      Equals(reader);
      std::optional<std::string> text = reader.String("expected text");
      if (!track || !text) return std::nullopt;
      return ExpectTextStatement{*track, std::move(*text)};
    }
    if (reader.Keyword("clipboard")) {
      Equals(reader);
      std::optional<std::optional<std::string>> text = TextOrNone(reader, "expected clipboard text or none");
      if (!text) return std::nullopt;
      return ExpectClipboardStatement{std::move(*text)};
    }
    reader.Fail("expect what? (var, text or clipboard)");
    return std::nullopt;
  }

  std::optional<What> ParseAction(uint32_t code, LineReader& reader) {
    ActionStatement action{code, {}};
    while (!reader.Failed() && !reader.AtEnd()) {
      std::optional<Literal> value = reader.ReadLiteral("argument");
      if (!value) return std::nullopt;
      Argument argument{std::move(*value), std::nullopt};
      if (reader.Symbol('@')) {
        argument.target = reader.Int32("track ID after @");
        if (!argument.target) return std::nullopt;
      }
      action.arguments.push_back(std::move(argument));
    }
    return action;
  }

  // Each sample starts where the track's previous one ends and lasts one second, unless
  // it says otherwise; known only once the movie's time scale is.
  void ResolveSamples() {
    std::map<host::TrackID, int64_t> trackEnds;
    for (const PendingSample& pending : samples_) {
      Statement& statement = script_.statements[pending.statement];
      auto& sample = std::get<SampleStatement>(statement.what);
      int64_t& trackEnd = trackEnds[sample.track];
      int64_t at = pending.at.value_or(trackEnd);
      int64_t end = at + pending.duration.value_or(timeScale_);
      if (at < trackEnd) {
        script_.errors.push_back({statement.line, "sample starts at " + std::to_string(at) +
                                                      ", before the previous sample ends at " +
                                                      std::to_string(trackEnd)});
      } else if (end > kInt32Max) {
        script_.errors.push_back({statement.line, "sample ends after " + std::to_string(kInt32Max)});
      }
      sample.at = static_cast<int32_t>(at);
      sample.duration = static_cast<int32_t>(std::min(end, kInt32Max) - at);
      trackEnd = end;
    }
  }
};

}  // namespace

Script ParseScript(std::string_view text, std::string_view fileName) {
  ScriptParser parser(fileName);
  int lineNumber = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    parser.ParseLine(++lineNumber, line);
  }
  return std::move(parser).Finish();
}

std::string FormatScriptError(const Script& script, const ScriptError& error) {
  return script.fileName + ":" + std::to_string(error.line) + ": " + error.message;
}

}  // namespace pelo::player
