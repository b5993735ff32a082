#pragma once
// Four-character codes: the first character is the high byte, as the codes sit in the
// big-endian files and atoms they come from.

#include <cstdint>
#include <string>

namespace pelo::platform {

constexpr uint32_t FourCC(const char (&code)[5]) {
  // Through unsigned char, so that codes such as "W00\x80" keep their high bit.
  return (uint32_t{static_cast<unsigned char>(code[0])} << 24) |
         (uint32_t{static_cast<unsigned char>(code[1])} << 16) |
         (uint32_t{static_cast<unsigned char>(code[2])} << 8) |
         uint32_t{static_cast<unsigned char>(code[3])};
}

// The four bytes as characters, unprintable ones included.
inline std::string FourCCToText(uint32_t code) {
  return {static_cast<char>(code >> 24), static_cast<char>(code >> 16),
          static_cast<char>(code >> 8), static_cast<char>(code)};
}

}  // namespace pelo::platform
