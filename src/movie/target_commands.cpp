// The Target class as the component knows it before the class is built: its identity
// and its commands, whose parameters are evaluated and which reach no handler yet.

#include "movie/target_commands.h"

#include "platform/fourcc.h"

namespace pelo {

namespace {

using platform::FourCC;

// The codes run in character order from '1' to 'I', so ':' to '@' fill the places between '9' and
// 'A', and the '?' in "W31?" is one of those characters, not the class letter placeholder of the
// generic commands. The third character is '1' here and '0' there, which keeps the two sets apart.
// Each signature begins with the object's own ID, so "ns" is that ID and one text.
const ClassCommand<PendingObject> kTargetCommands[] = {
    {FourCC("W311"), "SetTrackOfIndex", "nn", nullptr},
    {FourCC("W312"), "SetTrackOfID", "nn", nullptr},
    {FourCC("W313"), "SetTrackNamed", "ns", nullptr},
    {FourCC("W314"), "SetIndexedTrackOfType", "nnn", nullptr},
    {FourCC("W315"), "SetSpriteOfID", "nn", nullptr},
    {FourCC("W316"), "SetSpriteOfIndex", "nn", nullptr},
    {FourCC("W317"), "SetSpriteNamed", "ns", nullptr},
    {FourCC("W318"), "SetEventID", "nn", nullptr},
    {FourCC("W319"), "SetMovieNamed", "ns", nullptr},
    {FourCC("W31:"), "SetMovieID", "nn", nullptr},
    {FourCC("W31;"), "SetTweenID", "nn", nullptr},
    {FourCC("W31<"), "CanResolve", "nn", nullptr},
    {FourCC("W31="), "GetIndexOfTrack", "nn", nullptr},
    {FourCC("W31>"), "GetIDOfTrack", "nn", nullptr},
    {FourCC("W31?"), "GetTypeOfTrack", "nn", nullptr},
    {FourCC("W31@"), "GetIndexOfType", "nn", nullptr},
    {FourCC("W31A"), "GetIDOfSprite", "nn", nullptr},
    {FourCC("W31B"), "GetIndexOfSprite", "nn", nullptr},
    {FourCC("W31C"), "GetEventID", "nn", nullptr},
    {FourCC("W31D"), "GetTweenID", "nn", nullptr},
    {FourCC("W31E"), "GetIDOfMovie", "nn", nullptr},
    {FourCC("W31F"), "GetNameOfTrack", "nn", nullptr},
    {FourCC("W31G"), "GetNameOfSprite", "nn", nullptr},
    {FourCC("W31H"), "GetNameOfMovie", "nn", nullptr},
    {FourCC("W31I"), "SetMovieTarget", "nn", nullptr},
};

}  // namespace

// The letter '3' is also the second character of each code in the table, so the two change
// together. The equal strings are separate fields: PeloNumber passes nullptr for the first.
constexpr ClassDescription kTargetClass = DescribePendingClass(
    {'3', FourCC("Wtrg"), 0x12, "Target", "Target", "TARGET::", 1}, kTargetCommands);

}  // namespace pelo
