/*
 * Declares the equalizer's class description, which eq_sample_commands.cpp defines without command
 * handlers.
 */
#pragma once

#include "objects/class_description.h"

namespace pelo {

extern const ClassDescription kEQSampleClass;

}  // namespace pelo
