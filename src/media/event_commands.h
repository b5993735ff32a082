#pragma once

#include "objects/class_description.h"

namespace pelo {

extern const ClassDescription kEventClass;
// Starting and stopping events, and the running ones.
extern const GlobalCommandTable kEventGlobalCommands;

}  // namespace pelo
