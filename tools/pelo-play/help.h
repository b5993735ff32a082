#pragma once

#include <string>

namespace pelo_play {

extern const char* const kUsage;
// The usage and the script format, with every statement of the statement table.
std::string Help();

}  // namespace pelo_play
