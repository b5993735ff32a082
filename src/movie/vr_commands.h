#pragma once
// The global commands that drive a QuickTime VR movie playing inside a movie track: its
// interaction and imaging properties, constraints, transitions and swings, hot spots, and
// the names and comments of its nodes and hot spots. Each takes a Target naming the movie
// track; without a VR instance a setter does nothing and a getter writes its fallback.

#include "host/vr.h"

namespace pelo {

struct Command;
class PeloTarget;

// The VR instance of the movie that plays in a movie track (through its child movie's
// controller, for the child's first VR track), or null for any other track.
host::VRInstance* VRInstanceOfTrack(host::Track* track);
// The same for the track the target resolves to.
host::VRInstance* VRInstanceOfTarget(PeloTarget* target);

namespace vr_command {

void SetMouseClickHysteresis(Command& command);
void GetMouseClickHysteresis(Command& command);
void SetMouseClickTimeout(Command& command);
void GetMouseClickTimeout(Command& command);
void SetPanTiltSpeed(Command& command);
void GetPanTiltSpeed(Command& command);
void SetZoomSpeed(Command& command);
void GetZoomSpeed(Command& command);
void SetTranslateOnMouseDown(Command& command);
void GetTranslateOnMouseDown(Command& command);
void SetMouseMotionScale(Command& command);
void GetMouseMotionScale(Command& command);
void SetNudgeMode(Command& command);
void GetNudgeMode(Command& command);
void SetImagingProperty(Command& command);
void GetImagingProperty(Command& command);
void SetConstraints(Command& command);
void SetTransitionProperty(Command& command);
void SwingTo(Command& command);
void EnableHotSpot(Command& command);
void TriggerHotSpot(Command& command);
void GetVisibleHotSpots(Command& command);
void GetHotSpotRegion(Command& command);
void PointToAngles(Command& command);
void CoordToAngles(Command& command);
void AnglesToCoord(Command& command);
void GetNodeCount(Command& command);
void GetNodeID(Command& command);
void GetHotSpotCount(Command& command);
void GetHotSpotID(Command& command);
void GetNodeName(Command& command);
void GetNodeComment(Command& command);
void GetHotSpotName(Command& command);
void GetHotSpotComment(Command& command);

}  // namespace vr_command
}  // namespace pelo
