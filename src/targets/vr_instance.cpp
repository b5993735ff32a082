/*
 * Goes from a movie track to its child movie and that movie's controller, then asks the controller
 * for the instance of the child's first VR track. A missing link anywhere on the way gives null.
 */
#include "targets/vr_instance.h"

#include "host/controller.h"
#include "platform/fourcc.h"
#include "targets/target.h"

namespace pelo {

namespace {

constexpr uint32_t kMovieMedia = platform::FourCC("moov");

}  // namespace

host::VRInstance* VRInstanceOfTrack(host::Track* track) {
  host::Media* media = host::MediaOf(track);
  // The type is checked before AsMovie, so other media end as null here.
  host::MovieMedia* movieMedia = media && media->Type() == kMovieMedia ? media->AsMovie() : nullptr;
  if (!movieMedia) return nullptr;
  host::Movie* child = movieMedia->ChildMovie();
  host::Controller* controller = movieMedia->ChildController();
  if (!child || !controller) return nullptr;
  host::Track* vrTrack = child->FirstVRTrack();
  return vrTrack ? controller->VRInstanceOf(vrTrack) : nullptr;
}

host::VRInstance* VRInstanceOfTarget(PeloTarget* target) {
  return VRInstanceOfTrack(target ? target->ResolveTrack() : nullptr);
}

}  // namespace pelo
