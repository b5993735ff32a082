#pragma once

#include "objects/pelo_object.h"

namespace pelo {

// One number, as lists and dictionaries hold numbers among their objects.
class PeloNumber final : public PeloObject {
 public:
  static constexpr uint32_t kTypeCode = platform::FourCC("Wnum");

  static const ClassDescription kDescription;

  explicit PeloNumber(ObjectContext* context, float value = 0) : PeloObject(context), value_(value) {}

  float Value() const { return value_; }
  void SetValue(float value) { value_ = value; }

  const ClassDescription& Description() const override { return kDescription; }
  ObjectRef Clone() const override;
  int32_t Compare(const PeloObject* other) const override;
  // How two number values compare: their difference truncated toward zero.
  static int32_t CompareValues(float a, float b);
  int32_t GetStorage() override { return 4; }
  std::string GetStorageText() const override;
  void SetFromObject(PeloObject*) override {}
  void SetFromString(std::string_view text) override;
  void ReadChildTag(const LXMLTag& tag) override;

 private:
  float value_;
};

// A new number carrying a movie, as collections add them.
ObjectRef MakeNumber(ObjectContext* context, host::Movie* movie, float value);

}  // namespace pelo
