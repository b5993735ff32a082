#pragma once
// The global commands, class letter '0': host queries, message output, bit arithmetic,
// string helpers, the digest, and what acts on the movie as a whole.

#include <span>

#include "objects/class_description.h"

namespace pelo {

std::span<const GlobalCommand> GlobalCommands();

}  // namespace pelo
