#pragma once
// The QuickTime VR instance of a movie that plays inside a movie track, as every
// operation that drives a VR view finds it anew: the VR commands, the back buffer and the
// tweens that turn a view.

#include "host/movie.h"
#include "host/vr.h"

namespace pelo {

class PeloTarget;

// The VR instance of the movie that plays in a movie track (through its child movie's
// controller, for the child's first VR track), or null for any other track.
host::VRInstance* VRInstanceOfTrack(host::Track* track);
// The same for the track the target resolves to.
host::VRInstance* VRInstanceOfTarget(PeloTarget* target);

}  // namespace pelo
