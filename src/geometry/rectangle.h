#pragma once
// PeloRectangle: one QuickDraw rectangle of 16-bit coordinates. Only Set orders its
// corners; every other way of storing one keeps what it is given, inverted or not.

#include <cstdint>

#include "objects/pelo_object.h"
#include "pelo/platform/quickdraw.h"

namespace pelo {

class PeloRectangle final : public PeloObject {
  PELO_OBJECT_CLASS();

 public:
  static constexpr uint32_t kTypeCode = platform::FourCC("Wrct");

  explicit PeloRectangle(ObjectContext* context) : PeloObject(context) {}

  // Methods, each traced under its own name.
  void Set(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void SetFromObjects(PeloObject* first, PeloObject* second);
  void SetFromMainMonitorSize();
  void SetFromWindowSize();
  void Offset(int32_t dx, int32_t dy);
  void Inset(int32_t dx, int32_t dy);
  void InterSect(PeloObject* other);
  void Union(PeloObject* other);
  bool IsEqualTo(PeloObject* other);
  bool IsEmpty();

  // The fields, untraced; the setters keep the low 16 bits.
  const platform::Rect& Bounds() const { return rect_; }
  void SetBounds(const platform::Rect& rect) { rect_ = rect; }
  int32_t Left() const { return rect_.left; }
  int32_t Top() const { return rect_.top; }
  int32_t Right() const { return rect_.right; }
  int32_t Bottom() const { return rect_.bottom; }
  void SetLeft(int32_t value) { rect_.left = platform::TruncateToCoordinate(value); }
  void SetTop(int32_t value) { rect_.top = platform::TruncateToCoordinate(value); }
  void SetRight(int32_t value) { rect_.right = platform::TruncateToCoordinate(value); }
  void SetBottom(int32_t value) { rect_.bottom = platform::TruncateToCoordinate(value); }

 private:
  platform::Rect rect_;

};

}  // namespace pelo
