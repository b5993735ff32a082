// The global commands that ask the movie's host and controller. None reports an error of
// its own; one that cannot act changes nothing or writes its fallback value.

#include "commands/host_commands.h"

#include <optional>
#include <string>

#include "component/command.h"
#include "platform/fourcc.h"
#include "targets/target.h"

namespace pelo {

namespace {

using platform::FourCC;

constexpr int32_t kVersion = 3;
constexpr size_t kMaxHostNameLength = 255;

host::SystemInfo& System(Command& command) { return command.globals.host->GetSystemInfo(); }

void Beep(Command& command) { System(command).Beep(); }

void GetProcessorSpeed(Command& command) {
  // The system reports the speed as a 16-bit signed number of MHz.
  command.WriteNumber(0, static_cast<int16_t>(System(command).ProcessorSpeedMHz()));
}

void ReturnZero(Command& command) { command.WriteNumber(0, 0); }

// The variants that take a string first and return zero in their last parameter.
template <int kResult>
void ReturnZeroAt(Command& command) {
  command.WriteNumber(kResult, 0);
}

void GetFreeDiskSpace(Command& command) {
  std::optional<uint64_t> bytes = System(command).FreeDiskBytes();
  command.WriteNumber(0, bytes ? static_cast<float>(*bytes / 1024) : 0.0f);
}

void GetHostName(Command& command) {
  std::optional<std::string> name = System(command).HostProcessName();
  if (name) command.WriteString(0, std::string_view(*name).substr(0, kMaxHostNameLength));
}

void GetVersion(Command& command) { command.WriteNumber(0, kVersion); }

void GetSystemLanguage(Command& command) {
  command.WriteNumber(0, static_cast<float>(System(command).SystemScriptLanguage()));
}

// Accepted with its parameters evaluated, and ignored.
void Ignore(Command&) {}

// Runs the sprite's actions for the target's event now.
void TriggerEvent(Command& command) {
  auto* target = As<PeloTarget>(command.LookUpObject(0));
  host::Track* track = target ? target->ResolveTrack() : nullptr;
  host::Media* media = host::MediaOf(track);
  if (!media || !command.target.controller) return;
  const int32_t sprite = target->ResolveSpriteTarget();
  RunSpriteEventActions(*command.target.controller, *track, sprite, target->ResolveEventID());
}

const GlobalCommand kRows[] = {
    {FourCC("W001"), "Beep", "", &Beep},
    {FourCC("W00B"), "GetProcessorSpeed", "n", &GetProcessorSpeed},
    {FourCC("W00D"), "ReturnZero", "n", &ReturnZero},
    {FourCC("W00E"), "GetFreeDiskSpace", "n", &GetFreeDiskSpace},
    {FourCC("W00G"), "GetHostName", "n", &GetHostName},
    {FourCC("W00I"), "GetVersion", "n", &GetVersion},
    {FourCC("W00P"), "TriggerEvent", "n", &TriggerEvent},
    {FourCC("W00{"), "GetSystemLanguage", "n", &GetSystemLanguage},
    {FourCC("W00\x8c"), "Ignore", "sn", &Ignore},
    {FourCC("W00\x8d"), "Ignore", "s", &Ignore},
    {FourCC("W00\x8f"), "ReturnZero", "sn", &ReturnZeroAt<1>},
    {FourCC("W00\x90"), "ReturnZero", "snnn", &ReturnZeroAt<3>},
    {FourCC("W00\x91"), "ReturnZero", "sn", &ReturnZeroAt<1>},
};

}  // namespace

constexpr GlobalCommandTable kHostCommands = kRows;

}  // namespace pelo
