// The global commands, class letter '0': host queries, message output, bit arithmetic
// on 16-bit values, string helpers and the digest. No global command reports an error
// of its own; one that cannot act changes nothing or writes its fallback value.

#include <md5.h>

#include <cstdio>

#include "component/command.h"
#include "component/command_table.h"
#include "objects/pelo_object.h"
#include "platform/fourcc.h"

namespace pelo {

namespace {

using platform::FourCC;

constexpr int32_t kVersion = 3;
constexpr size_t kMaxHostNameLength = 255;

host::SystemInfo& System(Command& command) { return command.globals.host->GetSystemInfo(); }

void Beep(Command& command) { System(command).Beep(); }

void SetMessageLevel(Command& command) { command.Context().messageReportLevel = command.Integer(0); }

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

void DebugMessage(Command& command) {
  ObjectContext& context = command.Context();
  if (context.messageReportLevel >= message_level::kDebug && command.String(0))
    context.messages.Append(command.String(0));
}

// 16-bit arithmetic. Shifts and bit numbers count modulo 32; the results are 0 to 65535.
uint32_t Low16(int32_t value) { return static_cast<uint32_t>(value) & 0xFFFF; }
uint32_t BitCount(int32_t count) { return static_cast<uint32_t>(count) & 31; }

void ShiftLeft16(Command& command) {
  command.WriteNumber(2, static_cast<float>((Low16(command.Integer(0)) << BitCount(command.Integer(1))) & 0xFFFF));
}

void ShiftRight16(Command& command) {
  command.WriteNumber(2, static_cast<float>(Low16(command.Integer(0)) >> BitCount(command.Integer(1))));
}

// Rotations count modulo 16 with the sign of the count; a negative count gives 0.
uint32_t Rotate16(uint32_t value, int32_t count, bool left) {
  int32_t k = count % 16;
  if (k < 0) return 0;
  if (k == 0) return value;
  uint32_t rotated = left ? (value << k) | (value >> (16 - k)) : (value >> k) | (value << (16 - k));
  return rotated & 0xFFFF;
}

void RotateLeft16(Command& command) {
  command.WriteNumber(2, static_cast<float>(Rotate16(Low16(command.Integer(0)), command.Integer(1), true)));
}

void RotateRight16(Command& command) {
  command.WriteNumber(2, static_cast<float>(Rotate16(Low16(command.Integer(0)), command.Integer(1), false)));
}

void And16(Command& command) { command.WriteNumber(2, static_cast<float>(Low16(command.Integer(0) & command.Integer(1)))); }

void Or16(Command& command) { command.WriteNumber(2, static_cast<float>(Low16(command.Integer(0) | command.Integer(1)))); }

void Not16(Command& command) { command.WriteNumber(1, static_cast<float>(Low16(~command.Integer(0)))); }

void Xor16(Command& command) { command.WriteNumber(2, static_cast<float>(Low16(command.Integer(0) ^ command.Integer(1)))); }

void SetBit16(Command& command) {
  uint32_t value = static_cast<uint32_t>(command.Integer(0)) | (1u << BitCount(command.Integer(1)));
  command.WriteNumber(2, static_cast<float>(value & 0xFFFF));
}

void ClearBit16(Command& command) {
  uint32_t value = static_cast<uint32_t>(command.Integer(0)) & ~(1u << BitCount(command.Integer(1)));
  command.WriteNumber(2, static_cast<float>(value & 0xFFFF));
}

void TestBit16(Command& command) {
  bool set = (Low16(command.Integer(0)) >> BitCount(command.Integer(1))) & 1;
  command.WriteNumber(2, set ? 1.0f : 0.0f);
}

void GetCharCode(Command& command) {
  const char* text = command.String(0);
  int32_t index = command.Integer(1);
  float code = -1;
  if (text && index >= 0 && static_cast<size_t>(index) < std::char_traits<char>::length(text))
    code = static_cast<int8_t>(text[index]);
  command.WriteNumber(2, code);
}

void SetCharCode(Command& command) {
  if (!command.strings[0]) return;
  std::string text = command.String(0);  // up to its first NUL
  int32_t index = command.Integer(1);
  if (index < 0 || static_cast<size_t>(index) >= text.size()) return;
  text[index] = static_cast<char>(command.Integer(2) & 0xFF);
  command.WriteString(3, text);
}

void GetSystemLanguage(Command& command) {
  command.WriteNumber(0, static_cast<float>(System(command).SystemScriptLanguage()));
}

// Accepted with its parameters evaluated, and ignored.
void Ignore(Command&) {}

void GetMD5(Command& command) {
  const char* text = command.String(0);
  std::string_view bytes = text ? text : "";
  MD5_CTX context;
  MD5Init(&context);
  MD5Update(&context, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  uint8_t digest[MD5_DIGEST_LENGTH];
  MD5Final(digest, &context);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (uint8_t byte : digest) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xF];
  }
  command.WriteString(1, hex);
}

// Every global command in code order; a null method belongs to a subsystem that is not
// built yet ('W00H' is no command at all).
const GlobalCommand kGlobalCommands[] = {
    {FourCC("W001"), "", Beep},
    {FourCC("W002"), "", nullptr},         // SaveCookies
    {FourCC("W003"), "", nullptr},         // LoadCookies
    {FourCC("W004"), "ssn", nullptr},      // SetCookie
    {FourCC("W005"), "ssn", nullptr},      // GetCookie
    {FourCC("W006"), "n", SetMessageLevel},
    {FourCC("W007"), "nn", nullptr},       // SetMessageTrack
    {FourCC("W008"), "nnnnn", nullptr},    // PrintTrack
    {FourCC("W009"), "nn", nullptr},       // StartEvent
    {FourCC("W00:"), "n", nullptr},        // StopEvent
    {FourCC("W00;"), "nn", nullptr},       // GetRunningEvent
    {FourCC("W00<"), "n", nullptr},        // GetRunningEvents
    {FourCC("W00="), "nnn", nullptr},      // NewTrack
    {FourCC("W00>"), "nnnnn", nullptr},    // ReplaceSample
    {FourCC("W00?"), "nnnnn", nullptr},    // InsertSample
    {FourCC("W00@"), "nn", nullptr},       // StretchTrackEnd
    {FourCC("W00A"), "nnn", nullptr},      // DeleteSegment
    {FourCC("W00B"), "n", GetProcessorSpeed},
    {FourCC("W00C"), "nn", nullptr},       // GetVideoFrameRate
    {FourCC("W00D"), "n", ReturnZero},
    {FourCC("W00E"), "n", GetFreeDiskSpace},
    {FourCC("W00F"), "", nullptr},         // StepTweens
    {FourCC("W00G"), "n", GetHostName},
    {FourCC("W00I"), "n", GetVersion},
    {FourCC("W00J"), "nn", nullptr},       // AppendObjectText
    {FourCC("W00K"), "sn", nullptr},       // AppendString
    {FourCC("W00L"), "nnnnnn", nullptr},   // FindCollisions
    {FourCC("W00M"), "nnnn", nullptr},     // PrintMovie
    {FourCC("W00N"), "nn", nullptr},       // SetObjectText
    {FourCC("W00O"), "sn", nullptr},       // SetString
    {FourCC("W00P"), "n", nullptr},        // TriggerEvent
    {FourCC("W00Q"), "nn", nullptr},       // ConcatMatrix
    {FourCC("W00R"), "nn", nullptr},       // CopyGraphicsMode
    {FourCC("W00S"), "nn", nullptr},       // CopyMatrix
    {FourCC("W00T"), "nnn", nullptr},      // AreDisjoint
    {FourCC("W00U"), "s", DebugMessage},
    {FourCC("W00V"), "nsnn", nullptr},     // SaveCookiesToTrack
    {FourCC("W00W"), "nsn", nullptr},      // LoadCookiesFromTrack
    {FourCC("W00X"), "nnn", nullptr},      // NoOperation
    {FourCC("W00Y"), "nnnn", nullptr},     // SetImagingProperty
    {FourCC("W00Z"), "nnnn", nullptr},     // GetImagingProperty
    {FourCC("W00["), "nn", nullptr},       // TriggerHotSpot
    {FourCC("W00\\"), "nnnnn", nullptr},   // PointToAngles
    {FourCC("W00]"), "nnnnn", nullptr},    // CoordToAngles
    {FourCC("W00^"), "nffnn", nullptr},    // AnglesToCoord
    {FourCC("W00_"), "nn", nullptr},       // GetVisibleHotSpots
    {FourCC("W00`"), "nnff", nullptr},     // SetConstraints
    {FourCC("W00a"), "nnn", nullptr},      // GetHotSpotRegion
    {FourCC("W00b"), "nnnnnn", nullptr},   // SetBackBufferPicture
    {FourCC("W00c"), "nnnnnn", nullptr},   // SetBackBufferTrack
    {FourCC("W00d"), "nn", nullptr},       // RemoveBackBufferImage
    {FourCC("W00e"), "nnn", ShiftLeft16},
    {FourCC("W00f"), "nnn", ShiftRight16},
    {FourCC("W00g"), "nnn", RotateLeft16},
    {FourCC("W00h"), "nnn", RotateRight16},
    {FourCC("W00i"), "nnn", And16},
    {FourCC("W00j"), "nnn", Or16},
    {FourCC("W00k"), "nn", Not16},
    {FourCC("W00l"), "nnn", Xor16},
    {FourCC("W00m"), "nnn", SetBit16},
    {FourCC("W00n"), "nnn", ClearBit16},
    {FourCC("W00o"), "nnn", TestBit16},
    {FourCC("W00p"), "nnn", nullptr},      // GetHotSpotName
    {FourCC("W00q"), "nnn", nullptr},      // GetHotSpotComment
    {FourCC("W00r"), "nnn", nullptr},      // GetNodeName
    {FourCC("W00s"), "nnn", nullptr},      // GetNodeComment
    {FourCC("W00t"), "nnn", nullptr},      // GetHotSpotCount
    {FourCC("W00u"), "nn", nullptr},       // GetNodeCount
    {FourCC("W00v"), "nnn", nullptr},      // GetHotSpotID
    {FourCC("W00w"), "nnn", nullptr},      // GetNodeID
    {FourCC("W00x"), "nnnn", nullptr},     // EnableHotSpot
    {FourCC("W00y"), "snn", GetCharCode},
    {FourCC("W00z"), "snnn", SetCharCode},
    {FourCC("W00{"), "n", GetSystemLanguage},
    {FourCC("W00|"), "nn", nullptr},       // SetMouseClickHysteresis
    {FourCC("W00}"), "nn", nullptr},       // GetMouseClickHysteresis
    {FourCC("W00~"), "nn", nullptr},       // SetMouseClickTimeout
    {FourCC("W00\x7f"), "nn", nullptr},    // GetMouseClickTimeout
    {FourCC("W00\x80"), "nn", nullptr},    // SetPanTiltSpeed
    {FourCC("W00\x81"), "nn", nullptr},    // GetPanTiltSpeed
    {FourCC("W00\x82"), "nn", nullptr},    // SetZoomSpeed
    {FourCC("W00\x83"), "nn", nullptr},    // GetZoomSpeed
    {FourCC("W00\x84"), "nn", nullptr},    // SetTranslateOnMouseDown
    {FourCC("W00\x85"), "nn", nullptr},    // GetTranslateOnMouseDown
    {FourCC("W00\x86"), "nf", nullptr},    // SetMouseMotionScale
    {FourCC("W00\x87"), "nn", nullptr},    // GetMouseMotionScale
    {FourCC("W00\x88"), "nn", nullptr},    // SetNudgeMode
    {FourCC("W00\x89"), "nn", nullptr},    // GetNudgeMode
    {FourCC("W00\x8a"), "nnn", nullptr},   // SetTransitionProperty
    {FourCC("W00\x8b"), "nnnfff", nullptr},  // SwingTo
    {FourCC("W00\x8c"), "sn", Ignore},
    {FourCC("W00\x8d"), "s", Ignore},
    {FourCC("W00\x8e"), "sn", GetMD5},
    {FourCC("W00\x8f"), "sn", ReturnZeroAt<1>},
    {FourCC("W00\x90"), "snnn", ReturnZeroAt<3>},
    {FourCC("W00\x91"), "sn", ReturnZeroAt<1>},
    {FourCC("W00\x92"), "nn", nullptr},    // GetTrackFrameRate
};

void RunGlobalCommand(Command& command) {
  for (const auto& row : kGlobalCommands) {
    if (row.code != command.code) continue;
    if (row.run) row.run(command);
    return;
  }
}

}  // namespace

const CommandCategory& GlobalCommands() {
  static const CommandCategory category{'0', 0, RunGlobalCommand, RowsOf(kGlobalCommands)};
  return category;
}

}  // namespace pelo
