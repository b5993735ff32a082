/*
 * Turns event types and property references into the script's own wording, and compares lists of
 * values item by item.
 */
#include "player/script/statements.h"

#include "player/model/properties.h"

namespace pelo::player {

std::string FormatEventType(int32_t eventType) {
  if (std::optional<std::string> quoted = QuotedFourCharCode(static_cast<uint32_t>(eventType))) return *quoted;
  return std::to_string(eventType);
}

bool SameValue(const ValueItems& a, const ValueItems& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k) {
    const auto* x = std::get_if<double>(&a[k]);
    const auto* y = std::get_if<double>(&b[k]);
    if (x && y) {
      // A NaN is the one double unequal to itself, so two NaNs count as the same here, which plain
      // == would deny.
      if (!(*x == *y || (*x != *x && *y != *y))) return false;
    } else if (a[k] != b[k]) {
      return false;
    }
  }
  return true;
}

std::string FormatProperty(const PropertyRef& property) {
  std::string text(PropertyOwnerWord(property.owner));
  if (property.path) text += " " + FormatPath(*property.path);
  // For "sprite 1 3 layer", 1 is the path and 3 this item.
  if (property.owner == PropertyOwner::kSprite || property.owner == PropertyOwner::kImage)
    text += " " + std::to_string(property.item);
  return text + " " + property.key;
}

}  // namespace pelo::player
