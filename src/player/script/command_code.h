#pragma once
// Command codes as scripts write them: four characters ('W911', 'W00\'), or three
// characters and the last byte in hexadecimal ('W00+0x8E') for a byte no script can type.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelo::player {

std::optional<uint32_t> ParseCommandCode(std::string_view word);

// The hexadecimal form is used for a last byte outside 0x21 to 0x7E and for the bytes
// that would read as a comment or a string ('#', '"'), with uppercase digits.
std::string FormatCommandCode(uint32_t code);

}  // namespace pelo::player
