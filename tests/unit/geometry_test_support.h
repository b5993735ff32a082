#pragma once
// What the geometry tests share: the component fixture with readers of result variables
// and objects, rectangles written left-top-right-bottom, and a movie of the host seam
// that has what the player's movie does not model yet: track dimensions, matrices and
// usage, sprites with images and graphics modes, the movie's matrix, window and box.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "component/object_table.h"
#include "component_fixture.h"
#include "host/movie.h"
#include "objects/pelo_object.h"
#include "platform/big_endian.h"
#include "platform/fixed_point.h"
#include "platform/matrix.h"
#include "platform/quickdraw.h"
#include "platform/region.h"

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

constexpr uint32_t kSpriteMediaType = FourCC("sprt");

struct FakeImage {
  int16_t width = 0;
  int16_t height = 0;
  std::optional<host::FixedPoint> registration;
};

struct FakeSprite {
  std::optional<MatrixRecord> matrix = MatrixRecord{};
  int16_t image = 1;
  std::optional<host::GraphicsMode> mode;
  bool hasDescription = true;
};

class FakeSpriteMedia : public host::SpriteMedia {
 public:
  host::MediaType Type() const override { return kSpriteMediaType; }
  int32_t TimeScale() const override { return 600; }
  void SetActionVariable(int32_t variableID, float value) override { numbers[variableID] = value; }
  void SetActionVariableToString(int32_t, std::string_view) override {}
  std::optional<float> GetActionVariable(int32_t variableID) const override {
    auto found = numbers.find(variableID);
    return found == numbers.end() ? std::nullopt : std::optional<float>(found->second);
  }

  std::optional<int32_t> SpriteCount() const override { return static_cast<int32_t>(order.size()); }
  int32_t SpriteIDOfIndex(int16_t index) const override {
    return index >= 1 && static_cast<size_t>(index) <= order.size() ? order[index - 1] : 0;
  }
  int16_t SpriteIndexOfID(int32_t id) const override {
    for (size_t i = 0; i < order.size(); ++i)
      if (order[i] == id) return static_cast<int16_t>(i + 1);
    return 0;
  }
  std::optional<MatrixRecord> SpriteMatrix(int32_t id) const override {
    const FakeSprite* sprite = Find(id);
    return sprite ? sprite->matrix : std::nullopt;
  }
  bool SetSpriteMatrix(int32_t id, const MatrixRecord& matrix) override {
    FakeSprite* sprite = Find(id);
    if (!sprite) return false;
    sprite->matrix = matrix;
    return true;
  }
  // Width and height at bytes 32 and 34, big-endian, of a 36-byte description.
  std::optional<std::vector<uint8_t>> SpriteImageDescription(int32_t id) const override {
    const FakeSprite* sprite = Find(id);
    if (!sprite || !sprite->hasDescription) return std::nullopt;
    auto image = images.find(sprite->image);
    if (image == images.end()) return std::nullopt;
    std::vector<uint8_t> description(36, 0);
    platform::StoreBigEndian16(description.data() + 32, static_cast<uint16_t>(image->second.width));
    platform::StoreBigEndian16(description.data() + 34, static_cast<uint16_t>(image->second.height));
    return description;
  }
  std::optional<int16_t> SpriteImageIndex(int32_t id) const override {
    const FakeSprite* sprite = Find(id);
    return sprite ? std::optional<int16_t>(sprite->image) : std::nullopt;
  }
  std::optional<host::FixedPoint> ImageRegistrationPoint(int32_t index) const override {
    auto image = images.find(static_cast<int16_t>(index));
    return image == images.end() ? std::nullopt : image->second.registration;
  }
  std::optional<host::GraphicsMode> SpriteGraphicsMode(int32_t id) const override {
    const FakeSprite* sprite = Find(id);
    return sprite ? sprite->mode : std::nullopt;
  }
  bool SetSpriteGraphicsMode(int32_t id, const host::GraphicsMode& mode) override {
    FakeSprite* sprite = Find(id);
    if (!sprite) return false;
    sprite->mode = mode;
    return true;
  }

  FakeSprite& AddSprite(int32_t id, FakeSprite sprite = {}) {
    order.push_back(id);
    return sprites[id] = sprite;
  }
  FakeSprite& Sprite(int32_t id) { return sprites.at(id); }

