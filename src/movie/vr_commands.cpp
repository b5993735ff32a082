/*
 * Implements the VR commands as small handlers that a table ties to their codes. A handler finds
 * the VR instance through the Target in argument 0, reads its inputs by position, calls the
 * instance and writes results to the positions after the inputs. The interaction commands share
 * one setter and one getter, steered by a property description. Questions about nodes and hot spot
 * texts fetch an atom container from the instance and leave its reading to the atom functions.
 * Nothing is kept here between calls, so containers are fetched anew for each command.
 */
#include "movie/vr_commands.h"

#include <cmath>
#include <optional>
#include <string>

#include "collections/list.h"
#include "component/command.h"
#include "geometry/region.h"
#include "movie/vr_atoms.h"
#include "platform/fourcc.h"
#include "targets/target.h"

namespace pelo {

namespace {

using platform::FourCC;

// The swing transition and its speed property share the number 1 without clashing, because they
// are passed as different arguments: first the transition, then the property of it.
constexpr uint32_t kSwingTransition = 1;
constexpr uint32_t kTransitionSpeed = 1;
constexpr uint32_t kTransitionDirection = 2;
constexpr int32_t kUpdateStreamMode = 1;
constexpr int32_t kCurrentMode = 0;
// Stands in for the node ID in the commands that take none: the hot spot ID, name and comment
// getters.
constexpr int32_t kCurrentNode = 0;

// The interaction properties the commands reach, with the value each gives without a VR
// instance.
enum class ValueKind { kShort, kLong, kBoolean, kFloat };
// The kind decides both how a setter narrows its argument and how a getter converts the answer.
// The fallback is a float whatever the kind, since it is written as a number.
struct InteractionProperty {
  uint32_t number;
  ValueKind kind;
  float fallback;
};
constexpr InteractionProperty kMouseClickHysteresis{1, ValueKind::kShort, 2};
constexpr InteractionProperty kMouseClickTimeout{2, ValueKind::kLong, 30};
constexpr InteractionProperty kPanTiltSpeed{3, ValueKind::kLong, 5};
constexpr InteractionProperty kZoomSpeed{4, ValueKind::kLong, 5};
constexpr InteractionProperty kTranslateOnMouseDown{101, ValueKind::kBoolean, 0};
constexpr InteractionProperty kMouseMotionScale{102, ValueKind::kFloat, 180.0f};
constexpr InteractionProperty kNudgeMode{103, ValueKind::kLong, 2};

// Gives null when there is no VR instance, so each caller tests the result before using it.
host::VRInstance* VROf(Command& command) { return VRInstanceOfTarget(command.GetObject<PeloTarget>(0)); }

void SetInteraction(Command& command, const InteractionProperty& property) {
  host::VRInstance* vr = VROf(command);
  if (!vr) return;
  switch (property.kind) {
    case ValueKind::kShort:
      // Only the low 16 bits survive, read as signed: 70000 is passed on as 4464.
      vr->SetInteractionInteger(property.number, static_cast<int16_t>(command.Integer(1)));
      break;
    case ValueKind::kLong:
      vr->SetInteractionInteger(property.number, command.Integer(1));
      break;
    case ValueKind::kBoolean:  // the low byte is the boolean
      // 256 has a zero low byte and so counts as false, while 257 counts as true.
      vr->SetInteractionInteger(property.number, (command.Integer(1) & 0xFF) != 0 ? 1 : 0);
      break;
    case ValueKind::kFloat:
      vr->SetInteractionFloat(property.number, command.Float(1));
      break;
  }
}

// The fallback is written both when there is no instance and when the instance gives no value for
// the property. A boolean that was read leaves early through WriteTruth; everything else, a
// boolean's fallback included, ends in the WriteNumber at the bottom.
void GetInteraction(Command& command, const InteractionProperty& property) {
  host::VRInstance* vr = VROf(command);
  float value = property.fallback;
  if (vr) {
    if (property.kind == ValueKind::kFloat) {
      value = vr->GetInteractionFloat(property.number).value_or(property.fallback);
    } else if (std::optional<int32_t> number = vr->GetInteractionInteger(property.number)) {
      if (property.kind == ValueKind::kBoolean) {
        command.WriteTruth(1, *number != 0);
        return;
      }
      // A short is cut to its low 16 bits before it becomes a float, so 65538 reads as 2. A long
      // above 16,777,216 may be rounded, as a float holds 24 significant bits.
      value = property.kind == ValueKind::kShort ? static_cast<int16_t>(*number) : static_cast<float>(*number);
    }
  }
  command.WriteNumber(1, value);
}

// Two results, as the angle and coordinate conversions give them.
void WritePair(Command& command, int first, std::optional<std::pair<float, float>> values, bool truncate) {
  // A missing pair writes 0 to both positions, so the script's results are set in either case.
  float a = values ? values->first : 0;
  float b = values ? values->second : 0;
  // Truncation goes toward zero, so -12.7 becomes -12. Infinities and NaN have no whole value and
  // become 0.
  if (truncate) {
    // An integer has no negative zero: adding 0 turns a -0 that truncation left into 0.
    a = std::isfinite(a) ? std::trunc(a) + 0.0f : 0;
    b = std::isfinite(b) ? std::trunc(b) + 0.0f : 0;
  }
  command.WriteNumber(first, a);
  command.WriteNumber(first + 1, b);
}

// No instance and no information for the node both come back as nothing. GetHotSpotID has to tell
// these two apart and therefore does not use this helper.
std::optional<platform::AtomContainer> NodeOf(Command& command, int32_t nodeID) {
  host::VRInstance* vr = VROf(command);
  return vr ? vr->NodeInformation(nodeID) : std::nullopt;
}

// The setters and getters from here to GetNudgeMode differ only in the property they name; ranges
// are not checked in this layer.
void SetMouseClickHysteresis(Command& command) { SetInteraction(command, kMouseClickHysteresis); }
void GetMouseClickHysteresis(Command& command) { GetInteraction(command, kMouseClickHysteresis); }
void SetMouseClickTimeout(Command& command) { SetInteraction(command, kMouseClickTimeout); }
void GetMouseClickTimeout(Command& command) { GetInteraction(command, kMouseClickTimeout); }
void SetPanTiltSpeed(Command& command) { SetInteraction(command, kPanTiltSpeed); }
void GetPanTiltSpeed(Command& command) { GetInteraction(command, kPanTiltSpeed); }
void SetZoomSpeed(Command& command) { SetInteraction(command, kZoomSpeed); }
void GetZoomSpeed(Command& command) { GetInteraction(command, kZoomSpeed); }
void SetTranslateOnMouseDown(Command& command) { SetInteraction(command, kTranslateOnMouseDown); }
void GetTranslateOnMouseDown(Command& command) { GetInteraction(command, kTranslateOnMouseDown); }
void SetMouseMotionScale(Command& command) { SetInteraction(command, kMouseMotionScale); }
void GetMouseMotionScale(Command& command) { GetInteraction(command, kMouseMotionScale); }
void SetNudgeMode(Command& command) { SetInteraction(command, kNudgeMode); }
void GetNudgeMode(Command& command) { GetInteraction(command, kNudgeMode); }

// Argument 1 is passed first and signed, argument 2 is the unsigned property number, and argument
// 3 is the new value.
void SetImagingProperty(Command& command) {
  if (host::VRInstance* vr = VROf(command))
    vr->SetImagingProperty(command.Integer(1), command.Unsigned(2), command.Integer(3));
}

void GetImagingProperty(Command& command) {
  host::VRInstance* vr = VROf(command);
  std::optional<int32_t> value = vr ? vr->GetImagingProperty(command.Integer(1), command.Unsigned(2)) : std::nullopt;
  command.WriteNumber(3, static_cast<float>(value.value_or(0)));
}

// The first argument is cut to 16 unsigned bits, so 65536 would arrive as 0; the two limits go
// through as floats.
void SetConstraints(Command& command) {
  if (host::VRInstance* vr = VROf(command))
    vr->SetConstraints(static_cast<uint16_t>(command.Integer(1)), command.Float(2), command.Float(3));
}

// The script chooses the property but not the transition. Speed and direction set here last only
// until the next SwingTo, which sets both again.
void SetTransitionProperty(Command& command) {
  if (host::VRInstance* vr = VROf(command))
    vr->SetTransitionProperty(kSwingTransition, command.Unsigned(1), command.Integer(2));
}

// The order of the calls is the swing's: inside one update stream, with the swing
// transition enabled only for it.
void SwingTo(Command& command) {
  host::VRInstance* vr = VROf(command);
  // Leaving here, before the stream opens, keeps the begin and end calls paired; nothing below
  // returns early.
  if (!vr) return;
  vr->BeginUpdateStream(kUpdateStreamMode);
  vr->EnableTransition(kSwingTransition, true);
  // The script gives direction in argument 1 and speed in argument 2, so the two reads are crossed
  // on purpose. Both are set before the view changes that they are to govern.
  vr->SetTransitionProperty(kSwingTransition, kTransitionSpeed, command.Integer(2));
  vr->SetTransitionProperty(kSwingTransition, kTransitionDirection, command.Integer(1));
  vr->SetPanAngle(command.Float(3));
  vr->SetTiltAngle(command.Float(4));
  vr->SetFieldOfView(command.Float(5));
  vr->EndUpdateStream();
  // The transition has to be still enabled when this update runs; it is switched off afterwards so
  // that later view changes do not swing.
  vr->Update(kCurrentMode);
  vr->EnableTransition(kSwingTransition, false);
}

void EnableHotSpot(Command& command) {
  // As with the boolean properties, only the low byte of argument 3 counts: 256 disables the hot
  // spot.
  if (host::VRInstance* vr = VROf(command))
    vr->EnableHotSpot(command.Unsigned(1), command.Unsigned(2), (command.Integer(3) & 0xFF) != 0);
}

void TriggerHotSpot(Command& command) {
  if (host::VRInstance* vr = VROf(command)) vr->TriggerHotSpot(command.Integer(1));
}

// The list is emptied whether or not there is a VR movie.
void GetVisibleHotSpots(Command& command) {
  PeloTarget* target = command.GetObject<PeloTarget>(0);
  PeloList* list = command.GetObject<PeloList>(1);
  if (!target || !list) return;
  // Clearing comes before the instance lookup, so that a script never finds IDs from an earlier
  // call in the list. This is also why the Target is fetched here and not through VROf.
  list->ClearList();
  host::VRInstance* vr = VRInstanceOfTarget(target);
  if (!vr) return;
  // Each ID is appended at the end, which keeps the order the instance gives.
  for (int32_t id : vr->VisibleHotSpots()) list->AddNumberAt(PeloList::kLastPosition, static_cast<float>(id));
}

// The Region takes a copy of the hot spot's region; without one it stays as it was.
void GetHotSpotRegion(Command& command) {
  host::VRInstance* vr = VROf(command);
  PeloRegion* region = command.GetObject<PeloRegion>(2);
  if (!vr || !region) return;
  // The region is moved out of the local optional, which is not used again.
  if (std::optional<platform::Region> shape = vr->HotSpotRegion(command.Integer(1))) region->SetShape(*std::move(shape));
}

void PointToAngles(Command& command) {
  host::VRInstance* vr = VROf(command);
  // The Point is filled with argument 2 first and argument 1 second, the reverse of the script's
  // order, and each is cut to 16 bits.
  platform::Point point{static_cast<int16_t>(command.Integer(2)), static_cast<int16_t>(command.Integer(1))};
  WritePair(command, 3, vr ? vr->PointToAngles(point) : std::nullopt, false);
}

// Unlike PointToAngles, this passes the arguments in their own order and as floats, without the
// 16-bit cut. The angles keep their fractions.
void CoordToAngles(Command& command) {
  host::VRInstance* vr = VROf(command);
  auto x = static_cast<float>(command.Integer(1));
  auto y = static_cast<float>(command.Integer(2));
  WritePair(command, 3, vr ? vr->CoordToAngles(x, y) : std::nullopt, false);
}

void AnglesToCoord(Command& command) {
  host::VRInstance* vr = VROf(command);
  // The only conversion that truncates, as it answers with whole coordinates instead of angles.
  WritePair(command, 3, vr ? vr->AnglesToCoord(command.Float(1), command.Float(2)) : std::nullopt, true);
}

void GetNodeCount(Command& command) {
  host::VRInstance* vr = VROf(command);
  // A missing instance and missing world information both lead to a count of 0.
  std::optional<platform::AtomContainer> world = vr ? vr->WorldInformation() : std::nullopt;
  command.WriteNumber(1, static_cast<float>(world ? vr::NodeCount(*world) : 0));
}

void GetNodeID(Command& command) {
  host::VRInstance* vr = VROf(command);
  std::optional<platform::AtomContainer> world = vr ? vr->WorldInformation() : std::nullopt;
  // The index counts from 1 here, while GetHotSpotID counts from 0.
  command.WriteNumber(2, static_cast<float>(world ? vr::NodeIDAt(*world, command.Integer(1)) : 0));
}

void GetHotSpotCount(Command& command) {
  std::optional<platform::AtomContainer> node = NodeOf(command, command.Integer(1));
  command.WriteNumber(2, static_cast<float>(node ? vr::HotSpotCount(*node) : 0));
}

// From 0, among the current node's hot spots: -1 past them, 0 without a VR movie.
void GetHotSpotID(Command& command) {
  host::VRInstance* vr = VROf(command);
  float id = 0;
  if (vr) {
    std::optional<platform::AtomContainer> node = vr->NodeInformation(kCurrentNode);
    // Missing node information gives an empty list, so every index then answers -1, not the 0 of a
    // missing instance.
    std::vector<int32_t> ids = node ? vr::HotSpotIDs(*node) : std::vector<int32_t>();
    int32_t index = command.Integer(1);
    // With the IDs 5 and 9, index 0 gives 5, index 1 gives 9, and 2 or -1 gives -1. The sign is
    // tested before the index is cast to an unsigned type.
    id = index >= 0 && static_cast<size_t>(index) < ids.size() ? static_cast<float>(ids[index]) : -1.0f;
  }
  command.WriteNumber(2, id);
}

// The script names the node itself, and an empty string is written when its information cannot be
// had.
void GetNodeName(Command& command) {
  std::optional<platform::AtomContainer> node = NodeOf(command, command.Integer(1));
  command.WriteString(2, node ? vr::NodeName(*node) : std::string());
}

void GetNodeComment(Command& command) {
  std::optional<platform::AtomContainer> node = NodeOf(command, command.Integer(1));
  command.WriteString(2, node ? vr::NodeComment(*node) : std::string());
}

void GetHotSpotName(Command& command) {
  std::optional<platform::AtomContainer> node = NodeOf(command, kCurrentNode);
  // Argument 1 is the hot spot's ID, not its position; GetHotSpotID turns a position into such an
  // ID.
  command.WriteString(2, node ? vr::HotSpotName(*node, command.Integer(1)) : std::string());
}

void GetHotSpotComment(Command& command) {
  std::optional<platform::AtomContainer> node = NodeOf(command, kCurrentNode);
  command.WriteString(2, node ? vr::HotSpotComment(*node, command.Integer(1)) : std::string());
}

// The third column has one letter for each argument, results and the Target included. An f stands
// exactly where the handler reads a Float and an n everywhere else, so the letters must change
// together with the indices a handler uses. Codes are four characters long; the doubled backslash
// in PointToAngles' row is one character.
const GlobalCommand kRows[] = {
    {FourCC("W00Y"), "SetImagingProperty", "nnnn", &SetImagingProperty},
    {FourCC("W00Z"), "GetImagingProperty", "nnnn", &GetImagingProperty},
    {FourCC("W00["), "TriggerHotSpot", "nn", &TriggerHotSpot},
    {FourCC("W00\\"), "PointToAngles", "nnnnn", &PointToAngles},
    {FourCC("W00]"), "CoordToAngles", "nnnnn", &CoordToAngles},
    {FourCC("W00^"), "AnglesToCoord", "nffnn", &AnglesToCoord},
    {FourCC("W00_"), "GetVisibleHotSpots", "nn", &GetVisibleHotSpots},
    {FourCC("W00`"), "SetConstraints", "nnff", &SetConstraints},
    {FourCC("W00a"), "GetHotSpotRegion", "nnn", &GetHotSpotRegion},
    {FourCC("W00p"), "GetHotSpotName", "nnn", &GetHotSpotName},
    {FourCC("W00q"), "GetHotSpotComment", "nnn", &GetHotSpotComment},
    {FourCC("W00r"), "GetNodeName", "nnn", &GetNodeName},
    {FourCC("W00s"), "GetNodeComment", "nnn", &GetNodeComment},
    {FourCC("W00t"), "GetHotSpotCount", "nnn", &GetHotSpotCount},
    {FourCC("W00u"), "GetNodeCount", "nn", &GetNodeCount},
    {FourCC("W00v"), "GetHotSpotID", "nnn", &GetHotSpotID},
    {FourCC("W00w"), "GetNodeID", "nnn", &GetNodeID},
    {FourCC("W00x"), "EnableHotSpot", "nnnn", &EnableHotSpot},
    {FourCC("W00|"), "SetMouseClickHysteresis", "nn", &SetMouseClickHysteresis},
    {FourCC("W00}"), "GetMouseClickHysteresis", "nn", &GetMouseClickHysteresis},
    {FourCC("W00~"), "SetMouseClickTimeout", "nn", &SetMouseClickTimeout},
    {FourCC("W00\x7f"), "GetMouseClickTimeout", "nn", &GetMouseClickTimeout},
    {FourCC("W00\x80"), "SetPanTiltSpeed", "nn", &SetPanTiltSpeed},
    {FourCC("W00\x81"), "GetPanTiltSpeed", "nn", &GetPanTiltSpeed},
    {FourCC("W00\x82"), "SetZoomSpeed", "nn", &SetZoomSpeed},
    {FourCC("W00\x83"), "GetZoomSpeed", "nn", &GetZoomSpeed},
    {FourCC("W00\x84"), "SetTranslateOnMouseDown", "nn", &SetTranslateOnMouseDown},
    {FourCC("W00\x85"), "GetTranslateOnMouseDown", "nn", &GetTranslateOnMouseDown},
    {FourCC("W00\x86"), "SetMouseMotionScale", "nf", &SetMouseMotionScale},
    {FourCC("W00\x87"), "GetMouseMotionScale", "nn", &GetMouseMotionScale},
    {FourCC("W00\x88"), "SetNudgeMode", "nn", &SetNudgeMode},
    {FourCC("W00\x89"), "GetNudgeMode", "nn", &GetNudgeMode},
    {FourCC("W00\x8a"), "SetTransitionProperty", "nnn", &SetTransitionProperty},
    {FourCC("W00\x8b"), "SwingTo", "nnnfff", &SwingTo},
};

}  // namespace

// A constexpr variable at namespace scope has internal linkage by default. The extern declaration
// in the included header is what makes this table visible to other source files.
constexpr GlobalCommandTable kVRCommands = kRows;

}  // namespace pelo
