#pragma once
// PeloMatrix: one transformation matrix. Movies see its nine elements as numbers, each
// element read as 16.16 fixed point: also the three of the last column, which the matrix
// itself keeps as 2.30 fractions, so the identity's last element reads as 16384.

#include <cstdint>

#include "objects/pelo_object.h"
#include "pelo/platform/matrix.h"

namespace pelo {

class PeloMatrix final : public PeloObject {
  PELO_OBJECT_CLASS();

 public:
  static constexpr uint32_t kTypeCode = platform::FourCC("Wmtx");
  static constexpr int32_t kElementCount = 9;

  explicit PeloMatrix(ObjectContext* context) : PeloObject(context) {}

  // Methods, each traced under its own name. Elements are numbered 1 to 9 in row order.
  void Set(const float (&elements)[kElementCount]);
  void SetFromObjects(PeloObject* first, PeloObject* second);
  void Offset(int32_t dx, int32_t dy);
  void Concat(PeloObject* other);
  int32_t GetType();
  int32_t GetElement(int32_t index);
  void SetElement(int32_t index, float value);
  void SetIdentity();
  void Skew(float skewX, float skewY, int32_t aboutX, int32_t aboutY);
  void Rotate(float degrees, int32_t aboutX, int32_t aboutY);
  void Scale(float scaleX, float scaleY, int32_t aboutX, int32_t aboutY);
  void Inverse();

  // The elements, untraced.
  const platform::MatrixRecord& Elements() const { return matrix_; }
  void SetElements(const platform::MatrixRecord& matrix) { matrix_ = matrix; }

 private:
  platform::MatrixRecord matrix_;

  int32_t& ElementAt(int32_t index) { return matrix_.matrix[(index - 1) / 3][(index - 1) % 3]; }
  int32_t ElementAt(int32_t index) const { return matrix_.matrix[(index - 1) / 3][(index - 1) % 3]; }
};

}  // namespace pelo
