#pragma once
// The global cookie commands: the store saved and loaded, a number kept as a cookie and
// read back, and one application's cookies copied into a text track and back.

#include "objects/class_description.h"

namespace pelo {

extern const GlobalCommandTable kCookieCommands;

}  // namespace pelo
