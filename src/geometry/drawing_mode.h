#pragma once
// PeloDrawingMode: a transfer mode and its op colour, the graphics mode of a track's media
// or of a sprite. The colour arithmetic keeps each component within 0 to 65535; Set, the
// field setters and the storage text store any value.

#include <cstdint>
#include <string_view>

#include "objects/pelo_object.h"

namespace pelo {

// What a colour component traces when the arithmetic stops it at a bound: traces at the
// state level, not errors, and without a line end of their own.
struct ColourBoundTraces {
  std::string_view maxExceeded;
  std::string_view minExceeded;
};

class PeloDrawingMode final : public PeloObject {
  PELO_OBJECT_CLASS();

 public:
  static constexpr uint32_t kTypeCode = platform::FourCC("Wdrw");
  static constexpr int32_t kMaxComponent = 65535;

  explicit PeloDrawingMode(ObjectContext* context) : PeloObject(context) {}

  // Methods, each traced under its own name.
  void Set(int32_t mode, int32_t red, int32_t green, int32_t blue);
  void Add(PeloObject* other);
  void Subtract(PeloObject* other);
  void AddToRed(int32_t delta);
  void AddToGreen(int32_t delta);
  void AddToBlue(int32_t delta);
  int32_t GetMode();
  int32_t GetRed();
  int32_t GetGreen();
  int32_t GetBlue();

  // The fields, untraced and unclamped.
  void SetMode(int32_t mode) { mode_ = mode; }
  void SetRed(int32_t red) { red_ = red; }
  void SetGreen(int32_t green) { green_ = green; }
  void SetBlue(int32_t blue) { blue_ = blue; }

 private:
  int32_t mode_ = 0;
  int32_t red_ = 0;
  int32_t green_ = 0;
  int32_t blue_ = 0;

  void AddToComponent(const char* method, int32_t& component, const ColourBoundTraces& traces, int32_t delta);
  void CombineColour(const char* method, PeloObject* other, bool adding);
};

}  // namespace pelo
