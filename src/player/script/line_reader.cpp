/*
 * Reads one script line from left to right, each method taking the piece at position_ and moving
 * past it. A method that cannot read its piece records a message with Fail and gives nothing, and
 * the value readers give nothing once a failure stands, so a caller may run several in a row and
 * test at the end. Numbers of all forms pass through ParseNumber, and the typed readers then check
 * range and convert. End refuses what is left over. A very long string is copied in pieces, and
 * the bytes already read go back to the line's source on the way.
 */
#include "player/script/line_reader.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "player/model/conversions.h"
#include "player/script/script.h"

namespace pelo::player {

namespace {

// How much of a word an error message repeats.
constexpr size_t kMaxQuotedBytes = 64;
// 1.0 in 16.16 fixed point, so 1.5 becomes 98304.
constexpr double kFixedScale = 65536.0;
constexpr double kFractScale = 1073741824.0;  // 2^30

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
// A comma does not end a number here, so 1,2 where one number is wanted is refused as a whole
// instead of being read as 1.
bool EndsNumber(char c) { return IsBlank(c) || c == '#' || c == '@' || c == '"' || c == '='; }
bool EndsValueItem(char c) { return IsBlank(c) || c == '#' || c == ','; }
bool IsKeyCharacter(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Keeps the low 32 bits: 4294967295 becomes -1.
int32_t WrapToInt32(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

std::optional<int> HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

// Digits in base 10 or 16; false when a digit is wrong, `overflow` set past 2^63 - 1.
bool ReadDigits(std::string_view digits, int base, int64_t& value, bool& overflow) {
  if (digits.empty()) return false;
  value = 0;
  for (char c : digits) {
    std::optional<int> digit = HexValue(c);
    // HexValue knows the letters as well, so the comparison with the base is what refuses them in
    // a decimal number.
    if (!digit || *digit >= base) return false;
    int64_t next = 0;
    // The loop goes on after an overflow so that a wrong digit further on still makes the word a
    // bad number, not one out of range. `value` then keeps its last good content.
    if (__builtin_mul_overflow(value, base, &next) || __builtin_add_overflow(next, *digit, &next)) overflow = true;
    if (!overflow) value = next;
  }
  return true;
}

// Uses the double as parsed, not the narrowed float, so that fixed-point conversions do not lose
// digits. Integers past 2^53 are rounded.
double ValueOf(const Number& number) { return number.isFloat ? number.exact : static_cast<double>(number.integer); }

// A decimal path element: a track or movie ID from 1 to 2^31 - 1.
std::optional<int32_t> PathID(std::string_view digits) {
  // Ten digits are enough for 2147483647 and keep the sum below far from overflowing. Leading
  // zeros count towards the ten.
  if (digits.empty() || digits.size() > 10 || !std::all_of(digits.begin(), digits.end(), IsDigit)) return std::nullopt;
  int64_t value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  if (value < 1 || value > kInt32Max) return std::nullopt;
  return static_cast<int32_t>(value);
}

}  // namespace

std::string Excerpt(std::string_view word) {
  if (word.size() <= kMaxQuotedBytes) return std::string(word);
  return std::string(word.substr(0, kMaxQuotedBytes)) + "...";
}

std::string QuoteWord(std::string_view word) {
  if (word.size() <= kMaxQuotedBytes) return QuoteText(word);
  // The dots stand after the closing quote, so they cannot be taken for part of the word.
  return QuoteText(word.substr(0, kMaxQuotedBytes)) + "...";
}

std::string DescribeNumberProblem(NumberProblem problem, std::string_view token) {
  switch (problem) {
    case NumberProblem::kIntegerOutOfRange: return "integer out of range: " + Excerpt(token);
    case NumberProblem::kFloatOutOfRange: return "float out of range: " + Excerpt(token);
    default: return "bad number " + QuoteWord(token);
  }
}

// `number` is written only on success. The word's form picks the reading: hexadecimal after 0x,
// decimal when it has no point or exponent, else floating point.
NumberProblem ParseNumber(std::string_view token, Number& number) {
  std::string_view body = token;
  bool negative = !body.empty() && body[0] == '-';
  if (negative) body.remove_prefix(1);
  bool overflow = false;
  int64_t magnitude = 0;
  bool digitsGood = false;
  // Must come before the search for 'e', or 0x1E would be taken for a float with an exponent. A
  // bare 0x goes on to the decimal reading and fails at the x.
  if (body.size() > 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) {
    digitsGood = ReadDigits(body.substr(2), 16, magnitude, overflow);
  } else if (std::none_of(body.begin(), body.end(), [](char c) { return c == '.' || c == 'e' || c == 'E'; })) {
    digitsGood = ReadDigits(body, 10, magnitude, overflow);
  } else {
    // Letters give 10 or more and other characters fall back to 10, so just a digit or a point may
    // begin the number after its minus sign.
    if (body.empty() || !(HexValue(body[0]).value_or(10) < 10 || body[0] == '.')) return NumberProblem::kBad;
    if (body.find_first_of("0123456789") == std::string_view::npos) return NumberProblem::kBad;
    double value = 0;
    // Reads the whole token, minus sign included, so `negative` plays no part for floats.
    auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    // Tested before the range, since from_chars passes over the whole pattern even when its value
    // does not fit: 1e999 is out of range, but 1e999x is a bad number.
    if (end != token.data() + token.size()) return NumberProblem::kBad;
    float real = NarrowToFloat(value);
    // A number may fit a double and still become infinite as a float; it is refused as well,
    // because `real` must be finite.
    if (error == std::errc::result_out_of_range || std::isinf(real)) return NumberProblem::kFloatOutOfRange;
    if (error != std::errc()) return NumberProblem::kBad;
    number = {true, 0, real, value};
    return NumberProblem::kNone;
  }
  if (!digitsGood) return NumberProblem::kBad;
  if (overflow) return NumberProblem::kIntegerOutOfRange;
  // The magnitude is at most 2^63 - 1, so negating it cannot overflow.
  number = {false, negative ? -magnitude : magnitude, 0, 0};
  return NumberProblem::kNone;
}

std::string_view LineReader::PeekWord() {
  size_t saved = position_;
  std::string_view word = Word();
  // Puts the position back so that the next read takes the same word.
  position_ = saved;
  return word;
}

// Both kinds of path, by track and by movie ID, begin with a decimal digit. AtEnd is asked first
// because the index must lie within the line.
bool LineReader::AtPath() { return !AtEnd() && IsDigit(line_[position_]); }

std::optional<std::string_view> LineReader::Key() {
  if (Failed() || AtEnd()) return std::nullopt;
  size_t start = position_;
  while (position_ < line_.size() && IsKeyCharacter(line_[position_])) ++position_;
  if (position_ == start || position_ == line_.size() || line_[position_] != '=') {
    // Goes back so that the message repeats the word from its first character, not from where the
    // key broke off.
    position_ = start;
    Fail("expected key=value, got " + QuoteWord(Word()));
    return std::nullopt;
  }
  std::string_view key = line_.substr(start, position_ - start);
  // Steps over the '=', which leaves the position on the value's first character for the next
  // reader.
  ++position_;
  return key;
}

std::optional<std::string> LineReader::String(std::string_view what) {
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

std::optional<Number> LineReader::ReadNumber(std::string_view what) {
  if (Failed()) return std::nullopt;
  if (AtEnd()) {
    Fail("missing " + std::string(what));
    return std::nullopt;
  }
  // NumberToken would stop at once on a quote and call it a bad number; this says what is really
  // wrong.
  if (line_[position_] == '"') {
    Fail(std::string(what) + " must be a number, got a string");
    return std::nullopt;
  }
  return NumberToken();
}

std::optional<int64_t> LineReader::Integer(std::string_view what, int64_t least, int64_t most) {
  std::optional<Number> number = ReadNumber(what);
  if (!number) return std::nullopt;
  // The form decides, not the value: 3.0 is refused although it is whole.
  if (number->isFloat) {
    Fail(std::string(what) + " must be an integer, got " + FormatFloat(number->real));
    return std::nullopt;
  }
  if (number->integer < least || number->integer > most) {
    Fail(std::string(what) + " must be from " + std::to_string(least) + " to " + std::to_string(most) + ", got " +
         std::to_string(number->integer));
    return std::nullopt;
  }
  return number->integer;
}

std::optional<int32_t> LineReader::Int32(std::string_view what) {
  // The range is checked on 64 bits before the wrap, so a number outside it is reported and not
  // silently reduced. One inside it but past 2^31 - 1 would come out negative.
  std::optional<int64_t> value = Integer(what, kScriptIntegerMin, kScriptIntegerMax);
  if (!value) return std::nullopt;
  return WrapToInt32(*value);
}

std::optional<Literal> LineReader::ReadLiteral(std::string_view what) {
  if (Failed()) return std::nullopt;
  if (AtEnd()) {
    Fail("missing " + std::string(what));
    return std::nullopt;
  }
  // The first character decides the kind: a quote begins a string, and all else must be a number.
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

std::optional<uint32_t> LineReader::QuotedCode(std::string_view what) {
  if (Failed()) return std::nullopt;
  if (AtEnd()) {
    Fail("missing " + std::string(what));
    return std::nullopt;
  }
  // Looks for the closing quote exactly five bytes on and does not examine the four between, so a
  // blank or a '#' may be part of the code. The length is tested before that byte is read.
  if (line_[position_] != '\'' || position_ + 5 >= line_.size() || line_[position_ + 5] != '\'') {
    Fail(std::string(what) + " must be four characters in single quotes, got " + QuoteWord(Word()));
    return std::nullopt;
  }
  uint32_t code = 0;
  // The first character lands in the highest byte: 'abcd' gives 0x61626364. The cast keeps bytes
  // from 0x80 up from being sign-extended over the others.
  for (size_t k = 1; k <= 4; ++k) code = (code << 8) | static_cast<unsigned char>(line_[position_ + k]);
  position_ += 6;
  // The code must end its word: 'abcd'x is refused, while a blank, a comment or the end of the
  // line may follow.
  if (position_ < line_.size() && !IsBlank(line_[position_]) && line_[position_] != '#') {
    Fail(std::string(what) + " must be four characters in single quotes, got " + QuoteWord(Word()));
    return std::nullopt;
  }
  return code;
}

std::optional<int32_t> LineReader::CodeOrInt32(std::string_view what) {
  // A failure or an empty rest is left to Int32, which gives nothing or reports the missing value.
  // A code whose first byte is 0x80 or more comes out negative.
  if (!Failed() && !AtEnd() && line_[position_] == '\'') {
    std::optional<uint32_t> code = QuotedCode(what);
    if (!code) return std::nullopt;
    return static_cast<int32_t>(*code);
  }
  return Int32(what);
}

namespace {

// The numbers of a word, joined by commas; nothing when a piece is no number. The reading
// stops after `most` numbers, so that a word of more gives `most` and one more.
std::optional<std::vector<Number>> NumbersOfWord(std::string_view word, size_t most) {
  std::vector<Number> numbers;
  for (std::string_view rest = word;;) {
    size_t comma = rest.find(',');
    std::string_view token = rest.substr(0, comma);
    Number number;
    // An empty piece refuses the word, so 1,,2 and a trailing comma do not pass.
    if (token.empty() || ParseNumber(token, number) != NumberProblem::kNone) return std::nullopt;
    numbers.push_back(number);
    // With `most` 2, the word 1,2,3,4 gives three numbers: enough for the caller to see that there
    // are too many, without storing a long list. Pieces past that point are not looked at.
    if (comma == std::string_view::npos || numbers.size() > most) return numbers;
    rest.remove_prefix(comma + 1);
  }
}

}  // namespace

std::optional<std::vector<Number>> LineReader::NumberList(std::string_view what, size_t count) {
  if (Failed()) return std::nullopt;
  if (AtEnd()) {
    Fail("missing " + std::string(what));
    return std::nullopt;
  }
  std::string_view word = Word();
  std::optional<std::vector<Number>> numbers = NumbersOfWord(word, count);
  if (numbers && numbers->size() == count) return numbers;
  // Reached both for a piece that is no number and for a wrong count, so the message names the
  // count and repeats the word.
  Fail(std::string(what) + " needs " + std::to_string(count) + " numbers joined by commas, got " + QuoteWord(word));
  return std::nullopt;
}

std::optional<std::vector<Number>> LineReader::Numbers(std::string_view what, size_t most) {
  if (Failed()) return std::nullopt;
  if (AtEnd()) {
    Fail("missing " + std::string(what));
    return std::nullopt;
  }
  std::string_view word = Word();
  std::optional<std::vector<Number>> numbers = NumbersOfWord(word, most);
  if (!numbers) {
    Fail(std::string(what) + " needs numbers joined by commas, got " + QuoteWord(word));
  } else if (numbers->size() > most) {
    Fail(std::string(what) + " takes at most " + std::to_string(most) + " numbers");
    numbers.reset();
  }
  return numbers;
}

// Rounded to the nearest 1/65536, with the range checked on the number as written.
std::optional<host::Fixed> LineReader::FixedValue(std::string_view what, double least, double most) {
  std::optional<Number> number = ReadNumber(what);
  if (!number) return std::nullopt;
  double value = ValueOf(*number);
  // Written as a negated test so that a value that compares false with everything would be refused
  // too.
  if (!(value >= least && value <= most)) {
    Fail(std::string(what) + " must be from " + FormatFloat(static_cast<float>(least)) + " to " +
         FormatFloat(static_cast<float>(most)) + ", got " + FormatFloat(static_cast<float>(value)));
    return std::nullopt;
  }
  // Rounding can carry a number just under 32768 one step past the largest 16.16 value:
  // 32767.999999 times 65536 rounds to 2^31. The clamp brings it back, where a plain cast would
  // wrap.
  return static_cast<host::Fixed>(std::clamp<int64_t>(std::llround(value * kFixedScale), platform::kFixedMin,
                                                      platform::kFixedMax));
}

namespace {

// One element of a matrix or a point in its fixed-point form; false when it does not fit.
bool ToFixedPoint(double value, double scale, int32_t& out) {
  // -32768 at scale 65536 is exactly -2^31 and fits; 32768 gives 2^31 and does not. The test
  // follows the rounding, and comes before the cast because casting a double that does not fit is
  // undefined. Unlike FixedValue, this refuses such a number instead of clamping it.
  double scaled = std::round(value * scale);
  if (!(scaled >= -2147483648.0 && scaled <= 2147483647.0)) return false;
  out = static_cast<int32_t>(scaled);
  return true;
}

}  // namespace

std::optional<host::FixedPoint> LineReader::FixedPair(std::string_view what) {
  std::optional<std::vector<Number>> numbers = NumberList(what, 2);
  if (!numbers) return std::nullopt;
  host::FixedPoint point;
  if (!ToFixedPoint(ValueOf((*numbers)[0]), kFixedScale, point.x) ||
      !ToFixedPoint(ValueOf((*numbers)[1]), kFixedScale, point.y)) {
    Fail(std::string(what) + " must lie within -32768 and 32767.99998");
    return std::nullopt;
  }
  return point;
}

std::optional<platform::Rect> LineReader::Rectangle(std::string_view what) {
  std::optional<std::vector<Number>> numbers = NumberList(what, 4);
  if (!numbers) return std::nullopt;
  // Held in the written order: 10,20,110,220 becomes the record {20, 10, 220, 110}.
  int16_t sides[4];
  for (size_t k = 0; k < 4; ++k) {
    const Number& number = (*numbers)[k];
    if (number.isFloat || number.integer < INT16_MIN || number.integer > INT16_MAX) {
      Fail(std::string(what) + " takes whole coordinates from -32768 to 32767");
      return std::nullopt;
    }
    sides[k] = static_cast<int16_t>(number.integer);
  }
  return platform::Rect{sides[1], sides[0], sides[3], sides[2]};  // written left, top, right, bottom
}

std::optional<OpColor> LineReader::Color(std::string_view what) {
  std::optional<std::vector<Number>> numbers = NumberList(what, 3);
  if (!numbers) return std::nullopt;
  uint16_t parts[3];
  for (size_t k = 0; k < 3; ++k) {
    const Number& number = (*numbers)[k];
    // Tested on the 64-bit integer, since the cast below would turn 65536 into 0.
    if (number.isFloat || number.integer < 0 || number.integer > 65535) {
      Fail(std::string(what) + " takes red, green and blue from 0 to 65535");
      return std::nullopt;
    }
    parts[k] = static_cast<uint16_t>(number.integer);
  }
  return OpColor{parts[0], parts[1], parts[2]};
}

std::optional<platform::MatrixRecord> LineReader::Matrix(std::string_view what) {
  std::optional<std::vector<Number>> numbers = NumberList(what, 9);
  if (!numbers) return std::nullopt;
  platform::MatrixRecord matrix;
  for (size_t k = 0; k < 9; ++k) {
    // The nine numbers are written row by row: k = 5 is row 1, column 2. The scale depends on the
    // column, so a last element of 1 is stored as 1073741824 while a first element of 1 is stored
    // as 65536.
    size_t row = k / 3;
    size_t column = k % 3;
    // The third column (u, v, w) is 2.30; the others 16.16.
    bool fract = column == 2;
    if (!ToFixedPoint(ValueOf((*numbers)[k]), fract ? kFractScale : kFixedScale, matrix.matrix[row][column])) {
      Fail(std::string(what) + " element " + std::to_string(k + 1) +
           (fract ? " must lie within -2 and 2 (2.30)" : " must lie within -32768 and 32768 (16.16)"));
      return std::nullopt;
    }
  }
  return matrix;
}

std::optional<platform::MatrixRecord> LineReader::Translation(std::string_view what) {
  std::optional<host::FixedPoint> point = FixedPair(what);
  if (!point) return std::nullopt;
  platform::MatrixRecord matrix;
  // The offsets go to the start of the third row, where Matrix puts its seventh and eighth
  // numbers. The other elements stay as a new MatrixRecord has them.
  matrix.matrix[2][0] = point->x;
  matrix.matrix[2][1] = point->y;
  return matrix;
}

// 7:3/5 gives movie ID 7 and the tracks 3 and 5; 3/5 gives the tracks alone. Only the form is
// checked here, not whether such tracks exist.
std::optional<TrackPath> LineReader::Path(std::string_view what, bool mayNameOnlyAMovie) {
  if (Failed()) return std::nullopt;
  if (AtEnd()) {
    Fail("missing " + std::string(what));
    return std::nullopt;
  }
  std::string_view word = Word();
  auto bad = [&] {
    Fail("bad " + std::string(what) + " " + QuoteWord(word) + " (TRACK, TRACK/TRACK... or MOVIE-ID:TRACK...)");
    return std::nullopt;
  };
  TrackPath path;
  std::string_view rest = word;
  if (size_t colon = rest.find(':'); colon != std::string_view::npos) {
    path.movieID = PathID(rest.substr(0, colon));
    if (!path.movieID) return bad();
    rest.remove_prefix(colon + 1);
  }
  // Nothing follows the colon, as in 7:, which is good only where the caller accepts a movie by
  // itself.
  if (rest.empty()) {
    if (!path.movieID || !mayNameOnlyAMovie) return bad();
    return path;
  }
  for (;;) {
    size_t slash = rest.find('/');
    // A trailing or doubled slash leaves an empty piece, which PathID refuses.
    std::optional<int32_t> track = PathID(rest.substr(0, slash));
    if (!track) return bad();
    if (path.tracks.size() == script_limits::kMaxPathTracks) {
      Fail("a path names at most " + std::to_string(script_limits::kMaxPathTracks) + " tracks");
      return std::nullopt;
    }
    path.tracks.push_back(*track);
    if (slash == std::string_view::npos) return path;
    rest.remove_prefix(slash + 1);
  }
}

std::optional<ValueItems> LineReader::Value(std::string_view what) {
  if (Failed()) return std::nullopt;
  if (AtEnd()) {
    Fail("missing " + std::string(what));
    return std::nullopt;
  }
  ValueItems items;
  for (;;) {
    // The test above has ruled this out for the first item, so the line can only end here after a
    // comma.
    if (AtEnd()) {
      Fail("missing " + std::string(what) + " after \",\"");
      return std::nullopt;
    }
    char first = line_[position_];
    // The same shape QuotedCode looks for. The item keeps its quotes, which tell it apart from a
    // plain word. A quote without its partner five bytes on falls through and is refused as a
    // number.
    if (first == '\'' && position_ + 5 < line_.size() && line_[position_ + 5] == '\'') {
      // A four-character code, blanks and commas included, is one word.
      items.emplace_back(ValueWord{std::string(line_.substr(position_, 6))});
      position_ += 6;
    } else if (first == '"') {
      std::optional<std::string> text = QuotedString();
      if (!text) return std::nullopt;
      items.emplace_back(std::move(*text));
    } else {
      size_t start = position_;
      while (position_ < line_.size() && !EndsValueItem(line_[position_])) ++position_;
      std::string_view token = line_.substr(start, position_ - start);
      // Two commas in a row, or one at the very start, leave nothing to read.
      if (token.empty()) {
        Fail("missing " + std::string(what) + " before \",\"");
        return std::nullopt;
      }
      // A letter at the front makes the item a word; anything else has to parse as a number, which
      // is kept as a double even when written as an integer.
      if ((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z')) {
        items.emplace_back(ValueWord{std::string(token)});
      } else {
        Number number;
        if (NumberProblem problem = ParseNumber(token, number); problem != NumberProblem::kNone) {
          Fail(DescribeNumberProblem(problem, token));
          return std::nullopt;
        }
        items.emplace_back(ValueOf(number));
      }
    }
    if (AtEnd()) return items;
    if (!Symbol(',')) {
      Fail("expected \",\" or the end of the line, got " + QuoteWord(Word()));
      return std::nullopt;
    }
  }
}

// Takes the text unparsed up to a '#', so a '#' between quotes ends it as well. Empty when nothing
// is left.
std::string_view LineReader::Rest() {
  SkipBlanks();
  size_t end = line_.find('#', position_);
  if (end == std::string_view::npos) end = line_.size();
  std::string_view rest = line_.substr(position_, end - position_);
  while (!rest.empty() && IsBlank(rest.back())) rest.remove_suffix(1);
  position_ = end;
  return rest;
}

void LineReader::End() {
  if (!Failed() && !AtEnd()) Fail("unexpected " + QuoteWord(Word()) + " at the end of the line");
}

std::optional<Number> LineReader::NumberToken() {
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

// A quote closes the string when an even number of backslashes stands before it: each
// run of them starts an escape, so they pair up from its first.
size_t LineReader::BytesBeforeClosingQuote(size_t from) const {
  for (size_t at = from; at < line_.size(); ++at) {
    // Jumps from quote to quote instead of walking the bytes, which matters for very long strings.
    const void* quote = std::memchr(line_.data() + at, '"', line_.size() - at);
    if (!quote) break;
    at = static_cast<size_t>(static_cast<const char*>(quote) - line_.data());
    size_t before = at;
    while (before > from && line_[before - 1] == '\\') --before;
    // Two backslashes before the quote are one escaped backslash, so the quote closes; one
    // backslash escapes the quote and the search goes on. The count stops at `from`, which
    // therefore must not lie in the middle of an escape.
    if ((at - before) % 2 == 0) return at - from;
  }
  // No closing quote: the whole rest is still an upper bound for the room to reserve.
  return line_.size() - from;
}

// A string read from a source that takes bytes back, with more than two pieces of line
// after its opening quote, is read a piece at a time, and each piece read goes back to
// the source, past the first (which a message may still repeat the start of): the line
// and the text it becomes are not held whole at once.
constexpr size_t kReleasedPiece = size_t{1} << 20;

void LineReader::ReleaseReadBytes(size_t& kept) {
  // `kept` is the first byte not yet given back and starts out ahead of position_. Adding to it,
  // rather than subtracting it from position_, avoids an unsigned wrap during that time.
  if (position_ < kept + kReleasedPiece) return;
  source_->ReleaseLineBytes(line_.substr(kept, position_ - kept));
  kept = position_;
}

std::optional<std::string> LineReader::QuotedString() {
  std::string text;
  // The position must stand on the opening quote; callers test that before calling.
  ++position_;
  const bool releases = source_ && line_.size() - position_ > 2 * kReleasedPiece;
  size_t kept = position_ + kReleasedPiece;  // bytes from here on may go back
  // Room for the whole text at once: it holds no more bytes than its line does up to the
  // closing quote, and the room not written is never touched.
  if (releases) text.reserve(BytesBeforeClosingQuote(position_));
  while (position_ < line_.size()) {
    // Done at the head of the loop, when all bytes before position_ have been copied or decoded
    // into `text` and are not read again.
    if (releases) ReleaseReadBytes(kept);
    size_t stop = position_;
    // A run is cut at one piece when bytes go back, so that a long stretch without escapes still
    // returns to the head of the loop and releases what it has read.
    const size_t runEnd = releases ? std::min(line_.size(), position_ + kReleasedPiece) : line_.size();
    while (stop < runEnd && line_[stop] != '"' && line_[stop] != '\\') ++stop;
    if (stop == line_.size()) break;
    if (stop == runEnd) {  // a piece of a long run
      text.append(line_.substr(position_, stop - position_));
      position_ = stop;
      continue;
    }
    // At the first escape, room for the rest: the text holds no more bytes than its
    // line does up to the closing quote, so a long text grows without copies of itself.
    if (line_[stop] == '\\' && text.empty()) text.reserve(stop - position_ + BytesBeforeClosingQuote(stop));
    text.append(line_.substr(position_, stop - position_));
    position_ = stop + 1;
    if (line_[stop] == '"') return text;
    // A backslash as the line's last byte has nothing to escape, so the string counts as
    // unterminated.
    if (position_ == line_.size()) break;
    char escape = line_[position_++];
    switch (escape) {
      case 'r': text += '\r'; break;
      case 'n': text += '\n'; break;
      case 't': text += '\t'; break;
      case '"': text += '"'; break;
      case '\\': text += '\\'; break;
      case 'x': {
        // Both digits must lie within the line before either is read.
        bool twoFollow = position_ + 1 < line_.size();
        std::optional<int> high = twoFollow ? HexValue(line_[position_]) : std::nullopt;
        std::optional<int> low = twoFollow ? HexValue(line_[position_ + 1]) : std::nullopt;
        if (!high || !low) {
          Fail("\\x needs two hexadecimal digits");
          return std::nullopt;
        }
        // \x41 gives 4 * 16 + 1 = 65, the letter A. Any byte can be written this way, zero
        // included.
        text += static_cast<char>((*high << 4) | *low);
        position_ += 2;
        break;
      }
      default:
        // The message repeats the character only if it is printable ASCII, so no control character
        // or lone byte of a longer character gets into it.
        Fail(escape > 0x20 && escape < 0x7F ? "unknown escape \\" + std::string(1, escape) + " in a string"
                                            : "unknown escape in a string");
        return std::nullopt;
    }
  }
  Fail("unterminated string");
  return std::nullopt;
}

std::optional<ValueItems> ReadValueItems(std::string_view text) {
  LineReader reader(text);
  // Reads the text by the same rules as a value in a script line. The reader's message is dropped,
  // so the caller learns only that the text is no value.
  std::optional<ValueItems> items = reader.Value("value");
  reader.End();
  if (reader.Failed()) return std::nullopt;
  return items;
}

}  // namespace pelo::player
