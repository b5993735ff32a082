/*
 * Turns the start and end values of a tween into big-endian bytes and back, and works out the
 * value between them at a given time. The tween's type code selects the record layout, and
 * RecordSize, ReadRecord and WriteRecord have to agree on it. Encoded data is two records of equal
 * size, start first; AddTweenAtom stores such bytes beside the type code in an atom, and ReadTween
 * looks both up again. ValueAt then blends the two values, with integers going through Between so
 * that they round alike.
 */
#include "platform/tween.h"

#include <algorithm>
#include <bit>

#include "platform/big_endian.h"

namespace pelo::platform {

namespace {

// Nine 32-bit elements make 36 bytes; the graphics mode's 10 are a 32-bit mode and three 16-bit
// colour components.
constexpr size_t kMatrixRecordSize = 36;
constexpr size_t kGraphicsModeRecordSize = 10;

// The size of a type's record; 0 for a type without one.
size_t RecordSize(uint32_t type) {
  if (IsMatrixTweenType(type)) return kMatrixRecordSize;
  switch (type) {
    case tween_type::kShort: return 2;
    case tween_type::kFixed:
    case tween_type::kFloat: return 4;
    case tween_type::kGraphicsMode: return kGraphicsModeRecordSize;
    default: return 0;
  }
}

// The caller must have checked that the type has a record and that `bytes` holds all of it: there
// is no length here, and a type not listed would be read as a graphics mode.
TweenValue ReadRecord(uint32_t type, const uint8_t* bytes) {
  if (IsMatrixTweenType(type)) {
    MatrixRecord matrix;
    // Elements go row by row: k = 5 is row 1, column 2, at byte 20.
    for (size_t k = 0; k < 9; ++k)
      matrix.matrix[k / 3][k % 3] = static_cast<int32_t>(LoadBigEndian32(bytes + 4 * k));
    return matrix;
  }
  switch (type) {
    case tween_type::kShort: return static_cast<int16_t>(LoadBigEndian16(bytes));
    case tween_type::kFixed: return static_cast<Fixed>(LoadBigEndian32(bytes));
    case tween_type::kFloat: return std::bit_cast<float>(LoadBigEndian32(bytes));
    default:
      return TweenGraphicsMode{static_cast<int32_t>(LoadBigEndian32(bytes)), LoadBigEndian16(bytes + 4),
                               LoadBigEndian16(bytes + 6), LoadBigEndian16(bytes + 8)};
  }
}

// Appends the record of a value of the type; false when the value is of another kind.
bool WriteRecord(uint32_t type, const TweenValue& value, std::vector<uint8_t>& out) {
  size_t at = out.size();
  out.resize(at + RecordSize(type));
  // Taken after the resize, which may move the buffer. The resize also comes before the value's
  // kind is checked, so a false return leaves `out` longer by one record of zeros; EncodeTweenData
  // then drops the whole vector.
  uint8_t* bytes = out.data() + at;
  if (IsMatrixTweenType(type)) {
    const auto* matrix = std::get_if<MatrixRecord>(&value);
    if (!matrix) return false;
    for (size_t k = 0; k < 9; ++k) StoreBigEndian32(bytes + 4 * k, static_cast<uint32_t>(matrix->matrix[k / 3][k % 3]));
    return true;
  }
  switch (type) {
    case tween_type::kShort: {
      const auto* number = std::get_if<int16_t>(&value);
      if (number) StoreBigEndian16(bytes, static_cast<uint16_t>(*number));
      return number != nullptr;
    }
    case tween_type::kFixed: {
      const auto* number = std::get_if<Fixed>(&value);
      if (number) StoreBigEndian32(bytes, static_cast<uint32_t>(*number));
      return number != nullptr;
    }
    case tween_type::kFloat: {
      const auto* number = std::get_if<float>(&value);
      if (number) StoreBigEndian32(bytes, std::bit_cast<uint32_t>(*number));
      return number != nullptr;
    }
    case tween_type::kGraphicsMode: {
      const auto* mode = std::get_if<TweenGraphicsMode>(&value);
      if (!mode) return false;
      StoreBigEndian32(bytes, static_cast<uint32_t>(mode->mode));
      StoreBigEndian16(bytes + 4, mode->red);
      StoreBigEndian16(bytes + 6, mode->green);
      StoreBigEndian16(bytes + 8, mode->blue);
      return true;
    }
    default: return false;
  }
}

// start + (end - start) x t / scale, rounded to the nearest integer, halves upward. The
// difference of two 32-bit values times a t below 2^31 stays below 2^63.
int64_t Between(int64_t start, int64_t end, int32_t t, int32_t scale) {
  if (start == end) return start;  // most elements of a matrix tween stay as they are
  const int64_t numerator = (end - start) * t;
  int64_t quotient = numerator / scale;
  int64_t remainder = numerator % scale;
  // C++ division truncates toward zero, so a negative numerator needs this step before halves can
  // go upward. From 0 to -5 at t = 1 of 2, the numerator -5 gives -2 remainder -1, turned into -3
  // remainder 1; the half then lifts it to -2.
  if (remainder < 0) {  // to the quotient rounded toward -infinity
    --quotient;
    remainder += scale;
  }
  if (2 * remainder >= scale) ++quotient;
  return start + quotient;
}

// A visitor over the start value, whose kind picks the overload. The end must hold the same kind,
// or std::get throws std::bad_variant_access.
struct Interpolate {
  int32_t t;
  int32_t scale;

