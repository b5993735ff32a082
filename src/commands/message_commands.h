#pragma once
// The global commands of messages and object texts: the message level, the message track,
// debug messages, and text appended to or set into a Text or a Target's text track.

#include "objects/class_description.h"

namespace pelo {

extern const GlobalCommandTable kMessageCommands;

}  // namespace pelo
