#pragma once

namespace pelo_play {

extern const char* const kUsage;
extern const char* const kHelp;  // the usage and the script format

}  // namespace pelo_play
