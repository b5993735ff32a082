#pragma once

#include "objects/pelo_object.h"

namespace pelo {

// One number, as lists and dictionaries hold numbers among their objects.
class PeloNumber final : public PeloObject {
  PELO_OBJECT_CLASS();

 public:
  static constexpr uint32_t kTypeCode = platform::FourCC("Wnum");

  explicit PeloNumber(ObjectContext* context, float value = 0) : PeloObject(context), value_(value) {}

  float Value() const { return value_; }
  void SetValue(float value) { value_ = value; }

  // How two number values compare: their difference truncated toward zero.
  static int32_t CompareValues(float a, float b);

 private:
  float value_;
};

// A new number carrying a movie, as collections add them.
ObjectRef MakeNumber(ObjectContext* context, host::Movie* movie, float value);

}  // namespace pelo
