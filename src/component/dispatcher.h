#pragma once

#include <cstdint>

#include "host/controller.h"
#include "platform/atoms.h"

namespace pelo {

struct PeloGlobals;

// The command code in the action's 'whic' atom, or 0.
uint32_t ReadCommandCode(const platform::AtomContainer& container, platform::Atom action);

// Carries out one wired action; every failure becomes message text, never an error.
int32_t ExecuteWiredAction(PeloGlobals& globals, const platform::AtomContainer& container,
                           platform::Atom action, const host::TargetRecord& target);

}  // namespace pelo
