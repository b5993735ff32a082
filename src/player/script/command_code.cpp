/*
 * Converts command codes between script text and a 32-bit number whose top byte is the first
 * character. Reading tells the two forms apart by length alone, four or eight characters, and
 * yields nothing for other input.
 */
#include "player/script/command_code.h"

namespace pelo::player {

namespace {

std::optional<uint8_t> HexDigit(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
  return std::nullopt;
}

uint32_t PackCode(std::string_view firstThree, uint8_t last) {
  uint32_t code = 0;
  // Going through unsigned char stops a byte of 0x80 or more from sign-extending over the bytes
  // already packed.
  for (char c : firstThree) code = (code << 8) | static_cast<unsigned char>(c);
  return (code << 8) | last;
}

bool NeedsHexForm(uint8_t byte) { return byte < 0x21 || byte > 0x7E || byte == '#' || byte == '"'; }

}  // namespace

std::optional<uint32_t> ParseCommandCode(std::string_view word) {
  // Four characters are taken as they are, even a last byte that FormatCommandCode would write in
  // hexadecimal.
  if (word.size() == 4) return PackCode(word.substr(0, 3), static_cast<uint8_t>(word[3]));
  if (word.size() != 8 || word[3] != '+' || word[4] != '0' || (word[5] != 'x' && word[5] != 'X'))
    return std::nullopt;
  std::optional<uint8_t> high = HexDigit(word[6]);
  std::optional<uint8_t> low = HexDigit(word[7]);
  if (!high || !low) return std::nullopt;
  // "W00+0x8E" gives 0x5730308E: three character bytes, then 8 and E joined.
  return PackCode(word.substr(0, 3), static_cast<uint8_t>((*high << 4) | *low));
}

std::string FormatCommandCode(uint32_t code) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::string text = {static_cast<char>(code >> 24), static_cast<char>(code >> 16),
                      static_cast<char>(code >> 8)};
  auto last = static_cast<uint8_t>(code);
  if (!NeedsHexForm(last)) return text + static_cast<char>(last);
  return text + "+0x" + kHexDigits[last >> 4] + kHexDigits[last & 0xF];
}

}  // namespace pelo::player
