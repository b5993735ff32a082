#pragma once
// The global commands that ask the movie's host and controller: a beep, answers about the
// machine and the component's version, a sprite's event actions run now, and the
// commands that are accepted and do nothing.

#include "objects/class_description.h"

namespace pelo {

extern const GlobalCommandTable kHostCommands;

}  // namespace pelo
