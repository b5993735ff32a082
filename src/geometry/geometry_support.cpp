/*
 * Appends a move's deltas to an object's message trace and converts numbers to and from storage
 * text, keeping no state between calls.
 */
#include "geometry/geometry_support.h"

#include <algorithm>
#include <cstdio>

#include "objects/storage_text.h"

namespace pelo {

void TraceDeltas(PeloObject& object, int32_t dx, int32_t dy) {
  object.AppendMessageNumber(message_level::kMethod, "Delta X: ", dx);
  object.AppendMessageNumber(message_level::kMethod, ", Delta Y: ", dy);
  object.AppendMessageNewline(message_level::kMethod);
}

std::string FloatText(float value) {
  // The largest float takes 39 digits before the point.
  char text[64];
  // At most 48 bytes are needed: sign, 39 digits, point, six decimals and terminator.
  std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
  return text;
}

std::optional<int16_t> ReadInt16(std::string_view text) {
  std::optional<int32_t> value = ReadInt32(text);
  if (!value) return std::nullopt;
  // Clamping must precede the cast, which would otherwise wrap: 40000 gives 32767, not -25536.
  return static_cast<int16_t>(std::clamp<int32_t>(*value, INT16_MIN, INT16_MAX));
}

}  // namespace pelo
