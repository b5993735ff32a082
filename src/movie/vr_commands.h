#pragma once
// The global commands that drive a QuickTime VR movie playing inside a movie track: its
// interaction and imaging properties, constraints, transitions and swings, hot spots, and
// the names and comments of its nodes and hot spots. Each takes a Target naming the movie
// track; without a VR instance a setter does nothing and a getter writes its fallback.

#include "host/vr.h"
#include "objects/class_description.h"

namespace pelo {

class PeloTarget;

// The VR instance of the movie that plays in a movie track (through its child movie's
// controller, for the child's first VR track), or null for any other track.
host::VRInstance* VRInstanceOfTrack(host::Track* track);
// The same for the track the target resolves to.
host::VRInstance* VRInstanceOfTarget(PeloTarget* target);

extern const GlobalCommandTable kVRCommands;

}  // namespace pelo
