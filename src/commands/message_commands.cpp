// The global commands of messages and object texts. No global command reports an error
// of its own; one that cannot act changes nothing.

#include "commands/message_commands.h"

#include "component/command.h"
#include "objects/text_output.h"
#include "pelo/platform/fourcc.h"
#include "targets/target.h"

namespace pelo {

namespace {

using platform::FourCC;

void SetMessageLevel(Command& command) { command.Context().messageReportLevel = command.Integer(0); }

// Message output into a text track: the track the Target resolves to, kept lines.
// The track keeps its movie: a Target on a track of another movie (an external one, or
// one that a movie track plays) sends the messages there, not to the calling movie's
// track of the same ID.
void SetMessageTrack(Command& command) {
  PeloTarget* target = command.GetObject<PeloTarget>(0);
  TrackRef track = target ? target->ResolveTrackTarget() : TrackRef{};
  if (!track) return;
  ObjectContext& context = command.Context();
  context.messageTrackID = track.track->ID();
  context.messageMovie = host::HostRef<host::Movie>(track.movie);
  context.messageLineCount = command.Integer(1);
}

// The four object text operations: sources and destinations are looked up, never made.
void AppendObjectText(Command& command) { AppendObjectTextToObject(command.LookUpObject(0), command.LookUpObject(1)); }
void AppendString(Command& command) {
  if (std::string_view text = command.Text(0); !text.empty()) AppendTextToObject(text, command.LookUpObject(1));
}
void SetObjectText(Command& command) { SetObjectTextFromObject(command.LookUpObject(0), command.LookUpObject(1)); }
void SetString(Command& command) {
  if (std::string_view text = command.Text(0); !text.empty()) SetObjectTextFromString(text, command.LookUpObject(1));
}

void DebugMessage(Command& command) {
  ObjectContext& context = command.Context();
  if (!command.String(0)) return;
  if (context.messageReportLevel >= message_level::kDebug)
    context.messages.Append(command.String(0));
  else if (context.WithholdsWhileOff(message_level::kDebug))
    context.withheldMessage(command.String(0));
}

const GlobalCommand kRows[] = {
    {FourCC("W006"), "SetMessageLevel", "n", "level", &SetMessageLevel},
    {FourCC("W007"), "SetMessageTrack", "nn", "target line-count", &SetMessageTrack},
    {FourCC("W00J"), "AppendObjectText", "nn", "source-object destination-object", &AppendObjectText},
    {FourCC("W00K"), "AppendString", "sn", "text destination-object", &AppendString},
    {FourCC("W00N"), "SetObjectText", "nn", "source-object destination-object", &SetObjectText},
    {FourCC("W00O"), "SetString", "sn", "text destination-object", &SetString},
    {FourCC("W00U"), "DebugMessage", "s", "text", &DebugMessage},
};

}  // namespace

constexpr GlobalCommandTable kMessageCommands = kRows;

}  // namespace pelo
