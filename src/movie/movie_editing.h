#pragma once
// The global commands that edit a movie's tracks and measure them: a new track, samples
// copied from one track into another, a track's end stretched, a segment deleted, and
// frame rates.

#include "objects/class_description.h"

namespace pelo {

extern const GlobalCommandTable kMovieEditingCommands;

}  // namespace pelo