  TweenValue operator()(int16_t start, const TweenValue& end) const {
    return static_cast<int16_t>(Between(start, std::get<int16_t>(end), t, scale));
  }
  TweenValue operator()(Fixed start, const TweenValue& end) const {
    return static_cast<Fixed>(Between(start, std::get<Fixed>(end), t, scale));
  }
  TweenValue operator()(float start, const TweenValue& end) const {
    // Worked out in double, which holds any 32-bit t and scale exactly, and narrowed to float once
    // at the end.
    const double fraction = static_cast<double>(t) / scale;
    return static_cast<float>(start + (static_cast<double>(std::get<float>(end)) - start) * fraction);
  }
  TweenValue operator()(const MatrixRecord& start, const TweenValue& end) const {
    const MatrixRecord& last = std::get<MatrixRecord>(end);
    MatrixRecord value;
    for (size_t row = 0; row < 3; ++row)
      for (size_t column = 0; column < 3; ++column)
        value.matrix[row][column] =
            static_cast<int32_t>(Between(start.matrix[row][column], last.matrix[row][column], t, scale));
    return value;
  }
  TweenValue operator()(const TweenGraphicsMode& start, const TweenValue& end) const {
    const TweenGraphicsMode& last = std::get<TweenGraphicsMode>(end);
    // The mode is the start's for the whole tween, even at its end; just the colours blend. With t
    // within 0 to scale each stays between its two ends, so the casts lose nothing: 0 to 65535 at
    // half way gives 32768.
    return TweenGraphicsMode{start.mode, static_cast<uint16_t>(Between(start.red, last.red, t, scale)),
                             static_cast<uint16_t>(Between(start.green, last.green, t, scale)),
                             static_cast<uint16_t>(Between(start.blue, last.blue, t, scale))};
  }
};

}  // namespace

// Sizing, reading and writing all ask this first, so a type added here gets the nine-element
// record in all three.
bool IsMatrixTweenType(uint32_t type) {
  return type == tween_type::kMatrix || type == tween_type::kPathToMatrixTranslation ||
         type == tween_type::kPathToMatrixRotation || type == tween_type::kPathToMatrixTranslationAndRotation ||
         type == tween_type::kMultiMatrix;
}

std::optional<TweenValue> Tween::ValueAt(int32_t t, int32_t timeScale) const {
  // A scale above zero is needed both by the division and by the clamp, whose bounds must not
  // cross.
  if (!start || !end || timeScale <= 0) return std::nullopt;
  // Times outside the tween hold its nearer end: t = 700 with a scale of 600 gives the end value.
  t = std::clamp(t, 0, timeScale);
  return std::visit([&](const auto& first) { return Interpolate{t, timeScale}(first, *end); }, *start);
}

Tween ReadTween(const AtomContainer& container, Atom tweenAtom) {
  Tween tween;
  std::span<const uint8_t> type = container.Data(container.FindChildByIndex(tweenAtom, kTweenTypeAtomType, 1));
  if (type.size() >= 4) tween.type = LoadBigEndian32(type.data());
  const size_t size = RecordSize(tween.type);
  std::span<const uint8_t> data = container.Data(container.FindChildByIndex(tweenAtom, kTweenDataAtomType, 1));
  // Start and end are set together or not at all, so ValueAt gives nothing for a type without a
  // record or for short data. A matrix tween needs 72 bytes; bytes past the second record are
  // ignored.
  if (size == 0 || data.size() < 2 * size) return tween;
  tween.start = ReadRecord(tween.type, data.data());
  tween.end = ReadRecord(tween.type, data.data() + size);
  return tween;
}

// Empty when the type has no record or either value is of another kind. Shorts 1 and 2 become the
// bytes 00 01 00 02.
std::vector<uint8_t> EncodeTweenData(uint32_t type, const TweenValue& start, const TweenValue& end) {
  std::vector<uint8_t> data;
  if (RecordSize(type) == 0 || !WriteRecord(type, start, data) || !WriteRecord(type, end, data)) return {};
  return data;
}

// `data` goes in as given, without a check against `type`; EncodeTweenData called with the same
// type makes bytes that ReadTween can split.
AtomTreeBuilder::Node AddTweenAtom(AtomTreeBuilder& builder, AtomTreeBuilder::Node parent, AtomID id, uint32_t type,
                                   std::span<const uint8_t> data) {
  AtomTreeBuilder::Node tween = builder.AddChild(parent, kTweenAtomType, id);
  if (tween == AtomTreeBuilder::kNoNode) return tween;
  uint8_t typeBytes[4];
  StoreBigEndian32(typeBytes, type);
  builder.AddLeaf(tween, kTweenTypeAtomType, 1, typeBytes);
  builder.AddLeaf(tween, kTweenDataAtomType, 1, data);
  return tween;
}

}  // namespace pelo::platform
