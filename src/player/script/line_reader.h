#pragma once
// How the script parser reads one line: words, keys, numbers, strings, lists of numbers,
// paths and printed values, from left to right. The first error sticks, and every read
// after it fails, so that a parse function reads on and reports only the first problem.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pelo/platform/fixed_point.h"
#include "pelo/platform/matrix.h"
#include "pelo/platform/quickdraw.h"
#include "player/script/statements.h"

namespace pelo::player {

class ScriptSource;

constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
// Script integers: whatever a signed or an unsigned 32-bit number holds.
constexpr int64_t kScriptIntegerMin = std::numeric_limits<int32_t>::min();
constexpr int64_t kScriptIntegerMax = std::numeric_limits<uint32_t>::max();

// A word of the line as a message repeats it: cut short when it is long, so that a
// message stays short whatever the line holds; quoted or not.
std::string Excerpt(std::string_view word);
std::string QuoteWord(std::string_view word);

// A number as written, before it is fitted to the place that uses it.
struct Number {
  bool isFloat = false;
  int64_t integer = 0;  // the exact value of an integer
  float real = 0;       // a float as a 32-bit float
  double exact = 0;     // a float as written, to the precision of a double
};

enum class NumberProblem { kNone, kBad, kIntegerOutOfRange, kFloatOutOfRange };

// Decimal or 0x hexadecimal integers, optionally negative; a '.' or an exponent makes a
// decimal number a float.
NumberProblem ParseNumber(std::string_view token, Number& number);
std::string DescribeNumberProblem(NumberProblem problem, std::string_view token);

class LineReader {
 public:
  explicit LineReader(std::string_view line) : line_(line) {}
  // A line of `source`, which may take back the memory of the bytes of a long string the
  // reader has read past: nothing reads them again.
  LineReader(std::string_view line, ScriptSource* source) : line_(line), source_(source) {}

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
  // The next word, without consuming it.
  std::string_view PeekWord();
  bool AtString() { return !AtEnd() && line_[position_] == '"'; }
  bool Symbol(char symbol) {
    if (AtEnd() || line_[position_] != symbol) return false;
    ++position_;
    return true;
  }
  // A key of a key=value pair, with its '='.
  std::optional<std::string_view> Key();
  // Whether a value follows directly (after a key's '='), not after blanks.
  bool ValueFollows() const {
    return position_ < line_.size() && !IsBlank(line_[position_]) && line_[position_] != '#';
  }

  std::optional<std::string> String(std::string_view what);
  std::optional<Number> ReadNumber(std::string_view what);
  // An integer from `least` to `most`, checked before it is wrapped to 32 bits.
  std::optional<int64_t> Integer(std::string_view what, int64_t least, int64_t most);
  // Any script integer, wrapped to 32 bits (0xFFFFFFFF is -1).
  std::optional<int32_t> Int32(std::string_view what);
  std::optional<Literal> ReadLiteral(std::string_view what);
  // Four bytes in single quotes: 'clik'.
  std::optional<uint32_t> QuotedCode(std::string_view what);
  // A number or four characters in single quotes, as event types and media types are given.
  std::optional<int32_t> CodeOrInt32(std::string_view what);

  // Numbers joined by commas without blanks ("1,2.5,-3"), `count` of them.
  std::optional<std::vector<Number>> NumberList(std::string_view what, size_t count);
  // The same, one to `most` of them.
  std::optional<std::vector<Number>> Numbers(std::string_view what, size_t most);
  // A decimal number of pixels (or any number) in 16.16: from -32768 up to 32768.
  std::optional<host::Fixed> FixedValue(std::string_view what, double least, double most);
  // X,Y as 16.16.
  std::optional<host::FixedPoint> FixedPair(std::string_view what);
  // L,T,R,B of 16-bit coordinates.
  std::optional<platform::Rect> Rectangle(std::string_view what);
  // R,G,B from 0 to 65535.
  std::optional<OpColor> Color(std::string_view what);
  // A,B,U,C,D,V,X,Y,W: the nine elements as the matrix means them.
  std::optional<platform::MatrixRecord> Matrix(std::string_view what);
  // X,Y: the identity translated by that many pixels.
  std::optional<platform::MatrixRecord> Translation(std::string_view what);

  // A path of track IDs: [MOVIE-ID:]TRACK[/TRACK]... A path that names a movie may be
  // only "MOVIE-ID:".
  std::optional<TrackPath> Path(std::string_view what, bool mayNameOnlyAMovie = false);
  // Whether a path follows: its first byte is a digit.
  bool AtPath();

  // The rest of the line as a value: items (numbers, strings, words) joined by commas.
  std::optional<ValueItems> Value(std::string_view what);
  // The rest of the line up to a comment, without the blanks around it.
  std::string_view Rest();

  // Nothing more may follow.
  void End();

  // What is left of the line from the next byte that is not a blank, comments included,
  // for a reader of its own (an expression's); Skip moves past what that reader took.
  std::string_view Remaining() {
    SkipBlanks();
    return line_.substr(position_);
  }
  void Skip(size_t bytes) { position_ += std::min(bytes, line_.size() - position_); }
  size_t Position() const { return position_; }

 private:
  std::string_view line_;
  ScriptSource* source_ = nullptr;
  size_t position_ = 0;
  std::optional<std::string> error_;

  static bool IsBlank(char c) { return c == ' ' || c == '\t'; }
  void SkipBlanks() {
    while (position_ < line_.size() && IsBlank(line_[position_])) ++position_;
  }
  std::optional<Number> NumberToken();
  // At the opening quote. The bytes between escapes are taken a run at a time.
  std::optional<std::string> QuotedString();
  // Inside a long quoted string: the bytes from `kept` up to the reading position go back
  // to the source once there are enough of them, and `kept` moves on.
  void ReleaseReadBytes(size_t& kept);
  // From a byte inside a quoted string to its closing quote (or the end of the line).
  size_t BytesBeforeClosingQuote(size_t from) const;
};

// A value printed by the player ("1,0.5,\"x\",none"), read as `expect` reads one.
std::optional<ValueItems> ReadValueItems(std::string_view text);

}  // namespace pelo::player
