#pragma once

#include <cstdint>

#include "pelo/host/controller.h"
#include "pelo/platform/atoms.h"

namespace pelo {

struct PeloGlobals;
struct Command;

// The command code in the action's 'whic' atom, or 0.
uint32_t ReadCommandCode(const platform::AtomContainer& container, platform::Atom action);

// Evaluates the action's parameters by the signature into the command and finds the
// media each parameter's result variable lives in.
void EvaluateParameters(Command& command, const char* signature, const platform::AtomContainer& container,
                        platform::Atom action);

// Carries out one wired action; every failure becomes message text, never an error.
int32_t ExecuteWiredAction(PeloGlobals& globals, const platform::AtomContainer& container,
                           platform::Atom action, const host::TargetRecord& target);

}  // namespace pelo
