#pragma once
// The instance's messages as the movie sees them: the message buffer shown through the
// controller, or written into the message track, once the command is done.

#include <string_view>

#include "pelo/host/controller.h"

namespace pelo {

struct PeloGlobals;

// Shows the message buffer through the controller, or writes it into the message track.
void FlushMessages(PeloGlobals& globals, const host::TargetRecord& target);
// Pieces of at most 255 bytes, each cut before a carriage return where one is near.
void ShowInPieces(std::string_view text, host::Controller& controller);

}  // namespace pelo
