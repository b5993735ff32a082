#include "objects/number.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "objects/storage_text.h"

namespace pelo {

// Numbers have no letter and no ObjectIDs: they live only inside collections and texts,
// and their class has no name in messages.
constexpr ClassDescription PeloNumber::kDescription =
    DescribeClass<PeloNumber>({0, PeloNumber::kTypeCode, 0, nullptr, "Number", "NUMBER::", 1});

ObjectRef PeloNumber::Clone() const {
  ObjectRef held;
  NewCopy<PeloNumber>(held, value_);
  return held;
}

// Numbers less than 1 apart compare equal: the difference is truncated toward zero.
int32_t PeloNumber::Compare(const PeloObject* other) const { return CompareValueWith(value_, other); }

int32_t PeloNumber::CompareValueWith(float value, const PeloObject* other) {
  const PeloNumber* number = As<PeloNumber>(other);
  return number ? CompareValues(value, number->value_) : 1;
}

int32_t PeloNumber::CompareValues(float a, float b) {
  float difference = a - b;
  if (std::isnan(difference)) return 1;
  if (difference >= 2147483647.0f) return INT32_MAX;
  if (difference <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(difference);
}

int32_t PeloNumber::GetStorage() { return kStorage; }

// Numbers take no other object's value.
void PeloNumber::SetFromObject(PeloObject*) {}

std::string PeloNumber::GetStorageText() const { return StorageTextOf(value_); }

std::string PeloNumber::StorageTextOf(float value) {
  // Large floats need more than the usual few digits before the point.
  char text[400];
  const char* name = kDescription.typeName;
  std::snprintf(text, sizeof text, "<%s><Value>%f</Value></%s>", name, static_cast<double>(value), name);
  return text;
}

void PeloNumber::SetFromString(std::string_view text) {
  value_ = 0;
  ParseStorageText(text);
}

void PeloNumber::ReadChildTag(const LXMLTag& tag) {
  if (tag.Name() != "Value" || !tag.HasContent()) return;
  if (const std::optional<float> value = ReadFloat(tag.Content())) value_ = *value;
}

ObjectRef MakeNumber(ObjectContext* context, host::Movie* movie, float value) {
  auto* number = new PeloNumber(context, value);
  number->SetMovie(movie);
  return ObjectRef(number);
}

}  // namespace pelo
