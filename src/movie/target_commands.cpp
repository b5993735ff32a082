// The Target class's command codes and their parameter signatures. The class itself
// is not built yet: the dispatcher knows these codes, and their category handler
// arrives with the class.

#include "component/command_table.h"
#include "platform/fourcc.h"

namespace pelo {

using platform::FourCC;

const CommandCategory& TargetCommands() {
  static const CommandCategory category{'3', FourCC("Wtrg"), nullptr, {
    {FourCC("W311"), "nn"},  // SetTrackOfIndex
    {FourCC("W312"), "nn"},  // SetTrackOfID
    {FourCC("W313"), "ns"},  // SetTrackNamed
    {FourCC("W314"), "nnn"},  // SetIndexedTrackOfType
    {FourCC("W315"), "nn"},  // SetSpriteOfID
    {FourCC("W316"), "nn"},  // SetSpriteOfIndex
    {FourCC("W317"), "ns"},  // SetSpriteNamed
    {FourCC("W318"), "nn"},  // SetEventID
    {FourCC("W319"), "ns"},  // SetMovieNamed
    {FourCC("W31:"), "nn"},  // SetMovieID
    {FourCC("W31;"), "nn"},  // SetTweenID
    {FourCC("W31<"), "nn"},  // CanResolve
    {FourCC("W31="), "nn"},  // GetIndexOfTrack
    {FourCC("W31>"), "nn"},  // GetIDOfTrack
    {FourCC("W31?"), "nn"},  // GetTypeOfTrack
    {FourCC("W31@"), "nn"},  // GetIndexOfType
    {FourCC("W31A"), "nn"},  // GetIDOfSprite
    {FourCC("W31B"), "nn"},  // GetIndexOfSprite
    {FourCC("W31C"), "nn"},  // GetEventID
    {FourCC("W31D"), "nn"},  // GetTweenID
    {FourCC("W31E"), "nn"},  // GetIDOfMovie
    {FourCC("W31F"), "nn"},  // GetNameOfTrack
    {FourCC("W31G"), "nn"},  // GetNameOfSprite
    {FourCC("W31H"), "nn"},  // GetNameOfMovie
    {FourCC("W31I"), "nn"},  // SetMovieTarget
  }};
  return category;
}

}  // namespace pelo
