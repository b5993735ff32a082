#pragma once
// The global commands that drive a QuickTime VR movie playing inside a movie track: its
// interaction and imaging properties, constraints, transitions and swings, hot spots, and
// the names and comments of its nodes and hot spots. Each takes a Target naming the movie
// track; without a VR instance a setter does nothing and a getter writes its fallback.

#include "objects/class_description.h"
#include "targets/vr_instance.h"

namespace pelo {

extern const GlobalCommandTable kVRCommands;

}  // namespace pelo
