/*
 * Traces a move piece by piece at one message level, and formats floats without an exponent.
 */
#include "geometry/geometry_support.h"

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
  // Sign, point, six decimals and terminator bring that to 48 bytes, so nothing is cut off.
  std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
  return text;
}

}  // namespace pelo
