#pragma once
// What the geometry tests share: the component fixture with readers of result variables
// and objects, rectangles written left-top-right-bottom, and shorthands for the tracks
// and sprites of the player's movie that have a place on the screen.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "component/object_table.h"
#include "component_fixture.h"
#include "pelo/host/movie.h"
#include "objects/pelo_object.h"
#include "pelo/platform/fixed_point.h"
#include "pelo/platform/matrix.h"
#include "pelo/platform/quickdraw.h"
#include "pelo/platform/region.h"
#include "player/model/movie.h"
#include "player/script/statements.h"

namespace pelo::platform {

// Internal to the test files, found by argument-dependent lookup.
[[maybe_unused]] static void PrintTo(const Rect& r, std::ostream* out) {
  *out << "(left " << r.left << ", top " << r.top << ", right " << r.right << ", bottom " << r.bottom << ")";
}

}  // namespace pelo::platform

namespace pelo::geometry_testing {

using platform::FourCC;
using platform::MatrixRecord;
using platform::Rect;

// A command code given as four characters at run time.
inline uint32_t CodeOf(std::string_view code) {
  return (uint32_t{static_cast<uint8_t>(code[0])} << 24) | (uint32_t{static_cast<uint8_t>(code[1])} << 16) |
         (uint32_t{static_cast<uint8_t>(code[2])} << 8) | uint32_t{static_cast<uint8_t>(code[3])};
}

inline Rect LTRB(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return {static_cast<int16_t>(top), static_cast<int16_t>(left), static_cast<int16_t>(bottom),
          static_cast<int16_t>(right)};
}

inline MatrixRecord Translation(int32_t x, int32_t y) {
  MatrixRecord m;
  platform::TranslateMatrix(m, platform::WholeToFixed(x), platform::WholeToFixed(y));
  return m;
}

// Rows of whole or 16.16 elements, written as a matrix reads: a b u / c d v / tx ty w.
inline MatrixRecord Elements(int32_t a, int32_t b, int32_t c, int32_t d, int32_t tx, int32_t ty) {
  MatrixRecord m;
  m.matrix = {{{a, b, 0}, {c, d, 0}, {tx, ty, platform::kFractOne}}};
  return m;
}

// ---- the component through its entry point ----

class GeometryFixture : public component_testing::ComponentFixture {
 protected:
  // A result variable of the calling track as a number; not a number when it holds none.
  float Number(int32_t variable) {
    std::optional<player::VariableValue> value = Variable(variable);
    const float* number = value ? std::get_if<float>(&*value) : nullptr;
    return number ? *number : std::numeric_limits<float>::quiet_NaN();
  }
  std::string StorageTextOf(ObjectID id) {
    PeloObject* object = Globals().objects.Find(id);
    return object ? object->GetStorageText() : "";
  }
  template <class T>
  T* Find(ObjectID id) {
    return As<T>(Globals().objects.Find(id));
  }
};

// ---- a movie with track and sprite geometry ----

// A track of the player's movie with these dimensions in whole pixels and this matrix.
inline player::TrackStatement VisualTrack(host::TrackID id, int32_t width, int32_t height,
                                          const MatrixRecord& matrix = {}) {
  player::TrackStatement track{id, player::TrackKind::kVideo, {}, {}, std::nullopt};
  track.width = platform::WholeToFixed(width);
  track.height = platform::WholeToFixed(height);
  track.matrix = matrix;
  return track;
}

inline player::SpriteTrackMedia::Sprite SpriteAt(int32_t id, const MatrixRecord& matrix, int16_t image) {
  player::SpriteTrackMedia::Sprite sprite;
  sprite.id = id;
  sprite.matrix = matrix;
  sprite.image = image;
  return sprite;
}

}  // namespace pelo::geometry_testing
