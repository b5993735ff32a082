// The statements of what tween and sound tracks hold over media time: tween and levels
// lines.

#include <string>
#include <string_view>
#include <utility>

#include "platform/tween.h"
#include "player/script/parse_context.h"
#include "player/script/statement_parsers.h"

namespace pelo::player {

namespace {

using namespace script_limits;
namespace tween_type = platform::tween_type;

// Shared by the messages for a missing and for an unknown type. A word added to kTweenTypeNames
// has to be added here by hand.
constexpr std::string_view kTweenTypeChoices = "short, fixed, float, matrix, graphics-mode, a number or 'xxxx'";

struct TweenTypeName {
  std::string_view word;
  uint32_t type;
};
constexpr TweenTypeName kTweenTypeNames[] = {
    {"short", tween_type::kShort},   {"fixed", tween_type::kFixed},
    {"float", tween_type::kFloat},   {"matrix", tween_type::kMatrix},
    {"graphics-mode", tween_type::kGraphicsMode},
};

std::optional<uint32_t> ReadTweenType(LineReader& reader) {
  if (reader.AtEnd()) {
    reader.Fail("missing tween type (" + std::string(kTweenTypeChoices) + ")");
    return std::nullopt;
  }
  // Only looked at, not taken, so that the readers below can still read the word themselves.
  const std::string_view next = reader.PeekWord();
  for (const TweenTypeName& name : kTweenTypeNames)
    if (reader.Keyword(name.word)) return name.type;
  // A quote, a minus or a digit marks a code or number. From then on errors come from CodeOrInt32,
  // while other words get the list of choices.
  if (next.starts_with('\'') || (!next.empty() && (next[0] == '-' || (next[0] >= '0' && next[0] <= '9')))) {
    std::optional<int32_t> code = reader.CodeOrInt32("tween type");
    // Keeps the bits, so a negative number becomes a large type: -1 is 0xFFFFFFFF.
    if (code) return static_cast<uint32_t>(*code);
    return std::nullopt;
  }
  reader.Fail("unknown tween type " + QuoteWord(reader.Word()) + " (" + std::string(kTweenTypeChoices) + ")");
  return std::nullopt;
}

// A value as its type's record takes it; a type without a record here takes a 32-bit
// number, written big-endian.
std::optional<platform::TweenValue> ReadTweenValue(LineReader& reader, uint32_t type, std::string_view what) {
  // Matrix types are settled ahead of the switch, which therefore has no case for them and would
  // send them to the default.
  if (platform::IsMatrixTweenType(type)) return reader.Matrix(what);
  switch (type) {
    case tween_type::kShort: {
      // The limits are those of the cast below, so it can't change the value.
      std::optional<int64_t> value = reader.Integer(what, INT16_MIN, INT16_MAX);
      if (!value) return std::nullopt;
      return static_cast<int16_t>(*value);
    }
    case tween_type::kFixed: return reader.FixedValue(what, -32768, 32768);
    case tween_type::kFloat: {
      std::optional<Number> number = reader.ReadNumber(what);
      if (!number) return std::nullopt;
      // A whole number is welcome too: "3" is stored as 3.0.
      return number->isFloat ? number->real : static_cast<float>(number->integer);
    }
    case tween_type::kGraphicsMode: {
      std::optional<std::vector<Number>> parts = reader.NumberList(what, 4);
      if (!parts) return std::nullopt;
      int64_t values[4];
      for (size_t k = 0; k < 4; ++k) {
        const Number& part = (*parts)[k];
        // The mode may be negative, while the three colours have to fit 16 bits. Checking here is
        // what lets the casts below keep the values.
        const bool fits = !part.isFloat && (k == 0 ? part.integer >= kScriptIntegerMin && part.integer <= kScriptIntegerMax
                                                   : part.integer >= 0 && part.integer <= 65535);
        if (!fits) {
          reader.Fail(std::string(what) + " takes a mode, then red, green and blue from 0 to 65535");
          return std::nullopt;
        }
        values[k] = part.integer;
      }
      return platform::TweenGraphicsMode{static_cast<int32_t>(values[0]), static_cast<uint16_t>(values[1]),
                                         static_cast<uint16_t>(values[2]), static_cast<uint16_t>(values[3])};
    }
    default: {
      std::optional<int32_t> value = reader.Int32(what);
      if (!value) return std::nullopt;
      // Fixed serves as a plain holder of 32 bits here: a written 1 is stored as the raw value 1,
      // not as 1.0. TweenData takes the bits out again.
      return platform::Fixed{*value};
    }
  }
}

std::vector<uint8_t> TweenData(uint32_t type, const platform::TweenValue& from, const platform::TweenValue& to) {
  std::vector<uint8_t> data = platform::EncodeTweenData(type, from, to);
  // An empty result marks a type for which the platform has no record.
  if (!data.empty()) return data;
  // A type of no record here: its two numbers.
  for (const platform::TweenValue* value : {&from, &to}) {
    // Relies on the default case of ReadTweenValue having made both values Fixed; with another
    // alternative std::get would throw. The two readings of which types have a record must
    // therefore agree.
    const auto number = static_cast<uint32_t>(std::get<platform::Fixed>(*value));
    // Highest byte first, so 258 is written as 0, 0, 1, 2. With from ahead of to, the data is
    // eight bytes long.
    for (int shift = 24; shift >= 0; shift -= 8) data.push_back(static_cast<uint8_t>(number >> shift));
  }
  return data;
}

// A list of whole numbers from `least` to `most`.
std::optional<std::vector<int64_t>> WholeNumbers(LineReader& reader, std::string_view what, int64_t least,
                                                 int64_t most) {
  // The count is capped while reading; the range is checked below, where one bad number refuses
  // the whole list.
  std::optional<std::vector<Number>> numbers = reader.Numbers(what, kMaxSoundBands);
  if (!numbers) return std::nullopt;
  std::vector<int64_t> values;
  for (const Number& number : *numbers) {
    if (number.isFloat || number.integer < least || number.integer > most) {
      reader.Fail(std::string(what) + " takes whole numbers from " + std::to_string(least) + " to " +
                  std::to_string(most));
      return std::nullopt;
    }
    values.push_back(number.integer);
  }
  return values;
}

}  // namespace

// The track, the ID and the type stand in this order, and the options after them may come in any
// order. Nothing is added to the movies until the whole line has proved good.
bool ParseTween(ParseContext& context, LineReader& reader, StatementWhat& what) {
  TweenStatement tween;
  DeclaredMovies::Track* track = context.DescribedTrack(reader, TrackKind::kTween, &tween.track);
  std::optional<int64_t> id = reader.Integer("tween ID", 1, kInt32Max);
  // The type is read only when the track and ID are good, so the reader does not go on past a
  // first error. It has to be known before the options, as from= and to= are read by it.
  std::optional<uint32_t> type = track && id ? ReadTweenType(reader) : std::nullopt;
  if (!track || !id || !type) return false;
  tween.id = static_cast<int32_t>(*id);
  tween.type = *type;
  // Optional so that a missing value can be told from a given one: both ends are required, while
  // at= and duration= may be left out.
  std::optional<platform::TweenValue> from;
  std::optional<platform::TweenValue> to;
  context.ReadOptions(reader, [&](std::string_view key) {
    if (key == "from") {
      from = ReadTweenValue(reader, tween.type, "from");
    } else if (key == "to") {
      to = ReadTweenValue(reader, tween.type, "to");
    } else if (key == "at") {
      tween.at = static_cast<int32_t>(reader.Integer("tween sample time", 0, kInt32Max).value_or(0));
    } else if (key == "duration") {
      // The 1 is a filler for a failed reading; the test of reader.Failed() below drops the
      // statement before it could be used.
      tween.duration = static_cast<int32_t>(reader.Integer("tween sample duration", 1, kInt32Max).value_or(1));
    } else {
      return false;
    }
    return true;
  });
  // Comes before the test for missing ends, because a from= with a bad value leaves from empty too
  // and would be reported as missing.
  if (reader.Failed()) return false;
  if (!from || !to) {
    reader.Fail(std::string(from ? "missing to=" : "missing from=") + " of the tween");
    return false;
  }
  // The last step that can refuse the line. It runs after the others so that a line with bad
  // options enters no tween in the movies.
  if (!Passes(reader, context.movies.AddTween(*track, tween.track, tween.at, tween.duration, tween.id))) return false;
  tween.data = TweenData(tween.type, *from, *to);
  what = std::move(tween);
  return true;
}

bool ParseLevels(ParseContext& context, LineReader& reader, StatementWhat& what) {
  PendingSample pending;
  // The sample belongs to the movie being described at this line, so it is noted here along with
  // the track filled in below.
  pending.movie = context.describing;
  LevelsStatement levels;
  DeclaredMovies::Track* track = context.DescribedTrack(reader, TrackKind::kSound, &pending.track);
  // Kept apart until the line is read to its end, as bands= and band-levels= may come in either
  // order and can be compared only then.
  std::optional<std::vector<int64_t>> bands;
  std::optional<std::vector<int64_t>> bandLevels;
  context.ReadOptions(reader, [&](std::string_view key) {
    if (key == "at") {
      pending.at = static_cast<int32_t>(reader.Integer("levels time", 0, kInt32Max).value_or(0));
    } else if (key == "duration") {
      pending.duration = static_cast<int32_t>(reader.Integer("levels duration", 1, kInt32Max).value_or(1));
    } else if (key == "left" || key == "right") {
      auto level = static_cast<uint8_t>(reader.Integer(key == "left" ? "left level" : "right level", 0, 255).value_or(0));
      (key == "left" ? levels.left : levels.right) = level;
    } else if (key == "bands") {
      bands = WholeNumbers(reader, "bands", 0, kInt32Max);
    } else if (key == "band-levels") {
      bandLevels = WholeNumbers(reader, "band-levels", 0, 255);
    } else {
      return false;
    }
    return true;
  });
  // The options are read even without a track; the pointer is used only after this check.
  if (!track || reader.Failed()) return false;
  const size_t bandCount = bands ? bands->size() : 0;
  // A list left out counts as zero numbers, so either both are given or neither: three bands need
  // three levels, and bands= alone fails.
  if (bandCount != (bandLevels ? bandLevels->size() : 0)) {
    reader.Fail("bands= and band-levels= list as many numbers");
    return false;
  }
  for (size_t k = 0; k < bandCount; ++k) {
    // The lists are paired by position. WholeNumbers has held them to 0 to kInt32Max and 0 to 255,
    // so neither cast changes a number.
    levels.bands.push_back(static_cast<int32_t>((*bands)[k]));
    levels.bandLevels.push_back(static_cast<uint8_t>((*bandLevels)[k]));
  }
  // The line counts as one sample of its track, however many bands it lists.
  if (!Passes(reader, context.movies.AddSamples(*track, 1))) return false;
  levels.track = pending.track;
  // The time, duration and movie go to the context, while the statement keeps the track and the
  // levels. It is set after the last check, so a refused line leaves the earlier pending sample in
  // place.
  context.pendingSample = pending;
  what = std::move(levels);
  return true;
}

}  // namespace pelo::player