  std::map<int16_t, FakeImage> images;
  std::map<int32_t, float> numbers;

 private:
  std::map<int32_t, FakeSprite> sprites;
  std::vector<int32_t> order;

  const FakeSprite* Find(int32_t id) const {
    auto found = sprites.find(id);
    return found == sprites.end() ? nullptr : &found->second;
  }
  FakeSprite* Find(int32_t id) {
    auto found = sprites.find(id);
    return found == sprites.end() ? nullptr : &found->second;
  }
};

// Media of any other kind, with a graphics mode.
class FakeVisualMedia : public host::Media {
 public:
  host::MediaType Type() const override { return FourCC("vide"); }
  int32_t TimeScale() const override { return 600; }
  std::optional<host::GraphicsMode> GetGraphicsMode() const override { return mode; }
  bool SetGraphicsMode(const host::GraphicsMode& newMode) override {
    mode = newMode;
    return true;
  }
  std::optional<host::GraphicsMode> mode;
};

class FakeTrack : public host::Track {
 public:
  FakeTrack(host::TrackID id, std::unique_ptr<host::Media> media) : id_(id), media_(std::move(media)) {}
  host::TrackID ID() const override { return id_; }
  std::string Name() const override { return {}; }
  host::Media* GetMedia() override { return media_.get(); }
  uint32_t Usage() const override { return usage; }
  std::optional<std::pair<host::Fixed, host::Fixed>> Dimensions() const override { return dimensions; }
  std::optional<MatrixRecord> Matrix() const override { return matrix; }
  bool SetMatrix(const MatrixRecord& newMatrix) override {
    matrix = newMatrix;
    return true;
  }
  std::optional<uint8_t> FirstUserDataByte(uint32_t type) const override {
    return type == FourCC("Prnt") ? printUserData : std::nullopt;
  }

  FakeSpriteMedia& Sprites() { return static_cast<FakeSpriteMedia&>(*media_); }
  FakeVisualMedia& Visual() { return static_cast<FakeVisualMedia&>(*media_); }

  uint32_t usage = 0;
  std::optional<std::pair<host::Fixed, host::Fixed>> dimensions;  // width, height
  std::optional<MatrixRecord> matrix = MatrixRecord{};
  std::optional<uint8_t> printUserData;

 private:
  host::TrackID id_;
  std::unique_ptr<host::Media> media_;
};

class FakeMovie : public host::Movie {
 public:
  int32_t TimeScale() const override { return 600; }
  int32_t CurrentTime() const override { return 0; }
  int32_t TrackCount() const override { return static_cast<int32_t>(tracks_.size()); }
  host::Track* TrackAt(int32_t index) override {
    return index >= 1 && static_cast<size_t>(index) <= tracks_.size() ? tracks_[index - 1].get() : nullptr;
  }
  host::Track* TrackByID(host::TrackID id) override {
    for (auto& track : tracks_)
      if (track->ID() == id) return track.get();
    return nullptr;
  }
  MatrixRecord Matrix() const override { return matrix; }
  std::optional<Rect> NaturalBox() const override { return box; }
  std::optional<Rect> WindowBounds() const override { return window; }

  FakeTrack& AddSpriteTrack(host::TrackID id) {
    tracks_.push_back(std::make_unique<FakeTrack>(id, std::make_unique<FakeSpriteMedia>()));
    return *tracks_.back();
  }
  FakeTrack& AddVisualTrack(host::TrackID id, int32_t width, int32_t height) {
    tracks_.push_back(std::make_unique<FakeTrack>(id, std::make_unique<FakeVisualMedia>()));
    tracks_.back()->dimensions = std::pair{platform::WholeToFixed(width), platform::WholeToFixed(height)};
    return *tracks_.back();
  }
  FakeTrack& Track(host::TrackID id) { return static_cast<FakeTrack&>(*TrackByID(id)); }

  MatrixRecord matrix;
  std::optional<Rect> box;
  std::optional<Rect> window;

 private:
  std::vector<std::unique_ptr<FakeTrack>> tracks_;
};

}  // namespace pelo::geometry_testing
