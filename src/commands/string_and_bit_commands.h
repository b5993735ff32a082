#pragma once
// The global commands of strings and bits: 16-bit shifts, rotations and bit operations,
// character codes of a string, and a string's MD5 digest.

#include "objects/class_description.h"

namespace pelo {

extern const GlobalCommandTable kStringAndBitCommands;

}  // namespace pelo
