#pragma once

#include "objects/class_description.h"

namespace pelo {

extern const ClassDescription kURLClass;
// The command that makes a Target and a URL and does nothing else.
extern const GlobalCommandTable kURLGlobalCommands;

}  // namespace pelo
