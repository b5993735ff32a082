#pragma once

#include "objects/class_description.h"

namespace pelo {

// Starting and stopping events, the running ones, and print jobs.
extern const GlobalCommandTable kEventGlobalCommands;

}  // namespace pelo
