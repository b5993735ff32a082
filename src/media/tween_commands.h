#pragma once

#include "objects/class_description.h"

namespace pelo {

extern const ClassDescription kTweenClass;
// Stepping every tween at once.
extern const GlobalCommandTable kTweenGlobalCommands;

}  // namespace pelo
