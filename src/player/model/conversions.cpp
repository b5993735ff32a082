/*
 * Turns bytes and numbers into printable text, and text and numbers into narrower numbers. The
 * functions keep no state, and the narrowing ones settle out-of-range input before the cast,
 * because converting a double that an int32_t cannot hold is undefined.
 */
#include "player/model/conversions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace pelo::player {

std::string QuoteText(std::string_view bytes) {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  std::string quoted = "\"";
  for (char c : bytes) {
    // Unsigned, so that bytes from 0x80 up shift to a valid digit index: 0xE9 gives \xe9.
    auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': quoted += "\\\""; break;
      case '\\': quoted += "\\\\"; break;
      case '\r': quoted += "\\r"; break;
      case '\n': quoted += "\\n"; break;
      case '\t': quoted += "\\t"; break;
      default:
        if (byte >= 0x20 && byte <= 0x7E) {
          quoted += c;
        } else {
          quoted += "\\x";
          quoted += kHexDigits[byte >> 4];
          quoted += kHexDigits[byte & 0xF];
        }
    }
  }
  quoted += '"';
  return quoted;
}

std::string FormatFloat(float value) {
  char text[64];
  auto [end, error] = std::to_chars(text, text + sizeof text, value);
  (void)error;  // 64 characters hold any float
  return std::string(text, end);
}

double LeadingNumber(std::string_view text) {
  // strtod needs a closing NUL, which a view does not promise; with no NUL in the text, find gives
  // npos and the whole of it is copied.
  std::string terminated(text.substr(0, text.find('\0')));
  return std::strtod(terminated.c_str(), nullptr);
}

int32_t TruncateToInt32(double value) {
  if (std::isnan(value)) return 0;
  // The bounds lie one past the range because the fraction is dropped: -2147483648.5 still becomes
  // -2147483648.
  if (value >= 2147483648.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483649.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

int32_t ClampToInt32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

float NarrowToFloat(double value) {
  // Halfway between the largest float and 2^128 rounds (to even) up to infinity.
  constexpr double kOverflow = 0x1.ffffffp127;
  if (value >= kOverflow) return std::numeric_limits<float>::infinity();
  if (value <= -kOverflow) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

}  // namespace pelo::player
