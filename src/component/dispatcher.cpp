#include "component/dispatcher.h"

#include <cstring>

#include "component/command.h"
#include "component/command_table.h"
#include "component/instance_globals.h"
#include "component/message_output.h"
#include "objects/pelo_object.h"
#include "pelo/platform/fourcc.h"

namespace pelo {

namespace {

using platform::FourCC;

constexpr uint32_t kWhichAtom = FourCC("whic");
constexpr uint32_t kTargetAtom = FourCC("TARG");
constexpr uint32_t kSpriteMedia = FourCC("sprt");
// Compared whole, so case matters and a longer name does not match.
constexpr std::string_view kMovieVariables = "Movie Variables";
constexpr size_t kKeptFetchRoom = 64 << 10;

// Up to four bytes of an atom's data, read as a big-endian number.
uint32_t ReadBigEndianWord(std::span<const uint8_t> data) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = (value << 8) | (i < data.size() ? data[i] : 0);
  return value;
}

// Results go to the calling sprite track, else to a track named "Movie Variables".
host::Media* FindDefaultMedia(const host::TargetRecord& target) {
  host::Media* calling = host::MediaOf(target.defaultTrack);
  if (calling && calling->Type() == kSpriteMedia) return calling;
  if (!target.movie) return calling;
  if (host::Track* track = target.movie->TrackNamed(kMovieVariables)) return host::MediaOf(track);
  return calling;
}

// What the dispatcher reads of the action itself, in one pass over its children: the
// first 'whic' atom's code and, by parameter index, the first 'TARG' atom of each; and
// the command table's entry for the code.
struct ActionAtoms {
  uint32_t code = 0;
  const CommandEntry* entry = nullptr;
  std::array<host::TrackID, kMaxParameters + 1> targetOfIndex{};  // 0: none
};

ActionAtoms ReadActionAtoms(const platform::AtomContainer& container, platform::Atom action) {
  ActionAtoms atoms;
  bool sawCode = false;
  std::array<bool, kMaxParameters + 1> sawTarget{};
  container.VisitChildren(action, [&](platform::AtomType type, platform::AtomID id, platform::Atom,
                                      std::span<const uint8_t> data) {
    if (type == kWhichAtom && !sawCode) {
      atoms.code = ReadBigEndianWord(data);
      sawCode = true;
    } else if (type == kTargetAtom && id >= 1 && id <= kMaxParameters && !sawTarget[id]) {
      atoms.targetOfIndex[id] = static_cast<host::TrackID>(ReadBigEndianWord(data));
      sawTarget[id] = true;
    }
    return true;
  });
  atoms.entry = FindCommand(atoms.code);
  return atoms;
}

// A movie runs the same few actions again and again: what the last action read is kept by
// its container's serial, which no other container has and whose bytes never change.
ActionAtoms ReadActionAtomsOnce(const platform::AtomContainer& container, platform::Atom action) {
  struct Remembered {
    bool valid = false;
    uint64_t serial = 0;
    platform::Atom action = platform::kNoAtom;
    ActionAtoms atoms;
  };
  static thread_local Remembered last;
  if (!last.valid || last.serial != container.Serial() || last.action != action) {
    last.atoms = ReadActionAtoms(container, action);
    last.serial = container.Serial();
    last.action = action;
    last.valid = true;
  }
  return last.atoms;
}

// One walk over the signature: each parameter fetched as its letter says, and the
// result variable of each number parameter placed in the sprite media of its 'TARG'
// track; the command holds where results go by default in every other place.
void EvaluateParametersOf(Command& command, const char* signature, const platform::AtomContainer& container,
                          platform::Atom action, const ActionAtoms& atoms) {
  const host::TargetRecord& target = command.target;
  host::Controller* controller = command.target.controller;
  auto placeResult = [&](int k, int32_t index) {
    if (atoms.targetOfIndex[index] == 0 || !target.movie) return;
    if (host::Track* track = target.movie->TrackByID(atoms.targetOfIndex[index])) command.media[k] = host::MediaOf(track);
  };
  int32_t index = 1;
  for (int k = 0; signature[k] && k < kMaxParameters; ++k) {
    host::ParameterRequest request{&container, action, index};
    switch (signature[k]) {
      case 'n':
        if (controller) controller->FetchInteger(request, command.integers[k]);
        placeResult(k, index);
        ++index;
        break;
      case 'x':
        if (controller) controller->FetchInteger(request, command.integers[k]);
        placeResult(k, index);
        if (controller) controller->FetchFloat(request, command.floats[k]);
        ++index;
        break;
      case 'f':
        if (controller) controller->FetchFloat(request, command.floats[k]);
        ++index;
        break;
      case 's': {
        // Read where the host keeps it when it can say; otherwise fetched into one text
        // reused for every fetch, which keeps no more than a small text's room after it.
        std::string_view view;
        if (controller && controller->ViewText(request, view)) {
          command.SetTextInPlace(k, view);
        } else if (controller) {
          static thread_local std::string text;
          text.clear();
          if (controller->FetchText(request, text) && !text.empty()) command.SetString(k, text);
          if (text.capacity() > kKeptFetchRoom) std::string().swap(text);
        }
        ++index;
        break;
      }
      default:
        break;  // an unknown letter takes a position but no parameter
    }
  }
}

}  // namespace

void EvaluateParameters(Command& command, const char* signature, const platform::AtomContainer& container,
                        platform::Atom action) {
  command.media.fill(FindDefaultMedia(command.target));
  EvaluateParametersOf(command, signature, container, action, ReadActionAtomsOnce(container, action));
}

uint32_t ReadCommandCode(const platform::AtomContainer& container, platform::Atom action) {
  platform::Atom which = container.FindChildByIndex(action, kWhichAtom, 1);
  if (which == platform::kNoAtom) return 0;
  return ReadBigEndianWord(container.Data(which));
}

int32_t ExecuteWiredAction(PeloGlobals& globals, const platform::AtomContainer& container,
                           platform::Atom action, const host::TargetRecord& target) {
  const ActionAtoms atoms = ReadActionAtomsOnce(container, action);
  const CommandEntry* entry = atoms.entry;
  if (!entry) return 0;

  Command command(globals, target, entry->code, entry->typeCode, FindDefaultMedia(target));
  EvaluateParametersOf(command, entry->signature, container, action, atoms);

  globals.context->messages.Clear();
  // Whatever a command walks through is bounded, also where no operation opens a budget
  // of its own.
  WorkBudget budget(WorkBudget::For(globals.context.get()));
  if (entry->run) entry->run(command, entry->row);
  if (!globals.context->messages.Empty()) FlushMessages(globals, target);
  return 0;
}

}  // namespace pelo
