#pragma once

#include <string>

namespace pelo_play {

extern const char* const kUsage;
// The usage and the script format, with every statement of the statement table.
std::string Help();
// The help as a manual page (roff), and the bash completion of pelo-play; both from the
// statement table, as the help is.
std::string ManPage();
std::string BashCompletion();

}  // namespace pelo_play
