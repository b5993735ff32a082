#pragma once
// The global commands of geometry between objects and the movie's tracks and sprites:
// collisions found in lists, matrices concatenated and copied, graphics modes copied,
// and whether two objects are apart.

#include "objects/class_description.h"

namespace pelo {

extern const GlobalCommandTable kObjectGeometryCommands;

}  // namespace pelo
