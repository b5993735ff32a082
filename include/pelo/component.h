#pragma once
// The component's one entry point, called by the component manager with a selector: a
// host opens an instance, sends it wired actions and closes it, each through PeloComponent.

#include <array>
#include <cstdint>

#include "pelo/export.h"

namespace pelo {

using ComponentResult = int32_t;

// The component manager's parameter block, in its 64-bit form: every parameter is one
// pointer-sized word.
struct ComponentParameters {
  uint8_t flags = 0;
  uint8_t paramSize = 0;
  int16_t what = 0;  // the selector
  std::array<uintptr_t, 5> params{};
};

namespace selector {
constexpr int16_t kOpen = -1;                // params[0]: host::ComponentInstance*
constexpr int16_t kClose = -2;               // params[0]: host::ComponentInstance*
constexpr int16_t kCanDo = -3;               // params[0]: the selector asked about
constexpr int16_t kVersion = -4;
constexpr int16_t kRegister = -5;
constexpr int16_t kTarget = -6;              // params[0]: host::ComponentInstance*
constexpr int16_t kExecuteWiredAction = -9;  // params: AtomContainer*, action Atom, TargetRecord*, event
}  // namespace selector

namespace result {
constexpr ComponentResult kNoError = 0;
constexpr ComponentResult kMemoryFull = -108;
constexpr ComponentResult kBadSelector = -50;
}  // namespace result

// What the version selector answers: interface version 1, revision 3. The library's own
// version is in pelo/version.h.
constexpr ComponentResult kInterfaceVersion = 0x00010003;

// `globals` is what the instance kept with SetGlobals at open (null before).
PELO_API ComponentResult PeloComponent(ComponentParameters& params, void* globals);

}  // namespace pelo
