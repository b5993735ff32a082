#pragma once
// Tweens: a start value and an end value of a type, and the value between them at a
// time. A tween lives in an atom container as one atom:
//
//   'twen'  ID = the tween's ID, a container atom of
//     'twnt'  ID 1, 4 bytes: the tween type, big-endian
//     'twdt'  ID 1: the start value, then the end value, each in its type's record
//
// Records, every field big-endian:
//   short (1)              2 bytes, signed
//   fixed (3)              4 bytes, 16.16
//   float (10)             4 bytes, IEEE single precision
//   matrix (7)             36 bytes, the nine elements row by row (a b u c d v tx ty w),
//                          as MatrixRecord holds them
//   graphics mode (9)      10 bytes: the transfer mode (32 bits), then red, green and
//                          blue (16 bits each, unsigned)
// The matrix tweens that move along a path ('gxmt' translation, 'gxpr' rotation, 'gxmr'
// both) and the tween of several matrices ('mulm') keep two matrix records here and are
// read as matrix tweens: their value is the matrix between them.
//
// A tween of any other type, without a type or with data shorter than two records, has
// no value; bytes after the two records are ignored.
//
// The value at time t of a tween running over a time scale is linear between the two:
// start + (end - start) x t / scale, t taken within 0..scale. Integers and the 16.16 and
// 2.30 elements of a matrix are each interpolated on their 32-bit values, rounded to the
// nearest value (halves upward); a float is interpolated in double precision and kept in
// single; a graphics mode keeps the start's transfer mode and interpolates the colour.

#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "platform/atoms.h"
#include "platform/fixed_point.h"
#include "platform/fourcc.h"
#include "platform/matrix.h"

namespace pelo::platform {

constexpr AtomType kTweenAtomType = FourCC("twen");
constexpr AtomType kTweenTypeAtomType = FourCC("twnt");
constexpr AtomType kTweenDataAtomType = FourCC("twdt");

namespace tween_type {
constexpr uint32_t kShort = 1;
constexpr uint32_t kFixed = 3;
constexpr uint32_t kMatrix = 7;
constexpr uint32_t kGraphicsMode = 9;  // with its op colour
constexpr uint32_t kFloat = 10;        // single precision
constexpr uint32_t kPathToMatrixTranslation = FourCC("gxmt");
constexpr uint32_t kPathToMatrixRotation = FourCC("gxpr");
constexpr uint32_t kPathToMatrixTranslationAndRotation = FourCC("gxmr");
constexpr uint32_t kMultiMatrix = FourCC("mulm");
}  // namespace tween_type

// A transfer mode and its op colour.
struct TweenGraphicsMode {
  int32_t mode = 0;
  uint16_t red = 0;
  uint16_t green = 0;
  uint16_t blue = 0;
  friend bool operator==(const TweenGraphicsMode&, const TweenGraphicsMode&) = default;
};

using TweenValue = std::variant<int16_t, Fixed, float, MatrixRecord, TweenGraphicsMode>;

// Whether a type's value is a matrix: the matrix tween and the matrix-like ones.
bool IsMatrixTweenType(uint32_t type);

// A tween read from its atom: its type and the two values, once.
struct Tween {
  uint32_t type = 0;  // 0 when the atom has no type
  std::optional<TweenValue> start;  // none for a type without a value
  std::optional<TweenValue> end;

  // The value at t of 0..timeScale (clamped); none for a tween without values or a time
  // scale that is not positive.
  std::optional<TweenValue> ValueAt(int32_t t, int32_t timeScale) const;
};

// The tween of a 'twen' atom of the container.
Tween ReadTween(const AtomContainer& container, Atom tweenAtom);

// The two values of a type written as its 'twdt' data; empty when the values are not of
// the type's record (or the type has none).
std::vector<uint8_t> EncodeTweenData(uint32_t type, const TweenValue& start, const TweenValue& end);

// Adds a 'twen' atom with the tween's type and data below `parent`; kNoNode as
// AddChild gives it.
AtomTreeBuilder::Node AddTweenAtom(AtomTreeBuilder& builder, AtomTreeBuilder::Node parent, AtomID id, uint32_t type,
                                   std::span<const uint8_t> data);

}  // namespace pelo::platform
