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

  // How two number values compare: their difference truncated toward zero; and how a
  // number of value `value` compares with any object.
  static int32_t CompareValues(float a, float b);
  static int32_t CompareValueWith(float value, const PeloObject* other);
  // What GetStorage and GetStorageText give for a number of that value.
  static constexpr int32_t kStorage = 4;
  static std::string StorageTextOf(float value);

 private:
  float value_;
};

// A new number carrying a movie, as collections add them.
ObjectRef MakeNumber(ObjectContext* context, host::Movie* movie, float value);

}  // namespace pelo
